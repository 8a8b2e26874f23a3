/*
 * Turns database values into the JSON text of uploaded documents. OrderedJson appends escaped name
 * and value pairs in call order, json_string escapes a single literal, and value_text gives the
 * text of a database value for its kind, with numbers and dates normalised. replace_line_breaks
 * normalises every kind of line break before replacing it.
 */
#include "sync/upload_json.h"

#include "data/sql.h"

#include <QDateTime>
#include <cmath>

OrderedJson& OrderedJson::add(const QString& name, const QString& value)
{
    // A comma goes before every pair but the first: add("a","1").add("b","2") gives
    // "a":"1","b":"2" inside the braces.
    if (!body_.isEmpty())
        body_ += QLatin1Char(',');
    body_ += json_string(name) + QLatin1Char(':') + json_string(value);
    return *this;
}

QString json_string(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

QString number_text(double v)
{
    // Whole values under 1e15 go out as integers, 150.0 as "150", keeping the cast within qint64;
    // any other value goes out with 15 significant digits, 12.50 as "12.5".
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 15);
}

// Our own stored form "2026-12-14 07:05:09" goes out as it is: reading it as a date only to write
// it back the same way costs time-zone look-ups for every date of every line.
bool has_sql_datetime_form(const QString& text)
{
    static constexpr char form[] = "0000-00-00 00:00:00";
    if (text.size() != qsizetype(sizeof(form) - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Positions marked '0' in the form accept any digit, every other position needs the same
        // character.
        if (form[i] == '0' ? (c < u'0' || c > u'9') : c != char16_t(form[i]))
            return false;
    }
    return true;
}

QDateTime parse_datetime(const QString& text)
{
    // SQLite keeps what was written: our own "yyyy-MM-dd HH:mm:ss", or Qt's ISO form of a bound
    // QDateTime ("2026-12-14T07:05:09.000").
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return {};
}

}  // namespace

QString value_text(const QVariant& value, ValueKind kind)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case ValueKind::Text:
        break;
    case ValueKind::Number: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // A value that does not read as a number falls through and is sent as its plain text.
        if (ok)
            return number_text(v);
        break;
    }
    case ValueKind::DateTime: {
        const int type = value.metaType().id();
        // A text already in the stored form is sent unchanged without parsing.
        if (type != QMetaType::QDateTime && type != QMetaType::QDate) {
            const QString text = value.toString().trimmed();
            if (has_sql_datetime_form(text))
                return text;
        }
        const QDateTime t = type == QMetaType::QDateTime ? value.toDateTime()
            : type == QMetaType::QDate                  ? value.toDate().startOfDay()
                                                         : parse_datetime(value.toString().trimmed());
        if (t.isValid())
            return sql_datetime(t);
        break;
    }
    }
    // Text values, and numbers or dates that could not be read, end here as their plain text.
    return value.toString();
}

QString replace_line_breaks(const QString& text, const QString& replacement)
{
    QString out = text;
    // CR LF is turned into one LF first so it yields a single replacement: "a\r\nb" with " " gives
    // "a b", not "a  b".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), replacement);
    return out;
}
