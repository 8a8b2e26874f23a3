#pragma once

#include "sales/cash_desk.h"
#include "sales/order_payment.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;
class QTableView;

// The orders of the shift as the cash desk's grid shows them: "Статус", "№", "Тип оплаты",
// "Итого", "Стол", "Сотрудник", with the colours of printed and paid orders and of orders without
// an employee.
class CashOrdersModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { col_status, col_number, col_pay_name, col_total, col_table, col_employee, column_count };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void set_rows(shift_order_rows rows);
    const shift_order_rows& rows() const { return rows_; }

private:
    shift_order_rows rows_;
};

// The cash desk TFM_CASH: the orders of the current shift with their filters, the shift's opening
// and closing, the X and Z reports, payment and prepayment of orders, a look at an order and the
// shift's note. The cashier (full mode) has every button; the hall administrator (view mode) only
// looks, and nothing that moves money or changes the shift is shown to him.
class TFM_CASH final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_CASH(QWidget* parent = nullptr);
    ~TFM_CASH() override;

    void set_full_mode(bool full) { full_mode_ = full; }
    bool full_mode() const { return full_mode_; }

    // Shows the buttons of the mode, the employee, the shift period, and the unpaid orders.
    bool init_cash_interface();
    // The shift buttons for the state of the shift.
    bool enable_disable_buttons();
    // Reads the shift's orders of the filter, keeping the selected row where the list still has it.
    bool show_orders(cash_filter filter);
    // What the 15-second refresh does: the selected filter again.
    void refresh_orders();

    // The list's automatic refresh runs while the window is shown by open_cash_window.
    QTimer& update_timer() { return tmr_update_orders_; }
    // The order of the selected row; none when the list has no selection.
    const shift_order_row* selected_order() const;
    cash_filter filter() const { return filter_; }
    CashOrdersModel& orders() { return model_; }

public slots:
    // Named as the site's key table calls them ("cash_form").
    void btn_exitClick();
    void btn_pay_orderClick();
    void btn_open_changeClick();
    void btn_close_changeClick();
    void btn_show_orderClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* make_top_bar();
    QWidget* make_buttons();
    QWidget* make_navigator();
    QPushButton* add_button(const char* name, const QString& caption);
    void filter_btn_click(QPushButton* pressed);
    void paint_filters(QPushButton* selected);
    void size_columns();
    void select_row(int row);
    void show_time();

    void btn_total_reportClick();
    void btn_x_reportClick();
    void btn_z_reportClick();
    void btn_pre_payClick();
    void btn_more_optionsClick();
    void pnl_change_noteClick();
    // True for the device's "ok"; otherwise the cashier reads why and the shift stays open.
    bool z_report_printed(const QString& answer);
    // Closes the shift and shows what the closing tells.
    void finish_closing();
    // Pays the order of the row; false when the payment window was never reached.
    bool pay_order_of_row(shift_order_row row);
    // Tells the registrar the payments that failed here were given up.
    void abandon_unpaid_sales();

    bool full_mode_ = true;
    cash_filter filter_ = cash_filter::unpaid;
    CashOrdersModel model_;
    QTimer tmr_time_cash_;
    QTimer tmr_update_orders_;

    QTableView* grid_cash_order_ = nullptr;
    QLabel* lbl_date_time_ = nullptr;
    QLabel* lbl_time_cash_ = nullptr;
    QLabel* lbl_emp_ = nullptr;
    QPushButton* btn_total_report_ = nullptr;
    QPushButton* btn_x_report_ = nullptr;
    QPushButton* btn_another_reports_ = nullptr;
    QPushButton* btn_z_report_ = nullptr;
    QPushButton* btn_exit_ = nullptr;
    QPushButton* btn_open_change_ = nullptr;
    QPushButton* btn_close_change_ = nullptr;
    QPushButton* btn_filter_all_ = nullptr;
    QPushButton* btn_filter_not_payed_ = nullptr;
    QPushButton* btn_filter_payed_ = nullptr;
    QPushButton* btn_cash_ = nullptr;
    QPushButton* btn_pay_order_ = nullptr;
    QPushButton* btn_show_order_ = nullptr;
    QPushButton* btn_more_options_ = nullptr;
    QPushButton* pnl_change_note_ = nullptr;
    QPushButton* btn_chat_cash_ = nullptr;
    QPushButton* btnPrePay_ = nullptr;
    bool total_report_running_ = false;
    QHash<int, sale_key> unpaid_sales_;  // order id -> its payment's key, while its payment failed
};

// The fiscal registrar's reports the cash desk asks for ("x_rep", "z_rep"): "ok" or the text the
// cashier reads. The program installs the fiscal operations' run_report; without it nothing is
// printed and the cashier is told so.
using CashReportRunner = std::function<QString(const QString& name)>;
void set_cash_report_runner(CashReportRunner runner);

// The shift's total report ("Итоговый отчет") of the reports module: empty text when printed, else
// why. Until the module installs it the button says the report is not available here, and closing
// the shift prints none.
using TotalReportPrinter = std::function<QString()>;
void set_total_report_printer(TotalReportPrinter printer);

// Opens the cash desk (full mode for the cashier, view mode for the hall administrator) and
// returns when it is closed; true only when the window ended with "OK", which its own buttons
// never do.
bool open_cash_window(bool full_mode);
