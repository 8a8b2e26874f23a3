#pragma once

#include "demo/demo_data.h"

#include <QList>
#include <QString>

// The demo cafe's kitchen divisions (the goods' i_printer) and their printers. A demo machine has
// no printer: every printer of the demo is a "pdf:" folder inside the workstation's program
// folder, so each kitchen ticket and bill is a PDF file one can open.
namespace demo {

inline constexpr int kitchen_division = 1;
inline constexpr int bar_division = 2;

inline const QString kitchen_printer = QStringLiteral("pdf:printed/kitchen");
inline const QString bar_printer = QStringLiteral("pdf:printed/bar");
// Pre-bills, paid-bill copies and prepayment receipts of the demo workstation (its local settings
// default_printer and default_printer_final).
inline const QString bill_printer = QStringLiteral("pdf:printed/bills");

// Rows of s_printers and s_subdivision.
QList<Row> printer_rows();

}  // namespace demo
