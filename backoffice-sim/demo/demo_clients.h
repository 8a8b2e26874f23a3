#pragma once

#include "demo/demo_data.h"

#include <QList>
#include <QString>

// The demo cafe's regular clients, each with a card to scan or type and a discount scheme of its
// own kind: a percent with the workplace's service, a wholesale price type, a certificate, a
// per-item discount on drinks and a fixed sum. The cash client of new orders has no scheme.
namespace demo {

struct DemoClient {
    int id = 0;
    QString name;
    QString card;     // s_clients.shtrih
    QString scheme;   // what the card gives, for the README and tests
};
const QList<DemoClient>& demo_clients();

// s_clients, d_balance, s_discount with its links, the wholesale price type and its prices.
QList<Row> client_rows(int point_id);

}  // namespace demo
