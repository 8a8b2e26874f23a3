#include "sales/menu.h"

#include "core/clock.h"
#include "core/search_text.h"
#include "schema/local_schema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <cstdio>

// A catalogue of 100 000 items on a local SQLite file, as a large shop would have: names built
// from Russian and Kazakh words, every item with stock, some on the stop list, a lunch price in
// force. The sales window opens on the top level, which here holds all items (the worst case).
namespace {

constexpr int item_count = 100000;

const char* const first_words[] = {"Шашлык", "Лагман", "Плов", "Манты", "Қымыз", "Шұбат", "Бауырсақ", "Самса",
                                   "Салат", "Борщ", "Кофе", "Чай", "Сок", "Пирог", "Торт", "Хлеб"};
const char* const second_words[] = {"домашний", "острый", "большой", "малый", "қазақша", "фирменный", "с сыром",
                                    "по-узбекски", "из баранины", "куриный", "овощной", "сладкий"};

struct Catalogue {
    QTemporaryDir dir;
    menu_context ctx;
};

void exec_all(QSqlDatabase& db, const QString& sql, const QList<QVariantList>& rows)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariantList& r : rows) {
        for (int i = 0; i < r.size(); ++i)
            q.bindValue(i, r[i]);
        q.exec();
    }
}

Catalogue& catalogue()
{
    static Catalogue* c = [] {
        auto* cat = new Catalogue;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("menu_bench"));
        db.setDatabaseName(cat->dir.filePath(QStringLiteral("bench.db")));
        db.open();
        schema::create_local_schema(db, QStringLiteral("sqlite"));
        db.transaction();
        QList<QVariantList> items;
        QList<QVariantList> remains;
        QList<QVariantList> stops;
        for (int id = 1; id <= item_count; ++id) {
            const QString name = QStringLiteral("%1 %2 №%3")
                                     .arg(QString::fromUtf8(first_words[id % 16]), QString::fromUtf8(second_words[id % 12]))
                                     .arg(id);
            items << QVariantList{id, name, search_upper(name), 100 + id % 5000, QString::number(id)};
            remains << QVariantList{id, id % 50, 1};
            if (id % 997 == 0)
                stops << QVariantList{id, id};
        }
        exec_all(db, QStringLiteral("INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,i_useInMenu,mark_deleted,idout)"
                                    " VALUES (?,0,0,?,?,?,1,0,?)"), [&] {
            QList<QVariantList> r;
            for (const QVariantList& i : items)
                r << QVariantList{i[0], i[1], i[2], i[3], i[4]};
            return r;
        }());
        exec_all(db, QStringLiteral("INSERT INTO temp_remains (item_id,quantity,warehouseid) VALUES (?,?,?)"), remains);
        exec_all(db, QStringLiteral("INSERT INTO d_stop_list (id,menu_item_id) VALUES (?,?)"), stops);
        QList<QVariantList> typed;
        for (int id = 1000; id < item_count; id += 1000)
            typed << QVariantList{id, id, 50 + id % 100};
        exec_all(db, QStringLiteral("INSERT INTO r_prices_types (id,itemid,pricetypeid,price,dt) VALUES (?,?,1,?,'2026-01-01 00:00:00')"),
                 typed);
        QSqlQuery q(db);
        q.exec(QStringLiteral("INSERT INTO s_time_price (id,name,datebegin,dateend,timestart,timeend,one,two,three,four,five,six,seven)"
                              " VALUES (1,'Обед','2026-01-01 00:00:00','2026-12-31 23:59:59','00:00:00','23:59:59',1,1,1,1,1,1,1)"));
        q.exec(QStringLiteral("INSERT INTO t_time_price_ap (id,timepriceid,idautomatedpoint) VALUES (1,1,7)"));
        q.exec(QStringLiteral("INSERT INTO t_time_price_items (id,timepriceid,itemid,price) VALUES (1,1,5,90)"));
        db.commit();
        cat->ctx.db = db;
        cat->ctx.base_type = QStringLiteral("sqlite");
        cat->ctx.idap = 7;
        cat->ctx.warehouseid = 1;
        ensure_menu_indexes(cat->ctx);
        set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(13, 0)));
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

// The first keystroke after the database changed (an order saved, a synchronisation): the names
// of the menu are read again before the search.
void BM_search_first_keystroke(benchmark::State& state)
{
    const menu_context& ctx = catalogue().ctx;
    menu_store_type rows;
    QSqlQuery touch(ctx.db);
    for (auto _ : state) {
        state.PauseTiming();
        touch.exec(QStringLiteral("UPDATE s_prices_types SET name='x' WHERE id=0"));
        touch.exec(QStringLiteral("INSERT INTO s_prices_types (name) VALUES ('x')"));
        state.ResumeTiming();
        menu_sql(ctx, rows, 0, QStringLiteral("ш"));
    }
    state.counters["last_rows"] = rows.size();
}
BENCHMARK(BM_search_first_keystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
