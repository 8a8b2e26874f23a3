// The second page of the move window (show_moving_orders): both orders' captions and their lists
// of dishes grouped by name, item, price and note with the combos' composition, read again after
// every move. Two orders of 200 lines (every tenth a combo of two components) on a shift of 2 000
// orders of 5 lines each, with 20 000 orders of earlier shifts in the same tables. Goal: under
// 100 ms on SQLite.
//
// SQLite runs in a temporary program folder; MariaDB runs when QUOREL_TEST_MYSQL_HOST/PORT/USER/
// PASSWORD name a server (scripts/mariadb start); the benchmark makes and drops a database there.
#include "bench_workstation.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "sales/order_move.h"
#include "sales/order_store.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

constexpr int shift_orders = 2000;
constexpr int earlier_orders = 20000;
constexpr int total_orders = earlier_orders + shift_orders;
constexpr int lines_per_order = 5;
constexpr int big_lines = 200;
constexpr int current_id = total_orders + 1;
constexpr int target_id = total_orders + 2;

using bench_workstation::run_rows;

bool fill(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!db.transaction())
        return false;
    const QString line_sql = QStringLiteral(
        "INSERT INTO t_order (orderid,parentid,itemid,note,printerid,complex,price,sum,quantity,salesum,printed) "
        "VALUES (?,?,?,?,1,?,?,?,?,?,1)");
    bool ok =
        q.exec(QStringLiteral("INSERT INTO d_changes (id,dtopen,dtclosed,closed,idautomated_point) VALUES "
                              "(1,'2026-12-13 08:00:00','2026-12-13 23:00:00',1,1),(2,'2026-12-14 08:00:00',NULL,0,1)"))
        && run_rows(q, QStringLiteral("INSERT INTO s_items (id,name,complex,weight) VALUES (?,?,?,0)"), 300,
                    [](int i) { return QVariantList{i, QStringLiteral("Блюдо %1").arg(i), i % 10 == 0 ? 1 : 0}; })
        && run_rows(q, QStringLiteral("INSERT INTO s_objects (id,name) VALUES (?,?)"), 40,
                    [](int i) { return QVariantList{i, QStringLiteral("Стол %1").arg(i)}; })
        && run_rows(q,
                    QStringLiteral("INSERT INTO d_order (id,changeid,idout,printed,closed,totalsum,employeeid,objectid,"
                                   "idautomated_point) VALUES (?,?,?,0,?,?,1,?,1)"),
                    total_orders + 2,
                    [](int i) {
                        const bool today = i > earlier_orders;
                        return QVariantList{i, today ? 2 : 1, today ? i - earlier_orders : i, today ? 0 : 1, 500.0, i % 41};
                    })
        && run_rows(q, line_sql, total_orders * lines_per_order, [](int i) {
               const int order = (i - 1) / lines_per_order + 1;
               const int item = 1 + i % 299;
               return QVariantList{order, 0, item, QString(), 0, 100.0, 100.0, 1.0, 100.0};
           });
    // The two big orders: a line per dish, a combo's two components right after it.
    for (const int order : {current_id, target_id}) {
        for (int i = 1; ok && i <= big_lines; ++i) {
            const bool combo = i % 10 == 0;
            const int item = i;  // items whose id ends in 0 are combos
            ok = run_rows(q, line_sql, 1, [&](int) {
                return QVariantList{order, 0, item, i % 7 == 0 ? QStringLiteral("без лука") : QString(), combo ? 1 : 0,
                                    12.5 + i, 12.5 + i, 1.5, 12.5 + i};
            });
            const QVariant row = q.lastInsertId();
            if (ok && combo)
                ok = run_rows(q, line_sql, 2, [&](int c) {
                    return QVariantList{order, row, 200 + c, QString(), 0, 0.0, 0.0, 1.0, 0.0};
                });
        }
    }
    return ok && db.commit();
}

bool open_workstation(const QString& engine)
{
    if (!bench_workstation::open(engine, QStringLiteral("moving")))
        return false;
    app_state.idap = 1;
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    return fill(db) && ensure_order_indexes(db).isEmpty();
}

void show_moving_orders_page(benchmark::State& state, const QString& engine)
{
    if (!open_workstation(engine)) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        moving_page page;
        const QString error = load_moving_page(current_id, target_id, page);
        // 200 lines: 180 dishes and 20 combos, as many rows as lines (no two alike).
        if (!error.isEmpty() || page.current_rows.size() != big_lines || page.target_rows.size() != big_lines) {
            state.SkipWithError("the page is not what was stored");
            break;
        }
        benchmark::DoNotOptimize(page);
    }
    bench_workstation::close();
}

}  // namespace

BENCHMARK_CAPTURE(show_moving_orders_page, sqlite, QStringLiteral("sqlite"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(show_moving_orders_page, mariadb, QStringLiteral("mysql"))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
