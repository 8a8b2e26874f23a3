#pragma once

#include <QString>

// Free space of the disk that holds the program folder: the workstation keeps its database
// there and must warn before it fills up.
struct DiskSpace {
    QString drive;        // mount point of the disk
    qint64 free_bytes;    // -1 when it cannot be determined
    bool low;             // at most 3 000 000 000 bytes (unknown counts as low)
    QString warning;      // text of the warning label
    QString log_line;     // drive + " : " + grouped free bytes
};

DiskSpace check_disk_space(const QString& program_dir);
DiskSpace describe_disk_space(const QString& drive, qint64 free_bytes);
