// The payment window and the mixed-payment window as the cashier uses them: the types, the
// keypad, the change, the ways of paying and their refusals, the deposit as the back office
// answers it, and what the header carries back.
#include "sales_fixture.h"

#include "support/backoffice_sim_fixture.h"
#include "support/demo_login.h"
#include "support/canned_server.h"
#include "support/ui_test_support.h"

#include "backoffice/http_client.h"
#include "backoffice/server_address.h"
#include "backoffice/workplace_session.h"
#include "core/app_state.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "sales_ui/divide_pay_form.h"
#include "sales_ui/pay_form.h"
#include "sales_ui/pay_window.h"
#include "ui/key_bindings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The demo point's payment types: cash, card (its slipid) and deposit (its cumulativeTypePay).
constexpr int cash = 1;
// Equals the slip_id set in SetUp, which makes type 2 the card.
constexpr int card = 2;
constexpr int deposit = 3;
constexpr int deposit_scheme_id = 901;  // lets its clients pay from the deposit in fast food
// Neither cumulative flag is set for this scheme in SetUp, so its clients are refused the deposit.
constexpr int plain_scheme = 902;
// Every bill carries this client, which is why the canned deposit request body ends in 4242.
constexpr int client = 4242;
// Demo clients of the back office on the deposit scheme: 532.80 on the deposit, and nothing.
constexpr int client_532_80 = 47;
constexpr int client_empty = 48;
constexpr int demo_deposit_scheme = 6;

// Shared by the latency setting and the canned answers, so both reach the deposit look-up.
const QString deposit_path = "/front/php_local/get_deposit.php";

// Tries a label first and falls back to a line edit, so one helper reads either kind of field.
QString text_of(QWidget* w, const char* name)
{
    if (auto* l = w->findChild<QLabel*>(name))
        return l->text();
    return named<QLineEdit>(w, name)->text();
}

void tap_in(QWidget* w, const char* name) { tap(named<QPushButton>(w, name)); }
// Buttons are named by type id, e.g. type 2 → "btn_type_2". The temporary QByteArray lives until
// the end of the full expression, which covers the call.
void tap_type(QWidget* w, int type) { tap_in(w, QStringLiteral("btn_type_%1").arg(type).toLatin1().constData()); }

// Types an amount on the payment window's own keypad.
void type_on_keypad(TFM_PAY_FORM* w, const QString& amount)
{
    // Each character maps to a key: '.' to key_dot and a digit d to key_d. For example, "3.5" taps
    // key_3, key_dot, key_5.
    for (QChar ch : amount)
        tap_in(w, ch == u'.' ? "key_dot" : QStringLiteral("key_%1").arg(ch).toLatin1().constData());
}

bool checked(QWidget* w, int type)
{
    return named<QPushButton>(w, QStringLiteral("btn_type_%1").arg(type).toLatin1().constData())->isChecked();
}

bool shown(QWidget* w, const char* name) { return named<QWidget>(w, name)->isVisible(); }

// Only total, client and scheme are set. payment_id and sum_from_client keep their defaults, which
// the refusal tests compare against 0.
order_header_struct bill(double total)
{
    order_header_struct h;
    h.total_sum = total;
    h.client_id = client;
    h.discount_id = deposit_scheme_id;
    return h;
}

}  // namespace

class PaymentWindowsTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        // Stops when the base fixture skipped the engine or failed, so the inserts below never run
        // on a missing base.
        if (IsSkipped() || HasFatalFailure())
            return;
        // One scheme allows the deposit in fast food; the other allows it nowhere.
        run("INSERT INTO s_discount (id,name,useCumulativeSystemInFastFood,useCumulativeSystemInCafe) "
            "VALUES (?,'Депозитная',1,0),(?,'Простая',0,0)",
            {deposit_scheme_id, plain_scheme});
        ensure_key_bindings(db());
        // The card type is known through the slip id, and the mixed-payment button depends on
        // allowdividepaytype, as ModeDecidesTheButtons shows.
        workplace_config.slip_id = card;
        workplace_config.allowdividepaytype = 1;
        // Individual tests change these values: the serial registrar test sets which_fr_use to 1
        // and the loyalty test sets loyalty_plg to true.
        workplace_config.which_fr_use = 0;
        workplace_config.loyalty_plg = false;
        app_state.interface_code = 4;
    }

    // Opens the payment window for the header and runs act on it once it is on screen; act must
    // leave the window. What pay_window answered.
    bool in_pay_window(order_header_struct& h, const std::function<void(TFM_PAY_FORM*)>& act,
                       const QString& mode = "pay")
    {
        ModalWatchdog watchdog(15000);
        bool seen = false;
        // Registered before pay_window because pay_window does not return while its window is
        // open; act runs from inside that wait.
        when_modal<TFM_PAY_FORM>([&](TFM_PAY_FORM* w) {
            seen = true;
            act(w);
        });
        const bool paid = pay_window(h, mode);
        // seen stays false when pay_window returns without ever showing the window, as happens
        // when there are no payment types.
        EXPECT_TRUE(seen) << "the payment window did not open";
        return paid;
    }
    // Taps "Разн. виды опл." and runs act on the mixed-payment window; act must leave it.
    static void in_divide_window(TFM_PAY_FORM* w, const std::function<void(TFM_DIVIDE_PAY*)>& act)
    {
        bool seen = false;
        // The handler is registered before the tap for the same reason: the tap blocks while the
        // mixed window is open.
        when_modal<TFM_DIVIDE_PAY>([&](TFM_DIVIDE_PAY* d) {
            seen = true;
            act(d);
        });
        tap_in(w, "btn_divide");
        EXPECT_TRUE(seen) << "the mixed-payment window did not open";
    }
    // Taps the amount field of the mixed window, types the amount on the keypad and taps "Внести".
    void enter(TFM_DIVIDE_PAY* d, const QString& amount)
    {
        // Queued first because clicking the field opens the keypad that consumes it. The field
        // then holds the amount, and "Внести" empties it.
        prompts_.type(amount);
        QTest::mouseClick(named<QLineEdit>(d, "edt_sum"), Qt::LeftButton);
        EXPECT_EQ(text_of(d, "edt_sum"), amount);
        tap_in(d, "btn_add");
        EXPECT_EQ(text_of(d, "edt_sum"), "");
    }
    // The back office as the deposit look-up reaches it.
    void point_at(const CannedServer& server)
    {
        // Points the proxy at the canned server with no CA file, then re-resolves the address so
        // the window's requests go there.
        set_local_setting("proxy_url", server.base_url());
        set_local_setting("ca_file", "");
        resolve_server_address();
    }
};

TEST_P(PaymentWindowsTest, CashOf2000ForABillOf1250ShowsChange750)
{
    order_header_struct h = bill(1250);
    const bool paid = in_pay_window(h, [](TFM_PAY_FORM* w) {
        EXPECT_EQ(text_of(w, "lbl_total"), "1250");
        EXPECT_TRUE(checked(w, cash)) << "the first type is selected";
        EXPECT_EQ(text_of(w, "lbl_change"), "0");
        type_on_keypad(w, "2000");
        EXPECT_EQ(text_of(w, "edt_result"), "2000");
        // 2000 − 1250 = 750 change.
        EXPECT_EQ(text_of(w, "lbl_change"), "750");
        tap_in(w, "btn_pay");
    });
    ASSERT_TRUE(paid);
    EXPECT_EQ(h.payment_id, cash);
    EXPECT_EQ(h.sum_from_client, 2000);
    EXPECT_EQ(h.total_sum, 1250);
    // A single-type payment leaves payTypes empty; the type is carried by payment_id alone.
    EXPECT_TRUE(h.payTypes.isEmpty());
    // On failure, prints every message that was shown.
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();
}

TEST_P(PaymentWindowsTest, PaymentRefusalsKeepTheWindowOpenAndCancelChangesNothing)
{
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"1000", "Сумма от клиента меньше итоговой суммы!"},
        {"1249.99", "Сумма от клиента меньше итоговой суммы!"},
        {"", "Проверьте введенную сумму!"},
    };
    for (const auto& c : cases) {
        order_header_struct h = bill(1250);
        // Counting the messages first lets mid(before) isolate the message of this case.
        const int before = int(prompts_.messages().size());
        const bool paid = in_pay_window(h, [&](TFM_PAY_FORM* w) {
            type_on_keypad(w, c.typed);
            tap_in(w, "btn_pay");
            // A refused payment leaves the window open, so the test cancels it by hand.
            EXPECT_TRUE(w->isVisible()) << c.typed;
            tap_in(w, "btn_cancel");
        });
        EXPECT_FALSE(paid) << c.typed;
        EXPECT_EQ(prompts_.messages().mid(before), QStringList{c.message}) << c.typed;
        EXPECT_EQ(h.total_sum, 1250) << "a cancelled window leaves the order as it was";
        EXPECT_EQ(h.payment_id, 0);
    }
}

TEST_P(PaymentWindowsTest, AmountFieldTakesElevenDigitsAndOneSeparatorNotFirst)
{
    order_header_struct h = bill(100);
    in_pay_window(h, [](TFM_PAY_FORM* w) {
        auto* field = named<QLineEdit>(w, "edt_result");
        const struct {
            const char* keys;
            const char* field;
        } cases[] = {
            {".5", "5"},
            {"12a.3.4", "12.34"},
            {"1,5", "1,5"},
            {"1234567890123", "12345678901"},
            {"-7", "7"},
        };
        for (const auto& c : cases) {
            field->clear();
            QTest::keyClicks(field, c.keys);
            EXPECT_EQ(field->text(), c.field) << c.keys;
        }
        field->clear();
        type_on_keypad(w, ".");
        // The leading dot is ignored and so is the second dot, which gives "3.55". That is below
        // the bill of 100, so the change stays 0.
        type_on_keypad(w, "3.5.5");
        EXPECT_EQ(field->text(), "3.55");
        EXPECT_EQ(text_of(w, "lbl_change"), "0");
        tap_in(w, "key_backspace");
        EXPECT_EQ(field->text(), "3.5");
        tap_in(w, "key_clear");
        EXPECT_EQ(field->text(), "");
        tap_in(w, "btn_cancel");
    });
}

// A card is charged the amount due: only "Без сдачи" is left, and neither keypad nor Enter pays
// a typed amount.
TEST_P(PaymentWindowsTest, CardLeavesOnlyExactPayment)
{
    order_header_struct h = bill(1250);
    const bool paid = in_pay_window(h, [](TFM_PAY_FORM* w) {
        // Choosing the card clears the typed 2000, disables the keypad and makes the field
        // read-only.
        type_on_keypad(w, "2000");
        tap_type(w, card);
        EXPECT_FALSE(shown(w, "btn_pay"));
        EXPECT_TRUE(shown(w, "btn_exact"));
        EXPECT_FALSE(named<QWidget>(w, "pnl_keypad")->isEnabled());
        EXPECT_TRUE(named<QLineEdit>(w, "edt_result")->isReadOnly());
        EXPECT_EQ(text_of(w, "edt_result"), "");
        EXPECT_EQ(text_of(w, "lbl_change"), "0");
        // Return in the field must not pay once "Оплата" is hidden.
        QTest::keyClick(named<QLineEdit>(w, "edt_result"), Qt::Key_Return);
        EXPECT_TRUE(w->isVisible()) << "Enter must not pay what the window does not offer";

        // Going back to cash restores the typed payment controls.
        tap_type(w, cash);  // and back: the typed payment again
        EXPECT_TRUE(shown(w, "btn_pay"));
        EXPECT_TRUE(named<QWidget>(w, "pnl_keypad")->isEnabled());
        tap_type(w, card);
        tap_in(w, "btn_exact");
    });
    ASSERT_TRUE(paid);
    EXPECT_EQ(h.payment_id, card);
    // The exact payment sets the amount from the client to the bill, 1250.
    EXPECT_EQ(h.sum_from_client, 1250);
}

TEST_P(PaymentWindowsTest, KeysOfThePayFormRunItsHandlers)
{
    const struct {
        Qt::Key key;
        bool paid;
        int payment_id;
        double from_client;
    } cases[] = {
        {Qt::Key_Return, true, cash, 1500},
        {Qt::Key_Insert, true, cash, 1250},
        {Qt::Key_Escape, false, 0, 0},
    };
    for (const auto& c : cases) {
        order_header_struct h = bill(1250);
        const bool paid = in_pay_window(h, [&](TFM_PAY_FORM* w) {
            QTest::keyClicks(named<QLineEdit>(w, "edt_result"), "1500");
            QTest::keyClick(named<QLineEdit>(w, "edt_result"), c.key);
        });
        EXPECT_EQ(paid, c.paid) << c.key;
        EXPECT_EQ(h.payment_id, c.payment_id) << c.key;
        EXPECT_EQ(h.sum_from_client, c.from_client) << c.key;
    }
}

TEST_P(PaymentWindowsTest, ModeDecidesTheButtons)
{
    const struct {
        const char* mode;
        int allow_divide;
        bool pay, exact, prepay, divide;
    } cases[] = {
        {"pay", 1, true, true, false, true},
        {"pay", 0, true, true, false, false},
        {"prepay", 1, false, false, true, false},
    };
    for (const auto& c : cases) {
        workplace_config.allowdividepaytype = c.allow_divide;
        order_header_struct h = bill(1000);
        in_pay_window(
            h,
            [&](TFM_PAY_FORM* w) {
                // The second round checks the buttons again after a type is chosen, so choosing a
                // type must not bring back a hidden button.
                for (int round = 0; round < 2; ++round) {
                    SCOPED_TRACE(std::string(c.mode) + (round ? " after choosing a type" : ""));
                    EXPECT_EQ(shown(w, "btn_pay"), c.pay);
                    EXPECT_EQ(shown(w, "btn_exact"), c.exact);
                    EXPECT_EQ(shown(w, "btn_prepay"), c.prepay);
                    EXPECT_EQ(shown(w, "btn_divide"), c.divide);
                    tap_type(w, cash);
                }
                tap_in(w, "btn_cancel");
            },
            c.mode);
    }
}

TEST_P(PaymentWindowsTest, PrepaymentMustStayBelowTheBill)
{
    order_header_struct h = bill(1000);
    const bool paid = in_pay_window(
        h,
        [](TFM_PAY_FORM* w) {
            // A prepayment of the whole bill is refused with a message, and the window stays open.
            type_on_keypad(w, "1000");
            tap_in(w, "btn_prepay");
            EXPECT_TRUE(w->isVisible());
            tap_in(w, "key_clear");
            tap_type(w, card);  // a card prepayment is the amount typed
            type_on_keypad(w, "300");
            tap_in(w, "btn_prepay");
        },
        "prepay");
    EXPECT_EQ(prompts_.messages(), QStringList{"Введенной суммой можно оплатить счет!"});
    ASSERT_TRUE(paid);
    // A prepayment leaves payment_id at 0 and records itself as one row of payTypes.
    EXPECT_EQ(h.payment_id, 0);
    EXPECT_EQ(h.sum_from_client, 300);
    ASSERT_EQ(h.payTypes.size(), 1);
    EXPECT_EQ(h.payTypes.at(0).id_pay, card);
    EXPECT_EQ(h.payTypes.at(0).sum_pay, 300);
}

// A bill of 1 000 with 300 prepaid (its row of t_order_price_type): 700 is due, and the payment
// becomes a second row for those 700.
TEST_P(PaymentWindowsTest, PrepaidOrderIsPaidAsTheRestOfTheBill)
{
    // The row belongs to order 55, the id given to the header, and holds the 300 already paid.
    run("INSERT INTO t_order_price_type (isgroup,orderid,pricetypeid,sum,sum_client) VALUES (0,55,1,300,0)");
    order_header_struct h = bill(1000);
    h.id = 55;
    // The 300 already received is added to the new tender: 300 + 1000 = 1300.
    h.sum_from_client = 300;
    const bool paid = in_pay_window(h, [](TFM_PAY_FORM* w) {
        EXPECT_EQ(text_of(w, "lbl_total"), "700");
        type_on_keypad(w, "1000");
        EXPECT_EQ(text_of(w, "lbl_change"), "300");
        tap_in(w, "btn_pay");
    });
    ASSERT_TRUE(paid);
    EXPECT_EQ(h.payment_id, 0);
    EXPECT_EQ(h.total_sum, 700);
    EXPECT_EQ(h.sum_from_client, 1300);
    ASSERT_EQ(h.payTypes.size(), 1);
    EXPECT_EQ(h.payTypes.at(0).id_pay, cash);
    // The row holds what was due (700), not the 1000 handed over.
    EXPECT_EQ(h.payTypes.at(0).sum_pay, 700);
}

TEST_P(PaymentWindowsTest, MixedPaymentBooksTheChangeOnTheTypeEnteredLast)
{
    order_header_struct h = bill(1000);
    const bool paid = in_pay_window(h, [this](TFM_PAY_FORM* w) {
        in_divide_window(w, [this](TFM_DIVIDE_PAY* d) {
            enter(d, "400");
            tap_type(d, card);
            enter(d, "500");
            tap_in(d, "btn_pay");
            // 400 + 500 = 900 is 100 short of 1000, so paying is refused and 100 is shown as left.
            EXPECT_EQ(prompts_.messages(), QStringList{"Недостаточная сумма!"});
            EXPECT_EQ(text_of(d, "lbl_left"), "Осталось: 100");
            tap_in(d, "btn_cancel");
        });
        in_divide_window(w, [this](TFM_DIVIDE_PAY* d) {
            EXPECT_EQ(text_of(d, "lbl_all"), "Всего: 1000");
            // Reopening after a cancel starts from the full bill, with nothing kept from the
            // cancelled window.
            EXPECT_EQ(text_of(d, "lbl_left"), "Осталось: 1000");
            EXPECT_EQ(text_of(d, "lbl_type"), "Наличные: 0");
            enter(d, "600");
            EXPECT_EQ(text_of(d, "lbl_type"), "Наличные: 600");
            EXPECT_EQ(text_of(d, "lbl_left"), "Осталось: 400");
            tap_type(d, card);
            EXPECT_EQ(text_of(d, "lbl_type"), "Банковская карта: 0");
            enter(d, "500");
            EXPECT_EQ(text_of(d, "lbl_left"), "Осталось: 0");
            // 600 + 500 = 1100 against 1000 leaves 100 of change and nothing left to pay.
            EXPECT_EQ(text_of(d, "lbl_change"), "Сдача: 100");
            EXPECT_EQ(text_of(d, "lbl_from_client"), "От клиента: 1100");
            tap_in(d, "btn_pay");
        });
    });
    ASSERT_TRUE(paid);
    EXPECT_EQ(h.payment_id, 0);
    EXPECT_EQ(h.sum_from_client, 1100);
    ASSERT_EQ(h.payTypes.size(), 2);
    EXPECT_EQ(h.payTypes.at(0).id_pay, cash);
    EXPECT_EQ(h.payTypes.at(0).sum_pay, 600);
    EXPECT_EQ(h.payTypes.at(0).cash_pay, 0);
    EXPECT_EQ(h.payTypes.at(1).id_pay, card);
    EXPECT_EQ(h.payTypes.at(1).sum_pay, 500);
    // The change is booked on the card, entered last: 500 − 100 = 400 net on the card, and cash
    // keeps 600 with no change.
    EXPECT_EQ(h.payTypes.at(1).cash_pay, -100);
    // Only keypad prompts are kept, so the first one can be checked for its title, mode and
    // fraction flag.
    const QList<ScriptedPrompts::Shown> keypads = [this] {
        QList<ScriptedPrompts::Shown> out;
        for (const auto& s : prompts_.shown())
            if (s.kind == "keypad")
                out << s;
        return out;
    }();
    ASSERT_FALSE(keypads.isEmpty());
    EXPECT_EQ(keypads.first().text, "Введите сумму");
    EXPECT_EQ(keypads.first().mode, "number");
    EXPECT_TRUE(keypads.first().fraction) << "amounts take kopecks";
}

TEST_P(PaymentWindowsTest, ClearingAnEmptyTypeKeepsTheChangeOnCash)
{
    order_header_struct h = bill(1000);
    const bool paid = in_pay_window(h, [this](TFM_PAY_FORM* w) {
        in_divide_window(w, [this](TFM_DIVIDE_PAY* d) {
            enter(d, "1100");
            tap_type(d, card);
            // Clearing the card, which holds nothing, leaves the change of 1100 − 1000 = 100 on
            // cash.
            tap_in(d, "btn_clear_type");
            EXPECT_EQ(text_of(d, "lbl_type"), "Банковская карта: 0");
            EXPECT_EQ(text_of(d, "lbl_change"), "Сдача: 100");
            tap_in(d, "btn_pay");
        });
    });
    ASSERT_TRUE(paid);
    ASSERT_EQ(h.payTypes.size(), 1);
    EXPECT_EQ(h.payTypes.at(0).id_pay, cash);
    // For example, 1100 + (−100) = 1000.
    EXPECT_EQ(h.payTypes.at(0).sum_pay + h.payTypes.at(0).cash_pay, 1000) << "the rows add up to the bill";
}

TEST_P(PaymentWindowsTest, CancelledMixedWindowLeavesThePaymentWindowOpen)
{
    order_header_struct h = bill(1000);
    const bool paid = in_pay_window(h, [](TFM_PAY_FORM* w) {
        in_divide_window(w, [](TFM_DIVIDE_PAY* d) { tap_in(d, "btn_cancel"); });
        EXPECT_TRUE(w->isVisible());
        // After the mixed window is cancelled, "Без сдачи" still pays with cash, the type selected
        // on opening.
        tap_in(w, "btn_exact");
    });
    ASSERT_TRUE(paid);
    EXPECT_EQ(h.payment_id, cash);
}

TEST_P(PaymentWindowsTest, SerialRegistrarRefusesSeveralTypes)
{
    workplace_config.which_fr_use = 1;
    order_header_struct h = bill(1000);
    in_pay_window(h, [](TFM_PAY_FORM* w) {
        tap_in(w, "btn_divide");
        // With which_fr_use set to 1, the mixed window never opens; only the message is shown.
        EXPECT_EQ(count_top_level<TFM_DIVIDE_PAY>(), 0);
        tap_in(w, "btn_cancel");
    });
    EXPECT_EQ(prompts_.messages(), QStringList{"Нельзя оплачивать несколькими видами оплаты на ФР ПОРТ 300"});
}

// The deposit as the back office keeps it: the demo's clients on the deposit scheme.
class DepositPaymentTest : public PaymentWindowsTest {
protected:
    void SetUp() override
    {
        PaymentWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The fatal assertions in SetUp stop the test before any payment window opens.
        ASSERT_TRUE(sim_.start()) << sim_.error().toStdString();
        ASSERT_EQ(log_in_to_demo(sim_, db(), true, false), "");
    }
    void TearDown() override
    {
        // TDM_HTTP is a single instance shared by every test, so its cookies and login are cleared
        // before the next test.
        TDM_HTTP::instance().cookie_store().clear();
        TDM_HTTP::instance().forget_login();
        PaymentWindowsTest::TearDown();
    }
    static order_header_struct deposit_bill(int client_id, double total)
    {
        order_header_struct h = bill(total);
        h.client_id = client_id;
        // The demo clients use the back office's deposit scheme, not the ones inserted in SetUp.
        h.discount_id = demo_deposit_scheme;
        return h;
    }

    BackofficeSim sim_;
};

TEST_P(DepositPaymentTest, DepositOf532_80Fills532AndWaitsForOplata)
{
    order_header_struct h = deposit_bill(client_532_80, 1000);
    in_pay_window(h, [](TFM_PAY_FORM* w) {
        type_on_keypad(w, "5");
        tap_type(w, deposit);
        // The deposit replaces the typed 5 and is shown without the fraction, with the field
        // locked and "Без сдачи" hidden.
        EXPECT_EQ(text_of(w, "edt_result"), "532");
        EXPECT_EQ(text_of(w, "lbl_change"), "0");
        EXPECT_TRUE(named<QLineEdit>(w, "edt_result")->isReadOnly());
        EXPECT_FALSE(named<QWidget>(w, "pnl_keypad")->isEnabled());
        EXPECT_FALSE(shown(w, "btn_exact"));
        EXPECT_TRUE(shown(w, "btn_pay"));
        // 532 is less than the bill of 1000, so the payment is refused.
        tap_in(w, "btn_pay");  // 532 of 1 000: not enough
        EXPECT_TRUE(w->isVisible());
        tap_in(w, "btn_cancel");
    });
    EXPECT_EQ(prompts_.messages(), QStringList{"Сумма от клиента меньше итоговой суммы!"});
    std::vector<QString> notices;
    for (const auto& s : prompts_.shown())
        if (s.kind.contains("info"))
            notices.push_back(s.kind + ":" + s.text);
    // The look-up is framed by a wait notice and its hiding, and nothing else is shown as info.
    EXPECT_EQ(notices, (std::vector<QString>{"info:ПОЖАЛУЙСТА ПОДОЖДИТЕ...", "hide_info:"}));

    h = deposit_bill(client_532_80, 500);
    ASSERT_TRUE(in_pay_window(h, [](TFM_PAY_FORM* w) {
        tap_type(w, deposit);
        // A bill of 500 takes only 500 of the deposit.
        EXPECT_EQ(text_of(w, "edt_result"), "500") << "no more than is due";
        tap_in(w, "btn_pay");
    }));
    EXPECT_EQ(h.payment_id, deposit);
    EXPECT_EQ(h.sum_from_client, 500);
}

TEST_P(DepositPaymentTest, EmptyDepositSelectsCashAgain)
{
    order_header_struct h = deposit_bill(client_empty, 1000);
    in_pay_window(h, [this](TFM_PAY_FORM* w) {
        tap_type(w, deposit);
        // Both windows fall back to cash, with slightly different messages, as the list below
        // shows.
        EXPECT_TRUE(checked(w, cash));
        EXPECT_TRUE(named<QWidget>(w, "pnl_keypad")->isEnabled());
        EXPECT_TRUE(shown(w, "btn_exact"));
        in_divide_window(w, [](TFM_DIVIDE_PAY* d) {
            tap_type(d, deposit);
            EXPECT_TRUE(checked(d, cash));
            EXPECT_TRUE(named<QLineEdit>(d, "edt_sum")->isEnabled());
            tap_in(d, "btn_cancel");
        });
        tap_in(w, "btn_cancel");
    });
    EXPECT_EQ(prompts_.messages(),
              (QStringList{"У клиента нет денег на депозите! Сумма=0", "У клиента нет денег на депозите!"}));
}

// In the mixed window the deposit gives what it holds, but never more than is left to pay nor
// what this payment already took from it.
TEST_P(DepositPaymentTest, MixedWindowTakesTheDepositOnce)
{
    order_header_struct h = deposit_bill(client_532_80, 1000);
    const bool paid = in_pay_window(h, [this](TFM_PAY_FORM* w) {
        in_divide_window(w, [this](TFM_DIVIDE_PAY* d) {
            enter(d, "600");
            tap_type(d, deposit);
            // After 600 in cash, the deposit offers the 400 that are left, and its field cannot be
            // edited.
            EXPECT_EQ(text_of(d, "edt_sum"), "400") << "what is left";
            EXPECT_FALSE(named<QLineEdit>(d, "edt_sum")->isEnabled());
            tap_in(d, "btn_add");
            tap_type(d, cash);
            // Clearing cash removes the 600. The deposit then offers 532 − 400 = 132, and adding
            // it puts the full 532 on the deposit.
            tap_in(d, "btn_clear_type");
            tap_type(d, deposit);
            EXPECT_EQ(text_of(d, "edt_sum"), "132") << "532 of the deposit, 400 of them taken";
            tap_in(d, "btn_add");
            tap_type(d, deposit);
            // A deposit that is fully taken offers 0.
            EXPECT_EQ(text_of(d, "edt_sum"), "0");
            tap_type(d, cash);
            // 1000 − 532 = 468 is due in cash; 500 is handed over, so the change is 32.
            enter(d, "500");
            tap_in(d, "btn_pay");
        });
    });
    ASSERT_TRUE(paid);
    // 500 in cash + 532 from the deposit = 1032.
    EXPECT_EQ(h.sum_from_client, 1032);
    ASSERT_EQ(h.payTypes.size(), 2);
    EXPECT_EQ(h.payTypes.at(0).id_pay, cash);
    EXPECT_EQ(h.payTypes.at(0).sum_pay + h.payTypes.at(0).cash_pay, 468) << "the change is on cash, entered last";
    EXPECT_EQ(h.payTypes.at(1).id_pay, deposit);
    EXPECT_EQ(h.payTypes.at(1).sum_pay, 532);
    EXPECT_EQ(h.payTypes.at(1).cash_pay, 0);
}

// The back office answers slowly: meanwhile no tap reaches the window, or "Без сдачи" would pay
// from a deposit nobody has looked at.
TEST_P(DepositPaymentTest, WindowTakesNoTapWhileTheDepositIsAsked)
{
    // The deposit reply is held back 1.5 s, so the check at 0.5 s below runs while the look-up is
    // still waiting.
    ASSERT_TRUE(sim_.set_latency(1500, deposit_path));
    order_header_struct h = deposit_bill(client_532_80, 1000);
    bool looked = false;
    in_pay_window(h, [&](TFM_PAY_FORM* w) {
        QTimer::singleShot(500, w, [&looked, w] {
            looked = true;
            EXPECT_FALSE(named<QPushButton>(w, "btn_exact")->isEnabled());
            EXPECT_FALSE(named<QPushButton>(w, "btn_pay")->isEnabled());
        });
        tap_type(w, deposit);
        // tap_type returns only after the reply, so the timer has already fired by then.
        EXPECT_TRUE(looked) << "the reply came before the window could be looked at";
        EXPECT_TRUE(w->isEnabled());
        EXPECT_EQ(text_of(w, "edt_result"), "532");
        tap_in(w, "btn_cancel");
    });
}

// Replies the back office never gives, and a scheme or a connection that rules the deposit out:
// the cashier is told and cash is selected again.
TEST_P(PaymentWindowsTest, UnusableDepositFallsBackToTheFirstType)
{
    CannedServer server;
    point_at(server);
    const struct {
        QByteArray reply;
        int scheme;
        QByteArray inet;
        QString message;
    } cases[] = {
        {"-12.5", deposit_scheme_id, "ok", "У клиента нет денег на депозите! Сумма=-12.5"},
        {"денег нет", deposit_scheme_id, "ok", "Ошибка при получении суммы депозита клиента...денег нет "},
        {"", deposit_scheme_id, "ok", "У клиента нет денег на депозите... "},
        {"500", plain_scheme, "ok", "Клиент не учавствует в депозитной системе..."},
        {"500", deposit_scheme_id, "down", "Отсутсвует интернет подключение... "},
    };
    for (const auto& c : cases) {
        // Each case sets both canned replies before the window opens.
        server.answer(deposit_path, c.reply);
        server.answer("/front/php_local/inet_status.php", c.inet);
        order_header_struct h = bill(1000);
        h.discount_id = c.scheme;
        const int before = int(prompts_.messages().size());
        in_pay_window(h, [&](TFM_PAY_FORM* w) {
            tap_type(w, deposit);
            EXPECT_TRUE(checked(w, cash)) << c.reply.toStdString();
            EXPECT_TRUE(named<QWidget>(w, "pnl_keypad")->isEnabled());
            EXPECT_TRUE(shown(w, "btn_exact"));
            EXPECT_EQ(text_of(w, "edt_result"), "");
            tap_in(w, "btn_cancel");
        });
        EXPECT_EQ(prompts_.messages().mid(before), QStringList{c.message}) << c.reply.toStdString();
    }
    const auto asked = server.seen(deposit_path);
    // Only the first three cases reach the deposit path. The plain scheme and the dropped
    // connection are refused without asking.
    ASSERT_EQ(asked.size(), 3) << "asked only where the scheme and the connection allow it";
    EXPECT_EQ(asked.at(0).body, "clientid=4242");
}

TEST_P(PaymentWindowsTest, LoyaltySystemIsNamedAsMissingForUnprintedOrders)
{
    workplace_config.loyalty_plg = true;
    const QString notice = "Система лояльности на этом рабочем месте недоступна. Оплата продолжается без нее.";
    // The notice is expected only for an order that is not printed.
    for (int printed : {0, 1}) {
        order_header_struct h = bill(100);
        h.printed = printed;
        const int before = int(prompts_.messages().size());
        EXPECT_TRUE(in_pay_window(h, [](TFM_PAY_FORM* w) { tap_in(w, "btn_exact"); })) << printed;
        EXPECT_EQ(prompts_.messages().mid(before), printed ? QStringList{} : QStringList{notice}) << printed;
    }
}

TEST_P(PaymentWindowsTest, WithoutPaymentTypesNothingOpens)
{
    // With no payment types, neither window opens and both calls return false.
    run("DELETE FROM s_types_of_payment");
    order_header_struct h = bill(100);
    EXPECT_FALSE(pay_window(h, "pay"));
    double total = 0;
    arr_pay_type split;
    // Each call shows the same message, once each.
    EXPECT_FALSE(divide_pay_window(total, split, 100, client, deposit_scheme_id));
    EXPECT_EQ(prompts_.messages(), QStringList(2, "Не найдены виды оплаты! Выполните синхронизацию с сервером."));
}

INSTANTIATE_TEST_SUITE_P(Engines, PaymentWindowsTest, ::testing::Values("sqlite", "mysql"), EngineName());
// The deposit tests also run on both engines.
INSTANTIATE_TEST_SUITE_P(Engines, DepositPaymentTest, ::testing::Values("sqlite", "mysql"), EngineName());
