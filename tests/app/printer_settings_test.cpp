// The printer rows of the local settings window: the bill printers as CUPS queues or typed names,
// and "Тест печати", which prints a test slip to the printer of its row without holding the window.
#include "app/local_settings_window.h"
#include "core/app_state.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "print/print_target.h"
#include "support/pdf_text.h"
#include "support/private_cupsd.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Gives each test empty local settings, settings password "1", the reports folder linked into a
// temporary program folder, a fixed workplace name and a default WorkplaceConfig.
class PrinterSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_env::clear_local_settings();
        set_local_setting("settings_pwd", "1");
        // The shipped templates are linked, not copied. If the link fails, the ASSERT ends the
        // test before anything runs on a folder without them.
        ASSERT_TRUE(QFile::link(QStringLiteral(QUOREL_REPORTS_DIR), dir_.file(QStringLiteral("reports"))));
        // The slip prints this name, and the PDF check looks for it as "Рабочее место: Касса 1".
        app_state.workplace_name = QStringLiteral("Касса 1");
        // The config is global, so it is reset here; a value one test sets, such as paper_58,
        // cannot reach the next test.
        workplace_config = WorkplaceConfig{};
    }
    // Stored printer names are cleared again after each test, so they do not stay for later
    // suites.
    void TearDown() override { test_env::clear_local_settings(); }

    static QComboBox* printer(TFM_LOCAL_SETTINGS& s, const char* key) { return s.findChild<QComboBox*>(key); }
    // A button's name is "btn_test_print_" plus the key of its combo, for example
    // btn_test_print_default_printer.
    static QPushButton* test_button(TFM_LOCAL_SETTINGS& s, const char* key)
    {
        return s.findChild<QPushButton*>(QStringLiteral("btn_test_print_") + QLatin1String(key));
    }
    // Clicks "Тест печати" of the row and waits for the message with the result.
    QString test_print(TFM_LOCAL_SETTINGS& s, const char* key)
    {
        // The messages are counted first, so the wait ends on a new message and not on the result
        // of an earlier print.
        const qsizetype before = prompts_.messages().size();
        test_button(s, key)->click();
        // Waits up to 30 s and processes events meanwhile, because the print runs without holding
        // the window. On a timeout the EXPECT fails and an empty string is returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompts_.messages().size() > before; }, 30000));
        return prompts_.messages().size() > before ? prompts_.messages().last() : QString();
    }

    test_env::ProgramDir dir_;
    ScriptedPrompts prompts_;
};

// A stored name fills its combo. Typed names are trimmed when saved, written both to local
// settings and to workplace_config at once, and read back by a new window.
TEST_F(PrinterSettings, TypedPrinterNamesAreSavedAndTakeEffectAtOnce)
{
    set_local_setting("default_printer", "escpos:10.0.0.5");
    TFM_LOCAL_SETTINGS settings;
    EXPECT_EQ(printer(settings, "default_printer")->currentText(), "escpos:10.0.0.5");
    EXPECT_EQ(printer(settings, "default_printer_final")->currentText(), "");
    // The spaces around the name show that saving trims it.
    printer(settings, "default_printer")->setCurrentText(" escpos:192.168.1.50:9100?width=58 ");
    printer(settings, "default_printer_final")->setCurrentText("pdf:printed/bills");
    printer(settings, "default_printer_sub")->setCurrentText("");
    settings.findChild<QPushButton*>("btn_save")->click();

    EXPECT_EQ(get_local_setting("default_printer"), "escpos:192.168.1.50:9100?width=58");
    EXPECT_EQ(get_local_setting("default_printer_final"), "pdf:printed/bills");
    EXPECT_EQ(get_local_setting("default_printer_sub"), "");
    EXPECT_EQ(workplace_config.default_printer, "escpos:192.168.1.50:9100?width=58");
    EXPECT_EQ(workplace_config.default_printer_final, "pdf:printed/bills");
    EXPECT_EQ(workplace_config.default_printer_sub, "");
    // A second window built after the save loads the stored value.
    TFM_LOCAL_SETTINGS reopened;
    EXPECT_EQ(printer(reopened, "default_printer_final")->currentText(), "pdf:printed/bills");
}

// The test button prints to the name typed in the combo without saving it. The click returns
// before the slip is printed, the other row's button is disabled while the print runs, and a
// status label names the target.
TEST_F(PrinterSettings, TestSlipPrintsToTheTypedPrinterWhileTheWindowGoesOn)
{
    workplace_config.paper_58 = true;  // the narrow slip: every line still printed
    TFM_LOCAL_SETTINGS settings;
    // Not saved: the printer is tried as typed.
    printer(settings, "default_printer_final")->setCurrentText("pdf:printed/test");
    test_button(settings, "default_printer_final")->click();
    // The click came back before the slip was printed: the window was not held.
    EXPECT_TRUE(prompts_.messages().isEmpty());
    // Disabled during the print, and enabled again once the result message has arrived.
    EXPECT_FALSE(test_button(settings, "default_printer")->isEnabled());
    EXPECT_TRUE(settings.findChild<QLabel*>("print_test_status")->text().startsWith("Печать тестовой страницы: pdf:printed/test"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts_.messages().isEmpty(); }, 30000));

    EXPECT_EQ(prompts_.messages(), QStringList{"Тестовая страница отправлена на принтер \"pdf:printed/test\"."});
    EXPECT_TRUE(test_button(settings, "default_printer")->isEnabled());
    // The pdf: target writes into printed/test under the program folder, and exactly one file must
    // appear there.
    const QStringList files = pdf_text::pdf_files(dir_.file("printed/test"));
    ASSERT_EQ(files.size(), 1);
    const QString text = pdf_text::squeezed(pdf_text::of_file(files[0]));
    // Phrases in Russian, Kazakh letters and digits are each looked for, so text in each of these
    // reached the PDF.
    for (const char* s : {"Тест печати", "Рабочее место: Касса 1", "Принтер: pdf:printed/test", "Дата: ",
                          "Съешь же ещё этих мягких", "Қазақ тілі: ә ғ қ ң ө ұ ү һ і", "4870000000012"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << " not in\n" << text.toStdString();
    // The typed printer was only tried: the stored setting stays empty.
    EXPECT_EQ(get_local_setting("default_printer_final"), "");
}

// Each failing printer name gives its own message, shown both as a prompt and on the status label.
TEST_F(PrinterSettings, FailedTestSlipShowsThePrinterFailure)
{
    struct Case {
        const char* printer;
        const char* shown;
    };
    QList<Case> cases = {
        {"nosuch_printer", "Принтер: \"nosuch_printer\" не найден в системе!"},
        {"pdf:../outside", "Папка принтера задана неверно: \"pdf:../outside\""},
    };
    // An empty name fails only when the system has no default printer, so that case is added only
    // then.
    if (print_target::system_default_printer().isEmpty())
        cases.append(Case{"", "Принтер не выбран, и в системе нет принтера по умолчанию!"});
    TFM_LOCAL_SETTINGS settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        printer(settings, "default_printer")->setCurrentText(QString::fromUtf8(c.printer));
        EXPECT_EQ(test_print(settings, "default_printer"), QString::fromUtf8(c.shown));
        EXPECT_EQ(settings.findChild<QLabel*>("print_test_status")->text(), QString::fromUtf8(c.shown));
    }
    // The name containing ".." is refused before anything is written: no folder appears beside the
    // program folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(dir_.file("../outside"))));
}

// A queue of a CUPS server is listed, and the slip comes out of it.
TEST_F(PrinterSettings, CupsQueuesAreListedAndPrintTheSlip)
{
    // A private CUPS daemon is started, or the test is skipped where it cannot start.
    // add_pdf_queue returns the queue's output path, or an empty string with the reason in error.
    PrivateCupsd cupsd;
    START_CUPSD_OR_SKIP(cupsd);
    QString error;
    const QString output = cupsd.add_pdf_queue(QStringLiteral("kassa_80"), &error);
    ASSERT_FALSE(output.isEmpty()) << error.toStdString();

    TFM_LOCAL_SETTINGS settings;
    QComboBox* bills = printer(settings, "default_printer");
    // The combo lists the CUPS queues, so the new queue is found and chosen by its index.
    ASSERT_GE(bills->findText("kassa_80"), 0);
    bills->setCurrentIndex(bills->findText("kassa_80"));
    EXPECT_EQ(test_print(settings, "default_printer"), "Тестовая страница отправлена на принтер \"kassa_80\".");

    // Waits until the queue has written its document, then reads its text. On a failure, the tail
    // of the CUPS log is added to the output.
    const QString text = pdf_text::squeezed(cupsd.wait_for_document(output));
    for (const char* s : {"Тест печати", "Принтер: kassa_80", "Қазақ тілі", "4870000000012"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << " not in\n" << text.toStdString() << cupsd.log_tail().toStdString();
}
