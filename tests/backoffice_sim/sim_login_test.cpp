// Workplace login against the development back office over HTTPS: the session cookie, the
// refusals, the identity line of the connection check and the logout redirect.
#include "demo/demo_data.h"
#include "support/backoffice_sim_fixture.h"

#include <QJsonDocument>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <gtest/gtest.h>

namespace {

// This is the endpoint the workstation polls to learn which workplace its session belongs to.
const QString check_path = QStringLiteral("/front/php_local/answerToCheckConnection.php");

// Every test starts a fresh server from the demo data, so logins use the demo accounts and
// password.
class SimLogin : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()) << sim.error().toStdString(); }

    // chk defaults to "1". As the cookie test below shows, "1" asks for a lasting cookie and "0"
    // for a session cookie.
    SimHttpClient::Reply login(SimHttpClient& client, const QString& login, const QString& password,
                               const QString& chk = QStringLiteral("1"))
    {
        return client.post(QStringLiteral("/login_ajax.php"), {{"login", login}, {"password", password}, {"chk", chk}});
    }

    BackofficeSim sim;
};

TEST_F(SimLogin, AcceptedLoginSetsSessionCookieAndIdentifiesTheWorkplace)
{
    SimHttpClient client(sim.base_url(), sim.ca_file());
    EXPECT_EQ(client.post(check_path).body, "empty");

    const SimHttpClient::Reply r = login(client, QStringLiteral("kassa.democafe"), QStringLiteral("demo123"));
    ASSERT_EQ(r.status, 200) << r.error.toStdString();
    EXPECT_TRUE(r.body.contains("\"type\":\"login\"")) << r.body.toStdString();
    // header() returns the raw header text, so its exact attributes can be checked.
    const QByteArray set_cookie = r.header("Set-Cookie");
    EXPECT_TRUE(set_cookie.startsWith("PHPSESSID=")) << set_cookie.toStdString();
    EXPECT_TRUE(set_cookie.contains("; Path=/")) << set_cookie.toStdString();
    EXPECT_TRUE(set_cookie.contains("; HttpOnly")) << set_cookie.toStdString();

    const QByteArray line = client.post(check_path).body;
    const QList<QByteArray> f = line.split(';');
    // The identity line always has 14 fields separated by ';'.
    ASSERT_EQ(f.size(), 14) << line.toStdString();
    const demo::Account& a = demo::account();
    const demo::Workplace& kassa = a.workplaces.at(0);
    // The fields are the fixed word; point id; workplace id; "-"; point name; workplace name; cash
    // id; bank id; typeinout id; "-"; account id; server version; account name; "-". QString::arg
    // fills the lowest remaining placeholder each time, so the two-argument calls fill %3/%4 and
    // %9/%10 in that order.
    EXPECT_EQ(QString::fromUtf8(line),
              QStringLiteral("ConnectionSuccessfull;%1;%2;-;%3;%4;%5;%6;%7;-;%8;%9;%10;-")
                  .arg(a.point_id)
                  .arg(kassa.id)
                  .arg(a.point_name, kassa.name)
                  .arg(kassa.cash_id)
                  .arg(kassa.bank_id)
                  .arg(kassa.typeinout_id)
                  .arg(a.id)
                  .arg(a.server_version, a.name));
}

TEST_F(SimLogin, EachWorkplaceGetsItsOwnIdentity)
{
    SimHttpClient bar(sim.base_url(), sim.ca_file());
    SimHttpClient kassa(sim.base_url(), sim.ca_file());
    // Each client has its own cookie jar, so the two logins make two separate sessions.
    ASSERT_EQ(login(bar, QStringLiteral("bar.democafe"), QStringLiteral("demo123")).status, 200);
    ASSERT_EQ(login(kassa, QStringLiteral("kassa.democafe"), QStringLiteral("demo123")).status, 200);
    // Field 2 is the workplace id and field 5 the workplace name.
    EXPECT_EQ(bar.post(check_path).body.split(';').value(2), "102");
    EXPECT_EQ(bar.post(check_path).body.split(';').value(5), "Бар");
    EXPECT_EQ(kassa.post(check_path).body.split(';').value(2), "101");
}

TEST_F(SimLogin, RefusalsCarryAMessageAndNoSession)
{
    struct Case {
        const char* login;
        const char* password;
        const char* message;
    } cases[] = {
        {"kassa.democafe", "demo124", "Неверный логин или пароль"},
        {"kassa.democafe", "DEMO123", "Неверный логин или пароль"},  // case matters
        {"kassa.democafe", "", "Неверный логин или пароль"},
        {"sklad.democafe", "demo123", "Неверный логин или пароль"},
        {"kassa.nosuchcafe", "demo123", "Аккаунт не найден"},
        {"kassademocafe", "demo123", "Неверный логин или пароль"},
        {".democafe", "demo123", "Неверный логин или пароль"},
    };
    // A new client for each case keeps cookies from earlier cases out. The cases cover a wrong
    // password, a password differing only in case, an empty password, an unknown workplace, an
    // unknown account, a login with no dot and a login with an empty workplace part. Only the
    // unknown account gets the account-not-found message; the rest get the generic
    // wrong-login-or-password one.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " / " + c.password);
        SimHttpClient client(sim.base_url(), sim.ca_file());
        const SimHttpClient::Reply r = login(client, QString::fromUtf8(c.login), QString::fromUtf8(c.password));
        ASSERT_EQ(r.status, 200);
        EXPECT_FALSE(r.body.contains("\"type\":\"login\""));
        // A refusal sets no cookie at all.
        EXPECT_TRUE(r.header("Set-Cookie").isEmpty());
        EXPECT_EQ(QJsonDocument::fromJson(r.body).object().value("message").toString(), QString::fromUtf8(c.message));
        // A refusal must not look like a transport failure to the workstation.
        for (const char* word : {"out", "read"})
            EXPECT_FALSE(r.body.contains(word)) << r.body.toStdString();
        // A refusal also leaves no session behind, since the check still answers "empty".
        EXPECT_EQ(client.post(check_path).body, "empty");
    }
}

TEST_F(SimLogin, RememberedLoginGetsALastingCookieOtherwiseASessionCookie)
{
    SimHttpClient client(sim.base_url(), sim.ca_file());
    // The same client logs in twice, first with chk "1" and then with "0", and each login is given
    // its own cookie.
    const QByteArray remembered = login(client, QStringLiteral("kassa.democafe"), QStringLiteral("demo123"), "1").header("Set-Cookie");
    const QByteArray once = login(client, QStringLiteral("kassa.democafe"), QStringLiteral("demo123"), "0").header("Set-Cookie");
    const QList<QNetworkCookie> r = QNetworkCookie::parseCookies(remembered);
    const QList<QNetworkCookie> o = QNetworkCookie::parseCookies(once);
    ASSERT_EQ(r.size(), 1);
    ASSERT_EQ(o.size(), 1);
    EXPECT_FALSE(r.first().isSessionCookie());
    // The remembered cookie must last more than seven days from now.
    EXPECT_GT(r.first().expirationDate(), QDateTime::currentDateTimeUtc().addDays(7));
    EXPECT_TRUE(o.first().isSessionCookie());
    // The second login issues a new session value rather than reusing the first one.
    EXPECT_NE(r.first().value(), o.first().value());
}

TEST_F(SimLogin, StoredCookieResumesTheSessionInANewClient)
{
    SimHttpClient first(sim.base_url(), sim.ca_file());
    const QByteArray set_cookie = login(first, QStringLiteral("bar.democafe"), QStringLiteral("demo123")).header("Set-Cookie");

    // What a restarted workstation does: load the stored Set-Cookie text into an empty jar.
    SimHttpClient second(sim.base_url(), sim.ca_file());
    // The raw Set-Cookie text is parsed back into cookies and stored for the server URL. The line
    // then starts with point 12 and the bar workplace 102.
    second.manager().cookieJar()->setCookiesFromUrl(QNetworkCookie::parseCookies(set_cookie), QUrl(sim.base_url()));
    EXPECT_TRUE(second.post(check_path).body.startsWith("ConnectionSuccessfull;12;102;"));

    // An unknown cookie value is no session.
    SimHttpClient forged(sim.base_url(), sim.ca_file());
    // A well-formed PHPSESSID value that the server never issued gives no session.
    forged.manager().cookieJar()->setCookiesFromUrl({QNetworkCookie("PHPSESSID", "0123456789abcdef")}, QUrl(sim.base_url()));
    EXPECT_EQ(forged.post(check_path).body, "empty");
}

TEST_F(SimLogin, LogoutRedirectsAndEndsTheSession)
{
    SimHttpClient client(sim.base_url(), sim.ca_file());
    ASSERT_EQ(login(client, QStringLiteral("kassa.democafe"), QStringLiteral("demo123")).status, 200);
    // The cookie is saved in raw form before logout, so it can be replayed after the client has
    // let it go.
    const QByteArray cookie = client.manager().cookieJar()->cookiesForUrl(QUrl(sim.base_url())).value(0).toRawForm();

    const SimHttpClient::Reply out = client.get(QStringLiteral("/login.php?do=logout"));
    EXPECT_EQ(out.status, 302);
    // Logout answers with a 302 redirect to the login page.
    EXPECT_EQ(out.header("Location"), "/login.php");
    EXPECT_EQ(client.post(check_path).body, "empty");

    // The old cookie is dead on the server too, not just dropped by the client.
    SimHttpClient replay(sim.base_url(), sim.ca_file());
    replay.manager().cookieJar()->setCookiesFromUrl(QNetworkCookie::parseCookies(cookie), QUrl(sim.base_url()));
    EXPECT_EQ(replay.post(check_path).body, "empty");
    // No session record is left on the server.
    EXPECT_TRUE(sim.sessions().isEmpty());
}

TEST_F(SimLogin, ReachabilityAnswersOkWithoutSession)
{
    SimHttpClient client(sim.base_url(), sim.ca_file());
    const SimHttpClient::Reply r = client.get(QStringLiteral("/front/php_local/inet_status.php"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok");
}

TEST_F(SimLogin, AdminEditsReachTheEndpoints)
{
    // The password is changed through the admin API. The old password then fails and the new one,
    // including a space and non-ASCII letters, succeeds.
    ASSERT_TRUE(sim.set_workplace_password(QStringLiteral("kassa.democafe"), QStringLiteral("новый пароль")));
    ASSERT_TRUE(sim.set_server_version(QStringLiteral("0")));
    SimHttpClient client(sim.base_url(), sim.ca_file());
    EXPECT_FALSE(login(client, QStringLiteral("kassa.democafe"), QStringLiteral("demo123")).body.contains("\"type\":\"login\""));
    EXPECT_TRUE(login(client, QStringLiteral("kassa.democafe"), QStringLiteral("новый пароль")).body.contains("\"type\":\"login\""));
    // Field 11 of the identity line is the server version.
    EXPECT_EQ(client.post(check_path).body.split(';').value(11), "0");

    // A name with the field separator in it must not shift the fields.
    ASSERT_TRUE(sim.set_point_column(QStringLiteral("name"), QStringLiteral("Кафе; у моря")));
    const QList<QByteArray> f = client.post(check_path).body.split(';');
    ASSERT_EQ(f.size(), 14);
    EXPECT_EQ(f.value(4), "Кафе<.,> у моря");

    // Ending all sessions on the server turns every cookie already handed out into no session.
    ASSERT_TRUE(sim.end_all_sessions());
    EXPECT_EQ(client.post(check_path).body, "empty");
}

TEST_F(SimLogin, StatisticsAreStoredAsReceived)
{
    SimHttpClient client(sim.base_url(), sim.ca_file());
    ASSERT_EQ(login(client, QStringLiteral("bar.democafe"), QStringLiteral("demo123")).status, 200);
    // interface0 is a JSON text sent as a single form field, and it must come back byte for byte.
    const QString interface0 =
        QStringLiteral("{\"interface\":\"3\",\"interface_name\":\"Официант\",\"lastaction\":\"2024-05-01 10:00:00\"}");
    // The '&' in apname and the ',' in front_version must survive form encoding and be stored
    // unchanged.
    const SimHttpClient::Reply r = client.post(QStringLiteral("/front/php_local/statistic.php"),
                                               {{"acid", "7"},
                                                {"apid", "12"},
                                                {"apname", "Демо & кафе"},
                                                {"wpid", "102"},
                                                {"base_type", "sqlite"},
                                                {"front_version", "1,100"},
                                                {"item_count", "1"},
                                                {"interface0", interface0}});
    EXPECT_EQ(r.body, "ok");
    const QJsonArray received = sim.received_statistics();
    ASSERT_EQ(received.size(), 1);
    const QJsonObject got = received.at(0).toObject();
    // The stored wpid is 102, matching both the bar session and the wpid field sent.
    EXPECT_EQ(got.value("wpid").toInt(), 102);
    const QJsonObject fields = got.value("fields").toObject();
    EXPECT_EQ(fields.value("apname").toString(), QStringLiteral("Демо & кафе"));
    EXPECT_EQ(fields.value("front_version").toString(), QStringLiteral("1,100"));
    EXPECT_EQ(fields.value("interface0").toString(), interface0);
}

TEST_F(SimLogin, RequestLogNeverHoldsPasswordsOrCookieValues)
{
    SimHttpClient client(sim.base_url(), sim.ca_file());
    ASSERT_EQ(login(client, QStringLiteral("kassa.democafe"), QStringLiteral("demo123")).status, 200);
    client.post(check_path);
    const QByteArray cookie_value = client.manager().cookieJar()->cookiesForUrl(QUrl(sim.base_url())).value(0).value();
    ASSERT_FALSE(cookie_value.isEmpty());

    const QJsonArray log = sim.requests();
    // The fresh server has logged exactly the login and the one check.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0).toObject().value("path").toString(), QStringLiteral("/login_ajax.php"));
    // The password field is masked as "***" in the log.
    EXPECT_EQ(log.at(0).toObject().value("fields").toObject().value("password").toString(), QStringLiteral("***"));
    // The check sent no fields, so the logged wpid 101 must come from the kassa session.
    EXPECT_EQ(log.at(1).toObject().value("wpid").toInt(), 101);
    // The log, the session listing and the raw sim_session table together must contain neither the
    // password nor the cookie value.
    const QByteArray everything = QJsonDocument(log).toJson() + QJsonDocument(sim.sessions()).toJson() +
        QJsonDocument(sim.sql(QStringLiteral("SELECT * FROM sim_session"))).toJson();
    EXPECT_FALSE(everything.contains("demo123"));
    EXPECT_FALSE(everything.contains(cookie_value));
}

TEST_F(SimLogin, RestartKeepsTheStoreAndThePort)
{
    SimHttpClient client(sim.base_url(), sim.ca_file());
    ASSERT_EQ(login(client, QStringLiteral("kassa.democafe"), QStringLiteral("demo123")).status, 200);
    const QString url = sim.base_url();
    sim.stop();
    // While the server is stopped, the request fails with an error.
    EXPECT_FALSE(client.post(check_path).error.isEmpty());
    // The restart reuses the same URL and port, and the old cookie still works, so sessions are
    // kept in the store across a restart.
    ASSERT_TRUE(sim.restart()) << sim.error().toStdString();
    EXPECT_EQ(sim.base_url(), url);
    EXPECT_TRUE(client.post(check_path).body.startsWith("ConnectionSuccessfull;"));
}

}  // namespace
