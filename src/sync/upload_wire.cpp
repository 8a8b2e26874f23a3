/*
 * Turns UploadRows into the form fields of one upload post and reads the back office's replies.
 * Each kind of document has a table of Member entries giving the JSON member name, the source
 * column and the ValueKind. add_members walks a table in order, formats each value with value_text
 * and may pass it through an adjust callback that replaces line breaks. The *_fields functions
 * wrap those JSON texts into name=value lines, with numbered fields for lines, actions or logs and
 * a count. read_document_reply and read_batch_reply take an id only from a whole number above 0.
 */
#include "sync/upload_wire.h"

#include "sync/upload_json.h"

namespace {

// One member of an uploaded object: its name, the column it comes from and how it is written.
struct Member {
    const char* name;
    // nullptr marks a member that no single column supplies; order_json fills it itself.
    const char* column;
    // Members without a kind are written as text.
    ValueKind kind = ValueKind::Text;
};

constexpr ValueKind num = ValueKind::Number;
constexpr ValueKind when = ValueKind::DateTime;

// The order of each table is the order in which its members are added to the JSON object.
const Member shift_members[] = {
    {"id", "id", num}, {"employee_id", "employeeid", num}, {"dt_open", "dtopen", when},
    {"dt_closed", "dtclosed", when}, {"closed", "closed", num}, {"idautomated_point", "idautomated_point", num},
    {"note", "note"}, {"id_workplace", "idworkplace", num},
};

// Up to emp_pay; ofd_number and cash_type (closed orders) and discount_id follow.
const Member order_members[] = {
    {"id", "id", num}, {"id_out", "idout", num}, {"parent_id", nullptr},
    {"creation_dt", "creationdt", when}, {"change_id", "change_link", num}, {"employee_id", "employeeid", num},
    {"client_id", "clientid", num}, {"object_id", "objectid", num}, {"payment_id", "paymentid", num},
    {"service_percent", "servicepercent", num}, {"service_sum", "servicesum", num},
    {"discount_percent", "discountpercent", num}, {"discount_sum", "discountsum", num},
    {"dt_close", "dtclose", when}, {"guest_count", "guestcount", num}, {"printed", "printed", num},
    {"closed", "closed", num}, {"total_sum", "totalsum", num}, {"sum_from_client", "sumfromclient", num},
    {"idautomated_point", "idautomated_point", num}, {"wp_id", "wpid", num}, {"emp_pay", "emp_pay", num},
};

const Member line_members[] = {
    {"id", "id", num}, {"parent_id", "parentid", num}, {"item_id", "itemid", num}, {"sum", "sum", num},
    {"count", "quantity", num}, {"price", "price", num}, {"dt", "dt", when}, {"printed", "printed", num},
    {"printer_id", "printerid", num}, {"complex", "complex", num}, {"note", "note"},
    {"service_sum", "servicesum", num}, {"discount_sum", "discountsum", num}, {"measure_id", "measure_id", num},
    {"coocked", "coocked", num}, {"sale_sum", "salesum", num},
};

// Unlike the line table this one sends orderid, so each price-type object names its order.
const Member price_type_members[] = {
    {"orderid", "orderid", num}, {"isgroup", "isgroup", num}, {"pricetypeid", "pricetypeid", num},
    {"sum_client", "sum_client", num}, {"sum", "sum", num},
};

// Read from z_strange_actions joined with its order (idout) and shift (change_link).
const Member strange_action_members[] = {
    {"id", "id", num}, {"dt", "dt", when}, {"action", "action", num}, {"descr", "descr"},
    {"order_id", "idout", num}, {"item_id", "itemid", num}, {"order_value", "order_value", num},
    {"change_id", "change_link", num}, {"empid", "empid", num},
};

const Member log_members[] = {
    {"id", "id", num}, {"dt", "dt", when}, {"id_employee", "userid", num}, {"descr", "front_descr"},
    {"type", "type", num},
};

const Member manager_message_members[] = {
    {"id", "id", num}, {"dt", "dt", when}, {"msg", "msg"}, {"title_msg", "title_msg"},
    {"change_id", "change_id", num}, {"workplace_id", "workplace_id", num},
};

QString member_value(const UploadRow& row, const Member& m)
{
    // The column is looked up exactly as written in the table; the tables use lower-case names,
    // matching the keys row_of produces.
    return value_text(row.value(QString::fromLatin1(m.column)), m.kind);
}

template <size_t N>
void add_members(OrderedJson& json, const UploadRow& row, const Member (&members)[N],
                 QString (*adjust)(const char* name, const QString& value) = nullptr)
{
    // Without adjust the formatted value is added unchanged.
    for (const Member& m : members) {
        const QString value = member_value(row, m);
        json.add(QString::fromLatin1(m.name), adjust ? adjust(m.name, value) : value);
    }
}

// numbered("item", 2) gives "item2".
QString numbered(const char* prefix, qsizetype index) { return QString::fromLatin1(prefix) + QString::number(index); }

// field("type", "d_order") gives "type=d_order".
QString field(const QString& name, const QString& value) { return name + QLatin1Char('=') + value; }

}  // namespace

QString order_parent_id(const UploadRow& order)
{
    const QString parent = value_text(order.value(QStringLiteral("parentid")), num);
    // An empty or zero parentid means the order has no parent. Otherwise the formatted
    // parent_creationdt is appended right after the id, so parentid 15 gives "15" followed by that
    // time text. For returns the query leaves parent_creationdt NULL.
    if (parent.isEmpty() || parent == QLatin1String("0"))
        return QStringLiteral("0");
    return parent + value_text(order.value(upload_keys::parent_creationdt), when);
}

QString shift_json(const UploadRow& shift)
{
    // The adjust below is applied to every shift member, not only the note.
    OrderedJson json;
    // The back office shows shift notes as HTML.
    add_members(json, shift, shift_members,
                [](const char*, const QString& v) { return replace_line_breaks(v, QStringLiteral("<br>")); });
    return json.text();
}

QString order_json(const UploadRow& order, bool closed)
{
    OrderedJson json;
    // Members are added by hand so that parent_id, whose column is nullptr, takes order_parent_id
    // instead of a column value.
    for (const Member& m : order_members) {
        const QString name = QString::fromLatin1(m.name);
        json.add(name, m.column ? member_value(order, m) : order_parent_id(order));
    }
    // Only closed orders carry the fiscal pair, both as text; discount_id is always the last
    // member.
    if (closed) {
        json.add(upload_keys::ofd_number, value_text(order.value(upload_keys::ofd_number), ValueKind::Text));
        json.add(upload_keys::cash_type, value_text(order.value(upload_keys::cash_type), ValueKind::Text));
    }
    json.add(QStringLiteral("discount_id"), value_text(order.value(QStringLiteral("discountid")), num));
    return json.text();
}

QString order_line_json(const UploadRow& line)
{
    OrderedJson json;
    // Only the note member has its line breaks turned into <br>.
    add_members(json, line, line_members, [](const char* name, const QString& v) {
        return qstrcmp(name, "note") == 0 ? replace_line_breaks(v, QStringLiteral("<br>")) : v;
    });
    return json.text();
}

QString price_type_json(const UploadRow& price_type)
{
    OrderedJson json;
    add_members(json, price_type, price_type_members);
    return json.text();
}

QString strange_action_json(const UploadRow& action)
{
    OrderedJson json;
    add_members(json, action, strange_action_members);
    return json.text();
}

QString log_json(const UploadRow& log)
{
    OrderedJson json;
    // Line breaks in descr become " - ", keeping a log entry on one line.
    add_members(json, log, log_members, [](const char* name, const QString& v) {
        return qstrcmp(name, "descr") == 0 ? replace_line_breaks(v, QStringLiteral(" - ")) : v;
    });
    return json.text();
}

QString manager_message_json(const UploadRow& message)
{
    OrderedJson json;
    add_members(json, message, manager_message_members, [](const char* name, const QString& v) {
        // Line breaks in msg are dropped rather than replaced.
        return qstrcmp(name, "msg") == 0 ? replace_line_breaks(v, QString()) : v;
    });
    return json.text();
}

QStringList shift_fields(const UploadRow& shift)
{
    return {field(QStringLiteral("type"), QStringLiteral("d_changes")), field(QStringLiteral("value"), shift_json(shift))};
}

namespace {

QStringList order_fields(const QString& type, const UploadRow& order, bool closed, const QList<UploadRow>& lines)
{
    // Fields come as type, value, item0..itemN-1, item_count. Two lines give item0, item1 and
    // item_count=2, and no lines still give item_count=0.
    QStringList out{field(QStringLiteral("type"), type), field(QStringLiteral("value"), order_json(order, closed))};
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << field(numbered("item", i), order_line_json(lines.at(i)));
    out << field(QStringLiteral("item_count"), QString::number(lines.size()));
    return out;
}

}  // namespace

QStringList closed_order_fields(const UploadRow& order, const QList<UploadRow>& lines,
                                const QList<UploadRow>& price_types)
{
    QStringList out = order_fields(QStringLiteral("d_order"), order, true, lines);
    // Price types go only with an order whose paymentid formats as "0"; for any other payment the
    // price_types passed are left out. They are numbered t_order_price_type0.. and followed by
    // type_price_count.
    if (value_text(order.value(QStringLiteral("paymentid")), num) == QLatin1String("0")) {
        for (qsizetype i = 0; i < price_types.size(); ++i)
            out << field(numbered("t_order_price_type", i), price_type_json(price_types.at(i)));
        out << field(QStringLiteral("type_price_count"), QString::number(price_types.size()));
    }
    return out;
}

QStringList open_order_fields(const UploadRow& order, const QList<UploadRow>& lines)
{
    return order_fields(QStringLiteral("d_order_online"), order, false, lines);
}

QStringList strange_action_fields(const QList<UploadRow>& actions)
{
    // Here item_count comes before the numbered actions0.. fields, unlike order posts, where it
    // follows the lines.
    QStringList out{field(QStringLiteral("type"), QStringLiteral("z_strange_actions")),
                    field(QStringLiteral("item_count"), QString::number(actions.size()))};
    for (qsizetype i = 0; i < actions.size(); ++i)
        out << field(numbered("actions", i), strange_action_json(actions.at(i)));
    return out;
}

QStringList log_fields(const QList<UploadRow>& logs)
{
    // Same layout as strange actions, with logs0.. fields.
    QStringList out{field(QStringLiteral("type"), QStringLiteral("z_logs")),
                    field(QStringLiteral("item_count"), QString::number(logs.size()))};
    for (qsizetype i = 0; i < logs.size(); ++i)
        out << field(numbered("logs", i), log_json(logs.at(i)));
    return out;
}

QStringList manager_message_fields(const UploadRow& message)
{
    // A manager message goes one per post, under the managerMsg field.
    return {field(QStringLiteral("type"), QStringLiteral("z_manage_msg")),
            field(QStringLiteral("managerMsg"), manager_message_json(message))};
}

namespace {

// A back-office id: a whole number above 0. Transport failures ("timeout", an error text) and
// garbage never pass, so they cannot mark a document as delivered.
bool read_id(const QString& text, qint64* id)
{
    bool ok = false;
    *id = text.trimmed().toLongLong(&ok);
    return ok && *id > 0;
}

}  // namespace

DocumentReply read_document_reply(const QString& reply, const QString& refusal)
{
    DocumentReply out;
    // Only the first line counts; anything after the first newline is ignored.
    const QString first_line = reply.section(QLatin1Char('\n'), 0, 0).trimmed();
    // A blank first line or "empty" leaves the default verdict not_taken with id 0.
    if (first_line.isEmpty() || first_line == QLatin1String("empty"))
        return out;
    // The id is the text before the first ';', so "123;ok" is accepted with id 123.
    const QString first_field = first_line.section(QLatin1Char(';'), 0, 0).trimmed();
    // With an empty refusal word no reply counts as a refusal, so for shifts "err" ends up
    // invalid.
    if (!refusal.isEmpty() && first_field == refusal) {
        out.verdict = DocumentReply::Verdict::refused;
        return out;
    }
    if (read_id(first_field, &out.id)) {
        out.verdict = DocumentReply::Verdict::accepted;
        return out;
    }
    out.verdict = DocumentReply::Verdict::invalid;
    out.id = 0;
    // The error quotes at most 200 characters of the field.
    out.error = QStringLiteral("ответ не является номером документа: ") + first_field.left(200);
    return out;
}

BatchReply read_batch_reply(const QString& reply, qsizetype max_rows)
{
    BatchReply out;
    const QString text = reply.trimmed();
    // A blank reply gives no ids and no error.
    if (text.isEmpty())
        return out;
    // Splitting "5;6;" gives "5", "6" and ""; the trailing empty piece is dropped below, but an
    // empty piece in the middle, as in "5;;6", still fails read_id.
    QStringList pieces = text.split(QLatin1Char(';'));
    if (pieces.last().trimmed().isEmpty())  // "5;6;" ends with a separator
        pieces.removeLast();
    for (const QString& piece : pieces) {
        // Ids beyond max_rows are ignored without an error; max_rows 0 reads none.
        if (out.ids.size() == max_rows)
            break;
        qint64 id = 0;
        // The first piece that is not an id stops the read and the ids before it are kept, so
        // "5;x;7" gives [5] with an error quoting "x".
        if (!read_id(piece, &id)) {
            out.error = QStringLiteral("ответ не является номером записи: ") + piece.trimmed().left(200);
            break;
        }
        out.ids << id;
    }
    return out;
}
