#pragma once

#include "sales/order_model.h"
#include "sales/order_store.h"

#include <QString>

// Splitting part of an open order into a new order, without any window: the split window keeps a
// split_state, moves quantities between its two sides in memory and saves it in one transaction.
// Every function returns the text for the cashier on refusal, empty on success.

struct split_state {
    order_header_struct left_header;   // the order as loaded
    order_table_type left;             // its lines (merged as the sales window shows them)
    order_header_struct right_header;  // the new order
    order_table_type right;
    order_recalc_options options;      // per-item percentages and rounding of stored orders
};

// Why a stored order may not lose dishes (split or moved out): a prepaid order that is not yet
// printed keeps what the prepayment was taken for. Empty when it may.
QString prepaid_refusal(const order_header_struct& header);

// Appends new lines to a stored order with the header's new totals, then divides a fixed-sum
// discount over old and new lines together (the store's update divides it over the old lines
// only, before the new ones exist). The order's id, or 0 and why; the caller rolls back.
order_write append_order_lines(const order_header_struct& header, const order_table_type& lines);

// Loads the order into both sides. The new order copies the header's percentages, client and
// guests but neither the table, nor a fixed-sum or certificate discount (the old order keeps
// it, so giving it to both would count it twice), nor the payment fields.
QString load_split(int order_id, split_state& state);

// Moves quantity of the left line at left_index to the right side.
QString split_take(split_state& state, int left_index, double quantity);
// Gives the right line at right_index back to its left line.
QString split_give_back(split_state& state, int right_index);
// The new order goes on this table; a service percent of 0 or more replaces the new order's.
void split_set_table(split_state& state, int object_id, int service_percent);

// Appends the negative lines to the old order and stores the new one, both checked by check_sum,
// in one transaction. The new order's id, or 0 and why (nothing stored, the state unchanged).
order_write save_split(split_state& state);
