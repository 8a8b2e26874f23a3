#pragma once

#include "sales/order_model.h"

#include <QString>

// The payment window "ОПЛАТА" (TFM_PAY_FORM). mode "pay" takes a payment; any other text offers
// the prepayment only. On true the header carries the payment: payment_id, payTypes,
// sum_from_client, and total_sum is the amount that was due. False when cancelled.
bool pay_window(order_header_struct& header, const QString& mode);

// The mixed-payment window "Смешанная оплата счета" (TFM_DIVIDE_PAY) for the amount due. On true
// total holds the amount handed over and split one row per payment type that was given money (a
// type left at 0 has no row), the change booked on the type entered last as its negative cash_pay.
bool divide_pay_window(double& total, arr_pay_type& split, double due, int client_id, int discount_id);
