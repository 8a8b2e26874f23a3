// Kitchen tickets on ESC/POS printers named by the back office: faults of one printer leave its
// lines to print next time and do not stop the others.
#include "print_fixture.h"

#include "support/escpos_model_fixture.h"

#include "core/program_log.h"
#include "print/escpos_printer.h"

// Fixture that points printer 1 (Кухня) at one ESC/POS printer model and printer 2 (Бар) at
// another, so each division's lines go to their own model instead of the "pdf:" folders the base
// fixture sets.
class EscposKitchen : public PrintTest {
public:
    void SetUp() override
    {
        PrintTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The stall fault's expected text reads "нет ответа за 0.3 с", which matches this setting
        // of 300.
        ASSERT_TRUE(set_local_setting(escpos::timeout_setting, "300"));
        ASSERT_EQ(exec("UPDATE s_printers SET sysname=? WHERE id=1", {kitchen_.printer_name()}), "");
        // The bar model is addressed at 58 mm paper; the kitchen one keeps the default width.
        ASSERT_EQ(exec("UPDATE s_printers SET sysname=? WHERE id=2", {bar_.printer_name(58)}), "");
    }

    // This must stay declared before the two runners: members are built in declaration order, and
    // the runners take their folders from it.
    QTemporaryDir printers_;
    EscposModelRunner kitchen_{printers_.filePath("kitchen")};
    EscposModelRunner bar_{printers_.filePath("bar")};
};

TEST_P(EscposKitchen, AFaultGivesItsTextOnceKeepsTheLinesAndTheNextTryPrints)
{
    const QString stop = "Произошла ошибка при печати подзаказника\\отказника, предупредите повара! ";
    const QString name = kitchen_.printer_name();
    struct Fault {
        const char* what;
        std::function<void(bool)> set;
        QString text;
    };
    const Fault faults[] = {
        {"refused", [&](bool on) { kitchen_.set_refuse(on); }, "Нет связи с принтером \"" + name + "\": соединение отклонено"},
        {"stall", [&](bool on) { kitchen_.set_stall(on); }, "Нет связи с принтером \"" + name + "\": нет ответа за 0.3 с"},
        {"paper out", [&](bool on) { kitchen_.set_paper_out(on); }, "Принтер \"" + name + "\": нет бумаги"},
        {"cover open", [&](bool on) { kitchen_.set_cover_open(on); }, "Принтер \"" + name + "\": открыта крышка"},
    };
    // Running totals, because each model's documents pile up over the loop and are never cleared.
    qsizetype kitchen_tickets = 0, bar_tickets = 0;
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // Every line is unmarked again, so each fault starts from a whole new order with both
        // divisions to print.
        ASSERT_EQ(exec("UPDATE t_order SET printed=0 WHERE orderid=?", {order_id}), "");
        // With the log emptied, the check below proves that the fault's text was logged exactly
        // once.
        ProgramLog::instance().clear();
        f.set(true);
        EXPECT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), stop + f.text);
        EXPECT_EQ(db_test::log_lines_starting(stop), QStringList{stop + f.text});
        // The bar's printer is another: its ticket printed and its lines are done.
        EXPECT_EQ(bar_.documents().size(), ++bar_tickets);
        EXPECT_EQ(printed_mark(mors_), 1);
        EXPECT_EQ(printed_mark(compote_), 1);
        // During the fault nothing reaches the kitchen model, and its three lines stay at 0.
        EXPECT_EQ(kitchen_.documents().size(), kitchen_tickets);
        for (int line : {borsch_, pilaf_, soup_})
            EXPECT_EQ(printed_mark(line), 0) << line;

        f.set(false);
        // The second call finds only the kitchen lines still at 0, so only the kitchen model gets
        // a new document.
        EXPECT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");
        EXPECT_EQ(kitchen_.documents().size(), ++kitchen_tickets);
        EXPECT_EQ(bar_.documents().size(), bar_tickets) << "the bar's lines are not printed twice";
        for (int line : {borsch_, pilaf_, soup_})
            EXPECT_EQ(printed_mark(line), 1) << line;
    }
    // A faulting printer's lines wait for the next try; they are not handed to the "sub" fall-back
    // the way an unknown printer's lines are.
    EXPECT_TRUE(files("sub").isEmpty()) << "no ticket went to the fall-back printer";
}

// The back office names network printers only: a device path is not this machine's printer to it.
TEST_P(EscposKitchen, ADevicePathFromTheBackOfficeIsNotInstalled)
{
    ASSERT_EQ(exec("UPDATE s_printers SET sysname='escpos:/dev/usb/lp0' WHERE id=1"), "");
    // The call still succeeds because the fall-back "sub" printer takes the kitchen's lines, as
    // the PDF check below shows.
    ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");
    EXPECT_EQ(db_test::log_lines_starting("Принтер: \"escpos:"),
              QStringList{"Принтер: \"escpos:/dev/usb/lp0\" не найден в системе!"});
    EXPECT_TRUE(pdf_text::squeezed(pdf_text::of_file(files("sub").value(0))).contains("1 Борщ 2"));
    EXPECT_EQ(kitchen_.documents().size(), 0);
    EXPECT_EQ(bar_.documents().size(), 1);
}

// Every test runs once on SQLite and once on MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, EscposKitchen, ::testing::Values("sqlite", "mysql"), EngineName());
