/*
 * Reads the sales window's menu from the database and turns it into what the window shows. With a
 * menu id the rows come from the menu designer's t_menu_items; without one they come from the
 * goods flagged for menu use. menu_sql reads the raw rows (read_menu_rows) and then puts on them
 * what holds at the moment (apply_menu_state): time-of-day prices, the stop list and stock.
 * apply_price_type_to_menu may then swap prices for a price type and later restore base prices.
 * The paging, row look and button helpers at the end only read the finished rows and never touch
 * the database.
 */
#include "sales/menu.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "core/program_log.h"
#include "core/search_text.h"
#include "data/db_base.h"
#include "data/workplace_config.h"
#include "sales/menu_search.h"
#include "sales/menu_sql.h"
#include "sales/order_store.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace menu_sql_text;

namespace {

// Caption of the first row added when a group is open; that row keeps pos_id 0, which is_path_row
// and row_look use to tell it from goods.
const QString all_rows_name = QStringLiteral("Все");

// A menu id of 0 means no designer menu: every query then reads s_items with i_useInMenu=1 instead
// of t_menu_items.
bool with_menu(const menu_context& ctx) { return ctx.menu_id != 0; }
bool is_mysql(const menu_context& ctx) { return ctx.base_type == QLatin1String("mysql"); }

// Appends exactly as many bound values as the returned text has placeholders: two for name and
// barcode, one for the rest. The values are positional and follow the ones menu_select already
// added, so this order must match. Searching "борщ" by name binds its upper-cased key twice, once
// for the name and once for the articul.
QString search_condition(const menu_context& ctx, const QString& text, menu_search_type type, QVariantList& values)
{
    const QString key = search_upper(text);
    switch (type) {
    case menu_search_type::name:
        values << key << key;
        // SQLite's upper() knows only Latin letters: names are compared by their upper-cased copy.
        return is_mysql(ctx) ? QStringLiteral("(INSTR(UPPER(si.name),?)>0 OR INSTR(UPPER(si.articul),?)>0)")
                             : QStringLiteral("(instr(si.search_item_name,?)>0 OR instr(upper(si.articul),?)>0)");
    // A barcode matches either the item's main barcode or any extra barcode row in s_shtrih for
    // the same item.
    case menu_search_type::barcode:
        values << key << key;
        return QStringLiteral("(si.mainShtrih=? OR EXISTS (SELECT 1 FROM s_shtrih AS sh WHERE sh.itemid=%1 AND sh.shtrih=?))")
            .arg(item_column(ctx));
    case menu_search_type::plu:
        values << key;
        return QStringLiteral("si.plu=?");
    // Item code and articul searches never return groups, unlike name, barcode and PLU searches.
    case menu_search_type::item_code:
        values << key;
        return QStringLiteral("(si.idout=? AND si.isgroup=0)");
    case menu_search_type::articul:
        values << key;
        return QStringLiteral("(INSTR(UPPER(si.articul),?)>0 AND si.isgroup=0)");
    }
    // An unknown search type matches no row and binds no value.
    return QStringLiteral("1=0");
}

// The select list, joins and the menu's own condition that every menu query shares: the rows as
// the goods and menus tables give them, with their own prices. What holds at the moment (prices
// by time of day, the stop list, stock) is put on them afterwards (apply_menu_state).
QString menu_select(const menu_context& ctx, QVariantList& values)
{
    // With a menu, pos_id is the menu position and item_id the goods id; without one both are the
    // s_items id.
    const bool menu = with_menu(ctx);
    QString sql = menu ? QStringLiteral("SELECT tmi.id AS pos_id,tmi.itemid AS item_id,tmi.isgroup AS isgroup,")
                       : QStringLiteral("SELECT si.id AS pos_id,si.id AS item_id,si.isgroup AS isgroup,");
    // The eleven columns come in the order read_menu_rows reads them by index (0 to 10); adding or
    // moving a column means changing both.
    sql += QStringLiteral("si.name AS item_name,") + price_column(ctx, 0) + QStringLiteral(" AS price,");
    sql += menu ? QStringLiteral("tmi.printer AS division_id,") : QStringLiteral("si.i_printer AS division_id,");
    sql += QStringLiteral("si.weight AS weight,si.complex AS complex,"
                          "(CASE WHEN sc.id IS NULL THEN 0 ELSE 1 END) AS certificate,"
                          "(CASE WHEN sc.id IS NULL THEN 0 ELSE sc.id END) AS certificate_id,"
                          "si.isservice AS isservice");
    sql += menu ? QStringLiteral(" FROM t_menu_items AS tmi LEFT JOIN s_items AS si ON si.id=tmi.itemid")
                : QStringLiteral(" FROM s_items AS si");
    sql += QStringLiteral(" LEFT JOIN s_certificates AS sc ON sc.itemid=si.id");
    // The menu id is the first bound value, so callers append their own values after this call.
    if (menu) {
        sql += QStringLiteral(" WHERE tmi.menuid=?");
        values << ctx.menu_id;
    } else {
        sql += QStringLiteral(" WHERE si.i_useInMenu=1");
    }
    return sql;
}

QString menu_order(const menu_context& ctx)
{
    return with_menu(ctx) ? QStringLiteral(" ORDER BY tmi.isgroup DESC,tmi.name") : QStringLiteral(" ORDER BY si.isgroup DESC,si.name");
}

// A search ignores parent_id and looks through the whole menu, capped at menu_search_limit rows;
// without a search only the direct children of parent_id are read (0 for the top level).
QString menu_query(const menu_context& ctx, int parent_id, const QString& search, menu_search_type search_type,
                   QVariantList& values)
{
    QString sql = menu_select(ctx, values);
    if (!search.isEmpty()) {
        sql += QStringLiteral(" AND si.mark_deleted=0 AND ") + search_condition(ctx, search, search_type, values);
        return sql + menu_order(ctx) + QStringLiteral(" LIMIT %1").arg(menu_search_limit);
    }
    sql += with_menu(ctx) ? QStringLiteral(" AND tmi.parentid=?") : QStringLiteral(" AND si.parentid=?");
    values << parent_id;
    return sql + QStringLiteral(" AND si.mark_deleted=0") + menu_order(ctx);
}

// The rows of the given positions (found by the in-memory name search), in menu order.
QString positions_query(const menu_context& ctx, const QList<int>& positions, QVariantList& values)
{
    // Used when the in-memory name search has already picked the positions; they are matched by
    // menu position with a menu, by item id without.
    QString sql = menu_select(ctx, values);
    sql += QStringLiteral(" AND si.mark_deleted=0 AND %1 IN (%2)")
               .arg(with_menu(ctx) ? QStringLiteral("tmi.id") : QStringLiteral("si.id"), placeholders(positions.size()));
    for (int p : positions)
        values << p;
    return sql + menu_order(ctx);
}

// The groups from the top down to the open one. A broken tree (a group that is its own
// ancestor) stops the walk instead of looping.
QList<menu_struct> path_rows(const menu_context& ctx, int group_id)
{
    QList<menu_struct> path;
    QSet<int> seen;
    const QString sql = with_menu(ctx)
        ? QStringLiteral("SELECT tmi.parentid,tmi.id,tmi.itemid,tmi.isgroup,si.name FROM t_menu_items AS tmi"
                         " LEFT JOIN s_items AS si ON si.id=tmi.itemid WHERE tmi.menuid=? AND tmi.id=?")
        : QStringLiteral("SELECT si.parentid,si.id,si.id,si.isgroup,si.name FROM s_items AS si"
                         " WHERE si.i_useInMenu=1 AND si.id=?");
    // One query per level, walking parent ids up until the top (0). Rows are prepended, so for
    // group 12 under group 5 under the top the path comes out as [5, 12].
    for (int id = group_id; id != 0 && !seen.contains(id);) {
        seen.insert(id);
        QSqlQuery q;
        const QVariantList values = with_menu(ctx) ? QVariantList{ctx.menu_id, id} : QVariantList{id};
        // A failed query or a missing group ends the walk, leaving the path found so far.
        if (!run(ctx, q, sql, values)) {
            add_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + q.lastError().text());
            break;
        }
        if (!q.next())
            break;
        menu_struct row;
        row.pos_id = q.value(1).toInt();
        row.item_id = q.value(2).toInt();
        row.isgroup = q.value(3).toInt();
        row.name = q.value(4).toString();
        // The marker division lets is_path_row and row_look treat these rows as navigation, not as
        // goods; their price and stock stay at defaults.
        row.division_id = menu_path_division;
        path.prepend(row);
        id = q.value(0).toInt();
    }
    return path;
}

// "Все" and the rows of the path up to the open group: not goods, nothing is in force on them.
bool is_path_row(const menu_struct& row) { return row.pos_id == 0 || row.division_id == menu_path_division; }

// Stock of the rows' items in one pass: the item ids in chunks, or the whole warehouse when the
// rows are many.
void fill_remains(const menu_context& ctx, menu_store_type& rows)
{
    // Without a warehouse or stock watching, remain_count keeps whatever the rows already hold.
    if (ctx.warehouseid == 0 || !ctx.stock_watched)
        return;
    QList<int> items;
    items.reserve(rows.size());
    for (const menu_struct& r : rows)
        if (!is_path_row(r))
            items << r.item_id;
    if (items.isEmpty())
        return;
    QHash<int, double> stock;
    auto read = [&](const QString& sql, const QVariantList& values) {
        QSqlQuery q;
        if (!run(ctx, q, sql, values)) {
            add_log(QStringLiteral("Ошибка при выборе остатков для товара... ") + q.lastError().text());
            return;
        }
        while (q.next()) {
            const int item = q.value(0).toInt();
            // Only the first row met for an item counts; rows come ordered by id, so the earliest
            // row wins.
            if (!stock.contains(item))
                stock.insert(item, q.value(1).toDouble());
        }
    };
    // More than twenty chunks of ids reads the whole warehouse in one query instead. Otherwise the
    // ids go in chunks: 250 items with a chunk of 100 give starts 0, 100 and 200 with n of 100,
    // 100 and 50.
    if (items.size() > 20 * id_chunk) {
        read(QStringLiteral("SELECT item_id,quantity FROM temp_remains WHERE warehouseid=? ORDER BY id"), {ctx.warehouseid});
    } else {
        for (int start = 0; start < items.size(); start += id_chunk) {
            QVariantList values{ctx.warehouseid};
            const int n = std::min<int>(id_chunk, items.size() - start);
            for (int i = start; i < start + n; ++i)
                values << items[i];
            read(QStringLiteral("SELECT item_id,quantity FROM temp_remains WHERE warehouseid=? AND item_id IN (%1) ORDER BY id")
                     .arg(placeholders(n)),
                 values);
        }
    }
    // Items with no stock row get 0, which menu_button and menu_list_line then show as out of
    // stock.
    for (menu_struct& r : rows)
        if (!is_path_row(r))
            r.remain_count = stock.value(r.item_id, 0.0);
}

// The time-of-day prices in force now, by item. False when they could not be read.
bool read_timed_prices(const menu_context& ctx, QHash<int, double>& prices)
{
    // No time-of-day price in force is not an error: the map stays empty and no row price changes.
    const int time_price_id = current_time_price_id(ctx);
    if (time_price_id == 0)
        return true;
    QSqlQuery q;
    if (!run(ctx, q, QStringLiteral("SELECT itemid,price FROM t_time_price_items WHERE timepriceid=? ORDER BY id"),
             {time_price_id})) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + q.lastError().text());
        return false;
    }
    while (q.next())
        if (!prices.contains(q.value(0).toInt()))
            prices.insert(q.value(0).toInt(), q.value(1).toDouble());
    return true;
}

// Items on the stop list. False when it could not be read: no item may then be sold as if free.
bool read_stop_list(const menu_context& ctx, QSet<int>& items)
{
    QSqlQuery q;
    // The whole stop list is read; its menu_item_id is compared with the rows' item_id, not their
    // position.
    if (!run(ctx, q, QStringLiteral("SELECT menu_item_id FROM d_stop_list"))) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + q.lastError().text());
        return false;
    }
    while (q.next())
        items.insert(q.value(0).toInt());
    return true;
}

double read_price(const QVariant& v, const QString& item_name)
{
    if (v.isNull())
        return 0;
    // Numbers come straight through; only text needs the checks (turning every price into text
    // first costs more than the rest of reading a large menu).
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toDouble();
    default:
        break;
    }
    if (v.toString().isEmpty())
        return 0;
    bool ok = false;
    const double price = v.toDouble(&ok);
    if (!ok) {
        add_log(QStringLiteral("Ошибка преобразования цены товара \"%1\": %2").arg(item_name, v.toString()));
        return 0;
    }
    return price;
}

// Base prices (time-of-day price in force) of the rows' positions, keyed by pos_id.
QHash<int, double> base_prices(const menu_context& ctx, const QList<int>& pos_ids)
{
    QHash<int, double> prices;
    const int time_price_id = current_time_price_id(ctx);
    for (int start = 0; start < pos_ids.size(); start += id_chunk) {
        const int n = std::min<int>(id_chunk, pos_ids.size() - start);
        QVariantList values;
        // Values from time_price_join are appended before the menu id and the ids, in the same
        // order as their placeholders in the text.
        QString sql = QStringLiteral("SELECT %1,%2").arg(with_menu(ctx) ? QStringLiteral("tmi.id") : QStringLiteral("si.id"),
                                                          price_column(ctx, time_price_id));
        sql += with_menu(ctx) ? QStringLiteral(" FROM t_menu_items AS tmi LEFT JOIN s_items AS si ON si.id=tmi.itemid")
                              : QStringLiteral(" FROM s_items AS si");
        sql += time_price_join(ctx, time_price_id, values);
        if (with_menu(ctx)) {
            sql += QStringLiteral(" WHERE tmi.menuid=? AND tmi.id IN (%1)").arg(placeholders(n));
            values << ctx.menu_id;
        } else {
            sql += QStringLiteral(" WHERE si.id IN (%1)").arg(placeholders(n));
        }
        sql += QStringLiteral(" AND si.mark_deleted=0");
        for (int i = start; i < start + n; ++i)
            values << pos_ids[i];
        QSqlQuery q;
        if (!run(ctx, q, sql, values)) {
            add_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + q.lastError().text());
            continue;
        }
        while (q.next())
            prices.insert(q.value(0).toInt(), q.value(1).toDouble());
    }
    return prices;
}

// Latest price of the type in force for each of the items (the rows come ordered by date). For
// a large menu the whole type is read at once: binding every item id would cost more.
QHash<int, double> latest_type_prices(const menu_context& ctx, const QList<int>& item_ids, int price_type_id)
{
    QHash<int, double> prices;
    auto read = [&](const QString& ids_condition, QVariantList values) {
        values << now_text();
        QSqlQuery q;
        const QString sql = QStringLiteral("SELECT itemid,price FROM r_prices_types WHERE pricetypeid=?%1 AND %2 ORDER BY dt,id")
                                .arg(ids_condition, not_after_now(ctx, QStringLiteral("dt")));
        if (!run(ctx, q, sql, values)) {
            add_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + q.lastError().text());
            return;
        }
        while (q.next())
            prices.insert(q.value(0).toInt(), q.value(1).toDouble());
    };
    // Above four chunks the whole price type is read in one query, then cut back to the asked
    // items by removeIf.
    if (item_ids.size() > 4 * id_chunk) {
        read({}, {price_type_id});
        const QSet<int> wanted(item_ids.cbegin(), item_ids.cend());
        prices.removeIf([&](const QHash<int, double>::iterator it) { return !wanted.contains(it.key()); });
        return prices;
    }
    for (int start = 0; start < item_ids.size(); start += id_chunk) {
        const int n = std::min<int>(id_chunk, item_ids.size() - start);
        QVariantList values{price_type_id};
        for (int i = start; i < start + n; ++i)
            values << item_ids[i];
        read(QStringLiteral(" AND itemid IN (%1)").arg(placeholders(n)), values);
    }
    return prices;
}

// The back office prices an item's units once, for its card price. While a time-of-day price is
// in force the item costs that instead, whichever way it is sold, and its units follow in the
// same proportion: the portion priced as the item costs exactly the timed price, and a half
// portion is lowered by the same share.
void apply_time_price_to_units(const menu_context& ctx, int item_id, QList<item_unit>& units)
{
    const int time_price_id = current_time_price_id(ctx);
    if (time_price_id == 0)
        return;
    QSqlQuery q;
    if (!run(ctx, q,
             QStringLiteral("SELECT si.price,tpi.price FROM s_items AS si JOIN t_time_price_items AS tpi"
                            " ON tpi.itemid=si.id AND tpi.timepriceid=? WHERE si.id=? ORDER BY tpi.id"),
             {time_price_id, item_id})) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + q.lastError().text());
        return;
    }
    // No timed price for this item leaves the units at their card prices.
    if (!q.next())
        return;
    const double card_price = q.value(0).toDouble();
    const double timed_price = q.value(1).toDouble();
    // A card price of zero or less would leave nothing to scale by, so the units are left as they
    // are.
    if (card_price <= 0)
        return;
    for (item_unit& u : units)
        u.price = round_money(u.price * timed_price / card_price);
}

}  // namespace

// Builds the context from the global app state and the workplace settings on each call, and makes
// sure the indexes exist on that connection.
menu_context current_menu_context()
{
    menu_context ctx;
    ctx.db = TDM_BASE::instance().dbConnect();
    ctx.base_type = app_state.base_type;
    // The workplace's no_menu switch wins over any menu id it also holds.
    ctx.menu_id = workplace_config.no_menu ? 0 : workplace_config.menu_id;
    ctx.idap = app_state.idap;
    ctx.warehouseid = workplace_config.warehouseid;
    // Stock is shown and checked only where the workplace watches it: reading it for a large menu
    // would only slow every opening of the sales window.
    ctx.stock_watched = workplace_config.warn_about_remains == 1;
    ctx.search_by_plu = workplace_config.search_by_plu;
    // The prefixes are taken only when set, so otherwise the context keeps its own defaults.
    if (!workplace_config.prefix_w.isEmpty())
        ctx.prefix_w = workplace_config.prefix_w;
    if (!workplace_config.prefix_c.isEmpty())
        ctx.prefix_c = workplace_config.prefix_c;
    ensure_menu_indexes(ctx);
    // The sales window reads orders back on the same connection.
    ensure_order_indexes(ctx.db);
    return ctx;
}

// The first active time price by id for this workplace wins: its date range covers now, its time
// window covers the current time, and today's day column is 1. Returns 0 when none matches or the
// query fails.
int current_time_price_id(const menu_context& ctx)
{
    // Week days are columns one (Monday) ... seven (Sunday).
    static const char* const day_columns[] = {"one", "two", "three", "four", "five", "six", "seven"};
    const QDateTime now = current_time();
    // dayOfWeek runs 1 (Monday) to 7 (Sunday), so a Wednesday picks index 2, column "three".
    const QString day = QString::fromLatin1(day_columns[now.date().dayOfWeek() - 1]);
    const QString time = now.toString(QStringLiteral("HH:mm:ss"));
    const QString sql = QStringLiteral("SELECT stp.id FROM s_time_price AS stp"
                                       " LEFT JOIN t_time_price_ap AS tpap ON tpap.timepriceid=stp.id"
                                       " WHERE tpap.idautomatedpoint=? AND %1 AND %2"
                                       " AND stp.timestart<=? AND stp.timeend>=? AND stp.%3=1 ORDER BY stp.id")
                            .arg(not_after_now(ctx, QStringLiteral("stp.datebegin")),
                                 not_before_now(ctx, QStringLiteral("stp.dateend")), day);
    QSqlQuery q;
    // Bound in text order: workplace, now for the start and end dates, then the time twice for
    // timestart and timeend.
    if (!run(ctx, q, sql, {ctx.idap, now_text(), now_text(), time, time})) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе цены по времени! ") + q.lastError().text());
        return 0;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

// Fills rows with raw prices only; stop list, time prices and stock are left to apply_menu_state.
// The rows are cleared first, so a failed query leaves them empty.
bool read_menu_rows(const menu_context& ctx, menu_store_type& rows, int parent_id, const QString& search,
                    menu_search_type search_type)
{
    rows.clear();
    const QString text = search.trimmed();
    QVariantList values;
    QString sql;
    QList<int> positions;
    // A name search on a database other than MySQL first tries the in-memory search; when that
    // returns false the SQL search below runs instead.
    if (!text.isEmpty() && search_type == menu_search_type::name && !is_mysql(ctx)
        && find_menu_positions(ctx, search_upper(text), menu_search_limit, positions)) {
        // Nothing found returns at once: success with no rows, not even "Все".
        if (positions.isEmpty())
            return true;
        sql = positions_query(ctx, positions, values);
    } else {
        sql = menu_query(ctx, parent_id, text, search_type, values);
    }
    QSqlQuery q;
    if (!run(ctx, q, sql, values)) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + q.lastError().text());
        return false;
    }
    // An open group starts the list with "Все" and the path down to it, ahead of the group's own
    // rows; the top level gets neither.
    if (parent_id != 0) {
        menu_struct all;
        all.isgroup = 1;
        all.name = all_rows_name;
        rows.append(all);
        rows.append(path_rows(ctx, parent_id));
    }
    while (q.next()) {
        menu_struct row;
        row.pos_id = q.value(0).toInt();
        row.item_id = q.value(1).toInt();
        row.isgroup = q.value(2).toInt();
        row.name = q.value(3).toString();
        // The indexes follow menu_select's column order.
        row.price = read_price(q.value(4), row.name);
        row.division_id = q.value(5).toInt();
        row.weight = q.value(6).toInt();
        row.complex = q.value(7).toInt();
        row.certificate = q.value(8).toInt();
        row.certificate_id = q.value(9).toInt();
        row.isservice = q.value(10).toInt();
        rows.append(row);
    }
    return true;
}

// Any read failure clears every row, so the window shows nothing rather than stopped goods as free
// or stale prices.
bool apply_menu_state(const menu_context& ctx, menu_store_type& rows)
{
    QHash<int, double> timed;
    QSet<int> stopped;
    if (!read_timed_prices(ctx, timed) || !read_stop_list(ctx, stopped)) {
        rows.clear();
        return false;
    }
    // Path rows are skipped; for goods a time-of-day price replaces the row price only when the
    // item has one.
    for (menu_struct& row : rows) {
        if (is_path_row(row))
            continue;
        row.price = timed.value(row.item_id, row.price);
        row.in_stop_list = stopped.contains(row.item_id) ? 1 : 0;
    }
    fill_remains(ctx, rows);
    return true;
}

// The && means apply_menu_state runs only after a successful read; either failure leaves rows
// empty.
bool menu_sql(const menu_context& ctx, menu_store_type& rows, int parent_id, const QString& search,
              menu_search_type search_type)
{
    return read_menu_rows(ctx, rows, parent_id, search, search_type) && apply_menu_state(ctx, rows);
}

// The position's price with the time-of-day price in force. With a menu the item and the position
// must both match. A failed query, a missing row or a deleted item all give 0.
double get_item_price(const menu_context& ctx, int item_id, int pos_id)
{
    const int time_price_id = current_time_price_id(ctx);
    QVariantList values;
    QString sql = QStringLiteral("SELECT ") + price_column(ctx, time_price_id);
    sql += with_menu(ctx) ? QStringLiteral(" FROM t_menu_items AS tmi LEFT JOIN s_items AS si ON si.id=tmi.itemid")
                          : QStringLiteral(" FROM s_items AS si");
    sql += time_price_join(ctx, time_price_id, values);
    if (with_menu(ctx)) {
        sql += QStringLiteral(" WHERE tmi.menuid=? AND tmi.itemid=? AND tmi.id=?");
        values << ctx.menu_id << item_id << pos_id;
    } else {
        sql += QStringLiteral(" WHERE si.id=?");
        values << item_id;
    }
    sql += QStringLiteral(" AND si.mark_deleted=0");
    QSqlQuery q;
    if (!run(ctx, q, sql, values)) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + q.lastError().text());
        return 0;
    }
    return q.next() ? q.value(0).toDouble() : 0;
}

// Puts the newest price of the given type on every row whose item has one and marks it
// typed_price. A type id of 0 reads nothing, so every typed row returns to its base price.
// Example: a row typed at 90 whose type is removed is re-read through base_prices and gets its
// base price back with typed_price 0.
void apply_price_type_to_menu(const menu_context& ctx, menu_store_type& rows, int price_type_id)
{
    if (rows.isEmpty())
        return;
    QList<int> items;
    items.reserve(rows.size());
    for (const menu_struct& r : rows)
        items << r.item_id;
    const QHash<int, double> typed = price_type_id == 0 ? QHash<int, double>{} : latest_type_prices(ctx, items, price_type_id);
    // Rows still showing another type's price go back to their base price; rows fresh from
    // menu_sql already have it.
    QList<int> back_to_base;
    for (menu_struct& r : rows) {
        const auto it = typed.constFind(r.item_id);
        if (it != typed.constEnd()) {
            r.price = it.value();
            r.typed_price = 1;
        } else if (r.typed_price == 1) {
            back_to_base << r.pos_id;
        }
    }
    if (back_to_base.isEmpty())
        return;
    const QHash<int, double> base = base_prices(ctx, back_to_base);
    for (menu_struct& r : rows) {
        // Same test as the branch that collected back_to_base; a position whose price could not be
        // read gets 0.
        if (r.typed_price == 1 && !typed.contains(r.item_id)) {
            r.price = base.value(r.pos_id, 0.0);
            r.typed_price = 0;
        }
    }
}

// Only unsaved, non-combo lines change. Each is first reset to its current base price (one query
// per line), then given the type's price where the item has one.
void apply_price_type_to_order(const menu_context& ctx, order_table_type& lines, int price_type_id)
{
    QList<int> items;
    for (order_table_struct& line : lines) {
        if (line.complex == 1 || line.status != 0)
            continue;
        line.price = get_item_price(ctx, line.item_id, line.pos_id);
        items << line.item_id;
    }
    const QHash<int, double> typed = latest_type_prices(ctx, items, price_type_id);
    for (order_table_struct& line : lines) {
        if (line.complex == 1 || line.status != 0)
            continue;
        const auto it = typed.constFind(line.item_id);
        if (it != typed.constEnd())
            line.price = it.value();
    }
}

// Takes the first row by dt and id among those not after now; a failed query or no such row gives
// default_price.
double get_type_price(const menu_context& ctx, int item_id, int price_type_id, double default_price)
{
    QSqlQuery q;
    const QString sql = QStringLiteral("SELECT price FROM r_prices_types WHERE pricetypeid=? AND itemid=? AND %1"
                                       " ORDER BY dt,id LIMIT 1")
                            .arg(not_after_now(ctx, QStringLiteral("dt")));
    if (!run(ctx, q, sql, {price_type_id, item_id, now_text()})) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + q.lastError().text());
        return default_price;
    }
    return q.next() ? q.value(0).toDouble() : default_price;
}

// The card price always comes first. Every price type row of the item follows, whatever its date,
// skipping any entry whose name and price both repeat one already listed.
QList<price_choice> price_type_choices(const menu_context& ctx, int item_id, double card_price)
{
    QList<price_choice> choices{{QStringLiteral("[Карточка товара]"), card_price}};
    QSqlQuery q;
    if (!run(ctx, q,
             QStringLiteral("SELECT rpt.price,spt.name FROM r_prices_types AS rpt"
                            " LEFT JOIN s_prices_types AS spt ON spt.id=rpt.pricetypeid WHERE rpt.itemid=? ORDER BY rpt.dt,rpt.id"),
             {item_id})) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + q.lastError().text());
        return choices;
    }
    while (q.next()) {
        const price_choice c{q.value(1).toString(), q.value(0).toDouble()};
        const bool seen = std::any_of(choices.cbegin(), choices.cend(),
                                      [&](const price_choice& o) { return o.name == c.name && o.price == c.price; });
        if (!seen)
            choices << c;
    }
    return choices;
}

// An item's units are its s_shtrih rows that have no barcode, in id order. Their prices then
// follow any time-of-day price in force.
QList<item_unit> get_item_specifications(const menu_context& ctx, int item_id)
{
    QList<item_unit> units;
    QSqlQuery q;
    if (!run(ctx, q,
             QStringLiteral("SELECT um.id,um.name,sh.price FROM s_shtrih AS sh"
                            " LEFT JOIN s_items AS i ON i.id=sh.itemid"
                            " LEFT JOIN s_units_of_measurement AS um ON um.id=sh.measureid"
                            " WHERE i.id=? AND (LENGTH(sh.shtrih)=0 OR sh.shtrih IS NULL) ORDER BY sh.id"),
             {item_id})) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе единиц измерения! ") + q.lastError().text());
        return units;
    }
    while (q.next())
        units << item_unit{q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble()};
    if (!units.isEmpty())
        apply_time_price_to_units(ctx, item_id, units);
    return units;
}

// True when any stop-list row names the item; a failed query is logged and returns false.
bool is_in_stop_list(const menu_context& ctx, int item_id)
{
    QSqlQuery q;
    if (!run(ctx, q, QStringLiteral("SELECT id FROM d_stop_list WHERE menu_item_id=?"), {item_id})) {
        add_log(QStringLiteral("Ошибка при проверке стоп листа! ") + q.lastError().text());
        return false;
    }
    return q.next();
}

// ---- paging

void menu_paging::start(int row_count, int button_count)
{
    // A page spans first_no to last_no inclusive, step_menu + 1 rows, and each move shifts it by
    // step_menu. For 10 buttons and 25 rows: step 9, total 1 + (25 - 9 - 1 + 8) / 9 = 3, pages
    // 0-9, 9-18, 18-27.
    step_menu = std::max(button_count - 1, 0);
    first_no = 0;
    last_no = step_menu;
    now_page = row_count > 0 ? 1 : 0;
    // A move of at least one keeps paging going when there are no more than one button.
    const int move = std::max(step_menu, 1);
    if (row_count <= 0)
        total_page = 0;
    else if (row_count <= step_menu + 1)
        total_page = 1;
    else
        total_page = 1 + (row_count - step_menu - 1 + move - 1) / move;
}

bool menu_paging::page_up()
{
    // Already on the first page; the clamp below keeps the first row from going negative.
    if (first_no == 0)
        return false;
    const int move = std::max(step_menu, 1);
    first_no = std::max(first_no - move, 0);
    last_no = first_no + step_menu;
    --now_page;
    return true;
}

bool menu_paging::page_down(int row_count)
{
    // A page that would start past the last row would be empty.
    if (last_no >= row_count - 1)
        return false;
    // With 25 rows and last_no 18, 18 is below 24, so the page moves to 18-27 and is page 3; from
    // there 27 >= 24 stops it.
    const int move = std::max(step_menu, 1);
    first_no += move;
    last_no += move;
    ++now_page;
    return true;
}

QString menu_paging::up_caption() const
{
    return QStringLiteral("Вверх ↑ %1 из %2").arg(now_page).arg(total_page);
}

QString menu_paging::down_caption() const
{
    return QStringLiteral("Вниз ↓%1 из %2").arg(now_page).arg(total_page);
}

// ---- how rows look

menu_row_look row_look(const menu_struct& row)
{
    // "Все" (pos_id 0) and the path rows look like path groups; other groups look like ordinary
    // groups.
    if (row.isgroup == 1)
        return row.pos_id == 0 || row.division_id == menu_path_division ? menu_row_look::path_group : menu_row_look::group;
    return row.in_stop_list == 1 ? menu_row_look::stopped_item : menu_row_look::item;
}

// Groups get only their name, with no badge or stock. For goods the stock prefix is part of the
// text cut to 50 characters. The stop-list badge replaces the price. Services never show stock or
// run out.
menu_button_text menu_button(const menu_struct& row, const menu_display_rules& rules)
{
    menu_button_text b;
    if (row.isgroup == 1) {
        b.caption = row.name;
        return b;
    }
    if (row.isservice == 1 || rules.warn_about_remains != 1)
        b.caption = row.name.left(50);
    else if (rules.warehouseid != 0)
        b.caption = (QStringLiteral("(") + general_number(row.remain_count) + QStringLiteral(") ") + row.name).left(50);
    else
        b.caption = (QStringLiteral("(Склад не выбран) ") + row.name).left(50);
    b.badge = row.in_stop_list == 1 ? QStringLiteral("В СТОП ЛИСТЕ") : general_number(row.price);
    b.stock_out = rules.warn_about_remains == 1 && row.isservice != 1 && row.remain_count <= 0;
    return b;
}

QStringList menu_list_header(const menu_display_rules& rules)
{
    QStringList h{QStringLiteral("Наименование"), QStringLiteral("Цена")};
    if (rules.warn_about_remains == 1)
        h << QStringLiteral("Осталось");
    return h;
}

// The stop-list prefix applies to groups as well, but groups get no price or stock. Without stock
// watching both stock fields are left empty.
menu_list_row menu_list_line(const menu_struct& row, const menu_display_rules& rules)
{
    menu_list_row l;
    l.name = row.in_stop_list == 1 ? QStringLiteral("(СТОП ЛИСТ) ") + row.name : row.name;
    if (row.isgroup == 1)
        return l;
    l.price = general_number(row.price);
    if (rules.warn_about_remains == 1) {
        l.stock = rules.warehouseid != 0 ? general_number(row.remain_count) : QStringLiteral("(Склад не выбран)");
        l.stock_out = row.remain_count <= 0;
    }
    return l;
}

// Copies only what starting an order line needs; stop list, stock and certificate fields are not
// carried.
order_line_source line_source(const menu_struct& row)
{
    order_line_source s;
    s.pos_id = row.pos_id;
    s.item_id = row.item_id;
    s.name = row.name;
    s.price = row.price;
    s.division_id = row.division_id;
    s.weight = row.weight;
    s.complex = row.complex;
    s.isservice = row.isservice;
    s.has_specification = row.has_specification;
    return s;
}

// The help points to the goods' "use in menu" option when no menu is used, and to the menu
// designer otherwise.
empty_menu_help empty_menu_help_text(bool no_menu)
{
    if (no_menu)
        return {QStringLiteral("Нет товаров для отображения"),
                QStringLiteral("HELP: Возможно вы не указали у товаров опцию \"Использовать в меню\", для установки опции нужно:\r\n"
                               "1) Зайти в личный кабинет;\r\n"
                               "2) На рабочем столе выбрать справочник \"Товары и услуги\";\r\n"
                               "3) Выбрать нужный товар или группу товаров и установить опцию \"Использовать в меню\".")};
    return {QStringLiteral("Нет товаров для отображения. Используется \"Дизайнер меню\""),
            QStringLiteral("HELP: Возможно вы не добавили элементы в меню, для этого нужно\r\n"
                           "1) Зайти в личный кабинет;\r\n"
                           "2) На рабочем столе выбрать справочник \"Меню\";\r\n"
                           "3) Выбрать нужное меню, после выбора меню, нужно перенести необходимые товары из левой части в правую.")};
}
