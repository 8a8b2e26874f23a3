#pragma once

#include "sync/upload_wire.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Reading the documents that still wait for the back office, and writing back the ids it gave.
// All on the connection passed in (the synchronisation run's own).

struct RowsRead {
    QList<UploadRow> rows;
    QString error;  // empty on success
};

// Lines (or price-type rows) of several orders, by order id, each list in id order.
struct RowsByOrder {
    QHash<qint64, QList<UploadRow>> rows;
    QString error;
};

bool has_table(const QSqlDatabase& db, const QString& name);

// Shifts without a back-office id, in id order.
RowsRead pending_shifts(const QSqlDatabase& db);

// Orders without a back-office id and with an employee, in id order, from after_id on, at most
// limit of them: closed ones (idlink) or open ones (idlink_online). Each row holds the d_order
// columns, the shift's idlink, the parent's creation time and, for closed orders, the fiscal
// number and cash type.
RowsRead pending_orders(const QSqlDatabase& db, bool closed, qint64 after_id, int limit);
// only_unsent: only lines without their own back-office id (what an open order sends).
RowsByOrder order_lines(const QSqlDatabase& db, const QList<qint64>& order_ids, bool only_unsent);
RowsByOrder order_price_types(const QSqlDatabase& db, const QList<qint64>& order_ids);

// At most limit rows each, in id order. Strange actions only of shifts the back office knows.
RowsRead pending_strange_actions(const QSqlDatabase& db, int limit);
RowsRead pending_logs(const QSqlDatabase& logs_db, int limit);
RowsRead pending_manager_messages(const QSqlDatabase& db, int limit);

// Where a kind of document keeps its back-office id.
enum class ServerIdColumn { shift, closed_order, open_order, strange_action, log, manager_message };
// Writes the back office's id into the row; the error text, empty on success.
QString set_server_id(const QSqlDatabase& db, ServerIdColumn where, qint64 local_id, qint64 server_id);
