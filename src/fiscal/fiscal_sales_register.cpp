/*
 * Keeps the pending receipts as a JSON array in one file and rewrites the whole file on each
 * change. Every call reads the file afresh, so no in-memory copy needs keeping in step. find
 * returns the first entry with the key, add replaces any entry with the same key before appending,
 * and remove writes only when something was dropped.
 */
#include "fiscal/fiscal_sales_register.h"

#include "core/app_state.h"
#include "core/program_log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace fiscal_sales {
namespace {

// A missing or unreadable file, or content that is not a JSON array, reads as an empty list.
QJsonArray read_all()
{
    QFile f(register_file());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

// Written whole to a new file that replaces the old one: a crash leaves one or the other.
QString write_all(const QJsonArray& entries)
{
    QSaveFile f(register_file());
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(entries).toJson()) < 0 || !f.commit())
        return QStringLiteral("Не удалось записать файл чеков ") + register_file() + QStringLiteral(": ") + f.errorString();
    return {};
}

// Absent fields read as empty or 0, and an unparsable printed time gives an invalid QDateTime.
pending_receipt from_json(const QJsonObject& o)
{
    return {o.value(QStringLiteral("sale_key")).toString(), o.value(QStringLiteral("order_id")).toInt(),
            o.value(QStringLiteral("total")).toDouble(), o.value(QStringLiteral("device_kind")).toInt(),
            o.value(QStringLiteral("receipt_number")).toInt(),
            QDateTime::fromString(o.value(QStringLiteral("printed")).toString(), Qt::ISODate)};
}

QJsonObject to_json(const pending_receipt& r)
{
    return {{QStringLiteral("sale_key"), r.sale_key},        {QStringLiteral("order_id"), r.order_id},
            {QStringLiteral("total"), r.total},              {QStringLiteral("device_kind"), r.device_kind},
            {QStringLiteral("receipt_number"), r.receipt_number},
            {QStringLiteral("printed"), r.printed.toString(Qt::ISODate)}};
}

QJsonArray without(const QJsonArray& entries, const QString& sale_key)
{
    QJsonArray kept;
    for (const QJsonValue& v : entries)
        if (v.toObject().value(QStringLiteral("sale_key")).toString() != sale_key)
            kept.append(v);
    return kept;
}

}  // namespace

QString register_file() { return QDir(app_state.program_dir).filePath(QStringLiteral("fiscal_sales.json")); }

std::optional<pending_receipt> find(const QString& sale_key)
{
    for (const QJsonValue& v : read_all())
        if (v.toObject().value(QStringLiteral("sale_key")).toString() == sale_key)
            return from_json(v.toObject());
    return std::nullopt;
}

QString add(const pending_receipt& receipt)
{
    // Removing entries with the key before appending keeps at most one entry per key.
    QJsonArray entries = without(read_all(), receipt.sale_key);
    entries.append(to_json(receipt));
    return write_all(entries);
}

void remove(const QString& sale_key)
{
    const QJsonArray entries = read_all();
    const QJsonArray kept = without(entries, sale_key);
    // An unchanged size means the key was absent, so the file is left untouched. A write failure
    // is only logged, since remove returns nothing to its caller.
    if (kept.size() == entries.size())
        return;
    if (const QString error = write_all(kept); !error.isEmpty())
        add_log(error);
}

}  // namespace fiscal_sales
