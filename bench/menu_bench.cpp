#include "sales/menu.h"

#include "large_catalogue.h"

#include "core/clock.h"
#include "core/search_text.h"
#include "data/reference_data.h"
#include "sales/menu_levels.h"
#include "sales/menu_search.h"
#include "schema/local_schema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

// The catalogue of bench/large_catalogue.h on a local SQLite file.
namespace {

struct Catalogue {
    QTemporaryDir dir;
    menu_context ctx;
};

Catalogue& catalogue()
{
    static Catalogue* c = [] {
        auto* cat = new Catalogue;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("menu_bench"));
        db.setDatabaseName(cat->dir.filePath(QStringLiteral("bench.db")));
        db.open();
        schema::create_local_schema(db, QStringLiteral("sqlite"));
        if (!large_catalogue::fill(db))
            std::fprintf(stderr, "catalogue not filled\n");
        cat->ctx.db = db;
        cat->ctx.base_type = QStringLiteral("sqlite");
        cat->ctx.idap = large_catalogue::point_id;
        cat->ctx.warehouseid = large_catalogue::warehouse_id;
        ensure_menu_indexes(cat->ctx);
        set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(13, 0)));
        // Searches walk the names kept in memory, read once off this thread.
        prepare_menu_search(cat->ctx);
        wait_for_menu_search();
        return cat;
    }();
    return *c;
}

// The sales window opens: the top level with prices, stop list and stock.
void BM_build_top_level(benchmark::State& state)
{
    const menu_context& ctx = catalogue().ctx;
    menu_store_type rows;
    for (auto _ : state) {
        menu_sql(ctx, rows, 0);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = rows.size();
}
BENCHMARK(BM_build_top_level)->Unit(benchmark::kMillisecond);

// The same with the order's price type applied, as the sales window draws it (the type prices a
// hundred items).
void BM_build_top_level_with_price_type(benchmark::State& state)
{
    const menu_context& ctx = catalogue().ctx;
    menu_store_type rows;
    for (auto _ : state) {
        menu_sql(ctx, rows, 0);
        apply_price_type_to_menu(ctx, rows, 1);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_build_top_level_with_price_type)->Unit(benchmark::kMillisecond);

// The sales window opens again with the goods unchanged: the kept top level, with the moment's
// prices, stop list and stock put on.
void BM_kept_top_level(benchmark::State& state)
{
    const menu_context& ctx = catalogue().ctx;
    menu_store_type rows;
    for (auto _ : state) {
        menu_level(ctx, rows, 0);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = rows.size();
}
BENCHMARK(BM_kept_top_level)->Unit(benchmark::kMillisecond);

// Search as you type: one search per keystroke of each word.
void BM_search_keystroke(benchmark::State& state, const char* word)
{
    const menu_context& ctx = catalogue().ctx;
    const QString typed = QString::fromUtf8(word);
    menu_store_type rows;
    int keystrokes = 0;
    for (auto _ : state) {
        for (int n = 1; n <= typed.size(); ++n) {
            menu_sql(ctx, rows, 0, typed.left(n));
            ++keystrokes;
        }
    }
    state.SetItemsProcessed(keystrokes);
    state.counters["ms_per_keystroke"] =
        benchmark::Counter(keystrokes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["last_rows"] = rows.size();
}
// A common word (the 60 rows are found early), a Kazakh one, and one that matches nothing (every
// name is read).
BENCHMARK_CAPTURE(BM_search_keystroke, common, "шашлык")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_search_keystroke, kazakh, "қымыз қазақша")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_search_keystroke, no_match, "пицца")->Unit(benchmark::kMillisecond);

// What a synchronisation does to the goods: one item renamed on the synchronisation's own
// connection and thread, committed, announced. The names are read again there, before the run
// ends.
void synchronise_a_rename(int serial)
{
    std::thread sync([serial] {
        const QString name = QStringLiteral("menu_bench_sync");
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(QStringLiteral("menu_bench"), name);
            db.open();
            QSqlQuery q(db);
            const QString renamed = QStringLiteral("Шашлык переименованный %1").arg(serial);
            q.prepare(QStringLiteral("UPDATE s_items SET name=?,search_item_name=? WHERE id=?"));
            q.addBindValue(renamed);
            q.addBindValue(search_upper(renamed));
            q.addBindValue(1 + serial % large_catalogue::item_count);
            q.exec();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        reference_data_changed(QStringLiteral("s_items"));
    });
    sync.join();
}

// The first keystroke after the database changed: after a synchronisation brought goods, and
// after an order was saved (no goods changed).
void BM_search_first_keystroke_after_sync(benchmark::State& state)
{
    const menu_context& ctx = catalogue().ctx;
    menu_store_type rows;
    int serial = 0;
    bool from_copy = true;
    for (auto _ : state) {
        state.PauseTiming();
        synchronise_a_rename(++serial);
        from_copy = from_copy && menu_search_current(ctx);
        state.ResumeTiming();
        menu_sql(ctx, rows, 0, QStringLiteral("ш"));
    }
    state.counters["last_rows"] = rows.size();
    state.counters["from_copy"] = from_copy ? 1 : 0;
}
BENCHMARK(BM_search_first_keystroke_after_sync)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ReportAggregatesOnly(true)->UseRealTime();

void BM_search_first_keystroke_after_order(benchmark::State& state)
{
    const menu_context& ctx = catalogue().ctx;
    menu_store_type rows;
    QSqlQuery touch(ctx.db);
    for (auto _ : state) {
        state.PauseTiming();
        touch.exec(QStringLiteral("INSERT INTO d_order (idout,changeid,totalsum) VALUES (1,1,100)"));
        state.ResumeTiming();
        menu_sql(ctx, rows, 0, QStringLiteral("ш"));
    }
    state.counters["last_rows"] = rows.size();
}
BENCHMARK(BM_search_first_keystroke_after_order)->Unit(benchmark::kMillisecond);

// A keystroke while no copy of the names is current (the moments between a synchronisation's
// commit and the end of its reading): the database is asked directly.
void BM_search_keystroke_from_database(benchmark::State& state, const char* word)
{
    const menu_context& ctx = catalogue().ctx;
    const QString typed = QString::fromUtf8(word);
    for (auto _ : state) {
        // The positions the name query of menu_sql finds without the copy.
        QSqlQuery q(ctx.db);
        q.prepare(QStringLiteral("SELECT si.id FROM s_items AS si WHERE si.i_useInMenu=1 AND si.mark_deleted=0 AND "
                                 "(instr(si.search_item_name,?)>0 OR instr(upper(si.articul),?)>0) "
                                 "ORDER BY si.isgroup DESC,si.name LIMIT 60"));
        q.addBindValue(search_upper(typed));
        q.addBindValue(search_upper(typed));
        q.exec();
        int n = 0;
        while (q.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK_CAPTURE(BM_search_keystroke_from_database, common, "ш")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_search_keystroke_from_database, no_match, "пицца")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
