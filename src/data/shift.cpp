#include "data/shift.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "data/bound_query.h"
#include "data/db_base.h"

#include <QSqlError>
#include <QSqlQuery>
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
