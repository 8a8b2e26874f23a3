#pragma once

#include "sales/order_model.h"

#include <QList>
#include <QMap>
#include <QString>

// Orders put aside in the fast-food window while the cashier serves the next client (one tab
// each). The window talks to this small interface only, so the storage can move from memory to
// the deferred-order tables without touching the window.
struct deferred_order_info {
    int id = 0;
    int idout = 0;             // visible number of the deferred order
    int employee_id = 0;
};

class DeferredOrderStore {
public:
    virtual ~DeferredOrderStore() = default;

    // Stores the order as deferred (a new one when header.id is 0, else replaces the stored one)
    // and returns its id; 0 when nothing was stored.
    virtual int save(const order_header_struct& header, const order_table_type& lines) = 0;
    // Reads a deferred order back; its lines come marked as deferred (temp 1). False when unknown.
    virtual bool load(int id, order_header_struct& header, order_table_type& lines) const = 0;
    virtual void remove(int id) = 0;
    // Removes every stored line of the item from the deferred order; an error text, empty when done.
    virtual QString delete_item_rows(int order_id, int item_id) = 0;
    // Every deferred order, oldest first.
    virtual QList<deferred_order_info> orders() const = 0;
};

// Keeps the deferred orders of this run in memory.
class MemoryDeferredOrders final : public DeferredOrderStore {
public:
    int save(const order_header_struct& header, const order_table_type& lines) override;
    bool load(int id, order_header_struct& header, order_table_type& lines) const override;
    void remove(int id) override;
    QString delete_item_rows(int order_id, int item_id) override;
    QList<deferred_order_info> orders() const override;

private:
    struct stored {
        int idout = 0;
        order_header_struct header;
        order_table_type lines;
    };
    QMap<int, stored> orders_;
    int last_id_ = 0;
};

// Deferred orders of this run, shared by every sales window opened while the program runs.
DeferredOrderStore& sales_deferred_orders();
