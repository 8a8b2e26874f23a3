/*
 * Reads and writes string options by key in c_base. Each function has two overloads: one takes a
 * connection, the other uses the main connection. A read returns the default when the query fails
 * or no row holds the key. A write looks the key up, then updates that row or inserts a new one;
 * failures are only logged, so callers never learn whether the value was stored.
 */
#include "data/db_base.h"

#include "core/program_log.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// The option store: key/value rows of c_base, shared by every workplace on the database.

namespace {

QString error_text(const QSqlError& e) { return e.text().trimmed(); }

}  // namespace

QString get_option(const QString& key, const QString& default_value, const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"));
    q.addBindValue(key);
    if (!q.exec()) {
        add_log(QStringLiteral("Ошибка чтения настройки ") + key + QStringLiteral(": ") + error_text(q.lastError()));
        return default_value;
    }
    return q.next() ? q.value(0).toString() : default_value;
}

QString get_option(const QString& key, const QString& default_value)
{
    // Passing false hands back the main connection as it is, without opening it.
    return get_option(key, default_value, QSqlDatabase::database(db_names::main, false));
}

void set_option(const QString& key, const QString& value, const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id FROM c_base WHERE key_name=?"));
    q.addBindValue(key);
    if (!q.exec()) {
        add_log(error_text(q.lastError()));
        return;
    }
    const bool exists = q.next();
    // Releases the lookup's result set before the write runs on the same connection.
    q.finish();
    QSqlQuery write(db);
    if (exists) {
        write.prepare(QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"));
        write.addBindValue(value);
        write.addBindValue(key);
    } else {
        write.prepare(QStringLiteral("INSERT INTO c_base (key_name,key_value) VALUES (?,?)"));
        write.addBindValue(key);
        write.addBindValue(value);
    }
    if (!write.exec())
        add_log(error_text(write.lastError()));
}

void set_option(const QString& key, const QString& value)
{
    set_option(key, value, QSqlDatabase::database(db_names::main, false));
}

