// Fault switches of the development back office: each kind on one endpoint or on all, the admin
// API untouched by them, and everything back to normal once cleared.
#include "support/backoffice_sim_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The reachability endpoint answers "ok" with no session; every fault test in this file switches
// it into a fault and back.
const QString status_path = QStringLiteral("/front/php_local/inet_status.php");
const QString statistic_path = QStringLiteral("/front/php_local/statistic.php");

// Every test gets a freshly started server and one client made after start(), since the client
// needs the server's URL and CA file.
class SimFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        client = std::make_unique<SimHttpClient>(sim.base_url(), sim.ca_file());
    }
    // The reply counts as healthy only when the body is exactly "ok", not merely containing it.
    // The default wait of 10000 ms is far above anything but a latency fault.
    SimHttpClient::Reply inet_status(int timeout_ms = 10000) { return client->get(status_path, timeout_ms); }
    bool healthy() { return inet_status().body == "ok"; }

    BackofficeSim sim;
    std::unique_ptr<SimHttpClient> client;
};

TEST_F(SimFaults, EachKindBreaksTheEndpointTheWayItSays)
{
    // Each case pairs a switch that installs one kind of fault on the status path with a check
    // that the reply shows that kind.
    struct Case {
        const char* name;
        std::function<bool(BackofficeSim&)> set;
        std::function<void(const SimHttpClient::Reply&)> check;
    } cases[] = {
        {"status 500", [](BackofficeSim& s) { return s.set_error_status(500, status_path); },
         [](const SimHttpClient::Reply& r) {
             EXPECT_EQ(r.status, 500);
             EXPECT_NE(r.body, "ok");
         }},
        {"status 404", [](BackofficeSim& s) { return s.set_error_status(404, status_path); },
         [](const SimHttpClient::Reply& r) { EXPECT_EQ(r.status, 404); }},
        {"malformed", [](BackofficeSim& s) { return s.set_malformed(status_path); },
         [](const SimHttpClient::Reply& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_FALSE(r.body.isEmpty());
             EXPECT_NE(r.body, "ok");
             // A malformed reply keeps status 200 but must not even contain "ok", so a client that
             // only searches the body for "ok" still sees a failure.
             EXPECT_FALSE(r.body.contains("ok"));
         }},
        {"drop", [](BackofficeSim& s) { return s.set_drop(status_path); },
         [](const SimHttpClient::Reply& r) {
             // Status 0 with a non-empty error means no HTTP reply arrived at all.
             EXPECT_EQ(r.status, 0);
             EXPECT_TRUE(r.body.isEmpty());
             EXPECT_FALSE(r.error.isEmpty());
             EXPECT_NE(r.error, QStringLiteral("timeout"));  // closed at once, not left hanging
         }},
    };
    // Each round installs one fault, reads the broken reply with a shorter 5000 ms wait, and
    // checks that another endpoint still gives its normal no-session "empty". It then clears the
    // faults and requires "ok" again, so every case starts from a healthy server and sees only its
    // own fault.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.set(sim)) << sim.error().toStdString();
        c.check(inet_status(5000));
        // Only that endpoint: the others answer as usual.
        EXPECT_EQ(client->post(QStringLiteral("/front/php_local/answerToCheckConnection.php")).body, "empty");
        ASSERT_TRUE(sim.clear_faults());
        EXPECT_TRUE(healthy());
    }
}

TEST_F(SimFaults, LatencyDelaysTheReplyWithoutStoppingTheServer)
{
    // The 1500 ms delay applies to the statistics path only; the reachability path and the admin
    // API keep answering at once.
    ASSERT_TRUE(sim.set_latency(1500, statistic_path));

    // A slow request in flight...
    QNetworkRequest request(QUrl(sim.base_url() + statistic_path));
    request.setSslConfiguration(sim.ssl_configuration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QElapsedTimer slow_clock;
    slow_clock.start();
    // The request is started directly on the client's QNetworkAccessManager, not through post(),
    // because post() hands back a finished Reply. This way the slow request stays in flight while
    // the fast requests below run.
    QNetworkReply* slow = client->manager().post(request, QByteArray("acid=7&apid=12"));
    qint64 slow_ms = -1;
    // slow_ms stays -1 until the slow reply finishes, then holds its elapsed time.
    QObject::connect(slow, &QNetworkReply::finished, [&] { slow_ms = slow_clock.elapsed(); });

    // ...does not hold up others, on a second client and on the admin API.
    SimHttpClient other(sim.base_url(), sim.ca_file());
    QElapsedTimer fast_clock;
    fast_clock.start();
    EXPECT_EQ(other.get(status_path).body, "ok");
    EXPECT_EQ(sim.admin_get(QStringLiteral("ping")).body, "ok");
    // Both fast answers together took under 1000 ms while the slow one needs 1500, so the server
    // keeps serving other requests during a delayed one.
    EXPECT_LT(fast_clock.elapsed(), 1000);

    QEventLoop loop;
    QObject::connect(slow, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // If the reply has already finished, finished() will not fire again and the loop would sit out
    // the full 10000 ms guard. That is why exec() runs only when it is still pending.
    if (!slow->isFinished())
        loop.exec();
    EXPECT_EQ(slow->readAll(), "ok");
    // The threshold is 1400, not 1500, which leaves 100 ms of slack for timer granularity.
    EXPECT_GE(slow_ms, 1400);
    // The reply came straight from the manager, so the test must delete it itself.
    slow->deleteLater();

    // A client that waits less than the latency gives up.
    EXPECT_EQ(client->post(statistic_path, {{"acid", "7"}}, 300).error, QStringLiteral("timeout"));
    // A latency of 0 switches the delay off for that path.
    ASSERT_TRUE(sim.set_latency(0, statistic_path));
    EXPECT_EQ(client->post(statistic_path, {{"acid", "7"}}, 1000).body, "ok");
}

TEST_F(SimFaults, GlobalFaultHitsEveryEndpointButNeverTheAdminApi)
{
    // With no path, the status fault applies to every endpoint.
    ASSERT_TRUE(sim.set_error_status(503));
    EXPECT_EQ(inet_status().status, 503);
    EXPECT_EQ(client->post(QStringLiteral("/login_ajax.php"), {{"login", "kassa.democafe"}, {"password", "demo123"}}).status, 503);
    EXPECT_EQ(sim.admin_get(QStringLiteral("ping")).body, "ok");
    // No session exists after the 503, so an error-status fault answers before the endpoint runs.
    // Contrast the malformed fault in the next test, which still runs it.
    EXPECT_TRUE(sim.sessions().isEmpty());  // the refused login did not run

    // A path's own setting wins over the global one.
    ASSERT_TRUE(sim.set_error_status(502, status_path));
    EXPECT_EQ(inet_status().status, 502);

    // Even with the status path's own 502 still set, the global drop gives status 0, so the drop
    // takes effect over the path's error status. The admin faults listing stays reachable
    // throughout.
    ASSERT_TRUE(sim.set_drop());
    EXPECT_EQ(sim.admin_get(QStringLiteral("faults")).status, 200);
    EXPECT_EQ(inet_status().status, 0);
    ASSERT_TRUE(sim.clear_faults());
    EXPECT_TRUE(healthy());
    // After clearing, the faults listing is the empty JSON object.
    EXPECT_EQ(sim.admin_get(QStringLiteral("faults")).body, "{}");
}

TEST_F(SimFaults, DroppedAndGarbledRepliesStillDoTheWork)
{
    // What a workstation must be ready for: the server did the work but the answer got lost.
    // (Qt's client may send a request again by itself when the connection drops, so count the
    // attempts from the server's log.)
    ASSERT_TRUE(sim.set_drop(statistic_path));
    EXPECT_EQ(client->post(statistic_path, {{"acid", "7"}, {"apid", "12"}}).status, 0);
    // Each logged attempt carries the fault kind and the status it got; 0 means the connection was
    // dropped.
    const QJsonArray dropped = sim.requests();
    ASSERT_GE(dropped.size(), 1);
    for (const QJsonValue& entry : dropped) {
        EXPECT_EQ(entry.toObject().value("fault").toString(), QStringLiteral("drop"));
        EXPECT_EQ(entry.toObject().value("status").toInt(), 0);
    }
    QJsonArray received = sim.received_statistics();
    // The stored statistics match the logged attempts one for one, so the endpoint did its work on
    // every dropped attempt, including any resend by Qt.
    ASSERT_EQ(received.size(), dropped.size());
    EXPECT_EQ(received.at(0).toObject().value("fields").toObject().value("acid").toString(), QStringLiteral("7"));

    // Passing false switches the drop off for this path only, so the malformed fault that follows
    // is the only one in force.
    ASSERT_TRUE(sim.set_drop(statistic_path, false));
    ASSERT_TRUE(sim.set_malformed(statistic_path));
    const SimHttpClient::Reply garbled = client->post(statistic_path, {{"acid", "8"}});
    EXPECT_EQ(garbled.status, 200);
    EXPECT_NE(garbled.body, "ok");
    received = sim.received_statistics();
    // The garbled reply still stored exactly one more statistic, with acid 8.
    ASSERT_EQ(received.size(), dropped.size() + 1);
    EXPECT_EQ(received.last().toObject().value("fields").toObject().value("acid").toString(), QStringLiteral("8"));
    EXPECT_EQ(sim.requests().last().toObject().value("fault").toString(), QStringLiteral("malformed"));
}

TEST_F(SimFaults, BadSwitchesAreRefused)
{
    struct Case {
        const char* kind;
        const char* value;
    } cases[] = {{"latency", "-5"}, {"latency", "abc"}, {"status", "99"}, {"status", "600"}, {"teapot", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "=" + c.value);
        EXPECT_EQ(sim.admin_post(QStringLiteral("fault"), {{"kind", c.kind}, {"value", c.value}}).status, 400);
    }
    // Refused switches leave no fault behind.
    EXPECT_TRUE(healthy());
}

}  // namespace
