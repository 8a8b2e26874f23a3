/*
 * Encodes text with zint into a vector symbol and paints its bars with a QPainter, scaled to fill
 * a box, with the digits drawn by Qt underneath. draw_barcode picks EAN-13 or Code 128 and encode
 * builds the symbol. The symbol's rectangle list is walked twice: once for the bars' bounding box,
 * then again to paint each bar mapped into the target. A unique_ptr with a zint deleter owns the
 * symbol on every return path.
 */
#include "print/barcode_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <zint.h>

namespace report {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Twelve digits pass, having no check digit to test; with thirteen, the weights run 1,3,1,3 from
// the first digit and (10 - sum%10)%10 turns a sum of 90 into check digit 0, not 10.
bool valid_ean13(const QByteArray& d)
{
    if (d.size() == 12)
        return true;
    if (d.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (d.at(i) - '0') * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10 == d.at(12) - '0';
}

Symbol encode(const QByteArray& data, int symbology, QString* error)
{
    Symbol s(ZBarcode_Create());
    s->symbology = symbology;
    s->show_hrt = 0;
    s->input_mode = UNICODE_MODE;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                                     int(data.size()), 0);
    // Results below ZINT_ERROR are warnings and still draw; an error leaves only zint's errtxt as
    // the reason.
    if (rc >= ZINT_ERROR) {
        if (error)
            *error = QString::fromUtf8(s->errtxt);
        return nullptr;
    }
    return s;
}

}  // namespace

bool draw_barcode(QPainter& p, const QRectF& box, const QString& data, BarcodeType type, bool digits,
                  const QFont& font, QString* error)
{
    const QByteArray bytes = data.trimmed().toUtf8();
    if (bytes.isEmpty() || box.width() <= 0 || box.height() <= 0) {
        if (error)
            *error = QStringLiteral("нет данных штрихкода");
        return false;
    }
    bool all_digits = true;
    for (const char c : bytes)
        all_digits = all_digits && c >= '0' && c <= '9';
    int symbology = BARCODE_CODE128;
    // valid_ean13 assumes digits, so it is only reached after all_digits; 13 digits with a wrong
    // check digit fall back to Code 128.
    if (type == BarcodeType::ean13 || (type == BarcodeType::automatic && all_digits && valid_ean13(bytes)))
        symbology = BARCODE_EANX;

    Symbol s = encode(bytes, symbology, error);
    if (!s)
        return false;
    // The bars fill the box (less one text line for the digits); zint's own text placement is
    // not used, so the digits are in the document's font and size.
    QRectF bars;
    // The bounding box makes the scale independent of zint's units: bars 100 units wide in a
    // 50-wide target give sx 0.5.
    for (zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        bars |= QRectF(r->x, r->y, r->width, r->height);
    if (bars.isEmpty())
        return false;
    const QFontMetricsF fm(font, p.device());
    const double text_h = digits ? fm.height() : 0;
    // Keeps the bar height positive when the box is shorter than one text line.
    const QRectF target(box.left(), box.top(), box.width(), std::max(1.0, box.height() - text_h));
    const double sx = target.width() / bars.width();
    const double sy = target.height() / bars.height();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        p.drawRect(QRectF(target.left() + (r->x - bars.left()) * sx, target.top() + (r->y - bars.top()) * sy,
                          r->width * sx, r->height * sy));
    if (digits) {
        p.setPen(Qt::black);
        p.setFont(font);
        p.drawText(QRectF(box.left(), target.bottom(), box.width(), text_h), Qt::AlignCenter,
                   QString::fromUtf8(reinterpret_cast<const char*>(s->text)));
    }
    p.restore();
    return true;
}

}  // namespace report
