// The cook screen's refresh (every 30 seconds, on the window thread) with 500 open dishes in 100
// orders of the shift, some refused and some combos, over 20 000 lines of earlier shifts: the
// list read and the grouped list rebuilt. Goal: under 50 ms on SQLite and on MariaDB.
//
// SQLite runs in a temporary program folder; MariaDB runs when QUOREL_TEST_MYSQL_HOST/PORT/USER/
// PASSWORD name a server (scripts/mariadb start); the benchmark makes and drops a database there.
#include "bench_workstation.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "kitchen/cook_window.h"
#include "sales/order_store.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int shift_orders = 100;
constexpr int dishes_per_order = 5;
constexpr int earlier_orders = 4000;  // five lines each: 20 000 lines
constexpr int point_id = 1;

using bench_workstation::run_rows;

// Earlier shifts (1) and the current one (2). In the shift every order has five kitchen dishes of
// four divisions; every tenth dish has a refusal line, every twentieth is a combo of two parts.
bool fill(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!db.transaction())
        return false;
    const int orders = earlier_orders + shift_orders;
    const int lines = orders * dishes_per_order;
    const bool ok =
        q.exec(QStringLiteral("INSERT INTO d_changes (id,dtopen,dtclosed,closed,idautomated_point) VALUES "
                              "(1,'2026-12-13 08:00:00','2026-12-13 23:00:00',1,1),(2,'2026-12-14 08:00:00',NULL,0,1)"))
        && run_rows(q, QStringLiteral("INSERT INTO s_employee (id,name,isuser,mark_deleted) VALUES (?,?,1,0)"), 20,
                    [](int i) { return QVariantList{i, QStringLiteral("Официант %1").arg(i)}; })
        && run_rows(q, QStringLiteral("INSERT INTO s_objects (id,name) VALUES (?,?)"), 40,
                    [](int i) { return QVariantList{i, QStringLiteral("Стол %1").arg(i)}; })
        && run_rows(q, QStringLiteral("INSERT INTO s_subdivision (id,name) VALUES (?,?)"), 4,
                    [](int i) { return QVariantList{i, QStringLiteral("Цех %1").arg(i)}; })
        && run_rows(q, QStringLiteral("INSERT INTO s_items (id,name,cook_time,complex) VALUES (?,?,?,?)"), 200,
                    [](int i) { return QVariantList{i, QStringLiteral("Блюдо %1").arg(i), i % 4 * 10, i % 20 == 0}; })
        && run_rows(q,
                    QStringLiteral("INSERT INTO d_order (id,changeid,idout,closed,employeeid,objectid,creationdt) "
                                   "VALUES (?,?,?,0,?,?,'2026-12-14 11:00:00')"),
                    orders,
                    [](int i) {
                        const bool today = i > earlier_orders;
                        return QVariantList{i, today ? 2 : 1, today ? i - earlier_orders : i, i % 21, i % 41};
                    })
        && run_rows(q,
                    QStringLiteral("INSERT INTO t_order (id,orderid,itemid,quantity,printerid,coocked,dt,parentid,"
                                   "price,sum) VALUES (?,?,?,3,?,0,?,0,1,3)"),
                    lines,
                    [](int i) {
                        return QVariantList{i, (i - 1) / dishes_per_order + 1, i % 200 + 1, i % 4 + 1,
                                            QStringLiteral("2026-12-14 11:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))};
                    })
        && run_rows(q,
                    QStringLiteral("INSERT INTO t_order (orderid,itemid,quantity,printerid,coocked,dt,parentid) "
                                   "VALUES (?,?,?,?,?,'2026-12-14 11:30:00',?)"),
                    shift_orders * dishes_per_order / 10, [](int i) {
                        const int line = earlier_orders * dishes_per_order + 10 * i;  // a line of the shift
                        const int order = (line - 1) / dishes_per_order + 1;
                        return i % 2 ? QVariantList{order, line % 200 + 1, -1, line % 4 + 1, -line, 0}
                                     : QVariantList{order, 7, 1, line % 4 + 1, 0, line};
                    });
    return ok && db.commit();
}

bool open_workstation(const QString& engine)
{
    if (!bench_workstation::open(engine, QStringLiteral("cook")))
        return false;
    app_state.idap = point_id;
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    return fill(db) && ensure_order_indexes(db).isEmpty() && get_change_id() == 2;
}

int dish_count(QTreeWidget* grid)
{
    int n = 0;
    for (int g = 0; g < grid->topLevelItemCount(); ++g)
        n += grid->topLevelItem(g)->childCount();
    return n;
}

// The timer's refresh of the new dishes, every division shown, one order selected.
void refresh(benchmark::State& state, const QString& engine)
{
    if (!open_workstation(engine)) {
        state.SkipWithError("no database");
        return;
    }
    {
        TFM_COOK cook;
        cook.resize(1920, 1080);
        cook.show();
        QApplication::processEvents();
        if (dish_count(cook.grid()) != shift_orders * dishes_per_order
            || cook.grid()->topLevelItemCount() != shift_orders) {
            state.SkipWithError("the list is not what was stored");
        } else {
            cook.grid()->setCurrentItem(cook.grid()->topLevelItem(40)->child(0));
            for (auto _ : state) {
                cook.show_list();
                benchmark::DoNotOptimize(cook.grid()->topLevelItemCount());
            }
        }
    }
    bench_workstation::close();
}

// The list's query alone, without the window.
void read_list(benchmark::State& state, const QString& engine)
{
    if (!open_workstation(engine)) {
        state.SkipWithError("no database");
        return;
    }
    dish_query query;
    query.change_id = get_change_id();
    query.stage = stage_new;
    const QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0));
    for (auto _ : state) {
        dish_rows rows;
        if (!read_dishes(TDM_BASE::instance().dbConnect(), query, now, rows).isEmpty()
            || rows.size() != shift_orders * dishes_per_order)
            state.SkipWithError("the list is not what was stored");
        benchmark::DoNotOptimize(rows.size());
    }
    bench_workstation::close();
}

}  // namespace

BENCHMARK_CAPTURE(read_list, sqlite, QStringLiteral("sqlite"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(read_list, mariadb, QStringLiteral("mysql"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(refresh, sqlite, QStringLiteral("sqlite"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(refresh, mariadb, QStringLiteral("mysql"))->Unit(benchmark::kMillisecond)->UseRealTime();
