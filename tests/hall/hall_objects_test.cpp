// The hall map's logic on both engines: what the map draws, the order links, the automatic and
// manual placing, moving and removing tables.
#include "hall_fixture.h"

#include "hall/hall_objects.h"

#include <QSqlQuery>

class HallObjectsTest : public HallTest {
protected:
    placed_objects map(bool use_location, int hall)
    {
        placed_objects rows;
        // The map is read for the fixture's shift and waiter, which decide whose order numbers are
        // shown and which orders count for this shift.
        EXPECT_EQ(read_hall_map({use_location, hall, shift_, waiter_id}, rows), "");
        return rows;
    }

    QList<int> links_of(int order_id)
    {
        QList<int> objects;
        QSqlQuery q(db());
        // order_id is an int, so joining it into the SQL text cannot change the query's shape.
        EXPECT_TRUE(q.exec("SELECT objectid FROM t_object_design_link WHERE orderid=" + QString::number(order_id)));
        while (q.next())
            objects << q.value(0).toInt();
        return objects;
    }
};

// In an empty hall, tables go five to a row, 120 apart from x 10, with rows at y 125 and 245. The
// veranda already has a table at y 300, so its new table 22 goes at 300 + 125 = 425. New tables
// are stored at 100x100.
TEST_P(HallObjectsTest, SevenTablesAutoPlacedInAnEmptyHallFiveToARow)
{
    place(21, 40, 300);  // the veranda has a table already: its new ones go below it
    ASSERT_EQ(exec("INSERT INTO s_objects (id,name,locationid) VALUES (22,'Веранда 2',2)"), "");
    QString message;
    ASSERT_EQ(auto_place_objects(true, message), "");
    EXPECT_EQ(message, "");
    const QMap<int, QString> expected{{1, "10,125"},  {2, "130,125"}, {3, "250,125"}, {4, "370,125"},
                                      {5, "490,125"}, {6, "10,245"},  {7, "130,245"}, {21, "40,300"},
                                      {22, "10,425"}};
    EXPECT_EQ(positions(), expected);
    EXPECT_EQ(scalar("SELECT count(*) FROM t_object_design WHERE object_h=100 AND object_w=100 AND status=0 "
                     "AND object_shape=0 AND name='Стол 7'").toInt(), 1);

    // Every table has a design row by now, so a second run adds none and moves none.
    ASSERT_EQ(auto_place_objects(true, message), "");  // nothing left to place
    EXPECT_EQ(positions(), expected);
}

// With halls off, the seven unplaced objects start below the lowest table: rows begin at y 500 +
// 125 = 625, with x stepping 10, 130, 250, 370, 490 and then wrapping to the next row 120 lower.
TEST_P(HallObjectsTest, HallsOffPlaceEveryObjectOnceUnderTheLowestTable)
{
    place(1, 10, 500);
    QString message;
    ASSERT_EQ(auto_place_objects(false, message), "");
    const QMap<int, QString> p = positions();
    EXPECT_EQ(p.size(), 8);
    EXPECT_EQ(p.value(2), "10,625");
    EXPECT_EQ(p.value(21), "130,745");  // the seventh placed: second of the second row
}

// When there is nothing to place from, the call still returns no error but reports a message and
// writes no design row.
TEST_P(HallObjectsTest, NothingToPlaceFromIsToldNotPlaced)
{
    struct Case {
        const char* clear;
        bool use_location;
        const char* message;
    };
    const Case cases[] = {
        {"DELETE FROM s_location", true, "Помещения отсутствуют..."},
        {"DELETE FROM s_objects", false, "Объекты отсутствуют..."},
        {"DELETE FROM s_objects", true, "Объекты отсутствуют..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The first case deletes the halls, so hall 1 is put back before each later case on the
        // same database.
        ASSERT_EQ(exec("INSERT INTO s_location (id,name) SELECT 1,'Зал' WHERE NOT EXISTS (SELECT 1 FROM s_location)"), "");
        ASSERT_EQ(exec(c.clear), "");
        QString message;
        EXPECT_EQ(auto_place_objects(c.use_location, message), "");
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(db_test::count(db(), "t_object_design"), 0);
    }
}

// Table 1 lists the waiter's own numbers, then the other waiter's name; table 2 lists only the
// name. Table 3 carries an order from another shift, so it is busy (status 1) with no text.
TEST_P(HallObjectsTest, MapShowsOwnOrderNumbersOtherWaitersAndBusyTables)
{
    place(1, 10, 125);
    place(2, 130, 125);
    place(3, 250, 125);
    place(21, 10, 125);
    link(1, order(12));
    link(1, order(13));
    link(1, order(40, other_waiter));
    link(2, order(41, other_waiter));
    link(3, order(7, waiter_id, shift_ + 5));  // left from another shift: busy, no number

    const placed_objects hall = map(true, 1);
    ASSERT_EQ(hall.size(), 3);
    EXPECT_EQ(hall[0].name, "Стол 1");
    EXPECT_EQ(hall[0].orders_text, "(№ 12,13)\n(Ахметов)\n");
    EXPECT_EQ(hall[0].status, 1);
    EXPECT_EQ(hall[1].orders_text, "(Ахметов)\n");
    EXPECT_EQ(hall[2].orders_text, "");
    EXPECT_EQ(hall[2].status, 1);
    EXPECT_EQ(hall[1].x, 130);

    const placed_objects veranda = map(true, 2);
    ASSERT_EQ(veranda.size(), 1);
    EXPECT_EQ(veranda[0].status, 0);
    EXPECT_EQ(veranda[0].orders_text, "");
    // With halls off, one map holds all four placed tables.
    EXPECT_EQ(map(false, 0).size(), 4);  // halls off: one map of every placed table

    ASSERT_EQ(exec("UPDATE s_objects SET name='Стол у окна' WHERE id=1"), "");
    EXPECT_EQ(map(true, 1)[0].name, "Стол у окна");  // renamed in the back office
}

// An order is linked to at most one table. Adding it again to the same table keeps one link, and
// adding it to another table moves it. remove drops only that order, remove_all with order 0
// clears the table, and unlink_order clears the order wherever it is.
TEST_P(HallObjectsTest, MovingAnOrderLeavesExactlyOneLink)
{
    const int o = order(12);
    EXPECT_TRUE(link_order_to_object(1, o, link_action::add));
    EXPECT_TRUE(link_order_to_object(1, o, link_action::add));
    EXPECT_EQ(links_of(o), QList<int>{1});
    EXPECT_TRUE(link_order_to_object(2, o, link_action::add));
    EXPECT_EQ(links_of(o), QList<int>{2});
    EXPECT_EQ(get_order_count_on_object(1), 0);
    EXPECT_FALSE(object_has_order(1));
    EXPECT_TRUE(object_has_order(2));

    const int other = order(13);
    EXPECT_TRUE(link_order_to_object(2, other, link_action::add));
    EXPECT_EQ(get_order_count_on_object(2), 2);
    EXPECT_TRUE(link_order_to_object(2, o, link_action::remove));
    EXPECT_EQ(links_of(o), QList<int>{});
    EXPECT_EQ(links_of(other), QList<int>{2});
    EXPECT_TRUE(link_order_to_object(2, 0, link_action::remove_all));
    EXPECT_EQ(get_order_count_on_object(2), 0);

    EXPECT_TRUE(link_order_to_object(3, other, link_action::add));
    EXPECT_TRUE(unlink_order(other));
    EXPECT_EQ(links_of(other), QList<int>{});
}

// Without the link table, both link calls fail and write one log line each with the prefix; the
// count reports -1 instead of a number.
TEST_P(HallObjectsTest, FailedLinkIsReportedAndLogged)
{
    ASSERT_EQ(exec("DROP TABLE t_object_design_link"), "");
    EXPECT_FALSE(link_order_to_object(1, 5, link_action::add));
    EXPECT_FALSE(link_order_to_object(1, 5, link_action::remove));
    EXPECT_EQ(get_order_count_on_object(1), -1);
    EXPECT_EQ(db_test::log_lines_starting("Ошибка при привязке счета к столу... ").size(), 2);
}

// Object 0 stands for no table: it is named "Нет" and carries no service percent. An id with no
// object gives an error.
TEST_P(HallObjectsTest, ChosenTableGivesNameAndServiceNoTableGivesNone)
{
    chosen_object chosen;
    ASSERT_EQ(read_chosen_object(1, chosen), "");
    EXPECT_EQ(chosen.id, 1);
    EXPECT_EQ(chosen.name, "Стол 1");
    EXPECT_EQ(chosen.service_percent, 10);
    ASSERT_EQ(read_chosen_object(0, chosen), "");
    EXPECT_EQ(chosen.id, 0);
    EXPECT_EQ(chosen.name, "Нет");
    EXPECT_EQ(chosen.service_percent, 0);
    EXPECT_NE(read_chosen_object(99, chosen), "");
}

// Other waiters' orders are kept so that the map can refuse them, while the closed order 14 is
// left out; two rows remain, in order of id.
TEST_P(HallObjectsTest, TableOrdersIncludeOtherWaitersSoTheTapCanRefuse)
{
    link(1, order(12, other_waiter));
    const int own = order(13);
    link(1, own);
    const int paid = order(14);
    ASSERT_EQ(exec("UPDATE d_order SET closed=1 WHERE id=?", {paid}), "");
    link(1, paid);
    object_orders rows;
    ASSERT_EQ(read_object_orders(1, shift_, rows), "");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].idout, "12");
    EXPECT_EQ(rows[0].employee_id, other_waiter);
    EXPECT_EQ(rows[1].order_id, own);
    EXPECT_EQ(rows[1].guests, 2);
}

TEST_P(HallObjectsTest, PlacingByHandStoresTheRelayChannelOnceOnly)
{
    QString message;
    // The fields run id, name, x, y, height, width, shape and relay port. A negative x is stored
    // as 0.
    ASSERT_EQ(add_object_to_map({2, "Стол 2", -30, 40, 90, 80, 20, 3}, message), "");
    EXPECT_EQ(message, "");
    EXPECT_TRUE(check_obj_in_design(2));
    EXPECT_FALSE(check_obj_in_design(3));
    object_placement p;
    ASSERT_EQ(read_object_placement(2, p), "");
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(p.height, 90);
    EXPECT_EQ(p.width, 80);
    EXPECT_EQ(p.shape, 20);
    EXPECT_EQ(p.pos_port, 3);

    // Placing an already placed table writes nothing and names the table in the message instead.
    ASSERT_EQ(add_object_to_map({2, "Стол 2", 0, 0, 0, 0, 0, 0}, message), "");
    EXPECT_EQ(message, "Стол \"Стол 2\"");
    EXPECT_EQ(db_test::count(db(), "t_object_design"), 1);

    // The later single-field setters overwrite height and width only, keeping the other values
    // from update_object_params.
    ASSERT_EQ(update_object_params({2, "Стол 2а", 5, 6, 120, 110, 50, 4}), "");
    ASSERT_EQ(set_object_height(2, 140), "");
    ASSERT_EQ(set_object_width(2, 150), "");
    ASSERT_EQ(read_object_placement(2, p), "");
    EXPECT_EQ(p.name, "Стол 2а");
    EXPECT_EQ(p.height, 140);
    EXPECT_EQ(p.width, 150);
    EXPECT_EQ(p.shape, 50);
    EXPECT_EQ(p.pos_port, 4);
}

TEST_P(HallObjectsTest, TableDraggedPastTheEdgeKeepsNonNegativePosition)
{
    place(1, 10, 125);
    // Each coordinate is clamped at 0 separately: -25 becomes 0 while y stays 300.
    ASSERT_EQ(move_object(1, -25, 300), "");
    EXPECT_EQ(positions().value(1), "0,300");
    ASSERT_EQ(move_object(1, 40, -1), "");
    EXPECT_EQ(positions().value(1), "40,0");
}

// A table with an order cannot be removed and keeps its place. A free table is removed.
// free_object drops the orders but leaves the table on the map.
TEST_P(HallObjectsTest, BusyTableStaysFreeTableLeavesTheMap)
{
    place(1, 10, 125);
    place(2, 130, 125);
    link(1, order(12));
    QString message;
    ASSERT_EQ(remove_object_from_map(1, message), "");
    EXPECT_EQ(message, "Стол занят и не может быть удален...");
    EXPECT_TRUE(check_obj_in_design(1));

    ASSERT_EQ(remove_object_from_map(2, message), "");
    EXPECT_EQ(message, "");
    EXPECT_FALSE(check_obj_in_design(2));

    ASSERT_EQ(free_object(1), "");
    EXPECT_FALSE(object_has_order(1));
    EXPECT_TRUE(check_obj_in_design(1));
}

TEST_P(HallObjectsTest, RemovalThatFailsHalfwayKeepsTheTable)
{
    place(2, 130, 125);
    // A session table the removal cannot clean: the whole removal rolls back.
    ASSERT_EQ(exec("CREATE TABLE t_order_object_tarif_link (" + id_column() + ", orderid INTEGER)"), "");
    QString message;
    EXPECT_NE(remove_object_from_map(2, message), "");
    EXPECT_TRUE(check_obj_in_design(2));
    // With objectid present, the cleanup succeeds and the removal goes through.
    ASSERT_EQ(exec("ALTER TABLE t_order_object_tarif_link ADD COLUMN objectid INTEGER"), "");
    ASSERT_EQ(remove_object_from_map(2, message), "");
    EXPECT_FALSE(check_obj_in_design(2));
}

INSTANTIATE_TEST_SUITE_P(Engines, HallObjectsTest, ::testing::Values("sqlite", "mysql"), EngineName());
