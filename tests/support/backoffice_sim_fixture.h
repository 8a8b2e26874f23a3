#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A small synchronous HTTP(S) client for tests: one cookie jar, trusts the given CA file (or,
// with an empty one, only the system's). Each call waits for its reply in a local event loop.
class SimHttpClient {
public:
    struct Reply {
        int status = 0;             // HTTP status; 0 when no reply arrived
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;  // as received (Set-Cookie, Location ...)
        QString error;              // transport or TLS error text; empty on a reply
        int network_error = 0;      // QNetworkReply::NetworkError
        QByteArray header(const QByteArray& name) const;  // first header of that name
    };

    explicit SimHttpClient(const QString& base_url, const QString& ca_file = {});
    ~SimHttpClient();

    Reply get(const QString& path, int timeout_ms = 10000);
    // Form post (application/x-www-form-urlencoded, UTF-8).
    Reply post(const QString& path, const QList<QPair<QString, QString>>& fields = {}, int timeout_ms = 10000);

    QNetworkAccessManager& manager() { return *manager_; }
    QString base_url() const { return base_url_; }

private:
    Reply run(class QNetworkReply* reply, int timeout_ms);
    QString base_url_;
    QSslConfiguration ssl_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

// The development back office (backoffice-sim) as a child process on a free loopback port, for
// tests that talk to the back office. RAII: the destructor kills it.
//
//   BackofficeSim sim;
//   ASSERT_TRUE(sim.start()) << sim.error();         // demo data, HTTPS
//   sim.base_url();   // "https://127.0.0.1:PORT"
//   sim.ca_file();    // the CA that signed the server's certificate; trust it in the client
//
// Demo logins, passwords and employee codes: demo/demo_data.h (demo::account()).
class BackofficeSim {
public:
    BackofficeSim();
    ~BackofficeSim();
    BackofficeSim(const BackofficeSim&) = delete;
    BackofficeSim& operator=(const BackofficeSim&) = delete;

    // data "demo" or "empty"; tls false serves plain HTTP. Waits until the server listens.
    bool start(const QString& data = QStringLiteral("demo"), bool tls = true);
    // Kills the process at once (as a crash or a pulled cable would end it).
    void stop();
    // Starts again on the same port with the same store (sessions, edits and received data are
    // kept) and the same certificates. Faults are not kept.
    bool restart();
    bool running() const;

    QString base_url() const { return base_url_; }
    QString ca_file() const { return ca_file_; }
    quint16 port() const { return port_; }
    qint64 pid() const;  // of the server process; 0 when it is not running
    QString error() const { return error_; }
    // TLS settings that trust the server (and nothing else is changed).
    QSslConfiguration ssl_configuration() const;

    // Faults of the workstation's endpoints; an empty path means every endpoint.
    bool set_latency(int ms, const QString& path = {});
    bool set_error_status(int status, const QString& path = {});
    bool set_drop(const QString& path = {}, bool on = true);
    bool set_malformed(const QString& path = {}, bool on = true);
    bool clear_faults();

    // Edits.
    bool set_workplace_password(const QString& login, const QString& password);  // "kassa.democafe"
    bool set_point_column(const QString& column, const QString& value);           // demo trading point
    bool set_point_column_null(const QString& column);
    bool set_server_version(const QString& version);
    bool add_data_script(int version, const QString& sqlite_sql, const QString& mysql_sql = {});
    // Returns the new employee's id, 0 on failure.
    int add_employee(const QString& name, const QString& code, const QList<int>& workplaces,
                     const QList<int>& interface_codes, int isuser = 1);
    bool remove_employee(int id);
    bool end_all_sessions();
    // Any statement on the server's store; SELECT rows come back as objects. On failure the
    // result is empty and error() says why.
    QJsonArray sql(const QString& statement);

    // What arrived.
    QJsonArray received_statistics();  // [{"wpid", "received", "fields": {...}}]
    // [{"method", "path", "fields" (passwords masked), "status", "fault", "wpid", "client_port"}]
    QJsonArray requests();
    bool clear_requests();
    QJsonArray sessions();

    // Raw admin calls (path below /_admin/).
    SimHttpClient::Reply admin_get(const QString& path);
    SimHttpClient::Reply admin_post(const QString& path, const QList<QPair<QString, QString>>& fields);

private:
    bool launch();
    bool admin_ok(const QString& path, const QList<QPair<QString, QString>>& fields);
    QJsonArray admin_array(const QString& path);

    std::unique_ptr<QProcess> process_;
    std::unique_ptr<SimHttpClient> admin_;
    QTemporaryDir dir_;  // the store file
    QString data_ = QStringLiteral("demo");
    bool tls_ = true;
    quint16 port_ = 0;
    QString base_url_;
    QString ca_file_;
    QString error_;
};
