#pragma once

#include "sales/order_model.h"

#include <QSqlDatabase>

#include <optional>

// Per-item percentages of a discount scheme (t_discount_items): a row for the item itself or for
// its group gives the service and discount percent of the order lines of that item.

// The scheme's percentages for the item (or its group); nullopt when the scheme has no row for
// either, or on a database error (logged).
std::optional<item_discount_percents> get_item_discount_percents(const QSqlDatabase& db, int item_id,
                                                                 int discount_id);

// The lookup recalc_order uses in per-item mode, reading db.
item_discount_lookup database_item_discounts(const QSqlDatabase& db);
