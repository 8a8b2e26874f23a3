#include "print/barcode_painter.h"

#include <QPainter>
#include <memory>
#include <zint.h>

namespace report {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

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

Symbol encode(const QByteArray& data, int symbology, float bar_height, bool digits, QString* error)
{
    Symbol s(ZBarcode_Create());
    s->symbology = symbology;
    s->show_hrt = digits ? 1 : 0;
    s->input_mode = UNICODE_MODE;
    if (bar_height > 0)
        s->height = bar_height;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                                     int(data.size()), 0);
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
    if (type == BarcodeType::ean13 || (type == BarcodeType::automatic && all_digits && valid_ean13(bytes)))
        symbology = BARCODE_EANX;

    // First pass for the width in modules, second with the bar height that fills the box.
    Symbol s = encode(bytes, symbology, 0, digits, error);
    if (!s)
        return false;
    const double scale = box.width() / s->vector->width;
    const double text_room = s->vector->height - s->height;
    const float bar_height = float(std::max(1.0, box.height() / scale - text_room));
    s = encode(bytes, symbology, bar_height, digits, error);
    if (!s)
        return false;

    p.save();
    p.translate(box.topLeft());
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)
            p.drawRect(QRectF(r->x, r->y, r->width, r->height));
    p.setPen(Qt::black);
    for (zint_vector_string* t = s->vector->strings; t; t = t->next) {
        QFont f = font;
        f.setPixelSize(std::max(1, int(t->fsize * scale)));
        p.save();
        p.resetTransform();
        p.setFont(f);
        const QPointF at = p.transform().map(QPointF()) + box.topLeft() + QPointF(t->x, t->y) * scale;
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length);
        const double w = p.fontMetrics().horizontalAdvance(text);
        const double left = t->halign == 1 ? at.x() : t->halign == 2 ? at.x() - w : at.x() - w / 2;
        p.drawText(QPointF(left, at.y()), text);
        p.restore();
    }
    p.restore();
    return true;
}

}  // namespace report
