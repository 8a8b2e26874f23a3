// The workplace login at start-up and the employee login on the main window, against the
// development back office and its demo account.
#include "app/main_window.h"
#include "backoffice/server_address.h"
#include "app/workplace_login.h"
#include "backoffice/http_client.h"
#include "core/app_state.h"
#include "core/password_hash.h"
#include "data/local_settings.h"
#include "data/workplace_identity.h"
#include "demo/demo_data.h"
#include "support/backoffice_sim_fixture.h"
#include "support/db_test_support.h"
#include "support/scripted_prompts.h"
#include "support/ui_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using db_test::scalar;

namespace {

// The first workplace of the demo account is the till every test here logs in as; at(0) throws if
// the demo account lists no workplaces.
const demo::Workplace& kassa() { return demo::account().workplaces.at(0); }
// The login as typed into the window; the account-part test below shows that the bare workplace
// name "kassa" alone is refused.
QString kassa_login() { return demo::full_login(kassa()); }

// As if the program had just started again: only the settings and the database remain.
void restart_program()
{
    // With the shared client's cookies and login gone, the next workplace_login can only go by
    // what the local settings and the database kept, or ask the back office again.
    TDM_HTTP::instance().cookie_store().clear();
    TDM_HTTP::instance().forget_login();
    // Zeroing the identity lets each test check that a later login set it afresh rather than
    // keeping what the previous login left.
    app_state.idap = app_state.wpid = 0;
    app_state.account_id = 0;
    app_state.point_name.clear();
    app_state.workplace_name.clear();
}

// Types into the login window and presses "Вход".
void press_login(TFM_LOGIN* w, const QString& login, const QString& password)
{
    // Fields and button are found by object name; the click is handled before mouseClick returns,
    // so first_login can check the window straight after pressing.
    named<QLineEdit>(w, "edtLogin")->setText(login);
    named<QLineEdit>(w, "edtPathword")->setText(password);
    QTest::mouseClick(named<QPushButton>(w, "Button1"), Qt::LeftButton);
}

}  // namespace

// Runs once per database engine against a simulated back office holding the demo account, reached
// through the proxy_url and ca_file settings written in SetUp.
class WorkplaceLoginWindow : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // Stops when the base fixture skipped or failed fatally, so no simulator is started
        // without a schema.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Settings are emptied first so that a saveLogin or stored cookies from another test
        // cannot turn the first login into a silent one.
        test_env::clear_local_settings();
        restart_program();
        ASSERT_TRUE(sim.start("demo", true)) << sim.error().toStdString();
        set_local_setting("proxy_url", sim.base_url());
        set_local_setting("ca_file", sim.ca_file());
        // Called only after proxy_url and ca_file are written, as in ConnectionCheck::SetUp, so
        // the address it settles on is the simulator's.
        resolve_server_address();
        window.resize(1024, 768);
    }

    // Logs in through the window the way a newcomer does: a wrong password first.
    bool first_login()
    {
        // The script runs when the login dialog comes up modally inside workplace_login below: a
        // refused attempt, then the right password.
        when_modal<TFM_LOGIN>([this](TFM_LOGIN* w) {
            press_login(w, kassa_login(), "not-the-password");
            EXPECT_TRUE(w->isVisible()) << "a refused login keeps the window open";
            press_login(w, kassa_login(), kassa().password);
        });
        // true lets the login ask through the window; the restart tests pass false and must
        // succeed without it.
        return workplace_login(db(), true);
    }

    BackofficeSim sim;
    // The main window lives through the whole test so that the names sent after a login land on
    // its labels.
    TFM_MAIN window;
    ModalWatchdog watchdog{20000};
};

TEST_P(WorkplaceLoginWindow, FirstStartAsksShowsTheRefusalAndLogsIn)
{
    ASSERT_TRUE(first_login());
    // Only the wrong password produced a message, so exactly one is expected, and it must be
    // readable text.
    ASSERT_EQ(prompts_.messages().size(), 1);
    EXPECT_FALSE(prompts_.messages().first().contains('{')) << "the server's message, not its JSON";
    EXPECT_FALSE(prompts_.messages().first().isEmpty());

    EXPECT_EQ(app_state.wpid, kassa().id);
    EXPECT_EQ(app_state.idap, demo::account().point_id);
    QTest::qWait(50);  // the names reach the main window through its event queue
    EXPECT_EQ(named<QLabel>(&window, "lbl_ap_wp1")->text().trimmed(), demo::account().point_name);
    EXPECT_EQ(named<QLabel>(&window, "lbl_ap_wp2")->text(), kassa().name);
    // saveLogin "1" is what lets NextStartLogsInSilentlyWithTheStoredSession succeed with false.
    EXPECT_EQ(get_local_setting("saveLogin"), "1");
    // The local copy for offline starts holds no password text.
    EXPECT_NE(scalar(db(), "SELECT password FROM t_workplace WHERE workplaceid=?", {kassa().id}).toString(),
              kassa().password);
}

// After the restart only settings and database remain, and false forbids the window, so success
// proves the stored session was reused.
TEST_P(WorkplaceLoginWindow, NextStartLogsInSilentlyWithTheStoredSession)
{
    ASSERT_TRUE(first_login());
    restart_program();
    EXPECT_TRUE(workplace_login(db(), false));
    EXPECT_EQ(app_state.wpid, kassa().id);
}

// With the simulator stopped the start goes by the local copy; the point label shows the failure
// text and its caption is hidden.
TEST_P(WorkplaceLoginWindow, BackOfficeDownStartsOffline)
{
    ASSERT_TRUE(first_login());
    sim.stop();
    restart_program();
    EXPECT_TRUE(workplace_login(db(), false));
    EXPECT_EQ(app_state.wpid, kassa().id);
    QTest::qWait(50);
    EXPECT_EQ(named<QLabel>(&window, "lbl_ap_wp1")->text(), identity_failed_point_text);
    EXPECT_FALSE(named<QLabel>(&window, "lbl_ap_wp_cap1")->isVisible());
}

// exec returns an empty QString on success; the update leaves the plain password in the copy
// before an offline start.
TEST_P(WorkplaceLoginWindow, CopyInTheClearFromAnEarlierVersionStillStartsOffline)
{
    ASSERT_TRUE(first_login());
    // The local copy as an earlier version of the program kept it: the password itself.
    ASSERT_EQ(db_test::exec(db(), "UPDATE t_workplace SET password=? WHERE workplaceid=?", {kassa().password, kassa().id}),
              QString());
    sim.stop();
    restart_program();
    EXPECT_TRUE(workplace_login(db(), false));
    EXPECT_EQ(app_state.wpid, kassa().id);
    // Still one message, the refusal from first_login: the offline start with a clear-text copy
    // shows nothing.
    EXPECT_EQ(prompts_.messages().size(), 1) << "nothing shown beyond the first login's refusal";
    const auto stored = [this] {
        return scalar(db(), "SELECT password FROM t_workplace WHERE workplaceid=?", {kassa().id}).toString();
    };
    EXPECT_TRUE(is_workplace_password_hash(stored())) << "replaced by its hash at the first offline start";

    // A second offline start proves the login now works from the hash alone.
    restart_program();
    EXPECT_TRUE(workplace_login(db(), false)) << "the next offline start goes by the hash";
    EXPECT_EQ(app_state.wpid, kassa().id);
}

// Never logged in and no back office: the script tries to log in, then presses button2 to leave
// the dialog, and the single message expected is the first-start notice.
TEST_P(WorkplaceLoginWindow, NeverOnlineAndNoBackOfficeCannotStart)
{
    sim.stop();
    when_modal<TFM_LOGIN>([](TFM_LOGIN* w) {
        press_login(w, kassa_login(), kassa().password);
        QTest::mouseClick(named<QPushButton>(w, "button2"), Qt::LeftButton);
    });
    EXPECT_FALSE(workplace_login(db(), true));
    EXPECT_EQ(prompts_.messages(), QStringList{"Для первого запуска программы необходимо подключение к интернету!"});
}

// The message appears and the simulator records no request, so the login format is checked before
// any network call.
TEST_P(WorkplaceLoginWindow, LoginWithoutAccountPartIsRefusedBeforeAnyRequest)
{
    sim.clear_requests();
    const LoginAttempt attempt = try_workplace_login(db(), "kassa", kassa().password, true);
    EXPECT_FALSE(attempt.ok);
    EXPECT_EQ(attempt.message, "Введен неверный логин. Нужно вводить \"логин рабочего места\".\"имя аккаунта\"");
    EXPECT_EQ(sim.requests().size(), 0);
}

// A workstation without a keyboard types the login and the password on the on-screen keyboard; the
// password is masked there as in its field.
TEST(WorkplaceLoginWindow, ThePasswordTypedOnTheKeyboardIsMasked)
{
    test_env::clear_local_settings();
    ScriptedPrompts prompts;
    TFM_LOGIN w{QSqlDatabase()};
    w.show();
    struct Case {
        const char* field;
        QString typed;
        QString keyboard_mode;
    };
    // For each field its "_keyboard" button opens the on-screen keyboard, which ScriptedPrompts
    // answers with the queued text; the login opens it in "text" mode, the password in "password"
    // mode.
    for (const Case& c : {Case{"edtLogin", "kassa.democafe", "text"}, Case{"edtPathword", "demo123", "password"}}) {
        SCOPED_TRACE(c.field);
        prompts.type(c.typed);
        QTest::mouseClick(named<QPushButton>(&w, (std::string(c.field) + "_keyboard").c_str()), Qt::LeftButton);
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_EQ(prompts.shown().back().kind, "keyboard");
        EXPECT_EQ(prompts.shown().back().mode, c.keyboard_mode);
        EXPECT_EQ(named<QLineEdit>(&w, c.field)->text(), c.typed);
    }
    // Each queued text must have been consumed by a keyboard prompt.
    EXPECT_TRUE(prompts.all_answers_used());
}

// Every TEST_P above runs once with sqlite and once with mysql; EngineName names the instances.
INSTANTIATE_TEST_SUITE_P(Engines, WorkplaceLoginWindow, ::testing::Values("sqlite", "mysql"), EngineName());
