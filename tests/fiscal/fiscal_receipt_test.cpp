// Receipts of a saved order on each registrar kind, as the payment and the return print them.
#include "fiscal_print_fixture.h"

#include "fiscal/atol_operations.h"
#include "fiscal/shtrih_operations.h"

namespace {

// One row of a split payment. add_pay_row stores change negated in sum_client, so {qr_type, 150,
// 50} writes sum 150 and sum_client -50.
struct PayRow {
    int type;
    double sum;
    double change = 0;
};

// A roll line with this text on the left and this on the right.
bool has_line(const QStringList& block, const QString& left, const QString& right)
{
    // A line matches when it starts with left and ends with right. An empty right matches any
    // ending, so has_line(block, start, {}) tests only the start, which the absent checks rely on.
    // An empty block never matches.
    for (const QString& line : block)
        if (line.startsWith(left) && line.endsWith(right))
            return true;
    return false;
}

// Joins each block's lines and puts a "=====" line between blocks, so a failure message shows the
// whole journal.
QString dump(const QList<QStringList>& blocks)
{
    QStringList out;
    for (const QStringList& b : blocks)
        out << b.join(u'\n');
    return out.join(QStringLiteral("\n=====\n"));
}

}  // namespace

using FiscalReceipt = FiscalPrintTest;

// Runs a table of cases. Each case starts from reset devices and no pay rows, prints one receipt
// of the given type on the given kind, then checks the answer and the last journal block. The
// cases named shtrih use kind 0, and those named atol use kind 2.
TEST_P(FiscalReceipt, EachPaymentIsRegisteredAsTheDeviceNeedsIt)
{
    struct Case {
        const char* name;
        int kind;
        QString type;
        double total, from_client;
        int payment_id;
        QList<PayRow> rows;
        QString answer;
        QList<std::pair<QString, QString>> lines;  // left, right of roll lines that must be there
        QStringList absent;                        // line starts that must not
    };
    const QString ok = QStringLiteral("ok");
    const QString sale = QStringLiteral("sale");
    const QString ret = QStringLiteral("return");
    // A case with payment_id 0 and rows is a split payment read from t_order_price_type, and a
    // case with no rows is a single payment of payment_id. The last two cases expect halves to go
    // to the even whole number: 1234.5 prints as 1234.00, while 1235.5 prints as 1236.00.
    const QList<Case> cases = {
        {"shtrih cash with change", 0, sale, 1000, 1500, cash_type, {}, ok,
         {{"ИТОГ", "=1000.00"}, {"НАЛИЧНЫМИ", "=1500.00"}, {"СДАЧА", "=500.00"}}, {"КАРТОЙ"}},
        {"atol cash with change", 2, sale, 1000, 1500, cash_type, {}, ok,
         {{"ИТОГ", "=1000.00"}, {"НАЛИЧНЫМИ", "=1500.00"}, {"СДАЧА", "=500.00"}}, {"КАРТОЙ"}},
        {"shtrih card", 0, sale, 1000, 1000, card_type, {}, ok, {{"ИТОГ", "=1000.00"}, {"КАРТОЙ", "=1000.00"}},
         {"НАЛИЧНЫМИ"}},
        {"atol card", 2, sale, 1000, 1000, card_type, {}, ok, {{"ИТОГ", "=1000.00"}, {"КАРТОЙ", "=1000.00"}}, {"НАЛИЧНЫМИ"}},
        // The QR payment of 150 gave 50 change: its net 100 is what the device does not register.
        {"shtrih mixed with another type", 0, sale, 1000, 1050, 0,
         {{cash_type, 600}, {qr_type, 150, 50}, {card_type, 300}}, ok,
         {{"Чек", ""}, {"1 x 900.00", "=900.00"}, {"Kaspi QR=100", ""}, {"НАЛИЧНЫМИ", "=600.00"}, {"КАРТОЙ", "=300.00"}},
         {"СДАЧА"}},
        {"atol refuses mixed", 2, sale, 1000, 1000, 0, {{cash_type, 600}, {card_type, 400}},
         "Нельзя оплатить чек смешанным типом оплаты используя ФР АТОЛЛ", {}, {}},
        // A prepayment and the rest, both in cash: the two rows add up.
        {"shtrih prepaid cash", 0, sale, 1000, 700, 0, {{cash_type, 300}, {cash_type, 700}}, ok,
         {{"ИТОГ", "=1000.00"}, {"НАЛИЧНЫМИ", "=1000.00"}}, {"СДАЧА"}},
        {"shtrih return pays back the total", 0, ret, 1000, 1500, cash_type, {}, ok,
         {{"ИТОГ", "=1000.00"}, {"НАЛИЧНЫМИ", "=1000.00"}}, {"СДАЧА"}},
        {"atol return pays back the total", 2, ret, 1000, 1500, cash_type, {}, ok,
         {{"ИТОГ", "=1000.00"}, {"НАЛИЧНЫМИ", "=1000.00"}}, {"СДАЧА"}},
        {"half rounds down to even", 0, sale, 1234.5, 1234.5, card_type, {}, ok, {{"ИТОГ", "=1234.00"}}, {}},
        {"half rounds up to even", 2, sale, 1235.5, 1235.5, card_type, {}, ok, {{"ИТОГ", "=1236.00"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset and the DELETE, the previous case's receipts, drawer and pay rows
        // would carry over into this case's counts and roll.
        reset_devices();
        ASSERT_EQ(exec("DELETE FROM t_order_price_type"), "");
        use_kind(c.kind);
        if (c.type == ret) {  // a return pays out of the drawer
            ASSERT_EQ(model(c.kind).cash_operation(FiscalDocKind::cash_in, 500000), FiscalError::none);
        }
        set_payment(c.total, c.from_client, c.payment_id);
        for (const PayRow& row : c.rows)
            add_pay_row(row.type, row.sum, row.change);
        // The fiscal print goes through print_fiscal_check for the fixture's order.
        const fiscal_answer a = receipt(c.type);
        EXPECT_EQ(a.answer, c.answer);
        const QList<QStringList> blocks = journal_blocks(model(c.kind));
        // For a return, the cash-in above already moved the device's receipt number to 1, so a
        // printed return expects 2, and a refused one leaves it at 1.
        const int receipts_before = c.type == ret ? 1 : 0;
        // A refused receipt, here the atol mixed case, must register nothing and show the device's
        // answer after the fixed prefix. continue skips the roll checks because no receipt block
        // was printed.
        if (c.answer != ok) {
            EXPECT_EQ(model(c.kind).receipt_number(), receipts_before);
            EXPECT_EQ(a.shown, QStringList{QStringLiteral("Ошибка при печати на ФР: ") + c.answer});
            continue;
        }
        // A receipt that printed shows the user nothing; any message is dumped on failure.
        EXPECT_TRUE(a.shown.isEmpty()) << a.shown.join(u'\n').toStdString();
        ASSERT_EQ(model(c.kind).receipt_number(), receipts_before + 1);
        ASSERT_FALSE(blocks.isEmpty());
        // Only the last block is the receipt just printed; earlier blocks hold the cash-in or
        // earlier documents.
        const QStringList& last = blocks.last();
        for (const auto& [left, right] : c.lines)
            EXPECT_TRUE(has_line(last, left, right)) << left.toStdString() << " ... " << right.toStdString() << "\n"
                                                     << dump(blocks).toStdString();
        for (const QString& start : c.absent)
            EXPECT_FALSE(has_line(last, start, {})) << start.toStdString() << "\n" << dump(blocks).toStdString();
        // Every printed receipt of every case must end its roll with this footer.
        EXPECT_TRUE(last.contains(QStringLiteral("СФОРМИРОВАНО QUORELPOS"))) << dump(blocks).toStdString();
    }
}

// On kind 2 the receipt lists the order's header, its lines, service and discount. With micro_F
// set, the same order prints without the lines but keeps the header and the total.
TEST_P(FiscalReceipt, ReceiptCarriesTheOrderAndItsLinesUnlessMicroF)
{
    use_kind(2);
    set_payment(1434.5, 1500, cash_type);
    ASSERT_EQ(receipt().answer, "ok");
    QStringList last = journal_blocks(model(2)).last();
    for (const char* line : {"Чек №17 14.12.2026 12:30:00", "Wi-Fi: pristan", "1) Борщ", "2 x 250............500",
                             "4) Бизнес-ланч (Суп дня,Компот)", "Обслуживание, 5%", "1 x 75.5............75.5",
                             "Скидка, 10%", "1 x 151............151"})
        EXPECT_TRUE(last.contains(QString::fromUtf8(line))) << line << "\n" << last.join(u'\n').toStdString();
    // 1434.5 lies halfway between 1434 and 1435, and rounding half to even gives 1434, as in the
    // rounding cases above.
    EXPECT_TRUE(has_line(last, "ИТОГ", "=1434.00"));

    // The same order is printed a second time, so the last block is the micro_F receipt.
    workplace_config.micro_F = 1;
    ASSERT_EQ(receipt().answer, "ok");
    last = journal_blocks(model(2)).last();
    EXPECT_FALSE(last.contains("1) Борщ")) << last.join(u'\n').toStdString();
    EXPECT_TRUE(last.contains("Чек №17 14.12.2026 12:30:00"));
    EXPECT_TRUE(has_line(last, "ИТОГ", "=1434.00"));
}

// Kind 0 pads a price line with 22 dots between "2 x 250" and "500", a longer run than the kind 2
// line in the test above.
TEST_P(FiscalReceipt, ShtrihPriceLinesKeepTheirLongerDotString)
{
    use_kind(0);
    set_payment(1434.5, 1500, cash_type);
    ASSERT_EQ(receipt().answer, "ok");
    const QStringList last = journal_blocks(model(0)).last();
    EXPECT_TRUE(last.contains("2 x 250" + QString(22, u'.') + "500")) << last.join(u'\n').toStdString();
}

// With elvis_div_sum set, kind 3 takes amounts divided by 100: a total of 1500 is registered as
// one item of 15.00.
TEST_P(FiscalReceipt, ElvisTakesAmountsInHundreds)
{
    use_kind(3);
    ASSERT_TRUE(set_local_setting("elvis_div_sum", "1"));
    set_payment(1500, 1500, cash_type);
    ASSERT_EQ(receipt().answer, "ok");
    const QStringList last = journal_blocks(model(3)).last();
    EXPECT_TRUE(has_line(last, "1 x 15.00", "=15.00")) << last.join(u'\n').toStdString();
}

// A payment type that is neither cash nor card prints a plain slip with the bill text on kind 0,
// and the receipt number stays 0. The drawer still opens once because open_money_box is set. When
// the link is down, the answer is still "ok", since the bill is saved, but the user is told the
// slip did not print.
TEST_P(FiscalReceipt, AnotherPaymentTypeGetsASlipOrIsSavedWithoutOne)
{
    use_kind(0);
    set_payment(1434.5, 1434.5, qr_type);
    ASSERT_TRUE(set_local_setting("open_money_box", "1"));
    fiscal_answer a = receipt();
    EXPECT_EQ(a.answer, "ok");
    EXPECT_TRUE(a.shown.isEmpty());
    EXPECT_EQ(model(0).receipt_number(), 0) << "a slip registers nothing";
    const QString text = fiscal_test::journal(model(0));
    for (const char* s : {"Цена*Кол-во=Сумма", "1) Борщ", "ВСЕГО: 1510", "Обслуживание: 5%:75.5", "И Т О Г :   1 4 3 4 . 5"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_EQ(shtrih_driver()->drawer_openings(), 1);

    set_fault("no_link");
    a = receipt();
    EXPECT_EQ(a.answer, "ok");
    EXPECT_EQ(a.shown, QStringList{"Счет был сохранен, но чек не распечатался!"});
}

TEST_P(FiscalReceipt, KindsWithoutADeviceHereNeverPassAsPrinted)
{
    set_payment(1000, 1000, cash_type);
    // Kind -1 means no device chosen. It answers "err" and shows both the selection message and
    // the print error.
    use_kind(-1);
    fiscal_answer a = receipt();
    EXPECT_EQ(a.answer, "err");
    EXPECT_EQ(a.shown, (QStringList{"Не выбран Фискальный принтер для работы!", "Ошибка при печати на ФР: err"}));
    // Each of these kinds answers with its own missing-device text and never counts as ok.
    for (int kind : {1, 4, 99, 100}) {
        use_kind(kind);
        a = receipt();
        EXPECT_EQ(a.answer, missing_device_text(kind)) << kind;
        EXPECT_FALSE(a.ok());
    }
    // Kind 7 has no meaning and is named in the answer.
    use_kind(7);
    a = receipt();
    EXPECT_EQ(a.answer, "Неизвестный вид фискального регистратора: 7");
    // A configured kind whose driver object could not be made.
    workplace_config.which_fr_use = 0;
    a = receipt();
    EXPECT_EQ(a.answer, "Драйвер фискального регистратора AddIn.DrvFR не загружен.");

    // Without fiscal use nothing is printed and the sale goes through.
    workplace_config.use_FR = 0;
    // With use_FR off, the receipt succeeds without touching the device, so its journal stays
    // empty.
    use_kind(0);
    a = receipt();
    EXPECT_TRUE(a.ok());
    EXPECT_TRUE(fiscal_test::journal(model(0)).isEmpty());
}

// Every test in this suite runs twice, once on sqlite and once on mysql.
INSTANTIATE_TEST_SUITE_P(Engines, FiscalReceipt, ::testing::Values("sqlite", "mysql"), EngineName());
