#pragma once

#include <QString>

// Which pair of tables holds an order: the saved orders (d_order, t_order) or the orders the
// fast-food window puts aside (d_order_temp, t_order_temp). Ids of the two pairs overlap, so
// every read and write of an order says which pair it means.
enum class OrderTables { saved, deferred };

inline QString header_table(OrderTables tables)
{
    return tables == OrderTables::deferred ? QStringLiteral("d_order_temp") : QStringLiteral("d_order");
}

inline QString line_table(OrderTables tables)
{
    return tables == OrderTables::deferred ? QStringLiteral("t_order_temp") : QStringLiteral("t_order");
}
