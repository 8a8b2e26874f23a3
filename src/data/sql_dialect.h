#pragma once

#include <QSqlDatabase>
#include <QString>

// The few places where our statements differ between SQLite and MySQL/MariaDB. Everything else
// is written once: values are bound, times come from the program's clock (not NOW()), new row ids
// come from QSqlQuery::lastInsertId().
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
