// The cook screen, the ready-dish screen and the waiter order list offscreen: double taps on the
// dish list, the stage buttons, the division ticks of the settings page, the waiter's buttons.
#include "kitchen_fixture.h"

#include "data/db_base.h"
#include "ui/key_bindings.h"
#include "kitchen/cook_window.h"
#include "kitchen/ready_dishes_window.h"
#include "kitchen/waiter_list_window.h"
#include "support/ui_test_support.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

// Sets a cook's name in SetUp and adds offscreen helpers that read the dish tree and tap rows the
// way a user would.
class KitchenWindowsTest : public KitchenTest {
protected:
    void SetUp() override
    {
        KitchenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app_state.employee_name = QStringLiteral("Повар Иван");
    }

    // The dish rows of the list as "name|Зак|Отк|Кол", group headers left out.
    static QStringList dishes(DishScreen& w, int total_column = 3)
    {
        QStringList out;
        QTreeWidget* grid = w.grid();
        // Only the children of top-level items are read, so the order headers never appear; the
        // ready-dish screen keeps its total in column 1.
        for (int g = 0; g < grid->topLevelItemCount(); ++g)
            for (int c = 0; c < grid->topLevelItem(g)->childCount(); ++c) {
                QTreeWidgetItem* item = grid->topLevelItem(g)->child(c);
                out << item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" + item->text(total_column);
            }
        return out;
    }

    // A finger's double tap on the row, delivered to the list as the window system would.
    static void double_tap(DishScreen& w, int row_of_first_group = 0)
    {
        QTreeWidget* grid = w.grid();
        // Only the first order group is reachable; a missing row fails the calling test instead of
        // crashing it.
        QTreeWidgetItem* item = grid->topLevelItem(0)->child(row_of_first_group);
        ASSERT_NE(item, nullptr);
        // The row has to be scrolled into view, otherwise its visual rect lies outside the
        // viewport and the tap lands elsewhere.
        grid->scrollToItem(item);
        ::double_tap(grid->viewport(), grid->visualItemRect(item).center());
    }

    static void tap(QListWidget* list, QListWidgetItem* item)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

    static void show(QWidget& w)
    {
        // A fixed size keeps row geometry the same on every run.
        w.resize(1024, 768);
        w.show();
        // Row rectangles are only valid once the window is exposed, so the taps depend on this
        // wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
};

TEST_P(KitchenWindowsTest, WithoutStagesADoubleTapCooksTheDishAndItLeavesTheList)
{
    const int o = order(12);
    const int plov = line(o, 10, 3, hot);
    // A -1 line whose stage is minus the plov id cancels part of that line, so the row reads 3
    // ordered, -1 refused, 2 in all.
    line(o, 10, -1, hot, -plov);
    line(o, 11, 1, cold);
    TFM_COOK w;
    show(w);
    EXPECT_FALSE(w.stage_button(0)->isVisible());
    EXPECT_EQ(w.grid()->topLevelItem(0)->text(0), "СЧЕТ № 12; Сотр: Петрова; Стол: Стол 4");
    EXPECT_EQ(dishes(w), (QStringList{"Салат|||1", "Плов|3|-1|2"}));

    // Answering no leaves the list untouched; row 1 of the first group is the plov, below the
    // salad.
    prompts_.answer_no();
    double_tap(w, 1);
    EXPECT_EQ(dishes(w).size(), 2);
    prompts_.answer_yes();
    double_tap(w, 1);
    EXPECT_EQ(prompts_.messages(), (QStringList{"Приготовить \"Плов\"?", "Приготовить \"Плов\"?"}));
    EXPECT_EQ(dishes(w), QStringList{"Салат|||1"});
    // With stages off, a confirmed tap jumps the dish straight to stage 3.
    EXPECT_EQ(scalar("SELECT coocked FROM t_order WHERE id=?", {plov}).toInt(), 3);
}

TEST_P(KitchenWindowsTest, WithStagesThreeTapsReachTheLastStageAndAFourthIsRefused)
{
    // With this option the stage buttons appear and each confirmed tap moves a dish one stage on.
    set_option("statusInCook", "1");
    const int dish = line(order(1), 10, 1, hot);
    TFM_COOK w;
    show(w);
    ASSERT_TRUE(w.stage_button(0)->isVisible());
    for (int stage = 0; stage < 3; ++stage) {
        w.stage_button(stage)->click();
        ASSERT_EQ(dishes(w).size(), 1) << "stage " << stage;
        prompts_.answer_yes();
        double_tap(w);
        EXPECT_TRUE(dishes(w).isEmpty()) << "stage " << stage;
        // Each pass shows the dish under the button for its current stage and taps it on, so
        // coocked goes 1, 2, 3.
        EXPECT_EQ(scalar("SELECT coocked FROM t_order WHERE id=?", {dish}).toInt(), stage + 1);
    }
    // Button 3 lists dishes that are already at stage 3, the last one.
    w.stage_button(3)->click();
    prompts_.answer_yes();
    prompts_.answer_yes();  // "Прочитано"
    double_tap(w);
    EXPECT_EQ(prompts_.messages().last(), "Товар \"Плов\" находится в последней стадии!");
    EXPECT_EQ(prompts_.messages().first(), "Переместить \"Плов\" в следующую стадию?");
    // A refused move leaves the stored stage at 3.
    EXPECT_EQ(scalar("SELECT coocked FROM t_order WHERE id=?", {dish}).toInt(), 3);
}

TEST_P(KitchenWindowsTest, CookScreenMakesTheOrderIndexesOnAWorkstationWithoutTheSalesWindow)
{
    // Each engine lists its indexes in a different catalogue, so the query is chosen by engine.
    const QString sql = engine() == "mysql"
        ? "SELECT count(*) FROM information_schema.statistics WHERE table_schema=DATABASE() AND index_name=?"
        : "SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?";
    // The schema comes without this index; only opening the cook window may create it.
    ASSERT_EQ(scalar(sql, {"ix_d_order_change"}).toInt(), 0);
    TFM_COOK w;
    show(w);
    EXPECT_GT(scalar(sql, {"ix_d_order_change"}).toInt(), 0);
}

TEST_P(KitchenWindowsTest, TickingADivisionLimitsTheListAndPersonalTicksBelongToTheCook)
{
    const int o = order(1);
    line(o, 10, 1, hot);
    line(o, 11, 1, cold);
    TFM_COOK w;
    show(w);
    EXPECT_EQ(dishes(w).size(), 2);  // nothing ticked: every division

    named<QPushButton>(&w, "btn_settings")->click();
    QListWidget* list = w.division_list();
    // One row for each of the three seeded divisions, including the two that share a name.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Горячий цех");
    const QList<QListWidgetItem*> cold_rows = list->findItems("Холодный цех", Qt::MatchExactly);
    ASSERT_EQ(cold_rows.size(), 1);
    tap(list, cold_rows[0]);
    EXPECT_EQ(cold_rows[0]->checkState(), Qt::Checked);
    // Closing the settings page reloads the list, which then holds only the cold division's dish.
    named<QPushButton>(&w, "btn_settings")->click();
    EXPECT_EQ(dishes(w), QStringList{"Салат|||1"});

    // Per cook: this cook has ticked nothing yet, so he sees all; his tick is his own.
    named<QPushButton>(&w, "btn_settings")->click();
    // Turns on per-cook ticks; the earlier tick on the shared setting does not carry over.
    named<QCheckBox>(&w, "chk_personalDivs")->click();
    EXPECT_EQ(get_option("personalDivs"), "1");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    tap(list, list->item(0));
    named<QPushButton>(&w, "btn_settings")->click();
    EXPECT_EQ(dishes(w), QStringList{"Плов|||1"});
    // Employee 6 has no personal ticks, so after reactivation the window again shows every
    // division.
    app_state.employee_id = 6;
    w.activate();
    EXPECT_EQ(dishes(w).size(), 2);
}

TEST_P(KitchenWindowsTest, OptionsCollapseOrdersATapTogglesOneAndTheRefreshKeepsTheSelectedOrderOpen)
{
    line(order(1), 10, 1, hot);
    line(order(2), 11, 1, cold);
    TFM_COOK w;
    show(w);
    QTreeWidget* grid = w.grid();
    ASSERT_EQ(grid->topLevelItemCount(), 2);
    QMenu* options = named<QPushButton>(&w, "btn_options")->menu();
    ASSERT_NE(options, nullptr);
    // The options menu is expected to hold collapse at index 0 and expand at index 1.
    options->actions().at(0)->trigger();  // "Свернуть всё"
    EXPECT_FALSE(grid->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(grid->topLevelItem(1)->isExpanded());

    // Order 2 is the first top-level item, so the second one is order 1.
    QTreeWidgetItem* second = grid->topLevelItem(1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(second).center());
    EXPECT_TRUE(second->isExpanded());
    w.show_list();  // what the 30-second timer does
    // The refresh rebuilds the tree but keeps order 1 current and expanded while the other stays
    // collapsed.
    EXPECT_EQ(grid->currentItem()->text(0), "СЧЕТ № 1; Сотр: Петрова; Стол: Стол 4");
    EXPECT_TRUE(grid->currentItem()->isExpanded());
    EXPECT_FALSE(grid->topLevelItem(0)->isExpanded());
    options->actions().at(1)->trigger();  // "Развернуть всё"
    EXPECT_TRUE(grid->topLevelItem(0)->isExpanded());
}

TEST_P(KitchenWindowsTest, HandedOverStageShowsAtMostThirtyDishes)
{
    set_option("statusInCook", "1");
    const int o = order(1);
    for (int i = 0; i < 33; ++i)
        line(o, 10, 1, hot, 3);
    TFM_COOK w;
    show(w);
    w.stage_button(3)->click();
    // The list stops at 30 of the 33 rows.
    EXPECT_EQ(dishes(w).size(), 30);
}

TEST_P(KitchenWindowsTest, ReadyDishScreenListsEveryStageWithoutStagesAndPaintsStartedDishes)
{
    const int o = order(1);
    // The plov is at stage 1 and the salad at stage 0, both ordered three minutes ago.
    line(o, 10, 1, hot, 1, 3);
    line(o, 11, 1, cold, 0, 3);
    TFM_COOCKED w;
    show(w);
    EXPECT_FALSE(w.stage_button(0)->isVisible());
    // The ready-dish screen keeps its total in column 1, not column 3.
    const QStringList rows = dishes(w, 1);
    ASSERT_EQ(rows.size(), 2);
    QTreeWidgetItem* started = w.grid()->topLevelItem(0)->child(1);
    EXPECT_EQ(started->text(0), "Плов");
    // A dish that has reached stage 1 is painted with this green background.
    EXPECT_EQ(started->background(0).color(), QColor(192, 220, 192));
    named<QPushButton>(&w, "btn_exit")->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_P(KitchenWindowsTest, WaiterListOpensOrdersInTheSalesWindowAndClosesWithIt)
{
    const int own = order(12);
    // Order 13 is already printed; order 14 belongs to employee 6 and must not be listed.
    order(13, waiter_id, 4, 0, 1);
    order(14, 6);
    // Item 12 carries markup characters in its name, to test escaping in the dish text.
    line(own, 12, 2, 0, 0);
    QList<std::pair<int, int>> opened;
    bool close_after = false;
    // The opener records the mode and order id of each call and reports back whether the waiter
    // list should close.
    TFM_OF::set_sales_opener([&](int mode, bool& close_interface, int id) {
        opened.append({mode, id});
        close_interface = close_after;
    });
    // Without key bindings in the database, the Insert key would open nothing.
    ensure_key_bindings(db());
    TFM_OF w;
    show(w);
    // Only the waiter's own open orders, 12 and 13, are listed; order 13 is in row 0.
    ASSERT_EQ(w.grid()->rowCount(), 2);
    EXPECT_EQ(w.grid()->item(0, 0)->text(), "Распечатан");
    EXPECT_EQ(w.grid()->item(1, 1)->text(), "12");

    named<QPushButton>(&w, "btn_full_mode")->click();
    EXPECT_EQ(get_option("of_full_mode"), "1");
    // The full mode is saved as an option, and the dish text escapes the item's name.
    EXPECT_EQ(w.rows()[1].dishes_html, "2 x Чай &lt;b&gt;");

    w.grid()->selectRow(1);
    named<QPushButton>(&w, "btn_show_order_of")->click();
    named<QPushButton>(&w, "btn_new_order_of")->click();
    // Show opens the selected order in mode 3 with its id; New opens mode 0 with id 0.
    EXPECT_EQ(opened, (QList<std::pair<int, int>>{{3, own}, {0, 0}}));
    EXPECT_TRUE(w.isVisible());
    close_after = true;
    QTest::keyClick(&w, Qt::Key_Insert);  // "Новый счет" in the site's key table
    EXPECT_EQ(opened.size(), 3);
    EXPECT_FALSE(w.isVisible());
    // The opener captures locals of this test by reference, so it must be cleared before they go
    // out of scope.
    TFM_OF::set_sales_opener(nullptr);
}

// Every test of the suite runs once on SQLite and once on MariaDB.
INSTANTIATE_TEST_SUITE_P(Engines, KitchenWindowsTest, ::testing::Values("sqlite", "mysql"), EngineName());
