#pragma once

#include <QSqlDatabase>
#include <QString>

// The local copy of the workplace credentials (table t_workplace), which lets a workplace that
// logged in online once start again while the back office cannot be reached. The password is
// kept only as a salted hash (core/password_hash.h), never as the text. A copy in the clear, as an
// earlier version of the program left it, is still accepted once and replaced by its hash then.

// Checks the workplace login and password against the local copy on the main connection.
// Returns "ok" (and sets app_state.wpid to the workplace of that login), or the reason:
//   "Для первого запуска программы необходимо подключение к интернету!"  no local copy of the
//       login, or the copy could not be read (logged);
//   "Неверный логин или пароль!"  the copy holds another password (exact, case-sensitive).
// On "ok" WorkplaceNotifier::identity_failed() is emitted (data/workplace_identity.h): the
// workplace works without having been recognised by the back office.
QString offline_auth(const QString& login, const QString& password);
// The same on the caller's connection (a background thread has its own).
QString offline_auth(const QSqlDatabase& db, const QString& login, const QString& password);

// The same check with nothing else done: answer as offline_auth, and on "ok" the workplace of the
// login. app_state stays untouched, so a background thread may ask.
struct OfflineCheck {
    QString answer;
    int wpid = 0;
};
OfflineCheck check_offline_login(const QSqlDatabase& db, const QString& login, const QString& password);

// Refreshes the local copy of this workplace (app_state.wpid) after a successful online
// connection check: login, password hash, cash desk, bank and cash movement type. Creates
// t_workplace when it is missing and writes the setting "workplace". Other errors are only
// logged: the online login goes on regardless.
void save_offline_pass(const QSqlDatabase& db, const QString& login, int typeinout_id, int bank_id, int cash_id,
                       const QString& password);
// The same for the given workplace (a background thread knows it from the reply it got).
void save_offline_pass(const QSqlDatabase& db, int wpid, const QString& login, int typeinout_id, int bank_id,
                       int cash_id, const QString& password);
