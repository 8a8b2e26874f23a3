#include "data/action_journal.h"

#include "core/app_state.h"
#include "core/program_log.h"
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
