/*
 * Tests how resolve_server_address turns the local settings cluster, NoUseHTTPS, develop_url and
 * proxy_url into app_state.server_url, server_domain and use_https. The fixture wipes the local
 * settings before each test, and the table test wipes them again before each row so no row
 * inherits another's settings.
 */
#include "backoffice/server_address.h"
#include "core/app_state.h"
#include "data/local_settings.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

class ServerAddress : public ::testing::Test {
protected:
    void SetUp() override { test_env::clear_local_settings(); }
};

TEST_F(ServerAddress, RegionAndSchemeFromSettings)
{
    struct Case {
        QString cluster, no_https;
        QString url, domain;
        bool https;
    };
    // An empty or unknown cluster falls back to the kz domain. Only NoUseHTTPS set to 1 switches
    // the scheme to plain http; "0" keeps https.
    const Case cases[] = {
        {"", "", "https://cloud.quorelpos.", "kz", true},
        {"ru", "0", "https://cloud.quorelpos.", "ru", true},
        {"kz", "1", "http://cloud.quorelpos.", "kz", false},
        {"xx", "1", "http://cloud.quorelpos.", "kz", false},
    };
    for (const Case& c : cases) {
        test_env::clear_local_settings();
        if (!c.cluster.isEmpty())
            set_local_setting("cluster", c.cluster);
        if (!c.no_https.isEmpty())
            set_local_setting("NoUseHTTPS", c.no_https);
        resolve_server_address();
        EXPECT_EQ(app_state.server_url, c.url) << c.cluster.toStdString();
        EXPECT_EQ(app_state.server_domain, c.domain);
        EXPECT_EQ(app_state.use_https, c.https);
    }
}

// The kz fallback is also written back into the settings, not only into app_state.
TEST_F(ServerAddress, EmptyClusterIsSavedAsKz)
{
    resolve_server_address();
    EXPECT_EQ(get_local_setting("cluster"), "kz");
}

// The developer server turns off HTTPS and uses the domain kz:81.
TEST_F(ServerAddress, DevelopServerIsPlainHttp)
{
    set_local_setting("develop_url", "1");
    resolve_server_address();
    EXPECT_FALSE(app_state.use_https);
    EXPECT_TRUE(app_state.server_url.startsWith("http://"));
    EXPECT_EQ(app_state.server_domain, "kz:81");
}

TEST_F(ServerAddress, ProxySplitsIntoUrlAndLastThreeCharacters)
{
    for (const QString& proxy : {QStringLiteral("https://127.0.0.1:8443"), QStringLiteral("http://proxy.local:8080")}) {
        set_local_setting("develop_url", "1");  // the proxy wins over the developer server
        set_local_setting("proxy_url", proxy);
        resolve_server_address();
        EXPECT_EQ(app_state.server_domain, proxy.right(3));
        EXPECT_EQ(app_state.server_url + app_state.server_domain, proxy);
        EXPECT_EQ(app_state.use_https, proxy.contains("https"));
    }
}
