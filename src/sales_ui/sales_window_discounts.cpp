// The sales window's taps on the client, the discount and service of the order and of a line, the
// price of a line and the gift button. The rules are SalesOrder's (order_discounts.cpp).
#include "sales_ui/discount_edits.h"
#include "sales_ui/sales_window.h"

#include "core/prompts.h"
#include "ui/action_access.h"

#include <QPushButton>

namespace {

gift_window_opener installed_gift_window;

// A control the open mode has not hidden or locked: key bindings reach the handlers as well.
bool usable(const QWidget* w) { return w && w->isEnabled() && !w->isHidden(); }

}  // namespace

void set_gift_window(gift_window_opener opener) { installed_gift_window = std::move(opener); }

void TFM_SALES::btn_clientClick()
{
    if (usable(btn_client_)
        && check_front_right(QStringLiteral("can_view_client"), QStringLiteral("pwdclient"),
                             QStringLiteral("выбора \"Клиента\"")))
        order_.get_client(0, {});
    focus_barcode();
}

void TFM_SALES::client_card_scanned(const QString& code)
{
    order_.get_client(0, code);
    focus_barcode();
}

void TFM_SALES::btn_discountClick()
{
    if (usable(btn_discount_))
        order_.change_order_discount();
    focus_barcode();
}

void TFM_SALES::btn_serviceClick()
{
    if (usable(btn_service_))
        order_.change_order_service();
    focus_barcode();
}

void TFM_SALES::btn_manual_discountClick()
{
    if (usable(btn_hand_discount_))
        order_.change_line_discount();
    focus_barcode();
}

void TFM_SALES::btn_manual_serviceClick()
{
    if (usable(btn_hand_service_))
        order_.change_line_service();
    focus_barcode();
}

void TFM_SALES::btn_change_priceClick()
{
    if (usable(btn_change_price_))
        order_.change_line_price();
    focus_barcode();
}

// A gift given on its own starts a new order; lines not saved yet are dropped only when the
// cashier agrees.
void TFM_SALES::btn_giftClick()
{
    if (!usable(btn_gift_))
        return;
    if (!installed_gift_window) {
        not_available(QStringLiteral("Подарки"));
        return;
    }
    if (order_.has_unsaved_lines()
        && !ask_yes_no(QStringLiteral("В счете есть несохраненные позиции. После подарка начнется новый счет, и они "
                                      "будут потеряны. Продолжить?"))) {
        focus_barcode();
        return;
    }
    const order_header_struct& h = order_.order_header();
    if (installed_gift_window(h.client_id, h.discount_id, 0))
        init_form(true);
    focus_barcode();
}

// A scheme with gifts offers them once its order is paid.
void TFM_SALES::offer_gift_after_payment(const order_header_struct& paid)
{
    if (installed_gift_window)
        installed_gift_window(paid.client_id, paid.discount_id, paid.id);
    else
        not_available(QStringLiteral("Подарки"));
}
