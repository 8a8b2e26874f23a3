// The connection check against replies the real back office rarely sends: broken fields, "error",
// "empty". Runs on both database engines because the check writes options and the offline copy.
#include "backoffice/server_address.h"
#include "backoffice/http_client.h"
#include "backoffice/workplace_session.h"
#include "support/canned_server.h"
#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/offline_login.h"
#include "support/db_test_support.h"

#include <QSettings>
#include <QThread>
#include <memory>
#include <QSignalSpy>
#include <gtest/gtest.h>

using db_test::log_lines_starting;
using db_test::scalar;

namespace {

// The check request goes to this path on the canned server; the replies below are what it answers
// there.
const QString check_path = "/front/php_local/answerToCheckConnection.php";
// Semicolon-separated from field 0: 1 is idap (12), 2 wpid (34), 4 point name, 5 workplace name, 6
// cash id (5), 7 bank id (7), 8 cash movement type (9), 10 account id (777), 11 server version, 12
// account name, as FullCheck and ClientReturnsTheIdentity trace it.
const QByteArray good_reply = "ConnectionSuccessfull;12;34;-;Кафе у моря;Касса 1;5;7;9;-;777;2.5.1;democafe;-";

// Copies every identity field into app_state, so SetUp can plant a known identity that the refusal
// tests check was left alone.
void set_identity(const WorkplaceIdentity& id)
{
    app_state.idap = id.idap;
    app_state.wpid = id.wpid;
    app_state.account_id = id.account_id;
    app_state.point_name = id.point_name;
    app_state.workplace_name = id.workplace_name;
    app_state.account_name = id.account_name;
    app_state.cash_id = id.cash_id;
    app_state.server_version = id.server_version;
}

// In aggregate order idap 3, wpid 4, account 55, point, workplace, account name, cash 6, server
// version "1.0", the same order expect_identity's expected values use.
const WorkplaceIdentity earlier{3, 4, 55, "Старая точка", "Старое место", "oldacc", 6, "1.0"};

// The version goes to the launcher's store, which the program itself never reads back.
QString launcher_setting(const QString& key)
{
    // Reads the launcher's INI file directly; the default "none" tells a key never written apart
    // from any written value.
    return QSettings(launcher_settings_file(), QSettings::IniFormat).value(key, "none").toString();
}

void expect_identity(const WorkplaceIdentity& expected)
{
    // Field by field, so a failure names the field that differs.
    const WorkplaceIdentity id = WorkplaceSession::current_identity();
    EXPECT_EQ(id.idap, expected.idap);
    EXPECT_EQ(id.wpid, expected.wpid);
    EXPECT_EQ(id.account_id, expected.account_id);
    EXPECT_EQ(id.point_name, expected.point_name);
    EXPECT_EQ(id.workplace_name, expected.workplace_name);
    EXPECT_EQ(id.account_name, expected.account_name);
    EXPECT_EQ(id.cash_id, expected.cash_id);
    EXPECT_EQ(id.server_version, expected.server_version);
}

// Each engine gets a fresh CannedServer that answers each path with the text given by answer() and
// records what it was sent, while two spies count the identity signals of the shared
// WorkplaceSession.
class ConnectionCheck : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The identity, the server address and the stored login and password are set before each
        // test; the full check copies login and password into the offline copy.
        set_identity(earlier);
        http.cookie_store().clear();
        http.forget_login();
        set_local_setting("proxy_url", server.base_url());
        resolve_server_address();
        set_local_setting("login", "kassa.democafe");
        set_local_setting("pass", "kassa-pass");
        // Delivers signals still queued by earlier steps before the spies are emptied, so the
        // counts belong to this test alone.
        settle();
        shown.clear();
        failed.clear();
    }
    void TearDown() override
    {
        // Without this, a signal queued by this test could be delivered into the next test's
        // spies.
        settle();  // no announcement of this test may reach the next one
        EngineTest::TearDown();
    }
    // Lets queued signals arrive.
    static void settle() { QCoreApplication::processEvents(); }

    // Members are built in declaration order, so the spies are attached before SetUp runs.
    TDM_HTTP& http = TDM_HTTP::instance();
    CannedServer server;
    QSignalSpy shown{&WorkplaceSession::instance(), &WorkplaceSession::identity_shown};
    QSignalSpy failed{&WorkplaceSession::instance(), &WorkplaceSession::identity_failed};
};

}  // namespace

TEST_P(ConnectionCheck, FullCheckTakesIdentityAndRecordsItLocally)
{
    server.answer(check_path, good_reply);
    // false asks for the full check: identity, options, launcher version, cookies and the offline
    // copy are all written.
    ASSERT_TRUE(WorkplaceLogin(db()).checkConnection(false));

    expect_identity({12, 34, 777, "Кафе у моря", "Касса 1", "democafe", 5, "2.5.1"});
    EXPECT_EQ(get_option("account_id", "", db()), "777");
    EXPECT_EQ(get_option("idap", "", db()), "12");
    EXPECT_EQ(launcher_setting("server_version"), "2.5.1");
    // The count is written even with no cookies held, so "0" rather than a missing key.
    EXPECT_EQ(get_local_setting("cookie_count"), "0") << "cookies persisted (none held)";
    // the offline copy: bank id from field 7, cash movement type from field 8
    EXPECT_EQ(scalar(db(), "SELECT login FROM t_workplace WHERE workplaceid=34").toString(), "kassa.democafe");
    EXPECT_EQ(scalar(db(), "SELECT cashid FROM t_workplace WHERE workplaceid=34").toInt(), 5);
    EXPECT_EQ(scalar(db(), "SELECT bankid FROM t_workplace WHERE workplaceid=34").toInt(), 7);
    EXPECT_EQ(scalar(db(), "SELECT typeinoutid FROM t_workplace WHERE workplaceid=34").toInt(), 9);
    // The stored login and password now authenticate offline against the copy just made.
    EXPECT_EQ(offline_auth("kassa.democafe", "kassa-pass"), "ok");

    // The signal is queued, so nothing arrives until the event loop runs once.
    EXPECT_EQ(shown.size(), 0) << "the window hears of it on its own thread, after the call";
    settle();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toString(), "Кафе у моря");
    EXPECT_EQ(shown[0][1].toString(), "Касса 1");
    EXPECT_EQ(failed.size(), 0);
    // Exactly one check request, a POST with an empty body.
    ASSERT_EQ(server.seen(check_path).size(), 1);
    EXPECT_EQ(server.seen(check_path)[0].method, "POST");
    EXPECT_EQ(server.seen(check_path)[0].body, "");
}

// true is the light check: identity and the account_id option are updated, but no cookies, no
// launcher version, no offline copy and no signal.
TEST_P(ConnectionCheck, LightCheckOnlyRefreshesIdentity)
{
    server.answer(check_path, good_reply);
    ASSERT_TRUE(WorkplaceLogin(db()).checkConnection(true));
    expect_identity({12, 34, 777, "Кафе у моря", "Касса 1", "democafe", 5, "2.5.1"});
    EXPECT_EQ(get_option("account_id", "", db()), "777");
    EXPECT_EQ(get_local_setting("cookie_count", "none"), "none");
    EXPECT_EQ(launcher_setting("server_version"), "none");
    // scalar yields an invalid value here, where after a full check the workplace row reads back.
    EXPECT_FALSE(scalar(db(), "SELECT count(*) FROM t_workplace").isValid()) << "no offline copy made";
    settle();
    EXPECT_EQ(shown.size() + failed.size(), 0);
}

// Fields 6 to 8 that are not whole numbers become 0: "x" gives cash 0, "1.5" gives bank 0, "" and
// "abc" give 0.
TEST_P(ConnectionCheck, FieldsThatAreNotWholeNumbersBecomeZero)
{
    struct Case {
        QByteArray f6, f7, f8;
        int cash, bank, type;
    };
    const Case cases[] = {
        {"x", "7", "9", 0, 7, 9},
        {"5", "1.5", "", 5, 0, 0},
        {"", "", "abc", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each reply has version "0", which none of the three cases writes to the launcher file.
        server.answer(check_path, "ConnectionSuccessfull;12;34;-;P;W;" + c.f6 + ";" + c.f7 + ";" + c.f8 + ";-;777;0;acc;-");
        ASSERT_TRUE(WorkplaceLogin(db()).checkConnection(false)) << c.f6.toStdString();
        EXPECT_EQ(app_state.cash_id, c.cash);
        EXPECT_EQ(scalar(db(), "SELECT cashid FROM t_workplace WHERE workplaceid=34").toInt(), c.cash);
        EXPECT_EQ(scalar(db(), "SELECT bankid FROM t_workplace WHERE workplaceid=34").toInt(), c.bank);
        EXPECT_EQ(scalar(db(), "SELECT typeinoutid FROM t_workplace WHERE workplaceid=34").toInt(), c.type);
    }
    EXPECT_EQ(launcher_setting("server_version"), "none") << "version \"0\" means none";
}

// Every refusal leaves the planted identity untouched; "empty", "" and NotConnected tell the
// window through identity_failed, while "error" and the malformed success replies (too few fields,
// idap "x", empty account id) only write the log line.
TEST_P(ConnectionCheck, RefusalsLeaveTheIdentityAlone)
{
    struct Case {
        QByteArray reply;
        bool window_told;  // the main window shows the authorisation error
        bool logged;       // the check error line is written
    };
    const Case cases[] = {
        {"error", false, true},
        {"empty", true, false},
        {"", true, false},
        {"NotConnected;1;2", true, false},
        // known status but fields that cannot identify anybody
        {"ConnectionSuccessfull;12;34;-;P;W;5;7;9", false, true},
        {"ConnectionSuccessfull;x;34;-;P;W;5;7;9;-;777;0;acc;-", false, true},
        {"ConnectionSuccessfull;12;34;-;P;W;5;7;9;-;;0;acc;-", false, true},
    };
    for (const Case& c : cases) {
        // The log is emptied per case so that the count below belongs to one reply.
        ProgramLog::instance().clear();
        server.answer(check_path, c.reply);
        shown.clear();
        failed.clear();
        EXPECT_FALSE(WorkplaceLogin(db()).checkConnection(false)) << c.reply.toStdString();
        expect_identity(earlier);
        settle();
        EXPECT_EQ(failed.size(), c.window_told ? 1 : 0) << c.reply.toStdString();
        EXPECT_EQ(shown.size(), 0);
        const QStringList logged = log_lines_starting("Ошибка при проверке соединения с аккаунтом... ");
        EXPECT_EQ(logged.size(), c.logged ? 1 : 0) << c.reply.toStdString();
        if (c.logged) {
            EXPECT_TRUE(logged[0].endsWith(" TryLoginUseCookies"));
        }
    }
    // After every case the account_id option was never written, and the launcher file holds the
    // "1.0" that SetUp put into app_state.
    EXPECT_EQ(get_option("account_id", "none", db()), "none");
    // the version known before is kept in the settings for the launcher
    EXPECT_EQ(launcher_setting("server_version"), "1.0");
    EXPECT_EQ(get_local_setting("cookie_count", "none"), "none");
}

// inet_status answering "maintenance" stops the check before its request is sent: no request,
// identity unchanged, no signal.
TEST_P(ConnectionCheck, NoInternetMeansNoQuestion)
{
    server.answer("/front/php_local/inet_status.php", "maintenance");
    server.answer(check_path, good_reply);
    EXPECT_FALSE(WorkplaceLogin(db()).checkConnection(false));
    EXPECT_TRUE(server.seen(check_path).isEmpty());
    expect_identity(earlier);
    settle();
    EXPECT_EQ(shown.size() + failed.size(), 0);
}

// cookie_count 2 bounds what is read: cookie_0 and cookie_1 go out with the check, cookie_2 beyond
// the count does not.
TEST_P(ConnectionCheck, EveryStoredCookieIsSentWithTheCheck)
{
    server.answer(check_path, good_reply);
    set_local_setting("cookie_count", "2");
    set_local_setting("cookie_0", "PHPSESSID=abc; path=/; HttpOnly");
    set_local_setting("cookie_1", "remember=42; path=/front/; expires=Wed, 01-Jan-2048 10:00:00 GMT");
    set_local_setting("cookie_2", "ignored=1; path=/");
    ASSERT_TRUE(WorkplaceLogin(db()).tryLoginUseCookies(true));
    const QList<CannedServer::Seen> checks = server.seen(check_path);
    ASSERT_EQ(checks.size(), 1);
    EXPECT_TRUE(checks[0].cookie.contains("PHPSESSID=abc")) << checks[0].cookie.toStdString();
    EXPECT_TRUE(checks[0].cookie.contains("remember=42")) << checks[0].cookie.toStdString();
    EXPECT_FALSE(checks[0].cookie.contains("ignored"));
}

// The synchronisation thread runs the light check on its own connection; the window hears of
// the failure on its own thread.
TEST_P(ConnectionCheck, CheckFromAnotherThreadTellsTheWindowThread)
{
    // "empty" is a reply that raises identity_failed, as RefusalsLeaveTheIdentityAlone shows.
    server.answer(check_path, "empty");
    QThread* heard_on = nullptr;
    // receiver has affinity with the main thread, so the lambda runs there when the signal is
    // queued from the worker; heard_on records where.
    QObject receiver;
    QObject::connect(&WorkplaceSession::instance(), &WorkplaceSession::identity_failed, &receiver,
                     [&] { heard_on = QThread::currentThread(); });
    bool result = true;
    const WorkplaceIdentity known = WorkplaceSession::current_identity();
    // The worker takes its own connection from ConnectSync, checks with the identity read on the
    // main thread, and releases the connection before ending.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QSqlDatabase own = TDM_BASE::instance().ConnectSync();
        result = WorkplaceLogin(own, known).checkConnection(true);
        TDM_BASE::release_connection(own);
    }));
    worker->start();
    // Pumps the main thread's events while waiting, in 10 ms steps; settle afterwards delivers
    // anything still queued.
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    settle();
    EXPECT_FALSE(result);
    EXPECT_EQ(heard_on, QCoreApplication::instance()->thread());
    expect_identity(earlier);
}

// The client only says what the reply says: the login flow records it.
TEST_P(ConnectionCheck, ClientReturnsTheIdentityAndWritesNothing)
{
    server.answer(check_path, good_reply);
    const ConnectionCheckReply reply = http.check_connection();
    ASSERT_EQ(reply.status, ConnectionCheckReply::Status::recognised);
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.identity.idap, 12);
    EXPECT_EQ(reply.identity.wpid, 34);
    EXPECT_EQ(reply.identity.account_id, 777);
    EXPECT_EQ(reply.identity.point_name, "Кафе у моря");
    EXPECT_EQ(reply.identity.workplace_name, "Касса 1");
    EXPECT_EQ(reply.identity.cash_id, 5);
    EXPECT_EQ(reply.identity.server_version, "2.5.1");
    EXPECT_EQ(reply.identity.account_name, "democafe");
    EXPECT_EQ(reply.bank_id, 7);
    EXPECT_EQ(reply.typeinout_id, 9);

    expect_identity(earlier);
    EXPECT_EQ(get_option("account_id", "none", db()), "none");
    EXPECT_EQ(get_option("idap", "none", db()), "none");
    EXPECT_FALSE(scalar(db(), "SELECT count(*) FROM t_workplace").isValid()) << "no offline copy made";
    EXPECT_EQ(launcher_setting("server_version"), "none");
    EXPECT_EQ(get_local_setting("cookie_count", "none"), "none");
    settle();
    EXPECT_EQ(shown.size() + failed.size(), 0);
}

// "error" and the short success reply are broken and carry the log text, prefix plus reply plus "
// TryLoginUseCookies"; NotConnected is not_recognised; the maintenance status gives no_internet.
TEST_P(ConnectionCheck, ClientSaysWhyTheCheckFailed)
{
    struct Case {
        QByteArray reply;
        ConnectionCheckReply::Status status;
    };
    const Case cases[] = {
        {"error", ConnectionCheckReply::Status::broken},
        {"NotConnected;1;2", ConnectionCheckReply::Status::not_recognised},
        {"ConnectionSuccessfull;12;34;-;P;W;5;7;9", ConnectionCheckReply::Status::broken},
    };
    for (const Case& c : cases) {
        server.answer(check_path, c.reply);
        const ConnectionCheckReply reply = http.check_connection();
        EXPECT_EQ(reply.status, c.status) << c.reply.toStdString();
        // Every failed reply leaves the returned identity's wpid at 0.
        EXPECT_EQ(reply.identity.wpid, 0) << c.reply.toStdString();
        if (c.status == ConnectionCheckReply::Status::broken) {
            EXPECT_EQ(reply.error, "Ошибка при проверке соединения с аккаунтом... " + QString::fromUtf8(c.reply)
                                       + " TryLoginUseCookies");
        }
    }
    server.answer("/front/php_local/inet_status.php", "maintenance");
    EXPECT_EQ(http.check_connection().status, ConnectionCheckReply::Status::no_internet);
    expect_identity(earlier);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnectionCheck, ::testing::Values("sqlite", "mysql"), EngineName());
