// Paying a fast-food order from the sales window, tapped as the cashier does: cash with change,
// card, a mixed payment and the client's deposit. Each payment closes the order in the database,
// shows the change on the customer display, prints the paid-bill copy and leaves a new empty
// order on screen; a refused payment leaves the order on screen as it was.
#include "sales_fixture.h"

#include "support/backoffice_sim_fixture.h"
#include "support/demo_login.h"
#include "support/pdf_text.h"
#include "support/scripted_prompts.h"
#include "support/ui_test_support.h"

#include "backoffice/http_client.h"
#include "backoffice/server_address.h"
#include "backoffice/workplace_session.h"
#include "core/app_state.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "demo/demo_clients.h"
#include "demo/demo_printers.h"
#include "print/order_documents_print.h"
#include "print/print_target.h"
#include "sales/customer_display.h"
#include "sales/order_store.h"
#include "sales_ui/divide_pay_form.h"
#include "sales_ui/pay_form.h"
#include "sales_ui/sales_order.h"
#include "sales_ui/sales_window.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSqlQuery>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

constexpr int cash = 1;
constexpr int card = 2;
constexpr int deposit = demo::deposit_pay_type;

}  // namespace

class SalesPay : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::link(QStringLiteral(QUOREL_REPORTS_DIR), dir_.file(QStringLiteral("reports"))));
        workplace_config.default_printer = demo::bill_printer;
        workplace_config.default_printer_final = demo::bill_printer;
        workplace_config.cash_id = cash;
        workplace_config.slip_id = card;
        workplace_config.printorderpay = 1;
        workplace_config.printsubordinfastfood = 0;
        workplace_config.printorder = 0;
        workplace_config.allowdividepaytype = 1;
        workplace_config.displ_b = 1;
        set_local_setting("showModal", "1");  // the sales window opens modally, as in_sales_window expects
        install_order_documents_print();
    }

    void TearDown() override
    {
        set_order_documents(nullptr);
        SalesFixture::TearDown();
    }

    // Капучино 900 and Кофе американо 700: 1 600 to pay.
    static void sell_two_coffees(TFM_SALES* w)
    {
        tap_menu(w, "Напитки");
        tap_menu(w, "Капучино");
        tap_menu(w, "Кофе американо");
    }

    // Sells the coffees, taps "Оплата" and lets pay act in the payment window, then leaves the
    // sales window. What the window held right after the payment window closed.
    struct after_payment {
        int order_id = 0;       // of the order on screen
        int lines = 0;
        QString caption;
    };
    after_payment pay(const std::function<void(TFM_PAY_FORM*)>& act)
    {
        after_payment seen;
        in_sales_window(sales_mode_new, 0, [&](TFM_SALES* w) {
            sell_two_coffees(w);
            ModalWatchdog watchdog(10000);
            when_modal<TFM_PAY_FORM>(act);
            tap(named<QPushButton>(w, "btn_pay"));
            seen = {w->order().order_header().id, int(w->order().order_table().size()), w->inf_str()};
            tap(named<QPushButton>(w, "btn_exit"));
        });
        return seen;
    }

    static void type_amount(TFM_PAY_FORM* form, const QString& amount)
    {
        auto* field = named<QLineEdit>(form, "edt_result");
        ASSERT_NE(field, nullptr);
        field->clear();
        QTest::keyClicks(field, amount);
    }

    int last_order() const { return db_test::scalar(db(), "SELECT MAX(id) FROM d_order").toInt(); }
    // closed, paymentid, sumfromclient, totalsum of the stored order.
    QVariantList stored(int order_id) const
    {
        QSqlQuery q(db());
        q.prepare("SELECT closed,paymentid,sumfromclient,totalsum FROM d_order WHERE id=?");
        q.addBindValue(order_id);
        if (!q.exec() || !q.next())
            return {};
        return {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toDouble()};
    }
    // pricetypeid, sum, sum_client of the order's split rows.
    QList<QVariantList> split(int order_id) const
    {
        QList<QVariantList> rows;
        QSqlQuery q(db());
        q.prepare("SELECT pricetypeid,sum,sum_client FROM t_order_price_type WHERE orderid=? ORDER BY id");
        q.addBindValue(order_id);
        if (q.exec())
            while (q.next())
                rows.append({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble()});
        return rows;
    }
    QStringList paid_copies() const
    {
        QStringList texts;
        for (const QString& f : pdf_text::pdf_files(print_target::pdf_folder(demo::bill_printer)))
            texts << pdf_text::squeezed(pdf_text::of_file(f));
        return texts;
    }

    ScriptedPrompts prompts_;
};

TEST_P(SalesPay, CashWithChangeClosesTheOrderShowsTheChangeAndStartsANewOrder)
{
    const after_payment seen = pay([](TFM_PAY_FORM* form) {
        type_amount(form, "2000");
        EXPECT_EQ(named<QLabel>(form, "lbl_change")->text().contains("400"), true)
            << named<QLabel>(form, "lbl_change")->text().toStdString();
        tap(named<QPushButton>(form, "btn_pay"));
    });
    const int id = last_order();
    ASSERT_GT(id, 0);
    EXPECT_EQ(stored(id), (QVariantList{1, cash, 2000.0, 1600.0}));
    EXPECT_EQ(seen.order_id, 0) << "a new order is on screen";
    EXPECT_EQ(seen.lines, 0);
    EXPECT_EQ(seen.caption, "Новый счет");
    EXPECT_TRUE(CustomerDisplay::instance().history().contains("Внесено:2000.00      | Сдача:400.00        "))
        << CustomerDisplay::instance().history().join('\n').toStdString();
    const QStringList copies = paid_copies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].contains("Наличные")) << copies[0].toStdString();
    EXPECT_TRUE(copies[0].contains("1600")) << copies[0].toStdString();
}

TEST_P(SalesPay, CardTakesTheExactAmountOnly)
{
    pay([](TFM_PAY_FORM* form) {
        tap(named<QPushButton>(form, QString("btn_type_%1").arg(card).toLatin1()));
        EXPECT_TRUE(named<QPushButton>(form, "btn_pay")->isHidden()) << "no change on a card";
        tap(named<QPushButton>(form, "btn_exact"));
    });
    const int id = last_order();
    EXPECT_EQ(stored(id), (QVariantList{1, card, 1600.0, 1600.0}));
    const QStringList copies = paid_copies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].contains("Банковская карта")) << copies[0].toStdString();
}

// 1 000 cash and 700 card on 1 600: the change of 100 is booked on the card, entered last, as a
// negative amount, so that each row's sum plus its change is what that type really paid.
TEST_P(SalesPay, MixedPaymentStoresOneRowPerTypeWithTheChangeOnTheLastType)
{
    prompts_.type("1000");
    prompts_.type("700");
    pay([](TFM_PAY_FORM* form) {
        when_modal<TFM_DIVIDE_PAY>([](TFM_DIVIDE_PAY* mixed) {
            tap(named<QPushButton>(mixed, QString("btn_type_%1").arg(cash).toLatin1()));
            tap(named<QLineEdit>(mixed, "edt_sum"));
            tap(named<QPushButton>(mixed, "btn_add"));
            tap(named<QPushButton>(mixed, QString("btn_type_%1").arg(card).toLatin1()));
            tap(named<QLineEdit>(mixed, "edt_sum"));
            tap(named<QPushButton>(mixed, "btn_add"));
            tap(named<QPushButton>(mixed, "btn_pay"));
        });
        tap(named<QPushButton>(form, "btn_divide"));
    });
    const int id = last_order();
    EXPECT_EQ(stored(id), (QVariantList{1, 0, 1700.0, 1600.0}));
    EXPECT_EQ(split(id), (QList<QVariantList>{{cash, 1000.0, 0.0}, {card, 700.0, -100.0}}));
    const QStringList copies = paid_copies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].contains("Наличные(1000.0)") && copies[0].contains("Банковская")) << copies[0].toStdString();
}

// The deposit at the back office: the demo client Айгерим Сапарова holds 5 000 and her scheme lets
// her pay from it in fast food. The payment writes 1 600 off, once.
TEST_P(SalesPay, DepositPaysFromTheClientsBalanceAtTheBackOffice)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    ASSERT_EQ(log_in_to_demo(sim, db(), false, true), "");

    in_sales_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        ASSERT_TRUE(w->order().get_client(0, "7700001"));
        sell_two_coffees(w);
        const double due = w->order().order_header().total_sum;
        ModalWatchdog watchdog(15000);
        when_modal<TFM_PAY_FORM>([due](TFM_PAY_FORM* form) {
            tap(named<QPushButton>(form, QString("btn_type_%1").arg(deposit).toLatin1()));
            EXPECT_EQ(named<QLineEdit>(form, "edt_result")->text().toDouble(), due) << "the whole due, below the balance";
            tap(named<QPushButton>(form, "btn_pay"));
        });
        tap(named<QPushButton>(w, "btn_pay"));
        EXPECT_TRUE(w->order().order_table().isEmpty()) << prompts_.messages().join('\n').toStdString();
        tap(named<QPushButton>(w, "btn_exit"));
    });
    const int id = last_order();
    ASSERT_EQ(stored(id).value(0).toInt(), 1);
    EXPECT_EQ(stored(id).value(1).toInt(), deposit);
    const QJsonArray journal = QJsonDocument::fromJson(sim.admin_get("deposit_journal").body).array();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].toObject().value("client_id").toInt(), 42);
    EXPECT_EQ(journal[0].toObject().value("value").toDouble(), stored(id).value(3).toDouble());
    TDM_HTTP::instance().cookie_store().clear();
    TDM_HTTP::instance().forget_login();
}

// A registrar configured but not supported here: the payment is refused, nothing is stored and the
// order stays on screen for the cashier.
TEST_P(SalesPay, FiscalDeviceErrorLeavesTheOrderUnpaidOnScreen)
{
    workplace_config.use_FR = 1;
    prompts_.answer_yes();  // leaving the unpaid order drops it
    after_payment seen = pay([](TFM_PAY_FORM* form) {
        type_amount(form, "2000");
        tap(named<QPushButton>(form, "btn_pay"));
    });
    EXPECT_EQ(db_test::scalar(db(), "SELECT COUNT(*) FROM d_order").toInt(), 0);
    EXPECT_EQ(seen.lines, 2);
    EXPECT_EQ(seen.order_id, 0);
    EXPECT_TRUE(paid_copies().isEmpty());
    ASSERT_FALSE(prompts_.messages().isEmpty());
    EXPECT_TRUE(prompts_.messages().first().contains("Фискальный регистратор")) << prompts_.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesPay, ::testing::Values("sqlite", "mysql"), EngineName());
