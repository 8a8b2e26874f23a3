#pragma once

#include "sales/order_tables.h"
#include "sales_ui/open_sales_window.h"
#include "sales_ui/sales_order.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;
class SalesMenuPanel;

// The sales window: the order grid with its header and total on the left, the menu on the right,
// the barcode field and large edit buttons under the grid, the buttons that save, print and leave
// the order at the bottom. It shows the SalesOrder and forwards the cashier's taps to it; the order
// tables are written through the order store.
class TFM_SALES final : public QDialog {
    Q_OBJECT
public:
    // Results of the window: back to the caller's screen, or leave the caller's interface too.
    static constexpr int result_close = 8;
    static constexpr int result_leave = 13;

    explicit TFM_SALES(DeferredOrderStore& deferred, QWidget* parent = nullptr);
    ~TFM_SALES() override;

    // Starting the window (open_sales_window calls one of them, then show_btns).
    // A new order; object_given: a table was passed, so the table is not asked.
    bool init_form(bool repaint_menu = true, bool object_given = false);
    // A stored order (of the saved or the deferred tables) in an opening mode.
    bool init_form_show(int order_id, int mode, OrderTables tables = OrderTables::saved);
    // A new order filled from a delivery request.
    bool init_form_request(int client_id, int request_id, const QString& request_note, const request_items& items);
    // Arranges the buttons for the open interface and the settings.
    void show_btns();

    // The opening mode while the window works; after it closed 1 when the interface is to be left.
    int tag() const { return tag_; }
    void set_tag(int tag) { tag_ = tag; }
    int on_request() const { return on_request_; }
    void set_on_request(int mode) { on_request_ = mode; }
    // Ends the window: result_close sets the tag to 0, result_leave to 1.
    void close_form(int result);

    // Writes the order (new lines to the kitchen); with print the pre-bill is printed and the order
    // locked. False when nothing could be saved: the order stays in the window as it was.
    bool save_order_of_btn(bool print);

    SalesOrder& order() { return order_; }
    SalesMenuPanel& menu_panel() { return *menu_; }
    // The order caption as it is shown ("Новый счет", "Счет №5 от ...").
    const QString& inf_str() const { return inf_str_; }

    // Header display: client, table, guests, discount, service, employee, total, price type.
    void repaint_header();

public slots:
    // Handlers, slots so that the key bindings of the window can call them by name.
    void btn_exitClick();          // "Выход"
    void btn_backClick();          // "Назад"
    void btn_printClick();         // "Печать счета"
    void btn_payClick();           // "Оплата" of a new order (fast food, salon)
    void btn_pay_offClick();       // "Оплата" of a printed order (a waiter who takes payment)
    void btn_noteClick();          // "Примечание"
    void pnl_manual_noteClick();   // "Прим. ручные"
    void btn_order_noteClick();    // "Прим. к счету"
    void btn_materialsClick();     // "Материалы"
    void btn_repeatMouseUp();      // "Повторить"
    void btn_deleteMouseUp();      // "Удалить"
    void edt_shtrihKeyPress();     // Enter in the barcode field
    void open_search_keyboard();   // the search field's on-screen keyboard
    void btn_searchClick();        // "Х": the search is cleared
    void btn_shtrihClick();        // the barcode field's button
    void btn_code_searchClick();   // "Поиск по коду"
    void gridListMenuDblClickCell();  // sells the selected row of the menu list
    void select_previous_line();   // "↑"
    void select_next_line();       // "↓"
    void chk_normal_modeClick();
    void btn_more_editsClick();    // "..."
    void tmr_timeTimer();

    // Header edits (the logic is in header_edits.cpp) -----------------------------------------
    void btn_tableClick();         // the table field
    void btn_guest_countClick();   // the guests field
    void btn_employeeClick();      // the employee field (the salon's master)
    void edt_clientClick();        // the client field: a client card code
    void btn_journalClick();       // "Журнал"

    // Client, discounts, service and prices (sales_window_discounts.cpp) ------------------------
    void btn_clientClick();        // "Клиент" (F2)
    void btn_discountClick();      // "Скидка на счет"
    void btn_serviceClick();       // "Сервис на счет"
    void btn_manual_discountClick();  // "Скидка" of the selected line
    void btn_manual_serviceClick();   // "Сервис" of the selected line
    void btn_change_priceClick();  // "Изм. цену"
    void btn_giftClick();          // "Подарок"
    // A client card scanned into the barcode field (the workplace reads client cards there).
    void client_card_scanned(const QString& code);

    // The designer's names of three handlers, kept because key bindings call handlers by name
    // (the default F3 binding calls Image2Click).
    void Image2Click() { open_search_keyboard(); }
    void Panel4MouseUp() { select_previous_line(); }
    void Panel1MouseUp() { select_next_line(); }

public:
    // While a long action runs the working controls are hidden; enable_btn shows again exactly
    // those that were visible.
    void disable_btn();
    void enable_btn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* build_header();
    QWidget* build_order_side();
    QWidget* build_edit_buttons();
    QWidget* build_more_edits();
    QWidget* build_barcode_row();
    QWidget* build_discount_edits(QWidget* parent);
    QWidget* build_action_row();
    void show_mode_buttons(int mode);
    bool sells_from_menu() const;
    bool search_offered() const;
    void fill_tabs();
    void grid_row_selected();
    void show_selection(int row);
    void apply_row_height();
    void focus_barcode();
    void refresh_names();
    void refresh_caption();
    void show_saving_notice();
    void not_available(const QString& what);
    bool write_order(int& order_id, bool& saved);
    int deferred_order_id() const;
    void print_after_save(int order_id, bool pre_bill);
    bool print_after_payment(const order_header_struct& paid);       // sales_window_pay.cpp
    void offer_gift_after_payment(const order_header_struct& paid);  // sales_window_discounts.cpp
    void add_notes_and_combos();  // sales_window_notes.cpp

    DeferredOrderStore& deferred_;
    SalesOrder order_;
    int tag_ = 0;
    int on_request_ = 0;
    QString inf_str_;
    int caption_id_ = -1;          // order whose caption inf_str_ holds
    QList<QWidget*> hidden_by_disable_;

    QWidget* pnl_header_ = nullptr;
    QLabel* lbl_inf_ = nullptr;
    QPushButton* edt_client_ = nullptr;
    QPushButton* btn_table_ = nullptr;
    QPushButton* btn_guest_count_ = nullptr;
    QLabel* lbl_discount_ = nullptr;
    QLabel* lbl_service_ = nullptr;
    QPushButton* btn_employee_ = nullptr;
    QLabel* lbl_price_type_ = nullptr;
    QLabel* lbl_remains_ = nullptr;
    QLabel* lbl_total_ = nullptr;
    QLabel* lbl_saving_ = nullptr;
    QLabel* lbl_time_ = nullptr;
    QTabBar* div_tab_ = nullptr;
    QTableView* order_grid_ = nullptr;
    QWidget* pnl_edit_buttons_ = nullptr;
    QWidget* pnl_more_edits_ = nullptr;
    QHBoxLayout* more_edits_row_ = nullptr;  // the first row behind "...", ending in a stretch
    QWidget* pnl_barcode_ = nullptr;
    QWidget* pnl_employee_ = nullptr;
    QLabel* lbl_emp_panel_ = nullptr;
    QCheckBox* chk_normal_mode_ = nullptr;
    QLabel* lbl_shtrih_ = nullptr;
    QLineEdit* edt_shtrih_ = nullptr;
    QPushButton* btn_shtrih_ = nullptr;
    QPushButton* btn_code_search_ = nullptr;
    QPushButton* btn_change_quantity_ = nullptr;
    QPushButton* btn_repeat_ = nullptr;
    QPushButton* btn_delete_ = nullptr;
    QPushButton* btn_note_ = nullptr;
    QPushButton* btn_more_edits_ = nullptr;
    QPushButton* btn_change_price_ = nullptr;
    QPushButton* btn_gift_ = nullptr;
    QPushButton* btn_client_ = nullptr;
    QPushButton* btn_discount_ = nullptr;
    QPushButton* btn_service_ = nullptr;
    QPushButton* btn_hand_discount_ = nullptr;
    QPushButton* btn_hand_service_ = nullptr;
    QPushButton* btn_exit_ = nullptr;
    QPushButton* btn_back_ = nullptr;
    QPushButton* btn_print_ = nullptr;
    QPushButton* btn_pay_ = nullptr;
    QPushButton* btn_pay_off_ = nullptr;
    QPushButton* btn_request_ = nullptr;
    QPushButton* btn_journal_ = nullptr;
    QPushButton* btn_materials_ = nullptr;
    QPushButton* btn_chat_ = nullptr;
    SalesMenuPanel* menu_ = nullptr;
    QTimer tmr_time_;
    // Ids whose names the header shows; names are read again only when an id changes.
    int shown_client_ = -1;
    int shown_object_ = -1;
    int shown_employee_ = -1;
    int shown_price_type_ = -1;
};
