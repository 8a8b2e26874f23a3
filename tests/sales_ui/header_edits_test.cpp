// The sales window's header taps: table, guests, the salon master, the client code and the stock
// journal; and a new order filled from a delivery request.
#include "sales_fixture.h"

#include "core/app_state.h"
#include "core/password_hash.h"
#include "data/workplace_config.h"
#include "sales_ui/elided_button.h"
#include "sales_ui/header_edits.h"
#include "sales_ui/sales_window.h"
#include "sales_ui/table_list_dialog.h"
#include "ui/touch_style.h"
#include "support/ui_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Item ids of the demo data. The trailing numbers are the prices the workplace sells them at
// without a menu, as the request test's lines show: 146 at 900 and 153 at 200.
constexpr int cappuccino = 146;  // 900
constexpr int flatbread = 153;   // 200

// The names a touch list offers, in order.
QStringList list_names(TableListDialog* d)
{
    // Reads buttons btn_list_0, btn_list_1 and so on, and stops at the first index with no button,
    // so a gap in the numbering would cut the list short.
    QStringList names;
    for (int i = 0;; ++i) {
        auto* b = d->findChild<QPushButton*>(QString("btn_list_%1").arg(i));
        if (!b)
            return names;
        names << b->text();
    }
}

// Keypad prompts shown: "caption|mode".
QStringList keypads(const ScriptedPrompts& prompts)
{
    // Only keypad prompts are kept, so messages and other prompts in the scripted history don't
    // shift the indices the tests compare.
    QStringList out;
    for (const auto& s : prompts.shown())
        if (s.kind == "keypad")
            out << s.text + "|" + s.mode;
    return out;
}

}  // namespace

class HeaderEditsTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        // A skipped engine or a failed base setup leaves no database to write to, so the inserts
        // below are not attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        app_state.interface_code = 3;  // waiter
        // Seven is the fallback that Стол 2's negative percent resolves to in the table test (900
        // × 1.07 = 963).
        workplace_config.service_percent = 7;
        // Three tables of its own instead of the demo cafe's halls.
        run("DELETE FROM s_objects");
        // With only these three rows, the table list offers exactly three names, sorted as
        // Веранда, Стол 1, Стол 2.
        run("INSERT INTO s_objects (id,name,servicepercent) VALUES (301,'Стол 1',10),(302,'Стол 2',-1),(303,'Веранда',0)");
    }
    void TearDown() override
    {
        // Clears the hooks some tests install; their lambdas capture that test's locals by
        // reference, so they must not outlive it.
        set_stock_journal_opener({});
        set_table_map_chooser({});
        SalesFixture::TearDown();
    }
    // A new order in the window on screen at 1024×768.
    std::unique_ptr<TFM_SALES> open_window()
    {
        auto w = std::make_unique<TFM_SALES>(deferred_);
        // init_form must succeed before the buttons are laid out; a failure is recorded, but the
        // window is still returned.
        EXPECT_TRUE(w->init_form());
        w->show_btns();
        w->resize(1024, 768);
        w->show();
        // Processing events lets the show and the resize take effect before a test taps or
        // measures anything.
        QApplication::processEvents();
        return w;
    }
    QPushButton* button(TFM_SALES* w, const char* name) { return named<QPushButton>(w, name); }

    MemoryDeferredOrders deferred_;
};

TEST_P(HeaderEditsTest, TheChosenTableSetsTheObjectAndItsServicePercentAndTheTotalFollows)
{
    const struct {
        int index;  // in the list: Веранда, Стол 1, Стол 2
        int object_id;
        const char* name;
        int service_percent;
        double total;
    } cases[] = {
        {1, 301, "Стол 1", 10, 990},
        {2, 302, "Стол 2", 7, 963},  // negative: the workplace's percent
        {0, 303, "Веранда", 0, 900},
    };
    // Each case opens its own window, so no table choice carries over from the previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = open_window();
        // One cappuccino at 900 gives a total on which the service percent shows: 10 % gives 990,
        // the fallback 7 % gives 963 and 0 % leaves 900.
        ASSERT_TRUE(w->order().add_to_order_table(menu_row(cappuccino), {}, {}, 0, 0, 900, 1));
        QStringList offered;
        QString caption;
        ModalWatchdog watchdog;
        // The handler runs once the list is modal, records what it offers, then taps the row at
        // c.index, which returns control to the tap below.
        when_modal<TableListDialog>([&](TableListDialog* d) {
            offered = list_names(d);
            caption = d->windowTitle();
            QTest::mouseClick(d->findChild<QPushButton*>(QString("btn_list_%1").arg(c.index)), Qt::LeftButton);
        });
        tap(button(w.get(), "btn_table"));
        EXPECT_EQ(caption, "Выберите стол");
        EXPECT_EQ(offered, (QStringList{"Веранда", "Стол 1", "Стол 2"}));
        const order_header_struct& h = w->order().order_header();
        EXPECT_EQ(h.object_id, c.object_id);
        EXPECT_EQ(h.service_percent, c.service_percent);
        EXPECT_DOUBLE_EQ(h.total_sum, c.total);
        EXPECT_EQ(button(w.get(), "btn_table")->text(), c.name);
        // The header is marked modified, so the changed table is saved with the order.
        EXPECT_TRUE(w->order().was_modyfied_h());
    }
}

TEST_P(HeaderEditsTest, TheTableIsNotChosenHereInTheTariffInterfaceNorChangedWhenCancelled)
{
    {
        auto w = open_window();
        ModalWatchdog watchdog;
        // Cancelling the list must leave the object at 0 and the header unmodified.
        when_modal<TableListDialog>([](TableListDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("btn_list_cancel"), Qt::LeftButton); });
        tap(button(w.get(), "btn_table"));
        EXPECT_EQ(w->order().order_header().object_id, 0);
        EXPECT_FALSE(w->order().was_modyfied_h());
    }
    app_state.interface_code = 11;
    auto w = open_window();
    // The shorter watchdog keeps this test from waiting long if a list does open.
    ModalWatchdog watchdog(1000);
    w->btn_tableClick();  // a list opened here would be left open and fail the test
    EXPECT_EQ(w->order().order_header().object_id, 0);
}

// A workplace that takes orders on the hall map chooses the table there, given the order and its
// table; leaving the map changes nothing.
TEST_P(HeaderEditsTest, WithTheHallMapTheTableIsChosenOnTheMap)
{
    workplace_config.useTableDesign = 1;
    QList<int> asked;
    // The chooser is called with the order id and its current table, and it returns the chosen
    // table, or nothing when the map is left.
    std::optional<object_choice> answer = object_choice{301, "Стол 1", 10};
    set_table_map_chooser([&](int order_id, int object_id) {
        asked << order_id << object_id;
        return answer;
    });
    auto w = open_window();
    ASSERT_TRUE(w->order().add_to_order_table(menu_row(cappuccino), {}, {}, 0, 0, 900, 1));
    ModalWatchdog watchdog(1000);  // no list may open
    tap(button(w.get(), "btn_table"));
    EXPECT_EQ(w->order().order_header().object_id, 301);
    EXPECT_EQ(w->order().order_header().service_percent, 10);
    EXPECT_DOUBLE_EQ(w->order().order_header().total_sum, 990);
    // With no answer, the second tap models leaving the map: the table chosen before stays.
    answer.reset();
    tap(button(w.get(), "btn_table"));
    EXPECT_EQ(w->order().order_header().object_id, 301);
    // The first call passes order 0 with no table, and the second passes order 0 with table 301
    // from the first choice.
    EXPECT_EQ(asked, (QList<int>{0, 0, 0, 301}));
}

TEST_P(HeaderEditsTest, GuestsTakeWholeNumbersOnly)
{
    const struct {
        const char* typed;
        int guests;  // -1: the number the order had
        const char* message;
    } cases[] = {
        {"4", 4, nullptr},
        {"abc", -1, "Значение \"abc\" не является целым числом!"},
        {"2.5", -1, "Значение \"2.5\" не является целым числом!"},
        {"-2", -1, "Количество гостей не может быть отрицательным!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto w = open_window();
        const int before = w->order().order_header().guest_count;
        // If the new order already had four guests, the good case could not show that the typed
        // value was taken.
        ASSERT_NE(before, 4);
        const int expected = c.guests < 0 ? before : c.guests;
        // Prompts accumulate across cases, so this index marks where the prompts of this tap
        // begin.
        const size_t shown = prompts_.shown().size();
        prompts_.type(c.typed);
        tap(button(w.get(), "btn_guest_count"));
        ASSERT_GT(prompts_.shown().size(), shown);
        EXPECT_EQ(prompts_.shown()[shown].text, "Введите кол-во гостей");
        EXPECT_EQ(w->order().order_header().guest_count, expected);
        EXPECT_EQ(button(w.get(), "btn_guest_count")->text(), QString::number(expected));
        // Only an accepted number marks the header modified; each rejected input leaves it
        // unchanged and shows its own message.
        EXPECT_EQ(w->order().was_modyfied_h(), c.message == nullptr);
        if (c.message)
            EXPECT_EQ(prompts_.messages().value(prompts_.messages().size() - 1), c.message);
        else
            EXPECT_EQ(prompts_.shown().size(), shown + 1) << "no message for a good number";
    }
}

TEST_P(HeaderEditsTest, TheSalonMasterIsChosenAmongTheWorkplacesUsersWithRollsSevenAndSix)
{
    // Salon (interface 6, s_interfaces 206) and receipt registration (7, 207) serve clients.
    run("INSERT INTO s_employee (id,name,password,mark_deleted,isuser) VALUES "
        "(31,'Ирина Мастер','',0,1),(32,'Кира Регистратор','',0,1),(33,'Олег Официант','',0,1),"
        "(34,'Пётр Мастер','',0,1),(35,'Рита Ученица','',0,0),(36,'Семён Уволен','',1,1)");
    // Ирина holds both salon roles and must still appear once. Олег has role 203 only, Пётр works
    // at workplace 102, Рита is not a user and Семён is marked deleted, so none of them may be
    // offered.
    run("INSERT INTO t_employee_interface (id,employeeid,rollid) VALUES "
        "(901,31,206),(902,31,207),(903,32,207),(904,33,203),(905,34,206),(906,35,206),(907,36,206)");
    run("INSERT INTO t_employee_workplace (id,employeeid,wpid) VALUES "
        "(901,31,101),(902,32,101),(903,33,101),(904,34,102),(905,35,101),(906,36,101)");
    app_state.interface_code = 6;
    auto w = open_window();
    ASSERT_TRUE(w->order().add_to_order_table(menu_row(cappuccino), {}, {}, 0, 0, 900, 1));
    QStringList offered;
    ModalWatchdog watchdog;
    when_modal<TableListDialog>([&](TableListDialog* d) {
        offered = list_names(d);
        // Row 0 is the "no employee" entry, so row 1 picks Ирина, the first user by name.
        QTest::mouseClick(d->findChild<QPushButton*>("btn_list_1"), Qt::LeftButton);
    });
    tap(button(w.get(), "btn_employee"));
    EXPECT_EQ(offered, (QStringList{"БЕЗ СОТРУДНИКА", "Ирина Мастер", "Кира Регистратор"}))
        << "once each, only users of this workplace with the salon rolls";
    EXPECT_EQ(w->order().order_header().employee_id, 31);
    EXPECT_EQ(button(w.get(), "btn_employee")->text(), "Ирина Мастер");
    EXPECT_TRUE(w->order().was_modyfied_h()) << "a saved order is written again with its master";
}

TEST_P(HeaderEditsTest, TheEmployeeFieldIsOnlyTappableInTheSalon)
{
    auto w = open_window();
    // Outside the salon, the field shows the order's employee but cannot be tapped.
    EXPECT_FALSE(button(w.get(), "btn_employee")->isEnabled());
    EXPECT_EQ(button(w.get(), "btn_employee")->text(), "Анна Администратор");
}

TEST_P(HeaderEditsTest, TheStockJournalAsksItsPassword)
{
    // The journal's password is stored as its hash, for this workplace only.
    run("UPDATE s_automated_point SET pwdclient=? WHERE id=?", {action_password_hash("2580"), app_state.idap});
    app_state.interface_code = 6;
    const struct {
        const char* typed;
        bool opener;
        const char* opened;   // mode the journal was opened in, empty when not
        const char* message;  // nullptr: nothing said
    } cases[] = {
        {"1111", true, "", nullptr},
        {"2580", true, "bs", nullptr},
        {"2580", false, "", "Журнал склада на этом рабочем месте пока недоступен."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.opener ? " with journal" : " without journal"));
        QString opened;
        // Each case installs its own opener, or none, and TearDown clears whatever is left.
        set_stock_journal_opener(c.opener ? stock_journal_opener([&](QWidget*, const QString& mode) { opened = mode; })
                                          : stock_journal_opener{});
        auto w = open_window();
        const int messages = int(prompts_.messages().size());
        prompts_.type(c.typed);
        tap(button(w.get(), "btn_journal"));
        // The journal password is asked on a keypad in password mode.
        EXPECT_EQ(keypads(prompts_).last(), "Введите пароль для Пароль на журнал|password");
        EXPECT_EQ(opened, c.opened);
        // Only the messages from this case's tap are compared.
        EXPECT_EQ(prompts_.messages().mid(messages), c.message ? QStringList{c.message} : QStringList{});
    }
}

TEST_P(HeaderEditsTest, AClientCodeBindsTheClientOfThatCardOrTheCashierIsToldThereIsNone)
{
    {
        auto w = open_window();
        prompts_.type("77001");
        tap(button(w.get(), "edt_client"));
        EXPECT_EQ(keypads(prompts_), QStringList{"Введите код клиента|password"});
        // The not-found message appears, while the client id read afterwards is 41.
        EXPECT_EQ(prompts_.messages(), QStringList{"Клиент с кодом карты \"77001\" не найден!"});
        EXPECT_EQ(w->order().order_header().client_id, 41);
    }
    {
        auto w = open_window();
        // The surrounding spaces show that the typed code is trimmed before the card is looked up.
        prompts_.type(" 7700001 ");
        tap(button(w.get(), "edt_client"));
        EXPECT_EQ(w->order().order_header().client_id, 42);
    }
    app_state.interface_code = 2;  // the cashier binds clients at payment
    auto w = open_window();
    w->edt_clientClick();
    // The two keypads counted are those from the two blocks above; the cashier's tap adds none.
    EXPECT_EQ(keypads(prompts_).size(), 2) << "nothing asked in the cashier's interface";
}

TEST_P(HeaderEditsTest, ARequestFillsANewOrderWithItsItemsAsTheWorkplaceSellsThem)
{
    run("INSERT INTO s_menu (id,name) VALUES (5,'Доставка')");
    // Menu 5 holds only the cappuccino, at 850 and with printer 3, which becomes the line's
    // division in the menu case.
    run("INSERT INTO t_menu_items (id,menuid,parentid,itemid,isgroup,name,price,printer) VALUES "
        "(801,5,0,146,0,'Капучино',850,3)");
    const struct {
        bool menu;
        // Without a menu, items keep their own price and division; with the menu, an item not in
        // it, like the flatbread, is not found. The unknown item 999 is not found in either case
        // and gets price 0.
        QStringList lines;  // "item name xcount price division"
    } cases[] = {
        {false, {"146 Капучино x2 900 2", "153 Лепёшка x1 200 1", "0 НОМЕНКЛАТУРА НЕ НАЙДЕНА! x3 0 0"}},
        {true, {"146 Капучино x2 850 3", "0 НОМЕНКЛАТУРА НЕ НАЙДЕНА! x1 0 0", "0 НОМЕНКЛАТУРА НЕ НАЙДЕНА! x3 0 0"}},
    };
    // A zero service percent keeps the totals to the lines: 2 × 900 + 200 = 2000 without the menu
    // and 2 × 850 = 1700 with it.
    workplace_config.service_percent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu ? "menu" : "no menu");
        workplace_config.no_menu = !c.menu;
        workplace_config.menu_id = c.menu ? 5 : 0;
        TFM_SALES w(deferred_);
        // The window is marked as filling a request, and its order is cleared before
        // init_form_request fills it.
        w.set_on_request(-1);
        w.order().nil_header_body();
        ASSERT_TRUE(w.init_form_request(41, 17, "Курьер к 18:00", {{cappuccino, 2}, {flatbread, 1}, {999, 3}}));
        QStringList lines;
        for (const order_table_struct& l : w.order().order_table())
            lines << QString("%1 %2 x%3 %4 %5").arg(l.item_id).arg(l.item_name).arg(l.count).arg(l.price).arg(l.division_id);
        EXPECT_EQ(lines, c.lines);
        const order_header_struct& h = w.order().order_header();
        EXPECT_EQ(h.client_id, 41);
        // The note joins the request number and its text with CR LF.
        EXPECT_EQ(h.note, "Заявка № 17\r\nКурьер к 18:00");
        EXPECT_DOUBLE_EQ(h.total_sum, c.menu ? 1700 : 2000);
        EXPECT_TRUE(w.order().was_modyfied_h());
        EXPECT_TRUE(w.order().was_modyfied_t());
        EXPECT_EQ(named<QLabel>(&w, "lbl_inf")->text(), "Новый счет Примечание: Заявка № 17\r\nКурьер к 18:00");
    }
}

TEST_P(HeaderEditsTest, AWaiterPutsARequestOnATableAndCountsItsGuests)
{
    // These two settings make init_form_request ask for a table and then for the guest count, both
    // answered below.
    workplace_config.use_choose_table = 1;
    workplace_config.ask_guset_count = 1;
    TFM_SALES w(deferred_);
    w.set_on_request(-1);
    w.order().nil_header_body();
    prompts_.type("3");
    ModalWatchdog watchdog;
    // Row 1 of the sorted list is Стол 1, table 301 with 10 %, so one cappuccino at 900 totals
    // 990.
    when_modal<TableListDialog>([](TableListDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("btn_list_1"), Qt::LeftButton); });
    ASSERT_TRUE(w.init_form_request(41, 18, "", {{cappuccino, 1}}));
    const order_header_struct& h = w.order().order_header();
    EXPECT_EQ(h.object_id, 301);
    EXPECT_EQ(h.guest_count, 3);
    EXPECT_DOUBLE_EQ(h.total_sum, 990) << "the table's service percent applies to the request's lines";
    // An empty request text still leaves the line break after the number.
    EXPECT_EQ(h.note, "Заявка № 18\r\n");
}

// A cashier reads the client and the employee in the header as whole words, or cut with a clear
// "…" where a name is longer than its field; the field keeps the whole name.
TEST_P(HeaderEditsTest, HeaderNamesShowWholeOrEndInAnEllipsis)
{
    const QString long_client = "Общество с ограниченной ответственностью «Ромашка»";
    const QString long_employee = "Константинопольская Александра Викторовна";
    run("INSERT INTO s_clients (id,name) VALUES (901,?)", {long_client});
    run("INSERT INTO s_employee (id,name) VALUES (902,?)", {long_employee});
    // Measured in the program's own look: its sheet gives buttons their padding and minimums.
    struct TouchLook {
        // Members are initialised before the constructor body runs, so the old sheet, font and
        // palette are saved before the touch style replaces them.
        TouchLook() { apply_touch_style(*qApp); }
        ~TouchLook()
        {
            // Restoring all three keeps the touch style from leaking into other tests.
            qApp->setStyleSheet(sheet);
            QApplication::setFont(font);
            QApplication::setPalette(palette);
        }
        const QString sheet = qApp->styleSheet();
        const QFont font = QApplication::font();
        const QPalette palette = QApplication::palette();
    } look;
    const struct {
        int interface_code;  // the waiter's header has no price type under it
        QSize size;
        int client_id;
        int employee_id;
        QString client;
        QString employee;
        // true when both names must fit whole; false when both must be elided.
        bool whole;
    } cases[] = {
        {4, {1024, 768}, 0, 21, "Наличный расчёт", "Анна Администратор", true},
        {3, {1024, 768}, 0, 21, "Наличный расчёт", "Анна Администратор", true},
        {4, {1920, 1080}, 0, 21, "Наличный расчёт", "Анна Администратор", true},
        {4, {1024, 768}, 901, 902, long_client, long_employee, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client.toStdString() + " at " + std::to_string(c.size.width()) + " in interface "
                     + std::to_string(c.interface_code));
        app_state.interface_code = c.interface_code;
        auto w = open_window();
        order_header_struct h = w->order().order_header();
        // A client id of 0 keeps the new order's own client, the one shown as "Наличный расчёт".
        if (c.client_id > 0)
            h.client_id = c.client_id;
        h.employee_id = c.employee_id;
        // The header is replaced with the chosen client and employee before the window is resized
        // to the case's size.
        w->order().change_header(h, false);
        w->resize(c.size);
        // The elision depends on the field's width after the layout has settled.
        QApplication::processEvents();
        for (const auto& [name, full] : {std::pair{"edt_client", c.client}, std::pair{"btn_employee", c.employee}}) {
            auto* field = dynamic_cast<ElidedButton*>(button(w.get(), name));
            ASSERT_NE(field, nullptr) << name;
            // text() keeps the full name; only shown_text() may be cut.
            EXPECT_EQ(field->text(), full) << name;
            const QString shown = field->shown_text();
            if (c.whole) {
                EXPECT_EQ(shown, full) << name << " fits";
            } else {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << name << ": " << shown.toStdString();
                // Dropping the ellipsis must leave a prefix of the full name.
                EXPECT_TRUE(full.startsWith(shown.chopped(1))) << name << ": " << shown.toStdString();
                EXPECT_GE(shown.size(), 8) << name << " keeps a readable part";
            }
        }
    }
}

// Every test runs once against SQLite and once against MySQL, named by engine.
INSTANTIATE_TEST_SUITE_P(Engines, HeaderEditsTest, ::testing::Values("sqlite", "mysql"), EngineName());
