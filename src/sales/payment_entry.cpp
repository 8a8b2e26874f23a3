/*
 * Checks and reads the amount the cashier types and turns the payment window's choice into header
 * fields. amount_text_allowed filters text as it is typed and read_amount parses it. change_text,
 * payment_refusal and prepayment_refusal compare that amount with the due sum, both rounded first.
 * settle_payment writes payment_id, payTypes and sum_from_client for each kind of payment.
 * MixedSplit keeps one row per payment type for a mixed payment and books the change on the type
 * entered last.
 */
#include "sales/payment_entry.h"

#include "core/formats.h"
#include "core/money.h"

#include <algorithm>
#include <cmath>

bool amount_text_allowed(const QString& text)
{
    // Accepts digits and at most one '.' or ',' that is not the first character. "12,5" passes,
    // while ".5" and "1.2.3" fail. Empty text passes so the field can be cleared; read_amount
    // refuses it.
    if (text.size() > amount_max_length)
        return false;
    int separators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch >= u'0' && ch <= u'9')
            continue;
        if ((ch == u'.' || ch == u',') && i > 0 && ++separators == 1)
            continue;
        return false;
    }
    return true;
}

std::optional<double> read_amount(const QString& text)
{
    if (text.isEmpty() || !amount_text_allowed(text))
        return std::nullopt;
    bool ok = false;
    // The comma becomes a dot before parsing, on a copy, since the text is const.
    const double value = QString(text).replace(u',', u'.').toDouble(&ok);
    // Parse failures and values that are not finite are both treated as unreadable.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString change_text(const QString& amount_text, double due)
{
    // An empty field shows a change of "0" rather than an error.
    if (amount_text.isEmpty())
        return QStringLiteral("0");
    const std::optional<double> amount = read_amount(amount_text);
    if (!amount)
        return QLatin1Char('"') + amount_text + QStringLiteral("\" не является числом");
    // Both in cents first, as "Оплата" compares them: the difference of the raw doubles carries
    // noise that can tip a half cent (10.005 − 10 is 0.00500000000000078).
    const double change = round_money(round_money(*amount) - round_money(due));
    return change > 0 ? general_number(change) : QStringLiteral("0");
}

QString payment_refusal(const QString& amount_text, double due)
{
    const std::optional<double> amount = read_amount(amount_text);
    if (!amount)
        return QStringLiteral("Проверьте введенную сумму!");
    if (round_money(*amount) < round_money(due))
        return QStringLiteral("Сумма от клиента меньше итоговой суммы!");
    return {};
}

QString prepayment_refusal(const QString& amount_text, double due)
{
    const std::optional<double> amount = read_amount(amount_text);
    // A prepayment of nothing would only print an empty receipt.
    if (!amount || round_money(*amount) <= 0)
        return QStringLiteral("Проверьте введенную сумму!");
    // Refuses an amount that would pay the whole bill, which should be a payment instead: with 500
    // due, 500 is refused and 499.99 is accepted. A due of 0 or below lets any positive amount
    // through.
    if (round_money(due) > 0 && round_money(*amount) >= round_money(due))
        return QStringLiteral("Введенной суммой можно оплатить счет!");
    return {};
}

double deposit_fill(double balance, double due)
{
    // Whole units of the balance, capped by the due sum and never negative. A balance of 350.75
    // with 200 due gives 200; a balance of 150.9 gives 150.
    return std::max(0.0, std::min(std::floor(balance), round_money(due)));
}

void settle_payment(order_header_struct& header, const pay_choice& choice, bool prepaid)
{
    const double due = header.total_sum;
    const double previous = header.sum_from_client;
    // mixed and prepayment return at once, so only exact and typed payments are reworked for an
    // earlier prepayment.
    switch (choice.kind) {
    case PayKind::mixed:
        header.payment_id = 0;
        header.payTypes = choice.split;
        header.sum_from_client = choice.amount;
        return;
    case PayKind::prepayment:
        // Only part of the bill: the order's earlier split is not settled by it.
        header.payment_id = 0;
        header.payTypes = {pay_type_sum{choice.type, round_money(choice.amount), 0}};
        header.sum_from_client = round_money(choice.amount);
        return;
    case PayKind::exact:
        header.payment_id = choice.type;
        header.payTypes.clear();
        // exact takes the due sum unrounded.
        header.sum_from_client = due;
        break;
    case PayKind::typed:
        header.payment_id = choice.type;
        header.payTypes.clear();
        header.sum_from_client = round_money(choice.amount);
        break;
    }
    if (!prepaid)
        return;
    // The earlier prepayment stays a row of its own; this payment adds the rest of the bill.
    header.payment_id = 0;
    // With 300 prepaid and 700 now, sum_from_client becomes 1000. With a negative due only the
    // earlier amount is kept. payTypes becomes one row of the chosen type carrying due.
    if (due >= 0)
        header.sum_from_client = round_money(previous + header.sum_from_client);
    else
        header.sum_from_client = previous;
    header.payTypes = {pay_type_sum{choice.type, due, 0}};
}

// ---- the mixed split ----

MixedSplit::MixedSplit(const QList<payment_type>& types, double due) : types_(types), due_(round_money(due))
{
    // Rows follow types_ in the same order, so an index from index_of is valid for both lists, as
    // type_text relies on.
    for (const payment_type& t : types_)
        rows_.append(pay_type_sum{t.id, 0, 0});
}

int MixedSplit::index_of(int type) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).id_pay == type)
            return int(i);
    return -1;
}

void MixedSplit::add(int type, double amount)
{
    const int i = index_of(type);
    // An unknown type is ignored, and so is an amount that is not positive; the negated test also
    // rejects NaN.
    if (i < 0 || !(amount > 0))
        return;
    rows_[i].sum_pay = round_money(rows_.at(i).sum_pay + amount);
    // Moving the type to the end makes it the most recent entry, the one split() books the change
    // on.
    entered_.removeAll(type);
    entered_.append(type);
}

void MixedSplit::clear(int type)
{
    const int i = index_of(type);
    if (i < 0)
        return;
    rows_[i].sum_pay = 0;
    rows_[i].cash_pay = 0;
    // Clearing a type hands the change to the type entered before it.
    entered_.removeAll(type);
}

double MixedSplit::total() const
{
    double sum = 0;
    for (const pay_type_sum& r : rows_)
        sum += r.sum_pay;
    return round_money(sum);
}

double MixedSplit::amount_of(int type) const
{
    const int i = index_of(type);
    return i < 0 ? 0 : rows_.at(i).sum_pay;
}

// remaining and change are never negative. With 1000 due and 1200 entered, remaining is 0 and
// change is 200.
double MixedSplit::remaining() const { return std::max(0.0, round_money(due_ - total())); }

double MixedSplit::change() const { return std::max(0.0, round_money(total() - due_)); }

QString MixedSplit::refusal() const
{
    return total() >= due_ ? QString() : QStringLiteral("Недостаточная сумма!");
}

arr_pay_type MixedSplit::split() const
{
    // Only the last type entered carries the change: a change booked on several rows would make
    // them add up to less than the bill.
    const int change_type = entered_.isEmpty() ? 0 : entered_.last();
    arr_pay_type out;
    for (pay_type_sum r : rows_) {
        if (r.sum_pay <= 0)
            continue;
        // With 1000 due, 500 cash and then 700 card entered last, only the card row gets cash_pay
        // -200. Rows without an amount are left out.
        r.cash_pay = r.id_pay == change_type && change() > 0 ? -change() : 0;
        out.append(r);
    }
    return out;
}

QString MixedSplit::total_text() const { return QStringLiteral("Всего: ") + general_number(due_); }

QString MixedSplit::remaining_text() const { return QStringLiteral("Осталось: ") + general_number(remaining()); }

QString MixedSplit::change_text() const { return QStringLiteral("Сдача: ") + general_number(change()); }

QString MixedSplit::type_text(int type) const
{
    const int i = index_of(type);
    if (i < 0)
        return {};
    return types_.at(i).name + QStringLiteral(": ") + general_number(rows_.at(i).sum_pay);
}

QString MixedSplit::from_client_text() const { return QStringLiteral("От клиента: ") + general_number(total()); }
