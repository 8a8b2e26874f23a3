// One item added to an order of 500 lines through the sales window: the line, the recalculation,
// the header and the grid redrawn on an offscreen screen. The goal is one frame (16 ms).
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "sales_ui/sales_order.h"
#include "sales_ui/sales_window.h"
#include "schema/local_schema.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
        app_state.idap = 1;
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

}  // namespace
