// Paying orders in one transaction on SQLite and MariaDB, with a fiscal registrar double and no
// back office (it is pointed at a closed port): what is stored, what the cashier is told, and
// every refusal that comes before any money moves.
#include "order_payment_fixture.h"

#include "backoffice/server_address.h"
#include "data/local_settings.h"
#include "sales/payment_queries.h"

namespace {

// Nothing listens there: every back-office call fails at once.
void point_at_closed_port()
{
    // The address is written to the local settings before it is resolved, so the resolved
    // back-office address is the one just set.
    set_local_setting(QStringLiteral("proxy_url"), QStringLiteral("http://127.0.0.1:9"));
    resolve_server_address();
}

}  // namespace

// Runs every payment test with the back office unreachable, so each path that needs it (deposits,
// certificates) must refuse the payment instead of going ahead.
class OrderPaymentDbTest : public OrderPaymentTest {
protected:
    void SetUp() override
    {
        OrderPaymentTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // This is reached only when the base set-up neither skipped nor failed fatally, so the
        // setting is changed only when there is a database to test.
        point_at_closed_port();
    }
};

TEST_P(OrderPaymentDbTest, FastFoodOrderIsSavedAndPaidInOneGo)
{
    order_table_type lines{line(10, 1, 1250)};
    // priced puts the order under deposit_scheme, recalculates it, and then sets cash and 2000
    // handed over; the single line makes a bill of 1250, so the change checked below is 2000 -
    // 1250 = 750.
    const order_header_struct header = priced(lines, cash_type, 2000);
    // These copies let the test prove that the payment works on its own copy of the header and
    // lines.
    const order_header_struct before = header;
    const order_table_type lines_before = lines;
    sale_key key;

    const payment_result result = pay_new_order(header, lines, key);
    ASSERT_TRUE(result.paid) << result.error.toStdString();
    EXPECT_FALSE(in_transaction());
    const int id = result.header.id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(result.header.closed, 1);
    // The returned header carries 0, while the stored row keeps the 2000 (checked at the
    // sumfromclient column below), and handed_over reports it.
    EXPECT_EQ(result.header.sum_from_client, 0) << "the handed-over amount is reported apart";
    EXPECT_EQ(result.handed_over, 2000);
    EXPECT_EQ(result.change, 750);
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(result.money_moved, QString());
    EXPECT_TRUE(same_header(header, before)) << "the window's order is left alone";
    EXPECT_EQ(lines.size(), lines_before.size());

    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT closed,paymentid,emp_pay,sumfromclient,totalsum,dtclose FROM d_order")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), cash_type);
    EXPECT_EQ(q.value(2).toInt(), cashier_id);
    EXPECT_EQ(q.value(3).toDouble(), 2000);
    EXPECT_EQ(q.value(4).toDouble(), 1250);
    // The close time is the fixture's fixed clock, the same time that goes into the sale key
    // below.
    EXPECT_EQ(sql_datetime(q.value(5).toDateTime()), QStringLiteral("2026-12-14 10:15:30"));
    EXPECT_FALSE(q.next());
    EXPECT_EQ(scalar("SELECT count(*) FROM t_order WHERE orderid=?", {id}).toInt(), 1);

    // The receipt and the back office know the sale by the order's id and creation time.
    EXPECT_EQ(key.text, QString::number(id) + QStringLiteral("2026-12-14 10:15:30"));
    // The double records one print per paid order, formatted as "<order id> sale <key>".
    EXPECT_EQ(fiscal_.printed, QStringList{QStringLiteral("%1 sale %2").arg(id).arg(key.text)});
    // The payment call itself shows no message; telling the cashier is left to the caller.
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window tells the cashier";

    // The next sale is named by its own order.
    order_table_type more{line(11, 2, 100)};
    sale_key next;
    // Two lines of 100 paid with exactly 200 by card give no change; under the same fixed clock
    // the key differs from the first only through the new order id.
    const payment_result second = pay_new_order(priced(more, card_type, 200), more, next);
    ASSERT_TRUE(second.paid) << second.error.toStdString();
    EXPECT_EQ(second.change, 0);
    EXPECT_EQ(next.text, QString::number(second.header.id) + QStringLiteral("2026-12-14 10:15:30"));
    EXPECT_NE(next.text, key.text);
}

TEST_P(OrderPaymentDbTest, PrepaidOrderPaysTheRestAndKeepsBothSplitRows)
{
    // A prepayment of 300 by card on a bill of 1000, as the prepayment window may record it: as
    // a split of one row, or as the card type alone.
    struct Answer {
        const char* name;
        int payment_id;
        arr_pay_type split;
    };
    // The two forms of the same prepayment are a payment type of 0 with a one-row split of card
    // 300, or the card type with no split; both must lead to the same stored rows.
    for (const Answer& answer : {Answer{"split of one row", 0, {{card_type, 300, 0}}}, Answer{"type alone", card_type, {}}}) {
        SCOPED_TRACE(answer.name);
        OrderStoreHooks hooks;
        // The hook stands in for the prepayment window and returns true to accept, filling the
        // header as that window would.
        hooks.ask_prepayment = [&](order_header_struct& header, const order_table_type&) {
            header.payment_id = answer.payment_id;
            header.sum_from_client = 300;
            header.payTypes = answer.split;
            return true;
        };
        set_order_store_hooks(hooks);
        const int id = save_simple(2, 500);
        ASSERT_GT(id, 0);
        QSqlQuery chosen(db());
        ASSERT_TRUE(exec_bound(chosen, QStringLiteral("SELECT id as order_id,printed,closed,sumfromclient FROM d_order WHERE id=?"),
                               {id}));
        ASSERT_TRUE(chosen.next());
        // The query aliases id as order_id, the column name under which prePayOrder reads the
        // chosen row.
        const prepayment_result prepaid = store().prePayOrder(chosen);
        ASSERT_TRUE(prepaid.recorded) << prepaid.error.toStdString();
        EXPECT_EQ(prepaid_sum(id), 300);
        EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {id}).toInt(), 0);

        // The rest, 700, paid with 1000 in cash: the payment window gives the due amount as the
        // total, adds the prepayment to the amount handed over and one split row of the due amount.
        order_header_struct header;
        ASSERT_TRUE(store().read_order_header(id, header));
        // The due amount is the bill of 1000 less the prepaid 300, which gives 700.
        header.total_sum = 700;
        header.payment_id = 0;
        // The prepayment is included here, 300 + 1000 = 1300; the result must take it back out to
        // report 1000 handed over and 300 change.
        header.sum_from_client = 300 + 1000;
        header.payTypes = {{cash_type, 700, 0}};
        sale_key key;
        // No lines are passed because the order and its lines are already stored.
        const payment_result result = pay_saved_order(header, {}, key);
        ASSERT_TRUE(result.paid) << result.error.toStdString();
        EXPECT_EQ(result.handed_over, 1000) << "handed over in this payment, without the prepayment";
        EXPECT_EQ(result.change, 300) << "1000 handed over for the 700 still due";

        QSqlQuery q(db());
        ASSERT_TRUE(exec_bound(q, QStringLiteral("SELECT pricetypeid,sum FROM t_order_price_type WHERE orderid=? ORDER BY id"),
                               {id}));
        QList<QPair<int, double>> rows;
        while (q.next())
            rows << qMakePair(q.value(0).toInt(), q.value(1).toDouble());
        // The prepayment's card row survives, ordered by id before the new cash row: 300 + 700
        // equals the bill.
        EXPECT_EQ(rows, (QList<QPair<int, double>>{{card_type, 300}, {cash_type, 700}})) << "the two add up to the bill";
        EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {id}).toInt(), 1);
        // A payment given as a split stores payment type 0.
        EXPECT_EQ(scalar("SELECT paymentid FROM d_order WHERE id=?", {id}).toInt(), 0);
        EXPECT_EQ(prepaid_sum(id), 300);
    }
}

TEST_P(OrderPaymentDbTest, MixedPaymentChangeIsWhatWasHandedOverBeyondTheBill)
{
    // 600 cash and 500 card for 1000: the change of 100 is booked on the type entered last.
    order_table_type lines{line(10, 2, 500)};
    order_header_struct header = priced(lines, 0, 1100);
    // The card row carries -100 as its third field, and the zero deposit row does not make this a
    // deposit payment: it goes through with the back office unreachable.
    header.payTypes = {{cash_type, 600, 0}, {card_type, 500, -100}, {deposit_type, 0, 0}};
    sale_key key;
    const payment_result result = pay_new_order(header, lines, key);
    ASSERT_TRUE(result.paid) << result.error.toStdString();
    EXPECT_EQ(result.handed_over, 1100);
    EXPECT_EQ(result.change, 100);
    // The stored rows sum to 600 + 0 + 500 - 100 + 0 = 1000, the bill without the change.
    EXPECT_EQ(scalar("SELECT sum(sum+sum_client) FROM t_order_price_type WHERE orderid=?", {result.header.id}).toDouble(), 1000);
}

TEST_P(OrderPaymentDbTest, WaiterPaymentNeedsAStoredOpenOrder)
{
    const int closed_id = save_simple();
    // The order is closed directly in the database, so the payment meets an order that is already
    // paid.
    ASSERT_EQ(exec("UPDATE d_order SET closed=1,paymentid=1 WHERE id=?", {closed_id}), "");
    struct Case {
        int id;
        QString error;
    };
    // Id 0 and an id that does not exist get the same refusal; only an order that exists but is
    // closed gets the "paid" text.
    for (const Case& c : {Case{0, QStringLiteral("Счет не найден в базе! Оплатить можно только сохраненный счет.")},
                          Case{999, QStringLiteral("Счет не найден в базе! Оплатить можно только сохраненный счет.")},
                          Case{closed_id, QStringLiteral("Счет оплачен!")}}) {
        SCOPED_TRACE(c.id);
        const QString before = stored_orders();
        order_header_struct header = new_header();
        header.id = c.id;
        header.total_sum = 300;
        header.payment_id = card_type;
        header.sum_from_client = 300;
        sale_key key;
        const payment_result result = pay_saved_order(header, {}, key);
        EXPECT_FALSE(result.paid);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(in_transaction());
        EXPECT_EQ(stored_orders(), before);
        // Each refusal here comes before any order is read or saved, so the key is never filled.
        EXPECT_EQ(key.text, QString()) << "no attempt reached an order";
    }
    EXPECT_TRUE(fiscal_.printed.isEmpty());
}

// The list a cashier pays from may be older than another cash desk's payment: the payment's own
// write takes only an order that is still unpaid, whatever was read before it.
TEST_P(OrderPaymentDbTest, PaymentWriteTakesOnlyAnOrderStillUnpaid)
{
    const int id = save_simple();
    order_header_struct header = new_header();
    header.id = id;
    header.total_sum = 300;
    header.payment_id = cash_type;
    header.sum_from_client = 300;
    // pay_order runs inside a transaction the test opens; a refusal ends that transaction by
    // rolling it back.
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(store().pay_order(header, 1), QString());
    EXPECT_EQ(store().pay_order(header, 1), QStringLiteral("Счет оплачен!"));
    EXPECT_FALSE(in_transaction()) << "the refused payment is rolled back";
    // The rollback undoes the first, accepted write too, so the order is open again.
    EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {id}).toInt(), 0);
}

// A paid order leaves its table on the hall map, so the table shows free again; a prepayment
// leaves the guests where they sit, and another order on the same table stays.
TEST_P(OrderPaymentDbTest, PaymentFreesTheOrdersTableOfTheHallMap)
{
    const int id = save_simple();
    const int other = save_simple();
    // Both orders sit on hall object 3, so removing the link for one order must not touch the
    // other.
    ASSERT_EQ(exec("INSERT INTO t_object_design_link (objectid,orderid) VALUES (3,?),(3,?)", {id, other}), "");
    order_header_struct header = new_header();
    header.id = id;
    header.total_sum = 300;
    header.payment_id = cash_type;
    header.sum_from_client = 100;
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(store().pay_order(header, 2), QString());
    // After the first call, with 100 handed over, the order's link to the table is still there.
    EXPECT_EQ(scalar("SELECT count(*) FROM t_object_design_link WHERE orderid=?", {id}).toInt(), 1);
    header.sum_from_client = 300;
    ASSERT_EQ(store().pay_order(header, 1), QString());
    // The link is checked after the commit, so the removal is part of the payment's own write.
    ASSERT_TRUE(commit_transaction());
    EXPECT_EQ(scalar("SELECT count(*) FROM t_object_design_link WHERE orderid=?", {id}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM t_object_design_link WHERE orderid=?", {other}).toInt(), 1);
}

TEST_P(OrderPaymentDbTest, RefusalsComeBeforeAnyMoneyMovesAndLeaveNothing)
{
    struct Case {
        const char* name;
        std::function<void(order_header_struct&, order_table_type&)> arrange;
        QString error;
        bool printed = false;
    };
    const QString not_in_scheme = QStringLiteral("Клиент не участвует в депозитной системе...");
    // Each case arranges one fault; only the "receipt refused" case reaches the print, so it is
    // the only one expecting one printed entry.
    const std::vector<Case> cases{
        {"registrar not ready", [&](auto&, auto&) { fiscal_.ready_answer = QStringLiteral("Нет бумаги"); },
         QStringLiteral("Нет бумаги")},
        {"receipt refused", [&](auto&, auto&) { fiscal_.print_answer = QStringLiteral("Смена превысила 24 часа"); },
         QStringLiteral("Смена превысила 24 часа"), true},
        {"registrar configured but not supported",
         [&](auto&, auto&) {
             // With no double installed, fiscal_receipts() falls back to the default registrar,
             // which refuses a configured device kind it does not support (see
             // DefaultRegistrarServesWorkplacesWithoutOne).
             set_fiscal_receipts(nullptr);
             workplace_config.use_FR = 1;
             workplace_config.which_fr_use = 2;
         },
         QStringLiteral("Фискальный регистратор (вид 2): поддержка устройства на этом рабочем месте пока не установлена. "
                        "Чек не напечатан.")},
        {"deposit outside the scheme", [](auto& h, auto&) { h.discount_id = cafe_only_scheme; h.payment_id = deposit_type; },
         not_in_scheme},
        {"deposit row of a mixed payment outside the scheme",
         [](auto& h, auto&) {
             h.discount_id = cafe_only_scheme;
             h.payment_id = 0;
             // The deposit row takes the rest of the 500 bill, 500 - 100 = 400, so the split is
             // complete and only the scheme refuses it.
             h.payTypes = {{cash_type, 100, 0}, {deposit_type, h.total_sum - 100, 0}};
         },
         not_in_scheme},
        {"deposit without a client", [](auto& h, auto&) { h.client_id = 0; h.payment_id = deposit_type; }, not_in_scheme},
        {"deposit offline", [](auto& h, auto&) { h.payment_id = deposit_type; },
         QStringLiteral("Для списания депозита у клиента нужен интернет..")},
        {"certificate sold offline", [](auto&, auto& l) { l[0].certificate_id = 41; },
         QStringLiteral("Невозможно продать сертификат без подключения к интернету!")},
        {"certificate used offline",
         [](auto& h, auto&) {
             h.use_certificates = 1;
             h.t_certificate_id = 42;
         },
         QStringLiteral("Невозможно оплатить счет, который использует сертификат без подключения к интернету!")},
        {"certificate used but none chosen", [](auto& h, auto&) { h.use_certificates = 1; },
         QStringLiteral("Счет оплачивается сертификатом, но сертификат не выбран!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The double and the config are reset for every case because arrange changes them, and one
        // case removes the double altogether.
        fiscal_ = FiscalDouble{};
        set_fiscal_receipts(&fiscal_);
        workplace_config = WorkplaceConfig{};
        order_table_type lines{line(10, 2, 250)};
        // Two lines of 250 are paid with exactly 500, so only the arranged fault can stop the
        // payment.
        order_header_struct header = priced(lines, cash_type, 500);
        c.arrange(header, lines);
        const order_header_struct before = header;
        const QString stored_before = stored_orders();
        sale_key key;
        const payment_result result = pay_new_order(header, lines, key);
        EXPECT_FALSE(result.paid);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.money_moved, QString());
        EXPECT_FALSE(in_transaction());
        EXPECT_EQ(stored_orders(), stored_before) << "rolled back";
        EXPECT_TRUE(same_header(header, before));
        EXPECT_EQ(fiscal_.printed.size(), c.printed ? 1 : 0);
        // The order was saved inside the rolled-back transaction, yet the key built from it
        // remains for a retry.
        EXPECT_FALSE(key.text.isEmpty()) << "the attempt saved an order, so the sale has its name";
    }
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(OrderPaymentDbTest, StoredPaymentTypeThatDiffersIsRefused)
{
    // Something rewrites the payment type as it is stored: the deposit check notices.
    ASSERT_EQ(exec(mysql() ? "CREATE TRIGGER retype BEFORE UPDATE ON d_order FOR EACH ROW SET NEW.paymentid=9"
                           : "CREATE TRIGGER retype AFTER UPDATE OF closed ON d_order BEGIN "
                             "UPDATE d_order SET paymentid=9 WHERE id=NEW.id; END"),
              "");
    order_table_type lines{line(10, 1, 100)};
    sale_key key;
    const payment_result result = pay_new_order(priced(lines, cash_type, 100), lines, key);
    EXPECT_FALSE(result.paid);
    // The refusal names order 1, the incoming type (cash here, 1) and the stored 9; the whole save
    // is rolled back, so d_order stays empty.
    EXPECT_EQ(result.error, QStringLiteral("Ошибка проверки типа оплаты на роль депозита! Счет № 1, Тип оплаты входящий 1, "
                                           "Тип оплаты в базе 9"));
    EXPECT_EQ(db_test::count(db(), QStringLiteral("d_order")), 0);
}

TEST_P(OrderPaymentDbTest, RetryKeepsTheSaleKeyOfTheFirstAttempt)
{
    order_table_type lines{line(10, 1, 100)};
    const order_header_struct header = priced(lines, cash_type, 100);
    sale_key key;
    fiscal_.print_answer = QStringLiteral("Нет связи с ФР");
    // The print fails, so the saved order is rolled back, while key keeps the name built from that
    // order's id and time.
    ASSERT_FALSE(pay_new_order(header, lines, key).paid);
    const QString first = key.text;
    ASSERT_FALSE(first.isEmpty());
    // Another order saved in between takes the id the failed attempt had used.
    ASSERT_GT(save_simple(), 0);
    fiscal_.print_answer = QStringLiteral("ok");
    // The clock is moved, so a key rebuilt on the retry would differ in its time as well as its
    // id.
    set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(10, 16, 0)));
    const payment_result retry = pay_new_order(header, lines, key);
    ASSERT_TRUE(retry.paid) << retry.error.toStdString();
    // The key passed in already filled is kept, and the second print names the sale by it.
    EXPECT_EQ(key.text, first);
    ASSERT_EQ(fiscal_.printed.size(), 2);
    EXPECT_TRUE(fiscal_.printed[1].endsWith(QStringLiteral(" sale ") + first)) << fiscal_.printed[1].toStdString();
}

TEST_P(OrderPaymentDbTest, DefaultRegistrarServesWorkplacesWithoutOne)
{
    // Without an installed double, fiscal_receipts() serves the default registrar, whose answers
    // depend on workplace_config.
    set_fiscal_receipts(nullptr);
    workplace_config.use_FR = 0;
    EXPECT_EQ(fiscal_receipts().check_ready(1), QString());
    // When the workplace uses no registrar, the default reports ready and counts every check as
    // printed.
    EXPECT_TRUE(fiscal_receipts().print_fiscal_check(1, QStringLiteral("sale"), QStringLiteral("k")).printed);
    workplace_config.use_FR = 1;
    workplace_config.which_fr_use = 0;
    const QString missing = QStringLiteral("Фискальный регистратор (вид 0): поддержка устройства на этом рабочем месте пока "
                                           "не установлена. Чек не напечатан.");
    // When a registrar is configured but its kind is unsupported, the readiness check and the
    // print give the same refusal, and the print reports nothing printed.
    EXPECT_EQ(fiscal_receipts().check_ready(1), missing);
    const fiscal_check_result refused = fiscal_receipts().print_fiscal_check(1, QStringLiteral("return"), QStringLiteral("k"));
    EXPECT_FALSE(refused.printed);
    EXPECT_EQ(refused.text, missing);
}

// Every test runs once per engine name, and an instance the base set-up skips returns before it
// touches the settings.
INSTANTIATE_TEST_SUITE_P(Engines, OrderPaymentDbTest, ::testing::Values("sqlite", "mysql"), EngineName());
