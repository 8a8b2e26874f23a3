/*
 * Tests the pure order arithmetic. recalc_order spreads header or per-line percentages and a fixed
 * sum discount over lines and combo components, then derives line and header totals. The results
 * are checked against hand-computed tables and against invariants on random orders. Small helpers
 * build lines, components and headers with only the fields a case needs. expect_invariants states
 * what must hold after any pass: each line's sums rounded to the cent and consistent with each
 * other, and header totals equal to the rounded sums of the lines. Later tests cover starting a
 * new header, building a line from a menu row and repeating a saved line.
 */
#include "core/money.h"
#include "sales/order_model.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Only item, count and price are set here; sum and every derived field are left for recalc_order
// to fill.
order_table_struct line(double count, double price, int item_id = 1)
{
    order_table_struct row;
    row.item_id = item_id;
    row.count = count;
    row.price = price;
    return row;
}

// A combo component with only its count and price set.
complex_array component(double count, double price)
{
    complex_array c;
    c.count = count;
    c.price = price;
    return c;
}

// Fixed-sum mode: sum_value is the amount recalc_order spreads over the lines instead of using
// percentages.
order_header_struct fixed_discount(double sum_value)
{
    order_header_struct h;
    h.use_sum_discount = 1;
    h.sum_value = sum_value;
    return h;
}

// Header percentages that lines without hand-set values take over.
order_header_struct percents(int service, int discount)
{
    order_header_struct h;
    h.service_percent = service;
    h.discount_percent = discount;
    return h;
}

// Options asking for whole-unit header totals; line values keep their cents.
order_recalc_options round_sale_on()
{
    order_recalc_options o;
    o.round_sale = true;
    return o;
}

// What must hold after any recalculation, whatever the mode.
void expect_invariants(const order_header_struct& h, const order_table_type& table, bool round_sale = false)
{
    double service = 0, discount = 0, sale = 0;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const auto& r = table[i];
        SCOPED_TRACE(testing::Message() << "line " << i);
        // A line's sum is count × price to the cent. Its service and discount must already be
        // whole cents, and its sale is sum − discount + service, rounded again.
        EXPECT_EQ(r.sum, round_money(r.count * r.price));
        EXPECT_EQ(r.service_sum, round_money(r.service_sum));
        EXPECT_EQ(r.discount_sum, round_money(r.discount_sum));
        EXPECT_EQ(r.sale_sum, round_money(r.sum - r.discount_sum + r.service_sum));
        // In fixed-sum mode a line that is not a refusal gets a discount between 0 and its own
        // sum. Negative lines are exempt because they give their share back.
        if (h.use_sum_discount == 1 && r.sum >= 0) {
            EXPECT_GE(r.discount_sum, 0);
            EXPECT_LE(r.discount_sum, r.sum);
        }
        service += r.service_sum;
        discount += r.discount_sum;
        sale += r.sale_sum;
    }
    // Header totals are the sums over the lines, rounded to the cent, or to whole units when
    // round_sale is on. The caller must pass the same flag the recalculation used.
    const auto total = [&](double x) { return round_sale ? round_whole(x) : round_money(x); };
    EXPECT_EQ(h.service_sum, total(service));
    EXPECT_EQ(h.discount_sum, total(discount));
    EXPECT_EQ(h.total_sum, total(sale));
}

// Expected values of one line after recalculation, in the order sum, discount, service, sale.
struct expected_line {
    double sum, discount, service, sale;
};

// A named case: header and input lines, the expected values of each line, and then the header's
// discount, service and grand totals.
struct recalc_case {
    const char* name;
    order_header_struct header;
    std::vector<order_table_struct> lines;
    std::vector<expected_line> expected;
    double discount_total, service_total, total;
};

}  // namespace

TEST(OrderModel, RecalculatesLinesAndTotals)
{
    // For example, fixed 100 over 300 spreads 33 and 33, and the last line takes the rest, 34.
    // Under percents(10, 5), the 10.45 line gets 1.045 service and 0.5225 discount, rounded to
    // 1.04 and 0.52, for a sale of 10.45 − 0.52 + 1.04 = 10.97.
    const recalc_case cases[] = {
        {"fixed 100 over three lines of 100: 33, 33 and the remainder 34", fixed_discount(100),
         {line(1, 100), line(1, 100), line(1, 100)},
         {{100, 33, 0, 67}, {100, 33, 0, 67}, {100, 34, 0, 66}}, 100, 0, 200},
        {"fixed discount with cents: the last line takes them", fixed_discount(100.5),
         {line(1, 100), line(1, 100), line(1, 100)},
         {{100, 33, 0, 67}, {100, 33, 0, 67}, {100, 34.5, 0, 65.5}}, 100.5, 0, 199.5},
        {"fixed discount above the total takes each line's whole sum, cents included", fixed_discount(500),
         {line(1, 12.94), line(1, 12.96), line(2, 0.5)},
         {{12.94, 12.94, 0, 0}, {12.96, 12.96, 0, 0}, {1, 1, 0, 0}}, 26.9, 0, 0},
        {"fixed discount equal to the total is split and gives it all", fixed_discount(300),
         {line(1, 100), line(1, 200)},
         {{100, 100, 0, 0}, {200, 200, 0, 0}}, 300, 0, 0},
        {"fixed discount with service of the header", [] { auto h = fixed_discount(30); h.service_percent = 10; return h; }(),
         {line(1, 100), line(1, 200)},
         {{100, 10, 10, 100}, {200, 20, 20, 200}}, 30, 30, 300},
        {"remainder too big for the last line passes to the line before", fixed_discount(1000),
         {line(1, 1000), line(1, 0.5)},
         {{1000, 999.5, 0, 0.5}, {0.5, 0.5, 0, 0}}, 1000, 0, 0.5},
        {"zero fixed discount", fixed_discount(0), {line(1, 10), line(1, 20)},
         {{10, 0, 0, 10}, {20, 0, 0, 20}}, 0, 0, 30},
        {"percentages of the header, half-cent ties to even", percents(10, 5),
         {line(1, 10.45), line(3, 0.335), line(0.25, 99.9)},
         {{10.45, 0.52, 1.04, 10.97}, {1.0, 0.05, 0.1, 1.05}, {24.98, 1.25, 2.5, 26.23}}, 1.82, 3.64, 38.25},
        {"refused line (negative count) takes its discount back", percents(0, 10),
         {line(2, 100), line(-1, 100)},
         {{200, 20, 0, 180}, {-100, -10, 0, -90}}, 10, 0, 90},
        {"zero price adds a line of sum 0", percents(10, 10), {line(1, 0)}, {{0, 0, 0, 0}}, 0, 0, 0},
    };
    // recalc_order writes into its arguments, so each case works on copies of the const table's
    // header and lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto header = c.header;
        order_table_type table(c.lines.begin(), c.lines.end());
        recalc_order(header, table);
        ASSERT_EQ(table.size(), qsizetype(c.expected.size()));
        for (qsizetype i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "line " << i);
            EXPECT_DOUBLE_EQ(table[i].sum, c.expected[i].sum);
            EXPECT_DOUBLE_EQ(table[i].discount_sum, c.expected[i].discount);
            EXPECT_DOUBLE_EQ(table[i].service_sum, c.expected[i].service);
            EXPECT_DOUBLE_EQ(table[i].sale_sum, c.expected[i].sale);
        }
        EXPECT_DOUBLE_EQ(header.discount_sum, c.discount_total);
        EXPECT_DOUBLE_EQ(header.service_sum, c.service_total);
        EXPECT_DOUBLE_EQ(header.total_sum, c.total);
        expect_invariants(header, table);
    }
}

TEST(OrderModel, FixedDiscountSplitPartsAreExposed)
{
    order_table_type table{line(1, 100), line(1, 100), line(1, 100)};
    order_header_struct header = fixed_discount(100);
    recalc_order(header, table);
    // The ratio is kept to four places: 100 / 300 gives 0.3333. The remainder is the last line's
    // share, 34, what is left of 100 after 33 and 33.
    const double ratio = sum_discount_ratio(100, get_order_table_sum(table));
    EXPECT_EQ(ratio, 0.3333);
    EXPECT_EQ(sum_discount_remainder(table, 100, ratio), 34);
}

TEST(OrderModel, FixedSplitUsesTheQuantitiesAsTheyAreNow)
{
    order_header_struct header = fixed_discount(100);
    order_table_type table{line(1, 100), line(1, 100), line(1, 100)};
    recalc_order(header, table);
    table[0].count = 2;  // the quantity changes; its sum is stale until recalculated
    recalc_order(header, table);
    // The split follows the new count: 200 of 400 takes half of the 100, and the other lines take
    // 25 each. The total becomes 400 − 100 = 300.
    EXPECT_EQ(table[0].discount_sum, 50);
    EXPECT_EQ(table[1].discount_sum, 25);
    EXPECT_EQ(table[2].discount_sum, 25);
    EXPECT_EQ(header.total_sum, 300);
    expect_invariants(header, table);
}

TEST(OrderModel, EmptyOrderClearsStaleTotals)
{
    order_header_struct header = percents(10, 10);
    order_table_type table{line(1, 50)};
    recalc_order(header, table);
    ASSERT_EQ(header.total_sum, 50);
    // After the only line is removed, the next pass must zero the header totals, not keep the 50
    // of the previous pass.
    table.removeLast();
    recalc_order(header, table);
    EXPECT_EQ(header.service_sum, 0);
    EXPECT_EQ(header.discount_sum, 0);
    EXPECT_EQ(header.total_sum, 0);
}

TEST(OrderModel, RoundSaleMakesWholeTotalsButKeepsLineCents)
{
    order_header_struct header = percents(10, 0);
    order_table_type table{line(1, 10.45), line(1, 20.10)};
    // Service on 10.45 and 20.10 is 1.04 and 2.01, for sales of 11.49 and 22.11. Only the header
    // sums 3.05 and 33.60 become whole. A later pass without the option gives back 3.05 and 33.6
    // from the same lines.
    recalc_order(header, table, round_sale_on());
    EXPECT_EQ(table[0].service_sum, 1.04);  // 1.045: tie to even
    EXPECT_EQ(table[0].sale_sum, 11.49);
    EXPECT_EQ(table[1].sale_sum, 22.11);
    EXPECT_EQ(header.service_sum, 3);   // 3.05
    EXPECT_EQ(header.total_sum, 34);    // 33.60
    expect_invariants(header, table, true);

    recalc_order(header, table, order_recalc_options{});
    EXPECT_EQ(header.service_sum, 3.05);
    EXPECT_EQ(header.total_sum, 33.6);
}

TEST(OrderModel, HandSetPercentagesSurviveAChangeOfTheOrderDiscount)
{
    order_header_struct header = percents(5, 10);
    order_table_type table{line(1, 100), line(1, 100), line(1, 100)};
    table[0].new_discount = 1;
    table[0].discount_percent = 50;
    table[1].new_service = 1;
    table[1].service_percent = 0;
    recalc_order(header, table);

    header.discount_percent = 20;
    header.service_percent = 7;
    recalc_order(header, table);
    EXPECT_EQ(table[0].discount_percent, 50);
    EXPECT_EQ(table[0].discount_sum, 50);
    EXPECT_EQ(table[0].service_percent, 7);
    EXPECT_EQ(table[1].discount_percent, 20);
    EXPECT_EQ(table[1].service_percent, 0);
    EXPECT_EQ(table[1].service_sum, 0);
    EXPECT_EQ(table[2].discount_percent, 20);
    EXPECT_EQ(table[2].service_percent, 7);
    // 57 = 100 − 50 + 7, 80 = 100 − 20 + 0 and 87 = 100 − 20 + 7.
    EXPECT_EQ(header.total_sum, 57 + 80 + 87);
    expect_invariants(header, table);
}

TEST(OrderModel, FixedDiscountLeavesTheLinesOwnPercentagesAlone)
{
    order_header_struct header = fixed_discount(10);
    order_table_type table{line(1, 100)};
    table[0].discount_percent = 15;
    // In fixed-sum mode the line's own 15 % is kept as it is, and its discount sum comes from the
    // fixed 10 instead.
    recalc_order(header, table);
    EXPECT_EQ(table[0].discount_percent, 15);
    EXPECT_EQ(table[0].discount_sum, 10);
}

TEST(OrderModel, PerItemModeAsksTheSchemeForEachItem)
{
    order_header_struct header = percents(3, 10);
    header.use_position_discount = 1;
    header.discount_id = 42;
    std::vector<std::pair<int, int>> asked;
    order_recalc_options options;
    // The per-item scheme lookup is called with item id and discount scheme id. A value replaces
    // the header's percentages: {0, 50} gives item 7 no service and 50 % off. nullopt means the
    // scheme has no row for the item.
    options.item_percents = [&](int item, int discount) -> std::optional<item_discount_percents> {
        asked.emplace_back(item, discount);
        if (item == 7)
            return item_discount_percents{0, 50};
        return std::nullopt;
    };
    order_table_type table{line(1, 100, 7), line(1, 100, 8)};
    recalc_order(header, table, options);
    // It is asked once per line, in line order, with the header's discount_id.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{7, 42}, {8, 42}}));
    EXPECT_EQ(table[0].discount_sum, 50);
    EXPECT_EQ(table[0].service_sum, 0);
    EXPECT_EQ(table[1].discount_sum, 10);  // no scheme row: the header's percentages
    EXPECT_EQ(table[1].service_sum, 3);

    header.use_position_discount = 0;  // off: the scheme is not asked
    asked.clear();
    recalc_order(header, table, options);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(table[0].discount_sum, 10);
}

TEST(OrderModel, ComboComponentsFollowTheirLine)
{
    order_header_struct header = percents(0, 10);
    order_table_type table{line(1, 300, 90)};
    table[0].complex = 1;
    table[0].complex_array = {component(1, 150), component(2, 75)};
    table[0].complex_array[1].new_discount = 1;  // set by hand on a component: lasts one pass
    table[0].complex_array[1].discount_percent = 50;
    // The combo line's 10 % of 300 is 30, and component 0 (1 × 150) gets 15. Component 1 (2 × 75 =
    // 150) keeps its hand-set 50 %, so 75 off and a sale of 75, and its flag is then cleared.
    recalc_order(header, table);
    const auto& parts = table[0].complex_array;
    EXPECT_EQ(table[0].discount_sum, 30);
    EXPECT_EQ(parts[0].discount_sum, 15);
    EXPECT_EQ(parts[1].discount_sum, 75);
    EXPECT_EQ(parts[1].new_discount, 0);
    EXPECT_EQ(parts[1].sale_sum, 75);

    // With its flag cleared, the second pass gives component 1 the line's 10 % again: 15 of 150.
    recalc_order(header, table);
    EXPECT_EQ(table[0].complex_array[1].discount_percent, 10);
    EXPECT_EQ(table[0].complex_array[1].discount_sum, 15);

    table[0].new_discount = 1;  // set by hand on the combo line: the components follow it
    table[0].discount_percent = 20;
    recalc_order(header, table);
    // 20 % of each component's 150 is 30.
    EXPECT_EQ(table[0].complex_array[0].discount_sum, 30);
    EXPECT_EQ(table[0].complex_array[1].discount_sum, 30);
}

TEST(OrderModel, ComboComponentsShareTheLinesFixedDiscount)
{
    order_header_struct header = fixed_discount(100);
    order_table_type table{line(1, 300, 90), line(1, 100)};
    table[0].complex = 1;
    table[0].complex_array = {component(1, 150), component(1, 150)};
    recalc_order(header, table);
    EXPECT_EQ(table[0].discount_sum, 75);
    EXPECT_EQ(table[1].discount_sum, 25);
    EXPECT_EQ(table[0].complex_array[0].discount_sum, 37);
    EXPECT_EQ(table[0].complex_array[1].discount_sum, 38);
    EXPECT_EQ(table[0].complex_array[0].sale_sum, 113);
}

TEST(OrderModel, RoundSaleRoundsComboComponentsToWholeNumbers)
{
    order_header_struct header = percents(10, 5);
    order_table_type table{line(1, 311.1, 90)};
    table[0].complex_array = {component(1, 155.55), component(1, 155.55)};
    // With round_sale each component's service, 15.555, and discount, 7.7775, become 16 and 8. The
    // component's sale is 155.55 − 8 + 16 = 163.55.
    recalc_order(header, table, round_sale_on());
    for (const auto& c : table[0].complex_array) {
        EXPECT_DOUBLE_EQ(c.sum, 155.55);
        EXPECT_EQ(c.service_sum, 16);  // 15.555
        EXPECT_EQ(c.discount_sum, 8);  // 7.7775
        EXPECT_DOUBLE_EQ(c.sale_sum, 163.55);
    }
    EXPECT_EQ(table[0].service_sum, 31.11);  // the line itself keeps cents
}

// Random orders in every mode: the invariants hold, and a fixed discount no larger than the
// order is given out to the cent.
TEST(OrderModel, InvariantsHoldOnRandomOrders)
{
    // A fixed seed makes every run draw the same 300 orders, so a failing order can be found again
    // by its index in the trace.
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> lines(1, 30), cents(0, 500000), pct(0, 30), qty(1, 5), mode(0, 2);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "order " << round);
        order_header_struct header = percents(pct(rng), pct(rng));
        order_table_type table;
        const int n = lines(rng);
        for (int i = 0; i < n; ++i) {
            // About one draw in three makes the quantity a multiple of 0.125, giving fractional
            // sums. Prices run from 0 to 5000.00 in whole cents.
            auto row = line(qty(rng) * (mode(rng) == 0 ? 0.125 : 1), cents(rng) / 100.0, i);
            // About one line in three gets a hand-set discount percent.
            row.new_discount = mode(rng) == 0;
            row.discount_percent = pct(rng);
            table.append(row);
        }
        // Mode 1 first recalculates to learn the order's sum, then switches to a fixed discount of
        // pct/30 of it, from 0 to the whole sum, floored to a tenth. For example, 1000 with pct 15
        // gives 500.
        const int m = mode(rng);
        if (m == 1) {
            recalc_order(header, table);
            header.use_sum_discount = 1;
            header.sum_value = std::floor(get_order_table_sum(table) * pct(rng) / 3.0) / 10.0;
        }
        const bool round_sale = mode(rng) == 0;
        recalc_order(header, table, round_sale ? round_sale_on() : order_recalc_options{});
        expect_invariants(header, table, round_sale);
        // Without whole-unit rounding, a fixed discount no larger than the order must be given out
        // in full.
        if (m == 1 && !round_sale) {
            EXPECT_DOUBLE_EQ(header.discount_sum, header.sum_value);
        }
    }
}

TEST(OrderModel, NewHeaderTakesTheWorkplaceDefaultsByInterface)
{
    // One interface code with its service flag and the service percent and employee id the new
    // header must end with.
    struct service_case {
        int interface_code;
        int use_service_percent;
        int expected_service;
        int expected_employee;
    };
    // The previous order had 4 % service: interfaces that set none keep it.
    const service_case cases[] = {{3, 0, 12, 5}, {11, 0, 12, 5}, {4, 1, 12, 5}, {4, 0, 0, 5},
                                  {2, 1, 4, 5}, {5, 1, 4, 5}, {6, 1, 4, 0}};
    // Interfaces 3 and 11 take the workplace's 12 % even with the flag off. Interface 4 takes it
    // only when use_service_percent is set, and otherwise 0. Interfaces 2 and 5 keep the previous
    // 4 %, and 6 also clears the employee.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "interface " << c.interface_code);
        order_header_struct header = percents(4, 30);
        header.id = 77;
        header.total_sum = 500;
        header.note = "old";
        header.payTypes = {{1, 500, 500}};
        new_order_settings settings;
        settings.interface_code = c.interface_code;
        settings.change_id = 9;
        settings.employee_id = 5;
        settings.cash_client_id = 3;
        settings.service_percent = 12;
        settings.use_service_percent = c.use_service_percent;
        settings.sell_price_id = 2;
        settings.idap = 10;
        settings.wpid = 11;
        // The old order is reset in place. Id, discount, totals, note and payments are cleared;
        // shift, client, price type and workplace ids come from the settings, with one guest.
        init_order_header(header, settings);
        EXPECT_EQ(header.service_percent, c.expected_service);
        EXPECT_EQ(header.employee_id, c.expected_employee);
        EXPECT_EQ(header.id, 0);
        EXPECT_EQ(header.change_id, 9);
        EXPECT_EQ(header.client_id, 3);
        EXPECT_EQ(header.guest_count, 1);
        EXPECT_EQ(header.type_price_id, 2);
        EXPECT_EQ(header.discount_percent, 0);
        EXPECT_EQ(header.total_sum, 0);
        EXPECT_EQ(header.idap, 10);
        EXPECT_EQ(header.wpid, 11);
        EXPECT_TRUE(header.note.isEmpty());
        EXPECT_TRUE(header.payTypes.isEmpty());
    }
}

TEST(OrderModel, NewLineFromAMenuRow)
{
    order_line_source tea{.pos_id = 4, .item_id = 40, .name = "Чай", .price = 50, .division_id = 2, .weight = 0,
                          .complex = 0, .isservice = 0, .has_specification = 0};
    // Two of the 50 item. The 999 passed as price is ignored for a plain item, so the sum is 2 ×
    // 50 = 100. The last argument becomes remain_count.
    auto row = make_order_line(tea, {}, "", 0, 0, 999, 2, std::nullopt, 7);
    EXPECT_EQ(row.item_name, "Чай");
    EXPECT_EQ(row.prot_item_name, "Чай");
    EXPECT_EQ(row.price, 50);  // the price argument is for combos and units only
    EXPECT_EQ(row.sum, 100);
    EXPECT_EQ(row.remain_count, 7);
    EXPECT_EQ(row.division_id, 2);
    EXPECT_EQ(row.pos_id, 4);
    EXPECT_EQ(row.status, 0);

    EXPECT_EQ(make_order_line(tea, {}, "", 0, 0, 0, 1, 45.5).price, 45.5);  // a price type chosen at sale

    auto juice = tea;
    juice.has_specification = 1;
    // With a specification the unit's name is added in brackets and the given price and measure id
    // are used. A measure id of −1 is stored as 0.
    row = make_order_line(juice, {}, "0,5 л", 3, 0, 80, 1);
    EXPECT_EQ(row.item_name, "Чай (0,5 л)");
    EXPECT_EQ(row.price, 80);
    EXPECT_EQ(row.measure_id, 3);
    EXPECT_EQ(make_order_line(juice, {}, "", -1, 0, 80, 1).measure_id, 0);

    auto combo = tea;
    combo.name = "Обед";
    combo.complex = 1;
    complex_array soup = component(1, 100), salad = component(1, 60);
    soup.item_name = "Суп";
    salad.item_name = "Салат";
    soup.new_discount = 1;
    soup.group_id = 8;
    soup.measure_id = 5;
    // A combo lists its components' names in its own name. The components are numbered in order,
    // the second getting position 1. Each loses its hand-set flag, group and measure but keeps its
    // price.
    row = make_order_line(combo, {soup, salad}, "", 0, 0, 150, 1);
    EXPECT_EQ(row.item_name, "Обед (Суп,Салат)");
    EXPECT_EQ(row.price, 150);
    ASSERT_EQ(row.complex_array.size(), 2);
    EXPECT_EQ(row.complex_array[1].pos_id, 1);
    EXPECT_EQ(row.complex_array[0].new_discount, 0);
    EXPECT_EQ(row.complex_array[0].group_id, 0);
    EXPECT_EQ(row.complex_array[0].measure_id, 0);
    EXPECT_EQ(row.complex_array[0].price, 100);
}

TEST(OrderModel, RepeatOfASavedLineIsANewUnsavedLine)
{
    auto saved = line(2, 35.5, 12);
    saved.item_name = "Кофе (с сиропом)";
    saved.prot_item_name = "Кофе";
    saved.note = "без сахара";
    saved.status = 1;
    saved.printed = 1;
    saved.temp = 1;
    saved.measure_id = 4;
    saved.discount_percent = 10;
    saved.new_discount = 1;
    // The repeat keeps what identifies the dish (item, both names, note, measure, price) and takes
    // the new count 3. It clears status, printed and temp.
    const auto repeat = repeat_of_line(saved, 3);
    EXPECT_EQ(repeat.item_id, 12);
    EXPECT_EQ(repeat.item_name, saved.item_name);
    EXPECT_EQ(repeat.prot_item_name, "Кофе");
    EXPECT_EQ(repeat.note, "без сахара");
    EXPECT_EQ(repeat.measure_id, 4);
    EXPECT_EQ(repeat.price, 35.5);
    EXPECT_EQ(repeat.count, 3);
    EXPECT_EQ(repeat.status, 0);
    EXPECT_EQ(repeat.printed, 0);
    EXPECT_EQ(repeat.temp, 0);
    EXPECT_EQ(repeat.new_discount, 0);  // the order's percentages apply to the new line
}
