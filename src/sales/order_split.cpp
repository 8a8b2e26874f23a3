/*
 * Splits part of an open stored order into a new order, with the cashier's two sides held in a
 * split_state. load_split fills the left side from the database and builds the new order's header
 * for the right side. split_take and split_give_back move quantities between the sides in memory,
 * and after each move both sides' totals are recalculated with the options read at load.
 * save_split writes the old order's negative lines and the new order inside one transaction. The
 * state changes only after that transaction commits.
 */
#include "sales/order_split.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "sales/order_reader.h"

#include <cmath>

namespace {

// Lets a quantity exceed the line's count by rounding noise alone, so taking all of a weighed line
// is not refused. The line may then end a hair below zero.
constexpr double quantity_epsilon = 1e-9;

// A move changes both sides, so both are recalculated with the same per-item percentages and
// rounding.
void recalc_both(split_state& state)
{
    recalc_order(state.left_header, state.left, state.options);
    recalc_order(state.right_header, state.right, state.options);
}

// The new order's header: what the split order was sold under, minus whatever must be counted
// once only.
order_header_struct new_order_header(const order_header_struct& left)
{
    order_header_struct right = left;
    // With id 0 the header counts as unsaved; save_to_base gives it its id. With object_id 0 the
    // new order has no table until split_set_table sets one.
    right.id = 0;
    right.object_id = 0;
    right.printed = 0;
    right.closed = 0;
    right.payment_id = 0;
    right.payTypes.clear();
    right.sum_from_client = 0;
    right.service_sum = 0;
    right.discount_sum = 0;
    right.total_sum = 0;
    right.use_certificates = 0;
    right.certificate_id = 0;
    right.certificate_sum = 0;
    right.t_certificate_id = 0;
    if (left.use_sum_discount == 1 || left.use_certificates == 1) {
        // The scheme would give its fixed sum again when the new order is read back.
        right.discount_id = 0;
        right.use_sum_discount = 0;
        right.sum_value = 0;
    }
    return right;
}

// Ends a failed save: rolls back unless the failing step did so already.
order_write failed(const QString& error)
{
    QString text = error;
    // A step that failed may have rolled back already; a rollback that fails adds its own reason
    // to the first one.
    if (in_transaction())
        if (const TransactionStep undone = rollback_transaction(); !undone)
            text += QStringLiteral("\r\n") + undone.error;
    // An empty reason still gives the cashier a text.
    return {0, text.isEmpty() ? QStringLiteral("Счет не сохранен!") : text};
}

}  // namespace

QString prepaid_refusal(const order_header_struct& header)
{
    if (header.printed == 0 && header.sum_from_client > 0)
        return QStringLiteral("Счет предоплачен! Сумма предоплаты \"") + general_number(header.sum_from_client) +
               QLatin1Char('"');
    return {};
}

order_write append_order_lines(const order_header_struct& header, const order_table_type& lines)
{
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    const order_write updated = store.update_to_base(header, lines, OrderTables::saved, 1);
    if (updated.id <= 0)
        return updated;
    if (const QString error = store.reSum_table(header, OrderTables::saved); !error.isEmpty())
        return {0, error};
    return updated;
}

QString load_split(int order_id, split_state& state)
{
    // Cleared first, so a refused load leaves nothing of an earlier split behind.
    state = {};
    state.options = stored_order_recalc_options();
    const order_header_read read = load_order_header(order_id, state.left_header, OrderTables::saved);
    if (!read.found)
        return read.error.isEmpty() ? QStringLiteral("Счет не найден!") : read.error;
    // The closed and prepaid checks come before the lines are read, so a refused order costs one
    // look-up.
    if (state.left_header.closed == 1)
        return QStringLiteral("Счет закрыт...");
    if (const QString refusal = prepaid_refusal(state.left_header); !refusal.isEmpty())
        return refusal;
    if (const QString error = load_order_lines(order_id, {}, OrderTables::saved, state.left); !error.isEmpty())
        return error;
    state.right_header = new_order_header(state.left_header);
    recalc_both(state);
    return {};
}

QString split_take(split_state& state, int left_index, double quantity)
{
    if (left_index < 0 || left_index >= state.left.size())
        return QStringLiteral("Выберите позицию...");
    order_table_struct& source = state.left[left_index];
    if (source.complex == 1)
        return QStringLiteral("Нельзя перенести в правую часть комбо товар...");
    // The negated test also lets NaN through as nothing.
    if (!(quantity > 0))
        return {};  // 0 or an unreadable number does nothing
    if (quantity > source.count + quantity_epsilon)
        return QStringLiteral("Нельзя перенести в правую часть товара больше чем в левой части...");
    // Example: a left line of 3 taking 1 goes to 2 and a right line of 1 is added. A second take
    // of the same line adds another right line; the two are not merged.
    source.count -= quantity;
    order_table_struct moved;
    // pos_id is kept: split_give_back and save_split find the left line by it.
    moved.pos_id = source.pos_id;
    moved.item_id = source.item_id;
    moved.division_id = source.division_id;
    moved.item_name = source.item_name;
    moved.prot_item_name = source.prot_item_name;
    moved.price = source.price;
    moved.service_percent = source.service_percent;
    moved.discount_percent = source.discount_percent;
    moved.weight = source.weight;
    moved.note = source.note;
    moved.complex = source.complex;
    moved.measure_id = source.measure_id;
    moved.count = quantity;
    moved.printed = -1;  // the kitchen made it already
    state.right.append(moved);
    recalc_both(state);
    return {};
}

QString split_give_back(split_state& state, int right_index)
{
    if (right_index < 0 || right_index >= state.right.size())
        return QStringLiteral("Выберите позицию...");
    const order_table_struct given = state.right.takeAt(right_index);
    for (order_table_struct& line : state.left)
        if (line.pos_id == given.pos_id) {
            line.count += given.count;
            break;
        }
    recalc_both(state);
    return {};
}

void split_set_table(split_state& state, int object_id, int service_percent)
{
    if (object_id <= 0)
        return;
    state.right_header.object_id = object_id;
    // A negative percent keeps the new order's current one.
    if (service_percent >= 0)
        state.right_header.service_percent = service_percent;
    // Only the right side changed, so only it is recalculated.
    recalc_order(state.right_header, state.right, state.options);
}

order_write save_split(split_state& state)
{
    if (state.right.isEmpty())
        return {0, QStringLiteral("Разбейте счет...")};
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    // Worked on copies: a failure leaves the cashier's split as it was.
    order_header_struct left_header = state.left_header;
    // The stored lines keep their quantities; what leaves is written as negative lines.
    order_table_type left = state.left;
    // Example: loaded 3, 1 taken, so state.left holds 2 and the right side holds 1. In the copy
    // the stored line goes back to 3 and a line of -1 is appended, leaving 2 net.
    order_table_type negative = state.right;
    for (order_table_struct& line : negative) {
        for (order_table_struct& stored : left)
            if (stored.pos_id == line.pos_id) {
                stored.count += line.count;
                break;
            }
        line.count = -line.count;
        line.status = 0;
    }
    left.append(negative);
    // Recalculating the whole order makes the header's totals cover the negative lines.
    recalc_order(left_header, left, state.options);
    // Only the appended negative lines, with their recalculated sums, are inserted.
    order_table_type written_negative = left.mid(state.left.size());

    // From here on each failure goes through failed(), which rolls the transaction back.
    if (const TransactionStep begun = begin_transaction(); !begun)
        return {0, begun.error};
    const order_write updated = append_order_lines(left_header, written_negative);
    if (updated.id <= 0)
        return failed(updated.error);
    // check_sum refuses a header total that differs from its top-level lines' salesum by more than
    // 1.
    if (const QString error = store.check_sum(left_header.id); !error.isEmpty())
        return failed(error);
    const QString idout = store.get_id_out_by_id(left_header.id, QStringLiteral("d_order"));
    add_action_log(QStringLiteral("Счет под номером №") + idout + QStringLiteral(" был разбит... ") +
                       app_state.employee_name,
                   log_change);

    order_header_struct right_header = state.right_header;
    order_table_type right = state.right;
    recalc_order(right_header, right, state.options);
    // save_to_base numbers the new order in the open shift and links it to its table.
    const order_write saved = store.save_to_base(right_header, right, OrderTables::saved);
    if (saved.id <= 0)
        return failed(saved.error);
    if (const QString error = store.check_sum(saved.id); !error.isEmpty())
        return failed(error);
    add_action_log(QStringLiteral("Счет под номером №") + store.get_id_out_by_id(saved.id, QStringLiteral("d_order")) +
                       QStringLiteral(" был создан при разбиении... ") + app_state.employee_name,
                   log_create);
    // A failed commit returns its own reason, and the state is left as the cashier had it.
    if (const TransactionStep committed = commit_transaction(); !committed)
        return {0, committed.error};
    // state.left keeps its merged counts; only the headers take the saved values, and the new id
    // goes to the right header.
    state.left_header = left_header;
    state.right_header = right_header;
    state.right_header.id = saved.id;
    return saved;
}
