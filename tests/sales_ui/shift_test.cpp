// Opening and closing the cash shift of a trading point, on both engines.
#include "core/app_state.h"
#include "core/clock.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "support/db_test_support.h"

#include <QSqlQuery>

using db_test::exec;
using db_test::scalar;

namespace {

// Database clock set in SetUp, so every shift opened before a test moves the clock gets this as
// its dtopen.
const QDateTime opened_at(QDate(2026, 12, 14), QTime(8, 0, 0));
// Clock value set before closing in ClosingClearsTheUploadMark…, so the expected dtclosed differs
// from dtopen.
const QDateTime closed_at(QDate(2026, 12, 14), QTime(23, 30, 5));

}  // namespace

// Each test runs once per engine listed in INSTANTIATE_TEST_SUITE_P. SetUp fills app_state with
// trading point 12, workplace 101 and employee 22, and the expected shift rows and journal lines
// carry these values.
class Shift : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // Stops when the base SetUp skipped or failed, so no state is written against a database
        // that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        app_state.idap = 12;
        app_state.wpid = 101;
        app_state.employee_id = 22;
        app_state.employee_name = "Борис Кассир";
        // set_database_time returns error text, which is empty on success.
        ASSERT_EQ(db_test::set_database_time(db(), opened_at), QString());
    }
    void TearDown() override
    {
        // Resets the fixed time with an empty value so a later test does not inherit a clock set
        // here.
        set_fixed_time({});
        LocalSchemaTest::TearDown();
    }
    // exec returns error text, empty on success. The ASSERT only leaves this helper, so a caller
    // that must stop needs ASSERT_NO_FATAL_FAILURE.
    void run(const QString& sql, const QVariantList& values = {}) { ASSERT_EQ(exec(db(), sql, values), QString()); }

    // The shift rows of the trading point as "closed/employee/workplace/idlink".
    QStringList shifts()
    {
        // Null idlink is printed as "null" so that an unset upload mark is not confused with 0.
        // For example, "0/22/101/null" is an open shift of employee 22 at workplace 101 with no
        // upload mark.
        QStringList rows;
        QSqlQuery q(db());
        q.exec("SELECT closed, employeeid, idworkplace, idlink FROM d_changes ORDER BY id");
        while (q.next())
            rows << QString("%1/%2/%3/%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                               q.value(3).isNull() ? "null" : q.value(3).toString());
        return rows;
    }
    QStringList journal()
    {
        QStringList lines;
        // The journal lives in the separate log database. Each line is "front_descr|type", and
        // these tests expect type 13 for an opening and 14 for a closing.
        QSqlQuery q(TDM_BASE::instance().dbLogs());
        q.exec("SELECT front_descr, type FROM z_logs ORDER BY id");
        while (q.next())
            lines << q.value(0).toString() + "|" + q.value(1).toString();
        return lines;
    }
};

TEST_P(Shift, FirstShiftOfThePointIsOpenedOnce)
{
    // With no shift row at all, the id is 0 and the status is 1 (closed).
    EXPECT_EQ(get_change_id(), 0);
    EXPECT_EQ(get_change_status(), 1) << "no shift at all counts as closed";

    EXPECT_TRUE(open_change().changed);
    // The second call finds the open shift, so exactly one row exists afterwards.
    EXPECT_FALSE(open_change().changed) << "an open shift is left alone";

    EXPECT_EQ(shifts(), QStringList{"0/22/101/null"});
    EXPECT_EQ(get_change_status(), 0);
    EXPECT_EQ(scalar(db(), "SELECT idautomated_point FROM d_changes").toInt(), 12);
    EXPECT_EQ(scalar(db(), "SELECT dtopen FROM d_changes").toDateTime(), opened_at);
    EXPECT_EQ(journal(), QStringList{"Открытие смены - Борис Кассир|13"});
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(Shift, ClosingClearsTheUploadMarkAndTheNextOpeningStartsANewShift)
{
    ASSERT_TRUE(open_change().changed);
    // Marks the shift as uploaded; closing must reset idlink to null, as the expected
    // "1/22/101/null" shows.
    run("UPDATE d_changes SET idlink=555");
    // Another trading point's open shift on a shared database is not ours to close.
    run("INSERT INTO d_changes (dtopen,employeeid,idautomated_point,idworkplace,closed,idlink) VALUES (?,1,99,7,0,8)",
        {"2026-12-14 07:00:00"});
    // Moves the database clock so the closing time can be told apart from the opening time.
    ASSERT_EQ(db_test::set_database_time(db(), closed_at), QString());

    EXPECT_TRUE(close_change().changed);
    EXPECT_FALSE(close_change().changed) << "a closed shift is not closed twice";

    // Rows come in id order: ours is closed, and the foreign point 99 row keeps closed=0 and
    // idlink 8.
    EXPECT_EQ(shifts(), (QStringList{"1/22/101/null", "0/1/7/8"}));
    EXPECT_EQ(scalar(db(), "SELECT dtclosed FROM d_changes WHERE idautomated_point=12").toDateTime(), closed_at);
    EXPECT_EQ(get_change_status(), 1);

    // A reopening inserts a new row rather than reusing the closed one, so its id is larger.
    const qint64 first = get_change_id();
    EXPECT_TRUE(open_change().changed);
    EXPECT_GT(get_change_id(), first);
    EXPECT_EQ(get_change_status(), 0);
    EXPECT_EQ(journal(), (QStringList{"Открытие смены - Борис Кассир|13", "Закрытие смены - Борис Кассир|14",
                                      "Открытие смены - Борис Кассир|13"}));
}

TEST_P(Shift, OrdersWithoutEmployeeKeepTheShiftOpen)
{
    ASSERT_TRUE(open_change().changed);
    const qint64 shift = get_change_id();
    // Orders 5 and 7 lack an employee in this shift. Order 6 has one, and order 3 belongs to
    // another shift id, so only "5, 7" may appear in the refusal.
    run("INSERT INTO d_order (idout,changeid,employeeid) VALUES (5,?,0)", {shift});
    run("INSERT INTO d_order (idout,changeid,employeeid) VALUES (6,?,21)", {shift});
    run("INSERT INTO d_order (idout,changeid,employeeid) VALUES (7,?,0)", {shift});
    run("INSERT INTO d_order (idout,changeid,employeeid) VALUES (3,?,0)", {shift + 100});  // another shift

    const ShiftChange refused = close_change();
    EXPECT_FALSE(refused.changed);
    // Lines are joined by "\r\n". The numbers are the idout of the orders without an employee.
    EXPECT_EQ(refused.error, "В смене есть счета без сотрудников!\r\nНомера счетов № 5, 7");
    EXPECT_TRUE(refused.help.startsWith("HELP: Для того, чтобы установить сотрудников к счетам:\r\n"));
    // The refusal comes back in the result; nothing is pushed to prompts_.
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the cash desk shows it";
    EXPECT_EQ(get_change_status(), 0);

    // Once every order has an employee, the same close succeeds with empty error text.
    run("UPDATE d_order SET employeeid=21");
    const ShiftChange closed = close_change();
    EXPECT_TRUE(closed.changed);
    EXPECT_EQ(closed.error, QString());
}

TEST_P(Shift, UnreadableShiftAsksToTryAgain)
{
    // With the shift table gone, every read fails. The status becomes -1 and both calls return a
    // "try again" text without writing a journal line.
    run("DROP TABLE d_changes");
    EXPECT_EQ(get_change_status(), -1);
    const ShiftChange open = open_change();
    const ShiftChange close = close_change();
    EXPECT_FALSE(open.changed);
    EXPECT_FALSE(close.changed);
    EXPECT_EQ((QStringList{open.error, close.error}),
              (QStringList{"Повторите попытку открытия смены!", "Повторите попытку закрытия смены!"}));
    EXPECT_TRUE(prompts_.messages().isEmpty());
    EXPECT_TRUE(journal().isEmpty());
}

TEST_P(Shift, ClosingFreesTheTablesOfTheHallMap)
{
    // A hall-map link of object 3 to order 40 must be deleted by a successful close.
    run("INSERT INTO t_object_design_link (objectid,orderid) VALUES (3,40)");
    ASSERT_TRUE(open_change().changed);
    EXPECT_TRUE(close_change().changed);
    EXPECT_EQ(db_test::count(db(), "t_object_design_link"), 0);
}

TEST_P(Shift, FailedCloseIsReturnedAndLogged)
{
    ASSERT_TRUE(open_change().changed);
    // The closing statement fails: the shift table lost its closing column.
    run("ALTER TABLE d_changes DROP COLUMN dtclosed");
    const ShiftChange close = close_change();
    EXPECT_FALSE(close.changed);
    EXPECT_TRUE(close.error.startsWith("Ошибка при закрытии смены! ")) << close.error.toStdString();
    EXPECT_TRUE(prompts_.messages().isEmpty());
    EXPECT_EQ(db_test::log_lines_starting("Ошибка запроса при закрытии смены! ").size(), 1);
    EXPECT_EQ(get_change_status(), 0) << "the shift stays open";
}

// Runs the whole suite on sqlite and on mysql, with instance names made by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, Shift, ::testing::Values("sqlite", "mysql"), EngineName());
