/*
 * Runs one HTTP exchange through libcurl and turns what came back into an HttpResult.
 * run_http_request builds the header list and an Exchange, points libcurl's callbacks at that
 * Exchange through set_options, then runs the transfer. The callbacks fill the Exchange with the
 * status line, cookies and body, and restart the read timer on every sign of life. Two single-shot
 * Qt timers stop the transfer and record which time-out struck. outcome then ranks that record,
 * the HTTP status and the libcurl code into one failure kind and text.
 */
#include "backoffice/http_request.h"

#include "backoffice/cookie_store.h"
#include "backoffice/curl_transfer.h"
#include "core/program_log.h"

#include <QNetworkProxyFactory>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <memory>

namespace {

// Reason phrases for the statuses callers are expected to meet; any other status gets an empty
// string, so status_line writes the number alone.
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

// The server's own reason wins, and the standard phrase is used only without one. Example: 302
// with an empty reason gives "HTTP/1.1 302 Found"; 418 with an empty reason gives "HTTP/1.1 418".
QString status_line(int status, const QString& reason)
{
    const QString phrase = reason.isEmpty() ? standard_reason(status) : reason;
    QString line = QStringLiteral("HTTP/1.1 ") + QString::number(status);
    if (!phrase.isEmpty())
        line += QLatin1Char(' ') + phrase;
    return line;
}

// Read by every request as it sets its options and written by set_http_connection_reuse, possibly
// from another thread, hence atomic.
std::atomic<bool> reuse_connections{true};

// Common web servers close a connection that has been idle for 5 s. One closed just as a post
// goes out would fail that post, so older connections are not reused.
constexpr long max_idle_reuse_s = 4;

// What one exchange gathers while libcurl runs it: the answer, its cookies and the signs of life
// that keep the read time-out from firing.
struct Exchange {
    // Holds only a reference: run_http_request keeps the request alive for the whole transfer.
    explicit Exchange(const HttpRequest& r) : request(r) {}

    // Runs when libcurl is about to send the request on an established connection. The connect
    // phase is over, so its timer stops and the read timer takes over; repeated calls do nothing.
    void connected()
    {
        if (is_connected)
            return;
        is_connected = true;
        connect_timer.stop();
        alive();
    }
    // Restarts the read timer, so read_timeout_ms counts from the latest header line, body chunk
    // or upload progress. Before the connection it does nothing, leaving the connect timer alone;
    // with a limit of 0 the read timer never runs.
    void alive()
    {
        if (is_connected && request.read_timeout_ms > 0)
            read_timer.start(request.read_timeout_ms);
    }

    const HttpRequest& request;
    // Set by run_http_request before any timer starts; the timer handlers stop the transfer
    // through it.
    CurlTransfer* transfer = nullptr;
    QTimer connect_timer;
    QTimer read_timer;
    bool is_connected = false;
    int starts = 0;                      // times libcurl began to send the request
    bool resend_refused = false;
    // Which timer fired, if any; outcome checks it before the code the stopped transfer returns.
    HttpResult::Failure timed_out = HttpResult::Failure::none;
    QByteArray status_line;              // of the answer being read
    QList<QNetworkCookie> cookies;       // of the answer being read
    QByteArray body;
    // Last upload count seen by on_progress, so only a change in it counts as a sign of life.
    curl_off_t uploaded = 0;
};

int on_request_start(void* data, char*, char*, int, int)
{
    // libcurl calls this after the connection is set up and just before it sends the request, once
    // per send.
    auto* x = static_cast<Exchange*>(data);
    // libcurl sends a request again by itself when a reused connection closes before the answer.
    // The server may already have acted on a post (stored a document): it goes out once, its
    // caller gets a failure and the next synchronisation sends the document again.
    if (++x->starts > 1 && x->request.method == "POST") {
        x->resend_refused = true;
        // Aborting ends the transfer with an error code; resend_refused is what lets outcome name
        // the cause.
        return CURL_PREREQFUNC_ABORT;
    }
    x->connected();
    return CURL_PREREQFUNC_OK;
}

// libcurl hands over the head one line at a time: the status line, each field, then an empty line.
// Cookies are gathered per answer and given to the shared store, against the request's address,
// only at the end of a final head.
size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* x = static_cast<Exchange*>(user);
    // trimmed drops the CR LF, so the end of the head arrives as an empty line.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    x->alive();
    if (line.startsWith("HTTP/")) {
        x->status_line = line;
        x->cookies.clear();
    } else if (line.isEmpty()) {
        // The end of an answer's head. Interim answers (1xx) carry no cookies of the session.
        const bool final_answer = !x->status_line.startsWith("HTTP/1.1 1") && !x->status_line.startsWith("HTTP/1.0 1");
        if (final_answer && x->request.cookies && !x->cookies.isEmpty())
            x->request.cookies->set_cookies_from_url(x->cookies, x->request.url);
        x->cookies.clear();
    } else {
        const qsizetype colon = line.indexOf(':');
        // The field name matches case-insensitively; one Set-Cookie line may yield several
        // cookies, or none if it does not parse.
        if (colon > 0 && line.left(colon).trimmed().compare("set-cookie", Qt::CaseInsensitive) == 0)
            x->cookies += QNetworkCookie::parseCookies(line.mid(colon + 1).trimmed());
    }
    // Returning the full length tells libcurl the line was taken; any other count aborts the
    // transfer.
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* x = static_cast<Exchange*>(user);
    // The whole body is kept in memory, already decoded by libcurl, and each chunk counts as a
    // sign of life.
    x->body.append(data, qsizetype(size * count));
    x->alive();
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto* x = static_cast<Exchange*>(user);
    // libcurl also calls this while nothing moves, so only a changed upload count restarts the
    // read timer; downloads are covered by on_body. Returning 0 lets the transfer go on.
    if (ulnow != x->uploaded) {
        x->uploaded = ulnow;
        x->alive();
    }
    return 0;
}

// Deleters that let unique_ptr free the easy handle and the header list on every return path of
// run_http_request.
struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

HeaderList request_headers(const HttpRequest& request)
{
    // libcurl uses the list as given and does not copy it, so it must live until the transfer
    // ends.
    curl_slist* list = nullptr;
    // Without this libcurl would hold larger posts back until the server invites them.
    list = curl_slist_append(list, "Expect:");
    if (request.method == "POST")
        list = curl_slist_append(list, ("Content-Type: " + request.content_type).constData());
    // Cookies for the target address are joined into one header, e.g. a=1 and b=2 give "Cookie:
    // a=1; b=2". With no store, or no cookie for the address, no Cookie header is sent.
    if (request.cookies) {
        QByteArray cookie;
        for (const QNetworkCookie& c : request.cookies->cookies_for_url(request.url)) {
            if (!cookie.isEmpty())
                cookie += "; ";
            cookie += c.toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        if (!cookie.isEmpty())
            list = curl_slist_append(list, ("Cookie: " + cookie).constData());
    }
    return HeaderList(list);
}

// Requests take the proxy Qt's network access chooses for the address (the system's settings:
// http_proxy, no_proxy), as they always have.
void set_proxy(CURL* easy, const QUrl& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    // Only the first proxy offered is used; an empty list means a direct connection.
    const QNetworkProxy proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    QByteArray address;  // empty: straight to the server
    if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy)
        address = "http://";
    else if (proxy.type() == QNetworkProxy::Socks5Proxy)
        address = "socks5h://";
    if (!address.isEmpty()) {
        address += QUrl::toAce(proxy.hostName()) + ':' + QByteArray::number(proxy.port());
        if (!proxy.user().isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user().toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password().toUtf8().constData());
        }
    }
    // An empty string tells libcurl to use no proxy at all, so its own environment lookup cannot
    // override Qt's choice.
    curl_easy_setopt(easy, CURLOPT_PROXY, address.constData());
}

void set_options(CURL* easy, const HttpRequest& request, Exchange& x, curl_slist* headers, char* error)
{
    // Every callback gets &x and libcurl writes its message into error, so both must stay in place
    // until the transfer ends.
    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());  // libcurl keeps its own copy
    curl_easy_setopt(easy, CURLOPT_SHARE, thread_connection_cache());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    // Signals are off, as libcurl requires when it runs on several threads; time-outs come from
    // the Qt timers.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Forced HTTP/1.1: the 1xx test in on_header assumes a 1.1 or 1.0 status line.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // A redirect comes back as it is and becomes a status failure in outcome.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // whatever compression libcurl can undo
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    set_proxy(easy, request.url);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_file.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.ca_file.toLocal8Bit().constData());
    // A cached connection idle longer than max_idle_reuse_s is not taken again.
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, max_idle_reuse_s);
    // Reuse off: each request opens a new connection, closes it afterwards and keeps no TLS
    // session, so every request pays a full handshake.
    if (!reuse_connections.load()) {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        // libcurl does not copy POSTFIELDS, so request.body must stay unchanged until the transfer
        // has ended. The explicit size lets the body hold zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &on_request_start);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &x);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
    // Progress callbacks are off by default; this turns them on so upload progress reaches
    // on_progress.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &x);
}

// Codes for a failed TLS handshake or certificate check; outcome marks these tls and logs them.
bool is_tls_failure(CURLcode code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
        return true;
    default:
        return false;
    }
}

bool is_lost_connection(CURLcode code)
{
    // Used by outcome only when no status was read: the connection broke before any answer.
    return code == CURLE_GOT_NOTHING || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR;
}

// A refused connect gets a short fixed text; otherwise libcurl's detailed message from the buffer,
// or the generic text of the code when the buffer stayed empty.
QString curl_error_text(CURLcode code, CURL* easy, const char* error)
{
    long os_error = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
    if (code == CURLE_COULDNT_CONNECT && os_error == ECONNREFUSED)
        return QStringLiteral("Connection refused");
    return QString::fromLocal8Bit(error[0] ? error : curl_easy_strerror(code));
}

HttpResult outcome(const HttpRequest& request, const Exchange& x, CURLcode code, CURL* easy, const char* error)
{
    // The first matching check decides: time-outs, then any status outside 2xx even if the
    // transfer also failed, then unknown host, TLS, lost connection or refused resend, then any
    // other libcurl error. Anything else is success.
    HttpResult result;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = int(status);
    result.body = QString::fromUtf8(x.body);

    if (x.timed_out == HttpResult::Failure::connect_timeout) {
        result.failure = x.timed_out;
        result.error = QStringLiteral("Connect timed out.");
    } else if (x.timed_out == HttpResult::Failure::read_timeout) {
        result.failure = x.timed_out;
        result.error = QStringLiteral("Read timed out.");
    } else if (result.status != 0 && (result.status < 200 || result.status > 299)) {
        // An answer outside 2xx, redirects included: the status line is what callers look for.
        const QByteArray line = x.status_line;
        // Example: in "HTTP/1.1 404 Not Found" the second space follows the code, so reason is
        // "Not Found". "HTTP/1.1 404" has no second space, so reason stays empty and status_line
        // falls back to the standard phrase.
        const qsizetype code_end = line.indexOf(' ', line.indexOf(' ') + 1);
        const QString reason = code_end < 0 ? QString() : QString::fromLatin1(line.mid(code_end + 1)).trimmed();
        result.failure = HttpResult::Failure::status;
        result.error = status_line(result.status, reason);
    } else if (code == CURLE_COULDNT_RESOLVE_HOST) {
        result.failure = HttpResult::Failure::host_not_found;
        result.error = QStringLiteral("Host not found: ") + request.url.host();
    } else if (is_tls_failure(code)) {
        result.failure = HttpResult::Failure::tls;
        result.error = curl_error_text(code, easy, error);
    } else if (x.resend_refused || (result.status == 0 && is_lost_connection(code))) {
        result.failure = HttpResult::Failure::transport;
        result.error = QStringLiteral("Connection closed without an answer.");
    } else if (code != CURLE_OK) {
        result.failure = HttpResult::Failure::transport;
        result.error = curl_error_text(code, easy, error);
    }

    if (result.failure == HttpResult::Failure::tls)
        add_log(QStringLiteral("Сертификат сервера не принят, соединение отклонено: ") + request.url.host()
                + QStringLiteral(": ") + result.error);
    // A status failure keeps its body for callers; every other failure returns none.
    if (!result.ok() && result.failure != HttpResult::Failure::status)
        result.body.clear();  // a cut-off answer is no answer
    return result;
}

}  // namespace

// Each line splits at its first '=', so a value may itself hold '='. Example: {"a=1", "b", "q=x
// y"} gives "a=1&b=&q=x%20y". An empty list gives an empty body.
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
    const EasyHandle easy(curl_easy_init());
    // A failed init becomes a transport failure with status 0 and no body.
    if (!easy) {
        HttpResult failed;
        failed.failure = HttpResult::Failure::transport;
        failed.error = QStringLiteral("Cannot start an HTTP request.");
        return failed;
    }
    const HeaderList headers = request_headers(request);
    // Zeroed so curl_error_text can tell whether libcurl wrote a message.
    char error[CURL_ERROR_SIZE] = {};
    // Made before the options, which point libcurl at it. Declared before transfer, it outlives
    // the transfer.
    Exchange x(request);
    set_options(easy.get(), request, x, headers.get(), error);

    CurlTransfer transfer(easy.get());
    x.transfer = &transfer;
    // Our own timers tell a connect time-out from a read time-out; libcurl's would not.
    for (QTimer* t : {&x.connect_timer, &x.read_timer}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    // A fired timer records its kind before stopping the transfer, so outcome reports the time-out
    // rather than the abort.
    QObject::connect(&x.connect_timer, &QTimer::timeout, [&x] {
        x.timed_out = HttpResult::Failure::connect_timeout;
        x.transfer->stop();
    });
    QObject::connect(&x.read_timer, &QTimer::timeout, [&x] {
        x.timed_out = HttpResult::Failure::read_timeout;
        x.transfer->stop();
    });
    // Only the connect timer starts here; Exchange::connected starts the read timer once the
    // request goes out. A limit of 0 leaves the connect phase unbounded.
    if (request.connect_timeout_ms > 0)
        x.connect_timer.start(request.connect_timeout_ms);

    const CURLcode code = transfer.run();
    // Both timers stop once run returns, so neither fires while outcome reads x.
    x.connect_timer.stop();
    x.read_timer.stop();
    return outcome(request, x, code, easy.get(), error);
}

// Affects only requests whose options are set after the call.
void set_http_connection_reuse(bool on) { reuse_connections.store(on); }
