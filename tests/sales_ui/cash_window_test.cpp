// The cash desk window, tapped as the cashier and the hall administrator do: the shift's opening
// and closing with the Z report, the list and its filters across the refresh, what view mode
// hides, and paying a printed order in the payment window.
#include "sales_fixture.h"

#include "app/interfaces.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "sales/customer_display.h"
#include "sales/order_store.h"
#include "sales_ui/cash_window.h"
#include "sales_ui/order_options_window.h"
#include "sales_ui/pay_form.h"
#include "sales_ui/pay_window.h"
#include "sales_ui/sales_window.h"
#include "sales_ui/select_employee_window.h"
#include "support/scripted_prompts.h"
#include "support/stored_order.h"
#include "support/ui_test_support.h"
#include "ui/key_bindings.h"
#include "ui/window_mode.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <memory>

// Each test builds its own TFM_CASH through open_desk. Report runs go through a recorder that logs
// the report name and returns report_answer_, so a test can make a Z report fail.
class CashWindow : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The expectations below rely on these values: the employee name appears in lbl_emp and in
        // the unlock journal line, and interface 2 is what the desk must restore after viewing an
        // order.
        app_state.interface_code = 2;
        app_state.employee_name = "Анна Администратор";
        workplace_config.cash_id = 1;
        workplace_config.printorderpay = 0;
        workplace_config.displ_b = 1;
        // The lambda captures this. TearDown clears the runner so that nothing calls into a
        // destroyed fixture afterwards.
        set_cash_report_runner([this](const QString& name) {
            reports_ << name;
            return report_answer_;
        });
    }
    void TearDown() override
    {
        // The desk is destroyed first, while the base fixture's database and hooks still exist.
        window_.reset();
        set_cash_report_runner({});
        SalesFixture::TearDown();
    }

    // The cash desk on screen in the mode, as the entry shows it.
    TFM_CASH* open_desk(bool full_mode = true)
    {
        window_ = std::make_unique<TFM_CASH>();
        window_->set_full_mode(full_mode);
        window_->show();
        QApplication::processEvents();
        return window_.get();
    }
    QPushButton* button(const char* name) { return named<QPushButton>(window_.get(), name); }
    QString period() { return named<QLabel>(window_.get(), "lbl_date_time")->text(); }
    // The visible numbers of the listed orders, top to bottom.
    QStringList listed()
    {
        QStringList out;
        for (const shift_order_row& r : window_->orders().rows())
            out << r.visible_id;
        return out;
    }
    // Clicks column 1 of the row holding the order, so selection takes the same path as a
    // cashier's tap. An order that is not listed becomes a test failure rather than a crash.
    void select(int order_id)
    {
        auto* grid = named<QTableView>(window_.get(), "grid_cash_order");
        const shift_order_rows& rows = window_->orders().rows();
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].order_id == order_id) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(r, 1)).center());
                return;
            }
        ADD_FAILURE() << "order " << order_id << " is not listed";
    }

    // Employee 21 by default. Passing 0 stores an order without an employee.
    int stored_order(bool printed, int employee_id = 21) { return store_cappuccino_order(employee_id, printed); }
    int closed(int order_id) { return db_test::scalar(db(), "SELECT closed FROM d_order WHERE id=?", {order_id}).toInt(); }

    std::unique_ptr<TFM_CASH> window_;
    QStringList reports_;
    // "ok" makes a report succeed. Any other text is the printer's reason, which is appended to
    // the error message.
    QString report_answer_ = "ok";
};

// With d_changes emptied there is no shift: the period shows dashes, only opening is enabled and
// the list is empty. Confirming the prompt opens a shift, status 0, whose period has a start and a
// dashed end.
TEST_P(CashWindow, WithoutShiftOnlyOpeningIsOfferedAndTheButtonOpensIt)
{
    run("DELETE FROM d_changes");
    open_desk();
    EXPECT_EQ(period(), "--.--.--");
    EXPECT_TRUE(button("btn_open_change")->isEnabled());
    EXPECT_FALSE(button("btn_close_change")->isEnabled());
    EXPECT_EQ(button("btn_open_change")->property("colour").toString(), "#3E883C");
    EXPECT_EQ(button("btn_close_change")->property("colour").toString(), "#C0C0C0");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(named<QLabel>(window_.get(), "lbl_emp")->text(), "Сотрудник: Анна Администратор");

    prompts_.answer_yes();
    tap(button("btn_open_change"));
    EXPECT_EQ(prompts_.messages(), QStringList{"Хотите открыть смену?"});
    EXPECT_EQ(get_change_status(), 0);
    EXPECT_TRUE(period().startsWith("ОТ: ")) << period().toStdString();
    EXPECT_TRUE(period().endsWith(" ДО: --:--:--")) << period().toStdString();
    EXPECT_FALSE(button("btn_open_change")->isEnabled());
    EXPECT_TRUE(button("btn_close_change")->isEnabled());
    EXPECT_EQ(button("btn_close_change")->property("colour").toString(), "#B70A00");
}

// The unpaid printed order keeps the shift open, status 0, after the refusal.
TEST_P(CashWindow, ClosingIsRefusedWhileOrdersAreUnpaid)
{
    stored_order(true);
    open_desk();
    tap(button("btn_close_change"));
    EXPECT_EQ(prompts_.messages(), QStringList{"Нельзя закрыть смену, если есть неоплаченные счета! "});
    EXPECT_EQ(get_change_status(), 0);
}

// All cases share one database, so each reopens the shift a previous case closed. The Z report
// runs only when both use_FR and zreportonclose are set. A failing report keeps the shift open and
// shows the answer after the error text. Each case's messages are read from its own
// ScriptedPrompts.
TEST_P(CashWindow, ZReportOnCloseDecidesWhetherTheShiftCloses)
{
    const struct {
        const char* name;
        int use_fr, z_on_close;
        const char* answer;
        QStringList reports;
        int status_after;
        QStringList messages;
    } cases[] = {
        {"Z fails", 1, 1, "Нет бумаги", {"z_rep"}, 0, {"Хотите закрыть смену?", "Ошибка печати Z-Отчета! Нет бумаги"}},
        {"Z prints", 1, 1, "ok", {"z_rep"}, 1, {"Хотите закрыть смену?"}},
        {"no Z asked", 1, 0, "ok", {}, 1, {"Хотите закрыть смену?"}},
        {"no registrar", 0, 1, "ok", {}, 1, {"Хотите закрыть смену?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (get_change_status() != 0) {
            ASSERT_TRUE(open_change().changed);
        }
        workplace_config.use_FR = c.use_fr;
        workplace_config.zreportonclose = c.z_on_close;
        report_answer_ = c.answer;
        reports_.clear();
        ScriptedPrompts prompts;
        prompts.answer_yes();
        open_desk();
        tap(button("btn_close_change"));
        EXPECT_EQ(reports_, c.reports);
        EXPECT_EQ(get_change_status(), c.status_after);
        EXPECT_EQ(prompts.messages(), c.messages);
        // The period ends in dashes exactly while the shift stays open.
        EXPECT_EQ(period().endsWith("--:--:--"), c.status_after == 0) << period().toStdString();
    }
}

// Without a printer hooked, the button reports the function as unavailable. With a password set,
// closing still closes the shift but prints nothing. Once the password is cleared, the next close
// prints the total report once.
TEST_P(CashWindow, TotalReportComesFromTheReportsModuleAndWithTheCloseWhenNotBehindAPassword)
{
    open_desk();
    tap(button("btn_total_report"));
    EXPECT_EQ(prompts_.messages(), QStringList{"Функция \"Итоговый отчет\" пока недоступна на этом рабочем месте."});

    int printed = 0;
    set_total_report_printer([&printed] {
        ++printed;
        return QString();
    });
    // app_state.idap selects this workplace's row.
    run("UPDATE s_automated_point SET pwdReportItogoviyReport='4321' WHERE id=?", {app_state.idap});
    prompts_.answer_yes();
    tap(button("btn_close_change"));
    EXPECT_EQ(get_change_status(), 1);
    EXPECT_EQ(printed, 0) << "a report behind a password is asked for, not printed";

    ASSERT_TRUE(open_change().changed);
    run("UPDATE s_automated_point SET pwdReportItogoviyReport=NULL WHERE id=?", {app_state.idap});
    prompts_.answer_yes();
    open_desk();
    tap(button("btn_close_change"));
    EXPECT_EQ(get_change_status(), 1);
    EXPECT_EQ(printed, 1);
    set_total_report_printer({});
}

TEST_P(CashWindow, ViewModeHidesEverythingThatMovesMoney)
{
    workplace_config.use_FR = 1;
    // false opens the desk in view mode. Every control that opens or closes a shift or takes money
    // is hidden, and so is the Z report even though use_FR is 1, while the X report stays visible.
    open_desk(false);
    for (const char* name : {"btn_open_change", "btn_close_change", "btn_pay_order", "btn_cash", "btnPrePay"})
        EXPECT_FALSE(button(name)->isVisible()) << name;
    for (const char* name : {"btn_show_order", "btn_more_options", "pnl_change_note", "btn_x_report", "btn_exit"})
        EXPECT_TRUE(button(name)->isVisible()) << name;
    EXPECT_FALSE(button("btn_z_report")->isVisible());

    // The site's Enter key still reaches no payment.
    const int printed = stored_order(true);
    // A manual refresh is needed because the order was stored after the desk was shown. The click
    // handler is called directly, as a key binding would call it.
    window_->refresh_orders();
    select(printed);
    window_->btn_pay_orderClick();
    EXPECT_EQ(closed(printed), 0);
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// Three refusals in order: nothing selected, an unprinted order, and a paid one. The paid order is
// only listed after switching to the all filter.
TEST_P(CashWindow, PaymentRefusesWhatCannotBePaid)
{
    const int unprinted = stored_order(false);
    const int paid = stored_order(true);
    run("UPDATE d_order SET closed=1 WHERE id=?", {paid});
    open_desk();
    tap(button("btn_pay_order"));
    select(unprinted);
    tap(button("btn_pay_order"));
    tap(named<QPushButton>(window_.get(), "btn_filter_all"));
    select(paid);
    tap(button("btn_pay_order"));
    EXPECT_EQ(prompts_.messages(), (QStringList{"Выберите счет...", "Счет не распечатан!", "Счет оплачен!"}));
}

TEST_P(CashWindow, PrintedOrderIsPaidInThePaymentWindowWithChangeOnTheDisplay)
{
    const int id = stored_order(true);
    open_desk();
    select(id);
    ModalWatchdog watchdog(10000);
    // The handler runs once the pay form is modal. It types 1000 over the order's 900 and pays,
    // which gives the 100 of change that the display line shows.
    when_modal<TFM_PAY_FORM>([](TFM_PAY_FORM* form) {
        auto* amount = named<QLineEdit>(form, "edt_result");
        amount->clear();
        QTest::keyClicks(amount, "1000");
        tap(named<QPushButton>(form, "btn_pay"));
    });
    tap(button("btn_pay_order"));
    EXPECT_EQ(closed(id), 1);
    EXPECT_EQ(db_test::scalar(db(), "SELECT paymentid FROM d_order WHERE id=?", {id}).toInt(), 1);
    EXPECT_TRUE(CustomerDisplay::instance().history().contains("Внесено:1000.00      | Сдача:100.00        "))
        << CustomerDisplay::instance().history().join('\n').toStdString();
    EXPECT_TRUE(listed().isEmpty()) << "the unpaid list no longer holds it";
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();
}

// The order is closed under paymentid 2 after the list was read. Paying re-checks the database,
// refuses, and leaves paymentid 2 as it was.
TEST_P(CashWindow, OrderPaidElsewhereSinceTheListWasReadIsNotPaidAgain)
{
    const int id = stored_order(true);
    open_desk();
    select(id);
    run("UPDATE d_order SET closed=1,paymentid=2 WHERE id=?", {id});  // another cash desk
    tap(button("btn_pay_order"));
    EXPECT_EQ(prompts_.messages(), QStringList{"Счет оплачен!"});
    EXPECT_EQ(db_test::scalar(db(), "SELECT paymentid FROM d_order WHERE id=?", {id}).toInt(), 2);
}

TEST_P(CashWindow, OrderWithoutEmployeeAsksForOneFirst)
{
    const int refused = stored_order(true, 0);
    open_desk();
    select(refused);
    // Declining the prompt about choosing an employee stops the payment.
    prompts_.answer_no();
    tap(button("btn_pay_order"));
    EXPECT_EQ(closed(refused), 0) << "no employee chosen, no payment";

    // Closing the choice without one pays the order as it is.
    ModalWatchdog watchdog(10000);
    // The choice dialog offers the no-employee entry. The pay form only opens after this dialog
    // closes, so a 100 ms timer drives it from outside this handler. Paying 900 closes the order
    // with employeeid still 0.
    when_modal<TFM_SELECT_EMPLOYEE>([](TFM_SELECT_EMPLOYEE* dialog) {
        EXPECT_EQ(dialog->selected()->name, "БЕЗ СОТРУДНИКА");
        // The payment window opens once the choice has closed.
        QTimer::singleShot(100, [] {
            auto* form = qobject_cast<TFM_PAY_FORM*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            auto* amount = named<QLineEdit>(form, "edt_result");
            amount->clear();
            QTest::keyClicks(amount, "900");
            tap(named<QPushButton>(form, "btn_pay"));
        });
        tap(named<QPushButton>(dialog, "btn_close"));
    });
    prompts_.answer_yes();
    select(refused);
    tap(button("btn_pay_order"));
    EXPECT_EQ(closed(refused), 1);
    EXPECT_EQ(db_test::scalar(db(), "SELECT employeeid FROM d_order WHERE id=?", {refused}).toInt(), 0);
}

// The default unpaid filter lists only the unprinted order. Under the all filter, a refresh puts
// the newest order first and keeps the selection on the same order. Hiding and showing the desk
// resets the filter to unpaid, which drops the paid order.
TEST_P(CashWindow, FilterSurvivesTheRefreshAndResetsWhenTheDeskIsShownAgain)
{
    const int first = stored_order(false);
    const int paid = stored_order(true);
    run("UPDATE d_order SET closed=1 WHERE id=?", {paid});
    open_desk();
    const QString out_first = db_test::scalar(db(), "SELECT idout FROM d_order WHERE id=?", {first}).toString();
    const QString out_paid = db_test::scalar(db(), "SELECT idout FROM d_order WHERE id=?", {paid}).toString();
    EXPECT_EQ(listed(), QStringList{out_first});
    EXPECT_EQ(window_->filter(), cash_filter::unpaid);

    tap(named<QPushButton>(window_.get(), "btn_filter_all"));
    EXPECT_EQ(named<QPushButton>(window_.get(), "btn_filter_all")->property("colour").toString(), "#46DE46");
    select(first);
    const int added = stored_order(false);  // a new order lands at the top
    window_->refresh_orders();  // what the 15-second timer runs
    const QString out_added = db_test::scalar(db(), "SELECT idout FROM d_order WHERE id=?", {added}).toString();
    EXPECT_EQ(listed(), (QStringList{out_added, out_paid, out_first}));
    ASSERT_NE(window_->selected_order(), nullptr);
    EXPECT_EQ(window_->selected_order()->order_id, first) << "the selection stays on the order";

    window_->hide();
    window_->show();
    QApplication::processEvents();
    EXPECT_EQ(window_->filter(), cash_filter::unpaid);
    EXPECT_EQ(listed(), (QStringList{out_added, out_first}));
}

// Thirty orders make the grid scroll. After one more order and a refresh, the scroll position
// stays at 10, and the selection follows its order down to row 1 because the new order takes row
// 0.
TEST_P(CashWindow, RefreshKeepsTheListWhereTheCashierScrolledIt)
{
    for (int i = 0; i < 30; ++i)
        stored_order(false);
    open_desk();
    select(window_->orders().rows().first().order_id);  // the newest, at the top
    auto* grid = named<QTableView>(window_.get(), "grid_cash_order");
    QScrollBar* bar = grid->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    bar->setValue(10);  // looking further down, away from the selection
    stored_order(false);
    window_->refresh_orders();
    EXPECT_EQ(window_->orders().rowCount(), 31);
    EXPECT_EQ(bar->value(), 10);
    ASSERT_NE(window_->selected_order(), nullptr);
    EXPECT_EQ(window_->selected_order()->order_id, window_->orders().rows()[1].order_id);
}

TEST_P(CashWindow, PrepaymentOfASelectedOpenOrder)
{
    OrderStoreHooks hooks;
    // The hook routes the prepayment question to the pay window in "prePay" mode, so typing 300
    // and prepaying stores sumfromclient 300 and lists the order as a prepayment.
    hooks.ask_prepayment = [](order_header_struct& header, const order_table_type&) {
        return pay_window(header, QStringLiteral("prePay"));
    };
    set_order_store_hooks(hooks);
    const int id = stored_order(false);
    open_desk();
    select(id);
    ModalWatchdog watchdog(10000);
    when_modal<TFM_PAY_FORM>([](TFM_PAY_FORM* form) {
        auto* amount = named<QLineEdit>(form, "edt_result");
        amount->clear();
        QTest::keyClicks(amount, "300");
        tap(named<QPushButton>(form, "btn_prepay"));
    });
    tap(button("btnPrePay"));
    EXPECT_DOUBLE_EQ(db_test::scalar(db(), "SELECT sumfromclient FROM d_order WHERE id=?", {id}).toDouble(), 300);
    ASSERT_EQ(window_->orders().rows().size(), 1);
    EXPECT_EQ(window_->orders().rows()[0].status, "Предоплата");
    set_order_store_hooks({});
}

TEST_P(CashWindow, ShiftNoteIsTypedInTheCommentWindow)
{
    open_desk();
    ModalWatchdog watchdog(10000);
    // The quotes in the typed note must reach the current shift's note column exactly as typed.
    when_modal<QDialog>([](QDialog* note) {
        EXPECT_EQ(note->windowTitle(), "Примечание к смене");
        named<QPlainTextEdit>(note, "memo")->insertPlainText("касса \"2\"");
        tap(named<QPushButton>(note, "btn_add"));
    });
    tap(button("pnl_change_note"));
    EXPECT_EQ(db_test::scalar(db(), "SELECT note FROM d_changes WHERE id=?", {get_change_id()}).toString(), "касса \"2\"");
}

TEST_P(CashWindow, OptionsUnlockAPrintedOrderAndGiveAnOrderWithoutEmployeeOne)
{
    const int printed = stored_order(true);
    const int without = stored_order(true, 0);
    open_desk();
    const QString number = db_test::scalar(db(), "SELECT idout FROM d_order WHERE id=?", {printed}).toString();
    select(printed);
    ModalWatchdog watchdog(10000);
    // For the printed order with an employee, changing the employee is refused. The first unlock
    // clears printed and writes a journal line with the administrator's name, and the second
    // unlock finds nothing locked.
    when_modal<TFM_MORE_OPTIONS>([](TFM_MORE_OPTIONS* options) {
        tap(named<QPushButton>(options, "btn_change_employee"));  // printed, with an employee
        tap(named<QPushButton>(options, "btn_unblock_order"));
        tap(named<QPushButton>(options, "btn_unblock_order"));  // nothing locked any more
        tap(named<QPushButton>(options, "btn_close"));
    });
    tap(button("btn_more_options"));
    EXPECT_EQ(prompts_.messages(),
              (QStringList{"Сменить сотрудника можно только у незаблокированного или нераспечатанного счета!",
                           "Счет под номером №" + number + " был разблокирован!", "Счет не заблокирован..."}));
    EXPECT_EQ(db_test::scalar(db(), "SELECT printed FROM d_order WHERE id=?", {printed}).toInt(), 0);
    EXPECT_TRUE(journal().contains("Счет под номером №" + number + " был разблокирован... Анна Администратор|6"))
        << journal().join('\n').toStdString();

    select(without);
    when_modal<TFM_MORE_OPTIONS>([](TFM_MORE_OPTIONS* options) {
        // Registered inside the options handler before its button is tapped, so it catches the
        // nested choice. Choosing this row gives the order employeeid 21.
        when_modal<TFM_SELECT_EMPLOYEE>([](TFM_SELECT_EMPLOYEE* choice) {
            auto* grid = named<QTableWidget>(choice, "grid_employee");
            const QList<QTableWidgetItem*> anna = grid->findItems("Анна Администратор", Qt::MatchExactly);
            ASSERT_EQ(anna.size(), 1);
            grid->selectRow(anna[0]->row());
            tap(named<QPushButton>(choice, "btn_select_employee"));
        });
        tap(named<QPushButton>(options, "btn_change_employee"));
        tap(named<QPushButton>(options, "btn_close"));
    });
    tap(button("btn_more_options"));
    EXPECT_EQ(db_test::scalar(db(), "SELECT employeeid FROM d_order WHERE id=?", {without}).toInt(), 21);
    EXPECT_EQ(prompts_.messages().last(), "Сотрудник у счета был успешно изменен!");
}

TEST_P(CashWindow, OptionsOfAShopAndOfTheHallAdministrator)
{
    const struct {
        const char* point_type;
        bool full;
        QStringList hidden;
    } cases[] = {
        {"0", true, {}},
        {"3", true, {"btn_unblock_order", "btn_div_order", "btn_stop_list", "btn_move_items", "btn_object_design"}},
        {"4", false,
         {"btn_unblock_order", "btn_div_order", "btn_stop_list", "btn_move_items", "btn_object_design", "btn_return"}},
        {"0", false, {"btn_return"}},
    };
    // Each case sets pointType and builds options with no order. It collects the hidden buttons by
    // name and sorts both lists, so the order of the children does not matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.point_type) + (c.full ? " full" : " view"));
        set_local_setting("pointType", c.point_type);
        TFM_MORE_OPTIONS options(std::nullopt, c.full, [] {});
        options.show();
        QStringList hidden;
        for (QPushButton* b : options.findChildren<QPushButton*>())
            if (!b->isVisible())
                hidden << b->objectName();
        hidden.sort();
        QStringList expected = c.hidden;
        expected.sort();
        EXPECT_EQ(hidden, expected);
    }
}

TEST_P(CashWindow, ViewingOpensTheOrderInTheModeOfTheDesk)
{
    // With showModal set, the sales window opens as a modal that when_modal can catch.
    set_local_setting("showModal", "1");
    const int id = stored_order(false);
    const struct {
        bool full;
        int can_change;
        int mode, interface_inside;
    } cases[] = {
        {true, 0, sales_mode_view, 2},
        {true, 1, sales_mode_show, 3},
        {false, 1, sales_mode_cash_edit, 2},
    };
    // A full desk opens the order in view mode under interface 2 when orders may not be changed,
    // and in show mode under interface 3 when they may. A view desk opens it in cash edit mode
    // under interface 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.full) + "/" + std::to_string(c.can_change));
        workplace_config.cash_can_change_order = c.can_change;
        open_desk(c.full);
        tap(named<QPushButton>(window_.get(), "btn_filter_all"));
        select(id);
        // These starting values show that the handler never ran.
        int mode = -99, interface_inside = -1, order = 0;
        ModalWatchdog watchdog(10000);
        when_modal<TFM_SALES>([&](TFM_SALES* sales) {
            mode = sales->tag();
            interface_inside = app_state.interface_code;
            order = sales->order().order_header().id;
            sales->close_form(TFM_SALES::result_close);
        });
        tap(button("btn_show_order"));
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(interface_inside, c.interface_inside);
        EXPECT_EQ(order, id);
        EXPECT_EQ(app_state.interface_code, 2) << "the cashier's interface is back";
    }
}

TEST_P(CashWindow, KeysGoThroughTheSitesKeyTable)
{
    // Fills the site's key table, which maps Return to paying and Escape to leaving the desk.
    seed_key_bindings(db());
    const int printed = stored_order(true);
    open_desk();
    select(printed);
    ModalWatchdog watchdog(10000);
    bool pay_seen = false;
    when_modal<TFM_PAY_FORM>([&](TFM_PAY_FORM* form) {
        pay_seen = true;
        tap(named<QPushButton>(form, "btn_cancel"));
    });
    QTest::keyClick(window_.get(), Qt::Key_Return);  // "Оплата счета"
    EXPECT_TRUE(pay_seen);
    QTest::keyClick(window_.get(), Qt::Key_Escape);  // "Выход"
    EXPECT_EQ(window_->result(), form_result_close);
}

TEST_P(CashWindow, CashierAndHallAdministratorInterfacesOpenTheDesk)
{
    set_local_setting("showModal", "1");
    register_sales_screens();
    // Code 2 opens a full desk and code 5 a view desk, each with its list timer running. The
    // init-capture copies the structured binding, which a lambda cannot capture by name before
    // C++20.
    for (const auto& [code, full] : {std::pair{2, true}, std::pair{5, false}}) {
        SCOPED_TRACE(code);
        const InterfaceScreen screen = interface_screen(code);
        ASSERT_TRUE(screen);
        bool seen = false;
        ModalWatchdog watchdog(10000);
        when_modal<TFM_CASH>([&seen, full = full](TFM_CASH* desk) {
            seen = true;
            EXPECT_EQ(desk->full_mode(), full);
            EXPECT_EQ(named<QPushButton>(desk, "btn_pay_order")->isVisible(), full);
            EXPECT_TRUE(desk->update_timer().isActive()) << "the list refreshes while the desk is shown";
            tap(named<QPushButton>(desk, "btn_exit"));
        });
        screen();
        EXPECT_TRUE(seen);
    }
    // Every registration and the order store hooks are cleared, so later tests do not open these
    // screens.
    register_interface_screen(InterfaceCode::cashier, {});
    register_interface_screen(InterfaceCode::hall_admin, {});
    register_interface_screen(InterfaceCode::fast_food, {});
    register_interface_screen(InterfaceCode::salon, {});
    set_order_store_hooks({});
}

// Every test runs once on sqlite and once on mysql.
INSTANTIATE_TEST_SUITE_P(Engines, CashWindow, ::testing::Values("sqlite", "mysql"), EngineName());
