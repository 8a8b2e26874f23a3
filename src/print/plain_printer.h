#pragma once

#include <QString>
#include <QStringList>

// A receipt printer that takes plain text lines: the ATOL registrar's driver in "print like a
// printer" mode. The device layer installs it; it may be called from the print worker thread.
class PlainPrinter {
public:
    virtual ~PlainPrinter() = default;
    // Prints the lines (an empty one prints an empty line) and cuts, holding the device for the
    // whole document. Nothing when the device's status check fails. Empty text when printed,
    // else why it stopped.
    virtual QString print_document(const QStringList& lines) = 0;
};
