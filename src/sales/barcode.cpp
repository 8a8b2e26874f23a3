/*
 * Turns the text of the sales window's barcode field into an order line. item_bar_code drives it:
 * find_by_barcode screens the text, reads a scale label when the kind is barcode, builds one query
 * with bound values through lookup_query and lookup_condition, and reads every matching row. After
 * a pick among several rows, add_found_item checks the stop list, quantity, stock and price. Every
 * cashier question goes through the found_item_questions callbacks, and an unset callback counts
 * as a cancel, so the whole path runs without a window.
 */
#include "sales/barcode.h"

#include "core/program_log.h"
#include "data/workplace_config.h"
#include "sales/menu_sql.h"
#include "sales/stock.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Upper bound of a typed quantity; a larger answer cancels the scan rather than being cut down.
constexpr double max_quantity = 1000000;

bool all_digits(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString quoted(const QString& s) { return QStringLiteral("\"") + s + QStringLiteral("\""); }

// The item's condition of the lookup: an item code, a scale code (item code or PLU) or a barcode.
QString lookup_condition(const menu_context& ctx, const barcode_lookup& found, lookup_kind kind, QVariantList& values)
{
    // The item id the barcode subquery compares with: the menu row's item in menu mode, the item
    // row itself otherwise.
    const QString item = ctx.menu_id != 0 ? QStringLiteral("tmi.itemid") : QStringLiteral("si.id");
    if (kind == lookup_kind::code) {
        values << found.code;
        return QStringLiteral("si.idout=?");
    }
    if (found.label.kind != scale_label_kind::none) {
        // With PLU search the label's item code is bound as a number against si.plu, e.g. "123"
        // binds 123; otherwise it is bound as text against the item code.
        if (ctx.search_by_plu == 1) {
            values << found.code.toLongLong();
            return QStringLiteral("si.plu=?");
        }
        values << found.code;
        return QStringLiteral("si.idout=?");
    }
    // The code is bound twice, for the main barcode and for the extra barcodes of s_shtrih,
    // matching the two placeholders in order.
    values << found.code << found.code;
    return QStringLiteral("(si.mainShtrih=? OR EXISTS (SELECT 1 FROM s_shtrih AS sh WHERE sh.itemid=%1 AND sh.shtrih=?))").arg(item);
}

QString lookup_query(const menu_context& ctx, const barcode_lookup& found, lookup_kind kind, QVariantList& values)
{
    const bool menu = ctx.menu_id != 0;
    // A scanned or typed item costs what its button shows: the time-of-day price in force.
    const int time_price_id = current_time_price_id(ctx);
    // find_by_barcode reads the columns by position 0 to 9, so adding or moving one here means
    // moving its reads too. Without a menu both id columns are si.id, so pos_id equals item_id.
    QString sql = menu ? QStringLiteral("SELECT tmi.id,tmi.itemid,tmi.isgroup,tmi.name,")
                       : QStringLiteral("SELECT si.id,si.id,si.isgroup,si.name,");
    sql += menu_sql_text::price_column(ctx, time_price_id);
    sql += menu ? QStringLiteral(",tmi.printer,") : QStringLiteral(",si.i_printer,");
    sql += QStringLiteral("si.weight,si.complex,tr.quantity,sl.id");
    sql += menu ? QStringLiteral(" FROM t_menu_items AS tmi LEFT JOIN s_items AS si ON si.id=tmi.itemid")
                : QStringLiteral(" FROM s_items AS si");
    // Values are appended in placeholder order: the time-price join's values, then the warehouse,
    // then the menu, then the condition's. Reordering these joins means reordering the appends.
    sql += menu_sql_text::time_price_join(ctx, time_price_id, values);
    // Stock of this workplace's warehouse only: other warehouses' rows would list the item twice.
    sql += QStringLiteral(" LEFT JOIN temp_remains AS tr ON tr.item_id=si.id AND tr.warehouseid=?");
    values << ctx.warehouseid;
    sql += QStringLiteral(" LEFT JOIN d_stop_list AS sl ON sl.menu_item_id=si.id");
    if (menu) {
        sql += QStringLiteral(" WHERE tmi.menuid=? AND");
        values << ctx.menu_id;
    } else {
        sql += QStringLiteral(" WHERE");
    }
    sql += QStringLiteral(" si.mark_deleted=0 AND ") + lookup_condition(ctx, found, kind, values);
    // Groups come first, then names, which is the order of the pick list when a code finds several
    // rows.
    return sql + (menu ? QStringLiteral(" ORDER BY tmi.isgroup DESC,tmi.name") : QStringLiteral(" ORDER BY si.isgroup DESC,si.name"));
}

// The keypad's answer as a quantity; nullopt when cancelled or out of range, 1 when unreadable.
std::optional<double> ask_quantity(const found_item_questions& ask, bool weighed)
{
    // An unset keypad callback gives "0", which falls below the range and so counts as a cancel.
    QString text = ask.quantity ? ask.quantity(weighed) : QStringLiteral("0");
    text.replace(u',', u'.');
    bool ok = false;
    const double q = text.trimmed().toDouble(&ok);
    // Text that is no number at all sells one unit instead of cancelling; a comma decimal such as
    // "1,5" was already read as 1.5.
    if (!ok)
        return 1.0;
    if (q <= 0 || q > max_quantity)
        return std::nullopt;
    return q;
}

}  // namespace

int ean13_check_digit(const QString& first12)
{
    if (first12.size() != 12 || !all_digits(first12))
        return -1;
    int sum = 0;
    // Even positions weigh 1, odd ones 3. For 400638133393 the sum is 89, so the check digit is
    // (10 - 9) % 10 = 1. The outer modulo turns a sum ending in 0 into 0, not 10.
    for (int i = 0; i < 12; ++i)
        sum += (first12[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

bool has_barcode_special_chars(const QString& text)
{
    static const QString special = QStringLiteral("\\/!@#$%^&*");
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return special.contains(c); });
}

scale_label parse_scale_label(const QString& text, const QString& prefix_w, const QString& prefix_c)
{
    scale_label label;
    if (text.size() != 13)
        return label;
    const QString prefix = text.left(2);
    // The piece prefix is tried first, so when both prefixes are equal the label counts as pieces.
    // An empty prefix never matches, and with no match the text is an ordinary barcode with no
    // error.
    if (!prefix_c.isEmpty() && prefix == prefix_c)
        label.kind = scale_label_kind::piece;
    else if (!prefix_w.isEmpty() && prefix == prefix_w)
        label.kind = scale_label_kind::weight;
    else
        return label;
    if (!all_digits(text)) {
        label.error = QStringLiteral("Ошибка при считывании штрих-кода для супермаркета ") + quoted(text)
                    + QStringLiteral(": в этикетке весов должны быть только цифры!");
        return label;
    }
    const int check = ean13_check_digit(text.left(12));
    if (check != text[12].unicode() - u'0') {
        label.error = QStringLiteral("Неверная контрольная цифра в штрих-коде ") + quoted(text)
                    + QStringLiteral(" (должна быть %1)! Отсканируйте этикетку ещё раз.").arg(check);
        return label;
    }
    // For 2200123012340 with a weight prefix of 22, toInt drops the zeros of 00123 to give item
    // code "123". Digits 01234 give 1.234 kg, or 1234 pieces under the piece prefix.
    label.item_code = QString::number(text.mid(2, 5).toInt());
    const int digits = text.mid(7, 5).toInt();
    label.quantity = label.kind == scale_label_kind::weight ? digits / 1000.0 : digits;
    // Digits 00000 give zero. The label is returned with its kind and the error, and
    // find_by_barcode refuses it.
    if (label.quantity <= 0)
        label.error = QStringLiteral("Нельзя добавить нулевое количество товара!");
    return label;
}

barcode_lookup find_by_barcode(const menu_context& ctx, const QString& text, lookup_kind kind)
{
    barcode_lookup found;
    found.code = text.trimmed();
    if (has_barcode_special_chars(found.code)) {
        found.error = QStringLiteral("В штрихкоде \"") + found.code
                    + QStringLiteral("\", присутствуют специальные символы! Проверьте правильность штрих-кода!");
        return found;
    }
    if (kind == lookup_kind::barcode) {
        found.label = parse_scale_label(found.code, ctx.prefix_w, ctx.prefix_c);
        if (!found.label.error.isEmpty()) {
            add_log(found.label.error);
            found.error = found.label.error;
            return found;
        }
        // From here the query runs on the label's item code. The label stays in found so
        // add_found_item takes its quantity instead of asking.
        if (found.label.kind != scale_label_kind::none)
            found.code = found.label.item_code;
    }
    QVariantList values;
    const QString sql = lookup_query(ctx, found, kind, values);
    QSqlQuery q;
    if (!menu_sql_text::run(ctx, q, sql, values)) {
        add_log(QStringLiteral("Ошибка выполнения запроса при поиске товара! ") + q.lastError().text());
        found.error = QStringLiteral("Ошибка при поиске товара: ") + q.lastError().text();
        return found;
    }
    while (q.next()) {
        found_item r;
        r.pos_id = q.value(0).toInt();
        r.item_id = q.value(1).toInt();
        r.isgroup = q.value(2).toInt();
        r.name = q.value(3).toString();
        r.price = q.value(4).toDouble();
        r.division_id = q.value(5).toInt();
        r.weight = q.value(6).toInt();
        r.complex = q.value(7).toInt();
        r.rq = q.value(8).toDouble();
        // The stop-list join's id is null only when no stop-list row exists for the item.
        r.is_stop_list = q.value(9).isNull() ? 0 : 1;
        found.rows << r;
    }
    // The error is set only when no row came back, so item_bar_code may take rows[0] whenever the
    // error is empty.
    if (found.rows.isEmpty())
        found.error = quoted(found.code) + QStringLiteral(" - товар НЕ найден!");
    return found;
}

found_item_rules current_found_item_rules(int order_type_price_id)
{
    found_item_rules r;
    r.askCount = workplace_config.askCount;
    r.choose_price_type_front = workplace_config.choose_price_type_front;
    r.type_price_id = order_type_price_id;
    r.warn_about_remains = workplace_config.warn_about_remains;
    r.not_allow_negative_remains_sale = workplace_config.not_allow_negative_remains_sale;
    return r;
}

found_line add_found_item(const menu_context& ctx, const found_item& row, const scale_label& label,
                          const found_item_rules& rules, const found_item_questions& ask)
{
    // The stop list is checked before any question, so a stopped item never opens the keypad.
    if (row.is_stop_list == 1)
        return {std::nullopt, QStringLiteral("Товар находится в стоп-листе!"), sound_warning};
    if (row.complex == 1) {
        // A combo is put together from its groups before it is sold: the caller opens the combo
        // window for this line's item instead of adding it bare.
        order_table_struct combo;
        combo.pos_id = row.pos_id;
        combo.item_id = row.item_id;
        combo.item_name = row.name;
        combo.prot_item_name = row.name;
        combo.division_id = row.division_id;
        combo.complex = 1;
        return {combo, {}, sound_none};
    }
    // The count comes from a scale label if there is one. Otherwise the keypad is asked when the
    // workplace asks for counts or the item is weighed, and in any other case one unit is sold.
    double count = 1;
    if (label.kind != scale_label_kind::none) {
        count = label.quantity;
    } else if (rules.askCount == 1 || row.weight == 1) {
        const std::optional<double> asked = ask_quantity(ask, row.weight == 1);
        // A cancelled keypad gives an empty found_line: no line, no error and sound_none.
        if (!asked)
            return {};
        count = *asked;
    }
    const stock_verdict stock =
        check_stock(row.name, count, row.rq, 0, {rules.warn_about_remains, rules.not_allow_negative_remains_sale});
    if (!stock.refusal.isEmpty())
        return {std::nullopt, stock.refusal, sound_warning};
    // A stock question with no yes_no callback counts as a "no" and cancels quietly.
    if (!stock.question.isEmpty() && !(ask.yes_no && ask.yes_no(stock.question)))
        return {};

    double price = get_type_price(ctx, row.item_id, rules.type_price_id, row.price);
    if (rules.choose_price_type_front == 1) {
        const QList<price_choice> choices = price_type_choices(ctx, row.item_id, row.price);
        // With fewer than two price types there is nothing to choose, and the order's price type
        // price stays.
        if (choices.size() >= 2) {
            QStringList names;
            QList<double> prices;
            for (const price_choice& c : choices) {
                names << c.name;
                prices << c.price;
            }
            // A missing chooser or an index outside the list cancels the whole scan rather than
            // keeping the default price.
            const int chosen = ask.choose ? ask.choose(names, prices) : -1;
            if (chosen < 0 || chosen >= choices.size())
                return {};
            price = choices[chosen].price;
        }
    }

    order_table_struct line;
    line.pos_id = row.pos_id;
    line.item_id = row.item_id;
    line.item_name = row.name;
    line.prot_item_name = row.name;
    line.division_id = row.division_id;
    line.count = count;
    line.remain_count = row.rq;
    line.price = price;
    // The sum is count times price without rounding, e.g. 1.234 kg at 500 gives 617.
    line.sum = count * price;
    line.weight = row.weight;
    return {line, {}, sound_none};
}

found_line item_bar_code(const menu_context& ctx, const QString& text, lookup_kind kind, const found_item_rules& rules,
                         const found_item_questions& ask)
{
    const barcode_lookup found = find_by_barcode(ctx, text, kind);
    if (!found.error.isEmpty())
        return {std::nullopt, found.error, sound_error};
    int index = 0;
    if (found.rows.size() > 1) {
        QStringList names;
        QList<double> prices;
        for (const found_item& r : found.rows) {
            names << r.name;
            prices << r.price;
        }
        index = ask.choose ? ask.choose(names, prices) : -1;
        if (index < 0 || index >= found.rows.size())
            return {};
    }
    // index is 0 for a single row or a pick already range-checked against rows.
    return add_found_item(ctx, found.rows[index], found.label, rules, ask);
}
