#pragma once

#include "core/interface_code.h"

#include <QString>

// Paying from a client's deposit, as the payment windows offer it: may this client pay from the
// deposit at all (the scheme), is the back office reachable, and how much does the deposit hold.
// Sends nothing that moves money.
struct deposit_offer {
    bool usable = false;  // balance holds the deposit (> 0)
    double balance = 0;
    QString error;        // why not, in the cashier's words; the window falls back to its first type
};
// mixed_window: the mixed-payment window's shorter text for an empty deposit.
deposit_offer offer_deposit(int client_id, int discount_id, InterfaceCode code, bool mixed_window);
