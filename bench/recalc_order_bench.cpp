/*
 * Times recalc_order over made-up orders of 10, 100 and 1000 lines, once with a percentage service
 * charge and discount and once with a fixed-sum discount. Each iteration recalculates the same
 * header and table in place, and items processed counts lines, so the reported rate is lines per
 * second.
 */
#include "sales/order_model.h"

#include <benchmark/benchmark.h>

namespace {

// An order of n lines with prices in cents, every tenth line a combo of three components.
order_table_type make_order(int n)
{
    order_table_type table;
    table.reserve(n);
    for (int i = 0; i < n; ++i) {
        order_table_struct row;
        row.item_id = i + 1;
        row.count = 1 + i % 3;
        // Prices vary in cents: row 0 costs 10.45, while row 30 gives 30*37 % 1000 = 110, so
        // 11.55.
        row.price = 10.45 + (i * 37 % 1000) / 100.0;
        // Rows 9, 19, 29 and so on become combos of three components, each at a third of the row's
        // price.
        if (i % 10 == 9) {
            row.complex = 1;
            for (int k = 0; k < 3; ++k) {
                complex_array c;
                c.count = 1;
                c.price = row.price / 3;
                row.complex_array.append(c);
            }
        }
        table.append(row);
    }
    return table;
}

void bench_percentages(benchmark::State& state)
{
    order_header_struct header;
    header.service_percent = 10;
    header.discount_percent = 5;
    auto table = make_order(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        recalc_order(header, table);
        benchmark::DoNotOptimize(header.total_sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void bench_fixed_discount(benchmark::State& state)
{
    order_header_struct header;
    header.use_sum_discount = 1;
    header.sum_value = 100;
    auto table = make_order(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        recalc_order(header, table);
        benchmark::DoNotOptimize(header.total_sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(bench_percentages)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(bench_fixed_discount)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK_MAIN();
