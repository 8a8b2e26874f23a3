#pragma once

#include "sales/order_split.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "Разбиение счета" (TFM_DIV_ORDER): the open order on the left, the new order on the right.
// Tapping a left row moves a quantity right, "Удалить" gives the selected right line back, the
// table button puts the new order on a table, "Принять" saves both orders at once.
class TFM_DIV_ORDER final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_DIV_ORDER(int order_id, QWidget* parent = nullptr);
    // Why the order could not be loaded; empty when it was.
    const QString& load_error() const { return load_error_; }
    int new_order_id() const { return new_order_id_; }

private:
    void take_row(int row);
    void give_back();
    void choose_table();
    void accept_split();
    void cancel();
    void redraw();

    split_state state_;
    QString load_error_;
    int new_order_id_ = 0;
    QTableWidget* left_ = nullptr;
    QTableWidget* right_ = nullptr;
    QLabel* left_service_ = nullptr;
    QLabel* left_discount_ = nullptr;
    QLabel* left_total_ = nullptr;
    QLabel* right_service_ = nullptr;
    QLabel* right_discount_ = nullptr;
    QLabel* right_total_ = nullptr;
    QPushButton* table_ = nullptr;
};

// Opens the split window on the order; true when a split was saved.
bool split_order_window(int order_id);
