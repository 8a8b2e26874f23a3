/*
 * Downloads the back office's reference data and structure into the local database, one run at a
 * time through TDM_SYNC::sync. A run first brings the structure scripts, then the data scripts,
 * then reports every reference table's state, deletes rows the back office no longer has, and
 * finally downloads each changed table while the connection holds. Every step keeps its progress
 * as options in c.db: base_version, base_script_version, one edit date per table, and
 * temp_remains_dt/temp_remains_id for remains. Scripts pass script_filter before they run, and a
 * script's version is recorded only once it has run, been refused or been found already applied.
 */
#include "sync/tdm_sync.h"

#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/program_log.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/reference_data.h"
#include "sync/download_apply.h"
#include "sync/download_reply.h"
#include "sync/download_tables.h"
#include "sync/script_filter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace {

using download_apply::quoted;
using download_reply::split_lines;

// Any driver whose name contains SQLITE (QSQLITE, for one) reads as "sqlite", and every other
// driver is reported as "mysql". The back office picks the scripts' dialect from this.
QString base_type_of(const QSqlDatabase& db)
{
    return db.driverName().contains(QLatin1String("SQLITE"), Qt::CaseInsensitive) ? QStringLiteral("sqlite")
                                                                                   : QStringLiteral("mysql");
}

// The beginning of a refused script in its journal entry: entries shorter than 254 characters
// are the ones uploaded to the back office.
constexpr int script_journal_chars = 120;

// The owner of the run shows the message; the run goes on without waiting for it.
bool connection_usable(TDM_SYNC& sync, const SyncConnections& c)
{
    if (c.db.isValid() && c.db.isOpen())
        return true;
    emit sync.error_found(QStringLiteral("Ошибка при подключние в потоке на выполнения скриптов базы..."));
    return false;
}

TDM_HTTP& http() { return TDM_HTTP::instance(); }

// One changed table: download and take over. True when a reply was taken (also when a row of it
// was refused), which tells the reachability count to start again.
bool download_table(TDM_SYNC& sync, const QString& table, const SyncConnections& c)
{
    // The table's own option is its starting point, and "0" is sent when none is stored yet.
    const QString reply = http().postQuery(
        endpoints::data_to_local,
        {QStringLiteral("type=") + table, QStringLiteral("syncDt=") + get_option(table, QStringLiteral("0"), c.db)});
    const QStringList lines = split_lines(reply);
    if (lines.isEmpty()) {
        add_log(QStringLiteral("Ошибка в цикле синхронзации... пустой ответ на ") + table);
        return false;
    }
    // "empty" means nothing changed. Returning false does not restart the reachability count.
    if (lines.first() == QLatin1String("empty"))
        return false;
    add_log(table);
    // dt_recieved is stamped only when apply_table reports the whole reply as completed. A reply
    // that was only partly taken still returns true below.
    if (sync.insertToBase(lines, table, c))
        set_option(QStringLiteral("dt_recieved"), short_date_long_time_text(current_time()), c.db);
    else
        add_log(QStringLiteral("Ошибка при добавлении данных в справочник - ") + table +
                QStringLiteral(" ответ не принят"));
    return true;
}

}  // namespace

// Structure comes before data scripts because baseStructure may raise base_script_version past
// versions the fresh structure already holds. Both come before need_sync, so that get_hash_sum
// finds the tables the structure has just created.
void TDM_SYNC::sync(const SyncConnections& c)
{
    add_log(QStringLiteral("Структура базы данных..."));
    baseStructure(c);
    add_log(QStringLiteral("Изменение структуры базы данных..."));
    baseScripts(c);
    QString forSync;
    QString forDelete;
    need_sync(forSync, forDelete, c);
    // Deletions are checked even when no table needs a download.
    delete_check(forDelete, c);
    if (forSync.isEmpty())
        return;
    // A trailing or doubled ";" gives no empty table name. The reachability check is passed as a
    // function, so for_each_reachable decides when to call it.
    download_apply::for_each_reachable(
        forSync.split(QLatin1Char(';'), Qt::SkipEmptyParts), [] { return http().check_internet_connection(); },
        [this, &c](const QString& table) { return download_table(*this, table, c); });
}

// Every line but the last is a script, and the last line is the tail with the included data-script
// version. For example, lines "5;CREATE ...", "6;ALTER ..." and "6;12" run two scripts and then
// raise base_script_version to 12. A one-line reply runs no script and reads that line as the
// tail.
void TDM_SYNC::baseStructure(const SyncConnections& c)
{
    if (!connection_usable(*this, c))
        return;
    const QString reply = http().postQuery(endpoints::actual_base_struct,
                                           {QStringLiteral("version=") + get_option(QStringLiteral("base_version"), QStringLiteral("-1"), c.db),
                                            QStringLiteral("base_type=") + base_type_of(c.db)});
    const QStringList lines = split_lines(reply);
    if (lines.isEmpty() || lines.first() == QLatin1String("empty"))
        return;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const download_reply::Script s = download_reply::parse_script_line(lines.at(i));
        if (!s.error.isEmpty()) {
            // Each line stands alone: a broken one must not hold back the tables after it.
            add_log(QStringLiteral("Структура базы данных: строка %1 не принята: ").arg(i) + s.error);
            continue;
        }
        ExecBaseScript(s.sql, s.version, QStringLiteral("base_version"), c);
    }
    // The fresh structure already holds the data scripts up to this version.
    const int included = download_reply::structure_tail_script_version(lines.last());
    bool ok = false;
    const int have = get_option(QStringLiteral("base_script_version"), QStringLiteral("-1"), c.db).toInt(&ok);
    // This only ever raises the stored version, or replaces one that is not a number. A tail of -1
    // changes nothing.
    if (included >= 0 && (!ok || have < included))
        set_option(QStringLiteral("base_script_version"), QString::number(included), c.db);
}

void TDM_SYNC::baseScripts(const SyncConnections& c)
{
    if (!connection_usable(*this, c))
        return;
    const QString reply = http().postQuery(
        endpoints::base_changes,
        {QStringLiteral("version=") + get_option(QStringLiteral("base_script_version"), QStringLiteral("-1"), c.db),
         QStringLiteral("base_type=") + base_type_of(c.db)});
    const QStringList lines = split_lines(reply);
    if (lines.isEmpty() || lines.first() == QLatin1String("empty"))
        return;
    // Unlike the structure reply, every line here is a script, so none is set aside as a tail.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const download_reply::Script s = download_reply::parse_script_line(lines.at(i));
        if (!s.error.isEmpty()) {
            add_log(QStringLiteral("Изменение структуры: строка %1 не принята: ").arg(i) + s.error);
            continue;
        }
        ExecBaseScript(s.sql, s.version, QStringLiteral("base_script_version"), c);
    }
}

// Returns true when keyName now holds ver. On a failed run the version stays where it was, so a
// later run fetches the same script again.
bool TDM_SYNC::ExecBaseScript(const QString& text, const QString& ver, const QString& keyName, const SyncConnections& c)
{
    // "0" as the statement marks a version with nothing to run, and it is recorded without
    // touching the connection.
    if (text == QLatin1String("0")) {
        set_option(keyName, ver, c.db);
        return true;
    }
    if (!connection_usable(*this, c))
        return false;
    const QString refused = script_filter::refusal(text);
    if (!refused.isEmpty()) {
        // Refused for good: the version is recorded so that every later run does not fetch and
        // refuse it again; support finds it in the action journal, which also goes up to the
        // back office.
        const QString what = QStringLiteral("Скрипт версии ") + ver + QStringLiteral(" (") + keyName +
                             QStringLiteral(") не выполнен: ") + refused;
        add_log(what);
        add_action_log(what + QStringLiteral(". ") + text.left(script_journal_chars), log_system, 0, c.logs);
        set_option(keyName, ver, c.db);
        return true;
    }
    QSqlQuery q(c.db);
    if (q.exec(text)) {
        set_option(keyName, ver, c.db);
        return true;
    }
    // A database that already has the table or column is where the script would take it.
    const QString error = q.lastError().text();
    // For example, CREATE TABLE on a base that has the table fails with "... already exists".
    // ALTER TABLE ADD on an existing column fails with a "Duplicate column name" error. Both count
    // as applied, and the version is recorded.
    const bool already = (text.contains(QLatin1String("CREATE"), Qt::CaseInsensitive) &&
                          error.contains(QLatin1String("already exists"), Qt::CaseInsensitive)) ||
                         (error.contains(QLatin1String("duplicate"), Qt::CaseInsensitive) &&
                          text.contains(QLatin1String("ALTER"), Qt::CaseInsensitive));
    if (already) {
        set_option(keyName, ver, c.db);
        return true;
    }
    add_log(QStringLiteral("Скрипт версии ") + ver + QStringLiteral(" не выполнен: ") + error);
    return false;
}

// Sends one field per reference table, in list order, such as
// s_clients={"dt_edit":"0","hash_sum":"42"}. The reply says which tables to download and which to
// check for deletions.
void TDM_SYNC::need_sync(QString& forSync, QString& forDelete, const SyncConnections& c)
{
    forSync.clear();
    forDelete.clear();
    QStringList fields;
    for (const QString& table : download_tables::reference_tables()) {
        // dt_edit sorts before hash_sum, so the members go out in that order.
        const QJsonObject state{{QStringLiteral("dt_edit"), get_option(table, QStringLiteral("0"), c.db)},
                                {QStringLiteral("hash_sum"), get_hash_sum(table, c)}};
        fields << table + QLatin1Char('=') + QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
    }
    const QString reply = http().postQuery(endpoints::need_download, fields);
    // Both outputs were cleared above, so an empty reply means no download and no deletion check
    // this run.
    if (split_lines(reply).isEmpty())
        return;
    const download_reply::NeedDownload need = download_reply::parse_need_download(reply.trimmed());
    for (const QString& name : need.refused)
        add_log(QStringLiteral("Таблица \"%1\" не справочник: пропущена").arg(name.left(64)));
    // forSync is joined without a trailing ";". forDelete gets one after every name, because
    // delete_check drops the piece after the last ";".
    forSync = need.for_sync.join(QLatin1Char(';'));
    for (const QString& name : need.for_delete)
        forDelete += name + QLatin1Char(';');
}

// The sum of a table's ids serves as a cheap fingerprint of its rows. A name outside the reference
// list, a failed query and an empty table (where SUM gives NULL) all give an empty string.
QString TDM_SYNC::get_hash_sum(const QString& table, const SyncConnections& c)
{
    if (!download_tables::is_reference_table(table))
        return {};
    QSqlQuery q(c.db);
    // A table the structure has not brought yet counts as one without rows.
    if (!q.exec(QStringLiteral("SELECT sum(`id`) AS hash_sum FROM ") + quoted(table)))
        return {};
    if (!q.next())
        return QStringLiteral("0");
    return q.isNull(0) ? QString() : QString::number(q.value(0).toLongLong());
}

// Only the completed flag of apply_table's result is passed on.
bool TDM_SYNC::insertToBase(const QStringList& response, const QString& table, const SyncConnections& c)
{
    return download_apply::apply_table(c.db, table, response).completed;
}

void TDM_SYNC::delete_check(const QString& str_delete, const SyncConnections& c)
{
    // "a;b;" splits into a, b and an empty piece, and the empty piece is dropped. An empty string
    // splits into one empty piece, which leaves no names.
    QStringList names = str_delete.split(QLatin1Char(';'));
    names.removeLast();  // the piece after the final ";"
    for (const QString& name : names)
        delete_do(name, c);
}

// Sends every local id of the table, and the back office answers with the ids it no longer has.
// Those rows are deleted in one transaction when the driver starts one. Listeners hear of the
// change only after every delete succeeded.
void TDM_SYNC::delete_do(const QString& table, const SyncConnections& c)
{
    const QString failed = QStringLiteral("Ошибка при удалении записей из таблицы! ") + table + QLatin1Char(' ');
    if (!download_tables::is_reference_table(table)) {
        add_log(QStringLiteral("Таблица \"%1\" не справочник: пропущена").arg(table.left(64)));
        return;
    }
    QSqlQuery q(c.db);
    q.setForwardOnly(true);
    // Only reference tables get here, so quoted(table) always names one of the listed tables.
    if (!q.exec(QStringLiteral("SELECT `id` AS id FROM ") + quoted(table))) {
        add_log(failed + q.lastError().text());
        return;
    }
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    q.finish();
    // An empty table has nothing to check, so no request is made.
    if (ids.isEmpty())
        return;
    const QString reply = http().postQuery(endpoints::delete_rows, {QStringLiteral("index_array=") + ids.join(QLatin1Char(',')),
                                                                    QStringLiteral("table=") + table});
    add_log(QStringLiteral("Проверка на удаление из ") + table);
    const QStringList lines = split_lines(reply);
    if (lines.isEmpty() || lines.first() == QLatin1String("error"))
        return;
    bool ok = false;
    // The whole reply is read as one id list, so any piece that is not a whole number refuses the
    // entire reply.
    const QList<qint64> gone = download_reply::parse_id_list(reply, &ok);
    if (!ok) {
        add_log(failed + QStringLiteral("ответ не список id"));
        return;
    }
    if (gone.isEmpty())
        return;
    // c is const, so a copy of the connection handle is taken to run the transaction on it.
    QSqlDatabase db = c.db;
    const bool in_transaction = db.transaction();
    QSqlQuery del(db);
    del.prepare(QStringLiteral("DELETE FROM %1 WHERE `id`=?").arg(quoted(table)));
    for (qint64 id : gone) {
        del.bindValue(0, id);
        if (!del.exec()) {
            add_log(failed + del.lastError().text());
            if (in_transaction)
                db.rollback();
            return;
        }
    }
    if (in_transaction && !db.commit()) {
        add_log(failed + db.lastError().text());
        db.rollback();
        return;
    }
    add_log(QStringLiteral("Удаление из ") + table);
    reference_data_changed(table);
}

// Brings stock remains for this workplace's warehouse from a starting point (date plus remains
// record id). Each line updates the row for its item and warehouse, or inserts one when none
// exists. The starting point moves to the last line written only after every line was handled.
void TDM_SYNC::remains_update(const SyncConnections& c)
{
    if (!http().check_internet_connection())
        return;
    QSqlDatabase db = c.db;
    const QString reply = http().postQuery(
        endpoints::remains_report_data,
        {QStringLiteral("warehouseid=") + QString::number(c.workplace.warehouseid),
         QStringLiteral("date=") + get_option(QStringLiteral("temp_remains_dt"), QStringLiteral("1900-00-00"), db),
         QStringLiteral("rid=") + get_option(QStringLiteral("temp_remains_id"), QStringLiteral("0"), db)});
    const QStringList lines = split_lines(reply);
    if (lines.isEmpty() || lines.first() == QLatin1String("empty"))
        return;

    QSqlQuery find(db);
    QSqlQuery insert(db);
    QSqlQuery update(db);
    const QString find_sql = QStringLiteral("SELECT id FROM temp_remains WHERE item_id=? AND warehouseid=?");
    const QString insert_sql =
        QStringLiteral("INSERT INTO temp_remains (item_id,quantity,warehouseid,parentid) VALUES (?,?,?,?)");
    const QString update_sql = QStringLiteral("UPDATE temp_remains SET quantity=? WHERE item_id=? AND warehouseid=? AND id>0");
    find.prepare(find_sql);
    insert.prepare(insert_sql);
    update.prepare(update_sql);
    add_log(insert_sql);
    add_log(update_sql);

    const bool in_transaction = db.transaction();
    // Holds the last line that was written; blank lines and lines that could not be taken apart
    // never become it.
    std::optional<download_reply::RemainsLine> last;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const download_reply::RemainsLine r = download_reply::parse_remains_line(lines.at(i));
        if (r.blank)
            continue;
        if (!r.error.isEmpty()) {
            add_log(QStringLiteral("Ошибка выполнения разбора остатков. Строка № %1. ").arg(i) + r.error);
            continue;
        }
        const qint64 item = r.item_id.toLongLong();
        const qint64 warehouse = r.warehouseid.toLongLong();
        find.bindValue(0, item);
        find.bindValue(1, warehouse);
        bool ok = find.exec();
        const bool exists = ok && find.next();
        find.finish();
        // The query is chosen before ok is checked. When find itself failed, the error below comes
        // from find, not from this query.
        QSqlQuery& q = exists ? update : insert;
        if (ok) {
            if (exists) {
                update.bindValue(0, r.quantity.toDouble());
                update.bindValue(1, item);
                update.bindValue(2, warehouse);
            } else {
                insert.bindValue(0, item);
                insert.bindValue(1, r.quantity.toDouble());
                insert.bindValue(2, warehouse);
                insert.bindValue(3, r.parentid.toLongLong());
            }
            ok = q.exec();
        }
        if (!ok) {
            const QSqlError error = find.lastError().isValid() ? find.lastError() : q.lastError();
            add_log(QStringLiteral("Ошибка выполнения запроса при записи остатков. Строка № %1. ").arg(i) +
                    error.text());
            // The rows written so far stay; the starting point does not move, so the next
            // download brings the rest again.
            if (in_transaction)
                db.commit();
            return;
        }
        last = r;
    }
    // When the reply held only blank or unreadable lines, last stays unset and the starting point
    // does not move.
    if (last) {
        set_option(QStringLiteral("temp_remains_dt"), last->date, db);
        set_option(QStringLiteral("temp_remains_id"), last->record_id, db);
        if (last->has_actual)
            set_option(QStringLiteral("is_remains_actual"), last->actual, db);
    }
    if (in_transaction && !db.commit()) {
        add_log(QStringLiteral("Ошибка при загрузке остатков... ") + db.lastError().text());
        db.rollback();
    }
}
