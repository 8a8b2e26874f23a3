#pragma once

#include "print/report.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A saved order as the registrars print it: the bill's header and lines, how it was paid, and the
// text renderings both device kinds share.

// How the order was paid, as the receipt registers it.
enum class PaymentClass {
    other = -1,  // neither cash nor card: a non-fiscal slip
    cash = 0,
    card = 1,
    mixed = 2,   // several payment types
};

struct fiscal_payment_row {
    int type_id = 0;
    QString name;
    double sum = 0;  // net: what was handed over less the change booked on this row
    int isgroup = -1;  // 0 the point's cash type, 1 its card type, else another type
};

struct fiscal_receipt {
    int order_id = 0;
    QVariantMap header;     // the bill header query's row
    report::Dataset lines;  // the bill lines query's rows
    PaymentClass payment = PaymentClass::cash;
    QList<fiscal_payment_row> payments;  // mixed only
    int cash_id = 0;  // the trading point's cash and card payment types
    int slip_id = 0;

    double number(const char* field) const;
    QString text(const char* field) const;
    // Mixed: the net total of the rows paid with neither the point's cash nor its card type.
    double other_sum() const;
    // Mixed: the net total of the rows of one kind (0 cash, 1 card); rows of one kind add up.
    double kind_sum(int isgroup) const;
};

// Reads the order on the caller's connection (inside the payment's transaction the order is not
// committed yet). Empty text, else why it cannot be printed.
QString read_fiscal_receipt(const QSqlDatabase& con, int order_id, fiscal_receipt& receipt);

// An amount as the drivers take it: whole currency units of its absolute value, halves to even.
double device_amount(double stored);

namespace fiscal_text {

constexpr int line_width = 32;
// The dot strings of the two drivers' price lines.
constexpr int shtrih_dots = 27;
constexpr int atol_dots = 12;

// A text cut into pieces of at most a line.
QStringList pieces(const QString& text);
// left and right joined by dots that fill the line, at most max_dots of them.
QString dotted(const QString& left, const QString& right, int max_dots);
// Per line: "n) name" in pieces, then "count x price" dotted to the line's sum.
QStringList item_lines(const report::Dataset& lines, int max_dots);
// The service and discount lines of a fiscal receipt, where the order has them.
QStringList service_discount_lines(const fiscal_receipt& r, int max_dots);
// The head of a non-fiscal slip, down to the item lines.
QStringList slip_head();
// The totals of a non-fiscal slip after its item lines, without the final "ИТОГ" line.
QStringList slip_totals(const fiscal_receipt& r);
// The three lines that open every fiscal receipt.
QStringList receipt_head(const fiscal_receipt& r);

}  // namespace fiscal_text
