/*
 * Checks the shared cookie store and how the HTTP client keeps its cookies in the local settings.
 * The CookieStore tests use their own SharedCookieStore objects: browser-like matching by host and
 * path, a round trip through Set-Cookie text, log text without values, and two threads writing and
 * reading at once. CookieFile works on the client's single store, clearing it and the local
 * settings around each test, and checks that writeCookieToFile writes cookie_N entries plus
 * cookie_count and that clear_stored_cookies empties them.
 */
#include "backoffice/cookie_store.h"
#include "backoffice/http_client.h"
#include "data/local_settings.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

QList<QNetworkCookie> cookies_from(const QByteArray& set_cookie)
{
    // Parses one Set-Cookie header value into its cookies.
    return QNetworkCookie::parseCookies(set_cookie);
}

QStringList names(const QList<QNetworkCookie>& cookies)
{
    // Sorted, so comparisons do not depend on the order the store returns.
    QStringList out;
    for (const QNetworkCookie& c : cookies)
        out << QString::fromUtf8(c.name());
    out.sort();
    return out;
}

class CookieFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_env::clear_local_settings();
        store().clear();
    }
    // The singleton store is shared with every other test using TDM_HTTP, so it is emptied again
    // here.
    void TearDown() override { store().clear(); }
    static SharedCookieStore& store() { return TDM_HTTP::instance().cookie_store(); }
};

}  // namespace

TEST(CookieStore, MatchesLikeABrowserAndRoundTripsThroughSetCookieText)
{
    SharedCookieStore first;
    // With no domain attribute the cookies set from this URL are host-only for 127.0.0.1.
    const QUrl server("https://127.0.0.1:8443/login_ajax.php");
    ASSERT_TRUE(first.set_cookies_from_url(cookies_from("PHPSESSID=s3cr3t; path=/; HttpOnly"), server));
    ASSERT_TRUE(first.set_cookies_from_url(cookies_from("lang=ru; path=/front/; secure"), server));

    // path=/ matches every path and /front/ only paths below it; the secure cookie is returned
    // because the URL is https, and another host gets nothing.
    EXPECT_EQ(names(first.cookies_for_url(QUrl("https://127.0.0.1:8443/front/php_local/x.php"))),
              QStringList({"PHPSESSID", "lang"}));
    EXPECT_EQ(names(first.cookies_for_url(QUrl("https://127.0.0.1:8443/login.php"))), QStringList({"PHPSESSID"}));
    EXPECT_TRUE(first.cookies_for_url(QUrl("https://10.0.0.1/front/")).isEmpty()) << "other host";

    // What is stored in the settings reads back into the same cookies for the same server.
    SharedCookieStore second;
    for (const QNetworkCookie& c : first.all()) {
        const QByteArray text = set_cookie_text(c);
        // Written without a domain, the text reparsed against the same server gives host-only
        // cookies again.
        EXPECT_FALSE(text.contains("domain=")) << "host-only cookies stay host-only: " << text.toStdString();
        second.set_cookies_from_url(cookies_from(text), QUrl("https://127.0.0.1:8443"));
    }
    const QList<QNetworkCookie> back = second.cookies_for_url(QUrl("https://127.0.0.1:8443/front/a.php"));
    // Both cookies come back with value, path and flags intact.
    ASSERT_EQ(back.size(), 2);
    for (const QNetworkCookie& c : back) {
        if (c.name() == "PHPSESSID") {
            EXPECT_EQ(c.value(), "s3cr3t");
            EXPECT_TRUE(c.isHttpOnly());
        } else {
            EXPECT_EQ(c.path(), "/front/");
            EXPECT_TRUE(c.isSecure());
        }
    }
}

TEST(CookieStore, LogTextHasNameAndAttributesButNoValue)
{
    SharedCookieStore store;
    store.set_cookies_from_url(
        cookies_from("PHPSESSID=VALUE-NOT-FOR-LOGS; path=/; expires=Wed, 01-Jan-2048 10:00:00 GMT; secure; HttpOnly"),
        QUrl("https://127.0.0.1:8443/"));
    ASSERT_EQ(store.all().size(), 1);
    const QString text = cookie_log_text(store.all().at(0));
    // The value is left out of the log text, while the name and each attribute, including the
    // expiry year, stay in.
    EXPECT_FALSE(text.contains("VALUE-NOT-FOR-LOGS")) << text.toStdString();
    EXPECT_TRUE(text.startsWith("PHPSESSID")) << text.toStdString();
    for (const char* attribute : {"path=/", "2048", "secure", "HttpOnly"})
        EXPECT_TRUE(text.contains(attribute)) << attribute << " in " << text.toStdString();
}

// The window thread and the synchronisation thread take and read cookies at the same time.
TEST(CookieStore, TwoThreadsAtOnce)
{
    SharedCookieStore store;
    const QUrl url("http://127.0.0.1:8080/front/php_local/a.php");
    // 200 distinct names per thread, prefixed "a" or "b", so all 400 must survive and none may
    // collide.
    constexpr int per_thread = 200;
    std::atomic<int> misses{0};
    auto worker = [&](const QByteArray& prefix) {
        for (int i = 0; i < per_thread; ++i) {
            QNetworkCookie c(prefix + QByteArray::number(i), "v");
            c.setPath("/");
            store.set_cookies_from_url({c}, url);
            const QList<QNetworkCookie> seen = store.cookies_for_url(url);
            // A miss is a thread not seeing its own cookie right after setting it.
            if (std::none_of(seen.begin(), seen.end(), [&](const QNetworkCookie& s) { return s.name() == c.name(); }))
                ++misses;
            // The result is dropped; the call only adds concurrent reads of the whole store.
            store.all();
        }
    };
    std::unique_ptr<QThread> a(QThread::create(worker, QByteArray("a")));
    std::unique_ptr<QThread> b(QThread::create(worker, QByteArray("b")));
    a->start();
    b->start();
    // wait returns false after 60000 ms, which fails the test instead of hanging.
    ASSERT_TRUE(a->wait(60000));
    ASSERT_TRUE(b->wait(60000));
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(store.all().size(), 2 * per_thread);
}

// Three cookies set, then the server expires "old", so only the two live ones are written, in the
// order they were set.
TEST_F(CookieFile, WrittenInStoreOrderWithCount)
{
    const QUrl url("http://127.0.0.1:8080/login_ajax.php");
    store().set_cookies_from_url(cookies_from("PHPSESSID=abc; path=/; HttpOnly"), url);
    store().set_cookies_from_url(cookies_from("remember=42; path=/; expires=Wed, 01-Jan-2048 10:00:00 GMT"), url);
    store().set_cookies_from_url(cookies_from("old=1; path=/; expires=Wed, 01-Jan-2048 10:00:00 GMT"), url);
    // the server later expires one of them
    store().set_cookies_from_url(cookies_from("old=; path=/; expires=Thu, 01-Jan-1970 00:00:01 GMT"), url);

    TDM_HTTP::instance().writeCookieToFile();
    EXPECT_EQ(get_local_setting("cookie_count"), "2");
    EXPECT_TRUE(get_local_setting("cookie_0").startsWith("PHPSESSID=abc")) << get_local_setting("cookie_0").toStdString();
    EXPECT_TRUE(get_local_setting("cookie_0").contains("HttpOnly"));
    EXPECT_TRUE(get_local_setting("cookie_1").startsWith("remember=42"));
    EXPECT_TRUE(get_local_setting("cookie_1").contains("2048"));
    // Nothing is written past the count.
    EXPECT_EQ(get_local_setting("cookie_2"), "");
}

// With fewer cookies the count shrinks to 1 and later entries stay as they were;
// clear_stored_cookies empties every entry below the stored count and sets it to 0.
TEST_F(CookieFile, FewerCookiesLeaveOlderEntriesBehindTheCount)
{
    for (int i = 0; i < 3; ++i)
        set_local_setting("cookie_" + QString::number(i), "stale" + QString::number(i) + "=x");
    set_local_setting("cookie_count", "3");
    store().set_cookies_from_url(cookies_from("PHPSESSID=abc; path=/"), QUrl("http://127.0.0.1:8080/"));

    TDM_HTTP::instance().writeCookieToFile();
    EXPECT_EQ(get_local_setting("cookie_count"), "1");
    EXPECT_TRUE(get_local_setting("cookie_0").startsWith("PHPSESSID=abc"));
    EXPECT_EQ(get_local_setting("cookie_2"), "stale2=x") << "ignored, not erased";

    // at exit every entry below the count is emptied and the count becomes 0
    set_local_setting("cookie_count", "3");
    TDM_HTTP::instance().clear_stored_cookies();
    EXPECT_EQ(get_local_setting("cookie_count"), "0");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(get_local_setting("cookie_" + QString::number(i)), "") << i;
}
