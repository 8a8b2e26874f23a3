// Refusing dishes already sent to the kitchen: a negative line linked to the row it takes back,
// new totals, the refusal ticket, the journals, and the order shown again as it now stands.
#include "sales_fixture.h"

#include "core/app_state.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/workplace_config.h"
#include "sales/order_reader.h"
#include "sales/order_store.h"
#include "sales_ui/order_refusal.h"
#include "sales_ui/sales_order.h"
#include "sales_ui/sales_window.h"
#include "support/ui_test_support.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

constexpr int cappuccino = 146;  // 900
constexpr int flatbread = 153;   // 200
constexpr int combo = 9100;      // a lunch of cappuccino and flatbread, 1000

// Kitchen tickets asked for, as "unsub 7"; a reason set here makes the printer fail.
class RecordedDocuments final : public OrderDocuments {
public:
    // Records each request as the kind followed by the order id and answers with error, so setting
    // error makes the ticket fail after the refusal has been written.
    QString print_sub_ord(int order_id, const QSqlDatabase&, const QString& kind) override
    {
        calls << kind + " " + QString::number(order_id);
        return error;
    }
    QStringList calls;
    QString error;
};

}  // namespace

class RefusalTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app_state.interface_code = 3;  // waiter
        // Kitchen tickets are switched on, so each refusal asks for one "unsub" ticket, which
        // documents_ records.
        workplace_config.printsubord = 1;
        // Sends ticket printing to documents_. TearDown puts null back before the fixture tears
        // down, because documents_ is destroyed along with the test object.
        set_order_documents(&documents_);
        order_.nil_header_body();
        // After a refusal the order reloads itself through show_saved, so order_ then shows the
        // stored rows merged rather than what was in memory.
        order_.set_saved_order_reload([this](int id) { return show_saved(id); });
    }
    void TearDown() override
    {
        set_order_documents(nullptr);
        SalesFixture::TearDown();
    }

    // Adds a line and writes it: a new order is saved, a saved one gets the line added.
    void sell_and_save(int item_id, double count, const complex_array_type& components = {})
    {
        // The combo is not among the demo goods, so its s_items row is inserted here and its menu
        // row is built by hand.
        const menu_struct row = item_id == combo ? combo_row() : menu_row(item_id);
        ASSERT_TRUE(order_.add_to_order_table(row, components, {}, 0, 0, row.price, count));
        ASSERT_TRUE(begin_transaction());
        const order_header_struct& h = order_.order_header();
        // A new order (id 0) is written whole. A saved order gets only the line just added, the
        // last in the table, written as an update.
        const int id = h.id == 0
            ? TDM_WORK_BASE::instance().save_to_base(h, order_.order_table()).id
            : TDM_WORK_BASE::instance().update_to_base(h, {order_.order_table().last()}, OrderTables::saved, 1).id;
        ASSERT_GT(id, 0);
        ASSERT_TRUE(commit_transaction());
        // Reloading after the commit gives order_ the stored ids and the merged lines that a
        // refusal works on.
        ASSERT_TRUE(show_saved(id));
    }
    // What the sales window does to show a stored order.
    bool show_saved(int id)
    {
        order_header_struct h;
        order_table_type lines;
        // Fails when the header is not found or when load_order_lines answers with non-empty text.
        if (!load_order_header(id, h, OrderTables::saved).found
            || !load_order_lines(id, {}, OrderTables::saved, lines).isEmpty())
            return false;
        order_.load_order(h, lines);
        return true;
    }
    menu_struct combo_row()
    {
        run("INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,complex,i_useInMenu,mark_deleted) "
            "VALUES (9100,0,0,'Обед','ОБЕД',1000,1,1,0)");
        menu_struct row;
        row.item_id = row.pos_id = combo;
        row.name = "Обед";
        row.price = 1000;
        row.complex = 1;
        return row;
    }
    int order_id() const { return order_.order_header().id; }
    // Stored top-level and component rows: "item quantity coocked parent-mark printed" by id.
    QStringList stored_rows() const
    {
        QSqlQuery q(db());
        // Component rows are included too: a row whose parentid is 0 prints as "line" and any
        // other as "part". For a refusal row, coocked holds minus the id of the row it takes back.
        q.prepare("SELECT itemid,quantity,coocked,parentid,printed,price FROM t_order WHERE orderid=? ORDER BY id");
        q.addBindValue(order_id());
        EXPECT_TRUE(q.exec());
        QStringList rows;
        while (q.next())
            rows << QString("%1 x%2 c%3 %4 p%5 %6")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toDouble())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt() == 0 ? "line" : "part")
                        .arg(q.value(4).toInt())
                        .arg(q.value(5).toDouble());
        return rows;
    }
    QList<int> row_ids() const
    {
        QSqlQuery q(db());
        // Only top-level rows are listed, oldest first, so index 0 is the first row saved and
        // refusal rows come after the sales.
        q.prepare("SELECT id FROM t_order WHERE orderid=? and parentid=0 ORDER BY id");
        q.addBindValue(order_id());
        EXPECT_TRUE(q.exec());
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }
    double stored_total() const
    {
        return db_test::scalar(db(), "SELECT totalsum FROM d_order WHERE id=?", {order_id()}).toDouble();
    }

    RecordedDocuments documents_;
    MemoryDeferredOrders deferred_;
    // Declared after deferred_, so deferred_ is already built when order_ takes it, because
    // members are constructed in declaration order.
    SalesOrder order_{deferred_};
};

TEST_P(RefusalTest, RefusingTwoOfFiveAddsALinkedNegativeLineAndNewTotalsAndTheReloadShowsThree)
{
    sell_and_save(cappuccino, 5);
    sell_and_save(flatbread, 1);
    const int id = order_id();
    ASSERT_EQ(add_strange_action(1, id, 0, 0), QString());  // unlocked: refusals of this order are journaled as sensitive
    const QList<int> saved_rows = row_ids();
    ASSERT_EQ(saved_rows.size(), 2);
    // 5 × 900 for the cappuccinos plus 1 × 200 for the flatbread gives 4700.
    const double saved_total = stored_total();
    ASSERT_DOUBLE_EQ(saved_total, 4700);

    // The yes confirms the refusal and "2" answers the quantity keypad; row 0 is the cappuccino
    // line.
    prompts_.answer_yes();
    prompts_.type("2");
    order_.select_row(0);
    ASSERT_TRUE(order_.delete_line());

    EXPECT_EQ(stored_rows(), (QStringList{"146 x5 c0 line p0 900", "153 x1 c0 line p0 200",
                                          QString("146 x-2 c%1 line p0 900").arg(-saved_rows[0])}))
        << "the saved rows stay as they were; the refusal points at the row it takes back";
    // 4700 − 2 × 900 = 2900 once the negative line is counted.
    EXPECT_DOUBLE_EQ(stored_total(), 2900);
    EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(id), QString());
    // The refusal row's own sum is −2 × 900, found through coocked, which points at the sale row.
    EXPECT_EQ(db_test::scalar(db(), "SELECT salesum FROM t_order WHERE coocked=?", {-saved_rows[0]}).toDouble(), -1800);

    ASSERT_EQ(order_.order_table().size(), 2);
    EXPECT_DOUBLE_EQ(order_.order_table()[0].count, 3) << "the reloaded order merges 5 and -2";
    // A line that is already stored has status 1, while a line added but not yet saved has status
    // 0, as LinesNotYetSaved shows.
    EXPECT_EQ(order_.order_table()[0].status, 1);
    EXPECT_DOUBLE_EQ(order_.order_header().total_sum, 2900);
    EXPECT_FALSE(order_.was_modyfied_t()) << "nothing is left to save";

    // Only keypad prompts are kept, so the yes/no confirmation does not count here.
    const QStringList keypads = [&] {
        QStringList k;
        for (const auto& s : prompts_.shown())
            if (s.kind == "keypad")
                k << s.text;
        return k;
    }();
    EXPECT_EQ(keypads, QStringList{"Введите кол-во отказываемых позиций"});
    EXPECT_EQ(documents_.calls, QStringList{"unsub " + QString::number(id)});
    EXPECT_TRUE(journal().contains(QString("Отказ от позиции Капучино, в количестве 2, в счете №%1 - Анна Администратор|4").arg(id)))
        << journal().join("\n").toStdString();
    // Rows with action 2 carry the refused item and the order value after the refusal, 2900.
    EXPECT_EQ(db_test::scalar(db(), "SELECT itemid FROM z_strange_actions WHERE orderid=? and action=2", {id}).toInt(),
              cappuccino);
    EXPECT_DOUBLE_EQ(
        db_test::scalar(db(), "SELECT order_value FROM z_strange_actions WHERE orderid=? and action=2", {id}).toDouble(),
        2900);
}

TEST_P(RefusalTest, QuantitiesThatCannotBeRefusedWriteNothing)
{
    const struct {
        const char* typed;
        const char* message;  // empty: nothing is said
    } cases[] = {
        {"6", "Нельзя отказать большее количество товара чем есть на самом деле!"},
        {"0", ""},
        {"abc", ""},
        {"-1", ""},  // would add two dishes through a refusal
    };
    sell_and_save(cappuccino, 5);
    const QStringList before = stored_rows();
    // Each case looks only at the prompts shown after its own start, so messages from earlier
    // cases do not leak in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t shown = prompts_.shown().size();
        prompts_.answer_yes();
        prompts_.type(c.typed);
        order_.select_row(0);
        EXPECT_FALSE(order_.delete_line());
        QStringList messages;
        for (size_t i = shown; i < prompts_.shown().size(); ++i)
            if (prompts_.shown()[i].kind == "message" && prompts_.shown()[i].mode != "dlg")
                messages << prompts_.shown()[i].text;
        EXPECT_EQ(messages, *c.message ? QStringList{c.message} : QStringList{});
        // After every case the stored rows are the same and the line still counts 5.
        EXPECT_EQ(stored_rows(), before);
        EXPECT_DOUBLE_EQ(order_.order_table()[0].count, 5);
    }
    EXPECT_TRUE(documents_.calls.isEmpty());
}

TEST_P(RefusalTest, ALineOfOneIsRefusedWithoutTheKeypadAndALineOfNothingCannotBeRefused)
{
    // A line of 1 leaves nothing to choose, so no keypad answer is queued. After the reload the
    // line holds 1 − 1 = 0.
    sell_and_save(flatbread, 1);
    prompts_.answer_yes();
    order_.select_row(0);
    ASSERT_TRUE(order_.delete_line());
    EXPECT_DOUBLE_EQ(order_.order_table()[0].count, 0);

    prompts_.answer_yes();
    order_.select_row(0);
    // The second attempt finds nothing left and fails with a message. The stored rows stay at the
    // sale and its one refusal.
    EXPECT_FALSE(order_.delete_line());
    EXPECT_EQ(prompts_.messages().last(), "Эту позицию невозможно отказать!");
    EXPECT_EQ(stored_rows().size(), 2);
    for (const auto& s : prompts_.shown())
        EXPECT_NE(s.kind, "keypad");
}

TEST_P(RefusalTest, AMergedLineIsRefusedFromItsNewestRowsAndNoRowGoesBelowZero)
{
    sell_and_save(cappuccino, 2);
    sell_and_save(cappuccino, 3);
    ASSERT_EQ(order_.order_table().size(), 1);
    ASSERT_DOUBLE_EQ(order_.order_table()[0].count, 5);
    // rows[0] is the row of 2 and rows[1] the row of 3.
    const QList<int> rows = row_ids();

    prompts_.answer_yes();
    // The 4 is taken newest row first: 3 from rows[1], then 1 from rows[0]. That leaves rows[0]
    // with 1 and the line at 5 − 4 = 1.
    prompts_.type("4");
    order_.select_row(0);
    ASSERT_TRUE(order_.delete_line());
    EXPECT_EQ(stored_rows(), (QStringList{"146 x2 c0 line p0 900", "146 x3 c0 line p0 900",
                                          QString("146 x-3 c%1 line p0 900").arg(-rows[1]),
                                          QString("146 x-1 c%1 line p0 900").arg(-rows[0])}));
    EXPECT_DOUBLE_EQ(order_.order_table()[0].count, 1);

    // With 1 left, no keypad is shown. The only row that still has something is rows[0], and the
    // total becomes 5 × 900 − 5 × 900 = 0.
    prompts_.answer_yes();
    order_.select_row(0);
    ASSERT_TRUE(order_.delete_line());
    EXPECT_EQ(stored_rows().last(), QString("146 x-1 c%1 line p0 900").arg(-rows[0]))
        << "the only row with something left";
    EXPECT_DOUBLE_EQ(stored_total(), 0);
}

TEST_P(RefusalTest, WhatAnotherWorkstationRefusedMeanwhileCannotBeRefusedAgain)
{
    sell_and_save(cappuccino, 5);
    // The inserted row has the shape a refusal writes: quantity −3, with coocked set to minus the
    // sale row's id.
    const int row = row_ids().first();
    // Another waiter on the shared database refused 3 while this window still shows 5.
    run("INSERT INTO t_order (orderid,parentid,itemid,note,price,quantity,coocked,printed,measure_id) "
        "VALUES (?,0,146,'',900,-3,?,0,0)",
        {order_id(), -row});
    prompts_.answer_yes();
    prompts_.type("4");
    order_.select_row(0);
    // The window still shows 5, but delete_line counts what is stored: only 5 − 3 = 2 can be
    // refused, and 4 is more.
    EXPECT_FALSE(order_.delete_line());
    EXPECT_EQ(prompts_.messages().last(), "Нельзя отказать большее количество товара чем есть на самом деле!");
    EXPECT_EQ(stored_rows().size(), 2);
}

TEST_P(RefusalTest, ACombosComponentsAreRefusedWithIt)
{
    complex_array coffee;
    coffee.item_id = cappuccino;
    coffee.count = 2;
    coffee.price = 450.5;
    complex_array bread;
    bread.item_id = flatbread;
    bread.count = 2;
    bread.price = 49.5;
    // Two combos, each made of two coffees and two flatbreads at their own component prices.
    sell_and_save(combo, 2, {coffee, bread});
    const int row = row_ids().first();

    prompts_.answer_yes();
    prompts_.type("1");
    order_.select_row(0);
    ASSERT_TRUE(order_.delete_line());
    const QStringList rows = stored_rows();
    // Three saved rows (the combo and its two parts) plus the three rows the refusal writes.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.mid(3), (QStringList{QString("9100 x-1 c%1 line p0 1000").arg(-row), "146 x-1 c0 part p0 450.5",
                                        "153 x-1 c0 part p0 49.5"}))
        << "components at -1 each, their prices as stored";
    EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(order_id()), QString());
}

TEST_P(RefusalTest, AFailedTicketIsShownAndLoggedAndTheRefusalStaysSaved)
{
    sell_and_save(cappuccino, 5);
    // The refusal is committed before the ticket is printed, so the failing printer leaves it
    // stored.
    documents_.error = "Принтер \"Кухня\" не отвечает";
    prompts_.answer_yes();
    prompts_.type("2");
    order_.select_row(0);
    ASSERT_TRUE(order_.delete_line());
    const QString text = "Отказ произошел, но не распечатался чек, предупредите повара! Принтер \"Кухня\" не отвечает";
    EXPECT_EQ(prompts_.messages().last(), text);
    EXPECT_EQ(db_test::log_lines_starting("Отказ произошел"), QStringList{text});
    EXPECT_EQ(stored_rows().size(), 2);
    // The message comes after the transaction has ended, so no transaction is left open.
    EXPECT_FALSE(in_transaction());
}

TEST_P(RefusalTest, LinesNotYetSavedStayInTheOrderAndOutOfTheStoredTotals)
{
    sell_and_save(cappuccino, 5);
    // This line is added in memory only and is not written; it keeps status 0.
    ASSERT_TRUE(order_.add_to_order_table(menu_row(flatbread), {}, {}, 0, 0, 200, 1));
    prompts_.answer_yes();
    prompts_.type("2");
    order_.select_row(0);
    ASSERT_TRUE(order_.delete_line());
    // Stored total: 5 × 900 − 2 × 900 = 2700. The in-memory total adds the unsaved 200 and gives
    // 2900.
    EXPECT_DOUBLE_EQ(stored_total(), 2700);
    EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(order_id()), QString());
    ASSERT_EQ(order_.order_table().size(), 2);
    EXPECT_EQ(order_.order_table()[1].item_id, flatbread);
    EXPECT_EQ(order_.order_table()[1].status, 0);
    EXPECT_TRUE(order_.was_modyfied_t()) << "the kept line is still to be saved";
    EXPECT_DOUBLE_EQ(order_.order_header().total_sum, 2900);
}

TEST_P(RefusalTest, WithoutTheRightNothingIsAsked)
{
    sell_and_save(cappuccino, 5);
    // Takes the right away from employee 21, the employee the fixture logs in.
    run("UPDATE t_employee_front_rights SET can_refuse_row=0 WHERE empid=21");
    order_.select_row(0);
    EXPECT_FALSE(order_.delete_line());
    EXPECT_EQ(prompts_.messages(), QStringList{"Нет прав!"});
    EXPECT_EQ(stored_rows().size(), 1);
}

TEST_P(RefusalTest, DeleteTappedOnASavedLineOfTheWindowRefusesAndTheGridShowsWhatIsLeft)
{
    sell_and_save(cappuccino, 5);
    TFM_SALES window(deferred_);
    ASSERT_TRUE(window.init_form_show(order_id(), 3));
    window.resize(1024, 768);
    window.show();
    QApplication::processEvents();

    // The row is selected by a tap, and btn_delete then uses the queued yes and "2".
    tap_grid_row(&window, 0);
    prompts_.answer_yes();
    prompts_.type("2");
    tap(named<QPushButton>(&window, "btn_delete"));

    auto* grid = named<QTableView>(&window, "order_grid");

    // Column 2 is the count: 5 − 2 = 3.
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "3");
    EXPECT_EQ(stored_rows().size(), 2);
    // Both queued answers were used, so both the confirmation and the keypad were shown.
    EXPECT_TRUE(prompts_.all_answers_used());
}

// Each test runs once on SQLite and once on MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, RefusalTest, ::testing::Values("sqlite", "mysql"), EngineName());
