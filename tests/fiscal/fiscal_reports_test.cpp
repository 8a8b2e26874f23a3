// Deposits, withdrawals and the X and Z reports on the selected registrar.
#include "../devices/fiscal_device_fixture.h"

#include "data/workplace_config.h"
#include "fiscal/fiscal_operations.h"

// The config is reset in both SetUp and TearDown so that use_FR and any other setting never leaks
// between tests. Each test chooses its device with use_kind.
class FiscalReports : public FiscalDeviceTest {
protected:
    void SetUp() override
    {
        FiscalDeviceTest::SetUp();
        workplace_config = WorkplaceConfig{};
        workplace_config.use_FR = 1;
    }
    void TearDown() override
    {
        workplace_config = WorkplaceConfig{};
        FiscalDeviceTest::TearDown();
    }
    void use_kind(int kind)
    {
        // The devices are reset before each selection, so every kind starts from the same device
        // state.
        reset_devices();
        (void)select_fiscal_kind(kind);
    }
    static FiscalDeviceModel& model(int kind) { return model_of(kind); }
};

// FR_money takes whole amounts, and the drawer counts hundredths. Depositing 5000 gives 500000.
// Withdrawing 6000 is refused with the device's own text and leaves the drawer unchanged.
// Withdrawing 2000 leaves 300000 and records 200000 as the shift's cash out.
TEST_F(FiscalReports, CashInAndOutOnBothDevices)
{
    struct Case {
        int kind;
        QString refusal;
    };
    for (const Case& c : {Case{0, "Ошибка при изъятии денег... Не хватает наличности в кассе"},
                          Case{2, "Ошибка при изъятии денег... Недостаточно наличности в кассе"}}) {
        SCOPED_TRACE(c.kind);
        use_kind(c.kind);
        fiscal_answer a = FR_money("in", 5000);
        EXPECT_TRUE(a.ok());
        EXPECT_TRUE(a.shown.isEmpty());
        EXPECT_EQ(model(c.kind).drawer(), 500000);
        a = FR_money("out", 6000);
        EXPECT_EQ(a.answer, "false");
        EXPECT_EQ(a.shown, QStringList{c.refusal});
        EXPECT_EQ(model(c.kind).drawer(), 500000);
        EXPECT_TRUE(FR_money("out", 2000).ok());
        EXPECT_EQ(model(c.kind).drawer(), 300000);
        EXPECT_EQ(model(c.kind).shift_cash_out(), 200000);
        EXPECT_TRUE(fiscal_test::journal(model(c.kind)).contains("Внесение денег в кассу"));
    }
}

// With the link down, kind 0 shows its error code and text, while kind 2 answers "false" without a
// message. Kinds 1, 4, 100 and 7 refuse silently, and kind -1 shows that no device is chosen.
TEST_F(FiscalReports, CashOperationsRefusedWhereTheDeviceCannotTakeThem)
{
    use_kind(0);
    set_fault("no_link");
    fiscal_answer a = FR_money("in", 100);
    EXPECT_EQ(a.answer, "false");
    EXPECT_EQ(a.shown, QStringList{"ФР: -1 Нет связи"});

    use_kind(2);
    a = FR_money("in", 100);
    EXPECT_EQ(a.answer, "false");
    EXPECT_TRUE(a.shown.isEmpty()) << "the ATOL refusal is silent";
    // Clears the fault so the kinds below are refused for their own reason, not for the lost link.
    set_fault("no_link", false);

    for (int kind : {1, 4, 100, 7}) {
        use_kind(kind);
        a = FR_money("in", 100);
        EXPECT_EQ(a.answer, "false") << kind;
        EXPECT_TRUE(a.shown.isEmpty()) << kind;
    }
    use_kind(-1);
    EXPECT_EQ(FR_money("in", 100).shown, QStringList{"Не выбран Фискальный принтер для работы!"});
}

// The cash-in opens the shift that the reports need. X prints its report and leaves the shift
// open. Z prints its report, closes the shift and moves z_number from 0 to 1.
TEST_F(FiscalReports, XLeavesTheShiftOpenAndZClosesIt)
{
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        use_kind(kind);
        ASSERT_TRUE(FR_money("in", 1000).ok());
        ASSERT_TRUE(model(kind).shift_open());
        EXPECT_EQ(run_report("x_rep"), "ok");
        EXPECT_TRUE(model(kind).shift_open());
        EXPECT_TRUE(fiscal_test::journal(model(kind)).contains("ОТЧЁТ БЕЗ ГАШЕНИЯ"));
        EXPECT_EQ(run_report("z_rep"), "ok");
        EXPECT_FALSE(model(kind).shift_open());
        EXPECT_EQ(model(kind).z_number(), 1);
        EXPECT_TRUE(fiscal_test::journal(model(kind)).contains("ОТЧЁТ С ГАШЕНИЕМ"));
    }
}

// With no deposit the shift on kind 2 is still closed. Both reports answer "ok" but print nothing,
// and z_number stays 0.
TEST_F(FiscalReports, AtolReportsOnAClosedShiftPrintNothing)
{
    use_kind(2);
    EXPECT_EQ(run_report("x_rep"), "ok");
    EXPECT_EQ(run_report("z_rep"), "ok");
    EXPECT_EQ(model(2).z_number(), 0);
    EXPECT_FALSE(fiscal_test::journal(model(2)).contains("ОТЧЁТ"));
}

TEST_F(FiscalReports, ReportsStopAtADeviceThatIsNotReady)
{
    use_kind(0);
    ASSERT_TRUE(FR_money("in", 1000).ok());
    // The shift is opened before the fault, so a failed Z visibly leaves it open.
    set_fault("no_link");
    EXPECT_EQ(run_report("x_rep"), "-1 Нет связи");
    EXPECT_EQ(run_report("z_rep"), "-1 Нет связи");
    EXPECT_TRUE(model(0).shift_open());

    // Kind 2 reports the lost link in its own wording.
    use_kind(2);
    EXPECT_EQ(run_report("z_rep"), "Ошибка при подключеннии FR Нет связи");
}

// Kinds 4 and 100 answer an empty string to both reports. On kind 0, a report name other than
// x_rep or z_rep also answers empty.
TEST_F(FiscalReports, KindsWithoutReportsAnswerNothing)
{
    for (int kind : {4, 100}) {
        use_kind(kind);
        EXPECT_EQ(run_report("x_rep"), "") << kind;
        EXPECT_EQ(run_report("z_rep"), "") << kind;
    }
    use_kind(0);
    EXPECT_EQ(run_report("total"), "");
    EXPECT_EQ(run_report("akt"), "");
}
