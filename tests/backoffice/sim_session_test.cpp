// The client against the development back office: login, the cookie session across runs,
// logout, statistics, certificate checks and the faults the back office can show.
#include "backoffice/endpoints.h"
#include "backoffice/server_address.h"
#include "backoffice/http_client.h"
#include "backoffice/workplace_session.h"
#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/offline_login.h"
#include "support/db_test_support.h"
#include "demo/demo_data.h"
#include "support/backoffice_sim_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using db_test::exec;
using db_test::log_lines_starting;
using db_test::scalar;

namespace {

// A post here that carries the session starts with "ConnectionSuccessfull;", and one without a
// session gets "empty". Tests make it slow, failing or malformed to steer the login path.
const QString check_path = "/front/php_local/answerToCheckConnection.php";
// These are the demo workplace's credentials on the simulator. Tests check that the password never
// reaches the program log.
const QString kassa_login = "kassa.democafe";
const QString kassa_password = "demo123";

// This is the workplace kassa_login belongs to: a successful login with it yields this id as wpid.
const demo::Workplace& kassa() { return demo::account().workplaces.at(0); }

// Zeroes the identity fields a login fills in app_state, so a test can tell whether a later login
// set them.
void forget_identity()
{
    app_state.idap = 0;
    app_state.wpid = 0;
    app_state.account_id = 0;
    app_state.point_name.clear();
    app_state.workplace_name.clear();
    app_state.account_name.clear();
    app_state.cash_id = 0;
    app_state.server_version.clear();
}

// As if the program had just started: nothing in memory, only what the settings keep.
void restart_program()
{
    // Cookies in memory and the client's remembered login are dropped. Local settings such as
    // cookie_count and cookie_0 stay, which the cookie-resume tests depend on.
    TDM_HTTP::instance().cookie_store().clear();
    TDM_HTTP::instance().forget_login();
    forget_identity();
}

// Routes the client through proxy_url to the simulator and either names its CA file or none. The
// settings take effect only once resolve_server_address re-reads them, which the last step does.
void point_at(const BackofficeSim& sim, bool trust = true)
{
    set_local_setting("proxy_url", sim.base_url());
    set_local_setting("ca_file", trust ? sim.ca_file() : QString());
    resolve_server_address();
}

// Returns an empty string when no PHPSESSID cookie is held. Tests compare this value with the
// stored cookie_0 entry and search the log for it.
QString session_value()
{
    for (const QNetworkCookie& c : TDM_HTTP::instance().cookie_store().all())
        if (c.name() == "PHPSESSID")
            return QString::fromLatin1(c.value());
    return {};
}

// The client ports of the connections the logged requests came on, in the order they came.
QList<int> request_ports(BackofficeSim& sim)
{
    QList<int> ports;
    for (const QJsonValue& r : sim.requests())
        ports << r.toObject().value("client_port").toInt();
    return ports;
}

// For example, ports {5001, 5001, 5002} give 2.
int distinct(const QList<int>& values) { return int(QSet<int>(values.cbegin(), values.cend()).size()); }

// Lets a request that some layer might send again by itself arrive (it would within milliseconds).
void settle(int ms)
{
    // Pumps events in slices of up to 10 ms until the time is up. A resend made by a lower layer
    // is delivered and counted by the simulator before the test reads its store.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Posts the login form directly, bypassing WorkplaceLogin, so no database, settings or app_state
// identity are touched. Success means the reply contains "type":"login".
bool log_in_over_the_wire()
{
    return TDM_HTTP::instance()
        .postQuery("/login_ajax.php", {"login=" + kassa_login, "password=" + kassa_password, "chk=1"})
        .contains("\"type\":\"login\"");
}

// No line of the program log holds the text.
void expect_not_logged(const QString& secret)
{
    // An empty text is contained in every line, so without this guard the check would fail once
    // per log line.
    ASSERT_FALSE(secret.isEmpty());
    for (const QString& line : ProgramLog::instance().lines())
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

// Login and connection check on a database.
class SimSession : public EngineTest {
protected:
    // EngineTest provides db() and engine(); a fatal failure or skip there leaves no simulator to
    // start.
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Clearing the singleton's cookies and the identity first keeps a previous test's session
        // from leaking into this one.
        restart_program();
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        point_at(sim);
    }
    void TearDown() override
    {
        // Delivers queued events, such as identity sent from another thread, before the reset.
        // Otherwise they could land in app_state during the next test.
        QCoreApplication::processEvents();
        restart_program();
        EngineTest::TearDown();
    }
    bool login(const QString& password, bool remember, QString& response)
    {
        // A new WorkplaceLogin is built on each call, so nothing carries over in the login object
        // between attempts. response receives the server's text or the fallback message.
        return WorkplaceLogin(db()).tryLogin(kassa_login, password, remember, response, false);
    }

    // The client is one shared instance. The simulator belongs to the fixture and is started in
    // each SetUp.
    TDM_HTTP& http = TDM_HTTP::instance();
    BackofficeSim sim;
};

// What needs no database.
class SimWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without an EngineTest base, this fixture clears the settings and the log itself.
        test_env::clear_local_settings();
        ProgramLog::instance().clear();
        restart_program();
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        point_at(sim);
    }
    void TearDown() override { restart_program(); }

    TDM_HTTP& http = TDM_HTTP::instance();
    BackofficeSim sim;
};

}  // namespace

TEST_P(SimSession, RightPasswordLogsInAndIdentifiesTheWorkplace)
{
    // The preset text shows that a successful login overwrites response with an empty string.
    QString response = "stale";
    ASSERT_TRUE(login(kassa_password, true, response));
    EXPECT_EQ(response, "");

    const demo::Account& a = demo::account();
    const WorkplaceIdentity id = WorkplaceSession::current_identity();
    EXPECT_EQ(id.idap, a.point_id);
    EXPECT_EQ(id.wpid, kassa().id);
    EXPECT_EQ(id.account_id, a.id);
    EXPECT_EQ(id.point_name, a.point_name);
    EXPECT_EQ(id.workplace_name, kassa().name);
    EXPECT_EQ(id.account_name, a.name);
    EXPECT_EQ(id.cash_id, kassa().cash_id);
    EXPECT_EQ(get_option("account_id", "", db()), QString::number(a.id));

    // Remembering stores the login, password and exactly one cookie entry. That entry begins with
    // the live session id, so a later run can resume the session.
    EXPECT_EQ(get_local_setting("saveLogin"), "1");
    EXPECT_EQ(get_local_setting("login"), kassa_login);
    EXPECT_EQ(get_local_setting("pass"), kassa_password);
    EXPECT_EQ(get_local_setting("cookie_count"), "1");
    EXPECT_TRUE(get_local_setting("cookie_0").startsWith("PHPSESSID=" + session_value() + ";"));
    // "ok" from offline_auth proves the local copy for offline logins was written.
    EXPECT_EQ(offline_auth(kassa_login, kassa_password), "ok") << "offline copy saved";

    EXPECT_EQ(log_lines_starting("Попытка авторизации по логину и паролю...").size(), 1);
    EXPECT_EQ(log_lines_starting("Авторизация прошла успешно! Аккаунт: " + kassa_login).size(), 1);
    // Neither the session id nor the password may appear in any log line.
    expect_not_logged(session_value());
    expect_not_logged(kassa_password);
}

TEST_P(SimSession, WrongPasswordShowsTheServersMessage)
{
    QString response;
    // The server's JSON message is passed through in response, and nothing is remembered or
    // identified.
    EXPECT_FALSE(login("wrong-пароль", true, response));
    EXPECT_EQ(TDM_HTTP::get_json_value(response, "message"), "Неверный логин или пароль");
    EXPECT_EQ(log_lines_starting("Авторизация провалилась! Аккаунт: " + kassa_login).size(), 1);
    EXPECT_EQ(get_local_setting("saveLogin", "none"), "none") << "nothing remembered";
    EXPECT_EQ(get_local_setting("pass", "none"), "none");
    EXPECT_TRUE(http.cookie_store().all().isEmpty());
    EXPECT_EQ(WorkplaceSession::current_identity().wpid, 0);
    expect_not_logged("wrong-пароль");
}

TEST_P(SimSession, UnrememberedLoginKeepsStoredCredentialsButCopiesTheAcceptedOnes)
{
    // Credentials saved by an earlier remembered login of another workplace.
    set_local_setting("login", "bar.democafe");
    set_local_setting("pass", "old-bar-pass");
    QString response;
    ASSERT_TRUE(login(kassa_password, false, response)) << response.toStdString();
    EXPECT_EQ(get_local_setting("saveLogin"), "0");
    // With remember off, saveLogin becomes "0" but the stored login and password are left alone.
    EXPECT_EQ(get_local_setting("login"), "bar.democafe");
    EXPECT_EQ(get_local_setting("pass"), "old-bar-pass");
    // the offline copy of this workplace holds what the server has just accepted
    EXPECT_EQ(scalar(db(), "SELECT login FROM t_workplace WHERE workplaceid=?", {kassa().id}).toString(), kassa_login);
    EXPECT_EQ(offline_auth(kassa_login, kassa_password), "ok");
}

TEST_P(SimSession, CookiesOfOneRunResumeTheSessionInTheNext)
{
    QString response;
    ASSERT_TRUE(login(kassa_password, true, response));
    const QString session = session_value();

    // After the reset, the session can only come back from the cookie entries in the settings.
    restart_program();
    ProgramLog::instance().clear();
    ASSERT_TRUE(WorkplaceLogin(db()).tryLoginUseCookies(true));
    EXPECT_EQ(session_value(), session);
    EXPECT_EQ(WorkplaceSession::current_identity().wpid, kassa().id);
    EXPECT_EQ(log_lines_starting("Попытка авторизации по печенью...").size(), 1);
    EXPECT_EQ(log_lines_starting("Авторизация по печенью Удалась...").size(), 1);
    // The log names the stored cookie once, by name only; its value is checked as absent just
    // below.
    EXPECT_EQ(log_lines_starting("PHPSESSID").size(), 1) << "the stored cookie is logged by name";
    expect_not_logged(session);
    expect_not_logged(kassa_password);

    // auth takes the same way first and never needs the password
    restart_program();
    sim.set_workplace_password(kassa_login, "changed-meanwhile");
    EXPECT_TRUE(WorkplaceLogin(db()).auth());
    EXPECT_EQ(WorkplaceSession::current_identity().wpid, kassa().id);
}

TEST_P(SimSession, MissingOrBrokenCookieCountLoadsNoCookie)
{
    QString response;
    ASSERT_TRUE(login(kassa_password, true, response));
    const QString stored = get_local_setting("cookie_0");
    // Three cases: count missing, count non-numeric, count negative.
    for (const QString& count : {QString(), QStringLiteral("two"), QStringLiteral("-1")}) {
        restart_program();
        if (count.isNull())
            remove_local_setting("cookie_count");
        else
            set_local_setting("cookie_count", count);
        ProgramLog::instance().clear();
        EXPECT_FALSE(WorkplaceLogin(db()).tryLoginUseCookies(true)) << count.toStdString();
        EXPECT_TRUE(http.cookie_store().all().isEmpty());
        EXPECT_EQ(WorkplaceSession::current_identity().wpid, 0);
        EXPECT_EQ(log_lines_starting("Авторизация по печенью НЕ удалась...").size(), 1);
    }
    // A failed resume leaves cookie_0 in the settings untouched.
    EXPECT_EQ(get_local_setting("cookie_0"), stored) << "entries are left as they were";
}

TEST_P(SimSession, AcceptedLoginWithFailedCheckFallsBackToTheLocalCopy)
{
    // a first login leaves the local copy and the workplace id behind
    QString response;
    ASSERT_TRUE(login(kassa_password, true, response));
    // From here on, the connection check after login gets an unreadable answer.
    ASSERT_TRUE(sim.set_malformed(check_path));

    restart_program();
    // The restart zeroed wpid; setting it again stands for a workplace identified in an earlier
    // run.
    app_state.wpid = kassa().id;
    EXPECT_TRUE(login(kassa_password, true, response));
    EXPECT_EQ(response, "");
    EXPECT_EQ(get_local_setting("cookie_count"), "1") << "the new session is kept all the same";

    // a workplace that was never identified cannot go on
    restart_program();
    // With wpid 0 and a failed check, the login is refused with the "not enough data" text. The
    // new session's cookie is still saved.
    EXPECT_FALSE(login(kassa_password, true, response));
    EXPECT_EQ(response, "Не хватает данных! Для продолжения работы подключитесь к интернету!");
    EXPECT_EQ(get_local_setting("cookie_count"), "1");
    EXPECT_TRUE(get_local_setting("cookie_0").startsWith("PHPSESSID=" + session_value() + ";"));
}

TEST_P(SimSession, ServerDownFallsBackToTheOfflineLogin)
{
    QString response;
    ASSERT_TRUE(login(kassa_password, true, response));
    // With the simulator stopped, every request fails to connect, so only the offline path can
    // answer.
    sim.stop();

    restart_program();
    ProgramLog::instance().clear();
    // The local copy from the first login admits the right password and sets wpid.
    EXPECT_TRUE(login(kassa_password, false, response));
    EXPECT_EQ(response, "");
    EXPECT_EQ(app_state.wpid, kassa().id);

    // A wrong password is refused offline with the local message, and no online success is logged.
    EXPECT_FALSE(login("not-the-password", false, response));
    EXPECT_EQ(response, "Неверный логин или пароль!");
    EXPECT_TRUE(log_lines_starting("Авторизация прошла успешно!").isEmpty()) << "no online login happened";
}

TEST_P(SimSession, LogoutIsARedirectThatEndsTheSession)
{
    QString response;
    ASSERT_TRUE(login(kassa_password, true, response));
    ASSERT_FALSE(sim.sessions().isEmpty());
    // The simulator answers logout with a redirect and drops every session it held.
    EXPECT_TRUE(http.getQuery("/login.php?do=logout").contains("302 Found"));
    EXPECT_TRUE(sim.sessions().isEmpty());

    ASSERT_TRUE(login(kassa_password, true, response));
    // A second login is made so that the client's own logout can be tested on a live session.
    EXPECT_TRUE(http.logout());
    // After logout the check fails and the check endpoint treats the client as having no session,
    // answering "empty".
    EXPECT_FALSE(WorkplaceLogin(db()).checkConnection(true)) << "the session is gone";
    EXPECT_EQ(http.postQuery(check_path), "empty");
}

TEST_P(SimSession, StatisticsCarryIdentityAndInterfaceRows)
{
    // The test creates the statistics table itself, with two rows that send_statistics must read.
    ASSERT_EQ(exec(db(), "CREATE TABLE p_interface_statistic (interface varchar(20), interface_name varchar(255), "
                         "lastaction datetime)"),
              QString());
    ASSERT_EQ(exec(db(), "INSERT INTO p_interface_statistic VALUES (?,?,?)", {"3", "Официант", "2026-12-14 10:05:00"}),
              QString());
    ASSERT_EQ(exec(db(), "INSERT INTO p_interface_statistic VALUES (?,?,?)", {"2", "Касса \"VIP\"", "2026-12-13 09:00:07"}),
              QString());
    // The base_type field sent must equal the engine this instance runs on.
    app_state.base_type = engine();

    // Before any login the account id is unknown, so nothing reaches the simulator.
    http.send_statistics(db(), WorkplaceSession::current_identity(), app_state.base_type);
    EXPECT_TRUE(sim.received_statistics().isEmpty()) << "no account known yet";

    QString response;
    ASSERT_TRUE(login(kassa_password, true, response));
    http.send_statistics(db(), WorkplaceSession::current_identity(), app_state.base_type);
    const QJsonArray received = sim.received_statistics();
    ASSERT_EQ(received.size(), 1);
    const QJsonObject f = received[0].toObject().value("fields").toObject();
    const demo::Account& a = demo::account();
    EXPECT_EQ(f.value("acid").toString(), QString::number(a.id));
    EXPECT_EQ(f.value("apid").toString(), QString::number(a.point_id));
    EXPECT_EQ(f.value("apname").toString(), a.point_name);
    EXPECT_EQ(f.value("wpid").toString(), QString::number(kassa().id));
    EXPECT_EQ(f.value("wpname").toString(), kassa().name);
    EXPECT_EQ(f.value("base_type").toString(), engine());
    EXPECT_EQ(f.value("front_version").toString(), "1,100");
    EXPECT_FALSE(f.value("version_date").toString().isEmpty());
    // item_count matches the two rows inserted above, one JSON text per interfaceN field.
    EXPECT_EQ(f.value("item_count").toString(), "2");
    QStringList rows;
    for (const char* name : {"interface0", "interface1"}) {
        const QString text = f.value(name).toString();
        EXPECT_TRUE(text.startsWith("{\"interface\":")) << text.toStdString();
        const QJsonObject row = QJsonDocument::fromJson(text.toUtf8()).object();
        rows << row.value("interface").toString() + "|" + row.value("interface_name").toString() + "|"
                + row.value("lastaction").toString();
    }
    // Sorting lets the comparison ignore the order in which the rows were read and sent.
    rows.sort();
    EXPECT_EQ(rows, QStringList({"2|Касса \"VIP\"|2026-12-13 09:00:07", "3|Официант|2026-12-14 10:05:00"}));

    // without the table nothing is sent and the reason is logged
    ASSERT_EQ(exec(db(), "DROP TABLE p_interface_statistic"), QString());
    // Sending with the table dropped posts nothing more: the count stays 1 and one error line is
    // logged.
    http.send_statistics(db(), WorkplaceSession::current_identity(), app_state.base_type);
    EXPECT_EQ(sim.received_statistics().size(), 1);
    EXPECT_EQ(log_lines_starting("Ошибка при отправке статистики... ").size(), 1);
}

// app_state belongs to the window thread: what a login on another thread (the synchronisation's)
// learns reaches it only when the window thread gets to its events, while that thread goes on
// with its own copy and writes the database on its own connection.
TEST_P(SimSession, IdentityLearnedOnAnotherThreadReachesTheWindowThreadLater)
{
    const WorkplaceIdentity known = WorkplaceSession::current_identity();
    bool result = false;
    WorkplaceIdentity learned;
    QString response;
    // The worker opens its own database connection and releases it at the end. The login gets a
    // copy of the identity, so it never touches app_state directly.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QSqlDatabase own = TDM_BASE::instance().ConnectSync();
        WorkplaceLogin login(own, known);
        result = login.tryLogin(kassa_login, kassa_password, false, response, false);
        learned = login.identity();
        TDM_BASE::release_connection(own);
    }));
    worker->start();
    // The 60 s bound makes a hung login fail the test instead of blocking it.
    ASSERT_TRUE(worker->wait(60000));
    ASSERT_TRUE(result) << response.toStdString();
    EXPECT_EQ(learned.wpid, kassa().id);
    EXPECT_EQ(learned.idap, demo::account().point_id);
    // The database and offline copy are already written, but app_state is still untouched.
    EXPECT_EQ(app_state.wpid, 0) << "not before the window thread takes it";
    EXPECT_EQ(app_state.idap, 0);
    EXPECT_EQ(app_state.point_name, "");
    EXPECT_EQ(get_option("idap", "", db()), QString::number(demo::account().point_id));
    EXPECT_EQ(offline_auth(kassa_login, kassa_password), "ok") << "the offline copy is written";
    // Zeroing wpid again makes the checks after processEvents prove that the queued update is what
    // sets it.
    app_state.wpid = 0;

    // Pumping the window thread's events applies the identity the worker learned.
    QCoreApplication::processEvents();
    EXPECT_EQ(app_state.wpid, kassa().id);
    EXPECT_EQ(app_state.idap, demo::account().point_id);
    EXPECT_EQ(app_state.account_id, demo::account().id);
    EXPECT_EQ(app_state.point_name, demo::account().point_name);
    EXPECT_EQ(app_state.workplace_name, kassa().name);
}

// Each SimSession test runs once on SQLite and once on MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, SimSession, ::testing::Values("sqlite", "mysql"), EngineName());

TEST_F(SimWire, CertificateTheClientDoesNotTrustIsRefused)
{
    // With no CA file named, the simulator's certificate is not accepted.
    point_at(sim, false);
    EXPECT_FALSE(http.check_internet_connection());
    const QStringList refused = log_lines_starting("Сертификат сервера не принят");
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains("127.0.0.1"));
    QString reply;
    // The post gets "empty", and no request reached the simulator at all.
    http.postQuery("/front/php_local/base_changes.php", {"version=1"}, reply);
    EXPECT_EQ(reply, "empty");
    EXPECT_TRUE(sim.requests().isEmpty()) << "nothing was sent over the refused connection";

    // Naming the CA file again restores the connection, so the refusal was due to trust alone.
    point_at(sim, true);
    EXPECT_TRUE(http.check_internet_connection());
}

TEST_F(SimWire, SlowServerNeverHoldsARequestBeyondItsTimeOut)
{
    // Each latency exceeds the time-out used below, except for inet_status, whose 10 s limit
    // outlasts its 2.5 s delay.
    ASSERT_TRUE(sim.set_latency(4000, check_path));
    ASSERT_TRUE(sim.set_latency(4000, "/front/php_local/base_changes.php"));
    ASSERT_TRUE(sim.set_latency(2500, "/front/php_local/inet_status.php"));
    ASSERT_TRUE(sim.set_latency(2500, "/login.php"));
    struct Case {
        QString path;
        bool post;
        int time_out;
        QString reply;
        int max_ms;
    };
    // Some endpoints turn a time-out into "Read timed out." and base_changes turns it into
    // "empty". max_ms is the time-out plus a margin, e.g. 1000 ms allowed up to 1800 ms.
    const Case cases[] = {
        {check_path, true, 1000, "Read timed out.", 1800},
        {"/front/php_local/base_changes.php", true, 1000, "empty", 1800},
        {"/login.php", false, 1500, "Read timed out.", 2300},           // ordinary GET: 1.5 s
        {"/front/php_local/inet_status.php", false, 10000, "ok", 4000}, // reachability may take 10 s
    };
    for (const Case& c : cases) {
        // The 50 ms timer counts how often the window thread ran while the request waited.
        int ticks = 0;
        QTimer window_timer;
        QObject::connect(&window_timer, &QTimer::timeout, [&] { ++ticks; });
        window_timer.start(50);
        QElapsedTimer clock;
        clock.start();
        const QString reply = c.post ? http.postQuery(c.path, {"version=1"}, c.time_out) : http.getQuery(c.path);
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(reply, c.reply) << c.path.toStdString();
        EXPECT_LT(elapsed, c.max_ms) << c.path.toStdString();
        // At least half the possible ticks must fire. For example, 1200 ms elapsed gives 24 slots,
        // so 12 ticks are needed, which shows the wait keeps processing events.
        EXPECT_GE(ticks, int(elapsed / 50) / 2) << c.path.toStdString() << ": the window thread kept running";
    }
}

TEST_F(SimWire, ServerFaultsBecomeReplyTexts)
{
    const QString changes = "/front/php_local/base_changes.php";
    // A 500 on base_changes yields "empty". A 503 on the check yields the status line, and the
    // failure is logged with the full URL.
    ASSERT_TRUE(sim.set_error_status(500, changes));
    ASSERT_TRUE(sim.set_error_status(503, check_path));
    EXPECT_EQ(http.postQuery(changes), "empty");
    EXPECT_EQ(http.postQuery(check_path), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(log_lines_starting("ERROR! Ошибка! При POST запросе=" + sim.base_url() + check_path + " HTTP/1.1 503").size(), 1);

    ASSERT_TRUE(sim.clear_faults());
    // Dropping the connection gives a non-empty reply that is neither success, "timeout" nor
    // "no_internet".
    ASSERT_TRUE(sim.set_drop(check_path));
    const QString dropped = http.postQuery(check_path);
    EXPECT_FALSE(dropped.isEmpty());
    EXPECT_FALSE(dropped.startsWith("ConnectionSuccessfull"));
    EXPECT_FALSE(dropped == "timeout" || dropped == "no_internet") << dropped.toStdString();
    ASSERT_TRUE(sim.set_drop(changes));
    EXPECT_EQ(http.postQuery(changes), "empty");

    ASSERT_TRUE(sim.clear_faults());
    // A malformed reachability answer counts as no connection.
    ASSERT_TRUE(sim.set_malformed("/front/php_local/inet_status.php"));
    EXPECT_FALSE(http.check_internet_connection());
}

// A backlog of documents goes out request after request: each thread keeps one connection (and
// its TLS session) open for all of them instead of a handshake per request.
TEST_F(SimWire, EachThreadKeepsItsConnectionOpenBetweenRequests)
{
    // The login request happens before clear_requests, so it is not counted below.
    ASSERT_TRUE(log_in_over_the_wire());
    constexpr int rounds = 10;
    ASSERT_TRUE(sim.clear_requests());
    for (int i = 0; i < rounds; ++i) {
        EXPECT_TRUE(http.check_internet_connection());
        EXPECT_TRUE(http.postQuery(check_path).startsWith("ConnectionSuccessfull;"));
    }
    const QList<int> window_ports = request_ports(sim);
    // Ten rounds of two requests make 20 logged requests, all from one client port.
    ASSERT_EQ(window_ports.size(), 2 * rounds);
    EXPECT_EQ(distinct(window_ports), 1) << "one connection for every request of the window thread";

    ASSERT_TRUE(sim.clear_requests());
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < rounds; ++i)
            TDM_HTTP::instance().postQuery(check_path);
    }));
    worker->start();
    // Waiting in 10 ms steps keeps the window thread's events turning while the worker runs.
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    const QList<int> worker_ports = request_ports(sim);
    ASSERT_EQ(worker_ports.size(), rounds);
    EXPECT_EQ(distinct(worker_ports), 1);
    // The worker's single connection is not the window thread's.
    EXPECT_FALSE(window_ports.contains(worker_ports.first())) << "each thread has connections of its own";
}

// A back office that stores a document and then closes the connection without answering: the
// document arrives exactly once per attempt, whether the post went out on a connection that had
// carried a request before or on a new one. Over HTTPS and plain HTTP.
TEST_F(SimWire, PostWhoseAnswerIsLostArrivesOncePerAttempt)
{
    // A second simulator started without TLS, so both schemes are covered.
    BackofficeSim plain;
    ASSERT_TRUE(plain.start("demo", false)) << plain.error().toStdString();
    const QString doc = "/front/php_local/recieveDoc.php";
    const QStringList message = {"type=z_manage_msg",
                                 "managerMsg={\"id\":\"7\",\"dt\":\"2026-12-14 11:00:00\",\"msg\":\"Нет сдачи\","
                                 "\"title_msg\":\"Касса\",\"change_id\":\"1\",\"workplace_id\":\"101\"}"};
    for (BackofficeSim* server : {&sim, &plain}) {
        SCOPED_TRACE(server->base_url().toStdString());
        point_at(*server);
        ASSERT_TRUE(log_in_over_the_wire());
        ASSERT_TRUE(server->set_drop(doc));
        for (int attempt = 1; attempt <= 4; ++attempt) {
            // Odd attempts first make a connection check, so the post rides a connection that
            // already carried a request. Even attempts follow a dropped post and need a new
            // connection.
            const bool reused = attempt % 2 == 1;
            if (reused) {
                ASSERT_TRUE(http.check_internet_connection());  // as the upload does before each post
            }
            EXPECT_EQ(http.postQuery(doc, message), "Connection closed without an answer.");
            // Lets any automatic resend arrive before the server's store is read.
            settle(150);
            const QJsonArray stored =
                QJsonDocument::fromJson(server->admin_post("documents", {{"kind", "z_manage_msg"}}).body).array();
            ASSERT_EQ(stored.size(), 1);
            // The counter must equal the attempt number: after attempt 3 the document has arrived
            // exactly 3 times.
            EXPECT_EQ(stored[0].toObject().value("received").toInt(), attempt)
                << (reused ? "on a connection used before" : "on a new connection");
        }
    }
}

// A window timer that fires while a request waits may start a request of its own on the same
// thread: it runs to its end inside the first one's wait, and both get their own answers.
TEST_F(SimWire, RequestStartedWhileAnotherWaitsOnTheSameThread)
{
    // The 700 ms delay keeps the outer post waiting when the 100 ms timer fires.
    ASSERT_TRUE(sim.set_latency(700, check_path));
    QString inner;
    // The inner GET runs to its end inside the outer post's wait.
    QTimer::singleShot(100, [&] { inner = http.getQuery("/front/php_local/inet_status.php"); });
    EXPECT_EQ(http.postQuery(check_path), "empty");  // no session: the back office does not know us
    EXPECT_EQ(inner, "ok");
    // Two ports show the inner request opened its own connection.
    EXPECT_EQ(distinct(request_ports(sim)), 2) << "the waiting request's connection was not borrowed";
}

// The window thread and the synchronisation thread use the one session at the same time.
TEST_F(SimWire, TwoThreadsShareTheSession)
{
    // Both threads rely on the one login cookie made here.
    ASSERT_TRUE(log_in_over_the_wire());
    constexpr int rounds = 15;
    QStringList worker_replies;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < rounds; ++i)
            worker_replies << TDM_HTTP::instance().postQuery(check_path);
    }));
    worker->start();
    QStringList window_replies;
    for (int i = 0; i < rounds; ++i) {
        window_replies << http.postQuery(check_path);
        EXPECT_EQ(http.getQuery("/front/php_local/inet_status.php"), "ok");
    }
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    ASSERT_EQ(worker_replies.size(), rounds);
    // Every reply from both threads must show a logged-in session.
    for (const QStringList* replies : {&worker_replies, &window_replies})
        for (const QString& r : *replies)
            EXPECT_TRUE(r.startsWith("ConnectionSuccessfull;")) << r.toStdString();
}

TEST_P(SimSession, LoginEndpointFailuresChooseBetweenOfflineAndRefusal)
{
    QString response;
    ASSERT_TRUE(login(kassa_password, true, response));  // leaves the local copy

    // a broken server is no answer: the local copy lets the workplace in
    ASSERT_TRUE(sim.set_error_status(500, "/login_ajax.php"));
    restart_program();
    EXPECT_TRUE(login(kassa_password, true, response));
    EXPECT_EQ(response, "");

    // a server that forbids is an answer: no way around it
    ASSERT_TRUE(sim.set_error_status(403, "/login_ajax.php"));
    restart_program();
    EXPECT_FALSE(login(kassa_password, true, response));
    EXPECT_EQ(response, "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(app_state.wpid, 0);
}

TEST_F(SimWire, AnswersAreLoggedWithAddressAndLineNumber)
{
    ProgramLog::instance().clear();
    // With one line already in the log, the answer line carries "1)" before the reply.
    add_log("first");
    ASSERT_EQ(http.getQuery("/front/php_local/inet_status.php"), "ok");
    // the number is the count of log lines before this one
    EXPECT_EQ(log_lines_starting("Ответ... "),
              QStringList({"Ответ... " + sim.base_url() + "/front/php_local/inet_status.php   1) ok"}));

    ProgramLog::instance().clear();
    const QString reply = http.postQuery(check_path);
    EXPECT_EQ(reply, "empty");
    // After clearing the log, the post's answer line carries no count, only the reply after three
    // spaces.
    EXPECT_EQ(log_lines_starting("Ответ... "), QStringList({"Ответ... " + sim.base_url() + check_path + "   empty"}));
}

TEST_P(SimSession, ReferenceDownloadsAreLoggedBySizeOnly)
{
    QString response;
    ASSERT_TRUE(login(kassa_password, true, response)) << response.toStdString();
    ProgramLog::instance().clear();
    // The employee rows hold code hashes, so the answer must be logged by its size alone.
    const QString reply = http.postQuery(endpoints::data_to_local, {"type=s_employee", "syncDt=0"});
    ASSERT_TRUE(reply.contains(QString::fromUtf8("Глеб"))) << reply.toStdString();
    // the rows carry the employees' code hashes: only the size reaches the log
    const QStringList logged = log_lines_starting("Ответ... ");
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().endsWith(QString::fromUtf8(" символов)"))) << logged.first().toStdString();
    // The employee name from the reply appears in no log line.
    EXPECT_FALSE(ProgramLog::instance().lines().join('\n').contains(QString::fromUtf8("Глеб")));
}

TEST_F(SimWire, FileServerReachabilityTriesTheBackOfficeThenThePublicHost)
{
    const quint16 sim_port = sim.port();
    // Nothing listens on this public probe address, so a success here can only come from the back
    // office.
    http.set_public_probe_host("127.0.0.1", 1);  // nothing listens on port 1
    EXPECT_TRUE(http.checkInternetFiles());

    // With the back office stopped and the probe unreachable, both ways fail.
    sim.stop();
    EXPECT_FALSE(http.checkInternetFiles());
    ASSERT_TRUE(sim.restart()) << sim.error().toStdString();
    // Now the back office address is unreachable and the public probe points at the restarted
    // simulator, so success must come from the public host.
    set_local_setting("proxy_url", "https://127.0.0.1:1");
    resolve_server_address();
    http.set_public_probe_host("127.0.0.1", sim_port);
    EXPECT_TRUE(http.checkInternetFiles());
    // Clears the probe host so the shared client does not keep probing this test's simulator.
    http.set_public_probe_host(QString(), 80);
}
