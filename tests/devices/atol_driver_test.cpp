/*
 * These tests drive the FprnM45 driver against its simulated device model: receipts, part
 * payments, mode and password rules, X and Z reports, cash in and out, injected faults, and how
 * driver objects are made by name. The fixture's helpers repeat the call sequences the print
 * module uses. enter_mode enables the device and sets a mode, status_check cancels a receipt left
 * open, and report picks the mode and password a report type needs. Results are read from the
 * model's drawer and counters and from the journal file split into document blocks. Faults are
 * switched on and off through local settings with set_fault.
 */
#include "devices/fiscal_device_fixture.h"

namespace {

class AtolDriver : public FiscalDeviceTest {
protected:
    // This is the simulated device behind the driver, whose drawer, counters and journal the
    // assertions read.
    FiscalDeviceModel& model() { return fr_.model(); }
    // Enables the device before SetMode and returns SetMode's code, so a wrong mode or password
    // shows up as the return value.
    int enter_mode(int mode, const QString& password)
    {
        fr_.set_DeviceEnabled(true);
        fr_.Password = password;
        fr_.Mode = mode;
        return fr_.SetMode();
    }
    // The status check of the print module: a receipt left open is cancelled.
    int status_check()
    {
        // If enabling the device or reading its status fails, the driver's result code is returned
        // at once.
        if (fr_.set_DeviceEnabled(true) != 0 || fr_.GetStatus() != 0)
            return fr_.ResultCode();
        // A nonzero CheckState means a document is open. Cancelling it needs the registration
        // mode, so that mode is entered with the admin password first.
        if (fr_.CheckState() != 0 && (enter_mode(FprnM45::mode_registration, FprnM45::admin_password) != 0 || fr_.CancelCheck() != 0))
            return fr_.ResultCode();
        fr_.set_DeviceEnabled(false);
        return 0;
    }
    int report(int type)
    {
        // A Z report takes the Z mode with the admin password. Any other type takes the X mode
        // with the X report password.
        const bool z = type == FprnM45::report_z;
        if (enter_mode(z ? FprnM45::mode_z_reports : FprnM45::mode_x_reports,
                       z ? FprnM45::admin_password : FprnM45::x_report_password) != 0)
            return fr_.ResultCode();
        fr_.ReportType = type;
        return fr_.Report();
    }
    FprnM45 fr_;
};

TEST_F(AtolDriver, ReceiptLandsInTheJournalWithItsTotalsAndPayment)
{
    const struct {
        const char* what;
        AtolReceipt receipt;
        QStringList payment;
        qint64 drawer;
    } cases[] = {
        {"cash with change", {false, 1000, 1500, 0, {"1) Плов"}},
         {fiscal_roll_line("ИТОГ", "=1000.00"), fiscal_roll_line("НАЛИЧНЫМИ", "=1500.00"), fiscal_roll_line("СДАЧА", "=500.00")},
         100000},
        {"card", {false, 1000, 1000, 1, {}}, {fiscal_roll_line("ИТОГ", "=1000.00"), fiscal_roll_line("КАРТОЙ", "=1000.00")}, 0},
        {"amounts divided by 100", {false, 15.0, 15.0, 0, {}},
         {fiscal_roll_line("ИТОГ", "=15.00"), fiscal_roll_line("НАЛИЧНЫМИ", "=15.00")}, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Receipts run one after another on the same device, so the drawer is measured per case.
        // The drawer counts hundredths: paying 1500 for 1000 and giving 500 change adds 100000.
        const qint64 drawer_before = model().drawer();
        ASSERT_EQ(print_atol_receipt(fr_, c.receipt), 0) << fr_.ResultDescription().toStdString();
        EXPECT_EQ(fr_.CheckState(), FprnM45::check_closed);
        EXPECT_EQ(model().drawer() - drawer_before, c.drawer);
        // The last journal block is the receipt just closed. The payment lines must follow one
        // another, starting where the first of them is found.
        const QStringList block = journal_blocks(model()).last();
        const qsizetype at = block.indexOf(c.payment.first());
        ASSERT_GE(at, 0);
        EXPECT_EQ(block.mid(at, c.payment.size()), c.payment);
        // The entries after the block's first one are the two header lines print_atol_receipt
        // prints, then the document kind.
        EXPECT_EQ(block.mid(1, 3), (QStringList{"СФОРМИРОВАНО QUORELPOS", "Чек №17 15.12.2026 09:30", "ПРОДАЖА"}));
        for (const QString& line : c.receipt.lines)
            EXPECT_TRUE(block.contains(line)) << line.toStdString();
    }
    EXPECT_TRUE(fr_.SessionOpened());
    // Three receipts bring the number to 3, and sales add up to 1000 + 1000 + 15 = 2015.00, held
    // as 201500 hundredths.
    EXPECT_EQ(model().receipt_number(), 3);
    EXPECT_EQ(model().shift_sales(), 201500);
}

TEST_F(AtolDriver, DeliveryPaysInPartsAndCloseCheckPaysTheRest)
{
    ASSERT_EQ(enter_mode(FprnM45::mode_registration, FprnM45::admin_password), 0);
    fr_.Name = "Чек";
    fr_.Price = 1000;
    fr_.quantity = 1;  // the same property as Quantity
    EXPECT_EQ(fr_.Quantity, 1);
    ASSERT_EQ(fr_.Registration(), 0);
    EXPECT_EQ(fr_.CheckState(), FprnM45::check_sale);
    fr_.Summ = 400;
    fr_.TypeClose = 1;
    // TypeClose 1 pays 400 of the 1000 total by card.
    EXPECT_EQ(fr_.Delivery(), 0);
    EXPECT_EQ(fr_.CheckState(), FprnM45::check_sale) << "600 still due";
    fr_.Summ = 0;
    // A zero sum is refused as wrong parameters rather than taken as a payment.
    EXPECT_EQ(fr_.Delivery(), FprnM45::wrong_parameters);
    fr_.TypeClose = 0;
    // TypeClose 0 pays the remaining 600 in cash. The drawer therefore holds 60000 hundredths, and
    // the card part never enters it.
    EXPECT_EQ(fr_.CloseCheck(), 0);
    EXPECT_EQ(fr_.CheckState(), FprnM45::check_closed);
    EXPECT_EQ(model().drawer(), 60000);
    EXPECT_TRUE(journal_blocks(model()).last().contains(fiscal_roll_line("КАРТОЙ", "=400.00")));
}

TEST_F(AtolDriver, ModesNeedTheirPasswordAndOperationsNeedTheirMode)
{
    const struct {
        int mode;
        QString password;
        int code;
    } cases[] = {
        {FprnM45::mode_registration, FprnM45::admin_password, 0},
        {FprnM45::mode_registration, FprnM45::x_report_password, FprnM45::wrong_password},
        {FprnM45::mode_x_reports, FprnM45::x_report_password, 0},
        {FprnM45::mode_x_reports, FprnM45::admin_password, 0},
        {FprnM45::mode_z_reports, FprnM45::x_report_password, FprnM45::wrong_password},
        {FprnM45::mode_z_reports, "", FprnM45::wrong_password},
        {7, FprnM45::admin_password, FprnM45::wrong_mode},
    };
    // The admin password opens registration and X reports, while the X report password opens only
    // X reports. An empty password fails for Z, and the unknown mode 7 gets wrong_mode.
    for (const auto& c : cases)
        EXPECT_EQ(enter_mode(c.mode, c.password), c.code) << c.mode << " " << c.password.toStdString();

    // In the X mode, neither a sale registration nor a Z report is allowed, and an unknown report
    // type 5 has its own code.
    ASSERT_EQ(enter_mode(FprnM45::mode_x_reports, FprnM45::admin_password), 0);
    fr_.Price = 10;
    EXPECT_EQ(fr_.Registration(), FprnM45::wrong_mode);
    fr_.ReportType = FprnM45::report_z;
    EXPECT_EQ(fr_.Report(), FprnM45::wrong_mode) << "a Z needs the Z mode";
    fr_.ReportType = 5;
    EXPECT_EQ(fr_.Report(), FprnM45::wrong_report_type);
    // Once the device is disabled, PrintString is refused with not_enabled, and ResultDescription
    // holds the matching text.
    fr_.set_DeviceEnabled(false);
    EXPECT_EQ(fr_.PrintString(), FprnM45::not_enabled);
    EXPECT_EQ(fr_.ResultDescription(), "Устройство не включено");
}

TEST_F(AtolDriver, ReportsFollowTheSessionAndZClosesIt)
{
    fr_.set_DeviceEnabled(true);
    EXPECT_FALSE(fr_.SessionOpened());
    // A Z report with no session open fails with shift_closed.
    EXPECT_EQ(report(FprnM45::report_z), FprnM45::shift_closed);

    // The first receipt opens the session. The 200 return is counted apart from sales, as 20000
    // hundredths.
    ASSERT_EQ(print_atol_receipt(fr_, {false, 700, 700, 0, {}}), 0);
    ASSERT_EQ(print_atol_receipt(fr_, {true, 200, 200, 0, {}}), 0);
    EXPECT_TRUE(fr_.SessionOpened());
    EXPECT_EQ(model().shift_returns(), 20000);

    // An X report prints the totals, returns included, and leaves the session open.
    EXPECT_EQ(report(FprnM45::report_x), 0);
    EXPECT_TRUE(fr_.SessionOpened());
    EXPECT_TRUE(journal_blocks(model()).last().contains(fiscal_roll_line("ВОЗВРАТЫ", "=200.00")));

    // The Z report closes the session, is numbered 1, zeroes shift sales and prints its number in
    // four digits.
    EXPECT_EQ(report(FprnM45::report_z), 0);
    EXPECT_FALSE(fr_.SessionOpened());
    EXPECT_EQ(model().z_number(), 1);
    EXPECT_EQ(model().shift_sales(), 0);
    EXPECT_TRUE(journal_blocks(model()).last().contains(fiscal_roll_line("ГАШЕНИЕ №", "0001")));
}

TEST_F(AtolDriver, TheStatusCheckCancelsAReceiptLeftOpen)
{
    // The open_document fault makes the device start with a sale receipt already open.
    set_fault("open_document");
    fr_.set_DeviceEnabled(true);
    EXPECT_EQ(fr_.CheckState(), FprnM45::check_sale);
    EXPECT_EQ(fr_.CancelCheck(), FprnM45::wrong_mode) << "cancelling needs the registration mode";
    // status_check enters the registration mode itself and cancels the receipt. The cancel prints
    // a cancellation line and uses up no receipt number.
    EXPECT_EQ(status_check(), 0);
    EXPECT_EQ(fr_.CheckState(), FprnM45::check_closed);
    EXPECT_TRUE(journal(model()).contains("ЧЕК АННУЛИРОВАН"));
    EXPECT_EQ(model().receipt_number(), 0);
    EXPECT_EQ(print_atol_receipt(fr_, {false, 100, 100, 0, {}}), 0);
}

TEST_F(AtolDriver, CashInAndOutAsTheProgramCallsThem)
{
    const struct {
        bool in;
        double summ;
        int code;
        qint64 drawer;
    } steps[] = {{true, 300, 0, 30000}, {false, 301, FprnM45::not_enough_cash, 30000}, {false, 300, 0, 0}};
    // All steps share one drawer: 300 in gives 30000 hundredths, 301 out exceeds it and is refused
    // with the drawer unchanged, and 300 out empties it.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.summ);
        fr_.set_DeviceEnabled(true);
        fr_.Password = FprnM45::admin_password;
        fr_.Mode = FprnM45::mode_registration;
        // connect must succeed with the registration mode and admin password set just before it.
        ASSERT_EQ(fr_.connect(), 0);
        fr_.Caption = "Внесение денег в кассу";
        fr_.PrintString();
        fr_.Summ = s.summ;
        EXPECT_EQ(s.in ? fr_.CashInCome() : fr_.CashOutCome(), s.code);
        EXPECT_EQ(model().drawer(), s.drawer);
        fr_.set_DeviceEnabled(false);
    }
    // Only the successful steps count toward the shift, 300 each way. The refused 301 adds
    // nothing.
    EXPECT_EQ(model().shift_cash_in(), 30000);
    EXPECT_EQ(model().shift_cash_out(), 30000);
}

TEST_F(AtolDriver, FaultsSeenThroughTheDriver)
{
    set_fault("no_link");
    // With no_link on, enabling fails and the device stays disabled.
    EXPECT_EQ(fr_.set_DeviceEnabled(true), FprnM45::no_link);
    EXPECT_FALSE(fr_.DeviceEnabled());
    set_fault("no_link", false);

    // Paper out: the print stops, the device refuses until paper is in, then goes on by itself.
    ASSERT_EQ(enter_mode(FprnM45::mode_registration, FprnM45::admin_password), 0);
    fr_.Name = "Чек";
    fr_.Price = 100;
    ASSERT_EQ(fr_.Registration(), 0);
    set_fault("paper_out");
    fr_.GetStatus();
    fr_.Caption = "1) Чай";
    // With paper out, printing fails and the payment reports the print as interrupted. Once the
    // fault is cleared and the status reads clean, the same Delivery completes, and the line
    // appears in the receipt.
    EXPECT_EQ(fr_.PrintString(), FprnM45::paper_out);
    fr_.Summ = 100;
    EXPECT_EQ(fr_.Delivery(), FprnM45::print_interrupted);
    set_fault("paper_out", false);
    EXPECT_EQ(fr_.GetStatus(), 0);
    EXPECT_EQ(fr_.Delivery(), 0);
    EXPECT_TRUE(journal_blocks(model()).last().contains("1) Чай"));

    set_fault("close_refused");
    fr_.GetStatus();
    ASSERT_EQ(fr_.Registration(), 0);
    // close_refused makes the payment fail while the receipt stays open, and the receipt can still
    // be cancelled.
    EXPECT_EQ(fr_.Delivery(), FprnM45::close_refused);
    EXPECT_EQ(fr_.CheckState(), FprnM45::check_sale);
    EXPECT_EQ(fr_.CancelCheck(), 0);
    set_fault("close_refused", false);

    set_fault("cutter_fault");
    fr_.GetStatus();
    // The cutter fault refuses the partial cut. Once it is cleared and the status is read again, a
    // full cut succeeds.
    EXPECT_EQ(fr_.PartialCut(), FprnM45::cutter_fault);
    set_fault("cutter_fault", false);
    fr_.GetStatus();
    EXPECT_EQ(fr_.FullCut(), 0);

    set_fault("shift_over_24h");
    fr_.GetStatus();
    // With the shift over 24 hours, sales are refused, but a Z report still closes the session.
    EXPECT_EQ(fr_.Registration(), FprnM45::shift_over_24h);
    EXPECT_EQ(report(FprnM45::report_z), 0) << "the Z is still allowed";
    EXPECT_FALSE(fr_.SessionOpened());

    set_fault("no_driver");
    // With no driver installed, creating one by name gives no object and a nonempty error.
    const MadeDriver made = create_fiscal_driver("AddIn.FprnM45");
    EXPECT_EQ(made.driver, nullptr);
    EXPECT_FALSE(made.error.isEmpty());
}

}  // namespace

namespace {

TEST_F(AtolDriver, TheProgramsDriverObjectsAreMadeOnceByName)
{
    // No driver object exists until make_fiscal_driver is called with its name. Repeated calls
    // keep the first object, and an unknown name returns an error string.
    EXPECT_EQ(atol_driver(), nullptr);
    EXPECT_EQ(make_fiscal_driver("AddIn.FprnM45"), QString());
    FprnM45* made = atol_driver();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(make_fiscal_driver("AddIn.FprnM45"), QString());
    EXPECT_EQ(atol_driver(), made) << "one object for the whole run";
    EXPECT_EQ(make_fiscal_driver("AddIn.DrvFR"), QString());
    ASSERT_NE(shtrih_driver(), nullptr);
    EXPECT_EQ(shtrih_driver()->name(), "AddIn.DrvFR");
    EXPECT_EQ(make_fiscal_driver("AddIn.Other"), ": Неизвестный драйвер AddIn.Other");

    // The settings window's test payment uses an object of its own on the same registrar.
    set_fault("no_driver");
    // The test driver is a separate object. With no_driver on, it is not made and the error text
    // is returned.
    EXPECT_EQ(make_atol_test_driver(), ": Не удалось создать объект AddIn.FprnM45: драйвер не установлен");
    EXPECT_EQ(atol_test_driver(), nullptr);
    set_fault("no_driver", false);
    ASSERT_EQ(make_atol_test_driver(), QString());
    FprnM45& test = *atol_test_driver();
    EXPECT_NE(&test, made);
    // Both objects share one model, so the test receipt shows in the same counters and journal.
    EXPECT_EQ(&test.model(), &made->model());

    // Its single registration, as the "Оплата" button sends it: sum 1, quantity 1, cash.
    test.set_DeviceEnabled(true);
    test.Mode = FprnM45::mode_registration;
    test.Password = FprnM45::admin_password;
    ASSERT_EQ(test.SetMode(), 0);
    // A price of 1/100 is one hundredth, so shift sales and the drawer each rise by exactly 1.
    test.Price = 1 / 100.0;
    test.Quantity = 1;
    test.Department = 1;
    test.Name = "Тест";
    ASSERT_EQ(test.Registration(), 0);
    test.TypeClose = 0;
    EXPECT_EQ(test.CloseCheck(), 0);
    EXPECT_EQ(model().shift_sales(), 1);
    EXPECT_EQ(model().drawer(), 1);
    EXPECT_TRUE(journal_blocks(model()).last().contains(fiscal_roll_line("ИТОГ", "=0.01")));

    // ShowProperties puts the session state, the last receipt number and the fiscal_device
    // settings group into ResultDescription.
    EXPECT_EQ(test.ShowProperties(), 0);
    EXPECT_TRUE(test.ResultDescription().contains("смена открыта с 15.12.2026 09:30, последний чек №0001"))
        << test.ResultDescription().toStdString();
    EXPECT_TRUE(test.ResultDescription().contains("группа fiscal_device"));
}

}  // namespace
