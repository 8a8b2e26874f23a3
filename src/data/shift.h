#pragma once

#include <QSqlDatabase>
#include <QString>

// Id of the current shift of this trading point (its row of d_changes with the highest id);
// 0 when there is none.
qint64 get_change_id();
qint64 get_change_id(const QSqlDatabase& db);

// Back-office id of the current shift; 0 when there is no shift or it was not uploaded yet.
qint64 get_change_idlink();
qint64 get_change_idlink(const QSqlDatabase& db);

// "closed" of the current shift: 0 open, 1 closed, and 1 when there is no shift at all.
// -1 when the shift could not be read (the caller asks to try again).
int get_change_status();
int get_change_status(const QSqlDatabase& db);

// What opening or closing the shift came to. changed: a shift row was written (the caller, the
// cash desk, refreshes itself). error: what the cashier is to be told, with help for the help pane
// of the message box; empty when there is nothing to tell.
struct ShiftChange {
    bool changed = false;
    QString error;
    QString help;
};

// Opens a new shift of this trading point for the logged-in employee when the current one is
// closed (or there is none). An unreadable shift asks the cashier to try again; an open shift is
// left alone.
ShiftChange open_change();

// Closes the current shift when it is open. Orders of the shift that have no employee keep it
// open: their numbers are listed so that the cashier can set one. Closing clears idlink so the
// closed shift is uploaded again, and frees every table of the hall map. changed when the shift
// was closed (also when the tables could not be freed afterwards, which error then tells); the
// total report is printed by the caller.
ShiftChange close_change();
