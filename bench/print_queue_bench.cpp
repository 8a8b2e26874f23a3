// One pass of the print server over an empty queue (what it does every two seconds while nothing
// is asked for): the configuration copy and the queue read on its own open connection. Goal: well
// under 2 ms, so the idle print server costs the workstation nothing noticeable.
//
// SQLite runs in a temporary program folder; MariaDB runs when QUOREL_TEST_MYSQL_HOST/PORT/USER/
// PASSWORD name a server (scripts/mariadb start); the benchmark makes and drops a database there.
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/workplace_config.h"
#include "print/print_queue.h"
#include "schema/local_schema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Workstation {
    std::unique_ptr<QTemporaryDir> dir;
    QString mysql_database;
};

Workstation current;

void close_workstation()
{
    if (!current.dir)
        return;
    TDM_BASE& base = TDM_BASE::instance();
    if (!current.mysql_database.isEmpty()) {
        QSqlQuery q(base.dbConnect());
        q.exec(QStringLiteral("DROP DATABASE ") + current.mysql_database);
    }
    base.disconnectDB();
    current = Workstation{};
}

// Opens the engine's database with the local tables; false when it cannot.
bool open_workstation(const QString& engine)
{
    close_workstation();
    TDM_BASE& base = TDM_BASE::instance();
    current.dir = std::make_unique<QTemporaryDir>();
    app_state.program_dir = current.dir->path();
    app_state.base_file_name = default_base_file_name;
    if (engine == QLatin1String("mysql")) {
        const QString port = qEnvironmentVariable("QUOREL_TEST_MYSQL_PORT");
        if (port.isEmpty())
            return false;
        const QString host = qEnvironmentVariable("QUOREL_TEST_MYSQL_HOST");
        const QString user = qEnvironmentVariable("QUOREL_TEST_MYSQL_USER");
        const QString password = qEnvironmentVariable("QUOREL_TEST_MYSQL_PASSWORD");
        current.mysql_database = QStringLiteral("bench_print_queue_%1").arg(QCoreApplication::applicationPid());
        if (!base.createBase(current.mysql_database, user, port, host, password)
            || !base.connectToDB(engine, user, port, host, current.mysql_database, password))
            return false;
    } else if (!base.connectToDB(engine)) {
        return false;
    }
    QSqlDatabase db = base.dbConnect();
    return base.connectToLogsDb() && schema::create_local_schema(db, engine).isEmpty();
}

void empty_pass(benchmark::State& state, const QString& engine)
{
    if (!open_workstation(engine)) {
        state.SkipWithError("no database");
        return;
    }
    TPrintThread printer(print_queue::direct_documents(), [](const QString&) {}, workplace_config);
    if (!printer.run_once().connection_error.isEmpty()) {  // opens the connection, as the thread's first pass does
        state.SkipWithError("the print connection does not open");
        return;
    }
    for (auto _ : state) {
        const print_queue::PassReport pass = printer.run_once();
        if (pass.rows_read != 0 || !pass.connection_error.isEmpty())
            state.SkipWithError("the pass did not read an empty queue");
        benchmark::DoNotOptimize(pass.deletes);
    }
}

}  // namespace

BENCHMARK_CAPTURE(empty_pass, sqlite, QStringLiteral("sqlite"))->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(empty_pass, mariadb, QStringLiteral("mysql"))->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    close_workstation();
    benchmark::Shutdown();
    return 0;
}
