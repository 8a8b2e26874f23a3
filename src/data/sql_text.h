#pragma once

#include <QDateTime>
#include <QString>

// Date-time texts as the database and the back office expect them. Every part has at least two
// digits (the year in full); an invalid time gives an empty text.
QString sql_datetime(const QDateTime& t);       // 2026-12-14 07:05:09
QString sql_date(const QDateTime& t);           // 2026-12-14 00:00:00
QString sql_datetime_dots(const QDateTime& t);  // 2026.12.14 07:05:09
QString sql_date_dots(const QDateTime& t);      // 2026.12.14 00:00:00

// Puts escape_char before every control character (1..31), double quote and single quote,
// except where the character before it is a backslash (already escaped).
QString escape_sql_text(const QString& text, QChar escape_char);
