/*
 * JournalPlainPrinter behaves as a plain-text receipt printer by appending each printed line to a
 * journal file; its connected, paper and enabled flags decide whether status, printing and cutting
 * succeed. print_plain_document drives a device through a status check, enabling, one print_string
 * per line and a final cut, and stops at the first step that fails.
 */
#include "print/plain_printer.h"

#include <QFile>

JournalPlainPrinter::JournalPlainPrinter(QString journal_path) : path_(std::move(journal_path)) {}

QString JournalPlainPrinter::check_status()
{
    if (!connected_)
        return QStringLiteral("Нет связи с принтером");
    if (paper_out_)
        return QStringLiteral("Нет бумаги");
    return QStringLiteral("checkFR_OK");
}

void JournalPlainPrinter::set_device_enabled(bool enabled) { enabled_ = enabled; }

// The file is opened afresh for every line in append mode; the result is false when it cannot be
// opened or when fewer bytes are written than encoded.
bool JournalPlainPrinter::append(const QString& line)
{
    QFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = (line + '\n').toUtf8();
    return f.write(bytes) == bytes.size();
}

bool JournalPlainPrinter::print_string(const QString& caption)
{
    // Printing needs all three flags; cutting below ignores paper_out_.
    if (!enabled_ || !connected_ || paper_out_)
        return false;
    return append(caption);
}

bool JournalPlainPrinter::full_cut()
{
    if (!enabled_ || !connected_)
        return false;
    ++cuts_;
    return append(QStringLiteral("========== отрезка =========="));
}

// Returns an empty text on success, otherwise the status text or a reason that names the failed
// line.
QString print_plain_document(PlainPrinter& device, const QStringList& lines)
{
    const QString status = device.check_status();
    if (status != QLatin1String("checkFR_OK"))
        return status;
    device.set_device_enabled(true);
    for (const QString& line : lines)
        if (!device.print_string(line))
            return QStringLiteral("Принтер не напечатал строку: ") + line;
    if (!device.full_cut())
        return QStringLiteral("Принтер не отрезал чек");
    return {};
}
