#pragma once

// The workstation's back-office client pointed at a server and logged in as the demo account's
// first workplace, as the login window does it.
#include "backoffice/http_client.h"
#include "backoffice/server_address.h"
#include "backoffice/workplace_session.h"
#include "data/local_settings.h"
#include "support/backoffice_sim_fixture.h"

#include <QSqlDatabase>

// Points the back-office client at a server (and trusts the simulator's authority).
inline void point_at(const QString& base_url, const QString& ca_file = {})
{
    set_local_setting(QStringLiteral("proxy_url"), base_url);
    set_local_setting(QStringLiteral("ca_file"), ca_file);
    resolve_server_address();
}

inline void forget_session()
{
    TDM_HTTP::instance().cookie_store().clear();
    TDM_HTTP::instance().forget_login();
}

// A fresh session of "kassa.democafe" at the running simulator; remember and not_all as the login
// takes them. Empty text, or what the login answered.
inline QString log_in_to_demo(const BackofficeSim& sim, const QSqlDatabase& db, bool remember, bool not_all)
{
    forget_session();
    point_at(sim.base_url(), sim.ca_file());
    QString response;
    if (WorkplaceLogin(db).tryLogin(QStringLiteral("kassa.democafe"), QStringLiteral("demo123"), remember, response,
                                    not_all))
        return {};
    return response.isEmpty() ? QStringLiteral("the login failed without an answer") : response;
}
