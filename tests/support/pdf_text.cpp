/*
 * Gets a PDF's text by running pdftotext with -layout, either on a file on disk or on a report
 * first written to a throwaway PDF. It also squeezes spacing and lists a folder's PDFs. Failures
 * come back as text in angle brackets instead of errors, so a comparison in a test fails and shows
 * the reason.
 */
#include "support/pdf_text.h"

#include "print/print_target.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace pdf_text {

QString of_file(const QString& pdf_path)
{
    QProcess p;
    // The output name "-" makes pdftotext write to standard output, which is read once the process
    // ends.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          pdf_path, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: ") + QString::fromUtf8(p.readAllStandardError()) + '>';
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString of_report(const report::Report& r)
{
    // The temporary folder and its PDF are deleted when dir goes out of scope, which is after
    // of_file has already read the text.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    const QString err = print_target::write_pdf(r, path);
    if (!err.isEmpty())
        return QStringLiteral("<write failed: ") + err + '>';
    return of_file(path);
}

QString squeezed(const QString& text)
{
    QString s = text;
    s.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    QStringList lines = s.split('\n');
    for (QString& l : lines)
        l = l.trimmed();
    return lines.join('\n');
}

QStringList pdf_files(const QString& folder)
{
    QStringList out;
    // QDir::Name sorts the entries by file name, and each one is returned as a full path inside
    // folder.
    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        out.append(QDir(folder).filePath(f));
    return out;
}

}  // namespace pdf_text
