/*
 * Takes document uploads posted as form fields whose values are JSON objects in text, and stores
 * each in sim_document under its kind, workplace, local id and creation time. receive picks a
 * handler by the "type" field; numbered lists (items, actions, logs, price types) are read with
 * numbered_objects, and every document goes through store_document, which updates a known row or
 * inserts a new one. Replies are plain text: the id or ids, or a refusal word that differs by
 * type. stored reads the rows back, oldest first.
 */
#include "sim_documents.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace sim_documents {
namespace {

// Only the body is set; the other Reply members keep their defaults.
SimServer::Reply text(const QByteArray& body)
{
    SimServer::Reply r;
    r.body = body;
    return r;
}

// Gives no value when the field is missing, is not valid JSON, or is JSON but not an object, such
// as "[1]" or "null".
std::optional<QJsonObject> object_field(const SimServer::Request& r, const QString& name)
{
    const auto it = r.fields.constFind(name);
    if (it == r.fields.cend())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(it->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// count: the field holding how many numbered fields follow; prefix: their name before the index.
std::optional<QJsonArray> numbered_objects(const SimServer::Request& r, const QString& count, const QString& prefix)
{
    // Example: item_count "2" reads item0 and item1; either one missing or not an object fails the
    // whole list. Count "0" gives an empty array; a missing or non-number count fails.
    bool ok = false;
    const int n = r.fields.value(count).toInt(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        const auto o = object_field(r, prefix + QString::number(i));
        if (!o)
            return std::nullopt;
        out.append(*o);
    }
    if (r.fields.contains(prefix + QString::number(n)))  // more than announced
        return std::nullopt;
    return out;
}

// Stores one document (or finds it again) and gives its id; 0 when it cannot be stored.
qint64 store_document(SimStore& store, const QString& kind, int workplace_id, const QJsonObject& key_source,
                      const QString& created_member, const QJsonObject& body)
{
    // QJsonValue::toString gives an empty string for a non-string value, so an id sent as a JSON
    // number counts as missing and the document is refused with 0; a missing creation member only
    // makes the created part empty.
    const QString local_id = key_source.value(QStringLiteral("id")).toString();
    const QString created = key_source.value(created_member).toString();
    if (local_id.isEmpty())
        return 0;
    // Local time without a zone, the same text for first and last received on a new row.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString content = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    QSqlQuery q(store.db());
    // Looking the key up first lets a repeat keep its id; a blind insert would fail on the table's
    // UNIQUE constraint over these four columns.
    q.prepare(QStringLiteral("SELECT id FROM sim_document WHERE kind=? AND workplace_id=? AND local_id=? AND created=?"));
    for (const QVariant& v : {QVariant(kind), QVariant(workplace_id), QVariant(local_id), QVariant(created)})
        q.addBindValue(v);
    if (!q.exec())
        return 0;
    if (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // first_received stays as it was; received counts one more arrival and the body becomes
        // the newest content.
        q.prepare(QStringLiteral("UPDATE sim_document SET received=received+1,last_received=?,body=? WHERE id=?"));
        for (const QVariant& v : {QVariant(now), QVariant(content), QVariant(id)})
            q.addBindValue(v);
        return q.exec() ? id : 0;
    }
    q.prepare(QStringLiteral("INSERT INTO sim_document (kind,workplace_id,local_id,created,first_received,last_received,"
                             "body) VALUES (?,?,?,?,?,?,?)"));
    for (const QVariant& v : {QVariant(kind), QVariant(workplace_id), QVariant(local_id), QVariant(created),
                              QVariant(now), QVariant(now), QVariant(content)})
        q.addBindValue(v);
    // lastInsertId is the AUTOINCREMENT id; any failed exec gives 0, which callers turn into their
    // own refusal word.
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

SimServer::Reply one_id(qint64 id, const QByteArray& refusal)
{
    // Stored ids start at 1, so 0 or less is the failure store_document reports.
    return text(id > 0 ? QByteArray::number(id) : refusal);
}

// The stored body keeps value and items, plus price_types only when type_price_count is present; a
// price list that is present but unreadable refuses the whole order. The key comes from value's id
// and creation_dt.
SimServer::Reply receive_order(SimStore& store, int workplace_id, const SimServer::Request& r, const QString& kind)
{
    const auto value = object_field(r, QStringLiteral("value"));
    const auto items = numbered_objects(r, QStringLiteral("item_count"), QStringLiteral("item"));
    if (!value || !items)
        return text("err");
    QJsonObject body{{"value", *value}, {"items", *items}};
    if (r.fields.contains(QStringLiteral("type_price_count"))) {
        const auto price_types = numbered_objects(r, QStringLiteral("type_price_count"), QStringLiteral("t_order_price_type"));
        if (!price_types)
            return text("err");
        body.insert(QStringLiteral("price_types"), *price_types);
    }
    return one_id(store_document(store, kind, workplace_id, *value, QStringLiteral("creation_dt"), body), "err");
}

// A batch is stored as a whole or not at all; the reply lists the rows' ids in the order sent.
SimServer::Reply receive_batch(SimStore& store, int workplace_id, const SimServer::Request& r, const QString& kind,
                               const QString& prefix)
{
    const auto rows = numbered_objects(r, QStringLiteral("item_count"), prefix);
    if (!rows)
        return text("empty");
    QSqlDatabase db = store.db();
    // The transaction is on the same connection store_document uses, so a rollback also undoes
    // rows stored earlier in the loop: of three rows where the second lacks an id, the first is
    // undone and the reply is "empty". Success gives the ids joined by ';', e.g. "7;8;9".
    db.transaction();
    QByteArrayList ids;
    for (const QJsonValue& row : *rows) {
        // Each row is both the key source, with "dt" as its creation member, and the stored body.
        const qint64 id = store_document(store, kind, workplace_id, row.toObject(), QStringLiteral("dt"), row.toObject());
        if (id <= 0) {
            db.rollback();
            return text("empty");
        }
        ids << QByteArray::number(id);
    }
    db.commit();
    return text(ids.join(';'));
}

}  // namespace

// workplace_id comes from the session; zero or less answers "empty" before the type is read.
// d_order and d_order_online are stored as different kinds, so the open and the closed upload of
// one order are separate rows with separate ids.
SimServer::Reply receive(SimStore& store, int workplace_id, const SimServer::Request& r)
{
    if (workplace_id <= 0)
        return text("empty");
    const QString type = r.fields.value(QStringLiteral("type"));
    // A shift is keyed by its dt_open and stored wrapped as {"value": ...}.
    if (type == QLatin1String("d_changes")) {
        const auto value = object_field(r, QStringLiteral("value"));
        if (!value)
            return text("empty");
        return one_id(store_document(store, type, workplace_id, *value, QStringLiteral("dt_open"),
                                     QJsonObject{{"value", *value}}),
                      "empty");
    }
    if (type == QLatin1String("d_order") || type == QLatin1String("d_order_online"))
        return receive_order(store, workplace_id, r, type);
    if (type == QLatin1String("z_strange_actions"))
        return receive_batch(store, workplace_id, r, type, QStringLiteral("actions"));
    if (type == QLatin1String("z_logs"))
        return receive_batch(store, workplace_id, r, type, QStringLiteral("logs"));
    if (type == QLatin1String("z_manage_msg")) {
        const auto message = object_field(r, QStringLiteral("managerMsg"));
        if (!message)
            return text("error");
        return one_id(store_document(store, type, workplace_id, *message, QStringLiteral("dt"), *message), "error");
    }
    // A missing or unknown type also answers "empty".
    return text("empty");
}

QJsonArray stored(const SimStore& store, const QString& kind)
{
    QJsonArray out;
    QSqlQuery q(store.db());
    q.setForwardOnly(true);
    // Binding kind twice lets one prepared query serve both cases: an empty kind makes the first
    // test true for every row.
    q.prepare(QStringLiteral("SELECT id,kind,workplace_id,local_id,created,received,body FROM sim_document "
                             "WHERE ?='' OR kind=? ORDER BY id"));
    q.addBindValue(kind);
    q.addBindValue(kind);
    if (!q.exec())
        return out;
    while (q.next())
        out.append(QJsonObject{
            {"id", q.value(0).toLongLong()},
            {"kind", q.value(1).toString()},
            {"workplace_id", q.value(2).toInt()},
            {"local_id", q.value(3).toString()},
            {"created", q.value(4).toString()},
            {"received", q.value(5).toInt()},
            {"document", QJsonDocument::fromJson(q.value(6).toString().toUtf8()).object()},
        });
    return out;
}

}  // namespace sim_documents
