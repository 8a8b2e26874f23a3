#pragma once

#include "faults.h"
#include "sim_store.h"
#include "tls_files.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;

// The development back office: the workstation's endpoints on loopback, plus an admin API under
// /_admin/ through which tests read what arrived, edit rows and switch faults.
class SimServer : public QObject {
    Q_OBJECT
public:
    static inline const QString session_cookie_name = QStringLiteral("PHPSESSID");

    struct Request {
        QString method;
        QString path;       // without the query
        QString full_path;  // with the query
        QMap<QString, QString> fields;  // query items and the posted form
        QString session;    // value of the session cookie, empty when none was sent
        QHostAddress remote;
        quint16 remote_port = 0; // tells the client's connections apart
        bool close = false; // the client asked to close the connection after the reply
    };
    struct Reply {
        int status = 200;
        QByteArray content_type = "text/html; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };

    explicit SimServer(SimStore& store, QObject* parent = nullptr);

    // Serve over TLS with these files (call before listen). Empty text on success.
    QString use_tls(const TlsFiles& files);
    // Listens on 127.0.0.1 only (the admin API trusts every caller that can reach it). Returns the
    // port, 0 on failure.
    quint16 listen(quint16 port);
    QString base_url() const;
    void set_verbose(bool on) { verbose_ = on; }

    static Request parse_request(const QHttpServerRequest& request);

private:
    using Handler = std::function<Reply(const Request&)>;
    void add_endpoint(const QString& path, Handler handler);
    void add_admin(const QString& path, Handler handler);
    void serve_endpoint(const QString& path, const Handler& handler, const QHttpServerRequest& request,
                        QHttpServerResponder& responder);
    void serve_admin(const Handler& handler, const QHttpServerRequest& request, QHttpServerResponder& responder);
    void log_request(const Request& request, int status, const QString& fault);

    // Endpoints of the workstation.
    Reply inet_status(const Request&);
    Reply login_ajax(const Request&);
    Reply login_page(const Request&);
    Reply check_connection(const Request&);
    Reply statistic(const Request&);
    Reply actual_base_struct(const Request&);
    Reply base_changes(const Request&);
    std::optional<SimStore::Workplace> session_workplace(const Request&) const;

    void add_admin_routes();

    SimStore& store_;
    Faults faults_;
    QHttpServer http_;
    bool tls_ = false;
    bool verbose_ = false;
    quint16 port_ = 0;
};
