/*
 * Tests of the money rounding helpers, always compared exactly. round_money rounds to cents half
 * to even on the decimal as typed, so 2.675 gives 2.68. round_whole, round_scaled and
 * to_whole_units round to other steps, and sum_discount_ratio cuts to four decimals. A seeded
 * random run checks round_money against integer rounding of typed thousandths.
 */
#include "core/money.h"
#include "sales/order_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {
// An input and the result expected from the helper under test.
struct rounding_case {
    double in;
    double out;
};
}

// Exact equality on purpose: cents / 100 must give the very double the literal gives.
TEST(Money, RoundsToCentsHalfToEvenOnTheTypedDecimal)
{
    // Ties are settled on the typed digits: 0.125 → 0.12 because 2 is even, 0.135 → 0.14, and
    // 1.005 → 1.0. Computed values such as 0.1 * 3 and 1.0 / 3 are included too.
    const rounding_case cases[] = {
        {0.125, 0.12}, {0.135, 0.14}, {2.675, 2.68}, {2.665, 2.66}, {1.005, 1.0}, {1.015, 1.02},
        {0.005, 0.0}, {0.015, 0.02}, {99.995, 100.0}, {0.004999, 0.0}, {0.0, 0.0},
        {-0.125, -0.12}, {-0.135, -0.14}, {-2.675, -2.68}, {-1.015, -1.02}, {-0.004, 0.0},
        {0.1 * 3, 0.3}, {3 * 0.335, 1.0}, {1.0 / 3, 0.33}, {2.0 / 3, 0.67}, {-2.0 / 3, -0.67},
        {12345678.905, 12345678.9}, {12345678.915, 12345678.92}, {999999999.995, 1000000000.0},
        {1e15, 1e15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(round_money(c.in), c.out) << "round_money(" << c.in << ")";
}

TEST(Money, WholeNumbersAndTenthsHalfToEven)
{
    const rounding_case whole[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {10.49, 10}, {-10.51, -11}, {30.55, 31}};
    for (const auto& c : whole)
        EXPECT_EQ(round_whole(c.in), c.out) << "round_whole(" << c.in << ")";
    // round_scaled(x, d) gives x × 10^d rounded half to even: 0.25 with 1 gives 2, 0.35 gives 4.
    // Infinity gives 0.
    EXPECT_EQ(round_scaled(0.25, 1), 2);
    EXPECT_EQ(round_scaled(0.35, 1), 4);
    EXPECT_EQ(round_scaled(-1.234565, 5), -123456);
    EXPECT_EQ(round_scaled(1.0, 6), 1000000);
}

TEST(Money, NonFiniteValuesPassThrough)
{
    EXPECT_TRUE(std::isnan(round_money(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isinf(round_money(std::numeric_limits<double>::infinity())));
    EXPECT_EQ(round_scaled(std::numeric_limits<double>::infinity(), 2), 0);
}

TEST(Money, WholeUnitsCutAfterRoundingToTenths)
{
    // The value is rounded to tenths first and the fraction then cut: 12.96 → 13.0 → 13, 12.94 →
    // 12.9 → 12, and 33.85 → 33.8 (the tie goes to the even 8) → 33.
    const rounding_case cases[] = {
        {12.96, 13}, {12.94, 12}, {33.33, 33}, {33.95, 34}, {33.85, 33}, {0.04, 0},
        {-12.96, -13}, {-12.94, -12}, {100.0 / 3, 33}, {99.99, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_whole_units(c.in), c.out) << "to_whole_units(" << c.in << ")";
}

TEST(Money, FixedDiscountRatioKeepsFourDecimalsCut)
{
    // The ratio is cut, not rounded: 2 / 3 gives 0.6666. A zero divisor gives 0.
    EXPECT_EQ(sum_discount_ratio(100, 300), 0.3333);
    EXPECT_EQ(sum_discount_ratio(30, 100), 0.3);
    EXPECT_EQ(sum_discount_ratio(2, 3), 0.6666);
    EXPECT_EQ(sum_discount_ratio(100, 0), 0.0);
    EXPECT_EQ(sum_discount_ratio(1000, 1000.5), 0.9995);
}

// Amounts typed with three decimals (n / 1000) must round exactly as integer arithmetic on n does,
// ties included, on both sides of zero and over the whole range of sums.
TEST(Money, AgreesWithIntegerRoundingOfTypedThousandths)
{
    // The fixed seed makes the 200000 draws repeatable. magnitude sets the range from 1 to 10^12
    // thousandths.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> magnitude(0, 12);
    for (int i = 0; i < 200000; ++i) {
        std::int64_t limit = 1;
        for (auto k = magnitude(rng); k > 0; --k)
            limit *= 10;
        std::int64_t n = std::uniform_int_distribution<std::int64_t>(-limit, limit)(rng);
        if (i % 2 == 0)
            n = n / 10 * 10 + 5;  // a half cent: the tie
        // Integer division truncates toward zero, so rest has the sign of n. Past 5, or on a tie
        // with odd cents, the cents move away from zero: 125 → 12, 135 → 14, −135 → −14.
        std::int64_t cents = n / 10;
        const std::int64_t rest = n % 10;
        if (rest > 5 || (rest == 5 && cents % 2 != 0))
            ++cents;
        else if (rest < -5 || (rest == -5 && cents % 2 != 0))
            --cents;
        ASSERT_EQ(round_money(static_cast<double>(n) / 1000.0), static_cast<double>(cents) / 100.0) << n << " thousandths";
    }
}
