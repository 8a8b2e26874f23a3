#pragma once

#include "sales/menu.h"

// The levels of the menu the sales window shows, kept in memory. Waiters and the cash desk open
// the window for every order they look at; reading a large catalogue each time would keep them
// waiting. A kept level holds the rows as read_menu_rows gives them and serves while the goods,
// menus and certificates are unchanged (reference_data.h); what holds at the moment (prices by
// time of day, the stop list, stock) is put on afresh every time. When the synchronisation
// announces new rows of those tables, the kept levels are read again on its thread, before its
// run ends. A server database (MySQL) is shared with other workstations whose synchronisation
// this program does not hear of: its levels are always read.

// The same rows as menu_sql(ctx, rows, parent_id). False (rows empty, logged) on a database error.
bool menu_level(const menu_context& ctx, menu_store_type& rows, int parent_id);
