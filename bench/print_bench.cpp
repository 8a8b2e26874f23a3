// Time to render and write one document: a 30-line pre-bill, and the kitchen tickets of a 30-line
// order split over 3 kitchen printers, each to a PDF folder on a local SQLite database. Measured
// twice: the print service called directly, and the way the sales window and the order store
// call it (OrderDocuments: a worker thread with its own connection while the window thread waits
// in an event loop).
#include "bill_workstation.h"
#include "core/app_state.h"
#include "data/workplace_config.h"
#include "print/order_documents_print.h"
#include "print/tdm_print.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Set by setup from bill_workstation::open and deleted at the end of main, after the database
// connection is closed.
QTemporaryDir* program_dir = nullptr;

using bill_workstation::exec;

// Removes only the *.pdf files directly in the folder, so each pass writes into an empty output
// folder instead of one that grows by a document per iteration.
void clear_folder(const QString& folder)
{
    QDir d(folder);
    for (const QString& f : d.entryList({"*.pdf"}, QDir::Files))
        d.remove(f);
}

void setup()
{
    program_dir = bill_workstation::open();
    // Three PDF printers writing into the same kitchen folder, each serving the subdivision with
    // its own id.
    for (int p = 1; p <= 3; ++p) {
        exec(QString("INSERT INTO s_printers (id,sysname,name) VALUES (%1,'pdf:%2','P%1')").arg(p).arg(program_dir->filePath("kitchen")));
        exec(QString("INSERT INTO s_subdivision (id,name,printerid) VALUES (%1,'Цех %1',%1)").arg(p));
    }
    exec("INSERT INTO d_order (id,idout,clientid,objectid,employeeid,idautomated_point,totalsum,creationdt,barcode) "
         "VALUES (1,17,1,1,1,1,9000,'2026-12-14 12:30:00','200000000017')");
    for (int i = 1; i <= 30; ++i) {
        exec(QString("INSERT INTO s_items (id,name,price) VALUES (%1,'Блюдо номер %1 с длинным названием',300)").arg(i));
        exec(QString("INSERT INTO t_order (orderid,itemid,quantity,price,sum,salesum,printerid,parentid,printed) "
                     "VALUES (1,%1,1,300,300,300,%2,0,0)").arg(i).arg(i % 3 + 1));
    }
    // The pre-bill and the kitchen tickets get separate folders, the ones the benchmarks below
    // clear.
    workplace_config.default_printer = "pdf:" + program_dir->filePath("pre");
    workplace_config.default_printer_sub = "pdf:" + program_dir->filePath("sub");
    TDM_PRINT::instance().create();
    install_order_documents_print();
}

void BM_PreBill30Lines(benchmark::State& state)
{
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    for (auto _ : state) {
        // A non-empty returned string counts as a failed print; clearing the output happens with
        // the timer paused.
        if (!TDM_PRINT::instance().print_order(1, db).isEmpty())
            state.SkipWithError("print failed");
        state.PauseTiming();
        clear_folder(program_dir->filePath("pre"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreBill30Lines)->Unit(benchmark::kMillisecond);

void BM_KitchenTickets30Lines3Printers(benchmark::State& state)
{
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    for (auto _ : state) {
        if (!TDM_PRINT::instance().print_sub_ord(1, db, "sub").isEmpty())
            state.SkipWithError("print failed");
        state.PauseTiming();
        clear_folder(program_dir->filePath("kitchen"));
        // Resets the printed flag outside the timed part, so the next pass finds the same 30
        // unprinted lines that setup wrote.
        exec("UPDATE t_order SET printed=0");
        state.ResumeTiming();
    }
    state.counters["tickets_per_order"] = 3;
}
BENCHMARK(BM_KitchenTickets30Lines3Printers)->Unit(benchmark::kMillisecond);

void BM_PreBill30LinesThroughOrderDocuments(benchmark::State& state)
{
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    for (auto _ : state) {
        if (!order_documents().print_order(1, db).isEmpty())
            state.SkipWithError("print failed");
        state.PauseTiming();
        clear_folder(program_dir->filePath("pre"));
        state.ResumeTiming();
    }
}
// Real time, because the print runs on a worker thread while this thread waits, and this thread's
// CPU time would leave that work out.
BENCHMARK(BM_PreBill30LinesThroughOrderDocuments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KitchenTickets30Lines3PrintersThroughOrderDocuments(benchmark::State& state)
{
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    for (auto _ : state) {
        if (!order_documents().print_sub_ord(1, db, "sub").isEmpty())
            state.SkipWithError("print failed");
        state.PauseTiming();
        clear_folder(program_dir->filePath("kitchen"));
        exec("UPDATE t_order SET printed=0");
        state.ResumeTiming();
    }
    state.counters["tickets_per_order"] = 3;
}
BENCHMARK(BM_KitchenTickets30Lines3PrintersThroughOrderDocuments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication is built, so the platform plugin is chosen without needing a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The connection is closed before the temporary program folder is deleted.
    TDM_BASE::instance().disconnectDB();
    delete program_dir;
    return 0;
}
