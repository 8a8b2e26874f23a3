#include "sales_ui/header_edits.h"

#include "core/app_state.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/bound_query.h"
#include "data/db_base.h"
#include "data/employee_access.h"
#include "data/workplace_config.h"
#include "sales_ui/sales_order.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Rolls of the people who serve salon clients: the interfaces receipt registration and salon.
// t_employee_interface.rollid holds the id of the s_interfaces row, whose value is
// the interface code, so the codes are looked up through that table.
constexpr int roll_master = code_value(InterfaceCode::receipt_registration);
constexpr int roll_salon = code_value(InterfaceCode::salon);

client_card_lookup installed_client_lookup;
stock_journal_opener installed_journal_opener;

void show_query_error(const QString& prefix, const QSqlQuery& q)
{
    const QString text = prefix + q.lastError().text();
    add_log(text);
    show_message(text);
}

}  // namespace

std::optional<QList<object_choice>> table_choices()
{
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    if (!exec_bound(q, QStringLiteral("SELECT id,name,servicepercent FROM s_objects ORDER BY name,id"))) {
        show_query_error(QStringLiteral("Ошибка при выборе списка столов... "), q);
        return std::nullopt;
    }
    QList<object_choice> objects;
    while (q.next())
        objects << object_choice{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()};
    return objects;
}

bool apply_object_choice(order_header_struct& header, const object_choice& object, int workplace_service_percent)
{
    const bool moved = header.object_id != object.id;
    header.object_id = object.id;
    header.service_percent = object.service_percent < 0 ? workplace_service_percent : object.service_percent;
    return moved;
}

void put_on_given_table(SalesOrder& order, int object_id)
{
    order_header_struct header = order.order_header();
    header.object_id = object_id;
    if (header.id == 0) {
        QSqlQuery q(TDM_BASE::instance().dbConnect());
        if (exec_bound(q, QStringLiteral("SELECT servicepercent FROM s_objects WHERE id=?"), {object_id}) && q.next()
            && q.value(0).toInt() >= 0)
            header.service_percent = q.value(0).toInt();
    }
    order.change_header(header, false);
}

std::optional<int> parse_guest_count(const QString& text, QString* error)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    QString message;
    if (!ok)
        message = QStringLiteral("Значение \"") + text + QStringLiteral("\" не является целым числом!");
    else if (n < 0)
        message = QStringLiteral("Количество гостей не может быть отрицательным!");
    if (!message.isEmpty()) {
        if (error)
            *error = message;
        return std::nullopt;
    }
    return n;
}

std::optional<QList<employee_choice>> salon_employee_choices()
{
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    // An employee with both rolls, or linked to the workplace twice, is listed once.
    if (!exec_bound(q,
                    QStringLiteral("SELECT DISTINCT e.id as e_id,e.name as emp_name FROM s_employee as e"
                                   " LEFT JOIN t_employee_workplace as tew ON tew.employeeid=e.id"
                                   " LEFT JOIN t_employee_interface as tei ON tei.employeeid=e.id"
                                   " LEFT JOIN s_interfaces as i ON i.id=tei.rollid"
                                   " WHERE e.isuser=1 and e.mark_deleted=0 and tew.wpid=?"
                                   " and (i.value=? OR i.value=?) ORDER BY emp_name,e_id"),
                    {app_state.wpid, roll_master, roll_salon})) {
        show_query_error(QStringLiteral("Ошибка при выборе сотрудников... "), q);
        return std::nullopt;
    }
    QList<employee_choice> employees{{0, QStringLiteral("БЕЗ СОТРУДНИКА")}};
    while (q.next())
        employees << employee_choice{q.value(0).toInt(), q.value(1).toString()};
    return employees;
}

bool choose_table(SalesOrder& order, const list_chooser& choose)
{
    // Tariff tables are chosen on the tariff map; this workstation has no hall map of table
    // design, so a workplace with table design picks from the list as well.
    if (is(app_state.interface_code, InterfaceCode::tariffs) || !choose)
        return false;
    const auto objects = table_choices();
    if (!objects)
        return false;
    QStringList names;
    for (const object_choice& o : *objects)
        names << o.name;
    const int chosen = choose(QStringLiteral("Выберите стол"), names);
    if (chosen < 0 || chosen >= objects->size())
        return false;
    order_header_struct header = order.order_header();
    const bool moved = apply_object_choice(header, objects->at(chosen), workplace_config.service_percent);
    order.change_header(header, moved);
    return moved;
}

bool change_guest_count(SalesOrder& order)
{
    order_header_struct header = order.order_header();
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
    if (!choose)
        return false;
    const auto employees = salon_employee_choices();
    if (!employees)
        return false;
    QStringList names;
    for (const employee_choice& e : *employees)
        names << e.name;
    const int chosen = choose(QStringLiteral("Выберите сотрудника"), names);
    if (chosen < 0 || chosen >= employees->size())
        return false;
    order_header_struct header = order.order_header();
    // A saved order must be written again with its new master, so the header counts as changed.
    const bool changed = header.employee_id != employees->at(chosen).id;
    header.employee_id = employees->at(chosen).id;
    order.change_header(header, changed);
    return changed;
}

bool enter_client_code(SalesOrder& order)
{
    const order_header_struct& header = order.order_header();
    if (is(app_state.interface_code, InterfaceCode::cashier) || header.printed == 1 || header.closed == 1)
        return false;
    const QString code = ask_keyboard_input(QString(), true, QStringLiteral("Введите код клиента"), false).trimmed();
    if (code.isEmpty())
        return false;
    if (!installed_client_lookup) {
        show_message(QStringLiteral("Карты клиентов на этом рабочем месте пока недоступны."));
        return false;
    }
    return installed_client_lookup(order, code);
}

bool open_stock_journal(QWidget* parent)
{
    if (!get_pwd_result(QStringLiteral("pwdclient"), QStringLiteral("Пароль на журнал")))
        return false;
    if (!installed_journal_opener) {
        show_message(QStringLiteral("Журнал склада на этом рабочем месте пока недоступен."));
        return false;
    }
    installed_journal_opener(parent, QStringLiteral("bs"));
    return true;
}

void set_client_card_lookup(client_card_lookup lookup) { installed_client_lookup = std::move(lookup); }
void set_stock_journal_opener(stock_journal_opener opener) { installed_journal_opener = std::move(opener); }
