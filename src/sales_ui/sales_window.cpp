/*
 * The sales order window: it prepares a new order, a stored or deferred order, or a delivery
 * request, then shows, hides or locks controls by interface code, local settings and opening mode.
 * Edits go to order_, and repaint_header reads them back through refresh_names and
 * refresh_caption. A save runs from a button: show_saving_notice, then save_order_of_btn, which
 * calls write_order to open a transaction, commits or marks the order printed, calls order_saved,
 * prints, and finally close_form. disable_btn and enable_btn share hidden_by_disable_, and
 * caption_id_ and inf_str_ carry the caption between init_form_show and refresh_caption.
 */
#include "sales_ui/sales_window.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "sales/order_reader.h"
#include "sales/order_request.h"
#include "sales/order_store.h"
#include "sales_ui/header_edits.h"
#include "sales_ui/sales_menu_panel.h"
#include "sales_ui/table_list_dialog.h"
#include "ui/data_errors.h"
#include "ui/key_bindings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>

#include <exception>

namespace {

// Row height used while chk_normal_mode_ is checked; otherwise apply_row_height uses two text
// lines and never less than 48.
constexpr int compact_row_height = 35;

// Name of a reference row by id, or the fallback when there is none.
QString name_by_id(const QString& sql, int id, const QString& fallback)
{
    // An id of 0 or below means nothing is chosen and costs no query; for example, client_id 0
    // gives the fallback straight away.
    if (id <= 0)
        return fallback;
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    // A failed query, no row, or an empty name in the first column all give the fallback as well.
    if (exec_bound(q, sql, {id}) && q.next() && !q.value(0).toString().isEmpty())
        return q.value(0).toString();
    return fallback;
}

// Only the exact text "1" counts as on; an empty value or any other text counts as off.
bool setting_is_one(const char* key) { return get_local_setting(QString::fromLatin1(key)) == QLatin1String("1"); }

// What an opening mode does to one control of the window, found by its name. Controls that this
// window does not have are skipped.
enum class control_change { hide, disable, read_only };
// One entry of a mode table: the objectName to look up and what to do to each widget of that name.
struct control_rule {
    const char* name;
    control_change change;
};

// Mode 2: the order is only looked at.
const control_rule view_mode_rules[] = {
    {"edt_client", control_change::read_only},   {"btn_client", control_change::disable},
    {"edt_shtrih", control_change::read_only},   {"btn_shtrih", control_change::disable},
    {"btn_table", control_change::disable},      {"btn_guest_count", control_change::disable},
    {"btn_discount", control_change::disable},   {"btn_service", control_change::disable},
    {"btn_pay", control_change::disable},        {"btn_search", control_change::disable},
    {"edt_search", control_change::disable},     {"Image2", control_change::disable},
    {"btn_code_search", control_change::disable}, {"btn_print", control_change::disable},
    {"btn_repeat", control_change::hide},        {"btn_delete", control_change::hide},
    {"btn_back", control_change::hide},          {"btn_note", control_change::hide},
    {"btn_more_edits", control_change::hide},    {"div_tab", control_change::hide},
    {"pnl_menu", control_change::hide},
};

// Mode 5: the cash window changes the order's table, guests, discount and client only.
const control_rule cash_edit_rules[] = {
    {"btn_shtrih", control_change::disable},     {"edt_shtrih", control_change::disable},
    {"btn_pay", control_change::disable},        {"btn_search", control_change::disable},
    {"edt_search", control_change::disable},     {"Image2", control_change::disable},
    {"btn_code_search", control_change::disable}, {"btn_repeat", control_change::hide},
    {"btn_hand_note", control_change::hide},
    {"btn_change_price", control_change::hide},  {"btn_change_quantity", control_change::hide},
    {"btn_hand_service", control_change::hide},  {"btn_hand_discount", control_change::hide},
    {"btn_note", control_change::hide},          {"div_tab", control_change::hide},
};

// Mode 5 on an order already printed or paid: nothing left to change.
const control_rule cash_edit_locked_rules[] = {
    {"pnl_menu", control_change::hide},          {"btn_delete", control_change::hide},
    {"btn_more_edits", control_change::hide},    {"btn_table", control_change::disable},
    {"btn_guest_count", control_change::disable}, {"btn_discount", control_change::disable},
    {"btn_service", control_change::disable},    {"edt_client", control_change::disable},
    {"btn_client", control_change::disable},
};

// Mode 3 on a printed order: the pre-bill is out, the order is locked for the waiter.
const control_rule printed_rules[] = {
    {"edt_client", control_change::read_only},   {"edt_client", control_change::disable},
    {"btn_client", control_change::disable},     {"edt_shtrih", control_change::read_only},
    {"edt_shtrih", control_change::disable},     {"btn_shtrih", control_change::disable},
    {"btn_table", control_change::disable},      {"btn_guest_count", control_change::disable},
    {"btn_discount", control_change::disable},   {"btn_service", control_change::disable},
    {"btn_pay", control_change::hide},           {"btn_repeat", control_change::hide},
    {"btn_delete", control_change::hide},        {"btn_note", control_change::hide},
    {"btn_print", control_change::hide},         {"div_tab", control_change::hide},
    {"btn_more_edits", control_change::hide},    {"pnl_menu", control_change::hide},
    {"btn_search", control_change::disable},     {"edt_search", control_change::disable},
    {"Image2", control_change::disable},         {"btn_code_search", control_change::disable},
};

// The array size is a template parameter, so each table is passed without a count. findChildren
// searches all descendants, so every widget with that name changes, including ones in nested
// panels. A name with no widget changes nothing. Nothing is ever undone: each call only adds hides
// and disables to what earlier calls did.
template <std::size_t N>
void apply_rules(QWidget* window, const control_rule (&rules)[N])
{
    for (const control_rule& rule : rules)
        for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(rule.name))) {
            switch (rule.change) {
            case control_change::hide: w->setVisible(false); break;
            case control_change::disable: w->setEnabled(false); break;
            // A read-only line edit still shows its text but takes no typing; any other widget
            // under this rule is disabled.
            case control_change::read_only:
                if (auto* edit = qobject_cast<QLineEdit*>(w))
                    edit->setReadOnly(true);
                else
                    w->setEnabled(false);
                break;
            }
        }
}

}  // namespace


// Resets the window to a new empty order and always returns true. The header is cleared before
// repaint_header, so the old order's names and sums do not stay on screen. The price type reaches
// the menu before a level is loaded, so menu prices follow the order's price type.
bool TFM_SALES::init_form(bool repaint_menu, bool object_given)
{
    order_.nil_header_body();
    repaint_header();
    menu_->set_price_type(order_.order_header().type_price_id);
    // The list shows the group it was on; the buttons are drawn again only when asked.
    if (sells_from_menu() && menu_->view() == 1)
        menu_->load_level(menu_->cur_parent_id());
    else if (sells_from_menu() && repaint_menu)
        menu_->load_level(0);
    // Runs after the order is reset, because the row height is measured from the font of grid row
    // 0.
    apply_row_height();
    // A table passed by the caller needs no table choice.
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    // The table is asked for only by waiter and fast-food workplaces. The guest count below is
    // asked for only by the waiter workplace.
    if (workplace_config.use_choose_table == 1 && (code == InterfaceCode::waiter || code == InterfaceCode::fast_food)
        && !object_given)
        btn_tableClick();
    if (workplace_config.ask_guset_count == 1 && code == InterfaceCode::waiter)
        btn_guest_countClick();
    return true;
}

// Opens a stored order from the saved or the deferred tables and returns false when the header is
// not found or its lines fail to load. A header error is shown, but only read.found decides
// whether to go on. On success caption_id_ is set to order_id, so refresh_caption keeps the
// inf_str_ built here and does not read it again. For example, a saved order with id_out 57 is
// captioned "Счет №57 от " followed by texts.created.
bool TFM_SALES::init_form_show(int order_id, int mode, OrderTables tables)
{
    add_action_log(QStringLiteral("Просмотр счета №") + QString::number(order_id) + QStringLiteral(" - ")
                       + app_state.employee_name,
                   log_view);
    order_header_struct header;
    order_header_texts texts;
    const order_header_read read = load_order_header(order_id, header, tables, &texts);
    // An error text may come with a found header; it is shown and loading goes on.
    if (!read.error.isEmpty())
        show_message(read.error);
    if (!read.found)
        return false;
    menu_->set_price_type(header.type_price_id);
    if (sells_from_menu())
        menu_->load_level(0);
    order_table_type lines;
    const QString lines_error = load_order_lines(order_id, {}, tables, lines);
    // Both header and lines must load before order_ changes, so a failure here leaves the current
    // order untouched.
    if (!lines_error.isEmpty()) {
        show_message(lines_error);
        return false;
    }
    order_.load_order(header, lines);
    caption_id_ = order_id;
    inf_str_ = (tables == OrderTables::saved ? QStringLiteral("Счет №") : QStringLiteral("Отложенный счет №"))
        + QString::number(texts.id_out) + QStringLiteral(" от ") + texts.created;
    repaint_header();
    apply_row_height();
    // Applied last, because the mode tables read printed and closed from the header loaded just
    // above.
    show_mode_buttons(mode);
    return true;
}

// Builds an order from a delivery request without storing it, and always returns true. The header
// is copied from order_ after the client, table and guest choices, so those choices are kept. Only
// the note is replaced and the lines are replaced with the request's items.
bool TFM_SALES::init_form_request(int client_id, int request_id, const QString& request_note,
                                  const request_items& items)
{
    repaint_header();
    // The request's client comes with its scheme, as the default client of any new order.
    if (client_id > 0)
        order_.get_client(client_id, {}, false);
    // A waiter puts the delivered order on a table and counts its guests like a new order.
    if (is(app_state.interface_code, InterfaceCode::waiter)) {
        if (workplace_config.use_choose_table == 1)
            btn_tableClick();
        if (workplace_config.ask_guset_count == 1)
            btn_guest_countClick();
    }
    // The copy is taken after btn_tableClick and btn_guest_countClick, so the chosen table and
    // guests go into the loaded order.
    order_header_struct header = order_.order_header();
    header.note = request_note_text(request_id, request_note);
    order_.load_order(header, request_lines(items));
    // The request is not stored yet: leaving the window saves it.
    order_.mark_changed();
    return true;
}

// Only three modes change controls: view, cash edit, and show on a printed order. Any other mode,
// or show on an unprinted order, leaves the controls as they are. In cash edit the base table is
// always applied, and the locked table is added when the order is closed or printed.
void TFM_SALES::show_mode_buttons(int mode)
{
    const order_header_struct& h = order_.order_header();
    if (mode == sales_mode_view) {
        apply_rules(this, view_mode_rules);
    } else if (mode == sales_mode_cash_edit) {
        apply_rules(this, cash_edit_rules);
        if (h.closed == 1 || h.printed == 1)
            apply_rules(this, cash_edit_locked_rules);
    } else if (mode == sales_mode_show && h.printed == 1) {
        apply_rules(this, printed_rules);
        // In show mode on a printed order, the pay-off button is shown only when
        // waitercantakepayment is 1.
        btn_pay_off_->setVisible(workplace_config.waitercantakepayment == 1);
    }
}

// Sets which controls the workplace offers from its interface code, workplace_config and local
// settings. Steps that follow can hide what earlier ones showed, so the order of the steps
// matters. For example, div_tab_ is hidden again below whenever few_orders is not 1.
void TFM_SALES::show_btns()
{
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    const order_header_struct& h = order_.order_header();
    const bool open_order = h.printed != 1 && h.closed != 1;
    btn_client_->setVisible(code != InterfaceCode::cashier);

    if (code == InterfaceCode::fast_food || code == InterfaceCode::salon) {
        if (workplace_config.few_orders == 1) {
            // Restoring the deferred orders starts the window afresh; a table given by the caller stays.
            const int object_id = h.object_id;
            // h refers into order_, which start_tabs may replace, so the table id is copied first.
            // The table is put back only when the restored order is new and has no table of its
            // own.
            order_.start_tabs(true);
            if (object_id > 0 && order_.order_header().id == 0 && order_.order_header().object_id == 0)
                put_on_given_table(order_, object_id);
        }
    } else {
        div_tab_->hide();
    }

    if (code == InterfaceCode::waiter || code == InterfaceCode::hall_admin || code == InterfaceCode::tariffs) {
        // For these codes the back button shows only while the request button is hidden.
        btn_back_->setVisible(btn_request_->isHidden());
        if (code == InterfaceCode::tariffs)
            btn_print_->setVisible(h.printed == 1);
        else
            btn_print_->setVisible(open_order && on_request_ != sales_mode_request);
    } else if (code == InterfaceCode::fast_food) {
        btn_pay_->show();
        btn_request_->setVisible(setting_is_one("doc_request"));
    } else if (code == InterfaceCode::salon) {
        // With master_print_order set, the salon prints open orders instead of taking payment
        // here.
        if (!setting_is_one("master_print_order"))
            btn_pay_->show();
        else
            btn_print_->setVisible(open_order);
        pnl_employee_->show();
        btn_journal_->show();
        btn_materials_->show();
        btn_note_->hide();
    }

    menu_->set_search_shown(workplace_config.search_in_menu == 1);
    // This matches sells_from_menu: the cashier and the hall administrator get no menu and no
    // barcode or code entry.
    if (!sells_from_menu()) {
        menu_->hide();
        for (QWidget* w : {static_cast<QWidget*>(edt_shtrih_), static_cast<QWidget*>(btn_shtrih_),
                           static_cast<QWidget*>(btn_code_search_)})
            w->setEnabled(false);
    }
    btn_change_price_->setVisible(workplace_config.useChangePrice == 1);
    btn_chat_->setVisible(workplace_config.chat);
    lbl_saving_->hide();
    if (workplace_config.displ_b == 1)
        order_.show_idle_display();
    // This applies to every code. Codes other than fast food and salon have already had the tabs
    // hidden above.
    if (workplace_config.few_orders != 1)
        div_tab_->hide();

    // The same setting sends scans to client_card_scanned in the barcode handlers, so the caption
    // tells which lookup a scan will do.
    lbl_shtrih_->setText(setting_is_one("search_client_by_bc") ? QStringLiteral("Штрих-код клиента")
                                                               : QStringLiteral("Штрих-код товара"));
    const bool hide_barcode = setting_is_one("HideBarcode");
    for (QWidget* w : {static_cast<QWidget*>(lbl_shtrih_), static_cast<QWidget*>(edt_shtrih_),
                       static_cast<QWidget*>(btn_shtrih_)})
        w->setVisible(!hide_barcode);
    // Each hidden header field goes with its caption and its button.
    const struct {
        const char* setting;
        const char* names[3];
    } header_fields[] = {
        {"HideGuest", {"lbl_guest", "btn_guest_count", "cap_guest"}},
        {"HideObject", {"lbl_table", "btn_table", "cap_table"}},
        {"HideService", {"lbl_service", "btn_service", "cap_service"}},
        {"HideDiscount", {"lbl_discount", "btn_discount", "cap_discount"}},
    };
    // Hiding goes by objectName over all descendants, so a name this window lacks is skipped.
    for (const auto& field : header_fields)
        if (setting_is_one(field.setting))
            for (const char* name : field.names)
                for (QWidget* w : findChildren<QWidget*>(QString::fromLatin1(name)))
                    w->hide();
    lbl_price_type_->setVisible(code != InterfaceCode::cashier && code != InterfaceCode::waiter
                                && code != InterfaceCode::hall_admin);
    // The remains warning shows only when warnings are on and the option reads "0". A missing
    // option defaults to "1", which keeps the label hidden.
    lbl_remains_->setVisible(workplace_config.warn_about_remains == 1
                             && get_option(QStringLiteral("is_remains_actual"), QStringLiteral("1")) == QLatin1String("0"));
}

// Saving ----------------------------------------------------------------------------------------

// Writes what changed inside a transaction left open for the caller: the new lines of a saved
// order, or the whole of a new one. saved tells whether anything was written; false when a write
// failed (already rolled back and told).
bool TFM_SALES::write_order(int& order_id, bool& saved)
{
    const order_header_struct& h = order_.order_header();
    const order_table_type& lines = order_.order_table();
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    bool header_changed = order_.was_modyfied_h();
    bool lines_changed = order_.was_modyfied_t();
    if (code == InterfaceCode::tariffs && h.id == 0 && h.object_id > 0)
        header_changed = lines_changed = true;  // a tariff order exists as soon as its object runs

    // Early returns that write nothing report the header's own id with saved false, so the caller
    // knows no transaction is open.
    order_id = h.id;
    saved = false;
    order_write written;
    // There are three cases: a deferred order becomes a new saved order, a saved order gets its
    // changes, and a new order is written whole.
    if (deferred_order_id() > 0) {
        // A deferred order's id is one of the deferred tables: it becomes a saved order of its own,
        // never an update of the saved order that happens to share the number.
        order_header_struct as_new = h;
        as_new.id = 0;
        order_table_type all_lines = lines;
        // Status 0 marks a line as not yet stored; the update branch below picks out exactly these
        // lines, and here every line of the deferred order is written as new.
        for (order_table_struct& line : all_lines)
            line.status = 0;
        if (!done_or_shown(begin_transaction()))
            return false;
        // Taken out in the same transaction: a deferred order billed at another workstation
        // meanwhile is not saved a second time.
        if (!deferred_.take_in_transaction(deferred_order_id())) {
            done_or_shown(rollback_transaction());
            show_message(QStringLiteral("Отложенный счет уже сохранен или удален на другом рабочем месте!"));
            return false;
        }
        saved = true;
        written = TDM_WORK_BASE::instance().save_to_base(as_new, all_lines);
    } else if (h.id != 0) {
        // An unchanged saved order opens no transaction and counts as success.
        if (!header_changed && !lines_changed)
            return true;
        order_table_type new_lines;
        // Only lines with status 0 are sent. The header is always sent, and the last argument
        // tells the store whether the lines changed.
        if (lines_changed)
            for (const order_table_struct& line : lines)
                if (line.status == 0)
                    new_lines.append(line);
        if (!done_or_shown(begin_transaction()))
            return false;
        saved = true;
        written = TDM_WORK_BASE::instance().update_to_base(h, new_lines, OrderTables::saved, lines_changed ? 1 : 0);
    } else {
        const bool changed = header_changed || lines_changed;
        // A tariff order is written on any change, even with no lines. Other new orders need a
        // change and at least one line. For example, a new waiter order whose header changed but
        // has no lines returns true and writes nothing.
        if (!(code == InterfaceCode::tariffs ? changed : changed && !lines.isEmpty()))
            return true;
        if (!done_or_shown(begin_transaction()))
            return false;
        saved = true;
        written = TDM_WORK_BASE::instance().save_to_base(h, lines);
    }
    // An id of 0 from the store means the write failed, and written.error says why.
    order_id = written.id;
    if (order_id == 0) {
        // The store has rolled back already: nothing is held while the cashier reads why.
        show_message(written.error);
        return false;
    }
    return true;
}

// Kitchen tickets of the new lines and, for a pre-bill, the bill itself. The order is saved
// whatever the printer does: a failure is logged and shown, never undone.
void TFM_SALES::print_after_save(int order_id, bool pre_bill)
{
    // The kitchen tickets print only when printsubord is 1. The bill prints only for a pre-bill
    // and only when printorder is 1. Each failure is shown first with the printer's text and then
    // with the note that the order is stored.
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    const QString id = QString::number(order_id);
    // The printer's own reason first, then what it means for the order.
    const QString tickets_error =
        workplace_config.printsubord == 1 ? order_documents().print_sub_ord(order_id, db, QStringLiteral("sub")) : QString();
    if (!tickets_error.isEmpty()) {
        show_message(tickets_error);
        add_log(pre_bill ? QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета! #") + id
                         : QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника! #") + id);
        show_message(QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника!"));
    }
    const QString bill_error =
        pre_bill && workplace_config.printorder == 1 ? order_documents().print_order(order_id, db) : QString();
    if (!bill_error.isEmpty()) {
        show_message(bill_error);
        add_log(QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета! #") + id);
        show_message(QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета!"));
    }
}

// The id of the deferred order the window shows, 0 for a saved or new order.
int TFM_SALES::deferred_order_id() const
{
    const int active = order_.active_tab();
    const int id = order_.order_header().id;
    // The order is deferred only when the active tab index is in range and that tab's tag equals
    // the header id; fill_tabs stores the same tag as tab data. For example, active tab 1 with tag
    // 42 and header id 42 gives 42, while header id 42 with a different tag gives 0.
    return id > 0 && active >= 0 && active < order_.tabs().size() && order_.tabs().at(active).tag == id ? id : 0;
}

// Returns true when nothing needed storing or the order was stored. With print, it also marks the
// order printed and commits inside one transaction, then prints tickets and the pre-bill.
bool TFM_SALES::save_order_of_btn(bool print)
{
    const order_table_type& lines = order_.order_table();
    // Each line with no item needs its own yes, and one no stops before anything is written. For
    // example, the prompt for the third line reads "НОМЕР СТРОКИ 3".
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).item_id == 0
            && !ask_yes_no(QStringLiteral("НЕСУЩЕСТВУЮЩАЯ НОМЕНКЛАТУРНАЯ ПОЗИЦИЯ. НОМЕР СТРОКИ ") + QString::number(i + 1)
                           + QStringLiteral(". ПРОДОЛЖИТЬ?")))
            return false;

    int order_id = 0;
    bool saved = false;
    if (!write_order(order_id, saved))
        return false;

    if (print) {
        // A print request on a new order that write_order left unwritten, such as one with no
        // change, has no id and stops here.
        if (order_id == 0)
            return false;  // nothing stored to print
        // write_order leaves no transaction open when a saved order had no changes, so one is
        // opened here for the printed mark.
        if (!in_transaction() && !done_or_shown(begin_transaction()))
            return false;
        const printed_mark mark = TDM_WORK_BASE::instance().set_printed_order(order_id);
        // When the mark fails, the transaction is rolled back, which also drops the order written
        // above in the same transaction.
        if (!mark.marked) {
            done_or_shown(rollback_transaction());
            show_message(mark.error);
            show_message(QStringLiteral("Ошибка сохранения счета при печати! "));
            return false;
        }
        const order_write committed = TDM_WORK_BASE::instance().commit_if_sums_agree(order_id);
        if (!mark.error.isEmpty())
            show_message(mark.error);  // printed; only the delivery request kept its status
        // An id of 0 means nothing was committed. The order keeps its unsaved state in order_ and
        // the window stays open.
        if (committed.id == 0) {
            if (!committed.error.isEmpty())
                show_message(committed.error);
            return false;
        }
        // The order has its id and its lines are saved only once the commit holds them.
        order_.order_saved(order_id, true);
        print_after_save(order_id, true);
        return true;
    }

    // The transaction exists only if write_order set saved, so commit only then; otherwise nothing
    // changed and there is nothing to commit or print.
    if (!saved)
        return true;
    if (!done_or_shown(commit_transaction()))
        return false;
    order_.order_saved(order_id, false);
    print_after_save(order_id, false);
    return true;
}

void TFM_SALES::show_saving_notice()
{
    lbl_saving_->show();
    // The notice must reach the screen before the save and the printers hold the window thread.
    lbl_saving_->repaint();
    // User input is left out, so clicks and keys during the save are not handled in the middle of
    // it; Qt keeps them queued for later.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Buttons that leave the window ------------------------------------------------------------------

void TFM_SALES::close_form(int result)
{
    // tag_ records the result for whoever reads it after exec: 0 for close, 1 for leave. Any other
    // result leaves tag_ as it was.
    if (result == result_close)
        tag_ = 0;
    else if (result == result_leave)
        tag_ = 1;
    done(result);
}

void TFM_SALES::btn_printClick()
{
    // A printed order is not printed again from here.
    if (order_.order_header().printed == 1) {
        show_message(QStringLiteral("Счет распечатан!"));
        return;
    }
    // Controls are hidden before the questions, and every early exit below calls enable_btn to
    // bring them back.
    disable_btn();
    if (workplace_config.rememberAboutDiscount == 1 && !ask_yes_no(QStringLiteral("Вы установили скидку и количество гостей?"))) {
        enable_btn();
        return;
    }
    if (order_.order_table().isEmpty()) {
        show_message(QStringLiteral("Счет пуст!"));
        enable_btn();
        return;
    }
    // Time-tariff sessions (a game still running on the table) are checked here once this
    // database keeps them.
    show_saving_notice();
    const bool ok = save_order_of_btn(true);
    lbl_saving_->hide();
    if (!ok) {
        enable_btn();
        return;
    }
    // The header id is read after the save, so a new order logs the id it was just given. An error
    // here is shown but does not stop the window from closing.
    if (const QString error = add_strange_action(8, order_.order_header().id, 0, order_.order_header().total_sum); !error.isEmpty())
        show_message(error);
    close_form(result_leave);
}

void TFM_SALES::btn_backClick()
{
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    // These workplaces have no back action; for them the key or button does nothing.
    if (code == InterfaceCode::cashier || code == InterfaceCode::fast_food || code == InterfaceCode::hall_admin
        || code == InterfaceCode::salon || code == InterfaceCode::requests)
        return;
    disable_btn();
    // A printed order is locked, so it closes without a save.
    if (order_.order_header().printed == 1) {
        close_form(result_close);
        return;
    }
    show_saving_notice();
    const bool ok = save_order_of_btn(false);
    lbl_saving_->hide();
    if (ok)
        close_form(result_close);
    else
        enable_btn();
}

void TFM_SALES::btn_exitClick()
{
    // disable_btn hides pnl_header_, so a hidden header means a save or question is under way, and
    // a second exit does nothing.
    if (!pnl_header_->isVisible())
        return;  // a save is running: its end decides
    disable_btn();
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    if (code == InterfaceCode::waiter || code == InterfaceCode::hall_admin || code == InterfaceCode::tariffs) {
        if (order_.order_header().printed != 1) {
            show_saving_notice();
            const bool ok = save_order_of_btn(false);
            lbl_saving_->hide();
            if (!ok) {
                enable_btn();
                return;
            }
        }
        // With dont_close_waiter_form set to "1" the result is close; otherwise it is leave.
        close_form(setting_is_one("dont_close_waiter_form") ? result_close : result_leave);
    } else if (code == InterfaceCode::fast_food || code == InterfaceCode::salon) {
        // For fast food and salon, exit_order decides whether the window may close; a refusal
        // keeps it open with its controls back.
        if (order_.exit_order())
            close_form(result_close);
        else
            enable_btn();
    } else {
        close_form(result_close);
    }
}

void TFM_SALES::not_available(const QString& what)
{
    show_message(what + QStringLiteral(": на этом рабочем месте пока недоступно."));
    focus_barcode();
}

void TFM_SALES::btn_more_editsClick()
{
    // Each press flips the extra edit panel between shown and hidden.
    pnl_more_edits_->setVisible(pnl_more_edits_->isHidden());
    focus_barcode();
}

void TFM_SALES::disable_btn()
{
    // Controls are hidden rather than disabled. Only the ones visible now are recorded, so
    // enable_btn shows exactly these and keeps hidden ones hidden. pnl_actions is found by name
    // and is skipped when absent.
    hidden_by_disable_.clear();
    for (QWidget* w : {pnl_header_, static_cast<QWidget*>(div_tab_), static_cast<QWidget*>(order_grid_),
                       static_cast<QWidget*>(lbl_total_), static_cast<QWidget*>(chk_normal_mode_),
                       static_cast<QWidget*>(menu_), pnl_edit_buttons_,
                       pnl_more_edits_, pnl_barcode_, findChild<QWidget*>(QStringLiteral("pnl_actions"))})
        if (w && !w->isHidden()) {
            hidden_by_disable_.append(w);
            w->hide();
        }
}

void TFM_SALES::enable_btn()
{
    // After the list is emptied, a second call shows nothing.
    for (QWidget* w : std::as_const(hidden_by_disable_))
        w->show();
    hidden_by_disable_.clear();
    focus_barcode();
}

// Display --------------------------------------------------------------------------------------

void TFM_SALES::fill_tabs()
{
    // Signals are blocked, so clearing, refilling and selecting tabs do not reach the tab-change
    // handlers. Each tab carries its order tag as data.
    const QSignalBlocker quiet(div_tab_);
    while (div_tab_->count() > 0)
        div_tab_->removeTab(0);
    for (const SalesOrder::order_tab& t : order_.tabs()) {
        const int i = div_tab_->addTab(t.caption);
        div_tab_->setTabData(i, t.tag);
    }
    div_tab_->setCurrentIndex(order_.active_tab());
}

void TFM_SALES::refresh_names()
{
    const order_header_struct& h = order_.order_header();
    // Each shown_* field caches the id last displayed, so a name is queried only when its id
    // changes. A repaint with the same client costs no query.
    if (h.client_id != shown_client_) {
        shown_client_ = h.client_id;
        edt_client_->setText(name_by_id(QStringLiteral("SELECT name FROM s_clients WHERE id=?"), h.client_id,
                                        QStringLiteral("НЕ ВЫБРАНО")));
    }
    if (h.object_id != shown_object_) {
        shown_object_ = h.object_id;
        btn_table_->setText(name_by_id(QStringLiteral("SELECT name FROM s_objects WHERE id=?"), h.object_id,
                                       QStringLiteral("Нет")));
    }
    if (h.employee_id != shown_employee_) {
        shown_employee_ = h.employee_id;
        btn_employee_->setText(name_by_id(QStringLiteral("SELECT name FROM s_employee WHERE id=?"), h.employee_id,
                                          QStringLiteral("НЕ ВЫБРАНО")));
        // The employee panel label always repeats the button's text.
        lbl_emp_panel_->setText(btn_employee_->text());
    }
    if (h.type_price_id != shown_price_type_) {
        shown_price_type_ = h.type_price_id;
        lbl_price_type_->setText(QStringLiteral("Тип цены: ")
                                 + name_by_id(QStringLiteral("SELECT name FROM s_prices_types WHERE id=?"),
                                              h.type_price_id, QStringLiteral("[Карточка товаров]")));
    }
}

// The order caption: "Новый счет", or the stored order's number and creation time. Read again
// only when the window holds another order (a new one was just saved).
void TFM_SALES::refresh_caption()
{
    const order_header_struct& h = order_.order_header();
    // A new order always reads "Новый счет" and resets caption_id_, so the next stored id is read
    // again.
    if (h.id == 0) {
        caption_id_ = 0;
        inf_str_ = QStringLiteral("Новый счет");
    } else if (h.id != caption_id_) {
        const OrderTables tables = deferred_order_id() > 0 ? OrderTables::deferred : OrderTables::saved;
        order_header_struct stored;
        order_header_texts texts;
        const order_header_read read = load_order_header(h.id, stored, tables, &texts);
        if (!read.error.isEmpty())
            show_message(read.error);
        if (read.found)
            inf_str_ = (tables == OrderTables::saved ? QStringLiteral("Счет №") : QStringLiteral("Отложенный счет №"))
                + QString::number(texts.id_out) + QStringLiteral(" от ") + texts.created;
        // caption_id_ is set even when the header was not found; the old inf_str_ stays and is not
        // read again for this id.
        caption_id_ = h.id;
    }
    // A request shows its note as "Примечание:" and any other order as "Прим.:"; an empty note
    // adds nothing.
    if (h.note.isEmpty())
        lbl_inf_->setText(inf_str_);
    else if (on_request_ == sales_mode_request)
        lbl_inf_->setText(inf_str_ + QStringLiteral(" Примечание: ") + h.note);
    else
        lbl_inf_->setText(inf_str_ + QStringLiteral(" Прим.: ") + h.note);
}

void TFM_SALES::repaint_header()
{
    const order_header_struct& h = order_.order_header();
    refresh_names();
    refresh_caption();
    // The counts and sums come straight from the header. For example, total_sum 1234.5 shows as
    // "Итого: 1234.50".
    btn_guest_count_->setText(QString::number(h.guest_count));
    lbl_discount_->setText(QString::number(h.discount_percent) + QLatin1Char('%'));
    lbl_service_->setText(QString::number(h.service_percent) + QLatin1Char('%'));
    lbl_total_->setText(QStringLiteral("Итого: ") + QString::number(h.total_sum, 'f', 2));
}

void TFM_SALES::show_selection(int row)
{
    // A negative row clears the grid's selection.
    if (row < 0) {
        order_grid_->clearSelection();
        return;
    }
    order_grid_->selectRow(row);
    // The grid scrolls by column 0 so the selected row comes into view.
    order_grid_->scrollTo(order_.grid_model().index(row, 0));
}

void TFM_SALES::grid_row_selected()
{
    const QModelIndex current = order_grid_->selectionModel()->currentIndex();
    // Selections made in the grid go back to order_, so its selected row follows the mouse.
    if (current.isValid())
        order_.select_row(current.row());
}

void TFM_SALES::select_previous_line()
{
    // Moving up stops at row 0. Moving down passes the next index on to select_row with no bound
    // checked here.
    if (order_.selected_row() > 0)
        order_.select_row(order_.selected_row() - 1);
    focus_barcode();
}

void TFM_SALES::select_next_line()
{
    order_.select_row(order_.selected_row() + 1);
    focus_barcode();
}

void TFM_SALES::apply_row_height()
{
    // When the model is empty, row 0 is invalid and the default font is used. For example, a line
    // spacing of 16 gives 16*2+12 = 44, raised to the minimum of 48; a spacing of 20 gives 52.
    const int two_lines = QFontMetrics(order_.grid_model().data(order_.grid_model().index(0, 0), Qt::FontRole)
                                           .value<QFont>()).lineSpacing() * 2 + 12;
    // Fixed mode keeps the user from resizing rows, so all rows keep this height.
    order_grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    order_grid_->verticalHeader()->setDefaultSectionSize(chk_normal_mode_->isChecked() ? compact_row_height
                                                                                       : std::max(two_lines, 48));
}

void TFM_SALES::chk_normal_modeClick()
{
    apply_row_height();
    focus_barcode();
}

void TFM_SALES::focus_barcode()
{
    // Focus goes to the barcode field only when a scan could be typed there. A hidden or read-only
    // field, as in view mode, keeps the focus where it is.
    if (edt_shtrih_->isVisible() && !edt_shtrih_->isReadOnly())
        edt_shtrih_->setFocus();
}

void TFM_SALES::tmr_timeTimer() { lbl_time_->setText(long_time_text(current_time().time())); }

// Line edits ------------------------------------------------------------------------------------

void TFM_SALES::btn_repeatMouseUp()
{
    // Mode rules hide these buttons; the check keeps a hidden button from changing the order.
    if (btn_repeat_->isVisible())
        order_.repeat_line();
    focus_barcode();
}

void TFM_SALES::btn_deleteMouseUp()
{
    if (btn_delete_->isVisible())
        order_.delete_line();
    focus_barcode();
}

// The cashier and the hall administrator work on orders already taken at the cash desk: they add
// nothing from the menu, by a name search, a barcode or a code.
bool TFM_SALES::sells_from_menu() const
{
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    return code != InterfaceCode::cashier && code != InterfaceCode::hall_admin;
}

// The name search is there for the cashier to use: the workplace searches in the menu and the open
// order may still take items.
bool TFM_SALES::search_offered() const
{
    // The search field lives inside the menu panel and is found there by name; a missing field
    // means no search.
    const auto* search = menu_->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    return sells_from_menu() && search && search->isVisible() && search->isEnabled();
}

void TFM_SALES::open_search_keyboard()
{
    if (!search_offered())
        return;
    // Closed without a text, the keyboard leaves the search as it was.
    const QString text = ask_virtual_keyboard().trimmed();
    if (!text.isEmpty())
        menu_->set_search_text(text);
    focus_barcode();
}

void TFM_SALES::btn_searchClick()
{
    if (search_offered())
        menu_->btn_searchClick();
}

void TFM_SALES::edt_shtrihKeyPress()
{
    // This runs on Enter from eventFilter. A disabled or read-only field ignores it.
    if (!edt_shtrih_->isEnabled() || edt_shtrih_->isReadOnly())
        return;
    const QString text = edt_shtrih_->text().trimmed();
    // The field is cleared whatever the lookup found, so the next scan starts empty.
    if (!text.isEmpty() && setting_is_one("search_client_by_bc"))
        client_card_scanned(text);
    else if (!text.isEmpty())
        order_.item_bar_code(text, lookup_kind::barcode);
    edt_shtrih_->clear();
    focus_barcode();
}

void TFM_SALES::btn_shtrihClick()
{
    if (!btn_shtrih_->isEnabled() || edt_shtrih_->isReadOnly())
        return;
    QString text = edt_shtrih_->text().trimmed();
    const bool client_card = setting_is_one("search_client_by_bc");
    // An empty field opens the on-screen keyboard, with a prompt chosen by the same client-card
    // setting.
    if (text.isEmpty())
        text = ask_keyboard_input(QString(), false,
                                  client_card ? QStringLiteral("Введите штрих-код клиента")
                                              : QStringLiteral("Введите штрих-код товара"),
                                  false).trimmed();
    if (!text.isEmpty() && client_card)
        client_card_scanned(text);
    else if (!text.isEmpty())
        order_.item_bar_code(text, lookup_kind::barcode);
    edt_shtrih_->clear();
    focus_barcode();
}

void TFM_SALES::btn_code_searchClick()
{
    if (!btn_code_search_->isEnabled())
        return;
    // The same lookup as a barcode, but by item code; an empty or cancelled entry changes nothing.
    const QString code = ask_keyboard_input(QString(), false, QStringLiteral("Введите код"), false).trimmed();
    if (!code.isEmpty())
        order_.item_bar_code(code, lookup_kind::code);
    focus_barcode();
}

void TFM_SALES::gridListMenuDblClickCell()
{
    auto* list = menu_->findChild<QTableWidget*>(QStringLiteral("grid_list_menu"));
    // Nothing happens unless the menu and its list are visible and a row is current.
    if (!menu_->isVisible() || !list || !list->isVisible() || list->currentRow() < 0)
        return;
    // A double click is passed on as a click on column 0 of the current row, so it adds an item
    // the same way a single click does.
    emit list->cellClicked(list->currentRow(), 0);
}

// Window events ---------------------------------------------------------------------------------

void TFM_SALES::showEvent(QShowEvent* event)
{
    // The base class shows the window first, so the barcode field is visible and can take focus.
    QDialog::showEvent(event);
    focus_barcode();
}

// The scanner ends every code with Enter in the barcode field. The field takes that Enter for
// itself: passed on, it would reach the window's key table ("Оплата") once a message about the
// code has closed and the focus is on its way back.
bool TFM_SALES::eventFilter(QObject* watched, QEvent* event)
{
    // Only Return and Enter in the barcode field are taken; every other key and widget goes on as
    // usual.
    if (watched == edt_shtrih_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edt_shtrihKeyPress();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFM_SALES::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // No key reaches QDialog, whose Escape would close the window past the questions of "Выход".
    const int key = event->key();
    // Space does nothing in the window.
    if (key == Qt::Key_Space)
        return;
    const auto* search = menu_->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    // While either the barcode or the search field has text, arrows and key bindings are left
    // alone.
    if (!edt_shtrih_->text().isEmpty() || (search && !search->text().isEmpty()))
        return;
    auto* list = menu_->findChild<QTableWidget*>(QStringLiteral("grid_list_menu"));
    if (key == Qt::Key_Up) {
        select_previous_line();
    } else if (key == Qt::Key_Down) {
        select_next_line();
    } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && menu_->view() == 1 && list) {
        // In menu view 1, left and right move the list one row, within its bounds.
        const int row = list->currentRow() + (key == Qt::Key_Left ? -1 : 1);
        if (row >= 0 && row < list->rowCount())
            list->selectRow(row);
    } else if (const int code = windows_key_code(key); code != 0) {
        // Keys with no mapped code, where windows_key_code returns 0, are dropped.
        run_key_binding(QStringLiteral("sales_form"), code);
    }
}

void TFM_SALES::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The table's service percent came with the table (when it was given or chosen): a resize
    // keeps whatever percent the order has now.
    tmr_timeTimer();
    repaint_header();
}

// Header edits ----------------------------------------------------------------------------------

void TFM_SALES::btn_tableClick()
{
    // The table dialog opens with this window as its parent; choose_table puts the result into
    // order_. The employee choice below works the same way.
    choose_table(order_, [this](const QString& caption, const QStringList& names) {
        return TableListDialog::choose(this, caption, names);
    });
    focus_barcode();
}

void TFM_SALES::btn_guest_countClick()
{
    // The guest count is changed on order_; focus then returns to the barcode field for the next
    // scan.
    change_guest_count(order_);
    focus_barcode();
}

void TFM_SALES::btn_employeeClick()
{
    choose_order_employee(order_, [this](const QString& caption, const QStringList& names) {
        return TableListDialog::choose(this, caption, names);
    });
    focus_barcode();
}

void TFM_SALES::edt_clientClick()
{
    enter_client_code(order_);
    focus_barcode();
}

void TFM_SALES::btn_journalClick()
{
    open_stock_journal(this);
    focus_barcode();
}
