/*
 * Derives the back-office address in app_state from per-user settings, each later rule overriding
 * the earlier. First come the scheme and the cluster's domain, then the developers' server when
 * develop_url holds anything, then proxy_url when it is set.
 */
#include "backoffice/server_address.h"

#include "core/app_state.h"
#include "data/local_settings.h"

namespace {
// Back-office servers: the main one, the Russian regional one, and the developers' one.
constexpr auto main_host = "cloud.quorelpos.";
constexpr auto main_domain = "kz";
constexpr auto ru_domain = "ru";
constexpr auto develop_url = "http://dev.quorelpos.";
constexpr auto develop_domain = "kz:81";
}  // namespace

void resolve_server_address()
{
    // HTTPS unless NoUseHTTPS holds something other than "0"; an unset value counts as "0".
    app_state.use_https = get_local_setting(QStringLiteral("NoUseHTTPS"), QStringLiteral("0")) == QLatin1String("0");

    QString cluster = get_local_setting(QStringLiteral("cluster"));
    if (cluster.isEmpty()) {
        cluster = QStringLiteral("kz");
        set_local_setting(QStringLiteral("cluster"), cluster);
    }
    const QString scheme = app_state.use_https ? QStringLiteral("https://") : QStringLiteral("http://");
    app_state.server_url = scheme + QLatin1String(main_host);
    // Only "ru" picks the regional domain; any other cluster gets the main one.
    app_state.server_domain = QLatin1String(cluster == QLatin1String("ru") ? ru_domain : main_domain);

    if (!get_local_setting(QStringLiteral("develop_url")).isEmpty()) {
        app_state.server_url = QLatin1String(develop_url);
        app_state.server_domain = QLatin1String(develop_domain);
        app_state.use_https = false;
    }

    const QString proxy = get_local_setting(QStringLiteral("proxy_url"));
    if (!proxy.isEmpty()) {
        // The last three characters of proxy_url become the domain and the rest the address; HTTPS
        // is chosen whenever the text contains "https".
        app_state.server_url = proxy.left(qMax<qsizetype>(0, proxy.size() - 3));
        app_state.server_domain = proxy.right(3);
        app_state.use_https = proxy.contains(QLatin1String("https"));
    }
}
