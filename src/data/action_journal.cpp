/*
 * Writes and reads the action journal in the logs database, and records sensitive order actions in
 * the main database. add_action_log strips double quotes and inserts through a per-thread prepared
 * statement; any failure goes only to the program log. search_action_journal filters one day in
 * SQL and then filters by text in C++. add_strange_action returns an empty string on success and
 * otherwise the driver's error text.
 */
#include "data/action_journal.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "core/search_text.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "data/sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <utility>

namespace {

// The database fills in NOW(). The three placeholders take description, user id and type, in the
// order insert_row binds them.
const QString statement = QStringLiteral("INSERT INTO z_logs (dt,front_descr,userid,type)VALUES(NOW(),?,?,?)");

// Almost every action writes a journal row (a save two): the statement is prepared once per
// thread and kept. When the logs database was opened again since, the kept statement is gone with
// the old handle and fails; it is then prepared anew and run once more.
bool insert_row(QSqlDatabase& db, const QVariantList& values, QSqlQuery& failed)
{
    thread_local std::unique_ptr<QSqlQuery> kept;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The statement is prepared anew on the first call in a thread, when the connection's
        // driver differs from the one it was prepared on, or on the retry. A failed prepare ends
        // the attempts.
        if (!kept || kept->driver() != db.driver() || attempt > 0) {
            kept = std::make_unique<QSqlQuery>(db);
            if (!kept->prepare(statement))
                break;
        }
        for (int i = 0; i < values.size(); ++i)
            kept->bindValue(i, values.at(i));
        if (kept->exec()) {
            kept->finish();
            return true;
        }
    }
    if (kept)
        failed = std::move(*kept);  // kept is dropped next: its error stays readable
    kept.reset();
    return false;
}

}  // namespace

void add_action_log(const QString& text, int type)
{
    QSqlDatabase db;
    // Without a registered logs connection, db stays invalid and closed, so the write is skipped
    // and only reported to the program log.
    if (QSqlDatabase::contains(db_names::logs))
        db = QSqlDatabase::database(db_names::logs, false);
    add_action_log(text, type, app_state.employee_id, db);
}

void add_action_log(const QString& text, int type, int userid, const QSqlDatabase& logs)
{
    QString descr = text;
    descr.remove(QChar('"'));
    QSqlDatabase db = logs;
    QSqlQuery failed(db);
    // A closed connection is never queried. In that case failed holds no error, hence the fixed
    // message below.
    const bool ok = db.isOpen() && insert_row(db, {descr, userid, type}, failed);
    if (!ok) {
        const QString err = db.isOpen() ? failed.lastError().text().trimmed() : QStringLiteral("база логов не открыта");
        add_log(QStringLiteral("Ошибка при добавлении в журнал действий... ") + err + ' ' + statement + QStringLiteral(" [") +
                descr + QStringLiteral(", ") + QString::number(userid) + QStringLiteral(", ") + QString::number(type) + ']');
    }
}

const QStringList& action_log_type_names()
{
    static const QStringList names = {
        QStringLiteral("Система"), QStringLiteral("Создание"), QStringLiteral("Изменение"), QStringLiteral("Просмотр"),
        QStringLiteral("Отказ"), QStringLiteral("Удаление позиции в счете"), QStringLiteral("Разблокировка счета"),
        QStringLiteral("Оплата счета"), QStringLiteral("Печать счета на оплату"), QStringLiteral("Печать подзаказника"),
        QStringLiteral("Начисленно баллов"), QStringLiteral("Снято баллов"), QStringLiteral("Печать счета об оплате"),
        QStringLiteral("Открытие смены"), QStringLiteral("Закрытие смены"), QStringLiteral("Вход в интерфейс"),
        QStringLiteral("Выход из интерфеса"), QStringLiteral("Ввод пароля"), QStringLiteral("Удаление"),
        QStringLiteral("Возврат"), QStringLiteral("Регистрация чека"), QStringLiteral("Смена сотрудника"),
    };
    return names;
}

QList<ActionJournalRow> search_action_journal(const QSqlDatabase& logs, int type, const QDate& date, int employee_id,
                                              const QString& search, QString& error)
{
    QString sql = QStringLiteral("SELECT z.dt, z.front_descr as descrp, z.userid FROM z_logs as z WHERE DATE(z.dt)=?");
    // The day is compared as "yyyy-MM-dd" text against DATE(z.dt).
    QVariantList values{date.toString(QStringLiteral("yyyy-MM-dd"))};
    // A negative type means every type; employee 0 below means every employee.
    if (type >= 0) {
        sql += QStringLiteral(" and z.type=?");
        values << type;
    }
    if (employee_id != 0) {
        sql += QStringLiteral(" and z.userid=?");
        values << employee_id;
    }
    // Rows come newest first, and id orders rows written within the same second.
    sql += QStringLiteral(" ORDER BY z.dt DESC, z.id DESC");

    QList<ActionJournalRow> rows;
    QSqlQuery q(logs);
    if (!logs.isOpen() || !exec_bound(q, sql, values)) {
        error = (logs.isOpen() ? q.lastError().text().trimmed() : QStringLiteral("база логов не открыта"))
                + QLatin1Char(' ') + sql;
        return rows;
    }
    // Matched here rather than with LIKE: SQLite folds the case of Latin letters only, and a "%"
    // or "_" typed by the user is a character to find, not a pattern.
    const QString wanted = search_upper(search.trimmed());
    while (q.next()) {
        const QString text = q.value(1).toString();
        if (!wanted.isEmpty() && !search_upper(text).contains(wanted))
            continue;
        const QVariant dt = q.value(0);
        // The driver may return dt as a date-time or as text. Text is parsed as "yyyy-MM-dd
        // HH:mm:ss" and gives an invalid value in any other form.
        rows << ActionJournalRow{dt.typeId() == QMetaType::QDateTime
                                     ? dt.toDateTime()
                                     : QDateTime::fromString(dt.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 text, q.value(2).toInt()};
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Journal of sensitive order actions

QString add_strange_action(int type, qint64 order_id, qint64 item_id, double order_value)
{
    QSqlDatabase db = QSqlDatabase::database(db_names::main, false);
    // Types 2 to 10 are recorded only for an order that already has an action 1 row. Without one,
    // nothing is written and the empty result looks like success.
    if (type >= 2 && type <= 10) {
        QSqlQuery q(db);
        if (!exec_bound(q, QStringLiteral("SELECT id FROM z_strange_actions WHERE orderid=? and action=1"), {order_id}))
            return q.lastError().text().trimmed();
        if (!q.next())
            return {};
    }
    static const char* const descriptions[] = {"",        "Разблокировка",     "Отказ",          "Скидка",
                                               "Обслуживание", "Смена клиента", "Добавлена позиция", "Удалена позиция",
                                               "Печать счета", "Оплата счета",  "Возврат счета"};
    // The description is looked up by type. Type 0 and types outside 1..10 get an empty
    // description but are still written.
    const QString descr = type >= 1 && type <= 10 ? QString::fromUtf8(descriptions[type]) : QString();

    // The row is stamped with the change id read through the same main connection and with the
    // logged-in employee.
    const qint64 change_id = get_change_id(db);
    QSqlQuery q(db);
    if (!exec_bound(q,
                    QStringLiteral("INSERT INTO z_strange_actions (descr,orderid,itemid,dt,order_value,action,change_id,"
                                   "empid) VALUES(?,?,?,NOW(),?,?,?,?)"),
                    {descr, order_id, item_id, order_value, type, change_id, app_state.employee_id}))
        return q.lastError().text().trimmed();
    return {};
}
