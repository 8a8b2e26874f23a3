#include "sales_ui/order_refusal.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "sales/order_store.h"
#include "sales/refusal_rows.h"
#include "sales_ui/order_grid_model.h"
#include "sales_ui/sales_order.h"
#include "ui/data_errors.h"

#include <cmath>
#include <optional>

namespace {

constexpr double tiny = quantity_noise;

void show_error(const QString& text)
{
    add_log(text);
    show_message(text);
}

// How many to refuse: 1 for a line of one, else typed on the keypad. None when nothing is to
// be done (cancelled, unreadable, zero).
std::optional<double> ask_refused_quantity(const order_table_struct& line)
{
    if (std::fabs(line.count - 1) < tiny)
        return 1.0;
    const auto q = SalesOrder::parse_quantity(
        ask_keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите кол-во отказываемых позиций"),
                           line.weight == 1));
    // A negative quantity would add goods to the order through the refusal.
    if (!q || *q <= tiny)
        return std::nullopt;
    return q;
}

}  // namespace

refusal_outcome refuse(order_header_struct& header, order_table_type& lines, int index)
{
    refusal_outcome outcome;
    if (index < 0 || index >= lines.size())
        return outcome;
    if (!ask_yes_no(QStringLiteral("Вы уверены, что хотите сделать отказ?")))
        return outcome;
    const order_table_struct line = lines.at(index);
    if (line.count <= tiny) {
        // Nothing left, or a line that is itself a refusal.
        show_message(QStringLiteral("Эту позицию невозможно отказать!"));
        return outcome;
    }
    const auto q = ask_refused_quantity(line);
    if (!q)
        return outcome;
    const refusable_rows stored = read_refusable_rows(header.id, line);
    if (!stored.error.isEmpty()) {
        show_message(stored.error);
        return outcome;
    }
    // The stored rows decide too: another workstation may have refused some of them meanwhile.
    const QList<refusable_row> shares =
        *q > line.count + tiny || *q > stored.total + tiny ? QList<refusable_row>{} : split_refusal(stored.rows, *q);
    if (shares.isEmpty()) {
        show_message(QStringLiteral("Нельзя отказать большее количество товара чем есть на самом деле!"));
        return outcome;
    }
    refusal_line_set refusal = refusal_lines(line, shares);
    if (!refusal.error.isEmpty()) {
        show_message(refusal.error);
        return outcome;
    }

    const order_recalc_options options = stored_order_recalc_options();
    order_header_struct refusal_header = header;
    recalc_order(refusal_header, refusal.lines, options);
    lines[index].count -= *q;
    // The stored totals cover the saved lines only: lines not yet saved are not in the tables.
    order_header_struct stored_header = header;
    order_table_type saved;
    for (const order_table_struct& l : lines)
        if (l.status == 1)
            saved << l;
    recalc_order(stored_header, saved, options);
    const order_write written = write_refusal(stored_header, refusal.lines);
    const int id = written.id;
    if (id == 0) {
        if (!written.error.isEmpty())
            show_message(written.error);
        lines[index].count += *q;
        return outcome;
    }
    recalc_order(header, lines, options);

    if (workplace_config.printsubord == 1) {
        const QString error = order_documents().print_sub_ord(id, TDM_BASE::instance().dbConnect(), QStringLiteral("unsub"));
        if (!error.isEmpty()) {
            show_message(error);  // the printer's own reason first
            show_error(QStringLiteral("Отказ произошел, но не распечатался чек, предупредите повара! ") + error);
        }
    }
    if (const QString error = add_strange_action(2, id, line.item_id, stored_header.total_sum); !error.isEmpty())
        show_message(error);
    add_action_log(QStringLiteral("Отказ от позиции ") + line.item_name + QStringLiteral(", в количестве ")
                       + general_number(*q) + QStringLiteral(", в счете №") + QString::number(id) + QStringLiteral(" - ")
                       + app_state.employee_name,
                   log_refuse);
    outcome.written = true;
    outcome.order_id = id;
    outcome.quantity = *q;
    return outcome;
}

// The window's side of a refusal ---------------------------------------------------------------

bool SalesOrder::refuse_line(int row)
{
    order_table_type unsaved;
    for (const order_table_struct& line : order_table_)
        if (line.status == 0)
            unsaved << line;
    order_header_struct header = order_header_;
    order_table_type lines = order_table_;
    const refusal_outcome done = refuse(header, lines, row);
    if (!done.written)
        return false;
    if (saved_order_reload_ && saved_order_reload_(done.order_id)) {
        // The stored order as it is now, with the cashier's lines that were not saved yet.
        append_unsaved_lines(unsaved);
    } else {
        grid_.begin_reset();
        order_header_ = header;
        order_table_ = lines;
        grid_.end_reset();
        recalc();
    }
    selected_ = -2;
    select_row(row);
    return true;
}

void SalesOrder::append_unsaved_lines(const order_table_type& lines)
{
    if (lines.isEmpty())
        return;
    for (order_table_struct line : lines) {
        line.status = 0;
        append_line(line);
    }
    was_modyfied_t_ = true;
    recalc();
}
