// Time to print a 30-line pre-bill on an ESC/POS network printer: the print service renders the
// bill at 576 dots, makes the raster and sends it over loopback to the printer model, which
// answers the status queries before and after (its own PNG writing is part of its answer, as a
// real printer's work is). A local SQLite database; the model runs on a thread of its own.
// BM_PreBillRasterOnly is the share of drawing and raster making in it.
#include "bill_workstation.h"
#include "core/app_state.h"
#include "data/workplace_config.h"
#include "escpos_model.h"
#include "print/escpos_printer.h"
#include "print/tdm_print.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir* program_dir = nullptr;
QThread* printer_thread = nullptr;
EscposModel* printer = nullptr;

using bill_workstation::exec;

void setup()
{
    program_dir = bill_workstation::open();
    exec("INSERT INTO d_order (id,idout,clientid,objectid,employeeid,idautomated_point,totalsum,creationdt,barcode) "
         "VALUES (1,17,1,1,1,1,9000,'2026-12-14 12:30:00','200000000017')");
    for (int i = 1; i <= 30; ++i) {
        exec(QString("INSERT INTO s_items (id,name,price) VALUES (%1,'Блюдо номер %1 с длинным названием',300)").arg(i));
        exec(QString("INSERT INTO t_order (orderid,itemid,quantity,price,sum,salesum,printerid,parentid,printed) "
                     "VALUES (1,%1,1,300,300,300,1,0,0)").arg(i));
    }
    printer_thread = new QThread;
    printer = new EscposModel(program_dir->filePath("printer"));
    printer->moveToThread(printer_thread);
    printer_thread->start();
    bool listening = false;
    QMetaObject::invokeMethod(printer, [&] { listening = printer->listen(0); }, Qt::BlockingQueuedConnection);
    if (!listening)
        qFatal("the printer model cannot listen");
    workplace_config.default_printer = QStringLiteral("escpos:127.0.0.1:%1").arg(printer->port());
    TDM_PRINT::instance().create();
}

void teardown()
{
    QMetaObject::invokeMethod(printer, [] { delete printer; }, Qt::BlockingQueuedConnection);
    printer_thread->quit();
    printer_thread->wait();
    delete printer_thread;
    TDM_BASE::instance().disconnectDB();
    delete program_dir;
}

void BM_PreBill30LinesToEscposPrinter(benchmark::State& state)
{
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    const int before = printer->documents();
    for (auto _ : state)
        if (const QString error = TDM_PRINT::instance().print_order(1, db); !error.isEmpty())
            state.SkipWithError(qPrintable(error));
    if (printer->documents() - before != int(state.iterations()))
        state.SkipWithError("the printer model did not print every bill");
}
BENCHMARK(BM_PreBill30LinesToEscposPrinter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreBillRasterOnly(benchmark::State& state)
{
    report::Report r;
    QString error;
    if (!r.load(QStringLiteral(QUOREL_REPORTS_DIR "/schet.tpl"), error))
        qFatal("%s", qPrintable(error));
    report::Dataset lines;
    lines.columns = {"item_name", "price", "count", "summa"};
    for (int i = 1; i <= 30; ++i)
        lines.rows.append({QStringLiteral("Блюдо номер %1 с длинным названием").arg(i), 300.0, 1, 300.0});
    r.set_dataset(lines);
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += escpos::raster_document(escpos::render_page(r, 576), 1).size();
    state.counters["bytes_per_bill"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_PreBillRasterOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    teardown();
    return 0;
}
