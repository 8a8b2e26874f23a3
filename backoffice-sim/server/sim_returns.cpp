/*
 * Answers the workstation's return search. It scans the uploaded d_order documents of every
 * workplace that shares the caller's account, newest first, and replies with the first closed
 * order whose id_out and creation time match. wanted turns the date fields into a half-open time
 * range. header_line and order_line flatten the JSON header and its top-level lines into
 * ';'-joined text, and item adds each line's item name and weight from s_items. Every value passes
 * through member, so a JSON number and a JSON string give the same text.
 */
#include "sim_returns.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace sim_returns {
namespace {

SimServer::Reply text(const QByteArray& body)
{
    SimServer::Reply r;
    r.body = body;
    return r;
}

// Numbers are written with up to 15 significant digits and no trailing zeros, so 5.0 gives "5" and
// 12.5 gives "12.5". A missing member gives an empty string.
QString member(const QJsonObject& o, const char* name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// "<br>" tags count as line breaks. The CRLF pair is replaced before the lone line feed, so it
// becomes one <enter> and not a carriage return followed by <enter>.
QString escaped_note(QString note)
{
    note.replace(QLatin1String("<br>"), QLatin1String("<enter>"));
    note.replace(QLatin1String("\r\n"), QLatin1String("<enter>"));
    note.replace(QLatin1Char('\n'), QLatin1String("<enter>"));
    note.replace(QLatin1Char(';'), QLatin1String("<.,>"));
    return note;
}

// The wanted creation time: a whole day, or one minute.
struct wanted_time {
    QDateTime from;
    QDateTime to;  // exclusive
};

// date2 wins over date when both are sent. The minute form drops the seconds: 14:07:39 gives the
// range from 14:07:00 up to, but not including, 14:08:00. An unparsable value in whichever field
// is used gives no range, which the caller answers with 104.
std::optional<wanted_time> wanted(const SimServer::Request& r)
{
    const QString minute = r.fields.value(QStringLiteral("date2")).trimmed();
    if (!minute.isEmpty()) {
        const QDateTime t = QDateTime::fromString(minute, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        if (!t.isValid())
            return std::nullopt;
        const QDateTime start(t.date(), QTime(t.time().hour(), t.time().minute()));
        return wanted_time{start, start.addSecs(60)};
    }
    const QDate day = QDate::fromString(r.fields.value(QStringLiteral("date")).trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!day.isValid())
        return std::nullopt;
    // A whole day runs from its midnight up to, but not including, the next midnight.
    return wanted_time{QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))};
}

struct item_info {
    QString name;
    QString weight = QStringLiteral("0");
};

// An item id that matches no row leaves the name empty and the weight "0". A stored weight is cut
// to a whole number.
item_info item(const SimStore& store, const QString& item_id)
{
    QSqlQuery q(store.db());
    q.prepare(QStringLiteral("SELECT name,weight FROM s_items WHERE id=?"));
    q.addBindValue(item_id.toLongLong());
    item_info info;
    if (q.exec() && q.next()) {
        info.name = q.value(0).toString();
        info.weight = QString::number(q.value(1).toInt());
    }
    return info;
}

// The first field is the store's document id, not a field of the order. The workplace field is the
// uploading workplace passed in, which may differ from the workplace that is asking.
QString header_line(qint64 document_id, const QJsonObject& o, int workplace_id)
{
    const QStringList fields = {
        QString::number(document_id), member(o, "id_out"), member(o, "creation_dt"), member(o, "parent_id"),
        member(o, "change_id"), member(o, "employee_id"), member(o, "client_id"), member(o, "object_id"),
        member(o, "payment_id"), member(o, "service_percent"), member(o, "printed"), member(o, "discount_percent"),
        member(o, "discount_sum"), member(o, "dt_close"), member(o, "closed"), member(o, "emp_pay"),
        escaped_note(member(o, "note")), member(o, "guest_count"), member(o, "total_sum"),
        member(o, "idautomated_point"), member(o, "service_sum"), member(o, "sum_from_client"),
        QString::number(workplace_id), member(o, "discount_id"),
    };
    return fields.join(QLatin1Char(';'));
}

QString order_line(const SimStore& store, const QJsonObject& l)
{
    const item_info info = item(store, member(l, "item_id"));
    const QStringList fields = {
        member(l, "id"), member(l, "order_id"), member(l, "parent_id"), member(l, "dt"), member(l, "printed"),
        member(l, "item_id"), member(l, "price"), member(l, "sum"), member(l, "count"), member(l, "measure_id"),
        member(l, "coocked"), member(l, "printer_id"), member(l, "complex"), escaped_note(member(l, "note")),
        member(l, "service_sum"), member(l, "discount_sum"), member(l, "sale_sum"), escaped_note(info.name),
        info.weight,
    };
    return fields.join(QLatin1Char(';'));
}

}  // namespace

SimServer::Reply return_local(SimStore& store, int workplace_id, const SimServer::Request& r)
{
    if (workplace_id <= 0)
        return text("empty");
    const QString idout = r.fields.value(QStringLiteral("idout")).trimmed();
    if (idout.isEmpty())
        return text("103");
    const auto when = wanted(r);
    if (!when)
        return text("104");
    // Every workplace of the same account: a return may be made at another cash desk.
    QSqlQuery q(store.db());
    // The self-join on account_id admits documents from every workplace of the caller's account,
    // including the caller's own.
    q.prepare(QStringLiteral("SELECT d.id,d.workplace_id,d.body FROM sim_document d "
                             "JOIN sim_workplace w ON w.id=d.workplace_id "
                             "JOIN sim_workplace me ON me.account_id=w.account_id AND me.id=? "
                             "WHERE d.kind='d_order' ORDER BY d.id DESC"));
    q.addBindValue(workplace_id);
    if (!q.exec())
        return text("102");
    // Rows arrive newest first, so when the same order was uploaded more than once, the latest
    // copy answers.
    while (q.next()) {
        const QJsonObject body = QJsonDocument::fromJson(q.value(2).toString().toUtf8()).object();
        const QJsonObject order = body.value(QStringLiteral("value")).toObject();
        // closed is compared as text, so a JSON 1 and a JSON "1" both pass, while 1.0 also reads
        // as "1".
        if (member(order, "id_out") != idout || member(order, "closed") != QLatin1String("1"))
            continue;
        const QDateTime created =
            QDateTime::fromString(member(order, "creation_dt"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A row with the wanted number but an unreadable creation time ends the search with 105.
        // Older rows are not tried.
        if (!created.isValid())
            return text("105");
        if (created < when->from || created >= when->to)
            continue;
        QStringList lines{header_line(q.value(0).toLongLong(), order, q.value(1).toInt())};
        // A line counts as top-level when its parent_id reads as zero. This includes a missing or
        // empty parent_id, since an empty string converts to 0.
        for (const QJsonValue& line : body.value(QStringLiteral("items")).toArray())
            if (member(line.toObject(), "parent_id").toDouble() == 0)
                lines << order_line(store, line.toObject());
        return text(lines.join(QLatin1Char('\n')).toUtf8());
    }
    return text("101");
}

}  // namespace sim_returns
