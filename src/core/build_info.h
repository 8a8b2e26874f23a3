#pragma once

#include <QDateTime>
#include <QString>

// Facts fixed when the program is built.
namespace build_info {
QString version();          // four numbers joined by "."
QDateTime build_time();     // when this binary was compiled
QString scramble_key();     // key of the per-user settings scrambling; never empty
QString default_settings_password();
QString hidden_log_code();
QString hidden_settings_code();
// Salts of the password hashes shared with the back office.
QString hash_salt_a();
QString hash_salt_b();
}  // namespace build_info
