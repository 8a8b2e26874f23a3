#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One running copy per program file name. The lock lives in the user's runtime folder and is
// taken over when the process that held it is gone (a crash or a kill does not block starts).
class SingleInstance {
public:
    enum class Result { acquired, already_running, failed };

    explicit SingleInstance(const QString& program_file_name);
    Result acquire();
    QString lock_path() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
