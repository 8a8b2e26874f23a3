#include "core/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int significant_digits = 15;

std::int64_t pow10(int k)
{
    std::int64_t p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

}  // namespace

std::int64_t round_scaled(double x, int places)
{
    if (!std::isfinite(x) || x == 0.0 || places < 0 || places > 6)
        return 0;
    if (std::fabs(x) * static_cast<double>(pow10(places)) >= 1e17)
        return 0;

    // Away from a half the decimal reading cannot change the answer, and the text detour is
    // the slow part; only values within the noise of a tie take it.
    const double scaled = x * static_cast<double>(pow10(places));
    const double fraction = scaled - std::floor(scaled);
    if (std::fabs(fraction - 0.5) > std::fabs(scaled) * 1e-13 + 1e-9)
        return static_cast<std::int64_t>(std::floor(scaled + 0.5));

    // "d.dddddddddddddde±XX": the 15 significant digits and the decimal exponent.
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", significant_digits - 1, std::fabs(x));
    std::int64_t digits = 0;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits = digits * 10 + (*p - '0');
    const int exponent = std::atoi(p + 1);

    // value = digits × 10^(exponent − 14); we want round(value × 10^places).
    const int shift = exponent - (significant_digits - 1) + places;
    std::int64_t result = 0;
    if (shift >= 0) {
        result = digits * pow10(shift);
    } else if (-shift <= significant_digits + 1) {
        const std::int64_t divisor = pow10(-shift);
        result = digits / divisor;
        const std::int64_t rest = digits % divisor;
        const std::int64_t half = divisor / 2;
        if (rest > half || (rest == half && (result % 2) != 0))
            ++result;
    }  // else the value is far below one half of the last place: 0
    return x < 0 ? -result : result;
}

double round_money(double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 1e15)
        return x;
    return static_cast<double>(round_scaled(x, 2)) / 100.0;
}

double round_whole(double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 1e15)
        return x;
    return static_cast<double>(round_scaled(x, 0));
}
