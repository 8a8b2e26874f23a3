// Deferred orders kept in the database: put aside through the tabs of the sales order, back after
// a restart, added to, deleted from and closed, on both engines.
#include "sales_fixture.h"

#include "data/db_base.h"
#include "data/workplace_config.h"
#include "sales/deferred_orders.h"
#include "sales/order_store.h"
#include "sales_ui/sales_order.h"

#include <memory>

namespace {

// Collects each tab's caption in tab order, so a test can compare the whole tab strip, including
// the trailing "+" tab, with one list.
QStringList captions_of(const SalesOrder& order)
{
    QStringList out;
    for (const SalesOrder::order_tab& t : order.tabs())
        out << t.caption;
    return out;
}

}  // namespace

class DeferredOrdersTest : public SalesFixture {
protected:
    void SetUp() override
    {
        // The base setup may skip an engine that is not available or fail; the checks below stop
        // here in either case rather than touch a database that is not there.
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Set before restart() so that the first window and store of every test are built with
        // this workplace setting.
        workplace_config.few_orders = 1;
        restart();
    }

    // A new window over a new store, as after the program was started again.
    void restart()
    {
        // The window is built on a reference to the store, so the old window is destroyed before
        // the store it refers to is replaced.
        order.reset();
        store = std::make_unique<DatabaseDeferredOrders>();
        order = std::make_unique<SalesOrder>(*store);
        // Builds the tab strip from the store's deferred orders, or one new order tab when the
        // store has none, as WithoutDeferredOrdersOneNewTabStarts shows.
        order->start_tabs(true);
    }

    // Adds one unit of the menu item to the order on the active tab at the menu's price; false
    // means the order refused it.
    bool tap(int item_id) { return order->add_menu_item(menu_row(item_id)); }

    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        // Reads the query's single value as a whole number; the tests use it both for row counts
        // and for a stored total.
        return db_test::scalar(db(), sql, values).toLongLong();
    }
    qint64 stored_lines(int order_id) { return count("SELECT COUNT(*) FROM t_order_temp WHERE orderid=?", {order_id}); }

    // Two deferred orders made at the till: Капучино + Лепёшка, then Кофе американо x2.
    void put_two_aside()
    {
        ASSERT_TRUE(tap(146));
        ASSERT_TRUE(tap(153));
        // With one order tab, "+" is at index 1: leaving through it stores the order as deferred
        // order 1 and opens a new tab, so the second order is built at index 1 and "+" moves to
        // index 2.
        order->change_tab(1);  // "+"
        ASSERT_TRUE(tap(145));
        ASSERT_TRUE(tap(145));
        order->change_tab(2);  // "+"
        // Two deferred tabs, the new tab opened by the second "+" and the "+" tab itself make
        // four.
        ASSERT_EQ(order->tabs().size(), 4);
    }

    std::unique_ptr<DatabaseDeferredOrders> store;
    std::unique_ptr<SalesOrder> order;
};

TEST_P(DeferredOrdersTest, DeferredOrdersComeBackAfterARestart)
{
    put_two_aside();
    ASSERT_EQ(count("SELECT COUNT(*) FROM d_order_temp"), 2);
    // Four rows, not three: the two taps on one item are stored as two rows of quantity 1.
    ASSERT_EQ(count("SELECT COUNT(*) FROM t_order_temp"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order"), 0) << "nothing is saved for the kitchen";

    restart();
    EXPECT_EQ(captions_of(*order), (QStringList{"Отложенный счет №1 Анна Администратор",
                                                "Отложенный счет №2 Анна Администратор", "   +"}));
    // After a restart the first deferred order is the active tab, and its total is 900 + 200 =
    // 1100.
    EXPECT_EQ(order->active_tab(), 0);
    EXPECT_EQ(lines_of(*order), (QStringList{"Капучино x1 =900", "Лепёшка x1 =200"}));
    EXPECT_DOUBLE_EQ(order->order_header().total_sum, 1100);
    for (const order_table_struct& l : order->order_table()) {
        // Restored lines carry temp_status 1; SaveKeepsNothingWhenTheTotalsDisagree sets it to 0
        // to have a line saved as new.
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.temp, 1);
        EXPECT_EQ(l.temp_status, 1);
    }

    order->change_tab(1);
    EXPECT_EQ(lines_of(*order), QStringList{"Кофе американо x2 =1400"}) << "two rows of one item show as one line";
    // Each deferred tab's tag holds the id of its stored header, and switching to it loads that
    // header.
    EXPECT_EQ(order->order_header().id, order->tabs().at(1).tag);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_order_temp"), 4) << "leaving an unchanged tab stores nothing";
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(DeferredOrdersTest, WithoutDeferredOrdersOneNewTabStarts)
{
    EXPECT_EQ(captions_of(*order), (QStringList{"Новый счет", "   +"}));
    EXPECT_EQ(order->order_header().id, 0);
    order->change_tab(1);  // "+" on an empty order stays on it and stores nothing
    EXPECT_EQ(order->active_tab(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order_temp"), 0);
}

TEST_P(DeferredOrdersTest, NewLinesOfARestoredOrderAreAddedOnceWhenTheTabIsLeft)
{
    put_two_aside();
    restart();
    // The tab's tag is the header id in d_order_temp, which keys the stored rows.
    const int first = order->tabs().at(0).tag;
    ASSERT_EQ(stored_lines(first), 2);

    ASSERT_TRUE(tap(153));
    // Leaving the tab writes only the lines not stored yet: 2 rows become 3, and the header total
    // becomes 900 + 2 × 200 = 1300.
    order->change_tab(1);
    EXPECT_EQ(stored_lines(first), 3) << "only the new Лепёшка is added";
    order->change_tab(0);
    // On return the stored and the new flatbread rows show merged as one line x2.
    EXPECT_EQ(lines_of(*order), (QStringList{"Капучино x1 =900", "Лепёшка x2 =400"}));
    EXPECT_DOUBLE_EQ(count("SELECT totalsum FROM d_order_temp WHERE id=?", {first}), 1300);

    order->change_tab(1);  // left again without a change
    order->change_tab(0);
    // Going back and forth without a change adds nothing, so no row is written twice.
    EXPECT_EQ(stored_lines(first), 3);

    // A repeat of a restored line is a new line of its own, stored once.
    order->select_row(0);
    prompts_.type("2");
    // The typed "2" makes a new line x2; once the tab has been left and reopened it merges with
    // the stored x1 into x3, 3 × 900 = 2700.
    ASSERT_TRUE(order->repeat_line());
    order->change_tab(1);
    EXPECT_EQ(stored_lines(first), 4);
    order->change_tab(0);
    EXPECT_EQ(lines_of(*order), (QStringList{"Капучино x3 =2700", "Лепёшка x2 =400"}));
    // An empty result is expected here: the header total and the stored rows agree after every
    // addition.
    EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(first, OrderTables::deferred), QString());
}

// The rows of a deferred order are only added to: a stored line's quantity is not changed (the
// change would show and then be lost with the tab), "Повторить" adds a line that is stored once,
// and a line not stored yet changes freely until the tab is left.
TEST_P(DeferredOrdersTest, StoredDeferredLinesKeepTheirQuantityAndAreRepeatedInstead)
{
    put_two_aside();
    restart();
    const int first = order->tabs().at(0).tag;
    const QString refusal = "Нельзя изменить количество у отложенного товара! Чтобы добавить, нажмите "
                            "\"Повторить\", чтобы убрать - \"Удалить\".";

    order->select_row(0);  // Капучино, stored
    // A stored line refuses a new quantity with the message, and no keypad answer is asked for.
    EXPECT_FALSE(order->change_quantity());
    EXPECT_EQ(prompts_.messages(), QStringList{refusal});
    EXPECT_EQ(lines_of(*order), (QStringList{"Капучино x1 =900", "Лепёшка x1 =200"}));

    prompts_.type("2");
    ASSERT_TRUE(order->repeat_line());
    // The repeat stays a separate, unstored line until the tab is left, so it can still change.
    EXPECT_EQ(lines_of(*order), (QStringList{"Капучино x1 =900", "Лепёшка x1 =200", "Капучино x2 =1800"}))
        << "the repeat is a line of its own";
    order->select_row(2);
    prompts_.type("3");
    EXPECT_TRUE(order->change_quantity()) << "a line not stored yet may still change";
    EXPECT_EQ(lines_of(*order).last(), "Капучино x3 =2700");

    order->change_tab(1);
    EXPECT_EQ(stored_lines(first), 3) << "the new line is added once";
    order->change_tab(0);
    // Once stored, the repeat merges with the stored x1: 1 + 3 = 4 cups, 3600, and the header
    // holds 3600 + 200 = 3800.
    EXPECT_EQ(lines_of(*order), (QStringList{"Капучино x4 =3600", "Лепёшка x1 =200"}));
    EXPECT_DOUBLE_EQ(count("SELECT totalsum FROM d_order_temp WHERE id=?", {first}), 3800);
    EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(first, OrderTables::deferred), QString());

    order->select_row(0);  // now stored as well
    // The merged line now stands only for stored rows, so the refusal comes again and the messages
    // accumulate.
    EXPECT_FALSE(order->change_quantity());
    EXPECT_EQ(prompts_.messages(), (QStringList{refusal, refusal}));
    order->change_tab(1);
    EXPECT_EQ(stored_lines(first), 3);
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(DeferredOrdersTest, ClosingADeferredTabWithYesRemovesItsHeaderAndLines)
{
    put_two_aside();
    restart();
    const int first = order->tabs().at(0).tag;
    const int second = order->tabs().at(1).tag;

    // A "no" to the closing question keeps both deferred orders in the database.
    prompts_.answer_no();
    EXPECT_FALSE(order->exit_order());
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order_temp"), 2) << "\"no\" keeps it";

    prompts_.answer_yes();
    // exit_order returns false while another tab is open; it moves to the remaining order after
    // removing the first header and its rows.
    EXPECT_FALSE(order->exit_order()) << "another tab is still open";
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order_temp WHERE id=?", {first}), 0);
    EXPECT_EQ(stored_lines(first), 0);
    EXPECT_EQ(stored_lines(second), 2) << "the other deferred order is left alone";
    EXPECT_EQ(lines_of(*order), QStringList{"Кофе американо x2 =1400"});

    prompts_.answer_yes();
    // true only when the closed tab was the last order.
    EXPECT_TRUE(order->exit_order()) << "the last order: the window may close";
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order_temp"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_order_temp"), 0);
    EXPECT_EQ(prompts_.messages().last(), "Вы действительно хотите закрыть отложенный счет? Данные будут потеряны!");
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(DeferredOrdersTest, DeletingAMergedLineDeletesOnlyTheRowsItStandsFor)
{
    ASSERT_TRUE(tap(146));
    ASSERT_TRUE(tap(146));
    ASSERT_TRUE(tap(153));
    // Leaving through "+" stores two cappuccino rows and one flatbread row, three rows under one
    // header.
    order->change_tab(1);
    const int id = order->tabs().at(0).tag;
    ASSERT_GT(id, 0);
    // Rows of the same item another way: another price, a note, and a combo made of it.
    run("INSERT INTO t_order_temp (orderid,parentid,itemid,price,sum,quantity,salesum,note,measure_id) VALUES "
        "(?,0,146,850,850,1,850,NULL,0),(?,0,146,900,900,1,900,'без сахара',0),(?,0,146,900,900,1,900,NULL,0)",
        {id, id, id});
    // The combo parent is the last row just inserted, the one with the highest id.
    const int combo_row = int(count("SELECT MAX(id) FROM t_order_temp WHERE orderid=?", {id}));
    // The component points at its parent through parentid; its zero price leaves the total
    // unchanged.
    run("INSERT INTO t_order_temp (orderid,parentid,itemid,price,quantity) VALUES (?,?,153,0,1)", {id, combo_row});
    // 850 + 900 + 900 = 2650 keeps the header equal to its rows; 3 + 3 + 1 = 7 rows.
    run("UPDATE d_order_temp SET totalsum=totalsum+2650 WHERE id=?", {id});
    ASSERT_EQ(stored_lines(id), 7);

    restart();
    ASSERT_EQ(lines_of(*order), (QStringList{"Капучино x2 =1800", "Лепёшка x1 =200", "Капучино x1 =850",
                                             "Капучино (без сахара)  x1 =900", "Капучино (Лепёшка)  x1 =900"}));
    order->select_row(0);
    ASSERT_TRUE(order->delete_line());
    EXPECT_EQ(stored_lines(id), 5) << "both rows of the merged line are gone";
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_order_temp WHERE orderid=? and itemid=146", {id}), 3);

    // After the first deletion the lines are flatbread, 850, the noted one and the combo, so the
    // combo is at index 3; deleting it removes it and its component, 5 → 3.
    order->select_row(3);  // the combo: its component goes with it
    ASSERT_TRUE(order->delete_line());
    EXPECT_EQ(stored_lines(id), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_order_temp WHERE parentid<>0"), 0);

    order->change_tab(1);
    order->change_tab(0);
    EXPECT_EQ(lines_of(*order),
              (QStringList{"Лепёшка x1 =200", "Капучино x1 =850", "Капучино (без сахара)  x1 =900"}));
    // The header total is brought into line with the deleted rows when the tab is left.
    EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(id, OrderTables::deferred), QString()) << "the header follows the deletions once left";
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(DeferredOrdersTest, AnOrderThatCannotBeStoredStaysOnScreen)
{
    ASSERT_TRUE(tap(146));
    // With every shift closed, storing fails: the message is shown, the tab stays active and no
    // header is written.
    run("UPDATE d_changes SET closed=1");
    order->change_tab(1);
    EXPECT_EQ(prompts_.messages(), QStringList{"Нельзя сохранить счёт, если смена закрыта!"});
    EXPECT_EQ(order->active_tab(), 0);
    EXPECT_EQ(lines_of(*order), QStringList{"Капучино x1 =900"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order_temp"), 0);
}

TEST_P(DeferredOrdersTest, SaveKeepsNothingWhenTheTotalsDisagree)
{
    // A header and a line built by hand, sent straight to the store without the window.
    order_header_struct header = order->order_header();
    order_table_struct line;
    line.item_id = 146;
    line.count = 1;
    line.price = 900;
    line.sum = 900;
    line.sale_sum = 900;

    struct row { double header_total; bool stored; };
    // The first pass has totals that agree, 900 and 900; the second sends a 700 header against a
    // 900 line.
    const QList<row> rows = {{900, true}, {700, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.header_total);
        // Id 0 on each pass makes every save a new order.
        header.id = 0;
        header.total_sum = r.header_total;
        const qint64 before = count("SELECT COUNT(*) FROM t_order_temp");
        // save returns the new header id, or id 0 with an error text naming both totals.
        const order_write written = store->save(header, {line});
        EXPECT_EQ(written.id > 0, r.stored);
        if (!r.stored) {
            EXPECT_TRUE(written.error.startsWith("Сумма табличной части (900) и шапки (700)")) << written.error.toStdString();
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM t_order_temp") - before, r.stored ? 1 : 0);
        // Neither outcome leaves a transaction open.
        EXPECT_FALSE(in_transaction());
    }
    // Only the first pass wrote a header.
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order_temp"), 1);

    // A stored order whose new lines break the totals keeps only what it had.
    const int id = store->orders().first().id;
    header.id = id;
    header.total_sum = 900;
    // temp_status 0 makes the line new, so the rows would total 900 + 900 = 1800 against the
    // header's 900; the save fails with id 0 and the single stored row stays.
    line.temp_status = 0;
    EXPECT_EQ(store->save(header, {line}).id, 0);
    EXPECT_EQ(stored_lines(id), 1);
}

TEST_P(DeferredOrdersTest, NewOrderWithoutLinesIsNotStored)
{
    // A new order with no lines gives id 0 and no header.
    EXPECT_EQ(store->save(order->order_header(), {}).id, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order_temp"), 0);
    order_header_struct header;
    order_table_type lines;
    // An unknown id reports not found and sets no error text.
    const deferred_read read = store->load(12345, header, lines);
    EXPECT_FALSE(read.found) << "an unknown deferred order";
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
}

TEST_P(DeferredOrdersTest, EveryDeferredOrderOfTheDatabaseGetsACaptionedTab)
{
    // Made elsewhere: without a number, by nobody, by an employee this database does not know.
    run("INSERT INTO d_order_temp (id,idout,employeeid,changeid) VALUES (5,NULL,0,1),(6,3,21,1),(7,4,999,1)");
    restart();
    EXPECT_EQ(captions_of(*order), (QStringList{"Отложенный счет №0 НЕ ВЫБРАНО", "Отложенный счет №3 Анна Администратор",
                                                "Отложенный счет №4 НЕ ВЫБРАНО", "   +"}));
    // The first tab is made active on header 5, which has no rows, so its table is empty.
    EXPECT_EQ(order->order_header().id, 5);
    EXPECT_TRUE(order->order_table().isEmpty());
}

TEST_P(DeferredOrdersTest, AFailedDeletionKeepsTheDeferredOrderWhole)
{
    ASSERT_TRUE(tap(146));
    order->change_tab(1);
    const int id = order->tabs().at(0).tag;
    // With the rows table dropped, removing the order fails; the header deletion is expected to be
    // rolled back.
    run("DROP TABLE t_order_temp");
    EXPECT_FALSE(store->remove(id));
    EXPECT_EQ(count("SELECT COUNT(*) FROM d_order_temp WHERE id=?", {id}), 1) << "the header deletion is rolled back";
    EXPECT_FALSE(in_transaction());
    // The failure is written once to the log and shown to nobody.
    EXPECT_EQ(db_test::log_lines_starting("Ошибка при удалении отложенного счета №" + QString::number(id)).size(), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the cashier is not interrupted";
}

// Each test runs once per engine, and EngineName names each instance after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, DeferredOrdersTest, ::testing::Values("sqlite", "mysql"), EngineName());
