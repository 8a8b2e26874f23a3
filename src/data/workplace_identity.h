#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Which trading point and workplace this installation is, and which workplace synchronises for
// everybody sharing the database.
//
// The trading point id lives in the option "idap" of c_base; the workplace id comes from the
// workplace login (online check or the local copy in t_workplace) and is kept in the per-user
// setting "workplace".

// Loads app_state.idap from the option "idap"; keeps the current value when there is none.
void get_IDAP_WPID();
void get_IDAP_WPID(const QSqlDatabase& db);  // on the caller's connection
// The option "idap" on the caller's connection without touching app_state; nullopt when there is
// none or it is not a number (logged).
std::optional<int> stored_idap(const QSqlDatabase& db);

// Records the identity the back office reported (called by the connection check): the option
// "idap", the setting "workplace" and, from this workplace's row of t_workplace, the setting
// "sqlite_base_name" (empty when the row is missing). Returns the database's error text for the
// caller to show, empty on success; nothing after the failed step is written.
[[nodiscard]] QString write_IDAP_WPID(const QSqlDatabase& db, int idap, int wpid);

// True when this workplace is the one that synchronises for the database. The first workplace
// that asks while nobody is recorded records itself. A workplace that does not know its id yet
// (wpid 0) never records itself and is not the synchronising one.
bool is_sync_workplace();
bool is_sync_workplace(const QSqlDatabase& db);
// Makes the given workplace the synchronising one (option "who_sync").
void set_sync_workplace(int id);

// Texts the main window shows in place of the point and workplace names while the workplace
// works without the back office having recognised it.
inline const QString identity_failed_point_text = QStringLiteral("ОШИБКА АВТОРИЗАЦИИ!");
inline const QString identity_failed_workplace_text = QStringLiteral("ПРОВЕРЬТЕ ИНТЕРНЕТ!");

// How the data layer tells the main window about the workplace identity without knowing any
// window. The main window connects once at start-up; signals emitted from another thread are
// delivered on the window thread by the usual queued connection.
class WorkplaceNotifier : public QObject {
    Q_OBJECT
public:
    static WorkplaceNotifier& instance();

signals:
    // The workplace was let in from its local copy (offline login), not recognised by the back
    // office: hide the "Торговая точка" and "Рабочее место" captions and show
    // identity_failed_point_text and identity_failed_workplace_text in place of the names.
    void identity_failed();

private:
    WorkplaceNotifier() = default;
};
