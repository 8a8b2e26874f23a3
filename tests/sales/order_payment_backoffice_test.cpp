// Payments that settle certificates and the client's deposit with the development back office on
// loopback, on SQLite and MariaDB: a failure at any step leaves the database as before and the
// back office's journals as before or as after (never half), a retry with the sale's key moves
// money once, and the session is renewed without writing inside the payment's transaction.
#include "order_payment_fixture.h"

#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "backoffice/server_address.h"
#include "backoffice/workplace_session.h"
#include "core/formats.h"
#include "data/action_journal.h"
#include "data/local_settings.h"
#include "sales/payment_backoffice.h"
#include "support/backoffice_sim_fixture.h"
#include "support/demo_login.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Demo client of the back office with 5000 on its deposit; the workstation knows it by name.
constexpr int rich_client = 42;

// Reads the front-end texts of the log database's z_logs rows of one type, oldest first, so last()
// is the newest entry.
QStringList journal_lines(int type)
{
    QStringList out;
    QSqlQuery q(TDM_BASE::instance().dbLogs());
    q.prepare(QStringLiteral("SELECT front_descr FROM z_logs WHERE type=? ORDER BY id"));
    q.addBindValue(type);
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

}  // namespace

// Adds the back office simulator to the payment fixture. SetUp adds the deposit client, starts the
// simulator and logs in to it, then points the app state at the fixture's point and workplace 3.
class OrderPaymentSimTest : public OrderPaymentTest {
protected:
    void SetUp() override
    {
        OrderPaymentTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(exec("INSERT INTO s_clients (id,name) VALUES (?,?)", {rich_client, QStringLiteral("Асель")}), "");
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        ASSERT_EQ(log_in_to_demo(sim, db(), false, false), "");
        // The login told the program the demo workplace; the orders belong to the test's shift.
        app_state.idap = point_id;
        app_state.wpid = 3;
    }
    void TearDown() override
    {
        forget_session();
        OrderPaymentTest::TearDown();
    }

    QJsonArray admin_array(const QString& path) { return QJsonDocument::fromJson(sim.admin_get(path).body).array(); }
    // Counts the entries in the simulator's deposit journal; the tests compare the count before
    // and after a payment.
    int write_offs() { return int(admin_array(QStringLiteral("deposit_journal")).size()); }
    // A new certificate instance in that state; its id.
    int add_certificate(const QString& state)
    {
        // Static, so each certificate added anywhere in the run, across tests and engines, gets a
        // barcode not used before.
        static int barcode = 7700100;
        const auto r = sim.admin_post(QStringLiteral("certificate_add"), {{QStringLiteral("certificate_id"), QStringLiteral("1")},
                                                                          {QStringLiteral("barcode"), QString::number(++barcode)},
                                                                          {QStringLiteral("state"), state}});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("id")).toInt();
    }
    // "state|sale key|use key" of a certificate instance.
    QString certificate(int id)
    {
        for (const QJsonValue& v : admin_array(QStringLiteral("certificates"))) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("id")).toInt() == id)
                return QStringList{o.value(QStringLiteral("state")).toString(), o.value(QStringLiteral("sale_key")).toString(),
                                   o.value(QStringLiteral("use_key")).toString()}
                    .join(QLatin1Char('|'));
        }
        // Returned when the id is not in the simulator's list, which no expected state string
        // equals.
        return QStringLiteral("missing");
    }
    // Sets a client's deposit directly in the simulator; true when it answered 200.
    bool set_deposit(int client, double value)
    {
        return sim.admin_post(QStringLiteral("deposit"), {{QStringLiteral("client_id"), QString::number(client)},
                                                          {QStringLiteral("value"), general_number(value)}})
                   .status == 200;
    }
    QString deposit_of(int client)
    {
        // Asks for the deposit through the workstation's own HTTP client and endpoint and returns
        // the raw reply text, which the tests compare with strings such as "4700".
        return TDM_HTTP::instance().postQuery(endpoints::get_deposit, {QStringLiteral("clientid=") + QString::number(client)});
    }

    // An order of 1000 for the rich client: 400 cash and 600 from the deposit.
    order_header_struct mixed_deposit_order(order_table_type& lines)
    {
        lines = {line(10, 2, 500)};
        order_header_struct h = priced(lines, 0, 1000);
        h.client_id = rich_client;
        h.payTypes = {{cash_type, 400, 0}, {deposit_type, 600, 0}};
        return h;
    }

    // The loopback back office each test talks to, started in SetUp.
    BackofficeSim sim;
};

TEST_P(OrderPaymentSimTest, FailureAtAnyStepLeavesEverythingAsBeforeOrAsAfter)
{
    // Real faults wherever practical: SQL triggers that fail the save, the payment and the sums,
    // refusals of the back office, a registrar double that refuses the receipt. The commit fails
    // for real too: on SQLite a deferred foreign key that only COMMIT checks, on MariaDB the
    // main connection killed by the server just before COMMIT.
    enum Step { none, save, pay, sums, certificate_sale, certificate_use, deposit, receipt, commit };
    struct Case {
        const char* name;
        Step step;
    };
    // The cases follow the enum's order, and the checks below rely on it. A back office call
    // counts as sent when the failing step comes after it in the enum.
    const Case cases[] = {{"save", save},
                          {"payment", pay},
                          {"sum check", sums},
                          {"certificate sale refused", certificate_sale},
                          {"certificate use refused", certificate_use},
                          {"deposit refused", deposit},
                          {"fiscal receipt refused", receipt},
                          {"commit", commit},
                          {"nothing fails", none}};
    int second = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is its own sale for the back office.
        set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(11, 0, ++second)));
        // A fresh fiscal double per case, so an answer set by an earlier case does not carry over.
        fiscal_ = FiscalDouble{};
        set_fiscal_receipts(&fiscal_);
        // 599 is one short of the 600 the deposit part needs, so the back office refuses;
        // otherwise 5000 covers it.
        ASSERT_TRUE(set_deposit(rich_client, c.step == deposit ? 599 : 5000));
        // Selling a certificate already sold, or paying with one not yet sold, is what makes the
        // back office refuse those two steps.
        const int sold = add_certificate(c.step == certificate_sale ? QStringLiteral("sold") : QStringLiteral("new"));
        const int used = add_certificate(c.step == certificate_use ? QStringLiteral("new") : QStringLiteral("sold"));
        const QString sold_before = certificate(sold);
        const QString used_before = certificate(used);

        order_table_type lines;
        order_header_struct header = mixed_deposit_order(lines);
        // The line sells certificate sold, and the header pays with certificate used.
        lines[0].certificate_id = sold;
        header.use_certificates = 1;
        header.t_certificate_id = used;
        // Copied to show afterwards that pay_new_order leaves the caller's header as it was.
        const order_header_struct header_before = header;

        QStringList cleanup;
        switch (c.step) {
        case save:
            add_failing_trigger(QStringLiteral("fault_save"), QStringLiteral("INSERT"), QStringLiteral("t_order"));
            cleanup << QStringLiteral("DROP TRIGGER fault_save");
            break;
        case pay:
            add_failing_trigger(QStringLiteral("fault_pay"), QStringLiteral("INSERT"), QStringLiteral("t_order_price_type"));
            cleanup << QStringLiteral("DROP TRIGGER fault_pay");
            break;
        case sums:
            // On MySQL a BEFORE UPDATE trigger adds 100 to the total being written. On SQLite a
            // trigger after closed changes does the same. Either way the stored sum no longer
            // matches the lines when the sums are checked.
            ASSERT_EQ(exec(mysql() ? "CREATE TRIGGER fault_sums BEFORE UPDATE ON d_order FOR EACH ROW "
                                     "SET NEW.totalsum=NEW.totalsum+100"
                                   : "CREATE TRIGGER fault_sums AFTER UPDATE OF closed ON d_order BEGIN "
                                     "UPDATE d_order SET totalsum=totalsum+100 WHERE id=NEW.id; END"),
                      "");
            cleanup << QStringLiteral("DROP TRIGGER fault_sums");
            break;
        case receipt:
            fiscal_.print_answer = QStringLiteral("Ошибка ФР: нет бумаги");
            break;
        case commit:
            if (mysql()) {
                const qint64 connection = scalar("SELECT CONNECTION_ID()").toLongLong();
                // The kill runs from the fiscal double's before_answer hook, so the receipt step
                // has been reached before the connection drops.
                fiscal_.before_answer = [this, connection] {
                    EXPECT_EQ(db_test::mysql_admin_exec(*server_, QStringLiteral("KILL CONNECTION %1").arg(connection)), "");
                };
            } else {
                ASSERT_EQ(exec("PRAGMA foreign_keys=ON"), "");
                // The deferred reference lets the trigger's row with shift −1 in, and only COMMIT
                // checks it.
                ASSERT_EQ(exec("CREATE TABLE commit_guard (shift integer REFERENCES d_changes(id) DEFERRABLE INITIALLY DEFERRED)"), "");
                ASSERT_EQ(exec("CREATE TRIGGER fault_commit AFTER UPDATE OF closed ON d_order BEGIN "
                               "INSERT INTO commit_guard VALUES (-1); END"),
                          "");
                cleanup << QStringLiteral("DROP TRIGGER fault_commit") << QStringLiteral("DROP TABLE commit_guard");
            }
            break;
        default:
            break;
        }
        const QString stored_before = stored_orders();
        const int write_offs_before = write_offs();
        // Filled by the payment; its text is stored by the back office with every move, which
        // later tests rely on.
        sale_key key;

        const payment_result result = pay_new_order(header, lines, key);

        // The killed connection has to be opened again before the cleanup and the checks can run.
        if (c.step == commit && mysql()) {
            ASSERT_TRUE(reconnect());
        }
        for (const QString& sql : cleanup)
            ASSERT_EQ(exec(sql), "");
        EXPECT_FALSE(in_transaction());
        EXPECT_TRUE(same_header(header, header_before)) << "the window's order is left alone";
        EXPECT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].certificate_id, sold);
        EXPECT_EQ(result.paid, c.step == none) << result.error.toStdString();

        // The back office: each of its journals as before or as after the step that reached it.
        const bool sale_sent = c.step > certificate_sale;
        const bool use_sent = c.step > certificate_use;
        const bool deposit_sent = c.step > deposit || c.step == none;
        // A sale records the key as the certificate's sale key and a use as its use key, in the
        // form state|sale key|use key.
        EXPECT_EQ(certificate(sold), sale_sent || c.step == none ? QStringLiteral("sold|") + key.text + QLatin1Char('|') : sold_before);
        EXPECT_EQ(certificate(used), use_sent || c.step == none ? QStringLiteral("used||") + key.text : used_before);
        EXPECT_EQ(write_offs(), write_offs_before + (deposit_sent ? 1 : 0));

        if (c.step == none) {
            ASSERT_GT(result.header.id, 0);
            EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {result.header.id}).toInt(), 1);
            EXPECT_EQ(scalar("SELECT count(*) FROM t_order_price_type WHERE orderid=?", {result.header.id}).toInt(), 2);
            const QJsonObject last = admin_array(QStringLiteral("deposit_journal")).last().toObject();
            EXPECT_EQ(last.value(QStringLiteral("idlink")).toString(), key.text);
            EXPECT_EQ(last.value(QStringLiteral("client_id")).toInt(), rich_client);
            EXPECT_EQ(last.value(QStringLiteral("employee_id")).toInt(), cashier_id);
            EXPECT_DOUBLE_EQ(last.value(QStringLiteral("value")).toDouble(), 600);
            // A payment that succeeds reports no moved money; the text is only filled when a
            // failure follows a back office call.
            EXPECT_EQ(result.money_moved, QString());
            continue;
        }
        // The database: exactly as before.
        EXPECT_EQ(stored_orders(), stored_before);
        EXPECT_FALSE(result.error.isEmpty());
        // A failure before the certificate sale sent nothing, so there is no moved money to
        // report.
        if (!sale_sent) {
            EXPECT_EQ(result.money_moved, QString());
            continue;
        }
        // Money moved: the cashier is told what, for whom, and the journal keeps it.
        EXPECT_TRUE(result.money_moved.contains(QStringLiteral("проданы сертификаты №%1").arg(sold)))
            << result.money_moved.toStdString();
        EXPECT_EQ(result.money_moved.contains(QStringLiteral("списан сертификат №%1 клиента \"Асель\"").arg(used)), use_sent)
            << result.money_moved.toStdString();
        EXPECT_EQ(result.money_moved.contains(QStringLiteral("с депозита клиента \"Асель\" списано 600")), deposit_sent)
            << result.money_moved.toStdString();
        // (The journal keeps no double quotes.)
        EXPECT_TRUE(journal_lines(log_pay).last().startsWith(QString(result.money_moved).remove(QLatin1Char('"'))));
        EXPECT_TRUE(journal_lines(log_pay).last().contains(key.text));
    }
    // No prompt reached the cashier in any case; every error comes back in the result.
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(OrderPaymentSimTest, RetryAfterADepositWriteOffWritesOffOnce)
{
    ASSERT_TRUE(set_deposit(rich_client, 5000));
    order_table_type lines{line(10, 1, 300)};
    order_header_struct header = priced(lines, deposit_type, 300);
    header.client_id = rich_client;
    sale_key key;
    // The receipt fails after the deposit call went through. 300 of 5000 are written off, but no
    // order is saved.
    fiscal_.print_answer = QStringLiteral("Ошибка ФР: нет связи");
    const payment_result failed = pay_new_order(header, lines, key);
    ASSERT_FALSE(failed.paid);
    EXPECT_EQ(failed.error, QStringLiteral("Ошибка ФР: нет связи"));
    EXPECT_EQ(failed.money_moved, QStringLiteral("Оплата не прошла, но бэк-офис уже провел: с депозита клиента \"Асель\" "
                                                 "списано 300. Повторная оплата этого счета не проведет это второй раз."));
    EXPECT_EQ(deposit_of(rich_client), QStringLiteral("4700"));
    EXPECT_EQ(db_test::count(db(), QStringLiteral("d_order")), 0);

    // The cashier tries again a minute later: the order is saved anew, the key is the first one.
    set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(10, 16, 30)));
    fiscal_.print_answer = QStringLiteral("ok");
    // The same key object is passed again, so the back office does not take the 300 a second time:
    // one entry, and the deposit still 4700.
    const payment_result paid = pay_new_order(header, lines, key);
    ASSERT_TRUE(paid.paid) << paid.error.toStdString();
    EXPECT_EQ(write_offs(), 1);
    EXPECT_EQ(deposit_of(rich_client), QStringLiteral("4700"));
    EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {paid.header.id}).toInt(), 1);
}

TEST_P(OrderPaymentSimTest, AllDepositRowsOfAPaymentAreWrittenOffTogetherOrNotAtAll)
{
    // A prepayment of 300 from the deposit, then the rest of 700 from it too: two deposit rows.
    OrderStoreHooks hooks;
    // prePayOrder takes its answer from this hook: 300 paid from the deposit.
    hooks.ask_prepayment = [](order_header_struct& h, const order_table_type&) {
        h.payment_id = 0;
        h.sum_from_client = 300;
        h.payTypes = {{deposit_type, 300, 0}};
        return true;
    };
    set_order_store_hooks(hooks);
    // Saves a 1000 order for the rich client and records the 300 prepayment. It returns the stored
    // header set up to pay the other 700 from the deposit too, 1000 from the client in all.
    auto prepaid_order = [&] {
        order_header_struct h = new_header();
        h.client_id = rich_client;
        h.discount_id = deposit_scheme;
        order_table_type lines{line(10, 2, 500)};
        const int id = save(h, lines);
        QSqlQuery chosen(db());
        exec_bound(chosen, QStringLiteral("SELECT id as order_id,printed,closed,sumfromclient FROM d_order WHERE id=?"), {id});
        chosen.next();
        EXPECT_TRUE(store().prePayOrder(chosen).recorded);
        order_header_struct rest;
        EXPECT_TRUE(store().read_order_header(id, rest));
        rest.total_sum = 700;
        rest.payment_id = 0;
        rest.sum_from_client = 300 + 700;
        rest.payTypes = {{deposit_type, 700, 0}};
        return rest;
    };

    // 999 on the deposit covers the last row but not both: nothing is written off, nothing paid.
    ASSERT_TRUE(set_deposit(rich_client, 999));
    const order_header_struct short_of_money = prepaid_order();
    sale_key key;
    const payment_result refused = pay_saved_order(short_of_money, {}, key);
    EXPECT_FALSE(refused.paid);
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("Ошибка при списании баланса у клиента...")))
        << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains(QStringLiteral("Недостаточно средств на депозите клиента")));
    EXPECT_EQ(refused.money_moved, QString());
    // Neither row was written off, since 999 is short of the 1000 the two rows need together.
    EXPECT_EQ(write_offs(), 0);
    EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {short_of_money.id}).toInt(), 0);

    ASSERT_TRUE(set_deposit(rich_client, 1000));
    const payment_result paid = pay_saved_order(short_of_money, {}, key);
    ASSERT_TRUE(paid.paid) << paid.error.toStdString();
    // Both rows go out as one write-off of 1000, leaving the deposit at 0.
    const QJsonArray journal = admin_array(QStringLiteral("deposit_journal"));
    ASSERT_EQ(journal.size(), 1);
    EXPECT_DOUBLE_EQ(journal.at(0).toObject().value(QStringLiteral("value")).toDouble(), 1000);
    EXPECT_EQ(deposit_of(rich_client), QStringLiteral("0"));
}

TEST_P(OrderPaymentSimTest, LapsedSessionIsRenewedWithoutTheLoginFlow)
{
    ASSERT_TRUE(set_deposit(rich_client, 5000));
    // Kept to show the earlier login did write account_id. It is then deleted so that any write
    // during the payment would show.
    const QString account_before = get_option(QStringLiteral("account_id"));
    ASSERT_EQ(exec("DELETE FROM c_base WHERE key_name=?", {QStringLiteral("account_id")}), "");
    // With every session ended, the payment has to renew its own before reaching the deposit.
    ASSERT_TRUE(sim.end_all_sessions());
    order_table_type lines{line(10, 1, 250)};
    order_header_struct header = priced(lines, deposit_type, 250);
    header.client_id = rich_client;
    sale_key key;
    const payment_result paid = pay_new_order(header, lines, key);
    ASSERT_TRUE(paid.paid) << paid.error.toStdString();
    EXPECT_EQ(write_offs(), 1);
    EXPECT_EQ(get_option(QStringLiteral("account_id")), QString()) << "the payment's login wrote no option";
    EXPECT_FALSE(account_before.isEmpty()) << "the login flow of the window does write it";

    // Refused credentials: the payment cannot reach the deposit and says so.
    ASSERT_TRUE(sim.end_all_sessions());
    // With another workplace password the renewal is refused. The payment reports that the deposit
    // needs the internet, and the write-off count stays 1.
    ASSERT_TRUE(sim.set_workplace_password(QStringLiteral("kassa.democafe"), QStringLiteral("другой")));
    set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(10, 20, 0)));
    sale_key next;
    const payment_result refused = pay_new_order(header, lines, next);
    EXPECT_FALSE(refused.paid);
    EXPECT_EQ(refused.error, QStringLiteral("Для списания депозита у клиента нужен интернет.."));
    EXPECT_EQ(write_offs(), 1);
}

TEST_P(OrderPaymentSimTest, LocalRefusalsComeBeforeAnythingIsSent)
{
    // Each order sells a certificate, pays with another and takes from the deposit: a check that
    // fails on any one of them stops all three before the first request.
    struct Case {
        const char* name;
        std::function<void(order_header_struct&)> arrange;
        QString error;
    };
    const Case cases[] = {
        {"registrar not ready", [&](order_header_struct&) { fiscal_.ready_answer = QStringLiteral("Нет бумаги"); },
         QStringLiteral("Нет бумаги")},
        {"deposit outside the scheme", [](order_header_struct& h) { h.discount_id = cafe_only_scheme; },
         QStringLiteral("Клиент не участвует в депозитной системе...")},
        {"paying certificate not chosen", [](order_header_struct& h) { h.t_certificate_id = 0; },
         QStringLiteral("Счет оплачивается сертификатом, но сертификат не выбран!")},
    };
    // Earlier requests are dropped so the final loop sees only those of these cases.
    ASSERT_TRUE(sim.clear_requests());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fiscal_ = FiscalDouble{};
        const int sold = add_certificate(QStringLiteral("new"));
        const int used = add_certificate(QStringLiteral("sold"));
        order_table_type lines;
        order_header_struct header = mixed_deposit_order(lines);
        lines[0].certificate_id = sold;
        header.use_certificates = 1;
        header.t_certificate_id = used;
        // Each arrange breaks one check and leaves the rest of the full order as it is.
        c.arrange(header);
        sale_key key;
        const payment_result result = pay_new_order(header, lines, key);
        EXPECT_FALSE(result.paid);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.money_moved, QString());
        // Both certificates keep their states with empty keys, and no order is saved.
        EXPECT_EQ(certificate(sold), QStringLiteral("new||"));
        EXPECT_EQ(certificate(used), QStringLiteral("sold||"));
        EXPECT_EQ(db_test::count(db(), QStringLiteral("d_order")), 0);
    }
    // Neither write endpoint was called; other paths, such as the certificate admin reads, may
    // appear.
    for (const QJsonValue& r : sim.requests()) {
        const QString path = r.toObject().value(QStringLiteral("path")).toString();
        EXPECT_NE(path, endpoints::set_deposit);
        EXPECT_NE(path, endpoints::update_t_certificates);
    }
    EXPECT_EQ(write_offs(), 0);
}

TEST_P(OrderPaymentSimTest, CashDeskSettlesCertificatesAndDepositOfAStoredOrder)
{
    // The two steps on their own, as the cash desk calls them for an order it pays.
    ASSERT_TRUE(set_deposit(rich_client, 5000));
    order_table_type lines{line(10, 1, 300)};
    order_header_struct header = priced(lines, deposit_type, 300);
    header.client_id = rich_client;
    ASSERT_GT(save(header, lines), 0);
    ASSERT_EQ(exec("UPDATE d_order SET paymentid=?,closed=1 WHERE id=?", {deposit_type, header.id}), "");
    const int sold = add_certificate(QStringLiteral("new"));
    lines[0].certificate_id = sold;

    // update_t_certificates marks the line's certificate sold under k1, and update_d_balance
    // writes the 300 off the deposit under the same key.
    EXPECT_EQ(update_t_certificates(header, lines, header.id, QStringLiteral("k1")), QString());
    EXPECT_EQ(certificate(sold), QStringLiteral("sold|k1|"));
    EXPECT_EQ(update_d_balance(header, QStringLiteral("k1")), QString());
    EXPECT_EQ(deposit_of(rich_client), QStringLiteral("4700"));

    // The stored payment type is not the one being settled: nothing is written off.
    header.payment_id = cash_type;
    EXPECT_EQ(update_d_balance(header, QStringLiteral("k2")),
              QStringLiteral("Ошибка проверки типа оплаты на роль депозита! Счет № %1, Тип оплаты входящий 1, Тип оплаты в базе 3")
                  .arg(header.id));
    EXPECT_EQ(write_offs(), 1);
}

// Every test runs once on SQLite and once on MySQL (MariaDB on the server side); EngineName names
// each instance.
INSTANTIATE_TEST_SUITE_P(Engines, OrderPaymentSimTest, ::testing::Values("sqlite", "mysql"), EngineName());
