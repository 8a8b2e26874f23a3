/*
 * Tests the database layer, each suite once on SQLite and once on MySQL. It covers the key/value
 * option table c_base, transaction begin, commit and rollback with their error journaling, and the
 * current-shift lookup with the journal of unusual order actions. It also covers the check for
 * whether the local database may be recreated, and per-thread connections for synchronisation. The
 * fixtures build only the tables each suite needs and set the app_state fields that the code under
 * test reads. Errors are expected to be logged or returned to the caller, never shown as prompts.
 */
#include "support/db_test_support.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/program_log.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "data/sql.h"

#include <QSqlQuery>
#include <QThread>

using db_test::count;
using db_test::exec;
using db_test::scalar;

using OptionStore = EngineTest;

TEST_P(OptionStore, NewConfigTableAsksForFullStructureDownload)
{
    // A fresh config table gets a single base_version row of -1, which asks for the full structure
    // download.
    EXPECT_EQ(get_option("base_version", "none"), "-1");
    EXPECT_EQ(count(db(), "c_base"), 1);
    // Checking again leaves a table that already exists alone.
    set_option("base_version", "17");
    // Running the check again must not reset an existing table, so the 17 set above survives.
    TDM_BASE::instance().checkConfigTable(database_, engine());
    EXPECT_EQ(get_option("base_version", "none"), "17");
}

TEST_P(OptionStore, SetInsertsNewKeyAndUpdatesExistingOne)
{
    set_option("who_sync", "12");
    const QVariant id = scalar(db(), "SELECT id FROM c_base WHERE key_name='who_sync'");
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(get_option("who_sync", "0"), "12");

    set_option("who_sync", "13");
    EXPECT_EQ(get_option("who_sync", "0"), "13");
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM c_base WHERE key_name='who_sync'").toInt(), 1);
    // The update keeps the same row and id rather than inserting a second one.
    EXPECT_EQ(scalar(db(), "SELECT id FROM c_base WHERE key_name='who_sync'"), id);
    EXPECT_EQ(get_option("base_version", "none"), "-1") << "other keys untouched";
}

TEST_P(OptionStore, MissingKeyGivesTheDefaultUnchanged)
{
    EXPECT_EQ(get_option("web_kassa_token", "abc"), "abc");
    EXPECT_EQ(get_option("web_kassa_token", ""), "");
    EXPECT_TRUE(get_option("web_kassa_token").isEmpty());
    // Only the base_version row remains: reading an absent key inserts nothing.
    EXPECT_EQ(count(db(), "c_base"), 1) << "reading never writes";
}

TEST_P(OptionStore, QuotesAndBackslashesAreStoredAsTyped)
{
    const QString tricky = QStringLiteral("a\"b'c\\d; DROP TABLE c_base;--");
    // The key is the first 20 units, ending in the space after TABLE; left(40) is the whole
    // 29-unit string, so quotes, a backslash and a semicolon must round-trip unchanged.
    set_option(tricky.left(20), tricky.left(40));
    EXPECT_EQ(get_option(tricky.left(20), "x"), tricky.left(40));
    EXPECT_EQ(count(db(), "c_base"), 2);
}

TEST_P(OptionStore, OptionsOnAnotherConnection)
{
    QSqlDatabase other = TDM_BASE::instance().ConnectSync();
    ASSERT_TRUE(other.isOpen());
    // The overloads taking a connection use it instead of the main one; both connections see the
    // same row.
    set_option("dt_send", "2026-12-14 07:05:09", other);
    EXPECT_EQ(get_option("dt_send", "", other), "2026-12-14 07:05:09");
    EXPECT_EQ(get_option("dt_send", ""), "2026-12-14 07:05:09") << "same database as the main connection";
    TDM_BASE::release_connection(other);
}

TEST_P(OptionStore, WriteFailureIsOnlyLogged)
{
    // With the table gone the write fails; it must only be logged, and the read then returns the
    // caller's default.
    ASSERT_EQ(exec(db(), "DROP TABLE c_base"), QString());
    set_option("idap", "5");
    EXPECT_FALSE(ProgramLog::instance().lines().isEmpty());
    EXPECT_TRUE(prompts_.messages().isEmpty());
    EXPECT_EQ(get_option("idap", "0"), "0");
}

// ---------------------------------------------------------------------------------------------

class Transactions : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Stop here when the base set-up skipped the engine or failed, as the table creation needs
        // its connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(exec(db(), "CREATE TABLE t_pay (" + id_column() + ", amount int)"), QString());
    }
};

TEST_P(Transactions, CommitKeepsRollbackDiscards)
{
    ASSERT_TRUE(begin_transaction());
    EXPECT_TRUE(in_transaction());
    ASSERT_EQ(exec(db(), "INSERT INTO t_pay (amount) VALUES (1)"), QString());
    ASSERT_TRUE(rollback_transaction());
    EXPECT_FALSE(in_transaction());
    EXPECT_EQ(count(db(), "t_pay"), 0);

    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(exec(db(), "INSERT INTO t_pay (amount) VALUES (2)"), QString());
    ASSERT_TRUE(commit_transaction());
    EXPECT_EQ(count(db(), "t_pay"), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(Transactions, UncommittedRowsAreInvisibleToOtherConnections)
{
    QSqlDatabase other = TDM_BASE::instance().ConnectSync();
    ASSERT_TRUE(other.isOpen());
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(exec(db(), "INSERT INTO t_pay (amount) VALUES (3)"), QString());
    EXPECT_EQ(count(other, "t_pay"), 0);
    ASSERT_TRUE(commit_transaction());
    EXPECT_EQ(count(other, "t_pay"), 1);
    TDM_BASE::release_connection(other);
}

TEST_P(Transactions, FailedStatementIsJournaledLoggedAndReturned)
{
    struct Case {
        // Each transaction step, with the prefixes its journal row and its log line must start
        // with.
        TransactionStep (*run)();
        const char* journal;
        const char* log;
    };
    const Case cases[] = {
        {&begin_transaction, "ОШИБКА START ТРАНЗАКЦИИ ", "Ошибка выполнения запроса при START TRANSACTION! "},
        {&commit_transaction, "ОШИБКА COMMIT ТРАНЗАКЦИИ ", "Ошибка выполнения запроса при Commit! "},
        {&rollback_transaction, "ОШИБКА ROLLBACK ТРАНЗАКЦИИ ", "Ошибка выполнения запроса при Rollback! "},
    };
    // Closing the main connection makes all three steps fail while z_logs can still be written.
    TDM_BASE::instance().dbConnect().close();  // the logs database stays open
    for (const Case& c : cases) {
        SCOPED_TRACE(c.journal);
        ProgramLog::instance().clear();
        const TransactionStep step = c.run();
        // TransactionStep converts to false on failure and carries the text in error.
        EXPECT_FALSE(step);

        const QVariant text = scalar(TDM_BASE::instance().dbLogs(),
                                     "SELECT front_descr FROM z_logs WHERE type=0 ORDER BY id DESC LIMIT 1");
        ASSERT_TRUE(text.isValid());
        EXPECT_TRUE(text.toString().startsWith(QString::fromUtf8(c.journal))) << text.toString().toStdString();
        // The journal row holds the prefix followed by the error text, so it is longer than the
        // prefix alone.
        EXPECT_GT(text.toString().size(), qsizetype(strlen(c.journal))) << "error text appended";

        const QStringList logged = db_test::log_lines_starting(QString::fromUtf8(c.log));
        ASSERT_EQ(logged.size(), 1);
        EXPECT_EQ(step.error, logged.first()) << "the caller shows the text that was logged";
    }
    // There is one journal row per failed step.
    EXPECT_EQ(count(TDM_BASE::instance().dbLogs(), "z_logs"), 3);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the caller shows it, not the transaction";
}

TEST_P(Transactions, AFailedCommitEndsTheTransaction)
{
    if (engine() != "sqlite")
        GTEST_SKIP() << "a deferred constraint failing at COMMIT is SQLite's";
    // Foreign keys are off by default in SQLite; with the constraint deferred, inserting a child
    // without a parent succeeds and only COMMIT fails.
    ASSERT_EQ(exec(db(), "PRAGMA foreign_keys=ON"), QString());
    ASSERT_EQ(exec(db(), "CREATE TABLE t_parent (id integer PRIMARY KEY)"), QString());
    ASSERT_EQ(exec(db(), "CREATE TABLE t_child (pid integer REFERENCES t_parent(id) DEFERRABLE INITIALLY DEFERRED)"),
              QString());
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(exec(db(), "INSERT INTO t_child (pid) VALUES (5)"), QString());
    const TransactionStep commit = commit_transaction();
    EXPECT_TRUE(commit.error.startsWith("Ошибка выполнения запроса при Commit! ")) << commit.error.toStdString();
    EXPECT_FALSE(in_transaction()) << "ended by the time the caller shows the error";

    // The connection is usable again and the failed rows never come back.
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(exec(db(), "INSERT INTO t_pay (amount) VALUES (6)"), QString());
    ASSERT_TRUE(commit_transaction());
    // The failed child row is gone and only the second transaction's row is kept.
    EXPECT_EQ(count(db(), "t_child"), 0);
    EXPECT_EQ(count(db(), "t_pay"), 1);
}

TEST_P(Transactions, CommitAfterTheConnectionWasReopenedFails)
{
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(exec(db(), "INSERT INTO t_pay (amount) VALUES (4)"), QString());
    const ConnectionDefinition d = TDM_BASE::instance().definition();
    // Reconnecting with the same definition replaces the main connection in the middle of the open
    // transaction.
    ASSERT_TRUE(TDM_BASE::instance().connectToDB(engine(), d.user, QString::number(d.port), d.server, d.database,
                                                 d.password));
    const TransactionStep commit = commit_transaction();
    EXPECT_FALSE(commit) << "the first half of the transaction went with the old connection";
    EXPECT_EQ(commit.error, "Ошибка выполнения запроса при Commit! "
                            "соединение с базой данных было переустановлено, транзакция потеряна");
    // The row inserted before the reconnect is lost, and the transaction state is reset.
    EXPECT_EQ(count(db(), "t_pay"), 0);
    EXPECT_FALSE(in_transaction());
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// ---------------------------------------------------------------------------------------------

class ShiftAndStrangeActions : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(exec(db(), "CREATE TABLE d_changes (" + id_column() + ", idautomated_point int, closed int)"), QString());
        ASSERT_EQ(exec(db(), "CREATE TABLE z_strange_actions (" + id_column() +
                                 ", descr varchar(100), orderid int, itemid int, dt datetime, order_value decimal(15,2),"
                                 " action int, change_id int, empid int)"),
                  QString());
        // The code under test reads the automated point and employee from app_state; 5 and 42 are
        // checked in the rows it writes.
        app_state.idap = 5;
        app_state.employee_id = 42;
    }
    // Returns the number of journal rows written for one order id.
    qint64 strange_count(qint64 order) const
    {
        return scalar(db(), "SELECT count(*) FROM z_strange_actions WHERE orderid=?", {order}).toLongLong();
    }
};

TEST_P(ShiftAndStrangeActions, CurrentShiftIsTheLastOfThisPoint)
{
    EXPECT_EQ(get_change_id(), 0) << "no shift yet";
    // Rows get ids 1 to 4 for points 5, 6, 5 and 7, so point 5's latest shift is 3 and point 6's
    // is 2.
    for (int point : {5, 6, 5, 7})
        ASSERT_EQ(exec(db(), "INSERT INTO d_changes (idautomated_point, closed) VALUES (?, 0)", {point}), QString());
    EXPECT_EQ(get_change_id(), 3);
    app_state.idap = 6;
    EXPECT_EQ(get_change_id(db()), 2);
    app_state.idap = 8;
    // Point 8 has no row, so the answer is 0, the same as with no shift at all.
    EXPECT_EQ(get_change_id(), 0);

    ASSERT_EQ(exec(db(), "DROP TABLE d_changes"), QString());
    app_state.idap = 5;
    EXPECT_EQ(get_change_id(), 0) << "no table, no shift";
}

TEST_P(ShiftAndStrangeActions, UnlockIsAlwaysJournaledOtherActionsOnlyAfterIt)
{
    // The fixed clock sets dt on SQLite only; MySQL rows are checked against the current time
    // instead.
    set_fixed_time(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    ASSERT_EQ(exec(db(), "INSERT INTO d_changes (idautomated_point, closed) VALUES (5, 0)"), QString());

    // Action 3 on order 100 comes before any unlock of that order, so nothing is written, and the
    // empty string still means success.
    EXPECT_EQ(add_strange_action(3, 100, 7, 50.0), QString());
    EXPECT_EQ(strange_count(100), 0) << "never unlocked";

    // Action 1 is the unlock. Item 0 and value 123.45 are stored as given, with change_id 1 from
    // point 5's open shift and empid 42.
    EXPECT_EQ(add_strange_action(1, 100, 0, 123.45), QString());
    ASSERT_EQ(strange_count(100), 1);
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec("SELECT descr, itemid, dt, order_value, action, change_id, empid FROM z_strange_actions"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Разблокировка");
    EXPECT_EQ(q.value(1).toInt(), 0);
    const QVariant dt = q.value(2);
    if (mysql()) {
        // NOW() is the server's own clock there.
        EXPECT_LE(qAbs(dt.toDateTime().secsTo(QDateTime::currentDateTime())), 60);
    } else {
        EXPECT_EQ(dt.toString(), "2026-03-04 05:06:07");
    }
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 123.45);
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_EQ(q.value(5).toInt(), 1);
    EXPECT_EQ(q.value(6).toInt(), 42);
    q.finish();

    const char* const descriptions[] = {"Отказ", "Скидка", "Обслуживание", "Смена клиента", "Добавлена позиция",
                                        "Удалена позиция", "Печать счета", "Оплата счета", "Возврат счета"};
    // Types 2 to 10 map in order onto descriptions[type - 2]. Each is journaled for order 100,
    // which was unlocked, but not for order 200, which never was. That gives 1 + 9 = 10 rows for
    // 100 and 0 for 200.
    for (int type = 2; type <= 10; ++type) {
        EXPECT_EQ(add_strange_action(type, 100, type * 10, 1.5), QString());
        EXPECT_EQ(scalar(db(), "SELECT descr FROM z_strange_actions WHERE orderid=100 AND action=?", {type}).toString(),
                  QString::fromUtf8(descriptions[type - 2]));
        EXPECT_EQ(add_strange_action(type, 200, 1, 1.5), QString());
    }
    EXPECT_EQ(strange_count(100), 10);
    EXPECT_EQ(strange_count(200), 0) << "order 200 was never unlocked";
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(ShiftAndStrangeActions, LocalDatabaseMayBeRecreatedOnlyWhenNothingWouldBeLost)
{
    TDM_BASE& base = TDM_BASE::instance();
    // Recreating is allowed only once d_order exists; an open shift or an order with no idlink
    // turns the answer back to false, as the steps below show.
    EXPECT_FALSE(base.can_reCreateBase()) << "without an order table nothing is known";
    ASSERT_EQ(exec(db(), "CREATE TABLE d_order (" + id_column() + ", idlink varchar(50))"), QString());
    EXPECT_TRUE(base.can_reCreateBase());

    ASSERT_EQ(exec(db(), "INSERT INTO d_changes (idautomated_point, closed) VALUES (5, 0)"), QString());
    EXPECT_FALSE(base.can_reCreateBase()) << "open shift";
    ASSERT_EQ(exec(db(), "UPDATE d_changes SET closed=1"), QString());
    EXPECT_TRUE(base.can_reCreateBase());

    ASSERT_EQ(exec(db(), "INSERT INTO d_order (idlink) VALUES (NULL)"), QString());
    EXPECT_FALSE(base.can_reCreateBase()) << "order not uploaded";
    ASSERT_EQ(exec(db(), "UPDATE d_order SET idlink='881'"), QString());
    EXPECT_TRUE(base.can_reCreateBase());
}

TEST_P(ShiftAndStrangeActions, WriteErrorIsReturned)
{
    ASSERT_EQ(exec(db(), "DROP TABLE z_strange_actions"), QString());
    const QString error = add_strange_action(1, 100, 0, 1.0);
    // The returned error text names the missing table.
    EXPECT_TRUE(error.contains("z_strange_actions")) << error.toStdString();
    // Also when the unlock cannot be looked up.
    EXPECT_FALSE(add_strange_action(3, 100, 0, 1.0).isEmpty());
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// ---------------------------------------------------------------------------------------------

using ThreadConnections = EngineTest;

TEST_P(ThreadConnections, SyncThreadGetsItsOwnConnectionsOnTheSameDatabases)
{
    set_option("idap", "9");
    QString seen_option, seen_logs_now, error;
    QStringList names_left;
    QThread* worker = QThread::create([&] {
        TDM_BASE& base = TDM_BASE::instance();
        // ConnectSync and ConnectSyncLogs, called here on the worker thread, must give open
        // connections to the same databases the main thread uses.
        QSqlDatabase sync = base.ConnectSync();
        QSqlDatabase logs = base.ConnectSyncLogs();
        if (!sync.isOpen() || !logs.isOpen()) {
            error = "not open";
            return;
        }
        seen_option = get_option("idap", "", sync);
        set_option("dt_recieved", "from thread", sync);
        // NOW() on the logs connection is expected to give the clock fixed by the main thread, as
        // yyyy-MM-dd HH:mm:ss text.
        seen_logs_now = scalar(logs, "SELECT NOW()").toString();
        // The handles are emptied so nothing in this thread still refers to the connections when
        // DisconnectSync removes them; Qt warns when a connection still in use is removed.
        sync = QSqlDatabase();
        logs = QSqlDatabase();
        base.DisconnectSync();
        // Any name left with the sync prefix, or the logs prefix followed by an underscore, is a
        // connection DisconnectSync did not remove.
        for (const QString& n : QSqlDatabase::connectionNames())
            if (n.startsWith(db_names::sync) || n.startsWith(db_names::logs + "_"))
                names_left << n;
    });
    set_fixed_time(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    worker->start();
    // The lambda writes into locals captured by reference, so they are read only after the thread
    // has finished; the wait is bounded at 30 seconds.
    ASSERT_TRUE(worker->wait(30000));
    delete worker;

    EXPECT_EQ(error, QString());
    EXPECT_EQ(seen_option, "9");
    EXPECT_EQ(seen_logs_now, "2026-01-02 03:04:05");
    EXPECT_EQ(get_option("dt_recieved", ""), "from thread");
    EXPECT_TRUE(names_left.isEmpty()) << names_left.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, OptionStore, ::testing::Values("sqlite", "mysql"), EngineName());
INSTANTIATE_TEST_SUITE_P(Engines, Transactions, ::testing::Values("sqlite", "mysql"), EngineName());
INSTANTIATE_TEST_SUITE_P(Engines, ShiftAndStrangeActions, ::testing::Values("sqlite", "mysql"), EngineName());
INSTANTIATE_TEST_SUITE_P(Engines, ThreadConnections, ::testing::Values("sqlite", "mysql"), EngineName());
