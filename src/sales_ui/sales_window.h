#pragma once

#include "sales_ui/sales_order.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;
class SalesMenuPanel;

// The sales window: the order grid with its header and total on the left, the menu on the right,
// the barcode field and large edit buttons under the grid. It shows the SalesOrder and forwards
// the cashier's taps to it; it holds no arithmetic and no SQL of its own beyond the names of the
// header's client, table and employee.
class TFM_SALES final : public QDialog {
    Q_OBJECT
public:
    // Result of the window when it is left for the caller's screen.
    static constexpr int result_close = 8;

    explicit TFM_SALES(DeferredOrderStore& deferred, QWidget* parent = nullptr);

    // A new order in the open interface (fast food, salon): tabs of deferred orders, menu at the top.
    bool init_form();

    SalesOrder& order() { return order_; }
    SalesMenuPanel& menu_panel() { return *menu_; }

    // Handlers of the buttons, public so that key bindings can reach them.
    void btn_exitClick();
    void edt_shtrihKeyPress();     // Enter in the barcode field
    void btn_shtrihClick();        // the barcode field's button
    void btn_code_searchClick();   // "Поиск по коду"
    void Panel4MouseUp();          // "↑"
    void Panel1MouseUp();          // "↓"
    void chk_normal_modeClick();

    // Header display: client, table, guests, discount, service, employee, total, price type.
    void repaint_header();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* build_header();
    QWidget* build_order_side();
    QWidget* build_edit_buttons();
    QWidget* build_barcode_row();
    void show_btns();
    void fill_tabs();
    void grid_row_selected();
    void show_selection(int row);
    void apply_row_height();
    void focus_barcode();
    void refresh_names();

    SalesOrder order_;
    QLabel* lbl_inf_ = nullptr;
    QLabel* lbl_client_ = nullptr;
    QLabel* lbl_table_ = nullptr;
    QLabel* lbl_guest_ = nullptr;
    QLabel* lbl_discount_ = nullptr;
    QLabel* lbl_service_ = nullptr;
    QLabel* lbl_employee_ = nullptr;
    QLabel* lbl_price_type_ = nullptr;
    QLabel* lbl_remains_ = nullptr;
    QLabel* lbl_total_ = nullptr;
    QTabBar* div_tab_ = nullptr;
    QTableView* order_grid_ = nullptr;
    QCheckBox* chk_normal_mode_ = nullptr;
    QLabel* lbl_shtrih_ = nullptr;
    QLineEdit* edt_shtrih_ = nullptr;
    QPushButton* btn_shtrih_ = nullptr;
    QPushButton* btn_code_search_ = nullptr;
    QPushButton* btn_change_quantity_ = nullptr;
    QPushButton* btn_repeat_ = nullptr;
    QPushButton* btn_delete_ = nullptr;
    QPushButton* btn_exit_ = nullptr;
    SalesMenuPanel* menu_ = nullptr;
    // Ids whose names the header shows; names are read again only when an id changes.
    int shown_client_ = -1;
    int shown_object_ = -1;
    int shown_employee_ = -1;
    int shown_price_type_ = -1;
};
