/*
 * Keeps tests apart from the user's settings and from each other. It offers a process-wide
 * temporary XDG config folder, removal of the Quorelpos settings folder, a scoped program folder
 * and a MariaDB server read from environment variables.
 */
#include "support/test_env.h"

#include "core/app_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

namespace test_env {

void isolate_user_config()
{
    // The folder is static, so it lasts until the process ends while XDG_CONFIG_HOME still names
    // it.
    static QTemporaryDir config_dir;
    qputenv("XDG_CONFIG_HOME", config_dir.path().toUtf8());
}

void clear_local_settings()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorelpos";
    QDir(dir).removeRecursively();
}

// previous_ is filled before the body swaps the path, and the destructor restores it.
ProgramDir::ProgramDir() : previous_(app_state.program_dir) { app_state.program_dir = dir_.path(); }
ProgramDir::~ProgramDir() { app_state.program_dir = previous_; }

std::optional<MysqlServer> mysql_server()
{
    const QString port = qEnvironmentVariable("QUOREL_TEST_MYSQL_PORT");
    if (port.isEmpty())
        return std::nullopt;
    return MysqlServer{qEnvironmentVariable("QUOREL_TEST_MYSQL_HOST", "127.0.0.1"), port,
                       qEnvironmentVariable("QUOREL_TEST_MYSQL_USER", "quorel_test"),
                       qEnvironmentVariable("QUOREL_TEST_MYSQL_PASSWORD")};
}

QString unique_database_name()
{
    // The process id plus a random 32-bit number, for example qt_4242_17.
    return QStringLiteral("qt_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
}

}  // namespace test_env
