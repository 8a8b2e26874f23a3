#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Gift certificates are confirmed by the back office before one is sold or accepted: the cashier
// scans the certificate's barcode and the back office names the certificate instance behind it.
// This is the request and the entry the sales window calls; the window that asks for the barcode
// is installed by the window layer (sales_ui/certificate_check_window.h).

// What the back office said about one barcode.
struct certificate_check_reply {
    enum class Status {
        no_connection,  // the back office cannot be reached: nothing was asked
        accepted,       // instance_id is the certificate instance
        refused,        // message says why (the back office's own text)
        no_instance,    // accepted, but the instance id it gave is no number
    };
    Status status = Status::no_connection;
    int instance_id = 0;
    QString message;  // what to show the cashier; empty when accepted
};

// kind "sale" (a certificate item is being sold) or "use" (a certificate scheme is accepted);
// certificate_id is the certificate type (s_certificates.id). Checks the connection to the back
// office first, then posts the barcode. Waits for the reply in a local event loop.
certificate_check_reply post_certificate_check(const QString& kind, const QString& barcode, int certificate_id);

// The certificate type (s_certificates.id) an item is sold as; 0 for an ordinary item or on a
// database error (logged).
int certificate_of_item(const QSqlDatabase& db, int item_id);

// The certificate check window: true with the confirmed instance id, false when cancelled.
using certificate_checker = std::function<bool(const QString& kind, int certificate_id, int& instance_id)>;
// Installs the window (or a script in tests); an empty one leaves certificates unconfirmable.
void set_certificate_checker(certificate_checker checker);
bool check_certificate(const QString& kind, int certificate_id, int& instance_id);
