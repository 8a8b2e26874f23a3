#pragma once

#include <cstdint>

// Money is a double everywhere; this is the one place that rounds it.
//
// Rounding is half to even on the decimal value. A double cannot hold most decimal amounts
// (2.675 is stored as 2.67499999999999982...), so rounding its binary value would round what
// nobody typed. We first read the double as the decimal of 15 significant digits it stands for
// (the precision a double carries faithfully; it also swallows the last-bit noise of a few
// multiplications, 3 × 0.1 = 0.30000000000000004), and round that decimal exactly.
// Half-cent ties keep their meaning up to amounts of 10^12.

// round(x × 10^places) as a whole number, ties to even; places is 0..6. Values whose scaled
// size does not fit (|x × 10^places| ≥ 10^17) or that are not finite give 0.
std::int64_t round_scaled(double x, int places);

// x rounded to two decimals: 0.125 -> 0.12, 0.135 -> 0.14, 2.675 -> 2.68, -0.125 -> -0.12.
double round_money(double x);

// x rounded to a whole number, ties to even: 2.5 -> 2, 3.5 -> 4.
double round_whole(double x);
