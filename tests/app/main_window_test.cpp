/*
 * Exercises the main window the way a user works it. Each test taps keypad buttons or types into
 * edit1, then checks the field's text, whether the log memo is visible, the settings_requested and
 * exit_requested signals, and the messages ScriptedPrompts recorded. SetUp clears the stored
 * settings and sends the proxy to a port nothing listens on before it shows the window with its
 * keypad, so every test starts from the same state. The last test builds its own windows to check
 * when the print server starts and when it stops.
 */
#include "app/local_settings_window.h"
#include "app/main_window.h"
#include "backoffice/server_address.h"
#include "core/app_state.h"
#include "core/build_info.h"
#include "core/program_log.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "print/print_queue.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// prompts is declared before window, so C++ constructs it first and destroys it last. The prompts
// therefore outlive the window that shows them.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values stored by an earlier test, such as settings_pwd, cannot reach the next test.
        test_env::clear_local_settings();
        // Nothing listens there: the exit's internet check fails at once.
        set_local_setting("proxy_url", "http://127.0.0.1:9");
        resolve_server_address();
        // The window gets the 1024x768 size before it is shown. The keypad is shown before the
        // exposure wait, so key_* taps land on a laid-out window.
        window.resize(1024, 768);
        window.show();
        window.show_keypad();
        // If the window is never exposed, the ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Looks up a child widget by object name. A missing widget is reported as a non-fatal failure
    // that names it, and the null pointer is returned to the caller.
    template <class T> T* find(const char* name)
    {
        T* w = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void tap(const char* key) { QTest::mouseClick(find<QPushButton>(key), Qt::LeftButton); }
    // Taps one key per character: '.' maps to key_dot and any other character c to key_c, so
    // "12.5" taps key_1, key_2, key_dot, key_5. The Latin-1 buffer is a temporary that lives until
    // tap returns, which is all tap needs.
    void tap_code(const QString& code)
    {
        for (QChar c : code)
            tap(c == '.' ? "key_dot" : QStringLiteral("key_%1").arg(c).toLatin1().constData());
    }

    // Records each message shown and answers input prompts with the values queued by type(), in
    // queue order.
    ScriptedPrompts prompts;
    TFM_MAIN window;
};

// The field is masked as a password. Back removes the last character and leaves the cursor at the
// end (3 after "12."). Clear empties the field, and Enter with an unknown code both clears it and
// shows a message.
TEST_F(MainWindow, KeypadTypesClearsAndDeletes)
{
    auto* edit1 = find<QLineEdit>("edit1");
    EXPECT_EQ(edit1->echoMode(), QLineEdit::Password);
    tap_code("12.5");
    EXPECT_EQ(edit1->text(), "12.5");
    tap("key_back");
    EXPECT_EQ(edit1->text(), "12.");
    EXPECT_EQ(edit1->cursorPosition(), 3);
    tap("key_clear");
    EXPECT_EQ(edit1->text(), "");
    tap_code("4711");
    tap("key_enter");
    EXPECT_EQ(edit1->text(), "");
    // Exactly one message appears: 4711 is rejected as an employee code.
    EXPECT_EQ(prompts.messages(), QStringList{"Неверный код сотрудника!"});
}

// The same hidden code entered twice shows the memo and then hides it again. While the memo is
// shown, text passed to add_log appears in it.
TEST_F(MainWindow, HiddenLogCodeOnTheKeypadTogglesTheLog)
{
    auto* memo = find<QPlainTextEdit>("Memo1");
    EXPECT_FALSE(memo->isVisible());
    tap_code(build_info::hidden_log_code());
    tap("key_enter");
    EXPECT_TRUE(memo->isVisible());
    add_log("видно в журнале");
    EXPECT_TRUE(memo->toPlainText().contains("видно в журнале"));
    tap_code(build_info::hidden_log_code());
    tap("key_enter");
    EXPECT_FALSE(memo->isVisible());
}

// The three clicks use the three queued answers in order: a wrong password, a cancel, then the
// stored password. Only the third click emits settings_requested.
TEST_F(MainWindow, SettingsOpenOnlyWithTheStoredPassword)
{
    set_local_setting("settings_pwd", "24680");
    QSignalSpy opened(&window, &TFM_MAIN::settings_requested);
    prompts.type("11111");
    prompts.type("<cancel>");
    prompts.type("24680");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(find<QPushButton>("btn_settings"), Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);
    // Every click showed a prompt, including the one answered with cancel.
    ASSERT_EQ(prompts.shown().size(), 3u);
    EXPECT_EQ(prompts.shown()[0].text, "Введите пароль настроек");
    EXPECT_EQ(prompts.shown()[0].mode, "password");
    // After all three attempts the keypad panel and label2 are still visible, so neither a wrong
    // password nor a cancel leaves the main screen.
    EXPECT_TRUE(find<QWidget>("pnl_calc")->isVisible());
    EXPECT_TRUE(find<QLabel>("label2")->isVisible());
}

TEST_F(MainWindow, ExitTypedAsFirstInputRunsTheExitProcedure)
{
    QSignalSpy exit(&window, &TFM_MAIN::exit_requested);
    auto* edit1 = find<QLineEdit>("edit1");
    QTest::keyClicks(edit1, "exit");
    QTest::keyClick(edit1, Qt::Key_Return);
    EXPECT_EQ(exit.count(), 1);
    EXPECT_FALSE(find<QWidget>("pnl_calc")->isVisible());
}

TEST_F(MainWindow, TypedCommandsWorkOnlyAsTheFirstKeystrokes)
{
    QSignalSpy exit(&window, &TFM_MAIN::exit_requested);
    auto* edit1 = find<QLineEdit>("edit1");
    QTest::keyClicks(edit1, "1");
    QTest::keyClick(edit1, Qt::Key_Return);
    QTest::keyClicks(edit1, "exit");
    QTest::keyClick(edit1, Qt::Key_Return);
    EXPECT_EQ(exit.count(), 0);
    EXPECT_EQ(app_state.typed_keys, "1exit");
}

// The hidden code typed on the keyboard works the same as on the keypad: the memo is shown and the
// field is cleared, so the code does not stay in it.
TEST_F(MainWindow, HiddenLogCodeTypedOnTheKeyboardTogglesTheLog)
{
    auto* edit1 = find<QLineEdit>("edit1");
    QTest::keyClicks(edit1, build_info::hidden_log_code());
    QTest::keyClick(edit1, Qt::Key_Return);
    EXPECT_TRUE(find<QPlainTextEdit>("Memo1")->isVisible());
    EXPECT_EQ(edit1->text(), "");
}

// A non-null app_state.sync_thread counts as a running synchronisation. The exit button then shows
// the wait message and emits nothing.
TEST_F(MainWindow, ExitIsRefusedWhileSynchronising)
{
    QObject running_sync;
    app_state.sync_thread = &running_sync;
    QSignalSpy exit(&window, &TFM_MAIN::exit_requested);
    QTest::mouseClick(find<QPushButton>("btn_exit"), Qt::LeftButton);
    EXPECT_EQ(exit.count(), 0);
    EXPECT_EQ(prompts.messages(), QStringList{"Дождитесь окончания синхронизации..."});
}

// A double-click on the memo's viewport empties both the stored program log and the text of the
// memo.
TEST_F(MainWindow, DoubleClickOnTheLogEmptiesIt)
{
    add_log("строка");
    auto* memo = find<QPlainTextEdit>("Memo1");
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    EXPECT_TRUE(ProgramLog::instance().lines().isEmpty());
    EXPECT_EQ(memo->toPlainText(), "");
}

// On each pass the stored password is queued and the settings button clicked. The
// settings_requested handler then opens a local settings window, sets four controls from hide_sync
// and clicks save. The checks show the values reach the main window, app_state, workplace_config
// and the stored settings without a restart.
TEST_F(MainWindow, SettingsSwitchesTakeEffectWhenSaved)
{
    set_local_setting("settings_pwd", "24680");
    app_state.base_type = "sqlite";  // a workstation that synchronises for itself
    bool hide_sync = true;
    QObject::connect(&window, &TFM_MAIN::settings_requested, &window, [&] {
        TFM_LOCAL_SETTINGS settings(&window);
        settings.findChild<QCheckBox*>("off_sync")->setChecked(hide_sync);
        settings.findChild<QCheckBox*>("showModal")->setChecked(hide_sync);
        settings.findChild<QCheckBox*>("print_serv_android")->setChecked(hide_sync);
        // The address has spaces around it, so the check below shows that it is stored trimmed.
        settings.findChild<QLineEdit*>("web_address")->setText(hide_sync ? " www.pristan.kz " : "");
        settings.findChild<QPushButton*>("btn_save")->click();
    });
    auto* sync_button = find<QPushButton>("btn_sync_mf");
    // The order is true then false, so the second pass shows that saving also turns the switches
    // back off.
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide);
        hide_sync = hide;
        prompts.type("24680");
        QTest::mouseClick(find<QPushButton>("btn_settings"), Qt::LeftButton);
        EXPECT_EQ(sync_button->isVisible(), !hide);
        EXPECT_EQ(app_state.off_sync, hide ? 1 : 0);
        EXPECT_EQ(workplace_config.showModal, hide);
        EXPECT_EQ(workplace_config.web_address, hide ? "www.pristan.kz" : "");
        EXPECT_EQ(get_local_setting("off_sync"), hide ? "1" : "0");
        EXPECT_EQ(get_local_setting("print_serv_android"), hide ? "1" : "0");
        EXPECT_FALSE(print_service_running());  // from the next start on
    }
}

// The print server starts with the first showing of the window, only where start-up loaded the
// workplace configuration and the local setting print_serv_android is "1".
TEST(MainWindowPrintServer, StartsOnFirstShowingOnlyWhenConfiguredAndSetToOne)
{
    // Each row gives the stored setting, whether start_sync_schedule is told the configuration is
    // missing, and whether the server should run after the first show.
    const struct {
        const char* setting;
        bool config_missing;
        bool runs;
    } cases[] = {{"1", false, true}, {"0", false, false}, {"", false, false}, {"1", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.config_missing ? " without configuration" : ""));
        // This plain TEST has no SetUp, so each case clears the stored settings itself.
        test_env::clear_local_settings();
        set_local_setting("print_serv_android", c.setting);
        ScriptedPrompts prompts;  // the print server cannot reach a database here and says so
        {
            // The window lives only inside this block, so the check after the block runs once the
            // window has been destroyed.
            TFM_MAIN window;
            // The window is told about the configuration before it is first shown. Until that
            // show, no print server runs.
            window.start_sync_schedule(c.config_missing);
            EXPECT_FALSE(print_service_running());
            window.show();
            // The server runs only for the setting "1" with the configuration loaded; "0", an
            // empty value or a missing configuration leave it stopped.
            EXPECT_EQ(print_service_running(), c.runs);
            window.hide();
            window.show();  // a later showing starts nothing new
            EXPECT_EQ(print_service_running(), c.runs);
        }
        // Destroying the window stops the server, which is checked for each case.
        EXPECT_FALSE(print_service_running()) << "stopped with the window";
    }
}
