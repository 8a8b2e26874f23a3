/*
 * Clears the upload link of every saved order closed on the given day with the given shift number,
 * and counts the orders it cleared.
 */
#include "sales/order_reload.h"

#include "data/db_base.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>

QString reload_order(const QDate& close_date, const QString& number, int& marked)
{
    marked = 0;
    bool whole = false;
    // The number must parse as a whole number after trimming; "12a" or an empty text gives "not
    // found" without touching the database.
    const qint64 idout = number.trimmed().toLongLong(&whole);
    if (!whole || !close_date.isValid())
        return QStringLiteral("Счет не найден!");
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    const QString day = sql_date(QDateTime(close_date, QTime(0, 0)));
    if (!exec_bound(q, QStringLiteral("SELECT id FROM d_order WHERE DATE(dtclose)=DATE(?) and idout=? ORDER BY id"),
                    {day, idout}))
        return q.lastError().text();
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    if (ids.isEmpty())
        return QStringLiteral("Счет не найден!");
    // Each order is updated on its own. An error stops the loop, and marked still counts the
    // orders already cleared.
    for (const qint64 id : ids) {
        if (!exec_bound(q, QStringLiteral("UPDATE d_order SET idlink=NULL WHERE id=?"), {id}))
            return q.lastError().text();
        ++marked;
    }
    return {};
}
