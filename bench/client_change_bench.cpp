// Binding a client to an open order of 200 unsaved lines on a SQLite file with a menu of 5 000
// goods: every binding changes the order's price type (all lines re-priced) and brings a per-item
// discount scheme (every line's percentages read from t_discount_items), then the journals are
// written. Two clients of two wholesale price types take turns, so each repetition is one
// client change as the cashier waits for it.
#include "bench_workstation.h"
#include "core/app_state.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "sales/deferred_orders.h"
#include "sales/menu.h"
#include "sales_ui/sales_order.h"
#include "schema/local_schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

constexpr int menu_items = 5000;
constexpr int order_lines = 200;
constexpr int point_id = 1;
constexpr int cash_client = 41;
// The two clients alternate in the loop, so every binding moves the order to the other price type.
constexpr int clients[] = {42, 43};  // price types 3 and 4, scheme 1 by item

// The cashier agrees to re-price the lines; nothing else is asked.
class AgreeingPrompts final : public Prompts {
public:
    // Answers yes only to the "dlg" mode, so the re-pricing question is accepted and every other
    // message gets false.
    bool show_message(const QString&, const QString& mode, bool, int, int) override { return mode == QLatin1String("dlg"); }
    // Returns the offered text unchanged, as if the cashier confirmed it.
    QString ask_keyboard_input(const QString& initial, bool, const QString&, bool) override { return initial; }
    QString ask_virtual_keyboard(bool) override { return {}; }
    void show_info(const QString&) override {}
    void hide_info() override {}
    void show_hint_popup(const QStringList&) override {}
};

using bench_workstation::run_rows;

bool fill(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!db.transaction())
        return false;
    // Inserts 5 000 menu items with two price-type rows each and per-item discounts for the even
    // items. It also adds the three clients, links 42 to type 3 and 43 to type 4, and sets up
    // discount scheme 1 with its client and point rows.
    const bool ok =
        run_rows(q, QStringLiteral("INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,i_useInMenu,mark_deleted)"
                                  " VALUES (?,?,0,?,?,?,1,0)"),
                menu_items,
                [](int id) {
                    const QString name = QStringLiteral("Позиция %1").arg(id);
                    // The price cycles through 100..999; item 5000 gets 100 + 500 = 600.
                    return QVariantList{id, 0, name, name.toUpper(), 100 + id % 900};
                })
        && run_rows(q, QStringLiteral("INSERT INTO r_prices_types (id,itemid,pricetypeid,price,dt) VALUES (?,?,?,?,'2024-01-01 00:00:00')"),
                   2 * menu_items,
                   [](int i) {
                       // Rows 1..5000 hold type 3 and rows 5001..10000 hold type 4 for the same
                       // items. Row 5001 gives item 1, type 4, price 91.
                       const int item = (i - 1) % menu_items + 1;
                       return QVariantList{i, item, i <= menu_items ? 3 : 4, 90 + item % 800};
                   })
        && run_rows(q, QStringLiteral("INSERT INTO t_discount_items (id,discountid,itemid,servicepercent,discountpercent) VALUES (?,1,?,0,?)"),
                   menu_items / 2, [](int i) { return QVariantList{i, 2 * i, i % 30}; })
        && q.exec(QStringLiteral("INSERT INTO s_clients (id,name,parentid,isgroup,mark_deleted) VALUES "
                                 "(41,'Наличный расчёт',0,0,0),(42,'Опт 1',0,0,0),(43,'Опт 2',0,0,0)"))
        && q.exec(QStringLiteral("INSERT INTO s_prices_types_link (id,clientid,pricetypeid) VALUES (1,42,3),(2,43,4)"))
        && q.exec(QStringLiteral("INSERT INTO s_discount (id,name,usePositionDiscount,usediscountsincafe) VALUES (1,'По позициям',1,1)"))
        && q.exec(QStringLiteral("INSERT INTO t_discount_clients (id,discountid,clientid) VALUES (1,1,-1)"))
        && q.exec(QStringLiteral("INSERT INTO t_discount_ap (id,discountid,apid) VALUES (1,1,%1)").arg(point_id));
    // Any failed insert rolls the whole fill back, so the order is never built on partial data.
    return ok ? db.commit() : (db.rollback(), false);
}

// order stays null when any setup step fails, and the benchmark checks that instead of a return
// code.
struct Bench {
    QTemporaryDir dir;
    AgreeingPrompts prompts;
    MemoryDeferredOrders deferred;
    SalesOrder* order = nullptr;
};

// The globals and prompts are set before the database is connected. Each failed step returns the
// Bench with no order.
Bench* make_bench()
{
    auto* b = new Bench;
    app_state.program_dir = b->dir.path();
    app_state.base_file_name = QStringLiteral("clients.db");
    app_state.idap = point_id;
    app_state.wpid = 1;
    app_state.employee_id = 1;
    app_state.employee_name = QStringLiteral("Кассир");
    app_state.interface_code = 3;
    workplace_config.no_menu = true;
    workplace_config.cash_client_id = cash_client;
    workplace_config.service_percent = 5;
    set_prompts(&b->prompts);
    TDM_BASE& base = TDM_BASE::instance();
    if (!base.connectToDB(QStringLiteral("sqlite")) || !base.connectToLogsDb())
        return b;
    QSqlDatabase db = base.dbConnect();
    // The order needs an open shift, so open_change must report that it opened one.
    if (!schema::create_local_schema(db, QStringLiteral("sqlite")).isEmpty() || !fill(db) || !open_change().changed)
        return b;
    b->order = new SalesOrder(b->deferred);
    b->order->nil_header_body();
    order_table_type lines;
    for (int i = 0; i < order_lines; ++i) {
        order_table_struct line;
        // The lines spread over the menu: items 1, 26, 51 … 4976, with counts cycling 1, 2, 3.
        line.item_id = 1 + i * (menu_items / order_lines);
        line.item_name = QStringLiteral("Позиция %1").arg(line.item_id);
        line.count = 1 + i % 3;
        // Every line starts at 100, so each price-type change re-prices all 200 lines.
        line.price = 100;
        lines << line;
    }
    b->order->append_unsaved_lines(lines);
    return b;
}

void get_client_with_price_type_change(benchmark::State& state)
{
    // Built once, so all five repetitions share the database and the order. The order keeps its
    // last client between iterations.
    static Bench* b = make_bench();
    if (!b->order) {
        state.SkipWithError("database not prepared");
        return;
    }
    int turn = 0;
    for (auto _ : state) {
        // The first iteration binds 42, then 43, then 42 again.
        const int client = clients[turn++ % 2];
        // A true result alone is not enough; the header must also name the requested client.
        if (!b->order->get_client(client, {}) || b->order->order_header().client_id != client) {
            state.SkipWithError("client not bound");
            break;
        }
    }
    // The counters come from the order as the last binding left it.
    state.counters["lines"] = double(b->order->order_table().size());
    state.counters["discount_sum"] = b->order->order_header().discount_sum;
}

}  // namespace

BENCHMARK(get_client_with_price_type_change)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
