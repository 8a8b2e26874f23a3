// Splitting an open order, moving dishes between two open orders and sending a closed order to
// the back office again, on both engines.
#include "order_store_fixture.h"

#include "sales/order_move.h"
#include "sales/order_reader.h"
#include "sales/order_reload.h"
#include "sales/order_split.h"

namespace {

// Fixture over OrderStoreTest that adds the catalogue these tests use. Items 10 and 11 are plain,
// 12 is weighed, 20 is a combo whose component in the tests is 21. It also adds table 8 with 10 %
// service and the cashier employee.
class OrderChangesTest : public OrderStoreTest {
protected:
    void SetUp() override
    {
        OrderStoreTest::SetUp();
        // When the base SetUp skipped this engine or failed fatally, none of the inserts is
        // attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(exec("INSERT INTO s_items (id,name,weight,complex) VALUES (10,'Чай',0,0),(11,'Кофе',0,0),"
                       "(12,'Сыр',1,0),(20,'Комбо',0,1),(21,'Бургер',0,0)"),
                  "");
        ASSERT_EQ(exec("INSERT INTO s_objects (id,name,servicepercent) VALUES (8,'Стол 8',10)"), "");
        ASSERT_EQ(exec("INSERT INTO s_employee (id,name) VALUES (?,?)", {cashier_id, QStringLiteral("Петрова")}), "");
    }

    // Saves a new order with these lines under a fresh header, with discount scheme discount_id (0
    // for none). It returns the id save gives, which the tests expect above 0.
    int save_lines(order_table_type lines, int discount_id = 0)
    {
        order_header_struct h = new_header();
        h.discount_id = discount_id;
        return save(h, lines);
    }

    double stored_total(int id) { return scalar("SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(); }
    // Sums quantity over every t_order row of the item, so a split or move that writes a negative
    // counter-line shows as the net amount: 5 and −3 give 2.
    double stored_quantity(int order_id, int item_id)
    {
        return scalar("SELECT SUM(quantity) FROM t_order WHERE orderid=? AND itemid=?", {order_id, item_id}).toDouble();
    }
    int order_count() { return scalar("SELECT COUNT(*) FROM d_order").toInt(); }
};

TEST_P(OrderChangesTest, SplitThreeOfFiveAndGiveThemBack)
{
    const int id = save_lines({line(10, 5, 100)});
    ASSERT_GT(id, 0);
    split_state s;
    ASSERT_EQ(load_split(id, s), "");
    ASSERT_EQ(s.left.size(), 1);
    // Taking 6 of a line of 5 is refused. Taking 0 is accepted but moves nothing, so the right
    // side stays empty.
    EXPECT_EQ(split_take(s, 0, 6), "Нельзя перенести в правую часть товара больше чем в левой части...");
    EXPECT_EQ(split_take(s, 0, 0), "");
    EXPECT_TRUE(s.right.isEmpty());
    // 3 of 5 at 100: the left keeps 2, 200, and the right gets 3, 300. The right line carries
    // printed −1.
    ASSERT_EQ(split_take(s, 0, 3), "");
    EXPECT_DOUBLE_EQ(s.left[0].count, 2);
    ASSERT_EQ(s.right.size(), 1);
    EXPECT_DOUBLE_EQ(s.right[0].count, 3);
    EXPECT_EQ(s.right[0].printed, -1);
    EXPECT_DOUBLE_EQ(s.right_header.total_sum, 300);
    EXPECT_DOUBLE_EQ(s.left_header.total_sum, 200);
    ASSERT_EQ(split_give_back(s, 0), "");
    EXPECT_DOUBLE_EQ(s.left[0].count, 5);
    EXPECT_TRUE(s.right.isEmpty());
    // Once everything is given back the right side is empty, so saving is refused and no second
    // order is written.
    EXPECT_EQ(save_split(s).error, "Разбейте счет...");
    EXPECT_EQ(order_count(), 1);
}

TEST_P(OrderChangesTest, SplitSavedOnANewTableChargesItsServiceOnlyThere)
{
    const int id = save_lines({line(10, 5, 100), line(11, 2, 50)});
    ASSERT_GT(id, 0);
    split_state s;
    ASSERT_EQ(load_split(id, s), "");
    ASSERT_EQ(split_take(s, 0, 3), "");
    // The right part goes to table 8 with its 10 % service, while the source order ends with its
    // service percent at 0.
    split_set_table(s, 8, 10);
    const order_write saved = save_split(s);
    ASSERT_GT(saved.id, 0) << saved.error.toStdString();
    EXPECT_EQ(store().check_sum(id), "");
    EXPECT_EQ(store().check_sum(saved.id), "");
    EXPECT_DOUBLE_EQ(stored_total(id), 300);        // 2 × 100 + 2 × 50, no service
    EXPECT_DOUBLE_EQ(stored_total(saved.id), 330);  // 3 × 100 + 10 %
    EXPECT_DOUBLE_EQ(stored_quantity(id, 10), 2);   // 5 and the −3 line
    // The source keeps its line of 5 and gets one negative line of −3, rather than having the
    // original quantity lowered.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_order WHERE orderid=? AND quantity<0", {id}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT objectid FROM d_order WHERE id=?", {saved.id}).toInt(), 8);
    EXPECT_EQ(scalar("SELECT servicepercent FROM d_order WHERE id=?", {id}).toInt(), 0);
    // The kitchen has the dishes already: nothing of the new order is printed again.
    EXPECT_EQ(scalar("SELECT MIN(printed) FROM t_order WHERE orderid=?", {saved.id}).toInt(), -1);
    EXPECT_EQ(scalar("SELECT MAX(printed) FROM t_order WHERE orderid=?", {saved.id}).toInt(), -1);
}

TEST_P(OrderChangesTest, SplitGivesAFixedSumDiscountOnlyOnce)
{
    ASSERT_EQ(exec("INSERT INTO s_discount (id,name,usecertificates,certificateid,useSumDiscount,sumvalue,"
                   "usePositionDiscount) VALUES (4,'Сумма',0,0,1,500,0)"),
              "");
    order_header_struct h = new_header();
    h.discount_id = 4;
    h.use_sum_discount = 1;
    h.sum_value = 500;
    order_table_type lines{line(10, 2, 600)};
    const int id = save(h, lines);
    ASSERT_GT(id, 0);
    // 2 × 600 = 1200 less the fixed 500 gives 700.
    ASSERT_DOUBLE_EQ(stored_total(id), 700);
    split_state s;
    ASSERT_EQ(load_split(id, s), "");
    // One of the two dishes moves. The new order gets no discount scheme and costs 600, so the
    // source must keep the whole 500 off its 600, 100, and the pair still sums to 700.
    ASSERT_EQ(split_take(s, 0, 1), "");
    const order_write saved = save_split(s);
    ASSERT_GT(saved.id, 0) << saved.error.toStdString();
    EXPECT_DOUBLE_EQ(stored_total(id) + stored_total(saved.id), 700);
    EXPECT_DOUBLE_EQ(stored_total(saved.id), 600);
    EXPECT_EQ(scalar("SELECT discountid FROM d_order WHERE id=?", {saved.id}).toInt(), 0);
    EXPECT_EQ(store().check_sum(id), "");
}

TEST_P(OrderChangesTest, PrepaidUnprintedOrderKeepsItsDishes)
{
    const int id = save_lines({line(10, 2, 100)});
    const int target = save_lines({line(11, 1, 50)});
    // A sumfromclient of 150 marks the order as prepaid. While it is still unprinted, split and
    // move both refuse with the same prepayment message.
    ASSERT_EQ(exec("UPDATE d_order SET sumfromclient=150 WHERE id=?", {id}), "");
    split_state s;
    EXPECT_EQ(load_split(id, s), "Счет предоплачен! Сумма предоплаты \"150\"");
    QList<moving_row> rows;
    ASSERT_EQ(show_moving_orders(id, rows), "");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(move_item(id, target, rows[0], 1), "Счет предоплачен! Сумма предоплаты \"150\"");
    // The refused move left no quantity of item 10 in the target.
    EXPECT_DOUBLE_EQ(stored_quantity(target, 10), 0);
    // Once printed the order may be split.
    ASSERT_EQ(exec("UPDATE d_order SET printed=1 WHERE id=?", {id}), "");
    EXPECT_EQ(load_split(id, s), "");
}

TEST_P(OrderChangesTest, ComboLineIsNotSplitNorMoved)
{
    // A combo line of item 20 with one component, item 21.
    order_table_struct combo = line(20, 1, 300, QStringLiteral("Комбо"));
    combo.complex = 1;
    combo.complex_array = {component(21, 1, 300)};
    const int id = save_lines({combo});
    const int target = save_lines({line(11, 1, 50)});
    split_state s;
    ASSERT_EQ(load_split(id, s), "");
    EXPECT_EQ(split_take(s, 0, 1), "Нельзя перенести в правую часть комбо товар...");
    QList<moving_row> rows;
    ASSERT_EQ(show_moving_orders(id, rows), "");
    ASSERT_EQ(rows.size(), 1);
    // A movable combo row shows its components in brackets after its own name.
    EXPECT_EQ(rows[0].item_name, "Комбо (Бургер)");
    EXPECT_EQ(move_item(id, target, rows[0], 1), "Нельзя перенести комбо блюдо на другой стол...");
}

TEST_P(OrderChangesTest, MoveKeepsTheWeighedPriceToTheKopeckInBothOrders)
{
    const int id = save_lines({line(12, 3, 12.5, QStringLiteral("Сыр"))});
    const int target = save_lines({line(11, 1, 50)});
    QList<moving_row> rows;
    ASSERT_EQ(show_moving_orders(id, rows), "");
    ASSERT_EQ(rows.size(), 1);
    // The three refusals are: more than the line holds, zero, and the source itself as target.
    EXPECT_EQ(move_item(id, target, rows[0], 3.5), "Переносимое количество не может быть больше количества самого блюда...");
    EXPECT_EQ(move_item(id, target, rows[0], 0), "Переносимое количество должно быть больше нуля...");
    EXPECT_EQ(move_item(id, id, rows[0], 1), "Вы выбрали тот же счет...");
    // 1.5 of 3 moves. Both orders hold 1.5 at the unchanged 12.5. The target's new line is printed
    // 1, while the source's negative counter-line is −1.
    ASSERT_EQ(move_item(id, target, rows[0], 1.5), "");
    EXPECT_DOUBLE_EQ(stored_quantity(target, 12), 1.5);
    EXPECT_DOUBLE_EQ(stored_quantity(id, 12), 1.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT price FROM t_order WHERE orderid=? AND itemid=12", {target}).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT price FROM t_order WHERE orderid=? AND quantity<0", {id}).toDouble(), 12.5);
    EXPECT_EQ(scalar("SELECT printed FROM t_order WHERE orderid=? AND itemid=12", {target}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT printed FROM t_order WHERE orderid=? AND quantity<0", {id}).toInt(), -1);
    // 1.5 × 12.5 = 18.75 stays in the source, and the target has 50 + 18.75 = 68.75.
    EXPECT_DOUBLE_EQ(stored_total(id), 18.75);
    EXPECT_DOUBLE_EQ(stored_total(target), 68.75);
    EXPECT_EQ(store().check_sum(id), "");
    EXPECT_EQ(store().check_sum(target), "");
    // Listing again gives one row with the net 1.5 still movable.
    ASSERT_EQ(show_moving_orders(id, rows), "");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].count, 1.5);
}

TEST_P(OrderChangesTest, FailedMoveLeavesBothOrdersAsTheyWere)
{
    const int id = save_lines({line(12, 3, 12.5, QStringLiteral("Сыр"))});
    const int target = save_lines({line(11, 1, 50)});
    QList<moving_row> rows;
    ASSERT_EQ(show_moving_orders(id, rows), "");
    ASSERT_EQ(rows.size(), 1);
    // The target is paid by another cash desk meanwhile: nothing moves.
    ASSERT_EQ(exec("UPDATE d_order SET closed=1 WHERE id=?", {target}), "");
    EXPECT_EQ(move_item(id, target, rows[0], 1), "Счет закрыт...");
    // The second write fails (the source is gone): the first one is rolled back too.
    ASSERT_EQ(exec("UPDATE d_order SET closed=0 WHERE id=?", {target}), "");
    ASSERT_EQ(exec("UPDATE d_order SET closed=1 WHERE id=?", {id}), "");
    EXPECT_EQ(move_item(id, target, rows[0], 1), "Счет закрыт...");
    // Neither attempt touched the target: no item 12 and its total still 50. in_transaction shows
    // the transaction was closed on the failing path too.
    EXPECT_DOUBLE_EQ(stored_quantity(target, 12), 0);
    EXPECT_DOUBLE_EQ(stored_total(target), 50);
    EXPECT_FALSE(in_transaction());
}

TEST_P(OrderChangesTest, MoveTargetsAreTheOtherOpenOrdersOfTheShiftNewestFirst)
{
    // Four orders of the shift. paid is closed and so no target, first is moved to table 8 and
    // printed, and current is the one dishes would leave.
    const int current = save_lines({line(10, 1, 100)});
    const int first = save_lines({line(11, 1, 50)});
    const int second = save_lines({line(11, 2, 50)});
    const int paid = save_lines({line(11, 3, 50)});
    ASSERT_EQ(exec("UPDATE d_order SET closed=1 WHERE id=?", {paid}), "");
    ASSERT_EQ(exec("UPDATE d_order SET objectid=8,printed=1 WHERE id=?", {first}), "");
    QList<moving_order> targets;
    ASSERT_EQ(moving_targets(int(shift_id_), current, targets), "");
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[0].order_id, second);
    EXPECT_EQ(targets[0].table_name, "Не выбран");
    EXPECT_EQ(targets[0].status, "Открыт");
    EXPECT_EQ(targets[1].order_id, first);
    EXPECT_EQ(targets[1].table_name, "Стол 8");
    EXPECT_EQ(targets[1].status, "Распечатан");
    // Only the orders still open in the shift other than current are offered, newest first. An
    // order with no table shows the "not chosen" name, and status follows printed. The caption
    // puts number, table and sum on three CRLF-separated parts; first is the shift's second order,
    // so it is № 2.
    EXPECT_EQ(moving_caption(targets[1]), "Счет № 2;\r\n Стол: Стол 8;\r\n Сумма: 50");
    moving_order self;
    bool found = false;
    // The current order is still found by id on its own, with visible number 1.
    ASSERT_EQ(moving_order_row(current, self, found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(self.visible_id, 1);
}

TEST_P(OrderChangesTest, ReloadMarksTheClosedOrderOfThatDayAndNumber)
{
    const int id = save_lines({line(10, 1, 100)});
    const int other = save_lines({line(10, 1, 100)});
    // Both orders are closed on the same day with the same idlink, so only the number can tell
    // them apart.
    ASSERT_EQ(exec("UPDATE d_order SET closed=1,dtclose='2026-12-14 11:00:00',idlink='77' WHERE id IN (?,?)", {id, other}), "");
    int marked = 0;
    // A different day, or a number that is not numeric, finds nothing and marks none.
    EXPECT_EQ(reload_order(QDate(2026, 12, 13), QStringLiteral("1"), marked), "Счет не найден!");
    EXPECT_EQ(reload_order(QDate(2026, 12, 14), QStringLiteral("x"), marked), "Счет не найден!");
    EXPECT_EQ(marked, 0);
    // Number 1 of that day matches only the first order. Its idlink becomes NULL while the other
    // keeps 77.
    ASSERT_EQ(reload_order(QDate(2026, 12, 14), QStringLiteral("1"), marked), "");
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(scalar("SELECT idlink FROM d_order WHERE id=?", {id}).isNull());
    EXPECT_EQ(scalar("SELECT idlink FROM d_order WHERE id=?", {other}).toString(), "77");
}

}  // namespace

// Every test runs once on SQLite and once on MySQL; EngineName names each instance by its engine.
INSTANTIATE_TEST_SUITE_P(Engines, OrderChangesTest, ::testing::Values("sqlite", "mysql"), EngineName());
