/*
 * Runs every exchange with the back office through one process-wide object. Form posts and GETs
 * share one cookie store, and their failures become reply texts instead of errors. tryLogin first
 * checks that the server is reachable, then posts the credentials. When they are accepted,
 * checkConnection reads the semicolon-separated identity reply into app_state, then stores the
 * cookies, the offline password and the workplace ids; when the server cannot be reached, the
 * login falls back to offline authentication. tryLoginUseCookies restores the cookies of an
 * earlier run before the same check, and auth tries it before the stored credentials. mutex_
 * guards the identity, the CA verdict, the probe target and the accepted credentials, while
 * persist_mutex_ lets only one writer at a time touch the stored cookie entries.
 */
#include "backoffice/http_client.h"

#include "backoffice/endpoints.h"

#include "backoffice/http_request.h"
#include "core/app_state.h"
#include "core/build_info.h"
#include "core/formats.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/offline_login.h"
#include "data/workplace_identity.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <exception>
#include <stdexcept>

namespace {

// How much of a reply the program log keeps. Reference-data downloads are logged by size only:
// they run to megabytes and carry the employees' code hashes, which a four-digit code makes as
// good as the code itself.
constexpr int logged_reply_limit = 2000;
// Reply text as the program log keeps it. A getDataToLocal reply with 3 lines and 40 characters
// becomes "(3 строк, 40 символов)"; the line count is the number of newlines plus one, so an empty
// reply still counts 1. Any other reply longer than 2000 characters is cut to its first 2000
// characters and followed by the full length.
QString reply_log_text(const QString& url, const QString& reply)
{
    // The prefix test also catches the path when it carries a query string.
    if (url.startsWith(endpoints::data_to_local))
        return QStringLiteral("(%1 строк, %2 символов)").arg(reply.count(QLatin1Char('\n')) + 1).arg(reply.size());
    if (reply.size() > logged_reply_limit)
        return reply.left(logged_reply_limit) + QStringLiteral("... (всего %1 символов)").arg(reply.size());
    return reply;
}

// These wrap every log line about a broken connection-check answer.
const QString check_error_text = QStringLiteral("Ошибка при проверке соединения с аккаунтом... ");
const QString check_error_suffix = QStringLiteral(" TryLoginUseCookies");
const QString no_data_text = QStringLiteral("Не хватает данных! Для продолжения работы подключитесь к интернету!");

// The POST limit applies to both connect and read. The short GET limit covers every path except
// the reachability check and logout, which get the slow one. The probe limit is for each TCP
// attempt.
constexpr int post_timeout_ms = 10000;
constexpr int get_timeout_ms = 1500;
constexpr int slow_get_timeout_ms = 10000;
constexpr int probe_timeout_ms = 5000;
// Second target of the file-server reachability check: a host that is up whenever the internet is.
const QString public_probe_host = QStringLiteral("www.google.com");
// A damaged cookie_count must not make the program read settings for ever.
constexpr int max_stored_cookies = 1000;

// What a failed post answers for the endpoints whose callers expect a fixed text.
struct Substitute {
    // listed separates "substitute is the empty string" (need_download) from "no substitute at
    // all".
    bool listed = false;
    QString reply;
};

// Exact path lookup. need_download gives {true, ""}, and any unlisted path gives {false, ""}, so
// post_form goes on to choose between "timeout", "no_internet" and the error text.
Substitute substitute_for(const QString& path)
{
    static const QHash<QString, QString> replies = {
        {endpoints::base_changes, QStringLiteral("empty")},
        {endpoints::actual_base_struct, QStringLiteral("empty")},
        {endpoints::need_download, QString()},
        {endpoints::delete_rows, QStringLiteral("error")},
        {endpoints::data_to_local, QStringLiteral("empty")},
    };
    const auto it = replies.constFind(path);
    if (it == replies.constEnd())
        return {};
    return {true, it.value()};
}

// The server accepted the login: its JSON answer holds "type":"login".
bool login_accepted(const QString& reply)
{
    // The substring test finds the compact form without parsing. A reply spaced differently, such
    // as "type": "login", is left to the JSON parse.
    if (reply.contains(QLatin1String("\"type\":\"login\"")))
        return true;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    return doc.isObject() && doc.object().value(QLatin1String("type")).toString() == QLatin1String("login");
}

// " 7 " gives 7; "", "abc" or "7.5" give 0.
int whole_number_or_zero(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Exception messages are decoded with the local 8-bit codec.
QString what_text(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

}  // namespace

// Built on the first call; C++ runs the initialisation of a function-local static only once, even
// when several threads race to it.
TDM_HTTP& TDM_HTTP::instance()
{
    static TDM_HTTP http;
    return http;
}

TDM_HTTP::TDM_HTTP()
{
    // The identity signals are posted to this object; it must live on the window thread even
    // when the synchronisation thread happens to be the first caller.
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

// The endpoint paths begin with "/" and are appended to this result as they are.
QString TDM_HTTP::base_address() { return app_state.server_url + app_state.server_domain; }

// The setting is read on every call, but the certificate file is read again only when the
// setting's value differs from the one last checked. The lock is not held while the file is read,
// so two threads may both read it; both then store the same verdict.
QString TDM_HTTP::trusted_ca_file()
{
    const QString ca_file = get_local_setting(QStringLiteral("ca_file"));
    {
        QMutexLocker lock(&mutex_);
        if (ca_checked_ && ca_setting_ == ca_file)
            return ca_usable_ ? ca_file : QString();
    }
    // A private CA (a test server, an in-house back office) is trusted in addition to the
    // system's. A file that holds no certificate is left out, so the system's still work.
    const bool usable = !ca_file.isEmpty() && !QSslCertificate::fromPath(ca_file, QSsl::Pem).isEmpty();
    // A cached verdict returns earlier, so this line is logged once for each new value of the
    // setting.
    if (!ca_file.isEmpty() && !usable)
        add_log(QStringLiteral("Не удалось прочитать сертификаты из файла ") + ca_file);
    QMutexLocker lock(&mutex_);
    ca_setting_ = ca_file;
    ca_usable_ = usable;
    ca_checked_ = true;
    return usable ? ca_file : QString();
}

// Sends a urlencoded form with one timeout for both connecting and reading, the shared cookie
// store and the CA file. On success the reply is the body. On failure the reply is chosen in this
// order: the path's substitute, "timeout", "no_internet", then the error text. The HttpResult is
// returned so that tryLogin can tell a refusal from an unreachable server.
HttpResult TDM_HTTP::post_form(const QString& url, const QStringList& params, QString& reply, const QString& full_url,
                               int time_out)
{
    // Cleared first, so that nothing the caller left in reply survives.
    reply.clear();
    // full_url replaces both base and path, but url is still the key for the substitute and for
    // how the reply is logged.
    const QString target = full_url.isEmpty() ? base_address() + url : full_url;

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(target);
    request.body = form_body(params);
    request.content_type = "application/x-www-form-urlencoded";
    request.connect_timeout_ms = time_out;
    request.read_timeout_ms = time_out;
    request.cookies = &cookies_;
    request.ca_file = trusted_ca_file();
    const HttpResult result = run_http_request(request);

    if (result.ok()) {
        reply = result.body;
        add_log(QStringLiteral("Ответ... ") + target + QStringLiteral("   ") + reply_log_text(url, reply));
        return result;
    }

    // A substitute wins over the kind of failure: a timed-out post to base_changes answers
    // "empty", not "timeout".
    const Substitute substitute = substitute_for(url);
    if (substitute.listed) {
        reply = substitute.reply;
    } else if (result.failure == HttpResult::Failure::connect_timeout
               || result.error.contains(QLatin1String("Connect timed out"))) {
        // Either the failure kind or the error text can mark a connect timeout.
        reply = QStringLiteral("timeout");
    } else if (result.failure == HttpResult::Failure::host_not_found && !result.error.contains(QLatin1String("302"))) {
        // An unresolved server name means this machine has no working internet (no DNS). The
        // Windows socket code of that case is meaningless here, so the failure kind decides.
        reply = QStringLiteral("no_internet");
    } else {
        // Any other failure hands the raw error text to the caller.
        reply = result.error;
    }

    // The log always keeps the real error. When a substitute was given, it is added, with a
    // placeholder word for an empty one.
    QString line = QStringLiteral("ERROR! Ошибка! При POST запросе=") + target + QLatin1Char(' ') + result.error + QLatin1Char('\n');
    if (substitute.listed)
        line += QStringLiteral("\n Искуственный ответ: ") + (reply.isEmpty() ? QStringLiteral("ПУСТО") : reply);
    add_log(line);
    return result;
}

// Exceptions become the reply text too, so this overload never lets one out. The HttpResult of
// post_form is dropped here.
void TDM_HTTP::postQuery(const QString& url, const QStringList& params, QString& reply, const QString& full_url,
                         int time_out)
{
    try {
        post_form(url, params, reply, full_url, time_out);
    } catch (const std::exception& e) {
        reply = e.what();
        add_log(QStringLiteral("ERROR! Ошибка! При POST запросе=") + base_address() + url + QLatin1Char(' ') + reply);
    }
}

// The parameter order differs from the other overload: time_out comes before full_url.
QString TDM_HTTP::postQuery(const QString& url, const QStringList& params, int time_out, const QString& full_url)
{
    QString reply;
    postQuery(url, params, reply, full_url, time_out);
    return reply;
}

// A GET with no substitutes. On failure the reply is the error text and nothing is logged. The
// slow timeout is chosen by substring, so any path containing "inet_status.php" or "do=logout"
// gets it.
void TDM_HTTP::getQuery(const QString& url, QString& reply)
{
    reply.clear();
    HttpRequest request;
    request.url = QUrl(base_address() + url);
    const bool slow = url.contains(QLatin1String("inet_status.php")) || url.contains(QLatin1String("do=logout"));
    request.connect_timeout_ms = slow ? slow_get_timeout_ms : get_timeout_ms;
    request.read_timeout_ms = request.connect_timeout_ms;
    request.cookies = &cookies_;
    request.ca_file = trusted_ca_file();
    const HttpResult result = run_http_request(request);
    if (!result.ok()) {
        reply = result.error;
        return;
    }
    reply = result.body;
    // The log line includes the program log's current line count, followed by ") ".
    add_log(QStringLiteral("Ответ... ") + base_address() + url + QStringLiteral("   ")
            + QString::number(ProgramLog::instance().lines().size()) + QStringLiteral(") ") + reply_log_text(url, reply));
}

QString TDM_HTTP::getQuery(const QString& url)
{
    QString reply;
    getQuery(url, reply);
    return reply;
}

// True only for a body that is exactly "ok". A failed request gives the error text, and "ok\n"
// also compares false.
bool TDM_HTTP::check_internet_connection()
{
    try {
        return getQuery(endpoints::inet_status) == QLatin1String("ok");
    } catch (const std::exception& e) {
        add_log(QStringLiteral("Проверка интернета...") + what_text(e));
        return false;
    }
}

// The port is kept even when the host is empty, so ("", 443) probes the built-in public host on
// port 443.
void TDM_HTTP::set_public_probe_host(const QString& host, quint16 port)
{
    QMutexLocker lock(&mutex_);
    probe_host_ = host;
    probe_port_ = port;
}

// Waits in a local loop until the socket connects, reports an error or the timer fires, whichever
// comes first. The socket is aborted before returning, so nothing stays open. An empty host fails
// at once.
bool TDM_HTTP::probe_tcp(const QString& host, quint16 port, int time_out_ms)
{
    if (host.isEmpty())
        return false;
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    socket.connectToHost(host, port);
    timer.start(time_out_ms);
    // The wait is skipped when connectToHost has already settled; otherwise its signal may have
    // passed before the loop started, and the wait would last the full timeout.
    if (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    const bool opened = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return opened;
}

bool TDM_HTTP::checkInternetFiles()
{
    const QUrl server(base_address());
    // The file server answers on the back office's own port when the address names one.
    if (probe_tcp(server.host(), quint16(server.port(80)), probe_timeout_ms))
        return true;
    QString host;
    quint16 port = 80;
    {
        QMutexLocker lock(&mutex_);
        // Copied under the lock, so the probe of up to 5 s runs without holding mutex_.
        host = probe_host_.isEmpty() ? public_probe_host : probe_host_;
        port = probe_port_;
    }
    return probe_tcp(host, port, probe_timeout_ms);
}

// A snapshot taken under mutex_, so a concurrent checkConnection is never seen half-written.
WorkplaceIdentity TDM_HTTP::identity() const
{
    QMutexLocker lock(&mutex_);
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

// Runs on each exit of checkConnection after the reachability check. A failed check leaves
// app_state.server_version as it was, so the value stored then comes from an earlier check.
void TDM_HTTP::write_server_version()
{
    const QString version = identity().server_version;
    // Nothing known yet is not a version: the launcher's value stays.
    if (!version.isEmpty() && version != QLatin1String("0"))
        set_local_setting(QStringLiteral("server_version"), version);
}

// The reply's fields by index: 0 status, 1 idap, 2 wpid, 4 point, 5 workplace, 6 cash, 7 bank, 8
// typeinout, 10 account, 11 version, 12 account name. With not_all the method only records the
// identity and the account_id option. Otherwise it also persists the cookies, announces the names,
// stores the offline password and writes the ids to the database.
bool TDM_HTTP::checkConnection(const QSqlDatabase& connect, bool not_all)
{
    if (!check_internet_connection())
        return false;

    bool cookies_written = false;
    try {
        // A line break after the one line must not turn "error" into an unknown status.
        QString reply = postQuery(endpoints::check_connection, {}, post_timeout_ms).trimmed();
        // An empty reply becomes "empty", which then fails the status test below, so it is
        // reported through identity_failed rather than logged as broken.
        if (reply.isEmpty())
            reply = QStringLiteral("empty");
        if (reply == QLatin1String("error")) {
            add_log(check_error_text + reply + check_error_suffix);
            write_server_version();
            return false;
        }

        const QStringList f = reply.split(QLatin1Char(';'));
        if (f.value(0) != QLatin1String("ConnectionSuccessfull")) {
            // Queued, so the signal is emitted on this object's thread (the window thread) even
            // when the call comes from the synchronisation thread.
            QMetaObject::invokeMethod(this, [this] { emit identity_failed(); }, Qt::QueuedConnection);
            write_server_version();
            return false;
        }

        // Ids that cannot be read would overwrite a good identity with zeros: such a reply fails
        // the check like any other broken answer and the previous identity stays.
        bool idap_ok = false, wpid_ok = false, account_ok = false;
        const int idap = f.value(1).trimmed().toInt(&idap_ok);
        const int wpid = f.value(2).trimmed().toInt(&wpid_ok);
        const qint64 account_id = f.value(10).trimmed().toLongLong(&account_ok);
        // value() gives an empty string for a missing index, so the parses above are safe on short
        // replies. The size test then guarantees that indexes 4 to 12 read by at() exist.
        if (f.size() < 13 || !idap_ok || !wpid_ok || !account_ok) {
            add_log(check_error_text + reply + check_error_suffix);
            write_server_version();
            return false;
        }

        // Once the cookies are persisted, an exception further on still makes the check return
        // true, through cookies_written.
        if (!not_all) {
            writeCookieToFile();
            cookies_written = true;
        }
        // A cash id that cannot be read becomes 0 instead of failing the check.
        const int cash_id = whole_number_or_zero(f.at(6));
        {
            QMutexLocker lock(&mutex_);
            app_state.idap = idap;
            app_state.wpid = wpid;
            app_state.account_id = account_id;
            app_state.point_name = f.at(4);
            app_state.workplace_name = f.at(5);
            app_state.server_version = f.at(11);
            app_state.account_name = f.at(12);
            app_state.cash_id = cash_id;
        }
        // Stored in both modes, after the in-memory identity has been updated.
        set_option(QStringLiteral("account_id"), QString::number(account_id), connect);
        if (not_all)
            return true;

        const int bank_id = whole_number_or_zero(f.at(7));
        const int typeinout_id = whole_number_or_zero(f.at(8));
        const QString point_name = f.at(4);
        const QString workplace_name = f.at(5);
        // The names are captured by value, so the queued call does not depend on this frame.
        QMetaObject::invokeMethod(
            this, [this, point_name, workplace_name] { emit identity_shown(point_name, workplace_name); },
            Qt::QueuedConnection);

        // The offline copy must hold the credentials the server has just accepted; the stored
        // ones may belong to an earlier login when the user did not ask to remember this one.
        QString login;
        QString password;
        {
            QMutexLocker lock(&mutex_);
            login = accepted_login_;
            password = accepted_password_;
        }
        // No login accepted in this run, for instance a cookie login: the credentials stored in
        // the settings are used.
        if (login.isEmpty()) {
            login = get_local_setting(QStringLiteral("login"));
            password = get_local_setting(QStringLiteral("pass"));
        }
        // An empty password would let anybody in offline.
        if (!login.isEmpty() && !password.isEmpty())
            save_offline_pass(connect, login, typeinout_id, bank_id, cash_id, password);
        // A non-empty text from write_IDAP_WPID is an error to show; the check still succeeds.
        if (const QString error = write_IDAP_WPID(connect, idap, wpid); !error.isEmpty())
            show_message(error);
        write_server_version();
        return true;
    } catch (const std::exception& e) {
        add_log(check_error_text + what_text(e) + check_error_suffix);
        write_server_version();
        return cookies_written;
    }
}

// remember=false only sets saveLogin to "0": a login and password stored earlier stay in the
// settings.
void TDM_HTTP::save_credentials(const QString& login, const QString& password, bool remember)
{
    if (remember) {
        set_local_setting(QStringLiteral("saveLogin"), QStringLiteral("1"));
        set_local_setting(QStringLiteral("login"), login);
        set_local_setting(QStringLiteral("pass"), password);
    } else {
        set_local_setting(QStringLiteral("saveLogin"), QStringLiteral("0"));
    }
}

// Calls get_IDAP_WPID before offline_auth. On "ok" the credentials are saved as remember asks and
// response is emptied; any other answer becomes the response.
bool TDM_HTTP::offline_login(const QSqlDatabase& connect, const QString& login, const QString& password,
                             bool remember, QString& response)
{
    get_IDAP_WPID(connect);
    const QString answer = offline_auth(connect, login, password);
    if (answer == QLatin1String("ok")) {
        save_credentials(login, password, remember);
        response.clear();
        return true;
    }
    response = answer;
    return false;
}

// Unreachable server: offline login. Accepted: the credentials are saved and kept for this run,
// then checkConnection runs. A failed check falls back to offline_auth if app_state.wpid is known.
// A refusal is shown, and an unanswered post leads to offline login.
bool TDM_HTTP::tryLogin(const QSqlDatabase& connect, const QString& sLogin, const QString& sPass, bool checkSave,
                        QString& Response, bool not_all)
{
    add_log(QStringLiteral("Попытка авторизации по логину и паролю..."));
    try {
        if (!check_internet_connection())
            return offline_login(connect, sLogin, sPass, checkSave, Response);

        const QStringList fields = {QStringLiteral("login=") + sLogin, QStringLiteral("password=") + sPass,
                                    checkSave ? QStringLiteral("chk=1") : QStringLiteral("chk=0")};
        QString reply;
        const HttpResult sent = post_form(endpoints::login_ajax, fields, reply, {}, post_timeout_ms);
        Response = reply;

        // Both are needed. A successful exchange whose body lacks "type":"login" falls through as
        // a refusal, with Response already holding that body.
        if (sent.ok() && login_accepted(reply)) {
            Response.clear();
            save_credentials(sLogin, sPass, checkSave);
            {
                QMutexLocker lock(&mutex_);
                accepted_login_ = sLogin;
                accepted_password_ = sPass;
            }
            bool result = checkConnection(connect, not_all);
            if (!result) {
                // Logged in, but the server did not tell who we are: keep the session for the
                // next run and go on with the local copy when this workplace is known.
                writeCookieToFile();
                get_IDAP_WPID(connect);
                // Still 0 after get_IDAP_WPID: no workplace to work as, so the login fails with
                // no_data_text.
                if (app_state.wpid == 0) {
                    Response = no_data_text;
                    add_log(QStringLiteral("Авторизация провалилась! Аккаунт: ") + sLogin);
                    return false;
                }
                const QString answer = offline_auth(connect, sLogin, sPass);
                result = answer == QLatin1String("ok");
                if (!result)
                    Response = answer;
            }
            add_log((result ? QStringLiteral("Авторизация прошла успешно! Аккаунт: ")
                            : QStringLiteral("Авторизация провалилась! Аккаунт: "))
                    + sLogin);
            return result;
        }

        // The server answered and said no (a 4xx answer counts as saying no): show its words.
        const bool refused = sent.ok() || (sent.failure == HttpResult::Failure::status && sent.status >= 400 && sent.status < 500);
        if (!refused)
            return offline_login(connect, sLogin, sPass, checkSave, Response);
        // A JSON refusal carries the message the login window shows; an error page does not.
        if (!sent.ok() && QJsonDocument::fromJson(sent.body.toUtf8()).isObject())
            Response = sent.body;
        add_log(QStringLiteral("Авторизация провалилась! Аккаунт: ") + sLogin);
        return false;
    } catch (const std::exception& e) {
        add_log(QStringLiteral("Не удалось авторизоваться! ") + what_text(e));
        return false;
    }
}

// Replaces the cookie store with the stored entries, scoped to the base address root, then runs
// checkConnection. One entry may yield several cookies. Each cookie is logged without its value.
bool TDM_HTTP::tryLoginUseCookies(const QSqlDatabase& connect, bool not_all)
{
    if (!check_internet_connection())
        return false;
    add_log(QStringLiteral("Попытка авторизации по печенью..."));
    try {
        bool ok = false;
        // "abc" or "-3" give 0, and "5000" is clamped to 1000.
        int count = get_local_setting(QStringLiteral("cookie_count")).trimmed().toInt(&ok);
        if (!ok || count < 0)
            count = 0;
        count = qMin(count, max_stored_cookies);

        QList<QNetworkCookie> stored;
        for (int i = 0; i < count; ++i) {
            const QString text = get_local_setting(QStringLiteral("cookie_") + QString::number(i));
            for (const QNetworkCookie& c : QNetworkCookie::parseCookies(text.toUtf8())) {
                add_log(cookie_log_text(c));  // never the value: it is the session itself
                stored << c;
            }
        }
        // Cleared even when nothing is stored, so a session from earlier in this run is not
        // reused.
        cookies_.clear();
        if (!stored.isEmpty())
            cookies_.set_cookies_from_url(stored, QUrl(base_address() + QLatin1Char('/')));

        if (checkConnection(connect, not_all)) {
            add_log(QStringLiteral("Авторизация по печенью Удалась..."));
            return true;
        }
        add_log(QStringLiteral("Авторизация по печенью НЕ удалась..."));
        return false;
    } catch (const std::exception& e) {
        add_log(QStringLiteral("Ошибка при загрузке печенек...") + what_text(e));
        return false;
    }
}

// The cookie attempt runs the light check (not_all). The credential login runs the full one, with
// whatever the settings hold, even an empty login.
bool TDM_HTTP::auth(const QSqlDatabase& connect)
{
    if (tryLoginUseCookies(connect, true))
        return true;
    const QString pass = get_local_setting(QStringLiteral("pass"));
    const QString save_login = get_local_setting(QStringLiteral("saveLogin"));
    const QString login = get_local_setting(QStringLiteral("login"));
    QString response;
    return tryLogin(connect, login, pass, save_login == QLatin1String("1"), response, false);
}

// Entries are numbered densely from 0 and the count is written last. Entries above the new count
// from an earlier, longer write stay in the settings, but reading stops at cookie_count.
void TDM_HTTP::writeCookieToFile()
{
    // Two threads persisting at once would interleave their entries.
    QMutexLocker lock(&persist_mutex_);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int n = 0;
    for (const QNetworkCookie& c : cookies_.all()) {
        // Session cookies are kept, while a persistent cookie already expired is skipped without
        // using an index.
        if (!c.isSessionCookie() && c.expirationDate() <= now)
            continue;
        set_local_setting(QStringLiteral("cookie_") + QString::number(n), QString::fromUtf8(set_cookie_text(c)));
        ++n;
    }
    set_local_setting(QStringLiteral("cookie_count"), QString::number(n));
}

// An unreadable count empties no entries and a negative one runs no loop; in both cases
// cookie_count is still set to "0".
void TDM_HTTP::clear_stored_cookies()
{
    QMutexLocker lock(&persist_mutex_);
    bool ok = false;
    const int count = qMin(get_local_setting(QStringLiteral("cookie_count")).trimmed().toInt(&ok), max_stored_cookies);
    for (int i = 0; ok && i < count; ++i)
        set_local_setting(QStringLiteral("cookie_") + QString::number(i), QString());
    set_local_setting(QStringLiteral("cookie_count"), QStringLiteral("0"));
}

// Success is judged by the text "302 Found" anywhere in the reply, which after a failed request is
// the error text. Stored cookies are not touched.
bool TDM_HTTP::logout()
{
    const bool done = getQuery(endpoints::logout).contains(QLatin1String("302 Found"));
    if (done)
        forget_login();
    return done;
}

void TDM_HTTP::forget_login()
{
    QMutexLocker lock(&mutex_);
    accepted_login_.clear();
    accepted_password_.clear();
}

// {"message":"x"} with key "message" gives "x"; true gives "true"; null gives "null"; arrays and
// objects give compact JSON. A missing key or a non-object gives the text back.
QString TDM_HTTP::get_json_value(const QString& text, const QString& key)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject obj = doc.object();
        const auto it = obj.constFind(key);
        if (it != obj.constEnd()) {
            const QJsonValue v = it.value();
            switch (v.type()) {
            case QJsonValue::String: return v.toString();
            case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            case QJsonValue::Double: return v.toVariant().toString();
            case QJsonValue::Null: return QStringLiteral("null");
            case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
            case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
            default: break;
            }
        }
        // An object without the member: the text itself tells the reader more than nothing.
        return text;
    }
    if (text.contains(QLatin1String("Host not found")))
        return QStringLiteral("Проверьте подключение к интернету. ") + text;
    return text;
}

// Nothing is sent without an account id or a reachable server. Each row of p_interface_statistic
// becomes a compact JSON field. A query failure is thrown and then logged by the catch below, so
// the caller never sees it.
void TDM_HTTP::send_statistics(const QSqlDatabase& connect)
{
    const WorkplaceIdentity id = identity();
    if (id.account_id == 0 || !check_internet_connection())
        return;
    try {
        QStringList fields = {
            QStringLiteral("acid=") + QString::number(id.account_id),
            QStringLiteral("apid=") + QString::number(id.idap),
            QStringLiteral("apname=") + id.point_name,
            QStringLiteral("wpid=") + QString::number(id.wpid),
            QStringLiteral("wpname=") + id.workplace_name,
            QStringLiteral("base_type=") + app_state.base_type,
            QStringLiteral("front_version=1,100"),
            QStringLiteral("version_date=") + short_date_long_time_text(build_info::build_time()),
        };

        QSqlQuery q(connect);
        if (!q.exec(QStringLiteral("SELECT interface, interface_name, lastaction FROM p_interface_statistic")))
            throw std::runtime_error(q.lastError().text().toStdString());
        QStringList items;
        while (q.next()) {
            // Date-times get a fixed format; any other type, such as text stored by SQLite, passes
            // through as its text.
            const QVariant last = q.value(2);
            const QString last_text = last.typeId() == QMetaType::QDateTime
                ? last.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                : last.toString();
            // Key order interface, interface_name, lastaction is also QJsonObject's sorted order.
            const QJsonObject row{{QStringLiteral("interface"), q.value(0).toString()},
                                  {QStringLiteral("interface_name"), q.value(1).toString()},
                                  {QStringLiteral("lastaction"), last_text}};
            items << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
        }
        if (!items.isEmpty()) {
            // Two rows give item_count=2, interface0=... and interface1=...; with no rows, neither
            // field is sent.
            fields << QStringLiteral("item_count=") + QString::number(items.size());
            for (int i = 0; i < items.size(); ++i)
                fields << QStringLiteral("interface") + QString::number(i) + QLatin1Char('=') + items.at(i);
        }
        // Whatever the post answers, a substitute or an error text included, goes to the log.
        add_log(postQuery(endpoints::statistic, fields, post_timeout_ms));
    } catch (const std::exception& e) {
        add_log(QStringLiteral("Ошибка при отправке статистики... ") + what_text(e));
    }
}
