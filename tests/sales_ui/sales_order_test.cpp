// The order of the sales window without the window: adding, changing, repeating, deleting lines,
// scans and the tabs of deferred orders.
#include "sales_fixture.h"

#include "core/app_state.h"
#include "data/local_settings.h"
#include "core/money.h"
#include "demo/demo_menu.h"
#include "data/workplace_config.h"
#include "sales/customer_display.h"
#include "sales_ui/sales_order.h"

// Each test drives a SalesOrder with no window around it, reading its lines, header, grid model
// and tabs directly. The fixture's scripted prompts supply typed quantities and yes/no answers.
class SalesOrderTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        // Returns early when the base fixture skipped the test or failed fatally, so start_tabs
        // never runs on a half-built fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        // With false the order starts with one plain tab, as the first test checks. Tests that
        // need deferred-order tabs set few_orders and call start_tabs(true) again.
        order.start_tabs(false);
    }
    // Adds an item from the menu as a tap would.
    bool tap(int item_id) { return order.add_menu_item(menu_row(item_id)); }

    // Declared before order on purpose: members are built in declaration order, and order is built
    // with this store, so swapping the two lines would hand order an unbuilt object.
    MemoryDeferredOrders deferred;
    SalesOrder order{deferred};
};

// The expected ids come from the fixture's workplace and shift. Id 0 marks an order that has not
// been stored; it becomes 1 once the order is put aside in a tab.
TEST_P(SalesOrderTest, NewOrderTakesTheWorkplaceAndShiftDefaults)
{
    const order_header_struct& h = order.order_header();
    EXPECT_EQ(h.id, 0);
    EXPECT_EQ(h.employee_id, 21);
    EXPECT_EQ(h.client_id, 41);
    // The shift's change id is only required to be set, so any positive value passes.
    EXPECT_GT(h.change_id, 0);
    EXPECT_EQ(h.idap, 12);
    EXPECT_EQ(h.wpid, 101);
    EXPECT_EQ(order.tabs().size(), 1) << "one plain tab without deferred orders";
}

TEST_P(SalesOrderTest, TappedItemsAreAddedRecalculatedAndShownInTheGridAndOnTheDisplay)
{
    // Turning the customer display on makes each added line reach it: two taps leave two history
    // entries.
    workplace_config.displ_b = 1;
    ASSERT_TRUE(tap(146));
    ASSERT_TRUE(tap(153));
    // Capuccino 900 plus flatbread 200 gives the header total of 1100 after recalculation.
    EXPECT_EQ(lines_of(order), (QStringList{"Капучино x1 =900", "Лепёшка x1 =200"}));
    EXPECT_DOUBLE_EQ(order.order_header().total_sum, 1100);
    EXPECT_EQ(order.selected_row(), 1) << "the new line is selected";
    EXPECT_TRUE(order.was_modyfied_t());

    const OrderGridModel& grid = order.grid_model();
    ASSERT_EQ(grid.rowCount(), 2);
    QStringList row;
    for (int c = 0; c < OrderGridModel::column_count; ++c)
        row << grid.cell_text(1, c);
    // The first cell is the one-based line number, so row index 1 shows "2"; count, price and sum
    // follow.
    EXPECT_EQ(row, (QStringList{"2", "Лепёшка", "1", "200", "200", "*", "0% : 0\n0% : 0"}));
    EXPECT_EQ(CustomerDisplay::instance().history().size(), 2);
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(SalesOrderTest, ZeroPriceIsSoldOnlyWhereTheWorkplaceAllowsIt)
{
    // Item 9001 costs 0. The same tap is refused with a message while the flag is 1 and sold once
    // it is cleared.
    workplace_config.block_zero_sale = 1;
    EXPECT_FALSE(tap(9001));
    EXPECT_EQ(prompts_.messages(), QStringList{"Нельзя совершить продажу по цене НОЛЬ (0)!"});
    EXPECT_TRUE(order.order_table().isEmpty());

    workplace_config.block_zero_sale = 0;
    EXPECT_TRUE(tap(9001));
    EXPECT_EQ(lines_of(order), QStringList{"Пакет x1 =0"});
}

TEST_P(SalesOrderTest, WeighedItemAsksItsQuantityWithFractions)
{
    struct Case {
        const char* typed;
        bool added;
        double count;
    };
    // Both a comma and a point are taken as the decimal separator. Cancel, text, a negative number
    // and 1000001 all add nothing. Worked sums: 4500 × 0.45 = 2025, 4500 × 1.5 = 6750.
    const Case cases[] = {
        {"0,45", true, 0.45}, {"1.5", true, 1.5}, {"<cancel>", false, 0}, {"abc", false, 0},
        {"-1", false, 0},     {"1000001", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Empties the order before each case, so the table holds at most this case's line.
        order.nil_header_body();
        prompts_.type(c.typed);
        EXPECT_EQ(tap(161), c.added);
        ASSERT_EQ(order.order_table().size(), c.added ? 1 : 0);
        if (c.added) {
            EXPECT_DOUBLE_EQ(order.order_table().first().sum, round_money(4500 * c.count));
        }
        // The quantity prompt is shown in every case, refused ones included.
        ASSERT_FALSE(prompts_.shown().empty());
        EXPECT_EQ(prompts_.shown().back().text, "Введите количество");
    }
    // One typed answer per case; every answer must have been read, so no case skipped its prompt.
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(SalesOrderTest, StoppedItemsAreNotSoldAndCombosArePutTogetherInTheComboWindow)
{
    // Without a combo window, a combo item is refused as if the window had been cancelled.
    EXPECT_FALSE(tap(105)) << "a stopped item has no handler";
    const menu_struct lunch = menu_row(181);
    ASSERT_EQ(lunch.complex, 1);
    EXPECT_FALSE(order.add_menu_item(lunch)) << "no combo window: cancelled";

    double quantity = 0;
    QString asked;
    // The callback reads quantity by reference. The first call therefore returns count 0, which is
    // refused with a message; the second returns 3, giving 3 × 400 = 1200. The line's name lists
    // the chosen parts in parentheses.
    order.set_combo_window([&](int item_id, const QString& name, complex_array_type& parts, double& price, double& count) {
        asked = QString::number(item_id) + " " + name;
        complex_array cola;
        cola.item_id = 148;
        cola.item_name = cola.prot_item_name = "Кока-кола 0,5";
        cola.count = quantity;
        cola.price = 400;
        cola.sum = 400 * quantity;
        parts = {cola};
        price = 400;
        count = quantity;
        return true;
    });
    EXPECT_FALSE(order.add_menu_item(lunch));
    EXPECT_EQ(prompts_.messages(), QStringList{"Нельзя добавить нулевое количество товара!"});
    quantity = 3;
    ASSERT_TRUE(order.add_menu_item(lunch));
    EXPECT_EQ(asked, "181 Комбо обед");
    EXPECT_EQ(lines_of(order), QStringList{"Комбо обед (Кока-кола 0,5) x3 =1200"});
    EXPECT_EQ(order.order_table().first().complex_array.size(), 1);

    // A certificate is sold only in an order of its own.
    EXPECT_FALSE(order.add_menu_item(menu_row(173)));
    // Refused because the order already holds the combo line; the table stays at one line.
    EXPECT_EQ(prompts_.messages().last(), "Нельзя продать сертификат если в счете имеются другие позиции...");
    EXPECT_EQ(order.order_table().size(), 1);
}

TEST_P(SalesOrderTest, UnitsAndPriceTypesAreOfferedAndTheChoiceGivesThePrice)
{
    QList<QStringList> offered;
    int answer = -1;
    // The chooser returns the index of the chosen row, or -1 for cancel; every list it is shown is
    // kept in offered.
    order.set_row_chooser([&](const QStringList& names, const QList<double>& prices) {
        QStringList shown;
        for (int i = 0; i < names.size(); ++i)
            shown << names.at(i) + " " + QString::number(prices.at(i));
        offered << shown;
        return answer;
    });

    // Лагман is sold in portions of its own price.
    answer = 1;
    // Index 1 picks the half portion at 1000, and the line takes that unit's measure id of 2.
    ASSERT_TRUE(tap(111));
    EXPECT_EQ(offered.last(), (QStringList{"порция 1800", "пол порции 1000"}));
    EXPECT_EQ(lines_of(order).last(), "Лагман (пол порции) x1 =1000");
    EXPECT_EQ(order.order_table().last().measure_id, 2);
    answer = -1;
    // Cancelling the unit choice still adds the line, at the menu price and without a unit in its
    // name.
    ASSERT_TRUE(tap(111)) << "without a unit the menu's price stands";
    EXPECT_EQ(order.order_table().last().item_name, "Лагман");
    EXPECT_DOUBLE_EQ(order.order_table().last().price, menu_row(111).price);

    // A workplace that lets the cashier pick a price type offers the card price and the types.
    workplace_config.choose_price_type_front = 1;
    // Adds a price of type 2 for item 146. The chooser then lists the card price first and the
    // types after it, and index 1 gives 640.
    run("INSERT INTO r_prices_types (id,itemid,pricetypeid,price,dt) VALUES (1,146,2,640,'2024-01-01 00:00:00')");
    answer = 1;
    ASSERT_TRUE(tap(146));
    EXPECT_EQ(offered.last(), (QStringList{"[Карточка товара] 900", "Закупочная 640"}));
    EXPECT_EQ(lines_of(order).last(), "Капучино x1 =640");
    answer = -1;
    // Unlike the unit choice, cancelling a price-type choice adds no line.
    EXPECT_FALSE(tap(146)) << "a cancelled choice adds nothing";
    const int offers = int(offered.size());
    // Item 145 has no price-type row, so the chooser is not called and offered keeps its size.
    ASSERT_TRUE(tap(145)) << "only the card price: no choice";
    EXPECT_EQ(offered.size(), offers);
    EXPECT_EQ(lines_of(order).last(), "Кофе американо x1 =700");
    // Four lines: two Лагман, the 640 capuccino and the americano.
    EXPECT_EQ(order.order_table().size(), 4);
}

TEST_P(SalesOrderTest, ChangeOfQuantity)
{
    // With no line selected, the call refuses with a message.
    EXPECT_FALSE(order.change_quantity());
    EXPECT_EQ(prompts_.messages(), QStringList{"Не выбрана позиция!"});

    ASSERT_TRUE(tap(146));
    prompts_.type("3");
    EXPECT_TRUE(order.change_quantity());
    // Tapping selects the new line; "3" sets its count, so 3 × 900 = 2700, and the header and grid
    // follow.
    EXPECT_EQ(lines_of(order), QStringList{"Капучино x3 =2700"});
    EXPECT_DOUBLE_EQ(order.order_header().total_sum, 2700);
    EXPECT_EQ(order.grid_model().cell_text(0, OrderGridModel::col_count), "3");

    // Text, zero, negative and cancel are all refused; the line keeps its 3.
    for (const char* typed : {"abc", "0", "-2", "<cancel>"}) {
        SCOPED_TRACE(typed);
        prompts_.type(typed);
        EXPECT_FALSE(order.change_quantity());
        EXPECT_EQ(lines_of(order), QStringList{"Капучино x3 =2700"}) << "left unchanged";
    }

    menu_struct combo = menu_row(145);
    combo.complex = 1;
    // The combo line is added directly rather than tapped. Being the newest line it is selected,
    // so the quantity change applies to it and is refused.
    ASSERT_TRUE(order.add_to_order_table(combo, {}, {}, 0, 0, 300, 1));
    EXPECT_FALSE(order.change_quantity());
    EXPECT_TRUE(prompts_.messages().last().startsWith("Нельзя изменять количество у комбо блюда!"));
}

TEST_P(SalesOrderTest, StockIsCheckedWhenAQuantityGrows)
{
    workplace_config.warehouseid = 5;
    workplace_config.warn_about_remains = 1;
    // Two capuccinos are in stock at warehouse 5; the line carries that remainder as remain_count.
    run("INSERT INTO temp_remains (item_id,warehouseid,quantity) VALUES (146,5,2)");
    ASSERT_TRUE(tap(146));
    ASSERT_DOUBLE_EQ(order.order_table().first().remain_count, 2);

    prompts_.type("5");
    prompts_.answer_no();
    // Raising the count from 1 to 5 exceeds the stock of 2, so the cashier is asked; "no" leaves
    // the count at 1.
    EXPECT_FALSE(order.change_quantity());
    EXPECT_EQ(prompts_.messages().last(), "Капучино выбрали (5) больше чем есть на складе (2) ... Хотите продолжить?");
    EXPECT_EQ(order.order_table().first().count, 1);

    // With negative stock forbidden, the same check refuses the change instead of asking.
    workplace_config.not_allow_negative_remains_sale = 1;
    prompts_.type("2");
    EXPECT_FALSE(order.repeat_line()) << "1 + 2 is more than the 2 in stock";
    EXPECT_EQ(prompts_.messages().last(), "Капучино нехватает на складе!");
    prompts_.type("1");
    // 1 + 1 = 2 does not exceed the 2 in stock, so this repeat is accepted.
    EXPECT_TRUE(order.repeat_line());
    EXPECT_EQ(lines_of(order), QStringList{"Капучино x2 =1800"});
}

TEST_P(SalesOrderTest, RepeatAddsToANewLineAndAppendsToADeferredOne)
{
    EXPECT_FALSE(order.repeat_line());
    EXPECT_EQ(prompts_.messages(), QStringList{"Не выбрана позиция!"});

    ASSERT_TRUE(tap(145));
    prompts_.type("2");
    // A repeat adds the typed quantity to the selected line: 1 + 2 = 3, and 3 × 700 = 2100. A
    // typed 0 is refused.
    EXPECT_TRUE(order.repeat_line());
    EXPECT_EQ(lines_of(order), QStringList{"Кофе американо x3 =2100"});
    prompts_.type("0");
    EXPECT_FALSE(order.repeat_line());
    EXPECT_EQ(lines_of(order), QStringList{"Кофе американо x3 =2100"});

    // Put aside and back: the line is deferred now, a repeat appends a line of its own.
    workplace_config.few_orders = 1;
    // Tab 1 is "+": switching to it puts the order aside, and switching back to tab 0 reloads it
    // with its lines marked temp 1.
    order.start_tabs(true);
    ASSERT_TRUE(tap(145));
    order.change_tab(1);  // "+"
    order.change_tab(0);
    ASSERT_EQ(order.order_table().first().temp, 1);
    order.select_row(0);
    prompts_.type("2");
    // For a line already stored with the deferred order, the repeat appends a new line of count 2
    // with temp 0 and leaves the stored line unchanged. The journal names order 1.
    EXPECT_TRUE(order.repeat_line());
    EXPECT_EQ(lines_of(order), (QStringList{"Кофе американо x1 =700", "Кофе американо x2 =1400"}));
    EXPECT_EQ(order.order_table().last().temp, 0);
    EXPECT_EQ(journal().last(), "Повтор позиции Кофе американо в количестве 2 в счете №1 - Анна Администратор|5");

    // Interface code 5 refuses the repeat.
    app_state.interface_code = 5;
    EXPECT_FALSE(order.repeat_line()) << "not in the hall administrator's interface";
}

TEST_P(SalesOrderTest, DeleteKeepsTheSelectionInPlaceAndEmptyingRestartsTheDisplay)
{
    workplace_config.displ_b = 1;
    EXPECT_FALSE(order.delete_line());
    EXPECT_EQ(prompts_.messages(), QStringList{"Не выбрана позиция!"});
    for (int item : {146, 145, 153})
        ASSERT_TRUE(tap(item));

    order.select_row(1);
    // Deleting the middle of three lines keeps selection index 1, which now points at the
    // flatbread; the grid renumbers it "2".
    EXPECT_TRUE(order.delete_line());
    EXPECT_EQ(lines_of(order), (QStringList{"Капучино x1 =900", "Лепёшка x1 =200"}));
    EXPECT_EQ(order.selected_row(), 1) << "the same index, now the next line";
    EXPECT_EQ(order.grid_model().cell_text(1, OrderGridModel::col_no), "2");
    // Deleting at index 1 when only two lines are left moves the selection back to the last line,
    // index 0. The clear-display timer is still idle while lines remain.
    EXPECT_TRUE(order.delete_line());
    EXPECT_EQ(order.selected_row(), 0) << "past the end: the last line";
    EXPECT_FALSE(order.clear_display_timer().isActive());
    // Deleting the last line leaves selection -1 and a zero total, and only then starts the
    // clear-display timer.
    EXPECT_TRUE(order.delete_line());
    EXPECT_TRUE(order.order_table().isEmpty());
    EXPECT_EQ(order.selected_row(), -1);
    EXPECT_DOUBLE_EQ(order.order_header().total_sum, 0);
    EXPECT_TRUE(order.clear_display_timer().isActive()) << "the display returns to its idle text";
    // The idle text comes from the local setting up_default_display; show_idle_display puts it on
    // the upper line.
    set_local_setting("up_default_display", "Добро пожаловать");
    order.show_idle_display();
    EXPECT_TRUE(CustomerDisplay::instance().upper_line().startsWith("Добро пожаловать"));
    // Journal entries follow the order of deletion; mid(1) skips the entry the journal already
    // held.
    EXPECT_EQ(journal().mid(1), (QStringList{"Удаление позиции Кофе американо в счете №0 - Анна Администратор|5",
                                             "Удаление позиции Лепёшка в счете №0 - Анна Администратор|5",
                                             "Удаление позиции Капучино в счете №0 - Анна Администратор|5"}))
        << "after the shift's opening line";
}

TEST_P(SalesOrderTest, DeleteNeedsTheRightAndIsOffInTheCashierInterface)
{
    ASSERT_TRUE(tap(146));
    // Interface code 2 refuses the deletion without showing any message.
    app_state.interface_code = 2;
    EXPECT_FALSE(order.delete_line());
    EXPECT_TRUE(prompts_.messages().isEmpty());

    app_state.interface_code = 4;
    app_state.employee_id = 22;  // Борис: a rights row of zeros
    EXPECT_FALSE(order.delete_line());
    EXPECT_EQ(prompts_.messages(), QStringList{"Нет прав!"});
    EXPECT_EQ(order.order_table().size(), 1);
}

TEST_P(SalesOrderTest, ScansAskTheQuantityAndTheStockQuestionOnTheWindowsPrompts)
{
    // askCount makes a scan ask for the quantity before the stock check. Two flatbreads are in
    // stock, and 3 exceeds them.
    workplace_config.askCount = 1;
    workplace_config.warehouseid = 5;
    workplace_config.warn_about_remains = 1;
    run("INSERT INTO temp_remains (item_id,warehouseid,quantity) VALUES (153,5,2)");
    const QString question = "Лепёшка выбрали (3) больше чем есть на складе (2) ... Хотите продолжить?";

    prompts_.type("3");
    prompts_.answer_no();
    EXPECT_FALSE(order.item_bar_code("4870001000028", lookup_kind::barcode));
    // Exactly two prompts appear in turn: the quantity keypad, then the stock question shown as a
    // dialog. The "no" answer adds nothing.
    ASSERT_EQ(prompts_.shown().size(), 2u);
    EXPECT_EQ(prompts_.shown()[0].kind, "keypad");
    EXPECT_EQ(prompts_.shown()[0].text, "Введите количество");
    EXPECT_EQ(prompts_.shown()[1].text, question);
    EXPECT_EQ(prompts_.shown()[1].mode, "dlg");
    EXPECT_TRUE(order.order_table().isEmpty());

    prompts_.type("3");
    prompts_.answer_yes();
    EXPECT_TRUE(order.item_bar_code("4870001000028", lookup_kind::barcode));
    EXPECT_EQ(lines_of(order), QStringList{"Лепёшка x3 =600"});

    // With negative stock forbidden, the scan is refused with the shortage message. All scripted
    // answers must have been read by this point.
    workplace_config.not_allow_negative_remains_sale = 1;
    prompts_.type("3");
    EXPECT_FALSE(order.item_bar_code("4870001000028", lookup_kind::barcode));
    EXPECT_EQ(prompts_.messages().last(), "Лепёшка нехватает на складе!");
    EXPECT_TRUE(prompts_.all_answers_used());
    EXPECT_EQ(order.order_table().size(), 1);
}

TEST_P(SalesOrderTest, ScansAddWeightLabelsAndBarcodesAndRefuseWhatCannotBeSold)
{
    EXPECT_TRUE(order.item_bar_code(demo::demo_weight_label, lookup_kind::barcode));
    EXPECT_TRUE(order.item_bar_code(demo::demo_piece_label, lookup_kind::barcode));
    EXPECT_TRUE(order.item_bar_code("4870001000028", lookup_kind::barcode));
    EXPECT_TRUE(order.item_bar_code("153", lookup_kind::code));
    // The weight label gives count 1.25 (5625 = 1.25 × 4500) and the piece label gives 3 (3 × 1200
    // = 3600). A barcode and a code for the same item make two separate lines. Total: 5625 + 3600
    // + 200 + 200 = 9625.
    EXPECT_EQ(lines_of(order), (QStringList{"Конфеты Рахат x1.25 =5625", "Чак-чак (упаковка) x3 =3600",
                                            "Лепёшка x1 =200", "Лепёшка x1 =200"}));
    EXPECT_DOUBLE_EQ(order.order_header().total_sum, 9625);
    EXPECT_EQ(order.selected_row(), 3);

    // An unknown barcode and a stopped item's code are both refused with their own messages; the
    // four lines remain.
    EXPECT_FALSE(order.item_bar_code("4600000000992", lookup_kind::barcode));
    EXPECT_FALSE(order.item_bar_code("105", lookup_kind::code));
    EXPECT_EQ(prompts_.messages(),
              (QStringList{"\"4600000000992\" - товар НЕ найден!", "Товар находится в стоп-листе!"}));
    EXPECT_EQ(order.order_table().size(), 4);
}

TEST_P(SalesOrderTest, DeferredOrdersLiveInTabs)
{
    workplace_config.few_orders = 1;
    order.start_tabs(true);
    // With few_orders set, start_tabs(true) gives the order tab plus a "+" tab.
    ASSERT_EQ(order.tabs().size(), 2);
    EXPECT_EQ(order.tabs().at(1).caption, "   +");

    ASSERT_TRUE(tap(146));
    // "+" on an order with lines stores it as a deferred tab, adds "Новый счет" before "+", and
    // makes the new, empty order active.
    order.change_tab(1);  // "+": the order is put aside, a new one starts
    ASSERT_EQ(order.tabs().size(), 3);
    EXPECT_EQ(order.tabs().at(0).caption, "Отложенный счет №1 Анна Администратор");
    EXPECT_EQ(order.tabs().at(1).caption, "Новый счет");
    EXPECT_EQ(order.active_tab(), 1);
    EXPECT_TRUE(order.order_table().isEmpty());

    // "+" on an empty new order neither stores it nor adds a tab.
    order.change_tab(2);  // "+" again with an empty new order: stays on it
    EXPECT_EQ(order.tabs().size(), 3);
    EXPECT_EQ(order.active_tab(), 1);

    ASSERT_TRUE(tap(153));
    // Leaving a new order that has lines stores it as well, so the store now holds 2 orders. Tab 0
    // reloads deferred order 1.
    order.change_tab(0);
    EXPECT_EQ(lines_of(order), QStringList{"Капучино x1 =900"});
    EXPECT_EQ(order.order_header().id, 1);
    EXPECT_EQ(deferred.orders().size(), 2);

    // Closing a deferred tab asks first; "no" keeps it.
    prompts_.answer_no();
    // Closing a deferred tab asks first. "No" keeps the stored order; "yes" removes it and returns
    // false while other tabs stay open, then shows the last remaining order tab.
    EXPECT_FALSE(order.exit_order());
    EXPECT_EQ(deferred.orders().size(), 2);
    prompts_.answer_yes();
    EXPECT_FALSE(order.exit_order()) << "other tabs remain open";
    EXPECT_EQ(deferred.orders().size(), 1);
    EXPECT_EQ(order.tabs().size(), 2);
    EXPECT_EQ(lines_of(order), QStringList{"Лепёшка x1 =200"}) << "the last order tab is shown";
    EXPECT_EQ(prompts_.messages().last(), "Вы действительно хотите закрыть отложенный счет? Данные будут потеряны!");
    prompts_.answer_yes();
    // With only one order left, a "yes" removes it too and exit_order returns true.
    EXPECT_TRUE(order.exit_order()) << "the only order: the window closes";
    EXPECT_TRUE(deferred.orders().isEmpty());
}

// A new order is kept nowhere: "Выход" asks before its lines are dropped, alone or on a tab, and
// an empty one closes without a word.
TEST_P(SalesOrderTest, ExitAsksBeforeANewOrderWithLinesIsDropped)
{
    const QString question = "Вы действительно хотите закрыть новый счет? Данные будут потеряны!";
    // An empty order closes without asking.
    EXPECT_TRUE(order.exit_order()) << "nothing taken yet";
    EXPECT_TRUE(prompts_.messages().isEmpty());

    ASSERT_TRUE(tap(146));
    prompts_.answer_no();
    EXPECT_FALSE(order.exit_order());
    EXPECT_EQ(lines_of(order), QStringList{"Капучино x1 =900"}) << "\"no\" keeps the order";
    prompts_.answer_yes();
    EXPECT_TRUE(order.exit_order());
    // The question was asked twice, once for "no" and once for "yes".
    EXPECT_EQ(prompts_.messages(), (QStringList{question, question}));

    // On tabs: the new order's tab goes only after a "yes"; the order put aside stays.
    workplace_config.few_orders = 1;
    order.start_tabs(true);
    ASSERT_TRUE(tap(146));
    order.change_tab(1);  // "+": put aside, a new order starts
    ASSERT_TRUE(tap(153));
    ASSERT_EQ(order.tabs().size(), 3);
    // The new order's tab stays after "no"; after "yes" its tab goes and the deferred capuccino
    // order is shown, still stored.
    prompts_.answer_no();
    EXPECT_FALSE(order.exit_order());
    EXPECT_EQ(order.tabs().size(), 3);
    EXPECT_EQ(lines_of(order), QStringList{"Лепёшка x1 =200"});
    prompts_.answer_yes();
    EXPECT_FALSE(order.exit_order()) << "the order put aside is still open";
    EXPECT_EQ(order.tabs().size(), 2);
    EXPECT_EQ(lines_of(order), QStringList{"Капучино x1 =900"});
    EXPECT_EQ(deferred.orders().size(), 1);
    // Two questions come from the first part and two from this one.
    EXPECT_EQ(prompts_.messages().size(), 4);
    EXPECT_EQ(prompts_.messages().last(), question);
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(SalesOrderTest, DeletingADeferredLineRemovesItFromTheStoredOrder)
{
    workplace_config.few_orders = 1;
    order.start_tabs(true);
    ASSERT_TRUE(tap(146));
    ASSERT_TRUE(tap(153));
    order.change_tab(1);
    order.change_tab(0);
    order.select_row(0);
    // Deleting a selected line of a reloaded deferred order rewrites the stored copy: loading
    // order 1 returns only item 153.
    ASSERT_TRUE(order.delete_line());
    order_header_struct h;
    order_table_type stored;
    ASSERT_TRUE(deferred.load(1, h, stored).found);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().item_id, 153);
}

// Every test runs once on SQLite and once on MySQL; EngineName supplies the readable suffix for
// each.
INSTANTIATE_TEST_SUITE_P(Engines, SalesOrderTest, ::testing::Values("sqlite", "mysql"), EngineName());
