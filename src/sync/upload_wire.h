#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the upload sends to the back office and how its answers read. Pure functions: rows come
// in as column name -> value maps (column names as in the local tables), form fields go out as
// name=value lines for TDM_HTTP::postQuery.
using UploadRow = QVariantMap;

// Extra keys the upload puts into an order row next to the d_order columns.
namespace upload_keys {
inline const QString change_link = QStringLiteral("change_link");          // idlink of the order's shift
inline const QString parent_creationdt = QStringLiteral("parent_creationdt");  // creationdt of the parent order
inline const QString ofd_number = QStringLiteral("ofd_number");            // d_ofd_numbers, closed orders
inline const QString cash_type = QStringLiteral("cash_type");
}  // namespace upload_keys

// "0" for an order of its own; for an order split off another one the parent's id followed by
// the parent's creation time, which stays unique across workstations.
QString order_parent_id(const UploadRow& order);

// The JSON objects, members in the order the back office reads them.
QString shift_json(const UploadRow& shift);
QString order_json(const UploadRow& order, bool closed);
QString order_line_json(const UploadRow& line);
QString price_type_json(const UploadRow& price_type);
QString strange_action_json(const UploadRow& action);  // row of the join with the order and shift
QString log_json(const UploadRow& log);
QString manager_message_json(const UploadRow& message);

// The form of one post to recieveDoc.php.
QStringList shift_fields(const UploadRow& shift);
// Closed orders carry their price-type rows when they were paid by several pay types (paymentid 0).
QStringList closed_order_fields(const UploadRow& order, const QList<UploadRow>& lines,
                                const QList<UploadRow>& price_types);
QStringList open_order_fields(const UploadRow& order, const QList<UploadRow>& lines);
QStringList strange_action_fields(const QList<UploadRow>& actions);
QStringList log_fields(const QList<UploadRow>& logs);
QStringList manager_message_fields(const UploadRow& message);

// The answer to one document.
struct DocumentReply {
    enum class Verdict {
        accepted,   // id holds the back office's id
        not_taken,  // no answer, or "empty"
        refused,    // "err" / "error"
        invalid,    // the first field is no id; error says what it was
    };
    Verdict verdict = Verdict::not_taken;
    qint64 id = 0;
    QString error;
};
// refusal: the word with which the back office refuses this kind ("err" for orders, "error" for
// manager messages, empty for shifts).
DocumentReply read_document_reply(const QString& reply, const QString& refusal);

// The answer to a batch: the ids of the rows in the order sent, separated by ";". Reads ids
// while they are whole numbers above 0 and rows remain; error says why it stopped before
// max_rows (empty when the reply simply had no more ids).
struct BatchReply {
    QList<qint64> ids;
    QString error;
};
BatchReply read_batch_reply(const QString& reply, qsizetype max_rows);
