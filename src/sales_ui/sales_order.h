#pragma once

#include "sales/barcode.h"
#include "sales/client_scheme.h"
#include "sales/deferred_orders.h"
#include "sales/menu.h"
#include "sales/order_model.h"
#include "sales/order_payment.h"
#include "sales/record_set.h"
#include "sales_ui/order_grid_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// The order the sales window works on, without the window: the header and lines, adding from the
// menu or a scan, changing the quantity, repeating and deleting lines, and the tabs of deferred
// orders. Every change recalculates through recalc_order and is announced to the grid model;
// every question and refusal goes through the program's prompts. The window only shows this and
// forwards the cashier's taps.
class SalesOrder final : public QObject {
    Q_OBJECT
public:
    // One tab of the window: tag is the deferred order's id, 0 for the new order, plus_tab_tag
    // for the last tab that starts another order.
    struct order_tab {
        int tag = 0;
        QString caption;
        sale_key key;  // the order's payment attempts: kept while the cashier retries
    };
    static constexpr int plus_tab_tag = -1;

    explicit SalesOrder(DeferredOrderStore& deferred, QObject* parent = nullptr);

    const order_header_struct& order_header() const { return order_header_; }
    const order_table_type& order_table() const { return order_table_; }
    OrderGridModel& grid_model() { return grid_; }
    bool was_modyfied_h() const { return was_modyfied_h_; }
    bool was_modyfied_t() const { return was_modyfied_t_; }

    // Selected line of the grid, -1 when none.
    int selected_row() const { return selected_; }
    void select_row(int row);

    // Starts a new order for the open interface (nil_header_body).
    void nil_header_body();
    // Shows an order read elsewhere (a deferred or saved one); it counts as unchanged.
    void load_order(const order_header_struct& header, const order_table_type& lines);

    // Replaces the header with an edited copy (a table, guests, a percent chosen in the window)
    // and recalculates; changed marks the header for the next save.
    void change_header(const order_header_struct& header, bool changed);
    // Marks every new line (status 0) as saved (status 1) so that it is not written or sent to
    // the kitchen again; the number of lines.
    int set_old_flag();
    // The whole order is still to be saved (one filled from a delivery request).
    void mark_changed();
    // The order was written under order_id: its lines are saved and nothing is left to save.
    void order_saved(int order_id, bool printed);

    // Appends one line built from a menu row and recalculates. Where the workplace lets the
    // cashier pick a price type, the item's prices are offered first. False (order unchanged) when
    // refused (a zero price where zero sales are blocked) or when the price choice was cancelled.
    bool add_to_order_table(const menu_struct& row, const complex_array_type& components, const QString& measure_name,
                            int measure_id, int certificate_id, double price, double count);
    // A tap on an item of the menu: offers the item's units, asks the quantity where needed,
    // checks the stock, adds the line. Groups are opened by the menu itself and are ignored here.
    bool add_menu_item(const menu_struct& tapped);
    // A certificate item: only alone in the order and only in fast food and the salon, sold as the
    // instance the certificate check window confirms, one at a time.
    bool sell_certificate(const menu_struct& row);
    // Enter in the barcode field (or a typed item code): looks the text up and adds the line it
    // gives. Several items found, units and price types are offered through the chooser (the
    // window's pick list); without one every such choice counts as cancelled.
    bool item_bar_code(const QString& text, lookup_kind kind);
    void set_row_chooser(row_chooser chooser) { chooser_ = std::move(chooser); }

    // The customer display returns to its idle text this long after the order became empty.
    static constexpr int clear_display_ms = 5000;
    const QTimer& clear_display_timer() const { return tmr_clear_display_; }
    // Puts the idle text on the customer display (the timer's end, or at once).
    void show_idle_display();

    // The cashier's edit buttons on the selected line.
    bool change_quantity();  // "Изм. кол-во"
    bool repeat_line();      // "Повторить"
    bool delete_line();      // "Удалить"

    // Deferred-order tabs.
    const QList<order_tab>& tabs() const { return tabs_; }
    int active_tab() const { return active_tab_; }
    // One plain tab for the new order; with few_orders the deferred orders get a tab each.
    void start_tabs(bool few_orders);
    void add_new_tab(int deferred_id, bool start_new_order);
    // The cashier taps a tab: the order being left is put aside, the tapped one is shown.
    void change_tab(int index);
    // "Выход" in the fast-food interfaces: true when the window may close.
    bool exit_order();

    // Payment ------------------------------------------------------------------------------------
    // The key of the payment attempts of the order on screen: the same across retries, so the back
    // office never writes its money off twice; each order (each tab) has its own.
    sale_key& current_sale_key();
    // The order on screen was paid: its deferred copy is dropped; with other order tabs open its
    // tab goes and the last order tab is shown (false), otherwise the tab is a new order again and
    // true tells the window to start one.
    bool order_paid();
    // The idle text returns to the customer display after the usual pause.
    void show_idle_display_later() { tmr_clear_display_.start(); }

    // Quantity typed on the keypad: "," or "." as the decimal point; none when not a number.
    static std::optional<double> parse_quantity(const QString& text);

    // Refusals and request lines (order_refusal.cpp) -------------------------------------------
    // "Удалить" on a saved line: refuses part or all of it and shows the stored order again
    // through the reload the window installs, keeping the lines not saved yet.
    bool refuse_line(int row);
    // Shows the stored order with that id again (the window's init_form_show); false when it
    // could not be read, and the refusal is then shown in place.
    void set_saved_order_reload(std::function<bool(int order_id)> reload) { saved_order_reload_ = std::move(reload); }
    // Appends lines that are not saved yet (a request's items, lines kept over a reload); the
    // order counts as changed in its lines.
    void append_unsaved_lines(const order_table_type& lines);

    // Clients, discounts, service and prices (order_discounts.cpp) ------------------------------
    // Binds the client of the id (> 0) or card code, or the one chosen from the client list, with
    // its discount scheme (get_client). A client of another price type is bound only when the
    // cashier agrees, and every unsaved line then takes the new type's price. False when nothing
    // was chosen or the cashier declined: the order stays as it was. journal: the change is
    // written to the journals (not for the default client of a new order).
    bool get_client(int client_id, const QString& code, bool journal = true);
    const client_struct& client() const { return client_; }
    const discount_struct& discount() const { return discount_; }
    // Percentages typed on lines give way to the order's again at the next recalculation.
    void reset_manual_discount_service();
    // The order-wide discount and service percent typed on the keypad after the right is checked.
    bool change_order_discount();  // the discount field
    bool change_order_service();   // the service field
    // The selected unsaved line's discount, service percent and price.
    bool change_line_discount();   // "Скидка"
    bool change_line_service();    // "Сервис"
    bool change_line_price();      // "Изм. цену"
    // Lines that would be lost if the order were dropped now.
    bool has_unsaved_lines() const;

    // Combos and notes (order_notes.cpp) ---------------------------------------------------------
    // Puts a combo together (the combo window): true with its components, the price of one combo
    // and the quantity. Without one every combo counts as cancelled.
    using combo_opener = std::function<bool(int item_id, const QString& item_name, complex_array_type& components,
                                            double& price, double& quantity)>;
    void set_combo_window(combo_opener opener) { combo_window_ = std::move(opener); }
    // The pick list of prepared notes (the window's choose_record); without one the choice is cancelled.
    void set_record_chooser(record_chooser chooser) { record_chooser_ = std::move(chooser); }
    // A combo tapped in the menu or scanned: put together in the combo window, added as one line.
    bool sell_combo(const menu_struct& row);
    // The prepared-note choice for one line: a note is added, or "Убрать примечания" takes them off.
    bool choose_row_note(int row);
    bool note_line();         // "Примечание" on the selected line
    bool manual_note_line();  // "Прим. ручные": a note typed on the on-screen keyboard
    // The order's comment ("Прим. к счету"); a changed comment (a cleared one too) is saved next time.
    void set_order_note(const QString& note);
    // "Материалы": why the selected line takes no materials, empty when it may.
    QString materials_refusal() const;

signals:
    // The gift button is offered (with its caption) or withdrawn with the client's scheme.
    void gift_offer_changed(bool offered, const QString& caption);
    // The order's price type changed: the menu shows that type's prices.
    void price_type_changed(int price_type_id);
    // Header, totals or the selection changed: the window redraws its header and total.
    void header_changed();
    void selection_changed(int row);
    void tabs_changed();

private:
    void recalc();
    void append_line(const order_table_struct& line);
    void remove_line(int row);
    void line_added_to_display(const order_table_struct& line);
    int choose(const QStringList& names, const QList<double>& prices) const;
    std::optional<double> ask_item_quantity(const menu_struct& row) const;
    int save_order_to_temp();
    QString deferred_caption(int id) const;
    void enter_tab(int index);
    int order_tab_count() const;  // tabs of orders, "+" not counted
    // The active tab goes; the last order tab is shown.
    void drop_active_tab();
    // The cashier gives up the active tab's sale: a receipt printed for it unsaved is reported.
    void abandon_sale();
    enum class order_percent { discount, service };
    bool change_order_percent(order_percent which);
    bool change_line_percent(order_percent which);
    order_table_struct* editable_line(const QString& saved_refusal);
    // The selected line may take a note from this employee; otherwise he is told why not.
    bool selected_line_takes_a_note();
    void offer_gift();

    DeferredOrderStore& deferred_;
    order_header_struct order_header_;
    order_table_type order_table_;
    OrderGridModel grid_;
    bool was_modyfied_h_ = false;
    bool was_modyfied_t_ = false;
    int selected_ = -1;
    QList<order_tab> tabs_;
    int active_tab_ = -1;
    sale_key window_key_;  // the order's key while the window shows no tabs
    row_chooser chooser_;
    bool round_sale_ = false;  // local setting round_sale: whole-number totals
    QTimer tmr_clear_display_;
    std::function<bool(int order_id)> saved_order_reload_;  // refusals
    client_struct client_;      // the client last chosen and its scheme
    discount_struct discount_;
    combo_opener combo_window_;
    record_chooser record_chooser_;
};
