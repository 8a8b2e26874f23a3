/*
 * Keeps this installation's trading point and workplace identity in the c_base options of the
 * shared database and in the per-user local settings, and decides which workplace synchronises.
 * stored_idap is the read path behind get_IDAP_WPID, which copies into app_state only on success.
 * write_IDAP_WPID writes the "idap" option through the read-then-write store_idap before touching
 * local settings. is_sync_workplace lets the first workplace with a known app_state.wpid claim the
 * "who_sync" option.
 */
#include "data/workplace_identity.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The second argument false looks up the registered main connection without opening it.
QSqlDatabase main_db() { return QSqlDatabase::database(db_names::main, false); }

QString error_text(const QSqlQuery& q) { return q.lastError().text().trimmed(); }

// The "idap" option written on the given connection; false with the error text on failure.
bool store_idap(const QSqlDatabase& db, int idap, QString& error)
{
    QSqlQuery q(db);
    // The SELECT decides between UPDATE and INSERT, since c_base may or may not already hold the
    // key row.
    if (!exec_bound(q, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"), {QStringLiteral("idap")})) {
        error = error_text(q);
        return false;
    }
    const bool exists = q.next();
    // finish() releases the read before the write runs on the same connection.
    q.finish();
    QSqlQuery write(db);
    const bool written = exists
        ? exec_bound(write, QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"),
                     {QString::number(idap), QStringLiteral("idap")})
        : exec_bound(write, QStringLiteral("INSERT INTO c_base (key_name,key_value) VALUES (?,?)"),
                     {QStringLiteral("idap"), QString::number(idap)});
    if (!written) {
        error = error_text(write);
        return false;
    }
    return true;
}

}  // namespace

// Function-local static, created on first use and shared by every caller.
WorkplaceNotifier& WorkplaceNotifier::instance()
{
    static WorkplaceNotifier notifier;
    return notifier;
}

void get_IDAP_WPID()
{
    get_IDAP_WPID(main_db());
}

void get_IDAP_WPID(const QSqlDatabase& db)
{
    // An absent, unreadable or non-numeric option leaves app_state.idap as it was.
    if (const std::optional<int> idap = stored_idap(db))
        app_state.idap = *idap;
}

std::optional<int> stored_idap(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"), {QStringLiteral("idap")})) {
        add_log(QStringLiteral("Ошибка чтения торговой точки: ") + error_text(q));
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    bool ok = false;
    // The text is trimmed first, so " 42 " reads as 42, while "4x" fails and is logged below.
    const int idap = q.value(0).toString().trimmed().toInt(&ok);
    if (ok)
        return idap;
    add_log(QStringLiteral("Торговая точка в настройках базы не число: ") + q.value(0).toString());
    return std::nullopt;
}

QString write_IDAP_WPID(const QSqlDatabase& db, int idap, int wpid)
{
    QString error;
    if (!store_idap(db, idap, error))
        return error;
    // The workplace setting is written only after the idap option succeeded.
    set_local_setting(QStringLiteral("workplace"), QString::number(wpid));

    // The local database file is named after the workplace login; without a local copy of the
    // login the name is empty and the next start falls back to the default file name.
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT login FROM t_workplace WHERE workplaceid=?"), {wpid}))
        return error_text(q);
    // A missing row stores an empty name instead of keeping the previous one.
    const QString login = q.next() ? q.value(0).toString() : QString();
    set_local_setting(QStringLiteral("sqlite_base_name"), login);
    return {};
}

bool is_sync_workplace(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT id FROM c_base WHERE key_name=?"), {QStringLiteral("who_sync")})) {
        add_log(QStringLiteral("Ошибка чтения синхронизирующего рабочего места: ") + error_text(q));
        return false;
    }
    const bool recorded = q.next();
    q.finish();
    // Checked after the lookup so that a workplace with wpid 0 neither claims the role nor reports
    // holding it.
    if (app_state.wpid == 0)
        return false;
    if (!recorded) {
        set_option(QStringLiteral("who_sync"), QString::number(app_state.wpid), db);
        return true;
    }
    bool ok = false;
    // A stored value that is not a number matches no workplace until set_sync_workplace overwrites
    // it.
    const int who = get_option(QStringLiteral("who_sync"), QStringLiteral("0"), db).trimmed().toInt(&ok);
    return ok && who == app_state.wpid;
}

bool is_sync_workplace() { return is_sync_workplace(main_db()); }

void set_sync_workplace(int id) { set_option(QStringLiteral("who_sync"), QString::number(id)); }
