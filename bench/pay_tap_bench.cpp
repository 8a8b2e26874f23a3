// The fast-food cashier's wait after the last tap of a sale: from "Оплата" in the payment window
// to the next empty order on the sales window, with a 20-line order paid in cash (the order saved
// and paid in one transaction, the window redrawn), printing and the fiscal device off, on SQLite.
// The goal is under 100 ms.
#include "core/app_state.h"
#include "core/clock.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "sales_ui/pay_form.h"
#include "sales_ui/sales_order.h"
#include "sales_ui/sales_window.h"
#include "schema/local_schema.h"

#include "large_catalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int order_lines = 20;
constexpr int cash_type = 1;

struct Bench {
    QTemporaryDir dir;
    MemoryDeferredOrders deferred;
    TFM_SALES* window = nullptr;
    order_table_type lines;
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
        QSqlQuery q(db);
        q.exec(QStringLiteral("INSERT INTO s_types_of_payment (id,name) VALUES (1,'Наличные')"));
        set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(13, 0)));
        app_state.idap = large_catalogue::point_id;
        app_state.wpid = 1;
        app_state.employee_id = 1;
        app_state.interface_code = 4;
        workplace_config.cash_id = cash_type;
        open_change();

        s->window = new TFM_SALES(s->deferred);
        s->window->resize(1920, 1080);
        s->window->init_form();
        s->window->show_btns();
        s->window->show();
        menu_struct row;
        for (int i = 0; i < order_lines; ++i) {
            row.pos_id = row.item_id = 1 + i;
            row.name = QStringLiteral("Позиция %1").arg(i + 1);
            row.price = 150.5 + i;
            s->window->order().add_to_order_table(row, {}, {}, 0, 0, row.price, 1 + i % 3);
        }
        s->lines = s->window->order().order_table();
        QApplication::processEvents();
        return s;
    }();
    return *b;
}

double p99(const std::vector<double>& v)
{
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
}

void tap_pay_to_next_order(benchmark::State& state)
{
    Bench& b = bench();
    SalesOrder& order = b.window->order();
    for (auto _ : state) {
        order.nil_header_body();
        order.append_unsaved_lines(b.lines);
        QApplication::processEvents();
        QElapsedTimer clock;
        // The payment window is modal: the amount is typed and "Оплата" tapped inside its loop.
        QTimer::singleShot(0, [&clock] {
            auto* form = qobject_cast<TFM_PAY_FORM*>(QApplication::activeModalWidget());
            if (!form)
                return;
            form->findChild<QLineEdit*>(QStringLiteral("edt_result"))->setText(QStringLiteral("100000"));
            clock.start();
            form->findChild<QPushButton*>(QStringLiteral("btn_pay"))->click();
        });
        b.window->btn_payClick();
        QApplication::processEvents();  // the new order painted
        const double ms = clock.isValid() ? double(clock.nsecsElapsed()) / 1e6 : 0;
        if (!order.order_table().isEmpty() || order.order_header().id != 0)
            state.SkipWithError("the order was not paid");
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["lines"] = order_lines;
}
BENCHMARK(tap_pay_to_next_order)->Iterations(1)->Repetitions(40)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", p99)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
