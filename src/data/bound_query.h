#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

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
