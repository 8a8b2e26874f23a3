/*
 * Runs the mixed-payment dialog over a MixedSplit. PayTypeButtons sets the selected type. A tap on
 * the read-only amount field, caught by the event filter, opens the keypad. "Внести" adds the
 * amount to the selected type. refresh redraws every label from split_. A deposit type asks for
 * the client's balance, fills in the amount and locks the field. divide_pay_window offers the
 * payment types, runs the dialog modally and copies out the total and the split.
 */
#include "sales_ui/divide_pay_form.h"

#include "core/formats.h"
#include "core/prompts.h"
#include "sales_ui/pay_window_parts.h"
#include "sales_ui/pay_window.h"
#include "ui/touch_style.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* sum_label(const QString& name, QWidget* parent, int point_size = 20)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(touch_font(point_size, true));
    l->setMinimumHeight(44);
    return l;
}

}  // namespace

// The first payment type is selected and handled through choose_type before the dialog is shown.
// If that type is a deposit, the balance is asked for during construction.
TFM_DIVIDE_PAY::TFM_DIVIDE_PAY(double due, const QList<payment_type>& types, int client_id, int discount_id,
                               QWidget* parent)
    : QDialog(parent), split_(types, due), client_id_(client_id), discount_id_(discount_id)
{
    setObjectName(QStringLiteral("TFM_DIVIDE_PAY"));
    const QString caption = QStringLiteral("Смешанная оплата счета");
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(14);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    set_touch_role(title, "title");
    root->addWidget(title);

    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    types_ = new PayTypeButtons(types, this);
    types_->setMinimumWidth(260);
    body->addWidget(types_, 2);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    lbl_all_ = sum_label(QStringLiteral("lbl_all"), this);
    lbl_left_ = sum_label(QStringLiteral("lbl_left"), this);
    lbl_change_ = sum_label(QStringLiteral("lbl_change"), this);
    lbl_change_->setStyleSheet(QStringLiteral("color: #2e7d32;"));
    lbl_from_client_ = sum_label(QStringLiteral("lbl_from_client"), this);
    for (QLabel* l : {lbl_all_, lbl_left_, lbl_change_, lbl_from_client_})
        right->addWidget(l);
    right->addSpacing(12);
    lbl_type_ = sum_label(QStringLiteral("lbl_type"), this, 18);
    right->addWidget(lbl_type_);

    auto* entry = new QHBoxLayout;
    entry->setSpacing(10);
    edt_sum_ = new QLineEdit(this);
    edt_sum_->setObjectName(QStringLiteral("edt_sum"));
    edt_sum_->setPlaceholderText(QStringLiteral("Сумма"));
    edt_sum_->setFont(touch_font(24, true));
    edt_sum_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edt_sum_->setMinimumHeight(72);
    edt_sum_->setReadOnly(true);  // typed on the keypad that a tap opens
    edt_sum_->setContextMenuPolicy(Qt::NoContextMenu);
    // The filter turns a tap on the read-only field into the keypad prompt.
    edt_sum_->installEventFilter(this);
    auto* btn_add = pay_action_button(QStringLiteral("btn_add"), QStringLiteral("Внести"), this);
    entry->addWidget(edt_sum_, 1);
    entry->addWidget(btn_add);
    right->addLayout(entry);
    auto* btn_clear_type = pay_action_button(QStringLiteral("btn_clear_type"), QStringLiteral("Обнулить тип оплаты"), this);
    right->addWidget(btn_clear_type);
    right->addStretch(1);
    body->addLayout(right, 3);
    root->addLayout(body, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto* btn_cancel = pay_action_button(QStringLiteral("btn_cancel"), QStringLiteral("Отмена"), this);
    set_touch_role(btn_cancel, "danger");
    auto* btn_pay = pay_action_button(QStringLiteral("btn_pay"), QStringLiteral("Оплата"), this);
    set_touch_role(btn_pay, "primary");
    actions->addWidget(btn_cancel, 1);
    actions->addStretch(1);
    actions->addWidget(btn_pay, 1);
    root->addLayout(actions);

    connect(btn_add, &QPushButton::clicked, this, &TFM_DIVIDE_PAY::add_amount);
    connect(btn_clear_type, &QPushButton::clicked, this, &TFM_DIVIDE_PAY::clear_type);
    connect(btn_pay, &QPushButton::clicked, this, &TFM_DIVIDE_PAY::pay);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A tap on a payment type arrives here with the type's id.
    types_->on_chosen([this](int type) { choose_type(type); });

    resize(900, 620);
    if (!types.isEmpty()) {
        types_->select(types.first().id);
        choose_type(types.first().id);
    }
    refresh();
}

// Any earlier amount is dropped, and the field is re-enabled, since a deposit may have locked it.
void TFM_DIVIDE_PAY::choose_type(int type)
{
    edt_sum_->clear();
    edt_sum_->setEnabled(true);
    if (is_deposit_pay_type(type))
        choose_deposit();
    refresh();
}

// If no balance comes back, the buttons fall back to fallback_type, and the field stays editable.
void TFM_DIVIDE_PAY::choose_deposit()
{
    const int deposit = types_->selected();
    const std::optional<double> balance = ask_deposit_balance(this, client_id_, discount_id_, true);
    if (!balance) {
        types_->select(types_->fallback_type());
        return;
    }
    // What this payment already takes from the deposit is no longer there to take.
    edt_sum_->setText(general_number(deposit_fill(*balance - split_.amount_of(deposit), split_.remaining())));
    // The field is disabled so type_amount ignores taps and the deposit amount cannot be retyped.
    edt_sum_->setEnabled(false);
}

void TFM_DIVIDE_PAY::type_amount()
{
    if (!edt_sum_->isEnabled())
        return;
    const QString typed =
        ask_keyboard_input(edt_sum_->text(), false, QStringLiteral("Введите сумму"), true).trimmed();
    edt_sum_->setText(typed);
}

// An empty field does nothing; text read_amount cannot parse shows a message. A valid amount is
// added to the selected type, and the field is cleared for the next entry.
void TFM_DIVIDE_PAY::add_amount()
{
    const QString text = edt_sum_->text();
    if (text.isEmpty())
        return;
    const std::optional<double> amount = read_amount(text);
    if (!amount) {
        show_message(QStringLiteral("Проверьте введенную сумму!"));
        return;
    }
    split_.add(types_->selected(), *amount);
    edt_sum_->clear();
    refresh();
}

void TFM_DIVIDE_PAY::clear_type()
{
    split_.clear(types_->selected());
    refresh();
}

// Closes only when split_ gives no refusal text; otherwise the refusal is shown and the dialog
// stays open.
void TFM_DIVIDE_PAY::pay()
{
    if (const QString refusal = split_.refusal(); !refusal.isEmpty()) {
        show_message(refusal);
        return;
    }
    accept();
}

void TFM_DIVIDE_PAY::refresh()
{
    lbl_all_->setText(split_.total_text());
    lbl_left_->setText(split_.remaining_text());
    lbl_change_->setText(split_.change_text());
    lbl_from_client_->setText(split_.from_client_text());
    lbl_type_->setText(split_.type_text(types_->selected()));
}

// The release on edt_sum_ is consumed, so the line edit itself never handles that click.
bool TFM_DIVIDE_PAY::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edt_sum_ && event->type() == QEvent::MouseButtonRelease) {
        type_amount();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// With no payment types there is no dialog and false is returned. total and split are written only
// when the dialog is accepted.
bool divide_pay_window(double& total, arr_pay_type& split, double due, int client_id, int discount_id)
{
    const QList<payment_type> types = offered_payment_types();
    if (types.isEmpty())
        return false;
    TFM_DIVIDE_PAY window(due, types, client_id, discount_id, QApplication::activeWindow());
    if (window.exec() != QDialog::Accepted)
        return false;
    total = window.split().total();
    split = window.split().split();
    return true;
}
