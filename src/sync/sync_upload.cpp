/*
 * Uploads local documents to the back office and removes uploaded orders of past shifts. UploadRun
 * sends shifts, closed orders, strange actions, open orders, logs and manager messages in that
 * order; each kind reads its rows, posts them to the receive_doc endpoint and writes the id from
 * the reply back into the row. The reachability failure counter is shared by every kind; some
 * kinds reset it, and a count above max_failed_checks makes a kind return false, which ends the
 * run. dt_send is written only when every kind finished and a shift or closed order got its id.
 * delete_orders deletes in a single transaction.
 */
#include "sync/tdm_sync.h"

#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "sync/upload_rows.h"
#include "sync/upload_wire.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Time allowed for each single post, in milliseconds.
constexpr int post_time_out_ms = 10000;
constexpr int batch_limit = 100;     // strange actions, logs and manager messages per run
constexpr int order_chunk = 200;     // orders read (with their lines) at a time
// failed_checks_ going 1, 2, 3 lets the kind continue; at 4 it is above 3 and stop is set.
constexpr int max_failed_checks = 3; // the fourth failed reachability check in a row ends the run

// Column value as text, used only to build log lines.
QString id_text(const UploadRow& row, const char* column = "id")
{
    return row.value(QString::fromLatin1(column)).toString();
}

// One run of the upload. Kinds go in a fixed order; a kind that fails is logged and the next
// one goes on, only an unreachable back office ends the run early.
class UploadRun {
public:
    explicit UploadRun(const SyncConnections& c) : db_(c.db), logs_(c.logs) {}

    void run()
    {
        // Evaluation stops at the first kind returning false; the remaining kinds and the dt_send
        // update are skipped for this run.
        if (!send_shifts() || !send_orders(true) || !send_strange_actions() || !send_orders(false) || !send_logs()
            || !send_manager_messages())
            return;
        // Open orders, strange actions, logs and manager messages alone do not move dt_send.
        if (acknowledged_)
            set_option(QStringLiteral("dt_send"), short_date_long_time_text(current_time()), db_);
    }

private:
    // True when the back office answers its reachability check. Otherwise the failure is counted
    // and *stop tells whether it failed too often in a row, which ends the run.
    bool reachable(bool* stop)
    {
        *stop = false;
        if (TDM_HTTP::instance().check_internet_connection())
            return true;
        // Nothing here resets the counter on success; the kinds reset it themselves where they do.
        ++failed_checks_;
        add_log(QStringLiteral("Попытка отправки ") + QString::number(failed_checks_));
        *stop = failed_checks_ > max_failed_checks;
        return false;
    }

    QString post(const QStringList& fields)
    {
        return TDM_HTTP::instance().postQuery(endpoints::receive_doc, fields, post_time_out_ms);
    }

    // Writes the id the back office gave a document. A reply that is no id and a failed write are
    // logged after failure; true when the id was written.
    bool take_id(const DocumentReply& r, ServerIdColumn where, const UploadRow& row, const QString& failure)
    {
        // Only an invalid reply is logged; any other verdict that is not accepted returns false
        // silently.
        if (r.verdict == DocumentReply::Verdict::invalid)
            add_log(failure + r.error);
        if (r.verdict != DocumentReply::Verdict::accepted)
            return false;
        // set_server_id returns an empty text on success, so the returned text decides both the
        // log and the result.
        const QString error = set_server_id(db_, where, row.value(QStringLiteral("id")).toLongLong(), r.id);
        if (!error.isEmpty())
            add_log(failure + error);
        return error.isEmpty();
    }

    // Each kind returns false when the run has to end (the back office cannot be reached).
    bool send_shifts();
    bool send_orders(bool closed);
    bool send_order(const UploadRow& order, bool closed, const QList<UploadRow>& lines,
                    const QList<UploadRow>& price_types);
    bool send_strange_actions();
    bool send_logs();
    bool send_manager_messages();
    void write_batch_ids(const QSqlDatabase& db, ServerIdColumn where, const QList<UploadRow>& rows,
                         const QString& reply, const QString& failure);

    QSqlDatabase db_;
    QSqlDatabase logs_;
    int failed_checks_ = 0;
    bool acknowledged_ = false;  // a shift or a closed order got its id in this run
};

bool UploadRun::send_shifts()
{
    // A database without this table skips the kind and lets the run continue.
    if (!has_table(db_, QStringLiteral("d_changes")))
        return true;
    const RowsRead shifts = pending_shifts(db_);
    // The error is logged but the loop still goes over whatever rows were returned.
    if (!shifts.error.isEmpty())
        add_log(QStringLiteral("Ошибка при запросе смен для отправки! ") + shifts.error);
    const QString failure = QStringLiteral("Ошибка при выполнении запроса на установку idLink в смену ");
    for (const UploadRow& shift : shifts.rows) {
        const QStringList fields = shift_fields(shift);
        bool stop = false;
        // failed_checks_ is not reset in this kind, so failures add up over all shifts: two failed
        // checks before one shift and two before the next end the run on the fourth.
        while (!reachable(&stop))  // a shift is tried again until the run gives up
            if (stop)
                return false;
        const QString reply = post(fields);
        add_log(QStringLiteral("Ответ от отправки Смены № ") + id_text(shift) + QLatin1Char(' ') + reply);
        if (take_id(read_document_reply(reply, {}), ServerIdColumn::shift, shift, failure))
            acknowledged_ = true;
    }
    return true;
}

bool UploadRun::send_orders(bool closed)
{
    if (!has_table(db_, QStringLiteral("d_order")) || !has_table(db_, QStringLiteral("t_order")))
        return true;
    // Price-type rows are sent with closed orders only, and only when their table exists.
    const bool price_type_table = closed && has_table(db_, QStringLiteral("t_order_price_type"));
    qint64 after_id = 0;
    for (;;) {
        // Orders are read in chunks of at most 200; the loop ends on an empty chunk or on an
        // error.
        const RowsRead orders = pending_orders(db_, closed, after_id, order_chunk);
        if (!orders.error.isEmpty()) {
            add_log(QStringLiteral("Ошибка при запросе чеков для отправки! ") + orders.error);
            // A read error ends this kind but returns true so the later kinds still run.
            return true;
        }
        if (orders.rows.isEmpty())
            return true;
        QList<qint64> ids;
        for (const UploadRow& o : orders.rows)
            ids << o.value(QStringLiteral("id")).toLongLong();
        // The last id of this chunk is passed back to pending_orders for the next chunk.
        after_id = ids.last();
        const RowsByOrder lines = order_lines(db_, ids, !closed);
        const RowsByOrder price_types = price_type_table ? order_price_types(db_, ids) : RowsByOrder{};
        if (!lines.error.isEmpty() || !price_types.error.isEmpty()) {
            add_log(QStringLiteral("Ошибка при запросе строк чеков для отправки! ") + lines.error + price_types.error);
            return true;
        }
        for (const UploadRow& order : orders.rows) {
            const qint64 id = order.value(QStringLiteral("id")).toLongLong();
            // A false from one order ends the whole run, leaving the rest of the chunk unsent.
            if (!send_order(order, closed, lines.rows.value(id), price_types.rows.value(id)))
                return false;
        }
    }
}

bool UploadRun::send_order(const UploadRow& order, bool closed, const QList<UploadRow>& lines,
                           const QList<UploadRow>& price_types)
{
    if (lines.isEmpty())  // an order without lines stays here until it has some
        return true;
    const QStringList fields = closed ? closed_order_fields(order, lines, price_types) : open_order_fields(order, lines);
    bool stop = false;
    // Unreachable without stop skips only this order; the next order checks again.
    if (!reachable(&stop))
        return !stop;
    const QString reply = post(fields);
    add_log((closed ? QStringLiteral("Ответ от отправки Чека № ") : QStringLiteral("Ответ от отправки Временного Чека № "))
            + id_text(order) + QLatin1Char(':') + id_text(order, "idout") + QLatin1Char(' ') + reply);
    const QString failure = closed ? QStringLiteral("Ошибка при выполнении запроса на установку idLink d_order ")
                                   : QStringLiteral("Ошибка при выполнении запроса на установку idLink d_order_online ");
    if (take_id(read_document_reply(reply, QStringLiteral("err")),
                closed ? ServerIdColumn::closed_order : ServerIdColumn::open_order, order, failure)) {
        acknowledged_ = acknowledged_ || closed;  // open orders do not count as delivered documents
        // A delivered order resets the counter, so only consecutive failures can end the run.
        failed_checks_ = 0;
    }
    return true;
}

void UploadRun::write_batch_ids(const QSqlDatabase& db, ServerIdColumn where, const QList<UploadRow>& rows,
                                const QString& reply, const QString& failure)
{
    // Ids are paired with rows by position: the i-th id of the reply goes to the i-th row sent.
    const BatchReply ids = read_batch_reply(reply, rows.size());
    for (qsizetype i = 0; i < ids.ids.size(); ++i) {
        const QString error = set_server_id(db, where, rows.at(i).value(QStringLiteral("id")).toLongLong(), ids.ids.at(i));
        if (!error.isEmpty()) {
            add_log(failure + error);
            // The first failed write stops, and the remaining rows of the batch get no id.
            return;
        }
    }
    // An error the reply carried is logged after the ids it did give have been written.
    if (!ids.error.isEmpty())
        add_log(failure + ids.error);
}

bool UploadRun::send_strange_actions()
{
    // The counter is reset at the start, so failures from the order kinds do not carry into this
    // one.
    failed_checks_ = 0;
    if (!has_table(db_, QStringLiteral("z_strange_actions")) || !has_table(db_, QStringLiteral("d_changes")))
        return true;
    // At most batch_limit (100) rows, all sent in one post.
    const RowsRead actions = pending_strange_actions(db_, batch_limit);
    if (!actions.error.isEmpty()) {
        add_log(QStringLiteral("Ошибка при запросе подозрительных действий для отправки! ") + actions.error);
        return true;
    }
    if (actions.rows.isEmpty())
        return true;
    const QStringList fields = strange_action_fields(actions.rows);
    bool stop = false;
    if (!reachable(&stop))
        return !stop;
    const QString reply = post(fields);
    add_log(QStringLiteral("Ответ от отправки z_strange_actions ") + reply);
    write_batch_ids(db_, ServerIdColumn::strange_action, actions.rows, reply,
                    QStringLiteral("Ошибка при установке idLink в z_strange_actions "));
    failed_checks_ = 0;
    return true;
}

bool UploadRun::send_logs()
{
    failed_checks_ = 0;
    // logs_ is an invalid QSqlDatabase when the logs database could not be opened, and the kind is
    // then skipped.
    if (!logs_.isValid() || !logs_.isOpen() || !has_table(logs_, QStringLiteral("z_logs")))
        return true;
    const RowsRead logs = pending_logs(logs_, batch_limit);
    if (!logs.error.isEmpty()) {
        add_log(QStringLiteral("Ошибка при запросе журнала действий для отправки! ") + logs.error);
        return true;
    }
    if (logs.rows.isEmpty())
        return true;
    const QStringList fields = log_fields(logs.rows);
    bool stop = false;
    if (!reachable(&stop))
        return !stop;
    const QString reply = post(fields);
    add_log(QStringLiteral("Ответ от отправки z_logs ") + reply);
    // The ids go to the logs database, where the rows were read, not to db_.
    write_batch_ids(logs_, ServerIdColumn::log, logs.rows, reply, QStringLiteral("Ошибка при отправке логов "));
    failed_checks_ = 0;
    return true;
}

bool UploadRun::send_manager_messages()
{
    if (!has_table(db_, QStringLiteral("z_manage_msg")))
        return true;
    const QString failure = QStringLiteral("Ошибка при выполнении запроса на установку idLink в z_manage_msg ");
    const RowsRead messages = pending_manager_messages(db_, batch_limit);
    if (!messages.error.isEmpty()) {
        add_log(failure + messages.error);
        return true;
    }
    for (const UploadRow& message : messages.rows) {
        bool stop = false;
        // An unreachable check without stop skips only this message; the next message checks
        // again.
        if (!reachable(&stop)) {
            if (stop)
                return false;
            continue;
        }
        const QString reply = post(manager_message_fields(message));
        add_log(QStringLiteral("Ответ от отправки z_manage_msg ") + reply);
        if (take_id(read_document_reply(reply, QStringLiteral("error")), ServerIdColumn::manager_message, message,
                    failure))
            failed_checks_ = 0;
    }
    return true;
}

}  // namespace

void TDM_SYNC::reverseSync(const SyncConnections& c)
{
    // A fresh UploadRun per call, so the failure counter and acknowledged flag start over every
    // run.
    UploadRun(c).run();
}

namespace {

// Uploaded orders of this point's closed shifts except its latest one: ids, in id order.
QList<qint64> uploaded_orders_of_past_shifts(const QSqlDatabase& db, int idap, QString* first_idlink, QString* error)
{
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT MAX(id) FROM d_changes WHERE idautomated_point=?"), {idap})) {
        *error = q.lastError().text();
        return {};
    }
    // An empty table gives NULL or no row, both read as 0.
    const qint64 latest_shift = q.next() ? q.value(0).toLongLong() : 0;
    if (!exec_bound(q, QStringLiteral("SELECT o.id,o.idlink FROM d_order o INNER JOIN d_changes c ON c.id=o.changeid "
                                      "WHERE o.idlink IS NOT NULL AND o.idlink<>'' AND c.closed=1 AND c.id<>? "
                                      "ORDER BY o.id"),
                    {latest_shift})) {
        *error = q.lastError().text();
        return {};
    }
    QList<qint64> ids;
    while (q.next()) {
        // first_idlink comes from the order with the lowest id, since the rows are ordered by id.
        if (ids.isEmpty())
            *first_idlink = q.value(1).toString();
        ids << q.value(0).toLongLong();
    }
    return ids;
}

// Deletes the orders with their lines and price-type rows, all or nothing.
QString delete_order_rows(QSqlDatabase db, const QList<qint64>& ids)
{
    // The transaction makes the three deletes succeed or fail together; any failing statement
    // rolls all of them back.
    if (!db.transaction())
        return db.lastError().text();
    // Each table is deleted in chunks: 450 ids give chunks of 200, 200 and 50, so nine statements
    // over the three tables.
    constexpr qsizetype chunk = 200;
    for (const char* sql : {"DELETE FROM d_order WHERE id IN (%1)", "DELETE FROM t_order WHERE orderid IN (%1)",
                            "DELETE FROM t_order_price_type WHERE orderid IN (%1)"}) {
        for (qsizetype from = 0; from < ids.size(); from += chunk) {
            const QList<qint64> part = ids.mid(from, chunk);
            QVariantList values;
            for (qint64 id : part)
                values << id;
            QSqlQuery q(db);
            // The placeholder list has one "?" per id: for three ids "?,?,?," is built and its
            // trailing comma chopped to "?,?,?".
            if (!exec_bound(q, QString::fromLatin1(sql).arg(QStringLiteral("?,").repeated(part.size()).chopped(1)),
                            values)) {
                const QString error = q.lastError().text();
                db.rollback();
                return error;
            }
        }
    }
    return db.commit() ? QString() : db.lastError().text();
}

}  // namespace

void TDM_SYNC::delete_orders(const SyncConnections& c)
{
    // Both the run's copy of the workplace setting and the point's own delete_orders column must
    // allow deleting.
    if (c.workplace.delete_orders == 0)
        return;
    const QString failure = QStringLiteral("Ошибка при удалении синхронизированного счета... ");
    QSqlQuery q(c.db);
    if (!exec_bound(q, QStringLiteral("SELECT delete_orders FROM s_automated_point WHERE id=?"), {c.workplace.idap})) {
        add_log(failure + q.lastError().text());
        return;
    }
    // A missing point row or any value other than 1 deletes nothing.
    if (!q.next() || q.value(0).toInt() != 1)
        return;
    QString first_idlink;
    QString error;
    const QList<qint64> ids = uploaded_orders_of_past_shifts(c.db, c.workplace.idap, &first_idlink, &error);
    if (!error.isEmpty()) {
        add_log(failure + error);
        return;
    }
    if (ids.isEmpty())
        return;
    bool whole = false;
    // Only the first order's idlink is checked: "12345" reads as a whole number and all listed
    // orders are deleted; text that does not read as one deletes nothing and logs that order's id.
    first_idlink.toLongLong(&whole);
    if (!whole) {
        add_log(QStringLiteral("Счет ID ") + QString::number(ids.first()) + QStringLiteral(" Не был удален"));
        return;
    }
    error = delete_order_rows(c.db, ids);
    if (!error.isEmpty())
        add_log(failure + error);
}
