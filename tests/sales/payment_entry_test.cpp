// The payment windows' arithmetic without the windows: the amount field's rule, the change, the
// refusals, what each way of paying writes into the header, and the mixed split.
#include "sales/payment_entry.h"

#include <gtest/gtest.h>

namespace {

// The payment type ids used throughout. rows_text prints them, so "1:" in an expected string is
// cash and "2:" is card.
constexpr int cash = 1;
constexpr int card = 2;
constexpr int deposit = 3;

// The three types a MixedSplit is built over. Id 42 in the last test is not among them, so it
// counts as an unknown type there.
const QList<payment_type> types = {{cash, "Наличные"}, {card, "Карта"}, {deposit, "Депозит"}};

// Renders each row as id:sum_pay/cash_pay joined by spaces, so a whole split compares as one
// string. For example, {cash, 650, -150} gives "1:650/-150", and an empty list gives "".
QString rows_text(const arr_pay_type& rows)
{
    QStringList out;
    for (const pay_type_sum& r : rows)
        out << QString("%1:%2/%3").arg(r.id_pay).arg(r.sum_pay).arg(r.cash_pay);
    return out.join(' ');
}

// Adds sum_pay and cash_pay of every row. Change is kept as a negative cash_pay, so a split that
// exactly covers the bill nets to the bill: 600 + 0 + 500 - 100 = 1000.
double rows_net(const arr_pay_type& rows)
{
    double net = 0;
    for (const pay_type_sum& r : rows)
        net += r.sum_pay + r.cash_pay;
    return net;
}

}  // namespace

// Expects at most eleven characters of digits with at most one '.' or ',' that is not first. The
// empty text and a trailing separator such as "5." are accepted, and minus signs, exponents,
// spaces and letters are not.
TEST(PaymentEntry, AmountFieldTakesDigitsAndOneSeparatorNotFirst)
{
    const struct {
        const char* text;
        bool allowed;
    } cases[] = {
        {"", true}, {"0", true}, {"1250", true}, {"1250.5", true}, {"1250,50", true}, {"12345678901", true},
        {"123456789012", false},  // the twelfth character
        {".5", false}, {",5", false}, {"1.2.3", false}, {"1.2,3", false}, {"-5", false}, {"1e5", false},
        {"12 3", false}, {"abc", false}, {"5.", true},
    };
    // Streaming c.text names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(amount_text_allowed(c.text), c.allowed) << c.text;
}

// Either separator reads the same and a trailing one is allowed. Empty text, a lone separator,
// letters, two separators and the words inf and nan all give no value.
TEST(PaymentEntry, AmountReadsWithEitherSeparator)
{
    EXPECT_EQ(read_amount("2000"), 2000.0);
    EXPECT_EQ(read_amount("12,5"), 12.5);
    EXPECT_EQ(read_amount("12.5"), 12.5);
    EXPECT_EQ(read_amount("5."), 5.0);
    for (const char* bad : {"", ".", "abc", "1.2.3", "inf", "nan"})
        EXPECT_FALSE(read_amount(bad).has_value()) << bad;
}

// Change is compared as the displayed text. A shortfall and an empty field both show "0". A
// negative due adds its size, so 5000 on -200 gives 5200. Text that is not a number gives a
// message in place of an amount.
TEST(PaymentEntry, ChangeIsTheAmountAboveTheDueInCents)
{
    const struct {
        const char* typed;
        double due;
        const char* change;
    } cases[] = {
        {"2000", 1250, "750"},
        {"1250", 1250, "0"},
        {"1000", 1250, "0"},  // not enough: no negative change
        {"", 1250, "0"},
        {"100.10", 99.9, "0.2"},       // no binary noise (0.19999...)
        {"10.005", 10, "0"},            // half a cent rounds to even
        {"10.015", 10, "0.02"},
        {"5000", -200, "5200"},
        {"x", 10, "\"x\" не является числом"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(change_text(c.typed, c.due), c.change) << c.typed << " on " << c.due;
}

// Both refusals are checked for each typed amount and due. Full payment refuses anything below the
// due once rounded to cents. Prepayment refuses any amount that would cover the due. Both refuse
// an empty field, while "0" gets the too-little message from payment and the check message from
// prepayment. A due of zero or less leaves both silent.
TEST(PaymentEntry, PaymentAndPrepaymentRefusals)
{
    const QString too_little = "Сумма от клиента меньше итоговой суммы!";
    const QString check = "Проверьте введенную сумму!";
    const QString pays_all = "Введенной суммой можно оплатить счет!";
    const struct {
        const char* typed;
        double due;
        QString payment;
        QString prepayment;
    } cases[] = {
        {"2000", 1250, "", pays_all},
        {"1250", 1250, "", pays_all},
        {"1249.999", 1250, "", pays_all},  // rounds to the due amount
        {"1249.99", 1250, too_little, ""},
        {"300", 1000, too_little, ""},
        {"1000", 1000, "", pays_all},
        {"0", 1000, too_little, check},
        {"", 1000, check, check},
        {"300", 0, "", ""},      // nothing due: any prepayment
        {"300", -50, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(payment_refusal(c.typed, c.due), c.payment) << c.typed << " on " << c.due;
        EXPECT_EQ(prepayment_refusal(c.typed, c.due), c.prepayment) << c.typed << " on " << c.due;
    }
}

// Expects the whole units of the deposit capped at the due. 532.80 against 1000 gives 532, 5000
// against 999.5 gives the due 999.5 itself, a deposit under one unit gives 0, and a due of zero or
// less gives 0.
TEST(PaymentEntry, DepositFillsItsWholePartUpToTheDue)
{
    EXPECT_EQ(deposit_fill(532.80, 1000), 532);
    EXPECT_EQ(deposit_fill(5000, 1000), 1000);
    EXPECT_EQ(deposit_fill(5000, 999.5), 999.5);
    EXPECT_EQ(deposit_fill(0.5, 1000), 0);
    EXPECT_EQ(deposit_fill(500, 0), 0);
    EXPECT_EQ(deposit_fill(500, -20), 0);
}

TEST(PaymentEntry, EachWayOfPayingFillsTheHeader)
{
    // Rows as a MixedSplit would give them: 600 in cash and 500 on the card, with the card
    // carrying -100 of change.
    const arr_pay_type mixed = {{cash, 600, 0}, {card, 500, -100}};
    const struct {
        const char* name;
        pay_choice choice;
        int payment_id;
        double from_client;
        QString rows;
    } cases[] = {
        {"exact", {PayKind::exact, card, 0, {}}, card, 1250, ""},
        {"typed", {PayKind::typed, cash, 2000, {}}, cash, 2000, ""},
        {"typed cents", {PayKind::typed, cash, 1300.555, {}}, cash, 1300.56, ""},
        {"prepayment", {PayKind::prepayment, cash, 300, {}}, 0, 300, "1:300/0"},
        {"mixed", {PayKind::mixed, 0, 1100, mixed}, 0, 1100, "1:600/0 2:500/-100"},
    };
    // Each case starts from the same header with a stale payment id 77 and a stale row {9, 1, 0},
    // so the expectations show what settle_payment overwrites. Exact and typed set the payment
    // type and leave no rows. Prepayment and mixed set the id to 0 and write their own rows.
    // total_sum stays 1250 in every case.
    for (const auto& c : cases) {
        order_header_struct h;
        h.total_sum = 1250;
        h.payment_id = 77;
        h.payTypes = {{9, 1, 0}};
        // The last argument is false here and true in the next test, where 300 was already paid
        // before this payment.
        settle_payment(h, c.choice, false);
        EXPECT_EQ(h.payment_id, c.payment_id) << c.name;
        EXPECT_EQ(h.sum_from_client, c.from_client) << c.name;
        EXPECT_EQ(rows_text(h.payTypes), c.rows) << c.name;
        EXPECT_EQ(h.total_sum, 1250) << c.name;
    }
}

// A bill of 1 000 with 300 prepaid: 700 is due and the payment becomes a second row of 700.
TEST(PaymentEntry, PaymentOfAPrepaidOrderAddsARowForTheRest)
{
    // The id ends at 0 in every case. Typed 1000 over the prepaid 300 gives 1300 from the client
    // and one row of the 700 due under cash. Exact gives 300 + 700 = 1000 on the card row. A due
    // of -50 makes a -50 row and leaves the 300 as it was. A prepayment of 200 replaces both the
    // rows and the amount.
    const struct {
        const char* name;
        pay_choice choice;
        double due;
        double from_client;
        QString rows;
    } cases[] = {
        {"typed", {PayKind::typed, cash, 1000, {}}, 700, 1300, "1:700/0"},
        {"exact", {PayKind::exact, card, 0, {}}, 700, 1000, "2:700/0"},
        {"overpaid before", {PayKind::exact, cash, 0, {}}, -50, 300, "1:-50/0"},
        // A prepayment or a mixed payment stands as it is.
        {"prepayment", {PayKind::prepayment, cash, 200, {}}, 700, 200, "1:200/0"},
        {"mixed", {PayKind::mixed, 0, 700, {{cash, 400, 0}, {card, 300, 0}}}, 700, 700, "1:400/0 2:300/0"},
    };
    for (const auto& c : cases) {
        order_header_struct h;
        h.total_sum = c.due;
        h.sum_from_client = 300;
        h.payment_id = 5;
        settle_payment(h, c.choice, true);
        EXPECT_EQ(h.payment_id, 0) << c.name;
        EXPECT_EQ(h.sum_from_client, c.from_client) << c.name;
        EXPECT_EQ(rows_text(h.payTypes), c.rows) << c.name;
    }
}

// With nothing entered, the full 1000 remains and the split is refused as not enough. After 600
// cash and 500 card, the 100 of change sits on the card, the type entered last, as its negative
// cash_pay.
TEST(MixedSplit, ChangeGoesOnTheTypeEnteredLastAndRowsAddUpToTheBill)
{
    MixedSplit s(types, 1000);
    EXPECT_EQ(s.total_text(), "Всего: 1000");
    EXPECT_EQ(s.remaining_text(), "Осталось: 1000");
    EXPECT_EQ(s.refusal(), "Недостаточная сумма!");

    s.add(cash, 600);
    EXPECT_EQ(s.remaining_text(), "Осталось: 400");
    EXPECT_EQ(s.change_text(), "Сдача: 0");
    s.add(card, 500);
    EXPECT_EQ(s.total(), 1100);
    EXPECT_EQ(s.remaining_text(), "Осталось: 0");
    EXPECT_EQ(s.change_text(), "Сдача: 100");
    EXPECT_EQ(s.type_text(card), "Карта: 500");
    EXPECT_EQ(s.from_client_text(), "От клиента: 1100");
    EXPECT_EQ(s.refusal(), "");
    EXPECT_EQ(rows_text(s.split()), "1:600/0 2:500/-100");
    EXPECT_EQ(rows_net(s.split()), 1000);

    // More cash afterwards: the change moves to cash and leaves the card.
    s.add(cash, 50);
    // The extra 50 makes cash the last entry. The total is 1150, the 150 of change moves onto
    // cash, and the card row's change goes back to 0.
    EXPECT_EQ(rows_text(s.split()), "1:650/-150 2:500/0");
    EXPECT_EQ(rows_net(s.split()), 1000);
}

// Still refused at 999.99. Adding 0.01 must reach exactly 1000 for the refusal to clear, even
// though the parts are binary fractions.
TEST(MixedSplit, NotEnoughIsRefused)
{
    MixedSplit s(types, 1000);
    s.add(cash, 400);
    s.add(card, 500);
    EXPECT_EQ(s.refusal(), "Недостаточная сумма!");
    EXPECT_EQ(s.remaining_text(), "Осталось: 100");
    s.add(card, 99.99);
    EXPECT_EQ(s.refusal(), "Недостаточная сумма!");
    s.add(card, 0.01);
    EXPECT_EQ(s.refusal(), "");
}

TEST(MixedSplit, ClearingATypeRecomputesAndKeepsTheChangeOnWhatHoldsMoney)
{
    MixedSplit s(types, 1000);
    // 1100 in cash against 1000 leaves 100 of change on cash. Clearing the empty card does not
    // move it.
    s.add(cash, 1100);
    s.clear(card);  // nothing on the card: cash still carries the change
    EXPECT_EQ(rows_text(s.split()), "1:1100/-100");
    EXPECT_EQ(rows_net(s.split()), 1000);

    s.add(card, 500);
    s.clear(card);  // the type entered last goes: its change returns to cash
    EXPECT_EQ(s.type_text(card), "Карта: 0");
    EXPECT_EQ(s.change_text(), "Сдача: 100");
    EXPECT_EQ(rows_text(s.split()), "1:1100/-100");

    // Clearing the only type holding money leaves no rows, a zero total and the whole bill
    // remaining.
    s.clear(cash);
    EXPECT_EQ(s.total(), 0);
    EXPECT_EQ(s.remaining_text(), "Осталось: 1000");
    EXPECT_EQ(rows_text(s.split()), "");
}

TEST(MixedSplit, OddAmountsStayInCentsAndUnknownTypesAreIgnored)
{
    MixedSplit s(types, 100.3);
    s.add(cash, 0.1);
    s.add(cash, 0.2);
    // Plain double addition of 0.1 and 0.2 does not give exactly 0.3, so this equality holds only
    // if amounts are summed in cents.
    EXPECT_EQ(s.amount_of(cash), 0.3);
    s.add(card, 100.1);
    EXPECT_EQ(s.change_text(), "Сдача: 0.1");
    // An unknown type 42, a negative amount and a zero amount all leave the split unchanged. The
    // total stays 0.3 + 100.1 = 100.4, and type 42 has no text.
    s.add(42, 500);
    s.add(card, -100);
    s.add(card, 0);
    EXPECT_EQ(s.total(), 100.4);
    EXPECT_EQ(s.type_text(42), "");
}
