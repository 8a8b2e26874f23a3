/*
 * Tests the session stamps (isonline/lastaction) that workplaces and employees leave in the
 * database, and the busy check that other workstations run against them. The tests run on both
 * SQLite and MySQL. The Sessions fixture seeds two offline workplaces and two employees with
 * lastaction 100 and pins the database clock at t0 with set_now. It reads each row back as an
 * "isonline/lastaction" string so every expectation can be compared with stamp(). Employee
 * sessions are written only on MySQL, so many expectations branch on mysql(). SharedDatabase adds
 * a second MySQL connection that acts as another workstation: server_at moves the server clock on
 * both connections, and as_ours/as_other set the program clock of whichever workstation is acting.
 */
#include "workplace_db_test.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "data/sessions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <optional>

using db_test::scalar;

namespace {

// Every expected stamp is an offset from this value, so stamp(1, t0 + 60) stands for a session
// written 60 s after the fixed start.
constexpr qint64 t0 = 1'800'000'000;  // a fixed "now" in Unix seconds

// Turns the test's Unix-second values into the QDateTime that the clock helpers take.
QDateTime at(qint64 unix_seconds) { return QDateTime::fromSecsSinceEpoch(unix_seconds); }

}  // namespace

class Sessions : public WorkplaceDbTest {
protected:
    void SetUp() override
    {
        WorkplaceDbTest::SetUp();
        // A skipped engine or a failed base setup leaves no database to seed, so the fixture stops
        // here instead of running inserts.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The clock is pinned before any session is written, so the first create_*_session call
        // stamps exactly t0.
        set_now(t0);
        // Two workplaces and two employees of one shared database, all offline from long ago.
        for (int wp : {4, 9})
            run("INSERT INTO t_workplace (workplaceid,login,password,isonline,lastaction) VALUES (?,?,?,0,100)",
                {wp, QString("wp%1").arg(wp), "x"});
        // A lastaction of 100 lies far before t0, so an untouched row reads "0/100" and any write
        // made by the code under test stands out.
        for (int id : {1, 2})
            run("INSERT INTO s_employee (id,name,password,mark_deleted,isuser,isonline,lastaction) "
                "VALUES (?,?,?,0,1,0,100)",
                {id, QString("employee %1").arg(id), "x"});
        // The session functions act on workplace 4 and employee 1. Workplace 9 and employee 2 are
        // the rows that must stay untouched.
        app_state.wpid = 4;
        app_state.employee_id = 1;
    }

    // "Now" of the database the sessions are stamped and checked with. On MySQL that is the
    // server's clock alone: the program clock is left three days off to show nothing reads it.
    void set_now(qint64 unix_seconds)
    {
        // An empty error string means the database clock was set.
        ASSERT_EQ(db_test::set_database_time(db(), at(unix_seconds)), QString());
        if (mysql())
            set_fixed_time(at(unix_seconds - 3 * 24 * 3600));
    }

    // isonline and lastaction of one row, as "isonline/lastaction" ("null" for NULL).
    QString session_of(const QString& table, const QString& key, int id) const
    {
        // The two columns are read with two single-value queries. A NULL in either one prints as
        // "null", which keeps a never-written heartbeat apart from a 0. Table and key come only
        // from the constant strings of the two wrappers below.
        const QString sql = "SELECT isonline FROM " + table + " WHERE " + key + "=?";
        const QString sql2 = "SELECT lastaction FROM " + table + " WHERE " + key + "=?";
        const QVariant online = scalar(db(), sql, {id});
        const QVariant last = scalar(db(), sql2, {id});
        return (online.isNull() ? QString("null") : online.toString()) + "/"
             + (last.isNull() ? QString("null") : last.toString());
    }
    QString workplace_session(int wpid) const { return session_of("t_workplace", "workplaceid", wpid); }
    QString employee_session(int id) const { return session_of("s_employee", "id", id); }
    // Builds the expected value in the same form as session_of: stamp(1, t0 + 60) gives
    // "1/1800000060".
    static QString stamp(int online, qint64 at) { return QString("%1/%2").arg(online).arg(at); }
};

// Create stamps 1/t0 on workplace 4. A heartbeat 60 s later moves only lastaction. Kill writes 0
// with the kill time. Workplace 9 keeps its seeded 0/100 throughout, and no prompt is shown.
TEST_P(Sessions, WorkplaceSessionMarksOnlyThisWorkplace)
{
    create_workplace_session();
    EXPECT_EQ(workplace_session(4), stamp(1, t0));
    EXPECT_EQ(workplace_session(9), stamp(0, 100)) << "another workplace's row is not ours";

    set_now(t0 + 60);
    SessionHeartbeats beats;
    beats.beat_workplace();
    EXPECT_EQ(workplace_session(4), stamp(1, t0 + 60)) << "the heartbeat refreshes the stamp";

    set_now(t0 + 90);
    kill_workplace_session();
    EXPECT_EQ(workplace_session(4), stamp(0, t0 + 90));
    EXPECT_EQ(workplace_session(9), stamp(0, 100));
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// With the workplace table gone, both calls must fail without showing any prompt.
TEST_P(Sessions, WorkplaceSessionErrorsAreIgnored)
{
    run("DROP TABLE t_workplace");
    create_workplace_session();
    kill_workplace_session();
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// On success create_employee_session and kill_employee_session return an empty string. Only on
// MySQL do they touch the row, first stamping 1/t0 and then 0/t0+30.
TEST_P(Sessions, EmployeeSessionIsWrittenOnMysqlOnly)
{
    ASSERT_EQ(create_employee_session(), QString());
    if (mysql()) {
        EXPECT_EQ(employee_session(1), stamp(1, t0));
    } else {
        EXPECT_EQ(employee_session(1), stamp(0, 100)) << "a SQLite workstation keeps no employee sessions";
    }
    // Employee 2 must never change through employee 1's session.
    EXPECT_EQ(employee_session(2), stamp(0, 100));

    set_now(t0 + 30);
    ASSERT_EQ(kill_employee_session(), QString());
    EXPECT_EQ(employee_session(1), mysql() ? stamp(0, t0 + 30) : stamp(0, 100));
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// On MySQL the failure comes back to the caller as text rather than as a prompt. The database's
// own error (which names s_employee) comes first, and the fixed suffix comes last.
TEST_P(Sessions, EmployeeSessionFailureIsReturnedOnMysql)
{
    run("DROP TABLE s_employee");
    const QString text = create_employee_session();
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the main window shows it";
    if (!mysql()) {
        EXPECT_EQ(text, QString()) << "nothing is written on SQLite, so nothing can fail";
        return;
    }
    EXPECT_TRUE(text.endsWith(" Создание сессии официанта")) << text.toStdString();
    EXPECT_TRUE(text.contains("s_employee")) << "the database's own error text comes first: " << text.toStdString();
}

TEST_P(Sessions, BusyCheckCountsWholeMinutesOfTheLastHeartbeat)
{
    struct Case {
        const char* what;
        std::optional<int> isonline;
        std::optional<qint64> age;  // seconds before now; empty: never written
        int busy_on_mysql;
    };
    // Each busy_on_mysql value follows one rule: the employee is busy when isonline is 1 and the
    // last heartbeat is either never written or less than two whole minutes old. An age of 119 s
    // is 1 minute, so busy; 120 s is 2 minutes, so free. A heartbeat 30 s in the future counts as
    // fresh.
    const Case cases[] = {
        {"fresh heartbeat", 1, 0, 1},
        {"heartbeat 119 s old", 1, 119, 1},
        {"heartbeat 120 s old", 1, 120, 0},
        {"heartbeat an hour old (crashed workstation)", 1, 3600, 0},
        {"offline with a fresh heartbeat", 0, 10, 0},
        {"online, heartbeat never written", 1, std::nullopt, 1},
        {"offline, heartbeat never written", 0, std::nullopt, 0},
        {"never marked at all", std::nullopt, std::nullopt, 0},
        {"heartbeat from a clock 30 s ahead", 1, -30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing optional binds a typed NULL (Int or LongLong), so the column really becomes
        // NULL rather than 0.
        run("UPDATE s_employee SET isonline=?,lastaction=? WHERE id=1",
            {c.isonline ? QVariant(*c.isonline) : QVariant(QMetaType(QMetaType::Int)),
             c.age ? QVariant(t0 - *c.age) : QVariant(QMetaType(QMetaType::LongLong))});
        // On SQLite every case must come out 0, whatever the row holds.
        EXPECT_EQ(check_status_employee_session(), mysql() ? c.busy_on_mysql : 0);
    }
}

// The elapsed seconds are divided by 60 and rounded down: 1119 - 1000 = 119 gives 1. A time 30 s
// before the start gives -1, not 0, so negative values round toward minus infinity rather than
// toward zero.
TEST(SessionMinutes, WholeMinutesAreRoundedDown)
{
    EXPECT_EQ(whole_minutes_since(1000, 1000), 0);
    EXPECT_EQ(whole_minutes_since(1000, 1059), 0);
    EXPECT_EQ(whole_minutes_since(1000, 1060), 1);
    EXPECT_EQ(whole_minutes_since(1000, 1119), 1);
    EXPECT_EQ(whole_minutes_since(1000, 1120), 2);
    EXPECT_EQ(whole_minutes_since(1000, 970), -1) << "a heartbeat from the future";
}

// Three cases where the check cannot vouch for anyone. No row for the id gives 0. An engine type
// the code does not know gives -1. A dropped table gives -1 on MySQL, while SQLite answers 0
// regardless.
TEST_P(Sessions, BusyCheckOfUnknownEmployeeUnknownTypeAndUnreadableTable)
{
    app_state.employee_id = 77;
    EXPECT_EQ(check_status_employee_session(), 0) << "no row: nobody works under that id";

    app_state.employee_id = 1;
    run("UPDATE s_employee SET isonline=1,lastaction=? WHERE id=1", {t0});
    // base_type is restored right afterwards, so the dropped-table check below runs with the real
    // engine.
    const QString type = app_state.base_type;
    app_state.base_type = "oracle";
    EXPECT_EQ(check_status_employee_session(), -1);
    app_state.base_type = type;

    run("DROP TABLE s_employee");
    EXPECT_EQ(check_status_employee_session(), mysql() ? -1 : 0)
        << "an unreadable session on MySQL cannot prove the employee free";
}

// A second workstation on the same MySQL database: its own connection, and the same server clock.
class SharedDatabase : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only MySQL has a second workstation to simulate, so other engines skip after the base
        // setup.
        if (!mysql())
            GTEST_SKIP() << "only a MySQL database is shared between workstations";
        // The second connection uses the same server, credentials and database as the fixture's
        // own. Writes made through one connection are therefore read through the other.
        QSqlDatabase other = QSqlDatabase::addDatabase("QMYSQL", other_name);
        other.setHostName(server_->host);
        other.setPort(server_->port.toInt());
        other.setUserName(server_->user);
        other.setPassword(server_->password);
        other.setDatabaseName(database_);
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        // Both connections start at the same server time, t0.
        server_at(t0);
    }
    void TearDown() override
    {
        // The named connection is closed and removed before the base teardown runs.
        if (QSqlDatabase::contains(other_name)) {
            QSqlDatabase::database(other_name, false).close();
            QSqlDatabase::removeDatabase(other_name);
        }
        Sessions::TearDown();
    }
    // With open set to false, the existing named connection is fetched without being reopened.
    QSqlDatabase other() const { return QSqlDatabase::database(other_name, false); }

    // The server's clock, as both workstations' connections see it.
    void server_at(qint64 unix_seconds)
    {
        // server_now_ is remembered because as_ours/as_other set the program clock as an offset
        // from the current server time.
        server_now_ = unix_seconds;
        for (const QSqlDatabase& c : {db(), other()})
            ASSERT_EQ(db_test::set_database_time(c, at(unix_seconds)), QString());
    }
    // The workstations' own clocks are three minutes apart: ours 90 s behind the server, the
    // other one 90 s ahead. Each acts while its own clock is the program's.
    void as_ours() { set_fixed_time(at(server_now_ - 90)); }
    // The clocks are 90 s off in each direction, 180 s apart in total. That is more than the
    // two-minute busy window, so a check that went by program clocks would disagree with the
    // server.
    void as_other() { set_fixed_time(at(server_now_ + 90)); }

    static inline const QString other_name = QStringLiteral("other_workstation");
    qint64 server_now_ = 0;
};

// Ours creates the session and other() checks it: busy at +0 and +119 s of server time, free at
// +120 s. Afterwards the roles swap.
TEST_P(SharedDatabase, SecondWorkstationSeesTheEmployeeBusy)
{
    EXPECT_EQ(check_status_employee_session(other()), 0) << "nobody works yet";

    ASSERT_EQ(create_employee_session(), QString());  // this workstation
    EXPECT_EQ(check_status_employee_session(other()), 1);

    // server_at moves the clock of both connections. At 119 s after the stamp only one whole
    // minute has passed, so the employee is still busy; at 120 s two minutes have passed, so the
    // employee is free.
    server_at(t0 + 119);
    EXPECT_EQ(check_status_employee_session(other()), 1);
    server_at(t0 + 120);
    EXPECT_EQ(check_status_employee_session(other()), 0) << "a heartbeat two minutes old no longer counts";

    // The other way round: the other workstation opens a session, ours sees it.
    ASSERT_EQ(update_employee_session(other(), 1), QString());
    // update_employee_session(conn, 1) stamps through the given connection, and ours then sees
    // employee 1 busy. The 0 form frees the employee again.
    EXPECT_EQ(check_status_employee_session(), 1);
    ASSERT_EQ(update_employee_session(other(), 0), QString());
    EXPECT_EQ(check_status_employee_session(), 0);

    // Employee 2 is untouched by either.
    app_state.employee_id = 2;
    EXPECT_EQ(check_status_employee_session(other()), 0);
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// Each step sets the server clock first and then the acting workstation's clock, because
// as_ours/as_other are offsets from server_now_.
TEST_P(SharedDatabase, WorkstationClocksThreeMinutesApartAgreeOnTheServerClock)
{
    // Our workstation logs the waiter in; the other one, three minutes ahead, must not.
    as_ours();
    ASSERT_EQ(create_employee_session(), QString());
    // If the stamp and the check used program clocks, the stamp would read t0-90. At +119 s the
    // other workstation's clock would read t0+209, which is 299 s later, so it would call the
    // waiter free. The expected 1 shows that both sides use server time.
    for (const qint64 later : {0, 60, 119}) {
        server_at(t0 + later);
        as_other();
        EXPECT_EQ(check_status_employee_session(other()), 1) << later << " s later";
    }
    as_ours();
    ASSERT_EQ(kill_employee_session(), QString());
    as_other();
    EXPECT_EQ(check_status_employee_session(other()), 0) << "logged out";

    // Now the other workstation has the waiter and stops (crashed): its last heartbeat must not
    // keep the waiter busy here longer than two minutes of server time.
    const qint64 crash = t0 + 300;
    // The other workstation writes at server time crash. Ours, with its clock 90 s behind the
    // server, must still judge by server time: busy at +119 s, free at +120 s.
    server_at(crash);
    as_other();
    ASSERT_EQ(update_employee_session(other(), 1), QString());
    server_at(crash + 119);
    as_ours();
    EXPECT_EQ(check_status_employee_session(), 1);
    server_at(crash + 120);
    as_ours();
    EXPECT_EQ(check_status_employee_session(), 0) << "free after two minutes of server time";
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// Here interface_code 3 counts as an open interface and 0 as closed. Only an open interface on
// MySQL writes a heartbeat, so after closing, the t0+120 stamp stays.
TEST_P(Sessions, EmployeeHeartbeatWritesOnlyWhileAnInterfaceIsOpen)
{
    SessionHeartbeats beats;
    beats.beat_employee();
    EXPECT_EQ(employee_session(1), stamp(0, 100)) << "no interface open";

    app_state.interface_code = 3;
    set_now(t0 + 120);
    beats.beat_employee();
    EXPECT_EQ(employee_session(1), mysql() ? stamp(1, t0 + 120) : stamp(0, 100));

    app_state.interface_code = 0;
    set_now(t0 + 240);
    beats.beat_employee();
    EXPECT_EQ(employee_session(1), mysql() ? stamp(1, t0 + 120) : stamp(0, 100)) << "closed again";
    EXPECT_EQ(workplace_session(4), stamp(0, 100)) << "the employee heartbeat leaves the workplace alone";
}

// A failed employee heartbeat is emitted once through employee_session_failed for the window to
// show. It carries the same suffix that create_employee_session returns, and no prompt appears.
TEST_P(Sessions, FailedEmployeeHeartbeatIsHandedToTheWindow)
{
    SessionHeartbeats beats;
    QStringList failures;
    QObject::connect(&beats, &SessionHeartbeats::employee_session_failed,
                     [&](const QString& error) { failures << error; });
    app_state.interface_code = 3;
    run("DROP TABLE s_employee");
    beats.beat_employee();
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the main window shows it";
    if (!mysql()) {
        EXPECT_TRUE(failures.isEmpty()) << "nothing is written on SQLite, so nothing can fail";
        return;
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].endsWith(" Создание сессии официанта")) << failures[0].toStdString();
}

// Intervals are in milliseconds: the workplace beats every minute and the employee every two
// minutes.
TEST(SessionHeartbeatTimers, RunAtTheirIntervalsUntilStopped)
{
    SessionHeartbeats beats;
    EXPECT_FALSE(beats.active());
    beats.start();
    EXPECT_TRUE(beats.active());
    EXPECT_EQ(beats.workplace_timer().interval(), 60000);
    EXPECT_EQ(beats.employee_timer().interval(), 120000);
    beats.stop();
    EXPECT_FALSE(beats.workplace_timer().isActive());
    EXPECT_FALSE(beats.employee_timer().isActive());
}

// Each Sessions test runs once per engine, while SharedDatabase runs only on MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, Sessions, ::testing::Values("sqlite", "mysql"), EngineName());
INSTANTIATE_TEST_SUITE_P(Engines, SharedDatabase, ::testing::Values("mysql"), EngineName());
