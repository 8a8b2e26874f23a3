/*
 * Builds a report on the disk that holds a folder. check_disk_space asks QStorageInfo for the
 * mount point and the available bytes, and describe_disk_space turns them into the low flag, the
 * warning text and the log line.
 */
#include "app/disk_space.h"

#include "core/formats.h"

#include <QStorageInfo>

namespace {
constexpr qint64 low_space_limit = 3'000'000'000;
}

DiskSpace describe_disk_space(const QString& drive, qint64 free_bytes)
{
    DiskSpace d;
    d.drive = drive;
    d.free_bytes = free_bytes;
    // A free_bytes of -1, given when the size is unknown, is below the limit and so counts as low.
    d.low = free_bytes <= low_space_limit;
    d.warning = QStringLiteral("Места на диске ") + drive
        + QStringLiteral(" осталось меньше 3 гб. Рекомендуется скопировать программу на другой диск!");
    d.log_line = drive + QStringLiteral(" : ") + grouped_number_text(free_bytes);
    return d;
}

DiskSpace check_disk_space(const QString& program_dir)
{
    const QStorageInfo storage(program_dir);
    if (!storage.isValid() || !storage.isReady())
        return describe_disk_space(program_dir, -1);
    return describe_disk_space(storage.rootPath(), storage.bytesAvailable());
}
