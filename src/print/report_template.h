#pragma once

#include <QList>
#include <QString>

// A document template as read from a file in the reports folder (format: reports/README.md).
// Positions are in character cells of the mono-spaced font (x, w) and in text lines (row, h), so
// one layout reads the same on any printer resolution.
namespace report {

enum class BandKind { page_header, column_titles, group_header, data, group_footer, footer, page_footer };

enum class ObjectKind { text, line, barcode };
enum class Align { left, center, right };
enum class LineStyle { solid, dashed };
enum class BarcodeType { automatic, ean13, code128 };

struct Object {
    ObjectKind kind = ObjectKind::text;
    QString name;        // as written; the code finds it case-insensitively
    int row = 0;         // line of the band it starts on
    double x = 0;        // first cell
    double w = 0;        // width in cells; 0: to the right edge
    double h = 1;        // barcode height in lines
    Align align = Align::left;
    bool bold = false;
    double size = 1;     // font scale (1: the page's cell size)
    bool wrap = true;    // long text continues on the next lines; else it is cut
    bool visible = true;
    LineStyle line_style = LineStyle::solid;
    BarcodeType barcode_type = BarcodeType::automatic;
    bool barcode_digits = true;  // human-readable digits under the bars
    QString content;     // text with [expressions]
    bool literal = false;  // content set by the code: shown as it is
};

struct Band {
    BandKind kind = BandKind::data;
    QString field;       // group bands: the dataset column that starts a new group
    QList<Object> objects;
};

struct Template {
    QString file;        // where it was read from
    double width_mm = 80;
    double height_mm = 0;    // 0: a receipt that grows with its content
    double margin_mm = 4;    // left and right
    double top_mm = 2;
    double bottom_mm = 6;    // paper fed past the cutter
    int chars = 48;          // cells across the printable width
    QString font_family = QStringLiteral("DejaVu Sans Mono");
    QList<Band> bands;

    const Band* band(BandKind kind) const;
};

// Reads a template file. On failure returns false and puts the reason, with the file and line,
// into error.
bool load_template(const QString& path, Template& out, QString& error);
bool parse_template(const QString& text, const QString& file, Template& out, QString& error);

}  // namespace report
