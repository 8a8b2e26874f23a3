#include "data/action_journal.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "core/search_text.h"
#include "data/bound_query.h"
#include "data/db_base.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

void add_action_log(const QString& text, int type)
{
    QSqlDatabase db;
    if (QSqlDatabase::contains(db_names::logs))
        db = QSqlDatabase::database(db_names::logs, false);
    add_action_log(text, type, app_state.employee_id, db);
}

void add_action_log(const QString& text, int type, int userid, const QSqlDatabase& logs)
{
    QString descr = text;
    descr.remove(QChar('"'));
    const QString statement = QStringLiteral("INSERT INTO z_logs (dt,front_descr,userid,type)VALUES(NOW(),?,?,?)");
    QSqlQuery q(logs);
    bool ok = logs.isOpen() && q.prepare(statement);
    if (ok) {
        q.addBindValue(descr);
        q.addBindValue(userid);
        q.addBindValue(type);
        ok = q.exec();
    }
    if (!ok) {
        const QString err = logs.isOpen() ? q.lastError().text().trimmed() : QStringLiteral("база логов не открыта");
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
    QVariantList values{date.toString(QStringLiteral("yyyy-MM-dd"))};
    if (type >= 0) {
        sql += QStringLiteral(" and z.type=?");
        values << type;
    }
    if (employee_id != 0) {
        sql += QStringLiteral(" and z.userid=?");
        values << employee_id;
    }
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
        rows << ActionJournalRow{dt.typeId() == QMetaType::QDateTime
                                     ? dt.toDateTime()
                                     : QDateTime::fromString(dt.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 text, q.value(2).toInt()};
    }
    return rows;
}
