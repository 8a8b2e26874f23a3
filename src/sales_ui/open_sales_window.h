#pragma once

#include "sales/order_request.h"

#include <QString>

// How other screens open the sales window.
enum sales_open_mode {
    sales_mode_request = -1,   // a new order filled from a delivery request
    sales_mode_new = 0,        // a new order
    sales_mode_view = 2,       // an existing order, read-only (cash window)
    sales_mode_show = 3,       // an existing order to work on
    sales_mode_cash_edit = 5,  // an existing order, most editing hidden (cash window)
};

// Opens the sales window in the mode and waits until it closes; the order's id as it was left
// (0 for a new order that was not saved, or when the window did not open). Only one sales window
// exists at a time: a call while one is open returns 0 at once. close_interface tells the caller
// to leave its interface too (the window closed with "Выход" in the waiter's interfaces), unless
// the local setting dont_close_waiter_form is "1". object_id > 0 puts the order on that table.
int open_sales_window(int mode, bool& close_interface, int order_id = 0, const QString& request_note = {},
                      const request_items& items = {}, int request_id = 0, int client_id = 0, int object_id = 0);

// True while a sales window is open.
bool sales_window_open();
