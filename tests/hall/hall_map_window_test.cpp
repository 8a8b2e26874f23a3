// The hall map window offscreen: busy and free tables of the chosen hall, the choice of a table
// for the sales window, the waiter's taps, and buttons kept between redraws.
#include "hall_fixture.h"

#include "data/workplace_config.h"
#include "hall/hall_map_window.h"
#include "sales_ui/choose_record_dialog.h"
#include "support/ui_test_support.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// Halls are on. Tables 1 and 2 stand in hall 1, and table 21 stands in hall 2 at the same
// coordinates as table 1, which is allowed because they are on different maps. The sales window is
// replaced by a recorder.
class HallMapWindowTest : public HallTest {
protected:
    void SetUp() override
    {
        HallTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        workplace_config.use_location = 1;
        place(1, 10, 125);
        place(2, 130, 125);
        place(21, 10, 125);
        // Instead of opening the sales window, the map's request is appended to opened_; the bool
        // argument is ignored.
        TFM_OBJECT_DESIGN::set_sales_opener([this](bool&, int order_id, int object_id) {
            opened_.append({order_id, object_id});
        });
    }
    void TearDown() override
    {
        // The opener and the workplace config are static state shared with later tests, so both
        // are reset before the base teardown.
        TFM_OBJECT_DESIGN::set_sales_opener({});
        workplace_config = {};
        HallTest::TearDown();
    }

    static QPushButton* button(QWidget& w, const QString& name) { return w.findChild<QPushButton*>(name); }
    static QString strip(QPushButton* table) { return table->findChild<QLabel*>("lbl_status")->text(); }

    QList<QPair<int, int>> opened_;  // (order id, object id) the map opened the sales window with
};

// Two of the waiter's own orders on table 1 show their numbers on its caption. Hall 2's table has
// no button until its hall is chosen, and returning to hall 1 shows the same button again.
TEST_P(HallMapWindowTest, ShowsTheFirstHallWithBusyAndFreeTables)
{
    link(1, order(12));
    link(1, order(13));
    TFM_OBJECT_DESIGN w("use", 0, 0);
    w.show();
    QPushButton* one = w.get_object_by_tag(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->text(), "Стол 1\n(№ 12,13)\n");
    EXPECT_EQ(strip(one), "Занят");
    EXPECT_EQ(strip(w.get_object_by_tag(2)), "Свободен");
    EXPECT_EQ(one->geometry(), QRect(10, 125, 200, 200));  // no size of its own: the default
    EXPECT_EQ(w.get_object_by_tag(21), nullptr);

    QTest::mouseClick(button(w, "btn_loc_2"), Qt::LeftButton);
    ASSERT_NE(w.get_object_by_tag(21), nullptr);
    EXPECT_TRUE(w.get_object_by_tag(21)->isVisible());
    EXPECT_FALSE(one->isVisible());
    QTest::mouseClick(button(w, "btn_loc_1"), Qt::LeftButton);
    EXPECT_EQ(w.get_object_by_tag(1), one) << "the button is reused, not made anew";
    EXPECT_TRUE(one->isVisible());
}

TEST_P(HallMapWindowTest, HallsOffShowEveryTableOnOneMap)
{
    // With halls off, the hall panel is hidden and all three placed tables share one map.
    workplace_config.use_location = 0;
    TFM_OBJECT_DESIGN w("use", 0, 0);
    w.show();
    EXPECT_FALSE(w.findChild<QWidget*>("pnl_locations")->isVisible());
    EXPECT_EQ(w.objects().size(), 3);
}

// In "use" mode a free table is chosen at once. A busy table asks first: "no" keeps the window
// open, and "yes" accepts it, so the question is asked twice.
TEST_P(HallMapWindowTest, UseChoosesAFreeTableAndABusyOneOnlyWhenConfirmed)
{
    link(1, order(12));
    {
        TFM_OBJECT_DESIGN w("use", 0, 0);
        w.show();
        QTest::mouseClick(w.get_object_by_tag(2), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.chosen_object_id(), 2);
    }
    {
        TFM_OBJECT_DESIGN w("use", 0, 0);
        w.show();
        // The answer is queued before the tap that raises the question.
        prompts_.answer_no();
        QTest::mouseClick(w.get_object_by_tag(1), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        prompts_.answer_yes();
        QTest::mouseClick(w.get_object_by_tag(1), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.chosen_object_id(), 1);
    }
    EXPECT_EQ(prompts_.messages(), QStringList(2, "Этот стол занят, хотите добавить еще один счет к этому столу?"));
    {
        // With 1 as the third constructor argument, btn_no_table accepts with object id 0.
        TFM_OBJECT_DESIGN w("use", 0, 1);
        w.show();
        QTest::mouseClick(button(w, "btn_no_table"), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.chosen_object_id(), 0);
    }
}

// In "of" mode, tapping table 1 opens the waiter's own order, and tapping table 2 only tells the
// waiter whose order it is. The map keeps its old state until show_restaruant_map redraws it,
// after which free table 2 opens a new order.
TEST_P(HallMapWindowTest, WaiterOpensNewOrderOwnOrderOrIsToldWhoseItIs)
{
    const int own = order(12);
    link(1, own);
    link(2, order(40, other_waiter));
    TFM_OBJECT_DESIGN w("of", 0, 0);
    w.show();
    QTest::mouseClick(w.get_object_by_tag(1), Qt::LeftButton);
    QTest::mouseClick(w.get_object_by_tag(2), Qt::LeftButton);
    ASSERT_EQ(exec("DELETE FROM t_object_design_link WHERE objectid=2"), "");
    EXPECT_EQ(strip(w.get_object_by_tag(2)), "Занят");
    w.show_restaruant_map();
    EXPECT_EQ(strip(w.get_object_by_tag(2)), "Свободен");
    EXPECT_EQ(w.get_object_by_tag(2)->text(), "Стол 2\n");
    QTest::mouseClick(w.get_object_by_tag(2), Qt::LeftButton);
    // {own, 0} opens an existing order with no table; {0, 2} opens a new order on table 2.
    EXPECT_EQ(opened_, (QList<QPair<int, int>>{{own, 0}, {0, 2}}));
    EXPECT_EQ(prompts_.messages(), QStringList{"Счет закреплен за другим сотрудником..."});
}

// A table is as large as stored, and its caption shrinks (and at last shortens) until another
// waiter's long name fits it.
TEST_P(HallMapWindowTest, TableKeepsItsSizeAndItsCaptionFitsIt)
{
    // Every placed table is stored at 100x100, smaller than the 200x200 default.
    ASSERT_EQ(exec("UPDATE t_object_design SET object_h=100,object_w=100"), "");
    ASSERT_EQ(exec("UPDATE s_employee SET name='Ахметова-Сулейменова' WHERE id=6"), "");
    link(1, order(40, other_waiter));
    TFM_OBJECT_DESIGN w("of", 0, 0);
    w.show();
    QPushButton* busy = w.get_object_by_tag(1);
    QPushButton* free = w.get_object_by_tag(2);
    EXPECT_EQ(busy->geometry(), QRect(10, 125, 100, 100));
    EXPECT_EQ(free->geometry(), QRect(130, 125, 100, 100)) << "no wider than stored, over its neighbour";
    EXPECT_LT(busy->font().pointSize(), free->font().pointSize());
    const QStringList lines = busy->text().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "Стол 1");
    EXPECT_TRUE(lines.at(1).startsWith("(Ахметова")) << lines.at(1).toStdString();
    for (const QString& line : lines)
        EXPECT_LE(QFontMetrics(busy->font()).horizontalAdvance(line), busy->width() - 8) << line.toStdString();
}

// Several orders on one table: the pick list shows their numbers and guests, and only the
// waiter's own order opens.
TEST_P(HallMapWindowTest, SeveralOrdersOnATableArePickedFromAList)
{
    const int own_12 = order(12);
    const int own_13 = order(13);
    link(1, own_12);
    link(1, own_13);
    link(1, order(40, other_waiter));
    TFM_OBJECT_DESIGN w("of", 0, 0);
    w.show();
    // The other waiter's order is shown by name, not by number.
    EXPECT_EQ(w.get_object_by_tag(1)->text(), "Стол 1\n(№ 12,13)\n(Ахметов)\n");

    ModalWatchdog watchdog(10000);
    const auto pick = [&](int row) {
        // The handler for the order list is registered before the tap that opens the list.
        when_modal<TFM_MULTIPLE_CHOOSE_DISC_ITEM>([row](TFM_MULTIPLE_CHOOSE_DISC_ITEM* list) {
            auto* grid = named<QTableWidget>(list, "grid");
            ASSERT_EQ(grid->rowCount(), 3);
            EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Счет №");
            EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Гостей");
            // The list holds the three orders in the order 12, 13, 40, the last one being the
            // other waiter's.
            EXPECT_EQ(grid->item(row, 0)->text(), row == 2 ? "40" : row == 1 ? "13" : "12");
            grid->selectRow(row);
            QTest::mouseClick(named<QPushButton>(list, "btn_accept"), Qt::LeftButton);
        });
        QTest::mouseClick(w.get_object_by_tag(1), Qt::LeftButton);
    };
    pick(1);
    pick(2);
    // Picking row 1 opens order 13; picking row 2, the other waiter's order 40, only shows the
    // message.
    EXPECT_EQ(opened_, (QList<QPair<int, int>>{{own_13, 0}}));
    EXPECT_EQ(prompts_.messages(), QStringList{"Счет закреплен за другим сотрудником..."});
}

TEST_P(HallMapWindowTest, GameModeIsRefusedWithAMessage)
{
    // Game mode chooses nothing and explains why in a message.
    EXPECT_FALSE(choose_object("game", 0, 0).chosen);
    EXPECT_EQ(prompts_.messages(),
              QStringList{"Карта зала для повременных тарифов пока недоступна в этой версии программы."});
}

// Every test runs once per engine, on SQLite and on MariaDB through the "mysql" driver.
INSTANTIATE_TEST_SUITE_P(Engines, HallMapWindowTest, ::testing::Values("sqlite", "mysql"), EngineName());
