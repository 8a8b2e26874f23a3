/*
 * Parses the text replies of a download into plain result structs that carry an error string
 * instead of throwing, so callers can log the reason and decide whether to go on. Fields are
 * separated by ';', and in a data row "<.,>" stands for ';' and "<enter>" for a line break. Table
 * names are checked against the reference table list, and header columns must be plain identifiers
 * without repeats, with id first.
 */
#include "sync/download_reply.h"

#include "data/db_base.h"
#include "sync/download_tables.h"

#include <QRegularExpression>
#include <QSet>

namespace download_reply {
namespace {

// Option values are at most 50 characters and the edit date is sent back as it was received.
constexpr int max_option_text = 50;

bool is_whole_number(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

bool is_number(const QString& text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok && !text.contains(QLatin1Char(','));
}

bool has_control_characters(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// Reference table names of a ";"-separated piece, in order, without repeats.
void take_names(const QString& piece, QStringList* names, QStringList* refused)
{
    // Spaces and the empty pieces left by doubled or trailing ';' are dropped, and only the first
    // place of a repeated name is kept: "a;b;a;x" with x unknown gives names a, b and refused x.
    for (const QString& raw : piece.split(QLatin1Char(';'))) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        if (!download_tables::is_reference_table(name))
            refused->append(name);
        else if (!names->contains(name))
            names->append(name);
    }
}

}  // namespace

QStringList split_lines(const QString& reply)
{
    // "\r\n" comes first in the pattern, so a Windows line break splits once and leaves no empty
    // line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    if (reply.isEmpty())
        return {};
    QStringList lines = reply.split(breaks);
    // A final line break ends the last line; it does not start an empty one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

NeedDownload parse_need_download(const QString& reply)
{
    NeedDownload out;
    // The part before the first '*' lists the tables to sync and the part after it the tables to
    // delete, and anything after a second '*' is ignored: "a;b*c" syncs a and b and deletes c.
    const QStringList pieces = reply.split(QLatin1Char('*'));
    take_names(pieces.value(0), &out.for_sync, &out.refused);
    if (pieces.size() > 1)
        take_names(pieces.at(1), &out.for_delete, &out.refused);
    return out;
}

Header parse_header(const QString& line)
{
    Header h;
    QStringList pieces = line.split(QLatin1Char(';'));
    // A header must end with ';', so the split leaves an empty last piece: "id;name;" gives three
    // pieces, and fewer than two means there was no ';' at all.
    if (pieces.size() < 2 || !pieces.last().isEmpty()) {
        h.error = QStringLiteral("заголовок не заканчивается на \";\"");
        return h;
    }
    pieces.removeLast();
    QSet<QString> seen;
    for (const QString& name : pieces) {
        if (!is_plain_identifier(name)) {
            h.error = QStringLiteral("недопустимое имя колонки \"%1\"").arg(name.left(64));
            return h;
        }
        // Repeats are compared lower-cased, so "Name" and "name" count as one column, as
        // header_index also matches names without regard to case.
        if (seen.contains(name.toLower())) {
            h.error = QStringLiteral("колонка \"%1\" повторяется").arg(name);
            return h;
        }
        seen.insert(name.toLower());
    }
    if (pieces.first().compare(QLatin1String("id"), Qt::CaseInsensitive) != 0) {
        h.error = QStringLiteral("первая колонка не id");
        return h;
    }
    h.columns = pieces;
    return h;
}

Row parse_row(const QString& line, int column_count)
{
    Row r;
    QString text = line;
    // "<enter>" is restored before the split but "<.,>" only after it, per field, so an escaped
    // ';' never splits a field.
    text.replace(QLatin1String("<enter>"), QLatin1String("\r\n"));
    const QStringList fields = text.split(QLatin1Char(';'));
    // A row needs one field per column plus the edit date, which is always the last field. With
    // three columns, five fields give extra_fields 1, and the field between the columns and the
    // date is dropped.
    if (fields.size() < column_count + 1) {
        r.error = QStringLiteral("полей %1 вместо %2").arg(fields.size()).arg(column_count + 1);
        return r;
    }
    r.extra_fields = int(fields.size()) - (column_count + 1);
    r.edit_date = fields.last();
    r.values.reserve(column_count);
    for (int i = 0; i < column_count; ++i) {
        QString value = fields.at(i);
        if (value.isEmpty()) {
            r.values.append(QVariant());
            continue;
        }
        value.replace(QLatin1String("<.,>"), QLatin1String(";"));
        r.values.append(value);
    }
    return r;
}

bool row_id(const Row& row, qint64* id)
{
    // An empty first field is null here, so it fails like text that is not a whole number.
    if (row.values.isEmpty() || row.values.first().isNull())
        return false;
    bool ok = false;
    *id = row.values.first().toString().toLongLong(&ok);
    return ok;
}

QString line_id(const QString& line)
{
    // Only the first field, cut to 20 characters, goes into log messages, and a control character
    // in it shows "?" instead, so a broken line cannot split the log line.
    constexpr int shown = 20;
    const QString id = line.section(QLatin1Char(';'), 0, 0);
    return has_control_characters(id) ? QStringLiteral("?") : id.left(shown);
}

bool is_edit_date(const QString& text)
{
    // Only this exact fixed-width form counts, so dates compare correctly as strings in
    // StartingPoint; the digits are not checked as a calendar date.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return date.match(text).hasMatch();
}

Script parse_script_line(const QString& line)
{
    Script s;
    const QStringList fields = line.split(QLatin1Char(';'));
    if (fields.size() < 2) {
        s.error = QStringLiteral("нет \";\" между версией и скриптом");
        return s;
    }
    s.version = fields.at(0).trimmed();
    if (!is_whole_number(s.version)) {
        s.error = QStringLiteral("версия \"%1\" не число").arg(s.version.left(20));
        return s;
    }
    // Only the text up to the next ";" is the statement: one statement per line.
    s.sql = fields.at(1).trimmed();
    return s;
}

int structure_tail_script_version(const QString& line)
{
    bool ok = false;
    const int v = line.split(QLatin1Char(';')).value(1).trimmed().toInt(&ok);
    return ok ? v : -1;
}

QList<qint64> parse_id_list(const QString& reply, bool* ok)
{
    *ok = true;
    QList<qint64> ids;
    const QString text = reply.trimmed();
    // Surrounding spaces are trimmed and empty pieces from ",," are skipped. Any piece that is not
    // a whole number clears the list and sets ok to false.
    if (text.isEmpty() || text == QLatin1String("empty"))
        return ids;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty())
            continue;
        bool whole = false;
        const qint64 id = piece.toLongLong(&whole);
        if (!whole) {
            *ok = false;
            return {};
        }
        ids.append(id);
    }
    return ids;
}

RemainsLine parse_remains_line(const QString& line)
{
    RemainsLine r;
    if (line.trimmed().isEmpty()) {
        r.blank = true;
        return r;
    }
    const QStringList f = line.split(QLatin1Char(';'));
    if (f.size() < 6) {
        r.error = QStringLiteral("полей %1 вместо 7").arg(f.size());
        return r;
    }
    // A blank field becomes "0", so a missing number still passes the checks below.
    const auto or_zero = [](const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("0") : v.trimmed(); };
    // "empty" in the item field: the server had nothing for that line.
    r.item_id = (f.at(0).trimmed().isEmpty() || f.at(0).contains(QLatin1String("em"))) ? QStringLiteral("0")
                                                                                        : f.at(0).trimmed();
    r.quantity = or_zero(f.at(1));
    r.warehouseid = or_zero(f.at(2));
    r.parentid = or_zero(f.at(3));
    r.date = or_zero(f.at(4));
    r.record_id = or_zero(f.at(5));
    if (f.size() > 6) {
        r.has_actual = true;
        r.actual = f.at(6).trimmed();
    }
    // The checks run in order and only the first failure is reported.
    if (!is_whole_number(r.item_id) || !is_whole_number(r.warehouseid) || !is_whole_number(r.parentid) ||
        !is_whole_number(r.record_id))
        r.error = QStringLiteral("код товара, склада, родителя или записи не число");
    else if (!is_number(r.quantity))
        r.error = QStringLiteral("количество не число");
    else if (r.date.size() > max_option_text || has_control_characters(r.date) || r.actual.size() > max_option_text)
        r.error = QStringLiteral("недопустимая дата или флаг");
    return r;
}

}  // namespace download_reply
