// A whole day of the demo cafe through the real windows offscreen, against the development back
// office: the cashier opens the shift at the cash desk, an order is sold and paid in "Режим
// продаж" with a receipt on the Shtrih registrar, a printed order is paid at the cash desk, the
// synchronisation uploads the shift and the orders, and the shift closes with the Z report.
#include "workstation_day_fixture.h"

#include "sales_ui/sales_window.h"
#include "support/stored_order.h"

#include <QTableView>

class CashDay : public WorkstationDay {
protected:
    // A waiter's order of one "Капучино", printed (the restaurant day has the waiter's screens).
    int printed_order()
    {
        app_state.employee_id = 21;  // as the waiter who saved it
        const int id = store_cappuccino_order(21, true);
        app_state.employee_id = 0;
        return id;
    }
};

TEST_P(CashDay, OpenSellPayUploadAndCloseWithTheZReport)
{
    at_cash_desk([this](TFM_CASH* desk) {
        prompts_.answer_yes();
        QTest::mouseClick(named<QPushButton>(desk, "btn_open_change"), Qt::LeftButton);
    });
    ASSERT_EQ(get_change_status(), 0);

    // "Режим продаж": two items for 2 600, the regular client's 10 % off (2 340), 9 000 handed over.
    int sold = 0;
    {
        ModalWatchdog watchdog(20000);
        when_modal<TFM_SALES>([&](TFM_SALES* sales) {
            sales->order().item_bar_code("146", lookup_kind::code);
            sales->order().item_bar_code("112", lookup_kind::code);
            EXPECT_TRUE(sales->order().get_client(0, QStringLiteral("7700001")));
            when_modal<TFM_PAY_FORM>([](TFM_PAY_FORM* form) { pay_in_cash(form, "9000"); });
            QTest::mouseClick(named<QPushButton>(sales, "btn_pay"), Qt::LeftButton);
            sold = db_test::scalar(db(), "SELECT max(id) FROM d_order").toInt();
            QTest::mouseClick(named<QPushButton>(sales, "btn_exit"), Qt::LeftButton);
        });
        type_code("1111");
        QTest::keyClick(&window, Qt::Key_3);
    }
    ASSERT_GT(sold, 0);
    EXPECT_EQ(closed(sold), 1);
    EXPECT_DOUBLE_EQ(db_test::scalar(db(), "SELECT totalsum FROM d_order WHERE id=?", {sold}).toDouble(), 2340);
    EXPECT_DOUBLE_EQ(db_test::scalar(db(), "SELECT sumfromclient FROM d_order WHERE id=?", {sold}).toDouble(), 9000);

    const int waiter_order = printed_order();
    at_cash_desk([&](TFM_CASH* desk) {
        const shift_order_rows& rows = desk->orders().rows();
        ASSERT_EQ(rows.size(), 1) << "the unpaid list holds the printed order only";
        auto* grid = named<QTableView>(desk, "grid_cash_order");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        when_modal<TFM_PAY_FORM>([](TFM_PAY_FORM* form) { pay_in_cash(form, "1000"); });
        QTest::mouseClick(named<QPushButton>(desk, "btn_pay_order"), Qt::LeftButton);
        EXPECT_TRUE(desk->orders().rows().isEmpty());
    });
    EXPECT_EQ(closed(waiter_order), 1);
    // Both receipts on the registrar: 2 340 in "Режим продаж" and 900 at the desk, in kopecks; the
    // change of the first came out of the drawer.
    EXPECT_EQ(fiscal_test::model_of(0).shift_sales(), 324000);
    EXPECT_EQ(fiscal_test::model_of(0).receipt_number(), 2);
    EXPECT_TRUE(fiscal_test::journal(fiscal_test::model_of(0)).contains(fiscal_roll_line("СДАЧА", "=6660.00")));
    // And a paid-bill copy of each as a PDF.
    EXPECT_EQ(pdf_text::pdf_files(print_target::pdf_folder(demo::bill_printer)).size(), 2);

    upload();
    for (int id : {sold, waiter_order}) {
        const QJsonObject stored = document("d_order", id);
        ASSERT_FALSE(stored.isEmpty()) << id << ProgramLog::instance().lines().join('\n').toStdString();
        EXPECT_EQ(idlink("d_order", id).toLongLong(), stored.value("id").toInteger());
    }
    EXPECT_EQ(documents("d_order").size(), 2);

    ASSERT_TRUE(fiscal_test::model_of(0).shift_open());
    at_cash_desk([this](TFM_CASH* desk) {
        prompts_.answer_yes();
        QTest::mouseClick(named<QPushButton>(desk, "btn_close_change"), Qt::LeftButton);
    });
    EXPECT_EQ(get_change_status(), 1);
    EXPECT_FALSE(fiscal_test::model_of(0).shift_open()) << "the Z report closed the registrar's shift";

    upload();
    EXPECT_EQ(documents("d_order").size(), 2) << "each order once";
    EXPECT_EQ(documents("d_changes").size(), 1) << "the closed shift replaces the open one";
    EXPECT_EQ(prompts_.messages(), (QStringList{"Хотите открыть смену?", "Хотите закрыть смену?"}))
        << prompts_.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, CashDay, ::testing::Values("sqlite", "mysql"), EngineName());
