#pragma once

#include "sales/order_model.h"

#include <QString>

// Taking money for an order, without any window: the order is saved (a new one) and paid, its
// certificates and the client's deposit are settled with the back office and the fiscal receipt
// is printed, all inside one transaction of the main connection that is committed only when every
// step succeeded. The caller's header and lines are never changed: the payment works on copies
// and hands back what was stored, so a failure leaves the window's order exactly as it was.

// One sale across its attempts. The back office applies a write-off once per key, so a retry of
// the same on-screen order sends the key of its first attempt again. Start a new one for each new
// order; keep it while the cashier retries.
struct sale_key {
    QString text;  // empty until the first attempt has an order to name it by
};

struct [[nodiscard]] payment_result {
    bool paid = false;
    order_header_struct header;  // with paid: as stored (id, closed 1, the payment fields)
    QString error;               // without paid: why, for the cashier (the transaction is rolled back)
    QString money_moved;         // without paid: what the back office already wrote off, and for whom
    double handed_over = 0;      // the amount handed over in this payment
    double change = 0;           // handed_over minus what was due, never below 0
    QString notice;              // with paid: what the cashier is told all the same (a receipt not printed)
};

// header: the order as the payment window returned it (payment fields set, total_sum the amount
// that was due). A new order (fast food, salon) is saved and paid in one transaction.
payment_result pay_new_order(const order_header_struct& header, const order_table_type& lines, sale_key& key);
// An order already stored (a waiter's printed order, the cash desk).
payment_result pay_saved_order(const order_header_struct& header, const order_table_type& lines, sale_key& key);
