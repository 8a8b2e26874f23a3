/*
 * Finds the service and discount percents that a discount gives one item, from the item's own
 * t_discount_items row or else from its parent group's row. A query error is logged and, like a
 * missing row, gives nullopt. database_item_discounts binds a connection into a lookup callable.
 */
#include "sales/item_discount.h"

#include "core/program_log.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>

std::optional<item_discount_percents> get_item_discount_percents(const QSqlDatabase& db, int item_id, int discount_id)
{
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT parentid FROM s_items WHERE id=?"), {item_id})) {
        add_log(QStringLiteral("Ошибка при выборе скидки товара! ") + q.lastError().text());
        return std::nullopt;
    }
    // An item missing from s_items gets group 0, so the next query matches rows for the item id or
    // for 0.
    const int group_id = q.next() ? q.value(0).toInt() : 0;
    // The item's own row wins over its group's.
    if (!exec_bound(q,
                    QStringLiteral("SELECT servicepercent,discountpercent FROM t_discount_items"
                                   " WHERE (itemid=? OR itemid=?) AND discountid=? ORDER BY (itemid=?) DESC,id"),
                    {item_id, group_id, discount_id, item_id})) {
        add_log(QStringLiteral("Ошибка при выборе скидки товара! ") + q.lastError().text());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    // Only the first row is used; by the ordering, that is the item's own row when it has one,
    // else the group row with the lowest id.
    return item_discount_percents{q.value(0).toInt(), q.value(1).toInt()};
}

item_discount_lookup database_item_discounts(const QSqlDatabase& db)
{
    // The connection is captured by value, so the lookup does not depend on the caller's variable
    // staying alive.
    return [db](int item_id, int discount_id) { return get_item_discount_percents(db, item_id, discount_id); };
}
