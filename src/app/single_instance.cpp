#include "app/single_instance.h"

#include <QDir>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString& program_file_name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    path_ = dir + QLatin1Char('/') + program_file_name + QStringLiteral(".lock");
}

SingleInstance::Result SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(path_);
    // Never stale by age: a copy may run for weeks. A lock whose process is gone is still
    // recognised as stale and removed by tryLock.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return Result::acquired;
    return lock_->error() == QLockFile::LockFailedError ? Result::already_running : Result::failed;
}
