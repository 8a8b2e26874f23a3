#include "sales/menu_search.h"

#include "core/program_log.h"
#include "data/reference_data.h"
#include "sales/menu_sql.h"

#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

struct entry {
    int pos_id = 0;
    QString key;          // search_item_name: the upper-cased name
    QString articul_key;  // article code, upper-cased as the database does it
};

// Where a copy is read from: a connection (cloned for other threads) and a menu.
struct names_source {
    QString connection;
    int menu_id = 0;
    QString key;  // connection, file and menu: copies of different sources never mix
};

struct names_copy {
    QString source_key;
    quint64 generation = 0;  // of the tables below when the reading started
    QList<entry> entries;    // in menu order: groups first, then by name
};

// The tables whose rows the copy holds.
const QStringList& name_tables()
{
    static const QStringList tables{QStringLiteral("s_items"), QStringLiteral("t_menu_items")};
    return tables;
}

QMutex mutex;
std::shared_ptr<const names_copy> current;  // swapped whole: a search keeps the one it started with
names_source watched;                       // the menu searched last: rebuilt when its data changes
bool reading = false;                       // a background reading runs

names_source source_of(const menu_context& ctx)
{
    return {ctx.db.connectionName(), ctx.menu_id,
            ctx.db.connectionName() + QLatin1Char('|') + ctx.db.databaseName() + QLatin1Char('|')
                + QString::number(ctx.menu_id)};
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

// Reads a copy on the calling thread through a connection of its own (the source's connection
// belongs to the window thread). Null when the names could not be read.
std::shared_ptr<const names_copy> read_copy(const names_source& source)
{
    static std::atomic<int> serial{0};
    auto copy = std::make_shared<names_copy>();
    copy->source_key = source.key;
    copy->generation = reference_data_generation(name_tables());
    const QString name = QStringLiteral("menu_search_%1").arg(++serial);
    bool ok = false;
    {
        menu_context ctx;
        ctx.db = QSqlDatabase::cloneDatabase(source.connection, name);
        ctx.menu_id = source.menu_id;
        if (ctx.db.open())
            ok = read_names(ctx, copy->entries);
        else
            add_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + ctx.db.lastError().text());
        ctx.db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok ? copy : nullptr;
}

// A newer copy replaces the current one; an older one (read while the data changed again) does not.
void swap_in(const std::shared_ptr<const names_copy>& copy)
{
    QMutexLocker lock(&mutex);
    if (copy && (!current || current->source_key != copy->source_key || current->generation <= copy->generation))
        current = copy;
}

bool is_current(const names_source& source)
{
    return current && current->source_key == source.key
        && current->generation == reference_data_generation(name_tables());
}

QThreadPool& readers()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

// After the synchronisation wrote goods or menus, the copy of the menu searched last is read
// again at once, on the synchronisation's thread.
void listen_to_changes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        on_reference_data_changed([](const QString& table) {
            if (!name_tables().contains(table, Qt::CaseInsensitive))
                return;
            names_source source;
            {
                QMutexLocker lock(&mutex);
                source = watched;
            }
            if (!source.connection.isEmpty())
                swap_in(read_copy(source));
        });
    });
}

}  // namespace

void prepare_menu_search(const menu_context& ctx)
{
    // A server database searches itself: there is no file to spare the reading of.
    if (ctx.base_type == QLatin1String("mysql"))
        return;
    listen_to_changes();
    const names_source source = source_of(ctx);
    {
        QMutexLocker lock(&mutex);
        watched = source;
        if (reading || is_current(source))
            return;
        reading = true;
    }
    readers().start([source] {
        swap_in(read_copy(source));
        QMutexLocker lock(&mutex);
        reading = false;
    });
}

void wait_for_menu_search() { readers().waitForDone(); }

bool menu_search_current(const menu_context& ctx)
{
    QMutexLocker lock(&mutex);
    return is_current(source_of(ctx));
}

bool find_menu_positions(const menu_context& ctx, const QString& key, int limit, QList<int>& positions)
{
    positions.clear();
    const names_source source = source_of(ctx);
    std::shared_ptr<const names_copy> copy;
    bool fresh = false;
    {
        QMutexLocker lock(&mutex);
        if (current && current->source_key == source.key) {
            copy = current;
            fresh = is_current(source);
        }
    }
    if (!fresh)
        prepare_menu_search(ctx);
    if (!copy) {
        // Nothing to walk yet (the first search of the run): the reading the window started when
        // it opened is nearly done, and waiting for it costs less than the database's own search.
        wait_for_menu_search();
        QMutexLocker lock(&mutex);
        if (!current || current->source_key != source.key)
            return false;
        copy = current;
    }
    // An older copy serves while the synchronisation reads the new one: the rows found are read
    // from the database, so they show as they are now.
    for (const entry& e : copy->entries) {
        if (e.key.contains(key) || e.articul_key.contains(key)) {
            positions << e.pos_id;
            if (positions.size() == limit)
                break;
        }
    }
    return true;
}
