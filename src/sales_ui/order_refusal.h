#pragma once

#include "sales/order_model.h"

// Refusing saved lines: a dish already sent to the kitchen is never deleted. The refused quantity
// is written as a line of negative quantity that points at the row it takes back (coocked = -row
// id, see sales/refusal_rows.h), the header totals are rewritten, and the kitchen gets a refusal
// ticket.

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
