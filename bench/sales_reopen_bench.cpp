// Reopening a saved order of 200 lines (repeated rows that show merged, a few combos) in the sales
// window: the header and lines read back from a SQLite file that also holds a month of other
// orders, the order model loaded and the grid painted on an offscreen screen; then the same through
// the window's own init_form_show. The window is built once, outside the timed loop. Each repetition is one reopening, so the median and p99 rows are
// per-reopening latencies.
//
// Every case runs twice: on the database as the back office ships it (no indexes on the order
// tables) and with the indexes the program makes when it starts selling (ensure_order_indexes).
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "data/sql.h"
#include "sales/order_reader.h"
#include "sales/order_store.h"
#include "sales_ui/sales_order.h"
#include "sales_ui/sales_window.h"
#include "schema/local_schema.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int repetitions = 60;
constexpr int other_orders = 10000;   // about a month of a busy cafe
constexpr int other_lines = 10;       // per other order
constexpr int items = 300;
const QString plain_file = QStringLiteral("plain.db");
const QString indexed_file = QStringLiteral("indexed.db");

QString sql_time(int minute)
{
    return QStringLiteral("2026-11-%1 %2:%3:00")
        .arg(1 + minute / 1440 % 28, 2, 10, QLatin1Char('0'))
        .arg(minute / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// Items with names (the reader joins them), a few combos among them, and units.
bool add_catalogue(QSqlQuery& q)
{
    if (!q.prepare(QStringLiteral("INSERT INTO s_items (id,name,price,complex,i_useInMenu) VALUES (?,?,?,?,1)")))
        return false;
    for (int i = 1; i <= items; ++i) {
        q.addBindValue(i);
        q.addBindValue(QStringLiteral("Позиция меню номер %1").arg(i));
        q.addBindValue(50.0 + i);
        q.addBindValue(i % 30 == 0 ? 1 : 0);
        if (!q.exec())
            return false;
    }
    return q.exec(QStringLiteral("INSERT INTO s_units_of_measurement (id,name) VALUES (1,'шт'),(2,'кг'),(3,'л')"));
}

// Other orders of earlier shifts written straight into the tables: only their volume matters.
bool add_other_orders(QSqlQuery& header, QSqlQuery& line, int first, int count)
{
    for (int o = first; o < first + count; ++o) {
        const double total = other_lines * 100.0;
        header.addBindValue(o % 500 + 1);
        header.addBindValue(sql_time(o * 4));
        header.addBindValue(1000 + o / 500);  // an earlier shift
        header.addBindValue(total);
        if (!header.exec())
            return false;
        const QVariant order_id = header.lastInsertId();
        for (int l = 0; l < other_lines; ++l) {
            line.addBindValue(sql_time(o * 4));
            line.addBindValue(order_id);
            line.addBindValue(1 + (o * 7 + l) % items);
            line.addBindValue(100.0);
            if (!line.exec())
                return false;
        }
    }
    return true;
}

// The order to reopen: 200 rows as the order store writes them. Every fifth row repeats an earlier
// item, price, note and unit (the reader shows them as one line), every twentieth is a combo of
// three components.
int save_order_of_200_rows()
{
    order_header_struct header;
    header.employee_id = app_state.employee_id;
    header.idap = app_state.idap;
    header.wpid = app_state.wpid;
    header.guest_count = 4;
    header.discount_percent = 5;
    order_table_type lines;
    for (int i = 0; i < 200; ++i) {
        const int source = i % 5 == 4 ? i - 3 : i;
        order_table_struct line;
        line.item_id = 1 + source % items;
        line.pos_id = line.item_id;
        line.item_name = QStringLiteral("Позиция меню номер %1").arg(line.item_id);
        line.count = 1 + source % 3;
        line.price = 50.0 + line.item_id;
        line.measure_id = 1 + source % 3;
        line.note = source % 7 == 0 ? QStringLiteral("без льда") : QString();
        if (i % 20 == 10) {
            line.complex = 1;
            for (int c = 0; c < 3; ++c) {
                complex_array component;
                component.item_id = 1 + (line.item_id + 1 + c) % items;
                component.count = 1;
                component.price = line.price / 3;
                line.complex_array << component;
            }
        }
        lines << line;
    }
    recalc_order(header, lines);
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    if (!begin_transaction())
        return 0;
    const int id = store.save_to_base(header, lines).id;
    if (id == 0 || !commit_transaction())
        return 0;
    return id;
}

// Builds the plain file (the order to reopen among the others) and copies it as the one that
// gets the indexes. The id of the order to reopen, 0 on failure.
int build_databases(const QString& folder)
{
    TDM_BASE& base = TDM_BASE::instance();
    app_state.base_file_name = plain_file;
    if (!base.connectToDB(QStringLiteral("sqlite")) || !base.connectToLogsDb())
        return 0;
    QSqlDatabase db = base.dbConnect();
    if (!schema::create_local_schema(db, QStringLiteral("sqlite")).isEmpty() || !open_change().changed)
        return 0;
    QSqlQuery catalogue(db);
    QSqlQuery header(db);
    QSqlQuery line(db);
    db.transaction();
    const bool filled = add_catalogue(catalogue)
        && header.prepare(QStringLiteral("INSERT INTO d_order (idout,creationdt,changeid,totalsum,closed,printed,"
                                         "employeeid,idautomated_point) VALUES (?,?,?,?,1,1,1,1)"))
        && line.prepare(QStringLiteral("INSERT INTO t_order (dt,orderid,parentid,itemid,price,sum,quantity,salesum,"
                                       "printed) VALUES (?,?,0,?,?,100,1,100,1)"))
        && add_other_orders(header, line, 0, other_orders / 2);
    if (!filled || !db.commit())
        return 0;
    const int id = save_order_of_200_rows();
    db.transaction();
    if (id == 0 || !add_other_orders(header, line, other_orders / 2, other_orders / 2) || !db.commit())
        return 0;
    base.disconnectDB();
    return QFile::copy(folder + QLatin1Char('/') + plain_file, folder + QLatin1Char('/') + indexed_file) ? id : 0;
}

// Indexes on the order tables other than the automatic ones (primary keys).
QStringList order_table_indexes(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name IN "
                          "('d_order','t_order','d_order_temp','t_order_temp')"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

struct Bench {
    QTemporaryDir dir;
    MemoryDeferredOrders deferred;
    TFM_SALES* window = nullptr;
    int order_id = 0;
    QString file;
};

Bench* make_bench()
{
    auto* b = new Bench;
    app_state.program_dir = b->dir.path();
    app_state.idap = 1;
    app_state.wpid = 1;
    app_state.employee_id = 1;
    app_state.employee_name = QStringLiteral("Кассир");
    app_state.interface_code = 3;
    b->order_id = build_databases(b->dir.path());
    return b;
}

Bench& bench()
{
    static Bench* b = make_bench();
    return *b;
}

// Opens the file with or without the order indexes; the window is built on first use.
bool use_database(bool indexed)
{
    Bench& b = bench();
    if (b.order_id == 0)
        return false;
    const QString file = indexed ? indexed_file : plain_file;
    if (b.file != file) {
        TDM_BASE& base = TDM_BASE::instance();
        base.disconnectDB();
        app_state.base_file_name = file;
        if (!base.connectToDB(QStringLiteral("sqlite")) || !base.connectToLogsDb())
            return false;
        b.file = file;
        QSqlDatabase db = base.dbConnect();
        // The program makes them on this connection at once (the menu asks for them); the plain
        // file stands for a database read before they existed, so they go again and, being
        // remembered as made for this connection, are not made in the timed loop.
        if (!ensure_order_indexes(db).isEmpty())
            return false;
        if (!indexed) {
            QSqlQuery q(db);
            for (const QString& name : order_table_indexes(db))
                if (!is_plain_identifier(name) || !q.exec(QStringLiteral("DROP INDEX ") + name))
                    return false;
        }
    }
    if (!b.window) {
        b.window = new TFM_SALES(b.deferred);
        b.window->resize(1920, 1080);
        b.window->init_form();
        b.window->show();
        QApplication::processEvents();
    }
    return order_table_indexes(TDM_BASE::instance().dbConnect()).isEmpty() != indexed;
}

void report(benchmark::State& state, int shown_lines)
{
    state.counters["order_indexes"] = double(order_table_indexes(TDM_BASE::instance().dbConnect()).size());
    state.counters["lines_shown"] = double(shown_lines);
}

// The reader alone: header and lines from the database.
void read_order(benchmark::State& state)
{
    if (!use_database(state.range(0) == 1)) {
        state.SkipWithError("database not available");
        return;
    }
    const int id = bench().order_id;
    int shown = 0;
    for (auto _ : state) {
        order_header_struct header;
        order_header_texts texts;
        order_table_type lines;
        if (!load_order_header(id, header, OrderTables::saved, &texts).found
            || !load_order_lines(id, {}, OrderTables::saved, lines).isEmpty()) {
            state.SkipWithError("order not read");
            break;
        }
        shown = int(lines.size());
    }
    report(state, shown);
}

// The reader, the order model (recalculation) and the window's grid painted.
void reopen_in_grid(benchmark::State& state)
{
    if (!use_database(state.range(0) == 1)) {
        state.SkipWithError("database not available");
        return;
    }
    Bench& b = bench();
    SalesOrder& order = b.window->order();
    for (auto _ : state) {
        state.PauseTiming();
        order.nil_header_body();
        QApplication::processEvents();
        state.ResumeTiming();
        order_header_struct header;
        order_header_texts texts;
        order_table_type lines;
        if (!load_order_header(b.order_id, header, OrderTables::saved, &texts).found
            || !load_order_lines(b.order_id, {}, OrderTables::saved, lines).isEmpty()) {
            state.SkipWithError("order not read");
            break;
        }
        order.load_order(header, lines);
        QApplication::processEvents();  // the grid and the header repaint
    }
    report(state, int(order.order_table().size()));
}

// The whole reopening as other screens start it: init_form_show in the waiter's mode (journal
// line, header, menu level, lines, order model, captions, buttons), then the window painted.
void reopen_in_window(benchmark::State& state)
{
    if (!use_database(state.range(0) == 1)) {
        state.SkipWithError("database not available");
        return;
    }
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.window->order().nil_header_body();
        QApplication::processEvents();
        state.ResumeTiming();
        if (!b.window->init_form_show(b.order_id, sales_mode_show)) {
            state.SkipWithError("order not shown");
            break;
        }
        QApplication::processEvents();
    }
    report(state, int(b.window->order().order_table().size()));
}

double p99(const std::vector<double>& v)
{
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
}

void configure(benchmark::internal::Benchmark* b)
{
    b->ArgName("indexes")->Arg(0)->Arg(1)->Iterations(1)->Repetitions(repetitions)->ReportAggregatesOnly(true)
        ->ComputeStatistics("p99", p99)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(read_order)->Apply(configure);
BENCHMARK(reopen_in_grid)->Apply(configure);
BENCHMARK(reopen_in_window)->Apply(configure);
