/*
 * Carries the workplace identity reported by the back office into the program. WorkplaceLogin runs
 * a login on one thread against the back-office client and the given database, keeps its own copy
 * of the identity and hands each change to the WorkplaceSession singleton. That singleton writes
 * app_state and emits its signals only on the window thread, queuing the work when called from
 * elsewhere. A login tries the stored cookies, then the server with login and password, and falls
 * back to the offline copy of the credentials when the server cannot be reached or does not
 * identify the workplace.
 */
#include "backoffice/workplace_session.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/offline_login.h"
#include "data/workplace_identity.h"

#include <QCoreApplication>
#include <QThread>

namespace {

const QString no_data_text = QStringLiteral("Не хватает данных! Для продолжения работы подключитесь к интернету!");
const QString login_failed_text = QStringLiteral("Авторизация провалилась! Аккаунт: ");

void save_credentials(const QString& login, const QString& password, bool remember)
{
    // Without remember only the flag is cleared: login and pass from an earlier remembered login
    // stay stored.
    if (remember) {
        set_local_setting(QStringLiteral("saveLogin"), QStringLiteral("1"));
        set_local_setting(QStringLiteral("login"), login);
        set_local_setting(QStringLiteral("pass"), password);
    } else {
        set_local_setting(QStringLiteral("saveLogin"), QStringLiteral("0"));
    }
}

}  // namespace

WorkplaceSession& WorkplaceSession::instance()
{
    // A function-local static is built once, on the first call, from whichever thread that is.
    static WorkplaceSession session;
    return session;
}

WorkplaceSession::WorkplaceSession()
{
    // Writes and announcements are posted to this object: it must live on the window thread
    // even when the synchronisation thread happens to be the first caller.
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

WorkplaceIdentity WorkplaceSession::current_identity()
{
    WorkplaceIdentity id;
    id.idap = app_state.idap;
    id.wpid = app_state.wpid;
    id.account_id = app_state.account_id;
    id.point_name = app_state.point_name;
    id.workplace_name = app_state.workplace_name;
    id.account_name = app_state.account_name;
    id.cash_id = app_state.cash_id;
    id.server_version = app_state.server_version;
    return id;
}

void WorkplaceSession::on_window_thread(std::function<void()> write)
{
    // On the window thread the write runs before returning. From any other thread it is queued to
    // the window thread's event loop, so app_state may still hold old values when the caller goes
    // on.
    if (QThread::currentThread() == thread()) {
        write();
        return;
    }
    QMetaObject::invokeMethod(this, std::move(write), Qt::QueuedConnection);
}

void WorkplaceSession::take_identity(const WorkplaceIdentity& id)
{
    // Captured by value, so the caller's identity may go away before the queued write runs.
    on_window_thread([id] {
        app_state.idap = id.idap;
        app_state.wpid = id.wpid;
        app_state.account_id = id.account_id;
        app_state.point_name = id.point_name;
        app_state.workplace_name = id.workplace_name;
        app_state.server_version = id.server_version;
        app_state.account_name = id.account_name;
        app_state.cash_id = id.cash_id;
    });
}

void WorkplaceSession::take_idap(int idap)
{
    on_window_thread([idap] { app_state.idap = idap; });
}

void WorkplaceSession::take_wpid(int wpid)
{
    on_window_thread([wpid] { app_state.wpid = wpid; });
}

void WorkplaceSession::announce_shown(const QString& point_name, const QString& workplace_name)
{
    // Queued even on the window thread, so a slot never runs inside the caller's own call.
    QMetaObject::invokeMethod(
        this, [this, point_name, workplace_name] { emit identity_shown(point_name, workplace_name); },
        Qt::QueuedConnection);
}

void WorkplaceSession::announce_failed()
{
    QMetaObject::invokeMethod(this, [this] { emit identity_failed(); }, Qt::QueuedConnection);
}

void WorkplaceSession::announce_error(const QString& text)
{
    QMetaObject::invokeMethod(this, [this, text] { emit error_found(text); }, Qt::QueuedConnection);
}

WorkplaceLogin::WorkplaceLogin(const QSqlDatabase& db, const WorkplaceIdentity& known) : db_(db), known_(known) {}

void WorkplaceLogin::learned(const WorkplaceIdentity& id)
{
    // known_ changes at once and app_state possibly later, so identity() has the news first.
    known_ = id;
    WorkplaceSession::instance().take_identity(id);
}

void WorkplaceLogin::write_server_version() const
{
    // Nothing known yet is not a version: the launcher's value stays.
    if (!known_.server_version.isEmpty() && known_.server_version != QLatin1String("0"))
        set_local_setting(QStringLiteral("server_version"), known_.server_version);
}

bool WorkplaceLogin::checkConnection(bool not_all)
{
    TDM_HTTP& http = TDM_HTTP::instance();
    const ConnectionCheckReply reply = http.check_connection();
    switch (reply.status) {
    // No internet: nothing is announced or written.
    case ConnectionCheckReply::Status::no_internet:
        return false;
    case ConnectionCheckReply::Status::not_recognised:
        // The server answered but did not know the session: the window shows the failure, and the
        // known server version is still written.
        WorkplaceSession::instance().announce_failed();
        write_server_version();
        return false;
    case ConnectionCheckReply::Status::broken:
        // A broken reply is logged; the window is not told.
        add_log(reply.error);
        write_server_version();
        return false;
    case ConnectionCheckReply::Status::recognised:
        break;
    }

    const WorkplaceIdentity& id = reply.identity;
    // Only a full check writes the cookies to the file; the light check leaves the file as it is.
    if (!not_all)
        http.writeCookieToFile();
    learned(id);
    // account_id is stored in both modes; the light check stops right after it and writes no
    // server version.
    set_option(QStringLiteral("account_id"), QString::number(id.account_id), db_);
    if (not_all)
        return true;

    WorkplaceSession::instance().announce_shown(id.point_name, id.workplace_name);
    // The offline copy must hold the credentials the server has just accepted; the stored ones
    // may belong to an earlier login when the user did not ask to remember this one.
    QStringList credentials = http.accepted_credentials();
    // Falls back to the stored login and pass when the client reports no accepted credentials.
    if (credentials.isEmpty())
        credentials = {get_local_setting(QStringLiteral("login")), get_local_setting(QStringLiteral("pass"))};
    const QString& login = credentials.at(0);
    const QString& password = credentials.at(1);
    // An empty password would let anybody in offline.
    if (!login.isEmpty() && !password.isEmpty())
        save_offline_pass(db_, id.wpid, login, reply.typeinout_id, reply.bank_id, id.cash_id, password);
    // A failed write of the ids is announced, but the login still succeeds.
    if (const QString error = write_IDAP_WPID(db_, id.idap, id.wpid); !error.isEmpty())
        WorkplaceSession::instance().announce_error(error);
    write_server_version();
    return true;
}

void WorkplaceLogin::read_stored_idap()
{
    // Nothing changes when no idap is stored.
    if (const std::optional<int> idap = stored_idap(db_)) {
        known_.idap = *idap;
        WorkplaceSession::instance().take_idap(*idap);
    }
}

QString WorkplaceLogin::offline_auth(const QString& login, const QString& password)
{
    const OfflineCheck check = check_offline_login(db_, login, password);
    // With wpid 0 nothing is recorded and the answer is returned as it is.
    if (check.wpid == 0)
        return check.answer;
    known_.wpid = check.wpid;
    WorkplaceSession::instance().take_wpid(check.wpid);
    // Let in without the back office having recognised the workplace: the window says so.
    emit WorkplaceNotifier::instance().identity_failed();
    return check.answer;
}

bool WorkplaceLogin::offline_login(const QString& login, const QString& password, bool remember, QString& response)
{
    // Read first so the identity carries the stored idap even without the server.
    read_stored_idap();
    const QString answer = offline_auth(login, password);
    if (answer == QLatin1String("ok")) {
        // Credentials are remembered only after the offline check accepted them.
        save_credentials(login, password, remember);
        response.clear();
        return true;
    }
    response = answer;
    return false;
}

bool WorkplaceLogin::tryLogin(const QString& login, const QString& password, bool remember, QString& response,
                              bool not_all)
{
    add_log(QStringLiteral("Попытка авторизации по логину и паролю..."));
    TDM_HTTP& http = TDM_HTTP::instance();
    // Without internet the server is not contacted at all.
    if (!http.check_internet_connection())
        return offline_login(login, password, remember, response);

    const LoginReply reply = http.log_in(login, password, remember);
    if (reply.status == LoginReply::Status::unreachable)
        return offline_login(login, password, remember, response);
    // A refusal never falls back to the offline copy; the server's error text is shown.
    if (reply.status == LoginReply::Status::refused) {
        response = reply.error;
        add_log(login_failed_text + login);
        return false;
    }

    response.clear();
    // Saved before the identity check, so the credentials stay remembered even if that check
    // fails.
    save_credentials(login, password, remember);
    bool result = checkConnection(not_all);
    if (!result) {
        // Logged in, but the server did not tell who we are: keep the session for the next run
        // and go on with the local copy when this workplace is known.
        http.writeCookieToFile();
        read_stored_idap();
        // known_.wpid comes from the copy made at construction or from a later learned identity; 0
        // means no workplace is known, so offline use is refused.
        if (known_.wpid == 0) {
            response = no_data_text;
            add_log(login_failed_text + login);
            return false;
        }
        const QString answer = offline_auth(login, password);
        result = answer == QLatin1String("ok");
        if (!result)
            response = answer;
    }
    add_log((result ? QStringLiteral("Авторизация прошла успешно! Аккаунт: ") : login_failed_text) + login);
    return result;
}

bool WorkplaceLogin::tryLoginUseCookies(bool not_all)
{
    TDM_HTTP& http = TDM_HTTP::instance();
    // Fails at once, with nothing logged.
    if (!http.check_internet_connection())
        return false;
    add_log(QStringLiteral("Попытка авторизации по печенью..."));
    http.restore_stored_cookies();
    if (checkConnection(not_all)) {
        add_log(QStringLiteral("Авторизация по печенью Удалась..."));
        return true;
    }
    add_log(QStringLiteral("Авторизация по печенью НЕ удалась..."));
    return false;
}

bool WorkplaceLogin::auth()
{
    // The light check first, so a cookie resume neither rewrites the cookie file nor announces the
    // identity; only the credential login runs the full check.
    if (tryLoginUseCookies(true))
        return true;
    const QString pass = get_local_setting(QStringLiteral("pass"));
    const QString save_login = get_local_setting(QStringLiteral("saveLogin"));
    const QString login = get_local_setting(QStringLiteral("login"));
    QString response;
    // remember is true only when saveLogin is exactly "1".
    return tryLogin(login, pass, save_login == QLatin1String("1"), response, false);
}
