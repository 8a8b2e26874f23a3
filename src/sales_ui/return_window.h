#pragma once

#include "sales/order_return.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// "Возврат" (TFM_RETURN): the first page finds a paid order at the back office by its date,
// number and optional time of creation; the second lists its lines, ">" and "<" choose what comes
// back, "Принять" saves the return with its fiscal return receipt.
class TFM_RETURN final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_RETURN(QWidget* parent = nullptr);
    bool returned() const { return returned_; }

private:
    void ask_field(QPushButton* field, const QString& caption, bool time);
    void next();
    void take();
    void give_back();
    void accept_return();
    void back();
    void redraw();

    return_state state_;
    bool returned_ = false;
    QStackedWidget* pages_ = nullptr;
    QDateEdit* date_ = nullptr;
    QPushButton* number_ = nullptr;
    QPushButton* hours_ = nullptr;
    QPushButton* minutes_ = nullptr;
    QLabel* order_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* service_ = nullptr;
    QLabel* discount_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* return_service_ = nullptr;
    QLabel* return_discount_ = nullptr;
    QLabel* return_total_ = nullptr;
    QTableWidget* source_ = nullptr;
    QTableWidget* return_list_ = nullptr;
    QPushButton* accept_ = nullptr;
};

// Opens the return window; true when a return was saved.
bool return_window();
