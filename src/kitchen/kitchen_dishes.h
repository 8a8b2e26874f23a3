#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The dishes of the current shift as the cook screen and the ready-dish screen list them, and the
// cook's moves of a dish through its kitchen stages. No windows here; every value is bound.

// Kitchen stage of an order line (t_order.coocked; NULL reads as new).
enum dish_stage : int {
    stage_new = 0,       // "Новые заказы"
    stage_cooking = 1,   // "Готовятся"
    stage_finished = 2,  // "Завершенные"
    stage_handed = 3,    // "Отданные" / "Полученные"; also "cooked" when stages are off
};
constexpr int any_stage = -1;
// The handed-over stage of the cook screen grows all shift long: it shows only the newest.
constexpr int handed_rows_limit = 30;

struct dish_query {
    qint64 change_id = 0;
    bool closed_orders = false;  // the fast-food mode's paid orders instead of the open ones
    int stage = any_stage;       // any_stage or one of dish_stage
    QList<int> division_ids;     // empty: every kitchen division
    int row_limit = 0;           // 0: every row
};

// One order line as the lists show it.
struct dish_row {
    int order_id = 0;
    int tid = 0;                 // t_order.id, the key of the cook's actions
    int coocked = 0;
    QString order_idout;         // the group text: "СЧЕТ № ...; Сотр: ...; Стол: ..."
    QString emp_name;
    QString object_name;
    QDateTime dt;                // when the line was added
    QString item_name;           // a combo carries its components' names
    int cook_time = 0;           // the norm in minutes, 0 without one
    QString item_note;
    QString div_name;
    double ordered = 0;          // the line's own quantity
    double refused = 0;          // sum of its refusals (negative), 0 without any
    double total = 0;            // what is left to cook
    int elapsed_minutes = 0;     // whole minutes since dt
    int limit_minutes = 0;       // norm minus elapsed, rounded; negative when late
    QString start_time;          // dt as HH:MM

    bool has_refusal() const { return refused != 0; }
    // Column texts: "Зак" and "Отк" stay empty without refusals.
    QString ordered_text() const;
    QString refused_text() const;
    QString total_text() const;
};
using dish_rows = QList<dish_row>;

// "СЧЕТ № 12; Сотр: Петрова; Стол: Стол 4", "Нет" for a missing employee or table.
QString order_group_text(const QString& idout, const QString& emp_name, const QString& object_name);

// The dishes the query asks for, newest line first; elapsed and remaining times are taken from
// now (the program clock), the same way on both engines. Empty text, else the database's error
// (rows are then left as they were).
QString read_dishes(const QSqlDatabase& db, const dish_query& query, const QDateTime& now, dish_rows& rows);

// What became of a stage move.
enum class dish_move { moved, moved_elsewhere, failed };
struct dish_move_result {
    dish_move outcome = dish_move::failed;
    QString error;  // the database's error when failed
};
// Moves the line from the stage the screen showed to a later one. Nothing is written when the line
// is no longer at that stage (another cook screen moved it): a dish never goes back.
dish_move_result move_dish(const QSqlDatabase& db, int tid, int shown_stage, int new_stage);

// A kitchen division as the cook screen's settings page lists it.
struct kitchen_division {
    int id = 0;
    QString name;
    bool ticked = false;
};
// The local setting that holds one division's tick: per cook when personal is set.
QString division_setting_key(int division_id, bool personal, int employee_id);
// Every division by name with its tick from the local settings. Empty text, else the error.
QString read_divisions(const QSqlDatabase& db, bool personal, int employee_id, QList<kitchen_division>& divisions);
// Writes the tick (the id, or "0").
void set_division_ticked(int division_id, bool ticked, bool personal, int employee_id);
// The ids of the ticked divisions.
QList<int> ticked_division_ids(const QList<kitchen_division>& divisions);

// How a dish row is painted; the later rule of each screen wins.
enum class dish_tone {
    plain,
    due,      // cook: 5 minutes or less left; ready-dish: half the norm or less left
    urgent,   // ready-dish: 5 minutes or less left
    late,     // cook: past the norm
    overdue,  // ready-dish: past the norm
    muted,    // cook: no norm, or a stage that is already done
    started,  // ready-dish: the kitchen has taken it
};
dish_tone cook_tone(const dish_row& row, bool stages, int shown_stage);
dish_tone ready_tone(const dish_row& row);
