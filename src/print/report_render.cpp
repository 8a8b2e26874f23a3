/*
 * Turns a report's layout into pixels. page_metrics derives the cell and line sizes in millimetres
 * from the template's width, margins, character count and font, and takes the page height from the
 * template or, for a receipt, from the laid-out content. paint_page places every laid-out object
 * at the left margin plus x cells and the top margin plus y lines, with fonts scaled so one '0'
 * fills one cell. paint_report sizes the paged device's page and paints each copy; render_image
 * and render_printable paint the same page onto a white image. Each entry point computes layout()
 * and page_metrics() itself before painting.
 */
#include "print/report_render.h"

#include "print/barcode_painter.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace report {
namespace {

// Height of a text line in character cells of the template's font (size independent).
double line_to_cell_ratio(const QString& family)
{
    // Measured at 100 points so rounding hardly matters; line spacing and the advance of '0' scale
    // together, so their ratio holds at any size. An advance of 0 gives 2.0, a line twice as tall
    // as a cell is wide.
    QFont f(family);
    f.setPointSizeF(100);
    const QFontMetricsF fm(f);
    const double advance = fm.horizontalAdvance(QLatin1Char('0'));
    return advance > 0 ? fm.lineSpacing() / advance : 2.0;
}

// The font whose character cell is cell_px wide on the device.
QFont cell_font(const QString& family, double cell_px, const QPaintDevice* device)
{
    // The point size comes by proportion: at 100 pt a '0' is advance device pixels wide, so a cell
    // of cell_px needs 100*cell_px/advance points; e.g. 60 px at 100 pt and a 12 px cell give 20
    // pt, then 19.7 pt after the 0.985 factor. Measuring against the device makes printer and
    // screen resolutions both come out right; 8 pt is used when the advance is 0.
    QFont f(family);
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(100);
    const double advance = QFontMetricsF(f, device).horizontalAdvance(QLatin1Char('0'));
    // A hair smaller so that a full line never spills past its last cell.
    f.setPointSizeF(advance > 0 ? 100 * cell_px / advance * 0.985 : 8);
    return f;
}

void paint_page(QPainter& p, const Report& r, const Layout& l, const PageMetrics& m, double px_per_mm)
{
    const Template& t = r.page();
    // Template units become device pixels here: cells and lines from millimetres, and the left and
    // top margins the same way.
    const double cell = m.cell_mm * px_per_mm;
    const double line = m.line_mm * px_per_mm;
    const QFont base = cell_font(t.font_family, cell, p.device());
    const double left = t.margin_mm * px_per_mm;
    const double top = t.top_mm * px_per_mm;
    // A label's page footer sits at its bottom edge.
    double footer_shift = 0;
    // Only a page of fixed height has room below its content: footer_shift counts the free lines.
    // E.g. height 40 mm, top 2, bottom 6 and 4 mm lines leave 8 lines; 5 lines of content give a
    // shift of 3. A receipt keeps 0, as its height equals its content.
    if (t.height_mm > 0)
        footer_shift = (m.height_mm - t.top_mm - t.bottom_mm) / m.line_mm - l.height_lines;

    for (int i = 0; i < l.objects.size(); ++i) {
        const PlacedObject& o = l.objects.at(i);
        // Objects from page_footer_first on belong to the page footer and move down by the free
        // lines; when the content overflows the label the max with 0 keeps them from moving up.
        const double y = o.y + (i >= l.page_footer_first ? std::max(0.0, footer_shift) : 0);
        const QRectF box(left + o.x * cell, top + y * line, o.w * cell, o.h * line);
        QFont font = base;
        // A size other than 1 scales the cell-sized base font, so size 2 text is twice as wide and
        // tall per character.
        if (o.object->size != 1)
            font.setPointSizeF(base.pointSizeF() * o.object->size);
        font.setBold(o.object->bold);
        switch (o.object->kind) {
        case ObjectKind::text: {
            p.setFont(font);
            p.setPen(Qt::black);
            const Qt::Alignment align = o.object->align == Align::right ? Qt::AlignRight
                                        : o.object->align == Align::center ? Qt::AlignHCenter : Qt::AlignLeft;
            // Each wrapped line gets its own row, one line height times the object's size, so size
            // 2 text takes two line heights per wrapped line.
            const double h = line * o.object->size;
            for (int n = 0; n < o.lines.size(); ++n)
                p.drawText(QRectF(box.left(), box.top() + n * h, box.width(), h), align | Qt::AlignVCenter,
                           o.lines.at(n));
            break;
        }
        case ObjectKind::line: {
            // At least one pixel wide, otherwise a quarter millimetre at the device resolution;
            // the line runs along the vertical middle of its box.
            QPen pen(Qt::black, std::max(1.0, 0.25 * px_per_mm));
            if (o.object->line_style == LineStyle::dashed)
                pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            const double mid = box.center().y();
            p.drawLine(QPointF(box.left(), mid), QPointF(box.right(), mid));
            break;
        }
        case ObjectKind::barcode:
            // The barcode painter gets the unscaled, non-bold base font for its digits.
            draw_barcode(p, box, o.value, o.object->barcode_type, o.object->barcode_digits, base);
            break;
        }
    }
}

}  // namespace

PageMetrics page_metrics(const Template& t, const Layout& layout)
{
    PageMetrics m;
    m.width_mm = t.width_mm;
    // E.g. 80 mm wide with 4 mm margins and 48 chars: 72/48 = 1.5 mm per cell, then times the
    // font's line-to-cell ratio for a line. A height of 0 becomes top + content lines * line_mm +
    // bottom.
    m.cell_mm = (t.width_mm - 2 * t.margin_mm) / t.chars;
    m.line_mm = m.cell_mm * line_to_cell_ratio(t.font_family);
    m.height_mm = t.height_mm > 0 ? t.height_mm : t.top_mm + layout.height_lines * m.line_mm + t.bottom_mm;
    return m;
}

QString paint_report(const Report& r, QPagedPaintDevice& device)
{
    const Layout l = r.layout();
    const PageMetrics m = page_metrics(r.page(), l);
    // Zero device margins make the page the whole sheet, so the template's margins applied in
    // paint_page are the only ones; a refused size returns a message before anything is painted.
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!device.setPageSize(QPageSize(QSizeF(m.width_mm, m.height_mm), QPageSize::Millimeter)))
        return QStringLiteral("Принтер не принимает размер страницы %1x%2 мм").arg(m.width_mm).arg(m.height_mm);
    QPainter p;
    if (!p.begin(&device))
        return QStringLiteral("Не удалось начать печать");
    // The horizontal logical resolution serves both axes.
    const double px_per_mm = device.logicalDpiX() / 25.4;
    // Every copy repeats the same layout; newPage is called only between copies, and a failed one
    // ends the painter before returning.
    for (int copy = 0; copy < r.page_count(); ++copy) {
        if (copy > 0 && !device.newPage()) {
            p.end();
            return QStringLiteral("Не удалось начать новую страницу");
        }
        paint_page(p, r, l, m, px_per_mm);
    }
    if (!p.end())
        return QStringLiteral("Не удалось завершить печать");
    return {};
}

QImage render_image(const Report& r, double dpi)
{
    const Layout l = r.layout();
    const PageMetrics m = page_metrics(r.page(), l);
    const double px_per_mm = dpi / 25.4;
    // Sizes round up so a partial last pixel is kept; the resolution is recorded in dots per
    // metre, e.g. 203 dpi is 7.992 px/mm, 7992 dots per metre.
    QImage img(int(std::ceil(m.width_mm * px_per_mm)), int(std::ceil(m.height_mm * px_per_mm)), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::round(px_per_mm * 1000)));
    img.setDotsPerMeterY(int(std::round(px_per_mm * 1000)));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint_page(p, r, l, m, px_per_mm);
    return img;
}

QImage render_printable(const Report& r, double px_per_mm, int width_px)
{
    const Layout l = r.layout();
    const PageMetrics m = page_metrics(r.page(), l);
    // The caller chooses the width; shifting left by the margin makes the printable area start at
    // x 0, while the top margin stays.
    QImage img(width_px, int(std::ceil(m.height_mm * px_per_mm)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(-r.page().margin_mm * px_per_mm, 0);
    paint_page(p, r, l, m, px_per_mm);
    return img;
}

}  // namespace report
