// Orders that reach the back office again after the cashier changed them: a return found by the
// back office's search and uploaded with the back office's parent id, and a closed order sent
// again by its close date and number. Against the development back office on loopback, on both
// engines.
#include "upload_fixture.h"

#include "core/app_state.h"
#include "sales/fiscal_receipts.h"
#include "sales/order_reload.h"
#include "sales/order_return.h"
#include "sales_ui/return_window.h"
#include "support/scripted_prompts.h"
#include "support/ui_test_support.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

using namespace upload_test;

namespace {

// The stored back-office record wraps the uploaded order under "document"; the tests below read
// its members from there.
QJsonObject body(const QJsonObject& stored) { return stored.value("document").toObject(); }
QString member(const QJsonObject& o, const QString& name) { return o.value(name).toString(); }

class ReturnSyncTest : public UploadTest {
protected:
    // Searches with a fixed close date and returns the search's message, where an empty string
    // means the order was found and state was filled. Hours and minutes are passed as typed, so
    // empty strings search by number alone.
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
    // Order 42 is still open, so the search must report it as not found, the same as a wrong time.
    add_order(42, 1, 0, 1);  // open: nothing to return
    upload();

    struct row { QString number, hours, minutes, error; };
    // Each row is number, hours and minutes as typed, and the expected message. Rows with an empty
    // message are the two successful searches for order 40: one with its exact time and one by
    // number only.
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
        // visible_id is the local order number, while source_header.id is the back office's id of
        // the uploaded document, so the return's parent_id points at the back-office record.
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
        // Two lines of 165 each give 330.
        EXPECT_DOUBLE_EQ(state.source_total, 330);
    }
}

TEST_P(ReturnSyncTest, ReturnIsUploadedWithTheBackOfficesParentId)
{
    add_shift(1, 0, {}, 900);
    add_order(20, 1, 1, 1);
    // A return whose back-office parent id happens to equal the local order 20.
    add_order(21, 1, 1, 1, 1, /*parentid*/ 20);
    // The two updates negate the totals so that order 21 looks like a return of one item: -150 sum
    // and -15 service give -165.
    exec_ok("UPDATE d_order SET totalsum=-165 WHERE id=21");
    exec_ok("UPDATE t_order SET quantity=-1,sum=-150,servicesum=-15,salesum=-165 WHERE orderid=21");
    upload();
    // Order 21's parent id of 20 already belongs to the back office, so it must reach the body
    // unchanged as "20", and not be translated through the local id link of order 20.
    EXPECT_EQ(member(body(document("d_order", 21)).value("value").toObject(), "parent_id"), "20");
}

TEST_P(ReturnSyncTest, ReloadedOrderIsSentAgainAndKeptOnce)
{
    add_shift(1, 0, {}, 900);
    add_order(30, 1, 1, 1);
    upload();
    // received counts how many times the back office took this order.
    ASSERT_EQ(document("d_order", 30).value("received").toInt(), 1);
    int marked = 0;
    // reload_order returns an empty string on success and reports through marked how many orders
    // it flagged to be sent again.
    ASSERT_EQ(reload_order(QDate(2026, 12, 14), QStringLiteral("30"), marked), "");
    EXPECT_EQ(marked, 1);
    // Clearing the id link is what makes the next upload send the order as unsent.
    EXPECT_TRUE(idlink("d_order", 30).isNull());
    upload();
    // A second receipt of the same order replaces the stored document instead of adding one, so
    // there is still exactly one d_order and the link comes back.
    EXPECT_EQ(document("d_order", 30).value("received").toInt(), 2);
    EXPECT_EQ(documents("d_order").size(), 1);
    EXPECT_FALSE(idlink("d_order", 30).isNull());
}

// A registrar that prints every return receipt.
class PrintingRegistrar : public FiscalReceipts {
public:
    QStringList printed;
    // Records "id kind" for each call and always reports success, so a return never stops at the
    // fiscal step.
    fiscal_check_result print_fiscal_check(int order_id, const QString& kind, const QString&) override
    {
        printed << QString::number(order_id) + QLatin1Char(' ') + kind;
        return {true, {}};
    }
};

void tap(QWidget* w)
{
    // Visibility is asserted before clicking so that a test cannot pass by pressing a control the
    // cashier could not reach. The object name goes into the failure message.
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
}

void tap_row(QTableWidget* list, int row)
{
    ASSERT_NE(list, nullptr);
    ASSERT_LT(row, list->rowCount());
    // The click lands on the centre of column 1 of the row, in viewport coordinates, as a finger
    // would touch it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 1)).center());
}

TEST_P(ReturnSyncTest, ReturnWindowFindsTheOrderAndReturnsTwoOfThree)
{
    add_shift(1, 0, {}, 900);
    add_order(40, 1, 1, 2);
    exec_ok("UPDATE t_order SET quantity=3,sum=450,servicesum=45,salesum=495 WHERE id=4001");
    exec_ok("UPDATE d_order SET totalsum=660 WHERE id=40");
    upload();
    const qint64 source_id = document("d_order", 40).value("id").toInteger();
    app_state.employee_id = 4;
    PrintingRegistrar registrar;
    set_fiscal_receipts(&registrar);

    TFM_RETURN window;
    window.show();
    QApplication::processEvents();
    named<QDateEdit>(&window, "date_order")->setDate(QDate(2026, 12, 14));
    // prompts_ answers the window's dialogs in queue order: first the typed number, then yes to
    // searching by number only.
    prompts_.type("40");
    tap(named<QPushButton>(&window, "edt_number"));
    prompts_.answer_yes();  // by number only
    tap(named<QPushButton>(&window, "btn_next"));
    // Page 1 is the order page. If the search stopped, the shown messages explain why.
    ASSERT_EQ(named<QStackedWidget>(&window, "pages")->currentIndex(), 1) << prompts_.messages().join('\n').toStdString();
    EXPECT_EQ(named<QLabel>(&window, "lbl_order")->text(), "Cчет №: 40");
    EXPECT_EQ(named<QLabel>(&window, "lbl_total")->text(), "Итоговая сумма: 660");
    auto* source = named<QTableWidget>(&window, "grid_source");
    auto* returned = named<QTableWidget>(&window, "grid_return");
    ASSERT_EQ(source->rowCount(), 2);

    tap_row(source, 0);
    prompts_.type("2");
    tap(named<QPushButton>(&window, "btn_to_return"));
    // Moving 2 of the 3 leaves 1 in the source grid and puts -2 in the return grid. The return
    // total is 2 × -165 = -330, and lbl_total shows the remaining 660 - 330 = 330.
    EXPECT_EQ(source->item(0, 2)->text(), "1");
    ASSERT_EQ(returned->rowCount(), 1);
    EXPECT_EQ(returned->item(0, 2)->text(), "-2");
    EXPECT_EQ(named<QLabel>(&window, "lbl_return_total")->text(), "Итоговая сумма: -330");
    EXPECT_EQ(named<QLabel>(&window, "lbl_total")->text(), "330");
    tap_row(returned, 0);
    tap(named<QPushButton>(&window, "btn_from_return"));
    // Moving the return row back restores the full quantity of 3 and empties the return grid.
    EXPECT_EQ(source->item(0, 2)->text(), "3");
    EXPECT_EQ(returned->rowCount(), 0);

    tap_row(source, 0);
    prompts_.type("2");
    tap(named<QPushButton>(&window, "btn_to_return"));
    tap(named<QPushButton>(&window, "btn_accept"));
    set_fiscal_receipts(nullptr);
    EXPECT_TRUE(window.returned()) << prompts_.messages().join('\n').toStdString();
    // The return is found by the back office's parent id and the closed flag, not by a local
    // number.
    const QVariant id = value("SELECT id FROM d_order WHERE parentid=? AND closed=1", {source_id});
    ASSERT_TRUE(id.isValid());
    // Exactly one receipt, of kind "return", was printed for the new order's id.
    EXPECT_EQ(registrar.printed, QStringList{id.toString() + " return"});
    EXPECT_DOUBLE_EQ(value("SELECT SUM(quantity) FROM t_order WHERE orderid=?", {id}).toDouble(), -2);
    EXPECT_DOUBLE_EQ(value("SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), -330);
    // Every queued typed text and answer was consumed, so no dialog was skipped.
    EXPECT_TRUE(prompts_.all_answers_used());
}

}  // namespace

// Each test runs once on SQLite and once on MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, ReturnSyncTest, ::testing::Values("sqlite", "mysql"), EngineName());
