/*
 * Fixture for the order store tests. SetUp runs the engine-parameterised local schema setup, sets
 * the application state for point 12, workplace 3 and cashier 5, freezes the clock and opens a
 * shift, then seeds the client, the point and the two payment types that the tests read back. The
 * static builders make order lines and combo components, and new_header ties a header to the open
 * shift. save passes them through recalc_order, save_to_base, check_sum and the commit, in that
 * order. TearDown clears any hooks and documents a test installed before the base class tears the
 * database down.
 */
#pragma once

// A local database with the full table set, an open shift of trading point 12 and a logged-in
// cashier, on SQLite or MariaDB; helpers that build and save small orders.
#include "support/db_test_support.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "data/db_base.h"
#include "sales/order_store.h"

#include <QDateTime>

class OrderStoreTest : public LocalSchemaTest {
protected:
    static constexpr int point_id = 12;
    static constexpr int cashier_id = 5;
    static constexpr int client_id = 7;
    // cash_type and card_type are the payment-type ids seeded in SetUp, and they are also stored
    // as the point's cashid and slipid.
    static constexpr int cash_type = 1;
    static constexpr int card_type = 2;

    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // When the base SetUp skipped the test or failed fatally, no database is ready, so all the
        // seeding below is left out.
        if (IsSkipped() || HasFatalFailure())
            return;
        app_state.idap = point_id;
        app_state.wpid = 3;
        app_state.employee_id = cashier_id;
        app_state.employee_name = QStringLiteral("Петрова");
        app_state.interface_code = 4;
        // The creation, closing and manager-message times that the tests compare come from this
        // frozen clock, for example 2026-12-14 10:15:30.
        set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(10, 15, 30)));
        // The shift must exist before any save, because new_header copies its id into change_id.
        shift_id_ = open_shift();
        // The quotes in the client's name come back unchanged in the manager message, but the
        // journal shows the name without them.
        ASSERT_EQ(exec("INSERT INTO s_clients (id,name) VALUES (?,?)", {client_id, QStringLiteral("Гость \"VIP\"")}), "");
        ASSERT_EQ(exec("INSERT INTO s_automated_point (id,name,cashid,slipid) VALUES (?,?,?,?)",
                       {point_id, QStringLiteral("Кофейня"), cash_type, card_type}),
                  "");
        ASSERT_EQ(exec("INSERT INTO s_types_of_payment (id,name) VALUES (1,'Наличные'),(2,'Карта')"), "");
    }

    void TearDown() override
    {
        // Resetting the hooks and documents here means a test that installs them, such as the
        // prepayment test, leaves none behind for the next test.
        set_order_store_hooks({});
        set_order_documents(nullptr);
        LocalSchemaTest::TearDown();
    }

    // Both run on the fixture's connection through db_test. exec returns an empty string on
    // success, which is why every caller compares its result with "".
    QString exec(const QString& sql, const QVariantList& values = {}) { return db_test::exec(db(), sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db_test::scalar(db(), sql, values); }

    qint64 open_shift()
    {
        EXPECT_EQ(exec("INSERT INTO d_changes (dtopen,employeeid,idautomated_point,closed) VALUES (?,?,?,0)",
                       {QStringLiteral("2026-12-14 08:00:00"), cashier_id, point_id}),
                  "");
        // max(id) picks the shift just inserted, so calling this again after the first shift is
        // closed returns the new shift's id.
        return scalar("SELECT max(id) FROM d_changes").toLongLong();
    }

    static TDM_WORK_BASE& store() { return TDM_WORK_BASE::instance(); }

    // pos_id and item_id get the same value. Lines print to division 2 and components to division
    // 4, so the tests can tell them apart by printer id.
    static order_table_struct line(int item_id, double count, double price, const QString& name = QStringLiteral("Чай"))
    {
        order_table_struct l;
        l.pos_id = item_id;
        l.item_id = item_id;
        l.item_name = name;
        l.prot_item_name = name;
        l.count = count;
        l.price = price;
        l.division_id = 2;
        return l;
    }

    static complex_array component(int item_id, double count, double price)
    {
        complex_array c;
        c.item_id = item_id;
        c.count = count;
        c.price = price;
        c.division_id = 4;
        c.note = QStringLiteral("без сахара");
        return c;
    }

    order_header_struct new_header() const
    {
        order_header_struct h;
        h.employee_id = cashier_id;
        h.client_id = client_id;
        h.guest_count = 2;
        h.idap = point_id;
        h.wpid = 3;
        h.change_id = int(shift_id_);
        return h;
    }

    // Recalculates, saves in a transaction of its own and commits when the totals agree, as
    // the sales window does. The new id, 0 when nothing was committed.
    int save(order_header_struct& header, order_table_type& lines, OrderTables tables = OrderTables::saved)
    {
        // The totals are recalculated first, because check_sum compares the header total with the
        // sum of the lines.
        recalc_order(header, lines);
        if (!begin_transaction())
            return 0;
        // A refused save_to_base returns id 0. The refusal tests show it has already ended the
        // transaction by then, so there is nothing to roll back here.
        const int id = store().save_to_base(header, lines, tables).id;
        if (id == 0)
            return 0;
        // Deferred orders are committed without the check. A saved order whose header and lines
        // differ by more than one unit is rolled back and reported as 0.
        if (tables == OrderTables::saved && !store().check_sum(id).isEmpty()) {
            EXPECT_TRUE(rollback_transaction());
            return 0;
        }
        if (!commit_transaction())
            return 0;
        // header.id is set only after the commit, so a later update_to_base or pay_order with this
        // header addresses the stored order.
        header.id = id;
        return id;
    }

    int save_simple(double count = 2, double price = 150)
    {
        order_header_struct h = new_header();
        // With the default arguments this is one line of 2 at 150, a total of 300.
        order_table_type lines{line(10, count, price)};
        return save(h, lines);
    }

    qint64 shift_id_ = 0;
};
