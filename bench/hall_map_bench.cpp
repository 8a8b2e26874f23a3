// Redrawing the hall map (after every tap and every return from the sales window) with a hall of
// 200 tables and 400 open orders of 20 waiters: the map's queries and the buttons recaptioned and
// recoloured in place. Goal: under 16 ms.
//
// SQLite runs in a temporary program folder; MariaDB runs when QUOREL_TEST_MYSQL_HOST/PORT/USER/
// PASSWORD name a server (scripts/mariadb start); the benchmark makes and drops a database there.
#include "bench_workstation.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "hall/hall_map_window.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

constexpr int tables = 200;
constexpr int open_orders = 400;
constexpr int waiters = 20;
constexpr int point_id = 1;

using bench_workstation::run_rows;

// The shift (1) with 400 open orders of 20 waiters, two on every table of one hall of 200
// tables placed twenty to a row; the logged-in waiter holds every twentieth order.
bool fill(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!db.transaction())
        return false;
    const bool ok =
        q.exec(QStringLiteral("INSERT INTO d_changes (id,dtopen,closed,idautomated_point) VALUES "
                              "(1,'2026-12-14 08:00:00',0,1)"))
        && q.exec(QStringLiteral("INSERT INTO s_location (id,name) VALUES (1,'Зал')"))
        && run_rows(q, QStringLiteral("INSERT INTO s_employee (id,name,isuser,mark_deleted) VALUES (?,?,1,0)"), waiters,
                    [](int i) { return QVariantList{i, QStringLiteral("Официант %1").arg(i)}; })
        && run_rows(q, QStringLiteral("INSERT INTO s_objects (id,name,locationid) VALUES (?,?,1)"), tables,
                    [](int i) { return QVariantList{i, QStringLiteral("Стол %1").arg(i)}; })
        && run_rows(q,
                    QStringLiteral("INSERT INTO t_object_design (name,objectid,x,y,status,object_h,object_w,"
                                   "object_shape) VALUES (?,?,?,?,0,100,100,0)"),
                    tables,
                    [](int i) {
                        return QVariantList{QStringLiteral("Стол %1").arg(i), i, 10 + 110 * ((i - 1) % 20),
                                            10 + 110 * ((i - 1) / 20)};
                    })
        && run_rows(q,
                    QStringLiteral("INSERT INTO d_order (id,changeid,idout,closed,employeeid,objectid,creationdt) "
                                   "VALUES (?,1,?,0,?,?,'2026-12-14 11:00:00')"),
                    open_orders, [](int i) { return QVariantList{i, i, i % waiters + 1, (i - 1) % tables + 1}; })
        && run_rows(q, QStringLiteral("INSERT INTO t_object_design_link (orderid,objectid) VALUES (?,?)"), open_orders,
                    [](int i) { return QVariantList{i, (i - 1) % tables + 1}; });
    return ok && db.commit();
}

bool open_workstation(const QString& engine)
{
    if (!bench_workstation::open(engine, QStringLiteral("hall")))
        return false;
    app_state.idap = point_id;
    app_state.employee_id = 1;
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    return fill(db) && get_change_id() == 1;
}

// A redraw of the map as after a tap: the hall's tables and orders read, every button kept and
// recaptioned.
void redraw(benchmark::State& state, const QString& engine)
{
    if (!open_workstation(engine)) {
        state.SkipWithError("no database");
        return;
    }
    {
        TFM_OBJECT_DESIGN map(QStringLiteral("of"), 0, 0);
        map.resize(1920, 1080);
        map.show();
        QApplication::processEvents();
        if (map.objects().size() != tables || !map.get_object_by_tag(tables)
            || map.get_object_by_tag(20)->text() != QStringLiteral("Стол 20\n(№ 20,220)\n")) {
            state.SkipWithError("the map is not what was stored");
        } else {
            for (auto _ : state) {
                map.show_restaruant_map();
                benchmark::DoNotOptimize(map.objects().size());
            }
        }
    }
    bench_workstation::close();
}

// The map's two queries alone, without the window.
void read_map(benchmark::State& state, const QString& engine)
{
    if (!open_workstation(engine)) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        placed_objects rows;
        if (!read_hall_map({false, 0, 1, app_state.employee_id}, rows).isEmpty() || rows.size() != tables)
            state.SkipWithError("the map is not what was stored");
        benchmark::DoNotOptimize(rows.size());
    }
    bench_workstation::close();
}

}  // namespace

BENCHMARK_CAPTURE(read_map, sqlite, QStringLiteral("sqlite"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(read_map, mariadb, QStringLiteral("mysql"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(redraw, sqlite, QStringLiteral("sqlite"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(redraw, mariadb, QStringLiteral("mysql"))->Unit(benchmark::kMillisecond)->UseRealTime();
