#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Program-wide formats: "." between date parts and as the decimal separator, whatever the
// system locale says. Every window and log line writes dates and times through these.
inline constexpr auto short_date_format = "dd.MM.yyyy";
inline constexpr auto long_date_format = "d MMMM yyyy 'г.'";
inline constexpr auto short_time_format = "H:mm";
inline constexpr auto long_time_format = "H:mm:ss";

// Makes "." the decimal separator for every number the program formats or parses.
void apply_program_formats();

QString short_date_text(const QDate& d);
QString long_date_text(const QDate& d);   // "14 декабря 2026 г."
QString long_time_text(const QTime& t);
QString short_date_long_time_text(const QDateTime& t);

// A number as the journal and the cashier's messages write it: up to 15 significant digits, no
// trailing zeros (1250 -> "1250", 532.8 -> "532.8").
inline QString general_number(double x) { return QString::number(x, 'g', 15); }

// 3000000000 -> "3 000 000 000"
QString grouped_number_text(qint64 n);
