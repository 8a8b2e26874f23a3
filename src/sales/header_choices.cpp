/*
 * Reads the choices an order header can take from the main connection, and applies or checks them.
 * When a list query fails, the text is logged through query_error and returned in the result's
 * error field with an empty list. apply_object_choice and parse_guest_count do not touch the
 * database. object_service_percent answers -1 instead of giving an error text.
 */
#include "sales/header_choices.h"

#include "core/app_state.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Rolls of the people who serve salon clients: the interfaces receipt registration and salon.
// t_employee_interface.rollid holds the id of the s_interfaces row, whose value is
// the interface code, so the codes are looked up through that table.
constexpr int roll_master = code_value(InterfaceCode::receipt_registration);
constexpr int roll_salon = code_value(InterfaceCode::salon);

// Logs the text and returns that same text, so the caller stores exactly what was logged.
QString query_error(const QString& prefix, const QSqlQuery& q)
{
    const QString text = prefix + q.lastError().text();
    add_log(text);
    return text;
}

}  // namespace

object_choices table_choices()
{
    object_choices result;
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    // Sorting by id after name keeps objects that share a name in a fixed order.
    if (!exec_bound(q, QStringLiteral("SELECT id,name,servicepercent FROM s_objects ORDER BY name,id"))) {
        result.error = query_error(QStringLiteral("Ошибка при выборе списка столов... "), q);
        return result;
    }
    while (q.next())
        result.objects << object_choice{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()};
    return result;
}

bool apply_object_choice(order_header_struct& header, const object_choice& object, int workplace_service_percent)
{
    // This is compared before the assignment, so choosing the same object returns false but still
    // refreshes the service percent.
    const bool moved = header.object_id != object.id;
    header.object_id = object.id;
    // Only a negative percent falls back: an object's -1 with a workplace's 10 gives 10, while an
    // object's 0 stays 0.
    header.service_percent = object.service_percent < 0 ? workplace_service_percent : object.service_percent;
    return moved;
}

int object_service_percent(int object_id)
{
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    if (exec_bound(q, QStringLiteral("SELECT servicepercent FROM s_objects WHERE id=?"), {object_id}) && q.next())
        return q.value(0).toInt();
    // A missing row and a failed query both give -1, which callers read as "no percent of its
    // own".
    return -1;
}

std::optional<int> parse_guest_count(const QString& text, QString* error)
{
    bool ok = false;
    // The text is trimmed first, so " 3 " gives 3. "2.5" and empty text fail toInt, and "-1"
    // parses but is then refused below.
    const int n = text.trimmed().toInt(&ok);
    QString message;
    if (!ok)
        message = QStringLiteral("Значение \"") + text + QStringLiteral("\" не является целым числом!");
    else if (n < 0)
        message = QStringLiteral("Количество гостей не может быть отрицательным!");
    if (!message.isEmpty()) {
        // The error pointer may be null; then only the message is lost and the result is still
        // nullopt.
        if (error)
            *error = message;
        return std::nullopt;
    }
    return n;
}

employee_choices salon_employee_choices()
{
    employee_choices result;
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
        result.error = query_error(QStringLiteral("Ошибка при выборе сотрудников... "), q);
        return result;
    }
    // The "no employee" entry, with id 0, is added only after a successful query and always comes
    // ahead of the rows read.
    result.employees << employee_choice{0, QStringLiteral("БЕЗ СОТРУДНИКА")};
    while (q.next())
        result.employees << employee_choice{q.value(0).toInt(), q.value(1).toString()};
    return result;
}
