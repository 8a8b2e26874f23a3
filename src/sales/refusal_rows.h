#pragma once

#include "sales/order_model.h"
#include "sales/order_store.h"

#include <QList>
#include <QString>

// Refusals as they are stored: a dish already sent to the kitchen is never deleted. The refused
// quantity is written as a line of negative quantity that points at the row it takes back
// (coocked = -row id), with the header's new totals. The sales window asks and shows
// (sales_ui/order_refusal.h).

// Quantities are typed with up to three decimals (weighed goods); anything smaller is noise of
// the floating-point sums.
constexpr double quantity_noise = 1e-9;

// One saved t_order row behind a line of the window and how much of it is still there (its
// quantity less the refusals that point at it). Also the share of a refusal taken from a row.
struct refusable_row {
    int row_id = 0;
    double left = 0;
};

// The saved rows a line of the window stands for. The window shows rows of the same item, price,
// note and unit as one line; a combo line is its own row.
struct refusable_rows {
    QList<refusable_row> rows;  // rows with something left, oldest first
    double total = 0;           // what the stored rows of the line add up to
    QString error;              // why they could not be read (logged); empty when read
};

// Reads the saved rows behind the line of the order.
refusable_rows read_refusable_rows(int order_id, const order_table_struct& line);

// Takes q from the rows, newest first (the last dish ordered is the one least likely to be cooked
// already), so that no row is taken back below zero. Empty when q is more than the rows have left.
QList<refusable_row> split_refusal(const QList<refusable_row>& rows, double q);

struct refusal_line_set {
    order_table_type lines;
    QString error;  // why the components could not be read (logged); empty when read
};

// The lines one refusal writes: one per share, count = -share, coocked = -row id, a combo line
// with its stored components at -share each.
refusal_line_set refusal_lines(const order_table_struct& line, const QList<refusable_row>& shares);

// Writes the refusal lines and the header with its new totals in one transaction; the order's
// id, or 0 and the reason (the transaction already rolled back).
order_write write_refusal(const order_header_struct& stored_header, const order_table_type& refusal);
