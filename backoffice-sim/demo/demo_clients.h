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
    int discount_id = 0;  // its s_discount scheme
};
const QList<DemoClient>& demo_clients();

// s_clients, d_balance, s_discount with its links, the wholesale price type and its prices.
QList<Row> client_rows(int point_id);

// The deposit payment type of the demo point (its cumulativeTypePay).
inline constexpr int deposit_pay_type = 3;
// s_types_of_payment: cash (the point's cashid), card (its slipid), deposit, a QR payment.
QList<Row> payment_type_rows();

// Gift certificate instances the back office knows (its own table, not the workstation's).
struct DemoCertificate {
    int id = 0;
    int certificate_id = 0;  // s_certificates.id
    QString barcode;
    QString state;           // new: for sale; sold: to be accepted with the certificate scheme
};
const QList<DemoCertificate>& demo_certificates();

}  // namespace demo
