/*
 * Sets a program-wide C locale without group separators and writes dates and times with fixed
 * patterns. Month names in the long date are Russian, and whole numbers are grouped by spaces.
 */
#include "core/formats.h"

#include <QLocale>

void apply_program_formats()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
}

QString short_date_text(const QDate& d) { return d.toString(QString::fromLatin1(short_date_format)); }

QString long_date_text(const QDate& d)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(d, QString::fromUtf8(long_date_format));
}

QString long_time_text(const QTime& t) { return t.toString(QString::fromLatin1(long_time_format)); }

QString short_date_long_time_text(const QDateTime& t)
{
    return short_date_text(t.date()) + QLatin1Char(' ') + long_time_text(t.time());
}

QString grouped_number_text(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    // Spaces go in from the right every three digits: 1234567 becomes "1234 567" at i = 4, then "1
    // 234 567" at i = 1. The sign is added back only afterwards.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}
