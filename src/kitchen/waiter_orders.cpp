/*
 * Reads the waiter's open orders of a shift for the order list, optionally with each order's dish
 * lines as HTML. The dish texts are read first and grouped by order id, then joined into the rows
 * of the order query. Both queries share one WHERE clause, bound with the shift and the employee.
 */
#include "kitchen/waiter_orders.h"

#include "data/sql.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace {

QString error_of(const QSqlQuery& q)
{
    const QString text = q.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка базы данных") : text;
}

// Both queries bind the shift first and the employee second, matching these marks.
const QString orders_where = QStringLiteral(" WHERE d.closed=0 AND d.changeid=? AND d.employeeid=?");

// The extended mode's dish texts of the waiter's open orders, by order.
bool read_dishes_html(const QSqlDatabase& db, const waiter_list_query& query, QHash<int, QStringList>& dishes,
                      QString& error)
{
    QSqlQuery q(db);
    if (!exec_bound(q,
                    QStringLiteral("SELECT t.orderid,t.quantity,i.name,t.coocked,t.printerid FROM d_order d "
                                   "JOIN t_order t ON t.orderid=d.id LEFT JOIN s_items i ON i.id=t.itemid")
                        + orders_where + QStringLiteral(" AND t.parentid=0 ORDER BY t.id"),
                    {query.change_id, query.employee_id})) {
        error = error_of(q);
        return false;
    }
    while (q.next()) {
        // Quantities are shown rounded, so 1.5 reads as 2. The item name is HTML-escaped because
        // the text is shown as rich text.
        QString text = QString::number(std::lround(q.value(1).toDouble())) + QStringLiteral(" x ")
                       + q.value(2).toString().toHtmlEscaped();
        if (query.kitchen_marks) {
            const std::optional<QString> mark = kitchen_mark(q.value(3), q.value(4).toInt());
            // A line whose stage gets no mark is left out of the text entirely.
            if (!mark)
                continue;
            text += *mark;
        }
        dishes[q.value(0).toInt()] << text;
    }
    return true;
}

}  // namespace

std::optional<QString> kitchen_mark(const QVariant& coocked, int printer_id)
{
    // NULL counts as stage 0. Stage 0 is marked not ready only for a line with a kitchen division;
    // a line without one gets an empty mark and still shows. Stage 1 is marked done, and any other
    // stage gives no value.
    const int stage = coocked.isNull() ? 0 : coocked.toInt();
    if (stage == 0)
        return printer_id == 0 ? QString() : QStringLiteral(" <FONT color=\"red\">Не готово</FONT>");
    if (stage == 1)
        return QStringLiteral(" <FONT color=\"green\">Готово</FONT>");
    return std::nullopt;
}

QString read_waiter_orders(const QSqlDatabase& db, const waiter_list_query& query, waiter_order_rows& rows)
{
    QString error;
    QHash<int, QStringList> dishes;
    // Dish texts are read only in the extended mode. If that read fails, the error is returned
    // before any orders are read.
    if (query.with_dishes && !read_dishes_html(db, query, dishes, error))
        return error;
    QSqlQuery q(db);
    if (!exec_bound(q,
                    QStringLiteral("SELECT d.id,d.printed,d.idout,o.name,d.totalsum,c.name FROM d_order d "
                                   "LEFT JOIN s_objects o ON o.id=d.objectid LEFT JOIN s_clients c ON c.id=d.clientid")
                        + orders_where + QStringLiteral(" ORDER BY d.idout DESC,d.id DESC"),
                    {query.change_id, query.employee_id}))
        return error_of(q);
    waiter_order_rows read;
    while (q.next()) {
        waiter_order_row r;
        r.order_id = q.value(0).toInt();
        // A printed value of 0 means open; any other value means printed.
        r.status = q.value(1).toInt() == 0 ? QStringLiteral("Открыт") : QStringLiteral("Распечатан");
        r.idout = q.value(2).toString();
        r.table_name = q.value(3).toString();
        r.total_sum = q.value(4).toDouble();
        r.client_name = q.value(5).toString();
        // Orders without dish lines, and every order outside the extended mode, get empty text.
        r.dishes_html = dishes.value(r.order_id).join(QStringLiteral("<br>"));
        read.append(r);
    }
    rows = std::move(read);
    return {};
}
