/*
 * Provides the parts both payment windows share: a scrollable, exclusive column of payment-type
 * buttons, the footer button style, loading of the offered types, and the deposit-balance query.
 * PayTypeButtons keeps its own copy of the types so fallback_type can answer later, and reports
 * only cashier taps through the on_chosen callback, not select().
 */
#include "sales_ui/pay_window_parts.h"

#include "core/app_state.h"
#include "core/prompts.h"
#include "sales/client_deposit.h"
#include "sales_ui/elided_button.h"
#include "ui/touch_style.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QVBoxLayout>

PayTypeButtons::PayTypeButtons(const QList<payment_type>& types, QWidget* parent)
    : QScrollArea(parent), types_(types), group_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("pnl_pay_types"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Exclusive, so checking one button unchecks the last. Each button's group id is its type id,
    // so button(type) and checkedId() map straight to types.
    group_->setExclusive(true);
    for (const payment_type& t : types_) {
        // A long name from the back office ends with "…" rather than spilling out of the column.
        auto* b = new ElidedButton(column);
        b->setText(t.name);
        b->setObjectName(QStringLiteral("btn_type_%1").arg(t.id));
        b->setCheckable(true);
        b->setFont(touch_font(16, true));
        b->setMinimumHeight(72);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        group_->addButton(b, t.id);
        layout->addWidget(b);
    }
    layout->addStretch(1);
    setWidget(column);
    // QButtonGroup emits idClicked for clicks but not for setChecked, which is why select() does
    // not reach chosen_. The null test covers taps made before on_chosen is set.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (chosen_)
            chosen_(id);
    });
}

void PayTypeButtons::select(int type)
{
    if (QAbstractButton* b = group_->button(type))
        b->setChecked(true);
}

// checkedId() is -1 when nothing is checked; std::max turns that into 0.
int PayTypeButtons::selected() const { return std::max(0, group_->checkedId()); }

int PayTypeButtons::fallback_type() const
{
    // Types [deposit, cash, card] give cash; all-deposit types give the first one; an empty list
    // gives 0.
    for (const payment_type& t : types_)
        if (!is_deposit_pay_type(t.id))
            return t.id;
    return types_.isEmpty() ? 0 : types_.first().id;
}

QPushButton* pay_action_button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(touch_font(16, true));
    b->setMinimumHeight(72);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

QList<payment_type> offered_payment_types()
{
    const QList<payment_type> types = read_payment_types();
    if (types.isEmpty())
        show_message(QStringLiteral("Не найдены виды оплаты! Выполните синхронизацию с сервером."));
    return types;
}

std::optional<double> ask_deposit_balance(QWidget* window, int client_id, int discount_id, bool mixed_window)
{
    // The reply is awaited with the windows repainting and taking taps: a tap on "Без сдачи" or
    // "Оплата" meanwhile would pay from a deposit nobody has looked at.
    window->setEnabled(false);
    show_info(QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ..."));
    const deposit_offer offer =
        offer_deposit(client_id, discount_id, interface_code_of(app_state.interface_code), mixed_window);
    hide_info();
    window->setEnabled(true);
    // An unusable offer is explained with the back office's own error text before returning
    // nothing.
    if (!offer.usable) {
        show_message(offer.error);
        return std::nullopt;
    }
    return offer.balance;
}
