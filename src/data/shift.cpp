#include "data/shift.h"

#include "core/app_state.h"
#include "data/db_base.h"

#include <QSqlQuery>
#include <QVariant>

qint64 get_change_id(const QSqlDatabase& db)
{
    // A missing d_changes (before the first synchronisation) means no shift as well.
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select id from d_changes where idautomated_point=? order by id desc limit 1")))
        return 0;
    q.addBindValue(app_state.idap);
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

qint64 get_change_id() { return get_change_id(QSqlDatabase::database(db_names::main, false)); }
