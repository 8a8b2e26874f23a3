#pragma once

#include "print/report_template.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace report {

// Draws the barcode of data into box as vector bars (sharp at any printer resolution), with the
// digits under it when asked. Automatic type: EAN-13 for 12 digits or 13 digits with a valid
// check digit, else Code 128. Returns false (and draws nothing) when data cannot be encoded;
// error then says why.
bool draw_barcode(QPainter& p, const QRectF& box, const QString& data, BarcodeType type, bool digits,
                  const QFont& font, QString* error = nullptr);

}  // namespace report
