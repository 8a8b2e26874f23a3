/*
 * Seeds a local database for the hall-map tests: one open shift of waiter 5 at point 1, waiters 5
 * and 6, hall 1 with seven tables and hall 2 with one, and none of them placed on a map. Tests
 * then place tables, open orders on that shift and link orders to tables through the helpers, and
 * read back where each table stands.
 */
#pragma once

// A local database with the full table set, a shift, two waiters and two halls of tables (none
// placed), on SQLite or MariaDB.
#include "support/db_test_support.h"

#include "core/app_state.h"

class HallTest : public LocalSchemaTest {
protected:
    static constexpr int waiter_id = 5;
    static constexpr int other_waiter = 6;

    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // The seeding below needs the schema that the base setup built, so a skipped or failed
        // base setup stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        app_state.employee_id = waiter_id;
        app_state.idap = 1;
        ASSERT_EQ(exec("INSERT INTO d_changes (dtopen,employeeid,idautomated_point,closed) VALUES "
                       "('2026-12-14 08:00:00',5,1,0)"), "");
        // The shift's id is read back as the largest id, and order() uses it as its default shift.
        shift_ = scalar("SELECT max(id) FROM d_changes").toLongLong();
        ASSERT_EQ(exec("INSERT INTO s_employee (id,name,isuser,mark_deleted) VALUES (5,'Петрова',1,0),(6,'Ахметов',1,0)"), "");
        ASSERT_EQ(exec("INSERT INTO s_location (id,name) VALUES (1,'Зал'),(2,'Веранда')"), "");
        ASSERT_EQ(exec("INSERT INTO s_objects (id,name,servicepercent,locationid) VALUES (1,'Стол 1',10,1),"
                       "(2,'Стол 2',0,1),(3,'Стол 3',0,1),(4,'Стол 4',0,1),(5,'Стол 5',0,1),(6,'Стол 6',0,1),"
                       "(7,'Стол 7',0,1),(21,'Веранда 1',15,2)"), "");
    }

    QString exec(const QString& sql, const QVariantList& values = {}) { return db_test::exec(db(), sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db_test::scalar(db(), sql, values); }

    void place(int object, int x, int y)
    {
        // The design row copies the table's name from s_objects with zero size and status 0; an id
        // absent from s_objects inserts no row.
        EXPECT_EQ(exec("INSERT INTO t_object_design (name,objectid,x,y,status,object_h,object_w,object_shape) "
                       "SELECT name,id,?,?,0,0,0,0 FROM s_objects WHERE id=?", {x, y, object}), "");
    }

    int order(int idout, int employee = waiter_id, qint64 shift = 0)
    {
        // A shift of 0 means the fixture's shift, so order(7, waiter_id, shift_ + 5) lands on
        // another shift; every order is open, unprinted and for two guests.
        EXPECT_EQ(exec("INSERT INTO d_order (changeid,idout,employeeid,closed,printed,guestcount) VALUES (?,?,?,0,0,2)",
                       {shift ? shift : shift_, idout, employee}), "");
        return scalar("SELECT max(id) FROM d_order").toInt();
    }

    void link(int object, int order_id)
    {
        EXPECT_EQ(exec("INSERT INTO t_object_design_link (objectid,orderid) VALUES (?,?)", {object, order_id}), "");
    }

    // "x,y" of each placed object, by object id.
    QMap<int, QString> positions()
    {
        QMap<int, QString> out;
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec("SELECT objectid,x,y FROM t_object_design"));
        while (q.next())
            out.insert(q.value(0).toInt(), q.value(1).toString() + "," + q.value(2).toString());
        return out;
    }

    qint64 shift_ = 0;
};
