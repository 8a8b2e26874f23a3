// The sales window's client, discount, service and price taps on the demo cafe's clients: cards
// typed or scanned, schemes, a client of another price type, the order's and a line's percentages,
// the price of a line and the gift button.
#include "sales_fixture.h"

#include "core/app_state.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "sales/certificate_check.h"
#include "sales/client_lookup.h"
#include "sales_ui/discount_edits.h"
#include "sales_ui/sales_menu_panel.h"
#include "sales_ui/sales_window.h"
#include "support/ui_test_support.h"
#include "ui/key_bindings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Item ids of the demo menu; each comment gives the retail price and, where there is one, the
// wholesale price.
constexpr int cappuccino = 146;  // 900
constexpr int flatbread = 153;   // 200
constexpr int black_tea = 143;   // 300, wholesale 250
constexpr int pie = 154;         // 250, wholesale 200

// Keypad captions shown, in order.
QStringList keypads(const ScriptedPrompts& prompts)
{
    QStringList out;
    // Only keypad prompts count, so a test can check which number was asked for and that none was
    // asked when an edit is refused.
    for (const auto& s : prompts.shown())
        if (s.kind == "keypad")
            out << s.text;
    return out;
}

}  // namespace

class DiscountsTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The workplace's 5% service makes a single cappuccino order 900 + 45 = 945.
        app_state.interface_code = 3;  // waiter
        workplace_config.service_percent = 5;
        workplace_config.useChangePrice = 1;
    }
    void TearDown() override
    {
        // The gift and certificate hooks and the local setting are global, so they are reset here
        // so that no test's hook or barcode mode leaks into the next.
        set_gift_window({});
        set_certificate_checker({});
        set_local_setting("search_client_by_bc", "0");
        SalesFixture::TearDown();
    }
    // A new order in the window on screen at 1024×768, the extra edits shown.
    std::unique_ptr<TFM_SALES> open_window()
    {
        auto w = std::make_unique<TFM_SALES>(deferred_);
        EXPECT_TRUE(w->init_form());
        w->show_btns();
        w->resize(1024, 768);
        w->show();
        QApplication::processEvents();
        // The extra edits hold the buttons the tests tap, so they are shown before the window is
        // returned.
        tap(button(w.get(), "btn_more_edits"));
        return w;
    }
    QPushButton* button(TFM_SALES* w, const char* name) { return named<QPushButton>(w, name); }
    void add(TFM_SALES* w, int item_id, double count = 1)
    {
        const menu_struct row = menu_row(item_id);
        // Adds straight to the order table at the menu price, without going through the menu
        // panel.
        ASSERT_TRUE(w->order().add_to_order_table(row, {}, {}, 0, 0, row.price, count));
    }
    const order_header_struct& header(TFM_SALES* w) { return w->order().order_header(); }
    const order_table_struct& line(TFM_SALES* w, int row) { return w->order().order_table().at(row); }
    // Taps a button after selecting a grid row and typing the keypad answers.
    void tap_on_row(TFM_SALES* w, int row, const char* name, QStringList typed)
    {
        // The row is selected first because each line button acts on the selected row.
        tap_grid_row(w, row);
        for (const QString& t : typed)
            prompts_.type(t);
        tap(button(w, name));
        // Fails when an answer queued for the button was not asked for, which catches a keypad
        // that did not show up.
        EXPECT_TRUE(prompts_.all_answers_used()) << name;
    }

    MemoryDeferredOrders deferred_;
};

TEST_P(DiscountsTest, AClientCardTypedBindsTheClientWithItsSchemeAndIsJournaled)
{
    auto w = open_window();
    add(w.get(), cappuccino);
    // 945 = 900 plus the workplace's 5% service.
    EXPECT_DOUBLE_EQ(header(w.get()).total_sum, 945);
    prompts_.type("7700001");
    tap(button(w.get(), "edt_client"));
    const order_header_struct& h = header(w.get());
    EXPECT_EQ(h.client_id, 42);
    EXPECT_EQ(h.discount_id, 1);
    EXPECT_EQ(h.discount_percent, 10);
    EXPECT_EQ(h.service_percent, 5) << "the scheme's service -1 is the workplace's";
    // The client's 10% scheme gives 900 − 90 + 45 = 855.
    EXPECT_DOUBLE_EQ(h.total_sum, 855);
    EXPECT_TRUE(w->order().was_modyfied_h());
    EXPECT_EQ(button(w.get(), "edt_client")->text(), "Айгерим Сапарова");
    EXPECT_EQ(named<QLabel>(w.get(), "lbl_discount")->text(), "10%");
    EXPECT_EQ(journal().last(), "Изменение клиента\r\nСтарый: Наличный расчёт\r\nСумма до: 945\r\nНовый: Айгерим "
                                "Сапарова\r\nСкидка: 10%\r\nСервис: 5%\r\nСумма после: 855|2");

    // Messages are counted before the tap so that only the new one is compared.
    const int messages = int(prompts_.messages().size());
    prompts_.type("0000");
    tap(button(w.get(), "edt_client"));
    EXPECT_EQ(prompts_.messages().mid(messages), QStringList{"Клиент с кодом карты \"0000\" не найден!"});
    EXPECT_EQ(header(w.get()).client_id, 42) << "a card that names nobody leaves the order's client";
    EXPECT_DOUBLE_EQ(header(w.get()).total_sum, 855);
}

TEST_P(DiscountsTest, AClientCardScannedIntoTheBarcodeFieldBindsTheClientInsteadOfAnItem)
{
    set_local_setting("search_client_by_bc", "1");
    auto w = open_window();
    EXPECT_EQ(named<QLabel>(w.get(), "lbl_shtrih")->text(), "Штрих-код клиента");
    add(w.get(), cappuccino);
    add(w.get(), flatbread);
    auto* field = named<QLineEdit>(w.get(), "edt_shtrih");
    // This card's client brings a fixed sum discount of 1000 rather than a percent.
    QTest::keyClicks(field, "7700005");  // a fixed 1000 over the order
    EXPECT_EQ(field->text(), "7700005");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(prompts_.messages(), QStringList{});
    const order_header_struct& h = header(w.get());
    EXPECT_EQ(h.client_id, 46);
    // A client card typed into the barcode field binds the client and adds no line; the field is
    // emptied after.
    EXPECT_EQ(w->order().order_table().size(), 2) << "no item looked up";
    EXPECT_EQ(h.use_sum_discount, 1);
    EXPECT_DOUBLE_EQ(h.discount_sum, 1000);
    // 900 + 200 = 1100 less the fixed 1000 leaves 100.
    EXPECT_DOUBLE_EQ(h.total_sum, 100);
    EXPECT_EQ(field->text(), "");

    // Another client's certificate replaces the fixed sum, once the certificate is confirmed: the
    // order carries the confirmed instance.
    QStringList checked;
    // The checker records the kind and id it is asked about and sets instance 4, the value the
    // order is expected to carry.
    set_certificate_checker([&](const QString& kind, int certificate_id, int& instance_id) {
        checked << kind + " " + QString::number(certificate_id);
        instance_id = 4;
        return true;
    });
    QTest::keyClicks(field, "7700003");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(checked, QStringList{"use 2"});
    EXPECT_EQ(header(w.get()).client_id, 44);
    EXPECT_EQ(header(w.get()).t_certificate_id, 4);
    EXPECT_DOUBLE_EQ(header(w.get()).sum_value, 5000);
    // A 5000 certificate is larger than the order, so the total goes down to 0.
    EXPECT_DOUBLE_EQ(header(w.get()).total_sum, 0);
}

TEST_P(DiscountsTest, ANewOrderTakesTheDefaultClientsSchemeAsItIsNowWithoutAJournalLine)
{
    // Gives the default client 41 a scheme before the window opens.
    run("INSERT INTO t_discount_clients (id,discountid,clientid) VALUES (100,1,41)");
    auto w = open_window();
    const order_header_struct& h = header(w.get());
    EXPECT_EQ(h.client_id, 41);
    EXPECT_EQ(h.discount_id, 1);
    EXPECT_EQ(h.discount_percent, 10);
    // The scheme is applied without marking the header changed or adding a journal line.
    EXPECT_FALSE(w->order().was_modyfied_h()) << "an untouched new order is nothing to save";
    EXPECT_TRUE(journal().filter("Изменение клиента").isEmpty());
    add(w.get(), cappuccino);
    EXPECT_DOUBLE_EQ(h.total_sum, 855);
}

TEST_P(DiscountsTest, ARequestsClientBringsItsScheme)
{
    TFM_SALES w(deferred_);
    // A window started by a request for client 42 with one cappuccino; the header is set to its
    // defaults first.
    w.set_on_request(-1);
    w.order().nil_header_body();
    ASSERT_TRUE(w.init_form_request(42, 19, "", {{cappuccino, 1}}));
    EXPECT_EQ(header(&w).client_id, 42);
    EXPECT_EQ(header(&w).discount_percent, 10);
    EXPECT_DOUBLE_EQ(header(&w).total_sum, 855);
    EXPECT_TRUE(w.order().was_modyfied_h());
}

TEST_P(DiscountsTest, AClientOfAnotherPriceTypeIsBoundOnlyWhenTheCashierAgreesAndThenRepricesTheLines)
{
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "yes" : "no");
        auto w = open_window();
        add(w.get(), black_tea);
        add(w.get(), pie);
        // A 20% line discount is set first, to check whether binding another client clears it.
        tap_on_row(w.get(), 0, "btn_hand_discount", {"20"});
        const QString total_before = QString::number(header(w.get()).total_sum);
        prompts_.type("7700002");
        agree ? prompts_.answer_yes() : prompts_.answer_no();
        tap(button(w.get(), "edt_client"));
        EXPECT_TRUE(prompts_.all_answers_used()) << "the price type question was asked";
        const order_header_struct& h = header(w.get());
        // On "no" the order keeps the default client 41 and its retail prices; on "yes" it takes
        // client 43 and price type 3.
        EXPECT_EQ(h.client_id, agree ? 43 : 41);
        EXPECT_EQ(h.type_price_id, agree ? 3 : 0);
        EXPECT_EQ(lines_of(w->order()), agree ? (QStringList{"Чай чёрный x1 =250", "Пирожок с картошкой x1 =200"})
                                              : (QStringList{"Чай чёрный x1 =300", "Пирожок с картошкой x1 =250"}));
        EXPECT_EQ(line(w.get(), 0).discount_percent, agree ? 0 : 20) << "a new client clears the lines' own percents";
        EXPECT_EQ(named<QLabel>(w.get(), "lbl_price_type")->text(), agree ? "Тип цены: Оптовая" : "Тип цены: [Карточка товаров]");
        if (!agree) {
            // Declining changes nothing, not even the total set before the question.
            EXPECT_EQ(QString::number(h.total_sum), total_before);
        }
        // The menu panel prices its rows at the order's price type, so tea shows 250 only after
        // the cashier agrees.
        w->menu_panel().load_level(5);  // "Напитки": the menu sells at the order's price type
        double menu_price = 0;
        for (const menu_struct& r : w->menu_panel().rows())
            if (r.item_id == black_tea)
                menu_price = r.price;
        EXPECT_DOUBLE_EQ(menu_price, agree ? 250 : 300);
    }
}

TEST_P(DiscountsTest, TheOrderWideDiscountAndServiceTakeWholePercentsUpTo100)
{
    const struct {
        const char* button;
        const char* typed;
        // Each case starts from 7%, so a percent that stays at 7 shows an entry that was not a
        // whole number and left the old value, and 0 shows one out of range.
        int percent;        // the order's after the entry
        const char* message;
    } cases[] = {
        {"btn_discount", "15", 15, nullptr},
        {"btn_discount", "150", 0, "Неправильно ввели скидку..."},
        {"btn_discount", "-5", 0, "Неправильно ввели скидку..."},
        {"btn_discount", "1,5", 7, "\"1,5\" не является целым числом!"},
        {"btn_service", "12", 12, nullptr},
        {"btn_service", "101", 0, "Неправильно ввели сервис..."},
        {"btn_service", "-1", 0, "Неправильно ввели сервис..."},
        {"btn_service", "abc", 7, "\"abc\" не является целым числом!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.typed);
        auto w = open_window();
        add(w.get(), cappuccino);
        const bool discount = QString(c.button) == "btn_discount";
        order_header_struct h = header(w.get());
        (discount ? h.discount_percent : h.service_percent) = 7;
        w->order().change_header(h, false);
        const int messages = int(prompts_.messages().size());
        prompts_.type(c.typed);
        tap(button(w.get(), c.button));
        EXPECT_EQ(keypads(prompts_).last(), discount ? "Введите процент скидки" : "Введите процент сервиса");
        EXPECT_EQ(discount ? header(w.get()).discount_percent : header(w.get()).service_percent, c.percent);
        EXPECT_EQ(prompts_.messages().mid(messages), c.message ? QStringList{c.message} : QStringList{});
        EXPECT_TRUE(w->order().was_modyfied_h());
        // 1% of 900 is 9: a discount keeps the 45 service and takes 9 × percent, e.g. 15% gives
        // 900 + 45 − 135 = 810; a service adds 9 × percent with no discount.
        const double service = discount ? 45 : 9 * c.percent;
        const double off = discount ? 9 * c.percent : 0;
        EXPECT_DOUBLE_EQ(header(w.get()).total_sum, 900 + service - off);
    }
}

TEST_P(DiscountsTest, AnOrderWideChangeOfASavedOrderIsJournaled)
{
    auto w = open_window();
    add(w.get(), cappuccino);
    // A saved order (id > 0) is the case in which the order-wide changes are written to the
    // journal.
    ASSERT_TRUE(w->save_order_of_btn(false));
    ASSERT_GT(header(w.get()).id, 0);
    prompts_.type("15");
    tap(button(w.get(), "btn_discount"));
    prompts_.type("10");
    tap(button(w.get(), "btn_service"));
    // 15% gives 900 − 135 + 45 = 810; 10% service then gives 900 − 135 + 90 = 855.
    EXPECT_EQ(journal().mid(journal().size() - 2),
              (QStringList{"Изменение скидки\r\nСтарая: 0\r\nНовая: 15 Сумма: 810|2",
                           "Изменение обслуживания\r\nСтарый: 5\r\nНовый: 10 Сумма:855|2"}));
    add(w.get(), flatbread);  // a new line of the saved order takes its own percentages
    tap_on_row(w.get(), 1, "btn_hand_discount", {"20"});
    tap_on_row(w.get(), 1, "btn_hand_service", {"0"});
    // Flatbread added at 15% and 10% gives 855 + 200 − 30 + 20 = 1045; 20% on it gives 1035;
    // service 0 on it gives 1015.
    EXPECT_EQ(journal().mid(journal().size() - 2),
              (QStringList{"Изменение скидки: Лепёшка\r\nСтарое: 15\r\nНовое: 20 Сумма: 1035|2",
                           "Изменение сервиса: Лепёшка\r\nСтарое: 10\r\nНовое: 0 Сумма: 1015|2"}));
}

TEST_P(DiscountsTest, AHandSetLinePercentSurvivesAQuantityChangeUntilTheNextOrderWideEntry)
{
    auto w = open_window();
    add(w.get(), cappuccino);
    add(w.get(), flatbread);
    tap_on_row(w.get(), 0, "btn_hand_discount", {"20"});
    EXPECT_EQ(keypads(prompts_).last(), "Введите скидку");
    tap_on_row(w.get(), 1, "btn_hand_service", {"0"});
    EXPECT_EQ(keypads(prompts_).last(), "Введите сервис");
    EXPECT_EQ(line(w.get(), 0).discount_percent, 20);
    // new_discount marks the line percent as set by hand.
    EXPECT_EQ(line(w.get(), 0).new_discount, 1);
    EXPECT_EQ(line(w.get(), 1).service_percent, 0);

    tap_on_row(w.get(), 0, "btn_change_quantity", {"2"});
    EXPECT_EQ(line(w.get(), 0).count, 2);
    EXPECT_EQ(line(w.get(), 0).discount_percent, 20);
    EXPECT_DOUBLE_EQ(line(w.get(), 0).discount_sum, 360);
    EXPECT_EQ(line(w.get(), 1).service_percent, 0);
    // Two cups are 1800, less 20% = 360, plus 5% service = 90, and the flatbread with no service
    // adds 200: 1730.
    EXPECT_DOUBLE_EQ(header(w.get()).total_sum, 1800 - 360 + 90 + 200);

    prompts_.type("10");
    // An order-wide discount overrides hand-set line percents: every line takes 10% and the
    // order's 5% service again.
    tap(button(w.get(), "btn_discount"));
    EXPECT_EQ(line(w.get(), 0).discount_percent, 10);
    EXPECT_EQ(line(w.get(), 0).new_discount, 0);
    EXPECT_EQ(line(w.get(), 1).service_percent, 5) << "the order's service again";
    // 2000 − 10% (200) + 5% service (100) = 1900.
    EXPECT_DOUBLE_EQ(header(w.get()).total_sum, 2000 - 200 + 100);
}

TEST_P(DiscountsTest, ALinePercentOutOfRangeOrNotANumberChangesNothing)
{
    const struct {
        const char* button;
        const char* typed;
        QStringList messages;
    } cases[] = {
        {"btn_hand_discount", "150", {"Неправильно ввели скидку..."}},
        {"btn_hand_discount", "-10", {"Неправильно ввели скидку..."}},
        {"btn_hand_discount", "x", {}},
        {"btn_hand_service", "200", {"Неправильно ввели сервис..."}},
        {"btn_hand_service", "-3", {"Неправильно ввели сервис..."}},
        {"btn_hand_service", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.typed);
        auto w = open_window();
        add(w.get(), cappuccino);
        const int messages = int(prompts_.messages().size());
        // Out-of-range values show a message; text that is not a number or is empty is dropped
        // with no message.
        tap_on_row(w.get(), 0, c.button, {c.typed});
        EXPECT_EQ(prompts_.messages().mid(messages), c.messages);
        EXPECT_EQ(line(w.get(), 0).discount_percent, 0);
        EXPECT_EQ(line(w.get(), 0).service_percent, 5);
        EXPECT_EQ(line(w.get(), 0).new_discount + line(w.get(), 0).new_service, 0);
        // The line keeps 0% and 5% and neither flag, so the total stays at 945.
        EXPECT_DOUBLE_EQ(header(w.get()).total_sum, 945);
    }
}

TEST_P(DiscountsTest, LineEditsAreRefusedOnAnEmptyOrderAndOnSavedLines)
{
    auto w = open_window();
    for (const char* name : {"btn_hand_discount", "btn_hand_service", "btn_change_price"})
        tap(button(w.get(), name));
    EXPECT_EQ(prompts_.messages(), (QStringList{"Не выбрана позиция!", "Не выбрана позиция!", "Не выбрана позиция!"}));
    add(w.get(), cappuccino);
    // After saving, the line is a saved one and each edit has its own refusal.
    ASSERT_TRUE(w->save_order_of_btn(false));
    const int messages = int(prompts_.messages().size());
    for (const char* name : {"btn_hand_discount", "btn_hand_service", "btn_change_price"})
        tap_on_row(w.get(), 0, name, {});
    EXPECT_EQ(prompts_.messages().mid(messages),
              (QStringList{"На сохраненную позицию нельзя установить скидку!",
                           "На сохраненную позицию нельзя установить обслуживание!",
                           "Нельзя изменить цену у сохраненного товара!"}));
    // None of the refusals asks for a number.
    EXPECT_TRUE(keypads(prompts_).isEmpty());
}

TEST_P(DiscountsTest, ThePriceOfALineChangesBehindItsPassword)
{
    const struct {
        const char* password;
        const char* typed;  // nullptr: not asked
        double price;
    } cases[] = {
        {"2468", "750,5", 750.5}, {"2468", "0.25", 0.25}, {"1111", nullptr, 900},
        {"2468", "-10", 900},     {"2468", "abc", 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " " + (c.typed ? c.typed : "-"));
        auto w = open_window();
        add(w.get(), cappuccino);
        const int keypads_before = int(keypads(prompts_).size());
        QStringList typed{c.password};
        if (c.typed)
            typed << c.typed;
        tap_on_row(w.get(), 0, "btn_change_price", typed);
        EXPECT_EQ(keypads(prompts_).mid(keypads_before),
                  c.typed ? (QStringList{"Введите пароль для \"Изменение цены\"", "Введите цену"})
                          : QStringList{"Введите пароль для \"Изменение цены\""});
        EXPECT_DOUBLE_EQ(line(w.get(), 0).price, c.price);
        // Service follows the new price: 750.5 × 1.05 = 788.025.
        EXPECT_NEAR(header(w.get()).total_sum, c.price * 1.05, 0.01) << "the workplace's 5 % service on the price";
        EXPECT_TRUE(prompts_.messages().isEmpty());
    }
}

TEST_P(DiscountsTest, TheClientButtonChecksTheRightAndSaysTheClientListIsMissing)
{
    // Key bindings are seeded so that F2 reaches the manual client choice.
    seed_key_bindings(db());
    {
        auto w = open_window();
        tap(button(w.get(), "btn_client"));
        QTest::keyClick(w.get(), Qt::Key_F2);  // "Выбор клиента вручную"
        const QString missing =
            "Список клиентов на этом рабочем месте пока недоступен. Клиента можно выбрать по коду карты.";
        // The button and F2 both show the missing-list message, and the default client stays.
        EXPECT_EQ(prompts_.messages(), (QStringList{missing, missing}));
        EXPECT_EQ(header(w.get()).client_id, 41);
    }
    // Employee 22's rights row lacks the right, so both buttons refuse before any keypad.
    app_state.employee_id = 22;  // a rights row without the right
    {
        auto w = open_window();
        tap(button(w.get(), "btn_client"));
        tap(button(w.get(), "btn_discount"));
        // The first two messages came from the previous window.
        EXPECT_EQ(prompts_.messages().mid(2), (QStringList{"Нет прав!", "Нет прав!"}));
        EXPECT_TRUE(keypads(prompts_).isEmpty());
    }
    // In this interface the client button is hidden.
    app_state.interface_code = 2;
    TFM_SALES w(deferred_);
    ASSERT_TRUE(w.init_form());
    w.show_btns();
    EXPECT_TRUE(button(&w, "btn_client")->isHidden()) << "the cashier binds clients at payment";
}

TEST_P(DiscountsTest, AGiftThatStartsANewOrderAsksBeforeDroppingUnsavedLines)
{
    app_state.interface_code = 4;
    workplace_config.with_gifts = 1;
    // Lets the client's scheme show a balance; the gift button shows 120 for client 42.
    run("UPDATE s_discount SET usebalanceinfastfood=1 WHERE id=1");
    QList<QList<int>> gifts;
    const auto bind_client = [&](TFM_SALES* w) {
        prompts_.type("7700001");
        tap(button(w, "edt_client"));
    };
    {
        auto w = open_window();
        EXPECT_FALSE(button(w.get(), "btn_gift")->isVisible()) << "the cash client has no gifts";
        bind_client(w.get());
        EXPECT_EQ(button(w.get(), "btn_gift")->text(), "Подарок(120)");
        tap(button(w.get(), "btn_gift"));
        // Without a gift window hook set, the tap only says gifts are unavailable.
        EXPECT_EQ(prompts_.messages(), QStringList{"Подарки: на этом рабочем месте пока недоступно."});
    }
    // The hook records client, scheme and order id; order id 0 means the order was never saved.
    set_gift_window([&](int client_id, int discount_id, int order_id) {
        gifts << QList<int>{client_id, discount_id, order_id};
        return true;
    });
    auto w = open_window();
    bind_client(w.get());
    add(w.get(), cappuccino);
    // The order has a line that would be lost, so the cashier is asked first.
    prompts_.answer_no();
    tap(button(w.get(), "btn_gift"));
    EXPECT_TRUE(gifts.isEmpty()) << "declined: no gift, the lines stay";
    EXPECT_EQ(w->order().order_table().size(), 1);

    prompts_.answer_yes();
    tap(button(w.get(), "btn_gift"));
    EXPECT_EQ(gifts, (QList<QList<int>>{{42, 1, 0}}));
    // After the gift a new order starts with the default client 41, who has no gifts, so the
    // button hides.
    EXPECT_TRUE(w->order().order_table().isEmpty()) << "a new order";
    EXPECT_EQ(header(w.get()).client_id, 41);
    EXPECT_FALSE(button(w.get(), "btn_gift")->isVisible());

    bind_client(w.get());
    // An empty order loses nothing, so no question is asked and the hook is called a second time.
    tap(button(w.get(), "btn_gift"));  // nothing to lose: no question
    EXPECT_EQ(gifts.size(), 2);
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(DiscountsTest, AnOrderOnlyLookedAtOrPrintedLocksTheClientDiscountAndService)
{
    int id = 0;
    {
        auto w = open_window();
        add(w.get(), cappuccino);
        ASSERT_TRUE(w->save_order_of_btn(false));
        id = header(w.get()).id;
    }
    // A look-only order, and a printed order opened for cash editing, disable the client, discount
    // and service buttons.
    for (const int mode : {sales_mode_view, sales_mode_cash_edit}) {
        SCOPED_TRACE(mode);
        if (mode == sales_mode_cash_edit)
            run("UPDATE d_order SET printed=1 WHERE id=?", {id});
        TFM_SALES w(deferred_);
        ASSERT_TRUE(w.init_form_show(id, mode));
        for (const char* name : {"btn_client", "btn_discount", "btn_service"})
            EXPECT_FALSE(button(&w, name)->isEnabled()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DiscountsTest, ::testing::Values("sqlite", "mysql"), EngineName());
