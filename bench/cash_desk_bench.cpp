// The cash desk over a shift of 2 000 orders (a busy day), with 20 000 orders of earlier shifts in
// the same tables: opening the window (its first list) and each 15-second refresh of the list,
// which runs on the window thread while the cashier works. Goal: under 100 ms on SQLite and under
// 150 ms on MariaDB.
//
// SQLite runs in a temporary program folder; MariaDB runs when QUOREL_TEST_MYSQL_HOST/PORT/USER/
// PASSWORD name a server (scripts/mariadb start); the benchmark makes and drops a database there.
#include "bench_workstation.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "sales/order_store.h"
#include "sales_ui/cash_window.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

constexpr int shift_orders = 2000;
constexpr int earlier_orders = 20000;
constexpr int point_id = 1;

using bench_workstation::run_rows;

// Earlier shifts (1) and the current one (2); every fifth order of the day is paid with a split.
bool fill(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!db.transaction())
        return false;
    const int total = earlier_orders + shift_orders;
    const bool ok =
        q.exec(QStringLiteral("INSERT INTO d_changes (id,dtopen,dtclosed,closed,idautomated_point) VALUES "
                              "(1,'2026-12-13 08:00:00','2026-12-13 23:00:00',1,1),(2,'2026-12-14 08:00:00',NULL,0,1)"))
        && q.exec(QStringLiteral("INSERT INTO s_types_of_payment (id,name) VALUES (1,'Наличные'),(2,'Банковская карта')"))
        && run_rows(q, QStringLiteral("INSERT INTO s_employee (id,name,isuser,mark_deleted) VALUES (?,?,1,0)"), 20,
                    [](int i) { return QVariantList{i, QStringLiteral("Сотрудник %1").arg(i)}; })
        && run_rows(q, QStringLiteral("INSERT INTO s_objects (id,name) VALUES (?,?)"), 40,
                    [](int i) { return QVariantList{i, QStringLiteral("Стол %1").arg(i)}; })
        && run_rows(q, QStringLiteral("INSERT INTO s_clients (id,name) VALUES (?,?)"), 500,
                    [](int i) { return QVariantList{i, QStringLiteral("Клиент %1").arg(i)}; })
        && run_rows(q,
                    QStringLiteral("INSERT INTO d_order (id,changeid,idout,printed,closed,totalsum,paymentid,employeeid,"
                                   "objectid,clientid,idautomated_point) VALUES (?,?,?,?,?,?,?,?,?,?,1)"),
                    total,
                    [](int i) {
                        const bool today = i > earlier_orders;
                        const int n = today ? i - earlier_orders : i;
                        const int closed = n % 3 == 0 ? 0 : 1;
                        const int payment = closed && n % 5 != 0 ? 1 + n % 2 : 0;
                        return QVariantList{i, today ? 2 : 1, n, closed || n % 2, closed, 100.0 + n % 900, payment,
                                            n % 21, n % 41, n % 501};
                    })
        && run_rows(q, QStringLiteral("INSERT INTO t_order_price_type (id,orderid,pricetypeid,sum) VALUES (?,?,?,?)"),
                    2 * total / 5, [](int i) { return QVariantList{i, 5 * ((i + 1) / 2), 1 + i % 2, 50.0}; });
    return ok && db.commit();
}

// Opens the engine's database with the local tables and the orders; false when it cannot.
bool open_workstation(const QString& engine)
{
    if (!bench_workstation::open(engine, QStringLiteral("cash_desk")))
        return false;
    app_state.idap = point_id;
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    return fill(db) && ensure_order_indexes(db).isEmpty() && get_change_status() == 0;
}

// The window is made and shown with its unpaid list, as the cashier's entry does.
void open_desk(benchmark::State& state, const QString& engine)
{
    if (!open_workstation(engine)) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        TFM_CASH desk;
        desk.resize(1024, 768);
        desk.show();
        QApplication::processEvents();
        if (desk.orders().rowCount() != shift_orders / 3)
            state.SkipWithError("the unpaid list is not what was stored");
        state.PauseTiming();
        desk.hide();
        state.ResumeTiming();
    }
    bench_workstation::close();
}

// The timer's refresh with every order of the day listed ("Все") and one selected.
void refresh_all(benchmark::State& state, const QString& engine)
{
    if (!open_workstation(engine)) {
        state.SkipWithError("no database");
        return;
    }
    TFM_CASH desk;
    desk.resize(1024, 768);
    desk.show();
    QApplication::processEvents();
    desk.show_orders(cash_filter::all);
    if (desk.orders().rowCount() != shift_orders) {
        state.SkipWithError("the list is not what was stored");
        return;
    }
    for (auto _ : state) {
        desk.refresh_orders();
        benchmark::DoNotOptimize(desk.orders().rowCount());
    }
    bench_workstation::close();
}

}  // namespace

BENCHMARK_CAPTURE(open_desk, sqlite, QStringLiteral("sqlite"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(open_desk, mariadb, QStringLiteral("mysql"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(refresh_all, sqlite, QStringLiteral("sqlite"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(refresh_all, mariadb, QStringLiteral("mysql"))->Unit(benchmark::kMillisecond)->UseRealTime();
