/*
 * Builds the fixed date-time texts the database expects and escapes quotes and control characters
 * in text. The four date functions share one formatter, differing only in the date separator and
 * whether the time is replaced by midnight.
 */
#include "data/sql.h"

namespace {
QString format(const QDateTime& t, const char* date_format, bool midnight)
{
    if (!t.isValid())
        return {};
    const QString date = t.date().toString(QString::fromLatin1(date_format));
    return date + (midnight ? QStringLiteral(" 00:00:00") : t.time().toString(QStringLiteral(" HH:mm:ss")));
}
}  // namespace

QString sql_datetime(const QDateTime& t) { return format(t, "yyyy-MM-dd", false); }
QString sql_date(const QDateTime& t) { return format(t, "yyyy-MM-dd", true); }
QString sql_datetime_dots(const QDateTime& t) { return format(t, "yyyy.MM.dd", false); }
QString sql_date_dots(const QDateTime& t) { return format(t, "yyyy.MM.dd", true); }

QString escape_sql_text(const QString& text, QChar escape_char)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool special = (c.unicode() >= 1 && c.unicode() <= 31) || c == QLatin1Char('"') || c == QLatin1Char('\'');
        // Looks at the input, not the output, so a quote after a backslash in the text gets no
        // second escape.
        const bool escaped = i > 0 && text.at(i - 1) == QLatin1Char('\\');
        if (special && !escaped)
            out.append(escape_char);
        out.append(c);
    }
    return out;
}
