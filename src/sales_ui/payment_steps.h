#pragma once

#include "sales/order_payment.h"

// What every window that takes a payment does around it: the same texts on the customer display,
// in the message box and on the paid-bill copy wherever the order is paid.

// The customer display after a payment: what was handed over and the change the payment window
// showed.
void show_payment_on_display(const payment_result& paid);
// Why the payment failed, then what the back office had already written off.
void show_failed_payment(const payment_result& paid);
// The paid-bill copy where the workplace prints one; a failure is logged and shown, the payment
// stays.
void print_paid_copy(int order_id);
// A document printed after the money was taken: logged and shown, the payment stays.
void report_print_failure(const QString& error, const QString& log_text, const QString& shown_text);
