#pragma once

#include "sales/order_model.h"
#include "sales/order_store.h"

#include <QList>
#include <QMap>
#include <QString>

// Orders put aside in the fast-food window while the cashier serves the next client (one tab
// each). The window talks to this small interface only; the program keeps them in the
// deferred-order tables so that they survive a restart, tests and the screenshot tool may keep
// them in memory.
struct deferred_order_info {
    int id = 0;
    int idout = 0;             // visible number of the deferred order
    int employee_id = 0;
};

// A deferred order read back: whether it was there, and why reading it failed.
struct [[nodiscard]] deferred_read {
    bool found = false;
    QString error;
};

class DeferredOrderStore {
public:
    virtual ~DeferredOrderStore() = default;

    // Stores the order as deferred and returns its id; 0 (with the reason when it failed) when
    // nothing was stored. A new order
    // (header.id 0) is stored whole and only when it has lines; a stored one gets its header
    // rewritten and the lines not stored yet (temp_status 0) added.
    virtual order_write save(const order_header_struct& header, const order_table_type& lines) = 0;
    // Reads a deferred order back; its lines come marked as deferred (temp 1, temp_status 1).
    // Not found when unknown or unreadable (then with the reason).
    virtual deferred_read load(int id, order_header_struct& header, order_table_type& lines) const = 0;
    // Forgets the deferred order with its lines; false when that failed (the order stays).
    virtual bool remove(int id) = 0;
    // Inside the caller's transaction, takes the deferred order out because it is being saved as
    // a real order. False when it is gone already (saved or closed at another workstation) or
    // cannot be removed; the caller then rolls back and saves nothing.
    virtual bool take_in_transaction(int id) = 0;
    // Removes the stored rows one shown line of the deferred order stands for (a line read back
    // merges rows of the same item, price, note and unit) and nothing else; an error text, empty
    // when done.
    virtual QString delete_line_rows(int order_id, const order_table_struct& line) = 0;
    // Every deferred order, oldest first.
    virtual QList<deferred_order_info> orders() const = 0;
};

// The deferred-order tables (d_order_temp, t_order_temp) on the main connection, written through
// the order store: every deferred order of the database, whoever made it.
class DatabaseDeferredOrders final : public DeferredOrderStore {
public:
    order_write save(const order_header_struct& header, const order_table_type& lines) override;
    deferred_read load(int id, order_header_struct& header, order_table_type& lines) const override;
    bool remove(int id) override;
    bool take_in_transaction(int id) override;
    QString delete_line_rows(int order_id, const order_table_struct& line) override;
    QList<deferred_order_info> orders() const override;
};

// Keeps the deferred orders of this run in memory.
class MemoryDeferredOrders final : public DeferredOrderStore {
public:
    order_write save(const order_header_struct& header, const order_table_type& lines) override;
    deferred_read load(int id, order_header_struct& header, order_table_type& lines) const override;
    bool remove(int id) override;
    bool take_in_transaction(int id) override;
    QString delete_line_rows(int order_id, const order_table_struct& line) override;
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

// The deferred orders the sales windows of the program share: those of the database.
DeferredOrderStore& sales_deferred_orders();
