// The cook screen's and ready-dish screen's list on both engines: grouping text, refusals, combos,
// stages, divisions, times by the program clock, and the stage moves that never go back.
#include "kitchen_fixture.h"

#include "kitchen/kitchen_dishes.h"

#include <QSqlDatabase>

// A query of the test's shift.
dish_query asking(int stage, QList<int> divisions = {}, bool closed = false, int limit = 0)
{
    // change_id is left at its default, and read() replaces a zero change_id with the fixture's
    // shift.
    dish_query q;
    q.stage = stage;
    q.division_ids = std::move(divisions);
    q.closed_orders = closed;
    q.row_limit = limit;
    return q;
}

class KitchenDishesTest : public KitchenTest {
protected:
    dish_rows read(dish_query query)
    {
        if (query.change_id == 0)
            query.change_id = shift_;
        dish_rows rows;
        // Times are measured against the test's program clock rather than the wall clock, so the
        // minute counts are exact.
        EXPECT_EQ(read_dishes(db(), query, now(), rows), QString());
        return rows;
    }
    QStringList names(const dish_query& query)
    {
        QStringList out;
        for (const dish_row& r : read(query))
            out << r.item_name;
        return out;
    }
};

// Newest orders come first. Lines with no kitchen division, paid orders and other shifts are left
// out, and a NULL stage counts as new. An order with no table reads "Стол: Нет".
TEST_P(KitchenDishesTest, DishesOfTheShiftsOpenOrdersNewestFirstWithTheirOrderText)
{
    const int first = order(12);
    const int other = order(13, 6, 0);
    line(first, 10, 2, hot, 0, 5, 0, "без лука");
    line(first, 11, 1, 0);                      // goes to no kitchen
    line(other, 11, 1, cold, QVariant());       // NULL stage is new
    order(14, waiter_id, 4, 1);                 // paid: not listed while open orders are shown
    line(order(15, waiter_id, 4, 0, 0, shift_ + 7), 10, 1, hot);  // another shift

    const dish_rows rows = read(asking(stage_new));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].item_name, "Салат");
    EXPECT_EQ(rows[0].order_idout, "СЧЕТ № 13; Сотр: Ахметов; Стол: Нет");
    EXPECT_EQ(rows[0].div_name, "Холодный цех");
    EXPECT_EQ(rows[1].order_idout, "СЧЕТ № 12; Сотр: Петрова; Стол: Стол 4");
    EXPECT_EQ(rows[1].item_note, "без лука");
    EXPECT_EQ(rows[1].cook_time, 20);
    EXPECT_EQ(rows[1].order_id, first);
}

// The norm is 20 minutes. After 3 minutes, 20 - 3 = 17 remain, and the start 11:57 is three
// minutes before the program clock. After 25 minutes the dish is 5 late, and after 1450 minutes it
// is 1430 late; rows come newest first.
TEST_P(KitchenDishesTest, ElapsedAndRemainingMinutesComeFromTheProgramClockOnBothEngines)
{
    const int o = order(1);
    line(o, 10, 1, hot, 0, 3);              // 3 of 20 minutes: 17 left
    line(o, 10, 1, hot, 0, 25);             // late by 5
    line(o, 10, 1, hot, 0, 60 * 24 + 10);   // older than a day: very late, not fresh
    const dish_rows rows = read(asking(stage_new));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].elapsed_minutes, 3);
    EXPECT_EQ(rows[2].limit_minutes, 17);
    EXPECT_EQ(rows[2].start_time, "11:57");
    EXPECT_EQ(rows[1].limit_minutes, -5);
    EXPECT_EQ(rows[0].elapsed_minutes, 1450);
    EXPECT_EQ(rows[0].limit_minutes, -1430);
}

// The refusal is a negative line pointing back at the plov, so the plov shows 3 ordered, -1
// refused and 2 in total. The salad, with no refusal, shows only its total. Combo components
// appear inside the combo's name rather than as rows.
TEST_P(KitchenDishesTest, RefusalsReduceTheLineAndComboComponentsFollowItsName)
{
    const int o = order(1);
    const int plov = line(o, 10, 3, hot);
    line(o, 10, -1, hot, -plov);                // refusal of one
    const int salad = line(o, 11, 2, cold);
    const int combo = line(o, 13, 1, hot);
    line(o, 12, 1, hot, 0, 1, combo);
    line(o, 14, 1, hot, 0, 1, combo);

    const dish_rows rows = read(asking(stage_new));
    ASSERT_EQ(rows.size(), 3);  // components and the refusal are no dishes of their own
    EXPECT_EQ(rows[0].item_name, "Комбо: \n(Чай <b>,Булка)");
    EXPECT_EQ(rows[1].tid, salad);
    EXPECT_EQ(rows[1].ordered_text(), "");
    EXPECT_EQ(rows[1].refused_text(), "");
    EXPECT_EQ(rows[1].total_text(), "2");
    EXPECT_EQ(rows[2].tid, plov);
    EXPECT_EQ(rows[2].ordered_text(), "3");
    EXPECT_EQ(rows[2].refused_text(), "-1");
    EXPECT_EQ(rows[2].total_text(), "2");
}

TEST_P(KitchenDishesTest, StagesDivisionsClosedOrdersAndTheHandedOverLimit)
{
    const int open = order(1);
    const int paid = order(2, waiter_id, 0, 1);
    line(open, 10, 1, hot, 0);
    line(open, 11, 1, cold, 1);
    line(open, 14, 1, 9, 2);                    // a second division of the same name
    line(paid, 12, 1, hot, 0);
    for (int i = 0; i < 35; ++i)
        line(open, 10, 1, hot, 3);

    // Each case reads one stage, optionally limited to some divisions or to closed orders, and
    // expects these dish names.
    const struct {
        dish_query query;
        QStringList names;
    } cases[] = {
        {asking(stage_cooking), {"Салат"}},
        {asking(stage_finished), {"Булка"}},
        {asking(stage_new, {}, true), {"Чай <b>"}},
        {asking(stage_new, {cold}), {}},
        {asking(stage_finished, {hot}), {}},  // division 9 is not division 2 despite its name
        {asking(stage_finished, {9}), {"Булка"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(c.query), c.names);
    // Hot and cold together hold 1 + 1 + 35 = 37 dishes of the open order. Handed-over dishes are
    // cut to 30 of 35, and all stages give 38, since the paid order is excluded.
    EXPECT_EQ(read(asking(any_stage, {hot, cold})).size(), 37);
    EXPECT_EQ(read(asking(stage_handed, {}, false, handed_rows_limit)).size(), 30);
    EXPECT_EQ(read(asking(any_stage)).size(), 38);
}

TEST_P(KitchenDishesTest, AStageMoveIsWrittenOnlyFromTheStageTheScreenShowed)
{
    const int o = order(1);
    const int fresh = line(o, 10, 1, hot, QVariant());
    const int bar = line(o, 12, 1, hot, 0);

    // A move may skip stages, as the bar line goes straight from new to handed over (3).
    EXPECT_EQ(move_dish(db(), fresh, stage_new, stage_cooking).outcome, dish_move::moved);
    EXPECT_EQ(move_dish(db(), bar, stage_new, stage_handed).outcome, dish_move::moved);
    EXPECT_EQ(scalar("SELECT coocked FROM t_order WHERE id=?", {fresh}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT coocked FROM t_order WHERE id=?", {bar}).toInt(), 3);

    // Another screen moved it further meanwhile: the stale tap writes nothing.
    ASSERT_EQ(exec("UPDATE t_order SET coocked=3 WHERE id=?", {fresh}), "");
    // The move names the stage the screen showed, which is cooking; the row is already at 3, so
    // nothing is written.
    EXPECT_EQ(move_dish(db(), fresh, stage_cooking, stage_finished).outcome, dish_move::moved_elsewhere);
    EXPECT_EQ(scalar("SELECT coocked FROM t_order WHERE id=?", {fresh}).toInt(), 3);

    // A default QSqlDatabase is not connected, so the move fails and carries error text.
    const dish_move_result broken = move_dish(QSqlDatabase(), fresh, stage_new, stage_cooking);
    EXPECT_EQ(broken.outcome, dish_move::failed);
    EXPECT_FALSE(broken.error.isEmpty());
}

TEST_P(KitchenDishesTest, TwoScreensOnTheServerNeverMoveADishBack)
{
    if (!mysql())
        GTEST_SKIP() << "two connections to one server database";
    const int o = order(1);
    const int dish = line(o, 10, 1, hot, 1);
    QSqlDatabase second = QSqlDatabase::cloneDatabase(db(), "kitchen_second_screen");
    ASSERT_TRUE(second.open()) << second.lastError().text().toStdString();
    // Both screens show the dish as cooking; the first moves it on twice, the second taps late.
    EXPECT_EQ(move_dish(db(), dish, stage_cooking, stage_finished).outcome, dish_move::moved);
    EXPECT_EQ(move_dish(db(), dish, stage_finished, stage_handed).outcome, dish_move::moved);
    EXPECT_EQ(move_dish(second, dish, stage_cooking, stage_finished).outcome, dish_move::moved_elsewhere);
    EXPECT_EQ(db_test::scalar(second, "SELECT coocked FROM t_order WHERE id=?", {dish}).toInt(), 3);
    // Both handles are released before removeDatabase, which Qt warns about while a connection is
    // still referenced.
    second.close();
    second = QSqlDatabase();
    QSqlDatabase::removeDatabase("kitchen_second_screen");
}

// A division tick is stored either as a common setting or per cook, under a key such as
// "cook_division_3_5" for division 3 and cook 5. Reading common ticks sees only 9, cook 5 sees 3
// and cook 6 sees 2, and unticking clears the tick.
TEST_P(KitchenDishesTest, DivisionTicksAreKeptByIdCommonOrPerCook)
{
    QList<kitchen_division> divisions;
    ASSERT_EQ(read_divisions(db(), false, 5, divisions), QString());
    ASSERT_EQ(divisions.size(), 3);
    EXPECT_EQ(ticked_division_ids(divisions), QList<int>{});

    set_division_ticked(9, true, false, 5);
    set_division_ticked(3, true, true, 5);
    set_division_ticked(2, true, true, 6);
    EXPECT_EQ(division_setting_key(3, true, 5), "cook_division_3_5");

    ASSERT_EQ(read_divisions(db(), false, 5, divisions), QString());
    EXPECT_EQ(ticked_division_ids(divisions), QList<int>{9});
    ASSERT_EQ(read_divisions(db(), true, 5, divisions), QString());
    EXPECT_EQ(ticked_division_ids(divisions), QList<int>{3});
    ASSERT_EQ(read_divisions(db(), true, 6, divisions), QString());
    EXPECT_EQ(ticked_division_ids(divisions), QList<int>{2});
    set_division_ticked(2, false, true, 6);
    ASSERT_EQ(read_divisions(db(), true, 6, divisions), QString());
    EXPECT_EQ(ticked_division_ids(divisions), QList<int>{});
}

INSTANTIATE_TEST_SUITE_P(Engines, KitchenDishesTest, ::testing::Values("sqlite", "mysql"), EngineName());

TEST(DishTone, TheLaterRuleOfEachScreenWins)
{
    const auto row = [](int norm, int limit, int stage = 0) {
        dish_row r;
        r.cook_time = norm;
        r.limit_minutes = limit;
        r.coocked = stage;
        return r;
    };
    // On the cook screen, 6 minutes left is plain, 5 is due and below 0 is late. A dish with no
    // norm is muted however late it is.
    EXPECT_EQ(cook_tone(row(20, 6), false, stage_new), dish_tone::plain);
    EXPECT_EQ(cook_tone(row(20, 5), false, stage_new), dish_tone::due);
    EXPECT_EQ(cook_tone(row(20, -1), false, stage_new), dish_tone::late);
    EXPECT_EQ(cook_tone(row(0, -30), false, stage_new), dish_tone::muted);
    EXPECT_EQ(cook_tone(row(20, -1), true, stage_cooking), dish_tone::late);
    // With the flag set, a dish at the finished stage is muted while a cooking one still shows
    // late.
    EXPECT_EQ(cook_tone(row(20, -1), true, stage_finished), dish_tone::muted);

    // On the ready screen, 11 minutes left is plain, 10 is due, 5 is urgent and below 0 is
    // overdue. A dish still cooking shows as started whatever its time.
    EXPECT_EQ(ready_tone(row(20, 11)), dish_tone::plain);
    EXPECT_EQ(ready_tone(row(20, 10)), dish_tone::due);
    EXPECT_EQ(ready_tone(row(20, 5)), dish_tone::urgent);
    EXPECT_EQ(ready_tone(row(20, -1)), dish_tone::overdue);
    EXPECT_EQ(ready_tone(row(20, -1, stage_cooking)), dish_tone::started);
}
