#pragma once

#include "print/report.h"

#include <QString>

// What a person would read on a printed document: the PDF's text as pdftotext -layout gives it.
namespace pdf_text {

QString of_file(const QString& pdf_path);
// Renders the report into a PDF in a temporary folder and reads it back.
QString of_report(const report::Report& r);
// The text with runs of spaces squeezed to one and lines trimmed, for checks that do not care
// about columns.
QString squeezed(const QString& text);
// The PDF files of a "pdf:" printer folder, oldest first.
QStringList pdf_files(const QString& folder);

}  // namespace pdf_text
