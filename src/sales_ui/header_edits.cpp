/*
 * Carries out the sales window's header edits on a SalesOrder: the table, the guest count, the
 * salon employee, the client code, and the stock journal behind a password. Each edit copies the
 * order's header, changes the copy and hands it back through change_header. The choosers pass
 * change_header a flag saying whether the order really changed, and they also return that flag.
 * Two hooks in the anonymous namespace, the table map and the journal opener, are installed from
 * outside through the set_ functions. Until they are installed, choosing a table falls back to the
 * list and the journal reports itself unavailable.
 */
#include "sales_ui/header_edits.h"

#include "core/app_state.h"
#include "core/interface_code.h"
#include "core/prompts.h"
#include "data/employee_access.h"
#include "data/workplace_config.h"
#include "sales_ui/sales_order.h"
#include "ui/action_access.h"

namespace {

// These stay empty until their set_ function runs; the code below checks them before calling.
stock_journal_opener installed_journal_opener;
table_map_chooser installed_table_map;

}  // namespace

void put_on_given_table(SalesOrder& order, int object_id)
{
    order_header_struct header = order.order_header();
    header.object_id = object_id;
    // An id of 0 marks an order not yet stored. For example, a table whose percent is 10 sets the
    // service to 10, while a table giving -1 leaves the current percent.
    if (header.id == 0) {
        const int percent = object_service_percent(object_id);
        if (percent >= 0)
            header.service_percent = percent;
    }
    // The flag is always false here, unlike the choosers, which pass whether the table really
    // moved.
    order.change_header(header, false);
}

void set_table_map_chooser(table_map_chooser chooser) { installed_table_map = std::move(chooser); }

bool choose_table(SalesOrder& order, const list_chooser& choose)
{
    // Tariff tables are chosen on the tariff map.
    if (is(app_state.interface_code, InterfaceCode::tariffs))
        return false;
    // The map is used only when useTableDesign is 1 and a map has been installed; otherwise the
    // list below is used.
    if (workplace_config.useTableDesign == 1 && installed_table_map) {
        order_header_struct header = order.order_header();
        const std::optional<object_choice> object = installed_table_map(header.id, header.object_id);
        if (!object)
            return false;
        // The result of apply_object_choice, kept as moved, is both the changed flag given to
        // change_header and the return value.
        const bool moved = apply_object_choice(header, *object, workplace_config.service_percent);
        order.change_header(header, moved);
        return moved;
    }
    // Without a chooser the list path has no way to ask, so the order stays as it is.
    if (!choose)
        return false;
    const object_choices read = table_choices();
    // A read error is shown and leaves the order untouched.
    if (!read.error.isEmpty()) {
        show_message(read.error);
        return false;
    }
    const QList<object_choice>& objects = read.objects;
    QStringList names;
    for (const object_choice& o : objects)
        names << o.name;
    const int chosen = choose(QStringLiteral("Выберите стол"), names);
    // A -1 from a closed list, or any index outside the objects that were read, counts as no
    // choice.
    if (chosen < 0 || chosen >= objects.size())
        return false;
    order_header_struct header = order.order_header();
    const bool moved = apply_object_choice(header, objects.at(chosen), workplace_config.service_percent);
    order.change_header(header, moved);
    return moved;
}

bool change_guest_count(SalesOrder& order)
{
    order_header_struct header = order.order_header();
    // The keypad opens on the current count, for example 2. parse_guest_count turns the typed text
    // into a number, or into the error message shown below.
    const QString typed = ask_keyboard_input(QString::number(header.guest_count), false,
                                             QStringLiteral("Введите кол-во гостей"), false);
    QString error;
    const auto guests = parse_guest_count(typed, &error);
    if (!guests) {
        show_message(error);
        return false;
    }
    // A cancelled keypad gives the old number back: nothing to save then.
    const bool changed = *guests != header.guest_count;
    header.guest_count = *guests;
    order.change_header(header, changed);
    return changed;
}

bool choose_order_employee(SalesOrder& order, const list_chooser& choose)
{
    // This follows the same flow as the table list: read the choices, show the names, then check
    // the index.
    if (!choose)
        return false;
    const employee_choices read = salon_employee_choices();
    if (!read.error.isEmpty()) {
        show_message(read.error);
        return false;
    }
    const QList<employee_choice>& employees = read.employees;
    QStringList names;
    for (const employee_choice& e : employees)
        names << e.name;
    const int chosen = choose(QStringLiteral("Выберите сотрудника"), names);
    if (chosen < 0 || chosen >= employees.size())
        return false;
    order_header_struct header = order.order_header();
    // A saved order must be written again with its new master, so the header counts as changed.
    const bool changed = header.employee_id != employees.at(chosen).id;
    header.employee_id = employees.at(chosen).id;
    order.change_header(header, changed);
    return changed;
}

bool enter_client_code(SalesOrder& order)
{
    const order_header_struct& header = order.order_header();
    // The cashier interface, a printed order and a closed order all refuse a client change before
    // the keypad appears.
    if (is(app_state.interface_code, InterfaceCode::cashier) || header.printed == 1 || header.closed == 1)
        return false;
    // Input that is only whitespace trims to empty and cancels.
    const QString code = ask_keyboard_input(QString(), true, QStringLiteral("Введите код клиента"), false).trimmed();
    if (code.isEmpty())
        return false;
    // Id 0 and the code go to get_client, and its answer is returned.
    return order.get_client(0, code);
}

bool open_stock_journal(QWidget* parent)
{
    // The password is checked first; a refusal returns false before the opener is even looked at.
    if (!get_pwd_result(QStringLiteral("pwdclient"), QStringLiteral("Пароль на журнал")))
        return false;
    if (!installed_journal_opener) {
        show_message(QStringLiteral("Журнал склада на этом рабочем месте пока недоступен."));
        return false;
    }
    // The journal always opens in mode "bs".
    installed_journal_opener(parent, QStringLiteral("bs"));
    return true;
}

void set_stock_journal_opener(stock_journal_opener opener) { installed_journal_opener = std::move(opener); }
