// The client of the order and its discount scheme, the order-wide and per-line percentages typed
// by staff, and the manual price change: the parts of SalesOrder that shape what the guest pays.
#include "sales_ui/sales_order.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "sales/certificate_check.h"
#include "sales/client_lookup.h"
#include "sales/menu.h"
#include "ui/action_access.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// Copies the workplace settings that the scheme functions take, so those functions get a plain
// value.
scheme_workplace current_scheme_workplace()
{
    scheme_workplace w;
    w.service_percent = workplace_config.service_percent;
    w.use_service_percent = workplace_config.use_service_percent;
    w.sell_price_id = workplace_config.sell_price_id;
    w.with_gifts = workplace_config.with_gifts;
    return w;
}

// The client as the header's client field shows it.
QString client_field_text(int client_id)
{
    // A client id of 0 or less, a failed query, a missing row or an empty name all give the text
    // "НЕ ВЫБРАНО".
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    if (client_id > 0 && exec_bound(q, QStringLiteral("SELECT name FROM s_clients WHERE id=?"), {client_id}) && q.next()
        && !q.value(0).toString().isEmpty())
        return q.value(0).toString();
    return QStringLiteral("НЕ ВЫБРАНО");
}

QString percent_text(int percent) { return QString::number(percent) + QLatin1Char('%'); }

// Only a non-empty error from add_strange_action reaches the cashier. Callers pass type 3 for a
// discount, 4 for a service change and 5 for a client change.
void note_strange_action(int type, int order_id, int item_id, double total)
{
    if (const QString error = add_strange_action(type, order_id, item_id, total); !error.isEmpty())
        show_message(error);
}

}  // namespace

bool SalesOrder::has_unsaved_lines() const
{
    // A line with status 0 has not been saved yet; the price-type question in get_client is asked
    // only when such a line exists.
    return std::any_of(order_table_.cbegin(), order_table_.cend(),
                       [](const order_table_struct& line) { return line.status == 0; });
}

void SalesOrder::reset_manual_discount_service()
{
    // Clears the per-line flags that change_line_percent sets; the lines' percent values
    // themselves are left as they are.
    for (order_table_struct& line : order_table_) {
        line.new_service = 0;
        line.new_discount = 0;
    }
}

bool SalesOrder::get_client(int client_id, const QString& code, bool journal)
{
    // The old client's text and the total are captured before anything changes, for the journal
    // entry at the end.
    const QString client_before = client_field_text(order_header_.client_id);
    const double total_before = order_header_.total_sum;
    client_struct chosen;
    discount_struct scheme;
    // The client is looked up by code or by id; a failure returns before anything on the order is
    // touched.
    if (!select_client_for_order(chosen, scheme, code, client_id))
        return false;

    const scheme_workplace workplace = current_scheme_workplace();
    // Compared with the type the order has now: once the client is bound it is the new one.
    const int old_price_type = order_header_.type_price_id;
    // For example, an order on price type 1 and a client whose type is 2 make other_prices true.
    const bool other_prices = client_price_type(chosen, workplace) != old_price_type;
    // The question is asked only when prices differ, the client is not the workplace's cash client
    // and some lines are unsaved. Answering no abandons the whole change.
    if (other_prices && chosen.client_id != workplace_config.cash_client_id && has_unsaved_lines()
        && !ask_yes_no(QStringLiteral("Выбранный клиент имеет другой тип цен! Перезаполнить табличную часть? (Все "
                                      "текущие цены будут перезаполнены и будет установлен новый клиент!)")))
        return false;
    // A certificate scheme is spent with one printed certificate: the back office confirms its
    // barcode, and the order carries that instance from here on.
    if (scheme.usecertificates == 1) {
        int instance_id = 0;
        if (!check_certificate(QStringLiteral("use"), scheme.certificateid, instance_id))
            return false;
        scheme.certificateid = instance_id;
    }

    // Client and scheme are stored only after every point of refusal above, so a cancelled change
    // leaves them as they were.
    client_ = chosen;
    discount_ = scheme;
    // apply_client_scheme returns the header rebuilt for the client and scheme. Its type_price_id
    // is the type the lines are repriced to below.
    order_header_ = apply_client_scheme(order_header_, chosen, scheme, workplace, app_state.interface_code);
    if (other_prices) {
        const menu_context ctx = current_menu_context();
        // Every line is repriced to the new type before recalc, and listeners learn the new type
        // through price_type_changed.
        apply_price_type_to_order(ctx, order_table_, order_header_.type_price_id);
        emit price_type_changed(order_header_.type_price_id);
    }
    // Percentages typed on single lines give way to the client's scheme.
    reset_manual_discount_service();
    // The default client of a new order is no change to save.
    if (journal)
        was_modyfied_h_ = true;
    // recalc runs before offer_gift and the log, so both see the new total.
    recalc();
    offer_gift();
    // With journal false the function stops here, writing neither a log entry nor a strange-action
    // note.
    if (!journal)
        return true;
    add_action_log(QStringLiteral("Изменение клиента\r\nСтарый: ") + client_before + QStringLiteral("\r\nСумма до: ")
                       + general_number(total_before) + QStringLiteral("\r\nНовый: ")
                       + client_field_text(order_header_.client_id) + QStringLiteral("\r\nСкидка: ")
                       + percent_text(order_header_.discount_percent) + QStringLiteral("\r\nСервис: ")
                       + percent_text(order_header_.service_percent) + QStringLiteral("\r\nСумма после: ")
                       + general_number(order_header_.total_sum),
                   log_change);
    note_strange_action(5, order_header_.id, 0, order_header_.total_sum);
    return true;
}

void SalesOrder::offer_gift()
{
    // When no gift button is due, a false signal with an empty caption is sent; otherwise the
    // caption carries the client's points.
    if (!offers_gift_button(discount_, current_scheme_workplace(), app_state.interface_code)) {
        emit gift_offer_changed(false, {});
        return;
    }
    QString error;
    const std::optional<double> points = client_points(TDM_BASE::instance().dbConnect(), client_.client_id, &error);
    // A failed points read is shown, yet the button is still offered with 0 points.
    if (!points)
        show_message(QStringLiteral("Ошибка при выводе на кнопку \"Подарок\" количества баллов клиента... ") + error);
    emit gift_offer_changed(true, gift_button_caption(points.value_or(0)));
}

// Both wrappers call one routine, where order_percent picks the header field and the right,
// password and captions that go with it.
bool SalesOrder::change_order_discount() { return change_order_percent(order_percent::discount); }
bool SalesOrder::change_order_service() { return change_order_percent(order_percent::service); }

bool SalesOrder::change_order_percent(order_percent which)
{
    const bool discount = which == order_percent::discount;
    // The right and its password are checked before the keypad opens; a refusal changes nothing.
    if (!check_front_right(discount ? QStringLiteral("can_discount") : QStringLiteral("can_service"),
                           discount ? QStringLiteral("pwdDiscount") : QStringLiteral("pwdservicepercent"),
                           discount ? QStringLiteral("\"Скидки\"") : QStringLiteral("\"Сервиса\"")))
        return false;
    // This is a reference into the header, so the branches below write straight into the order.
    int& percent = discount ? order_header_.discount_percent : order_header_.service_percent;
    const int old = percent;
    const QString typed = ask_keyboard_input(QString::number(old), false,
                                             discount ? QStringLiteral("Введите процент скидки")
                                                      : QStringLiteral("Введите процент сервиса"),
                                             false);
    const percent_entry entry = parse_percent(typed);
    // There are three outcomes. Text that is not a number keeps the old percent. A number out of
    // range resets the percent to 0. Otherwise the typed value is stored, for example 15.
    if (!entry.value) {
        show_message(not_a_whole_number_text(typed));
    } else if (!entry.in_range) {
        percent = 0;
        show_message(discount ? QStringLiteral("Неправильно ввели скидку...") : QStringLiteral("Неправильно ввели сервис..."));
    } else {
        percent = *entry.value;
    }
    // Even a text that is no number ends the lines' own percentages: the order's are in force again.
    reset_manual_discount_service();
    // The header is marked changed and recalculated in all three cases, since the line percentages
    // have already been cleared.
    was_modyfied_h_ = true;
    recalc();
    // Text that is not a number ends here with false, after the recalculation.
    if (!entry.value)
        return false;
    const double total = order_header_.total_sum;
    // An unsaved order (id 0) gets no action log, but the strange-action note below is written
    // either way.
    if (order_header_.id > 0)
        add_action_log(discount ? QStringLiteral("Изменение скидки\r\nСтарая: ") + QString::number(old)
                                      + QStringLiteral("\r\nНовая: ") + QString::number(*entry.value)
                                      + QStringLiteral(" Сумма: ") + general_number(total)
                                : QStringLiteral("Изменение обслуживания\r\nСтарый: ") + QString::number(old)
                                      + QStringLiteral("\r\nНовый: ") + QString::number(*entry.value)
                                      + QStringLiteral(" Сумма:") + general_number(total),
                       log_change);
    note_strange_action(discount ? 3 : 4, order_header_.id, 0, total);
    return true;
}

// The selected line when it may still be changed; otherwise the cashier is told why and null.
order_table_struct* SalesOrder::editable_line(const QString& saved_refusal)
{
    // selected_ must index a line; -1, or an index past the end of the table, is refused.
    if (selected_ < 0 || selected_ >= order_table_.size()) {
        show_message(QStringLiteral("Не выбрана позиция!"));
        return nullptr;
    }
    order_table_struct& line = order_table_[selected_];
    // A line with status 1 is saved; the caller supplies the message that fits its own change.
    if (line.status == 1) {
        show_message(saved_refusal);
        return nullptr;
    }
    // A deferred order's stored rows are never rewritten: a change would be lost with the tab.
    if (line.temp != 0) {
        show_message(QStringLiteral("Нельзя изменить отложенную позицию! Чтобы добавить, нажмите \"Повторить\", "
                                    "чтобы убрать - \"Удалить\"."));
        return nullptr;
    }
    return &line;
}

bool SalesOrder::change_line_discount() { return change_line_percent(order_percent::discount); }
bool SalesOrder::change_line_service() { return change_line_percent(order_percent::service); }

bool SalesOrder::change_line_percent(order_percent which)
{
    const bool discount = which == order_percent::discount;
    if (!check_front_right(discount ? QStringLiteral("can_discount") : QStringLiteral("can_service"),
                           discount ? QStringLiteral("pwdDiscount") : QStringLiteral("pwdservicepercent"),
                           discount ? QStringLiteral("\"Скидки\"") : QStringLiteral("\"Сервиса\"")))
        return false;
    order_table_struct* line = editable_line(discount ? QStringLiteral("На сохраненную позицию нельзя установить скидку!")
                                                      : QStringLiteral("На сохраненную позицию нельзя установить обслуживание!"));
    if (!line)
        return false;
    int& percent = discount ? line->discount_percent : line->service_percent;
    const int old = percent;
    const percent_entry entry = parse_percent(ask_keyboard_input(
        QString::number(old), false, discount ? QStringLiteral("Введите скидку") : QStringLiteral("Введите сервис"), false));
    // Text that is not a number cancels quietly here. The order-wide change instead reports it and
    // still resets the line percentages.
    if (!entry.value)
        return false;
    if (!entry.in_range) {
        show_message(discount ? QStringLiteral("Неправильно ввели скидку...") : QStringLiteral("Неправильно ввели сервис..."));
        return false;
    }
    (discount ? line->new_discount : line->new_service) = 1;
    percent = *entry.value;
    const QString item_name = line->item_name;
    const int item_id = line->item_id;
    // A line change marks the table as modified (was_modyfied_t_), while the order-wide changes
    // mark the header (was_modyfied_h_).
    was_modyfied_t_ = true;
    recalc();
    const double total = order_header_.total_sum;
    if (order_header_.id > 0)
        add_action_log((discount ? QStringLiteral("Изменение скидки: ") : QStringLiteral("Изменение сервиса: ")) + item_name
                           + QStringLiteral("\r\nСтарое: ") + QString::number(old) + QStringLiteral("\r\nНовое: ")
                           + QString::number(*entry.value) + QStringLiteral(" Сумма: ") + general_number(total),
                       log_change);
    // Unlike the order-wide note, this one carries the line's item id.
    note_strange_action(discount ? 3 : 4, order_header_.id, item_id, total);
    return true;
}

bool SalesOrder::change_line_price()
{
    order_table_struct* line = editable_line(QStringLiteral("Нельзя изменить цену у сохраненного товара!"));
    // The line is checked first, then the price password; either refusal returns false with the
    // price unchanged.
    if (!line || !get_pwd_result(QStringLiteral("pwdChangePrice"), QStringLiteral("\"Изменение цены\"")))
        return false;
    // A negative price is no price: refused like a text that is not a number.
    const std::optional<double> price =
        parse_price(ask_keyboard_input(general_number(line->price), false, QStringLiteral("Введите цену"), true));
    if (!price)
        return false;
    // A price change writes no action log and no strange-action note; it only sets the modified
    // flag and recalculates.
    line->price = *price;
    was_modyfied_t_ = true;
    recalc();
    return true;
}
