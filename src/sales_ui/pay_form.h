#pragma once

#include "sales/order_model.h"
#include "sales/payment_entry.h"

#include <QDialog>
#include <QString>

class PayTypeButtons;
class QLabel;
class QLineEdit;
class QPushButton;

// The payment window "ОПЛАТА": the payment types on the left, the amount due, the amount handed
// over (typed on the window's keypad or a keyboard) and the change in the middle, the keypad on
// the right, and "Отменить", "Разн. виды опл.", "Предоплата", "Без сдачи", "Оплата" below. The
// arithmetic is payment_entry's; the window shows it and forwards the taps. Opened by pay_window.
class TFM_PAY_FORM final : public QDialog {
    Q_OBJECT
public:
    // mode "pay" takes a payment; any other text offers the prepayment only.
    TFM_PAY_FORM(const order_header_struct& header, const QString& mode, const QList<payment_type>& types,
                 QWidget* parent = nullptr);
    ~TFM_PAY_FORM() override;

    // Once accepted: the header with the payment (total_sum is the amount that was due).
    const order_header_struct& header() const { return header_; }

public slots:
    // Handlers, slots so that the key bindings of "pay_form" can call them by name.
    void btn_payClick();
    void btn_pay_without_cashClick();
    void btn_prepayClick();
    void btn_divideClick();
    void btn_cancelClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* make_totals();
    QWidget* make_keypad();
    void choose_type(int type);
    void show_type(int type);
    void choose_deposit();
    void set_keyboard_enabled(bool on);
    void refresh_change();
    void finish(const pay_choice& choice);

    order_header_struct header_;
    bool pay_mode_ = true;
    double due_ = 0;
    PayTypeButtons* types_ = nullptr;
    QLabel* lbl_total_ = nullptr;
    QLabel* lbl_change_ = nullptr;
    QLineEdit* edt_result_ = nullptr;
    QWidget* pnl_keypad_ = nullptr;
    QPushButton* btn_pay_ = nullptr;
    QPushButton* btn_exact_ = nullptr;
    QPushButton* btn_prepay_ = nullptr;
    QPushButton* btn_divide_ = nullptr;
    QPushButton* btn_cancel_ = nullptr;
};
