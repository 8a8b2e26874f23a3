// One item added to an order of 500 lines through the sales window: the line, the recalculation,
// the header and the grid redrawn on an offscreen screen. The goal is one frame (16 ms).
//
// Opening the sales window as waiters and the cash desk do for every order they look at, with the
// 100 000 items of bench/large_catalogue.h at the top level of the menu: the window built, its
// menu shown, painted at 1920×1080 and closed. Each repetition is one opening (median and p99 per
// opening). The goal is under 100 ms while the goods are unchanged, and after a synchronisation
// brought some.
#include "core/app_state.h"
#include "core/clock.h"
#include "core/search_text.h"
#include "data/db_base.h"
#include "data/reference_data.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "sales_ui/sales_order.h"
#include "sales_ui/sales_window.h"
#include "schema/local_schema.h"

#include "large_catalogue.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

namespace {

constexpr int order_lines = 500;

struct Bench {
    QTemporaryDir dir;
    MemoryDeferredOrders deferred;
    TFM_SALES* window = nullptr;
    order_header_struct header;
    order_table_type lines;
    menu_struct row;
};

Bench& bench()
{
    static Bench* b = [] {
        auto* s = new Bench;
        app_state.program_dir = s->dir.path();
        app_state.base_file_name = QStringLiteral("bench.db");
        TDM_BASE::instance().connectToDB(QStringLiteral("sqlite"));
        QSqlDatabase db = TDM_BASE::instance().dbConnect();
        schema::create_local_schema(db, QStringLiteral("sqlite"));
        large_catalogue::fill(db);
        set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(13, 0)));
        app_state.idap = large_catalogue::point_id;
        workplace_config.warehouseid = large_catalogue::warehouse_id;  // stock read with the menu
        app_state.wpid = 1;
        app_state.employee_id = 1;
        app_state.interface_code = 4;
        open_change();

        s->window = new TFM_SALES(s->deferred);
        s->window->resize(1920, 1080);
        s->window->init_form();
        s->window->show();
        s->row.pos_id = s->row.item_id = 7;
        s->row.name = QStringLiteral("Капучино большой с корицей");
        s->row.price = 150.5;
        SalesOrder& order = s->window->order();
        for (int i = 0; i < order_lines; ++i)
            order.add_to_order_table(s->row, {}, {}, 0, 0, s->row.price, 1 + i % 3);
        s->header = order.order_header();
        s->lines = order.order_table();
        QApplication::processEvents();
        return s;
    }();
    return *b;
}

void bench_add_to_order_of_500(benchmark::State& state)
{
    Bench& b = bench();
    SalesOrder& order = b.window->order();
    for (auto _ : state) {
        state.PauseTiming();
        order.load_order(b.header, b.lines);
        QApplication::processEvents();
        state.ResumeTiming();
        order.add_to_order_table(b.row, {}, {}, 0, 0, b.row.price, 2);
        QApplication::processEvents();  // the grid and the header repaint
        benchmark::DoNotOptimize(order.order_header().total_sum);
    }
    state.counters["lines"] = double(order.order_table().size());
}
BENCHMARK(bench_add_to_order_of_500)->Unit(benchmark::kMillisecond);

// What open_sales_window does for a new order, up to the window on screen, then its closing.
void open_and_close_window(DeferredOrderStore& deferred)
{
    TFM_SALES window(deferred);
    window.set_tag(sales_mode_new);
    window.set_on_request(sales_mode_new);
    window.order().nil_header_body();
    window.resize(1920, 1080);
    window.init_form(true, false);
    window.show_btns();
    window.show();
    QApplication::processEvents();  // laid out, the menu's buttons made and painted
    window.close();
}

// A synchronisation that renamed one item and changed its price: written on its own connection
// and thread, committed, announced (what is kept is read again there).
void synchronise_goods(int serial)
{
    std::thread sync([serial] {
        const QString name = QStringLiteral("sales_window_bench_sync");
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(db_names::main, name);
            db.open();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE s_items SET name=?,search_item_name=?,price=? WHERE id=?"));
            const QString renamed = QStringLiteral("Плов переименованный %1").arg(serial);
            q.addBindValue(renamed);
            q.addBindValue(search_upper(renamed));
            q.addBindValue(200 + serial);
            q.addBindValue(1 + serial % large_catalogue::item_count);
            q.exec();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        reference_data_changed(QStringLiteral("s_items"));
    });
    sync.join();
}

double p99(const std::vector<double>& v)
{
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
}

void open_window_of_100000_items(benchmark::State& state)
{
    Bench& b = bench();
    const bool after_sync = state.range(0) == 1;
    static int serial = 0;
    for (auto _ : state) {
        if (after_sync) {
            state.PauseTiming();
            synchronise_goods(++serial);
            state.ResumeTiming();
        }
        open_and_close_window(b.deferred);
    }
    state.counters["items"] = large_catalogue::item_count;
}
BENCHMARK(open_window_of_100000_items)->ArgName("after_sync")->Arg(0)->Arg(1)->Iterations(1)->Repetitions(30)
    ->ReportAggregatesOnly(true)->ComputeStatistics("p99", p99)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
