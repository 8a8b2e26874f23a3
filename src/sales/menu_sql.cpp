/*
 * Builds the pieces of SQL the menu queries share, runs them, and creates the lookup indexes the
 * menu relies on. The pieces branch on the dialect, and every base type except "mysql" takes the
 * SQLite form. A price by time of day is two pieces used together: a left join, whose bound value
 * is appended to the caller's list where the join text goes, and a CASE column that picks the
 * timed price. ensure_menu_indexes runs its statements once per connection and database file.
 */
#include "sales/menu_sql.h"

#include "core/clock.h"
#include "core/program_log.h"
#include "data/sql.h"

#include <QMutex>
#include <QSet>
#include <QSqlError>

namespace menu_sql_text {
namespace {
// An empty or unknown base type also counts as SQLite here.
bool is_sqlite(const menu_context& ctx) { return ctx.base_type != QLatin1String("mysql"); }
}  // namespace

QString now_text()
{
    return current_time().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString not_after_now(const menu_context& ctx, const QString& column)
{
    // SQLite keeps dates as text, so datetime() on both sides compares times rather than raw
    // strings of different shapes. MySQL compares the column directly with the bound value.
    return is_sqlite(ctx) ? QStringLiteral("datetime(%1)<=datetime(?)").arg(column) : column + QStringLiteral("<=?");
}

QString not_before_now(const menu_context& ctx, const QString& column)
{
    return is_sqlite(ctx) ? QStringLiteral("datetime(%1)>=datetime(?)").arg(column) : column + QStringLiteral(">=?");
}

bool run(const menu_context& ctx, QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    // A fresh query each call, so q keeps nothing from an earlier statement. Forward-only suits
    // rows that are read once.
    q = QSqlQuery(ctx.db);
    q.setForwardOnly(true);
    return exec_bound(q, sql, values);
}

QString item_column(const menu_context& ctx)
{
    return ctx.menu_id != 0 ? QStringLiteral("tmi.itemid") : QStringLiteral("si.id");
}

QString time_price_join(const menu_context& ctx, int time_price_id, QVariantList& values)
{
    // Without a time price, neither join text nor value is added, so the bound values stay aligned
    // with the placeholders.
    if (time_price_id == 0)
        return {};
    // The value must be appended in the same place the returned text is inserted into the
    // statement, or later placeholders receive the wrong values.
    values << time_price_id;
    return QStringLiteral(" LEFT JOIN (SELECT timepriceid AS id,itemid,price FROM t_time_price_items WHERE timepriceid=?)"
                          " AS tpi ON tpi.itemid=") + item_column(ctx);
}

QString price_column(const menu_context& ctx, int time_price_id)
{
    const QString base = ctx.menu_id != 0 ? QStringLiteral("tmi.price") : QStringLiteral("si.price");
    if (time_price_id == 0)
        return base;
    // An item with no row in the chosen time price has a NULL tpi.id. With base 100 and timed 80
    // the column gives 80; with no timed row it gives 100.
    return QStringLiteral("(CASE WHEN tpi.id IS NULL THEN %1 ELSE tpi.price END)").arg(base);
}

QString placeholders(int n)
{
    QString s;
    s.reserve(n * 2);
    for (int i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

}  // namespace menu_sql_text

void ensure_menu_indexes(const menu_context& ctx)
{
    static QMutex mutex;
    static QSet<QString> done;
    {
        QMutexLocker lock(&mutex);
        const QString key = ctx.db.connectionName() + QLatin1Char('|') + ctx.db.databaseName();
        if (done.contains(key))
            return;
        // The key is marked before the statements run, so two threads racing on one connection
        // create the indexes only once, and a failed creation is not retried this run.
        done.insert(key);
    }
    // Fixed names and columns: nothing here comes from outside.
    static const char* const indexes[][3] = {
        // One level of the tree in menu order (groups first, then by name) read from the index
        // alone: no sorting and no visit of the table rows.
        {"ix_s_items_level", "s_items",
         "parentid,isgroup DESC,name,i_useInMenu,mark_deleted,price,i_printer,weight,complex,isservice"},
        {"ix_s_items_idout", "s_items", "idout"},
        {"ix_s_items_mainshtrih", "s_items", "mainShtrih"},
        {"ix_s_items_plu", "s_items", "plu"},
        {"ix_t_menu_items_level", "t_menu_items", "menuid,parentid,isgroup DESC,name"},
        {"ix_temp_remains_item", "temp_remains", "item_id,warehouseid,quantity"},
        {"ix_s_shtrih_shtrih", "s_shtrih", "shtrih"},
        {"ix_s_shtrih_itemid", "s_shtrih", "itemid"},
        {"ix_s_certificates_itemid", "s_certificates", "itemid"},
        {"ix_r_prices_types_item", "r_prices_types", "itemid,pricetypeid"},
        {"ix_t_time_price_items_tp", "t_time_price_items", "timepriceid,itemid"},
        {"ix_t_discount_items_disc", "t_discount_items", "discountid,itemid"},
    };
    // Each index is its own statement: a failure is logged and the remaining indexes are still
    // created.
    for (const auto& ix : indexes) {
        QSqlQuery q(ctx.db);
        const QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                .arg(QLatin1String(ix[0]), QLatin1String(ix[1]), QLatin1String(ix[2]));
        if (!q.exec(sql))
            add_log(QStringLiteral("Не удалось создать индекс %1: ").arg(QLatin1String(ix[0])) + q.lastError().text());
    }
}
