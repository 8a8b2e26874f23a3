// Opening the combo window for a combo of 6 groups of 40 choices each: the groups and choices read
// from the database, the window built with the first group's 40 choice buttons and the defaults
// picked, shown and painted at 1024×768, then closed. Each repetition is one opening. The goal is
// under 50 ms.
#include "core/app_state.h"
#include "data/db_base.h"
#include "sales_ui/combo_window.h"
#include "schema/local_schema.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int combo_item = 1;
constexpr int groups = 6;
// 6 × 40 gives 240 choice items.
constexpr int choices_per_group = 40;

// None of the results are checked, so a failed insert only shows up as a smaller window.
void fill(QSqlDatabase& db)
{
    QSqlQuery q(db);
    db.transaction();
    q.exec(QStringLiteral("INSERT INTO s_items (id,name,price,complex,i_useInMenu) VALUES (1,'Большой сет',0,1,1)"));
    q.prepare(QStringLiteral("INSERT INTO s_items (id,name,price,i_useInMenu) VALUES (?,?,?,1)"));
    // Choice items get ids 100..339, each priced at its own id.
    for (int i = 0; i < groups * choices_per_group; ++i) {
        q.addBindValue(100 + i);
        q.addBindValue(QStringLiteral("Блюдо номер %1 с длинным названием").arg(i));
        q.addBindValue(100 + i);
        q.exec();
    }
    QSqlQuery g(db);
    g.prepare(QStringLiteral("INSERT INTO s_combo_groups (id,itemid,name,price,mincount,maxcount,defaultitem) VALUES (?,?,?,?,?,?,?)"));
    QSqlQuery c(db);
    c.prepare(QStringLiteral("INSERT INTO s_combo_items (id,idcombogroup,itemid,price,printer) VALUES (?,?,?,?,?)"));
    for (int group = 1; group <= groups; ++group) {
        // defaultitem is the id of the group's first s_combo_items row; for group 2 that is 41.
        for (const QVariant& v : QVariantList{group, combo_item, QStringLiteral("Группа %1").arg(group), 50, 1, 2,
                                              (group - 1) * choices_per_group + 1})
            g.addBindValue(v);
        g.exec();
        for (int i = 0; i < choices_per_group; ++i) {
            // Group 2, i = 0 gives row id 41 for item 140 at price 200. Each group covers its own
            // block of 40 items.
            const int id = (group - 1) * choices_per_group + i + 1;
            for (const QVariant& v : QVariantList{id, group, 100 + id - 1, 200 + i, 1})
                c.addBindValue(v);
            c.exec();
        }
    }
    db.commit();
}

// The folder and database are made on the first call only and live until the process ends. Setup
// results are not checked.
QTemporaryDir& program_dir()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        app_state.program_dir = d->path();
        app_state.base_file_name = QStringLiteral("bench.db");
        TDM_BASE::instance().connectToDB(QStringLiteral("sqlite"));
        QSqlDatabase db = TDM_BASE::instance().dbConnect();
        schema::create_local_schema(db, QStringLiteral("sqlite"));
        fill(db);
        return d;
    }();
    return *dir;
}

void bench_open_combo_window_6x40(benchmark::State& state)
{
    program_dir();
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    for (auto _ : state) {
        QList<combo_group> loaded;
        // Groups are reloaded on every iteration, so the database read is part of each measured
        // opening.
        load_combo_groups(db, combo_item, loaded);
        // The callback answers false for every id.
        TFM_COMBO window(QStringLiteral("Большой сет"), std::move(loaded), [](int) { return false; });
        window.resize(1024, 768);
        window.show();
        QApplication::processEvents();
        window.repaint();
        // Reading the picks keeps the default-pick work from being optimised away.
        benchmark::DoNotOptimize(window.picks().picks().size());
        // The window is hidden and then destroyed at the end of each iteration, so that closing is
        // timed too.
        window.hide();
    }
}
// Ten repetitions, reporting only their aggregates.
BENCHMARK(bench_open_combo_window_6x40)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
