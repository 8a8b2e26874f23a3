#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Small look-ups of the payment, read on the main connection. Every value is bound.

struct payment_type {
    int id = 0;
    QString name;
};
// The payment types of s_types_of_payment in the database's order; empty when none or on error.
QList<payment_type> read_payment_types();

// Where a discount scheme lets its clients pay from the deposit: an order paid at once (fast food,
// the cash desk) and a printed order of the hall. Both off when there is no such scheme.
struct deposit_scheme {
    bool in_fast_food = false;
    bool in_hall = false;
};
deposit_scheme read_deposit_scheme(int discount_id);

// The workplace's deposit type (its trading point's cumulativeTypePay) is this type.
bool is_deposit_pay_type(int type);
// What an earlier prepayment recorded for the order (its row of t_order_price_type), 0 when none.
double prepaid_sum(int order_id);
// The payment type stored with the order, 0 when none or no such order.
int get_payment_id(int order_id);

// The id immediately followed by the creation time ("122026-12-15 10:04:00"): the form in which
// the back office knows one order of this workplace. Empty when the order cannot be read.
QString order_link(int order_id, const QSqlDatabase& db);
