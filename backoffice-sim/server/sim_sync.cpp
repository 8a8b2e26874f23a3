/*
 * Serves reference-data downloads from the SQLite store, dating every reference row's last edit in
 * sim_row_edit through triggers. prepare_sync_store must run on the store first: it creates
 * sim_row_edit, sim_served and sim_remains and installs the triggers on each reference table
 * present. need_download compares a workstation's edit date and id sum per table against the
 * store. data_to_local sends rows edited after a date and records the latest date sent in
 * sim_served, which the triggers read so that later edits get a strictly later date. delete_rows
 * and remains_report_data answer the deletion check and the paged stock remains, and every
 * endpoint first requires a known session.
 */
#include "sim_sync.h"

#include "schema/local_schema.h"
#include "sim_store.h"
#include "sync/download_tables.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// Edit dates never repeat one a workstation has already been given: an edit in the same second
// as a download gets the next second, so "edited after what I have" never misses it.
QString stamp_sql(const QString& table)
{
    // Both operands are 'YYYY-MM-DD HH:MM:SS' text, so max compares them as strings and picks the
    // later time; with no sim_served row the coalesce yields '', which any date beats. Example:
    // the table was last served up to 12:00:05 and the clock reads 12:00:05, so the edit is
    // stamped 12:00:06.
    return QStringLiteral("max(strftime('%Y-%m-%d %H:%M:%S','now','localtime'), "
                          "coalesce((SELECT datetime(dt,'+1 second') FROM sim_served WHERE tbl='%1'),''))")
        .arg(table);
}

// t is spliced into the SQL as it stands, so it must be a plain table name; the only caller passes
// names from the reference list.
QStringList tracking_sql(const QString& t)
{
    const QString stamp = stamp_sql(t);
    // The update trigger drops the OLD.id entry first because an update may change id, which would
    // otherwise leave an entry under the old id; IF NOT EXISTS keeps a trigger that is already
    // present.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS sim_edit_%1_ins AFTER INSERT ON %1 BEGIN "
                       "INSERT OR REPLACE INTO sim_row_edit (tbl,id,dt_edit) VALUES ('%1',NEW.id,%2); END")
            .arg(t, stamp),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS sim_edit_%1_upd AFTER UPDATE ON %1 BEGIN "
                       "DELETE FROM sim_row_edit WHERE tbl='%1' AND id=OLD.id; "
                       "INSERT OR REPLACE INTO sim_row_edit (tbl,id,dt_edit) VALUES ('%1',NEW.id,%2); END")
            .arg(t, stamp),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS sim_edit_%1_del AFTER DELETE ON %1 BEGIN "
                       "DELETE FROM sim_row_edit WHERE tbl='%1' AND id=OLD.id; END")
            .arg(t),
        // Rows of a store made before the tracking came get a date now.
        QStringLiteral("INSERT OR IGNORE INTO sim_row_edit (tbl,id,dt_edit) SELECT '%1',id,%2 FROM %1").arg(t, stamp),
    };
}

// A field of a reply line: line breaks and ";" are written as the workstation's escapes.
QString download_field(const QVariant& value)
{
    // A NULL field is sent as empty text, the same as an empty string.
    if (value.isNull())
        return {};
    QString text = value.toString();
    // \r\n is replaced before the single characters so one Windows line break becomes one <enter>,
    // not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("<enter>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<enter>"));
    text.replace(QLatin1Char('\r'), QLatin1String("<enter>"));
    // ';' separates the fields of a reply line, so it cannot appear inside one.
    text.replace(QLatin1Char(';'), QLatin1String("<.,>"));
    return text;
}

// An empty table and a failed query are reported alike: sum(id) over no rows is NULL, so has_rows
// stays false and 0 comes back.
qint64 id_sum(const QSqlDatabase& db, const QString& table, bool* has_rows)
{
    QSqlQuery q(db);
    *has_rows = false;
    if (!q.exec(QStringLiteral("SELECT sum(id) FROM %1").arg(table)) || !q.next() || q.isNull(0))
        return 0;
    *has_rows = true;
    return q.value(0).toLongLong();
}

}  // namespace

QString prepare_sync_store(QSqlDatabase db)
{
    // sim_row_edit must exist before the triggers that write to it, and sim_served before the
    // initial fill whose stamp reads it; the list order keeps both, and IF NOT EXISTS lets this
    // run again on an existing store.
    QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS sim_row_edit (tbl varchar(64) NOT NULL, id integer NOT NULL, "
                       "dt_edit varchar(19) NOT NULL, PRIMARY KEY (tbl, id))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS sim_row_edit_dt ON sim_row_edit (tbl, dt_edit)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sim_served (tbl varchar(64) PRIMARY KEY NOT NULL, dt varchar(19) NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sim_remains (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, "
                       "item_id integer NOT NULL DEFAULT 0, quantity double NOT NULL DEFAULT 0, "
                       "warehouseid integer NOT NULL DEFAULT 0, parentid integer NOT NULL DEFAULT 0, "
                       "dt varchar(19) NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S','now','localtime')), "
                       "actual integer NOT NULL DEFAULT 1)"),
    };
    const QStringList have = db.tables();
    // Reference tables the store does not have get no tracking, and served_table refuses them as
    // well.
    for (const QString& table : download_tables::reference_tables())
        if (have.contains(table))
            statements += tracking_sql(table);
    QSqlQuery q(db);
    // Stops at the first failing statement and returns its error; the statements before it stay
    // applied.
    for (const QString& sql : statements)
        if (!q.exec(sql))
            return q.lastError().text();
    return {};
}

bool SimSync::has_session(const QString& session) const { return store_.session_workplace(session).has_value(); }

namespace {

// The columns of a served table, without those the workstation keeps for itself.
QString served_columns(const QString& table)
{
    const schema::Table* t = schema::find_table(table);
    if (!t)
        return QStringLiteral("t.*");
    QStringList names{QStringLiteral("t.id")};
    for (const schema::Column& c : t->columns)
        if (!c.local_only)
            names << QStringLiteral("t.") + c.name;
    return names.join(QLatin1Char(','));
}

}  // namespace

// Together the two conditions limit the names later spliced into SQL text to reference tables that
// exist in this store.
bool SimSync::served_table(const QString& table) const
{
    return download_tables::is_reference_table(table) && store_.db().tables().contains(table);
}

QByteArray SimSync::need_download(const Fields& fields, const QString& session) const
{
    // An unknown session gets an empty body, whereas a known one always gets at least "*".
    if (!has_session(session))
        return {};
    const QSqlDatabase db = store_.db();
    QStringList load;
    QStringList check;
    for (const QString& table : download_tables::reference_tables()) {
        if (!fields.contains(table) || !served_table(table))
            continue;
        // Text that is not a JSON object gives an empty object: dt_edit then defaults to "0",
        // which every stored date exceeds as text, so any tracked row makes the table load, and
        // with no hash_sum there is no id-sum check.
        const QJsonObject state = QJsonDocument::fromJson(fields.value(table).toUtf8()).object();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM sim_row_edit WHERE tbl=? AND dt_edit>? LIMIT 1"));
        q.addBindValue(table);
        q.addBindValue(state.value(QStringLiteral("dt_edit")).toString(QStringLiteral("0")));
        if (q.exec() && q.next())
            load << table;
        // A different id sum means rows here that the workstation should no longer have.
        const QString theirs = state.value(QStringLiteral("hash_sum")).toString();
        bool has_rows = false;
        const qint64 ours = id_sum(db, table, &has_rows);
        // An empty table here is a mismatch with any sum the workstation sent, even 0.
        if (!theirs.isEmpty() && (!has_rows || theirs.toLongLong() != ours))
            check << table + QLatin1Char(';');
    }
    // Example: tables A and B have newer edits and only B's id sum differs, giving "A;B*B;"; with
    // nothing to do the body is "*".
    return (load.join(QLatin1Char(';')) + QLatin1Char('*') + check.join(QString())).toUtf8();
}

QByteArray SimSync::data_to_local(const Fields& fields, const QString& session) const
{
    const QString table = fields.value(QStringLiteral("type"));
    if (!has_session(session) || !served_table(table))
        return "empty";
    QSqlDatabase db = store_.db();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Only rows with a sim_row_edit entry are sent; ordering by date and then id makes the last
    // row carry the latest date sent.
    q.prepare(QStringLiteral("SELECT %2, e.dt_edit AS sim_dt_edit FROM %1 t JOIN sim_row_edit e ON e.tbl=? AND e.id=t.id "
                             "WHERE e.dt_edit>? ORDER BY e.dt_edit, t.id")
                  .arg(table, served_columns(table)));
    q.addBindValue(table);
    // A missing syncDt defaults to "0", which every stored date exceeds, so the whole tracked
    // table is sent.
    q.addBindValue(fields.value(QStringLiteral("syncDt"), QStringLiteral("0")));
    if (!q.exec())
        return "empty";
    const QSqlRecord record = q.record();
    // The header names the served columns but not the edit date, so every data line has one field
    // more than the header.
    const int columns = record.count() - 1;  // the last one is the edit date
    QStringList lines;
    QString header;
    for (int i = 0; i < columns; ++i)
        header += record.fieldName(i) + QLatin1Char(';');
    lines << header;
    QString last_date;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << download_field(q.value(i));
        last_date = q.value(columns).toString();
        // The edit date is appended without escaping; dates in this format hold no ';' or line
        // break.
        row << last_date;
        lines << row.join(QLatin1Char(';'));
    }
    // With no rows the reply is "empty" and sim_served keeps its value.
    if (last_date.isEmpty())
        return "empty";
    QSqlQuery served(db);
    // max keeps sim_served from moving back when a later request starts from an older syncDt;
    // stamp_sql reads this value, so edits made after this reply are dated later than last_date.
    served.prepare(QStringLiteral("INSERT OR REPLACE INTO sim_served (tbl,dt) VALUES (?, max(?, coalesce((SELECT dt FROM "
                                  "sim_served WHERE tbl=?),'')))"));
    served.addBindValue(table);
    served.addBindValue(last_date);
    served.addBindValue(table);
    served.exec();
    return lines.join(QLatin1Char('\n')).toUtf8();
}

QByteArray SimSync::delete_rows(const Fields& fields, const QString& session) const
{
    const QString table = fields.value(QStringLiteral("table"));
    if (!has_session(session) || !served_table(table))
        return "error";
    QSqlQuery q(store_.db());
    q.setForwardOnly(true);
    // Every id is loaded once into a set so each listed id costs one lookup.
    if (!q.exec(QStringLiteral("SELECT id FROM %1").arg(table)))
        return "error";
    QSet<qint64> here;
    while (q.next())
        here.insert(q.value(0).toLongLong());
    QStringList gone;
    // Empty pieces are skipped and pieces that are not integers are ignored. Example: "3, 5,,x,9"
    // against a table holding 3 and 9 gives "5"; a missing id listed twice is reported twice.
    for (const QString& piece : fields.value(QStringLiteral("index_array")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (ok && !here.contains(id))
            gone << QString::number(id);
    }
    // When every listed id still exists the body is empty, not "error".
    return gone.join(QLatin1Char(',')).toUtf8();
}

QByteArray SimSync::remains_report_data(const Fields& fields, const QString& session) const
{
    if (!has_session(session))
        return "empty";
    const QString date = fields.value(QStringLiteral("date"));
    QSqlQuery q(store_.db());
    // (dt, id) works as a cursor: the caller passes the fifth and sixth fields of the last line it
    // received to get the following rows, and rows sharing that same second are not skipped.
    q.prepare(QStringLiteral("SELECT item_id,quantity,warehouseid,parentid,dt,id,actual FROM sim_remains "
                             "WHERE warehouseid=? AND (dt>? OR (dt=? AND id>?)) ORDER BY dt, id"));
    // A missing or non-numeric warehouseid or rid becomes 0.
    q.addBindValue(fields.value(QStringLiteral("warehouseid")).toLongLong());
    // An empty date matches every row of the warehouse, since any dt is greater than ''.
    q.addBindValue(date);
    q.addBindValue(date);
    q.addBindValue(fields.value(QStringLiteral("rid")).toLongLong());
    if (!q.exec())
        return "empty";
    QStringList lines;
    while (q.next()) {
        QStringList f;
        // The seven fields follow the order of the SELECT.
        for (int i = 0; i < 7; ++i)
            f << download_field(q.value(i));
        lines << f.join(QLatin1Char(';'));
    }
    return lines.isEmpty() ? QByteArray("empty") : lines.join(QLatin1Char('\n')).toUtf8();
}
