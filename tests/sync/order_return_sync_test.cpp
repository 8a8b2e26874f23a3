// Orders that reach the back office again after the cashier changed them: a return found by the
// back office's search and uploaded with the back office's parent id, and a closed order sent
// again by its close date and number. Against the development back office on loopback, on both
// engines.
#include "upload_fixture.h"

#include "sales/order_reload.h"
#include "sales/order_return.h"

using namespace upload_test;

namespace {

QJsonObject body(const QJsonObject& stored) { return stored.value("document").toObject(); }
QString member(const QJsonObject& o, const QString& name) { return o.value(name).toString(); }

class ReturnSyncTest : public UploadTest {
protected:
    QString fetch(const QString& number, const QString& hours, const QString& minutes, return_state& state)
    {
        return fetch_return_order({QDate(2026, 12, 14), number, hours, minutes}, state);
    }
};

TEST_P(ReturnSyncTest, ReturnSearchFindsTheUploadedOrderByNumberAndTime)
{
    add_shift(1, 0, {}, 900);
    add_order(40, 1, 1, 2, 1, 0, 4, QStringLiteral("без лука; с сыром\r\nострый"));
    add_order(41, 1, 1, 1, /*mixed payment*/ 0);
    add_order(42, 1, 0, 1);  // open: nothing to return
    upload();

    struct row { QString number, hours, minutes, error; };
    const QList<row> rows = {
        {"40", "09", "40", ""},
        {"40", "", "", ""},
        {"40", "09", "41", "Счет с таким номером и датой не найден!"},
        {"42", "", "", "Счет с таким номером и датой не найден!"},
        {"41", "", "", "Данный счет был оплачен смешанным типом оплаты... Возврат невозможен."},
        {"", "", "", "Введите номер чека!"},
        {"40", "9", "40", "Неправильно введены минуты!"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE((r.number + " " + r.hours + ":" + r.minutes).toStdString());
        return_state state;
        EXPECT_EQ(fetch(r.number, r.hours, r.minutes, state), r.error);
        if (!r.error.isEmpty())
            continue;
        EXPECT_EQ(state.visible_id, 40);
        EXPECT_EQ(state.source_header.id, document("d_order", 40).value("id").toInteger());
        EXPECT_EQ(state.return_header.parent_id, state.source_header.id);
        EXPECT_EQ(state.source_header.payment_id, 1);
        ASSERT_EQ(state.source.size(), 2);
        EXPECT_EQ(state.source[0].item_id, 31);
        EXPECT_DOUBLE_EQ(state.source[0].count, 1);
        EXPECT_DOUBLE_EQ(state.source[0].price, 150);
        EXPECT_DOUBLE_EQ(state.source[0].sale_sum, 165);
        EXPECT_EQ(state.source[0].note, "без лука; с сыром\r\nострый");
        EXPECT_DOUBLE_EQ(state.source_total, 330);
    }
}

TEST_P(ReturnSyncTest, ReturnIsUploadedWithTheBackOfficesParentId)
{
    add_shift(1, 0, {}, 900);
    add_order(20, 1, 1, 1);
    // A return whose back-office parent id happens to equal the local order 20.
    add_order(21, 1, 1, 1, 1, /*parentid*/ 20);
    exec_ok("UPDATE d_order SET totalsum=-165 WHERE id=21");
    exec_ok("UPDATE t_order SET quantity=-1,sum=-150,servicesum=-15,salesum=-165 WHERE orderid=21");
    upload();
    EXPECT_EQ(member(body(document("d_order", 21)).value("value").toObject(), "parent_id"), "20");
}

TEST_P(ReturnSyncTest, ReloadedOrderIsSentAgainAndKeptOnce)
{
    add_shift(1, 0, {}, 900);
    add_order(30, 1, 1, 1);
    upload();
    ASSERT_EQ(document("d_order", 30).value("received").toInt(), 1);
    int marked = 0;
    ASSERT_EQ(reload_order(QDate(2026, 12, 14), QStringLiteral("30"), marked), "");
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(idlink("d_order", 30).isNull());
    upload();
    EXPECT_EQ(document("d_order", 30).value("received").toInt(), 2);
    EXPECT_EQ(documents("d_order").size(), 1);
    EXPECT_FALSE(idlink("d_order", 30).isNull());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ReturnSyncTest, ::testing::Values("sqlite", "mysql"), EngineName());
