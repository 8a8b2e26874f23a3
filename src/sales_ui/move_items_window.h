#pragma once

#include "sales/order_move.h"

#include <QDialog>

class QLabel;
class QStackedWidget;
class QTableWidget;

// "Перенос блюд" (TFM_MOVE_ITEMS): first the order the dishes go to, among the shift's other open
// orders; then both orders' dishes side by side, ">" moving a quantity of the current order's
// selected dish to the other order at once.
class TFM_MOVE_ITEMS final : public QDialog {
    Q_OBJECT
public:
    TFM_MOVE_ITEMS(int order_id, int change_id, QWidget* parent = nullptr);
    const QString& load_error() const { return load_error_; }
    bool moved() const { return moved_; }

private:
    void next();
    void move_selected();
    // The second page as the database holds both orders now.
    void show_moving_orders();

    int order_id_ = 0;
    int target_id_ = 0;
    bool moved_ = false;
    QString load_error_;
    QList<moving_order> targets_;
    moving_page page_;
    QStackedWidget* pages_ = nullptr;
    QTableWidget* orders_ = nullptr;
    QTableWidget* target_list_ = nullptr;
    QTableWidget* current_list_ = nullptr;
    QLabel* target_caption_ = nullptr;
    QLabel* current_caption_ = nullptr;
};

// Opens the move window on the current order; true when something was moved.
bool move_items_window(int order_id);
