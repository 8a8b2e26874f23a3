/*
 * Runs the Shtrih driver (DrvFR) against a FiscalDeviceModel through the shared fixture: a test
 * calls fr_ through connect, document, report and status methods, then checks the model's counters
 * (receipt number, shift totals, drawer, Z number) and the printed journal. Amounts go into the
 * driver in currency units and come back from the model in hundredths, so a sale priced 1000 adds
 * 100000 to shift_sales. Fault switches turned on with set_fault change how the device answers
 * until they are turned off again. set_fixed_time moves the clock relative to start_ to reach the
 * 24-hour shift limit.
 */
#include "devices/fiscal_device_fixture.h"

#include <functional>

namespace {

class ShtrihDriver : public FiscalDeviceTest {
protected:
    // The device state behind fr_; counters are read here instead of through driver calls.
    FiscalDeviceModel& model() { return fr_.model(); }
    // Connects and takes a fresh short status before reading ECRMode, the same order the tests
    // follow wherever they check a mode by hand.
    int status()
    {
        fr_.connect();
        fr_.GetShortECRStatus();
        return fr_.ECRMode();
    }
    DrvFR fr_;
};

// One way of paying a receipt: summ1 is the cash and summ2 the card part, as the НАЛИЧНЫМИ and
// КАРТОЙ lines in expected_lines show.
struct PaymentCase {
    const char* what;
    double price, summ1, summ2;
    QStringList expected_lines;  // payment part of the receipt
    // Expected drawer change in hundredths: cash kept after change. For a price of 1000 paid with
    // 1500 in cash, 500 goes back as change and 100000 stays.
    qint64 drawer;
};

TEST_F(ShtrihDriver, ReceiptLandsInTheJournalWithItsTotalsAndPayment)
{
    const PaymentCase cases[] = {
        {"cash with change", 1000, 1500, 0,
         {fiscal_roll_line("ИТОГ", "=1000.00"), fiscal_roll_line("НАЛИЧНЫМИ", "=1500.00"),
          fiscal_roll_line("СДАЧА", "=500.00")},
         100000},
        {"card", 1000, 0, 1000, {fiscal_roll_line("ИТОГ", "=1000.00"), fiscal_roll_line("КАРТОЙ", "=1000.00")}, 0},
        {"cash and card", 900, 600, 300,
         {fiscal_roll_line("ИТОГ", "=900.00"), fiscal_roll_line("НАЛИЧНЫМИ", "=600.00"),
          fiscal_roll_line("КАРТОЙ", "=300.00")},
         60000},
    };
    // Receipts so far and the running sales total in hundredths; they carry across cases because
    // the model is not reset between them.
    int number = 0;
    qint64 sales = 0;
    for (const PaymentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 drawer_before = model().drawer();
        ASSERT_EQ(print_shtrih_receipt(fr_, {"sale", c.price, c.summ1, c.summ2, {"1) Лагман", "2 x 500 ....... 1000"}}), 0)
            << fr_.ResultCodeDescription().toStdString();
        // 900 becomes 90000; the prices here are whole, so the double-to-integer cut loses
        // nothing.
        sales += qint64(c.price * 100);
        // A closed sale moves the receipt number up by one, so the cases expect 1, 2 and 3.
        EXPECT_EQ(model().receipt_number(), ++number);
        EXPECT_EQ(model().shift_sales(), sales);
        // Measured as a difference so earlier cases don't count: 600 in cash for the 900 receipt
        // adds 60000, and the card-only receipt adds 0.
        EXPECT_EQ(model().drawer() - drawer_before, c.drawer);
        const QString price = fiscal_amount_text(qint64(c.price * 100));
        // Expected block after the device name: fixed header lines, the sale line with its price,
        // the department line, the two free-text lines, the case's payment lines, then the receipt
        // number padded to four digits (1 gives 0001) next to the shift number, and the time.
        const QStringList expected = QStringList{"СФОРМИРОВАНО QUORELPOS", "Чек №17 15.12.2026 09:30", "Стол 4", "ПРОДАЖА",
                                                 "Чек", fiscal_roll_line("1 x " + price, "=" + price),
                                                 fiscal_roll_line("Отдел 1", ""), "1) Лагман", "2 x 500 ....... 1000"}
                                     + c.expected_lines
                                     + QStringList{fiscal_roll_line(QString("ЧЕК №%1").arg(number, 4, 10, QChar('0')),
                                                                    "СМЕНА №0001"),
                                                   "15.12.2026 09:30:00"};
        // mid(1) drops the block's first line so the comparison does not depend on the device
        // name.
        EXPECT_EQ(journal_blocks(model()).last().mid(1), expected) << "the block starts with the device's name";
    }
}

TEST_F(ShtrihDriver, PaymentsThatDoNotCoverTheReceiptAreRefusedAndTheReceiptStaysOpen)
{
    // Against a total of 1000: cash one short, card above the total, and no payment at all.
    const struct {
        const char* what;
        double summ1, summ2;
    } cases[] = {{"short cash", 999, 0}, {"card above the total", 0, 1001}, {"nothing", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused payment leaves the sale open; CancelCheck then clears it so the next case can
        // open a new receipt.
        EXPECT_EQ(print_shtrih_receipt(fr_, {"sale", 1000, c.summ1, c.summ2, {}}), DrvFR::payment_short);
        EXPECT_EQ(model().open_document(), FiscalDocKind::sale);
        EXPECT_EQ(status(), DrvFR::mode_document_open);
        EXPECT_EQ(fr_.CancelCheck(), 0);
    }
    // Cancelled receipts take no number and add no sales; each one leaves an annul mark, three in
    // all.
    EXPECT_EQ(model().receipt_number(), 0);
    EXPECT_EQ(model().shift_sales(), 0);
    EXPECT_EQ(journal(model()).count("ЧЕК АННУЛИРОВАН"), 3);
}

TEST_F(ShtrihDriver, ReturnPaysOutOfTheDrawerAndIsRefusedAboveIt)
{
    // The sale puts 100000 into the drawer and the cash return of 400 takes 40000 out, which
    // leaves 60000.
    ASSERT_EQ(print_shtrih_receipt(fr_, {"sale", 1000, 1000, 0, {}}), 0);
    ASSERT_EQ(print_shtrih_receipt(fr_, {"return", 400, 400, 0, {}}), 0);
    EXPECT_EQ(model().drawer(), 60000);
    EXPECT_EQ(model().shift_returns(), 40000);
    EXPECT_TRUE(journal(model()).contains("ВОЗВРАТ ПРОДАЖИ"));

    // A cash return of 700 is more than the 600 in the drawer, so it is refused and the drawer
    // stays the same.
    EXPECT_EQ(print_shtrih_receipt(fr_, {"return", 700, 700, 0, {}}), DrvFR::not_enough_cash);
    EXPECT_EQ(model().drawer(), 60000);
    // A card return takes nothing from the drawer.
    fr_.connect();
    // Closes the same return receipt, still open after the refusal, paid by card; returns reach
    // 40000 + 70000 = 110000.
    fr_.Summ1 = 0;
    fr_.Summ2 = 700;
    EXPECT_EQ(fr_.CloseCheck(), 0);
    EXPECT_EQ(model().shift_returns(), 110000);
    EXPECT_EQ(model().drawer(), 60000);

    // A buy from the customer pays out of the drawer too.
    ASSERT_EQ(print_shtrih_receipt(fr_, {"buy", 100, 100, 0, {}}), 0);
    // The buy of 100 takes 10000 out of the drawer: 60000 − 10000 = 50000.
    EXPECT_EQ(model().shift_buys(), 10000);
    EXPECT_EQ(model().drawer(), 50000);
    EXPECT_TRUE(journal_blocks(model()).last().contains("ПОКУПКА"));
}

TEST_F(ShtrihDriver, CashInAndOutMoveTheDrawerAndAWithdrawalAboveItIsRefused)
{
    // Each step gives the direction, the amount, the expected code and the drawer afterwards: in
    // 500 makes 50000; out 800 is refused; out 200 and out 300 empty the drawer; out 0.01 is
    // refused even for one hundredth; in 0 is a wrong parameter.
    const struct {
        bool in;
        double amount;
        int code;
        qint64 drawer;
    } steps[] = {{true, 500, 0, 50000}, {false, 800, DrvFR::not_enough_cash, 50000}, {false, 200, 0, 30000},
                 {false, 300, 0, 0}, {false, 0.01, DrvFR::not_enough_cash, 0}, {true, 0, DrvFR::wrong_parameters, 0}};
    fr_.connect();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.amount);
        // The same text line is printed before every step; the journal check below shows it ends
        // up above the ВНЕСЕНИЕ header.
        fr_.StringForPrinting = "Внесение денег в кассу";
        fr_.PrintString();
        fr_.Summ1 = s.amount;
        EXPECT_EQ(s.in ? fr_.CashInCome() : fr_.CashOutCome(), s.code);
        EXPECT_EQ(model().drawer(), s.drawer);
    }
    // Only the accepted steps count: 50000 in, 20000 + 30000 out, and three document numbers.
    EXPECT_EQ(model().shift_cash_in(), 50000);
    EXPECT_EQ(model().shift_cash_out(), 50000);
    EXPECT_EQ(model().receipt_number(), 3);
    const QString j = journal(model());
    EXPECT_EQ(j.count("ВНЕСЕНИЕ"), 1);
    EXPECT_EQ(j.count("ВЫПЛАТА"), 2);
    EXPECT_TRUE(j.contains("Внесение денег в кассу\nВНЕСЕНИЕ\n" + fiscal_roll_line("СУММА", "=500.00")));
}

TEST_F(ShtrihDriver, XReportKeepsTheShiftAndZClosesItAndMovesTheCounters)
{
    ASSERT_EQ(print_shtrih_receipt(fr_, {"sale", 1000, 1000, 0, {}}), 0);
    EXPECT_EQ(status(), DrvFR::mode_shift_open);

    // The X report prints totals but leaves the shift open and its counters unchanged.
    EXPECT_EQ(fr_.PrintReportWithoutCleaning(), 0);
    EXPECT_EQ(fr_.WaitForPrinting(), 0);
    EXPECT_EQ(status(), DrvFR::mode_shift_open);
    EXPECT_EQ(model().shift_sales(), 100000);
    QStringList x = journal_blocks(model()).last();
    EXPECT_TRUE(x.contains(fiscal_roll_line("ПРОДАЖИ", "=1000.00")));
    EXPECT_TRUE(x.contains(fiscal_roll_line("СМЕНА №0001", "ОТКРЫТА")));

    // The Z report closes the shift, numbers itself 1 and clears the shift sales, but the drawer
    // keeps its cash.
    EXPECT_EQ(fr_.PrintReportWithCleaning(), 0);
    EXPECT_EQ(fr_.WaitForPrinting(), 0);
    EXPECT_EQ(status(), DrvFR::mode_shift_closed);
    EXPECT_EQ(model().z_number(), 1);
    EXPECT_EQ(model().shift_sales(), 0);
    EXPECT_EQ(model().drawer(), 100000) << "the cash stays in the drawer";
    const QStringList z = journal_blocks(model()).last();
    EXPECT_TRUE(z.contains(fiscal_roll_line("ПРОДАЖИ", "=1000.00")));
    EXPECT_TRUE(z.contains(fiscal_roll_line("ГАШЕНИЕ №", "0001")));

    // A second Z finds the shift closed; the next sale opens shift 2.
    EXPECT_EQ(fr_.PrintReportWithCleaning(), DrvFR::shift_closed);
    EXPECT_EQ(model().z_number(), 1);
    ASSERT_EQ(print_shtrih_receipt(fr_, {"sale", 10, 10, 0, {}}), 0);
    // The next receipt is numbered 0002, so receipt numbers go on across shifts while the shift
    // number becomes 0002.
    EXPECT_TRUE(journal_blocks(model()).last().contains(fiscal_roll_line("ЧЕК №0002", "СМЕНА №0002")));
}

TEST_F(ShtrihDriver, AShiftOlderThan24HoursRefusesSalesAndAllowsTheZ)
{
    ASSERT_EQ(print_shtrih_receipt(fr_, {"sale", 1000, 1000, 0, {}}), 0);
    // One second before the 24-hour mark the shift is still open; at exactly 24 hours the mode
    // changes.
    set_fixed_time(start_.addSecs(24 * 3600 - 1));
    EXPECT_EQ(status(), DrvFR::mode_shift_open);
    set_fixed_time(start_.addSecs(24 * 3600));
    EXPECT_EQ(status(), DrvFR::mode_shift_over_24h);

    // In an over-long shift the helper answers no_document, a direct sale answers shift_over_24h,
    // and cash-in is refused too; only the Z report goes through.
    EXPECT_EQ(print_shtrih_receipt(fr_, {"sale", 10, 10, 0, {}}), DrvFR::no_document);
    fr_.connect();
    EXPECT_EQ(fr_.sale(), DrvFR::shift_over_24h);
    EXPECT_EQ(fr_.ResultCodeDescription(), "Смена превысила 24 часа");
    fr_.Summ1 = 100;
    EXPECT_EQ(fr_.CashInCome(), DrvFR::shift_over_24h);
    EXPECT_EQ(model().shift_sales(), 100000);

    EXPECT_EQ(fr_.PrintReportWithCleaning(), 0);
    EXPECT_EQ(fr_.WaitForPrinting(), 0);
    EXPECT_EQ(status(), DrvFR::mode_shift_closed);
    ASSERT_EQ(print_shtrih_receipt(fr_, {"sale", 10, 10, 0, {}}), 0);
    EXPECT_EQ(status(), DrvFR::mode_shift_open);
}

TEST_F(ShtrihDriver, PaperOutInterruptsThePrintAndContinuePrintResumesIt)
{
    fr_.connect();
    fr_.StringForPrinting = "Чек";
    fr_.Price = 250;
    ASSERT_EQ(fr_.sale(), 0);
    set_fault("paper_out");
    EXPECT_EQ(status(), DrvFR::mode_document_open);
    fr_.StringForPrinting = "1) Чай";
    // The line refused for lack of paper is kept and printed once the print continues, as the
    // checks after the close show.
    EXPECT_EQ(fr_.PrintString(), DrvFR::paper_out);
    EXPECT_EQ(fr_.ResultCodeDescription(), "Нет чековой ленты");
    fr_.StringForPrinting = "2) Сахар";
    // While the device waits to continue, later lines and the close answer continue_print, and
    // those lines are dropped.
    EXPECT_EQ(fr_.PrintString(), DrvFR::continue_print) << "the device waits for the print to be continued";
    fr_.Summ1 = 250;
    EXPECT_EQ(fr_.CloseCheck(), DrvFR::continue_print);
    EXPECT_EQ(status(), DrvFR::mode_print_interrupted);
    // ContinuePrint only succeeds once the paper fault is cleared; after that the device is back
    // in the open document.
    EXPECT_EQ(fr_.ContinuePrint(), DrvFR::paper_out) << "still no paper";

    set_fault("paper_out", false);
    EXPECT_EQ(fr_.ContinuePrint(), 0);
    EXPECT_EQ(status(), DrvFR::mode_document_open);
    EXPECT_EQ(fr_.CloseCheck(), 0);
    const QStringList receipt = journal_blocks(model()).last();
    EXPECT_TRUE(receipt.contains("1) Чай")) << "the interrupted line is printed when the print goes on";
    EXPECT_FALSE(receipt.contains("2) Сахар")) << "a line refused while waiting is not printed";
    EXPECT_EQ(model().shift_sales(), 25000);
}

TEST_F(ShtrihDriver, AZWhosePrintRunsOutOfPaperClosesTheShiftAndAnswersMinus34)
{
    ASSERT_EQ(print_shtrih_receipt(fr_, {"sale", 1000, 1000, 0, {}}), 0);
    set_fault("paper_out");
    fr_.connect();
    // The Z command itself is accepted; the paper fault shows only in WaitForPrinting.
    EXPECT_EQ(fr_.PrintReportWithCleaning(), 0);
    EXPECT_EQ(fr_.WaitForPrinting(), DrvFR::report_interrupted);
    // The shift is already closed and counted even though the report has not printed.
    EXPECT_EQ(model().z_number(), 1);
    EXPECT_FALSE(model().shift_open());
    EXPECT_EQ(status(), DrvFR::mode_print_interrupted);
    EXPECT_FALSE(journal(model()).contains("ОТЧЁТ С ГАШЕНИЕМ"));

    set_fault("paper_out", false);
    // Continuing prints the stopped Z and returns the device to the closed-shift mode.
    EXPECT_EQ(fr_.ContinuePrint(), 0);
    EXPECT_EQ(fr_.WaitForPrinting(), 0);
    EXPECT_EQ(status(), DrvFR::mode_shift_closed);
    EXPECT_TRUE(journal_blocks(model()).last().contains(fiscal_roll_line("ПРОДАЖИ", "=1000.00")));
}

// What each fault switch does to the device, seen through the driver.
struct FaultCase {
    // Fault switch name passed to set_fault.
    const char* name;
    // Runs the driver calls that show the fault and checks their answers.
    std::function<void(DrvFR&, FiscalDeviceModel&)> check;
};

TEST_F(ShtrihDriver, EachFaultSwitch)
{
    const FaultCase cases[] = {
        {"no_link",
         [](DrvFR& fr, FiscalDeviceModel&) {
             // After a failed connect the driver stays unconnected, so the status call answers
             // not_connected.
             EXPECT_EQ(fr.connect(), DrvFR::no_link);
             EXPECT_EQ(fr.ResultCodeDescription(), "Нет связи");
             EXPECT_EQ(fr.GetShortECRStatus(), DrvFR::not_connected);
         }},
        {"open_document",
         [](DrvFR& fr, FiscalDeviceModel& m) {
             // The fault shows an open document at the first status; after CancelCheck a new
             // connect finds the shift open with no number used.
             fr.connect();
             fr.GetShortECRStatus();
             EXPECT_EQ(fr.ECRMode(), DrvFR::mode_document_open);
             EXPECT_EQ(fr.CancelCheck(), 0);
             fr.connect();
             fr.GetShortECRStatus();
             EXPECT_EQ(fr.ECRMode(), DrvFR::mode_shift_open) << "the crash leaves one document, not one per connect";
             EXPECT_EQ(m.receipt_number(), 0);
         }},
        {"shift_over_24h",
         [](DrvFR& fr, FiscalDeviceModel&) {
             fr.connect();
             fr.GetShortECRStatus();
             EXPECT_EQ(fr.ECRMode(), DrvFR::mode_shift_over_24h);
             EXPECT_EQ(fr.sale(), DrvFR::shift_over_24h);
         }},
        {"close_refused",
         [](DrvFR& fr, FiscalDeviceModel& m) {
             // A refused close leaves the sale open and unnumbered.
             EXPECT_EQ(print_shtrih_receipt(fr, {"sale", 100, 100, 0, {}}), DrvFR::close_refused);
             EXPECT_EQ(m.open_document(), FiscalDocKind::sale);
             EXPECT_EQ(m.receipt_number(), 0);
         }},
        {"cutter_fault",
         [](DrvFR& fr, FiscalDeviceModel& m) {
             // The receipt is registered, and then the device waits for a cut that fails.
             EXPECT_EQ(print_shtrih_receipt(fr, {"sale", 100, 100, 0, {}}), 0) << "the receipt itself is registered";
             EXPECT_EQ(m.receipt_number(), 1);
             fr.connect();
             fr.GetShortECRStatus();
             EXPECT_EQ(fr.ECRMode(), DrvFR::mode_waiting_for_cut);
             EXPECT_EQ(fr.CutCheck(), DrvFR::cutter_fault);
             EXPECT_EQ(fr.ResultCodeDescription(), "Ошибка отрезчика");
         }},
        {"paper_out",
         [](DrvFR& fr, FiscalDeviceModel&) {
             fr.connect();
             // Even an empty line answers paper_out.
             fr.StringForPrinting.clear();
             EXPECT_EQ(fr.PrintString(), DrvFR::paper_out);
         }},
        {"no_driver",
         [](DrvFR&, FiscalDeviceModel&) {
             // This case never uses fr_; the fault makes driver creation fail with a null driver
             // and an error text.
             const MadeDriver made = create_fiscal_driver("AddIn.DrvFR");
             EXPECT_EQ(made.driver, nullptr);
             EXPECT_EQ(made.error, "Не удалось создать объект AddIn.DrvFR: драйвер не установлен");
         }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a reset model and an unconnected driver, and its fault is turned
        // off after it so the next case is not affected.
        model().reset();
        fr_.Disconnect();
        set_fault(c.name);
        c.check(fr_, model());
        set_fault(c.name, false);
    }
}

TEST_F(ShtrihDriver, EveryCallNeedsAConnection)
{
    // Pointer-to-member table, so one loop can call each method on fr_ without connecting first.
    const std::pair<const char*, int (DrvFR::*)()> calls[] = {
        {"PrintString", &DrvFR::PrintString}, {"sale", &DrvFR::sale}, {"CloseCheck", &DrvFR::CloseCheck},
        {"CashInCome", &DrvFR::CashInCome},   {"PrintReportWithCleaning", &DrvFR::PrintReportWithCleaning},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ((fr_.*call)(), DrvFR::not_connected) << name;
    fr_.connect();
    // After a connect then disconnect, calls answer not_connected again, and none of the refused
    // calls printed anything.
    fr_.disconnect();
    EXPECT_EQ(fr_.PrintString(), DrvFR::not_connected);
    EXPECT_TRUE(journal(model()).isEmpty());
}

TEST_F(ShtrihDriver, ANonFiscalSlipEndsWithItsCutAndTheDrawerOpens)
{
    fr_.connect();
    for (const QString& line : {QString("Дата: 15.12.2026 09:30"), QString("Товар")}) {
        fr_.StringForPrinting = line;
        fr_.PrintString();
    }
    fr_.StringForPrinting = "ИТОГ: 250";
    // The wide line is printed with a space after each character, as the last check shows.
    fr_.PrintWideString();
    fr_.StringQuantity = 6;
    EXPECT_EQ(fr_.FeedDocument(), 0);
    // A slip stays open as a document until it is cut; the cut closes it without using a receipt
    // number.
    EXPECT_EQ(model().open_document(), FiscalDocKind::slip);
    fr_.CutType = true;
    EXPECT_EQ(fr_.CutCheck(), 0);
    EXPECT_EQ(fr_.OpenDrawer(), 0);
    // Drawer openings are counted on the driver, not on the model.
    EXPECT_EQ(fr_.drawer_openings(), 1);
    EXPECT_EQ(model().open_document(), FiscalDocKind::none);
    EXPECT_EQ(model().receipt_number(), 0) << "a slip registers nothing";
    const QStringList slip = journal_blocks(model()).last();
    EXPECT_EQ(slip.mid(1, 3), (QStringList{"Дата: 15.12.2026 09:30", "Товар", "И Т О Г :   2 5 0"}));
}

}  // namespace


namespace {

TEST_F(ShtrihDriver, ARestartFindsTheDeviceAsItWasLeft)
{
    ASSERT_EQ(print_shtrih_receipt(fr_, {"sale", 1000, 1000, 0, {}}), 0);
    fr_.connect();
    fr_.StringForPrinting = "Чек";
    fr_.Price = 300;
    ASSERT_EQ(fr_.sale(), 0);  // the program stops here, the receipt still open

    // A second model with the same id reads back the state left by the first: the open shift,
    // counters and the open receipt with its total of 300 → 30000.
    FiscalDeviceModel restarted("shtrih", "ШТРИХ-LIGHT-ФР-К");
    EXPECT_TRUE(restarted.shift_open());
    EXPECT_EQ(restarted.receipt_number(), 1);
    EXPECT_EQ(restarted.drawer(), 100000);
    EXPECT_EQ(restarted.shift_sales(), 100000);
    EXPECT_EQ(restarted.open_document(), FiscalDocKind::sale);
    EXPECT_EQ(restarted.document_total(), 30000);

    // The driver talks to the restarted model.
    DrvFR fr(restarted);
    fr.connect();
    fr.GetShortECRStatus();
    EXPECT_EQ(fr.ECRMode(), DrvFR::mode_document_open);
    EXPECT_EQ(fr.CancelCheck(), 0);
    // 25 hours after start_ the shift is over the limit, so the shift's start time was kept across
    // the restart.
    set_fixed_time(start_.addSecs(25 * 3600));
    fr.GetShortECRStatus();
    EXPECT_EQ(fr.ECRMode(), DrvFR::mode_shift_over_24h) << "the shift keeps its start";
}

}  // namespace
