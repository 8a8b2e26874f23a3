#pragma once

#include "backoffice/cookie_store.h"
#include "backoffice/http_request.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the back office told us about this workplace at the last successful connection check.
struct WorkplaceIdentity {
    int idap = 0;
    int wpid = 0;
    qint64 account_id = 0;
    QString point_name;
    QString workplace_name;
    QString account_name;
    int cash_id = 0;
    QString server_version;
};

// What the back office answered to the connection check.
struct ConnectionCheckReply {
    enum class Status {
        no_internet,     // the reachability check failed: nothing was asked
        recognised,      // identity, bank_id and typeinout_id hold the answer
        not_recognised,  // the server does not know this session
        broken,          // "error", or fields that cannot identify anybody (error says which)
    };
    Status status = Status::no_internet;
    QString error;  // the line for the program log; empty when recognised
    WorkplaceIdentity identity;
    int bank_id = 0;
    int typeinout_id = 0;
};

// What the back office answered to an account login.
struct LoginReply {
    enum class Status {
        accepted,
        refused,      // the server answered and said no: error holds its answer
        unreachable,  // no answer from the server (the offline login may go on)
    };
    Status status = Status::unreachable;
    QString error;  // refused: the reply the login window shows (JSON with "message", or text)
};

// The one client of the back-office server: form posts and GETs whose failures become reply
// texts, the cookie session (kept across restarts in the per-user settings), the account login
// and the connection check that reads this workplace's identity. It speaks HTTP and returns what
// the replies say; what the program makes of them is the login flow's.
//
// Every call may come from the window thread or from the synchronisation thread, also at the
// same time; each thread keeps its own connections and only the cookie store is shared.
// Calls wait in a local event loop, so windows keep repainting while a request runs.
class TDM_HTTP : public QObject {
    Q_OBJECT
public:
    static TDM_HTTP& instance();

    // Form post to the endpoint path (or to full_url when given). Failures never throw: the
    // reply becomes "empty", "error", "" or "timeout" / "no_internet" / the error text, by path.
    // time_out 0 waits without limit.
    void postQuery(const QString& url, const QStringList& params, QString& reply, const QString& full_url = {},
                   int time_out = 10000);
    QString postQuery(const QString& url, const QStringList& params = {}, int time_out = 10000,
                      const QString& full_url = {});
    // GET of the endpoint path; the reply is the body, or the error text on failure.
    void getQuery(const QString& url, QString& reply);
    QString getQuery(const QString& url);

    // The back office answers its reachability endpoint with "ok".
    bool check_internet_connection();
    // A TCP connection to the back-office host (its port, else 80) or to a public host opens.
    bool checkInternetFiles();
    // Asks the back office who this session is (after the reachability check). Writes nothing:
    // the login flow (backoffice/workplace_session.h) records what the reply says.
    ConnectionCheckReply check_connection();
    // Posts the account login with workplace login and password (remember: the server keeps the
    // session longer). Accepted credentials are kept for this run (accepted_credentials()).
    LoginReply log_in(const QString& login, const QString& password, bool remember);
    // Replaces the cookie store with the cookies stored by an earlier run.
    void restore_stored_cookies();
    // Persists the cookie store: cookie_0 ... cookie_<n-1> and cookie_count.
    void writeCookieToFile();
    // True when the server answered the logout with its redirect.
    bool logout();
    // Member key of a JSON object as text; other texts come back unchanged (with a hint to check
    // the internet when the text says the host was not found).
    static QString get_json_value(const QString& text, const QString& key);
    // Usage report of this workplace's interfaces (from the synchronisation thread); id is the
    // identity the caller knows, base_type "sqlite" or "mysql".
    void send_statistics(const QSqlDatabase& connect, const WorkplaceIdentity& id, const QString& base_type);

    // The login and password the server accepted last in this run; empty when none.
    QStringList accepted_credentials() const;
    // Forgets the credentials the server accepted in this run (done by a successful logout).
    void forget_login();
    // What the main window does after logout at exit: every stored cookie entry emptied and
    // cookie_count "0".
    void clear_stored_cookies();
    SharedCookieStore& cookie_store() { return cookies_; }
    // Second target of checkInternetFiles; an empty host restores the built-in public one.
    void set_public_probe_host(const QString& host, quint16 port);
    // server_url + server_domain
    static QString base_address();

private:
    TDM_HTTP();
    // The ca_file setting when that file holds certificates, else empty.
    QString trusted_ca_file();
    // postQuery with the outcome of the exchange kept for callers inside this class.
    HttpResult post_form(const QString& url, const QStringList& params, QString& reply, const QString& full_url,
                         int time_out);
    bool probe_tcp(const QString& host, quint16 port, int time_out_ms);

    SharedCookieStore cookies_;
    QMutex persist_mutex_;                 // one writer of the stored cookie entries at a time

    mutable QMutex mutex_;                 // guards what follows
    QString ca_setting_;                   // the ca_file setting last checked
    bool ca_checked_ = false;
    bool ca_usable_ = false;               // that file holds certificates
    QString probe_host_;
    quint16 probe_port_ = 80;
    QString accepted_login_;               // the credentials the server last accepted in this run
    QString accepted_password_;
};
