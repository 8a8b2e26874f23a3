#pragma once

#include "sales/order_model.h"

#include <QString>

// Reads a stored order back into the order model: a saved order (d_order, t_order) or, with the
// kind "temp", a deferred one (d_order_temp, t_order_temp). Reads on the main connection.

// Names and texts of the header row that the sales window shows but the order model does not keep.
struct order_header_texts {
    int id_out = 0;          // the order's number within its shift
    QString created;         // creation time as the program formats it
    QString client_name;
    QString table_name;      // "Нет" without a table
    QString employee_name;
    QString payment_name;
};

// Fills the header from the order's row and its references (a reference whose row is gone reads
// as 0) and empties its payments. False when there is no such order or it cannot be read (the
// reason is shown). texts, when given, receives the names for the window's captions.
bool load_order_header(int order_id, order_header_struct& header, const QString& kind,
                       order_header_texts* texts = nullptr);

// The order's top-level lines, rows of the same item, price, note, unit and composition merged
// into one line in the order they were first added; then the lines to keep, appended as unsaved
// (status 0). Lines of a saved order come with status 1, temp 0, temp_status -1; lines of a
// deferred order with status 0, temp 1, temp_status 1. False when the lines cannot be read (shown).
bool load_order_lines(int order_id, const order_table_type& keep, const QString& kind, order_table_type& out);
