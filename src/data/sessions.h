#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

// Sessions: which workplaces and which employees are working right now, so that workstations
// sharing one MySQL database see each other and one employee cannot work in two places at once.
//
// Workplace session: isonline (1 online, 0 offline) and lastaction (Unix seconds) of this
// workplace's row of t_workplace. Employee session (MySQL only): the same two columns of the
// employee's row of s_employee. "Now" is the database's UNIX_TIMESTAMP(): on a shared MySQL
// server its one clock, so workstations whose own clocks differ still agree on who is busy; on
// SQLite the program clock (db_base registers the function).

// Marks this workplace (app_state.wpid) online (flag 1) or offline (flag 0) and stamps lastaction.
// Errors are ignored: a missed heartbeat only makes the workplace look idle for a while.
void update_workplace_session(int flag);
void update_workplace_session(const QSqlDatabase& db, int flag);
void create_workplace_session();  // update_workplace_session(1)
void kill_workplace_session();    // update_workplace_session(0)

// Marks the current employee (app_state.employee_id) online or offline on a MySQL database;
// does nothing on SQLite. A failure returns the database's text + " Создание сессии официанта"
// for the window to show; empty on success.
[[nodiscard]] QString update_employee_session(int flag);
[[nodiscard]] QString update_employee_session(const QSqlDatabase& db, int flag);
[[nodiscard]] QString create_employee_session();  // update_employee_session(1)
[[nodiscard]] QString kill_employee_session();    // update_employee_session(0)

// Whether the current employee works at another workstation: 1 busy, 0 free, -1 when it cannot
// be told (an unknown database type, or the session could not be read), which callers treat as
// busy. SQLite is always 0: a workstation with its own file cannot collide with itself. On MySQL
// the employee is busy when isonline is 1 and the last heartbeat is less than two whole minutes
// old (a heartbeat never written counts as one minute old).
int check_status_employee_session();
int check_status_employee_session(const QSqlDatabase& db);

// Whole minutes from a heartbeat (Unix seconds) to now (Unix seconds), rounded down; the busy
// check counts an employee busy below employee_busy_minutes.
qint64 whole_minutes_since(qint64 lastaction, qint64 now);
inline constexpr qint64 employee_busy_minutes = 2;

// The two session heartbeats. The main window starts them after the workplace login and stops
// them at exit. Both run on the window thread on the main connection.
class SessionHeartbeats : public QObject {
    Q_OBJECT
public:
    static constexpr int workplace_interval_ms = 60000;
    static constexpr int employee_interval_ms = 120000;

    explicit SessionHeartbeats(QObject* parent = nullptr);

    void start();
    void stop();
    bool active() const { return tmr_update_w_session_.isActive() && tmr_upd_emp_.isActive(); }

    // Timer slots, public so that the window (and tests) can run a heartbeat at once.
    // Workplace: marks this workplace online again.
    void beat_workplace();
    // Employee: marks the current employee online again while an interface is open
    // (app_state.interface_code above 0); a failure is reported by employee_session_failed.
    void beat_employee();

    const QTimer& workplace_timer() const { return tmr_update_w_session_; }
    const QTimer& employee_timer() const { return tmr_upd_emp_; }

signals:
    // The employee heartbeat failed: the text for the window to show.
    void employee_session_failed(const QString& error);

private:
    QTimer tmr_update_w_session_;
    QTimer tmr_upd_emp_;
};
