#pragma once

#include <QSqlDatabase>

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
