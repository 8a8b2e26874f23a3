/*
 * Decides employee logins and action access against the main connection. employee_login runs its
 * checks in a fixed order: the missing-configuration case, the code hash lookup, the isuser flag,
 * the workplace link and at least one interface above code 1. Only then does it collect the
 * interface list. front_right_access reads a rights column for app_state.employee_id, and without
 * a rights row it may fall back to action_password_access. action_password_access reads a password
 * column of s_automated_point for app_state.idap. Column names come only from fixed lists because
 * they are spliced into the SQL text.
 */
#include "data/employee_access.h"

#include "core/app_state.h"
#include "core/password_hash.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace texts = employee_access_texts;

namespace {

QSqlDatabase main_db() { return QSqlDatabase::database(db_names::main, false); }

QString error_text(const QSqlQuery& q) { return q.lastError().text().trimmed(); }

void log_query_error(const QSqlQuery& q) { add_log(QStringLiteral("Ошибка выполнения запроса ") + error_text(q)); }

// Column names are spliced into SQL, so only these are ever used.
const QStringList& known_rights()
{
    static const QStringList rights = {
        QStringLiteral("can_add_client"),        QStringLiteral("can_change_employee"),
        QStringLiteral("can_div_order"),         QStringLiteral("can_move_items"),
        QStringLiteral("can_object_design"),     QStringLiteral("can_print_label"),
        QStringLiteral("can_return"),            QStringLiteral("can_stop_list"),
        QStringLiteral("can_unblock_order"),     QStringLiteral("can_add_money"),
        QStringLiteral("can_take_money"),        QStringLiteral("view_report_cash"),
        QStringLiteral("view_total_report"),     QStringLiteral("view_x_report"),
        QStringLiteral("can_change_note"),       QStringLiteral("can_discount"),
        QStringLiteral("can_service"),           QStringLiteral("can_view_client"),
        QStringLiteral("can_delete_row"),        QStringLiteral("can_refuse_row"),
        QStringLiteral("view_akt"),              QStringLiteral("view_refuse_report"),
        QStringLiteral("view_remainder_report"), QStringLiteral("view_material_report"),
        QStringLiteral("view_return_report"),    QStringLiteral("view_salon_report"),
    };
    return rights;
}

// Checked by action_password_access before a column name goes into its SELECT.
const QStringList& known_password_columns()
{
    static const QStringList columns = {
        QStringLiteral("pwdDivide"),          QStringLiteral("pwdreturn"),
        QStringLiteral("pwdStopList"),        QStringLiteral("pwdorderunlock"),
        QStringLiteral("pwdReportItogoviyReport"), QStringLiteral("pwdDiscount"),
        QStringLiteral("pwdservicepercent"),  QStringLiteral("pwdclient"),
        QStringLiteral("pwdDeleteFromOrder"), QStringLiteral("pwdrefuse"),
        QStringLiteral("pwdReportAktReal"),   QStringLiteral("pwdReportRemains"),
        QStringLiteral("pwdReportMaterial"),  QStringLiteral("pwdexit"),
        QStringLiteral("pwdChangePrice"),
    };
    return columns;
}

// Actions that must not happen without a password: what is shown when none is set.
const QHash<QString, QString>& required_password_messages()
{
    // Keyed by password column; a column missing here is allowed outright when its password is
    // empty.
    static const QHash<QString, QString> messages = {
        {QStringLiteral("pwdorderunlock"), QStringLiteral("Для разблокировки счета необходимо установить пароль!")},
        {QStringLiteral("pwdrefuse"), QStringLiteral("Для отказа позиции в счете необходимо установить пароль!")},
        {QStringLiteral("pwdDiscount"), QStringLiteral("Для скидки необходимо установить пароль!")},
        {QStringLiteral("pwdreturn"), QStringLiteral("Для возврата необходимо установить пароль!")},
        {QStringLiteral("pwdReportRemains"),
         QStringLiteral("Для просмотра отчета об \"остатках\", необходимо установить пароль!")},
        {QStringLiteral("pwdReportMaterial"),
         QStringLiteral("Для просмотра отчета \"материальная ведомость\", необходимо установить пароль!")},
    };
    return messages;
}

EmployeeLoginResult outcome(EmployeeLoginResult::Outcome o, const QString& message = {}, const QString& help = {})
{
    EmployeeLoginResult r;
    r.outcome = o;
    r.message = message;
    r.help = help;
    return r;
}

EmployeeLoginResult refuse(const QString& text, const QString& help)
{
    return outcome(EmployeeLoginResult::Outcome::refused, text, help);
}

// A mistyped code or a card of nobody: the employee must see that the keypad took the code.
EmployeeLoginResult unknown_code() { return outcome(EmployeeLoginResult::Outcome::no_employee, texts::unknown_code); }

ActionAccess decided(ActionAccess::Decision decision, const QString& message = {}, const QString& help = {})
{
    ActionAccess a;
    a.decision = decision;
    a.message = message;
    a.help = help;
    return a;
}

}  // namespace

// The typed code is hashed with employee_code_hash and matched against the stored hash, so the raw
// code never reaches the query. A failed query and no match both give "0", so employee_login
// reports a query error here as an unknown code.
QString get_pwd_emp_result(const QString& code)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT id FROM s_employee WHERE password=?"), {employee_code_hash(code)})) {
        log_query_error(q);
        return QStringLiteral("0");
    }
    return q.next() ? q.value(0).toString() : QStringLiteral("0");
}

bool ActionAccess::accepts(const QString& typed) const
{
    // Only ask_password can accept; an allowed or refused result rejects any typed text, even one
    // equal to its empty stored_hash.
    return decision == Decision::ask_password && !typed.isEmpty() && action_password_hash(typed) == stored_hash;
}

ActionAccess action_password_access(const QString& column)
{
    using Decision = ActionAccess::Decision;
    if (!known_password_columns().contains(column)) {
        add_log(QStringLiteral("Неизвестный пароль действия: ") + column);
        return decided(Decision::refused);
    }
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM s_automated_point WHERE id=?"),
                    {app_state.idap})) {
        // Unreadable is not the same as "no password": the action stays closed.
        log_query_error(q);
        ActionAccess a = decided(Decision::refused);
        a.unreadable = true;
        return a;
    }
    // A missing workplace row reads as an empty value and so counts as no password set.
    const QString stored = q.next() ? q.value(0).toString() : QString();
    q.finish();

    // An empty value or the text "Null" in any letter case counts as unset; e.g. "NULL" falls
    // through to the required check, while any other text is kept as the hash to compare.
    if (!stored.isEmpty() && stored.compare(QLatin1String("Null"), Qt::CaseInsensitive) != 0) {
        ActionAccess a = decided(Decision::ask_password);
        a.stored_hash = stored;
        return a;
    }

    // For example, an unset "pwdDiscount" is refused with its message and password_help, while an
    // unset "pwdexit" is allowed.
    const auto required = required_password_messages().constFind(column);
    if (required == required_password_messages().constEnd())
        return decided(Decision::allowed);
    return decided(Decision::refused, *required, texts::password_help);
}

ActionAccess front_right_access(const QString& right, const QString& column, const QString& title)
{
    using Decision = ActionAccess::Decision;
    if (!known_rights().contains(right)) {
        add_log(QStringLiteral("Неизвестное право сотрудника: ") + right);
        // Unlike an unknown password column, an unknown right is refused with the "Нет прав!"
        // message rather than silently.
        return decided(Decision::refused, texts::no_rights);
    }
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT ") + right + QStringLiteral(" FROM t_employee_front_rights WHERE empid=?"),
                    {app_state.employee_id})) {
        log_query_error(q);
        return decided(Decision::refused, texts::no_rights);
    }
    if (q.next())
        return q.value(0).toInt() > 0 ? decided(Decision::allowed) : decided(Decision::refused, texts::no_rights);
    // Frees this result before action_password_access opens another query on the same connection.
    q.finish();
    // Title only matters in this test; the password looked up is always that of column.
    if (!column.isEmpty() || !title.isEmpty())
        return action_password_access(column);
    // No rights row and nothing named: the action is allowed.
    return decided(Decision::allowed);
}

EmployeeLoginResult employee_login(const QString& code)
{
    using Outcome = EmployeeLoginResult::Outcome;

    if (app_state.no_config) {
        // While a synchronisation thread exists, the caller only retries; the option versions are
        // left alone.
        if (app_state.sync_thread)
            return outcome(Outcome::sync_retry, texts::sync_retry);
        // The next synchronisation then downloads the whole structure again.
        set_option(QStringLiteral("base_script_version"), QStringLiteral("-1"));
        // Written through the main connection; a failed write is only logged and the outcome stays
        // sync_requested.
        set_option(QStringLiteral("base_version"), QStringLiteral("-1"));
        return outcome(Outcome::sync_requested, texts::sync_again);
    }

    const qint64 id = get_pwd_emp_result(code).toLongLong();
    // Zero covers both an unmatched code and a failed lookup.
    if (id == 0)
        return unknown_code();

    const QSqlDatabase db = main_db();
    {
        QSqlQuery q(db);
        if (!exec_bound(q, QStringLiteral("SELECT  e.id as employeeid,e.name as emp_name,e.mark_deleted,e.isuser  FROM "
                                          "s_employee as e   WHERE e.id=?"),
                        {id})) {
            log_query_error(q);
            return outcome(Outcome::failed);
        }
        if (!q.next())
            return unknown_code();
        // Column 3 is isuser; 0 means the employee may not log in at all, even with a valid code.
        if (q.value(3).toInt() == 0)
            return refuse(texts::not_a_user, texts::not_a_user_help);
    }
    {
        QSqlQuery q(db);
        if (!exec_bound(q, QStringLiteral("SELECT id FROM t_employee_workplace WHERE employeeid=? and wpid=?"),
                        {id, app_state.wpid})) {
            log_query_error(q);
            return outcome(Outcome::failed);
        }
        // No link between this employee and app_state.wpid refuses the login with the workplace
        // help text.
        if (!q.next())
            return refuse(texts::other_workplace, texts::other_workplace_help);
    }
    {
        // Interface code 1 is not a working interface of its own: it does not count.
        QSqlQuery q(db);
        // The condition on i.value in WHERE drops interface links with no s_interfaces row,
        // despite the LEFT JOIN.
        if (!exec_bound(q, QStringLiteral("SELECT ei.id FROM t_employee_interface  as ei LEFT JOIN s_interfaces as i "
                                          "ON i.id=ei.rollid  WHERE ei.employeeid=? and i.value>1"),
                        {id})) {
            log_query_error(q);
            return outcome(Outcome::failed);
        }
        if (!q.next())
            return refuse(texts::no_interfaces, texts::no_interfaces_help);
    }

    QSqlQuery q(db);
    // Joins the same three checks into one result; rows come out sorted by interface code, and
    // column 2 repeats column 0 and is not read.
    if (!exec_bound(q, QStringLiteral(
        "SELECT  i.value as interface,i.name as interfacename, i.value as i_value, e.id as employeeid,e.name as "
        "emp_name,e.mark_deleted,e.isuser  FROM s_employee as e   LEFT JOIN t_employee_interface as tei ON "
        "tei.employeeid=e.id   LEFT JOIN s_interfaces as i ON i.id=tei.rollid   LEFT JOIN t_employee_workplace as tew "
        "ON tew.employeeid=e.id   WHERE e.id=? AND i.value>1 AND tew.wpid=? ORDER BY i.value"), {id, app_state.wpid})) {
        log_query_error(q);
        return outcome(Outcome::failed);
    }
    // If no row comes back, the outcome is still interfaces, with an empty list.
    EmployeeLoginResult result = outcome(Outcome::interfaces);
    while (q.next()) {
        EmployeeInterfaceRow row;
        // Indexes follow the SELECT: 0 interface code, 1 interface name, 3 employee id, 4 employee
        // name.
        row.interface_code = q.value(0).toInt();
        row.interface_name = q.value(1).toString();
        row.employee_id = q.value(3).toInt();
        row.employee_name = q.value(4).toString();
        result.interfaces << row;
    }
    return result;
}
