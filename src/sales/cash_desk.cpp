/*
 * Backs the cash desk window with reads and writes on the main database connection: the order list
 * of a shift, a single order's row, the shift period and note, opening and closing with manager
 * messages, and the changes made to one order. read_shift_orders and read_order_row share
 * read_orders. It first collects split-payment ids under the same WHERE clause and values, then
 * reads the list, so both queries must accept the same bound values. Functions report failure as
 * text, empty on success, and leave their output lists untouched when a query fails.
 */
#include "sales/cash_desk.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "sales/order_store.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

// Falls back to a fixed message when the driver gives no text, so error_of never returns the empty
// text that callers take for success.
QString error_of(const QSqlQuery& q)
{
    const QString text = q.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка базы данных") : text;
}

// The list's columns.
const QString shift_orders_sql = QStringLiteral(
    "SELECT d.printed,d.closed,d.id,d.idout,COALESCE(e.id,0),d.sumfromclient,tp.name,o.name,d.totalsum,e.name,"
    "c.name,d.discountid "
    "FROM d_order d "
    "LEFT JOIN s_objects o ON o.id=d.objectid "
    "LEFT JOIN s_clients c ON c.id=d.clientid "
    "LEFT JOIN s_employee e ON e.id=d.employeeid "
    "LEFT JOIN s_types_of_payment tp ON tp.id=d.paymentid");

// Local clock time as day.month.year hours:minutes:seconds, the form used in the manager messages.
QString manager_time() { return current_time().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

}  // namespace

std::optional<cash_filter> cash_filter_of_tag(int tag)
{
    switch (tag) {
    case -1: return cash_filter::paid;
    case 0: return cash_filter::unpaid;
    case 1: return cash_filter::all;
    default: return std::nullopt;
    }
}

QString order_status_text(int printed, int closed, double sumfromclient)
{
    // The paid flag is checked first, so an order both printed and paid shows as paid.
    // sumfromclient matters only when neither flag is set.
    if (closed == 1)
        return QStringLiteral("Оплачен");
    if (printed == 1)
        return QStringLiteral("Распечатан");
    return sumfromclient > 0 ? QStringLiteral("Предоплата") : QStringLiteral("Открыт");
}

namespace {

// The paid orders under the condition that were split over several payment types. A query of
// its own: asked per row inside the list's query, MariaDB takes ten times as long over a busy shift.
bool read_split_orders(const QSqlDatabase& db, const QString& where, const QVariantList& values, QSet<int>& ids,
                       QString& error)
{
    QSqlQuery q(db);
    // where begins with " WHERE", so the paid condition is joined with AND, and values bind the
    // same placeholders as in the list query.
    if (!exec_bound(q,
                    QStringLiteral("SELECT DISTINCT d.id FROM d_order d JOIN t_order_price_type p ON p.orderid=d.id")
                        + where + QStringLiteral(" AND d.closed=1"),
                    values)) {
        error = error_of(q);
        return false;
    }
    while (q.next())
        ids.insert(q.value(0).toInt());
    return true;
}

// The rows of the list's query under one condition (" WHERE ..."), in the order asked for.
QString read_orders(const QSqlDatabase& db, const QString& where, const QVariantList& values, const QString& order_by,
                    shift_order_rows& rows)
{
    QString error;
    QSet<int> split;
    // Split ids are read before the list so each row's payment name can be filled while reading; a
    // failure here returns before rows is touched.
    if (!read_split_orders(db, where, values, split, error))
        return error;
    QSqlQuery q(db);
    if (!exec_bound(q, shift_orders_sql + where + order_by, values))
        return error_of(q);
    shift_order_rows read;
    while (q.next()) {
        shift_order_row r;
        r.printed = q.value(0).toInt();
        r.closed = q.value(1).toInt();
        r.order_id = q.value(2).toInt();
        r.visible_id = q.value(3).toString();
        r.employee_id = q.value(4).toInt();
        r.sumfromclient = q.value(5).toDouble();
        r.status = order_status_text(r.printed, r.closed, r.sumfromclient);
        r.pay_name = q.value(6).toString();
        // Only a paid order with no payment type of its own and rows in t_order_price_type is
        // shown as mixed. An unpaid one keeps the empty name.
        if (r.pay_name.isEmpty() && r.closed == 1 && split.contains(r.order_id))
            r.pay_name = QStringLiteral("Смешанный");
        // A null object name means the order has no table, or its table row is missing.
        r.table_name = q.value(7).isNull() ? QStringLiteral("Не выбран") : q.value(7).toString();
        r.total_sum = q.value(8).toDouble();
        r.emp_name = q.value(9).toString();
        r.client_name = q.value(10).toString();
        r.discount_id = q.value(11).toInt();
        read.append(r);
    }
    rows = std::move(read);
    return {};
}

}  // namespace

QString read_shift_orders(const QSqlDatabase& db, qint64 change_id, cash_filter filter, shift_order_rows& rows)
{
    // The shift id is the first bound value and the closed flag the second. paid binds 1, unpaid
    // binds 0, and all adds no condition.
    QString where = QStringLiteral(" WHERE d.changeid=?");
    QVariantList values{change_id};
    if (filter != cash_filter::all) {
        where += QStringLiteral(" AND d.closed=?");
        values << (filter == cash_filter::paid ? 1 : 0);
    }
    return read_orders(db, where, values, QStringLiteral(" ORDER BY d.id DESC"), rows);
}

QString read_order_row(int order_id, std::optional<shift_order_row>& row)
{
    shift_order_rows rows;
    // On a database error rows stays empty, so row is none; the returned text is what tells an
    // error from a missing order.
    const QString error = read_orders(main_db(), QStringLiteral(" WHERE d.id=?"), {order_id}, {}, rows);
    row = rows.isEmpty() ? std::nullopt : std::optional<shift_order_row>(rows.first());
    return error;
}

QString shift_period_text(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // A failed query and a missing row for the current shift both give the placeholder text.
    if (!exec_bound(q, QStringLiteral("SELECT dtopen,dtclosed,closed FROM d_changes WHERE id=?"), {get_change_id(db)})
        || !q.next())
        return QStringLiteral("--.--.--");
    // The times as the database keeps them: SQLite gives its text, MySQL a date-time value.
    const auto text = [&](int column) {
        const QVariant v = q.value(column);
        return v.metaType().id() == QMetaType::QDateTime ? sql_datetime(v.toDateTime()) : v.toString();
    };
    // The closing time is shown only when closed is 1, so a dtclosed stored for a shift still open
    // is not shown.
    const QString closed = q.value(2).toInt() == 1 ? text(1) : QStringLiteral("--:--:--");
    return QStringLiteral("ОТ: ") + text(0) + QStringLiteral(" ДО: ") + closed;
}

QString shift_period_text() { return shift_period_text(main_db()); }

shift_buttons shift_buttons_for(int change_status)
{
    // Status 0 enables only opening; any other value, not just 1, enables only closing.
    return change_status == 0 ? shift_buttons{false, true} : shift_buttons{true, false};
}

cash_desk_visibility cash_desk_visibility_for(bool full_mode, const WorkplaceConfig& config)
{
    cash_desk_visibility v;
    v.money_buttons = full_mode;
    v.x_report = config.use_FR == 1;
    // The Z report needs use_FR 1 and also which_fr_use 99; chat is copied as it stands.
    v.z_report = config.use_FR == 1 && config.which_fr_use == 99;
    v.chat = config.chat;
    return v;
}

bool z_report_when_closing(const WorkplaceConfig& config)
{
    return config.use_FR == 1 && config.zreportonclose == 1;
}

ShiftChange open_shift()
{
    ShiftChange opened = open_change();
    // The message is queued only when open_change reports a change, so a shift that did not open
    // sends nothing.
    if (opened.changed)
        TDM_WORK_BASE::instance().addNewManageMsg(QStringLiteral("Открытие смены - ") + app_state.employee_name
                                                  + QStringLiteral(" - ") + manager_time());
    return opened;
}

ShiftChange close_shift()
{
    // The closed shift stays the current one until the next opening: the message is its own.
    ShiftChange closed = close_change();
    if (closed.changed)
        TDM_WORK_BASE::instance().addNewManageMsg(QStringLiteral("Закрытие смены - ") + app_state.employee_name
                                                  + QStringLiteral(" - ") + manager_time());
    return closed;
}

bool read_shift_note(qint64 change_id, QString& note, QString& error)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT note FROM d_changes WHERE id=?"), {change_id})) {
        error = error_of(q);
        return false;
    }
    // A missing shift row is no error: the note comes back empty with true.
    note = q.next() ? q.value(0).toString() : QString();
    return true;
}

QString write_shift_note(qint64 change_id, const QString& note)
{
    // Closing the shift uploads it again, with its note.
    QSqlQuery q(main_db());
    return exec_bound(q, QStringLiteral("UPDATE d_changes SET note=? WHERE id=?"), {note, change_id})
        ? QString()
        : error_of(q);
}

QString set_order_employee(int order_id, int employee_id)
{
    // A paid order without an employee keeps the shift from closing, so it may be given one; it
    // is then sent again (idlink cleared) so that the back office learns whose it is.
    QSqlQuery q(main_db());
    // The WHERE clause lets an unpaid order always change, and a paid one only while employeeid is
    // 0. idlink is cleared only for paid orders, idlink_online for both.
    if (!exec_bound(q,
                    QStringLiteral("UPDATE d_order SET idlink=(CASE WHEN closed=1 THEN NULL ELSE idlink END),employeeid=?,"
                                   "idlink_online=NULL WHERE id=? AND (closed=0 OR employeeid=0)"),
                    {employee_id, order_id}))
        return error_of(q);
    if (q.numRowsAffected() > 0)
        return {};
    // MySQL counts only rows it changed: an order that already had this employee is no refusal.
    QSqlQuery check(main_db());
    if (!exec_bound(check, QStringLiteral("SELECT closed,employeeid FROM d_order WHERE id=?"), {order_id}))
        return error_of(check);
    if (!check.next())
        return QStringLiteral("Счет не найден!");
    // Example: a paid order with employee 5 asked for 5 again changes no row on MySQL, the check
    // finds 5 equals 5, and empty text is returned. Asked for 7, it returns "Счет оплачен!".
    return check.value(0).toInt() == 1 && check.value(1).toInt() != employee_id ? QStringLiteral("Счет оплачен!")
                                                                                 : QString();
}

QString unlock_order(int order_id)
{
    // The update runs inside its own transaction, so it is either committed or rolled back as one
    // step.
    if (const TransactionStep begun = begin_transaction(); !begun)
        return begun.error;
    QSqlQuery q(main_db());
    QString error;
    if (!exec_bound(q, QStringLiteral("UPDATE d_order SET printed=0,idlink_online=NULL WHERE id=? AND printed=1 AND closed=0"),
                    {order_id}))
        error = error_of(q);
    else if (q.numRowsAffected() < 1)
        error = QStringLiteral("счет уже оплачен или не заблокирован");
    if (error.isEmpty()) {
        if (const TransactionStep committed = commit_transaction(); !committed)
            return committed.error;
        return {};
    }
    // Rollback runs only while a transaction is open. Its result is dropped because the update's
    // error is the one returned.
    if (in_transaction())
        (void)rollback_transaction();
    return error;
}

QString read_employee_choices(QList<employee_choice>& rows, const QList<int>& interface_roles)
{
    // DISTINCT because the interface join yields one row per interface an employee has.
    QString sql = QStringLiteral(
        "SELECT DISTINCT e.id,e.name FROM s_employee e "
        "JOIN t_employee_workplace w ON w.employeeid=e.id "
        "LEFT JOIN t_employee_interface i ON i.employeeid=e.id "
        "WHERE e.isuser=1 AND e.mark_deleted=0 AND w.wpid=?");
    QVariantList values{app_state.wpid};
    // One placeholder per role: roles {2, 5} give " AND i.rollid IN (?,?)" with values wpid, 2, 5.
    if (!interface_roles.isEmpty()) {
        QStringList marks;
        for (int role : interface_roles) {
            marks << QStringLiteral("?");
            values << role;
        }
        sql += QStringLiteral(" AND i.rollid IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    sql += QStringLiteral(" ORDER BY e.name");
    QSqlQuery q(main_db());
    if (!exec_bound(q, sql, values))
        return error_of(q);
    // The no-employee entry with id 0 heads the list, ahead of the query's name order.
    QList<employee_choice> read{{0, QStringLiteral("БЕЗ СОТРУДНИКА")}};
    while (q.next())
        read.append({q.value(0).toInt(), q.value(1).toString()});
    rows = std::move(read);
    return {};
}

bool total_report_prints_on_close()
{
    const QString password = TDM_WORK_BASE::instance()
                                 .get_value_by_id(QStringLiteral("pwdReportItogoviyReport"),
                                                  QStringLiteral("s_automated_point"), main_db(), QString(), app_state.idap)
                                 .trimmed();
    // The value is trimmed first, and "Null" matches in any letter case, so " null " also counts
    // as no password.
    return password.isEmpty() || password.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0;
}
