#pragma once

#include "backoffice/http_client.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Where the workplace identity the back office reports reaches the rest of the program: the
// identity fields of app_state and the main window's captions. Lives on the window thread and
// writes app_state there only; a login flow on another thread hands what it learned over by a
// queued call, so the window thread reads app_state without a lock.
class WorkplaceSession : public QObject {
    Q_OBJECT
public:
    static WorkplaceSession& instance();

    // The identity fields of app_state (window thread).
    static WorkplaceIdentity current_identity();

    // Into app_state: at once when called on the window thread, otherwise queued to it.
    void take_identity(const WorkplaceIdentity& id);
    void take_idap(int idap);
    void take_wpid(int wpid);

    // Always delivered later on the window thread, after the caller has gone on.
    void announce_shown(const QString& point_name, const QString& workplace_name);
    void announce_failed();
    void announce_error(const QString& text);

signals:
    // The workplace was recognised: the main window shows the point and workplace names and
    // their captions.
    void identity_shown(const QString& point_name, const QString& workplace_name);
    // The server did not recognise the session: the main window hides the captions and shows
    // "ОШИБКА АВТОРИЗАЦИИ!" / "ПРОВЕРЬТЕ ИНТЕРНЕТ!".
    void identity_failed();
    // Writing what the back office said failed; the main window shows the reason.
    void error_found(const QString& text);

private:
    WorkplaceSession();
    void on_window_thread(std::function<void()> write);
};

// The workplace login as the login window, the start-up and the synchronisation run do it: asks
// the back-office client, writes what the replies say on the caller's connection (option
// account_id, the offline copy, option idap with the settings of write_IDAP_WPID, the remembered
// credentials, the launcher's server version) and hands the identity to WorkplaceSession.
// Made on the window thread with a copy of app_state's identity; used on one thread.
class WorkplaceLogin {
public:
    explicit WorkplaceLogin(const QSqlDatabase& db,
                            const WorkplaceIdentity& known = WorkplaceSession::current_identity());

    // Asks the back office who this session is. not_all: only refresh the identity (the light
    // check of the synchronisation); otherwise also persist cookies, save the offline login,
    // record the workplace ids and announce the identity to the main window.
    bool checkConnection(bool not_all);
    // Account login with workplace login and password, falling back to the offline login when
    // the server cannot be reached. response: the text the login window shows (empty on success).
    bool tryLogin(const QString& login, const QString& password, bool remember, QString& response, bool not_all);
    // Resumes the session from the cookies stored by an earlier run.
    bool tryLoginUseCookies(bool not_all);
    // Stored cookies first, then the stored credentials.
    bool auth();

    // The identity as this flow knows it: the copy it was made with and what it learned since.
    const WorkplaceIdentity& identity() const { return known_; }

private:
    bool offline_login(const QString& login, const QString& password, bool remember, QString& response);
    // The local copy of the credentials; "ok" or the reason it refused.
    QString offline_auth(const QString& login, const QString& password);
    void read_stored_idap();
    void learned(const WorkplaceIdentity& id);
    void write_server_version() const;

    QSqlDatabase db_;
    WorkplaceIdentity known_;
};
