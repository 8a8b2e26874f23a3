/*
 * Sets up the shared state of the sales tests and offers helpers that drive the sales window as a
 * finger would. SetUp fills the demo reference data, points the global workplace config and app
 * state at the demo account, and opens a shift. Tests then change those globals for their own
 * cases. The helpers read the menu and the logs database, and tap controls only after checking
 * that they are on screen and enabled. in_sales_window runs a callback while the modal sales
 * window is open and returns once the window has closed.
 */
#include "sales_fixture.h"

#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "demo/demo_data.h"
#include "sales/customer_display.h"
#include "sales_ui/sales_menu_panel.h"
#include "sales_ui/sales_order.h"
#include "sales_ui/sales_window.h"
#include "support/ui_test_support.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

void SalesFixture::SetUp()
{
    // Stops early when the schema test was skipped or failed, since nothing below can run without
    // the database.
    LocalSchemaTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    QSqlDatabase main = db();
    ASSERT_EQ(demo::fill_local_reference_data(main, engine()), QString());
    // Item 9001 is added beside the demo goods with price 0 and an idout of its own.
    run("INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,i_useInMenu,mark_deleted,idout) "
        "VALUES (9001,0,0,'Пакет','ПАКЕТ',0,1,0,'9001')");

    workplace_config.no_menu = true;
    workplace_config.cash_client_id = demo::account().cash_client_id;
    app_state.idap = demo::account().point_id;
    app_state.wpid = demo::account().workplaces.at(0).id;
    // Employee 21 is the logged-in employee; tests that take rights away change this id's rows.
    app_state.employee_id = 21;
    app_state.employee_name = "Анна Администратор";
    app_state.interface_code = 4;
    CustomerDisplay::instance().reset();
    // Sales need an open shift, so a shift that cannot be opened stops the test here.
    ASSERT_TRUE(open_change().changed);
}

void SalesFixture::run(const QString& sql, const QVariantList& values)
{
    // db_test::exec answers with error text, so any non-empty answer fails the test at the call.
    ASSERT_EQ(db_test::exec(db(), sql, values), QString());
}

menu_struct SalesFixture::menu_row(int item_id) const
{
    const menu_context ctx = current_menu_context();
    // Walks folders 0 to 8 through menu_sql and skips group rows, so only a sellable row of the
    // item matches.
    for (int folder = 0; folder <= 8; ++folder) {  // the demo's folders
        menu_store_type rows;
        menu_sql(ctx, rows, folder);
        for (const menu_struct& r : rows)
            if (r.item_id == item_id && r.isgroup == 0)
                return r;
    }
    // The failure is non-fatal: an empty row comes back and the caller goes on with it.
    ADD_FAILURE() << "no menu row for item " << item_id;
    return {};
}

QStringList SalesFixture::journal() const
{
    QStringList lines;
    // Reads the logs database, which is separate from db(), in insertion order.
    QSqlQuery q(TDM_BASE::instance().dbLogs());
    q.exec("SELECT front_descr, type FROM z_logs ORDER BY id");
    while (q.next())
        lines << q.value(0).toString() + "|" + q.value(1).toString();
    return lines;
}

QStringList lines_of(const SalesOrder& order)
{
    QStringList out;
    for (const order_table_struct& l : order.order_table())
        out << QString("%1 x%2 =%3").arg(l.item_name).arg(l.count).arg(l.sum);
    return out;
}

void tap(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    // These ASSERTs end only tap itself; the calling test goes on after a failure.
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not on screen";
    ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " is disabled";
    QTest::mouseClick(w, Qt::LeftButton);
}

QPushButton* menu_button(TFM_SALES* w, const QString& caption)
{
    // Only visible buttons are matched, by accessible name, so only the page now shown can answer.
    for (QPushButton* b : w->menu_panel().findChildren<QPushButton*>())
        if (b->isVisible() && b->accessibleName() == caption)
            return b;
    ADD_FAILURE() << "no menu button " << caption.toStdString();
    return nullptr;
}

void tap_menu(TFM_SALES* w, const QString& caption) { tap(menu_button(w, caption)); }

void tap_grid_row(TFM_SALES* w, int row)
{
    auto* grid = named<QTableView>(w, "order_grid");
    ASSERT_NE(grid, nullptr);
    ASSERT_LT(row, grid->model()->rowCount());
    // Clicks the centre of the name cell, column 1, on the viewport, where the view takes its
    // mouse input.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

int in_sales_window(int mode, int order_id, const std::function<void(TFM_SALES*)>& act, const sales_opening& opening)
{
    bool seen = false;
    ModalWatchdog watchdog(20000);
    // The callback runs once the window turns modal; open_sales_window returns only after act has
    // left the window, so the checks below see the outcome.
    when_modal<TFM_SALES>([&](TFM_SALES* w) {
        seen = true;
        w->resize(1024, 768);
        QApplication::processEvents();
        act(w);
    });
    bool leave = false;
    const int id = open_sales_window(mode, leave, order_id, opening.request_note, opening.items, opening.request_id,
                                     0, opening.object_id);
    EXPECT_TRUE(seen) << "the window did not open";
    // The window must be gone once open_sales_window has returned.
    EXPECT_FALSE(sales_window_open());
    if (opening.close_interface)
        *opening.close_interface = leave;
    return id;
}
