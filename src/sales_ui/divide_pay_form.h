#pragma once

#include "sales/payment_entry.h"

#include <QDialog>

class PayTypeButtons;
class QLabel;
class QLineEdit;
class QPushButton;

// The mixed-payment window "Смешанная оплата счета": the payment types on the left; on the right
// what is due, still due, the change, the selected type's amount and the total handed over, the
// amount field (a tap opens the keypad) with "Внести" and "Обнулить тип оплаты"; "Отмена" and
// "Оплата" below. The split is a MixedSplit; the window shows it and forwards the taps.
class TFM_DIVIDE_PAY final : public QDialog {
    Q_OBJECT
public:
    TFM_DIVIDE_PAY(double due, const QList<payment_type>& types, int client_id, int discount_id,
                   QWidget* parent = nullptr);

    const MixedSplit& split() const { return split_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose_type(int type);
    void choose_deposit();
    void type_amount();
    void add_amount();
    void clear_type();
    void pay();
    void refresh();

    MixedSplit split_;
    int client_id_ = 0;
    int discount_id_ = 0;
    PayTypeButtons* types_ = nullptr;
    QLabel* lbl_all_ = nullptr;
    QLabel* lbl_left_ = nullptr;
    QLabel* lbl_change_ = nullptr;
    QLabel* lbl_type_ = nullptr;
    QLabel* lbl_from_client_ = nullptr;
    QLineEdit* edt_sum_ = nullptr;
};
