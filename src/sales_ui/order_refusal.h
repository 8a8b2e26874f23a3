#pragma once

#include "sales/order_model.h"

#include <QList>

#include <optional>

// Refusing saved lines: a dish already sent to the kitchen is never deleted. The refused quantity
// is written as a line of negative quantity that points at the row it takes back (coocked = -row
// id), the header totals are rewritten, and the kitchen gets a refusal ticket.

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
};

// Reads the saved rows behind the line of the order; none when they cannot be read (shown).
std::optional<refusable_rows> read_refusable_rows(int order_id, const order_table_struct& line);

// Takes q from the rows, newest first (the last dish ordered is the one least likely to be cooked
// already), so that no row is taken back below zero. Empty when q is more than the rows have left.
QList<refusable_row> split_refusal(const QList<refusable_row>& rows, double q);

// The lines one refusal writes: one per share, count = -share, coocked = -row id, a combo line
// with its stored components at -share each. None when the components cannot be read (shown).
std::optional<order_table_type> refusal_lines(const order_table_struct& line, const QList<refusable_row>& shares);

struct refusal_outcome {
    bool written = false;
    int order_id = 0;
    double quantity = 0;
};

// Refuses (part of) the saved line at index of the window's order: asks, checks the quantity
// against what the stored rows still have, writes the refusal lines and the new totals in one
// transaction, asks for the refusal ticket and journals the refusal. On success the line's count
// is reduced and header and lines are recalculated; unsaved lines take no part in the stored
// totals.
refusal_outcome refuse(order_header_struct& header, order_table_type& lines, int index);
