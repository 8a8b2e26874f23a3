#include "sales/deferred_orders.h"

#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "sales/order_reader.h"
#include "sales/order_store.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

// Deferred orders in the database ----------------------------------------------------------------

namespace {

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

// What a line not stored yet gives the order store, the same fields the sales window sends when
// it saves new lines of an order.
order_table_struct new_line_fields(const order_table_struct& line)
{
    order_table_struct l;
    l.pos_id = line.pos_id;
    l.item_id = line.item_id;
    l.division_id = line.division_id;
    l.item_name = line.item_name;
    l.prot_item_name = line.prot_item_name;
    l.count = line.count;
    l.price = line.price;
    l.sum = line.sum;
    l.service_sum = line.service_sum;
    l.discount_sum = line.discount_sum;
    l.sale_sum = line.sale_sum;
    l.status = line.status;
    l.note = line.note;
    l.complex = line.complex;
    l.complex_array = line.complex_array;
    l.measure_id = line.measure_id;
    return l;
}

// Runs the order store's write in a transaction that is kept only when the stored totals agree.
// The store has ended the transaction when it gives the reason nothing was kept.
template <typename Write>
order_write save_checked(Write write)
{
    if (const TransactionStep begun = begin_transaction(); !begun)
        return {0, begun.error};
    order_write written = write();
    if (written.id != 0)
        written = TDM_WORK_BASE::instance().commit_if_sums_agree(written.id, OrderTables::deferred);
    return written;
}

// One top-level stored row of a deferred order with what a shown line is merged by.
struct stored_row {
    int id = 0;
    int item_id = 0;
    double price = 0;
    QVariant note;  // NULL and empty are kept apart, as the merge keeps them
    int measure_id = 0;
    bool has_components = false;
};

bool same_merge_key(const stored_row& a, const stored_row& b)
{
    if (a.has_components || b.has_components)
        return a.id == b.id;  // a combo line is never merged with another
    return a.item_id == b.item_id && a.price == b.price && a.measure_id == b.measure_id
        && a.note.isNull() == b.note.isNull() && a.note.toString() == b.note.toString();
}

QString read_stored_rows(int order_id, QList<stored_row>& rows)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q,
                    QStringLiteral("SELECT t.id, t.itemid, t.price, t.note, t.measure_id,"
                                   " (SELECT COUNT(*) FROM t_order_temp as c WHERE c.parentid=t.id) as parts"
                                   " FROM t_order_temp as t WHERE t.orderid=? and t.parentid=0"),
                    {order_id}))
        return q.lastError().text();
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3),
                     q.value(4).toInt(), q.value(5).toInt() > 0});
    return {};
}

}  // namespace

order_write DatabaseDeferredOrders::save(const order_header_struct& header, const order_table_type& lines)
{
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    if (header.id != 0) {
        order_table_type new_lines;
        for (const order_table_struct& line : lines)
            if (line.temp_status == 0)
                new_lines.append(new_line_fields(line));
        return save_checked(
            [&] { return store.update_to_base(header, new_lines, OrderTables::deferred, new_lines.isEmpty() ? 0 : 1); });
    }
    if (lines.isEmpty())
        return {};
    return save_checked([&] { return store.save_to_base(header, lines, OrderTables::deferred); });
}

deferred_read DatabaseDeferredOrders::load(int id, order_header_struct& header, order_table_type& lines) const
{
    order_header_struct h;
    order_table_type l;
    const order_header_read read = load_order_header(id, h, OrderTables::deferred);
    if (!read.found)
        return {false, read.error};
    const QString lines_error = load_order_lines(id, {}, OrderTables::deferred, l);
    if (!lines_error.isEmpty())
        return {false, lines_error};
    header = h;
    lines = l;
    return {true, read.error};
}

bool DatabaseDeferredOrders::remove(int id)
{
    // The cashier is not interrupted: the order simply stays among the deferred ones.
    const QString failed = QStringLiteral("Ошибка при удалении отложенного счета №") + QString::number(id) + QStringLiteral("! ");
    if (const TransactionStep begun = begin_transaction(); !begun) {
        add_log(failed + begun.error);
        return false;
    }
    QSqlQuery q(main_db());
    if (exec_bound(q, QStringLiteral("DELETE FROM d_order_temp WHERE id=?"), {id})
        && exec_bound(q, QStringLiteral("DELETE FROM t_order_temp WHERE orderid=?"), {id})) {
        const TransactionStep committed = commit_transaction();
        if (!committed)
            add_log(failed + committed.error);
        return bool(committed);
    }
    add_log(failed + q.lastError().text());
    if (const TransactionStep undone = rollback_transaction(); !undone)
        add_log(undone.error);
    return false;
}

bool DatabaseDeferredOrders::take_in_transaction(int id)
{
    // The header's delete decides: two workstations billing one deferred order meet on its row,
    // and the second finds nothing left to take.
    QSqlQuery q(main_db());
    if (exec_bound(q, QStringLiteral("DELETE FROM d_order_temp WHERE id=?"), {id}) && q.numRowsAffected() == 1
        && exec_bound(q, QStringLiteral("DELETE FROM t_order_temp WHERE orderid=?"), {id}))
        return true;
    add_log(QStringLiteral("Отложенный счет №") + QString::number(id) + QStringLiteral(" не найден или не удален: ")
            + q.lastError().text());
    return false;
}

QString DatabaseDeferredOrders::delete_line_rows(int order_id, const order_table_struct& line)
{
    QList<stored_row> rows;
    QString error = read_stored_rows(order_id, rows);
    if (!error.isEmpty())
        return error;
    // The shown line carries the id of the first row it merges: its key finds the others.
    const auto first = std::find_if(rows.cbegin(), rows.cend(), [&](const stored_row& r) { return r.id == line.pos_id; });
    if (first == rows.cend())
        return {};
    const stored_row key = *first;
    if (const TransactionStep begun = begin_transaction(); !begun)
        return begun.error;
    QSqlQuery q(main_db());
    for (const stored_row& r : rows) {
        if (!same_merge_key(r, key))
            continue;
        if (!exec_bound(q, QStringLiteral("DELETE FROM t_order_temp WHERE orderid=? and (id=? or parentid=?)"),
                        {order_id, r.id, r.id})) {
            error = q.lastError().text();
            if (const TransactionStep undone = rollback_transaction(); !undone)
                error += QStringLiteral("\r\n") + undone.error;
            return error;
        }
    }
    return commit_transaction().error;
}

QList<deferred_order_info> DatabaseDeferredOrders::orders() const
{
    QList<deferred_order_info> list;
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT id,idout,employeeid FROM d_order_temp ORDER BY id"))) {
        add_log(QStringLiteral("Ошибка при чтении отложенных счетов! ") + q.lastError().text());
        return list;
    }
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    return list;
}

DeferredOrderStore& sales_deferred_orders()
{
    static DatabaseDeferredOrders store;
    return store;
}

// Deferred orders in memory ----------------------------------------------------------------------

order_write MemoryDeferredOrders::save(const order_header_struct& header, const order_table_type& lines)
{
    const bool known = header.id != 0 && orders_.contains(header.id);
    if (!known && lines.isEmpty())
        return {};
    const int id = known ? header.id : ++last_id_;
    stored& s = orders_[id];
    if (!known)
        s.idout = id;
    s.header = header;
    s.header.id = id;
    for (order_table_struct line : lines) {
        if (known && line.temp_status != 0)
            continue;  // already stored
        // What comes back from the deferred store is deferred, not yet saved to the kitchen.
        line.status = 0;
        line.temp = 1;
        line.temp_status = 1;
        s.lines.append(line);
    }
    return {id, {}};
}

deferred_read MemoryDeferredOrders::load(int id, order_header_struct& header, order_table_type& lines) const
{
    const auto it = orders_.constFind(id);
    if (it == orders_.constEnd())
        return {};
    header = it->header;
    lines = it->lines;
    return {true, {}};
}

bool MemoryDeferredOrders::remove(int id) { return orders_.remove(id) > 0; }

bool MemoryDeferredOrders::take_in_transaction(int id) { return remove(id); }

QString MemoryDeferredOrders::delete_line_rows(int order_id, const order_table_struct& line)
{
    // Lines are kept as they were shown, one stored line for each.
    const auto it = orders_.find(order_id);
    if (it == orders_.end())
        return {};
    for (qsizetype k = 0; k < it->lines.size(); ++k) {
        const order_table_struct& l = it->lines.at(k);
        if (l.item_id == line.item_id && l.price == line.price && l.note == line.note && l.measure_id == line.measure_id
            && l.count == line.count && l.complex == line.complex) {
            it->lines.removeAt(k);
            break;
        }
    }
    return {};
}

QList<deferred_order_info> MemoryDeferredOrders::orders() const
{
    QList<deferred_order_info> list;
    for (auto it = orders_.constBegin(); it != orders_.constEnd(); ++it)
        list.append({it.key(), it->idout, it->header.employee_id});
    return list;
}
