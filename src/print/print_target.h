#pragma once

#include "print/report.h"

#include <QString>
#include <QStringList>

// Where documents go. A printer name is a CUPS printer, "escpos:<address>" (a receipt printer on
// the network or USB without a driver, see escpos_printer.h) or "pdf:<folder>": a folder that
// receives each document as a numbered PDF file (a machine without a printer, and every test).
// A relative folder lies inside the program folder, whatever the current directory is.
namespace print_target {

inline const QString pdf_prefix = QStringLiteral("pdf:");

bool is_pdf_printer(const QString& name);
// The folder of a "pdf:" name: an absolute folder as written, a relative one inside the program
// folder. Empty when there is none, or when a relative folder would climb out of the program folder.
QString pdf_folder(const QString& name);
// A "pdf:" name whose folder lies inside the program folder. Printer names that come with the
// back office's data may only be of this kind; absolute folders belong to the local settings.
bool is_program_pdf_printer(const QString& name);

QStringList installed_printers();          // CUPS printer names
QString system_default_printer();          // CUPS default, empty when there is none

// Prints one document without a dialog. Returns an empty text, or the error the caller shows.
QString print_report(const report::Report& r, const QString& printer_name, const QString& doc_name);
// Writes the document as a PDF file; refused writes (no folder, no space) are errors.
QString write_pdf(const report::Report& r, const QString& path);
// The file the next document sent to the "pdf:" folder will get: <folder>/NNNNNN_<doc_name>.pdf.
QString next_pdf_path(const QString& folder, const QString& doc_name);

}  // namespace print_target
