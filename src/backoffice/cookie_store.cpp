#include "backoffice/cookie_store.h"

#include <QDateTime>
#include <QLocale>

// QNetworkCookieJar already knows the matching rules (domain, path, secure, expiry); the store
// uses one privately and only opens up the full list.
class SharedCookieStore::Jar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::setAllCookies;
};

SharedCookieStore::SharedCookieStore() : jar_(std::make_unique<Jar>()) {}
SharedCookieStore::~SharedCookieStore() = default;

QList<QNetworkCookie> SharedCookieStore::cookies_for_url(const QUrl& url) const
{
    QMutexLocker lock(&mutex_);
    return jar_->cookiesForUrl(url);
}

bool SharedCookieStore::set_cookies_from_url(const QList<QNetworkCookie>& cookies, const QUrl& url)
{
    QMutexLocker lock(&mutex_);
    return jar_->setCookiesFromUrl(cookies, url);
}

QList<QNetworkCookie> SharedCookieStore::all() const
{
    QMutexLocker lock(&mutex_);
    return jar_->allCookies();
}

void SharedCookieStore::clear()
{
    QMutexLocker lock(&mutex_);
    jar_->setAllCookies({});
}

QByteArray set_cookie_text(const QNetworkCookie& cookie)
{
    QNetworkCookie c = cookie;
    // The jar fills a host-only cookie's domain with the bare host; a leading dot marks a domain
    // the server named itself.
    if (!c.domain().startsWith(QLatin1Char('.')))
        c.setDomain(QString());
    return c.toRawForm(QNetworkCookie::Full);
}

QString cookie_log_text(const QNetworkCookie& cookie)
{
    QString text = QString::fromUtf8(cookie.name());
    if (!cookie.domain().isEmpty())
        text += QStringLiteral("; domain=") + cookie.domain();
    if (!cookie.path().isEmpty())
        text += QStringLiteral("; path=") + cookie.path();
    if (!cookie.isSessionCookie())
        text += QStringLiteral("; expires=")
            + QLocale::c().toString(cookie.expirationDate().toUTC(), QStringLiteral("ddd, dd-MMM-yyyy hh:mm:ss 'GMT'"));
    if (cookie.isSecure())
        text += QStringLiteral("; secure");
    if (cookie.isHttpOnly())
        text += QStringLiteral("; HttpOnly");
    return text;
}
