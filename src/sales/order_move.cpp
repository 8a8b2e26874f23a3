/*
 * Moves dishes between open orders of one shift and reads the lists the moving pages show.
 * orders_sql with order_of reads order captions, and rows_sql with show_moving_orders reads an
 * order's grouped top-level lines; load_moving_page puts both together for two orders. move_item
 * checks the request and opens a transaction. It locks and re-reads the source order and checks
 * that the shown row still holds enough quantity. It then appends a positive line to the target
 * and a negative line to the source through add_line, and every failure after the transaction
 * starts goes through rolled_back.
 */
#include "sales/order_move.h"

#include "core/formats.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "sales/order_reader.h"
#include "sales/order_split.h"
#include "sales/order_store.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Slack for comparing the requested quantity with the stored count, so that a count summed in
// floating point, such as 0.1 + 0.2, still allows moving all of it.
constexpr double quantity_epsilon = 1e-9;

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

// The caller's WHERE clause is appended as given. order_of reads the columns by position 0 to 10,
// so the select list and those indices must change together. LEFT JOINs keep orders without a
// table, client, employee or payment type.
QString orders_sql(const QString& where)
{
    return QStringLiteral(
               "SELECT d.printed as printed,d.closed as closed,d.id as order_id,d.idout as visible_id,"
               "e.id as employee_id,"
               "(CASE d.closed WHEN 1 THEN 'Оплачен' ELSE CASE d.printed WHEN 0 THEN 'Открыт' WHEN 1 THEN 'Распечатан' END END)"
               " as status,"
               "(CASE WHEN pt.name IS NULL THEN '' ELSE pt.name END) as pay_name,"
               "(CASE WHEN o.name IS NULL THEN 'Не выбран' ELSE o.name END) as table_name,"
               "d.totalsum as total_sum,e.name as emp_name,p.name as client_name"
               " FROM d_order as d"
               " LEFT JOIN s_objects as o on d.objectid=o.id"
               " LEFT JOIN s_clients as p on p.id=d.clientid"
               " LEFT JOIN s_employee as e on e.id=d.employeeid"
               " LEFT JOIN s_types_of_payment as pt on d.paymentid=pt.id ")
        + where;
}

// Column order follows orders_sql: printed, closed, id, idout, employee, status, pay name, table
// name, total, employee name, client name.
moving_order order_of(const QSqlQuery& q)
{
    moving_order o;
    o.printed = q.value(0).toInt();
    o.closed = q.value(1).toInt();
    o.order_id = q.value(2).toInt();
    o.visible_id = q.value(3).toInt();
    o.employee_id = q.value(4).toInt();
    o.status = q.value(5).toString();
    o.pay_name = q.value(6).toString();
    o.table_name = q.value(7).toString();
    o.total_sum = q.value(8).toDouble();
    o.emp_name = q.value(9).toString();
    o.client_name = q.value(10).toString();
    return o;
}

QString query_failed(const QSqlQuery& q)
{
    return QStringLiteral("Ошибка выполнения запроса! ") + q.lastError().text();
}

// Only the string concatenation differs by dialect: CONCAT on MySQL, || elsewhere. Subquery t3
// joins each combo's component names (rows with parentid<>0) and attaches them to the parent line,
// giving "name (components)". Identical lines with the same components, price and note merge,
// their quantities summed, with pos_id the lowest line id.
QString rows_sql(const QSqlDatabase& db)
{
    const QString with_combo = sql_dialect::is_mysql(db)
        ? QStringLiteral("CONCAT(MAX(s_items.name),' (',MAX(t3.name),')')")
        : QStringLiteral("(MAX(s_items.name)||' ('||MAX(t3.name)||')')");
    return QStringLiteral("SELECT MIN(t_order.id) as pos_id,"
                          "(CASE WHEN MAX(t3.name) IS NULL THEN MAX(s_items.name) ELSE ")
        + with_combo
        + QStringLiteral(
               " END) as item_name,"
               "s_items.id as item_id,SUM(t_order.quantity) as count,t_order.price as price,"
               "SUM(t_order.quantity*t_order.price) as sum,MIN(t_order.printerid) as printer_id,"
               "MAX(s_items.weight) as weight,t_order.note as note,MIN(t_order.measure_id) as measure_id,"
               "MAX(s_items.complex) as complex"
               " FROM t_order as t_order"
               " LEFT JOIN s_items ON s_items.id=t_order.itemid"
               " LEFT JOIN (SELECT t.parentid as id,GROUP_CONCAT(i.name) as name FROM t_order as t"
               " LEFT JOIN s_items as i on i.id=t.itemid WHERE t.orderid=? and t.parentid<>0 GROUP BY t.parentid)"
               " as t3 on t3.id=t_order.id"
               " WHERE t_order.orderid=? and t_order.parentid=0"
               " GROUP BY t3.name, s_items.id, t_order.price, t_order.note ORDER BY MIN(t_order.id)");
}

// The order as stored, locked for the rest of the transaction on MySQL; refuses one that can no
// longer change.
QString open_order(int order_id, order_header_struct& header, order_table_type& lines)
{
    // The result of this query is never read. It runs first only to take the row lock before the
    // header is loaded.
    QSqlQuery lock(main_db());
    if (!exec_bound(lock, QStringLiteral("SELECT closed FROM d_order WHERE id=?") + sql_dialect::lock_for_update(main_db()),
                    {order_id}))
        return query_failed(lock);
    const order_header_read read = load_order_header(order_id, header, OrderTables::saved);
    if (!read.found)
        return read.error.isEmpty() ? QStringLiteral("Счет не найден!") : read.error;
    if (header.closed == 1)
        return QStringLiteral("Счет закрыт...");
    return load_order_lines(order_id, {}, OrderTables::saved, lines);
}

// Appends the line to the order and stores it with the order's new totals.
QString add_line(int order_id, order_table_struct line, const order_recalc_options& options)
{
    // The whole order is reloaded under the lock, so the totals come from what is stored now
    // rather than from the window.
    order_header_struct header;
    order_table_type lines;
    if (const QString error = open_order(order_id, header, lines); !error.isEmpty())
        return error;
    // The line is appended before recalc_order so that its service, discount and sale sums are set
    // along with the header totals.
    lines.append(line);
    recalc_order(header, lines, options);
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    // Only the new last line is written, with the recalculated header; the other lines are already
    // stored.
    const order_write written = append_order_lines(header, {lines.last()});
    if (written.id <= 0)
        return written.error.isEmpty() ? QStringLiteral("Счет не сохранен!") : written.error;
    return store.check_sum(order_id);
}

QString rolled_back(QString error)
{
    // Rolls back only while a transaction is open. A failed rollback adds its own text after a
    // CRLF, so the cashier sees both errors.
    if (in_transaction())
        if (const TransactionStep undone = rollback_transaction(); !undone)
            error += QStringLiteral("\r\n") + undone.error;
    return error;
}

// The row as it stands in the database now: another cash desk may have changed the order since
// the page was drawn.
bool current_row(int order_id, const moving_row& shown, moving_row& now, QString& error)
{
    // A query failure returns false with error set; a row that has vanished returns false with
    // error empty, and the caller tells the two apart this way.
    QList<moving_row> rows;
    error = show_moving_orders(order_id, rows);
    for (const moving_row& row : rows)
        if (row.pos_id == shown.pos_id) {
            now = row;
            return true;
        }
    return false;
}

}  // namespace

QString moving_targets(int change_id, int order_id, QList<moving_order>& out)
{
    out.clear();
    QSqlQuery q(main_db());
    // Only orders of the same shift that are still unpaid, leaving out the current order.
    if (!exec_bound(q, orders_sql(QStringLiteral("WHERE d.changeid=? and d.closed=0 and d.id<>? ORDER BY d.id DESC")),
                    {change_id, order_id}))
        return query_failed(q);
    while (q.next())
        out.append(order_of(q));
    return {};
}

QString moving_order_row(int order_id, moving_order& out, bool& found)
{
    QSqlQuery q(main_db());
    // found is reset first, so it stays false both when the query fails and when no row matches.
    found = false;
    if (!exec_bound(q, orders_sql(QStringLiteral("WHERE d.id=?")), {order_id}))
        return query_failed(q);
    if (q.next()) {
        out = order_of(q);
        found = true;
    }
    return {};
}

QString moving_caption(const moving_order& order)
{
    return QStringLiteral("Счет № ") + QString::number(order.visible_id) + QStringLiteral(";\r\n Стол: ") +
           order.table_name + QStringLiteral(";\r\n Сумма: ") + general_number(order.total_sum);
}

QString show_moving_orders(int order_id, QList<moving_row>& out)
{
    out.clear();
    QSqlDatabase db = main_db();
    QSqlQuery q(db);
    // The order id is bound twice: once for the component subquery and once for the outer WHERE.
    if (!exec_bound(q, rows_sql(db), {order_id, order_id}))
        return query_failed(q);
    while (q.next()) {
        moving_row r;
        r.pos_id = q.value(0).toInt();
        r.item_name = q.value(1).toString();
        r.item_id = q.value(2).toInt();
        r.count = q.value(3).toDouble();
        r.price = q.value(4).toDouble();
        r.sum = q.value(5).toDouble();
        r.printer_id = q.value(6).toInt();
        r.weight = q.value(7).toInt();
        r.note = q.value(8).toString();
        r.measure_id = q.value(9).toInt();
        r.complex = q.value(10).toInt();
        out.append(r);
    }
    return {};
}

QString load_moving_page(int current_id, int target_id, moving_page& page)
{
    // The page is reset, then filled in order: target caption, current caption, target rows,
    // current rows. An error returns at once and leaves the later parts at their defaults. A
    // missing order is not reported and simply keeps its default caption.
    page = {};
    bool found = false;
    if (const QString error = moving_order_row(target_id, page.target, found); !error.isEmpty())
        return error;
    if (const QString error = moving_order_row(current_id, page.current, found); !error.isEmpty())
        return error;
    if (const QString error = show_moving_orders(target_id, page.target_rows); !error.isEmpty())
        return error;
    return show_moving_orders(current_id, page.current_rows);
}

QString move_item(int from_order, int to_order, const moving_row& row, double quantity)
{
    if (from_order == to_order)
        return QStringLiteral("Вы выбрали тот же счет...");
    // The moved line is built from the grouped row alone, which carries no components, so combos
    // are refused.
    if (row.complex == 1)
        return QStringLiteral("Нельзя перенести комбо блюдо на другой стол...");
    if (!(quantity > 0))
        return QStringLiteral("Переносимое количество должно быть больше нуля...");

    // One transaction covers the lock, the recheck and both appends, so either both orders change
    // or neither does.
    if (const TransactionStep begun = begin_transaction(); !begun)
        return begun.error;
    order_header_struct source;
    order_table_type unused;
    if (const QString error = open_order(from_order, source, unused); !error.isEmpty())
        return rolled_back(error);
    if (const QString refusal = prepaid_refusal(source); !refusal.isEmpty())
        return rolled_back(refusal);
    moving_row now;
    QString error;
    if (!current_row(from_order, row, now, error))
        return rolled_back(error.isEmpty() ? QStringLiteral("Блюдо уже убрано из счета...") : error);
    // The check uses the current count, not the shown one. With now.count = 2, a quantity of 2
    // passes and 2.5 is refused.
    if (quantity > now.count + quantity_epsilon)
        return rolled_back(QStringLiteral("Переносимое количество не может быть больше количества самого блюда..."));

    order_table_struct line;
    line.item_id = now.item_id;
    line.item_name = now.item_name;
    line.prot_item_name = now.item_name;
    line.division_id = now.printer_id;
    line.price = now.price;  // to the kopeck: the moved money must not change
    line.weight = now.weight;
    line.note = now.note;
    line.measure_id = now.measure_id;
    const order_recalc_options options = stored_order_recalc_options();

    // The target is written first, e.g. 1.5 × 200 = 300 arriving, and it is marked printed so that
    // it is not sent to the kitchen again.
    order_table_struct arriving = line;
    arriving.count = quantity;
    arriving.sum = quantity * line.price;
    arriving.printed = 1;  // the kitchen has it already
    if (const QString failure = add_line(to_order, arriving, options); !failure.isEmpty())
        return rolled_back(failure);
    order_table_struct leaving = line;
    // The negative quantity makes the grouped SUM(quantity) in rows_sql fall by the moved amount,
    // e.g. 3 + (−1) = 2, and the source total falls by the same price × quantity.
    leaving.count = -quantity;
    leaving.sum = -quantity * line.price;
    leaving.printed = -1;
    if (const QString failure = add_line(from_order, leaving, options); !failure.isEmpty())
        return rolled_back(failure);
    // Commit comes only after both orders are stored and checked; a failed commit returns its own
    // error.
    if (const TransactionStep committed = commit_transaction(); !committed)
        return committed.error;
    return {};
}
