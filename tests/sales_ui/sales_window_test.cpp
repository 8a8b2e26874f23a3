// A cashier logs in on the main window, opens the sales interface and sells with taps and scans.
#include "sales_fixture.h"

#include "app/interfaces.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "backoffice/server_address.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/search_text.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "demo/demo_menu.h"
#include "sales_ui/pick_list_dialog.h"
#include "sales_ui/sales_menu_panel.h"
#include "sales_ui/sales_window.h"
#include "support/scripted_prompts.h"
#include "support/ui_test_support.h"
#include "ui/key_bindings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <memory>
#include <QTest>
#include <QTimer>

namespace {

// Taps the row of the menu list whose name cell reads name; false when no row does.
bool tap_list_row(TFM_SALES* w, const QString& name)
{
    // Only column 0 is compared, and the first row whose name matches is the one tapped. A row
    // that is further down has to be scrolled into view first, or its visual rectangle lies
    // outside the viewport and the click lands on nothing.
    auto* list = named<QTableWidget>(w, "grid_list_menu");
    for (int r = 0; r < list->rowCount(); ++r) {
        if (list->item(r, 0)->text() != name)
            continue;
        list->scrollToItem(list->item(r, 0));
        const QRect cell = list->visualItemRect(list->item(r, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        return true;
    }
    // ADD_FAILURE records the failure without stopping the test, so callers wrap this call in
    // ASSERT_TRUE when the rest of the test depends on the tap.
    ADD_FAILURE() << "no list row " << name.toStdString();
    return false;
}

// Clicks the centre of tab number tab on the menu view bar. The tests use tab 0 for the button
// grid and tab 1 for the list.
void switch_view(TFM_SALES* w, int tab)
{
    auto* tabs = named<QTabBar>(w, "pc_menu_view");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
}

}  // namespace

class SalesWindowTest : public SalesFixture {
protected:
    void SetUp() override
    {
        // The base fixture may skip the test, for example when the parameter's engine is
        // unavailable, or it may fail fatally. In either case nothing below runs, so no settings
        // are written for a test that will not run.
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Starts with no employee logged in and no interface open. The login tests then set these
        // values themselves, and the direct-window tests set them by hand.
        app_state.employee_id = 0;
        app_state.employee_name.clear();
        app_state.interface_code = 0;
        // With showModal set to 1, the working window opens modally, which is what when_modal
        // relies on. The test that checks the non-modal default removes this setting again.
        set_local_setting("showModal", "1");
        set_local_setting("proxy_url", "http://127.0.0.1:9");
        // The settings above are written before these two calls, so both calls see them.
        resolve_server_address();
        register_sales_screens();
    }
    // The sales window at 1024×768 on the screen, ready for taps; empty when it refused to open.
    std::unique_ptr<TFM_SALES> show_sales_window()
    {
        // deferred_ is a fixture member and outlives this window, because the window is owned by a
        // local in the test body and is destroyed first.
        auto w = std::make_unique<TFM_SALES>(deferred_);
        // A window whose init_form fails is never shown. Callers turn the nullptr into an
        // ASSERT_NE failure.
        if (!w->init_form())
            return nullptr;
        w->resize(1024, 768);
        w->show();
        // Lets the resize and show take effect, so that button geometry exists before the first
        // tap.
        QApplication::processEvents();
        return w;
    }
    void TearDown() override
    {
        // Registers empty screens for both interface codes, so the sales screens registered in
        // SetUp do not reach later tests.
        register_interface_screen(InterfaceCode::fast_food, {});
        register_interface_screen(InterfaceCode::salon, {});
        SalesFixture::TearDown();
    }

    MemoryDeferredOrders deferred_;
};

TEST_P(SalesWindowTest, CashierSellsWithTapsAndScansAndTheGridShowsTheOrderModel)
{
    TFM_MAIN main;
    main.resize(1024, 768);
    main.show();
    main.show_keypad();
    // Logging in through the keypad is what makes the interface buttons appear on the main window.
    named<QLineEdit>(&main, "edit1")->setText("1111");  // Анна: cashier, waiter, sales, hall administrator
    QTest::mouseClick(named<QPushButton>(&main, "key_enter"), Qt::LeftButton);
    ASSERT_EQ(named<QPushButton>(&main, "btn_interface_3")->text(), "3) Режим продаж");

    bool seen = false;
    ModalWatchdog watchdog(20000);
    // The callback is registered before open_interface_by_key. It runs while the modal sales
    // window is up, and open_interface_by_key returns only after btn_exit closes that window,
    // which is why seen is checked afterwards.
    when_modal<TFM_SALES>([&](TFM_SALES* w) {
        seen = true;
        w->resize(1024, 768);
        QApplication::processEvents();
        EXPECT_EQ(named<QLabel>(w, "lbl_inf")->text(), "Новый счет");
        EXPECT_EQ(named<QPushButton>(w, "edt_client")->text(), "Наличный расчёт");
        EXPECT_EQ(named<QPushButton>(w, "btn_employee")->text(), "Анна Администратор");
        EXPECT_GT(w->menu_panel().button_count(), 6);

        // Sequence: cappuccino from the drinks, back to all items, then the flatbread from pastry.
        // Together with the weighed sweets from the scanner, the order holds three lines:
        // cappuccino, flatbread and sweets.
        tap(menu_button(w, "Напитки"));
        EXPECT_EQ(w->menu_panel().cur_parent_id(), 5);
        tap(menu_button(w, "Капучино"));
        tap(menu_button(w, "Все"));
        tap(menu_button(w, "Выпечка"));
        tap(menu_button(w, "Лепёшка"));

        auto* barcode = named<QLineEdit>(w, "edt_shtrih");
        EXPECT_TRUE(barcode->hasFocus()) << "after a tap the scanner can scan at once";
        barcode->setText(demo::demo_weight_label);  // 1.250 kg of "Конфеты Рахат"
        QTest::keyClick(barcode, Qt::Key_Return);
        // An emptied field shows that the scan was consumed and the field is ready for the next
        // label.
        EXPECT_EQ(barcode->text(), "");

        tap_grid_row(w, 0);
        EXPECT_EQ(w->order().selected_row(), 0);
        // Row 0 is the cappuccino. Changing its quantity to 3 and then repeating with 2 gives 3 +
        // 2 = 5 cups, which is what the grid check below expects.
        prompts_.type("3");
        tap(named<QPushButton>(w, "btn_change_quantity"));
        prompts_.type("2");
        tap(named<QPushButton>(w, "btn_repeat"));
        // Row 1 is the flatbread. After it is deleted, the sweets move up to row 1, and the
        // selection stays on row 1.
        tap_grid_row(w, 1);
        tap(named<QPushButton>(w, "btn_delete"));

        // What the grid and the total show is what the order model computes.
        order_header_struct header = w->order().order_header();
        // Header and lines are copies, so recalc_order recomputes them without touching the
        // window's order. The copy then serves as an independent reference for the grid and the
        // label.
        order_table_type lines = w->order().order_table();
        recalc_order(header, lines);
        const QAbstractItemModel* grid = named<QTableView>(w, "order_grid")->model();
        // Worked total: 5 × 900 = 4500 for the cappuccino and 1.25 × 4500 = 5625 for the sweets,
        // giving 4500 + 5625 = 10125.
        ASSERT_EQ(grid->rowCount(), 2);
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r)
            shown << grid->index(r, 1).data().toString() + " " + grid->index(r, 2).data().toString() + " x "
                         + grid->index(r, 3).data().toString() + " = " + grid->index(r, 4).data().toString();
        EXPECT_EQ(shown, (QStringList{"Капучино 5 x 900 = 4500", "Конфеты Рахат 1.25 x 4500 = 5625"}));
        EXPECT_DOUBLE_EQ(header.total_sum, 10125);
        // The window's own header already holds the recalculated total, so nothing is left for a
        // later recalculation to change.
        EXPECT_DOUBLE_EQ(w->order().order_header().total_sum, header.total_sum);
        EXPECT_EQ(named<QLabel>(w, "lbl_total")->text(), "Итого: 10125.00");
        EXPECT_EQ(w->order().selected_row(), 1);

        prompts_.answer_yes();  // the new order is not kept
        tap(named<QPushButton>(w, "btn_exit"));
    });
    main.open_interface_by_key(3);

    EXPECT_TRUE(seen);
    EXPECT_FALSE(QApplication::activeModalWidget()) << "the sales window closed";
    EXPECT_TRUE(prompts_.all_answers_used());
    // Closing a new order asks exactly this one question. The scripted yes answers it, and
    // all_answers_used confirms that no other prompt took the answer.
    EXPECT_EQ(prompts_.messages(), QStringList{"Вы действительно хотите закрыть новый счет? Данные будут потеряны!"});
    const QStringList log = journal();
    EXPECT_TRUE(log.contains("Режим продаж : Вход - Анна Администратор|15"));
    EXPECT_TRUE(log.contains("Удаление позиции Лепёшка в счете №0 - Анна Администратор|5"));
    // The exit entry is the last one written, and after the close the application state no longer
    // names an open interface.
    EXPECT_EQ(log.last(), "Режим продаж : Выход - Анна Администратор|16");
    EXPECT_EQ(app_state.interface_code, 0);
}

// Working windows are shown by default without blocking the main window. Another employee who
// types a code there meanwhile is refused: the open order keeps its employee, the employee who
// works keeps the session, and no session is left online once the interface is closed.
TEST_P(SalesWindowTest, ASecondLoginWhileTheSalesWindowIsOpenLeavesItsOrderAndSessionAlone)
{
    remove_local_setting("showModal");
    // Reads the isonline flag of one employee straight from the database.
    const auto online = [&](int employee_id) {
        return db_test::scalar(db(), "SELECT isonline FROM s_employee WHERE id=?", {employee_id}).toInt();
    };
    const bool sessions_kept = engine() == "mysql";  // a SQLite workstation keeps no employee sessions
    TFM_MAIN main;
    main.resize(1024, 768);
    main.show();
    main.show_keypad();
    named<QLineEdit>(&main, "edit1")->setText("1111");  // Анна, 21
    QTest::mouseClick(named<QPushButton>(&main, "key_enter"), Qt::LeftButton);

    bool seen = false;
    ModalWatchdog watchdog(20000);
    // The window is not modal here, so when_modal cannot catch it. The zero timer runs once events
    // are processed after open_interface_by_key, and the window is then found among the visible
    // top-level widgets.
    QTimer::singleShot(0, [&] {
        TFM_SALES* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* sales = qobject_cast<TFM_SALES*>(top); sales && sales->isVisible())
                w = sales;
        ASSERT_NE(w, nullptr);
        seen = true;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "shown without blocking the main window";
        w->resize(1024, 768);
        QApplication::processEvents();
        tap(menu_button(w, "Напитки"));
        tap(menu_button(w, "Капучино"));

        // The second employee logs in on the main window while the first employee's sales window
        // is still open.
        named<QLineEdit>(&main, "edit1")->setText("2222");  // Борис, 22
        QTest::mouseClick(named<QPushButton>(&main, "key_enter"), Qt::LeftButton);
        EXPECT_EQ(prompts_.messages(),
                  QStringList{"Открыт рабочий интерфейс сотрудника Анна Администратор. Другой сотрудник может войти, "
                              "когда он будет закрыт."});
        EXPECT_EQ(app_state.employee_id, 21);
        EXPECT_EQ(app_state.interface_code, code_value(InterfaceCode::fast_food));
        EXPECT_EQ(w->order().order_header().employee_id, 21);
        EXPECT_EQ(named<QPushButton>(w, "btn_employee")->text(), "Анна Администратор");
        // The interface buttons stay hidden, so the refused employee has no way to open a second
        // working window.
        EXPECT_FALSE(named<QWidget>(&main, "div_interface_btn")->isVisible());
        if (sessions_kept) {
            EXPECT_EQ(online(21), 1);
            EXPECT_EQ(online(22), 0);
        }
        prompts_.answer_yes();  // the new order is dropped
        tap(named<QPushButton>(w, "btn_exit"));
    });
    main.open_interface_by_key(3);

    EXPECT_TRUE(seen);
    // After the exit no sales window is left, and the logged-in employee is cleared along with the
    // online flags.
    EXPECT_EQ(count_top_level<TFM_SALES>(), 0);
    EXPECT_EQ(app_state.employee_id, 0);
    if (sessions_kept) {
        EXPECT_EQ(online(21), 0);
        EXPECT_EQ(online(22), 0);
    }
    const QStringList log = journal();
    // Neither the refused login nor anything after it wrote a journal entry naming the second
    // employee.
    EXPECT_EQ(log.filter("Борис").size(), 0) << log.join(" / ").toStdString();
    EXPECT_EQ(log.last(), "Режим продаж : Выход - Анна Администратор|16");
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(SalesWindowTest, SalesInterfaceNeedsAnOpenShift)
{
    // Marking every shift as closed leaves the sales interface without an open shift.
    run("UPDATE d_changes SET closed=1");
    TFM_MAIN main;
    main.show();
    main.show_keypad();
    named<QLineEdit>(&main, "edit1")->setText("1111");
    QTest::mouseClick(named<QPushButton>(&main, "key_enter"), Qt::LeftButton);
    main.open_interface_by_key(3);
    // Opening is refused with this one message, and no sales window is created.
    EXPECT_EQ(prompts_.messages(), QStringList{"Смена не открыта!"});
    EXPECT_EQ(count_top_level<TFM_SALES>(), 0);
}

TEST_P(SalesWindowTest, MenuPagesThroughMoreRowsThanButtonsAndStoppedItemsCannotBeTapped)
{
    workplace_config.btn_w = 180;
    workplace_config.btn_h = 200;  // large buttons: the top level needs more than one page
    // The login step is skipped: the interface code and employee are set directly, as they would
    // be after a login.
    app_state.interface_code = 4;
    app_state.employee_id = 21;
    const std::unique_ptr<TFM_SALES> window = show_sales_window();
    ASSERT_NE(window, nullptr);
    TFM_SALES& w = *window;

    SalesMenuPanel& menu = w.menu_panel();
    ASSERT_GT(menu.button_count(), 1);
    // Having more rows than buttons is what makes paging necessary. Without it, the down button
    // would have nothing to page through.
    ASSERT_GT(menu.rows().size(), menu.button_count());
    const int step = menu.paging().step_menu;
    const int pages = menu.paging().total_page;
    // Rows of the page on screen, one per button; a shorter page leaves the other buttons hidden.
    const auto shown_buttons = [&] {
        qsizetype shown = 0;
        for (QPushButton* b : menu.findChildren<QPushButton*>(QRegularExpression("^btn_menu_\\d+$")))
            shown += b->isVisible() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(shown_buttons(), menu.button_count());
    auto* down = named<QPushButton>(&w, "btn_down_scroll");
    EXPECT_EQ(down->text(), QString("Вниз ↓1 из %1").arg(pages));
    tap(down);
    // One tap down moves the first shown row by one page step. The second page shows what is left
    // after that step, at most one button per row.
    EXPECT_EQ(menu.paging().first_no, step);
    EXPECT_EQ(shown_buttons(), std::min<qsizetype>(menu.button_count(), menu.rows().size() - step));
    EXPECT_EQ(down->text(), QString("Вниз ↓2 из %1").arg(pages));
    EXPECT_EQ(named<QPushButton>(&w, "btn_menu_0")->accessibleName(), menu.rows().at(step).name)
        << "the first button shows the page's first row";
    tap(named<QPushButton>(&w, "btn_up_scroll"));
    // Tapping up returns to the first page.
    EXPECT_EQ(menu.paging().first_no, 0);

    workplace_config.btn_h = 80;
    w.resize(1024, 769);  // rebuild the buttons at their usual size
    QApplication::processEvents();
    tap(menu_button(&w, "Горячие блюда"));
    tap(menu_button(&w, "Шашлыки"));
    QPushButton* stopped = menu_button(&w, "Шашлык из говядины");
    ASSERT_NE(stopped, nullptr);
    EXPECT_FALSE(stopped->isEnabled());
    EXPECT_EQ(stopped->findChild<QLabel*>("badge")->text(), "В СТОП ЛИСТЕ");
    QTest::mouseClick(stopped, Qt::LeftButton);  // a finger on the disabled button
    // The tap on the disabled button neither adds a line nor raises a prompt.
    EXPECT_TRUE(w.order().order_table().isEmpty());
    EXPECT_TRUE(prompts_.messages().isEmpty());

    // The last page of the drinks is shorter than the first: its spare buttons are hidden.
    tap(menu_button(&w, "Все"));
    tap(menu_button(&w, "Напитки"));
    ASSERT_EQ(menu.paging().total_page, 2) << "the demo's drinks fill a page and a half";
    tap(down);
    const qsizetype last_page = menu.rows().size() - menu.paging().first_no;
    // The last page is shorter than the button count, so some buttons must stay hidden, and
    // exactly last_page of them are shown.
    ASSERT_LT(last_page, menu.button_count());
    EXPECT_EQ(shown_buttons(), last_page);
}

TEST_P(SalesWindowTest, UnitsArePickedFromATouchList)
{
    app_state.interface_code = 4;
    app_state.employee_id = 21;
    const std::unique_ptr<TFM_SALES> window = show_sales_window();
    ASSERT_NE(window, nullptr);
    TFM_SALES& w = *window;
    tap(menu_button(&w, "Горячие блюда"));

    ModalWatchdog watchdog;
    QStringList entries;
    // Reads the labels of the first two choices, then picks the second one, the half portion.
    when_modal<PickListDialog>([&](PickListDialog* list) {
        for (int i = 0; i < 2; ++i)
            entries << named<QPushButton>(list, QString("btn_pick_%1").arg(i).toLatin1().constData())->text();
        tap(named<QPushButton>(list, "btn_pick_1"));
    });
    tap(menu_button(&w, "Лагман"));
    // Each unit is offered with its own price.
    EXPECT_EQ(entries, (QStringList{"порция  —  1800", "пол порции  —  1000"}));
    ASSERT_EQ(w.order().order_table().size(), 1);
    // The chosen unit is appended to the item name in parentheses.
    EXPECT_EQ(w.order().order_table().first().item_name, "Лагман (пол порции)");

    // Cancelling the list still adds the item, under its plain name.
    when_modal<PickListDialog>([&](PickListDialog* list) { tap(named<QPushButton>(list, "btn_pick_cancel")); });
    tap(menu_button(&w, "Лагман"));
    EXPECT_EQ(w.order().order_table().last().item_name, "Лагман") << "cancelled: the menu's own price";
    // The total label shows the header total with two decimals.
    EXPECT_EQ(named<QLabel>(&w, "lbl_total")->text(),
              "Итого: " + QString::number(w.order().order_header().total_sum, 'f', 2));
}

TEST_P(SalesWindowTest, LunchPriceHoldsForEveryWayOfAddingTheItem)
{
    // Monday 13:00: "Лагман" costs 1500 instead of 1800 (its half portion 1000 in proportion).
    set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(13, 0)));
    // Restores the real clock when the test ends, even after a failed ASSERT returns early.
    const auto back_to_clock = qScopeGuard([] { set_fixed_time({}); });
    // Gives item 111 a barcode so that the scanner path below can find it.
    run("UPDATE s_items SET mainShtrih='4870001001117' WHERE id=111");
    app_state.interface_code = 4;
    app_state.employee_id = 21;
    const std::unique_ptr<TFM_SALES> window = show_sales_window();
    ASSERT_NE(window, nullptr);
    TFM_SALES& w = *window;
    ModalWatchdog watchdog;
    QStringList offered;
    // The next tap offers the portions; the cashier taps one (btn_pick_cancel: none, the item as
    // the menu sells it).
    const auto pick_next = [&](const char* button) {
        // offered is captured by reference and button by value. The callback has to be registered
        // before the tap that opens the list.
        when_modal<PickListDialog>([&offered, button](PickListDialog* list) {
            offered.clear();
            for (int i = 0; i < 2; ++i)
                offered << named<QPushButton>(list, QString("btn_pick_%1").arg(i).toLatin1().constData())->text();
            tap(named<QPushButton>(list, button));
        });
    };
    const auto last_price = [&] { return w.order().order_table().last().price; };

    tap(menu_button(&w, "Горячие блюда"));
    // The tile's badge already shows the lunch price before anything is tapped.
    EXPECT_EQ(menu_button(&w, "Лагман")->findChild<QLabel*>("badge")->text(), "1500");
    pick_next("btn_pick_cancel");
    tap(menu_button(&w, "Лагман"));
    EXPECT_DOUBLE_EQ(last_price(), 1500) << "tile";
    // The half portion is scaled with the lunch price: 1000 × 1500 / 1800 = 833.33.
    EXPECT_EQ(offered, (QStringList{"порция  —  1500", "пол порции  —  833.33"}));
    pick_next("btn_pick_0");
    tap(menu_button(&w, "Лагман"));
    EXPECT_EQ(w.order().order_table().last().item_name, "Лагман (порция)");
    EXPECT_DOUBLE_EQ(last_price(), 1500) << "portion choice";

    // Typing into the search filters the tiles, and the same Лагман tile must still cost 1500.
    named<QLineEdit>(&w, "edt_search")->setText("лагм");
    pick_next("btn_pick_cancel");
    tap(menu_button(&w, "Лагман"));
    EXPECT_DOUBLE_EQ(last_price(), 1500) << "search";

    named<QLineEdit>(&w, "edt_search")->clear();
    // The search is cleared first so that the list shows the categories again. In the list, the
    // category tap comes before the pick_next for the item.
    switch_view(&w, 1);
    ASSERT_TRUE(tap_list_row(&w, "Горячие блюда"));
    pick_next("btn_pick_cancel");
    ASSERT_TRUE(tap_list_row(&w, "Лагман"));
    EXPECT_DOUBLE_EQ(last_price(), 1500) << "list";

    auto* barcode = named<QLineEdit>(&w, "edt_shtrih");
    barcode->setText("4870001001117");
    QTest::keyClick(barcode, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(last_price(), 1500) << "barcode";

    // The scripted prompt answers with 111, the id that was given a barcode above.
    prompts_.type("111");
    tap(named<QPushButton>(&w, "btn_code_search"));
    EXPECT_DOUBLE_EQ(last_price(), 1500) << "item code";

    // There is one line for each way of adding: tile, portion choice, search, list, barcode and
    // item code.
    EXPECT_EQ(w.order().order_table().size(), 6);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join(" / ").toStdString();
}

TEST_P(SalesWindowTest, WhatTheSynchronisationBroughtShowsInTheNextWindowAndSearch)
{
    app_state.interface_code = 4;
    app_state.employee_id = 21;
    // A missing button yields an empty string instead of a null dereference, so the EXPECT fails
    // cleanly.
    const auto badge_of = [](QPushButton* b) { return b ? b->findChild<QLabel*>("badge")->text() : QString(); };
    {
        const std::unique_ptr<TFM_SALES> window = show_sales_window();
        ASSERT_NE(window, nullptr);
        tap(menu_button(window.get(), "Напитки"));
        EXPECT_EQ(badge_of(menu_button(window.get(), "Капучино")), "900");
    }
    // The back office renamed the cappuccino and raised its price, and stopped the americano.
    const QString renamed = "Капучино большой";
    // Runs the statements and marks the two tables as synchronised. An empty string means success.
    // The search column is kept in step with the new name so that searching finds it.
    ASSERT_EQ(db_test::synchronise(db(),
                                   {{"UPDATE s_items SET name=?,search_item_name=?,price=950 WHERE id=146",
                                     {renamed, search_upper(renamed)}},
                                    {"INSERT INTO d_stop_list (id,menu_item_id) VALUES (50,145)", {}}},
                                   {"s_items", "d_stop_list"}),
              QString());

    const std::unique_ptr<TFM_SALES> window = show_sales_window();
    ASSERT_NE(window, nullptr);
    TFM_SALES& w = *window;
    tap(menu_button(&w, "Напитки"));
    EXPECT_EQ(badge_of(menu_button(&w, renamed)), "950");
    QPushButton* americano = menu_button(&w, "Кофе американо");
    ASSERT_NE(americano, nullptr);
    EXPECT_FALSE(americano->isEnabled());
    EXPECT_EQ(badge_of(americano), "В СТОП ЛИСТЕ");

    // The search matches the renamed item, and it still carries the new price.
    named<QLineEdit>(&w, "edt_search")->setText("капучино б");
    EXPECT_EQ(badge_of(menu_button(&w, renamed)), "950");
    tap(menu_button(&w, renamed));
    EXPECT_EQ(lines_of(w.order()), QStringList{"Капучино большой x1 =950"});
}

TEST_P(SalesWindowTest, MenuListShowsNamePriceAndStockAndATapAddsTheItem)
{
    // With remains watched, the list gets a third column. Without it, the stored-view test below
    // expects two columns.
    workplace_config.warn_about_remains = 1;  // no warehouse: the stock column says so
    const std::unique_ptr<TFM_SALES> window = show_sales_window();
    ASSERT_NE(window, nullptr);
    TFM_SALES& w = *window;
    ASSERT_EQ(w.menu_panel().view(), 0);
    // The search-type selector appears only in the list view.
    EXPECT_FALSE(named<QComboBox>(&w, "cmb_search_type")->isVisible()) << "buttons search names only";

    switch_view(&w, 1);
    EXPECT_EQ(w.menu_panel().view(), 1);
    // The chosen view is stored at once as a local setting.
    EXPECT_EQ(get_local_setting("menuType"), "1") << "the next start opens the list";
    auto* list = named<QTableWidget>(&w, "grid_list_menu");
    ASSERT_TRUE(list->isVisible());
    EXPECT_FALSE(named<QPushButton>(&w, "btn_down_scroll")->isVisible()) << "the list scrolls, it has no pages";
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), "Осталось");
    EXPECT_EQ(list->rowCount(), w.menu_panel().rows().size());
    for (int r = 0; r < list->rowCount(); ++r)
        EXPECT_GE(list->rowHeight(r), 56) << "row " << r << " is too small for a finger";

    ASSERT_TRUE(tap_list_row(&w, "Горячие блюда"));
    ASSERT_TRUE(tap_list_row(&w, "Шашлыки"));
    EXPECT_EQ(w.menu_panel().cur_parent_id(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), "Все");
    // Stopped items are listed under a prefixed name and cannot be sold.
    ASSERT_TRUE(tap_list_row(&w, "(СТОП ЛИСТ) Шашлык из говядины"));
    EXPECT_TRUE(w.order().order_table().isEmpty()) << "a stopped row cannot be sold";
    // The stock warning for the next tap is answered yes ahead of time, so the item is sold
    // without stock.
    prompts_.answer_yes();  // stock is watched and there is none: sell anyway
    ASSERT_TRUE(tap_list_row(&w, "Шашлык"));
    int row = 0;
    while (row < list->rowCount() && list->item(row, 0)->text() != "Шашлык")
        ++row;
    ASSERT_LT(row, list->rowCount());
    // Columns are name, price and stock. With no warehouse chosen, the stock cell holds text
    // instead of a number.
    EXPECT_EQ(list->item(row, 1)->text(), "2500");
    EXPECT_EQ(list->item(row, 2)->text(), "(Склад не выбран)");

    // Found by barcode in the list; the line is in the order grid.
    named<QComboBox>(&w, "cmb_search_type")->setCurrentIndex(1);  // "Штрих-код"
    named<QLineEdit>(&w, "edt_search")->setText("4870001000035");
    // Searching by barcode narrows the list to the one item that carries it. Its stock prompt is
    // answered yes as well.
    ASSERT_EQ(list->rowCount(), 1);
    prompts_.answer_yes();
    ASSERT_TRUE(tap_list_row(&w, "Лепёшка"));
    const QAbstractItemModel* grid = named<QTableView>(&w, "order_grid")->model();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->index(0, 1).data().toString(), "Шашлык");
    EXPECT_EQ(grid->index(1, 1).data().toString(), "Лепёшка");
    EXPECT_TRUE(named<QLineEdit>(&w, "edt_shtrih")->hasFocus()) << "after a tap the scanner can scan at once";
    EXPECT_TRUE(prompts_.all_answers_used());

    // Back to the buttons: the barcode search would find nothing by name, so the search runs again by name.
    switch_view(&w, 0);
    EXPECT_EQ(get_local_setting("menuType"), "0");
    // The barcode digits match no name, so the rows are empty and the no-menu panel is shown.
    EXPECT_TRUE(w.menu_panel().rows().isEmpty());
    EXPECT_TRUE(named<QLabel>(&w, "pnl_no_menu")->isVisible());
}

TEST_P(SalesWindowTest, TheStoredMenuViewOpensTheList)
{
    // The stored setting of 1 makes a new window open on the list tab.
    workplace_config.menuType = 1;
    const std::unique_ptr<TFM_SALES> window = show_sales_window();
    ASSERT_NE(window, nullptr);
    TFM_SALES& w = *window;
    EXPECT_EQ(named<QTabBar>(&w, "pc_menu_view")->currentIndex(), 1);
    auto* list = named<QTableWidget>(&w, "grid_list_menu");
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->columnCount(), 2) << "stock not watched: no stock column";
    ASSERT_GT(list->rowCount(), 0);
    EXPECT_EQ(list->rowCount(), w.menu_panel().rows().size());
}

// A till without a keyboard types the name to search for on the on-screen keyboard: its button by
// the search field, or F3 where a keyboard is plugged in.
TEST_P(SalesWindowTest, TheNameSearchIsTypedOnTheOnScreenKeyboard)
{
    app_state.interface_code = 4;
    app_state.employee_id = 21;
    // Turns on searching within the menu. The key bindings are seeded so that F3 reaches its
    // handler.
    workplace_config.search_in_menu = 1;
    seed_key_bindings(db());
    const std::unique_ptr<TFM_SALES> window = show_sales_window();
    ASSERT_NE(window, nullptr);
    TFM_SALES& w = *window;
    w.show_btns();
    auto* search = named<QLineEdit>(&w, "edt_search");
    const auto names = [&] {
        QStringList out;
        for (const menu_struct& row : w.menu_panel().rows())
            out << row.name;
        return out;
    };
    // The top level is captured before any search, so that clearing can be compared with it.
    const QStringList top_level = names();

    // The scripted text is what the on-screen keyboard returns when F3 opens it.
    prompts_.type("капуч");
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_EQ(search->text(), "капуч");
    EXPECT_EQ(names(), QStringList{"Капучино"});
    tap(menu_button(&w, "Капучино"));
    EXPECT_EQ(lines_of(w.order()), QStringList{"Капучино x1 =900"});

    // This button clears the search without opening a keyboard, and the top level comes back.
    tap(named<QPushButton>(&w, "btn_search"));  // "Х"
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(names(), top_level);
    // Here the keyboard is closed without typing anything.
    prompts_.type("<cancel>");
    tap(named<QPushButton>(&w, "Image2"));
    EXPECT_EQ(search->text(), "") << "a closed keyboard leaves the search as it was";
    EXPECT_EQ(names(), top_level);
    prompts_.type("лепёш");
    tap(named<QPushButton>(&w, "Image2"));
    EXPECT_EQ(names(), QStringList{"Лепёшка"});
    EXPECT_TRUE(named<QLineEdit>(&w, "edt_shtrih")->hasFocus()) << "the scanner can scan at once";

    int keyboards = 0;
    for (const ScriptedPrompts::Shown& shown : prompts_.shown())
        if (shown.kind == "keyboard") {
            ++keyboards;
            EXPECT_EQ(shown.mode, "text");
        }
    // Keyboards are opened by F3, by Image2 cancelled and by Image2 typed, which makes 3, all in
    // text mode.
    EXPECT_EQ(keyboards, 3);
    EXPECT_TRUE(prompts_.all_answers_used());
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join(" / ").toStdString();
}

// Every parameterised test runs once for each of the two database engines, and EngineName gives
// each run its name.
INSTANTIATE_TEST_SUITE_P(Engines, SalesWindowTest, ::testing::Values("sqlite", "mysql"), EngineName());

// Key bindings call the window's handlers by name, and a site may bind any of them: every name of
// the default sales_form bindings, and the designer's names of the "↑" and "↓" handlers, stay
// slots of the window whatever the handlers are called in the code.
TEST(SalesWindowHandlers, BoundHandlerNamesStaySlotsOfTheWindow)
{
    // These two names are added by hand because they are not among the default sales_form
    // bindings, yet a site may still bind them.
    QStringList names{"Panel4MouseUp", "Panel1MouseUp"};
    for (const KeyBindingRow& row : default_key_bindings)
        if (QLatin1String(row.form) == QLatin1String("sales_form"))
            names << QString::fromLatin1(row.action);
    const QMetaObject& meta = TFM_SALES::staticMetaObject;
    QStringList missing;
    for (const QString& name : names) {
        // Only the parameterless form name() is looked up, so a handler that takes arguments
        // counts as missing.
        const int index = meta.indexOfMethod(QMetaObject::normalizedSignature((name + "()").toLatin1().constData()));
        // Missing names are collected instead of failing one by one, so a single failure lists all
        // of them.
        if (index < 0)
            missing << name;
        else
            EXPECT_EQ(meta.method(index).methodType(), QMetaMethod::Slot) << name.toStdString();
    }
    EXPECT_EQ(missing, QStringList{});
}
