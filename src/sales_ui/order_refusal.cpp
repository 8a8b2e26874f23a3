#include "sales_ui/order_refusal.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "sales/order_store.h"
#include "sales_ui/order_grid_model.h"
#include "sales_ui/sales_order.h"
#include "ui/data_errors.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// Quantities are typed with up to three decimals (weighed goods); anything smaller is noise of
// the floating-point sums.
constexpr double tiny = 1e-9;

bool same_price(double a, double b) { return std::fabs(a - b) < 0.0005; }

struct stored_row {
    int id = 0;
    double quantity = 0;
    double price = 0;
    QString note;
    int measure_id = 0;
    int coocked = 0;
    int complex = 0;
};

bool same_line(const stored_row& r, const order_table_struct& line)
{
    // A note read as NULL and one stored empty are the same note to the cashier.
    return r.complex == (line.complex == 1 ? 1 : 0) && same_price(r.price, line.price) && r.note == line.note
        && r.measure_id == line.measure_id;
}

void show_error(const QString& text)
{
    add_log(text);
    show_message(text);
}

}  // namespace

std::optional<refusable_rows> read_refusable_rows(int order_id, const order_table_struct& line)
{
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    if (!exec_bound(q,
                    QStringLiteral("SELECT id,quantity,price,note,measure_id,coocked,complex FROM t_order "
                                   "WHERE orderid=? and parentid=0 and itemid=? ORDER BY id"),
                    {order_id, line.item_id})) {
        show_error(QStringLiteral("Ошибка при чтении позиций счета для отказа! ") + q.lastError().text());
        return std::nullopt;
    }
    QList<stored_row> all;
    while (q.next()) {
        stored_row r;
        r.id = q.value(0).toInt();
        r.quantity = q.value(1).toDouble();
        r.price = q.value(2).toDouble();
        r.note = q.value(3).toString();
        r.measure_id = q.value(4).toInt();
        r.coocked = q.value(5).toInt();
        r.complex = q.value(6).toInt() == 1 ? 1 : 0;
        all << r;
    }
    // A combo line is one row (its components make it unique); other lines are every row of the
    // same item, price, note and unit, refusals included.
    auto in_line = [&](const stored_row& r) {
        if (line.complex == 1)
            return r.id == line.pos_id || r.coocked == -line.pos_id;
        return same_line(r, line);
    };
    refusable_rows result;
    for (const stored_row& r : all) {
        if (!in_line(r))
            continue;
        result.total += r.quantity;
        if (r.quantity <= 0)
            continue;
        double left = r.quantity;
        for (const stored_row& back : all)
            if (back.coocked == -r.id)
                left += back.quantity;
        if (left > tiny)
            result.rows << refusable_row{r.id, left};
    }
    return result;
}

QList<refusable_row> split_refusal(const QList<refusable_row>& rows, double q)
{
    QList<refusable_row> shares;
    double rest = q;
    for (auto it = rows.crbegin(); it != rows.crend() && rest > tiny; ++it) {
        const double share = std::min(it->left, rest);
        shares << refusable_row{it->row_id, share};
        rest -= share;
    }
    if (rest > tiny)
        return {};
    return shares;
}

std::optional<order_table_type> refusal_lines(const order_table_struct& line, const QList<refusable_row>& shares)
{
    order_table_type result;
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    for (const refusable_row& share : shares) {
        order_table_struct r;
        r.pos_id = share.row_id;
        r.item_id = line.item_id;
        r.division_id = line.division_id;
        r.item_name = line.item_name;
        r.prot_item_name = line.prot_item_name;
        r.price = line.price;
        r.complex = line.complex;
        r.note = line.note;
        r.measure_id = line.measure_id;
        r.weight = line.weight;
        r.isservice = line.isservice;
        r.count = -share.left;
        r.status = 0;
        r.printed = 0;  // the refusal ticket prints it
        r.coocked = -share.row_id;
        if (line.complex == 1) {
            if (!exec_bound(q,
                            QStringLiteral("SELECT t.itemid as item_id,t.price as price,t.sum as sum,t.quantity as count,"
                                           "t.printerid,t.note,t.measure_id FROM t_order as t WHERE t.parentid=?"),
                            {share.row_id})) {
                show_error(QStringLiteral("Ошибка при чтении состава комбо для отказа! ") + q.lastError().text());
                return std::nullopt;
            }
            while (q.next()) {
                complex_array c;
                c.item_id = q.value(0).toInt();
                // The stored price as it is: cutting it to a whole number would change the sums.
                c.price = q.value(1).toDouble();
                c.division_id = q.value(4).toInt();
                c.note = q.value(5).toString();
                c.measure_id = q.value(6).toInt();
                c.count = -share.left;
                r.complex_array << c;
            }
        }
        result << r;
    }
    return result;
}

namespace {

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

// Writes the refusal lines and the header with its new totals; the order's id, 0 on failure
// (rolled back and shown by the order store).
int write_refusal(const order_header_struct& stored_header, const order_table_type& refusal)
{
    if (!done_or_shown(begin_transaction()))
        return 0;
    const int id = TDM_WORK_BASE::instance().update_to_base(stored_header, refusal, QString(), 1, 0);
    if (id == 0)
        return 0;
    if (!done_or_shown(commit_transaction())) {
        done_or_shown(rollback_transaction());
        return 0;
    }
    return id;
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
    const std::optional<refusable_rows> stored = read_refusable_rows(header.id, line);
    if (!stored)
        return outcome;
    // The stored rows decide too: another workstation may have refused some of them meanwhile.
    const QList<refusable_row> shares =
        *q > line.count + tiny || *q > stored->total + tiny ? QList<refusable_row>{} : split_refusal(stored->rows, *q);
    if (shares.isEmpty()) {
        show_message(QStringLiteral("Нельзя отказать большее количество товара чем есть на самом деле!"));
        return outcome;
    }
    std::optional<order_table_type> refusal = refusal_lines(line, shares);
    if (!refusal)
        return outcome;

    const order_recalc_options options = stored_order_recalc_options();
    order_header_struct refusal_header = header;
    recalc_order(refusal_header, *refusal, options);
    lines[index].count -= *q;
    // The stored totals cover the saved lines only: lines not yet saved are not in the tables.
    order_header_struct stored_header = header;
    order_table_type saved;
    for (const order_table_struct& l : lines)
        if (l.status == 1)
            saved << l;
    recalc_order(stored_header, saved, options);
    const int id = write_refusal(stored_header, *refusal);
    if (id == 0) {
        lines[index].count += *q;
        return outcome;
    }
    recalc_order(header, lines, options);

    if (workplace_config.printsubord == 1) {
        const QString error = order_documents().print_sub_ord(id, TDM_BASE::instance().dbConnect(), QStringLiteral("unsub"));
        if (!error.isEmpty())
            show_error(QStringLiteral("Отказ произошел, но не распечатался чек, предупредите повара! ") + error);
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
