#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace test_env {

// Points the user's config folder at a fresh temporary folder for this test process.
void isolate_user_config();
// Removes every stored per-user setting (between tests).
void clear_local_settings();

// A fresh program folder laid out as an installed workstation's; becomes app_state.program_dir
// for the life of the object.
class ProgramDir {
public:
    ProgramDir();
    ~ProgramDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + '/' + name; }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// The MariaDB server the test command started, when there is one.
struct MysqlServer {
    QString host;
    QString port;
    QString user;
    QString password;
};
// The server from QUOREL_TEST_MYSQL_* variables; empty when not configured. When
// QUOREL_REQUIRE_MYSQL=1 (the test command sets it) a missing server fails the test instead.
std::optional<MysqlServer> mysql_server();
// A database name no other test uses.
QString unique_database_name();

}  // namespace test_env

// Skips the test when no MariaDB server is configured, fails it when one is required.
#define REQUIRE_MYSQL_OR_SKIP(server_var)                                                  \
    auto server_var##_opt = ::test_env::mysql_server();                                      \
    if (!server_var##_opt) {                                                               \
        if (qgetenv("QUOREL_REQUIRE_MYSQL") == "1")                                          \
            FAIL() << "QUOREL_TEST_MYSQL_PORT is not set but a MariaDB server is required";  \
        GTEST_SKIP() << "no MariaDB server configured (QUOREL_TEST_MYSQL_PORT)";             \
    }                                                                                      \
    const ::test_env::MysqlServer server_var = *server_var##_opt

