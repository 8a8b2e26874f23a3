/*
 * Reads the local documents that have no back-office id yet and writes the ids back once the back
 * office gives them. Every read goes through read_rows, which runs one bound, forward-only query
 * and turns each result row into an UploadRow keyed by lower-cased column name, or returns the
 * database's error text instead. Orders are paged by id through after_id and limit. Their lines
 * and price-type rows are then fetched for a whole batch of order ids at once and split per order
 * by group_by_order. set_server_id marks a row as sent, which drops it from the next pending read.
 */
#include "sync/upload_rows.h"

#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {

// Callers treat an empty error as success, so a failure whose driver text is blank still gets a
// fixed, non-empty text.
QString error_text(const QSqlQuery& q)
{
    const QString text = q.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("ошибка запроса") : text;
}

UploadRow row_of(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    UploadRow row;
    // Keys are lower-cased so lookups such as "orderid" match whatever case the driver reports;
    // two columns with the same name keep only the later value, since QVariantMap::insert
    // replaces.
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i).toLower(), q.value(i));
    return row;
}

RowsRead read_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    RowsRead out;
    QSqlQuery q(db);
    // Rows are read once from first to last, so the query need not keep them for scrolling back.
    q.setForwardOnly(true);
    // On failure no rows are returned and error is set; on success error stays empty.
    if (!exec_bound(q, sql, values)) {
        out.error = error_text(q);
        return out;
    }
    while (q.next())
        out.rows << row_of(q);
    return out;
}

// "?,?,?" for n values, and the ids as bound values.
QString placeholders(qsizetype n)
{
    QString out;
    out.reserve(n * 2);
    // n=0 gives an empty string; the callers return before building a query in that case.
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(",?") : QStringLiteral("?");
    return out;
}

QVariantList id_values(const QList<qint64>& ids)
{
    QVariantList out;
    out.reserve(ids.size());
    // Bound in the same order as the placeholders, so the i-th ? gets the i-th id.
    for (qint64 id : ids)
        out << id;
    return out;
}

// Each list keeps the read order, which the queries make orderid then id, so every order's rows
// stay in id order. A row without orderid goes under key 0. A read error is passed on with no
// rows.
RowsByOrder group_by_order(RowsRead read)
{
    RowsByOrder out;
    out.error = read.error;
    for (UploadRow& row : read.rows)
        out.rows[row.value(QStringLiteral("orderid")).toLongLong()] << row;
    return out;
}

}  // namespace

bool has_table(const QSqlDatabase& db, const QString& name)
{
    // The comparison ignores case, so "D_OFD_NUMBERS" also finds d_ofd_numbers.
    const QStringList tables = db.tables(QSql::Tables);
    return std::any_of(tables.cbegin(), tables.cend(),
                       [&](const QString& t) { return t.compare(name, Qt::CaseInsensitive) == 0; });
}

RowsRead pending_shifts(const QSqlDatabase& db)
{
    // idlink is what set_server_id(shift) fills, so a shift leaves this list once its id is
    // written.
    return read_rows(db, QStringLiteral("SELECT id,employeeid,dtopen,dtclosed,closed,idautomated_point,idworkplace,note "
                                        "FROM d_changes WHERE idlink IS NULL ORDER BY id"));
}

RowsRead pending_orders(const QSqlDatabase& db, bool closed, qint64 after_id, int limit)
{
    // The fiscal number is joined rather than looked up per order: d_ofd_numbers has no index
    // on order_id, and a join lets the database build one for the whole read.
    const bool fiscal = closed && has_table(db, QStringLiteral("d_ofd_numbers"));
    // Each d_order column keeps its own name; change_link is the shift's back-office id, which
    // order_json sends as change_id.
    QString sql = QStringLiteral(
        "SELECT o.id,o.idout,o.parentid,o.creationdt,o.employeeid,o.clientid,o.objectid,o.paymentid,"
        "o.servicepercent,o.discountpercent,o.discountsum,o.printed,o.closed,o.dtclose,o.guestcount,o.totalsum,"
        "o.idautomated_point,o.servicesum,o.sumfromclient,o.wpid,o.discountid,o.emp_pay,"
        "c.idlink AS change_link,p.creationdt AS parent_creationdt");
    // Without the fiscal table the same two keys are still selected as NULL, so every order row
    // has the same columns either way.
    sql += fiscal ? QStringLiteral(",n.ofd_number AS ofd_number,n.cash_type AS cash_type")
                  : QStringLiteral(",NULL AS ofd_number,NULL AS cash_type");
    // A return (negative total) names its parent by the back office's id, which may equal some
    // local id: only other orders are joined to a local parent and sent with its creation time.
    sql += QStringLiteral(" FROM d_order o LEFT JOIN d_changes c ON c.id=o.changeid "
                          "LEFT JOIN d_order p ON p.id=o.parentid AND o.parentid<>0 AND o.totalsum>=0");
    if (fiscal)
        sql += QStringLiteral(" LEFT JOIN d_ofd_numbers n ON n.order_id=o.id");
    // Closed orders wait until idlink is set, open ones until idlink_online is; set_server_id
    // writes the matching column.
    sql += closed ? QStringLiteral(" WHERE o.closed=1 AND o.idlink IS NULL")
                  : QStringLiteral(" WHERE (o.closed IS NULL OR o.closed<>1) AND o.idlink_online IS NULL");
    // after_id pages the read: passing the last id of one batch starts the next after it. The
    // LIMIT counts joined rows, so with duplicate fiscal numbers a batch can hold fewer than limit
    // orders.
    sql += QStringLiteral(" AND o.employeeid>0 AND o.id>? ORDER BY o.id LIMIT ") + QString::number(limit);

    RowsRead read = read_rows(db, sql, {after_id});
    // An order with two fiscal numbers comes twice; the first one is sent.
    QList<UploadRow> unique;
    unique.reserve(read.rows.size());
    // Duplicates are adjacent because rows come ordered by o.id, so comparing with the last kept
    // row is enough; ids 7,7,8 keep the first 7 and the 8.
    for (UploadRow& row : read.rows)
        if (unique.isEmpty() || unique.last().value(QStringLiteral("id")) != row.value(QStringLiteral("id")))
            unique << std::move(row);
    read.rows = std::move(unique);
    return read;
}

RowsByOrder order_lines(const QSqlDatabase& db, const QList<qint64>& order_ids, bool only_unsent)
{
    // An empty list returns no rows and no error, and no "IN ()" query is built.
    if (order_ids.isEmpty())
        return {};
    QString sql = QStringLiteral(
        "SELECT id,orderid,parentid,itemid,price,sum,quantity,dt,printed,printerid,complex,note,servicesum,"
        "discountsum,salesum,measure_id,coocked FROM t_order WHERE orderid IN (") + placeholders(order_ids.size())
        + QLatin1Char(')');
    // Open orders pass true, so lines already sent are left out.
    if (only_unsent)
        sql += QStringLiteral(" AND idlink IS NULL");
    sql += QStringLiteral(" ORDER BY orderid,id");
    return group_by_order(read_rows(db, sql, id_values(order_ids)));
}

RowsByOrder order_price_types(const QSqlDatabase& db, const QList<qint64>& order_ids)
{
    if (order_ids.isEmpty())
        return {};
    return group_by_order(read_rows(
        db, QStringLiteral("SELECT isgroup,orderid,pricetypeid,sum,sum_client FROM t_order_price_type WHERE orderid IN (")
                + placeholders(order_ids.size()) + QStringLiteral(") ORDER BY orderid,id"),
        id_values(order_ids)));
}

// The inner join with c.idlink IS NOT NULL keeps only actions of shifts that already have a
// back-office id; o.idout is NULL when the order is gone.
RowsRead pending_strange_actions(const QSqlDatabase& db, int limit)
{
    // The order may be gone already (cleaned up after its shift); the action is still sent.
    return read_rows(db, QStringLiteral("SELECT s.id,s.dt,s.action,s.descr,o.idout,s.itemid,s.order_value,"
                                        "c.idlink AS change_link,s.empid FROM z_strange_actions s "
                                        "LEFT JOIN d_order o ON o.id=s.orderid "
                                        "INNER JOIN d_changes c ON c.id=s.change_id "
                                        "WHERE s.idlink IS NULL AND c.idlink IS NOT NULL ORDER BY s.id LIMIT ")
                             + QString::number(limit));
}

// Runs on the separate connection passed as logs_db, not the main one.
RowsRead pending_logs(const QSqlDatabase& logs_db, int limit)
{
    // Interface visits and views are not sent; neither are texts too long for the back office.
    return read_rows(logs_db, QStringLiteral("SELECT id,dt,userid,front_descr,type FROM z_logs WHERE idlink IS NULL "
                                             "AND type NOT IN (3,5,15,16) AND length(front_descr)<254 "
                                             "ORDER BY id LIMIT ")
                                  + QString::number(limit));
}

RowsRead pending_manager_messages(const QSqlDatabase& db, int limit)
{
    return read_rows(db, QStringLiteral("SELECT id,dt,msg,title_msg,change_id,workplace_id FROM z_manage_msg "
                                        "WHERE idlink IS NULL ORDER BY id LIMIT ")
                             + QString::number(limit));
}

QString set_server_id(const QSqlDatabase& db, ServerIdColumn where, qint64 local_id, qint64 server_id)
{
    // One statement per column kind, built once; each binds the server id first and the local id
    // second, matching the values given to exec_bound below.
    static const QHash<ServerIdColumn, QString> statements{
        {ServerIdColumn::shift, QStringLiteral("UPDATE d_changes SET idlink=? WHERE id=?")},
        {ServerIdColumn::closed_order, QStringLiteral("UPDATE d_order SET idlink=? WHERE id=?")},
        {ServerIdColumn::open_order, QStringLiteral("UPDATE d_order SET idlink_online=? WHERE id=?")},
        {ServerIdColumn::strange_action, QStringLiteral("UPDATE z_strange_actions SET idlink=? WHERE id=?")},
        {ServerIdColumn::log, QStringLiteral("UPDATE z_logs SET idlink=? WHERE id=?")},
        {ServerIdColumn::manager_message, QStringLiteral("UPDATE z_manage_msg SET idlink=? WHERE id=?")},
    };
    QSqlQuery q(db);
    if (!exec_bound(q, statements.value(where), {server_id, local_id}))
        return error_text(q);
    // An empty string means the update ran.
    return {};
}
