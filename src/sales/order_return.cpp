/*
 * Builds a return of a closed order fetched from the back office. fetch_return_order checks the
 * search, posts it and parses the ';'-separated reply into return_state. It keeps the source
 * header, the source lines and a copy of those lines as paid, then subtracts what was already
 * returned here. return_take and return_give_back move quantities between source and returned and
 * recount both sides from shares of what was paid. save_return stores the return, writes the
 * journal, pays it, checks its sum and prints the fiscal receipt in one transaction, committing
 * only after the receipt printed.
 */
#include "sales/order_return.h"

#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "sales/fiscal_receipts.h"
#include "sales/payment_backoffice.h"
#include "sales/payment_queries.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Tolerance for fractional quantities, so taking 1.0000000001 from a remaining 1 is still allowed.
constexpr double quantity_epsilon = 1e-9;
// Minimum field counts; a shorter record is rejected before any index is read (the highest indexes
// read are 23 and 18).
constexpr int header_fields = 24;
constexpr int line_fields = 19;

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

QString header_error() { return QStringLiteral("Ошибка запроса получения шапки счета!"); }

// The back office writes ";" in a text as "<.,>" and a line break as "<enter>".
QString unescaped(QString text)
{
    text.replace(QLatin1String("<.,>"), QLatin1String(";"));
    text.replace(QLatin1String("<enter>"), QLatin1String("\r\n"));
    return text;
}

// A number of the reply; an empty field reads as 0, anything else that is not a number fails.
struct fields_reader {
    // ok stays false once any field fails to parse, so a caller checks it once after all reads.
    // whole truncates, e.g. "3.7" gives 3.
    const QStringList& fields;
    bool ok = true;
    double number(int index)
    {
        const QString text = fields.value(index).trimmed();
        if (text.isEmpty())
            return 0;
        bool parsed = false;
        const double value = text.toDouble(&parsed);
        ok = ok && parsed;
        return parsed ? value : 0;
    }
    int whole(int index) { return int(number(index)); }
};

double share(double paid, double part, double whole)
{
    // The paid amount scaled by part/whole, e.g. paid 90, part 1, whole 3 gives 30. A zero whole
    // gives 0 instead of dividing by it.
    return whole == 0 ? 0 : round_money(paid * part / whole);
}

// The source's sums for what is left of each line, and its total.
void recount_source(return_state& state)
{
    // source and source_paid are matched by index, so they must keep the same size and order. sum
    // follows price times the remaining count, while the other sums are shares of what was paid,
    // e.g. paid count 2 with sale 180 and remaining 1 gives 90.
    state.source_total = 0;
    for (int i = 0; i < state.source.size(); ++i) {
        order_table_struct& line = state.source[i];
        const order_table_struct& paid = state.source_paid.at(i);
        line.sum = round_money(line.count * line.price);
        line.service_sum = share(paid.service_sum, line.count, paid.count);
        line.discount_sum = share(paid.discount_sum, line.count, paid.count);
        line.sale_sum = share(paid.sale_sum, line.count, paid.count);
        state.source_total += line.sale_sum;
    }
    state.source_total = round_money(state.source_total);
}

// The return's totals are what its lines refund.
void recount_return(return_state& state)
{
    // Returned lines carry negative sums, so these totals come out negative, e.g. lines of -90 and
    // -45 give a total of -135.
    order_header_struct& h = state.return_header;
    h.service_sum = 0;
    h.discount_sum = 0;
    h.total_sum = 0;
    for (const order_table_struct& line : state.returned) {
        h.service_sum += line.service_sum;
        h.discount_sum += line.discount_sum;
        h.total_sum += line.sale_sum;
    }
    h.service_sum = round_money(h.service_sum);
    h.discount_sum = round_money(h.discount_sum);
    h.total_sum = round_money(h.total_sum);
}

order_header_struct return_header_of(const order_header_struct& source)
{
    // Copies payment, discount, client, table, guests and percents from the source; employee and
    // workplace come from the current app state.
    order_header_struct h;
    h.parent_id = source.id;  // the back office's id of the order
    h.employee_id = app_state.employee_id;
    h.payment_id = source.payment_id;
    h.discount_id = source.discount_id;
    h.client_id = source.client_id;
    h.object_id = source.object_id;
    h.guest_count = source.guest_count;
    h.service_percent = source.service_percent;
    h.discount_percent = source.discount_percent;
    h.idap = app_state.idap;
    h.wpid = app_state.wpid;
    return h;
}

QString read_header(const QString& text, return_state& state)
{
    const QStringList f = text.split(QLatin1Char(';'));
    if (f.size() < header_fields)
        return header_error();
    fields_reader r{f};
    order_header_struct& h = state.source_header;
    // Reset first, so nothing from an earlier search stays in the header.
    h = {};
    h.id = r.whole(0);
    state.visible_id = r.whole(1);
    h.parent_id = r.whole(3);
    h.change_id = r.whole(4);
    h.employee_id = r.whole(5);
    h.client_id = r.whole(6);
    h.object_id = r.whole(7);
    h.payment_id = r.whole(8);
    h.service_percent = r.whole(9);
    h.discount_percent = r.whole(11);
    h.discount_sum = r.number(12);
    h.guest_count = r.whole(17);
    h.total_sum = r.number(18);
    h.idap = r.whole(19);
    h.service_sum = r.number(20);
    h.sum_from_client = r.number(21);
    h.wpid = r.whole(22);
    h.discount_id = r.whole(23);
    // Checked after all fields were read, because fields_reader only collects failures.
    if (!r.ok || h.id <= 0 || state.visible_id <= 0)
        return header_error();
    // The note is taken as text, not as a number, and stored with its prefix both in the header
    // and in state.note.
    h.note = QStringLiteral("Примечание: ") + unescaped(f.at(16));
    state.note = h.note;
    h.closed = 1;
    return {};
}

QString read_line(const QString& text, int position, order_table_struct& line)
{
    const QStringList f = text.split(QLatin1Char(';'));
    if (f.size() < line_fields)
        return header_error();
    fields_reader r{f};
    line = {};
    // The reply line's index becomes pos_id; return_take and return_give_back use it to link a
    // returned line to its source line.
    line.pos_id = position;
    line.item_id = r.whole(5);
    line.price = r.number(6);
    line.sum = r.number(7);
    line.count = r.number(8);
    line.division_id = r.whole(11);
    line.complex = r.whole(12);
    line.note = unescaped(f.at(13));
    line.service_sum = r.number(14);
    line.discount_sum = r.number(15);
    line.sale_sum = r.number(16);
    line.item_name = unescaped(f.at(17));
    line.prot_item_name = line.item_name;
    line.weight = r.whole(18);
    line.status = 1;
    if (!r.ok || line.item_id <= 0)
        return header_error();
    return {};
}

order_write failed(const QString& error)
{
    // Rolls back only when a transaction is open; a rollback error is added after a line break,
    // and id 0 marks the failure.
    QString text = error;
    if (in_transaction())
        if (const TransactionStep undone = rollback_transaction(); !undone)
            text += QStringLiteral("\r\n") + undone.error;
    return {0, text};
}

}  // namespace

QString time_field(const QString& typed, const QString& old)
{
    // More than two characters keep the old value; one digit is padded, "7" becomes "07"; an empty
    // entry stays empty.
    const QString t = typed.trimmed();
    if (t.size() > 2)
        return old;
    return t.size() == 1 ? QStringLiteral("0") + t : t;
}

QString return_search_params(const return_search& search, QStringList& params)
{
    params.clear();
    bool whole = false;
    const qlonglong number = search.number.trimmed().toLongLong(&whole);
    // The number must be a whole number above 0.
    if (search.number.trimmed().isEmpty() || !whole || number <= 0)
        return QStringLiteral("Введите номер чека!");
    const QString day = search.date.toString(QStringLiteral("dd.MM.yyyy"));
    // By number only, just the day is sent; otherwise hours and minutes must each be two digits
    // within range, and are sent as "day hh:mm:00", e.g. "09" and "30" give "09:30:00".
    if (search.by_number_only()) {
        params << QStringLiteral("date=") + day;
    } else {
        const auto two_digits = [](const QString& s, int limit) {
            bool ok = false;
            const int v = s.toInt(&ok);
            return s.size() == 2 && ok && v >= 0 && v < limit;
        };
        if (!two_digits(search.hours, 24))
            return QStringLiteral("Неправильно введены минуты!");
        if (!two_digits(search.minutes, 60))
            return QStringLiteral("Неправильно введены секунды!");
        params << QStringLiteral("date2=") + day + QLatin1Char(' ') + search.hours + QLatin1Char(':') + search.minutes +
                      QStringLiteral(":00");
    }
    params << QStringLiteral("idout=") + QString::number(number);
    return {};
}

QString read_return_reply(const QString& reply, return_state& state)
{
    // The state is reset first, so any failure below leaves it empty or only partly filled.
    state = {};
    const QString trimmed = reply.trimmed();
    if (trimmed == QLatin1String("no_internet"))
        return QStringLiteral("Отсутствует интернет соединение");
    // Each line is trimmed, which also drops a "\r" left by "\r\n" endings.
    QStringList lines = trimmed.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    static const QList<std::pair<QString, QString>> codes = {
        {QStringLiteral("101"), QStringLiteral("Счет с таким номером и датой не найден!")},
        {QStringLiteral("102"), QStringLiteral("Ошибка выполнения запроса на возвращаемый счет!")},
        {QStringLiteral("103"), QStringLiteral("Номер счета не получен!")},
        {QStringLiteral("104"), QStringLiteral("Дата создания счета не получена!")},
        {QStringLiteral("105"), header_error()},
    };
    // split always returns at least one element, so first() is defined even for an empty reply.
    for (const auto& [code, text] : codes)
        if (lines.first() == code)
            return text;
    if (const QString error = read_header(lines.first(), state); !error.isEmpty())
        return error;
    // A payment id of 0 in the reply stands for a mixed payment, and such an order is refused.
    if (state.source_header.payment_id == 0)
        return QStringLiteral("Данный счет был оплачен смешанным типом оплаты... Возврат невозможен.");
    for (int i = 1; i < lines.size(); ++i) {
        // Blank lines are skipped, but i keeps counting, so pos_id follows the reply's line
        // numbers.
        if (lines.at(i).isEmpty())
            continue;
        order_table_struct line;
        if (const QString error = read_line(lines.at(i), i, line); !error.isEmpty())
            return error;
        state.source.append(line);
    }
    // Taken before any quantity is subtracted, so every later share is computed against the
    // quantities as paid.
    state.source_paid = state.source;
    state.return_header = return_header_of(state.source_header);
    recount_source(state);
    recount_return(state);
    return {};
}

QString subtract_local_returns(return_state& state)
{
    QSqlQuery q(main_db());
    // Sums the negative quantities per item and price over closed orders whose parent is this
    // back-office order id.
    if (!exec_bound(q,
                    QStringLiteral("SELECT t.itemid,t.price,SUM(t.quantity) FROM t_order t JOIN d_order d ON d.id=t.orderid "
                                   "WHERE d.parentid=? AND d.closed=1 AND t.parentid=0 AND t.quantity<0 "
                                   "GROUP BY t.itemid,t.price"),
                    {state.source_header.id}))
        return QStringLiteral("Ошибка при чтении возвратов счета! ") + q.lastError().text();
    while (q.next()) {
        const int item_id = q.value(0).toInt();
        const double price = q.value(1).toDouble();
        // Negated so it is positive. It is spread over matching lines in order, each limited to
        // its remaining count, e.g. 3 returned against lines of 2 and 2 leaves 0 and 1; a
        // remainder beyond all lines is dropped.
        double returned = -q.value(2).toDouble();
        for (order_table_struct& line : state.source) {
            if (returned <= quantity_epsilon)
                break;
            // Prices are compared after rounding to money, so floating-point noise does not stop a
            // match.
            if (line.item_id != item_id || round_money(line.price) != round_money(price))
                continue;
            const double taken = std::min(line.count, returned);
            line.count -= taken;
            returned -= taken;
        }
    }
    recount_source(state);
    return {};
}

QString fetch_return_order(const return_search& search, return_state& state)
{
    QStringList params;
    if (const QString error = return_search_params(search, params); !error.isEmpty())
        return error;
    // Without a back-office session the search is not posted, and only a generic message comes
    // back.
    if (!backoffice_session_ready())
        return QStringLiteral("Ошибка при попытке возврата ");
    const QString reply = TDM_HTTP::instance().postQuery(endpoints::return_local, params, 10000);
    if (const QString error = read_return_reply(reply, state); !error.isEmpty())
        return error;
    return subtract_local_returns(state);
}

QString return_take(return_state& state, int source_index, double quantity)
{
    // A line with nothing left to return is refused along with an index out of range.
    if (source_index < 0 || source_index >= state.source.size() || state.source.at(source_index).count <= 0)
        return QStringLiteral("Нельзя сделать возврат по данной позиции!");
    order_table_struct& source = state.source[source_index];
    // Written as !(quantity > 0) so that NaN is rejected too; the epsilon allows the whole
    // remaining count despite rounding.
    if (!(quantity > 0) || quantity > source.count + quantity_epsilon)
        return QStringLiteral("Возвратное количество должно быть больше нуля и не должно быть больше количества товара!");
    const order_table_struct& paid = state.source_paid.at(source_index);
    source.count -= quantity;
    order_table_struct line;
    line.item_id = source.item_id;
    line.division_id = source.division_id;
    line.item_name = source.item_name;
    line.prot_item_name = source.prot_item_name;
    line.price = source.price;
    line.weight = source.weight;
    line.complex = source.complex;
    line.note = source.note;
    line.count = -quantity;
    line.sum = round_money(-quantity * source.price);
    // The refund is this quantity's share of what was paid for the line.
    line.service_sum = -share(paid.service_sum, quantity, paid.count);
    line.discount_sum = -share(paid.discount_sum, quantity, paid.count);
    line.sale_sum = -share(paid.sale_sum, quantity, paid.count);
    line.source_return_table_pos_id = source.pos_id;
    line.printed = -1;
    state.returned.append(line);
    recount_source(state);
    recount_return(state);
    return {};
}

QString return_give_back(return_state& state, int return_index)
{
    if (return_index < 0 || return_index >= state.returned.size())
        return QStringLiteral("Возвратное количество должно быть больше нуля!");
    // The removed line's count is negative, so subtracting it gives the quantity back to its
    // source line. If no source line has that pos_id, the quantity is simply dropped.
    const order_table_struct line = state.returned.takeAt(return_index);
    for (order_table_struct& source : state.source)
        if (source.pos_id == line.source_return_table_pos_id) {
            source.count -= line.count;
            break;
        }
    recount_source(state);
    recount_return(state);
    return {};
}

order_write save_return(return_state& state, const QString& searched_at)
{
    if (state.returned.isEmpty())
        return {0, QStringLiteral("Нельзя оплатить пустой счет!")};
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    // The payment works on a copy, so state is only changed after the commit.
    order_header_struct header = state.return_header;
    if (const TransactionStep begun = begin_transaction(); !begun)
        return {0, begun.error};
    const order_write saved = store.save_to_base(header, state.returned, OrderTables::saved);
    if (saved.id <= 0)
        return failed(saved.error.isEmpty() ? QStringLiteral("Счет не сохранен!") : saved.error);
    header.id = saved.id;
    // One journal action per returned line, with the source's back-office id, the line's item and
    // the whole return's total.
    for (const order_table_struct& line : state.returned)
        if (const QString error = add_strange_action(10, state.source_header.id, line.item_id, header.total_sum);
            !error.isEmpty())
            return failed(error);
    if (const QString error = store.pay_order(header, 1); !error.isEmpty())
        return failed(error);
    if (const QString error = store.check_sum(header.id); !error.isEmpty())
        return failed(error);
    // The receipt is printed before the commit, so a print failure rolls back the stored return.
    const fiscal_check_result receipt =
        fiscal_receipts().print_fiscal_check(header.id, QStringLiteral("return"), order_link(header.id, main_db()));
    if (!receipt.printed)
        return failed(receipt.text.isEmpty() ? QStringLiteral("Фискальный чек не напечатан!") : receipt.text);
    store.addNewManageMsg(QStringLiteral("Возврат счета № ") + store.get_id_out_by_id(header.id, QStringLiteral("d_order")) +
                          QStringLiteral(" за дату: ") + searched_at + QLatin1Char(';') + QStringLiteral(" Сумма чека: ") +
                          general_number(header.total_sum + header.discount_sum) + QLatin1Char(';') +
                          QStringLiteral(" Сотрудник: ") + app_state.employee_name + QLatin1Char(';') +
                          QStringLiteral(" Совершен: ") + current_time().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    // A commit failure returns its error with id 0.
    if (const TransactionStep committed = commit_transaction(); !committed)
        return {0, committed.error};
    // Only after the commit is the stored header kept and the returned lines cleared, which also
    // prevents saving them twice.
    header.closed = 1;
    state.return_header = header;
    state.returned.clear();
    QString notice = receipt.text;
    // The order print comes after the commit; its failure is only added to the notice, and the
    // return stays saved.
    if (const QString error = order_documents().print_ord_pay(header.id, main_db()); !error.isEmpty())
        notice += (notice.isEmpty() ? QString() : QStringLiteral("\r\n")) + error;
    return {header.id, notice};
}
