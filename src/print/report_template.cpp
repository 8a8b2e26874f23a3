/*
 * Parses line-based template text into a Template. Each line is split into tokens (bare words,
 * key=value pairs and quoted texts), and its first word decides whether it sets page parameters,
 * starts a band, or adds a text, line or barcode object to the most recent band. Parsing stops at
 * the first bad line, with an error naming the file and the 1-based line number. load_template
 * only reads the file as UTF-8 and passes it to parse_template, which resets the output first;
 * Template::band then finds a band of a kind.
 */
#include "print/report_template.h"

#include <QFile>
#include <QMap>
#include <optional>

namespace report {

// Returns the first band of that kind in file order, so a later band of the same kind is never
// found here; nullptr when there is none. The pointer lives as long as bands is unchanged.
const Band* Template::band(BandKind kind) const
{
    for (const Band& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

namespace {

// quoted is set only for a quoted text with no key: key="x" leaves it false, which is how
// read_object tells an object's content from a quoted option value.
struct Token {
    QString key;    // empty for a bare word or a bare quoted text
    QString value;
    bool quoted = false;
};

// Reads "..." starting at the opening quote; \" \\ \n are the escapes. Quotes inside an
// [expression] belong to it, so [f_data_set."summa"] needs no escapes.
std::optional<QString> read_quoted(const QString& line, int& i)
{
    // i enters on the opening quote and on success leaves one past the closing quote. Brackets do
    // not nest: any ']' ends the expression. Escapes still work inside an expression, and a
    // backslash at the very end of the line is kept as it is. E.g. "a[x."b"]c" reads as a[x."b"]c;
    // a line ending before the closing quote gives nullopt.
    QString out;
    bool in_expression = false;
    for (++i; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == '[')
            in_expression = true;
        else if (c == ']')
            in_expression = false;
        if (c == '"' && !in_expression) {
            ++i;
            return out;
        }
        if (c == '\\' && i + 1 < line.size()) {
            const QChar n = line.at(++i);
            out += n == 'n' ? QChar('\n') : n;
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

bool tokenize(const QString& line, QList<Token>& tokens, QString& error)
{
    // '#' starts a comment only where a token would begin; inside a word or a quoted text it is
    // kept. E.g. text total x=30 "[sum]" gives the bare words text and total, the pair x=30 and
    // one quoted text.
    int i = 0;
    while (i < line.size()) {
        if (line.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (line.at(i) == '#')
            break;
        Token t;
        if (line.at(i) == '"') {
            const auto q = read_quoted(line, i);
            if (!q) {
                error = QStringLiteral("нет закрывающей кавычки");
                return false;
            }
            t.value = *q;
            t.quoted = true;
        } else {
            QString word;
            while (i < line.size() && !line.at(i).isSpace() && line.at(i) != '=')
                word += line.at(i++);
            // Keys are lower-cased, values keep their case. An unquoted value runs to the next
            // space, so a further '=' stays in it; an empty value after '=' is allowed here and
            // rejected later where a number is needed.
            if (i < line.size() && line.at(i) == '=') {
                ++i;
                t.key = word.toLower();
                if (i < line.size() && line.at(i) == '"') {
                    const auto q = read_quoted(line, i);
                    if (!q) {
                        error = QStringLiteral("нет закрывающей кавычки");
                        return false;
                    }
                    t.value = *q;
                } else {
                    while (i < line.size() && !line.at(i).isSpace())
                        t.value += line.at(i++);
                }
            } else {
                t.value = word;
            }
        }
        tokens.append(t);
    }
    return true;
}

// Only non-negative numbers pass; a negative or unreadable value is reported by the callers as a
// wrong value.
std::optional<double> number(const QString& s)
{
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && v >= 0 ? std::optional<double>(v) : std::nullopt;
}

const QMap<QString, BandKind>& band_kinds()
{
    // Built once on first use; its keys are the words accepted after "band".
    static const QMap<QString, BandKind> kinds = {
        {QStringLiteral("page_header"), BandKind::page_header},
        {QStringLiteral("column_titles"), BandKind::column_titles},
        {QStringLiteral("group_header"), BandKind::group_header},
        {QStringLiteral("data"), BandKind::data},
        {QStringLiteral("group_footer"), BandKind::group_footer},
        {QStringLiteral("footer"), BandKind::footer},
        {QStringLiteral("page_footer"), BandKind::page_footer},
    };
    return kinds;
}

bool read_page(const QList<Token>& tokens, Template& t, QString& error)
{
    // The first token, the word page, is skipped. font is taken as written; every other value must
    // be a non-negative number, chars is cut to a whole number, and a repeated key overrides the
    // earlier one. A bare word has an empty key and fails as a wrong value or an unknown
    // parameter.
    for (const Token& tok : tokens.mid(1)) {
        if (tok.key == QLatin1String("font")) {
            t.font_family = tok.value;
            continue;
        }
        const auto v = number(tok.value);
        if (!v) {
            error = QStringLiteral("неверное значение ") + tok.key + '=' + tok.value;
            return false;
        }
        if (tok.key == QLatin1String("width")) t.width_mm = *v;
        else if (tok.key == QLatin1String("height")) t.height_mm = *v;
        else if (tok.key == QLatin1String("margin")) t.margin_mm = *v;
        else if (tok.key == QLatin1String("top")) t.top_mm = *v;
        else if (tok.key == QLatin1String("bottom")) t.bottom_mm = *v;
        else if (tok.key == QLatin1String("chars")) t.chars = int(*v);
        else {
            error = QStringLiteral("неизвестный параметр страницы ") + tok.key;
            return false;
        }
    }
    // Checked after all keys, against the final values: at least one cell and a width above both
    // margins, which page_metrics needs, since it divides the printable width by chars.
    if (t.chars < 1 || t.width_mm <= 2 * t.margin_mm) {
        error = QStringLiteral("ширина страницы меньше полей или нет символов в строке");
        return false;
    }
    return true;
}

bool read_option(Object& o, const Token& tok, QString& error)
{
    const QString& k = tok.key;
    // Values are compared lower-cased, so align=Right works. Enumerated keys come first, then
    // yes/no flags, then numbers.
    const QString v = tok.value.toLower();
    if (k == QLatin1String("align")) {
        if (v == QLatin1String("left")) o.align = Align::left;
        else if (v == QLatin1String("center")) o.align = Align::center;
        else if (v == QLatin1String("right")) o.align = Align::right;
        else { error = QStringLiteral("align: left, center или right"); return false; }
        return true;
    }
    if (k == QLatin1String("style")) {
        if (v == QLatin1String("solid")) o.line_style = LineStyle::solid;
        else if (v == QLatin1String("dashed")) o.line_style = LineStyle::dashed;
        else { error = QStringLiteral("style: solid или dashed"); return false; }
        return true;
    }
    if (k == QLatin1String("type")) {
        if (v == QLatin1String("auto")) o.barcode_type = BarcodeType::automatic;
        else if (v == QLatin1String("ean13")) o.barcode_type = BarcodeType::ean13;
        else if (v == QLatin1String("code128")) o.barcode_type = BarcodeType::code128;
        else { error = QStringLiteral("type: auto, ean13 или code128"); return false; }
        return true;
    }
    if (k == QLatin1String("bold") || k == QLatin1String("wrap") || k == QLatin1String("visible") ||
        k == QLatin1String("digits")) {
        // Only yes or no are accepted; the nested conditional picks which flag is assigned, digits
        // setting barcode_digits.
        const bool on = v == QLatin1String("yes");
        if (!on && v != QLatin1String("no")) { error = k + QStringLiteral(": yes или no"); return false; }
        (k == QLatin1String("bold") ? o.bold : k == QLatin1String("wrap") ? o.wrap
                                             : k == QLatin1String("visible") ? o.visible : o.barcode_digits) = on;
        return true;
    }
    // row is cut to a whole number; size must be above 0, so size=0 falls through to the unknown
    // parameter error.
    const auto n = number(tok.value);
    if (!n) {
        error = QStringLiteral("неверное значение ") + k + '=' + tok.value;
        return false;
    }
    if (k == QLatin1String("row")) o.row = int(*n);
    else if (k == QLatin1String("x")) o.x = *n;
    else if (k == QLatin1String("w")) o.w = *n;
    else if (k == QLatin1String("h")) o.h = *n;
    else if (k == QLatin1String("size") && *n > 0) o.size = *n;
    else { error = QStringLiteral("неизвестный параметр ") + k; return false; }
    return true;
}

bool read_object(const QList<Token>& tokens, Object& o, QString& error)
{
    // Any first word other than text or line becomes a barcode; the caller passes only text, line
    // or barcode. The first bare word is the name and a second one is an error; with several
    // quoted texts the last wins. Only lines may have no quoted text.
    const QString kind = tokens.first().value;
    o.kind = kind == QLatin1String("text") ? ObjectKind::text
             : kind == QLatin1String("line") ? ObjectKind::line : ObjectKind::barcode;
    bool have_content = false;
    for (const Token& tok : tokens.mid(1)) {
        if (tok.key.isEmpty() && tok.quoted) {
            o.content = tok.value;
            have_content = true;
        } else if (tok.key.isEmpty()) {
            if (!o.name.isEmpty()) {
                error = QStringLiteral("лишнее слово ") + tok.value;
                return false;
            }
            o.name = tok.value;
        } else if (!read_option(o, tok, error)) {
            return false;
        }
    }
    if (o.kind != ObjectKind::line && !have_content) {
        error = QStringLiteral("нет текста в кавычках");
        return false;
    }
    return true;
}

}  // namespace

bool parse_template(const QString& text, const QString& file, Template& out, QString& error)
{
    // After a failure out keeps what was read before the bad line; file is recorded for the error
    // text.
    out = Template();
    out.file = file;
    // Lines are split on '\n' and trimmed, which also drops a '\r'; blank and comment-only lines
    // give no tokens and are skipped.
    const QStringList lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        QList<Token> tokens;
        QString why;
        const QString line = lines.at(n).trimmed();
        bool ok = tokenize(line, tokens, why);
        if (ok && !tokens.isEmpty()) {
            const QString kw = tokens.first().value;
            if (!tokens.first().key.isEmpty() || tokens.first().quoted) {
                why = QStringLiteral("строка должна начинаться со слова");
                ok = false;
            } else if (kw == QLatin1String("page")) {
                ok = read_page(tokens, out, why);
            } else if (kw == QLatin1String("band")) {
                // The second token must be a bare word naming a known band; tokens other than
                // field= after it are ignored, and group bands must name a field.
                const QString kind = tokens.size() > 1 ? tokens.at(1).value : QString();
                ok = tokens.size() > 1 && tokens.at(1).key.isEmpty() && band_kinds().contains(kind);
                if (!ok) {
                    why = QStringLiteral("неизвестная полоса ") + kind;
                } else {
                    Band b;
                    b.kind = band_kinds().value(kind);
                    for (const Token& tok : tokens.mid(2))
                        if (tok.key == QLatin1String("field"))
                            b.field = tok.value;
                    if ((b.kind == BandKind::group_header || b.kind == BandKind::group_footer) && b.field.isEmpty()) {
                        why = QStringLiteral("у группы нет field=");
                        ok = false;
                    }
                    out.bands.append(b);
                }
            } else if (kw == QLatin1String("text") || kw == QLatin1String("line") || kw == QLatin1String("barcode")) {
                // Objects go into the band read last; one before any band line is an error.
                if (out.bands.isEmpty()) {
                    why = QStringLiteral("объект вне полосы");
                    ok = false;
                } else {
                    Object o;
                    ok = read_object(tokens, o, why);
                    if (ok)
                        out.bands.last().objects.append(o);
                }
            } else {
                why = QStringLiteral("неизвестное слово ") + kw;
                ok = false;
            }
        }
        if (!ok) {
            // n + 1 makes the line number 1-based.
            error = QStringLiteral("Ошибка в шаблоне %1, строка %2: %3").arg(file).arg(n + 1).arg(why);
            return false;
        }
    }
    return true;
}

bool load_template(const QString& path, Template& out, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не найден шаблон документа: ") + path;
        return false;
    }
    // The whole file is read at once and decoded as UTF-8.
    return parse_template(QString::fromUtf8(f.readAll()), path, out, error);
}

}  // namespace report
