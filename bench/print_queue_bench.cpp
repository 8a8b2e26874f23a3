// One pass of the print server over an empty queue (what it does every two seconds while nothing
// is asked for): the configuration copy and the queue read on its own open connection. Goal: well
// under 2 ms, so the idle print server costs the workstation nothing noticeable.
//
// SQLite runs in a temporary program folder; MariaDB runs when QUOREL_TEST_MYSQL_HOST/PORT/USER/
// PASSWORD name a server (scripts/mariadb start); the benchmark makes and drops a database there.
#include "bench_workstation.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/workplace_config.h"
#include "print/print_queue.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

void empty_pass(benchmark::State& state, const QString& engine)
{
    if (!bench_workstation::open(engine, QStringLiteral("print_queue"))) {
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
    bench_workstation::close();
    benchmark::Shutdown();
    return 0;
}
