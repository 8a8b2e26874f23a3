// Saving, changing, paying and checking orders through the order store on SQLite and MariaDB.
#include "order_store_fixture.h"

#include "core/program_log.h"
#include "data/sql.h"
#include "sales/barcode.h"
#include "data/workplace_config.h"
#include "schema/local_schema.h"

#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <QSqlQuery>

namespace {

// Journal lines written to the logs database, oldest first.
QStringList journal(int type)
{
    QStringList out;
    // Reads from the logs connection of TDM_BASE, not from the fixture's db(). In the tests below,
    // type 1 holds order creation and line saves and type 7 holds payments.
    QSqlQuery q(TDM_BASE::instance().dbLogs());
    q.prepare(QStringLiteral("SELECT front_descr FROM z_logs WHERE type=? ORDER BY id"));
    q.addBindValue(type);
    // The result of exec is not checked, so a failed query simply gives an empty list.
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Records each prepayment print request and returns answer as its result, so the tests can count
// how often printing happened.
class RecordingDocuments : public OrderDocuments {
public:
    QStringList calls;
    QString answer;
    QString printPrepay(int order_id, const QSqlDatabase&) override
    {
        calls << QStringLiteral("prepay %1").arg(order_id);
        return answer;
    }
};

}  // namespace

TEST_P(OrderStoreTest, SaveWritesHeaderLinesAndComboComponentsTogether)
{
    order_header_struct h = new_header();
    // Quotes, a semicolon, an apostrophe, a backslash and a percent sign in the note must all come
    // back exactly as written.
    h.note = QStringLiteral("Стол \"у окна\"; it's O'Brien \\ 100%");
    h.service_percent = 10;
    order_table_struct combo = line(30, 1, 0, QStringLiteral("Бизнес-ланч"));
    combo.complex = 1;
    combo.complex_array = {component(31, 1, 120), component(32, 2, 40.5)};
    // The combo's price is set to 201, the sum of its components: 1 x 120 + 2 x 40.5 = 120 + 81.
    combo.price = 201;
    order_table_type lines{line(10, 2, 150), line(11, 0.5, 99.9, QStringLiteral("Сыр")), combo};
    lines[1].note = QStringLiteral("нарезать \"тонко\"");
    const int id = save(h, lines);
    // The collected prompts are printed on failure, so the reason for a refused save appears in
    // the test output.
    ASSERT_GT(id, 0) << prompts_.messages().join('\n').toStdString();

    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT idout,changeid,employeeid,clientid,guestcount,servicepercent,totalsum,"
                                      "servicesum,note,barcode,printed,closed,creationdt,idautomated_point,wpid,"
                                      "idlink_online FROM d_order")));
    ASSERT_TRUE(q.next());
    // The first order of the shift gets number 1.
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toLongLong(), shift_id_);
    EXPECT_EQ(q.value(2).toInt(), cashier_id);
    EXPECT_EQ(q.value(3).toInt(), client_id);
    EXPECT_EQ(q.value(4).toInt(), 2);
    EXPECT_EQ(q.value(5).toInt(), 10);
    // The stored totals are compared with the header as save recalculated it, not with fixed
    // numbers.
    EXPECT_NEAR(q.value(6).toDouble(), h.total_sum, 1e-9);
    EXPECT_NEAR(q.value(7).toDouble(), h.service_sum, 1e-9);
    EXPECT_EQ(q.value(8).toString(), h.note) << "the note is stored exactly as typed";
    EXPECT_TRUE(q.value(9).isNull()) << "only salon and tariff orders get a barcode";
    EXPECT_EQ(q.value(10).toInt(), 0);
    EXPECT_EQ(q.value(11).toInt(), 0);
    EXPECT_EQ(sql_datetime(q.value(12).toDateTime()), QStringLiteral("2026-12-14 10:15:30"));
    EXPECT_EQ(q.value(13).toInt(), point_id);
    EXPECT_EQ(q.value(14).toInt(), 3);
    EXPECT_TRUE(q.value(15).isNull());
    EXPECT_FALSE(q.next());

    ASSERT_TRUE(q.exec(QStringLiteral("SELECT id,orderid,parentid,itemid,quantity,price,salesum,complex,note,printerid "
                                      "FROM t_order ORDER BY id")));
    QList<QList<QVariant>> rows;
    while (q.next())
        rows << QList<QVariant>{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6),
                                q.value(7), q.value(8), q.value(9)};
    // Three lines and two components make five rows. The components are written after all the
    // lines, so rows 3 and 4 follow the combo in row 2.
    ASSERT_EQ(rows.size(), 5);
    // The combo's own row id is the parentid its components must carry.
    const int combo_row = rows[2][0].toInt();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i][1].toInt(), id);
    EXPECT_EQ(rows[0][3].toInt(), 10);
    // 0.5 is exact in binary, so plain equality works here; 99.9 is not exact and needs
    // EXPECT_DOUBLE_EQ.
    EXPECT_EQ(rows[1][4].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(rows[1][5].toDouble(), 99.9);
    EXPECT_EQ(rows[1][8].toString(), lines[1].note);
    EXPECT_EQ(rows[2][7].toInt(), 1) << "the combo line";
    EXPECT_EQ(rows[2][2].toInt(), 0);
    for (int i : {3, 4}) {
        EXPECT_EQ(rows[i][2].toInt(), combo_row) << "components hang under their combo line";
        EXPECT_EQ(rows[i][7].toInt(), 0);
        EXPECT_EQ(rows[i][9].toInt(), 4);
    }
    EXPECT_EQ(rows[4][3].toInt(), 32);
    EXPECT_DOUBLE_EQ(rows[4][5].toDouble(), 40.5);
    EXPECT_EQ(store().check_sum(id), QString());

    const QStringList created = journal(1);
    ASSERT_EQ(created.size(), 2);
    // The journal shows the client's name without its double quotes, while the stored note above
    // keeps its quotes.
    EXPECT_TRUE(created[0].startsWith(QStringLiteral("Создание счета №1\r\nКлиент: Гость VIP\r\nСкидка: 0%:0\r\nОбслуживание: 10%:")))
        << created[0].toStdString();
    EXPECT_TRUE(created[1].startsWith(QStringLiteral("Сохранение табличной части счета №1\r\nСодержимое - \r\nЧай X 2\r\nСыр X 0.5\r\n")))
        << created[1].toStdString();
    // A successful save shows the cashier no message.
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(OrderStoreTest, EverySaveWritesItsOwnValuesAlsoAfterTheConnectionWasOpenedAgain)
{
    // Statements are kept from one save to the next and only changed values bound again: no value
    // of one order may leak into the next, and a reopened connection must not break saving.
    order_header_struct first = new_header();
    first.note = QStringLiteral("первый");
    order_table_type first_lines{line(10, 2, 150), line(11, 1, 99.9, QStringLiteral("Сыр"))};
    first_lines[0].note = QStringLiteral("без льда");
    first_lines[0].measure_id = 2;
    const int first_id = save(first, first_lines);
    ASSERT_GT(first_id, 0) << prompts_.messages().join('\n').toStdString();

    // The first pass saves on the same connection; the second pass saves after connectToDB has
    // opened it again.
    for (const bool reopen : {false, true}) {
        if (reopen) {
            TDM_BASE& base = TDM_BASE::instance();
            const ConnectionDefinition d = base.definition();
            // MariaDB needs the stored connection definition to reconnect, while SQLite needs only
            // the engine.
            ASSERT_TRUE(mysql() ? base.connectToDB(engine(), d.user, QString::number(d.port), d.server, d.database, d.password)
                                : base.connectToDB(engine()));
        }
        order_header_struct next = new_header();
        order_table_type next_lines{line(12, 3, 10)};
        const int id = save(next, next_lines);
        ASSERT_GT(id, 0) << prompts_.messages().join('\n').toStdString();
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT d.idout,d.note,t.itemid,t.quantity,t.price,t.note,t.measure_id "
                                          "FROM d_order AS d JOIN t_order AS t ON t.orderid=d.id WHERE d.id=%1").arg(id)));
        ASSERT_TRUE(q.next());
        // The first order took number 1, so the two later orders in the same shift get 2 and 3.
        EXPECT_EQ(q.value(0).toInt(), reopen ? 3 : 2);
        EXPECT_EQ(q.value(1).toString(), QString());
        EXPECT_EQ(q.value(2).toInt(), 12);
        EXPECT_EQ(q.value(3).toDouble(), 3);
        EXPECT_EQ(q.value(4).toDouble(), 10);
        EXPECT_EQ(q.value(5).toString(), QString()) << "the last order's note stays with it";
        // The first order's line had measure_id 2; the new line sets none, so it must read 0.
        EXPECT_EQ(q.value(6).toInt(), 0);
        EXPECT_FALSE(q.next());
        EXPECT_EQ(store().check_sum(id), QString());
    }
    // The first order keeps its own note after both later saves.
    EXPECT_EQ(scalar("SELECT note FROM t_order WHERE orderid=? AND itemid=10", {first_id}).toString(), QStringLiteral("без льда"));
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();
}

TEST_P(OrderStoreTest, NumbersRestartEveryShiftAndCountDeferredOrdersApart)
{
    // get_id_out returns, as a string, the number the next order in that table would get.
    EXPECT_EQ(store().get_id_out(QStringLiteral("d_order")), QStringLiteral("1"));
    const int first = save_simple();
    const int second = save_simple();
    order_header_struct deferred = new_header();
    order_table_type lines{line(10, 1, 50)};
    // Deferred orders have their own tables and their own numbering.
    const int temp = save(deferred, lines, OrderTables::deferred);
    ASSERT_GT(temp, 0);
    EXPECT_EQ(store().get_id_out_by_id(first, QStringLiteral("d_order")), QStringLiteral("1"));
    EXPECT_EQ(store().get_id_out_by_id(second, QStringLiteral("d_order")), QStringLiteral("2"));
    EXPECT_EQ(store().get_id_out_by_id(temp, QStringLiteral("d_order_temp")), QStringLiteral("1"));
    EXPECT_EQ(scalar("SELECT count(*) FROM t_order_temp WHERE orderid=?", {temp}).toInt(), 1);
    EXPECT_EQ(store().get_id_out(QStringLiteral("d_order")), QStringLiteral("3"));
    // Two saved orders make the next saved number 3, and one deferred order makes the next
    // deferred number 2.
    EXPECT_EQ(store().get_id_out(QStringLiteral("d_order_temp")), QStringLiteral("2"));

    // Closing every shift and opening a new one restarts the numbering at 1.
    ASSERT_EQ(exec("UPDATE d_changes SET closed=1"), "");
    open_shift();
    const int next_shift = save_simple();
    EXPECT_EQ(store().get_id_out_by_id(next_shift, QStringLiteral("d_order")), QStringLiteral("1"));

    // Only the two order tables are numbered.
    EXPECT_EQ(store().get_id_out(QStringLiteral("t_order")), QString());
    // Tables other than the order headers, and ids that do not exist, give "0" here; for such
    // tables get_id_out gives an empty string.
    EXPECT_EQ(store().get_id_out_by_id(first, QStringLiteral("s_clients")), QStringLiteral("0"));
    EXPECT_EQ(store().get_id_out_by_id(999, QStringLiteral("d_order")), QStringLiteral("0"));
}

TEST_P(OrderStoreTest, RefusalAddsANegativeLineLinkedToTheRefusedRow)
{
    order_header_struct h = new_header();
    order_table_type lines{line(10, 5, 100), line(11, 1, 60)};
    const int id = save(h, lines);
    ASSERT_GT(id, 0);
    // Marks the order as uploaded, so the test can check that the update clears the mark.
    ASSERT_EQ(exec("UPDATE d_order SET idlink_online=77 WHERE id=?", {id}), "");
    const int refused_row = scalar("SELECT id FROM t_order WHERE orderid=? and itemid=10", {id}).toInt();

    // The sales window: the refusal line of -2 and the order with the line lowered to 3.
    order_table_struct refusal = line(10, -2, 100);
    refusal.pos_id = refused_row;
    // A negative coocked links the refusal to the row it refuses, and pos_id names the same row.
    refusal.coocked = -refused_row;
    // The copied header is used only to let recalc_order fill in the refusal line's own sums; the
    // update writes h.
    order_header_struct refusal_header = h;
    order_table_type refusal_lines{refusal};
    recalc_order(refusal_header, refusal_lines);
    // h is recalculated from the lines as the window shows them: 3 x 100 + 1 x 60 = 360, the total
    // the header must end with.
    order_table_type in_window{line(10, 3, 100), line(11, 1, 60)};
    recalc_order(h, in_window);
    ASSERT_TRUE(begin_transaction());
    // Only the refusal is passed as a new line, so the stored lines stay as they are and the
    // refusal is added to them.
    ASSERT_EQ(store().update_to_base(h, refusal_lines, OrderTables::saved, 1).id, id);
    ASSERT_EQ(store().check_sum(id), QString());
    ASSERT_TRUE(commit_transaction());

    EXPECT_EQ(scalar("SELECT quantity FROM t_order WHERE id=?", {refused_row}).toDouble(), 5) << "saved lines stay";
    EXPECT_EQ(scalar("SELECT coocked FROM t_order WHERE id=?", {refused_row}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT quantity FROM t_order WHERE coocked=?", {-refused_row}).toDouble(), -2);
    // -2 x 100 gives the refusal a sale sum of -200, so the lines add up to 500 + 60 - 200 = 360,
    // the same as the header.
    EXPECT_EQ(scalar("SELECT salesum FROM t_order WHERE coocked=?", {-refused_row}).toDouble(), -200);
    EXPECT_EQ(scalar("SELECT count(*) FROM t_order WHERE orderid=?", {id}).toInt(), 3);
    EXPECT_EQ(scalar("SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), 360);
    EXPECT_TRUE(scalar("SELECT idlink_online FROM d_order WHERE id=?", {id}).isNull()) << "sent again";
    EXPECT_TRUE(journal(1).last().startsWith(QStringLiteral("Сохранение табличной части счета №1\r\nСодержимое - \r\nЧай X -2")));
}

TEST_P(OrderStoreTest, DeferredRefusalMarksItsOwnTable)
{
    // A saved order and a deferred one whose row ids coincide: the deferred refusal must not
    // touch the saved order's line.
    const int saved = save_simple();
    order_header_struct h = new_header();
    order_table_type lines{line(10, 4, 25)};
    const int temp = save(h, lines, OrderTables::deferred);
    ASSERT_GT(temp, 0);
    // Both orders are the first in their tables, so this row id is also the id of the saved
    // order's line. A refusal written to the wrong table would therefore mark t_order.
    const int temp_row = scalar("SELECT id FROM t_order_temp WHERE orderid=?", {temp}).toInt();
    order_table_struct refusal = line(10, -1, 25);
    refusal.coocked = -temp_row;
    order_table_type refusal_lines{refusal};
    recalc_order(h, refusal_lines);
    // The deferred order's 4 x 25 = 100, less the refused 25, gives 75. The total is set by hand
    // because recalc_order saw only the refusal line.
    h.total_sum = 75;
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(store().update_to_base(h, refusal_lines, OrderTables::deferred, 1).id, temp);
    ASSERT_TRUE(commit_transaction());
    EXPECT_EQ(scalar("SELECT count(*) FROM t_order_temp WHERE coocked=?", {-temp_row}).toInt(), 1);
    // No row of the saved order may be touched.
    EXPECT_EQ(scalar("SELECT count(*) FROM t_order WHERE coocked<>0").toInt(), 0);
    EXPECT_EQ(scalar("SELECT totalsum FROM d_order_temp WHERE id=?", {temp}).toDouble(), 75);
    EXPECT_EQ(scalar("SELECT totalsum FROM d_order WHERE id=?", {saved}).toDouble(), 300);

    // The deferred order is checked against its own lines, not the saved order of the same id.
    ASSERT_EQ(saved, temp);
    EXPECT_EQ(store().check_sum(temp, OrderTables::deferred), QString());
    // Raising only the deferred header to 300 makes its check fail, 75 against 300, while the
    // saved order, also at 300, still agrees with its own lines.
    ASSERT_EQ(exec("UPDATE d_order_temp SET totalsum=300 WHERE id=?", {temp}), "");
    EXPECT_EQ(store().check_sum(saved), QString());
    EXPECT_EQ(store().check_sum(temp, OrderTables::deferred),
              QStringLiteral("Сумма табличной части (75) и шапки (300) счета № 1 не совпадает!"));
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window tells the cashier";
}

TEST_P(OrderStoreTest, UpdateRecalculatesStoredLinesForTheNewDiscount)
{
    order_header_struct h = new_header();
    order_table_struct combo = line(30, 2, 100, QStringLiteral("Сет"));
    combo.complex = 1;
    combo.complex_array = {component(31, 1, 60), component(32, 1, 40)};
    // The lines are 2 x 150 = 300 and the set 2 x 100 = 200.
    order_table_type lines{line(10, 2, 150), combo};
    const int id = save(h, lines);
    ASSERT_GT(id, 0);

    h.discount_percent = 10;
    h.service_percent = 5;
    h.guest_count = 4;
    recalc_order(h, lines);
    ASSERT_TRUE(begin_transaction());
    // With no new lines, only the stored lines are recalculated with the header's new percentages.
    ASSERT_EQ(store().update_to_base(h, {}, OrderTables::saved, 0).id, id);
    ASSERT_EQ(store().check_sum(id), QString());
    ASSERT_TRUE(commit_transaction());
    EXPECT_EQ(scalar("SELECT discountsum FROM t_order WHERE orderid=? and itemid=10", {id}).toDouble(), 30);
    EXPECT_EQ(scalar("SELECT servicesum FROM t_order WHERE orderid=? and itemid=10", {id}).toDouble(), 15);
    EXPECT_EQ(scalar("SELECT salesum FROM t_order WHERE orderid=? and itemid=30", {id}).toDouble(), 190);
    // Components take the line's percentages.
    EXPECT_EQ(scalar("SELECT discountsum FROM t_order WHERE orderid=? and itemid=31", {id}).toDouble(), 6);
    // Quantities stay as they were saved.
    EXPECT_EQ(scalar("SELECT quantity FROM t_order WHERE orderid=? and itemid=10", {id}).toDouble(), 2);
    EXPECT_EQ(scalar("SELECT guestcount FROM d_order WHERE id=?", {id}).toInt(), 4);
    EXPECT_EQ(scalar("SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), 475);
    // The change journal gives the total discount, 30 + 20 = 50.
    EXPECT_TRUE(journal(1).last().startsWith(QStringLiteral("Изменение счета №1\r\nКлиент: Гость VIP\r\nCкидка 10%:50\r\n")))
        << journal(1).last().toStdString();
}

// Saving puts the order on its table of the hall map; moving it to another table or to none
// takes it off the old one; a deferred order sits on no table.
TEST_P(OrderStoreTest, SavedOrderSitsOnItsTableAndOnNoOther)
{
    // Lists every hall-map object the order is linked to, so a duplicate link would show up as a
    // repeated entry.
    const auto tables_of = [this](int id) {
        QList<int> objects;
        QSqlQuery q(db());
        EXPECT_TRUE(exec_bound(q, "SELECT objectid FROM t_object_design_link WHERE orderid=?", {id}));
        while (q.next())
            objects << q.value(0).toInt();
        return objects;
    };
    order_header_struct h = new_header();
    h.object_id = 3;
    order_table_type lines{line(10, 1, 150)};
    const int id = save(h, lines);
    ASSERT_GT(id, 0);
    EXPECT_EQ(tables_of(id), QList<int>{3});

    // Moving to table 4 twice checks that a second move to the same table adds no second link;
    // moving to 0 removes the link.
    for (const int object : {4, 4, 0}) {
        SCOPED_TRACE(object);
        h.object_id = object;
        ASSERT_TRUE(begin_transaction());
        ASSERT_EQ(store().update_to_base(h, {}, OrderTables::saved, 0).id, id);
        ASSERT_TRUE(commit_transaction());
        EXPECT_EQ(tables_of(id), object ? QList<int>{object} : QList<int>{});
    }

    order_header_struct deferred = new_header();
    deferred.object_id = 3;
    order_table_type deferred_lines{line(10, 1, 150)};
    const int deferred_id = save(deferred, deferred_lines, OrderTables::deferred);
    ASSERT_GT(deferred_id, 0);
    // This counts the whole link table: after the move to 0 the saved order sits on no table, and
    // the deferred order adds no link.
    EXPECT_EQ(db_test::count(db(), "t_object_design_link"), 0);
}

TEST_P(OrderStoreTest, CheckSumAllowsOneUnitOfDifference)
{
    struct Case {
        double header;
        bool agrees;
    };
    // Against lines of 100.5, differences of 0.5 and 1.0 agree and 1.1 either way does not, so a
    // difference of exactly one unit still passes.
    for (const Case& c : {Case{101, true}, Case{99.5, true}, Case{101.6, false}, Case{99.4, false}}) {
        SCOPED_TRACE(c.header);
        // Each case saves a fresh order of 1 x 100.5.
        const int id = save_simple(1, 100.5);
        ASSERT_GT(id, 0);
        ASSERT_EQ(exec("UPDATE d_order SET totalsum=? WHERE id=?", {c.header, id}), "");
        const QString said = store().check_sum(id);
        if (c.agrees) {
            EXPECT_EQ(said, QString());
        } else {
            // The message names the order by its number within the shift, as get_id_out_by_id
            // returns it, not by its row id.
            EXPECT_EQ(said, QStringLiteral("Сумма табличной части (100.5) и шапки (%1) счета № %2 не совпадает!")
                                   .arg(QString::number(c.header), store().get_id_out_by_id(id, QStringLiteral("d_order"))));
        }
    }
}

TEST_P(OrderStoreTest, DisagreeingSumsRollBackBeforeTheCashierIsTold)
{
    const int id = save_simple(1, 100);
    ASSERT_GT(id, 0);
    // A header of 150 against lines of 100 makes the check fail.
    ASSERT_EQ(exec("UPDATE d_order SET totalsum=150 WHERE id=?", {id}), "");
    QList<bool> open_while_shown;

    ASSERT_TRUE(begin_transaction());
    // This change inside the transaction is what the rollback must undo.
    ASSERT_EQ(exec("UPDATE d_order SET note='x' WHERE id=?", {id}), "");
    // commit_if_sums_agree ends the transaction either way: it rolls back and returns id 0 with
    // the message, or commits and returns the order id.
    const order_write refused = store().commit_if_sums_agree(id);
    EXPECT_EQ(refused.id, 0);
    EXPECT_EQ(refused.error, QStringLiteral("Сумма табличной части (100) и шапки (150) счета № 1 не совпадает!"));
    EXPECT_FALSE(in_transaction()) << "the write lock is released before the window shows the message";
    EXPECT_TRUE(scalar("SELECT note FROM d_order WHERE id=?", {id}).toString().isEmpty());

    // Run outside a transaction, this update is kept, so the sums agree again.
    ASSERT_EQ(exec("UPDATE d_order SET totalsum=100 WHERE id=?", {id}), "");
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(exec("UPDATE d_order SET note='y' WHERE id=?", {id}), "");
    const order_write committed = store().commit_if_sums_agree(id);
    EXPECT_EQ(committed.id, id);
    EXPECT_EQ(committed.error, QString());
    EXPECT_FALSE(in_transaction());
    EXPECT_EQ(scalar("SELECT note FROM d_order WHERE id=?", {id}).toString(), "y");
}

TEST_P(OrderStoreTest, RefusedSavesWriteNothingAndSayWhy)
{
    struct Case {
        const char* name;
        const char* before;   // statement run before the save
        const char* after;    // and the one that undoes it
        int employee;
        bool database_error;  // the reason is logged too
        QString message;      // the reason returned for the window (its beginning)
        const char* header_table;
    };
    // Each case breaks one precondition or one table; before sets it up and after undoes it, and
    // an empty string means there is nothing to run. A missing shift gives the same message as a
    // closed one.
    const QList<Case> cases{
        {"closed shift", "UPDATE d_changes SET closed=1", "UPDATE d_changes SET closed=0", cashier_id, false,
         QStringLiteral("Нельзя сохранить счёт, если смена закрыта!"), "d_order"},
        {"no employee", "", "", 0, false, QStringLiteral("Не указан сотрудник при сохранении шапки счета!"), "d_order"},
        {"lines table missing", "DROP TABLE t_order", "", cashier_id, true,
         QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета! "), "d_order"},
        {"header table missing", "ALTER TABLE d_order RENAME TO d_order_old", "ALTER TABLE d_order_old RENAME TO d_order",
         cashier_id, true, QStringLiteral("Ошибка выполнения запроса при сохранении шапки счета! "), "d_order_old"},
        {"no shift", "DELETE FROM d_changes", "", cashier_id, false, QStringLiteral("Нельзя сохранить счёт, если смена закрыта!"),
         "d_order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QString::fromLatin1(c.before).size()) {
            ASSERT_EQ(exec(QString::fromLatin1(c.before)), "");
        }
        // new_header still sets the cashier, so the missing-employee refusal comes from the
        // application state set here.
        app_state.employee_id = c.employee;
        order_header_struct h = new_header();
        order_table_type lines{line(10, 1, 100), line(11, 2, 5)};
        recalc_order(h, lines);
        ASSERT_TRUE(begin_transaction());
        const order_write refused = store().save_to_base(h, lines);
        EXPECT_EQ(refused.id, 0);
        EXPECT_FALSE(in_transaction()) << "every refusal ends the transaction before the window shows it";
        if (in_transaction()) {
            EXPECT_TRUE(rollback_transaction());
        }
        // Database errors append the driver's text, so only the beginning of the message is
        // compared; the other reasons must match exactly.
        EXPECT_TRUE(refused.error.startsWith(c.message)) << refused.error.toStdString();
        if (!c.database_error) {
            EXPECT_EQ(refused.error, c.message);
        }
        EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window tells the cashier";
        // Even when only the lines fail, no header row may remain.
        EXPECT_EQ(db_test::count(db(), QString::fromLatin1(c.header_table)), 0) << "no header without its lines";
        // Only database errors are written to the program log, once each, and the log is cleared
        // so the next case counts from zero.
        EXPECT_EQ(db_test::log_lines_starting(c.message).size(), c.database_error ? 1 : 0);
        ProgramLog::instance().clear();
        if (QString::fromLatin1(c.after).size()) {
            ASSERT_EQ(exec(QString::fromLatin1(c.after)), "");
        }
        // Recreating the schema restores the dropped or renamed table for the next case, and it
        // must report no error.
        QSqlDatabase d = db();
        ASSERT_EQ(schema::create_local_schema(d, engine()), QString());
    }
}

TEST_P(OrderStoreTest, SalonOrdersNeedNoEmployeeAndCarryAUniqueBarcode)
{
    // Interface 6 is the salon, which saves without an employee and gives the order a barcode.
    app_state.interface_code = 6;
    app_state.employee_id = 0;
    order_header_struct h = new_header();
    h.employee_id = 0;
    order_table_type lines{line(10, 1, 900, QStringLiteral("Стрижка"))};
    const int id = save(h, lines);
    ASSERT_GT(id, 0) << prompts_.messages().join('\n').toStdString();
    const QString code = scalar("SELECT barcode FROM d_order WHERE id=?", {id}).toString();
    // The shape is three groups of a digit 1-9 followed by three digits 0-8, then an EAN-13 check
    // digit.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([1-9][0-8]{3}){3}[0-9]$")).match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(ean13_check_digit(code.left(12)), code.right(1).toInt());

    order_header_struct deferred = new_header();
    order_table_type more{line(10, 1, 900)};
    const int temp = save(deferred, more, OrderTables::deferred);
    // A deferred salon order gets no barcode.
    EXPECT_TRUE(scalar("SELECT barcode FROM d_order_temp WHERE id=?", {temp}).isNull());
}

TEST_P(OrderStoreTest, MixedPaymentWritesOneRowPerPaymentType)
{
    order_header_struct h = new_header();
    order_table_type lines{line(10, 2, 500)};
    ASSERT_GT(save(h, lines), 0);
    h.payment_id = 0;
    h.sum_from_client = 1000;
    // payment_id 0 selects mixed payment from payTypes: 300 cash, 700 card, and a type 9 with
    // nothing paid that the payment types table does not contain.
    h.payTypes = {{cash_type, 300, 300}, {card_type, 700, 0}, {9, 0, 0}};
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(store().pay_order(h, 1), QString());
    ASSERT_TRUE(commit_transaction());

    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT isgroup,orderid,pricetypeid,sum,sum_client FROM t_order_price_type ORDER BY id")));
    // One row is written per payTypes entry, in order; the expected isgroup is 0 for the first
    // entry, 1 for the second and -1 for the zero entry.
    const QList<QList<double>> expected{{0, double(h.id), cash_type, 300, 300}, {1, double(h.id), card_type, 700, 0}, {-1, double(h.id), 9, 0, 0}};
    for (const QList<double>& row : expected) {
        ASSERT_TRUE(q.next());
        for (int i = 0; i < row.size(); ++i)
            EXPECT_EQ(q.value(i).toDouble(), row[i]) << "column " << i;
    }
    EXPECT_FALSE(q.next());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT closed,paymentid,emp_pay,sumfromclient,dtclose FROM d_order")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 0);
    // The paying employee recorded is the logged-in cashier.
    EXPECT_EQ(q.value(2).toInt(), cashier_id);
    EXPECT_EQ(q.value(3).toDouble(), 1000);
    EXPECT_EQ(sql_datetime(q.value(4).toDateTime()), QStringLiteral("2026-12-14 10:15:30"));
    // Type 9 has no name in the payment types table, so it appears in the journal with an empty
    // name.
    EXPECT_EQ(journal(7).value(0), QStringLiteral("Оплата счета №%1\r\nТип оплаты:Наличные Сумма:300Тип оплаты:Карта Сумма:700"
                                                  "Тип оплаты: Сумма:0От клиента:1000\r\n").arg(h.id));
}

TEST_P(OrderStoreTest, PaymentWithOneTypeAndWithoutAny)
{
    order_header_struct h = new_header();
    h.discount_percent = 10;
    order_table_type lines{line(10, 2, 500)};
    // 2 x 500 = 1000, less 10%, gives 900.
    ASSERT_GT(save(h, lines), 0);
    h.payment_id = card_type;
    h.sum_from_client = 900;
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(store().pay_order(h, 1), QString());
    ASSERT_TRUE(commit_transaction());
    EXPECT_EQ(scalar("SELECT paymentid FROM d_order WHERE id=?", {h.id}).toInt(), card_type);
    // A single payment type writes no rows to the mixed-payment table.
    EXPECT_EQ(db_test::count(db(), QStringLiteral("t_order_price_type")), 0);
    EXPECT_EQ(journal(7).value(0), QStringLiteral("Оплата счета №1\r\nТип оплаты:Карта\r\nИтого:900\r\nОт клиента:900"));
    // A sale with a discount leaves a note for the manager.
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT workplace_id,change_id,title_msg,msg,dt FROM z_manage_msg")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toLongLong(), shift_id_);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Кофейня"));
    // The message gives the sum before discount, 1000, and the discount, 100, along with the
    // client's name with its quotes and the time from the frozen clock.
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("Счет № 1; Продажа со скидкой - Гость \"VIP\"; Сумма чека:1000; Сумма скидки:100;"
                                                    " Сотрудник:Петрова;14.12.2026 10:15:30"));
    EXPECT_FALSE(q.next());

    // Mixed payment without its list: told, nothing else written.
    order_header_struct second = new_header();
    order_table_type more{line(10, 1, 10)};
    ASSERT_GT(save(second, more), 0);
    // Neither payment_id nor payTypes is set, which pay_order reports as an empty mixed list.
    second.sum_from_client = 10;
    ASSERT_TRUE(begin_transaction());
    EXPECT_EQ(store().pay_order(second, 1), QStringLiteral("Список смешанных типов оплаты пуст!"));
    // The refusal also ends the transaction and leaves the order open.
    EXPECT_FALSE(in_transaction());
    EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {second.id}).toInt(), 0);
}

TEST_P(OrderStoreTest, PaymentFailureRollsBackAndSaysWhy)
{
    order_header_struct h = new_header();
    order_table_type lines{line(10, 1, 100)};
    ASSERT_GT(save(h, lines), 0);
    // Dropping the table makes writing the cash row fail, so the whole payment must roll back.
    ASSERT_EQ(exec("DROP TABLE t_order_price_type"), "");
    h.sum_from_client = 100;
    h.payTypes = {{cash_type, 100, 100}};
    ASSERT_TRUE(begin_transaction());
    const QString error = store().pay_order(h, 1);
    EXPECT_FALSE(in_transaction());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка выполнения запроса при оплате счета! "))) << error.toStdString();
    EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {h.id}).toInt(), 0) << "the closing went back too";
}

TEST_P(OrderStoreTest, PrepaymentIsRecordedOnceAndPrinted)
{
    RecordingDocuments documents;
    set_order_documents(&documents);
    OrderStoreHooks hooks;
    int asked = 0;
    // The hook acts as the payment window: it is expected to be asked once, and it answers with
    // 300 in cash.
    hooks.ask_prepayment = [&](order_header_struct& header, const order_table_type&) {
        ++asked;
        header.payment_id = 0;
        header.sum_from_client = 300;
        header.payTypes = {{cash_type, 300, 300}};
        return true;
    };
    set_order_store_hooks(hooks);
    const int id = save_simple(2, 500);
    ASSERT_GT(id, 0);
    // The query is kept on the heap so the positioned row outlives the lambda; the order's id is
    // selected under the name order_id.
    auto chosen = [&](int order_id) {
        auto q = std::make_unique<QSqlQuery>(db());
        q->prepare(QStringLiteral("SELECT id as order_id,printed,closed,sumfromclient FROM d_order WHERE id=?"));
        q->addBindValue(order_id);
        q->exec();
        q->next();
        return q;
    };
    // A prepayment records the client's 300, leaves the order open with no closing time, and
    // prints the prepayment document once.
    const prepayment_result paid = store().prePayOrder(*chosen(id));
    EXPECT_TRUE(paid.recorded);
    EXPECT_EQ(paid.error, QString());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(scalar("SELECT sumfromclient FROM d_order WHERE id=?", {id}).toDouble(), 300);
    EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {id}).toInt(), 0);
    EXPECT_TRUE(scalar("SELECT dtclose FROM d_order WHERE id=?", {id}).isNull());
    EXPECT_EQ(documents.calls, QStringList{QStringLiteral("prepay %1").arg(id)});
    EXPECT_TRUE(prompts_.messages().isEmpty());

    struct Refusal {
        const char* change;
        QString message;
    };
    // The cases build on each other: already prepaid, then also printed, then also closed. Each
    // message shows which check comes first: closed before printed, and printed before prepaid.
    for (const Refusal& r : {Refusal{"", QStringLiteral("Счет предоплачен! Сумма предоплаты \"300\"")},
                             Refusal{"UPDATE d_order SET printed=1", QStringLiteral("Счет распетан!")},
                             Refusal{"UPDATE d_order SET closed=1", QStringLiteral("Счет оплачен!")}}) {
        if (QString::fromLatin1(r.change).size()) {
            ASSERT_EQ(exec(QString::fromLatin1(r.change)), "");
        }
        const prepayment_result refused = store().prePayOrder(*chosen(id));
        EXPECT_FALSE(refused.recorded);
        EXPECT_EQ(refused.error, r.message);
    }
    // There is no row for id 999, so no order is selected.
    const prepayment_result none = store().prePayOrder(*chosen(999));
    EXPECT_FALSE(none.recorded);
    EXPECT_EQ(none.error, QStringLiteral("Выберите счет..."));
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window tells the cashier";
    // Refusals neither ask for payment nor print anything.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(documents.calls.size(), 1);
}

TEST_P(OrderStoreTest, CancelledPrepaymentWritesNothing)
{
    RecordingDocuments documents;
    set_order_documents(&documents);
    const int id = save_simple();
    QSqlQuery q(db());
    ASSERT_TRUE(exec_bound(q, QStringLiteral("SELECT id as order_id,printed,closed,sumfromclient FROM d_order WHERE id=?"), {id}));
    ASSERT_TRUE(q.next());
    // With no ask_prepayment hook installed, the prepayment counts as cancelled: no error, no
    // recorded sum and no print.
    const prepayment_result cancelled = store().prePayOrder(q);
    EXPECT_FALSE(cancelled.recorded) << "no payment window installed: cancelled";
    EXPECT_EQ(cancelled.error, QString());
    EXPECT_EQ(scalar("SELECT sumfromclient FROM d_order WHERE id=?", {id}).toDouble(), 0);
    EXPECT_TRUE(documents.calls.isEmpty());
}

TEST_P(OrderStoreTest, PrintedMarkClearsTheUploadMarkAndMovesTheRequest)
{
    QList<QPair<int, int>> requests;
    QString request_answer;
    OrderStoreHooks hooks;
    // Records each request status change and answers with request_answer, where an empty answer
    // means success.
    hooks.set_request_status = [&](int order_id, int status) {
        requests << qMakePair(order_id, status);
        return request_answer;
    };
    set_order_store_hooks(hooks);
    const int id = save_simple();
    ASSERT_EQ(exec("UPDATE d_order SET idlink_online=5"), "");
    // Marking an order printed sets printed, clears idlink_online and moves the order's request to
    // status 2.
    const printed_mark marked = store().set_printed_order(id, db());
    EXPECT_TRUE(marked.marked);
    EXPECT_EQ(marked.error, QString());
    EXPECT_EQ(scalar("SELECT printed FROM d_order WHERE id=?", {id}).toInt(), 1);
    EXPECT_TRUE(scalar("SELECT idlink_online FROM d_order WHERE id=?", {id}).isNull());
    EXPECT_EQ(requests, (QList<QPair<int, int>>{{id, 2}}));
    EXPECT_TRUE(prompts_.messages().isEmpty());

    // A non-empty answer is a failed status change.
    request_answer = QStringLiteral("нет связи");
    const printed_mark request_kept = store().set_printed_order(id);
    EXPECT_TRUE(request_kept.marked) << "the order is printed even when the request is not moved";
    EXPECT_EQ(request_kept.error, QStringLiteral("Произошла ошибка при установке флага статуса счета в модуле \"Доставка\""));

    // With the header table gone, setting the mark itself fails.
    ASSERT_EQ(exec("DROP TABLE d_order"), "");
    const printed_mark failed = store().set_printed_order(id);
    EXPECT_FALSE(failed.marked);
    EXPECT_EQ(failed.error, QStringLiteral("Произошла ошибка при установке флага \"Распечатан\""));
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window tells the cashier";
}

TEST_P(OrderStoreTest, SavingLowersOnlyRemainsThatAreLeft)
{
    // Remains are lowered only while this flag is on, and only in the workplace's warehouse 4.
    workplace_config.warn_about_remains = 1;
    workplace_config.warehouseid = 4;
    ASSERT_EQ(exec("INSERT INTO temp_remains (item_id,quantity,warehouseid) VALUES (10,5,4),(11,0,4),(10,8,9)"), "");
    order_header_struct h = new_header();
    order_table_type lines{line(10, 2, 100), line(11, 1, 100)};
    ASSERT_GT(save(h, lines), 0);
    EXPECT_EQ(scalar("SELECT quantity FROM temp_remains WHERE item_id=10 and warehouseid=4").toDouble(), 3);
    // Item 11 had none left, so nothing is taken from it and it stays at 0 rather than going to
    // -1.
    EXPECT_EQ(scalar("SELECT quantity FROM temp_remains WHERE item_id=11").toDouble(), 0);
    EXPECT_EQ(scalar("SELECT quantity FROM temp_remains WHERE warehouseid=9").toDouble(), 8) << "another warehouse";

    // A deferred order lowers nothing: it lowers the stock when it is saved as a real order.
    order_header_struct deferred = new_header();
    ASSERT_GT(save(deferred, lines, OrderTables::deferred), 0);
    EXPECT_EQ(scalar("SELECT quantity FROM temp_remains WHERE item_id=10 and warehouseid=4").toDouble(), 3);

    workplace_config.warn_about_remains = 0;
    // With the flag off, a further save leaves the remains as they are.
    ASSERT_GT(save(h, lines), 0);
    EXPECT_EQ(scalar("SELECT quantity FROM temp_remains WHERE item_id=10 and warehouseid=4").toDouble(), 3);
}

TEST_P(OrderStoreTest, OpenOrdersOfTheShift)
{
    // check_open_order tells whether the shift has an unclosed order: first none, then the saved
    // order, then none again after payment.
    EXPECT_FALSE(store().check_open_order());
    order_header_struct h = new_header();
    order_table_type lines{line(10, 1, 100)};
    ASSERT_GT(save(h, lines), 0);
    EXPECT_TRUE(store().check_open_order());
    h.payment_id = cash_type;
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(store().pay_order(h, 1), QString());
    ASSERT_TRUE(commit_transaction());
    EXPECT_FALSE(store().check_open_order());
}

TEST_P(OrderStoreTest, LookupsTakeOnlyPlainNamesAndBoundValues)
{
    EXPECT_EQ(store().get_value_by_id("name", "s_clients", db(), "-", client_id), QStringLiteral("Гость \"VIP\""));
    EXPECT_EQ(store().get_value_by_id("name", "s_clients", db(), "-", 404), QStringLiteral("-"));
    // A field followed by more SQL, a list of fields and an empty name are all refused and give
    // the fallback, as is a table name followed by a clause.
    for (const char* field : {"name FROM s_clients --", "name,id", ""})
        EXPECT_EQ(store().get_value_by_id(field, "s_clients", db(), "-", client_id), QStringLiteral("-")) << field;
    EXPECT_EQ(store().get_value_by_id("name", "s_clients WHERE 1=1 --", db(), "-", client_id), QStringLiteral("-"));
    EXPECT_EQ(store().get_value_by_id("name", "no_such_table", db(), "-", 1), QStringLiteral("-"));

    ASSERT_EQ(exec("INSERT INTO r_prices_types (id,itemid,price,pricetypeid) VALUES (1,10,111,3),(2,11,222,3),(3,10,999,4)"), "");
    // Each memory_table row maps column names to values.
    memory_table items{{{"itemid", 10}, {"price", 1}}, {{"itemid", 11}, {"price", 2}}, {{"itemid", 12}, {"price", 3}}};
    EXPECT_EQ(store().getIdListFromStore(items, QStringLiteral("itemid")), QStringLiteral("10,11,12"));
    // An empty table gives "0".
    EXPECT_EQ(store().getIdListFromStore({}, QStringLiteral("itemid")), QStringLiteral("0"));
    // Price type 3 replaces the prices of items 10 and 11; the 999 stored under type 4 is not
    // used.
    store().reAssignMenuStorePrice(items, 3);
    EXPECT_EQ(items[0].value("price").toDouble(), 111);
    EXPECT_EQ(items[1].value("price").toDouble(), 222);
    EXPECT_EQ(items[2].value("price").toDouble(), 3) << "no price of that type: unchanged";
}

TEST_P(OrderStoreTest, ManagerMessageFailureIsOnlyLogged)
{
    // A new manager message leaves idlink null.
    store().addNewManageMsg(QStringLiteral("Смена открыта"));
    EXPECT_EQ(scalar("SELECT msg FROM z_manage_msg").toString(), QStringLiteral("Смена открыта"));
    EXPECT_TRUE(scalar("SELECT idlink FROM z_manage_msg").isNull());
    ASSERT_EQ(exec("DROP TABLE z_manage_msg"), "");
    // With the table gone, the failure goes only to the program log, once, and the cashier sees
    // nothing.
    store().addNewManageMsg(QStringLiteral("x"));
    EXPECT_TRUE(prompts_.messages().isEmpty());
    EXPECT_EQ(db_test::log_lines_starting(QStringLiteral("Ошибка при создании для управляющего ")).size(), 1);
}

// Every TEST_P above runs twice, on SQLite and on MariaDB, with the engine name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Engines, OrderStoreTest, ::testing::Values("sqlite", "mysql"), EngineName());

TEST(OrderBarcode, CheckDigitAndShape)
{
    // For 400638133393, the odd positions give 4+0+3+1+3+9 = 20 and the even ones (0+6+8+3+3+3) x
    // 3 = 69; the total is 89, so the check digit is 10 - 9 = 1.
    EXPECT_EQ(ean13_check_digit(QStringLiteral("400638133393")), 1);
    EXPECT_EQ(ean13_check_digit(QStringLiteral("590123412345")), 7);
    EXPECT_EQ(ean13_check_digit(QStringLiteral("000000000000")), 0);
    // A fixed seed makes the 500 codes the same on every run.
    QRandomGenerator random(42);
    const QRegularExpression shape(QStringLiteral("^([1-9][0-8]{3}){3}[0-9]$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString code = random_order_barcode(random);
        ASSERT_TRUE(shape.match(code).hasMatch()) << code.toStdString();
        ASSERT_EQ(code.right(1).toInt(), ean13_check_digit(code.left(12)));
        seen.insert(code);
    }
    // At least 496 of the 500 codes must differ.
    EXPECT_GT(seen.size(), 495);
}

TEST_P(OrderStoreTest, FailedUpdateRollsBackEverything)
{
    order_header_struct h = new_header();
    order_table_type lines{line(10, 2, 100)};
    const int id = save(h, lines);
    ASSERT_GT(id, 0);
    h.discount_percent = 50;
    // The 50% discount is computed here but written only by the update below.
    recalc_order(h, lines);

    // The stored lines cannot be read: nothing changes.
    ASSERT_EQ(exec("ALTER TABLE t_order RENAME TO t_order_old"), "");
    ASSERT_TRUE(begin_transaction());
    const order_write unread = store().update_to_base(h, {}, OrderTables::saved, 0);
    EXPECT_EQ(unread.id, 0);
    EXPECT_FALSE(in_transaction());
    EXPECT_EQ(unread.error, QStringLiteral("Ошибка выполнения запроса при обновлении табличной части счета! "));
    ASSERT_EQ(exec("ALTER TABLE t_order_old RENAME TO t_order"), "");

    // The new lines cannot be written: the recalculated sums and the header go back too.
    order_table_struct bad = line(11, 1, 10);
    bad.note = QString(70000, QLatin1Char('x'));  // longer than the note column takes on MariaDB
    order_table_type added{bad};
    // SQLite accepts the long note, so a trigger makes every insert into t_order fail instead.
    if (!mysql()) {
        ASSERT_EQ(exec("CREATE TRIGGER no_more_lines BEFORE INSERT ON t_order BEGIN SELECT RAISE(ABORT, 'закрыто'); END"), "");
    }
    ASSERT_TRUE(begin_transaction());
    const order_write unwritten = store().update_to_base(h, added, OrderTables::saved, 1);
    EXPECT_EQ(unwritten.id, 0);
    EXPECT_FALSE(in_transaction());
    EXPECT_TRUE(unwritten.error.startsWith(QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета! ")))
        << unwritten.error.toStdString();
    // After the failure, the stored line has no discount, the header has no discount percent, and
    // no new line was added.
    EXPECT_EQ(scalar("SELECT discountsum FROM t_order WHERE orderid=?", {id}).toDouble(), 0);
    EXPECT_EQ(scalar("SELECT discountpercent FROM d_order WHERE id=?", {id}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM t_order WHERE orderid=?", {id}).toInt(), 1);
}

TEST_P(OrderStoreTest, UpdateUsesTheSchemesPerItemPercentages)
{
    // Item 10 belongs to group 50, which scheme 4 gives 20% off; item 11 has no row in the scheme.
    ASSERT_EQ(exec("INSERT INTO s_items (id,parentid,name) VALUES (10,50,'Чай'),(11,0,'Сыр')"), "");
    ASSERT_EQ(exec("INSERT INTO t_discount_items (id,discountid,itemid,servicepercent,discountpercent) VALUES (1,4,50,0,20)"), "");
    order_header_struct h = new_header();
    order_table_type lines{line(10, 1, 100), line(11, 1, 100)};
    const int id = save(h, lines);
    ASSERT_GT(id, 0);
    h.discount_id = 4;
    h.use_position_discount = 1;
    h.discount_percent = 5;
    // The header is recalculated with the options for stored orders, so its totals match the
    // per-item percentages the update writes to the lines.
    recalc_order(h, lines, stored_order_recalc_options());
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(store().update_to_base(h, {}, OrderTables::saved, 0).id, id);
    ASSERT_EQ(store().check_sum(id), QString());
    ASSERT_TRUE(commit_transaction());
    EXPECT_EQ(scalar("SELECT discountsum FROM t_order WHERE orderid=? and itemid=10", {id}).toDouble(), 20) << "its group's row";
    EXPECT_EQ(scalar("SELECT discountsum FROM t_order WHERE orderid=? and itemid=11", {id}).toDouble(), 5) << "the order's percent";
    // 100 - 20 + 100 - 5 = 175.
    EXPECT_EQ(scalar("SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), 175);
}

namespace {

// "table:columns in index order" of an index as the catalogue has it; empty when there is none.
QString index_shape(const QSqlDatabase& db, bool mysql, const QString& name)
{
    // A missing index gives no row on MariaDB and, on SQLite, a null from the concatenation; both
    // are read as an empty string.
    const QString sql = mysql
        ? QStringLiteral("SELECT concat(table_name,':',group_concat(column_name ORDER BY seq_in_index)) "
                         "FROM information_schema.statistics WHERE table_schema=DATABASE() AND index_name=? "
                         "GROUP BY table_name")
        : QStringLiteral("SELECT (SELECT tbl_name FROM sqlite_master WHERE type='index' AND name=?) || ':' || "
                         "(SELECT group_concat(name) FROM (SELECT name FROM pragma_index_info(?) ORDER BY seqno))");
    // SQLite's statement has two placeholders, so the name is bound twice.
    return db_test::scalar(db, sql, mysql ? QVariantList{name} : QVariantList{name, name}).toString();
}

// Each expected index with its table and its columns in the order the catalogue must list them.
const QList<QPair<QString, QString>> expected_order_indexes{
    {QStringLiteral("ix_t_order_order"), QStringLiteral("t_order:orderid,parentid")},
    {QStringLiteral("ix_t_order_parent"), QStringLiteral("t_order:parentid")},
    {QStringLiteral("ix_t_order_temp_order"), QStringLiteral("t_order_temp:orderid,parentid")},
    {QStringLiteral("ix_t_order_temp_parent"), QStringLiteral("t_order_temp:parentid")},
    {QStringLiteral("ix_d_order_change"), QStringLiteral("d_order:changeid,idout")},
    {QStringLiteral("ix_d_order_temp_change"), QStringLiteral("d_order_temp:changeid,idout")},
    {QStringLiteral("ix_t_order_price_type_order"), QStringLiteral("t_order_price_type:orderid")},
};

}  // namespace

TEST_P(OrderStoreTest, OrderIndexesAreMadeOnceAndLeftAloneWhenPresent)
{
    const int id = save_simple();
    ASSERT_GT(id, 0);
    // None of the indexes exists after a save; only ensure_order_indexes creates them.
    for (const auto& [name, shape] : expected_order_indexes)
        ASSERT_EQ(index_shape(db(), mysql(), name), QString()) << name.toStdString() << " exists before";

    // Not inside a caller's transaction: MySQL would commit it, a rollback would undo them.
    ASSERT_TRUE(begin_transaction());
    ASSERT_EQ(exec("UPDATE d_order SET note='в работе' WHERE id=?", {id}), "");
    // Inside an open transaction it refuses with a message and creates nothing.
    EXPECT_NE(ensure_order_indexes(db()), QString());
    ASSERT_TRUE(rollback_transaction());
    EXPECT_EQ(scalar("SELECT note FROM d_order WHERE id=?", {id}).toString(), QString()) << "the transaction was committed";
    EXPECT_EQ(index_shape(db(), mysql(), QStringLiteral("ix_t_order_order")), QString());

    // Outside a transaction, all seven indexes are created with their expected columns.
    EXPECT_EQ(ensure_order_indexes(db()), QString());
    for (const auto& [name, shape] : expected_order_indexes)
        EXPECT_EQ(index_shape(db(), mysql(), name), shape) << name.toStdString();

    // Again on the main connection, and on a connection that has not looked yet: nothing is made
    // twice, nothing fails, and orders save and check as before.
    EXPECT_EQ(ensure_order_indexes(db()), QString());
    // A second connection, which has not run the check yet, must find the indexes present and
    // leave them unchanged.
    QSqlDatabase other = TDM_BASE::instance().ConnectSync();
    ASSERT_TRUE(other.isOpen());
    EXPECT_EQ(ensure_order_indexes(other), QString());
    // The extra connection is handed back through release_connection.
    TDM_BASE::release_connection(other);
    for (const auto& [name, shape] : expected_order_indexes)
        EXPECT_EQ(index_shape(db(), mysql(), name), shape) << name.toStdString();
    const int next = save_simple();
    ASSERT_GT(next, id);
    EXPECT_EQ(store().check_sum(next), QString());

    // The readers' statements find their index (SQLite tells which one it takes).
    if (!mysql()) {
        const QList<QPair<QString, QString>> reads{
            {QStringLiteral("SELECT * FROM t_order WHERE orderid=1 AND parentid=0"), QStringLiteral("ix_t_order_order")},
            {QStringLiteral("SELECT * FROM t_order WHERE parentid=7"), QStringLiteral("ix_t_order_parent")},
            {QStringLiteral("SELECT * FROM t_order_temp WHERE orderid=1"), QStringLiteral("ix_t_order_temp_order")},
            {QStringLiteral("SELECT id FROM d_order WHERE changeid=1 ORDER BY idout"), QStringLiteral("ix_d_order_change")},
            {QStringLiteral("SELECT max(idout) FROM d_order_temp WHERE changeid=1"), QStringLiteral("ix_d_order_temp_change")},
            {QStringLiteral("SELECT 1 FROM t_order_price_type WHERE orderid=3"), QStringLiteral("ix_t_order_price_type_order")},
        };
        for (const auto& [sql, index] : reads) {
            QSqlQuery plan(db());
            // Column 3 of SQLite's EXPLAIN QUERY PLAN rows is the detail text, which names the
            // index used.
            ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
            QString details;
            while (plan.next())
                details += plan.value(3).toString() + QLatin1Char(';');
            EXPECT_TRUE(details.contains(index)) << sql.toStdString() << " -> " << details.toStdString();
        }
    }
}
