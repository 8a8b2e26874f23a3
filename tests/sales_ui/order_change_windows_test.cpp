// The split, move, return and reload windows, tapped through their named controls offscreen, and
// the order options window opening them.
#include "sales_fixture.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "sales/cash_desk.h"
#include "sales/order_store.h"
#include "sales_ui/move_items_window.h"
#include "sales_ui/order_options_window.h"
#include "sales_ui/reload_order_window.h"
#include "sales_ui/return_window.h"
#include "sales_ui/split_order_window.h"
#include "support/scripted_prompts.h"
#include "support/ui_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Clicks the centre of column 1 of the given row. The row must exist, because a failed ASSERT ends
// only this helper and the test goes on.
void tap_cell(QTableWidget* list, int row)
{
    ASSERT_NE(list, nullptr);
    ASSERT_LT(row, list->rowCount());
    // Scroll first: the rectangle of a row outside the viewport would put the click beside the
    // table.
    list->scrollToItem(list->item(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 1)).center());
}

// Gives an empty string for a cell without an item, so a missing cell fails the comparison instead
// of dereferencing null.
QString cell(QTableWidget* list, int row, int column)
{
    return list->item(row, column) ? list->item(row, column)->text() : QString();
}

}  // namespace

// Each test runs once per engine listed in the instantiation at the end, on a base prepared by
// SalesFixture.
class OrderChangeWindows : public SalesFixture {
protected:
    // A saved order of "Капучино" 900 × count.
    int stored_order(double count)
    {
        // The header takes the current change, employee, idap and wpid from app_state and the cash
        // client from workplace_config, so the saved order belongs to the open change.
        order_header_struct h;
        h.change_id = int(get_change_id());
        h.employee_id = app_state.employee_id;
        h.client_id = workplace_config.cash_client_id;
        h.idap = app_state.idap;
        h.wpid = app_state.wpid;
        order_table_struct line;
        // Chained assignment: pos_id and item_id both get 146.
        line.pos_id = line.item_id = 146;
        line.item_name = line.prot_item_name = "Капучино";
        line.count = count;
        line.price = 900;
        line.division_id = 2;
        order_table_type lines{line};
        // recalc_order derives the header totals from the single line before saving.
        recalc_order(h, lines);
        EXPECT_TRUE(begin_transaction());
        // EXPECT rather than ASSERT: on failure the helper still returns the id, and a 0 then
        // fails the quantity checks that follow.
        const int id = TDM_WORK_BASE::instance().save_to_base(h, lines).id;
        EXPECT_GT(id, 0);
        EXPECT_TRUE(commit_transaction());
        return id;
    }
    double quantity(int order_id)
    {
        // Sums every t_order row of the order. A NULL sum, for an order without rows, converts to
        // 0.
        return db_test::scalar(db(), "SELECT SUM(quantity) FROM t_order WHERE orderid=?", {order_id}).toDouble();
    }
};

TEST_P(OrderChangeWindows, SplitThreeOfFiveGiveThemBackAndSave)
{
    const int id = stored_order(5);
    TFM_DIV_ORDER window(id);
    // An empty load error means the order loaded.
    ASSERT_EQ(window.load_error(), "");
    window.show();
    // Processing events lays the window out, so visualItemRect gives real positions for the taps.
    QApplication::processEvents();
    auto* left = named<QTableWidget>(&window, "grid_left");
    auto* right = named<QTableWidget>(&window, "grid_right");
    EXPECT_EQ(named<QLabel>(&window, "lbl_right_total")->text(), "Всего: 0");

    // Answers are queued before the tap because the tap opens the confirmation and the quantity
    // keypad and consumes them in that order.
    prompts_.answer_yes();
    prompts_.type("3");
    tap_cell(left, 0);
    // Moving 3 of 5 leaves 2 on the left, puts 3 on the right, and makes the right total 3 × 900 =
    // 2700.
    EXPECT_EQ(cell(left, 0, 3), "2");
    ASSERT_EQ(right->rowCount(), 1);
    EXPECT_EQ(cell(right, 0, 3), "3");
    EXPECT_EQ(named<QLabel>(&window, "lbl_right_total")->text(), "Всего: 2700");
    EXPECT_EQ(prompts_.shown().back().text, "Переносимое кол-во");

    // Selecting the right row and confirming the delete returns all 3, so the left is back at 5
    // and the right is empty.
    tap_cell(right, 0);
    prompts_.answer_yes();
    tap(named<QPushButton>(&window, "btn_delete"));
    EXPECT_EQ(cell(left, 0, 3), "5");
    EXPECT_EQ(right->rowCount(), 0);
    // Accepting while the right side is empty is refused with a message, and the window stays
    // open.
    tap(named<QPushButton>(&window, "btn_accept"));
    EXPECT_EQ(prompts_.messages().last(), "Разбейте счет...");

    prompts_.answer_yes();
    prompts_.type("3");
    tap_cell(left, 0);
    prompts_.answer_yes();
    tap(named<QPushButton>(&window, "btn_accept"));
    // After the second split the original order keeps 2 and the new order holds 3. Both are read
    // back from t_order.
    EXPECT_EQ(window.result(), QDialog::Accepted);
    ASSERT_GT(window.new_order_id(), 0);
    EXPECT_DOUBLE_EQ(quantity(id), 2);
    EXPECT_DOUBLE_EQ(quantity(window.new_order_id()), 3);
    // Checks that no queued answer is left over to answer a later prompt.
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(OrderChangeWindows, MoveOneDishToTheChosenOrder)
{
    const int current = stored_order(2);
    const int target = stored_order(1);
    // Both orders share the current change, so the list of other orders has one row: the target.
    TFM_MOVE_ITEMS window(current, int(get_change_id()));
    ASSERT_EQ(window.load_error(), "");
    window.show();
    QApplication::processEvents();
    // Pressing "Далее" before any order is chosen only shows a message.
    tap(named<QPushButton>(&window, "btn_next"));
    EXPECT_EQ(prompts_.messages().last(), "Выберите счет...");
    auto* orders = named<QTableWidget>(&window, "grid_orders");
    ASSERT_EQ(orders->rowCount(), 1);
    tap_cell(orders, 0);
    tap(named<QPushButton>(&window, "btn_next"));
    EXPECT_EQ(named<QStackedWidget>(&window, "pages")->currentIndex(), 1);
    // Only the start of the label is compared; the rest of its text is not pinned.
    EXPECT_TRUE(named<QLabel>(&window, "lbl_target_order")->text().startsWith("Счет № 2;\r\n Стол: Не выбран;"));

    tap_cell(named<QTableWidget>(&window, "grid_current"), 0);
    prompts_.answer_yes();
    // 5 is more than the 2 on the line, so the move is refused with a message.
    prompts_.type("5");
    tap(named<QPushButton>(&window, "btn_move"));
    EXPECT_EQ(prompts_.messages().last(), "Переносимое количество не может быть больше количества самого блюда...");
    prompts_.answer_yes();
    prompts_.type("1");
    tap(named<QPushButton>(&window, "btn_move"));
    EXPECT_TRUE(window.moved());
    EXPECT_DOUBLE_EQ(quantity(current), 1);
    // Moving 1 leaves 1 on the current order and makes the target 1 + 1 = 2. Both grids show the
    // new counts.
    EXPECT_DOUBLE_EQ(quantity(target), 2);
    EXPECT_EQ(cell(named<QTableWidget>(&window, "grid_target"), 0, 3), "2");
    EXPECT_EQ(cell(named<QTableWidget>(&window, "grid_current"), 0, 3), "1");
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(OrderChangeWindows, ReloadFindsTheClosedOrderByDateAndNumber)
{
    const int id = stored_order(1);
    // Closes the order at 10:00 today and sets idlink, so the reload can be seen to clear it.
    run("UPDATE d_order SET closed=1,dtclose=?,idlink=5 WHERE id=?",
        {current_time().toString("yyyy-MM-dd 10:00:00"), id});
    // idout is the number the cashier types to find the order.
    const QString number = db_test::scalar(db(), "SELECT idout FROM d_order WHERE id=?", {id}).toString();
    TFM_RELOAD_ORDER window;
    window.show();
    QApplication::processEvents();
    // The number is queued before the field is tapped, because the tap opens the keypad that reads
    // it.
    prompts_.type("999");
    tap(named<QPushButton>(&window, "edt_number"));
    tap(named<QPushButton>(&window, "btn_reload"));
    EXPECT_EQ(prompts_.messages().last(), "Счет не найден!");
    prompts_.type(number);
    tap(named<QPushButton>(&window, "edt_number"));
    tap(named<QPushButton>(&window, "btn_reload"));
    EXPECT_EQ(prompts_.messages().last(), "Счет был успешно перезагружен!");
    EXPECT_TRUE(window.reloaded());
    // A successful reload sets idlink to NULL.
    EXPECT_TRUE(db_test::scalar(db(), "SELECT idlink FROM d_order WHERE id=?", {id}).isNull());
}

TEST_P(OrderChangeWindows, ReturnSearchFieldsAreCheckedBeforeAnyRequest)
{
    TFM_RETURN window;
    window.show();
    QApplication::processEvents();
    // An empty receipt number is refused before the time fields are checked.
    tap(named<QPushButton>(&window, "btn_next"));
    EXPECT_EQ(prompts_.messages().last(), "Введите номер чека!");
    prompts_.type("17");
    tap(named<QPushButton>(&window, "edt_number"));
    prompts_.type("9");
    tap(named<QPushButton>(&window, "edt_hours"));
    // A single typed hour is shown zero-padded.
    EXPECT_EQ(named<QPushButton>(&window, "edt_hours")->text(), "09");
    prompts_.type("123");
    tap(named<QPushButton>(&window, "edt_hours"));
    // "123" is rejected as an hour, and the field keeps "09".
    EXPECT_EQ(named<QPushButton>(&window, "edt_hours")->text(), "09");
    tap(named<QPushButton>(&window, "btn_next"));
    // With the hours filled and the other time fields empty, the window answers about the seconds.
    EXPECT_EQ(prompts_.messages().last(), "Неправильно введены секунды!");
    // Both time fields empty: the cashier confirms a search by number only; "Нет" stays here.
    prompts_.type("");
    tap(named<QPushButton>(&window, "edt_hours"));
    prompts_.answer_no();
    tap(named<QPushButton>(&window, "btn_next"));
    EXPECT_EQ(prompts_.messages().last(), "Вы уверены что хотите осуществить, возврат только по номеру чека?");
    EXPECT_EQ(named<QStackedWidget>(&window, "pages")->currentIndex(), 0);
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(OrderChangeWindows, OptionsOpenTheSplitAndMoveWindows)
{
    const int id = stored_order(2);
    std::optional<shift_order_row> row;
    // An empty string means the order's row was read into row.
    ASSERT_EQ(read_order_row(id, row), "");
    TFM_MORE_OPTIONS options(row, true, [] {});
    options.show();
    ModalWatchdog watchdog(10000);
    bool split_seen = false;
    // Runs once the split window is on screen modally. Cancel must close it, or the tap below
    // would not return.
    when_modal<TFM_DIV_ORDER>([&split_seen](TFM_DIV_ORDER* split) {
        split_seen = true;
        tap(named<QPushButton>(split, "btn_cancel"));
    });
    // The options window asks for a confirmation before it opens the split window.
    prompts_.answer_yes();
    tap(named<QPushButton>(&options, "btn_div_order"));
    EXPECT_TRUE(split_seen);
    // The only open order: there is nowhere to move its dishes, the window says so on "Далее".
    bool move_seen = false;
    when_modal<TFM_MOVE_ITEMS>([&move_seen](TFM_MOVE_ITEMS* move) {
        move_seen = true;
        // The list excludes the current order, which is the only one open.
        EXPECT_EQ(named<QTableWidget>(move, "grid_orders")->rowCount(), 0);
        tap(named<QPushButton>(move, "btn_close"));
    });
    tap(named<QPushButton>(&options, "btn_move_items"));
    EXPECT_TRUE(move_seen);
}

// Each test runs on sqlite and on mysql, with instances named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, OrderChangeWindows, ::testing::Values("sqlite", "mysql"), EngineName());
