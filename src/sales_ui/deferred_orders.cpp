/*
 * Keeps deferred orders in a QMap keyed by id, with ids taken from a counter that only grows
 * during the run, so a removed id is never handed out again. save either adds a new order or
 * replaces a stored one, and in both cases marks every line deferred. orders() walks the map in
 * key order, so ids come out ascending.
 */
#include "sales_ui/deferred_orders.h"

int MemoryDeferredOrders::save(const order_header_struct& header, const order_table_type& lines)
{
    // A header id of 0 or one not in the map counts as a new order.
    const bool known = header.id != 0 && orders_.contains(header.id);
    // A new order with no lines is not stored and gets 0.
    if (!known && lines.isEmpty())
        return 0;
    const int id = known ? header.id : ++last_id_;
    stored& s = orders_[id];
    // The visible number is set only when the order is first stored; a replacement keeps it.
    if (!known)
        s.idout = id;
    s.header = header;
    s.header.id = id;
    s.lines = lines;
    // What comes back from the deferred store is deferred, not yet saved to the kitchen.
    for (order_table_struct& line : s.lines) {
        line.status = 0;
        line.temp = 1;
        line.temp_status = 1;
    }
    return id;
}

bool MemoryDeferredOrders::load(int id, order_header_struct& header, order_table_type& lines) const
{
    const auto it = orders_.constFind(id);
    if (it == orders_.constEnd())
        return false;
    header = it->header;
    lines = it->lines;
    return true;
}

void MemoryDeferredOrders::remove(int id) { orders_.remove(id); }

QString MemoryDeferredOrders::delete_item_rows(int order_id, int item_id)
{
    const auto it = orders_.find(order_id);
    if (it != orders_.end())
        it->lines.removeIf([item_id](const order_table_struct& line) { return line.item_id == item_id; });
    return {};
}

QList<deferred_order_info> MemoryDeferredOrders::orders() const
{
    QList<deferred_order_info> list;
    for (auto it = orders_.constBegin(); it != orders_.constEnd(); ++it)
        list.append({it.key(), it->idout, it->header.employee_id});
    return list;
}

DeferredOrderStore& sales_deferred_orders()
{
    // A function-local static gives a single store per program run, created on first use.
    static MemoryDeferredOrders store;
    return store;
}
