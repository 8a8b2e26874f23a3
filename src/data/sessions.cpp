/*
 * Keeps the online flag and the last-heartbeat time of this workplace (t_workplace) and of the
 * current employee (s_employee) up to date. It also tells whether the employee is busy elsewhere,
 * by comparing the stored heartbeat with the database clock. Employee rows are written and checked
 * only when app_state names MySQL, and SQLite always reports the employee free. SessionHeartbeats
 * drives the writes: two QTimers, started and stopped together, call the workplace update every
 * minute and the employee update every two minutes on the main connection. The employee update
 * reports its failures through a signal.
 */
#include "data/sessions.h"

#include "core/app_state.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QSqlDatabase main_connection() { return QSqlDatabase::database(db_names::main, false); }

// The database type comes from app_state, not from the connection's driver.
bool on_mysql() { return app_state.base_type == QLatin1String("mysql"); }
bool on_sqlite() { return app_state.base_type == QLatin1String("sqlite"); }

}  // namespace

qint64 whole_minutes_since(qint64 lastaction, qint64 now)
{
    const qint64 seconds = now - lastaction;
    // Rounded down also for a heartbeat from the future (another workstation's clock ahead).
    qint64 minutes = seconds / 60;
    // C++ division truncates toward zero, so a negative remainder is pulled down by one minute.
    // For example, 150 s gives 2, -30 s gives 0 and then -1, and -120 s stays -2.
    if (seconds % 60 != 0 && seconds < 0)
        --minutes;
    return minutes;
}

// ---------------------------------------------------------------------------------------------
// Workplace session

void update_workplace_session(const QSqlDatabase& db, int flag)
{
    QSqlQuery q(db);
    // The result is ignored. app_state.wpid selects the row, and when no row has that id the
    // update changes nothing.
    exec_bound(q, QStringLiteral("UPDATE t_workplace SET isonline=?,lastaction=UNIX_TIMESTAMP() WHERE workplaceid=?"),
               {flag, app_state.wpid});
}

void update_workplace_session(int flag) { update_workplace_session(main_connection(), flag); }
void create_workplace_session() { update_workplace_session(1); }
void kill_workplace_session() { update_workplace_session(0); }

// ---------------------------------------------------------------------------------------------
// Employee session

QString update_employee_session(const QSqlDatabase& db, int flag)
{
    // A workstation with its own SQLite file has nobody to share its employees with.
    if (!on_mysql())
        return {};
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("UPDATE s_employee SET isonline=?,lastaction=UNIX_TIMESTAMP() WHERE id=?"),
                    {flag, app_state.employee_id}))
        return q.lastError().text().trimmed() + QStringLiteral(" Создание сессии официанта");
    return {};
}

QString update_employee_session(int flag) { return update_employee_session(main_connection(), flag); }
QString create_employee_session() { return update_employee_session(1); }
QString kill_employee_session() { return update_employee_session(0); }

int check_status_employee_session(const QSqlDatabase& db)
{
    // SQLite is checked first and is always free; any other type that is not MySQL cannot be
    // judged (-1).
    if (on_sqlite())
        return 0;
    if (!on_mysql())
        return -1;
    // The minutes are counted against the server's clock, the one every heartbeat stamps with.
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT isonline,lastaction,UNIX_TIMESTAMP() FROM s_employee WHERE id=?"),
                    {app_state.employee_id})) {
        add_log(QStringLiteral("Ошибка проверки сессии сотрудника: ") + q.lastError().text().trimmed());
        return -1;
    }
    if (!q.next())
        return 0;  // no such employee: nobody works under that id anywhere
    if (q.value(0).isNull() || q.value(0).toInt() != 1)
        return 0;
    const QVariant lastaction = q.value(1);
    // Example: a heartbeat 100 s before the server's now gives 1 minute, so the employee is busy.
    // One 120 s before gives 2 minutes, so the employee is free. One 30 s in the future gives -1,
    // so the employee is busy.
    const qint64 minutes = lastaction.isNull() ? 1 : whole_minutes_since(lastaction.toLongLong(), q.value(2).toLongLong());
    return minutes < employee_busy_minutes ? 1 : 0;
}

int check_status_employee_session() { return check_status_employee_session(main_connection()); }

// ---------------------------------------------------------------------------------------------
// Heartbeats

SessionHeartbeats::SessionHeartbeats(QObject* parent) : QObject(parent)
{
    // Only the intervals are set here: each timer's first timeout comes one interval after
    // start().
    tmr_update_w_session_.setInterval(workplace_interval_ms);
    tmr_upd_emp_.setInterval(employee_interval_ms);
    connect(&tmr_update_w_session_, &QTimer::timeout, this, &SessionHeartbeats::beat_workplace);
    connect(&tmr_upd_emp_, &QTimer::timeout, this, &SessionHeartbeats::beat_employee);
}

void SessionHeartbeats::start()
{
    tmr_update_w_session_.start();
    tmr_upd_emp_.start();
}

void SessionHeartbeats::stop()
{
    tmr_update_w_session_.stop();
    tmr_upd_emp_.stop();
}

void SessionHeartbeats::beat_workplace() { update_workplace_session(1); }

void SessionHeartbeats::beat_employee()
{
    // While no interface is open, no employee heartbeat is written.
    if (is(app_state.interface_code, InterfaceCode::none))
        return;
    if (const QString error = update_employee_session(1); !error.isEmpty())
        emit employee_session_failed(error);
}
