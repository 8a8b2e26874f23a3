#pragma once

#include <functional>

// The bonus-point gift window of the clients and loyalty screens, as the sales window calls it:
// the order's client and scheme and the order id (0: a gift on its own); true when a gift was
// given. Installed by that window; without it the cashier is told gifts are not available here.
using gift_window_opener = std::function<bool(int client_id, int discount_id, int order_id)>;
void set_gift_window(gift_window_opener opener);
