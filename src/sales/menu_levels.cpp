/*
 * Keeps recently opened menu levels in memory, so that menu_level can give the sales window the
 * rows read_menu_rows gave earlier without asking the database again, and then puts current
 * prices, the stop list and stock on a copy of them through apply_menu_state. All kept levels
 * belong to one source: the same connection, database file and menu. Asking for another source
 * drops them. Each level records the generation of the goods, menus and certificates tables at the
 * start of its reading, and it is served only while that generation holds. A change to one of
 * those tables makes reread_kept_levels read every kept level again through a cloned connection.
 * The fresh rows are then swapped in under the mutex.
 */
#include "sales/menu_levels.h"

#include "core/program_log.h"
#include "data/reference_data.h"

#include <QMutex>
#include <QSqlError>

#include <atomic>
#include <mutex>

namespace {

// At most this many levels are kept: the top level and the groups opened lately.
constexpr int kept_levels = 32;

// A reading that started before a change carries the older generation, so menu_level, which asks
// for an equal generation, never serves it after that change.
struct kept_level {
    int parent_id = 0;
    quint64 generation = 0;  // of the tables below when the reading started
    menu_store_type rows;
};

// The tables a kept level is read from.
const QStringList& level_tables()
{
    static const QStringList tables{QStringLiteral("s_items"), QStringLiteral("t_menu_items"),
                                    QStringLiteral("s_certificates")};
    return tables;
}

// Guards the four values below, which the window thread and the announcing synchronisation thread
// both read and write.
QMutex mutex;
QString kept_source;       // connection, file and menu the levels below were read from
QString kept_connection;   // its connection, cloned to read the levels again on another thread
int kept_menu_id = 0;
QList<kept_level> kept;    // the most recently used last

// Two contexts share kept levels only when the connection name, the database file name and the
// menu id all match. With a different menu, for example, menu_level clears the list.
QString source_of(const menu_context& ctx)
{
    return ctx.db.connectionName() + QLatin1Char('|') + ctx.db.databaseName() + QLatin1Char('|')
         + QString::number(ctx.menu_id);
}

void keep(const kept_level& level)
{
    // Dropping the old entry for this parent before appending moves the level to the end. The list
    // therefore holds one entry per parent, ordered by last use, and trimming from the front drops
    // the least recently used.
    kept.removeIf([&](const kept_level& k) { return k.parent_id == level.parent_id; });
    kept.append(level);
    while (kept.size() > kept_levels)
        kept.removeFirst();
}

// Reads the kept levels again through a connection of the calling thread's own.
void reread_kept_levels()
{
    QString connection;
    QString source;
    QList<int> parents;
    menu_context ctx;
    {
        // Only copies are taken under the lock, and it is released before the slow reading, so the
        // window thread is not held up meanwhile.
        QMutexLocker lock(&mutex);
        if (kept.isEmpty())
            return;
        connection = kept_connection;
        source = kept_source;
        ctx.menu_id = kept_menu_id;
        for (const kept_level& k : kept)
            parents << k.parent_id;
    }
    static std::atomic<int> serial{0};
    // The serial gives each clone a name of its own, so overlapping rereads never share a
    // connection name.
    const QString name = QStringLiteral("menu_levels_%1").arg(++serial);
    QList<kept_level> fresh;
    {
        // A clone is needed because a Qt SQL connection may only be used on the thread that
        // created it, and the kept connection belongs to the window thread.
        ctx.db = QSqlDatabase::cloneDatabase(connection, name);
        if (!ctx.db.open()) {
            add_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + ctx.db.lastError().text());
        } else {
            for (int parent : parents) {
                kept_level level;
                level.parent_id = parent;
                // The generation is taken before the reading. If the tables change while it runs,
                // the new level is already older than the tables and will not be served.
                level.generation = reference_data_generation(level_tables());
                // A level that fails to read is left out. Its old entry stays with its old
                // generation, so menu_level reads it again itself.
                if (read_menu_rows(ctx, level.rows, parent))
                    fresh << level;
            }
        }
        ctx.db.close();
        // The handle is dropped before removeDatabase, which cannot release a connection that a
        // QSqlDatabase object still refers to.
        ctx.db = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(name);
    QMutexLocker lock(&mutex);
    // If menu_level switched to another source during the reading, these rows belong to the old
    // source and are thrown away.
    if (kept_source != source)
        return;
    for (const kept_level& level : fresh) {
        const auto old = std::find_if(kept.begin(), kept.end(), [&](const kept_level& k) { return k.parent_id == level.parent_id; });
        // An entry that menu_level stored later with a newer generation keeps its rows. Levels
        // dropped from the list meanwhile are not added back.
        if (old != kept.end() && old->generation <= level.generation)
            *old = level;
    }
}

void listen_to_changes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The handler is registered once per run and runs on the thread that announces the change.
        on_reference_data_changed([](const QString& table) {
            if (level_tables().contains(table, Qt::CaseInsensitive))
                reread_kept_levels();
        });
    });
}

}  // namespace

bool menu_level(const menu_context& ctx, menu_store_type& rows, int parent_id)
{
    // The server database never goes through the kept levels.
    if (ctx.base_type == QLatin1String("mysql"))
        return menu_sql(ctx, rows, parent_id);
    listen_to_changes();
    const QString source = source_of(ctx);
    // The generation is read before any reading, so a level read below is stored with the number
    // in force when it started.
    const quint64 generation = reference_data_generation(level_tables());
    bool found = false;
    {
        QMutexLocker lock(&mutex);
        if (kept_source != source) {
            kept.clear();
            kept_source = source;
            kept_connection = ctx.db.connectionName();
            kept_menu_id = ctx.menu_id;
        }
        for (const kept_level& k : kept) {
            if (k.parent_id == parent_id && k.generation == generation) {
                // The hit is copied first because keep removes the very entry that k refers to.
                const kept_level hit = k;
                rows = hit.rows;
                found = true;
                keep(hit);
                break;
            }
        }
    }
    if (!found) {
        // The reading runs outside the lock. The result is kept only if no other source took over
        // meanwhile.
        if (!read_menu_rows(ctx, rows, parent_id))
            return false;
        QMutexLocker lock(&mutex);
        if (kept_source == source)
            keep({parent_id, generation, rows});
    }
    // Current state is put on the caller's copy every time, so kept rows never carry prices by
    // time of day, stop marks or stock.
    return apply_menu_state(ctx, rows);
}
