#pragma once

#include <QSqlDatabase>
#include <QString>

// The few places where our statements differ between SQLite and MySQL/MariaDB. Everything else
// is written once: values are bound, new row ids come from QSqlQuery::lastInsertId(). Times of
// rows that only this workstation writes come from the program's clock; stamps that workstations
// sharing a MySQL database compare (sessions, the shift) use the server's NOW() and
// UNIX_TIMESTAMP(), which SQLite connections provide on the program's clock.
namespace sql_dialect {

inline bool is_mysql(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QMYSQL"); }

// Appended to a SELECT whose rows must stay locked until the transaction ends, so that another
// workstation on the same server waits instead of reading the same rows. SQLite needs nothing:
// a write transaction already holds the whole file.
inline QString lock_for_update(const QSqlDatabase& db)
{
    return is_mysql(db) ? QStringLiteral(" FOR UPDATE") : QString();
}

}  // namespace sql_dialect
