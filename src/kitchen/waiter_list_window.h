#pragma once

#include "kitchen/waiter_orders.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// The waiter order list TFM_OF (interface 3 without the hall map): the waiter's open orders of the
// shift, with their dishes in the extended mode; from it the waiter opens an order or starts one.
// Every key goes through the site's key table ("waiter_form").
class TFM_OF final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_OF(QWidget* parent = nullptr);
    ~TFM_OF() override;

    void fill_list();
    const waiter_order_rows& rows() const { return rows_; }
    QTableWidget* grid() const { return grid_; }

    // How the list opens the sales window: (mode, close_interface, order id). The program's own
    // opener unless a test puts another; an empty one restores it.
    using SalesOpener = std::function<void(int mode, bool& close_interface, int order_id)>;
    static void set_sales_opener(SalesOpener opener);

public slots:
    // Named as the site's key table calls them.
    void btn_close_ofClick();
    void btn_new_order_ofClick();
    void btn_show_order_ofClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open_sales(int mode, int order_id);
    void fit_columns();
    void show_time();

    waiter_order_rows rows_;
    QTableWidget* grid_ = nullptr;
    QLabel* lbl_emp_ = nullptr;
    QLabel* lbl_time_ = nullptr;
    QPushButton* btn_full_mode_ = nullptr;
    QPushButton* btn_show_order_ = nullptr;
    QTimer tmr_clock_;
};

// Interface 3 without the hall map: the one list of the run, shown modally.
void open_waiter_list();
