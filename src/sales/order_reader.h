#pragma once

#include "sales/order_model.h"
#include "sales/order_tables.h"

#include <QString>

// Reads a stored order back into the order model: a saved order (d_order, t_order) or a deferred
// one (d_order_temp, t_order_temp). Reads on the main connection. Nothing is shown: a failure comes
// back as the text for the cashier (also written to the program log).

// Names and texts of the header row that the sales window shows but the order model does not keep.
struct order_header_texts {
    int id_out = 0;          // the order's number within its shift
    QString created;         // creation time as the program formats it
    QString client_name;
    QString table_name;      // "Нет" without a table
    QString employee_name;
    QString payment_name;
};

// What reading a header gave: found false when there is no such order or it cannot be read; error
// the text for the cashier, also set with found true when the receipt note could not be read.
struct [[nodiscard]] order_header_read {
    bool found = false;
    QString error;
};

// Fills the header from the order's row and its references (a reference whose row is gone reads
// as 0) and empties its payments. texts, when given, receives the names for the window's captions.
order_header_read load_order_header(int order_id, order_header_struct& header, OrderTables tables,
                                    order_header_texts* texts = nullptr);

// The order's top-level lines, rows of the same item, price, note, unit and composition merged
// into one line in the order they were first added; then the lines to keep, appended as unsaved
// (status 0). Lines of a saved order come with status 1, temp 0, temp_status -1; lines of a
// deferred order with status 0, temp 1, temp_status 1. Empty text, else why the lines cannot be read.
[[nodiscard]] QString load_order_lines(int order_id, const order_table_type& keep, OrderTables tables,
                                       order_table_type& out);
