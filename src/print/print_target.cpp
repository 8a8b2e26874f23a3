/*
 * Sends a finished report to the destination named by the printer name. A "pdf:" folder gets a new
 * file with the next free six-digit number, chosen and written under one mutex. An escpos name
 * goes to the escpos module. Any other name must be a CUPS queue that exists and accepts jobs, and
 * is printed with a QPrinter. Relative pdf folders resolve against the program folder, and any
 * that would climb out of it are refused.
 */
#include "print/print_target.h"

#include "print/escpos_printer.h"
#include "print/report_render.h"

#include "core/app_state.h"

#include <QBuffer>
#include <QDir>
#include <QMutex>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cups/cups.h>

namespace print_target {

bool is_pdf_printer(const QString& name) { return name.startsWith(pdf_prefix, Qt::CaseInsensitive); }

// Example with program_dir "/opt/app": "pdf:out" gives "/opt/app/out", but "pdf:../x" cleans to
// "/opt/x" and "pdf:." to "/opt/app", neither starting with "/opt/app/", so both give empty; an
// empty program_dir also gives empty.
QString pdf_folder(const QString& name)
{
    const QString folder = name.mid(pdf_prefix.size()).trimmed();
    if (folder.isEmpty())
        return {};
    if (QDir::isAbsolutePath(folder))
        return QDir::cleanPath(folder);
    // Printer names come from the back office: "pdf:../.." must not leave the program folder.
    const QString base = QDir::cleanPath(app_state.program_dir);
    const QString path = QDir::cleanPath(base + '/' + folder);
    return !app_state.program_dir.isEmpty() && path.startsWith(base + '/') ? path : QString();
}

bool is_program_pdf_printer(const QString& name)
{
    // An absolute folder is refused here even when it lies inside the program folder.
    return is_pdf_printer(name) && !QDir::isAbsolutePath(name.mid(pdf_prefix.size()).trimmed())
           && !pdf_folder(name).isEmpty();
}

QStringList installed_printers() { return QPrinterInfo::availablePrinterNames(); }

QString system_default_printer() { return QPrinterInfo::defaultPrinterName(); }

namespace {

QMutex pdf_mutex;  // numbering and writing of folder documents, from any thread

QString not_found(const QString& name)
{
    return QStringLiteral("Принтер: \"") + name + QStringLiteral("\" не найден в системе!");
}

// Document names become part of a file name: keep letters, digits, '-' and '_'.
QString file_part(const QString& doc_name)
{
    QString s = doc_name;
    // Each run of characters outside \w and '-' becomes one "_", so "pre bill" becomes "pre_bill";
    // the result is cut to 60 characters, and an empty name becomes "doc".
    s.replace(QRegularExpression(QStringLiteral("[^\\w\\-]+")), QStringLiteral("_"));
    return s.left(60).isEmpty() ? QStringLiteral("doc") : s.left(60);
}

// Qt hands a document to a queue that refuses jobs (cupsreject) and reports it printed: the
// document would be lost without a word.
bool cups_queue_refuses_jobs(const QString& name)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), nullptr);
    // A name CUPS does not know is treated as accepting; later checks decide whether it exists.
    if (!dest)
        return false;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // Only an explicit "false" counts as refusing; a missing option means the queue accepts.
    const bool refuses = accepting && qstrcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    return refuses;
}

}  // namespace

QString next_pdf_path(const QString& folder, const QString& doc_name)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d{6})_"));
    int last = 0;
    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const auto m = numbered.match(f);
        if (m.hasMatch())
            last = std::max(last, m.captured(1).toInt());
    }
    return QDir(folder).filePath(QStringLiteral("%1_%2.pdf").arg(last + 1, 6, 10, QLatin1Char('0')).arg(file_part(doc_name)));
}

QString write_pdf(const report::Report& r, const QString& path)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Quorelpos"));
        const QString err = report::paint_report(r, writer);
        if (!err.isEmpty())
            return err;
    }
    // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves no
    // partial file under the numbered name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + file.errorString();
    return {};
}

QString print_report(const report::Report& r, const QString& printer_name, const QString& doc_name)
{
    if (printer_name.trimmed().isEmpty())
        return QStringLiteral("Принтер не выбран, и в системе нет принтера по умолчанию!");
    if (is_pdf_printer(printer_name)) {
        const QString folder = pdf_folder(printer_name);
        if (folder.isEmpty())
            return QStringLiteral("Папка принтера задана неверно: \"") + printer_name + QStringLiteral("\"");
        if (!QDir().mkpath(folder))
            return QStringLiteral("Не удалось создать папку ") + folder;
        // The lock spans both numbering and writing, so two threads cannot pick the same number.
        QMutexLocker lock(&pdf_mutex);
        return write_pdf(r, next_pdf_path(folder, doc_name));
    }
    if (escpos::is_escpos_printer(printer_name))
        return escpos::print(r, printer_name);
    // Existence is checked through QPrinterInfo before the CUPS check; isValid below checks again
    // after the name is set.
    if (QPrinterInfo::printerInfo(printer_name).isNull())
        return not_found(printer_name);
    if (cups_queue_refuses_jobs(printer_name))
        return QStringLiteral("Принтер: \"") + printer_name + QStringLiteral("\" не принимает задания!");
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printer_name);
    if (!printer.isValid())
        return not_found(printer_name);
    // Full page makes painting coordinates start at the paper edge rather than the printable
    // margin.
    printer.setFullPage(true);
    printer.setDocName(doc_name);
    printer.setCopyCount(1);
    return report::paint_report(r, printer);
}

}  // namespace print_target
