#include "core/clock.h"

#include <QMutex>

namespace {
QMutex clock_mutex;             // NOW() is called from the sync and print threads too
QDateTime fixed_time;
qint64 offset_seconds = 0;
}  // namespace

QDateTime current_time()
{
    QMutexLocker lock(&clock_mutex);
    if (fixed_time.isValid())
        return fixed_time;
    return QDateTime::currentDateTime().addSecs(offset_seconds);
}

void set_fixed_time(const QDateTime& t)
{
    QMutexLocker lock(&clock_mutex);
    fixed_time = t;
}

void set_time_offset(qint64 seconds)
{
    QMutexLocker lock(&clock_mutex);
    offset_seconds = seconds;
}
