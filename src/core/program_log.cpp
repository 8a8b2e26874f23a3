/*
 * Keeps the in-memory program log as one process-wide instance guarded by a mutex, and appends
 * dated lines to a text file in the program folder. Each add numbers its line by the count already
 * held. Signals are emitted only after the lock is released.
 */
#include "core/program_log.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/formats.h"

#include <QDir>
#include <QFile>

namespace {
constexpr int max_lines = 1001;
}

ProgramLog& ProgramLog::instance()
{
    static ProgramLog log;
    return log;
}

void ProgramLog::add(const QString& text)
{
    bool emptied = false;
    QString line;
    {
        QMutexLocker lock(&mutex_);
        // After 1001 lines (numbered 0 to 1000), the next add empties the list first. That line
        // becomes "0) ...", and cleared is emitted before line_added.
        if (lines_.size() >= max_lines) {
            lines_.clear();
            emptied = true;
        }
        line = QString::number(lines_.size()) + QStringLiteral(") ") + text;
        lines_.append(line);
    }
    if (emptied)
        emit cleared();
    emit line_added(line);
}

void ProgramLog::clear()
{
    {
        QMutexLocker lock(&mutex_);
        lines_.clear();
    }
    emit cleared();
}

QStringList ProgramLog::lines() const
{
    QMutexLocker lock(&mutex_);
    return lines_;
}

void add_log(const QString& text) { ProgramLog::instance().add(text); }

void add_local_log(const QString& text)
{
    const QString dir = app_state.program_dir;
    if (dir.isEmpty())
        return;
    QDir d;
    // mkpath is tried a second time before the line is dropped.
    if (!d.mkpath(dir) && !d.mkpath(dir))
        return;
    QFile file(dir + QStringLiteral("/localLog.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QByteArray line = text.isEmpty()
        ? QByteArray()
        : (short_date_long_time_text(current_time()) + QStringLiteral(": ") + text).toUtf8();
    file.write(line + '\n');
}
