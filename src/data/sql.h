#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// What every statement of the program needs: binding values, the few differences between the
// engines, and date-time texts in the form the database and the back office expect.

// Prepares, binds and runs one statement. On failure q.lastError() holds the real reason: the
// SQLite driver already fails the prepare when a table is missing, and a later exec would only
// report a parameter count mismatch.
inline bool exec_bound(QSqlQuery& q, const QString& sql, const QVariantList& values = {})
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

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

// Date-time texts as the database and the back office expect them. Every part has at least two
// digits (the year in full); an invalid time gives an empty text.
QString sql_datetime(const QDateTime& t);       // 2026-12-14 07:05:09
QString sql_date(const QDateTime& t);           // 2026-12-14 00:00:00
QString sql_datetime_dots(const QDateTime& t);  // 2026.12.14 07:05:09
QString sql_date_dots(const QDateTime& t);      // 2026.12.14 00:00:00

// Puts escape_char before every control character (1..31), double quote and single quote,
// except where the character before it is a backslash (already escaped).
QString escape_sql_text(const QString& text, QChar escape_char);
