#pragma once

#include "sales/client_scheme.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// Finding the client of an order and the discount scheme that applies to it at this trading
// point, in the local reference tables. The client window replaces the choice through
// set_client_selector; until it is there, the sales window binds clients by id (the cash client
// of a new order) and by card code.

struct client_found {
    bool found = false;
    client_struct client;
    discount_struct discount;
    QString error;  // why nothing was found, for the cashier; empty when found
};

// The client with that id (client_id > 0) or that card code, not deleted and no group, with its
// price type (the first one linked to it) and its scheme: the first scheme of the trading point
// idap for the client, everybody (-1) or the client's group. A certificate scheme carries its
// certificate's nominal. Cumulative schemes are left to the client window, which knows the
// client's sums.
client_found find_client(const QSqlDatabase& db, int client_id, const QString& code, int idap);

// The client's bonus points (sum over d_balance); none on a database error (error set).
std::optional<double> client_points(const QSqlDatabase& db, int client_id, QString* error);

// The client choice of the sales window: fills client and discount and answers true when a client
// was chosen. Called with a client id (> 0), with a card code, or with neither (the client list).
using client_selector =
    std::function<bool(client_struct& client, discount_struct& discount, const QString& code, int client_id)>;
// Installs the client window's choice; an empty one restores the lookup in the local tables.
void set_client_selector(client_selector selector);
bool select_client_for_order(client_struct& client, discount_struct& discount, const QString& code, int client_id);
