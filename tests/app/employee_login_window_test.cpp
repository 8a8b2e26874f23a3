// An employee types a personal code on the main window of a workplace of the demo account.
#include "app/interfaces.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "kitchen/ready_dishes_window.h"
#include "backoffice/server_address.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "sales/order_store.h"
#include "sales_ui/cash_window.h"
#include "demo/demo_data.h"
#include "support/db_test_support.h"
#include "support/ui_test_support.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using db_test::exec;
using db_test::scalar;

// Runs once per database engine. It fills the local schema with demo reference data, binds the app
// state to the first workplace of the demo point, and shows the main window's code keypad. It
// gives the cashier interface an empty screen, so a cashier login opens something that returns at
// once.
class EmployeeAtMainWindow : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // If the base setup skipped the test or failed fatally, the steps below would run against
        // an unusable database, so setup stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase main = db();
        ASSERT_EQ(demo::fill_local_reference_data(main, engine()), QString());
        // The point and workplace ids decide who may work here; code 4444 is later refused because
        // that employee is allowed only on the other workplace.
        app_state.idap = demo::account().point_id;
        app_state.wpid = demo::account().workplaces.at(0).id;
        // ManualSynchronisationSaysHowItEnded relies on nothing answering at the back-office
        // address resolved from this setting.
        set_local_setting("proxy_url", "http://127.0.0.1:9");
        resolve_server_address();
        window.resize(1024, 768);
        window.show();
        // Every test starts from the keypad, and most of them check that pnl_calc is visible again
        // once their flow ends.
        window.show_keypad();
        register_interface_screen(InterfaceCode::cashier, [] {});
    }
    // Interface screens and the order store and cash report hooks are registered through free
    // functions, so their state is outside the fixture; clearing them all keeps one test's screens
    // from reaching the next.
    void TearDown() override
    {
        for (InterfaceCode code : {InterfaceCode::cashier, InterfaceCode::waiter, InterfaceCode::fast_food,
                                   InterfaceCode::salon, InterfaceCode::hall_admin, InterfaceCode::cook})
            register_interface_screen(code, {});
        set_order_store_hooks({});
        set_cash_report_runner({});
        EngineTest::TearDown();
    }

    // Follows the employee's path: the code goes into edit1 and key_enter submits it, so every
    // refusal and prompt comes from the real window.
    void type_code(const QString& code)
    {
        auto* edit1 = named<QLineEdit>(&window, "edit1");
        edit1->setText(code);
        QTest::mouseClick(named<QPushButton>(&window, "key_enter"), Qt::LeftButton);
    }
    // Reads the logs database's z_logs in id order as "description|type|user id" lines, so a test
    // can compare whole entries; in the first test the entry and exit rows carry types 15 and 16.
    QStringList journal()
    {
        QStringList lines;
        QSqlQuery q(TDM_BASE::instance().dbLogs());
        q.exec("SELECT front_descr, type, userid FROM z_logs ORDER BY id");
        while (q.next())
            lines << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return lines;
    }

    // A member, so the window lives across SetUp, the test body and TearDown.
    TFM_MAIN window;
};

// With only one permitted interface, the login skips the choice and calls the screen directly. The
// screen returns at once, so by the time type_code returns the journal holds both the entry and
// the exit, and the employee is logged out.
TEST_P(EmployeeAtMainWindow, OneInterfaceOpensAtOnceAndIsJournaled)
{
    int seen_employee = -1;
    // employee_id can only be seen while the screen runs; afterwards it is back to 0.
    register_interface_screen(InterfaceCode::cashier, [&] { seen_employee = app_state.employee_id; });
    type_code("2222");  // Борис Кассир: the cashier interface only

    EXPECT_EQ(seen_employee, 22);
    EXPECT_EQ(journal(), (QStringList{"Кассир : Вход - Борис Кассир|15|22", "Кассир : Выход - Борис Кассир|16|22"}));
    EXPECT_EQ(scalar(db(), "SELECT interface_name FROM p_interface_statistic WHERE interface=2").toString(), "Кассир");
    EXPECT_EQ(app_state.employee_id, 0) << "leaving the interface logs the employee out";
    EXPECT_EQ(app_state.interface_code, 0);
    EXPECT_TRUE(named<QWidget>(&window, "pnl_calc")->isVisible());
    EXPECT_EQ(named<QLineEdit>(&window, "edit1")->text(), "");
}

// A new workstation has no shift: the cashier opens it at the cash desk, and from then on the
// sales interfaces open.
TEST_P(EmployeeAtMainWindow, CashierOpensTheShiftAtTheCashDeskAndSalesOpenAfterwards)
{
    set_local_setting("showModal", "1");
    // Replaces the fixture's empty cashier screen with the real screens, so the cashier login now
    // reaches the cash desk.
    register_sales_screens();
    bool desk_seen = false;
    // Limits how long a modal dialog may block the test if a handler never closes it.
    ModalWatchdog watchdog(10000);
    when_modal<TFM_CASH>([&](TFM_CASH* desk) {
        desk_seen = true;
        EXPECT_TRUE(desk->full_mode());
        // "--.--.--" is the desk's date label while no shift is open; after the shift opens, it
        // shows the opening time after "ОТ: ".
        EXPECT_EQ(named<QLabel>(desk, "lbl_date_time")->text(), "--.--.--");
        // Queued before the click, so the confirmation raised by btn_open_change gets yes; the
        // final check shows this was the only prompt.
        prompts_.answer_yes();
        QTest::mouseClick(named<QPushButton>(desk, "btn_open_change"), Qt::LeftButton);
        EXPECT_TRUE(named<QLabel>(desk, "lbl_date_time")->text().startsWith("ОТ: "));
        QTest::mouseClick(named<QPushButton>(desk, "btn_exit"), Qt::LeftButton);
    });
    type_code("2222");  // Борис Кассир: the cashier interface only, opened at once
    EXPECT_TRUE(desk_seen);
    // Status 0 and a d_changes row owned by employee 22 are what the test expects after the
    // cashier opened the shift.
    EXPECT_EQ(get_change_status(), 0);
    EXPECT_EQ(scalar(db(), "SELECT employeeid FROM d_changes").toInt(), 22);

    bool sales_seen = false;
    register_interface_screen(InterfaceCode::fast_food, [&] { sales_seen = true; });
    // Code 1111 has several interfaces, so the choice appears; digit key 3 picks the third button,
    // which opens now that a shift exists.
    type_code("1111");
    QTest::keyClick(&window, Qt::Key_3);  // "Режим продаж"
    EXPECT_TRUE(sales_seen);
    // The sales screen opened without a "shift not open" refusal, so only the desk's question was
    // ever shown.
    EXPECT_EQ(prompts_.messages(), QStringList{"Хотите открыть смену?"});
}

// The cook interface has no screen until register_sales_screens. The ready-dishes button follows
// the cook_ready setting, and it is checked only after show_keypad runs again.
TEST_P(EmployeeAtMainWindow, KitchenScreensAreInterfacesAndReadyDishesFollowCookReady)
{
    EXPECT_FALSE(interface_screen(code_value(InterfaceCode::cook)));
    register_sales_screens();
    EXPECT_TRUE(interface_screen(code_value(InterfaceCode::cook)));
    EXPECT_TRUE(interface_screen(code_value(InterfaceCode::waiter)));

    auto* ready = named<QPushButton>(&window, "btnCoockedItems");
    EXPECT_FALSE(ready->isVisible());
    set_local_setting("cook_ready", "1");
    window.show_keypad();
    ASSERT_TRUE(ready->isVisible());
    QTest::mouseClick(ready, Qt::LeftButton);
    EXPECT_TRUE(ready_dishes_window()->isVisible());
    EXPECT_EQ(ready_dishes_window()->windowTitle(), "Готовые блюда");
    ready_dishes_window()->hide();
}

// Four interfaces give four numbered buttons, and the keypad panel is hidden while the choice is
// up.
TEST_P(EmployeeAtMainWindow, SeveralInterfacesOfferNumberedButtonsAndDigitKeys)
{
    type_code("1111");  // Анна Администратор: cashier, waiter, sales, hall administrator
    auto* choice = named<QWidget>(&window, "div_interface_btn");
    ASSERT_TRUE(choice->isVisible());
    EXPECT_FALSE(named<QWidget>(&window, "pnl_calc")->isVisible());
    QStringList captions;
    for (int n = 1; n <= 4; ++n)
        captions << named<QPushButton>(choice, QStringLiteral("btn_interface_%1").arg(n).toLatin1().constData())->text();
    EXPECT_EQ(captions, (QStringList{"1) Кассир", "2) Официант", "3) Режим продаж", "4) Администратор зала"}));

    // The waiter interface needs an open shift; there is none yet.
    register_interface_screen(InterfaceCode::waiter, [] { ADD_FAILURE() << "opened without a shift"; });
    QTest::keyClick(&window, Qt::Key_2);
    EXPECT_EQ(prompts_.messages(), QStringList{"Смена не открыта!"});
    // The refusal comes before entry, so nothing is journaled and the choice closes back to the
    // keypad.
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_FALSE(choice->isVisible());
    EXPECT_TRUE(named<QWidget>(&window, "pnl_calc")->isVisible());
}

TEST_P(EmployeeAtMainWindow, EscapeReturnsFromTheChoiceToTheKeypad)
{
    type_code("1111");
    ASSERT_TRUE(named<QWidget>(&window, "div_interface_btn")->isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(named<QWidget>(&window, "div_interface_btn")->isVisible());
    EXPECT_TRUE(named<QWidget>(&window, "pnl_calc")->isVisible());
}

// Each refused code adds one prompt, in order, and clears edit1. The loop checks the "HELP: " mode
// only for the first three prompts.
TEST_P(EmployeeAtMainWindow, RefusalsAndUnknownCodesSayWhatHappened)
{
    type_code("3333");  // not a user of the system
    type_code("4444");  // allowed on the other workplace only
    type_code("5555");  // interfaces of code 1 only
    type_code("0000");  // nobody
    EXPECT_EQ(prompts_.messages(),
              (QStringList{"У сотрудника не включена опция \"пользователь системы\"!",
                           "Сотрудник не может работать на данном рабочем месте!",
                           "Сотрудник не может работать, так как у него не выбраны интерфейсы!",
                           "Неверный код сотрудника!"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(prompts_.shown()[i].mode.startsWith("HELP: ")) << prompts_.shown()[i].text.toStdString();
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(named<QLineEdit>(&window, "edit1")->text(), "");
}

// With no screen registered, both the single-interface path (2222) and the choice path (1111, then
// key 2) report that the interface is unavailable. Nothing is journaled, counted or stamped, so no
// employee session was started.
TEST_P(EmployeeAtMainWindow, AnInterfaceWithoutItsScreenSaysSoAndRecordsNoVisit)
{
    register_interface_screen(InterfaceCode::cashier, {});
    // Read before the logins so the final check can show lastaction was left untouched.
    const QVariant last_action = scalar(db(), "SELECT lastaction FROM s_employee WHERE id=22");
    type_code("2222");  // the cashier interface only, opened at once
    type_code("1111");
    QTest::keyClick(&window, Qt::Key_2);  // waiter: no screen, so the closed shift is not the point
    EXPECT_EQ(prompts_.messages(), (QStringList{"Интерфейс \"Кассир\" пока недоступен на этом рабочем месте.",
                                                "Интерфейс \"Официант\" пока недоступен на этом рабочем месте."}));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(db_test::count(db(), "p_interface_statistic"), 0);
    EXPECT_EQ(scalar(db(), "SELECT lastaction FROM s_employee WHERE id=22"), last_action) << "no employee session";
    EXPECT_EQ(app_state.employee_id, 0);
    EXPECT_EQ(app_state.interface_code, 0);
    EXPECT_TRUE(named<QWidget>(&window, "pnl_calc")->isVisible());
}

// A session held on another workstation is simulated by isonline=1 with a lastaction 30 seconds
// old.
TEST_P(EmployeeAtMainWindow, AnEmployeeWorkingElsewhereIsRefused)
{
    if (!mysql())
        GTEST_SKIP() << "sessions are shared only through a MySQL database";
    exec(db(), "UPDATE s_employee SET isonline=1, lastaction=? WHERE id=22",
         {QDateTime::currentSecsSinceEpoch() - 30});
    type_code("2222");
    EXPECT_EQ(prompts_.messages(), QStringList{"Сессия данного сотрудника занята!"});
    EXPECT_TRUE(journal().isEmpty());

    // Once isonline is cleared, the same login gets through: an entry and an exit are journaled,
    // and leaving resets isonline to 0.
    exec(db(), "UPDATE s_employee SET isonline=0 WHERE id=22");
    type_code("2222");
    EXPECT_EQ(journal().size(), 2);
    EXPECT_EQ(scalar(db(), "SELECT isonline FROM s_employee WHERE id=22").toInt(), 0) << "left the interface";
}

// With an exit password set on the workplace, btn_exit asks for it; cancelling leaves
// exit_requested unemitted and the keypad shown.
TEST_P(EmployeeAtMainWindow, ExitAsksForTheWorkplaceExitPassword)
{
    exec(db(), "UPDATE s_automated_point SET pwdexit=? WHERE id=?",
         {QVariant(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")), app_state.idap});
    QSignalSpy exit(&window, &TFM_MAIN::exit_requested);
    // Queued before the click, so the password prompt is cancelled.
    prompts_.type("<cancel>");
    QTest::mouseClick(named<QPushButton>(&window, "btn_exit"), Qt::LeftButton);
    EXPECT_EQ(exit.count(), 0);
    ASSERT_EQ(prompts_.shown().size(), 1u);
    EXPECT_EQ(prompts_.shown()[0].text, "Введите пароль для \"Выход\"");
    EXPECT_TRUE(named<QWidget>(&window, "pnl_calc")->isVisible());
}

TEST_P(EmployeeAtMainWindow, ManualSynchronisationSaysHowItEnded)
{
    // Nothing answers at the back-office address of this fixture: the run cannot log in.
    prompts_.answer_yes();
    // The yes answer starts the synchronisation worker; the second click, made while sync_thread
    // is set, only asks the user to wait.
    QTest::mouseClick(named<QPushButton>(&window, "btn_sync_mf"), Qt::LeftButton);
    ASSERT_TRUE(app_state.sync_thread);
    QTest::mouseClick(named<QPushButton>(&window, "btn_sync_mf"), Qt::LeftButton);  // while it runs
    // The third message is the end-of-sync report. The test then waits for sync_thread to be
    // cleared; each wait allows up to 60000 ms.
    EXPECT_TRUE(QTest::qWaitFor([this] { return prompts_.messages().size() >= 3; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !app_state.sync_thread; }, 60000));
    EXPECT_EQ(prompts_.messages(),
              (QStringList{"Хотите выполнить синхронизацию?", "Дождитесь окончания синхронизации...",
                           "Синхронизация закончилась...\r\nОШИБКА АВТОРИЗАЦИИ! ПРОВЕРЬТЕ ИНТЕРНЕТ!"}));
    // Confirms that the single queued yes was consumed.
    EXPECT_TRUE(prompts_.all_answers_used());
}

// Each test runs once with sqlite and once with mysql, and EngineName gives the instances readable
// names.
INSTANTIATE_TEST_SUITE_P(Engines, EmployeeAtMainWindow, ::testing::Values("sqlite", "mysql"), EngineName());
