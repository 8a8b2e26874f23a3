/*
 * Runs the local HTTP back office that the workstation talks to. Each workstation route goes
 * through serve_endpoint: it parses query fields, form fields and the session cookie into a
 * Request, applies any fault set for that path, logs the request to the store, and writes the raw
 * HTTP reply to the socket itself, either at once or after a delay. Handlers find the workplace
 * from the session cookie and hand the work to the store, SimSync, sim_documents, sim_money or
 * sim_returns. Routes under /_admin/ skip faults and logging, answer only loopback clients, and
 * let tests seed accounts, workplaces, employees, money and scripts and set faults.
 */
#include "sim_server.h"

#include "backoffice/endpoints.h"
#include "sim_documents.h"
#include "sim_returns.h"
#include "sim_money.h"
#include "schema/local_schema.h"
#include "sim_sync.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace {


// What a broken back office might send: not text, not JSON, none of the expected words.
constexpr char malformed_bytes[] = "\x89\x01garbage<<{;\xff\xfe;;\x00\x7f}]";
// Counted by the compiler: the body holds a NUL, and a length written by hand read past the text.
const QByteArray malformed_body = QByteArray(malformed_bytes, sizeof(malformed_bytes) - 1);

// Gives the text after the code in the status line. Codes not listed get the generic phrase
// "Status".
QByteArray reason_phrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Content-Length is taken from the body passed in, so a body replaced by a malformed fault still
// gets a matching length. close picks the Connection header that send then acts on.
QByteArray render(const SimServer::Reply& r, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason_phrase(r.status) + "\r\n";
    out += "Content-Type: " + r.content_type + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    for (const auto& h : r.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += r.body;
    return out;
}

// The reply is written by us rather than through the responder so that it can also leave later
// (latency) or never (dropped connection); the responder itself is left unused.
void send(const QPointer<QTcpSocket>& socket, const SimServer::Reply& reply, bool close)
{
    // The socket may be gone by the time a delayed reply is due. The QPointer is null then, and a
    // socket that is closing or closed is skipped too.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(render(reply, close));
    // disconnectFromHost waits for the written bytes to leave before it closes, so the reply is
    // not cut short.
    if (close)
        socket->disconnectFromHost();
}

void drop(const QPointer<QTcpSocket>& socket)
{
    // abort resets the connection at once and discards anything unsent, so the client sees the
    // connection end with no reply.
    if (socket)
        socket->abort();
}

SimServer::Reply text_reply(const QByteArray& body, int status = 200)
{
    SimServer::Reply r;
    r.status = status;
    r.body = body;
    return r;
}

// Any value that is not an array is written as an object.
SimServer::Reply json_reply(const QJsonValue& value, int status = 200)
{
    SimServer::Reply r;
    r.status = status;
    r.content_type = "application/json; charset=utf-8";
    r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

// With an error the reply is 400 with {"error": message}. Otherwise it is 200 with the extra
// members plus "ok": true, and admin_result({}) is plain success.
SimServer::Reply admin_result(const QString& error, const QJsonObject& extra = {})
{
    if (!error.isEmpty())
        return json_reply(QJsonObject{{"error", error}}, 400);
    QJsonObject o = extra;
    o.insert(QStringLiteral("ok"), true);
    return json_reply(o);
}

// application/x-www-form-urlencoded: '+' is a blank, %XX are UTF-8 bytes.
void parse_form(const QByteArray& data, QMap<QString, QString>* fields)
{
    // For example, "a=1+2&b=%3B&c" gives a = "1 2", b = ";" and c empty. Plus signs become blanks
    // before percent decoding, so %2B stays a literal plus. A name seen again overwrites the
    // earlier value, and empty parts between '&'s are skipped.
    for (const QByteArray& part : data.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        QByteArray name = eq < 0 ? part : part.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields->insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
}

QString method_name(QHttpServerRequest::Method m)
{
    // Methods other than these five are logged as OTHER.
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    default: return QStringLiteral("OTHER");
    }
}

// Field values of a reply line: ";" separates fields and lines end at line breaks, so both are
// written with the escapes the workstation knows from downloaded rows.
QString line_field(QString value)
{
    // The CRLF pair is replaced first, so a Windows line break becomes one <enter>.
    value.replace(QLatin1String("\r\n"), QLatin1String("<enter>"));
    value.replace(QLatin1Char('\n'), QLatin1String("<enter>"));
    value.replace(QLatin1Char(';'), QLatin1String("<.,>"));
    return value;
}

QString http_date(const QDateTime& t)
{
    // The C locale keeps weekday and month names in English whatever the system locale is, which
    // the cookie Expires format needs.
    return QLocale::c().toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" GMT");
}

bool is_secret_field(const QString& name)
{
    // Names are matched without regard to case: password, pass and any name beginning with pwd are
    // masked in the request log.
    const QString n = name.toLower();
    return n == QLatin1String("password") || n == QLatin1String("pass") || n.startsWith(QLatin1String("pwd"));
}

QList<int> int_list(const QString& text)
{
    QList<int> out;
    // Splits on commas and skips empty parts, so "1, 2,,3" gives 1, 2 and 3. A part that is not a
    // number becomes 0.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.trimmed().toInt();
    return out;
}

}  // namespace

SimServer::SimServer(SimStore& store, QObject* parent) : QObject(parent), store_(store)
{
    // Every workstation route is registered through add_endpoint, so each one gets
    // serve_endpoint's faults and logging. The admin routes are added last.
    add_endpoint(endpoints::inet_status, [this](const Request& r) { return inet_status(r); });
    add_endpoint(endpoints::login_ajax, [this](const Request& r) { return login_ajax(r); });
    add_endpoint(endpoints::login_page, [this](const Request& r) { return login_page(r); });
    add_endpoint(endpoints::check_connection, [this](const Request& r) { return check_connection(r); });
    add_endpoint(endpoints::statistic, [this](const Request& r) { return statistic(r); });
    add_endpoint(endpoints::actual_base_struct, [this](const Request& r) { return actual_base_struct(r); });
    add_endpoint(endpoints::base_changes, [this](const Request& r) { return base_changes(r); });
    const auto download = [this](QByteArray (SimSync::*endpoint)(const SimSync::Fields&, const QString&) const) {
        // Each download request builds a SimSync over the store and gives it the fields and the
        // raw session token. The bytes it returns become a 200 text reply.
        return [this, endpoint](const Request& r) { return text_reply((SimSync(store_).*endpoint)(r.fields, r.session)); };
    };
    add_endpoint(endpoints::need_download, download(&SimSync::need_download));
    add_endpoint(endpoints::data_to_local, download(&SimSync::data_to_local));
    add_endpoint(endpoints::delete_rows, download(&SimSync::delete_rows));
    add_endpoint(endpoints::remains_report_data, download(&SimSync::remains_report_data));
    add_endpoint(endpoints::receive_doc, [this](const Request& r) {
        const auto wp = session_workplace(r);
        return sim_documents::receive(store_, wp ? wp->id : 0, r);
    });
    // These handlers receive workplace id 0 when the cookie names no live session.
    const auto money = [this](Reply (*endpoint)(SimStore&, int, const Request&)) {
        return [this, endpoint](const Request& r) {
            const auto wp = session_workplace(r);
            return endpoint(store_, wp ? wp->id : 0, r);
        };
    };
    add_endpoint(endpoints::get_deposit, money(&sim_money::get_deposit));
    add_endpoint(endpoints::set_deposit, money(&sim_money::set_deposit));
    add_endpoint(endpoints::update_t_certificates, money(&sim_money::update_certificates));
    add_endpoint(endpoints::check_certificate, money(&sim_money::check_certificate));
    add_endpoint(endpoints::return_local, money(&sim_returns::return_local));
    add_admin_routes();
}

QString SimServer::use_tls(const TlsFiles& files)
{
    // Only the first certificate read from cert_file is used. The key file is read as an EC key
    // only. An empty result string means success.
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(files.cert_file);
    QFile key_file(files.key_file);
    if (certs.isEmpty())
        return QStringLiteral("cannot read ") + files.cert_file;
    if (!key_file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + files.key_file;
    const QSslKey key(key_file.readAll(), QSsl::Ec);
    if (key.isNull())
        return QStringLiteral("cannot read the key in ") + files.key_file;
    http_.sslSetup(certs.first(), key);
    tls_ = true;
    return {};
}

quint16 SimServer::listen(quint16 port)
{
    // Listens on the loopback address only. The port is kept so that base_url can name it.
    port_ = http_.listen(QHostAddress::LocalHost, port);
    return port_;
}

QString SimServer::base_url() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
}

SimServer::Request SimServer::parse_request(const QHttpServerRequest& request)
{
    Request r;
    r.method = method_name(request.method());
    const QUrl url = request.url();
    r.path = url.path();
    // full_path keeps the path and query percent-encoded, as they were sent.
    r.full_path = url.path(QUrl::FullyEncoded) + (url.hasQuery() ? QLatin1Char('?') + url.query(QUrl::FullyEncoded) : QString());
    parse_form(url.query(QUrl::FullyEncoded).toUtf8(), &r.fields);
    // Query fields are read first and the POST body second, so a body field replaces a query field
    // of the same name.
    if (request.method() == QHttpServerRequest::Method::Post)
        parse_form(request.body(), &r.fields);
    r.remote = request.remoteAddress();
    for (const auto& header : request.headers()) {
        const QByteArray name = header.first.toLower();
        if (name == "cookie") {
            for (const QByteArray& part : header.second.split(';')) {
                const QByteArray c = part.trimmed();
                // Other cookies are ignored. If the session cookie appears more than once, the
                // last occurrence wins.
                const QByteArray prefix = session_cookie_name.toLatin1() + '=';
                if (c.startsWith(prefix))
                    r.session = QString::fromLatin1(c.mid(prefix.size()));
            }
        } else if (name == "connection") {
            // Only an explicit Connection: close closes the connection after the reply. Otherwise
            // it is kept alive.
            r.close = header.second.trimmed().toLower() == "close";
        }
    }
    return r;
}

void SimServer::add_endpoint(const QString& path, Handler handler)
{
    // The path is captured so that serve_endpoint can look up the faults set for this route.
    http_.route(path, [this, path, handler](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        serve_endpoint(path, handler, request, responder);
    });
}

void SimServer::add_admin(const QString& path, Handler handler)
{
    // Admin names become paths under /_admin/; for example, "ping" is served at /_admin/ping.
    http_.route(QStringLiteral("/_admin/") + path,
                [this, handler](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                    serve_admin(handler, request, responder);
                });
}

void SimServer::serve_endpoint(const QString& path, const Handler& handler, const QHttpServerRequest& request,
                               QHttpServerResponder& responder)
{
    Request r = parse_request(request);
    // Held as a QPointer because a delayed reply can outlive the socket.
    const QPointer<QTcpSocket> socket(responder.socket());
    if (socket)
        r.remote_port = socket->peerPort();
    // This is the fault in force for this route. The admin fault route sets faults per path, or
    // for every endpoint when the path is empty.
    const Fault fault = faults_.effective(path);

    Reply reply;
    QStringList applied;
    // A status fault replaces the handler call entirely, so neither the handler nor its changes to
    // the store run.
    if (fault.status > 0) {
        reply = text_reply("<html><body><h1>" + QByteArray::number(fault.status) + ' ' + reason_phrase(fault.status) +
                               "</h1></body></html>",
                           fault.status);
        applied << QStringLiteral("status %1").arg(fault.status);
    } else {
        reply = handler(r);
    }
    // A malformed fault replaces whatever body was chosen, including a status fault's page. The
    // status code stays.
    if (fault.malformed) {
        reply.body = malformed_body;
        reply.content_type = "application/octet-stream";
        applied << QStringLiteral("malformed");
    }
    if (fault.latency_ms > 0)
        applied << QStringLiteral("latency %1").arg(fault.latency_ms);
    if (fault.drop)
        applied << QStringLiteral("drop");
    // The request is logged before any delay, with status 0 when it is dropped. The fault text
    // lists what was applied, such as "status 503, latency 2000".
    log_request(r, fault.drop ? 0 : reply.status, applied.join(QStringLiteral(", ")));

    const bool close = r.close;
    // The reply is captured by value so that it still exists when a delayed finish runs.
    auto finish = [socket, reply, close, drop_it = fault.drop] {
        if (drop_it)
            drop(socket);
        else
            send(socket, reply, close);
    };
    // The timer's context is this server, so a delayed reply is not sent if the server is
    // destroyed first.
    if (fault.latency_ms > 0)
        QTimer::singleShot(fault.latency_ms, this, finish);
    else
        finish();
}

void SimServer::serve_admin(const Handler& handler, const QHttpServerRequest& request, QHttpServerResponder& responder)
{
    const Request r = parse_request(request);
    const QPointer<QTcpSocket> socket(responder.socket());
    // Any client not on a loopback address gets 403 and the connection is closed. Admin routes are
    // never faulted or logged.
    if (!r.remote.isLoopback()) {
        send(socket, text_reply("forbidden", 403), true);
        return;
    }
    send(socket, handler(r), r.close);
}

void SimServer::log_request(const Request& r, int status, const QString& fault)
{
    QJsonObject fields;
    for (auto it = r.fields.cbegin(); it != r.fields.cend(); ++it)
        fields.insert(it.key(), is_secret_field(it.key()) ? QStringLiteral("***") : it.value());
    const auto wp = session_workplace(r);
    store_.record_request(QJsonObject{
        {"at", QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
        {"method", r.method},
        {"path", r.path},
        {"fields", fields},
        {"had_session_cookie", !r.session.isEmpty()},
        {"wpid", wp ? wp->id : 0},
        {"status", status},
        {"fault", fault},
        {"client_port", r.remote_port},
    });
    if (verbose_) {
        // With verbose on, each request also prints one line to stderr in the form "METHOD path ->
        // status (faults)".
        std::fprintf(stderr, "%s %s -> %d%s\n", qPrintable(r.method), qPrintable(r.path), status,
                     fault.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + fault + QLatin1Char(')')));
        std::fflush(stderr);
    }
}

std::optional<SimStore::Workplace> SimServer::session_workplace(const Request& r) const
{
    // Two lookups: the session token gives a workplace id, and that id gives the workplace row. If
    // either is missing, the result is nullopt.
    const auto wpid = store_.session_workplace(r.session);
    if (!wpid)
        return std::nullopt;
    return store_.workplace_by_id(*wpid);
}

// ---- endpoints of the workstation ----

SimServer::Reply SimServer::inet_status(const Request&) { return text_reply("ok"); }

// The login has the form workplace.account and is split at the first dot: "cash1.shop" looks up
// account "shop" and workplace "cash1" within it. No dot, or a dot at the start or end, is
// refused. An unknown workplace and a wrong password get the same message, while an unknown
// account gets its own. Every answer is a 200 JSON reply whose type is error or login.
SimServer::Reply SimServer::login_ajax(const Request& r)
{
    const auto refuse = [](const QString& message) {
        return json_reply(QJsonObject{{"type", "error"}, {"message", message}});
    };
    const QString login = r.fields.value(QStringLiteral("login")).trimmed();
    const QString password = r.fields.value(QStringLiteral("password"));
    const qsizetype dot = login.indexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == login.size() - 1)
        return refuse(QStringLiteral("Неверный логин или пароль"));
    const auto account = store_.account_by_name(login.mid(dot + 1));
    if (!account)
        return refuse(QStringLiteral("Аккаунт не найден"));
    const auto workplace = store_.workplace(account->id, login.left(dot));
    if (!workplace || !store_.password_matches(workplace->id, password))
        return refuse(QStringLiteral("Неверный логин или пароль"));

    // chk=1 asks for a persistent cookie. Without it the cookie carries no expiry and lasts only
    // for the browser session.
    const bool remember = r.fields.value(QStringLiteral("chk")) == QLatin1String("1");
    const QString token = store_.create_session(workplace->id, remember);
    if (token.isEmpty())
        return refuse(QStringLiteral("Ошибка сервера"));
    QByteArray cookie = (session_cookie_name + QLatin1Char('=') + token).toLatin1() + "; Path=/; HttpOnly";
    // Secure is added only under TLS, because a Secure cookie would not be sent back over plain
    // HTTP.
    if (tls_)
        cookie += "; Secure";
    if (remember) {
        // 30 days is 2,592,000 seconds, sent both as Expires and as Max-Age.
        const int max_age = 30 * 24 * 3600;
        cookie += "; Expires=" + http_date(QDateTime::currentDateTimeUtc().addSecs(max_age)).toLatin1() +
                  "; Max-Age=" + QByteArray::number(max_age);
    }
    Reply reply = json_reply(QJsonObject{{"type", "login"}, {"message", "ok"}});
    reply.headers.append(qMakePair(QByteArray("Set-Cookie"), cookie));
    return reply;
}

SimServer::Reply SimServer::login_page(const Request& r)
{
    // Without do=logout, only a stub login page is served.
    if (r.fields.value(QStringLiteral("do")) != QLatin1String("logout"))
        return text_reply("<html><head><title>Вход</title></head><body><p>Вход в личный кабинет</p></body></html>");
    if (!r.session.isEmpty())
        store_.end_session(r.session);
    Reply reply = text_reply("<html><head><title>302 Found</title></head><body><h1>Found</h1>"
                             "<p>The document has moved <a href=\"/login.php\">here</a>.</p></body></html>",
                             302);
    reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/login.php")));
    reply.headers.append(qMakePair(QByteArray("Set-Cookie"),
                                   session_cookie_name.toLatin1() +
                                       "=deleted; Path=/; HttpOnly; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0"));
    return reply;
}

SimServer::Reply SimServer::check_connection(const Request& r)
{
    const auto wp = session_workplace(r);
    if (!wp)
        return text_reply("empty");
    const auto account = store_.account_by_id(wp->account_id);
    if (!account)
        return text_reply("empty");
    // One ';'-joined line whose fields are read by position. "-" fills unused positions, text
    // fields are escaped by line_field, and an empty server version is sent as "0".
    const QStringList fields{
        QStringLiteral("ConnectionSuccessfull"),
        QString::number(wp->point_id),
        QString::number(wp->id),
        QStringLiteral("-"),
        line_field(store_.point_name(wp->point_id)),
        line_field(wp->name),
        QString::number(wp->cash_id),
        QString::number(wp->bank_id),
        QString::number(wp->typeinout_id),
        QStringLiteral("-"),
        QString::number(account->id),
        line_field(account->server_version.isEmpty() ? QStringLiteral("0") : account->server_version),
        line_field(account->name),
        QStringLiteral("-"),
    };
    return text_reply(fields.join(QLatin1Char(';')).toUtf8());
}

SimServer::Reply SimServer::statistic(const Request& r)
{
    QJsonObject fields;
    // Fields are stored exactly as sent, without masking, with workplace id 0 when no session
    // matches. The reply is always "ok".
    for (auto it = r.fields.cbegin(); it != r.fields.cend(); ++it)
        fields.insert(it.key(), it.value());
    const auto wp = session_workplace(r);
    store_.record_statistic(wp ? wp->id : 0, fields);
    return text_reply("ok");
}

namespace {

// "version;statement" lines, one per script, without a trailing line break.
QByteArray script_lines(const QList<schema::Script>& scripts)
{
    QStringList lines;
    for (const schema::Script& s : scripts)
        lines << QString::number(s.version) + QLatin1Char(';') + s.sql;
    return lines.join(QLatin1Char('\n')).toUtf8();
}

}  // namespace

namespace {

// The database type and the version a client says it has; false when either is unusable.
bool script_request(const SimServer::Request& r, QString* type, int* version)
{
    *type = schema::normalized_base_type(r.fields.value(QStringLiteral("base_type")));
    // version must parse as a whole number and base_type must normalise to a non-empty type.
    // Otherwise both script endpoints answer "error".
    bool ok = false;
    *version = r.fields.value(QStringLiteral("version")).trimmed().toInt(&ok);
    return ok && !type->isEmpty();
}

}  // namespace

SimServer::Reply SimServer::actual_base_struct(const Request& r)
{
    if (!session_workplace(r))
        return text_reply("empty");
    QString type;
    int version = 0;
    if (!script_request(r, &type, &version))
        return text_reply("error");
    const QList<schema::Script> scripts = schema::structure_scripts(type, version);
    if (scripts.isEmpty())
        return text_reply("empty");
    // The last line carries the data script version the fresh structure already includes.
    QByteArray body = script_lines(scripts);
    // The final line is "schema version;data script version". For example, with 12 and 40 the body
    // ends with "12;40".
    body += '\n' + QByteArray::number(schema::schema_version()) + ';' + QByteArray::number(schema::data_script_version());
    return text_reply(body);
}

SimServer::Reply SimServer::base_changes(const Request& r)
{
    if (!session_workplace(r))
        return text_reply("empty");
    QString type;
    int version = 0;
    if (!script_request(r, &type, &version))
        return text_reply("error");
    // Built-in and store-added data scripts are merged. stable_sort orders them by version, and
    // for equal versions it keeps the built-in scripts ahead of the added ones.
    QList<schema::Script> scripts = schema::data_scripts(type, version) + store_.extra_data_scripts(type, version);
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const schema::Script& a, const schema::Script& b) { return a.version < b.version; });
    if (scripts.isEmpty())
        return text_reply("empty");
    return text_reply(script_lines(scripts));
}

// ---- admin API ----

void SimServer::add_admin_routes()
{
    add_admin(QStringLiteral("ping"), [](const Request&) { return text_reply("ok"); });

    // Any statement on the store. Acceptable only because the server listens on 127.0.0.1 and
    // is a test tool: whoever can reach it can already read and write its files.
    add_admin(QStringLiteral("sql"), [this](const Request& r) {
        const QJsonObject result = store_.exec_sql(r.fields.value(QStringLiteral("statement")));
        // exec_sql signals failure with an "error" member, which is turned into a 400 status.
        return json_reply(result, result.contains(QStringLiteral("error")) ? 400 : 200);
    });

    add_admin(QStringLiteral("workplace_password"), [this](const Request& r) {
        const auto wp = store_.workplace_by_full_login(r.fields.value(QStringLiteral("login")));
        if (!wp)
            return admin_result(QStringLiteral("no such workplace"));
        return admin_result(store_.set_workplace_password(wp->id, r.fields.value(QStringLiteral("password"))));
    });

    add_admin(QStringLiteral("point_column"), [this](const Request& r) {
        // A missing or non-positive point falls back to the smallest id in s_automated_point.
        int point = r.fields.value(QStringLiteral("point")).toInt();
        if (point <= 0) {
            const QJsonObject first = store_.exec_sql(QStringLiteral("SELECT MIN(id) AS id FROM s_automated_point"));
            point = first.value(QStringLiteral("rows")).toArray().at(0).toObject().value(QStringLiteral("id")).toInt();
        }
        // null=1 writes a SQL null. Otherwise the value field is written as text, empty when
        // absent.
        const QVariant value = r.fields.value(QStringLiteral("null")) == QLatin1String("1")
            ? QVariant()
            : QVariant(r.fields.value(QStringLiteral("value")));
        return admin_result(store_.set_point_column(point, r.fields.value(QStringLiteral("column")), value));
    });

    add_admin(QStringLiteral("employee_add"), [this](const Request& r) {
        SimStore::NewEmployee e;
        e.id = r.fields.value(QStringLiteral("id")).toInt();
        e.name = r.fields.value(QStringLiteral("name"));
        e.code = r.fields.value(QStringLiteral("code"));
        // isuser is 1 when the field is absent. The id the store reports back is returned with the
        // result.
        e.isuser = r.fields.value(QStringLiteral("isuser"), QStringLiteral("1")).toInt();
        e.workplaces = int_list(r.fields.value(QStringLiteral("workplaces")));
        e.interface_codes = int_list(r.fields.value(QStringLiteral("interfaces")));
        if (e.code.isEmpty())
            return admin_result(QStringLiteral("code is required"));
        int id = 0;
        const QString error = store_.add_employee(e, &id);
        return admin_result(error, QJsonObject{{"id", id}});
    });

    add_admin(QStringLiteral("employee_remove"), [this](const Request& r) {
        return admin_result(store_.remove_employee(r.fields.value(QStringLiteral("id")).toInt()));
    });

    add_admin(QStringLiteral("account"), [this](const Request& r) {
        return admin_result(store_.add_account({r.fields.value(QStringLiteral("id")).toInt(),
                                                r.fields.value(QStringLiteral("name")),
                                                r.fields.value(QStringLiteral("server_version"))}));
    });

    add_admin(QStringLiteral("workplace"), [this](const Request& r) {
        const auto account = store_.account_by_name(r.fields.value(QStringLiteral("account")));
        if (!account)
            return admin_result(QStringLiteral("no such account"));
        SimStore::Workplace w;
        w.id = r.fields.value(QStringLiteral("id")).toInt();
        w.account_id = account->id;
        w.point_id = r.fields.value(QStringLiteral("point")).toInt();
        w.login = r.fields.value(QStringLiteral("login"));
        w.name = r.fields.value(QStringLiteral("name"));
        w.cash_id = r.fields.value(QStringLiteral("cash_id")).toInt();
        w.bank_id = r.fields.value(QStringLiteral("bank_id")).toInt();
        w.typeinout_id = r.fields.value(QStringLiteral("typeinout_id")).toInt();
        // A workplace login may not contain '.', because login_ajax splits the full login at its
        // first dot.
        if (w.login.isEmpty() || w.login.contains(QLatin1Char('.')))
            return admin_result(QStringLiteral("login must be non-empty and without '.'"));
        return admin_result(store_.add_workplace(w, r.fields.value(QStringLiteral("password"))));
    });

    add_admin(QStringLiteral("server_version"), [this](const Request& r) {
        const QString name = r.fields.value(QStringLiteral("account"));
        const QJsonObject all = store_.exec_sql(QStringLiteral("SELECT id,name FROM sim_account"));
        QString error = QStringLiteral("no such account");
        // An empty account name sets the version on every account. The error stays "no such
        // account" only when no row matched, and with several matches the last result is reported.
        for (const QJsonValue& row : all.value(QStringLiteral("rows")).toArray())
            if (name.isEmpty() || row.toObject().value(QStringLiteral("name")).toString() == name)
                error = store_.set_server_version(row.toObject().value(QStringLiteral("id")).toInt(),
                                                  r.fields.value(QStringLiteral("value")));
        return admin_result(error);
    });

    add_admin(QStringLiteral("data_script"), [this](const Request& r) {
        const QString sqlite_sql = r.fields.value(QStringLiteral("sqlite"));
        // The MySQL statement falls back to the SQLite one when it is absent or empty.
        const QString mysql_sql = r.fields.value(QStringLiteral("mysql"), sqlite_sql);
        return admin_result(store_.add_data_script(r.fields.value(QStringLiteral("version")).toInt(), sqlite_sql,
                                                   mysql_sql.isEmpty() ? sqlite_sql : mysql_sql));
    });

    add_admin(QStringLiteral("documents"), [this](const Request& r) {
        return json_reply(sim_documents::stored(store_, r.fields.value(QStringLiteral("kind"))));
    });
    add_admin(QStringLiteral("deposit"), [this](const Request& r) {
        bool ok = false;
        const double value = r.fields.value(QStringLiteral("value")).toDouble(&ok);
        if (!ok)
            return admin_result(QStringLiteral("value must be a number"));
        // A client_id that is not a number reads as 0.
        return admin_result(sim_money::set_balance(store_, r.fields.value(QStringLiteral("client_id")).toInt(), value));
    });
    add_admin(QStringLiteral("deposit_journal"), [this](const Request&) { return json_reply(sim_money::deposit_journal(store_)); });
    add_admin(QStringLiteral("certificate_add"), [this](const Request& r) {
        sim_money::Certificate c;
        c.id = r.fields.value(QStringLiteral("id")).toInt();
        c.certificate_id = r.fields.value(QStringLiteral("certificate_id")).toInt();
        c.barcode = r.fields.value(QStringLiteral("barcode"));
        c.state = r.fields.value(QStringLiteral("state"), QStringLiteral("new"));
        c.checked_for = r.fields.value(QStringLiteral("checked_for"));
        c.sale_key = r.fields.value(QStringLiteral("sale_key"));
        c.use_key = r.fields.value(QStringLiteral("use_key"));
        int id = 0;
        const QString error = sim_money::add_certificate(store_, c, &id);
        return admin_result(error, QJsonObject{{"id", id}});
    });
    add_admin(QStringLiteral("certificates"), [this](const Request&) { return json_reply(sim_money::certificates(store_)); });
    add_admin(QStringLiteral("statistics"), [this](const Request&) { return json_reply(store_.statistics()); });
    add_admin(QStringLiteral("requests"), [this](const Request&) { return json_reply(store_.requests()); });
    add_admin(QStringLiteral("requests_clear"), [this](const Request&) {
        store_.clear_requests();
        return admin_result({});
    });
    add_admin(QStringLiteral("sessions"), [this](const Request&) { return json_reply(store_.sessions()); });
    add_admin(QStringLiteral("sessions_clear"), [this](const Request&) {
        // ended reports the count that end_all_sessions returns.
        return admin_result({}, QJsonObject{{"ended", store_.end_all_sessions()}});
    });

    // kind=latency|status|drop|malformed, path (empty: every endpoint), value (ms, HTTP status,
    // or 1/0 to switch drop and malformed on and off).
    add_admin(QStringLiteral("fault"), [this](const Request& r) {
        const QString kind = r.fields.value(QStringLiteral("kind"));
        const QString path = r.fields.value(QStringLiteral("path"));
        bool ok = false;
        // value defaults to 1, so sending kind=drop alone switches drop on. Negative and
        // non-numeric values are refused.
        const int value = r.fields.value(QStringLiteral("value"), QStringLiteral("1")).toInt(&ok);
        if (!ok || value < 0)
            return admin_result(QStringLiteral("value must be a whole number"));
        if (kind == QLatin1String("latency"))
            faults_.set_latency(path, value);
        else if (kind == QLatin1String("status")) {
            // Status 0 is allowed and leaves the handler answering, because serve_endpoint applies
            // a status only when it is above 0.
            if (value != 0 && (value < 100 || value > 599))
                return admin_result(QStringLiteral("status must be 100..599"));
            faults_.set_status(path, value);
        } else if (kind == QLatin1String("drop"))
            faults_.set_drop(path, value != 0);
        else if (kind == QLatin1String("malformed"))
            faults_.set_malformed(path, value != 0);
        else
            return admin_result(QStringLiteral("unknown fault kind"));
        return admin_result({});
    });
    add_admin(QStringLiteral("faults_clear"), [this](const Request&) {
        // Clears every fault, so the next request runs its handler with no delay, drop or body
        // change.
        faults_.clear();
        return admin_result({});
    });
    add_admin(QStringLiteral("faults"), [this](const Request&) { return json_reply(faults_.to_json()); });
}
