#pragma once

#include "print/report.h"

#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace report {

// Sizes of one laid-out document on paper.
struct PageMetrics {
    double width_mm = 0;
    double height_mm = 0;   // a receipt: as tall as its content
    double cell_mm = 0;     // one character cell
    double line_mm = 0;     // one text line
};
PageMetrics page_metrics(const Template& t, const Layout& layout);

// Sets the device's page size and paints every copy of the document. Returns an empty text, or
// why the device refused.
QString paint_report(const Report& r, QPagedPaintDevice& device);
// The first page as a picture, for review (dots per inch of a thermal printer by default).
QImage render_image(const Report& r, double dpi = 203);
// The first page's printable area (the page without its left margin: a receipt printer keeps
// margins of its own) at px_per_mm, on a white picture width_px wide and as tall as the page.
QImage render_printable(const Report& r, double px_per_mm, int width_px);

}  // namespace report
