// The fiscal receipt of a 100-line order printed by the print module's Shtrih receipt
// (printOnFRShtrih) through the driver layer into the electronic journal: the status check, the
// head lines, the single registration, two lines per order line, the service line, the payment and
// the close. The order is read from the database before this point (not measured). Each repetition
// is one receipt, so the median and p99 rows are per-receipt latencies. The program folder and the
// per-user settings live in a temporary folder.
#include "core/app_state.h"
#include "devices/fiscal_drivers.h"
#include "fiscal/shtrih_operations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int order_lines = 100;
constexpr int repetitions = 200;

fiscal_receipt hundred_line_order()
{
    fiscal_receipt r;
    r.order_id = 1024;
    r.payment = PaymentClass::cash;
    r.header = {{"id_out", 1024},
                {"dt_open", QDateTime(QDate(2026, 12, 15), QTime(9, 30))},
                {"info_string", QStringLiteral("Стол 12, официант Айгерим")},
                {"total_sum", 49500.0},
                {"sum_from_client", 50000.0},
                {"clear_sum", 45000.0},
                {"service_percent", 10.0},
                {"service_sum", 4500.0}};
    r.lines.columns = {QStringLiteral("item_name"), QStringLiteral("price"), QStringLiteral("count"), QStringLiteral("summa")};
    for (int n = 1; n <= order_lines; ++n)
        r.lines.rows.append({QStringLiteral("Шашлык из баранины с луком и зеленью"), 450.0, 1.0, 450.0});
    return r;
}

void shtrih_receipt(benchmark::State& state)
{
    DrvFR fr;
    const fiscal_receipt order = hundred_line_order();
    QStringList shown;
    for (auto _ : state) {
        const QString answer = printOnFRShtrih(fr, order, QStringLiteral("sale"), shown);
        if (answer != QLatin1String("ok"))
            state.SkipWithError(answer.toStdString().c_str());
    }
}

double p99(const std::vector<double>& v)
{
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
}

}  // namespace

BENCHMARK(shtrih_receipt)
    ->Name("shtrih_receipt/100_lines")
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", p99)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // The device reads its fault switches from the per-user settings: a fresh, empty store.
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    app_state.program_dir = dir.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
