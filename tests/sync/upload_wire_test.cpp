// What the upload sends and how it reads the answers, without a database or a server.
#include "sync/upload_json.h"
#include "sync/upload_wire.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The value of a name=value form line with that name; empty when absent.
QString field(const QStringList& fields, const QString& name)
{
    // The first matching line wins. A name that is only a prefix of another does not match,
    // because '=' must follow it.
    for (const QString& line : fields)
        if (line.startsWith(name + '='))
            return line.mid(name.size() + 1);
    return {};
}

QStringList names(const QStringList& fields)
{
    QStringList out;
    for (const QString& line : fields)
        out << line.section('=', 0, 0);
    return out;
}

QJsonObject parsed(const QString& json)
{
    // Any parse error fails the current test. Input that is not a JSON object gives an empty
    // object.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return doc.object();
}

UploadRow line_row(const QString& note)
{
    // Only the note varies between tests. discountsum 12.5 and salesum 287.5 check decimal output,
    // and quantity 2.0 checks that whole numbers lose their fraction.
    return {{"id", 7}, {"parentid", 0}, {"itemid", 31}, {"sum", 300.0}, {"quantity", 2.0}, {"price", 150.0},
            {"dt", "2026-12-14 07:05:09"}, {"printed", 1}, {"printerid", 2}, {"complex", 0}, {"note", note},
            {"servicesum", 0.0}, {"discountsum", 12.5}, {"measure_id", 0}, {"coocked", 0}, {"salesum", 287.5}};
}

UploadRow order_row()
{
    // dtclose is null so that its member comes out empty. creationdt has a T separator and
    // milliseconds, which the wire form drops.
    return {{"id", 15}, {"idout", 3}, {"parentid", 0}, {"creationdt", "2026-12-14T07:00:00.000"}, {"change_link", 900},
            {"employeeid", 4}, {"clientid", 0}, {"objectid", 12}, {"paymentid", 1}, {"servicepercent", 10},
            {"servicesum", 30.0}, {"discountpercent", 0}, {"discountsum", 12.5}, {"dtclose", QVariant()},
            {"guestcount", 2}, {"printed", 1}, {"closed", 1}, {"totalsum", 317.5}, {"sumfromclient", 500.0},
            {"idautomated_point", 1}, {"wpid", 101}, {"emp_pay", 4}, {"ofd_number", "F-77"}, {"cash_type", "1"},
            {"discountid", 0}};
}

}  // namespace

TEST(UploadJson, EveryValueArrivesIntactThroughAJsonReader)
{
    // Quotes, backslashes, control characters and text that looks like JSON must come back
    // unchanged through a real parser, and the member after them must still parse.
    const QStringList values = {
        "Без сахара",
        "quote \" inside",
        "back\\slash and \\\" escaped quote",
        "tab\tand bell\x07 and nul-free control \x1f",
        "{\"looks\":\"like json\"}",
        "",
    };
    for (const QString& v : values) {
        OrderedJson json;
        json.add("note", v).add("after", "x");
        const QJsonObject o = parsed(json.text());
        EXPECT_EQ(o.value("note").toString(), v) << v.toStdString();
        EXPECT_EQ(o.value("after").toString(), "x");
    }
}

TEST(UploadJson, MembersKeepTheirOrderWithoutBlanks)
{
    OrderedJson json;
    json.add("z", "1").add("a", "2").add("m", "3");
    // Members are written in insertion order, with no spaces.
    EXPECT_EQ(json.text(), R"({"z":"1","a":"2","m":"3"})");
}

TEST(UploadJson, ValuesOfBothEnginesGiveTheSameText)
{
    struct Case {
        QVariant value;
        ValueKind kind;
        QString text;
    };
    // Number drops trailing zeros whether the value is a double or decimal text, writes 0.1 + 0.2
    // as 0.3, writes null as empty and passes non-numeric text through. DateTime uses a space
    // separator with seconds and leaves unparsable text alone. Text is kept exactly, spaces
    // included.
    const QList<Case> cases = {
        {QVariant(), ValueKind::Number, ""},
        {150.0, ValueKind::Number, "150"},
        {"150.00", ValueKind::Number, "150"},  // MySQL decimals arrive as text
        {12.5, ValueKind::Number, "12.5"},
        {0.1 + 0.2, ValueKind::Number, "0.3"},
        {-3, ValueKind::Number, "-3"},
        {qint64(9000000000), ValueKind::Number, "9000000000"},
        {"abc", ValueKind::Number, "abc"},
        {QDateTime(QDate(2026, 12, 14), QTime(7, 5, 9)), ValueKind::DateTime, "2026-12-14 07:05:09"},
        {"2026-12-14T07:05:09.000", ValueKind::DateTime, "2026-12-14 07:05:09"},
        {"2026-12-14 07:05:09", ValueKind::DateTime, "2026-12-14 07:05:09"},
        {"not a date", ValueKind::DateTime, "not a date"},
        {"  x ", ValueKind::Text, "  x "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value_text(c.value, c.kind), c.text) << c.value.toString().toStdString();
}

TEST(UploadWire, ClosedOrderObjectHasItsMembersInOrder)
{
    const QJsonObject o = parsed(order_json(order_row(), true));
    const QStringList expected = {"id", "id_out", "parent_id", "creation_dt", "change_id", "employee_id", "client_id",
                                  "object_id", "payment_id", "service_percent", "service_sum", "discount_percent",
                                  "discount_sum", "dt_close", "guest_count", "printed", "closed", "total_sum",
                                  "sum_from_client", "idautomated_point", "wp_id", "emp_pay", "ofd_number",
                                  "cash_type", "discount_id"};
    // Member order as written (QJsonObject sorts its keys, so read the text).
    const QString text = order_json(order_row(), true);
    // Each name must be found at or after the previous one, which checks the member order straight
    // from the text.
    qsizetype at = 0;
    for (const QString& name : expected) {
        const qsizetype next = text.indexOf('"' + name + "\":", at);
        ASSERT_GE(next, at) << name.toStdString();
        at = next;
    }
    // A closed order has 25 members. The open form leaves out ofd_number and cash_type.
    EXPECT_EQ(o.size(), expected.size());
    EXPECT_EQ(o.value("change_id").toString(), "900");
    EXPECT_EQ(o.value("creation_dt").toString(), "2026-12-14 07:00:00");
    EXPECT_EQ(o.value("dt_close").toString(), "");
    EXPECT_EQ(o.value("total_sum").toString(), "317.5");
    EXPECT_EQ(o.value("ofd_number").toString(), "F-77");

    const QJsonObject open = parsed(order_json(order_row(), false));
    EXPECT_FALSE(open.contains("ofd_number"));
    EXPECT_FALSE(open.contains("cash_type"));
    EXPECT_EQ(open.size(), expected.size() - 2);
}

TEST(UploadWire, ParentIdIsZeroOrTheParentsIdWithItsCreationTime)
{
    UploadRow own = order_row();
    // Both a zero and a null parentid give "0".
    EXPECT_EQ(order_parent_id(own), "0");
    own.insert("parentid", QVariant());
    EXPECT_EQ(order_parent_id(own), "0");

    UploadRow split = order_row();
    split.insert("parentid", 14);
    split.insert(upload_keys::parent_creationdt, QDateTime(QDate(2026, 12, 14), QTime(6, 59, 1)));
    // Parent 14 is joined to its creation time in the wire datetime form, with nothing between
    // them.
    EXPECT_EQ(order_parent_id(split), "142026-12-14 06:59:01");
    EXPECT_EQ(parsed(order_json(split, true)).value("parent_id").toString(), "142026-12-14 06:59:01");
}

TEST(UploadWire, LineBreaksBecomeWhatTheBackOfficeShows)
{
    // CRLF, LF and CR each count as one line break.
    const QString text = "first\r\nsecond\nthird\rfourth";
    const QJsonObject line = parsed(order_line_json(line_row(text)));
    EXPECT_EQ(line.value("note").toString(), "first<br>second<br>third<br>fourth");
    // quantity 2.0 goes out as count "2", and salesum goes out as sale_sum.
    EXPECT_EQ(line.value("count").toString(), "2");
    EXPECT_EQ(line.value("sale_sum").toString(), "287.5");

    const QJsonObject shift = parsed(shift_json({{"id", 1}, {"note", text}, {"dtopen", "2026-12-14 06:00:00"}}));
    EXPECT_EQ(shift.value("note").toString(), "first<br>second<br>third<br>fourth");
    EXPECT_EQ(shift.value("dt_open").toString(), "2026-12-14 06:00:00");

    const QJsonObject log = parsed(log_json({{"id", 5}, {"front_descr", text}, {"userid", 4}, {"type", 1}}));
    // Log text joins its lines with " - ", while shift and line notes use <br>.
    EXPECT_EQ(log.value("descr").toString(), "first - second - third - fourth");
    EXPECT_EQ(log.value("id_employee").toString(), "4");

    const QJsonObject msg = parsed(manager_message_json({{"id", 2}, {"msg", "a\r\nb\nc"}, {"title_msg", "Скидка \"VIP\""}}));
    // Manager messages drop line breaks altogether and keep quotes as they are.
    EXPECT_EQ(msg.value("msg").toString(), "abc");
    EXPECT_EQ(msg.value("title_msg").toString(), "Скидка \"VIP\"");
}

TEST(UploadWire, ClosedOrderSendsPriceTypesOnlyWhenPaidBySeveralTypes)
{
    const QList<UploadRow> lines = {line_row("a"), line_row("b")};
    const QList<UploadRow> price_types = {
        {{"orderid", 15}, {"isgroup", 0}, {"pricetypeid", 1}, {"sum_client", 200.0}, {"sum", 200.0}},
        {{"orderid", 15}, {"isgroup", 1}, {"pricetypeid", 2}, {"sum_client", 117.5}, {"sum", 117.5}},
    };
    UploadRow order = order_row();
    order.insert("paymentid", 0);
    // paymentid 0 means several payment types, so the price types follow the items with their own
    // count. With paymentid 1 they are left out.
    const QStringList mixed = closed_order_fields(order, lines, price_types);
    EXPECT_EQ(names(mixed), QStringList({"type", "value", "item0", "item1", "item_count", "t_order_price_type0",
                                         "t_order_price_type1", "type_price_count"}));
    EXPECT_EQ(field(mixed, "type"), "d_order");
    EXPECT_EQ(field(mixed, "item_count"), "2");
    EXPECT_EQ(field(mixed, "type_price_count"), "2");
    EXPECT_EQ(field(mixed, "t_order_price_type1"),
              R"({"orderid":"15","isgroup":"1","pricetypeid":"2","sum_client":"117.5","sum":"117.5"})");

    order.insert("paymentid", 1);
    EXPECT_EQ(names(closed_order_fields(order, lines, price_types)),
              QStringList({"type", "value", "item0", "item1", "item_count"}));

    // An open order uses the same layout under type d_order_online and carries no price types.
    const QStringList open = open_order_fields(order, lines);
    EXPECT_EQ(field(open, "type"), "d_order_online");
    EXPECT_EQ(names(open), QStringList({"type", "value", "item0", "item1", "item_count"}));
}

TEST(UploadWire, BatchesNumberTheirRows)
{
    const QList<UploadRow> logs = {{{"id", 1}, {"front_descr", "a"}}, {{"id", 2}, {"front_descr", "b"}}};
    // In batches, item_count comes before the numbered rows; in orders, it follows the items.
    const QStringList fields = log_fields(logs);
    EXPECT_EQ(names(fields), QStringList({"type", "item_count", "logs0", "logs1"}));
    EXPECT_EQ(parsed(field(fields, "logs1")).value("descr").toString(), "b");

    const QStringList actions = strange_action_fields({{{"id", 9}, {"idout", 3}, {"change_link", 900}}});
    EXPECT_EQ(names(actions), QStringList({"type", "item_count", "actions0"}));
    const QJsonObject a = parsed(field(actions, "actions0"));
    // order_id takes the action's idout, 3, not its id 9, and change_id comes from change_link.
    EXPECT_EQ(a.value("order_id").toString(), "3");
    EXPECT_EQ(a.value("change_id").toString(), "900");
}

TEST(UploadWire, DocumentRepliesReadAsTheBackOfficeMeansThem)
{
    using V = DocumentReply::Verdict;
    struct Case {
        QString reply;
        QString refusal;
        V verdict;
        qint64 id;
    };
    // The expected refusal word depends on the document kind, so "error" counts as a refusal only
    // when it is the word expected. A number before ';' or a newline is the id, surrounding spaces
    // are trimmed, and empty or "empty" means not taken. Zero, negative numbers, trailing letters
    // and any other text are invalid.
    const QList<Case> cases = {
        {"4711", "err", V::accepted, 4711},
        {"4711;extra\nsecond line", "err", V::accepted, 4711},
        {" 12 \n", "", V::accepted, 12},
        {"", "err", V::not_taken, 0},
        {"empty", "err", V::not_taken, 0},
        {"empty\n5", "err", V::not_taken, 0},
        {"err", "err", V::refused, 0},
        {"err;bad order", "err", V::refused, 0},
        {"error", "error", V::refused, 0},
        {"error", "err", V::invalid, 0},  // an order is refused with "err" only
        {"timeout", "err", V::invalid, 0},
        {"no_internet", "", V::invalid, 0},
        {"Connection refused", "err", V::invalid, 0},
        {"0", "err", V::invalid, 0},
        {"-5", "err", V::invalid, 0},
        {"12abc", "err", V::invalid, 0},
    };
    for (const Case& c : cases) {
        const DocumentReply r = read_document_reply(c.reply, c.refusal);
        EXPECT_EQ(r.verdict, c.verdict) << c.reply.toStdString();
        EXPECT_EQ(r.id, c.id) << c.reply.toStdString();
        // Only an invalid reply carries an error text.
        EXPECT_EQ(r.error.isEmpty(), c.verdict != V::invalid) << c.reply.toStdString();
    }
}

TEST(UploadWire, BatchRepliesGiveIdsWhileTheyAreIds)
{
    struct Case {
        QString reply;
        qsizetype rows;
        QList<qint64> ids;
        bool error;
    };
    // Ids are read in order until the first field that is not an id, which sets an error. A
    // trailing ';' is ignored, ids beyond the row count are dropped, and an empty reply gives no
    // ids and no error.
    const QList<Case> cases = {
        {"5;6;7", 3, {5, 6, 7}, false},
        {"5;6;7;", 3, {5, 6, 7}, false},
        {"5;6", 3, {5, 6}, false},          // fewer ids: the rest stay pending
        {"5;6;7;8", 3, {5, 6, 7}, false},   // more ids than rows: the extra ones are ignored
        {"5;x;7", 3, {5}, true},
        {"timeout", 2, {}, true},
        {"", 2, {}, false},
        {"5;;7", 3, {5}, true},
    };
    for (const Case& c : cases) {
        const BatchReply r = read_batch_reply(c.reply, c.rows);
        EXPECT_EQ(r.ids, c.ids) << c.reply.toStdString();
        EXPECT_EQ(!r.error.isEmpty(), c.error) << c.reply.toStdString();
    }
}
