/*
 * Runs the back-office simulator as a child process for tests and drives it over HTTP or HTTPS.
 * BackofficeSim::start and restart launch the executable named at build time, then read its
 * standard output until it prints its CA file and listening URL. Only then do they create the
 * SimHttpClient used for admin calls below /_admin/. SimHttpClient makes each Qt network request
 * blocking by waiting in a local event loop with a timeout. The admin helpers all go through
 * admin_post. On a non-200 reply, most of them store the transport error or reply body in error_,
 * which error() reports.
 */
#include "support/backoffice_sim_fixture.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#ifndef QUOREL_BACKOFFICE_SIM_EXE
#error "QUOREL_BACKOFFICE_SIM_EXE must name the backoffice-sim executable"
#endif

namespace {

// Percent-encodes each name and value as UTF-8 and joins the pairs with '&'. For example,
// {kind,latency},{value,250} gives "kind=latency&value=250", and an empty list gives an empty
// body.
QByteArray form_body(const QList<QPair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& f : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
    }
    return out;
}

// One certificate authority for every server a test program starts: made once, trusted by all.
QString shared_tls_dir()
{
    // The function-local static is created on the first call and lives until the program exits.
    // Every TLS server started or restarted in this process therefore gets the same folder, and a
    // CA file read earlier stays valid.
    static QTemporaryDir dir;
    return dir.path();
}

// Comma-joined numbers: {3,5} gives "3,5", and an empty list gives an empty string.
QString list_text(const QList<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

}  // namespace

// ---- SimHttpClient ----

QByteArray SimHttpClient::Reply::header(const QByteArray& name) const
{
    // The name match ignores case and the first match wins. A missing header yields an empty
    // array, the same as a header with an empty value.
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

SimHttpClient::SimHttpClient(const QString& base_url, const QString& ca_file)
    : base_url_(base_url), ssl_(QSslConfiguration::defaultConfiguration()),
      manager_(std::make_unique<QNetworkAccessManager>())
{
    // An empty ca_file leaves only the default CA list trusted.
    if (!ca_file.isEmpty()) {
        QList<QSslCertificate> cas = ssl_.caCertificates();
        cas += QSslCertificate::fromPath(ca_file);
        ssl_.setCaCertificates(cas);
    }
}

SimHttpClient::~SimHttpClient() = default;

SimHttpClient::Reply SimHttpClient::get(const QString& path, int timeout_ms)
{
    // The path is appended as-is to base_url_, so callers pass it with its leading "/".
    QNetworkRequest request(QUrl(base_url_ + path));
    request.setSslConfiguration(ssl_);
    // Redirects are not followed, so a 302 and its Location header reach the test. HTTP/2 is
    // turned off, keeping requests on HTTP/1.1.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return run(manager_->get(request), timeout_ms);
}

SimHttpClient::Reply SimHttpClient::post(const QString& path, const QList<QPair<QString, QString>>& fields, int timeout_ms)
{
    QNetworkRequest request(QUrl(base_url_ + path));
    request.setSslConfiguration(ssl_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return run(manager_->post(request, form_body(fields)), timeout_ms);
}

SimHttpClient::Reply SimHttpClient::run(QNetworkReply* reply, int timeout_ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timed_out = false;
    // Either path ends the loop: finished quits it directly, while a timeout aborts the reply, and
    // Qt then emits finished as well.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    timer.start(timeout_ms);
    // A reply that has already finished will not emit finished again, and exec would then wait
    // forever.
    if (!reply->isFinished())
        loop.exec();
    Reply out;
    // The status stays 0 when no HTTP reply arrived, for example on a refused connection or a
    // timeout.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!timed_out)
        out.body = reply->readAll();
    out.headers = reply->rawHeaderPairs();
    out.network_error = int(reply->error());
    // Error text is set only for a timeout or when no status arrived. An HTTP error such as 404
    // keeps error empty, but network_error is still filled.
    if (timed_out)
        out.error = QStringLiteral("timeout");
    else if (reply->error() != QNetworkReply::NoError && out.status == 0)
        out.error = reply->errorString();
    // The reply is freed on the next event-loop pass; nothing may keep the pointer past this call.
    reply->deleteLater();
    return out;
}

// ---- BackofficeSim ----

BackofficeSim::BackofficeSim() = default;

BackofficeSim::~BackofficeSim() { stop(); }

bool BackofficeSim::start(const QString& data, bool tls)
{
    // A fresh start stops any old process and resets port_ to 0 so the server picks a free port.
    // It also deletes the store file, whereas restart keeps both the port and the store.
    stop();
    data_ = data;
    tls_ = tls;
    port_ = 0;
    // Without the temporary folder there is nowhere to put the store file.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    QFile::remove(dir_.filePath(QStringLiteral("store.sqlite")));
    return launch();
}

bool BackofficeSim::restart()
{
    stop();
    return launch();
}

bool BackofficeSim::running() const { return process_ && process_->state() == QProcess::Running; }

qint64 BackofficeSim::pid() const { return running() ? process_->processId() : 0; }

void BackofficeSim::stop()
{
    // The admin client is dropped first, so admin calls on a stopped server return "not running"
    // instead of hitting a dead port.
    admin_.reset();
    if (process_) {
        if (process_->state() != QProcess::NotRunning) {
            // kill, not terminate, so the server ends abruptly as in a crash. The wait is at most
            // 5 seconds.
            process_->kill();
            process_->waitForFinished(5000);
        }
        process_.reset();
    }
}

bool BackofficeSim::launch()
{
    // port_ is 0 after start and the previous port after restart. The server is passed the store
    // path inside dir_, and --exit-with-parent.
    QStringList args{QStringLiteral("--data"), data_, QStringLiteral("--port"), QString::number(port_),
                     QStringLiteral("--store"), dir_.filePath(QStringLiteral("store.sqlite")),
                     QStringLiteral("--exit-with-parent")};
    if (tls_)
        args << QStringLiteral("--tls") << QStringLiteral("--tls-dir") << shared_tls_dir();
    process_ = std::make_unique<QProcess>();
    // The child gets this process's environment. Its standard output is read line by line below.
    process_->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process_->setReadChannel(QProcess::StandardOutput);
    // The server's own complaints go straight to the test's output.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QStringLiteral(QUOREL_BACKOFFICE_SIM_EXE), args);
    if (!process_->waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start backoffice-sim: ") + process_->errorString();
        return false;
    }
    // A first TLS start makes the certificates, which takes a moment.
    QDeadlineTimer deadline(30000);
    QByteArray pending;
    while (!deadline.hasExpired()) {
        // Reads standard output until the deadline. The wait gets at least 1 ms, because a value
        // of -1 from remainingTime would make Qt wait without limit.
        if (!process_->canReadLine() && !process_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            // A server that exited before announcing its URL ends the loop with an error.
            if (process_->state() != QProcess::Running)
                break;
            continue;
        }
        while (process_->canReadLine()) {
            const QString line = QString::fromUtf8(process_->readLine()).trimmed();
            // The "ca file " line must come before "listening on ", since the admin client is
            // built from ca_file_ at that moment. mid(8) and mid(13) cut off the prefixes.
            if (line.startsWith(QLatin1String("ca file ")))
                ca_file_ = line.mid(8);
            if (line.startsWith(QLatin1String("listening on "))) {
                base_url_ = line.mid(13);
                // The port is kept from the URL so that restart asks for the same one.
                port_ = quint16(QUrl(base_url_).port());
                admin_ = std::make_unique<SimHttpClient>(base_url_, ca_file_);
                error_.clear();
                return true;
            }
        }
    }
    error_ = QStringLiteral("backoffice-sim did not start listening (exit code %1)").arg(process_->exitCode());
    // Kills a process that is still running but never reported listening.
    stop();
    return false;
}

QSslConfiguration BackofficeSim::ssl_configuration() const
{
    // Builds the same trust as SimHttpClient's constructor, but hands the configuration to other
    // clients.
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    if (!ca_file_.isEmpty()) {
        QList<QSslCertificate> cas = c.caCertificates();
        cas += QSslCertificate::fromPath(ca_file_);
        c.setCaCertificates(cas);
    }
    return c;
}

SimHttpClient::Reply BackofficeSim::admin_get(const QString& path)
{
    // Without a running server, the reply has status 0 and only error text.
    if (!admin_) {
        SimHttpClient::Reply r;
        r.error = QStringLiteral("backoffice-sim is not running");
        return r;
    }
    return admin_->get(QStringLiteral("/_admin/") + path);
}

SimHttpClient::Reply BackofficeSim::admin_post(const QString& path, const QList<QPair<QString, QString>>& fields)
{
    if (!admin_) {
        SimHttpClient::Reply r;
        r.error = QStringLiteral("backoffice-sim is not running");
        return r;
    }
    return admin_->post(QStringLiteral("/_admin/") + path, fields);
}

bool BackofficeSim::admin_ok(const QString& path, const QList<QPair<QString, QString>>& fields)
{
    const SimHttpClient::Reply r = admin_post(path, fields);
    if (r.status == 200)
        return true;
    // A transport error is preferred; otherwise the server's reply body becomes the error text.
    error_ = r.error.isEmpty() ? QString::fromUtf8(r.body) : r.error;
    return false;
}

QJsonArray BackofficeSim::admin_array(const QString& path)
{
    const SimHttpClient::Reply r = admin_get(path);
    if (r.status != 200) {
        error_ = r.error.isEmpty() ? QString::fromUtf8(r.body) : r.error;
        return {};
    }
    // A body that is not a JSON array yields an empty array without setting error_.
    return QJsonDocument::fromJson(r.body).array();
}

bool BackofficeSim::set_latency(int ms, const QString& path)
{
    // An empty path is sent as an empty field, which means every endpoint.
    return admin_ok(QStringLiteral("fault"), {{"kind", "latency"}, {"path", path}, {"value", QString::number(ms)}});
}

bool BackofficeSim::set_error_status(int status, const QString& path)
{
    return admin_ok(QStringLiteral("fault"), {{"kind", "status"}, {"path", path}, {"value", QString::number(status)}});
}

bool BackofficeSim::set_drop(const QString& path, bool on)
{
    // on=false sends "0", turning the drop fault off for that path.
    return admin_ok(QStringLiteral("fault"), {{"kind", "drop"}, {"path", path}, {"value", on ? "1" : "0"}});
}

bool BackofficeSim::set_malformed(const QString& path, bool on)
{
    return admin_ok(QStringLiteral("fault"), {{"kind", "malformed"}, {"path", path}, {"value", on ? "1" : "0"}});
}

bool BackofficeSim::clear_faults() { return admin_ok(QStringLiteral("faults_clear"), {}); }

bool BackofficeSim::set_workplace_password(const QString& login, const QString& password)
{
    return admin_ok(QStringLiteral("workplace_password"), {{"login", login}, {"password", password}});
}

bool BackofficeSim::set_point_column(const QString& column, const QString& value)
{
    return admin_ok(QStringLiteral("point_column"), {{"column", column}, {"value", value}});
}

bool BackofficeSim::set_point_column_null(const QString& column)
{
    // Sends the "null" flag instead of a value, so the column is cleared rather than set to text.
    return admin_ok(QStringLiteral("point_column"), {{"column", column}, {"null", "1"}});
}

bool BackofficeSim::set_server_version(const QString& version)
{
    return admin_ok(QStringLiteral("server_version"), {{"value", version}});
}

bool BackofficeSim::add_data_script(int version, const QString& sqlite_sql, const QString& mysql_sql)
{
    return admin_ok(QStringLiteral("data_script"),
                    {{"version", QString::number(version)}, {"sqlite", sqlite_sql}, {"mysql", mysql_sql}});
}

int BackofficeSim::add_employee(const QString& name, const QString& code, const QList<int>& workplaces,
                                const QList<int>& interface_codes, int isuser)
{
    // Workplace and interface lists are sent comma-joined, for example "101,102".
    const SimHttpClient::Reply r = admin_post(QStringLiteral("employee_add"),
                                              {{"name", name},
                                               {"code", code},
                                               {"workplaces", list_text(workplaces)},
                                               {"interfaces", list_text(interface_codes)},
                                               {"isuser", QString::number(isuser)}});
    if (r.status != 200) {
        error_ = r.error.isEmpty() ? QString::fromUtf8(r.body) : r.error;
        return 0;
    }
    // Returns 0 when the reply has no numeric "id", the same as a failure.
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("id")).toInt();
}

bool BackofficeSim::remove_employee(int id)
{
    return admin_ok(QStringLiteral("employee_remove"), {{"id", QString::number(id)}});
}

bool BackofficeSim::end_all_sessions() { return admin_ok(QStringLiteral("sessions_clear"), {}); }

QJsonArray BackofficeSim::sql(const QString& statement)
{
    const SimHttpClient::Reply r = admin_post(QStringLiteral("sql"), {{"statement", statement}});
    // The body is parsed before the status check so that a failure can report the server's "error"
    // field.
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    if (r.status != 200) {
        error_ = r.error.isEmpty() ? o.value(QStringLiteral("error")).toString() : r.error;
        return {};
    }
    return o.value(QStringLiteral("rows")).toArray();
}

// Raw JSON arrays from the admin endpoints. On failure they are empty and error() holds the
// reason.
QJsonArray BackofficeSim::received_statistics() { return admin_array(QStringLiteral("statistics")); }
QJsonArray BackofficeSim::requests() { return admin_array(QStringLiteral("requests")); }
bool BackofficeSim::clear_requests() { return admin_ok(QStringLiteral("requests_clear"), {}); }
QJsonArray BackofficeSim::sessions() { return admin_array(QStringLiteral("sessions")); }
