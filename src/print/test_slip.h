#pragma once

#include "print/report.h"

#include <QString>

// The test slip of "Тест печати" in the local settings: a short document with the workplace, the
// printer, the time, Russian and Kazakh letters and an EAN-13 barcode, so that one slip shows
// whether a printer name reaches a printer and prints what real documents carry.

// The printer the slip goes to: the name as typed, or the system default for an empty name (an
// empty printer setting means the system default).
QString test_slip_printer(const QString& printer_name);
// Fills the slip for that printer from the template (test_slip or test_slip_58 by the paper width
// setting). False with the error when the template cannot be read. Reads the workplace's settings:
// the window thread's work; the slip itself may then print on any thread (print_target).
bool make_test_slip(report::Report& r, const QString& printer, QString& error);
