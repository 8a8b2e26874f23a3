/*
 * Handles the follow-ups every payment window shares: the amounts on the customer display, the
 * failure messages, and the paid-bill copy. print_paid_copy routes its print error through
 * report_print_failure, which does nothing when the error text is empty. A print failure is logged
 * and shown, but the payment stays.
 */
#include "sales_ui/payment_steps.h"

#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/workplace_config.h"
#include "sales/customer_display.h"
#include "sales/order_store.h"

void show_payment_on_display(const payment_result& paid)
{
    const display_lines d = display_for_payment(paid.handed_over, paid.change);
    show_on_customer_display(d.line1, d.line2);
}

void show_failed_payment(const payment_result& paid)
{
    show_message(paid.error);
    // The second message appears only when the back office reports money already written off.
    if (!paid.money_moved.isEmpty())
        show_message(paid.money_moved);
}

void report_print_failure(const QString& error, const QString& log_text, const QString& shown_text)
{
    // An empty error means the document printed; nothing is logged or shown.
    if (error.isEmpty())
        return;
    add_log(log_text + error);
    show_message(shown_text + error);
}

void print_paid_copy(int order_id)
{
    // Only workplaces with printorderpay set to 1 print the copy.
    if (workplace_config.printorderpay != 1)
        return;
    const QString id = QString::number(order_id);
    // The log line carries the order number, while the cashier sees the shorter text without it.
    report_print_failure(order_documents().print_ord_pay(order_id, TDM_BASE::instance().dbConnect()),
                         QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета об оплате! #") + id
                             + QStringLiteral("\r\n"),
                         QStringLiteral("Счет был сохранен! Но произошла ошибка при печати счета об оплате!\r\n"));
}
