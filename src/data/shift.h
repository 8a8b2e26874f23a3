#pragma once

#include <QSqlDatabase>

// Id of the current shift of this trading point (its row of d_changes with the highest id);
// 0 when there is none.
qint64 get_change_id();
qint64 get_change_id(const QSqlDatabase& db);
