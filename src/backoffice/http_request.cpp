#include "backoffice/http_request.h"

#include "backoffice/cookie_store.h"
#include "core/program_log.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

namespace {

QString standard_reason(int status)
{
    switch (status) {
    case 301: return QStringLiteral("Moved Permanently");
    case 302: return QStringLiteral("Found");
    case 303: return QStringLiteral("See Other");
    case 307: return QStringLiteral("Temporary Redirect");
    case 308: return QStringLiteral("Permanent Redirect");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 500: return QStringLiteral("Internal Server Error");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Timeout");
    default: return {};
    }
}

QString status_line(int status, const QString& reason)
{
    const QString phrase = reason.isEmpty() ? standard_reason(status) : reason;
    QString line = QStringLiteral("HTTP/1.1 ") + QString::number(status);
    if (!phrase.isEmpty())
        line += QLatin1Char(' ') + phrase;
    return line;
}

}  // namespace

QByteArray form_body(const QStringList& fields)
{
    QByteArray body;
    for (const QString& line : fields) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

HttpResult run_http_request(const HttpRequest& request)
{
    HttpResult result;

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setStrictTransportSecurityEnabled(false);
    if (request.cookies)
        manager.setCookieJar(new RequestCookieJar(*request.cookies));  // the manager owns it

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Our own timers below tell a connect time-out from a read time-out; Qt's would not.
    req.setTransferTimeout(0);
    if (request.url.scheme() == QLatin1String("https"))
        req.setSslConfiguration(request.tls);

    QNetworkReply* reply = nullptr;
    if (request.method == "POST") {
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.content_type);
        reply = manager.post(req, request.body);
    } else {
        reply = manager.get(req);
    }

    QEventLoop loop;
    QTimer connect_timer;
    QTimer read_timer;
    connect_timer.setSingleShot(true);
    read_timer.setSingleShot(true);
    connect_timer.setTimerType(Qt::PreciseTimer);
    read_timer.setTimerType(Qt::PreciseTimer);
    bool connected = false;
    HttpResult::Failure timed_out = HttpResult::Failure::none;
    QList<QSslError> tls_errors;

    auto on_connected = [&] {
        if (connected)
            return;
        connected = true;
        connect_timer.stop();
        if (request.read_timeout_ms > 0)
            read_timer.start(request.read_timeout_ms);
    };
    auto on_activity = [&] {
        if (connected && request.read_timeout_ms > 0)
            read_timer.start(request.read_timeout_ms);
    };
    QObject::connect(&connect_timer, &QTimer::timeout, reply, [&] {
        timed_out = HttpResult::Failure::connect_timeout;
        reply->abort();
    });
    QObject::connect(&read_timer, &QTimer::timeout, reply, [&] {
        timed_out = HttpResult::Failure::read_timeout;
        reply->abort();
    });
    // A TLS session is open once "encrypted" arrives; a plain request once it has been written.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, on_connected);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, on_connected);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        on_connected();
        on_activity();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&] { on_activity(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&] { on_activity(); });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&](const QList<QSslError>& errors) { tls_errors = errors; });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    if (request.connect_timeout_ms > 0)
        connect_timer.start(request.connect_timeout_ms);
    if (!reply->isFinished())
        loop.exec();
    connect_timer.stop();
    read_timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : 0;
    if (reply->isOpen())
        result.body = QString::fromUtf8(reply->readAll());
    const QNetworkReply::NetworkError error = reply->error();

    if (timed_out == HttpResult::Failure::connect_timeout) {
        result.failure = timed_out;
        result.error = QStringLiteral("Connect timed out.");
    } else if (timed_out == HttpResult::Failure::read_timeout) {
        result.failure = timed_out;
        result.error = QStringLiteral("Read timed out.");
    } else if (result.status != 0 && (result.status < 200 || result.status > 299)) {
        // An answer outside 2xx, redirects included: the status line is what callers look for.
        result.failure = HttpResult::Failure::status;
        result.error = status_line(result.status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (error == QNetworkReply::HostNotFoundError) {
        result.failure = HttpResult::Failure::host_not_found;
        result.error = QStringLiteral("Host not found: ") + request.url.host();
    } else if (error == QNetworkReply::SslHandshakeFailedError || !tls_errors.isEmpty()) {
        result.failure = HttpResult::Failure::tls;
        result.error = reply->errorString();
    } else if (error != QNetworkReply::NoError) {
        result.failure = HttpResult::Failure::transport;
        result.error = reply->errorString();
    } else if (result.status == 0 && request.url.scheme().startsWith(QLatin1String("http"))) {
        result.failure = HttpResult::Failure::transport;
        result.error = QStringLiteral("Connection closed without an answer.");
    }

    if (result.failure == HttpResult::Failure::tls) {
        QStringList reasons;
        for (const QSslError& e : tls_errors)
            reasons << e.errorString();
        if (reasons.isEmpty())
            reasons << result.error;
        add_log(QStringLiteral("Сертификат сервера не принят, соединение отклонено: ") + request.url.host() + QStringLiteral(": ")
                + reasons.join(QStringLiteral("; ")));
    }
    if (!result.ok() && result.failure != HttpResult::Failure::status)
        result.body.clear();  // a cut-off answer is no answer
    delete reply;
    return result;
}
