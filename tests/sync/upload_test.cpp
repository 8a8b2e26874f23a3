// The upload of shifts, orders, journals and manager messages to the development back office, on
// both database engines.
#include "upload_fixture.h"

#include "core/clock.h"
#include "data/workplace_config.h"
#include "sync/upload_rows.h"

#include "support/canned_server.h"

using namespace upload_test;
using db_test::log_lines_starting;

namespace {

// A stored document wraps what was posted under "document". Members are read as text because every
// value is sent as a string.
QJsonObject body(const QJsonObject& stored) { return stored.value("document").toObject(); }
QString member(const QJsonObject& o, const QString& name) { return o.value(name).toString(); }

}  // namespace

TEST_P(UploadTest, ShiftsAndOrdersArriveOnceAndCarryTheBackOfficeIds)
{
    // The time is fixed so that the dt_send option written by the run can be compared exactly.
    set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(12, 30, 5)));
    // The notes contain a CRLF, quotes and a backslash, to check that line breaks become <br>
    // while everything else survives the JSON.
    add_shift(1, 0, "Касса 1\r\nразмен \"500\" \\ сдача");
    add_order(10, 1, 1, 2, /*paymentid*/ 0, 0, 4, "без лука\nс \"соусом\" \\ острым");
    // Order 10 has paymentid 0, so these two price-type rows should appear as price_types in its
    // stored document.
    exec_ok("INSERT INTO t_order_price_type (isgroup,orderid,pricetypeid,sum,sum_client) VALUES (0,10,1,200,200),(1,10,2,130,130)");
    exec_ok("INSERT INTO d_ofd_numbers (order_id,ofd_number,cash_type) VALUES (10,'FD-1234','1')");
    add_order(11, 1, 1, 1, /*paymentid*/ 2);
    add_order(12, 1, 1, 0);                   // no lines: never sent
    add_order(13, 1, 1, 1, 1, 0, /*employee*/ 0);  // no employee yet: not sent
    add_order(14, 1, 0, 3);                   // open order

    upload();

    const QJsonObject shift = document("d_changes", 1);
    ASSERT_FALSE(shift.isEmpty());
    EXPECT_EQ(member(body(shift).value("value").toObject(), "note"), "Касса 1<br>размен \"500\" \\ сдача");
    // The shift's link column holds the id the back office assigned to it.
    EXPECT_EQ(idlink("d_changes", 1).toLongLong(), shift.value("id").toInteger());

    // Only orders 10 and 11 are stored as closed orders: 12 has no lines, 13 has no employee and
    // 14 is open.
    EXPECT_EQ(documents("d_order").size(), 2);
    const QJsonObject mixed = document("d_order", 10);
    ASSERT_FALSE(mixed.isEmpty());
    const QJsonObject header = body(mixed).value("value").toObject();
    // change_id carries the shift's back-office id, not its local id 1.
    EXPECT_EQ(member(header, "change_id"), QString::number(shift.value("id").toInteger()));
    EXPECT_EQ(member(header, "ofd_number"), "FD-1234");
    // The minutes come from 10 % 60 in add_order.
    EXPECT_EQ(member(header, "creation_dt"), "2026-12-14 09:10:00");
    EXPECT_EQ(member(header, "parent_id"), "0");
    const QJsonArray items = body(mixed).value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(member(items.at(0).toObject(), "note"), "без лука<br>с \"соусом\" \\ острым");
    // The second line of order 10 has id 10*100 + 2.
    EXPECT_EQ(member(items.at(1).toObject(), "id"), "1002");
    EXPECT_EQ(body(mixed).value("price_types").toArray().size(), 2);
    // Order 11 has paymentid 2, so it sends no price types. It has no d_ofd_numbers row, so its
    // ofd_number is empty.
    EXPECT_FALSE(body(document("d_order", 11)).contains("price_types"));
    EXPECT_EQ(member(body(document("d_order", 11)).value("value").toObject(), "ofd_number"), "");

    EXPECT_EQ(idlink("d_order", 10).toLongLong(), mixed.value("id").toInteger());
    EXPECT_EQ(idlink("d_order", 11).toLongLong(), document("d_order", 11).value("id").toInteger());
    for (qint64 pending : {12, 13}) {
        EXPECT_TRUE(idlink("d_order", pending).isNull()) << pending;
        EXPECT_TRUE(document("d_order", pending).isEmpty()) << pending;
    }

    // The open order is sent as d_order_online. Its id goes into idlink_online, idlink stays null
    // and ofd_number is left out.
    const QJsonObject open = document("d_order_online", 14);
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(body(open).value("items").toArray().size(), 3);
    EXPECT_FALSE(body(open).value("value").toObject().contains("ofd_number"));
    EXPECT_EQ(idlink("d_order", 14, "idlink_online").toLongLong(), open.value("id").toInteger());
    EXPECT_TRUE(idlink("d_order", 14).isNull());

    // dt_send records the fixed time of a run that sent documents, written day first.
    EXPECT_EQ(get_option("dt_send", "", db()), "14.12.2026 12:30:05");
    // Exactly one log line holds the reply to order 10.
    EXPECT_EQ(log_lines_starting("Ответ от отправки Чека № 10:10 ").size(), 1);

    // Nothing acknowledged is sent again.
    const int before = posts();
    upload();
    EXPECT_EQ(posts(), before);
}

TEST_P(UploadTest, ChangedOrdersAreSentAgainAndKeepTheirIds)
{
    // The shift is already linked to back-office id 900, so its orders can be sent without
    // uploading it first.
    add_shift(1, 0, {}, 900);
    add_order(80, 1, 1, 1);
    add_order(81, 1, 0, 1);
    upload();
    const qint64 closed_id = idlink("d_order", 80).toLongLong();
    const qint64 open_id = idlink("d_order", 81, "idlink_online").toLongLong();
    ASSERT_GT(closed_id, 0);
    ASSERT_GT(open_id, 0);

    // The closed order is reopened, the open one gets a second line; both are marked unsent.
    exec_ok("UPDATE d_order SET idlink=NULL WHERE id=80");
    exec_ok("INSERT INTO t_order (id,dt,orderid,itemid,price,sum,quantity) VALUES (8102,'2026-12-14 09:30:00',81,40,99,99,1)");
    exec_ok("UPDATE d_order SET idlink_online=NULL WHERE id=81");
    upload();

    EXPECT_EQ(idlink("d_order", 80).toLongLong(), closed_id);
    EXPECT_EQ(idlink("d_order", 81, "idlink_online").toLongLong(), open_id);
    // The resent closed order is still stored once. The open order's stored copy counts two
    // arrivals and now holds both lines.
    EXPECT_EQ(documents("d_order").size(), 1);
    const QJsonObject open = document("d_order_online", 81);
    EXPECT_EQ(open.value("received").toInt(), 2);
    EXPECT_EQ(body(open).value("items").toArray().size(), 2);
}

TEST_P(UploadTest, SplitOrderCarriesItsParentsIdAndCreationTime)
{
    add_shift(1, 0, {}, 900);
    add_order(20, 1, 1, 1);
    add_order(21, 1, 1, 1, 1, /*parentid*/ 20);
    upload();
    EXPECT_EQ(member(body(document("d_order", 20)).value("value").toObject(), "parent_id"), "0");
    // A split order's parent_id is the parent's id 20 followed directly by the parent's creation
    // time, whose minutes add_order takes from 20 % 60.
    EXPECT_EQ(member(body(document("d_order", 21)).value("value").toObject(), "parent_id"), "202026-12-14 09:20:00");
}

TEST_P(UploadTest, SelectionsTakeOnlyWhatIsDue)
{
    // Shift 1 is closed and linked to 900, while shift 2 has no link.
    add_shift(1, 1, {}, 900);
    add_shift(2, 0);  // not yet known to the back office
    for (int i = 1; i <= 105; ++i)
        exec_ok("INSERT INTO z_strange_actions (id,descr,orderid,itemid,dt,order_value,action,change_id,empid) "
                "VALUES (?,'x',0,0,'2026-12-14 10:00:00',0,2,?,4)",
                {i, i <= 103 ? 1 : 2});
    // Actions 1 to 103 belong to the linked shift and 104 to 105 to the unlinked one. A limit of
    // 100 caps the batch, and a limit of 1000 returns only the 103 on the linked shift.
    const RowsRead actions = pending_strange_actions(db(), 100);
    ASSERT_EQ(actions.error, QString());
    ASSERT_EQ(actions.rows.size(), 100);
    // change_link carries the shift's back-office id.
    EXPECT_EQ(actions.rows.first().value("change_link").toLongLong(), 900);
    EXPECT_EQ(pending_strange_actions(db(), 1000).rows.size(), 103);

    add_order(30, 1, 1, 1);
    add_order(31, 1, 0, 1);
    add_order(32, 1, 2, 1);  // any state but paid counts as open
    exec_ok("UPDATE d_order SET idlink=5 WHERE id=30");
    // The only closed order, 30, already has a link, so no closed order is due.
    EXPECT_TRUE(pending_orders(db(), true, 0, 100).rows.isEmpty());
    const RowsRead open = pending_orders(db(), false, 0, 100);
    ASSERT_EQ(open.rows.size(), 2);
    // Open orders come back in id order, 31 then 32, and a third argument of 31 leaves a single
    // row.
    EXPECT_EQ(open.rows.at(1).value("id").toLongLong(), 32);
    EXPECT_EQ(pending_orders(db(), false, 31, 100).rows.size(), 1);

    // Open orders send only the lines not yet acknowledged one by one.
    exec_ok("UPDATE t_order SET idlink=77 WHERE orderid=31");
    // Rows are keyed by order id. With true, order 31 is absent; with false, its one line is
    // returned even though the line carries a link.
    EXPECT_FALSE(order_lines(db(), {31}, true).rows.contains(31));
    EXPECT_EQ(order_lines(db(), {31}, false).rows.value(31).size(), 1);
}

TEST_P(UploadTest, StrangeActionsAndLogsDrainInBatchesOfAHundred)
{
    add_shift(1, 0, {}, 900);
    add_order(40, 1, 0, 1);
    // 150 actions with quoted descriptions make more than one batch of 100.
    for (int i = 1; i <= 150; ++i)
        exec_ok("INSERT INTO z_strange_actions (id,descr,orderid,itemid,dt,order_value,action,change_id,empid) "
                "VALUES (?,?,40,31,'2026-12-14 10:00:00',150,2,1,4)",
                {i, QStringLiteral("Отказ \"%1\"").arg(i)});
    QSqlDatabase logs = TDM_BASE::instance().dbLogs();
    const QString long_text(300, QChar('x'));
    struct LogRow {
        int type;
        QString text;
        bool sent;
    };
    QList<LogRow> rows;
    // The 120 rows of type 1 are expected to be sent. Types 3, 5, 15 and 16, and the type 2 row
    // with 300-character text, are expected never to get a link.
    for (int i = 0; i < 120; ++i)
        rows.append({1, QStringLiteral("Строка %1\r\nвторая").arg(i), true});
    for (int type : {3, 5, 15, 16})
        rows.append({type, "не отправляется", false});
    rows.append({2, long_text, false});
    for (qsizetype i = 0; i < rows.size(); ++i)
        ASSERT_EQ(db_test::exec(logs, "INSERT INTO z_logs (id,dt,userid,type,front_descr) VALUES (?,'2026-12-14 10:00:00',4,?,?)",
                                {i + 1, rows.at(i).type, rows.at(i).text}),
                  QString());

    // The first run sends one batch of 100 of each kind. The second run sends the remaining 50
    // actions and 20 logs.
    upload();
    EXPECT_EQ(documents("z_strange_actions").size(), 100);
    EXPECT_EQ(documents("z_logs").size(), 100);
    upload();
    ASSERT_EQ(documents("z_strange_actions").size(), 150);
    EXPECT_EQ(documents("z_logs").size(), 120);

    const QJsonObject action = body(document("z_strange_actions", 7));
    EXPECT_EQ(member(action, "descr"), "Отказ \"7\"");
    EXPECT_EQ(member(action, "order_id"), "40");
    EXPECT_EQ(member(action, "change_id"), "900");
    EXPECT_EQ(value("SELECT COUNT(*) FROM z_strange_actions WHERE idlink IS NULL").toInt(), 0);
    EXPECT_EQ(idlink("z_strange_actions", 7).toLongLong(), document("z_strange_actions", 7).value("id").toInteger());

    // Log row 3 holds text index 2, and its CRLF becomes a dash with a space on each side.
    EXPECT_EQ(member(body(document("z_logs", 3)), "descr"), "Строка 2 - вторая");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant link = db_test::scalar(logs, "SELECT idlink FROM z_logs WHERE id=?", {i + 1});
        // Each row must have a link exactly when it was marked as sendable.
        EXPECT_EQ(!link.isNull(), rows.at(i).sent) << i + 1;
    }
}

TEST_P(UploadTest, ManagerMessagesAreWrittenAsJson)
{
    // The message contains a CRLF and ends in a backslash. Its line breaks are removed entirely
    // rather than replaced.
    exec_ok("INSERT INTO z_manage_msg (id,workplace_id,change_id,title_msg,msg,dt) VALUES (1,?,3,?,?,'2026-12-14 11:00:00')",
            {wpid, "Скидка \"VIP\"", "Заказ 5\r\nскидка 10%\\"});
    upload();
    const QJsonObject stored = document("z_manage_msg", 1);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(member(body(stored), "title_msg"), "Скидка \"VIP\"");
    EXPECT_EQ(member(body(stored), "msg"), "Заказ 5скидка 10%\\");
    EXPECT_EQ(member(body(stored), "dt"), "2026-12-14 11:00:00");
    EXPECT_EQ(idlink("z_manage_msg", 1).toLongLong(), stored.value("id").toInteger());
}

TEST_P(UploadTest, UnreachableBackOfficeEndsTheRunAtTheFourthFailedCheck)
{
    // A marker value of dt_send shows whether a run got as far as sending.
    set_option("dt_send", "старое", db());
    add_shift(1, 0);
    add_order(50, 1, 1, 1);
    // Only the connectivity check fails, while the document path stays healthy.
    ASSERT_TRUE(sim.set_error_status(503, "/front/php_local/inet_status.php"));
    upload();
    // Four numbered check attempts are logged, then the run ends without posting a single
    // document.
    EXPECT_EQ(log_lines_starting("Попытка отправки ").size(), 4);
    EXPECT_EQ(log_lines_starting("Попытка отправки 4").size(), 1);
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(get_option("dt_send", "", db()), "старое");

    ASSERT_TRUE(sim.clear_faults());
    // Once the check succeeds, the next run sends the shift and the order.
    upload();
    EXPECT_FALSE(idlink("d_changes", 1).isNull());
    EXPECT_FALSE(idlink("d_order", 50).isNull());
    EXPECT_NE(get_option("dt_send", "", db()), "старое");
}

TEST_P(UploadTest, RefusalsAndShortAnswersLeaveDocumentsPending)
{
    // A server with a fixed reply for each path. point_at sends the client to it, so each reply
    // can be tried in turn.
    CannedServer canned;
    point_at(canned.base_url());
    set_option("dt_send", "старое", db());
    add_shift(1, 0, {}, 900);
    add_order(60, 1, 1, 1);
    exec_ok("INSERT INTO z_manage_msg (id,workplace_id,change_id,title_msg,msg,dt) VALUES (1,1,1,'t','m','2026-12-14 11:00:00')");
    for (int i = 1; i <= 3; ++i)
        exec_ok("INSERT INTO z_strange_actions (id,descr,orderid,itemid,dt,order_value,action,change_id,empid) "
                "VALUES (?,'x',60,0,'2026-12-14 10:00:00',0,2,1,4)",
                {i});

    struct Case {
        QByteArray reply;
        bool order_sent;
        int actions_sent;
        bool message_sent;
    };
    // Every reply but the last is not an id, so no row gets a link and dt_send keeps its marker.
    // The reply 5;6 is read as a document id for the order and as two batch ids for the actions.
    const QList<Case> cases = {
        {"err", false, 0, false},
        {"empty", false, 0, false},
        {"error", false, 0, false},
        {"timeout", false, 0, false},
        {"", false, 0, false},
        {"<html>Internal error</html>", false, 0, false},
        {"5;6", true, 2, true},  // two ids for three actions: the third waits
    };
    // The cases run in sequence on the same rows, so the last one is the first that can send
    // anything.
    for (const Case& c : cases) {
        canned.answer(doc_path, c.reply);
        upload();
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(!idlink("d_order", 60).isNull(), c.order_sent);
        EXPECT_EQ(value("SELECT COUNT(*) FROM z_strange_actions WHERE idlink IS NOT NULL").toInt(), c.actions_sent);
        EXPECT_EQ(!idlink("z_manage_msg", 1).isNull(), c.message_sent);
        EXPECT_EQ(get_option("dt_send", "", db()) == "старое", !c.order_sent);
    }
    // The order takes the leading number of 5;6, just as read_document_reply reads an id that
    // comes before ';'.
    EXPECT_EQ(idlink("d_order", 60).toLongLong(), 5);
    EXPECT_TRUE(idlink("z_strange_actions", 3).isNull());
}

TEST_P(UploadTest, UploadedOrdersOfPastShiftsAreCleanedUp)
{
    // The point's flag is one of two switches for deleting orders; workplace_config holds the
    // other.
    exec_ok("INSERT INTO s_automated_point (id,name,delete_orders) VALUES (?,'Кафе',1)", {app_state.idap});
    add_shift(1, 1, {}, 901);   // past, closed
    add_shift(2, 0, {}, 902);   // past, still open
    add_shift(3, 1, {}, 903);   // the latest
    add_order(70, 1, 1, 2, 0);  // uploaded, past closed shift: goes
    exec_ok("INSERT INTO t_order_price_type (isgroup,orderid,pricetypeid,sum,sum_client) VALUES (0,70,1,1,1)");
    add_order(71, 1, 1, 1);     // not uploaded: stays
    add_order(72, 2, 1, 1);     // open shift: stays
    add_order(73, 3, 1, 1);     // latest shift: stays
    exec_ok("UPDATE d_order SET idlink=id+1000 WHERE id IN (70,72,73)");

    struct Case {
        int config;
        int point;
        bool deleted;
    };
    // Deletion needs both the workplace setting and the point's flag, so only the third case
    // removes order 70.
    for (const Case& c : {Case{0, 1, false}, Case{1, 0, false}, Case{1, 1, true}}) {
        workplace_config.delete_orders = c.config;
        exec_ok("UPDATE s_automated_point SET delete_orders=?", {c.point});
        TDM_SYNC::instance().delete_orders(connections());
        // The value read for a deleted row is invalid, while a kept row reads as its link.
        EXPECT_EQ(idlink("d_order", 70).isValid(), !c.deleted) << c.config << c.point;
    }
    // Order 70's lines and price types go with it. Orders 71, 72 and 73 remain with one line each.
    EXPECT_EQ(value("SELECT COUNT(*) FROM t_order WHERE orderid=70").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM t_order_price_type WHERE orderid=70").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM d_order").toInt(), 3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM t_order").toInt(), 3);
}

TEST_P(UploadTest, BackOfficeStoresARepeatedDocumentOnceUnderItsFirstId)
{
    // A hand-built closed-order post that goes straight through the HTTP client, bypassing the
    // upload code.
    const QStringList order = {
        "type=d_order",
        R"(value={"id":"5","creation_dt":"2026-12-14 09:00:00","total_sum":"10"})",
        R"(item0={"id":"501"})",
        "item_count=1",
    };
    TDM_HTTP& http = TDM_HTTP::instance();
    const QString first = http.postQuery(doc_path, order);
    bool ok = false;
    first.toLongLong(&ok);
    ASSERT_TRUE(ok) << first.toStdString();
    // The same body posted again gets the first id back and counts as a second arrival.
    EXPECT_EQ(http.postQuery(doc_path, order), first);
    QStringList later = order;
    later[1] = R"(value={"id":"5","creation_dt":"2026-12-15 09:00:00"})";  // another order with the same local id
    // The same local id with different content makes a new document.
    EXPECT_NE(http.postQuery(doc_path, later), first);
    const QJsonArray stored = documents("d_order");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0).toObject().value("received").toInt(), 2);

    // Value JSON that does not parse, or fewer items than item_count, is refused with err. An
    // empty manager-message list is refused with error.
    EXPECT_EQ(http.postQuery(doc_path, {"type=d_order", "value={broken", "item_count=0"}), "err");
    EXPECT_EQ(http.postQuery(doc_path, {"type=d_order", R"(value={"id":"6"})", "item_count=2", R"(item0={})"}), "err");
    EXPECT_EQ(http.postQuery(doc_path, {"type=z_manage_msg", "managerMsg=[]"}), "error");
    // The two logs get the next two ids; first + 1 already went to the second order.
    EXPECT_EQ(http.postQuery(doc_path, {"type=z_logs", "item_count=2", R"(logs0={"id":"1","dt":"x"})",
                                        R"(logs1={"id":"2","dt":"x"})"}),
              QString("%1;%2").arg(first.toLongLong() + 2).arg(first.toLongLong() + 3));
    forget_session();
    // Without a session the back office answers empty.
    EXPECT_EQ(http.postQuery(doc_path, order), "empty");  // no session, no workplace
}

// Every test in the suite runs once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, UploadTest, ::testing::Values("sqlite", "mysql"), EngineName());
