// The background synchronisation: when a run starts, what it shows on the main window and in
// which order, what it leaves for the next run, and that the window keeps answering meanwhile.
#include "app/main_window.h"
#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "backoffice/server_address.h"
#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "demo/demo_data.h"
#include "support/backoffice_sim_fixture.h"
#include "support/db_test_support.h"
#include "support/ui_test_support.h"
#include "sync/sync_thread.h"
#include "sync/tdm_sync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using db_test::exec;
using db_test::log_lines_starting;

namespace {

// Every test acts as this first demo workplace: SyncTest copies its id into app_state.wpid, and
// store_demo_login stores its login and password.
const demo::Workplace& kassa() { return demo::account().workplaces.at(0); }

// Everything a run shows, in order, and whether it came on the window thread.
class RecordingView final : public SyncView {
public:
    // One entry per view call, in call order; tests compare the whole list, so both the order and
    // the number of calls matter.
    QStringList steps;
    // Starts true and can only turn false, so a single call made off the window thread fails the
    // check for the whole run.
    bool all_on_window_thread = true;
    // Mirrors the last set_indicator_visible call, and indicator_visible reports it back, so a run
    // reads the indicator state it set itself.
    bool visible = false;

    bool indicator_visible() const override { return visible; }
    void set_indicator_visible(bool on) override
    {
        visible = on;
        record(on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    void set_indicator_text(const QString& text) override { record(QStringLiteral("text:") + text); }
    void show_identity(const QString& point, const QString& workplace) override
    {
        // Point and workplace are joined with '|', the same form
        // FullRunShowsEveryStageInOrderAndEndsIdle builds for its expected identity step.
        record(QStringLiteral("identity:") + point + '|' + workplace);
    }
    void show_auth_error() override { record(QStringLiteral("auth_error")); }
    void hide_no_internet() override { record(QStringLiteral("internet_ok")); }
    void set_last_sync(const QString& text) override
    {
        // The text is kept so a test can compare it with last_sync_text(db()); the step list only
        // records that the call happened.
        last_sync = text;
        record(QStringLiteral("last_sync"));
    }
    // For example, 120000 ms is recorded as "interval:120000".
    void set_sync_interval(int ms) override { record(QStringLiteral("interval:") + QString::number(ms)); }
    void show_messages(const QStringList& texts) override
    {
        // Each message becomes its own step, in order; an empty list records nothing.
        for (const QString& text : texts)
            record(QStringLiteral("message:") + text);
    }

    QString last_sync;

private:
    void record(const QString& step)
    {
        // The thread that owns the application object is the window thread, so any other current
        // thread marks the run as having reported from outside it.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            all_on_window_thread = false;
        steps << step;
    }
};

// As after a fresh start: no session, no identity in memory.
void forget_session()
{
    // Cookies and the remembered login are both dropped, so the next run has to log in again from
    // the stored settings.
    TDM_HTTP::instance().cookie_store().clear();
    TDM_HTTP::instance().forget_login();
    // Zeroed here so TheIdentityARunLearnsReachesTheProgram can tell that the run, not an earlier
    // test, filled these in.
    app_state.idap = 0;
    app_state.account_id = 0;
    app_state.point_name.clear();
    app_state.workplace_name.clear();
}

void point_nowhere()
{
    // Every request then fails to connect, which gives a run that cannot reach the back office
    // without starting a simulator.
    set_local_setting("proxy_url", "http://127.0.0.1:9");  // nothing listens there
    // Called after the setting is written, so the new address is the one resolved.
    resolve_server_address();
}

void point_at(const BackofficeSim& sim)
{
    // Both the simulator's address and its CA file are stored, then resolved the same way
    // point_nowhere does.
    set_local_setting("proxy_url", sim.base_url());
    set_local_setting("ca_file", sim.ca_file());
    resolve_server_address();
}

void store_demo_login()
{
    set_local_setting("login", demo::full_login(kassa()));
    set_local_setting("pass", kassa().password);
    // saveLogin is set together with login and pass, so a run has stored credentials to log in
    // with.
    set_local_setting("saveLogin", "1");
}

bool running() { return !app_state.sync_thread.isNull(); }

// Waits (serving the run's window steps) until the run has ended and its end handler has run.
bool wait_for_run_end(int ms = 90000) { return QTest::qWaitFor([] { return !running(); }, ms); }

QStringList request_paths(BackofficeSim& sim)
{
    // Paths are gathered in the order the simulator recorded the requests.
    QStringList paths;
    for (const QJsonValue& r : sim.requests())
        paths << r.toObject().value("path").toString();
    return paths;
}

// The requests that make up a data exchange; an offline run must send none of them.
const QStringList exchange_paths = {endpoints::actual_base_struct, endpoints::base_changes, endpoints::need_download,
                                    endpoints::data_to_local,      endpoints::delete_rows,  endpoints::statistic,
                                    "/front/php_local/recieveDoc.php",
                                    "/front/php_local/get_remains_report_data.php"};

// A workstation on one engine with no run going on; runs report to the view the test installs.
class SyncTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Returning early keeps the workstation setup away from an engine whose base setup failed
        // or was skipped.
        if (HasFatalFailure() || IsSkipped())
            return;
        forget_session();
        app_state.wpid = kassa().id;
    }
    void TearDown() override
    {
        // Waiting first means no run from this test is still going on, or still reporting to the
        // view, when the next test starts.
        EXPECT_TRUE(wait_for_run_end()) << "a run did not end";
        // The view is detached before SyncRun's view member is destroyed, so no later report
        // reaches a destroyed object.
        set_sync_view(nullptr);
        forget_session();
        EngineTest::TearDown();
    }
};

class SyncRun : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        // From here on every run in a SyncRun test reports its steps to this recording view.
        set_sync_view(&view);
    }
    RecordingView view;
};

}  // namespace

TEST_P(SyncRun, LastSyncTextShowsPlaceholdersUntilSomethingWasExchanged)
{
    // With neither option stored, both lines show their placeholders; each option set afterwards
    // replaces only its own line.
    EXPECT_EQ(last_sync_text(db()), "  Данные получены:    НЕ ПОЛУЧЕНО\n  Данные отправлены: НЕТ ДАННЫХ\n");
    set_option("dt_recieved", "14.12.2026 9:00:00", db());
    EXPECT_EQ(last_sync_text(db()), "  Данные получены:    14.12.2026 9:00:00\n  Данные отправлены: НЕТ ДАННЫХ\n");
    set_option("dt_send", "14.12.2026 9:05:00", db());
    EXPECT_EQ(last_sync_text(db()), "  Данные получены:    14.12.2026 9:00:00\n  Данные отправлены: 14.12.2026 9:05:00\n");
}

TEST_P(SyncRun, WithoutInternetShowsTheAuthorisationErrorAndExchangesNothing)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    point_at(sim);
    store_demo_login();
    // The back office is there but its reachability check fails: the workstation is offline.
    ASSERT_TRUE(sim.set_error_status(503, endpoints::inet_status));

    // start returns with the run already under way, so running() is checked straight after it.
    TDM_SYNC::instance().start();
    ASSERT_TRUE(running());
    ASSERT_TRUE(wait_for_run_end());

    // Offline, the run shows its title, turns the indicator on, shows the authorisation error,
    // shows the title again, turns off and sets the 120000 ms interval; no identity and no
    // exchange stages appear.
    EXPECT_EQ(view.steps, QStringList({"text:Синхронизация", "on", "auth_error", "text:Синхронизация", "off",
                                       "interval:120000"}));
    EXPECT_TRUE(view.all_on_window_thread);
    EXPECT_FALSE(view.visible);
    const QStringList paths = request_paths(sim);
    EXPECT_TRUE(paths.contains(endpoints::inet_status));
    for (const QString& path : paths)
        EXPECT_FALSE(exchange_paths.contains(path)) << path.toStdString();
    // Exactly one started line and one finished line: the failed run still logs its own end.
    EXPECT_EQ(log_lines_starting(sync_texts::started).size(), 1);
    EXPECT_EQ(log_lines_starting(sync_texts::finished).size(), 1);
}

// The full run against the back office, with the remains stage only where the workplace asks.
struct RemainsCase {
    // Only the value 1 adds the remains stage; 0 and 2 both skip it.
    int warn_about_remains;
    bool remains_stage;
};

TEST_P(SyncRun, FullRunShowsEveryStageInOrderAndEndsIdle)
{
    // Each case gets a fresh simulator, cleared steps and a cleared log, so the order and counts
    // checked below belong to that case alone.
    for (const RemainsCase c : {RemainsCase{0, false}, RemainsCase{1, true}, RemainsCase{2, false}}) {
        SCOPED_TRACE(c.warn_about_remains);
        BackofficeSim sim;
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        point_at(sim);
        store_demo_login();
        // Cleared again because the previous case left a logged-in session behind.
        forget_session();
        view.steps.clear();
        ProgramLog::instance().clear();
        workplace_config.warn_about_remains = c.warn_about_remains;
        // Set beforehand so the check after the run shows that the run's end handler reset it.
        app_state.no_config = true;  // as on a fresh database

        TDM_SYNC::instance().start();
        ASSERT_TRUE(running());
        ASSERT_TRUE(wait_for_run_end());

        // The identity step comes from the demo account's point name and the first workplace's
        // name, followed by the download and upload stages.
        QStringList expected = {"text:Синхронизация", "on",
                                "identity:" + demo::account().point_name + '|' + kassa().name, "internet_ok",
                                "text:Получение данных", "text:Отправка данных"};
        if (c.remains_stage)
            expected << "text:Загрузка остатков";
        expected << "text:Удаление чеков из прошлых смен" << "last_sync" << "text:Синхронизация" << "off"
                 << "interval:120000";
        EXPECT_EQ(view.steps, expected);
        EXPECT_TRUE(view.all_on_window_thread);
        EXPECT_EQ(view.last_sync, last_sync_text(db()));
        // The end of the run reloaded the configuration the download brought.
        EXPECT_FALSE(app_state.no_config);
        if (!c.remains_stage) {
            EXPECT_FALSE(request_paths(sim).contains("/front/php_local/get_remains_report_data.php"));
        }
        const QStringList log = ProgramLog::instance().lines();
        // indexOf with a regular expression needs the whole line to match, so the leading .*
        // allows any prefix before the text, and the escaped text must end the line.
        const qsizetype started = log.indexOf(QRegularExpression(".*" + QRegularExpression::escape(sync_texts::started)));
        const qsizetype finished = log.indexOf(QRegularExpression(".*" + QRegularExpression::escape(sync_texts::finished)));
        EXPECT_GE(started, 0);
        // The finished line must come after the started line, not merely exist.
        EXPECT_GT(finished, started);
    }
}

TEST_P(SyncRun, OnlyTheRecordedWorkplaceSynchronisesASharedDatabase)
{
    point_nowhere();
    // point_nowhere is enough here: the first run records its workplace in who_sync even though it
    // reaches no back office.
    app_state.wpid = 31;  // the first workstation to run records itself
    TDM_SYNC::instance().start();
    EXPECT_TRUE(running());
    ASSERT_TRUE(wait_for_run_end());
    EXPECT_EQ(get_option("who_sync", {}, db()), "31");

    app_state.wpid = 32;  // a second workstation on the same database
    view.steps.clear();
    TDM_SYNC::instance().start();
    // A workstation with its own SQLite file always synchronises its own data.
    EXPECT_EQ(running(), !mysql());
    // On MySQL the second workstation's start does nothing at all, not even the first view step;
    // on SQLite it runs as usual.
    EXPECT_EQ(view.steps.isEmpty(), mysql());
    ASSERT_TRUE(wait_for_run_end());
    // Neither engine lets the second workstation overwrite the recorded owner.
    EXPECT_EQ(get_option("who_sync", {}, db()), "31");
}

// The run logs in on its own thread; the identity it learns reaches app_state on the window thread.
TEST_P(SyncRun, TheIdentityARunLearnsReachesTheProgram)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    point_at(sim);
    store_demo_login();
    forget_session();
    TDM_SYNC::instance().start();
    ASSERT_TRUE(running());
    ASSERT_TRUE(wait_for_run_end());
    EXPECT_EQ(app_state.idap, demo::account().point_id);
    EXPECT_EQ(app_state.account_id, demo::account().id);
    EXPECT_EQ(app_state.point_name, demo::account().point_name);
    EXPECT_EQ(app_state.workplace_name, kassa().name);
    // Besides app_state, the learned account id is also stored in the database as the account_id
    // option.
    EXPECT_EQ(get_option("account_id", "", db()), QString::number(demo::account().id));
}

TEST_P(SyncRun, AtMostOneRunAndNoneWhileRunsAreOff)
{
    point_nowhere();
    // With runs off, start shows nothing and leaves sync_thread null.
    app_state.off_sync = 1;
    TDM_SYNC::instance().start();
    EXPECT_FALSE(running());
    EXPECT_TRUE(view.steps.isEmpty());

    app_state.off_sync = 0;
    TDM_SYNC::instance().start();
    ASSERT_TRUE(running());
    // The object of the first run is kept so the next start, made during that run, can be shown
    // not to replace it.
    QObject* first = app_state.sync_thread.data();
    TDM_SYNC::instance().start();  // a tick during the run
    EXPECT_EQ(app_state.sync_thread.data(), first);
    ASSERT_TRUE(wait_for_run_end());
    // One "on" and one "off" show that only one run reported to the view.
    EXPECT_EQ(view.steps.count("on"), 1);
    EXPECT_EQ(view.steps.count("off"), 1);
}

// Every SyncRun test runs once per engine; mysql() tells the two apart inside a test.
INSTANTIATE_TEST_SUITE_P(Engines, SyncRun, ::testing::Values("sqlite", "mysql"), EngineName());

// The main window's part: timer, button, indicator, identity labels, exit refusal.
class SyncWindow : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        window.resize(1024, 768);
        // The keypad is shown and exposure is awaited, so isVisible checks and mouse clicks act on
        // real on-screen widgets.
        window.show();
        window.show_keypad();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    template <class T> T* find(const char* name) { return named<T>(&window, name); }
    // The window's synchronisation timer, looked up by its object name.
    QTimer* timer() { return window.findChild<QTimer*>("Timer"); }
    bool indicator_shown()
    {
        // The indicator counts as shown only if all three widgets are visible and tmr_pb is
        // active; any one of them missing gives false.
        return find<QLabel>("lbl_inf_download")->isVisible() && find<QLabel>("img_glass")->isVisible()
               && find<QProgressBar>("pb_download")->isVisible() && window.findChild<QTimer*>("tmr_pb")->isActive();
    }

    // Tests script the answers to the window's questions and read every message it showed through
    // this.
    ScriptedPrompts& prompts = prompts_;
    TFM_MAIN window;
};

TEST_P(SyncWindow, WindowAnswersAtOnceWhileARunWaitsOnASlowBackOffice)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    point_at(sim);
    store_demo_login();
    // Each connection check waits 1500 ms, so the run is still going on while the clicks below are
    // made.
    ASSERT_TRUE(sim.set_latency(1500, endpoints::check_connection));

    window.start_sync_run();
    ASSERT_TRUE(running());
    EXPECT_TRUE(indicator_shown());
    EXPECT_EQ(find<QLabel>("lbl_inf_download")->text(), "Синхронизация");

    QElapsedTimer answered;
    answered.start();
    QTest::mouseClick(find<QPushButton>("btn_sync_mf"), Qt::LeftButton);  // no question during a run: wait
    QTest::mouseClick(find<QPushButton>("key_7"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("btn_exit"), Qt::LeftButton);      // refused at once
    // Three clicks answered in under 500 ms, during a run that waits at least 1500 ms, show the
    // window thread is not blocked.
    EXPECT_LT(answered.elapsed(), 500);
    EXPECT_EQ(find<QLineEdit>("edit1")->text(), "7");
    // Two identical messages: one for the sync button and one for the refused exit.
    EXPECT_EQ(prompts.messages(),
              QStringList({"Дождитесь окончания синхронизации...", "Дождитесь окончания синхронизации..."}));
    EXPECT_TRUE(running());
    // The progress bar keeps moving: the window thread is free.
    EXPECT_TRUE(QTest::qWaitFor([&] { return find<QProgressBar>("pb_download")->value() > 0; }, 2500));

    ASSERT_TRUE(wait_for_run_end());
    EXPECT_FALSE(indicator_shown());
    EXPECT_EQ(find<QLabel>("lbl_ap_wp1")->text(), demo::account().point_name);
    EXPECT_EQ(find<QLabel>("lbl_ap_wp2")->text(), kassa().name);
    EXPECT_TRUE(find<QLabel>("lbl_ap_wp_cap1")->isVisible());
    EXPECT_FALSE(find<QWidget>("pnlNoInternet")->isVisible());
    EXPECT_TRUE(find<QLabel>("lbl_last_sync")->text().startsWith("  Данные получены:    "));
    // After the run the timer is armed again, at sync_interval_ms.
    EXPECT_EQ(timer()->interval(), sync_interval_ms);
    EXPECT_TRUE(timer()->isActive());
    // Stopped so no tick starts another run before TearDown waits.
    timer()->stop();
}

TEST_P(SyncWindow, ManualRunSaysWhatItReceivedAndSent)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    point_at(sim);
    store_demo_login();
    prompts.answer_yes();
    QTest::mouseClick(find<QPushButton>("btn_sync_mf"), Qt::LeftButton);
    // Stopping the timer right after the click leaves only the manual run going on.
    timer()->stop();
    ASSERT_TRUE(wait_for_run_end());
    // Two messages: the question asked first and the report shown at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.messages().size() == 2; }, 5000));
    const QString said = prompts.messages().last();
    EXPECT_TRUE(said.startsWith("Синхронизация закончилась...\r\nДанные получены:    ")) << said.toStdString();
    EXPECT_TRUE(said.contains("Данные отправлены: ")) << said.toStdString();
    // The report carries a receive date, not the placeholder used before any data came.
    EXPECT_FALSE(said.contains("НЕ ПОЛУЧЕНО")) << said.toStdString();
}

TEST_P(SyncWindow, WithoutInternetTheWindowShowsTheAuthorisationError)
{
    point_nowhere();
    // Setting a known identity first lets the test see the run replace it with the error text.
    window.show_identity("Демо-кафе", "Касса 1");
    window.start_sync_run();
    timer()->stop();
    ASSERT_TRUE(wait_for_run_end());
    EXPECT_EQ(find<QLabel>("lbl_ap_wp1")->text(), "ОШИБКА АВТОРИЗАЦИИ!");
    EXPECT_EQ(find<QLabel>("lbl_ap_wp2")->text(), "ПРОВЕРЬТЕ ИНТЕРНЕТ!");
    EXPECT_FALSE(find<QLabel>("lbl_ap_wp_cap1")->isVisible());
    EXPECT_FALSE(find<QLabel>("lbl_ap_wp_cap2")->isVisible());
    EXPECT_TRUE(find<QWidget>("pnlNoInternet")->isVisible());
    EXPECT_TRUE(find<QWidget>("pnlNoInternet")->findChild<QLabel*>()->text() == "НЕТ ИНТЕРНЕТА!");
    EXPECT_FALSE(indicator_shown());
    EXPECT_TRUE(find<QLabel>("lbl_last_sync")->text().isEmpty());  // the exchange never started
}

// A run cannot show anything itself: what the user must read goes to the window, which shows it
// on its own thread while the run goes on.
TEST_P(SyncWindow, WhatARunReportsIsShownByTheWindow)
{
    // The signal is emitted on a worker thread; the worker ends without waiting for anyone to show
    // the message.
    std::unique_ptr<QThread> worker(
        QThread::create([] { emit TDM_SYNC::instance().error_found("Ошибка при подключние в потоке на выполнения скриптов базы..."); }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000)) << "the run never waits for the user";
    // Right after the worker ends nothing has been shown yet: the message appears only once the
    // window thread's event loop runs in the wait below.
    EXPECT_TRUE(prompts.messages().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages().isEmpty(); }, 5000));
    EXPECT_EQ(prompts.messages(), QStringList{"Ошибка при подключние в потоке на выполнения скриптов базы..."});
}

TEST_P(SyncWindow, TimerTickStartsARunOnlyWhenTheWindowShowsAndRunsAreOn)
{
    point_nowhere();
    struct Case {
        bool shown;
        int off_sync;
        bool runs;
    };
    // Only a shown window with runs on starts a run; a hidden window or off_sync set starts none.
    for (const Case c : {Case{true, 0, true}, Case{false, 0, false}, Case{true, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shown << " off_sync " << c.off_sync);
        window.setVisible(c.shown);
        app_state.off_sync = c.off_sync;
        window.start_sync_run();
        EXPECT_EQ(running(), c.runs);
        EXPECT_TRUE(timer()->isActive());  // the tick always arms the timer again
        timer()->stop();
        // When no run started, this returns at once.
        ASSERT_TRUE(wait_for_run_end());
    }
}

TEST_P(SyncWindow, ManualRunAsksFirstAndNeverWhenRunsAreOff)
{
    point_nowhere();
    auto* button = find<QPushButton>("btn_sync_mf");
    // Answering no to the question leaves running() false.
    prompts.answer_no();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(running());

    prompts.answer_yes();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(running());
    timer()->stop();
    ASSERT_TRUE(wait_for_run_end());
    // Two questions, one per click, and the end report of the single run that was allowed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return prompts.messages().size() == 3; }, 5000));
    EXPECT_EQ(prompts.messages(), QStringList({"Хотите выполнить синхронизацию?", "Хотите выполнить синхронизацию?",
                                               "Синхронизация закончилась...\r\nОШИБКА АВТОРИЗАЦИИ! ПРОВЕРЬТЕ ИНТЕРНЕТ!"}));

    app_state.off_sync = 1;
    // With off_sync set, scheduling hides the manual button.
    window.start_sync_schedule(false);
    timer()->stop();
    EXPECT_FALSE(button->isVisible());
    button->click();  // even a click that reaches the hidden button starts nothing
    EXPECT_FALSE(running());
    EXPECT_EQ(prompts.messages().size(), 3);
    // Both scripted answers, the no and the yes, were used and no further question was asked.
    EXPECT_TRUE(prompts.all_answers_used());
}

TEST_P(SyncWindow, StartUpArmsTheTimerAndOffersTheButtonWhereThisWorkplaceSynchronises)
{
    struct Case {
        bool config_missing;
        QString who_sync;  // recorded before start-up; empty: nobody yet
        int interval;
        bool button_on_mysql;
    };
    // A missing configuration arms the timer at 1000 ms, otherwise at 120000 ms; a who_sync naming
    // another workplace hides the button only on MySQL.
    for (const Case& c : {Case{true, {}, 1000, true}, Case{false, {}, 120000, true},
                          Case{false, QString::number(kassa().id + 100), 120000, false}}) {
        SCOPED_TRACE(c.who_sync.toStdString());
        // The option is deleted before every case, so a value recorded by an earlier case or by
        // start-up does not carry over.
        exec(db(), "DELETE FROM c_base WHERE key_name='who_sync'");
        if (!c.who_sync.isEmpty())
            set_option("who_sync", c.who_sync, db());
        window.start_sync_schedule(c.config_missing);
        EXPECT_TRUE(timer()->isActive());
        EXPECT_EQ(timer()->interval(), c.interval);
        timer()->stop();
        // On SQLite the button is always visible, whatever who_sync holds.
        EXPECT_EQ(find<QPushButton>("btn_sync_mf")->isVisible(), mysql() ? c.button_on_mysql : true);
    }
}

// Every SyncWindow test runs once per engine, as SyncRun does.
INSTANTIATE_TEST_SUITE_P(Engines, SyncWindow, ::testing::Values("sqlite", "mysql"), EngineName());
