/*
 * Keeps one temporary workstation at a time in file-scope state. open closes any earlier one,
 * makes a temporary program folder and points app_state at it, connects the main and log
 * databases, and builds the local schema. close drops the per-opening MariaDB database,
 * disconnects and deletes the folder. run_rows is the shared helper the benchmarks fill their
 * tables with, one prepared statement per table.
 */
#include "bench_workstation.h"

#include "core/app_state.h"
#include "data/db_base.h"
#include "schema/local_schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

namespace bench_workstation {
namespace {

// Also serves as the "a workstation is open" flag that close checks first.
std::unique_ptr<QTemporaryDir> dir;
// Stays empty on SQLite; on MariaDB it holds the database that close must drop.
QString mysql_database;

}  // namespace

void close()
{
    if (!dir)
        return;
    TDM_BASE& base = TDM_BASE::instance();
    if (!mysql_database.isEmpty()) {
        QSqlQuery q(base.dbConnect());
        // The drop runs on the still-open connection, so it has to come before disconnectDB.
        q.exec(QStringLiteral("DROP DATABASE ") + mysql_database);
    }
    base.disconnectDB();
    dir.reset();
    mysql_database.clear();
}

bool open(const QString& engine, const QString& name)
{
    // Closing first lets a benchmark call open again without leaving a database or folder behind.
    close();
    TDM_BASE& base = TDM_BASE::instance();
    dir = std::make_unique<QTemporaryDir>();
    app_state.program_dir = dir->path();
    app_state.base_file_name = default_base_file_name;
    if (engine == QLatin1String("mysql")) {
        const QString port = qEnvironmentVariable("QUOREL_TEST_MYSQL_PORT");
        // No port means MariaDB is not available, so the caller skips. dir is already set, so a
        // later close still disconnects and removes the folder.
        if (port.isEmpty())
            return false;
        const QString host = qEnvironmentVariable("QUOREL_TEST_MYSQL_HOST");
        const QString user = qEnvironmentVariable("QUOREL_TEST_MYSQL_USER");
        const QString password = qEnvironmentVariable("QUOREL_TEST_MYSQL_PASSWORD");
        // A name of its own for every opening: the order store makes its indexes once per database
        // name, and the benchmark library may open the workstation more than once.
        static int openings = 0;
        // For example, the second opening of "cash_desk" in process 4321 gives
        // bench_cash_desk_4321_2.
        mysql_database =
            QStringLiteral("bench_%1_%2_%3").arg(name).arg(QCoreApplication::applicationPid()).arg(++openings);
        // The database is created first and then connected to by name.
        if (!base.createBase(mysql_database, user, port, host, password)
            || !base.connectToDB(engine, user, port, host, mysql_database, password))
            return false;
    } else if (!base.connectToDB(engine)) {
        return false;
    }
    QSqlDatabase db = base.dbConnect();
    return base.connectToLogsDb() && schema::create_local_schema(db, engine).isEmpty();
}

bool run_rows(QSqlQuery& q, const QString& sql, int rows, const std::function<QVariantList(int)>& values)
{
    if (!q.prepare(sql))
        return false;
    // Rows are numbered from 1, so rows = 3 calls values(1), values(2) and values(3). Values bind
    // by position, and the loop stops at the first failed exec. Rows already inserted are kept or
    // dropped by the caller's transaction.
    for (int i = 1; i <= rows; ++i) {
        const QVariantList v = values(i);
        for (int c = 0; c < v.size(); ++c)
            q.bindValue(c, v[c]);
        if (!q.exec())
            return false;
    }
    return true;
}

}  // namespace bench_workstation
