// Failures of the wire itself: nobody listening, an unknown host, a server that accepts and then
// stays silent. None needs a working back office.
#include "backoffice/server_address.h"
#include "backoffice/http_client.h"
#include "support/canned_server.h"
#include "core/app_state.h"
#include "core/program_log.h"
#include "data/local_settings.h"
#include "support/db_test_support.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using db_test::log_lines_starting;

namespace {

// Accepts connections and never says a word: a back office that hangs.
class SilentServer {
public:
    // Listens on a loopback port chosen by the system and keeps each accepted socket without
    // reading or writing, so a client connects and then waits for a reply that never comes. The
    // loop drains every pending connection, because one newConnection signal can stand for
    // several.
    SilentServer()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                held_.append(s);
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    QList<QTcpSocket*> held_;
};

// A loopback port with nobody listening on it.
quint16 closed_port()
{
    // Listening makes the system hand out a free loopback port; s stops listening when it goes out
    // of scope, so a connection to the returned port is refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// An environment variable set for one test and put back as it was.
class ScopedEnv {
public:
    // Records whether the variable was set, and its old value, before changing it. A null
    // QByteArray unsets the variable, while an empty but non-null one sets it to an empty value.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // had_ tells an unset variable from one set to an empty value, which old_ alone cannot do,
        // since qgetenv returns an empty array for both.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

void point_at(const QString& base_url)
{
    set_local_setting("proxy_url", base_url);
    // Re-reads the settings after proxy_url changes, so the new address is in use before the next
    // request.
    resolve_server_address();
}

class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with no address and no log lines left by an earlier test, so the exact
        // log-line counts below hold.
        test_env::clear_local_settings();
        ProgramLog::instance().clear();
    }
    TDM_HTTP& http = TDM_HTTP::instance();
};

}  // namespace

TEST_F(Transport, NobodyListeningGivesTheSubstitutedReplies)
{
    point_at("http://127.0.0.1:" + QString::number(closed_port()));
    struct Case {
        QString path, reply, logged;
    };
    const Case cases[] = {
        {"/front/php_local/getDataToLocal.php", "empty", "empty"},
        {"/front/php_local/base_changes.php", "empty", "empty"},
        {"/front/php_local/actualBaseStruct.php", "empty", "empty"},
        {"/front/php_local/delete_.php", "error", "error"},
        {"/front/php_local/need_download.php", "", "ПУСТО"},
    };
    for (const Case& c : cases) {
        ProgramLog::instance().clear();
        // A non-empty starting value shows that the failure overwrites the reply instead of
        // leaving it as it was.
        QString reply = "stale";
        http.postQuery(c.path, {"type=s_items"}, reply);
        EXPECT_EQ(reply, c.reply) << c.path.toStdString();
        // The prefix ends with the full address and a space, so it matches only this request's
        // line; each failure must log exactly one such line.
        const QStringList logged = log_lines_starting("ERROR! Ошибка! При POST запросе=" + TDM_HTTP::base_address() + c.path + " ");
        ASSERT_EQ(logged.size(), 1) << c.path.toStdString();
        EXPECT_TRUE(logged[0].endsWith("\n\n Искуственный ответ: " + c.logged)) << logged[0].toStdString();
    }

    // Any other path answers with what went wrong, and the log line has no substitute.
    ProgramLog::instance().clear();
    // With no substitute, the reply is the error text itself, which for a refused connection
    // mentions the refusal.
    const QString reply = http.postQuery("/front/php_local/recieveDoc.php", {"type=order"});
    EXPECT_TRUE(reply.contains("refused", Qt::CaseInsensitive)) << reply.toStdString();
    const QStringList logged = log_lines_starting("ERROR! Ошибка! При POST запросе=");
    ASSERT_EQ(logged.size(), 1);
    EXPECT_FALSE(logged[0].contains("Искуственный ответ"));
    EXPECT_TRUE(logged[0].endsWith(reply + "\n"));

    EXPECT_FALSE(http.check_internet_connection());
    EXPECT_TRUE(http.getQuery("/front/php_local/inet_status.php").contains("refused", Qt::CaseInsensitive));
    EXPECT_FALSE(http.logout());
}

TEST_F(Transport, UnknownHostMeansNoInternet)
{
    // The .invalid top-level domain is reserved and never resolves, so the name lookup fails
    // before any connection is tried.
    point_at("http://quorel-backoffice.invalid:8080");
    QString reply;
    http.postQuery("/front/php_local/recieveDoc.php", {}, reply);
    // On this path a refused connection passes its error text through, but a failed lookup becomes
    // the fixed reply no_internet.
    EXPECT_EQ(reply, "no_internet");
    const QString get_reply = http.getQuery("/front/php_local/inet_status.php");
    EXPECT_TRUE(get_reply.contains("Host not found")) << get_reply.toStdString();
    // the login window's message for such a failure
    EXPECT_EQ(TDM_HTTP::get_json_value(get_reply, "message"), "Проверьте подключение к интернету. " + get_reply);
    EXPECT_FALSE(http.check_internet_connection());
}

TEST_F(Transport, SilentServerTimesOutWithoutFreezingTheWindowThread)
{
    SilentServer silent;
    struct Case {
        QString scheme;       // https: the TLS handshake never completes, so the connection never opens
        QString path;
        QString reply;
    };
    const Case cases[] = {
        {"https", "/front/php_local/recieveDoc.php", "timeout"},
        {"http", "/front/php_local/recieveDoc.php", "Read timed out."},
        {"http", "/front/php_local/getDataToLocal.php", "empty"},
    };
    // Passed to postQuery in milliseconds; the bounds below accept 1100 ms up to, but not
    // including, 2200 ms.
    constexpr int time_out = 1200;
    for (const Case& c : cases) {
        point_at(c.scheme + "://127.0.0.1:" + QString::number(silent.port()));
        int ticks = 0;
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, [&] { ++ticks; });
        // The timer ticks every 50 ms only while the event loop runs. A 1200 ms request that keeps
        // the loop turning gives about 24 ticks, and one that blocks gives none, hence the floor
        // of 10.
        repaint.start(50);
        QElapsedTimer clock;
        clock.start();
        QString reply;
        http.postQuery(c.path, {"a=1"}, reply, {}, time_out);
        const qint64 elapsed = clock.elapsed();
        // The reply tells the two hangs apart: https never gets past the handshake and yields
        // timeout, while plain http connects and yields Read timed out. getDataToLocal's failure
        // is replaced by its substitute empty.
        EXPECT_EQ(reply, c.reply) << c.scheme.toStdString() << c.path.toStdString();
        EXPECT_GE(elapsed, time_out - 100);
        EXPECT_LT(elapsed, time_out + 1000) << "a request must not outlast its time-out";
        EXPECT_GE(ticks, 10) << "the window thread's timers kept running during the request";
    }
}

TEST_F(Transport, GetTimeOutIsShortExceptForReachabilityAndLogout)
{
    SilentServer silent;
    point_at("http://127.0.0.1:" + QString::number(silent.port()));
    struct Case {
        QString path;
        int min_ms, max_ms;
    };
    // No time-out is passed to getQuery, so each path runs with its own default, checked against
    // these windows: about 2 s for the report and about 10 s for inet_status.
    const Case cases[] = {
        {"/front/php_local/get_remains_report_data.php", 1400, 2600},
        {"/front/php_local/inet_status.php", 9900, 11500},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const QString reply = http.getQuery(c.path);
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(reply, "Read timed out.") << c.path.toStdString();
        EXPECT_GE(elapsed, c.min_ms) << c.path.toStdString();
        EXPECT_LT(elapsed, c.max_ms) << c.path.toStdString();
    }
    EXPECT_TRUE(log_lines_starting("Ответ...").isEmpty()) << "failed GETs are not logged";
}

TEST_F(Transport, RequestsGoThroughTheSystemsProxy)
{
    // A forward proxy is asked for the whole address; the back office's name need not resolve here.
    CannedServer proxy;
    const QString address = "http://quorel-backoffice.invalid:8080/front/php_local/inet_status.php";
    // The proxy answers ok only to the absolute address, which is the form a forward proxy
    // receives as its request target.
    proxy.answer(address, "ok");
    // http_proxy sends requests to the canned proxy, and unsetting no_proxy leaves no host
    // excluded; both variables return to their old state when the test ends.
    const ScopedEnv via("http_proxy", proxy.base_url().toUtf8());
    const ScopedEnv for_all("no_proxy", QByteArray());
    point_at("http://quorel-backoffice.invalid:8080");
    EXPECT_TRUE(http.check_internet_connection());
    ASSERT_EQ(proxy.seen().size(), 1);
    EXPECT_EQ(proxy.seen().first().target, address);
}
