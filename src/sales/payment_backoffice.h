#pragma once

#include "sales/order_model.h"

#include <QString>

// The back office's part of a payment: gift certificates sold with the order or used to pay it,
// and the client's deposit. Split in two so that a payment runs every local check (plan_...)
// before any money moves at the back office (send_settlement). Each request names the sale by its
// key rather than by the order's own id, so that the back office applies it once however often
// the cashier retries. Runs on the main connection inside the payment's transaction and writes
// nothing there; returns its reasons instead of showing them.

// What the back office is to do for one payment.
struct settlement_plan {
    int order_id = 0;
    int client_id = 0;
    QString client_name;         // s_clients, read when money of the client moves
    QString sold_certificates;   // "12;15;": the certificates the order sells, empty when none
    int used_certificate = 0;    // the certificate that pays the order, 0 when none
    double deposit = 0;          // to write off the client's deposit, 0 when nothing
    bool sends_anything() const { return !sold_certificates.isEmpty() || used_certificate > 0 || deposit > 0; }
};

// What the back office confirmed; with error, how far it got.
struct settlement_sent {
    QString error;               // empty when everything was confirmed
    bool certificates_sold = false;
    bool certificate_used = false;
    double deposit_written_off = 0;
    bool moved_money() const { return certificates_sold || certificate_used || deposit_written_off > 0; }
};

// Local checks of the certificates: which are sold (lines' certificate_id), which one pays.
// Empty text, else why.
QString plan_certificates(const order_header_struct& header, const order_table_type& lines, settlement_plan& plan);
// Local checks of the deposit, after the payment is written in the transaction: the stored
// payment type, the deposit rows (a single deposit type: total_sum; a mixed payment: its rows of
// the deposit type) and whether the discount scheme lets this client pay from the deposit.
QString plan_deposit(const order_header_struct& header, settlement_plan& plan);
// The back office knows this workplace's session (logging in again with the credentials of this
// run when it has lapsed) when the plan sends anything. Writes nothing to the database. Empty
// text, else why in the cashier's words.
QString check_backoffice_login(const settlement_plan& plan);
// Sends what the plan holds: certificates sold, the certificate used, the deposit write-off.
// Stops at the first refusal.
settlement_sent send_settlement(const settlement_plan& plan, const QString& sale_key);
// For the cashier: what the back office already did for a payment that then failed; empty when
// it did nothing.
QString money_moved_text(const settlement_plan& plan, const settlement_sent& sent);

// The two steps as the cash desk calls them on their own: plan, login, send. Empty text on
// success, else why.
QString update_t_certificates(const order_header_struct& header, const order_table_type& lines, int order_id,
                              const QString& sale_key);
QString update_d_balance(const order_header_struct& header, const QString& sale_key);

// The back office knows this session; a lapsed one is renewed by the login call alone, which
// writes nothing locally (safe inside a transaction).
bool backoffice_session_ready();
