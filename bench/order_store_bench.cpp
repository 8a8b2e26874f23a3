// Saving an order of 20 lines (header, lines, journal, sum check, commit) through the order store, against a
// bare transaction of 21 inserts on the same connection, and the fast-food payment of such an
// order (saved and paid in one transaction: save, payment, checks, commit; no fiscal device,
// certificates or deposit). Each repetition is one save or payment, so the median and p99 rows are
// per-order latencies.
//
// SQLite runs in a temporary program folder with the workstation's settings (WAL, synchronous
// FULL). MariaDB runs when QUOREL_TEST_MYSQL_HOST/PORT/USER/PASSWORD name a server
// (scripts/mariadb start); the benchmark makes and drops a database of its own there.
#include "bench_workstation.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "sales/order_payment.h"
#include "sales/order_store.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int repetitions = 400;

// Opens the engine's database with the tables and an open shift; false when it cannot.
bool open_workstation(const QString& engine)
{
    if (!bench_workstation::open(engine, QStringLiteral("orders")))
        return false;
    app_state.idap = 12;
    app_state.wpid = 3;
    app_state.employee_id = 5;
    app_state.interface_code = 4;
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    // With the indexes the program makes when it starts selling: every save keeps them current.
    if (!ensure_order_indexes(db).isEmpty())
        return false;
    QSqlQuery q(db);
    return exec_bound(q, QStringLiteral("INSERT INTO d_changes (dtopen,employeeid,idautomated_point,closed) VALUES (?,5,12,0)"),
                      {QStringLiteral("2026-12-14 08:00:00")})
        && q.exec(QStringLiteral("CREATE TABLE bare_lines (id integer PRIMARY KEY") +
                  (engine == QLatin1String("mysql") ? QStringLiteral(" AUTO_INCREMENT") : QString()) +
                  QStringLiteral(", dt varchar(20), orderid int, itemid int, note text, price double, sum double, "
                                 "quantity double, salesum double)"));
}

order_table_type twenty_lines()
{
    order_table_type lines;
    for (int i = 0; i < 20; ++i) {
        order_table_struct line;
        line.item_id = 100 + i;
        line.item_name = QStringLiteral("Позиция %1").arg(i);
        line.count = 1 + i % 3;
        line.price = 10.45 + i * 3.1;
        lines << line;
    }
    return lines;
}

// One workstation at a time, kept across the repetitions of the benchmarks of its engine (the
// benchmarks are registered grouped by engine).
QString current_engine;
bool opened = false;

bool use_engine(const QString& engine)
{
    if (current_engine != engine) {
        current_engine = engine;
        opened = open_workstation(engine);
    }
    return opened;
}

void save_order(benchmark::State& state, const QString& engine)
{
    if (!use_engine(engine)) {
        state.SkipWithError("database not available");
        return;
    }
    order_header_struct header;
    header.employee_id = 5;
    header.idap = 12;
    header.wpid = 3;
    order_table_type lines = twenty_lines();
    recalc_order(header, lines);
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    for (auto _ : state) {
        // As the sales window saves: the order, then the cross-check of its sums, then the commit.
        int id = 0;
        if (!begin_transaction() || (id = store.save_to_base(header, lines).id) == 0
            || store.commit_if_sums_agree(id).id == 0) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

void pay_order(benchmark::State& state, const QString& engine)
{
    if (!use_engine(engine)) {
        state.SkipWithError("database not available");
        return;
    }
    order_header_struct header;
    header.employee_id = 5;
    header.idap = 12;
    header.wpid = 3;
    order_table_type lines = twenty_lines();
    recalc_order(header, lines);
    header.payment_id = 1;
    header.sum_from_client = header.total_sum + 100;
    for (auto _ : state) {
        sale_key key;
        if (!pay_new_order(header, lines, key).paid) {
            state.SkipWithError("payment failed");
            break;
        }
    }
}

void bare_transaction(benchmark::State& state, const QString& engine)
{
    if (!use_engine(engine)) {
        state.SkipWithError("database not available");
        return;
    }
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    q.prepare(QStringLiteral("INSERT INTO bare_lines (dt,orderid,itemid,note,price,sum,quantity,salesum) VALUES (?,?,?,?,?,?,?,?)"));
    for (auto _ : state) {
        if (!begin_transaction()) {
            state.SkipWithError("the transaction could not begin");
            return;
        }
        for (int i = 0; i < 21; ++i) {
            const QVariantList values{QStringLiteral("2026-12-14 10:00:00"), 1, 100 + i, QString(), 10.5, 21.0, 2.0, 21.0};
            for (int v = 0; v < values.size(); ++v)
                q.bindValue(v, values.at(v));
            q.exec();
        }
        if (!commit_transaction()) {
            state.SkipWithError("the transaction could not be committed");
            return;
        }
    }
}

double p99(const std::vector<double>& v)
{
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
}

void configure(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(repetitions)->ReportAggregatesOnly(true)->ComputeStatistics("p99", p99)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK_CAPTURE(bare_transaction, sqlite_21_inserts, QStringLiteral("sqlite"))->Apply(configure);
BENCHMARK_CAPTURE(save_order, sqlite_20_lines, QStringLiteral("sqlite"))->Apply(configure);
BENCHMARK_CAPTURE(pay_order, sqlite_20_lines, QStringLiteral("sqlite"))->Apply(configure);
BENCHMARK_CAPTURE(bare_transaction, mariadb_21_inserts, QStringLiteral("mysql"))->Apply(configure);
BENCHMARK_CAPTURE(save_order, mariadb_20_lines, QStringLiteral("mysql"))->Apply(configure);
BENCHMARK_CAPTURE(pay_order, mariadb_20_lines, QStringLiteral("mysql"))->Apply(configure);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench_workstation::close();
    benchmark::Shutdown();
    return 0;
}
