/*
 * Gives kitchen tests a local database of the shared table set with one open shift, seeded staff,
 * table, kitchen divisions and dishes. SetUp must run first: it freezes the clock at now(), makes
 * employee 5 the logged-in waiter on point 1 and stores the new shift id in shift_. order() and
 * line() then insert a d_order row or a t_order row and hand back the new id, with timestamps
 * taken from ago() so they stay stable against the frozen clock.
 */
#pragma once

// A local database with the full table set and a shift, on SQLite or MariaDB, with helpers that
// write orders and their lines the way the sales window stores them.
#include "support/db_test_support.h"

#include "core/app_state.h"
#include "core/clock.h"

class KitchenTest : public LocalSchemaTest {
protected:
    static constexpr int waiter_id = 5;
    static constexpr int hot = 2;   // kitchen divisions (t_order.printerid)
    static constexpr int cold = 3;

    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // Stops before any insert when the base fixture skipped the engine or could not build the
        // schema.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Code under test then sees the same "now" that ago() counts back from.
        set_fixed_time(now());
        app_state.employee_id = waiter_id;
        app_state.idap = 1;
        ASSERT_EQ(exec("INSERT INTO d_changes (dtopen,employeeid,idautomated_point,closed) VALUES "
                       "('2026-12-14 08:00:00',5,1,0)"), "");
        // The shift just inserted has the highest id; order() files orders under it unless it is
        // given another shift.
        shift_ = scalar("SELECT max(id) FROM d_changes").toLongLong();
        ASSERT_EQ(exec("INSERT INTO s_employee (id,name,isuser,mark_deleted) VALUES (5,'Петрова',1,0),(6,'Ахметов',1,0)"), "");
        ASSERT_EQ(exec("INSERT INTO s_objects (id,name) VALUES (4,'Стол 4')"), "");
        // Divisions 2 and 9 share a name, so a lookup by name alone cannot tell them apart.
        ASSERT_EQ(exec("INSERT INTO s_subdivision (id,name) VALUES (2,'Горячий цех'),(3,'Холодный цех'),(9,'Горячий цех')"), "");
        // Item 12 has markup characters in its name and item 13 is the only complex (combo) dish.
        ASSERT_EQ(exec("INSERT INTO s_items (id,name,cook_time,complex) VALUES (10,'Плов',20,0),(11,'Салат',0,0),"
                       "(12,'Чай <b>',0,0),(13,'Комбо',15,1),(14,'Булка',0,0)"), "");
    }

    void TearDown() override
    {
        // Passing an empty QDateTime undoes the SetUp call, so later suites do not inherit the
        // frozen clock.
        set_fixed_time({});
        LocalSchemaTest::TearDown();
    }

    static QDateTime now() { return QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0)); }
    // Works from the frozen clock, e.g. ago(90) is 12:00 minus 5400 seconds, giving 10:30:00 on
    // the same day.
    static QString ago(int minutes) { return now().addSecs(-60 * minutes).toString("yyyy-MM-dd HH:mm:ss"); }

    QString exec(const QString& sql, const QVariantList& values = {}) { return db_test::exec(db(), sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db_test::scalar(db(), sql, values); }

    int order(int idout, int employee = waiter_id, int object = 4, int closed = 0, int printed = 0, qint64 shift = 0)
    {
        // A shift of 0 means the fixture's shift; totalsum is 100 per idout, so idout 13 gives
        // 1300, and every order was created an hour ago.
        EXPECT_EQ(exec("INSERT INTO d_order (changeid,idout,employeeid,objectid,closed,printed,totalsum,creationdt) "
                       "VALUES (?,?,?,?,?,?,?,?)",
                       {shift ? shift : shift_, idout, employee, object, closed, printed, 100 * idout, ago(60)}),
                  "");
        // max(id) is the row just written, as long as nothing else inserts into d_order in
        // between.
        return scalar("SELECT max(id) FROM d_order").toInt();
    }

    // A line; coocked NULL when stage is invalid. The id.
    int line(int order_id, int item, double quantity, int division, const QVariant& stage = 0, int minutes_ago = 1,
             int parent = 0, const QString& note = {})
    {
        // Price and sum are always 1; a default-constructed stage QVariant binds as NULL, and
        // parent 0 marks a top-level line.
        EXPECT_EQ(exec("INSERT INTO t_order (orderid,itemid,quantity,printerid,coocked,dt,parentid,note,price,sum) "
                       "VALUES (?,?,?,?,?,?,?,?,1,1)",
                       {order_id, item, quantity, division, stage, ago(minutes_ago), parent, note}),
                  "");
        return scalar("SELECT max(id) FROM t_order").toInt();
    }

    qint64 shift_ = 0;
};
