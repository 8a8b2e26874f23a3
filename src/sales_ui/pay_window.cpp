/*
 * Builds and runs the payment dialog. The constructor works out the amount due from the header,
 * lays out the payment-type column, the totals grid and the keypad, and selects the first offered
 * type. Each type choice goes through choose_type: a deposit asks the back office and fills in the
 * amount, and any other type goes to show_type, which switches the card or keyboard state. Both
 * paths decide which footer buttons are visible. Each action handler checks the typed text against
 * due_, and finish passes a pay_choice to settle_payment and accepts. pay_window loads the types,
 * runs the dialog modally and copies the settled header back only on acceptance.
 */
#include "sales_ui/pay_window.h"

#include "core/formats.h"
#include "core/money.h"
#include "core/prompts.h"
#include "data/workplace_config.h"
#include "sales_ui/divide_pay_form.h"
#include "sales_ui/pay_form.h"
#include "sales_ui/pay_window_parts.h"
#include "ui/key_bindings.h"
#include "ui/touch_style.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// The key-binding table name; the constructor registers the window under it, keyPressEvent runs
// bindings from it, and the destructor unregisters it.
const QString key_form = QStringLiteral("pay_form");

// The amount field's rule for typing, pasting and the window's keypad alike.
class AmountValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Returning Invalid rather than Intermediate makes QLineEdit reject the edit outright, so
    // typed, pasted and keypad text (QLineEdit::insert validates too) never leaves a value
    // amount_text_allowed refuses.
    State validate(QString& input, int&) const override { return amount_text_allowed(input) ? Acceptable : Invalid; }
};

// A caption in the left column of the totals grid.
QLabel* caption_label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(touch_font(18));
    return l;
}

// One of the big figures in the right column of the totals grid, right-aligned so it lines up with
// the amount typed below it.
QLabel* amount_label(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(touch_font(30, true));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumHeight(64);
    return l;
}

}  // namespace

TFM_PAY_FORM::TFM_PAY_FORM(const order_header_struct& header, const QString& mode, const QList<payment_type>& types,
                           QWidget* parent)
    : QDialog(parent), header_(header), pay_mode_(mode == QLatin1String("pay"))
{
    setObjectName(QStringLiteral("TFM_PAY_FORM"));
    setWindowTitle(QStringLiteral("ОПЛАТА"));
    // The window only deals with what is still owed: a total of 1250.50 with 250 already received
    // gives a due_ of 1000.50. total_sum is overwritten with it so the accepted header reports the
    // amount that was due, and payTypes starts empty for settle_payment to fill.
    due_ = round_money(header_.total_sum - header_.sum_from_client);
    header_.total_sum = due_;
    header_.payTypes.clear();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("ОПЛАТА"), this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    set_touch_role(title, "title");
    root->addWidget(title);

    auto* body = new QHBoxLayout;
    body->setSpacing(20);
    // The types column and the totals share the width 3:4; the keypad keeps its natural size,
    // pinned to the top.
    types_ = new PayTypeButtons(types, this);
    types_->setMinimumWidth(230);
    body->addWidget(types_, 3);
    body->addWidget(make_totals(), 4);
    body->addWidget(make_keypad(), 0, Qt::AlignTop);
    root->addLayout(body, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    btn_cancel_ = pay_action_button(QStringLiteral("btn_cancel"), QStringLiteral("Отменить"), this);
    set_touch_role(btn_cancel_, "danger");
    btn_divide_ = pay_action_button(QStringLiteral("btn_divide"), QStringLiteral("Разн. виды опл."), this);
    btn_prepay_ = pay_action_button(QStringLiteral("btn_prepay"), QStringLiteral("Предоплата"), this);
    btn_exact_ = pay_action_button(QStringLiteral("btn_exact"), QStringLiteral("Без сдачи"), this);
    btn_pay_ = pay_action_button(QStringLiteral("btn_pay"), QStringLiteral("Оплата"), this);
    set_touch_role(btn_pay_, "primary");
    actions->addWidget(btn_cancel_, 2);
    actions->addWidget(btn_divide_, 3);
    actions->addWidget(btn_prepay_, 3);
    actions->addWidget(btn_exact_, 3);
    actions->addWidget(btn_pay_, 3);
    root->addLayout(actions);

    connect(btn_pay_, &QPushButton::clicked, this, &TFM_PAY_FORM::btn_payClick);
    connect(btn_exact_, &QPushButton::clicked, this, &TFM_PAY_FORM::btn_pay_without_cashClick);
    connect(btn_prepay_, &QPushButton::clicked, this, &TFM_PAY_FORM::btn_prepayClick);
    connect(btn_divide_, &QPushButton::clicked, this, &TFM_PAY_FORM::btn_divideClick);
    connect(btn_cancel_, &QPushButton::clicked, this, &TFM_PAY_FORM::btn_cancelClick);
    // on_chosen fires only on taps, so the constructor calls choose_type itself after select()
    // further down.
    types_->on_chosen([this](int type) { choose_type(type); });

    // A payment offers the split only where the workplace allows it; a prepayment is only that.
    btn_divide_->setVisible(pay_mode_ && workplace_config.allowdividepaytype == 1);
    // In pay mode "Предоплата" is hidden; otherwise it is the only payment action offered, because
    // show_type hides "Без сдачи" and "Оплата" outside pay mode.
    btn_prepay_->setVisible(!pay_mode_);
    // due_ is fixed for the life of the window, so the label is set only once.
    lbl_total_->setText(general_number(due_));
    refresh_change();

    register_key_binding_window(key_form, this);
    resize(1000, 600);  // the keypad's keys at full size inside a 1024×768 screen
    // select() does not notify, so choose_type runs explicitly. If the first type is a deposit,
    // the back office is asked before the window is shown. With no types nothing is checked and
    // selected() reports 0.
    if (!types.isEmpty()) {
        types_->select(types.first().id);
        choose_type(types.first().id);
    }
    edt_result_->setFocus();
}

// Unregisters under the same name the constructor used.
TFM_PAY_FORM::~TFM_PAY_FORM() { unregister_key_binding_window(key_form); }

QWidget* TFM_PAY_FORM::make_totals()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("pnl_totals"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(18);
    lbl_total_ = amount_label(QStringLiteral("lbl_total"), box);
    edt_result_ = new QLineEdit(box);
    edt_result_->setObjectName(QStringLiteral("edt_result"));
    edt_result_->setFont(touch_font(30, true));
    edt_result_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edt_result_->setMinimumHeight(72);
    // The maximum length and the validator together cap and shape every route into the field.
    edt_result_->setMaxLength(amount_max_length);
    edt_result_->setValidator(new AmountValidator(edt_result_));
    // Without the context menu there is no menu paste; a keyboard paste still goes through the
    // validator.
    edt_result_->setContextMenuPolicy(Qt::NoContextMenu);
    lbl_change_ = amount_label(QStringLiteral("lbl_change"), box);
    lbl_change_->setStyleSheet(QStringLiteral("color: #2e7d32;"));
    grid->addWidget(caption_label(QStringLiteral("К оплате:"), box), 0, 0);
    grid->addWidget(lbl_total_, 0, 1);
    grid->addWidget(caption_label(QStringLiteral("Внесено:"), box), 1, 0);
    grid->addWidget(edt_result_, 1, 1);
    grid->addWidget(caption_label(QStringLiteral("Сдача:"), box), 2, 0);
    grid->addWidget(lbl_change_, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    // textChanged fires for typing, keypad insert, backspace, clear and setText, so the change
    // label follows every route.
    connect(edt_result_, &QLineEdit::textChanged, this, &TFM_PAY_FORM::refresh_change);
    // The amounts are not fields of their own: a tap on them means the amount handed over.
    lbl_total_->installEventFilter(this);
    lbl_change_->installEventFilter(this);
    return box;
}

QWidget* TFM_PAY_FORM::make_keypad()
{
    pnl_keypad_ = new QWidget(this);
    pnl_keypad_->setObjectName(QStringLiteral("pnl_keypad"));
    auto* grid = new QGridLayout(pnl_keypad_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    // The keys fill rows of three: 7 8 9 / 4 5 6 / 1 2 3, then '.' (i=9) at row 3 column 0 and '0'
    // (i=10) at row 3 column 1. That leaves row 3 column 2 for backspace, and row 4 for the
    // full-width clear.
    const QString keys = QStringLiteral("789456123.0");
    for (int i = 0; i < keys.size(); ++i) {
        const QChar ch = keys.at(i);
        auto* key = new QPushButton(QString(ch), pnl_keypad_);
        key->setObjectName(ch == u'.' ? QStringLiteral("key_dot") : QStringLiteral("key_") + ch);
        set_touch_role(key, "key");
        key->setFont(touch_font(touch_key_font_pt));
        set_touch_min_size(key, 88, 76);
        // Keys never take the focus, so the amount field keeps the keyboard between taps.
        key->setFocusPolicy(Qt::NoFocus);
        // A key is never made the dialog's default button, so it cannot be pressed by Enter.
        key->setAutoDefault(false);
        connect(key, &QPushButton::clicked, this, [this, ch] { edt_result_->insert(QString(ch)); });
        grid->addWidget(key, i / 3, i % 3);
    }
    auto* backspace = new QPushButton(QStringLiteral("⌫"), pnl_keypad_);
    backspace->setObjectName(QStringLiteral("key_backspace"));
    // Holding the key repeats clicked, deleting one character per repeat.
    backspace->setAutoRepeat(true);
    connect(backspace, &QPushButton::clicked, this, [this] { edt_result_->backspace(); });
    auto* clear = new QPushButton(QStringLiteral("C"), pnl_keypad_);
    clear->setObjectName(QStringLiteral("key_clear"));
    connect(clear, &QPushButton::clicked, edt_result_, &QLineEdit::clear);
    for (QPushButton* key : {backspace, clear}) {
        set_touch_role(key, "key");
        key->setFont(touch_font(touch_key_font_pt));
        set_touch_min_size(key, 88, 76);
        key->setFocusPolicy(Qt::NoFocus);
        key->setAutoDefault(false);
    }
    grid->addWidget(backspace, 3, 2);
    grid->addWidget(clear, 4, 0, 1, 3);
    return pnl_keypad_;
}

void TFM_PAY_FORM::choose_type(int type)
{
    // Deposit types need the back office's balance first; every other type only changes what the
    // window offers.
    if (is_deposit_pay_type(type))
        choose_deposit();
    else
        show_type(type);
}

void TFM_PAY_FORM::show_type(int type)
{
    // A card is charged exactly the amount due: nothing to type and no change to give. A
    // prepayment by card is still the amount the cashier types.
    const bool card = type != 0 && type == workplace_config.slip_id;
    // The three states are: pay mode with card (only "Без сдачи" shown, keypad off); pay mode with
    // another type (both buttons shown, keypad on); and prepayment mode (neither button, keypad
    // on). The type != 0 test keeps type 0 from ever counting as the card.
    btn_exact_->setVisible(pay_mode_);
    btn_pay_->setVisible(pay_mode_ && !card);
    const bool keyboard = !(card && pay_mode_);
    // A disabled keyboard must not leave an earlier amount in the field, where payment_refusal or
    // the change label would still read it.
    if (!keyboard)
        edt_result_->clear();
    set_keyboard_enabled(keyboard);
    refresh_change();
}

void TFM_PAY_FORM::choose_deposit()
{
    // Cleared first, so neither the wait nor a refusal shows the amount typed for the previous
    // type.
    edt_result_->clear();
    const std::optional<double> balance = ask_deposit_balance(this, header_.client_id, header_.discount_id, false);
    // On refusal the column goes back to the first non-deposit type; select() is silent, so
    // show_type is called directly and does not re-enter the deposit path.
    if (!balance) {
        const int first = types_->fallback_type();
        types_->select(first);
        show_type(first);
        return;
    }
    // The deposit pays what it holds: nothing to type, and "Без сдачи" would claim the whole bill.
    edt_result_->setText(general_number(deposit_fill(*balance, due_)));
    set_keyboard_enabled(false);
    btn_exact_->hide();
    btn_pay_->setVisible(pay_mode_);
}

void TFM_PAY_FORM::set_keyboard_enabled(bool on)
{
    // Read-only rather than disabled, so the field still shows its amount. eventFilter reads the
    // same flag to decide whether tapping a label should focus it.
    edt_result_->setReadOnly(!on);
    pnl_keypad_->setEnabled(on);
    if (on)
        edt_result_->setFocus();
}

// Recomputed from the current text each time, so an empty or partial amount is change_text's case
// to handle.
void TFM_PAY_FORM::refresh_change() { lbl_change_->setText(change_text(edt_result_->text(), due_)); }

void TFM_PAY_FORM::finish(const pay_choice& choice)
{
    // Only a saved order (positive id) can carry a prepayment, so prepaid_sum is not queried for a
    // new one.
    const bool prepaid = header_.id > 0 && prepaid_sum(header_.id) > 0;
    settle_payment(header_, choice, prepaid);
    // Accepted only after settle_payment has written into header_, so header() returns the settled
    // header.
    accept();
}

// Each handler checks its button: a bound key must not do what the window does not offer now.
void TFM_PAY_FORM::btn_payClick()
{
    // Buttons are hidden rather than disabled, so isHidden is the check a bound key cannot get
    // past.
    if (btn_pay_->isHidden())
        return;
    const QString text = edt_result_->text();
    if (const QString refusal = payment_refusal(text, due_); !refusal.isEmpty()) {
        show_message(refusal);
        return;
    }
    // payment_refusal has already vetted the text, so value_or(0) only covers a read that fails
    // anyway.
    finish({PayKind::typed, types_->selected(), read_amount(text).value_or(0), {}});
}

void TFM_PAY_FORM::btn_pay_without_cashClick()
{
    if (btn_exact_->isHidden())
        return;
    // The exact payment takes due_ itself, whatever the field holds.
    finish({PayKind::exact, types_->selected(), due_, {}});
}

void TFM_PAY_FORM::btn_prepayClick()
{
    if (btn_prepay_->isHidden())
        return;
    const QString text = edt_result_->text();
    if (const QString refusal = prepayment_refusal(text, due_); !refusal.isEmpty()) {
        show_message(refusal);
        return;
    }
    finish({PayKind::prepayment, types_->selected(), read_amount(text).value_or(0), {}});
}

void TFM_PAY_FORM::btn_divideClick()
{
    if (btn_divide_->isHidden())
        return;
    // The serial-port registrar prints one payment type per receipt.
    if (workplace_config.which_fr_use == 1) {
        show_message(QStringLiteral("Нельзя оплачивать несколькими видами оплаты на ФР ПОРТ 300"));
        return;
    }
    double total = 0;
    arr_pay_type split;
    // The split window reports what was handed over in total and one row per type; the choice
    // carries type 0 because the types are in split.
    if (divide_pay_window(total, split, due_, header_.client_id, header_.discount_id))
        finish({PayKind::mixed, 0, total, split});
}

void TFM_PAY_FORM::btn_cancelClick()
{
    if (!btn_cancel_->isHidden())
        reject();
}

void TFM_PAY_FORM::keyPressEvent(QKeyEvent* event)
{
    // Every key goes to the site's key table, Escape and Enter included: QDialog's own handling
    // would close the window or press a button the table does not name.
    event->accept();
    if (const int code = windows_key_code(event->key()); code != 0)
        run_key_binding(key_form, code);
}

bool TFM_PAY_FORM::eventFilter(QObject* watched, QEvent* event)
{
    // Only a press on either label, and only while the field is editable; the event still goes on
    // to the base filter either way.
    if ((watched == lbl_total_ || watched == lbl_change_) && event->type() == QEvent::MouseButtonPress
        && !edt_result_->isReadOnly())
        edt_result_->setFocus();
    return QDialog::eventFilter(watched, event);
}

bool pay_window(order_header_struct& header, const QString& mode)
{
    // The loyalty system is not part of this workstation; a site that turned it on is told so
    // and the payment goes on without it.
    if (workplace_config.loyalty_plg && header.printed == 0)
        show_message(QStringLiteral("Система лояльности на этом рабочем месте недоступна. Оплата продолжается без нее."));
    const QList<payment_type> types = offered_payment_types();
    // offered_payment_types has already told the cashier why, so the window is never opened
    // without types.
    if (types.isEmpty())
        return false;
    TFM_PAY_FORM window(header, mode, types, QApplication::activeWindow());
    if (window.exec() != QDialog::Accepted)
        return false;
    // The caller's header is replaced only on acceptance; on cancel it stays as it came in.
    header = window.header();
    return true;
}
