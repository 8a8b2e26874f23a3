#pragma once

#include "sales/menu.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;

// The right half of the sales window: one level of the menu as pages of big buttons or as a
// list (name, price, stock), the search field and the paging buttons. The cashier picks the view
// on the tabs and it is remembered for the next start. Groups open here; a tap on an item (button
// or list row) is handed to the order.
class SalesMenuPanel final : public QWidget {
    Q_OBJECT
public:
    explicit SalesMenuPanel(QWidget* parent = nullptr);

    // Price type of the order: the buttons show its prices.
    void set_price_type(int price_type_id) { price_type_id_ = price_type_id; }
    // Reads one level of the tree (0 = top) and shows its first page.
    void load_level(int parent_id);
    // Search over the whole menu; an empty text returns to the top level.
    void search(const QString& text);

    const menu_store_type& rows() const { return menu_store_; }
    const menu_paging& paging() const { return paging_; }
    // 0 = buttons, 1 = list (the local setting menuType).
    int view() const;
    void pc_menu_viewChange(int view);
    int cur_parent_id() const { return cur_parent_id_; }
    // Buttons that fit the area (each shows one row of the current page).
    int button_count() const { return int(buttons_.size()); }

    // The search field is offered only where the workplace searches in the menu.
    void set_search_shown(bool shown);
    bool search_shown() const { return search_shown_; }
    // Puts the text into the search field, which searches for it.
    void set_search_text(const QString& text);

    void btn_up_scrollMouseUp();
    void btn_down_scrollMouseUp();
    void btn_searchClick();

signals:
    void item_clicked(const menu_struct& row);
    // After a tap the barcode field gets the focus back, ready for the next scan.
    void done_with_tap();
    // The keyboard button of the search field: the window asks for the text on the on-screen keyboard.
    void keyboard_asked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initBlockMenu();
    void construct_menu();
    void construct_menu_list();
    void show_view(int view);
    void show_rows();
    void menuClick(int index);
    void style_button(QPushButton* button, const menu_struct& row);
    void refresh_scroll_captions();

    QLineEdit* edt_search_ = nullptr;
    QPushButton* btn_search_ = nullptr;
    QPushButton* btn_keyboard_ = nullptr;  // Image2
    QWidget* div_menu_ = nullptr;
    QLabel* pnl_no_menu_ = nullptr;
    QTabBar* pc_menu_view_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QTableWidget* grid_list_menu_ = nullptr;
    QComboBox* cmb_search_type_ = nullptr;
    QPushButton* btn_up_scroll_ = nullptr;
    QPushButton* btn_down_scroll_ = nullptr;
    QList<QPushButton*> buttons_;
    menu_store_type menu_store_;
    menu_paging paging_;
    int cur_parent_id_ = 0;
    int price_type_id_ = 0;
    double tile_scale_ = 1.0;  // how much larger than their set size the tiles are drawn
    bool search_shown_ = true;
};
