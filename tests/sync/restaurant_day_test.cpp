// A restaurant day of the demo cafe through the real windows offscreen, against the development
// back office: the waiter takes a table on the hall map and orders, the kitchen and bar tickets
// print, the cook moves the dishes through the stages, the waiter sees them ready and prints the
// pre-bill, the cashier takes the payment at the cash desk, the table is free again and the order
// reaches the back office once.
#include "workstation_day_fixture.h"

#include "hall/hall_map_window.h"
#include "kitchen/cook_window.h"
#include "kitchen/ready_dishes_window.h"
#include "sales_ui/sales_window.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeWidget>

namespace {

constexpr int table_1 = 101;  // "Стол 1" of the main hall
constexpr int waiter_id = 26;

// The dish rows of a kitchen screen's list, group headers left out.
QStringList dish_names(DishScreen* screen)
{
    QStringList out;
    QTreeWidget* grid = screen->grid();
    for (int g = 0; g < grid->topLevelItemCount(); ++g)
        for (int c = 0; c < grid->topLevelItem(g)->childCount(); ++c)
            out << grid->topLevelItem(g)->child(c)->text(0);
    out.sort();
    return out;
}

// A finger's double tap on the first dish of the list, as the window system delivers it.
void double_tap_first_dish(DishScreen* screen)
{
    QTreeWidget* grid = screen->grid();
    ASSERT_GT(grid->topLevelItemCount(), 0);
    QTreeWidgetItem* item = grid->topLevelItem(0)->child(0);
    ASSERT_NE(item, nullptr);
    grid->scrollToItem(item);
    double_tap(grid->viewport(), grid->visualItemRect(item).center());
}

}  // namespace

class RestaurantDay : public WorkstationDay {
protected:
    void SetUp() override
    {
        WorkstationDay::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        workplace_config.useTableDesign = 1;
        workplace_config.use_location = 1;
        workplace_config.printsubord = 1;
        workplace_config.printorder = 1;
        set_local_setting("cook_ready", "1");
    }
    void TearDown() override
    {
        if (ready_dishes_window())
            ready_dishes_window()->hide();
        WorkstationDay::TearDown();
    }

    // The waiter logs in, and act runs on the hall map; the map is closed afterwards if act left
    // it open.
    void on_hall_map(const std::function<void(TFM_OBJECT_DESIGN*)>& act)
    {
        bool seen = false;
        ModalWatchdog watchdog(30000);
        when_modal<TFM_OBJECT_DESIGN>([&](TFM_OBJECT_DESIGN* map) {
            seen = true;
            act(map);
            if (map->isVisible())
                QTest::mouseClick(named<QPushButton>(map, "btn_close"), Qt::LeftButton);
        });
        type_code("6666");
        EXPECT_TRUE(seen) << "the waiter's interface opens the hall map";
    }
    QString strip(TFM_OBJECT_DESIGN* map, int object_id)
    {
        return map->get_object_by_tag(object_id)->findChild<QLabel*>("lbl_status")->text();
    }
    int links(int object_id)
    {
        return db_test::scalar(db(), "SELECT count(*) FROM t_object_design_link WHERE objectid=?", {object_id}).toInt();
    }
    QString printed_text(const QString& printer)
    {
        QString text;
        for (const QString& f : pdf_text::pdf_files(print_target::pdf_folder(printer)))
            text += pdf_text::of_file(f);
        return text;
    }
};

TEST_P(RestaurantDay, TableOrderKitchenReadyPreBillPaymentAndTheTableIsFreeAgain)
{
    at_cash_desk([this](TFM_CASH* desk) {
        prompts_.answer_yes();
        QTest::mouseClick(named<QPushButton>(desk, "btn_open_change"), Qt::LeftButton);
    });
    ASSERT_EQ(get_change_status(), 0);

    // The waiter takes the free "Стол 1" and orders two dishes and a drink.
    int order_id = 0;
    on_hall_map([&](TFM_OBJECT_DESIGN* map) {
        ASSERT_EQ(strip(map, table_1), "Свободен");
        when_modal<TFM_SALES>([&](TFM_SALES* sales) {
            for (const char* code : {"112", "113", "146"})  // Плов, Манты, Капучино
                sales->order().item_bar_code(code, lookup_kind::code);
            QTest::mouseClick(named<QPushButton>(sales, "btn_exit"), Qt::LeftButton);
            EXPECT_FALSE(sales->isVisible()) << prompts_.messages().join('\n').toStdString();
        });
        QTest::mouseClick(map->get_object_by_tag(table_1), Qt::LeftButton);
        EXPECT_FALSE(map->isVisible()) << "leaving the saved order leaves the waiter's interface";
    });
    order_id = db_test::scalar(db(), "SELECT max(id) FROM d_order").toInt();
    ASSERT_GT(order_id, 0);
    EXPECT_EQ(db_test::scalar(db(), "SELECT employeeid FROM d_order WHERE id=?", {order_id}).toInt(), waiter_id);
    EXPECT_EQ(links(table_1), 1);
    const QString kitchen = pdf_text::squeezed(printed_text(demo::kitchen_printer));
    EXPECT_TRUE(kitchen.contains("Плов") && kitchen.contains("Манты")) << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains("Капучино"));
    EXPECT_TRUE(pdf_text::squeezed(printed_text(demo::bar_printer)).contains("Капучино"));

    // The cook ticks the kitchen's division and works with stages: each dish goes new -> cooking -> finished -> handed over.
    {
        ModalWatchdog watchdog(30000);
        when_modal<TFM_COOK>([&](TFM_COOK* cook) {
            QTest::mouseClick(named<QPushButton>(cook, "btn_settings"), Qt::LeftButton);
            named<QCheckBox>(cook, "chk_statusInCook")->click();
            QListWidget* divisions = cook->division_list();
            const QList<QListWidgetItem*> kitchen_rows = divisions->findItems("Кухня", Qt::MatchExactly);
            ASSERT_EQ(kitchen_rows.size(), 1);
            QTest::mouseClick(divisions->viewport(), Qt::LeftButton, {},
                              divisions->visualItemRect(kitchen_rows[0]).center());
            ASSERT_EQ(kitchen_rows[0]->checkState(), Qt::Checked);
            QTest::mouseClick(named<QPushButton>(cook, "btn_settings"), Qt::LeftButton);
            for (int stage = stage_new; stage < stage_handed; ++stage) {
                cook->stage_button(stage)->click();
                EXPECT_EQ(dish_names(cook), (QStringList{"Манты", "Плов"})) << "stage " << stage;
                for (int dish = 0; dish < 2; ++dish) {
                    prompts_.answer_yes();
                    double_tap_first_dish(cook);
                }
                EXPECT_TRUE(dish_names(cook).isEmpty()) << "stage " << stage;
            }
            QTest::mouseClick(named<QPushButton>(cook, "btn_exit"), Qt::LeftButton);
        });
        type_code("7777");
    }
    EXPECT_EQ(db_test::scalar(db(), "SELECT count(*) FROM t_order WHERE orderid=? AND coocked=?", {order_id, int(stage_handed)})
                  .toInt(),
              2);

    // The waiter's ready-dish screen, from the main window, shows both dishes handed over.
    window.show_keypad();
    QTest::mouseClick(named<QPushButton>(&window, "btnCoockedItems"), Qt::LeftButton);
    TFM_COOCKED* ready = ready_dishes_window();
    ASSERT_TRUE(ready->isVisible());
    ready->select_stage(stage_handed);
    EXPECT_EQ(dish_names(ready), (QStringList{"Манты", "Плов"}));
    QTest::mouseClick(named<QPushButton>(ready, "btn_exit"), Qt::LeftButton);

    // The waiter opens the order on the busy table and prints the pre-bill.
    on_hall_map([&](TFM_OBJECT_DESIGN* map) {
        EXPECT_EQ(strip(map, table_1), "Занят");
        const QString idout = db_test::scalar(db(), "SELECT idout FROM d_order WHERE id=?", {order_id}).toString();
        EXPECT_EQ(map->get_object_by_tag(table_1)->text(), "Стол 1\n(№ " + idout + ")\n");
        when_modal<TFM_SALES>([&](TFM_SALES* sales) {
            EXPECT_EQ(sales->order().order_header().id, order_id);
            QTest::mouseClick(named<QPushButton>(sales, "btn_print"), Qt::LeftButton);
            EXPECT_FALSE(sales->isVisible()) << prompts_.messages().join('\n').toStdString();
        });
        QTest::mouseClick(map->get_object_by_tag(table_1), Qt::LeftButton);
    });
    EXPECT_EQ(db_test::scalar(db(), "SELECT printed FROM d_order WHERE id=?", {order_id}).toInt(), 1);
    const QString bills = pdf_text::squeezed(printed_text(demo::bill_printer));
    EXPECT_TRUE(bills.contains("Плов") && bills.contains("Капучино")) << bills.toStdString();

    // The cashier takes the payment with a fiscal receipt, and the table is free.
    at_cash_desk([&](TFM_CASH* desk) {
        ASSERT_EQ(desk->orders().rows().size(), 1);
        auto* grid = named<QTableView>(desk, "grid_cash_order");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        when_modal<TFM_PAY_FORM>([](TFM_PAY_FORM* form) { pay_in_cash(form, "5000"); });
        QTest::mouseClick(named<QPushButton>(desk, "btn_pay_order"), Qt::LeftButton);
    });
    EXPECT_EQ(closed(order_id), 1);
    EXPECT_EQ(fiscal_test::model_of(0).receipt_number(), 1);
    EXPECT_EQ(fiscal_test::model_of(0).shift_sales(), (1700 + 1600 + 900) * 100);
    EXPECT_EQ(links(table_1), 0);
    on_hall_map([&](TFM_OBJECT_DESIGN* map) { EXPECT_EQ(strip(map, table_1), "Свободен"); });

    upload();
    upload();
    const QJsonObject stored = document("d_order", order_id);
    ASSERT_FALSE(stored.isEmpty()) << ProgramLog::instance().lines().join('\n').toStdString();
    EXPECT_EQ(documents("d_order").size(), 1) << "the order reaches the back office once";
    // Only the shift's question and the cook's six moves asked anything.
    const QStringList asked = prompts_.messages();
    ASSERT_EQ(asked.size(), 7) << asked.join('\n').toStdString();
    EXPECT_EQ(asked.first(), "Хотите открыть смену?");
    EXPECT_EQ(asked.filter(QRegularExpression("^Переместить \"(Плов|Манты)\" в следующую стадию\\?$")).size(), 6)
        << asked.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, RestaurantDay, ::testing::Values("sqlite", "mysql"), EngineName());
