#pragma once

#include <QList>
#include <QMutex>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>
#include <memory>

// The back-office session cookies of the whole program. Requests run in the window thread and
// in the synchronisation thread at the same time, so the cookies live here behind one lock; each
// request reads what it sends and stores what the server set.
class SharedCookieStore {
public:
    SharedCookieStore();
    ~SharedCookieStore();
    SharedCookieStore(const SharedCookieStore&) = delete;
    SharedCookieStore& operator=(const SharedCookieStore&) = delete;

    // What a request to url sends (domain, path, secure flag and expiry applied).
    QList<QNetworkCookie> cookies_for_url(const QUrl& url) const;
    // Takes cookies as if the server at url had sent them; false when none was accepted.
    bool set_cookies_from_url(const QList<QNetworkCookie>& cookies, const QUrl& url);
    // Every cookie held, in store order.
    QList<QNetworkCookie> all() const;
    void clear();

private:
    class Jar;
    mutable QMutex mutex_;
    std::unique_ptr<Jar> jar_;
};

// The cookie as a server would send it in Set-Cookie (name=value and attributes). A host-only
// cookie is written without a domain so that reading it back keeps it host-only.
QByteArray set_cookie_text(const QNetworkCookie& cookie);
// The cookie as the program log may show it: its name and attributes, never its value.
QString cookie_log_text(const QNetworkCookie& cookie);
