#pragma once

#include "sales/order_model.h"
#include "sales/order_tables.h"

#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// Printed documents the order store and the sales window ask for. The print service installs its
// implementation; until then nothing is printed and nothing is reported. Each call answers an
// empty text when the document was printed (or there was nothing to print), else the reason.
class OrderDocuments {
public:
    virtual ~OrderDocuments() = default;
    // Kitchen tickets: "sub" for the order's new lines, any other kind for its refused lines.
    virtual QString print_sub_ord(int order_id, const QSqlDatabase& db, const QString& kind);
    // The pre-bill of the order.
    virtual QString print_order(int order_id, const QSqlDatabase& db);
    // The receipt of a prepayment.
    virtual QString printPrepay(int order_id, const QSqlDatabase& db);
    // The copy of the paid bill.
    virtual QString print_ord_pay(int order_id, const QSqlDatabase& db);
};
// nullptr restores the default that prints nothing. Not owned.
void set_order_documents(OrderDocuments* documents);
OrderDocuments& order_documents();

// Collaborators of the order store that live in other windows. Tests and the program install
// them; every member has a default.
struct OrderStoreHooks {
    // Moves the delivery request of an order to a status (2 printed); empty text on success. The
    // default does nothing: without the delivery module no order has a request.
    std::function<QString(int order_id, int status)> set_request_status;
    // Reads an order's header and lines for a prepayment; false when it cannot be read. The
    // default reads the header with read_order_header and no lines.
    std::function<bool(int order_id, order_header_struct& header, order_table_type& lines)> load_order;
    // The payment window in its prepayment mode: sets header.sum_from_client; false when
    // cancelled. The default has no window and cancels.
    std::function<bool(order_header_struct& header, const order_table_type& lines)> ask_prepayment;
    // Options of the recalculation of stored lines; the default is stored_order_recalc_options().
    std::function<order_recalc_options()> recalc_options;
};
// Installs hooks; members left empty take their defaults.
void set_order_store_hooks(const OrderStoreHooks& hooks);

// round_sale from the local settings and the per-item percentages of t_discount_items (through
// the item's group) read on the main connection.
order_recalc_options stored_order_recalc_options();

// Rows of an in-memory table (the packing window's item list): field name -> value.
using memory_table = QList<QVariantMap>;

// What a write of the order store gave: the order's id, or 0 and the reason to show the cashier.
// A failed write has already rolled the caller's transaction back, so the reason may be shown at
// once. The reason is empty only where the transaction layer told the cashier itself (a COMMIT
// that failed).
struct [[nodiscard]] order_write {
    int id = 0;
    QString error;
};

// The prepayment of an order: whether it was recorded, and what to tell the cashier (why it was
// refused, or with recorded true that its receipt was not printed).
struct [[nodiscard]] prepayment_result {
    bool recorded = false;
    QString error;
};

// Marking an order printed: whether the mark was written, and what to tell the cashier (why not,
// or with marked true that the delivery request kept its status).
struct [[nodiscard]] printed_mark {
    bool marked = false;
    QString error;
};

// The one place that writes orders into the local database: headers (d_order), lines and combo
// components (t_order), and the same for deferred orders (d_order_temp, t_order_temp), payments,
// printed marks, stock remains and messages for the manager. Works on the main connection except
// where a connection is passed. Callers open the transaction (begin_transaction); the operations
// roll it back when they fail and return why; the window tells the cashier. Nothing here shows
// anything, so it may run on any thread. Every value reaches SQL as a bound parameter.
class TDM_WORK_BASE {
public:
    static TDM_WORK_BASE& instance();

    // Writes a new order: header, lines, components, journal; the number (idout) is the shift's
    // next one, taken inside the transaction.
    order_write save_to_base(const order_header_struct& header, const order_table_type& lines,
                             OrderTables tables = OrderTables::saved);
    // Rewrites the stored lines' sums for the header's discount and service, updates the header
    // and, with save_lines 1, adds the given (new) lines. The id is the header's.
    order_write update_to_base(const order_header_struct& header, const order_table_type& lines, OrderTables tables,
                               int save_lines);
    // Inserts lines (and their combo components) of an order. Empty text on success, else the
    // database's error; the caller rolls back.
    [[nodiscard]] QString save_to_base_table(const order_table_type& lines, int order_id, OrderTables tables);
    [[nodiscard]] QString save_to_base_table_combo(const complex_array_type& components, int line_row_id,
                                                   OrderTables tables, int order_id);
    // Recalculates the stored lines of the order with its header's discount and service and
    // writes their sums back. Empty text when every line was written, else the first failure
    // (every failure is logged); the caller rolls back.
    [[nodiscard]] QString reSum_table(const order_header_struct& header, OrderTables tables);

    // closed 1: the order is paid (payment type, paying employee, close time, tendered sum; with
    // payment_id 0 the mixed payment's rows). Any other value (2: prepayment) writes the tendered
    // sum only. Empty text on success, else why (rolled back).
    [[nodiscard]] QString pay_order(const order_header_struct& header, int closed);
    // Prepayment of the order the query is positioned on (fields order_id, printed, closed,
    // sumfromclient): asks the amount, records it in its own transaction, prints the receipt.
    prepayment_result prePayOrder(const QSqlQuery& order);
    // Marks the order printed on the given connection (the print thread passes its own) and moves
    // its delivery request to "printed". The caller's transaction is left to the caller.
    printed_mark set_printed_order(int order_id, const QSqlDatabase& db);
    printed_mark set_printed_order(int order_id);
    // Header total and lines' total agree within 1: empty text, else the text for the cashier.
    // A deferred order is checked in its own tables.
    [[nodiscard]] QString check_sum(int order_id, OrderTables tables = OrderTables::saved);
    // Ends the caller's transaction: commits when the sums agree (the id is order_id), else rolls
    // back and returns the mismatch, so no message waits on the screen while the database is locked.
    order_write commit_if_sums_agree(int order_id, OrderTables tables = OrderTables::saved);
    // The current shift has unpaid orders.
    bool check_open_order();
    // Lowers the local stock remains of the warehouse by the lines' quantities (items whose
    // remain is 0 or below are left alone). Empty text, else the database's error.
    [[nodiscard]] QString conduct_order(const order_table_type& lines);

    // Next order number of the current shift in the table ("d_order" or "d_order_temp"), as text;
    // "" for another table. Locks the shift's numbering until the transaction ends.
    QString get_id_out(const QString& table);
    // The order's number, "0" when there is no such row (or another table).
    QString get_id_out_by_id(int id, const QString& table);
    // field of the row of table with that id, or default_value. field and table must be plain
    // identifiers (letters, digits, underscore); anything else gives the default.
    QString get_value_by_id(const QString& field, const QString& table, const QSqlDatabase& db,
                            const QString& default_value, const QVariant& id);
    // The values of field in every row joined with ",", "0" for an empty table.
    QString getIdListFromStore(const memory_table& items, const QString& field);
    // Prices of the price type for the listed items (field itemid) replace their field price.
    void reAssignMenuStorePrice(memory_table& items, int price_type);
    // A message for the manager, sent with the next upload. Failures are only logged.
    void addNewManageMsg(const QString& msg);

    // Reads an order's stored header fields (no joins): false when there is no such row.
    bool read_order_header(int order_id, order_header_struct& header, OrderTables tables = OrderTables::saved);

private:
    TDM_WORK_BASE() = default;
    // save_to_base_table with the order's number (for the journal) already known.
    QString insert_lines(const order_table_type& lines, int order_id, OrderTables tables, const QString& idout);
};

// Creates the indexes that reading an order back (lines by orderid, combo components by parentid)
// and listing and numbering a shift's orders (changeid, idout) rely on, in d_order, t_order and
// their deferred twins, and the split payment rows of an order (t_order_price_type), where the database does not have them yet: the tables come from the back
// office without them. Cheap when they exist (one look at the catalogue, then nothing per
// connection for the rest of the run). Nothing is created while the main connection is inside a
// transaction (MySQL would commit it); a later call does it. Empty text, else the reason (also
// written to the program log).
QString ensure_order_indexes(const QSqlDatabase& db);

// Three groups of four digits (the first 1..9, then three of 0..8) and the EAN-13 check digit.
QString random_order_barcode(QRandomGenerator& random);
QString random_order_barcode();
