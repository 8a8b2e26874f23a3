#include "sales/menu_sql.h"

#include "core/clock.h"
#include "data/bound_query.h"

namespace menu_sql_text {
namespace {
bool is_sqlite(const menu_context& ctx) { return ctx.base_type != QLatin1String("mysql"); }
}  // namespace

QString now_text()
{
    return current_time().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString not_after_now(const menu_context& ctx, const QString& column)
{
    return is_sqlite(ctx) ? QStringLiteral("datetime(%1)<=datetime(?)").arg(column) : column + QStringLiteral("<=?");
}

QString not_before_now(const menu_context& ctx, const QString& column)
{
    return is_sqlite(ctx) ? QStringLiteral("datetime(%1)>=datetime(?)").arg(column) : column + QStringLiteral(">=?");
}

bool run(const menu_context& ctx, QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q = QSqlQuery(ctx.db);
    q.setForwardOnly(true);
    return exec_bound(q, sql, values);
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
