// The certificate check window against the development back office: a barcode confirmed, refused
// and typed again, no request without a connection; selling a certificate item and accepting a
// certificate client in the sales window; replies the real back office should never give.
#include "sales_fixture.h"

#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "backoffice/server_address.h"
#include "backoffice/workplace_session.h"
#include "core/app_state.h"
#include "data/local_settings.h"
#include "sales/certificate_check.h"
#include "sales_ui/certificate_check_window.h"
#include "sales_ui/sales_order.h"
#include "sales_ui/sales_window.h"
#include "support/backoffice_sim_fixture.h"
#include "support/canned_server.h"
#include "support/demo_login.h"
#include "support/ui_test_support.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Used below as the expected item_id of a sold certificate line and as the menu row given to
// add_menu_item and item_bar_code; its certificate type is the certificate_id 1 that the sale
// checks carry.
constexpr int certificate_item = 173;  // "Подарочный сертификат 10000", certificate type 1
// The window shows this text on each accept attempt while the connection check fails, so a box
// confirmed twice, by Enter and then by the button, gives it twice.
const QString no_connection = QStringLiteral("Отсутствует подключение к интернету, использовать сертификат нельзя!");

// Types a barcode into the window's box as a scanner does (without its Enter).
void scan(TFM_CERTIFICATE_CHECK* w, const QString& barcode)
{
    // ASSERT_NE in a void helper returns from scan alone, so a missing box fails the test while
    // the caller's later steps still run.
    auto* box = named<QLineEdit>(w, "edt_bar_code");
    ASSERT_NE(box, nullptr);
    // keyClicks sends the characters one by one and no Enter, so each test chooses how the barcode
    // is confirmed: Key_Return in the box or a tap on btn_accept.
    QTest::keyClicks(box, barcode);
}

// Opens the window through check_certificate with act run on it; the answer and instance.
std::pair<bool, int> run_window(const QString& kind, int certificate_id, const std::function<void(TFM_CERTIFICATE_CHECK*)>& act)
{
    // The watchdog and the when_modal handler must be in place before check_certificate, because
    // that call does not return until the window it opens has been closed.
    ModalWatchdog watchdog(15000);
    // Set only inside the handler, so a check_certificate that returns without showing the window
    // fails the EXPECT_TRUE below instead of passing with a default answer.
    bool seen = false;
    when_modal<TFM_CERTIFICATE_CHECK>([&](TFM_CERTIFICATE_CHECK* w) {
        seen = true;
        act(w);
    });
    // Starts at -1 so the tests can see that check_certificate wrote it: 0 after a cancel, the
    // confirmed instance otherwise.
    int instance_id = -1;
    // act runs from inside this call through the when_modal handler, while the window is open.
    const bool confirmed = check_certificate(kind, certificate_id, instance_id);
    EXPECT_TRUE(seen) << "the window did not open";
    return {confirmed, instance_id};
}

}  // namespace

// A fast-food workplace logged in to the development back office, with the window installed.
class CertificateCheckTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        // A skipped or fatally failed base setup leaves no usable database, so nothing else is
        // started.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The simulated back office must be running before the demo login, which talks to it.
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        ASSERT_EQ(log_in_to_demo(sim, db(), false, true), "");
        // After this, check_certificate opens TFM_CERTIFICATE_CHECK, the window the handlers below
        // drive.
        install_certificate_check_window();
        // Drops the login's requests, so checks() sees only the certificate posts that each test
        // makes.
        ASSERT_TRUE(sim.clear_requests());
    }
    void TearDown() override
    {
        // Removes any checker a test put in, such as the counting lambda in the fast-food cases,
        // so it cannot carry over into the next test.
        set_certificate_checker({});
        // Cookies and the remembered login are cleared so the next test logs in from scratch.
        TDM_HTTP::instance().cookie_store().clear();
        TDM_HTTP::instance().forget_login();
        SalesFixture::TearDown();
    }
    // The certificate_check.php posts that reached the back office: "type bar_code certificate_id".
    QStringList checks()
    {
        // Kept in the order the back office recorded the posts, so a refused barcode and the retry
        // compare in sequence, for example "sale 9900000010009 1" then "sale 9900000010002 1".
        QStringList out;
        for (const QJsonValue& v : sim.requests()) {
            const QJsonObject r = v.toObject();
            if (r.value("path").toString() == endpoints::check_certificate) {
                const QJsonObject f = r.value("fields").toObject();
                out << QStringList{f.value("type").toString(), f.value("bar_code").toString(),
                                   f.value("certificate_id").toString()}
                           .join(' ');
            }
        }
        return out;
    }
    QString state(int instance_id)
    {
        // Certificate instances are rows of sim_certificates; a confirmed check leaves "checked",
        // and an instance that no request reached keeps "sold".
        const QJsonArray rows = sim.sql(QStringLiteral("SELECT state FROM sim_certificates WHERE id=%1").arg(instance_id));
        return rows.at(0).toObject().value("state").toString();
    }
    std::unique_ptr<TFM_SALES> open_sales()
    {
        // The window shares deferred_ with the fixture; show_btns, resize and show come before
        // processEvents so the menu and buttons are laid out when the test taps them.
        auto w = std::make_unique<TFM_SALES>(deferred_);
        EXPECT_TRUE(w->init_form());
        w->show_btns();
        w->resize(1024, 768);
        w->show();
        QApplication::processEvents();
        return w;
    }

    // The development back office that the certificate posts and the connection check go to.
    BackofficeSim sim;
    MemoryDeferredOrders deferred_;
};

TEST_P(CertificateCheckTest, ARefusalShowsTheBackOfficesTextAndAnotherBarcodeIsConfirmed)
{
    // Queued answer for the keypad that opens when the barcode box is tapped for the retry.
    prompts_.type("9900000010002");
    const auto [confirmed, instance] = run_window("sale", 1, [&](TFM_CERTIFICATE_CHECK* w) {
        // The first barcode is refused with "Сертификат не найден"; the window stays open and
        // clears its box so the next barcode can be entered.
        scan(w, "9900000010009");
        tap(named<QPushButton>(w, "btn_accept"));
        EXPECT_TRUE(w->isVisible()) << "a refusal keeps the window open";
        EXPECT_EQ(named<QLineEdit>(w, "edt_bar_code")->text(), "") << "ready for another barcode";
        EXPECT_TRUE(named<QPushButton>(w, "btn_accept")->isEnabled());
        tap(named<QLineEdit>(w, "edt_bar_code"));  // the keypad
        EXPECT_EQ(named<QLineEdit>(w, "edt_bar_code")->text(), "9900000010002");
        // The keypad answer "9900000010002" is confirmed as instance 2, and the window closes with
        // that answer.
        tap(named<QPushButton>(w, "btn_accept"));
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(instance, 2);
    EXPECT_EQ(prompts_.messages(), QStringList{"Сертификат не найден"});
    ASSERT_FALSE(prompts_.shown().empty());
    // The second prompt shown is the keypad opened by the tap on the box, with its own caption.
    EXPECT_EQ(prompts_.shown().at(1).kind, "keypad");
    EXPECT_EQ(prompts_.shown().at(1).text, "Введите штрих-код сертификата");
    // Both posts reached the back office in order; the third field is the certificate id passed to
    // run_window.
    EXPECT_EQ(checks(), (QStringList{"sale 9900000010009 1", "sale 9900000010002 1"}));
    // The back office marks the confirmed instance as checked.
    EXPECT_EQ(state(2), "checked");
}

TEST_P(CertificateCheckTest, WithoutAConnectionNothingIsAskedAndCancelGivesNoInstance)
{
    // The connection status endpoint answers 503, so the window refuses before posting any
    // barcode.
    ASSERT_TRUE(sim.set_error_status(503, endpoints::inet_status));
    const auto [confirmed, instance] = run_window("use", 2, [&](TFM_CERTIFICATE_CHECK* w) {
        scan(w, "9900000050001");
        // Enter in the box makes the first attempt; the button makes the second, and each attempt
        // gives one no-connection message.
        QTest::keyClick(named<QLineEdit>(w, "edt_bar_code"), Qt::Key_Return);  // a scanner's Enter
        EXPECT_TRUE(w->isVisible());
        tap(named<QPushButton>(w, "btn_accept"));
        EXPECT_EQ(named<QLineEdit>(w, "edt_bar_code")->text(), "9900000050001") << "kept to try again";
        tap(named<QPushButton>(w, "btn_cancel"));
    });
    EXPECT_FALSE(confirmed);
    // Cancel writes 0 over the starting -1, which tells a cancel apart from a call that never set
    // the value.
    EXPECT_EQ(instance, 0);
    EXPECT_EQ(prompts_.messages(), (QStringList{no_connection, no_connection}));
    EXPECT_EQ(checks(), QStringList{}) << "no request without a connection";
    // Instance 4 stays "sold" because no check ever reached the back office.
    EXPECT_EQ(state(4), "sold");
}

TEST_P(CertificateCheckTest, ACertificateItemIsSoldAloneAsTheConfirmedInstance)
{
    auto w = open_sales();
    ModalWatchdog watchdog(15000);
    // Registered before the menu tap, because tapping the certificate item opens the check window
    // modally and the tap returns only after it closes.
    when_modal<TFM_CERTIFICATE_CHECK>([](TFM_CERTIFICATE_CHECK* check) {
        scan(check, "9900000010003");
        tap(named<QPushButton>(check, "btn_accept"));
    });
    tap_menu(w.get(), "Подарочный сертификат 10000");
    ASSERT_EQ(w->order().order_table().size(), 1);
    const order_table_struct& line = w->order().order_table().first();
    EXPECT_EQ(line.item_id, certificate_item);
    // The back office confirmed barcode "9900000010003" as instance 3, and the line keeps that
    // instance.
    EXPECT_EQ(line.certificate_id, 3) << "the instance, not the certificate type";
    EXPECT_DOUBLE_EQ(line.count, 1);
    // One certificate at its price of 10000 makes the whole order total.
    EXPECT_DOUBLE_EQ(w->order().order_header().total_sum, 10000);
    EXPECT_EQ(checks(), QStringList{"sale 9900000010003 1"});

    tap_menu(w.get(), "Подарочный сертификат 10000");
    // A second certificate in the same order is refused with this message, and the table stays at
    // one line.
    EXPECT_EQ(prompts_.messages().last(), "В счете можно продать только один сертификат...");
    EXPECT_EQ(w->order().order_table().size(), 1);
}

TEST_P(CertificateCheckTest, ACertificateItemNeedsAnEmptyFastFoodOrderAndAConfirmation)
{
    int asked = 0;
    bool confirm = false;
    // Stands in for the window: it counts the calls, checks the arguments and answers with
    // instance 9 on a confirm and 0 on a refusal.
    set_certificate_checker([&](const QString& kind, int certificate_id, int& instance_id) {
        ++asked;
        EXPECT_EQ(kind, "sale");
        EXPECT_EQ(certificate_id, 1);
        instance_id = confirm ? 9 : 0;
        return confirm;
    });
    // Interface codes 3 and 2 are refused by interface; 4 and 6 reach the checker. lines is the
    // table size after the attempt, so it includes the bread line when there is one.
    const struct {
        const char* name;
        int interface_code;
        bool with_other_line;
        bool confirm;
        const char* message;  // empty: none
        int lines;            // after the tap
    } cases[] = {
        {"another line first", 4, true, true, "Нельзя продать сертификат если в счете имеются другие позиции...", 1},
        {"waiter", 3, false, true, "Сертификат нельзя продать в текущем интерфейсе...", 0},
        {"cashier", 2, false, true, "Сертификат нельзя продать в текущем интерфейсе...", 0},
        {"check cancelled", 4, false, false, "", 0},
        {"salon", 6, false, true, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The interface code is global state; it is left at the last case's value, which is why
        // the barcode lookup below sets 4 again.
        app_state.interface_code = c.interface_code;
        confirm = c.confirm;
        asked = 0;
        // The message count before the attempt, so mid() below compares only this case's messages.
        const int messages = int(prompts_.messages().size());
        SalesOrder order(deferred_);
        order.nil_header_body();
        if (c.with_other_line) {
            // Item 153 goes straight in through add_to_order_table, so the certificate meets an
            // order that already has a line.
            const menu_struct bread = menu_row(153);
            ASSERT_TRUE(order.add_to_order_table(bread, {}, {}, 0, 0, bread.price, 1));
        }
        // add_menu_item answers true only when the certificate line itself was added: "another
        // line first" ends with one line but answers false, because that line is the bread.
        EXPECT_EQ(order.add_menu_item(menu_row(certificate_item)), c.lines == 1 && !c.with_other_line);
        EXPECT_EQ(order.order_table().size(), c.lines);
        const QStringList shown = prompts_.messages().mid(messages);
        EXPECT_EQ(shown, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // A case with a message is refused before the checker is called; a case without one asks
        // it exactly once, whether it confirms or not.
        EXPECT_EQ(asked, *c.message ? 0 : 1) << "refused before the window opens";
        if (!c.with_other_line && c.lines == 1)
            EXPECT_EQ(order.order_table().first().certificate_id, 9);
    }

    // Found by its code instead of tapped: confirmed all the same.
    app_state.interface_code = 4;
    // Looking the item up by its code string "173" goes through the same checker and gives a line
    // with instance 9 at the price of 10000.
    confirm = true;
    asked = 0;
    SalesOrder order(deferred_);
    order.nil_header_body();
    ASSERT_TRUE(order.item_bar_code(QString::number(certificate_item), lookup_kind::code));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(order.order_table().size(), 1);
    EXPECT_EQ(order.order_table().first().certificate_id, 9);
    EXPECT_DOUBLE_EQ(order.order_table().first().price, 10000);
}

TEST_P(CertificateCheckTest, ACertificateClientIsBoundOnlyWithAConfirmedCertificate)
{
    auto w = open_sales();
    // The client the new order starts with, so the cancelled attempt can be shown to leave it in
    // place.
    const int cash_client = w->order().order_header().client_id;
    ModalWatchdog watchdog(20000);
    // First the cashier gives up at the barcode: the order keeps its client.
    when_modal<TFM_CERTIFICATE_CHECK>([](TFM_CERTIFICATE_CHECK* check) { tap(named<QPushButton>(check, "btn_cancel")); });
    prompts_.type("7700003");
    tap(named<QPushButton>(w.get(), "edt_client"));
    EXPECT_EQ(w->order().order_header().client_id, cash_client);
    // No certificate instance is recorded after the cancel.
    EXPECT_EQ(w->order().order_header().t_certificate_id, 0);

    when_modal<TFM_CERTIFICATE_CHECK>([](TFM_CERTIFICATE_CHECK* check) {
        scan(check, "9900000050001");
        tap(named<QPushButton>(check, "btn_accept"));
    });
    prompts_.type("7700003");
    tap(named<QPushButton>(w.get(), "edt_client"));
    const order_header_struct& h = w->order().order_header();
    // With "9900000050001" confirmed, the order gets client 44, use_certificates 1 and sum_value
    // 5000.
    EXPECT_EQ(h.client_id, 44);
    EXPECT_EQ(h.use_certificates, 1);
    EXPECT_EQ(h.t_certificate_id, 4) << "the sold instance confirmed for use";
    EXPECT_DOUBLE_EQ(h.sum_value, 5000);
    // Only the confirmed attempt reached the back office; the cancelled one posted nothing.
    EXPECT_EQ(checks(), QStringList{"use 9900000050001 2"});
    EXPECT_EQ(state(4), "checked");
    EXPECT_EQ(prompts_.messages(), QStringList{});
}

// Each test runs once against SQLite and once against MySQL; EngineName names the instances.
INSTANTIATE_TEST_SUITE_P(Engines, CertificateCheckTest, ::testing::Values("sqlite", "mysql"), EngineName());

// Replies of a back office that breaks its own rules, from a canned server.
class CertificateReplyTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TDM_HTTP::instance().cookie_store().clear();
        // Points the back office address at the canned server and resolves it again, so every
        // request in these tests is answered by server.
        set_local_setting("proxy_url", server.base_url());
        resolve_server_address();
        // A success reply to the connection check, so the window goes on to post the barcode.
        server.answer(endpoints::check_connection,
                      QByteArray("ConnectionSuccessfull;12;101;-;Демо;Касса 1;3;4;5;-;7;0;democafe;-"));
        install_certificate_check_window();
    }
    void TearDown() override
    {
        set_certificate_checker({});
        QCoreApplication::processEvents();  // the identity the check announced
        SalesFixture::TearDown();
    }
    CannedServer server;
};

TEST_P(CertificateReplyTest, EachReplyGivesItsOutcome)
{
    using Status = certificate_check_reply::Status;
    // A reply starting "001" is accepted with the instance on its next line; a "001" with no
    // number there gives no_instance; "002" is refused with the text that follows; any other reply
    // is refused with the whole reply quoted.
    const struct {
        const char* reply;
        Status status;
        int instance_id;
        const char* message;
    } cases[] = {
        {"001\n17", Status::accepted, 17, ""},
        {"001\r\n17\r\n", Status::accepted, 17, ""},
        {"001\nabc", Status::no_instance, 0, "Сервер не указал номер сертификата: abc"},
        {"001", Status::no_instance, 0, "Сервер не указал номер сертификата: "},
        {"002\nСертификат уже использован", Status::refused, 0, "Сертификат уже использован"},
        {"empty", Status::refused, 0, "Сертификат не подтвержден сервером: empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        server.answer(endpoints::check_certificate, QByteArray(c.reply));
        // Posts without the window and returns the parsed reply; the arguments are the kind, the
        // barcode and the certificate id.
        const certificate_check_reply r = post_certificate_check("use", "55", 2);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.instance_id, c.instance_id);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    }
    // The first post of the loop shows the form fields in their order: type, then bar_code, then
    // certificate_id.
    const auto sent = server.seen(endpoints::check_certificate);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first().body, "type=use&bar_code=55&certificate_id=2");

    // The window closes as cancelled on an instance that is no number, saying why.
    server.answer(endpoints::check_certificate, QByteArray("001\nabc"));
    // With the reply "001\nabc" the window closes as cancelled instead of offering another
    // barcode.
    const auto [confirmed, instance] = run_window("use", 2, [](TFM_CERTIFICATE_CHECK* w) {
        scan(w, "55");
        tap(named<QPushButton>(w, "btn_accept"));
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(instance, 0);
    // The message is shown only once, so the window does not retry by itself.
    EXPECT_EQ(prompts_.messages(), QStringList{"Сервер не указал номер сертификата: abc"});
}

INSTANTIATE_TEST_SUITE_P(Engines, CertificateReplyTest, ::testing::Values("sqlite", "mysql"), EngineName());
