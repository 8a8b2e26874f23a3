#include "sales/menu_search.h"

#include "core/program_log.h"
#include "sales/menu_sql.h"

#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

namespace {

struct entry {
    int pos_id = 0;
    QString key;          // search_item_name: the upper-cased name
    QString articul_key;  // article code, upper-cased as the database does it
};

struct names_copy {
    QString source;       // connection, file and menu the copy was read from
    QString stamp;        // what the database reported about its changes at that time
    QList<entry> entries; // in menu order: groups first, then by name
};

QMutex mutex;
names_copy copy;

QString source_of(const menu_context& ctx)
{
    return ctx.db.connectionName() + QLatin1Char('|') + ctx.db.databaseName() + QLatin1Char('|')
         + QString::number(ctx.menu_id);
}

// Changes by other connections move data_version, this connection's own move total_changes().
bool change_stamp(const menu_context& ctx, QString& stamp)
{
    QSqlQuery q;
    if (!menu_sql_text::run(ctx, q, QStringLiteral("PRAGMA data_version")) || !q.next())
        return false;
    stamp = q.value(0).toString();
    if (!menu_sql_text::run(ctx, q, QStringLiteral("SELECT total_changes()")) || !q.next())
        return false;
    stamp += QLatin1Char('/') + q.value(0).toString();
    return true;
}

bool read_names(const menu_context& ctx, QList<entry>& entries)
{
    const bool menu = ctx.menu_id != 0;
    const QString sql = menu
        ? QStringLiteral("SELECT tmi.id,si.search_item_name,upper(si.articul) FROM t_menu_items AS tmi"
                         " LEFT JOIN s_items AS si ON si.id=tmi.itemid WHERE tmi.menuid=? AND si.mark_deleted=0"
                         " ORDER BY tmi.isgroup DESC,tmi.name")
        : QStringLiteral("SELECT si.id,si.search_item_name,upper(si.articul) FROM s_items AS si"
                         " WHERE si.i_useInMenu=1 AND si.mark_deleted=0 ORDER BY si.isgroup DESC,si.name");
    QSqlQuery q;
    if (!menu_sql_text::run(ctx, q, sql, menu ? QVariantList{ctx.menu_id} : QVariantList{})) {
        add_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + q.lastError().text());
        return false;
    }
    entries.clear();
    while (q.next())
        entries.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return true;
}

}  // namespace

bool find_menu_positions(const menu_context& ctx, const QString& key, int limit, QList<int>& positions)
{
    positions.clear();
    QString stamp;
    if (!change_stamp(ctx, stamp))
        return false;
    QMutexLocker lock(&mutex);
    const QString source = source_of(ctx);
    if (copy.source != source || copy.stamp != stamp) {
        copy = {};
        if (!read_names(ctx, copy.entries))
            return false;
        copy.source = source;
        copy.stamp = stamp;
    }
    for (const entry& e : copy.entries) {
        if (e.key.contains(key) || e.articul_key.contains(key)) {
            positions << e.pos_id;
            if (positions.size() == limit)
                break;
        }
    }
    return true;
}
