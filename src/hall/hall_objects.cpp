/*
 * Serves the hall map's reads and edits on the database: halls, the placed tables with their busy
 * state and the shift's waiters' order numbers, the links between orders and tables in
 * t_object_design_link, and the designer's changes to t_object_design. Each function builds its
 * queries on the connection main_db returns. Failures come back as the error text from error_of,
 * and success as an empty text. The link functions log the error and return a bool instead. Edits
 * that write several statements go through in_one_transaction, and the tariff session rows are
 * touched only when has_session_table finds their table.
 */
#include "hall/hall_objects.h"

#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>

namespace {

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

QString error_of(const QSqlQuery& q)
{
    // Callers treat an empty text as success, so a failure whose driver text is blank must still
    // get a non-empty message.
    const QString text = q.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка базы данных") : text;
}

// Runs one statement; empty text or its error.
QString run(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(main_db());
    // A true result from exec_bound maps to the empty text; anything else becomes the query's
    // error.
    return exec_bound(q, sql, values) ? QString() : error_of(q);
}

// Runs body as one transaction, or inside the caller's when one is open already (the order save
// and the payment link tables in theirs).
QString in_one_transaction(const std::function<QString()>& body)
{
    // Inside the caller's transaction the body neither commits nor rolls back; its error text goes
    // back up and the caller decides the outcome.
    if (in_transaction())
        return body();
    // When the transaction cannot be started, the body never runs.
    if (const TransactionStep begun = begin_transaction(); !begun)
        return begun.error;
    const QString error = body();
    if (error.isEmpty()) {
        const TransactionStep committed = commit_transaction();
        return committed ? QString() : committed.error;
    }
    // The rollback runs only while a transaction is still open, and its own result is ignored so
    // that the body's error is the one reported.
    if (in_transaction())
        (void)rollback_transaction();
    return error;
}

// The tariff sessions of a table come with the time tariffs; a database without them has none.
bool has_session_table()
{
    // Looked up on every call from the connection's table list; the name is compared without case.
    return main_db().tables().contains(QStringLiteral("t_order_object_tarif_link"), Qt::CaseInsensitive);
}

// "(№ 12,13)" for the logged-in employee, "(Ахметов)" for another; one line each.
struct waiter_orders {
    QString name;
    QStringList numbers;
};

// Example: employee 5 with orders "12" and "13", plus employees 7 and 9, gives "(№ 12,13)\n(<name
// of 7>)\n(<name of 9>)\n". The own line always comes first, and the others follow in ascending
// employee id because QMap is ordered by key.
QString orders_text(int employee_id, const QMap<int, waiter_orders>& by_employee)
{
    QString text;
    if (const auto own = by_employee.constFind(employee_id); own != by_employee.cend())
        text += QStringLiteral("(№ ") + own->numbers.join(QLatin1Char(',')) + QStringLiteral(")\n");
    for (auto it = by_employee.cbegin(); it != by_employee.cend(); ++it)
        if (it.key() != employee_id)
            text += QLatin1Char('(') + it->name + QStringLiteral(")\n");
    return text;
}

// Orders of the shift linked to each table, by table and employee.
QString read_linked_orders(qint64 change_id, QHash<int, QMap<int, waiter_orders>>& linked)
{
    // Filtered only by shift, with no condition on closing. The ORDER BY makes each waiter's
    // numbers come in idout order.
    QSqlQuery q(main_db());
    q.setForwardOnly(true);
    if (!exec_bound(q,
                    QStringLiteral("SELECT l.objectid,d.employeeid,e.name,d.idout FROM t_object_design_link l "
                                   "JOIN d_order d ON d.id=l.orderid LEFT JOIN s_employee e ON e.id=d.employeeid "
                                   "WHERE d.changeid=? ORDER BY l.objectid,d.employeeid,d.idout,d.id"),
                    {change_id}))
        return error_of(q);
    while (q.next()) {
        // operator[] creates the table's and the employee's entries on first sight. The name is
        // rewritten on each row but is the same for one employee, or empty when the LEFT JOIN
        // finds no employee.
        waiter_orders& w = linked[q.value(0).toInt()][q.value(1).toInt()];
        w.name = q.value(2).toString();
        w.numbers << q.value(3).toString();
    }
    return {};
}

}  // namespace

QString read_locations(hall_locations& rows)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT id,name FROM s_location ORDER BY id")))
        return error_of(q);
    // The rows are read into a local list and moved out only on success, so the caller's list is
    // untouched when the query fails; the other readers below do the same.
    hall_locations read;
    while (q.next())
        read.append({q.value(0).toInt(), q.value(1).toString()});
    rows = std::move(read);
    return {};
}

QString read_hall_map(const hall_map_query& query, placed_objects& rows)
{
    QHash<int, QMap<int, waiter_orders>> linked;
    if (const QString error = read_linked_orders(query.change_id, linked); !error.isEmpty())
        return error;
    // Any link makes a table busy, also one left from an order of another shift.
    QSqlQuery busy(main_db());
    // Busy is taken from every link, whatever the shift, while orders_text covers only the current
    // shift, so a table can be busy with an empty orders text.
    if (!exec_bound(busy, QStringLiteral("SELECT DISTINCT objectid FROM t_object_design_link")))
        return error_of(busy);
    QSet<int> busy_ids;
    while (busy.next())
        busy_ids.insert(busy.value(0).toInt());

    // The name comes from the back office's object, so a renamed table shows its new name.
    QString sql = QStringLiteral("SELECT p.objectid,COALESCE(o.name,p.name),p.x,p.y,p.object_h,p.object_w,"
                                 "p.object_shape FROM t_object_design p LEFT JOIN s_objects o ON o.id=p.objectid");
    QVariantList values;
    if (query.use_location) {
        sql += QStringLiteral(" WHERE o.locationid=?");
        values << query.location_id;
    }
    QSqlQuery q(main_db());
    q.setForwardOnly(true);
    if (!exec_bound(q, sql + QStringLiteral(" ORDER BY p.id"), values))
        return error_of(q);
    placed_objects read;
    while (q.next()) {
        placed_object o;
        o.object_id = q.value(0).toInt();
        o.name = q.value(1).toString();
        o.x = q.value(2).toInt();
        o.y = q.value(3).toInt();
        o.height = q.value(4).toInt();
        o.width = q.value(5).toInt();
        o.shape = q.value(6).toInt();
        // The status comes from the links, not from the status column of t_object_design.
        o.status = busy_ids.contains(o.object_id) ? 1 : 0;
        o.orders_text = orders_text(query.employee_id, linked.value(o.object_id));
        read.append(o);
    }
    rows = std::move(read);
    return {};
}

QString read_chosen_object(int object_id, chosen_object& result)
{
    // No table: the defaults of chosen_object are returned without a query.
    if (object_id == 0) {
        result = {};
        return {};
    }
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT name,id,servicepercent FROM s_objects WHERE id=?"), {object_id}))
        return error_of(q);
    if (!q.next())
        return QStringLiteral("стол не найден");
    // The columns arrive as name, id, percent and are rearranged into the struct's order of id,
    // name, percent.
    result = {q.value(1).toInt(), q.value(0).toString(), q.value(2).toInt()};
    return {};
}

bool link_order_to_object(int object_id, int order_id, link_action action)
{
    QString error;
    switch (action) {
    case link_action::remove_all:
        error = run(QStringLiteral("DELETE FROM t_object_design_link WHERE objectid=?"), {object_id});
        break;
    case link_action::remove:
        error = run(QStringLiteral("DELETE FROM t_object_design_link WHERE objectid=? AND orderid=?"), {object_id, order_id});
        break;
    case link_action::add:
        // One transaction: the order's links to other tables are dropped, an existing link to this
        // table is looked for, and only then is one inserted.
        error = in_one_transaction([&] {
            const QString moved = run(QStringLiteral("DELETE FROM t_object_design_link WHERE orderid=? AND objectid<>?"),
                                      {order_id, object_id});
            if (!moved.isEmpty())
                return moved;
            QSqlQuery q(main_db());
            if (!exec_bound(q, QStringLiteral("SELECT 1 FROM t_object_design_link WHERE orderid=? AND objectid=?"),
                            {order_id, object_id}))
                return error_of(q);
            // The link already exists, so a repeated add is a no-op and never creates a duplicate
            // row.
            if (q.next())
                return QString();
            return run(QStringLiteral("INSERT INTO t_object_design_link (orderid,objectid) VALUES (?,?)"),
                       {order_id, object_id});
        });
        break;
    }
    // Every failure, from any of the three actions, is logged with its text; the caller gets only
    // false.
    if (error.isEmpty())
        return true;
    add_log(QStringLiteral("Ошибка при привязке счета к столу... ") + error);
    return false;
}

bool unlink_order(int order_id)
{
    const QString error = run(QStringLiteral("DELETE FROM t_object_design_link WHERE orderid=?"), {order_id});
    if (error.isEmpty())
        return true;
    add_log(QStringLiteral("Ошибка при освобождении стола счета... ") + error);
    return false;
}

int get_order_count_on_object(int object_id)
{
    QSqlQuery q(main_db());
    // A failed statement and a statement without a row both give -1.
    if (!exec_bound(q, QStringLiteral("SELECT count(*) FROM t_object_design_link WHERE objectid=?"), {object_id})
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

// A failed count (-1) reads here as "no order".
bool object_has_order(int object_id) { return get_order_count_on_object(object_id) > 0; }

bool check_obj_in_design(int object_id)
{
    QSqlQuery q(main_db());
    return exec_bound(q, QStringLiteral("SELECT 1 FROM t_object_design WHERE objectid=?"), {object_id}) && q.next();
}

QString read_object_orders(int object_id, qint64 change_id, object_orders& rows)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q,
                    QStringLiteral("SELECT d.id,d.idout,d.guestcount,d.employeeid FROM t_object_design_link l "
                                   "JOIN d_order d ON d.id=l.orderid WHERE l.objectid=? AND d.changeid=? AND d.closed=0 "
                                   "ORDER BY d.idout,d.id"),
                    {object_id, change_id}))
        return error_of(q);
    object_orders read;
    while (q.next())
        read.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt()});
    rows = std::move(read);
    return {};
}

QString auto_place_objects(bool use_location, QString& message)
{
    // Cleared first, so an empty message with an empty result means tables were placed, or there
    // was nothing left to place.
    message.clear();
    QList<int> halls;
    if (use_location) {
        hall_locations locations;
        if (const QString error = read_locations(locations); !error.isEmpty())
            return error;
        for (const hall_location& l : locations)
            halls << l.id;
        if (halls.isEmpty()) {
            message = QStringLiteral("Помещения отсутствуют...");
            return {};
        }
    } else {
        // With halls off there is one pass, with id 0 only as a placeholder: hall_filter is empty
        // and no value is bound.
        halls << 0;
    }
    QSqlQuery any(main_db());
    if (!exec_bound(any, QStringLiteral("SELECT 1 FROM s_objects")))
        return error_of(any);
    if (!any.next()) {
        message = QStringLiteral("Объекты отсутствуют...");
        return {};
    }
    const QString hall_filter = use_location ? QStringLiteral(" WHERE o.locationid=?") : QString();
    // All halls are placed in one transaction, so when it is not nested a failed insert anywhere
    // rolls back every placement.
    return in_one_transaction([&]() -> QString {
        for (int hall : halls) {
            const QVariantList hall_value = use_location ? QVariantList{hall} : QVariantList{};
            QSqlQuery bottom(main_db());
            if (!exec_bound(bottom,
                            QStringLiteral("SELECT max(p.y) FROM t_object_design p JOIN s_objects o ON o.id=p.objectid")
                                + hall_filter,
                            hall_value))
                return error_of(bottom);
            // The new row goes 125 below the highest stored y of the hall's placed tables, not
            // below their bottom edge. With none placed, max gives NULL, toInt gives 0, and the
            // first row lands at y 125. Example: a largest y of 300 puts the row at 425.
            int top = (bottom.next() ? bottom.value(0).toInt() : 0) + 125;
            QSqlQuery q(main_db());
            // With halls on, the text reads "WHERE o.locationid=? AND p.id IS NULL"; without them,
            // "WHERE p.id IS NULL". Either way only the objects missing from the map are returned.
            if (!exec_bound(q,
                            QStringLiteral("SELECT o.id,o.name FROM s_objects o LEFT JOIN t_object_design p ON "
                                           "p.objectid=o.id")
                                + (use_location ? hall_filter + QStringLiteral(" AND p.id IS NULL")
                                                : QStringLiteral(" WHERE p.id IS NULL"))
                                + QStringLiteral(" ORDER BY o.id"),
                            hall_value))
                return error_of(q);
            int left = 10;
            // The counter starts at 1, so after each fifth table the row wraps. Example: lefts of
            // 10, 130, 250, 370 and 490, then back to 10 and 120 lower. Each insert is 100 by 100
            // with shape 0.
            for (int placed = 1; q.next(); ++placed) {
                const QString error = run(QStringLiteral("INSERT INTO t_object_design (name,objectid,x,y,status,object_h,"
                                                         "object_w,object_shape) VALUES (?,?,?,?,0,100,100,0)"),
                                          {q.value(1).toString(), q.value(0).toInt(), left, top});
                if (!error.isEmpty())
                    return error;
                if (placed % 5 == 0) {
                    left = 10;
                    top += 120;
                } else {
                    left += 120;
                }
            }
        }
        return QString();
    });
}

QString read_unplaced_objects(bool use_location, int location_id, QList<object_placement>& rows)
{
    QString sql = QStringLiteral("SELECT o.id,o.name,o.pos_port FROM s_objects o LEFT JOIN t_object_design p ON "
                                 "p.objectid=o.id WHERE p.id IS NULL");
    QVariantList values;
    if (use_location) {
        sql += QStringLiteral(" AND o.locationid=?");
        values << location_id;
    }
    QSqlQuery q(main_db());
    if (!exec_bound(q, sql + QStringLiteral(" ORDER BY o.id"), values))
        return error_of(q);
    QList<object_placement> read;
    while (q.next()) {
        object_placement p;
        p.object_id = q.value(0).toInt();
        p.name = q.value(1).toString();
        p.pos_port = q.value(2).toInt();
        read.append(p);
    }
    rows = std::move(read);
    return {};
}

QPoint free_place(const placed_objects& rows, int default_height)
{
    // Example: tables at y 40 with height 100, and at y 200 with height 0 and default_height 80,
    // give max(10, 160, 300) = 300, so the point is (10, 300). An empty map gives (10, 10).
    constexpr int margin = 10;
    constexpr int gap = 20;
    int top = margin;
    for (const placed_object& o : rows)
        top = std::max(top, o.y + (o.height > 0 ? o.height : default_height) + gap);
    return {margin, top};
}

QString add_object_to_map(const object_placement& p, QString& message)
{
    message.clear();
    // Already on the map: nothing is written, and the result is still empty (success), with the
    // message carrying the refusal.
    if (check_obj_in_design(p.object_id)) {
        message = QStringLiteral("Стол \"") + p.name + QLatin1Char('"');
        return {};
    }
    return in_one_transaction([&] {
        // Negative coordinates are stored as 0. The relay channel lives on s_objects rather than
        // on the placement, so both writes share one transaction.
        const QString error = run(QStringLiteral("INSERT INTO t_object_design (name,objectid,x,y,status,object_h,object_w,"
                                                 "object_shape) VALUES (?,?,?,?,0,?,?,?)"),
                                  {p.name, p.object_id, std::max(p.x, 0), std::max(p.y, 0), p.height, p.width, p.shape});
        if (!error.isEmpty())
            return error;
        return run(QStringLiteral("UPDATE s_objects SET pos_port=? WHERE id=?"), {p.pos_port, p.object_id});
    });
}

QString update_object_params(const object_placement& p)
{
    return in_one_transaction([&] {
        // For a table not on the map this UPDATE matches no row without an error, and the relay
        // channel is still written.
        const QString error = run(QStringLiteral("UPDATE t_object_design SET name=?,x=?,y=?,object_h=?,object_w=?,"
                                                 "object_shape=? WHERE objectid=?"),
                                  {p.name, std::max(p.x, 0), std::max(p.y, 0), p.height, p.width, p.shape, p.object_id});
        if (!error.isEmpty())
            return error;
        return run(QStringLiteral("UPDATE s_objects SET pos_port=? WHERE id=?"), {p.pos_port, p.object_id});
    });
}

QString read_object_placement(int object_id, object_placement& p)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q,
                    QStringLiteral("SELECT p.name,p.x,p.y,p.object_h,p.object_w,p.object_shape,o.pos_port FROM "
                                   "t_object_design p LEFT JOIN s_objects o ON o.id=p.objectid WHERE p.objectid=?"),
                    {object_id}))
        return error_of(q);
    if (!q.next())
        return QStringLiteral("стол не размещен на карте");
    // The brace order follows object_placement's fields: id, name, x, y, height, width, shape,
    // pos_port. With the LEFT JOIN, a missing object gives pos_port 0.
    p = {object_id,          q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(),
         q.value(3).toInt(), q.value(4).toInt(),    q.value(5).toInt(), q.value(6).toInt()};
    return {};
}

QString move_object(int object_id, int x, int y)
{
    // Clamped like the other placement writes; a drag past the top or left edge stores 0.
    return run(QStringLiteral("UPDATE t_object_design SET x=?,y=? WHERE objectid=?"),
               {std::max(x, 0), std::max(y, 0), object_id});
}

QString set_object_height(int object_id, int height)
{
    // Sizes are written as given; the header treats 0 as "use the designer's default".
    return run(QStringLiteral("UPDATE t_object_design SET object_h=? WHERE objectid=?"), {height, object_id});
}

QString set_object_width(int object_id, int width)
{
    return run(QStringLiteral("UPDATE t_object_design SET object_w=? WHERE objectid=?"), {width, object_id});
}

QString remove_object_from_map(int object_id, QString& message)
{
    message.clear();
    // A failed count gets its own error text, apart from the busy message, so the window can tell
    // a database failure from a refusal.
    const int orders = get_order_count_on_object(object_id);
    if (orders < 0)
        return QStringLiteral("не удалось прочитать счета стола");
    if (orders > 0) {
        message = QStringLiteral("Стол занят и не может быть удален...");
        return {};
    }
    return in_one_transaction([&] {
        // The placement, then the table's links, then its tariff sessions (only when that table
        // exists) are deleted; the first error stops the rest and rolls back the transaction when
        // it is not nested.
        QString error = run(QStringLiteral("DELETE FROM t_object_design WHERE objectid=?"), {object_id});
        if (error.isEmpty())
            error = run(QStringLiteral("DELETE FROM t_object_design_link WHERE objectid=?"), {object_id});
        if (error.isEmpty() && has_session_table())
            error = run(QStringLiteral("DELETE FROM t_order_object_tarif_link WHERE objectid=?"), {object_id});
        return error;
    });
}

QString free_object(int object_id)
{
    return in_one_transaction([&] {
        // The stored status is reset, but read_hall_map derives busy from the links. Deleting the
        // links is what makes the table show as free.
        QString error = run(QStringLiteral("UPDATE t_object_design SET status=0 WHERE objectid=?"), {object_id});
        if (error.isEmpty() && has_session_table())
            error = run(QStringLiteral("DELETE FROM t_order_object_tarif_link WHERE objectid=?"), {object_id});
        if (error.isEmpty())
            error = run(QStringLiteral("DELETE FROM t_object_design_link WHERE objectid=?"), {object_id});
        return error;
    });
}
