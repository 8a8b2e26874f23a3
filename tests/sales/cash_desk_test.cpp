// The cash desk without its window, on both engines: the shift's order list and its filters, the
// shift period, the buttons' rules, the shift's opening and closing with the manager's messages,
// the shift note and the employee of an order.
#include "order_store_fixture.h"

#include "data/workplace_config.h"
#include "sales/cash_desk.h"

#include <QSqlQuery>

// Adds employees and a table to the order store fixture, plus helpers to insert orders and read
// back the order list and the manager's messages.
class CashDeskTest : public OrderStoreTest {
protected:
    void SetUp() override
    {
        OrderStoreTest::SetUp();
        // If the base SetUp skipped this engine or failed, there is no database to insert into.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Employee 7 is marked deleted; employees 5 to 8 are all users, for the employee choice
        // test.
        ASSERT_EQ(exec("INSERT INTO s_employee (id,name,isuser,mark_deleted) VALUES (5,'Петрова',1,0),"
                       "(6,'Ахметов',1,0),(7,'Уволен',1,1),(8,'Чужой',1,0)"),
                  "");
        ASSERT_EQ(exec("INSERT INTO s_objects (id,name) VALUES (4,'Стол 4')"), "");
    }

    // An order of the shift with its state; the id.
    int order(int idout, int printed, int closed, double total, int payment = 0, double prepaid = 0,
              int employee = cashier_id, int object = 0, qint64 shift = 0)
    {
        // shift 0 means the fixture's current shift. Every order gets the fixture's client and
        // discount 3, which the list must carry through.
        EXPECT_EQ(exec("INSERT INTO d_order (changeid,idout,printed,closed,totalsum,paymentid,sumfromclient,employeeid,"
                       "objectid,clientid,discountid) VALUES (?,?,?,?,?,?,?,?,?,?,3)",
                       {shift ? shift : shift_id_, idout, printed, closed, total, payment, prepaid, employee, object,
                        client_id}),
                  "");
        // The highest id is the order just inserted, because the tests add orders one at a time.
        return scalar("SELECT max(id) FROM d_order").toInt();
    }

    // "№ status / pay type / table / employee id / employee / total" of each row.
    static QStringList described(const shift_order_rows& rows)
    {
        QStringList out;
        // The string values go in a single arg() call and the numbers one at a time, since the
        // multi-argument arg() takes only strings.
        for (const shift_order_row& r : rows)
            out << QString("%1 %2/%3/%4/%5/%6/%7")
                       .arg(r.visible_id, r.status, r.pay_name, r.table_name)
                       .arg(r.employee_id)
                       .arg(r.emp_name)
                       .arg(r.total_sum);
        return out;
    }

    QStringList listed(cash_filter filter)
    {
        shift_order_rows rows;
        // Lists the shift that get_change_id() reports, not the fixture's shift_id_ directly.
        EXPECT_EQ(read_shift_orders(db(), get_change_id(), filter, rows), QString());
        return described(rows);
    }

    QStringList manager_messages()
    {
        QStringList out;
        QSqlQuery q(db());
        q.exec("SELECT change_id,title_msg,msg FROM z_manage_msg ORDER BY id");
        while (q.next())
            out << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
        return out;
    }
};

TEST_P(CashDeskTest, ShiftOrdersAreListedNewestFirstWithTheirStatusPaymentTableAndEmployee)
{
    order(1, 0, 0, 500);                               // open
    order(2, 0, 0, 700, 0, 200);                       // prepaid, not printed
    order(3, 1, 0, 900, 0, 0, cashier_id, 4);          // printed, on a table
    order(4, 1, 1, 300, cash_type);                    // paid in cash
    const int mixed = order(5, 1, 1, 1000);            // paid with two types
    ASSERT_EQ(exec("INSERT INTO t_order_price_type (orderid,pricetypeid,sum) VALUES (?,1,400),(?,2,600)",
                   {mixed, mixed}),
              "");
    order(6, 1, 1, 100, 0);                            // paid without a type or split rows
    order(7, 0, 0, 50, 0, 0, 0);                       // no employee
    order(8, 0, 0, 60, 0, 0, 99);                      // employee row missing
    order(9, 0, 0, 70, 0, 0, cashier_id, 0, shift_id_ + 100);  // another shift

    // Newest first, by idout. A payment split over two price type rows shows as "Смешанный". A
    // paid order with neither a type nor rows shows an empty payment. An order with no table shows
    // "Не выбран". A missing or zero employee keeps its id with an empty name. The order of
    // another shift is not listed.
    EXPECT_EQ(listed(cash_filter::all),
              (QStringList{"8 Открыт//Не выбран/0//60", "7 Открыт//Не выбран/0//50",
                           "6 Оплачен//Не выбран/5/Петрова/100", "5 Оплачен/Смешанный/Не выбран/5/Петрова/1000",
                           "4 Оплачен/Наличные/Не выбран/5/Петрова/300", "3 Распечатан//Стол 4/5/Петрова/900",
                           "2 Предоплата//Не выбран/5/Петрова/700", "1 Открыт//Не выбран/5/Петрова/500"}));
    // Unpaid means not closed, so prepaid and printed orders count as unpaid.
    EXPECT_EQ(listed(cash_filter::unpaid),
              (QStringList{"8 Открыт//Не выбран/0//60", "7 Открыт//Не выбран/0//50", "3 Распечатан//Стол 4/5/Петрова/900",
                           "2 Предоплата//Не выбран/5/Петрова/700", "1 Открыт//Не выбран/5/Петрова/500"}));
    EXPECT_EQ(listed(cash_filter::paid),
              (QStringList{"6 Оплачен//Не выбран/5/Петрова/100", "5 Оплачен/Смешанный/Не выбран/5/Петрова/1000",
                           "4 Оплачен/Наличные/Не выбран/5/Петрова/300"}));

    shift_order_rows rows;
    // The oldest paid row, order 4, still carries the client's name with its quotes and the
    // discount id.
    ASSERT_EQ(read_shift_orders(db(), shift_id_, cash_filter::paid, rows), QString());
    EXPECT_EQ(rows.last().client_name, QStringLiteral("Гость \"VIP\""));
    EXPECT_EQ(rows.last().discount_id, 3);
}

TEST_P(CashDeskTest, ListWithoutShiftIsEmptyAndAFailingReadKeepsTheRows)
{
    // With no shift rows get_change_id() finds no shift, so even an order inserted under shift_id_
    // is not listed.
    ASSERT_EQ(exec("DELETE FROM d_changes"), "");
    order(1, 0, 0, 500);
    EXPECT_TRUE(listed(cash_filter::all).isEmpty()) << "orders of no shift belong to no list";

    // A sentinel row: when the read fails on the dropped table, the old rows must be left as they
    // were.
    shift_order_rows rows(1);
    rows[0].visible_id = "kept";
    ASSERT_EQ(exec("DROP TABLE s_objects"), "");
    EXPECT_NE(read_shift_orders(db(), shift_id_, cash_filter::all, rows), QString());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].visible_id, "kept");
}

TEST_P(CashDeskTest, StatusTexts)
{
    const struct {
        int printed, closed;
        double prepaid;
        const char* status;
    } cases[] = {
        {0, 0, 0, "Открыт"}, {0, 0, 150, "Предоплата"}, {1, 0, 0, "Распечатан"},
        {1, 0, 150, "Распечатан"}, {1, 1, 0, "Оплачен"}, {0, 1, 150, "Оплачен"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order_status_text(c.printed, c.closed, c.prepaid), QString::fromUtf8(c.status))
            << c.printed << c.closed << c.prepaid;
}

TEST_P(CashDeskTest, PeriodFollowsTheShiftAndTheManagerHearsOfOpeningAndClosing)
{
    ASSERT_EQ(exec("DELETE FROM d_changes"), "");
    EXPECT_EQ(shift_period_text(), "--.--.--");
    EXPECT_EQ(shift_buttons_for(get_change_status()).open_enabled, true);

    const QDateTime opened(QDate(2026, 12, 14), QTime(9, 5, 0));
    // The database clock and the program clock are set to the same moment, so the stored opening
    // time and the one in the manager's message agree.
    ASSERT_EQ(db_test::set_database_time(db(), opened), QString());
    set_fixed_time(opened);
    ASSERT_TRUE(::open_shift().changed);
    EXPECT_EQ(shift_period_text(), "ОТ: 2026-12-14 09:05:00 ДО: --:--:--");
    const qint64 shift = get_change_id();

    const QDateTime closed(QDate(2026, 12, 14), QTime(23, 30, 5));
    ASSERT_EQ(db_test::set_database_time(db(), closed), QString());
    set_fixed_time(closed);
    ASSERT_TRUE(::close_shift().changed);
    EXPECT_EQ(shift_period_text(), "ОТ: 2026-12-14 09:05:00 ДО: 2026-12-14 23:30:05");

    const QString s = QString::number(shift);
    // The messages carry the shift id and the title "Кофейня". Their times are written
    // day.month.year, while the period text uses year-month-day.
    EXPECT_EQ(manager_messages(), (QStringList{s + "|Кофейня|Открытие смены - Петрова - 14.12.2026 09:05:00",
                                               s + "|Кофейня|Закрытие смены - Петрова - 14.12.2026 23:30:05"}));
    // The shift is already closed, so a second close changes nothing and adds no message.
    EXPECT_FALSE(::close_shift().changed);
    EXPECT_EQ(manager_messages().size(), 2) << "a refused close tells the manager nothing";
}

TEST_P(CashDeskTest, ButtonsFollowTheShiftTheModeAndTheDevice)
{
    // Shift status 1 enables only opening and 0 only closing.
    EXPECT_TRUE(shift_buttons_for(1).open_enabled);
    EXPECT_FALSE(shift_buttons_for(1).close_enabled);
    EXPECT_FALSE(shift_buttons_for(0).open_enabled);
    EXPECT_TRUE(shift_buttons_for(0).close_enabled);
    EXPECT_TRUE(shift_buttons_for(-1).open_enabled) << "an unreadable shift is opened through the button's own check";

    const struct {
        bool full;
        int use_fr, kind;
        bool money, x, z;
    } cases[] = {
        {true, 0, 0, true, false, false},  {true, 1, 0, true, true, false},  {true, 1, 99, true, true, true},
        {false, 0, 0, false, false, false}, {false, 1, 0, false, true, false}, {false, 0, 99, false, false, false},
    };
    for (const auto& c : cases) {
        WorkplaceConfig config;
        config.use_FR = c.use_fr;
        config.which_fr_use = c.kind;
        const cash_desk_visibility v = cash_desk_visibility_for(c.full, config);
        EXPECT_EQ(v.money_buttons, c.money) << c.full << c.use_fr << c.kind;
        EXPECT_EQ(v.x_report, c.x) << c.full << c.use_fr << c.kind;
        EXPECT_EQ(v.z_report, c.z) << c.full << c.use_fr << c.kind;
    }

    WorkplaceConfig config;
    config.zreportonclose = 1;
    // A Z report on closing needs both zreportonclose and use_FR.
    EXPECT_FALSE(z_report_when_closing(config)) << "no registrar, no Z report";
    config.use_FR = 1;
    EXPECT_TRUE(z_report_when_closing(config));
    config.zreportonclose = 0;
    EXPECT_FALSE(z_report_when_closing(config));

    // Filter tags -1, 0 and 1 give paid, unpaid and all; any other tag gives no filter.
    EXPECT_EQ(cash_filter_of_tag(-1), cash_filter::paid);
    EXPECT_EQ(cash_filter_of_tag(0), cash_filter::unpaid);
    EXPECT_EQ(cash_filter_of_tag(1), cash_filter::all);
    EXPECT_FALSE(cash_filter_of_tag(2).has_value());
}

TEST_P(CashDeskTest, ShiftNoteIsStoredAsTyped)
{
    // Quotes, a semicolon, SQL-like text and a newline must all come back unchanged, and writing
    // the note leaves a single d_changes row.
    const QString typed = QStringLiteral("Сдача \"крупными\"; ' OR 1=1 --\nвторая строка");
    ASSERT_EQ(write_shift_note(shift_id_, typed), QString());
    QString note;
    QString error;
    ASSERT_TRUE(read_shift_note(shift_id_, note, error)) << error.toStdString();
    EXPECT_EQ(note, typed);
    EXPECT_EQ(scalar("SELECT count(*) FROM d_changes").toInt(), 1);
}

TEST_P(CashDeskTest, EmployeeIsChangedOnUnpaidOrdersAndSetOnPaidOnesWithoutOneAndTheOrderIsSentAgain)
{
    const int open = order(1, 1, 0, 500, 0, 0, 0);
    const int paid_without = order(2, 1, 1, 300, cash_type, 0, 0);
    const int paid_with = order(3, 1, 1, 300, cash_type, 0, 5);
    // Both link columns are set on every order, so each case shows which link the change clears.
    ASSERT_EQ(exec("UPDATE d_order SET idlink_online=77,idlink=88"), "");

    EXPECT_EQ(set_order_employee(open, 6), QString());
    EXPECT_EQ(scalar("SELECT employeeid FROM d_order WHERE id=?", {open}).toInt(), 6);
    EXPECT_TRUE(scalar("SELECT idlink_online FROM d_order WHERE id=?", {open}).isNull());
    EXPECT_EQ(scalar("SELECT idlink FROM d_order WHERE id=?", {open}).toInt(), 88) << "an open order is sent by idlink_online";
    EXPECT_EQ(set_order_employee(open, 6), QString()) << "the same employee again is no refusal";

    // Without its employee the shift could never close.
    EXPECT_EQ(set_order_employee(paid_without, 6), QString());
    EXPECT_EQ(scalar("SELECT employeeid FROM d_order WHERE id=?", {paid_without}).toInt(), 6);
    // A paid order with no employee gets one, and its idlink is cleared so it is sent again.
    EXPECT_TRUE(scalar("SELECT idlink FROM d_order WHERE id=?", {paid_without}).isNull());

    // A paid order that already has an employee is refused and keeps both its employee and its
    // link.
    EXPECT_EQ(set_order_employee(paid_with, 6), QStringLiteral("Счет оплачен!"));
    EXPECT_EQ(scalar("SELECT employeeid FROM d_order WHERE id=?", {paid_with}).toInt(), 5);
    EXPECT_EQ(scalar("SELECT idlink FROM d_order WHERE id=?", {paid_with}).toInt(), 88);
    EXPECT_EQ(set_order_employee(999, 6), QStringLiteral("Счет не найден!"));
}

TEST_P(CashDeskTest, UnlockingTakesOnlyAPrintedUnpaidOrder)
{
    const int printed = order(1, 1, 0, 500);
    const int paid = order(2, 1, 1, 300, cash_type);
    const int unprinted = order(3, 0, 0, 300);
    ASSERT_EQ(exec("UPDATE d_order SET idlink_online=77"), "");
    // Unlocking a printed unpaid order clears printed and idlink_online; paid and unprinted orders
    // are refused and keep their link.
    EXPECT_EQ(unlock_order(printed), QString());
    EXPECT_EQ(scalar("SELECT printed FROM d_order WHERE id=?", {printed}).toInt(), 0);
    EXPECT_TRUE(scalar("SELECT idlink_online FROM d_order WHERE id=?", {printed}).isNull());
    for (int refused : {paid, unprinted}) {
        EXPECT_NE(unlock_order(refused), QString()) << refused;
        EXPECT_EQ(scalar("SELECT idlink_online FROM d_order WHERE id=?", {refused}).toInt(), 77);
    }
    EXPECT_EQ(scalar("SELECT printed FROM d_order WHERE id=?", {paid}).toInt(), 1);
    // No transaction may be left open after the refusals.
    EXPECT_FALSE(in_transaction());

    std::optional<shift_order_row> row;
    ASSERT_EQ(read_order_row(paid, row), QString());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->status, "Оплачен");
    // A missing order is no error: row comes back empty.
    ASSERT_EQ(read_order_row(999, row), QString());
    EXPECT_FALSE(row.has_value());
}

TEST_P(CashDeskTest, EmployeeChoiceOffersNoneAndTheWorkplacesEmployees)
{
    // Employee 7 is marked deleted and 8 is linked only to workplace 9; neither is offered, and
    // the list starts with "БЕЗ СОТРУДНИКА", then Ахметов before Петрова.
    ASSERT_EQ(exec("INSERT INTO t_employee_workplace (id,employeeid,wpid) VALUES (1,5,3),(2,6,3),(3,7,3),(4,8,9)"), "");
    ASSERT_EQ(exec("INSERT INTO t_employee_interface (id,employeeid,rollid) VALUES (1,5,2),(2,5,3),(3,6,7)"), "");
    QList<employee_choice> rows;
    ASSERT_EQ(read_employee_choices(rows), QString());
    QStringList names;
    for (const employee_choice& e : rows)
        names << QString("%1 %2").arg(e.id).arg(e.name);
    EXPECT_EQ(names, (QStringList{"0 БЕЗ СОТРУДНИКА", "6 Ахметов", "5 Петрова"}));

    // With the list {7, 6} only the "none" row and employee 6 remain.
    ASSERT_EQ(read_employee_choices(rows, {7, 6}), QString());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].id, 6);
}

// Every CashDeskTest runs on both SQLite and MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, CashDeskTest, ::testing::Values("sqlite", "mysql"), EngineName());
