// The fiscal receipt of a 100-line order through the Shtrih driver layer into the electronic
// journal, in the order the print module calls it: the status check (connect, status, an empty
// test line, disconnect), then connect, the three head lines, the single registration, two lines
// per order line (name; count x price ..... sum), the service and discount lines, the payment and
// the close. Each repetition is one receipt, so the median and p99 rows are per-receipt latencies.
// The program folder and the per-user settings live in a temporary folder.
#include "core/app_state.h"
#include "devices/fiscal_drivers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int order_lines = 100;
constexpr int repetitions = 200;

void print(DrvFR& fr, const QString& line)
{
    fr.StringForPrinting = line;
    fr.PrintString();
}

// "2 x 450" on the left, "900" on the right, dots between (at most 27) to fill 32 characters.
QString price_line(int count, int price)
{
    const QString left = QString::number(count) + QStringLiteral(" x ") + QString::number(price);
    const QString right = QString::number(count * price);
    const int dots = std::clamp(32 - int(left.size() + right.size()), 0, 27);
    return left + QString(dots, u'.') + right;
}

void shtrih_receipt(benchmark::State& state)
{
    DrvFR fr;
    for (auto _ : state) {
        const FiscalSession session = fr.session();
        fr.connect();
        fr.GetShortECRStatus();
        print(fr, QString());
        fr.disconnect();

        fr.connect();
        print(fr, QStringLiteral("СФОРМИРОВАНО QUORELPOS"));
        print(fr, QStringLiteral("Чек №1024 15.12.2026 09:30"));
        print(fr, QStringLiteral("Стол 12, официант Айгерим"));
        fr.StringForPrinting = QStringLiteral("Чек");
        fr.quantity = 1;
        fr.Price = 45000;
        fr.Department = 1;
        fr.tax1 = 0;
        fr.sale();
        for (int n = 1; n <= order_lines; ++n) {
            print(fr, QString::number(n) + QStringLiteral(") Шашлык из баранины с луком и зеленью"));
            print(fr, price_line(1, 450));
        }
        print(fr, QStringLiteral("Обслуживание, 10%"));
        print(fr, price_line(1, 4500));
        fr.Summ1 = 50000;
        fr.Summ2 = 0;
        fr.StringForPrinting.clear();
        if (fr.CloseCheck() != 0)
            state.SkipWithError(fr.ResultCodeDescription().toStdString().c_str());
        fr.Disconnect();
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
