#pragma once

#include <QDateTime>

// The one source of "now" for the program and for SQL's NOW(). Tests move it.
QDateTime current_time();

// Tests: fix "now" at the given moment (an invalid value returns to the system clock).
void set_fixed_time(const QDateTime& t);
// Tests: shift the system clock by the given seconds.
void set_time_offset(qint64 seconds);
