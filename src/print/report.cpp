/*
 * Fills a band template with variables and a dataset, then lays it out as placed objects measured
 * in lines. expand replaces each bracketed expression with a formatted field, variable, line
 * number or column sum. layout places the page header, column titles, the data band once per row
 * with group headers and footers wherever the group field changes, then the footer and page
 * footer. Within a band, objects share vertical rows. Report keeps its own copy of the template,
 * variables stored under lower-case names, and the data.
 */
#include "print/report.h"

#include "core/money.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace report {

// Linear search, case-insensitive; the first match wins, and -1 means no such column.
int Dataset::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown column or a row outside the data, including -1, gives a null QVariant.
QVariant Dataset::value(int row, const QString& name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows.at(row).value(c);
}

// Takes column names from the record, then collects every row still ahead of the query's position,
// so q must already be executed.
Dataset Dataset::from_query(QSqlQuery& q)
{
    Dataset d;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        d.columns.append(rec.fieldName(i));
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row.append(q.value(i));
        d.rows.append(row);
    }
    return d;
}

namespace {

// Numbers as a person writes them: no trailing zeros, "." as the separator.
QString plain_number(double v)
{
    // Six decimals, then trailing zeros and the point are stripped: 2.5 gives "2.500000" and then
    // "2.5", 3 gives "3", and -0.0000001 gives "-0.000000", then "-0", which is returned as "0".
    QString s = QString::number(v, 'f', 6);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

bool is_number(const QVariant& v)
{
    // Strings are not numbers here even when they hold digits, so a string field without a format
    // is printed as stored.
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString format_value(const QVariant& v, const QString& format)
{
    if (format.isEmpty())
        return is_number(v) ? plain_number(v.toDouble()) : v.toString();
    bool ok = false;
    const double d = is_number(v) ? v.toDouble() : v.toString().toDouble(&ok);
    if (!is_number(v) && !ok)
        return v.toString();
    if (format == QLatin1String("money"))
        return QString::number(round_money(d), 'f', 2);
    if (format == QLatin1String("int"))
        return plain_number(round_whole(d));
    return plain_number(d);
}

// f_data_set."col" or f_data_set.col -> col; empty when the text is not a field reference.
QString field_name(const QString& ref)
{
    static const QString prefix = QStringLiteral("f_data_set.");
    if (!ref.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    QString f = ref.mid(prefix.size()).trimmed();
    if (f.size() >= 2 && f.startsWith('"') && f.endsWith('"'))
        f = f.mid(1, f.size() - 2);
    return f;
}

QString evaluate(QString expr, const ExpandContext& ctx)
{
    QString format;
    // The part after the last colon becomes the format only when it is money, int or number;
    // otherwise the colon stays part of the expression, and a colon at position 0 is never split
    // off.
    const int colon = expr.lastIndexOf(':');
    if (colon > 0) {
        const QString f = expr.mid(colon + 1).trimmed().toLower();
        if (f == QLatin1String("money") || f == QLatin1String("int") || f == QLatin1String("number")) {
            format = f;
            expr = expr.left(colon).trimmed();
        }
    }
    if (expr.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0)
        return ctx.row >= 0 ? QString::number(ctx.row + 1) : QString();
    if (expr.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && expr.endsWith(')')) {
        const QString f = field_name(expr.mid(4, expr.size() - 5).trimmed());
        double sum = 0;
        if (ctx.data && !f.isEmpty())
            for (int r = ctx.first; r <= ctx.last && r < ctx.data->rows.size(); ++r)
                sum += round_money(ctx.data->value(r, f).toDouble());
        return format_value(sum, format.isEmpty() ? QStringLiteral("money") : format);
    }
    const QString f = field_name(expr);
    if (!f.isEmpty())
        return ctx.data ? format_value(ctx.data->value(ctx.row, f), format) : QString();
    // Variables are looked up in lower case; a missing one gives empty text, and with a format the
    // empty text fails to parse and stays empty.
    const QString v = ctx.variables ? ctx.variables->value(expr.toLower()) : QString();
    return format.isEmpty() ? v : format_value(v, format);
}

// Splits text into lines of at most width characters, at spaces where possible.
QStringList wrap_text(const QString& text, int width, bool wrap)
{
    QStringList out;
    width = std::max(width, 1);
    for (const QString& para : text.split('\n')) {
        QString rest = para;
        rest.remove('\r');
        if (!wrap) {
            out.append(rest.left(width));
            continue;
        }
        do {
            if (rest.size() <= width) {
                out.append(rest);
                break;
            }
            int cut = rest.lastIndexOf(' ', width);
            if (cut <= 0)
                cut = width;
            out.append(rest.left(cut).trimmed());
            rest = rest.mid(cut).trimmed();
        } while (!rest.isEmpty());
    }
    if (!wrap)
        return out.mid(0, 1);
    return out;
}

}  // namespace

QString expand(const QString& content, const ExpandContext& ctx)
{
    QString out;
    out.reserve(content.size());
    for (int i = 0; i < content.size(); ++i) {
        const QChar c = content.at(i);
        if (c != '[') {
            out += c;
            continue;
        }
        // A '[' with no closing ']' copies the rest of the text as it is; brackets do not nest, so
        // "[a[b]" evaluates "a[b".
        const int end = content.indexOf(']', i + 1);
        if (end < 0) {
            out += content.mid(i);
            break;
        }
        // The value goes straight to the output: it is never scanned for brackets again.
        out += evaluate(content.mid(i + 1, end - i - 1).trimmed(), ctx);
        i = end;
    }
    return out;
}

// On a failed template load the report keeps its previous state.
bool Report::load(const QString& path, QString& error)
{
    Template t;
    if (!load_template(path, t, error))
        return false;
    load(t);
    return true;
}

// Loading a template clears variables, data and page count, so these must be set after load.
void Report::load(const Template& t)
{
    template_ = t;
    variables_.clear();
    data_ = Dataset();
    page_count_ = 0;
}

void Report::set_variable(const QString& name, const QString& value)
{
    variables_.insert(name.toLower(), value);
}

QString Report::variable(const QString& name) const { return variables_.value(name.toLower()); }

// Searches bands and their objects in template order and returns the first name match; unnamed
// objects never match.
Object* Report::find(const QString& object_name)
{
    for (Band& b : template_.bands)
        for (Object& o : b.objects)
            if (!o.name.isEmpty() && o.name.compare(object_name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

bool Report::has_object(const QString& object_name) const
{
    return const_cast<Report*>(this)->find(object_name) != nullptr;
}

bool Report::set_visible(const QString& object_name, bool visible)
{
    Object* o = find(object_name);
    if (o)
        o->visible = visible;
    return o != nullptr;
}

bool Report::set_object_text(const QString& object_name, const QString& text)
{
    Object* o = find(object_name);
    if (!o)
        return false;
    o->content = text;
    // literal makes layout print the text as given, so brackets in it are not expanded.
    o->literal = true;
    return true;
}

namespace {

struct BandPlacer {
    const Template& t;
    Layout& out;

    // Heights are in lines: a text object takes its line count times its size, a rule takes half a
    // line, and a barcode takes its own h.
    double object_height(const Object& o, const QStringList& lines) const
    {
        switch (o.kind) {
        case ObjectKind::text: return lines.size() * o.size;
        case ObjectKind::line: return 0.5;
        case ObjectKind::barcode: return o.h;
        }
        return 1;
    }

    void place(const Band& band, const ExpandContext& ctx)
    {
        struct Pending { PlacedObject p; int row; };
        QList<Pending> pending;
        QMap<int, double> row_height;
        for (const Object& o : band.objects) {
            if (!o.visible)
                continue;
            PlacedObject p;
            p.object = &o;
            p.x = o.x;
            // A width of zero or less extends to the template's chars, never below 0.
            p.w = o.w > 0 ? o.w : std::max(0.0, t.chars - o.x);
            const QString value = o.kind == ObjectKind::line ? QString() : o.literal ? o.content : expand(o.content, ctx);
            if (o.kind == ObjectKind::text)
                p.lines = wrap_text(value, int(std::floor(p.w / o.size + 1e-9)), o.wrap);
            else
                p.value = value;
            p.h = object_height(o, p.lines);
            row_height[o.row] = std::max(row_height.value(o.row), p.h);
            pending.append({p, o.row});
        }
        // Rows whose objects are all hidden take no room: the rest moves up.
        QMap<int, double> row_top;
        // Rows are stacked in ascending row number from the current height, each as tall as its
        // tallest object: starting at 10, row 0 with heights 1 and 2 and row 3 with height 1 sit
        // at 10 and 12, and the total becomes 13. Gaps between row numbers take no room.
        double y = out.height_lines;
        for (auto it = row_height.cbegin(); it != row_height.cend(); ++it) {
            row_top[it.key()] = y;
            y += it.value();
        }
        for (Pending& p : pending) {
            p.p.y = row_top.value(p.row);
            out.objects.append(p.p);
        }
        out.height_lines = y;
    }
};

}  // namespace

Layout Report::layout() const
{
    Layout out;
    BandPlacer placer{template_, out};
    ExpandContext ctx;
    ctx.variables = &variables_;
    ctx.data = &data_;
    ctx.first = 0;
    ctx.last = int(data_.rows.size()) - 1;
    // Every band of the given kind is placed, in template order.
    auto put = [&](BandKind kind, const ExpandContext& c) {
        for (const Band& b : template_.bands)
            if (b.kind == kind)
                placer.place(b, c);
    };
    put(BandKind::page_header, ctx);
    put(BandKind::column_titles, ctx);
    const Band* data_band = template_.band(BandKind::data);
    const Band* group = template_.band(BandKind::group_header);
    const Band* group_footer = template_.band(BandKind::group_footer);
    // The group field comes from the group header, otherwise from the group footer; with neither,
    // no group bands are placed.
    const QString group_field = group ? group->field : group_footer ? group_footer->field : QString();
    if (data_band) {
        int group_start = 0;
        for (int r = 0; r < data_.rows.size(); ++r) {
            ExpandContext row_ctx = ctx;
            row_ctx.row = r;
            // A group starts at the first row and wherever the field's value differs from the
            // previous row; the previous group's footer is placed first, with first and last
            // spanning that group so SUM covers only its rows.
            const bool new_group = !group_field.isEmpty() &&
                (r == 0 || data_.value(r, group_field) != data_.value(r - 1, group_field));
            if (new_group && r > 0) {
                ExpandContext g = ctx;
                g.row = r - 1;
                g.first = group_start;
                g.last = r - 1;
                put(BandKind::group_footer, g);
            }
            if (new_group) {
                group_start = r;
                put(BandKind::group_header, row_ctx);
            }
            placer.place(*data_band, row_ctx);
        }
        // The last group's footer follows the last row; without a data band no rows or group bands
        // are placed at all.
        if (!group_field.isEmpty() && !data_.rows.isEmpty()) {
            ExpandContext g = ctx;
            g.row = int(data_.rows.size()) - 1;
            g.first = group_start;
            g.last = g.row;
            put(BandKind::group_footer, g);
        }
    }
    put(BandKind::footer, ctx);
    // Records where the page-footer objects begin in objects and the height they start at, before
    // placing them.
    out.page_footer_first = int(out.objects.size());
    out.page_footer_top = out.height_lines;
    put(BandKind::page_footer, ctx);
    return out;
}

}  // namespace report
