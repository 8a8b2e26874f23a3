#include "sales/payment_queries.h"

#include "core/app_state.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QSqlQuery>

namespace {

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

}  // namespace

QList<payment_type> read_payment_types()
{
    QList<payment_type> types;
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT id,name FROM s_types_of_payment ORDER BY id")))
        return types;
    while (q.next())
        types.append({q.value(0).toInt(), q.value(1).toString()});
    return types;
}

deposit_scheme read_deposit_scheme(int discount_id)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q,
                    QStringLiteral("SELECT d.useCumulativeSystemInFastFood, d.useCumulativeSystemInCafe FROM s_discount as d "
                                   "WHERE d.id=?"),
                    {discount_id})
        || !q.next())
        return {};
    return {q.value(0).toInt() == 1, q.value(1).toInt() == 1};
}

bool is_deposit_pay_type(int type)
{
    if (type <= 0)
        return false;
    QSqlQuery q(main_db());
    return exec_bound(q,
                      QStringLiteral("SELECT cumulativeTypePay FROM s_automated_point WHERE id=? and cumulativeTypePay=?"),
                      {app_state.idap, type})
        && q.next() && q.value(0).toInt() == type;
}

double prepaid_sum(int order_id)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT sum FROM t_order_price_type WHERE orderid=? ORDER BY id"), {order_id})
        || !q.next())
        return 0;
    return q.value(0).toDouble();
}

int get_payment_id(int order_id)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT paymentid FROM d_order WHERE id=?"), {order_id}) || !q.next())
        return 0;
    return q.value(0).toInt();
}

QString order_link(int order_id, const QSqlDatabase& db)
{
    QSqlQuery q(db);
    const QString created = sql_dialect::is_mysql(db)
        ? QStringLiteral("date_format(creationdt,'%Y-%m-%d %H:%i:%s')")
        : QStringLiteral("datetime(creationdt)");
    if (!exec_bound(q, QStringLiteral("SELECT ") + created + QStringLiteral(" FROM d_order WHERE id=?"), {order_id})
        || !q.next() || q.value(0).toString().isEmpty())
        return {};
    return QString::number(order_id) + q.value(0).toString();
}
