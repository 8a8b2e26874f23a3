/*
 * Keeps the order on screen, its header and lines, and the tabs of deferred orders for the sales
 * window. Every change to the lines goes through begin/end calls on the grid model, and each edit
 * ends in recalc, which runs recalc_order with the round_sale setting and the item discounts read
 * from the database, then emits header_changed. Lines come from a menu tap (add_menu_item: units,
 * quantity, stock, then add_to_order_table) or from a scan (item_bar_code); the edit buttons act
 * on selected_. Leaving a tab first stores its order through save_order_to_temp, and enter_tab
 * then reads the tapped one from the same store.
 */
#include "sales_ui/sales_order.h"

#include "core/app_state.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "sales/fiscal_receipts.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "sales/certificate_check.h"
#include "sales/customer_display.h"
#include "sales/item_discount.h"
#include "sales/stock.h"
#include "ui/action_access.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// A quantity above this is a mistyped barcode or price, never a real sale.
constexpr double max_quantity = 1000000;

// Accepts only (0, max_quantity]: 0.5 passes, while 0, -1 and 1000001 are refused. The callers
// treat a refusal the same as a cancelled input.
bool quantity_in_range(double q) { return q > 0 && q <= max_quantity; }

QString not_selected_text() { return QStringLiteral("Не выбрана позиция!"); }

// Returns a placeholder for id 0 and for an id with no row or a failed query. The logged-in
// employee's name comes from app_state without a query.
QString employee_name_of(int employee_id)
{
    if (employee_id == 0)
        return QStringLiteral("НЕ ВЫБРАНО");
    if (employee_id == app_state.employee_id && !app_state.employee_name.isEmpty())
        return app_state.employee_name;
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    if (exec_bound(q, QStringLiteral("SELECT name FROM s_employee WHERE id=?"), {employee_id}) && q.next())
        return q.value(0).toString();
    return QStringLiteral("НЕ ВЫБРАНО");
}

// Prefers prot_item_name when it is filled; the stock questions use this name.
QString plain_name(const order_table_struct& line)
{
    return line.prot_item_name.isEmpty() ? line.item_name : line.prot_item_name;
}

// The window's side of the stock check: a refusal is shown, a question asked.
bool stock_allows(const QString& item_name, double new_quantity, double stock, int isservice, const stock_rules& rules,
                  stock_message_style style = stock_message_style::plain)
{
    // A refusal stops with the warning sound. A question needs the cashier's yes. When the verdict
    // carries neither, the sale may go on.
    const stock_verdict verdict = check_stock(item_name, new_quantity, stock, isservice, rules, style);
    if (!verdict.refusal.isEmpty()) {
        show_message(verdict.refusal, {}, false, sound_warning);
        return false;
    }
    return verdict.question.isEmpty() || ask_yes_no(verdict.question);
}

}  // namespace

SalesOrder::SalesOrder(DeferredOrderStore& deferred, QObject* parent)
    : QObject(parent), deferred_(deferred), grid_(order_table_)
{
    bool ok = false;
    // Falls back to size 10 when the setting is missing or is not an integer.
    const int font_size = get_local_setting(QStringLiteral("sales_quantity_size")).toInt(&ok);
    grid_.set_font_size(ok ? font_size : 10);
    // Read once per window: the settings file is not read again for every line added.
    round_sale_ = get_local_setting(QStringLiteral("round_sale")) == QLatin1String("1");
    // Single-shot: delete_line starts it once the order is empty, line_added_to_display stops it,
    // and its end puts the idle text on the customer display.
    tmr_clear_display_.setSingleShot(true);
    tmr_clear_display_.setInterval(clear_display_ms);
    connect(&tmr_clear_display_, &QTimer::timeout, this, &SalesOrder::show_idle_display);
}

// " 1,5 " becomes 1.5. Text that is not a number gives nullopt, and so does a non-finite value
// such as infinity. The range is checked by the callers.
std::optional<double> SalesOrder::parse_quantity(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void SalesOrder::select_row(int row)
{
    const int n = int(order_table_.size());
    // Clamps into the table: with 3 lines, row 7 becomes 2 and row -4 becomes 0. An empty table
    // always gives -1. No signal is sent when the selection stays the same.
    const int wanted = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    if (wanted == selected_)
        return;
    selected_ = wanted;
    emit selection_changed(selected_);
}

void SalesOrder::recalc()
{
    order_recalc_options options;
    options.round_sale = round_sale_;
    // The item discount percents are read from the database on every recalculation, so changes
    // there show at the next edit.
    options.item_percents = database_item_discounts(TDM_BASE::instance().dbConnect());
    recalc_order(order_header_, order_table_, options);
    grid_.lines_recalculated();
    emit header_changed();
}

void SalesOrder::append_line(const order_table_struct& line)
{
    // The begin/end pairs around each change to order_table_ keep the grid model's rows in step
    // with the list.
    grid_.begin_append();
    order_table_.append(line);
    grid_.end_append();
}

void SalesOrder::remove_line(int row)
{
    grid_.begin_remove(row);
    order_table_.removeAt(row);
    grid_.end_remove();
}

void SalesOrder::load_order(const order_header_struct& header, const order_table_type& lines)
{
    grid_.begin_reset();
    order_header_ = header;
    order_table_ = lines;
    grid_.end_reset();
    was_modyfied_h_ = false;
    was_modyfied_t_ = false;
    // -2 is a value select_row never stores, so the select_row below always emits
    // selection_changed, even when row 0 was selected before the load.
    selected_ = -2;  // forces the signal below
    recalc();
    select_row(order_table_.isEmpty() ? -1 : 0);
}

void SalesOrder::nil_header_body()
{
    // The new header takes the shift, employee, default client, service percent and price type
    // from app_state and the workplace config.
    new_order_settings s;
    s.interface_code = app_state.interface_code;
    s.change_id = int(get_change_id());
    s.employee_id = app_state.employee_id;
    s.cash_client_id = workplace_config.cash_client_id;
    s.service_percent = workplace_config.service_percent;
    s.use_service_percent = workplace_config.use_service_percent;
    s.sell_price_id = workplace_config.sell_price_id;
    s.idap = app_state.idap;
    s.wpid = app_state.wpid;
    order_header_struct header;
    init_order_header(header, s);
    // An empty load clears both modified flags and leaves no line selected.
    load_order(header, {});
    // The default client brings the scheme it has at this moment.
    if (s.cash_client_id > 0)
        get_client(s.cash_client_id, {}, false);
}

void SalesOrder::change_header(const order_header_struct& header, bool changed)
{
    order_header_ = header;
    if (changed)
        was_modyfied_h_ = true;
    recalc();
}

int SalesOrder::set_old_flag()
{
    // Only status 0 lines change; lines that are already saved or refused (any other status) keep
    // their status.
    for (order_table_struct& line : order_table_)
        if (line.status == 0)
            line.status = 1;
    grid_.lines_recalculated();  // the "*" of new lines goes
    return int(order_table_.size());
}

void SalesOrder::mark_changed()
{
    was_modyfied_h_ = true;
    was_modyfied_t_ = true;
}

void SalesOrder::order_saved(int order_id, bool printed)
{
    order_header_.id = order_id;
    if (printed)
        order_header_.printed = 1;
    set_old_flag();
    was_modyfied_h_ = false;
    was_modyfied_t_ = false;
    emit header_changed();
}

bool SalesOrder::add_to_order_table(const menu_struct& row, const complex_array_type& components,
                                    const QString& measure_name, int measure_id, int certificate_id, double price,
                                    double count)
{
    // Combos are exempt from the zero-price block because their price comes from the components.
    if (workplace_config.block_zero_sale == 1 && row.price == 0 && row.complex != 1) {
        show_message(QStringLiteral("Нельзя совершить продажу по цене НОЛЬ (0)!"));
        return false;
    }
    std::optional<double> chosen_price;
    // The price-type choice is skipped for combos and for items sold in units; add_menu_item sets
    // has_specification on its copy of the row when units exist. The choice is offered only with
    // two or more types. Cancelling it returns before anything is appended.
    if (row.complex != 1 && row.has_specification != 1 && workplace_config.choose_price_type_front == 1) {
        const QList<price_choice> choices = price_type_choices(current_menu_context(), row.item_id, row.price);
        if (choices.size() >= 2) {
            QStringList names;
            QList<double> prices;
            for (const price_choice& c : choices) {
                names << c.name;
                prices << c.price;
            }
            const int chosen = choose(names, prices);
            if (chosen < 0)
                return false;
            chosen_price = choices.at(chosen).price;
        }
    }
    // chosen_price stays empty unless a type was picked, and make_order_line then works from the
    // price passed in.
    append_line(make_order_line(line_source(row), components, measure_name, measure_id, certificate_id, price, count,
                                chosen_price, row.remain_count));
    // The note choice opens on the line just appended, before recalc. Combos and certificate lines
    // never get it.
    if (workplace_config.alwaysUseNote == 1 && row.complex != 1 && certificate_id == 0)
        choose_row_note(int(order_table_.size()) - 1);
    recalc();
    // The journal entry (action 6) is written after recalc, so it carries the new total. An error
    // is only shown; the line stays in the order.
    if (const QString error = add_strange_action(6, order_header_.id, row.item_id, order_header_.total_sum); !error.isEmpty())
        show_message(error);
    was_modyfied_t_ = true;
    line_added_to_display(order_table_.last());
    select_row(int(order_table_.size()) - 1);
    return true;
}

std::optional<double> SalesOrder::ask_item_quantity(const menu_struct& row) const
{
    // Without askCount and for an item that is not weighed, the quantity is 1 and no keypad opens.
    // Otherwise the keypad starts at "0", so a plain confirm gives 0, which is out of range and
    // cancels the sale.
    if (workplace_config.askCount != 1 && row.weight != 1)
        return 1.0;
    const auto q = parse_quantity(ask_keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите количество"),
                                                     row.weight == 1));
    if (!q || !quantity_in_range(*q))
        return std::nullopt;
    return q;
}

int SalesOrder::choose(const QStringList& names, const QList<double>& prices) const
{
    // With no chooser installed, every choice counts as cancelled (-1).
    return chooser_ ? chooser_(names, prices) : -1;
}

bool SalesOrder::add_menu_item(const menu_struct& tapped)
{
    menu_struct row = tapped;
    // Groups and stop-listed items return false without any message.
    if (row.isgroup == 1 || row.in_stop_list == 1)
        return false;
    // Any line that already carries a certificate blocks every further sale. sell_certificate in
    // turn needs an empty order, so a certificate always stands alone.
    for (const order_table_struct& line : order_table_)
        if (line.certificate_id >= 1) {
            show_message(QStringLiteral("В счете можно продать только один сертификат..."));
            return false;
        }
    // Combos and certificates take their own paths, which skip the units, quantity and stock steps
    // below.
    if (row.complex == 1)
        return sell_combo(row);
    if (row.certificate == 1)
        return sell_certificate(row);
    // Items sold in units (a portion, half a portion) take the unit's own price; without a
    // choice the item is sold as it stands in the menu.
    QString measure_name;
    int measure_id = 0;
    double price = row.price;
    const QList<item_unit> units = get_item_specifications(current_menu_context(), row.item_id);
    if (!units.isEmpty()) {
        // Setting this on the copy makes add_to_order_table skip its price-type choice, because
        // the unit's price already decides the price.
        row.has_specification = 1;
        QStringList names;
        QList<double> prices;
        for (const item_unit& u : units) {
            names << u.measure_name;
            prices << u.price;
        }
        const int chosen = choose(names, prices);
        if (chosen >= 0) {
            measure_name = units.at(chosen).measure_name;
            measure_id = units.at(chosen).measure_id;
            price = units.at(chosen).price;
        }
    }
    const auto quantity = ask_item_quantity(row);
    if (!quantity)
        return false;
    // The stock check uses the quantity just asked, so a weighed 0.35 kg is checked as 0.35.
    if (!stock_allows(row.name, *quantity, row.remain_count, row.isservice, current_stock_rules(),
                      stock_message_style::menu))
        return false;
    return add_to_order_table(row, {}, measure_name, measure_id, 0, price, *quantity);
}

bool SalesOrder::sell_certificate(const menu_struct& row)
{
    // Besides an empty order, a certificate needs the fast-food or salon interface.
    if (!order_table_.isEmpty()) {
        show_message(QStringLiteral("Нельзя продать сертификат если в счете имеются другие позиции..."));
        return false;
    }
    if (!is(app_state.interface_code, InterfaceCode::fast_food) && !is(app_state.interface_code, InterfaceCode::salon)) {
        show_message(QStringLiteral("Сертификат нельзя продать в текущем интерфейсе..."));
        return false;
    }
    // The back office names the printed certificate being sold; the line carries that instance.
    int instance_id = 0;
    // check_certificate fills instance_id. A refusal there leaves the order unchanged. The line is
    // always one piece at the menu price.
    if (!check_certificate(QStringLiteral("sale"), row.certificate_id, instance_id))
        return false;
    return add_to_order_table(row, {}, {}, 0, instance_id, row.price, 1);
}

bool SalesOrder::item_bar_code(const QString& text, lookup_kind kind)
{
    // The lookup asks its questions through the window's keypad, yes/no prompt and chooser, the
    // same ones a menu tap uses.
    found_item_questions ask;
    ask.quantity = [](bool weighed) {
        return ask_keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите количество"), weighed);
    };
    ask.yes_no = [](const QString& question) { return ask_yes_no(question); };
    ask.choose = [this](const QStringList& names, const QList<double>& prices) { return choose(names, prices); };
    const found_line found =
        ::item_bar_code(current_menu_context(), text, kind, current_found_item_rules(order_header_.type_price_id), ask);
    // The message is shown even when a line came back with it; only a missing line stops the sale.
    if (!found.error.isEmpty())
        show_message(found.error, {}, false, found.sound);
    const std::optional<order_table_struct>& line = found.line;
    if (!line)
        return false;
    // A certificate found by its barcode or code is sold like one tapped in the menu: confirmed first.
    if (const int certificate = certificate_of_item(TDM_BASE::instance().dbConnect(), line->item_id); certificate > 0) {
        // Builds a menu row from the found line, with prot_item_name as the name, so the
        // certificate path gets the fields it reads.
        menu_struct row;
        row.pos_id = line->pos_id;
        row.item_id = line->item_id;
        row.name = line->prot_item_name;
        row.division_id = line->division_id;
        row.price = line->price;
        row.certificate = 1;
        row.certificate_id = certificate;
        return sell_certificate(row);
    }
    if (line->complex == 1) {
        menu_struct combo;
        combo.pos_id = line->pos_id;
        combo.item_id = line->item_id;
        combo.name = line->prot_item_name;
        combo.division_id = line->division_id;
        combo.complex = 1;
        return sell_combo(combo);
    }
    // A plain scanned item is appended as the lookup built it. This path has none of
    // add_to_order_table's zero-price block, price-type choice, note prompt or journal entry.
    append_line(*line);
    recalc();
    was_modyfied_t_ = true;
    line_added_to_display(order_table_.last());
    select_row(int(order_table_.size()) - 1);
    return true;
}

bool SalesOrder::change_quantity()
{
    if (selected_ < 0 || selected_ >= order_table_.size()) {
        show_message(not_selected_text());
        return false;
    }
    order_table_struct& line = order_table_[selected_];
    // Status 1 lines are already saved, and a change to them would not reach the stored order.
    if (line.status == 1) {
        show_message(QStringLiteral("Нельзя изменит количество у сохраненного товара!"));
        return false;
    }
    // A deferred order's stored rows are only ever added to, never rewritten: a new count on such a
    // line would show on screen and be lost when the tab is left.
    if (line.temp != 0) {
        show_message(QStringLiteral("Нельзя изменить количество у отложенного товара! Чтобы добавить, нажмите "
                                    "\"Повторить\", чтобы убрать - \"Удалить\"."));
        return false;
    }
    if (line.complex == 1) {
        show_message(QStringLiteral("Нельзя изменять количество у комбо блюда! Количество выбирается при формировании "
                                    "кобмо-заказа с помощью кнопки \"Количество\""));
        return false;
    }
    const auto count = parse_quantity(
        ask_keyboard_input(general_number(line.count), false, QStringLiteral("Введите кол-во"), line.weight == 1));
    bool changed = false;
    // Zero or less would make a new line a refusal; nonsense sizes are typing errors.
    if (count && quantity_in_range(*count) && *count != line.count
        && (*count <= line.count
            || stock_allows(plain_name(line), *count, line.remain_count, line.isservice, current_stock_rules()))) {
        line.count = *count;
        changed = true;
        was_modyfied_t_ = true;
    }
    recalc();
    return changed;
}

bool SalesOrder::repeat_line()
{
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    // The cashier and hall-admin interfaces get no repeat, and no message is shown.
    if (code == InterfaceCode::cashier || code == InterfaceCode::hall_admin)
        return false;
    if (selected_ < 0 || selected_ >= order_table_.size()) {
        show_message(not_selected_text());
        return false;
    }
    const int row = selected_;
    const order_table_struct line = order_table_.at(row);
    // Certificates and combos are never repeated, and no message is shown.
    if (line.certificate_id > 0 || line.complex == 1)
        return false;
    const auto number = parse_quantity(
        ask_keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите повторяемое количество"), line.weight == 1));
    bool changed = false;
    if (number && quantity_in_range(*number)) {
        // A saved or deferred line is never rewritten: the repeat becomes a new line and is
        // written to the action log. A new line grows in place after the stock check of the total:
        // 2 plus 3 checks 5.
        if (line.status != 0 || line.temp != 0) {
            append_line(repeat_of_line(line, *number));
            add_action_log(QStringLiteral("Повтор позиции ") + line.item_name + QStringLiteral(" в количестве ")
                               + general_number(*number) + QStringLiteral(" в счете №") + QString::number(order_header_.id)
                               + QStringLiteral(" - ") + app_state.employee_name,
                           log_delete_row);
            changed = true;
        } else if (stock_allows(plain_name(line), line.count + *number, line.remain_count, line.isservice,
                                current_stock_rules())) {
            order_table_[row].count += *number;
            changed = true;
        }
    }
    if (changed)
        was_modyfied_t_ = true;
    recalc();
    return changed;
}

bool SalesOrder::delete_line()
{
    // The cashier interface cannot delete; the tap is ignored without a message.
    if (is(app_state.interface_code, InterfaceCode::cashier))
        return false;
    if (selected_ < 0 || selected_ >= order_table_.size()) {
        show_message(not_selected_text());
        return false;
    }
    const int row = selected_;
    const order_table_struct line = order_table_.at(row);
    // A line already sent to the kitchen is refused, never deleted.
    if (line.status != 0) {
        // A saved line needs the refusal right (or its password) and goes to refuse_line instead
        // of being removed.
        if (!check_front_right(QStringLiteral("can_refuse_row"), QStringLiteral("pwdrefuse"),
                               QStringLiteral("\"Отказа\"")))
            return false;
        return refuse_line(row);
    }
    if (!check_front_right(QStringLiteral("can_delete_row"), QStringLiteral("pwdDeleteFromOrder"),
                           QStringLiteral("\"удаления из счета\"")))
        return false;
    // A deferred line is removed from the store first. An error there is shown, but the line still
    // leaves the screen.
    if (line.temp == 1) {
        const QString error = deferred_.delete_line_rows(order_header_.id, line);
        if (!error.isEmpty())
            show_message(QStringLiteral("Произошла ошибка при удалении позиции в отложенном счете... ") + error);
    }
    add_action_log(QStringLiteral("Удаление позиции ") + line.item_name + QStringLiteral(" в счете №")
                       + QString::number(order_header_.id) + QStringLiteral(" - ") + app_state.employee_name,
                   log_delete_row);
    // Action 7 in the journal, with the total from before the removal.
    if (const QString error = add_strange_action(7, order_header_.id, line.item_id, order_header_.total_sum); !error.isEmpty())
        show_message(error);
    remove_line(row);
    was_modyfied_t_ = true;
    // Forces the selection signal. The selection keeps the same index or moves to the new last
    // line: deleting row 2 of 3 selects row 1, and deleting the only line gives -1.
    selected_ = -2;
    recalc();
    select_row(std::min(row, int(order_table_.size()) - 1));
    if (order_table_.isEmpty())
        tmr_clear_display_.start();
    return true;
}

void SalesOrder::line_added_to_display(const order_table_struct& line)
{
    const display_lines d = display_for_line(line);
    show_on_customer_display(d.line1, d.line2);
    // Stops a pending idle countdown so that the idle text does not overwrite the line just shown.
    tmr_clear_display_.stop();
}

void SalesOrder::show_idle_display()
{
    // Stopping here keeps a countdown already running from firing again after the idle text is
    // already up.
    tmr_clear_display_.stop();
    const display_lines d = display_idle();
    show_on_customer_display(d.line1, d.line2);
}

// Deferred-order tabs ----------------------------------------------------------------------------

QString SalesOrder::deferred_caption(int id) const
{
    // Scans every stored order. An id that is not there gives number 0 and the placeholder
    // employee name.
    int idout = 0;
    int employee_id = 0;
    for (const deferred_order_info& info : deferred_.orders())
        if (info.id == id) {
            idout = info.idout;
            employee_id = info.employee_id;
        }
    return QStringLiteral("Отложенный счет №") + QString::number(idout) + QLatin1Char(' ') + employee_name_of(employee_id);
}

void SalesOrder::start_tabs(bool few_orders)
{
    tabs_.clear();
    active_tab_ = -1;
    // Without few_orders the store is not read, and the window gets one tab and no "+".
    const QList<deferred_order_info> stored = few_orders ? deferred_.orders() : QList<deferred_order_info>{};
    if (stored.isEmpty()) {
        tabs_.append({0, QStringLiteral("Новый счет"), {}});
        if (few_orders)
            tabs_.append({plus_tab_tag, QStringLiteral("   +"), {}});
        active_tab_ = 0;
        nil_header_body();
    } else {
        // With stored orders there is no new-order tab yet: the first stored order is shown, and
        // "+" creates a new one.
        for (const deferred_order_info& info : stored)
            tabs_.append({info.id, deferred_caption(info.id), {}});
        tabs_.append({plus_tab_tag, QStringLiteral("   +"), {}});
        enter_tab(0);
    }
    emit tabs_changed();
}

void SalesOrder::add_new_tab(int deferred_id, bool start_new_order)
{
    // The tab is appended at the end. Only a new order (tag 0) brings a fresh "+" after it;
    // enter_tab removes the old "+" first.
    tabs_.append({deferred_id, QStringLiteral("Новый счет"), {}});
    active_tab_ = int(tabs_.size()) - 1;
    if (deferred_id == 0)
        tabs_.append({plus_tab_tag, QStringLiteral("   +"), {}});
    if (start_new_order)
        nil_header_body();
    emit tabs_changed();
}

int SalesOrder::save_order_to_temp()
{
    // 0 means nothing was stored: nothing changed, or a new order still has no lines. A failed
    // save also gives 0 and keeps both flags set.
    if (!was_modyfied_t_ && !was_modyfied_h_)
        return 0;
    if (order_header_.id == 0 && order_table_.isEmpty())
        return 0;
    const order_write written = deferred_.save(order_header_, order_table_);
    if (!written.error.isEmpty())
        show_message(written.error);
    const int id = written.id;
    if (id > 0) {
        order_header_.id = id;
        // Stored now: the next save must not add these lines a second time.
        for (order_table_struct& line : order_table_)
            if (line.temp_status == 0) {
                line.temp = 1;
                line.temp_status = 1;
            }
        grid_.lines_recalculated();
        was_modyfied_h_ = false;
        was_modyfied_t_ = false;
    }
    return id;
}

void SalesOrder::change_tab(int index)
{
    if (index < 0 || index >= tabs_.size() || index == active_tab_)
        return;
    // The "+" tab holds no order and is never saved. to_store is taken before the save, because a
    // successful save clears the flags it reads.
    if (active_tab_ >= 0 && tabs_[active_tab_].tag != plus_tab_tag) {
        const bool to_store = (was_modyfied_t_ || was_modyfied_h_) && !(order_header_.id == 0 && order_table_.isEmpty());
        const int id = save_order_to_temp();
        if (id > 0) {
            // The new order's tab now names its stored order: a new order saved as id 15 gets tag
            // 15 and that order's caption.
            tabs_[active_tab_].tag = id;
            tabs_[active_tab_].caption = deferred_caption(id);
        } else if (to_store) {
            // Not stored (the reason was shown): the order stays on screen instead of being lost.
            emit tabs_changed();
            return;
        }
    }
    enter_tab(index);
    emit tabs_changed();
}

void SalesOrder::enter_tab(int index)
{
    const int tag = tabs_.at(index).tag;
    if (tag == plus_tab_tag) {
        // At most one new unsaved order: "+" starts one only when the last order was put aside.
        if (index > 0 && tabs_.at(index - 1).tag != 0) {
            tabs_.removeAt(index);
            add_new_tab(0, true);
        } else if (index > 0) {
            enter_tab(index - 1);
        }
        return;
    }
    active_tab_ = index;
    order_header_struct header;
    order_table_type lines;
    // Tag 0 reads nothing (found is false), so a new order starts. A stored order that cannot be
    // found also becomes a new order.
    const deferred_read read = tag > 0 ? deferred_.load(tag, header, lines) : deferred_read{};
    if (!read.error.isEmpty())
        show_message(read.error);
    if (read.found)
        load_order(header, lines);
    else
        nil_header_body();
}

sale_key& SalesOrder::current_sale_key()
{
    // Falls back to window_key_ when no tab is active, so there is always a key to keep across
    // retries.
    return active_tab_ >= 0 && active_tab_ < tabs_.size() ? tabs_[active_tab_].key : window_key_;
}

bool SalesOrder::order_paid()
{
    // window_key_ is always reset. The tab's key goes when the tab is removed or replaced below.
    window_key_ = {};
    const int tag = active_tab_ >= 0 && active_tab_ < tabs_.size() ? tabs_.at(active_tab_).tag : 0;
    // A stored copy that could not be removed is only logged; the payment stands.
    if (tag > 0 && !deferred_.remove(tag))
        add_log(QStringLiteral("Оплаченный счет не удален из отложенных: #") + QString::number(tag));
    // With other order tabs open, the paid tab goes and the last order tab is shown.
    if (order_tab_count() > 1) {
        drop_active_tab();
        return false;
    }
    if (active_tab_ >= 0 && active_tab_ < tabs_.size())
        tabs_[active_tab_] = {0, QStringLiteral("Новый счет"), {}};
    emit tabs_changed();
    return true;
}

bool SalesOrder::exit_order()
{
    const int order_tabs = order_tab_count();
    const int tag = active_tab_ >= 0 ? tabs_.at(active_tab_).tag : 0;
    const QString question = QStringLiteral("Вы действительно хотите закрыть отложенный счет? Данные будут потеряны!");
    // A new order is kept nowhere: one mistaken tap must not lose the lines the cashier took.
    const QString new_order_question = QStringLiteral("Вы действительно хотите закрыть новый счет? Данные будут потеряны!");
    // Tag 0 is a new order, which is stored nowhere. Only a non-empty one asks; an empty new order
    // closes without a question.
    if (tag <= 0 && !order_table_.isEmpty() && !ask_yes_no(new_order_question))
        return false;
    // On the last order tab a deferred order is confirmed and removed from the store, and true
    // lets the window close.
    if (order_tabs <= 1) {
        if (tag > 0 && !ask_yes_no(question))
            return false;
        if (tag > 0)
            deferred_.remove(tag);
        abandon_sale();
        return true;
    }
    // With more tabs open, the order's tab is closed instead, and false keeps the window open.
    if (tag > 0) {
        if (!ask_yes_no(question))
            return false;
        deferred_.remove(tag);
    }
    abandon_sale();
    drop_active_tab();
    return false;
}

void SalesOrder::abandon_sale()
{
    sale_key& key = current_sale_key();
    // An empty key text means no payment was attempted, so there is nothing to report.
    if (key.text.isEmpty())
        return;
    if (const QString warning = fiscal_receipts().sale_abandoned(key.text); !warning.isEmpty())
        show_message(warning);
    // The cleared key makes the next payment attempt start afresh.
    key = {};
}

int SalesOrder::order_tab_count() const
{
    int order_tabs = 0;
    for (const order_tab& t : tabs_)
        if (t.tag != plus_tab_tag)
            ++order_tabs;
    return order_tabs;
}

void SalesOrder::drop_active_tab()
{
    tabs_.removeAt(active_tab_);
    // Walks back over "+" tabs from the end. The callers drop a tab only while more than one order
    // tab is open, so an order tab remains to be shown.
    int last_order_tab = int(tabs_.size()) - 1;
    while (last_order_tab > 0 && tabs_.at(last_order_tab).tag == plus_tab_tag)
        --last_order_tab;
    enter_tab(last_order_tab);
    emit tabs_changed();
}
