#include "data/shift.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

qint64 get_change_id(const QSqlDatabase& db)
{
    // A missing d_changes (before the first synchronisation) means no shift as well.
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("select id from d_changes where idautomated_point=? order by id desc limit 1"),
                    {app_state.idap})
        || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

qint64 get_change_id() { return get_change_id(QSqlDatabase::database(db_names::main, false)); }

qint64 get_change_idlink(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("select idlink from d_changes where idautomated_point=? order by id desc limit 1"),
                    {app_state.idap})
        || !q.next())
        return 0;
    // NULL until the upload, and whatever else is not a whole number, counts as not uploaded.
    bool ok = false;
    const qint64 idlink = q.value(0).toString().trimmed().toLongLong(&ok);
    return ok ? idlink : 0;
}

qint64 get_change_idlink() { return get_change_idlink(QSqlDatabase::database(db_names::main, false)); }

int get_change_status(const QSqlDatabase& db)
{
    const qint64 id = get_change_id(db);
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("select closed from d_changes where id=?"), {id})) {
        add_log(QStringLiteral("Ошибка чтения состояния смены: ") + q.lastError().text().trimmed());
        return -1;
    }
    if (!q.next())
        return 1;
    return q.value(0).toInt();
}

int get_change_status() { return get_change_status(QSqlDatabase::database(db_names::main, false)); }

namespace {

QSqlDatabase main_db() { return QSqlDatabase::database(db_names::main, false); }

const char* const orders_without_employee_help =
    "HELP: Для того, чтобы установить сотрудников к счетам:\r\n"
    "1) Зайти в интерфейс кассира;\r\n"
    "2) Нажать на кнопку \"Все\";\r\n"
    "3) Выбрать счет, у которого нет сотрудника (счета фиолетового цвета);\r\n"
    "4) Нажать на кнопку \"Опции\" и выбрать функцию сменить сотрудника.";

// Visible numbers of the shift's orders that have no employee; empty when there are none.
// A failed read is an error: closing then stops rather than close over orders nobody checked.
bool orders_without_employee(const QSqlDatabase& db, qint64 change_id, QStringList& numbers, QString& error)
{
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT id,idout FROM d_order WHERE changeid=? and employeeid=0 ORDER BY id"),
                    {change_id})) {
        error = q.lastError().text().trimmed();
        return false;
    }
    while (q.next())
        numbers << q.value(1).toString();
    return true;
}

// Tables of the hall map stay linked to their orders only within a shift. A database made before
// the hall map was synchronised has no link table, and then there is nothing to free.
bool free_hall_tables(const QSqlDatabase& db, QString& error)
{
    const QString table = QStringLiteral("t_object_design_link");
    if (!db.tables().contains(table, Qt::CaseInsensitive))
        return true;
    QSqlQuery q(db);
    if (exec_bound(q, QStringLiteral("DELETE FROM t_object_design_link")))
        return true;
    error = q.lastError().text().trimmed();
    return false;
}

}  // namespace

ShiftChange open_change()
{
    const int status = get_change_status();
    if (status == -1)
        return {false, QStringLiteral("Повторите попытку открытия смены!"), {}};
    if (status != 1)
        return {};
    // Every workplace of the point sharing a MySQL database shares this row, so its times come
    // from the server's one clock (NOW() on SQLite is the program clock).
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("Insert Into d_changes (dtopen,employeeid,idautomated_point,idworkplace,closed) "
                                      "Values(NOW(),?,?,?,0)"),
                    {app_state.employee_id, app_state.idap, app_state.wpid})) {
        add_log(QStringLiteral("Ошибка запроса при открытии смены! ") + q.lastError().text().trimmed());
        return {};
    }
    add_action_log(QStringLiteral("Открытие смены - ") + app_state.employee_name, log_shift_open);
    return {true, {}, {}};
}

ShiftChange close_change()
{
    const int status = get_change_status();
    if (status == -1)
        return {false, QStringLiteral("Повторите попытку закрытия смены!"), {}};
    if (status != 0)
        return {};

    const QSqlDatabase db = main_db();
    const qint64 change_id = get_change_id(db);
    QStringList numbers;
    QString error;
    if (orders_without_employee(db, change_id, numbers, error) && !numbers.isEmpty())
        return {false,
                QStringLiteral("В смене есть счета без сотрудников!\r\nНомера счетов № ") + numbers.join(QStringLiteral(", ")),
                QString::fromUtf8(orders_without_employee_help)};
    if (error.isEmpty()) {
        QSqlQuery q(db);
        if (!exec_bound(q, QStringLiteral("Update d_changes SET dtclosed=NOW(), closed=1, idlink=NULL WHERE id=?"),
                        {change_id}))
            error = q.lastError().text().trimmed();
    }
    if (error.isEmpty()) {
        add_action_log(QStringLiteral("Закрытие смены - ") + app_state.employee_name, log_shift_close);
        free_hall_tables(db, error);
    }
    if (!error.isEmpty()) {
        add_log(QStringLiteral("Ошибка запроса при закрытии смены! ") + error);
        // The tables may fail to be freed after the shift itself was closed: say what happened
        // to the shift, so the cash desk shows it as it is.
        return {get_change_status(db) == 1, QStringLiteral("Ошибка при закрытии смены! ") + error, {}};
    }
    return {true, {}, {}};
}
