// "Оплата" of the sales window: the cashier's payment of a new order (fast food, salon) and the
// waiter's payment of a printed order. The money is taken by the payment in src/sales; this file
// asks, shows and prints around it.
#include "sales_ui/sales_window.h"

#include "core/app_state.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "sales/customer_display.h"
#include "sales/order_payment.h"
#include "sales/order_reader.h"
#include "sales/order_store.h"
#include "sales/stock.h"
#include "sales_ui/pay_window.h"
#include "sales_ui/payment_steps.h"

#include <QPushButton>

namespace {

// True for every interface code except cashier, waiter, hall_admin and requests; for those four,
// btn_payClick returns without doing anything.
bool pay_offered_in(InterfaceCode code)
{
    return code != InterfaceCode::cashier && code != InterfaceCode::waiter && code != InterfaceCode::hall_admin
        && code != InterfaceCode::requests;
}

// Short stock is only a question: the cashier may sell what the records say is not there.
bool stock_allows_payment(const order_table_type& lines)
{
    // Stock is checked only when warn_about_remains is exactly 1; any other value lets the payment
    // go on unchecked.
    if (workplace_config.warn_about_remains != 1)
        return true;
    QList<order_line_stock> stock;
    // Each line passes its name, ordered count, recorded remainder and service flag;
    // stock_shortage_question returns an empty text when nothing is short.
    for (const order_table_struct& line : lines)
        stock.append({line.item_name, line.count, line.remain_count, line.isservice});
    const QString question = stock_shortage_question(stock);
    // A No answer to the shortage question stops the payment.
    return question.isEmpty() || ask_yes_no(question);
}

}  // namespace

void TFM_SALES::btn_payClick()
{
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    // A call while the button is hidden or disabled does nothing, just as a call from an interface
    // code that offers no payment.
    if (!pay_offered_in(code) || btn_pay_->isHidden() || !btn_pay_->isEnabled())
        return;
    // The stock check runs before disable_btn, so a refusal here needs no enable_btn.
    if (!stock_allows_payment(order_.order_table()))
        return;
    // From here on, every early return calls enable_btn, because the buttons stay disabled during
    // the payment.
    disable_btn();
    if (order_.order_table().isEmpty()) {
        show_message(QStringLiteral("Нельзя оплатить пустой счет!"));
        enable_btn();
        return;
    }
    // In the salon, a missing employee opens the employee choice. If it is still 0 afterwards, a
    // No answer stops the payment, and a Yes pays with employee id 0.
    if (code == InterfaceCode::salon && order_.order_header().employee_id == 0) {
        btn_employeeClick();
        if (order_.order_header().employee_id == 0
            && !ask_yes_no(QStringLiteral("Сотрудник не был выбран! Хотите продолжить?"))) {
            show_message(QStringLiteral("Выберите сотрудника!"));
            enable_btn();
            return;
        }
    }
    // This reminder appears only when the setting is 1, and it never stops the payment.
    if (workplace_config.rememberAboutDiscount == 1)
        show_message(QStringLiteral("Проверьте, что установлена скидка\r\n и установлено количество гостей!"));
    const display_lines due = display_for_amount_due(order_.order_header().total_sum);
    show_on_customer_display(due.line1, due.line2);

    // The payment window and pay_new_order work on this local copy of the header, not on the
    // order's own header.
    order_header_struct header = order_.order_header();
    if (!pay_window(header, QStringLiteral("pay"))) {
        enable_btn();
        return;
    }
    show_info(QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ..."));
    const payment_result paid = pay_new_order(header, order_.order_table(), order_.current_sale_key());
    hide_info();
    if (!paid.paid) {
        show_failed_payment(paid);
        enable_btn();
        return;
    }
    if (!paid.notice.isEmpty())
        show_message(paid.notice);
    show_payment_on_display(paid);
    order_.show_idle_display_later();
    // A true result means the window was already closed, so enable_btn must not run.
    if (print_after_payment(paid.header))
        return;  // the pre-bill failed: the window closes
    // The form is reset only when order_paid reports true; otherwise the same order stays on
    // screen.
    if (order_.order_paid())
        init_form(true);
    enable_btn();
}

// Fast food and the salon print what the workplace asks for once the order is paid. True when
// the window was closed (a pre-bill that failed).
bool TFM_SALES::print_after_payment(const order_header_struct& paid)
{
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    if (code != InterfaceCode::fast_food && code != InterfaceCode::salon)
        return false;
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    const QString id = QString::number(paid.id);
    // A failed sub-order print is reported but does not stop the rest of the printing.
    if (workplace_config.printsubordinfastfood == 1)
        report_print_failure(order_documents().print_sub_ord(paid.id, db, QStringLiteral("sub")),
                             QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника! #") + id
                                 + QStringLiteral("\r\n"),
                             QStringLiteral("Счет был сохранен! Но произошла ошибка при печати подзаказника!\r\n"));
    // A failed order print is reported, the window is closed with result_leave, and
    // print_paid_copy and the gift offer are skipped.
    if (workplace_config.printorder == 1) {
        const QString error = order_documents().print_order(paid.id, db);
        if (!error.isEmpty()) {
            const QString text = QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета на оплату!\r\n");
            report_print_failure(error, text, text);
            close_form(result_leave);
            return true;
        }
    }
    print_paid_copy(paid.id);
    // The gift is offered only when gift_count is exactly 1.
    if (paid.gift_count == 1)
        offer_gift_after_payment(paid);
    return false;
}

void TFM_SALES::btn_pay_offClick()
{
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    const order_header_struct& shown = order_.order_header();
    // This path only pays orders that have been printed (printed equal to 1) and are not yet
    // closed, outside fast food and the salon.
    if (code == InterfaceCode::fast_food || code == InterfaceCode::salon || btn_pay_off_->isHidden()
        || shown.printed != 1 || shown.closed == 1)
        return;
    // The order as stored: another workstation may have changed it since it was opened.
    order_header_struct header;
    order_table_type lines;
    const order_header_read read = load_order_header(shown.id, header, OrderTables::saved);
    // Lines are read only when the header was found; either failure gives the same message before
    // any button is disabled.
    const QString lines_error = read.found ? load_order_lines(shown.id, {}, OrderTables::saved, lines) : QString();
    if (!read.found || !lines_error.isEmpty()) {
        show_message(QStringLiteral("Произошла непредвиденная ошибка при загрузке шапки счета."));
        return;
    }
    disable_btn();
    // The display shows only what is still owed: a total of 1500 with 500 already from the client
    // shows 1000.
    const display_lines due = display_for_amount_due(header.total_sum - header.sum_from_client);
    show_on_customer_display(due.line1, due.line2);
    if (!pay_window(header, QStringLiteral("pay"))) {
        enable_btn();
        return;
    }
    show_info(QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ..."));
    // The payment takes the stored header and lines, not the order held by the window.
    const payment_result paid = pay_saved_order(header, lines, order_.current_sale_key());
    hide_info();
    if (!paid.paid) {
        show_failed_payment(paid);
        enable_btn();
        return;
    }
    if (!paid.notice.isEmpty())
        show_message(paid.notice);
    // A failure to write the journal entry is shown but does not undo the payment or stop the
    // closing.
    if (const QString error = add_strange_action(9, paid.header.id, 0, paid.header.total_sum); !error.isEmpty())
        show_message(error);
    show_payment_on_display(paid);
    print_paid_copy(paid.header.id);
    // After a successful payment the window always closes: with result_close when the local
    // setting "dont_close_waiter_form" is "1", and with result_leave otherwise.
    close_form(get_local_setting(QStringLiteral("dont_close_waiter_form")) == QLatin1String("1") ? result_close
                                                                                                 : result_leave);
}
