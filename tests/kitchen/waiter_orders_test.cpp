// The waiter order list on both engines: own open orders of the shift, status, dishes in the
// extended mode with escaped names and kitchen marks.
#include "kitchen_fixture.h"

#include "kitchen/waiter_orders.h"

class WaiterOrdersTest : public KitchenTest {
protected:
    waiter_order_rows read(bool dishes, bool marks)
    {
        waiter_order_rows rows;
        EXPECT_EQ(read_waiter_orders(db(), {shift_, waiter_id, dishes, marks}, rows), QString());
        return rows;
    }
};

TEST_P(WaiterOrdersTest, OwnOpenOrdersOfTheShiftNewestFirst)
{
    order(12);
    order(13, waiter_id, 0, 0, 1);
    order(14, 6);                                 // another waiter's
    order(15, waiter_id, 4, 1);                   // paid
    order(16, waiter_id, 4, 0, 0, shift_ + 3);    // another shift
    const waiter_order_rows rows = read(false, false);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].idout, "13");
    EXPECT_EQ(rows[0].status, "Распечатан");
    EXPECT_EQ(rows[0].table_name, "");
    EXPECT_EQ(rows[0].total_sum, 1300);
    EXPECT_EQ(rows[1].status, "Открыт");
    EXPECT_EQ(rows[1].table_name, "Стол 4");
    EXPECT_EQ(rows[1].dishes_html, "");
}

TEST_P(WaiterOrdersTest, ExtendedModeListsEscapedDishesWithKitchenMarks)
{
    const int o = order(1);
    line(o, 10, 2, hot, QVariant());
    line(o, 12, 1.4, 0, 0);       // a drink: no kitchen, coocked 0
    line(o, 11, 1, cold, 1);
    line(o, 14, 1, cold, 3);
    const int combo = line(o, 13, 1, hot, 0);
    line(o, 14, 1, hot, 0, 1, combo);  // component: not listed

    EXPECT_EQ(read(true, false)[0].dishes_html,
              "2 x Плов<br>1 x Чай &lt;b&gt;<br>1 x Салат<br>1 x Булка<br>1 x Комбо");
    EXPECT_EQ(read(true, true)[0].dishes_html,
              "2 x Плов <FONT color=\"red\">Не готово</FONT><br>1 x Чай &lt;b&gt;<br>"
              "1 x Салат <FONT color=\"green\">Готово</FONT><br>1 x Комбо <FONT color=\"red\">Не готово</FONT>");
}

INSTANTIATE_TEST_SUITE_P(Engines, WaiterOrdersTest, ::testing::Values("sqlite", "mysql"), EngineName());
