#pragma once

// The order store's database with what a payment reads besides: a deposit payment type, discount
// schemes that allow or refuse paying from the deposit, and a fiscal registrar double.
#include "order_store_fixture.h"

#include "data/sql.h"
#include "data/workplace_config.h"
#include "sales/fiscal_receipts.h"
#include "sales/order_payment.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

// Answers as told and remembers what it printed.
class FiscalDouble : public FiscalReceipts {
public:
    QString ready_answer;                 // check_ready: empty = ready
    QString print_answer = QStringLiteral("ok");
    std::function<void()> before_answer;  // runs inside the print, before it answers
    QStringList printed;                  // "<order id> <kind> <sale key>"

    QString check_ready(int) override { return ready_answer; }
    fiscal_check_result print_fiscal_check(int order_id, const QString& kind, const QString& sale_key) override
    {
        printed << QStringLiteral("%1 %2 %3").arg(order_id).arg(kind, sale_key);
        if (before_answer)
            before_answer();
        return {print_answer == QLatin1String("ok"), print_answer == QLatin1String("ok") ? QString() : print_answer};
    }
};

class OrderPaymentTest : public OrderStoreTest {
protected:
    static constexpr int deposit_type = 3;
    static constexpr int deposit_scheme = 4;    // lets its clients pay from the deposit in fast food
    static constexpr int cafe_only_scheme = 5;  // only for printed (waiter's) orders

    void SetUp() override
    {
        OrderStoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(exec("INSERT INTO s_types_of_payment (id,name) VALUES (3,'Депозит')"), "");
        ASSERT_EQ(exec("UPDATE s_automated_point SET cumulativeTypePay=? WHERE id=?", {deposit_type, point_id}), "");
        ASSERT_EQ(exec("INSERT INTO s_discount (id,name,useCumulativeSystemInFastFood,useCumulativeSystemInCafe) "
                       "VALUES (?,'Депозит',1,1),(?,'Только зал',0,1)",
                       {deposit_scheme, cafe_only_scheme}),
                  "");
        workplace_config = WorkplaceConfig{};
        set_fiscal_receipts(&fiscal_);
    }

    void TearDown() override
    {
        set_fiscal_receipts(nullptr);
        workplace_config = WorkplaceConfig{};
        OrderStoreTest::TearDown();
    }

    // An order of the sales window as the payment window hands it over: recalculated, not saved.
    order_header_struct priced(order_table_type& lines, int payment_type, double handed_over)
    {
        order_header_struct h = new_header();
        h.discount_id = deposit_scheme;
        recalc_order(h, lines);
        h.payment_id = payment_type;
        h.sum_from_client = handed_over;
        return h;
    }

    // A trigger that fails the statement it fires on: when on a table ("INSERT", "UPDATE").
    void add_failing_trigger(const QString& name, const QString& when, const QString& table)
    {
        const QString sql = mysql()
            ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='сбой записи'")
            : QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT,'сбой записи'); END");
        ASSERT_EQ(exec(sql.arg(name, when, table)), "");
    }

    // The rows of the payment's tables, as one text: equal texts, equal contents.
    QString stored_orders()
    {
        QStringList out;
        for (const char* sql :
             {"SELECT id,idout,closed,paymentid,emp_pay,sumfromclient,totalsum,dtclose FROM d_order ORDER BY id",
              "SELECT id,orderid,parentid,itemid,quantity,salesum FROM t_order ORDER BY id",
              "SELECT id,orderid,pricetypeid,sum,sum_client,isgroup FROM t_order_price_type ORDER BY id"}) {
            QSqlQuery q(db());
            if (!q.exec(QString::fromLatin1(sql)))
                return QStringLiteral("unreadable: ") + QString::fromLatin1(sql);
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                out << row.join(QLatin1Char('|'));
            }
            out << QStringLiteral("--");
        }
        return out.join(QLatin1Char('\n'));
    }

    // The main connection opened anew, as after a lost connection.
    bool reconnect()
    {
        TDM_BASE& base = TDM_BASE::instance();
        const ConnectionDefinition d = base.definition();
        return mysql() ? base.connectToDB(engine(), d.user, QString::number(d.port), d.server, d.database, d.password)
                       : base.connectToDB(engine());
    }

    FiscalDouble fiscal_;
};

// Field by field: the caller's header is compared after a payment that must leave it alone.
inline bool same_header(const order_header_struct& a, const order_header_struct& b)
{
    auto pays = [](const order_header_struct& h) {
        QStringList out;
        for (const pay_type_sum& p : h.payTypes)
            out << QStringLiteral("%1/%2/%3").arg(p.id_pay).arg(p.sum_pay).arg(p.cash_pay);
        return out;
    };
    return a.id == b.id && a.closed == b.closed && a.payment_id == b.payment_id && a.sum_from_client == b.sum_from_client
        && a.total_sum == b.total_sum && a.client_id == b.client_id && a.t_certificate_id == b.t_certificate_id
        && a.use_certificates == b.use_certificates && a.printed == b.printed && pays(a) == pays(b);
}
