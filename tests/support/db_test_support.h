#pragma once

#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>

namespace db_test {

// Runs one statement; the error text (empty on success).
QString exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// First column of the first row; invalid when there is no row or the statement failed.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
qint64 count(const QSqlDatabase& db, const QString& table);

// What the synchronisation does with downloaded rows: runs the statements on a connection and
// thread of its own, commits, and announces the tables (reference_data.h), whose listeners run
// on that thread. The first error text, empty on success.
struct statement {
    QString sql;
    QVariantList values;
};
QString synchronise(const QSqlDatabase& db, const QList<statement>& statements, const QStringList& tables);

// Statements on the test MariaDB server outside any database (CREATE/DROP DATABASE).
QString mysql_admin_exec(const test_env::MysqlServer& server, const QString& sql);
// A database as the program creates it (UTF-8 text).
QString create_mysql_database(const test_env::MysqlServer& server, const QString& name);
bool mysql_database_exists(const test_env::MysqlServer& server, const QString& name);

// Program log lines that start with the given text (without their "N) " numbers).
QStringList log_lines_starting(const QString& prefix);

// Makes a file that SQLite refuses: "not a database" (garbage header) or "malformed" (valid
// header, first page destroyed).
enum class Damage { garbage_header, malformed_first_page };
void write_damaged_sqlite(const QString& path, Damage how);
// Damages an existing SQLite file (closed, its log checkpointed) the way a bad disk sector does:
// the last page of its table list is overwritten. Opening the file then fails as "malformed",
// while the tables described on earlier pages can still be read by a tolerant reader. The table
// list must span several pages (dozens of tables).
void destroy_last_schema_page(const QString& path);
QByteArray file_bytes(const QString& path);

// Sets the time the database's NOW() and UNIX_TIMESTAMP() give on this connection: the program
// clock on SQLite (fixed), the session's timestamp on MySQL (the server's own clock cannot move).
// Empty on success, else the error.
QString set_database_time(const QSqlDatabase& db, const QDateTime& t);

}  // namespace db_test

// A fresh program folder and the main database opened on one engine ("sqlite" or "mysql"),
// with c_base and the logs database, as after start-up. MariaDB tests get a database of their
// own, dropped at the end.
class EngineTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    void TearDown() override;

    QString engine() const { return QString::fromLatin1(GetParam()); }
    bool mysql() const { return engine() == QLatin1String("mysql"); }
    QSqlDatabase db() const;
    // Dialect-specific auto-increment key for test tables.
    QString id_column() const;

    test_env::ProgramDir dir_;
    ScriptedPrompts prompts_;
    std::optional<test_env::MysqlServer> server_;
    QString database_;
};

// EngineTest whose main database holds every local table of the shared schema definition, empty.
class LocalSchemaTest : public EngineTest {
protected:
    void SetUp() override;
};

// Readable test names: EngineTest/sqlite, EngineTest/mysql.
struct EngineName {
    std::string operator()(const ::testing::TestParamInfo<const char*>& info) const { return info.param; }
};

// Resets what the database code keeps, for a test or a case of a table that connects afresh: no
// connection, no local settings, an empty program log, the real clock, and no database file, type
// or account chosen in app_state.
void reset_db_state();
