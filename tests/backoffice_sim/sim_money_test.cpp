// Deposits and gift certificates of the development back office: balances, write-offs applied once
// per payment key, the certificate checks and moves with their refusals, and a write-off reaching
// the workstation with the next download of d_balance.
#include "backoffice/endpoints.h"
#include "support/backoffice_sim_fixture.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Demo data: client 42 holds 5000, 47 holds 532.80, 48 nothing; certificates 1-3 (type 1) are
// new, 4 (type 2) is sold.
const QString key_a = QStringLiteral("122026-12-15 10:04:00");
// The two keys are two different payments; each is sent as idlink for write-offs and as order_id
// for certificate moves.
const QString key_b = QStringLiteral("132026-12-15 10:09:30");

// Every test starts with the kassa workplace (101) logged in. Its helpers post as kassa unless
// another client is passed.
class SimMoney : public ::testing::Test {
public:  // the table of refusals calls the helpers through the fixture
    void SetUp() override
    {
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        kassa = log_in(QStringLiteral("kassa.democafe"));
        // This only checks that a client object exists; whether the login was accepted is checked
        // by the EXPECT inside log_in.
        ASSERT_TRUE(kassa);
    }
    std::unique_ptr<SimHttpClient> log_in(const QString& login)
    {
        auto client = std::make_unique<SimHttpClient>(sim.base_url(), sim.ca_file());
        // chk "0" asks for a session cookie, which is enough for one test.
        const auto reply = client->post(endpoints::login_ajax, {{"login", login}, {"password", "demo123"}, {"chk", "0"}});
        EXPECT_TRUE(reply.body.contains("\"type\":\"login\"")) << reply.body.toStdString();
        return client;
    }
    QString post(const QString& path, const QList<QPair<QString, QString>>& fields, SimHttpClient* client = nullptr)
    {
        // Only the body is returned, as text; the status is dropped.
        return QString::fromUtf8((client ? client : kassa.get())->post(path, fields).body);
    }
    QString deposit(int client_id) { return post(endpoints::get_deposit, {{"clientid", QString::number(client_id)}}); }
    QString write_off(const QString& client_id, const QString& value, const QString& key, SimHttpClient* client = nullptr)
    {
        // Each write-off is recorded as employee 21 with order 0, and the key travels as idlink.
        return post(endpoints::set_deposit,
                    {{"employee_id", "21"}, {"client_id", client_id}, {"order_id", "0"}, {"idlink", key}, {"value", value}},
                    client);
    }
    QString check(const QString& kind, const QString& barcode, int type)
    {
        // certificate_id carries the certificate type (1 or 2 in the demo data), not an instance.
        // A successful check answers "001" and then the instance id.
        return post(endpoints::check_certificate, {{"type", kind}, {"bar_code", barcode}, {"certificate_id", QString::number(type)}});
    }
    QString move(const QString& kind, const QString& ids, const QString& key)
    {
        // The instance ids go as one string, ';'-separated for a sale list, and the payment key
        // goes as order_id.
        return post(endpoints::update_t_certificates, {{"type", kind}, {"t_certificate_id", ids}, {"order_id", key}});
    }
    QJsonArray admin_array(const QString& path)
    {
        // The admin body is read as a JSON array; a body that is not an array gives an empty one.
        return QJsonDocument::fromJson(sim.admin_get(path).body).array();
    }
    // "state sale_key use_key" of one certificate instance.
    QString certificate(int id)
    {
        // The certificate is found by a linear scan of the admin listing. A new certificate with
        // no keys gives "new||"; an id not listed gives "missing".
        for (const QJsonValue& v : admin_array(QStringLiteral("certificates"))) {
            const QJsonObject o = v.toObject();
            if (o.value("id").toInt() == id)
                return QStringList{o.value("state").toString(), o.value("sale_key").toString(), o.value("use_key").toString()}
                    .join(QLatin1Char('|'));
        }
        return QStringLiteral("missing");
    }

    BackofficeSim sim;
    std::unique_ptr<SimHttpClient> kassa;
};

TEST_F(SimMoney, DepositIsThePlainSumOfTheClientsRows)
{
    EXPECT_EQ(deposit(42), "5000");
    // 532.80 is printed as "532.8", because the sum is formatted as a number without trailing
    // zeros.
    EXPECT_EQ(deposit(47), "532.8");
    EXPECT_EQ(deposit(48), "0");
    EXPECT_EQ(deposit(999), "0") << "a client without a balance row has nothing";

    // Admin: a balance set for a client without a row makes one; set again, it replaces the sum.
    ASSERT_EQ(sim.admin_post(QStringLiteral("deposit"), {{"client_id", "46"}, {"value", "700"}}).status, 200);
    EXPECT_EQ(deposit(46), "700");
    sim.sql(QStringLiteral("INSERT INTO d_balance (id,clientid,points,deposit) VALUES (50,46,0,300)"));
    EXPECT_EQ(deposit(46), "1000");
    ASSERT_EQ(sim.admin_post(QStringLiteral("deposit"), {{"client_id", "46"}, {"value", "250.5"}}).status, 200);
    EXPECT_EQ(deposit(46), "250.5");
    EXPECT_EQ(sim.admin_post(QStringLiteral("deposit"), {{"client_id", "46"}, {"value", "x"}}).status, 400);

    SimHttpClient anonymous(sim.base_url(), sim.ca_file());
    // Without a session, every money endpoint answers only "empty".
    EXPECT_EQ(anonymous.post(endpoints::get_deposit, {{"clientid", "42"}}).body, "empty");
}

TEST_F(SimMoney, WriteOffIsAppliedOncePerWorkplaceKeyAndClient)
{
    // 532.8 − 100.3 leaves 432.5.
    EXPECT_EQ(write_off("47", "100.3", key_a), "ok");
    EXPECT_EQ(deposit(47), "432.5");
    // The workstation sends again with its first key: answered the same, nothing moves.
    EXPECT_EQ(write_off("47", "100.3", key_a), "ok");
    EXPECT_EQ(deposit(47), "432.5");
    // Another payment, another client with the same key, another workplace with the same key.
    EXPECT_EQ(write_off("47", "32.5", key_b), "ok");
    EXPECT_EQ(write_off("42", "1000", key_a), "ok");
    const auto bar = log_in(QStringLiteral("bar.democafe"));
    // From the bar workplace the same key_a applies again, 400 − 400 = 0, so a write-off is
    // identified by workplace, key and client together.
    EXPECT_EQ(write_off("47", "400", key_a, bar.get()), "ok");
    EXPECT_EQ(deposit(47), "0");
    EXPECT_EQ(deposit(42), "4000");

    const QJsonArray journal = admin_array(QStringLiteral("deposit_journal"));
    // Four journal rows cover four applied write-offs; the repeated key_a was not journaled again.
    ASSERT_EQ(journal.size(), 4);
    const QJsonObject first = journal.at(0).toObject();
    EXPECT_EQ(first.value("workplace_id").toInt(), 101);
    EXPECT_EQ(first.value("client_id").toInt(), 47);
    EXPECT_EQ(first.value("employee_id").toInt(), 21);
    EXPECT_EQ(first.value("idlink").toString(), key_a);
    EXPECT_DOUBLE_EQ(first.value("value").toDouble(), 100.3);
    EXPECT_DOUBLE_EQ(first.value("balance_after").toDouble(), 432.5);
    EXPECT_EQ(journal.at(3).toObject().value("workplace_id").toInt(), 102);
    EXPECT_DOUBLE_EQ(journal.at(3).toObject().value("balance_after").toDouble(), 0);
}

TEST_F(SimMoney, RefusedWriteOffsSayWhyAndChangeNothing)
{
    const struct {
        const char* client;
        const char* value;
        const char* key;
        const char* reason;
    } cases[] = {
        {"47", "532.81", "1", "Недостаточно средств на депозите клиента"},
        {"48", "1", "1", "Недостаточно средств на депозите клиента"},
        {"999", "1", "1", "Клиент не найден"},
        {"abc", "1", "1", "Клиент не найден"},
        {"47", "0", "1", "Сумма списания должна быть положительным числом"},
        {"47", "-5", "1", "Сумма списания должна быть положительным числом"},
        {"47", "12,5", "1", "Сумма списания должна быть положительным числом"},
        {"47", "nan", "1", "Сумма списания должна быть положительным числом"},
        {"47", "10", "", "Не указан счет списания"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.client) + " " + c.value);
        // A refusal answers with two lines: a first line that is not "ok", then the reason.
        const QStringList reply = write_off(c.client, c.value, c.key).split(QLatin1Char('\n'));
        ASSERT_EQ(reply.size(), 2);
        EXPECT_NE(reply.at(0), "ok");
        EXPECT_EQ(reply.at(1), QString::fromUtf8(c.reason));
    }
    EXPECT_EQ(deposit(47), "532.8");
    EXPECT_TRUE(admin_array(QStringLiteral("deposit_journal")).isEmpty());
    // A refused key is no applied one: the same key succeeds once the balance allows it.
    EXPECT_EQ(write_off("47", "532.80", "1"), "ok");
    EXPECT_EQ(deposit(47), "0");

    SimHttpClient anonymous(sim.base_url(), sim.ca_file());
    EXPECT_EQ(anonymous.post(endpoints::set_deposit, {{"client_id", "42"}, {"value", "1"}, {"idlink", "9"}}).body, "empty");
    EXPECT_EQ(deposit(42), "5000");
}

TEST_F(SimMoney, WriteOffReachesTheWorkstationWithTheNextDownload)
{
    const QStringList first =
        post(endpoints::data_to_local, {{"type", "d_balance"}, {"syncDt", "0"}}).split(QLatin1Char('\n'));
    ASSERT_GE(first.size(), 2);
    // The last field of the last line is the sync stamp. Sending it back asks only for changes
    // since then, and none gives "empty".
    const QString synced = first.last().section(QLatin1Char(';'), -1);
    ASSERT_FALSE(synced.isEmpty());
    EXPECT_EQ(post(endpoints::data_to_local, {{"type", "d_balance"}, {"syncDt", synced}}), "empty");

    ASSERT_EQ(write_off("47", "32.8", key_a), "ok");
    const QStringList next =
        post(endpoints::data_to_local, {{"type", "d_balance"}, {"syncDt", synced}}).split(QLatin1Char('\n'));
    // After the write-off, the next download holds the header and exactly one row, client 47 with
    // 532.8 − 32.8 = 500.
    ASSERT_EQ(next.size(), 2) << next.join(QLatin1Char('|')).toStdString();
    const QStringList header = next.at(0).split(QLatin1Char(';'));
    const QStringList row = next.at(1).split(QLatin1Char(';'));
    // Columns are found by name in the header line, not by position.
    EXPECT_EQ(row.value(header.indexOf("clientid")), "47");
    EXPECT_EQ(row.value(header.indexOf("deposit")).toDouble(), 500);
}

TEST_F(SimMoney, CertificateIsCheckedSoldCheckedAgainAndUsedOnce)
{
    // A sale check answers "001" and the instance id 1, and marks the instance "checked" with no
    // keys yet.
    EXPECT_EQ(check("sale", "9900000010001", 1), "001\n1");
    EXPECT_EQ(certificate(1), "checked||");
    EXPECT_EQ(move("sale", "1;", key_a), "001");
    EXPECT_EQ(certificate(1), "sold|" + key_a + "|");
    // Repeating the sale with the same key answers success again. A new sale key or a new sale
    // check is refused as already sold.
    EXPECT_EQ(move("sale", "1;", key_a), "001") << "the same payment again";
    EXPECT_EQ(check("sale", "9900000010001", 1), "002\nСертификат уже продан");
    EXPECT_EQ(move("sale", "1;", key_b), "002\nСертификат уже продан");

    EXPECT_EQ(check("use", "9900000010001", 1), "001\n1");
    EXPECT_EQ(move("use", "1", key_b), "001");
    // The use keeps the sale key and adds the use key, state "used".
    EXPECT_EQ(certificate(1), "used|" + key_a + "|" + key_b);
    EXPECT_EQ(move("use", "1", key_b), "001") << "the same payment again";
    EXPECT_EQ(move("use", "1", key_a), "002\nСертификат уже использован");
    EXPECT_EQ(check("use", "9900000010001", 1), "002\nСертификат уже использован");
    // For a used certificate, even a sale check reports it as used, not as sold.
    EXPECT_EQ(check("sale", "9900000010001", 1), "002\nСертификат уже использован");
    EXPECT_EQ(certificate(1), "used|" + key_a + "|" + key_b);

    // Several sold at once, each followed by ";".
    EXPECT_EQ(move("sale", "2;3;", key_b), "001");
    EXPECT_EQ(certificate(2), "sold|" + key_b + "|");
    EXPECT_EQ(certificate(3), "sold|" + key_b + "|");
}

TEST_F(SimMoney, RefusedCertificatesSayWhyAndChangeNothing)
{
    const struct {
        const char* name;
        std::function<QString(SimMoney&)> call;
        const char* reply;
    } cases[] = {
        {"unknown barcode", [](SimMoney& t) { return t.check("sale", "123", 1); }, "002\nСертификат не найден"},
        {"barcode of another type", [](SimMoney& t) { return t.check("sale", "9900000010001", 2); }, "002\nСертификат не найден"},
        {"empty barcode", [](SimMoney& t) { return t.check("use", "", 1); }, "002\nСертификат не найден"},
        {"use of a new one", [](SimMoney& t) { return t.check("use", "9900000010002", 1); }, "002\nСертификат не продан"},
        {"sale of a sold one", [](SimMoney& t) { return t.check("sale", "9900000050001", 2); }, "002\nСертификат уже продан"},
        {"move: use of a new one", [](SimMoney& t) { return t.move("use", "2", key_a); }, "002\nСертификат не продан"},
        {"move: unknown instance", [](SimMoney& t) { return t.move("use", "77", key_a); }, "002\nСертификат не найден"},
        {"move: one of the list unknown", [](SimMoney& t) { return t.move("sale", "2;77;", key_a); },
         "002\nСертификат не найден"},
        {"move: one of the list sold", [](SimMoney& t) { return t.move("sale", "3;4;", key_a); }, "002\nСертификат уже продан"},
        {"move: empty list", [](SimMoney& t) { return t.move("sale", "", key_a); }, "002\nСертификат не найден"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call must give exactly the expected two-line refusal.
        EXPECT_EQ(c.call(*this), QString::fromUtf8(c.reply));
    }
    // Nothing was half-done: the lists' valid instances stay for sale.
    EXPECT_EQ(certificate(2), "new||");
    EXPECT_EQ(certificate(3), "new||");
    EXPECT_EQ(certificate(4), "sold||");
    // A sale checked but never paid leaves the certificate unsold for use.
    EXPECT_EQ(check("sale", "9900000010002", 1), "001\n2");
    EXPECT_EQ(check("use", "9900000010002", 1), "002\nСертификат не продан");
    // The sold demo certificate is accepted for use with the 5000 scheme.
    EXPECT_EQ(check("use", "9900000050001", 2), "001\n4");

    SimHttpClient anonymous(sim.base_url(), sim.ca_file());
    EXPECT_EQ(anonymous.post(endpoints::check_certificate, {{"type", "use"}, {"bar_code", "9900000050001"},
                                                            {"certificate_id", "2"}}).body,
              "empty");
    EXPECT_EQ(anonymous.post(endpoints::update_t_certificates, {{"type", "use"}, {"t_certificate_id", "4"},
                                                                {"order_id", key_a}}).body,
              "empty");
}

TEST_F(SimMoney, AdminAddsCertificatesAndFaultsReachTheEndpoints)
{
    // The new instance gets id 5, the next after the four demo instances, and the admin reply
    // returns it as JSON.
    const auto added = sim.admin_post(QStringLiteral("certificate_add"),
                                      {{"certificate_id", "2"}, {"barcode", "5550001"}, {"state", "sold"}});
    ASSERT_EQ(added.status, 200);
    const int id = QJsonDocument::fromJson(added.body).object().value("id").toInt();
    EXPECT_EQ(id, 5);
    EXPECT_EQ(check("use", "5550001", 2), "001\n5");
    // An unknown state and a request with no barcode or state are both refused with 400.
    EXPECT_EQ(sim.admin_post(QStringLiteral("certificate_add"), {{"certificate_id", "2"}, {"barcode", "x"}, {"state", "lost"}})
                  .status,
              400);
    EXPECT_EQ(sim.admin_post(QStringLiteral("certificate_add"), {{"certificate_id", "2"}}).status, 400);

    ASSERT_TRUE(sim.set_error_status(500, endpoints::check_certificate));
    // The status fault set on the check endpoint answers 500 to a logged-in workplace as well.
    EXPECT_EQ(kassa->post(endpoints::check_certificate, {{"type", "use"}, {"bar_code", "5550001"}, {"certificate_id", "2"}})
                  .status,
              500);
    ASSERT_TRUE(sim.set_malformed(endpoints::set_deposit));
    // The malformed reply does not start with "ok", yet the one-unit write-off from 5000 was still
    // applied.
    EXPECT_NE(write_off("42", "1", key_a).left(2), "ok");
    EXPECT_EQ(deposit(42), "4999") << "malformed runs the endpoint and garbles only the reply";
}

}  // namespace
