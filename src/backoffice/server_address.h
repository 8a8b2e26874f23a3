#pragma once

// Sets app_state.server_url, server_domain and use_https from the per-user settings
// (NoUseHTTPS, cluster, develop_url, proxy_url). Writes cluster = "kz" when it is empty.
void resolve_server_address();
