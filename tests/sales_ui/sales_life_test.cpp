// The life of an order in the sales window: opened by another screen, saved, reopened, extended,
// pre-billed and left, with the buttons each opening mode and interface leaves to the employee.
#include "sales_fixture.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "sales/order_store.h"
#include "sales_ui/open_sales_window.h"
#include "sales_ui/sales_menu_panel.h"
#include "sales_ui/sales_window.h"
#include "support/stored_order.h"
#include "support/ui_test_support.h"
#include "ui/key_bindings.h"
#include "ui/message_window.h"
#include "ui/touch_prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <functional>

namespace {

// Kitchen tickets and pre-bills asked for, as "sub 7" / "order 7"; a reason set here makes the
// printer fail.
class RecordedDocuments final : public OrderDocuments {
public:
    // Records "kind id" and runs on_print while the ticket is being asked for, so a test can
    // inspect the window mid-print. It then answers with sub_error.
    QString print_sub_ord(int order_id, const QSqlDatabase&, const QString& kind) override
    {
        calls << kind + " " + QString::number(order_id);
        if (on_print)
            on_print();
        return sub_error;
    }
    QString print_order(int order_id, const QSqlDatabase&) override
    {
        // Pre-bills are recorded as "order id" and answer with order_error.
        calls << "order " + QString::number(order_id);
        return order_error;
    }

    QStringList calls;
    QString sub_error;
    QString order_error;
    std::function<void()> on_print;
};

// The real message box on screen, every text it was asked to show remembered. Only the first
// message opens: one more would wait for an answer that no test gives.
class FirstMessageOnScreen final : public Prompts {
public:
    // Installs itself as the global prompts on construction and puts the previous ones back on
    // destruction, so it covers exactly the scope it lives in.
    FirstMessageOnScreen() : previous_(&prompts()) { set_prompts(this); }
    ~FirstMessageOnScreen() override { set_prompts(previous_); }
    bool show_message(const QString& text, const QString& mode, bool auto_close, int sound, int close_after_ms) override
    {
        texts << text;
        // Only the first text reaches the real TouchPrompts; later texts are recorded and answered
        // false without opening anything.
        return texts.size() == 1 && touch_.show_message(text, mode, auto_close, sound, close_after_ms);
    }
    // Keyboard input is answered with the initial text unchanged, and the other prompts do
    // nothing.
    QString ask_keyboard_input(const QString& initial, bool, const QString&, bool) override { return initial; }
    QString ask_virtual_keyboard(bool) override { return {}; }
    void show_info(const QString&) override {}
    void hide_info() override {}
    void show_hint_popup(const QStringList&) override {}

    QStringList texts;

private:
    Prompts* previous_;
    TouchPrompts touch_;
};

// "name count" of every grid row.
QStringList grid_rows(TFM_SALES* w)
{
    const QAbstractItemModel* grid = named<QTableView>(w, "order_grid")->model();
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows << grid->index(r, 1).data().toString() + " " + grid->index(r, 2).data().toString()
                    + grid->index(r, 5).data().toString();
    return rows;
}

QWidget* control(TFM_SALES* w, const QString& name)
{
    // A missing control is a non-fatal failure, and the function returns null.
    QWidget* c = w->findChild<QWidget*>(name);
    EXPECT_NE(c, nullptr) << "no control " << name.toStdString();
    return c;
}

// Captions of the order tabs as the cashier sees them, the active one marked with ">".
QStringList tab_captions(TFM_SALES* w)
{
    auto* tabs = named<QTabBar>(w, "div_tab");
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << (i == tabs->currentIndex() ? ">" : "") + tabs->tabText(i);
    return out;
}

void tap_tab(TFM_SALES* w, int index)
{
    auto* tabs = named<QTabBar>(w, "div_tab");
    ASSERT_TRUE(tabs->isVisible());
    ASSERT_LT(index, tabs->count());
    // Clicks inside the tab's own rectangle, so the tab bar handles it as a cashier's tap would be
    // handled.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

}  // namespace

class SalesLifeTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        set_local_setting("showModal", "1");
        app_state.interface_code = 3;  // waiter
        // Kitchen tickets and pre-bills are both switched on, so each of them shows up in
        // documents_.calls.
        workplace_config.printsubord = 1;
        workplace_config.printorder = 1;
        set_order_documents(&documents_);
    }
    void TearDown() override
    {
        // Clears any fixed clock, so the next test sees the real time again.
        set_fixed_time({});
        set_order_documents(nullptr);
        SalesFixture::TearDown();
    }

    // Opens the sales window as another screen does and runs act on it once it is on screen; act
    // must leave the window. The order id open_sales_window answers.
    int open_window(int mode, int order_id, const std::function<void(TFM_SALES*)>& act, bool* close_interface = nullptr,
                    const request_items& items = {}, int object_id = 0)
    {
        sales_opening opening;
        opening.close_interface = close_interface;
        // This note and request id 77 come back in the request test's caption and stored note.
        opening.request_note = "у подъезда";
        opening.items = items;
        opening.request_id = 77;
        opening.object_id = object_id;
        return in_sales_window(mode, order_id, act, opening);
    }

    // The salon (interface 6, deferred orders on tabs, the master prints bills) with one deferred
    // order of two "Лепёшка"; its id.
    int salon_deferred_order()
    {
        // Switches the rest of the test to interface 6 with orders on tabs, a setting that stays
        // until the test ends.
        app_state.interface_code = 6;
        workplace_config.few_orders = 1;
        set_local_setting("master_print_order", "1");
        order_header_struct h;
        // The header belongs to the open shift, the workplace's cash client, and the current point
        // and workplace.
        h.change_id = int(get_change_id());
        h.client_id = workplace_config.cash_client_id;
        h.idap = app_state.idap;
        h.wpid = app_state.wpid;
        order_table_struct line;
        line.pos_id = line.item_id = 153;
        line.item_name = line.prot_item_name = "Лепёшка";
        line.count = 2;
        line.price = 200;
        order_table_type lines{line};
        // recalc_order fills in the totals from the one line (2 × 200) before the order is stored
        // among the deferred orders.
        recalc_order(h, lines);
        return sales_deferred_orders().save(h, lines).id;
    }

    // One cappuccino at 900 for the logged-in employee, with the given printed flag.
    int stored_order(bool printed) { return store_cappuccino_order(app_state.employee_id, printed); }

    qint64 rows(const char* table) { return db_test::count(db(), table); }

    RecordedDocuments documents_;
};

TEST_P(SalesLifeTest, WaiterSavesReopensAddsAndPreBillsAnOrder)
{
    // A new order: two "Капучино" and a "Лепёшка", saved with "Назад".
    bool notice_shown_while_printing = false;
    // Runs while the kitchen ticket prints and checks that, at that moment, the saving notice is
    // on screen and the grid is hidden.
    documents_.on_print = [&] {
        auto* w = qobject_cast<TFM_SALES*>(QApplication::activeModalWidget());
        notice_shown_while_printing = w && named<QLabel>(w, "lbl_saving")->isVisible()
            && !named<QWidget>(w, "order_grid")->isVisible();
    };
    bool leave = true;
    const int id = open_window(
        sales_mode_new, 0,
        [&](TFM_SALES* w) {
            EXPECT_EQ(named<QLabel>(w, "lbl_inf")->text(), "Новый счет");
            tap_menu(w, "Напитки");
            tap_menu(w, "Капучино");
            tap_menu(w, "Капучино");
            tap_menu(w, "Все");
            tap_menu(w, "Выпечка");
            tap_menu(w, "Лепёшка");
            // Each tap adds a line of its own, and lines not yet saved end in "*".
            EXPECT_EQ(grid_rows(w), (QStringList{"Капучино 1*", "Капучино 1*", "Лепёшка 1*"}));
            tap(named<QPushButton>(w, "btn_back"));
        },
        &leave);
    ASSERT_GT(id, 0);
    EXPECT_FALSE(leave) << "\"Назад\" returns to the caller's screen";
    EXPECT_TRUE(notice_shown_while_printing) << "the saving notice is on screen while the tickets print";
    // One header and three rows: the two cappuccinos stay separate rows in storage.
    EXPECT_EQ(rows("d_order"), 1);
    EXPECT_EQ(rows("t_order"), 3);
    // "Назад" saved the order and asked for exactly one kitchen ticket.
    EXPECT_EQ(documents_.calls, QStringList{"sub " + QString::number(id)});
    documents_.on_print = nullptr;

    // Reopened: equal rows are one line; one more "Лепёшка"; only that line is written.
    EXPECT_EQ(open_window(sales_mode_show, id,
                          [&](TFM_SALES* w) {
                              EXPECT_TRUE(named<QLabel>(w, "lbl_inf")->text().startsWith("Счет №1 от "))
                                  << named<QLabel>(w, "lbl_inf")->text().toStdString();
                              // When reopened, equal rows show as one line: 2 × 900 + 200 = 2000.
                              EXPECT_EQ(grid_rows(w), (QStringList{"Капучино 2", "Лепёшка 1"}));
                              EXPECT_EQ(named<QLabel>(w, "lbl_total")->text(), "Итого: 2000.00");
                              tap_menu(w, "Выпечка");
                              tap_menu(w, "Лепёшка");
                              EXPECT_EQ(named<QLabel>(w, "lbl_total")->text(), "Итого: 2200.00");
                              tap(named<QPushButton>(w, "btn_back"));
                          }),
              id);
    EXPECT_EQ(rows("d_order"), 1);
    // Only the added flatbread is written, giving 3 + 1 rows and a total of 2200.
    EXPECT_EQ(rows("t_order"), 4);
    EXPECT_EQ(db_test::scalar(db(), "SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), 2200);
    EXPECT_EQ(db_test::scalar(db(), "SELECT count(*) FROM t_order WHERE orderid=? AND itemid=153", {id}).toInt(), 2);
    EXPECT_EQ(documents_.calls.size(), 2);

    // Reopened and left unchanged: nothing is written and nothing printed.
    const QStringList journal_before = journal();
    EXPECT_EQ(open_window(sales_mode_show, id, [&](TFM_SALES* w) { tap(named<QPushButton>(w, "btn_back")); }), id);
    EXPECT_EQ(rows("t_order"), 4);
    EXPECT_EQ(documents_.calls.size(), 2);
    QStringList new_journal = journal().mid(journal_before.size());
    // Only the journal lines written by this opening are searched for an order-change entry.
    EXPECT_TRUE(new_journal.filter("Изменение счета").isEmpty()) << new_journal.join(" / ").toStdString();

    // Pre-bill: printed, the kitchen and the bill printer asked, the window tells the caller to leave.
    leave = false;
    EXPECT_EQ(open_window(sales_mode_show, id, [&](TFM_SALES* w) { tap(named<QPushButton>(w, "btn_print")); }, &leave),
              id);
    EXPECT_TRUE(leave);
    EXPECT_EQ(db_test::scalar(db(), "SELECT printed FROM d_order WHERE id=?", {id}).toInt(), 1);
    // The pre-bill asks for the kitchen ticket first, then the bill.
    EXPECT_EQ(documents_.calls.mid(2), (QStringList{"sub " + QString::number(id), "order " + QString::number(id)}));
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join(" / ").toStdString();

    // The printed order is locked for the waiter; "Выход" leaves it as it is.
    workplace_config.waitercantakepayment = 1;
    open_window(sales_mode_show, id, [&](TFM_SALES* w) {
        EXPECT_EQ(w->order().order_header().printed, 1);
        for (const char* hidden : {"btn_print", "btn_pay", "btn_repeat", "btn_delete", "btn_note", "pnl_menu"})
            EXPECT_FALSE(control(w, hidden)->isVisible()) << hidden;
        EXPECT_TRUE(named<QLineEdit>(w, "edt_shtrih")->isReadOnly());
        EXPECT_TRUE(named<QPushButton>(w, "btn_pay_off")->isVisible());
        tap(named<QPushButton>(w, "btn_exit"));
    });
    EXPECT_EQ(rows("t_order"), 4);
    // No ticket was asked for since the pre-bill.
    EXPECT_EQ(documents_.calls.size(), 4);
}

// What each opening mode leaves to the employee on a stored order.
TEST_P(SalesLifeTest, OpeningModesHideAndDisableTheirControls)
{
    struct Case {
        const char* what;
        int interface_code;
        int mode;
        bool printed;
        QStringList shown;
        QStringList hidden;
        QStringList disabled;
    };
    // Each case names its interface and mode. Shown, hidden and disabled are object names checked
    // on the opened window.
    const Case cases[] = {
        {"cash window, read-only", 2, sales_mode_view, false, {"order_grid", "btn_exit", "edt_shtrih"},
         {"btn_repeat", "btn_delete", "btn_back", "btn_note", "btn_more_edits", "div_tab", "pnl_menu"},
         {"btn_shtrih", "btn_code_search"}},
        {"cash window, changes", 2, sales_mode_cash_edit, false, {"btn_delete", "btn_more_edits", "btn_exit"},
         {"pnl_menu", "btn_repeat", "btn_change_quantity", "btn_note", "btn_change_price", "div_tab"},
         {"btn_shtrih", "edt_shtrih", "btn_code_search"}},
        {"hall administrator, changes", 5, sales_mode_cash_edit, false, {"btn_delete", "btn_more_edits", "btn_exit"},
         {"pnl_menu", "btn_repeat", "btn_change_quantity", "btn_note", "btn_change_price", "div_tab"},
         {"btn_shtrih", "edt_shtrih", "btn_code_search"}},
        {"cash window, changes on a printed order", 2, sales_mode_cash_edit, true, {"btn_exit", "order_grid"},
         {"pnl_menu", "btn_delete", "btn_more_edits", "btn_repeat", "btn_note"},
         {"btn_shtrih", "edt_shtrih"}},
        {"waiter, printed", 3, sales_mode_show, true, {"btn_back", "btn_exit", "btn_pay_off"},
         {"btn_print", "btn_pay", "btn_repeat", "btn_delete", "btn_note", "btn_more_edits", "pnl_menu"},
         {"edt_shtrih", "btn_shtrih", "btn_code_search"}},
        {"waiter, not printed", 3, sales_mode_show, false,
         {"btn_back", "btn_print", "btn_repeat", "btn_delete", "btn_note", "pnl_menu", "btn_more_edits"},
         {"btn_pay", "btn_pay_off", "div_tab"},
         {}},
    };
    workplace_config.waitercantakepayment = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app_state.interface_code = c.interface_code;
        // Each case gets a fresh stored order, so no case sees another case's order.
        const int id = stored_order(c.printed);
        const qint64 lines_before = rows("t_order");
        bool leave = false;
        open_window(c.mode, id, [&](TFM_SALES* w) {
            EXPECT_EQ(grid_rows(w), QStringList{"Капучино 1"});
            for (const QString& name : c.shown)
                EXPECT_TRUE(control(w, name)->isVisible()) << name.toStdString() << " shown";
            for (const QString& name : c.hidden)
                EXPECT_FALSE(control(w, name)->isVisible()) << name.toStdString() << " hidden";
            for (const QString& name : c.disabled)
                EXPECT_FALSE(control(w, name)->isEnabled()) << name.toStdString() << " disabled";
            if (c.mode == sales_mode_view) {
                EXPECT_TRUE(named<QLineEdit>(w, "edt_shtrih")->isReadOnly());
            }
            tap(named<QPushButton>(w, "btn_exit"));
        }, &leave);
        EXPECT_EQ(rows("t_order"), lines_before) << "looking at an order writes nothing";
        // leave is true for every interface here except 2.
        EXPECT_EQ(leave, c.interface_code != 2) << "the cash window stays, the waiter leaves the order list";
    }
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join(" / ").toStdString();
}

// The cashier and the hall administrator work on orders already taken: the window offers them no
// menu, no name search, no barcode and no code search, and the keys bound to those do nothing.
TEST_P(SalesLifeTest, CashDeskInterfacesAddNothingFromTheMenuOrByCode)
{
    seed_key_bindings(db());
    workplace_config.search_in_menu = 1;
    // Both desk interfaces, 2 and 5, are tried in each of the two modes.
    for (const int code : {2, 5}) {
        for (const int mode : {int(sales_mode_show), int(sales_mode_cash_edit)}) {
            SCOPED_TRACE(testing::Message() << "interface " << code << ", mode " << mode);
            app_state.interface_code = code;
            const int id = stored_order(false);
            const std::size_t shown_before = prompts_.shown().size();
            open_window(mode, id, [&](TFM_SALES* w) {
                EXPECT_FALSE(control(w, "pnl_menu")->isVisible());
                for (const char* off : {"edt_shtrih", "btn_shtrih", "btn_code_search"})
                    EXPECT_FALSE(control(w, off)->isEnabled()) << off;
                // Keys F3 to F5 and the handlers called directly are all tried. The grid must
                // still hold its one line, and no prompt may appear.
                for (const Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5})
                    QTest::keyClick(w, key);
                w->open_search_keyboard();
                w->btn_shtrihClick();
                w->btn_code_searchClick();
                w->gridListMenuDblClickCell();
                EXPECT_EQ(grid_rows(w), QStringList{"Капучино 1"});
                w->close_form(TFM_SALES::result_close);
            });
            EXPECT_EQ(prompts_.shown().size(), shown_before) << "nothing was asked";
        }
    }
}

// How a new order's window is arranged for each interface and the workplace's settings.
TEST_P(SalesLifeTest, NewOrderButtonsFollowTheInterfaceAndSettings)
{
    struct Case {
        int interface_code;
        QStringList settings;  // "key=value" local settings
        QStringList shown;
        QStringList hidden;
        QString barcode_caption;
    };
    const Case cases[] = {
        {3, {}, {"btn_back", "btn_print", "btn_exit"}, {"btn_pay", "btn_request", "div_tab", "pnl_employee", "edt_search"},
         "Штрих-код товара"},
        {4, {"doc_request=1", "search_client_by_bc=1"}, {"btn_pay", "btn_request"}, {"btn_back", "btn_print"},
         "Штрих-код клиента"},
        {6, {"master_print_order=1"}, {"btn_print", "pnl_employee", "btn_journal", "btn_materials"},
         {"btn_pay", "btn_note", "btn_back"}, "Штрих-код товара"},
        {6, {}, {"btn_pay", "pnl_employee"}, {"btn_print"}, "Штрих-код товара"},
        {11, {"HideBarcode=1"}, {"btn_back"}, {"btn_print", "edt_shtrih", "btn_shtrih"}, "Штрих-код товара"},
    };
    // A fixed clock makes the time label known in advance.
    set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interface_code);
        app_state.interface_code = c.interface_code;
        // Keys are removed before each case, so settings from one case do not leak into the next.
        for (const char* key : {"doc_request", "search_client_by_bc", "master_print_order", "HideBarcode"})
            remove_local_setting(key);
        for (const QString& s : c.settings)
            set_local_setting(s.section('=', 0, 0), s.section('=', 1));
        open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
            for (const QString& name : c.shown)
                EXPECT_TRUE(control(w, name)->isVisible()) << name.toStdString() << " shown";
            for (const QString& name : c.hidden)
                EXPECT_FALSE(control(w, name)->isVisible()) << name.toStdString() << " hidden";
            EXPECT_EQ(named<QLabel>(w, "lbl_shtrih")->text(), c.barcode_caption);
            EXPECT_FALSE(named<QLabel>(w, "lbl_saving")->isVisible());
            EXPECT_EQ(named<QLabel>(w, "lbl_time")->text(), "9:05:07");
            w->close_form(TFM_SALES::result_close);
        });
    }
    workplace_config.search_in_menu = 1;
    app_state.interface_code = 4;
    open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        EXPECT_TRUE(control(w, "edt_search")->isVisible()) << "the workplace searches in the menu";
        tap(named<QPushButton>(w, "btn_pay"));
        // Paying an empty order is refused with a message.
        EXPECT_EQ(prompts_.messages(), QStringList{"Нельзя оплатить пустой счет!"});
        auto* more = named<QWidget>(w, "pnl_more_edits");
        EXPECT_FALSE(more->isVisible());
        // The "..." button toggles the panel of extra edit buttons on and then off.
        tap(named<QPushButton>(w, "btn_more_edits"));
        EXPECT_TRUE(more->isVisible()) << "\"...\" opens the extra edit buttons";
        tap(named<QPushButton>(w, "btn_more_edits"));
        EXPECT_FALSE(more->isVisible());
        w->close_form(TFM_SALES::result_close);
    });
}

TEST_P(SalesLifeTest, UnknownItemsAreAskedLineByLineAndNoSavesNothing)
{
    // The window is built directly rather than opened, so save_order_of_btn can be called and its
    // answer read.
    TFM_SALES w(sales_deferred_orders());
    w.order().nil_header_body();
    order_table_struct known;
    known.item_id = known.pos_id = 146;
    known.item_name = known.prot_item_name = "Капучино";
    known.count = 1;
    known.price = 900;
    order_table_struct unknown;
    unknown.item_name = unknown.prot_item_name = "НОМЕНКЛАТУРА НЕ НАЙДЕНА!";
    unknown.count = 1;
    w.order().load_order(w.order().order_header(), {known, unknown, known, unknown});
    // The order is marked changed, so the save goes on to check the lines.
    w.order().mark_changed();

    prompts_.answer_yes();
    prompts_.answer_no();
    EXPECT_FALSE(w.save_order_of_btn(false));
    EXPECT_EQ(prompts_.messages(), (QStringList{"НЕСУЩЕСТВУЮЩАЯ НОМЕНКЛАТУРНАЯ ПОЗИЦИЯ. НОМЕР СТРОКИ 2. ПРОДОЛЖИТЬ?",
                                                "НЕСУЩЕСТВУЮЩАЯ НОМЕНКЛАТУРНАЯ ПОЗИЦИЯ. НОМЕР СТРОКИ 4. ПРОДОЛЖИТЬ?"}));
    EXPECT_EQ(rows("d_order"), 0);
    EXPECT_EQ(rows("t_order"), 0);
    EXPECT_TRUE(documents_.calls.isEmpty());
    EXPECT_EQ(w.order().order_header().id, 0);

    // Two yeses pass both questions, and all four rows are written.
    prompts_.answer_yes();
    prompts_.answer_yes();
    EXPECT_TRUE(w.save_order_of_btn(false));
    EXPECT_EQ(rows("t_order"), 4);
    EXPECT_GT(w.order().order_header().id, 0);
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_P(SalesLifeTest, ClosedShiftKeepsTheOrderInTheWindow)
{
    const int id = open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        tap_menu(w, "Напитки");
        tap_menu(w, "Капучино");
        // The shift is closed after the line was added, so the save on "Назад" fails.
        run("UPDATE d_changes SET closed=1");
        QList<bool> open_while_shown;
        // Records, for each message shown, whether a transaction is open at that moment.
        prompts_.while_showing([&](const QString&) { open_while_shown << in_transaction(); });
        tap(named<QPushButton>(w, "btn_back"));
        prompts_.while_showing({});
        EXPECT_EQ(prompts_.messages(), QStringList{"Нельзя сохранить счёт, если смена закрыта!"});
        EXPECT_EQ(open_while_shown, QList<bool>{false}) << "the transaction has ended before the cashier reads why";
        EXPECT_EQ(QApplication::activeModalWidget(), w) << "the window stays";
        EXPECT_EQ(grid_rows(w), QStringList{"Капучино 1*"});
        EXPECT_TRUE(named<QWidget>(w, "order_grid")->isVisible()) << "shown again after the failed save";
        EXPECT_TRUE(named<QWidget>(w, "pnl_header")->isVisible());
        EXPECT_TRUE(w->order().was_modyfied_t()) << "still to be saved";
        EXPECT_FALSE(in_transaction());
        w->close_form(TFM_SALES::result_close);
    });
    // A window that closes without saving answers 0.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(rows("d_order"), 0);
    EXPECT_EQ(rows("t_order"), 0);
    EXPECT_TRUE(documents_.calls.isEmpty());
}

// The order is saved whatever the printer does; the cashier is told which document failed.
TEST_P(SalesLifeTest, PrinterFailuresAfterSavingAreToldAndTheOrderStays)
{
    struct Case {
        const char* button;
        QString sub_error;
        QString order_error;
        QString message;
        QString log_prefix;
    };
    const Case cases[] = {
        {"btn_back", "нет бумаги", "", "Счет был сохранен, но произошла ошибка при печати подзаказника!",
         "Счет был сохранен, но произошла ошибка при печати подзаказника! #"},
        {"btn_print", "", "принтер выключен", "Счет был сохранен, но произошла ошибка при печати счета!",
         "Счет был сохранен, но произошла ошибка при печати счета! #"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        documents_.sub_error = c.sub_error;
        documents_.order_error = c.order_error;
        // Messages from earlier cases are skipped.
        const int before = int(prompts_.messages().size());
        const int id = open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
            tap_menu(w, "Напитки");
            tap_menu(w, "Капучино");
            tap(named<QPushButton>(w, c.button));
        });
        ASSERT_GT(id, 0);
        // The printer's reason first (the print service returns it; the window shows it), then what it means.
        EXPECT_EQ(prompts_.messages().mid(before), (QStringList{c.sub_error + c.order_error, c.message}));
        // The log line ends with the order id after the "#".
        EXPECT_TRUE(db_test::log_lines_starting(c.log_prefix).contains(c.log_prefix + QString::number(id)));
        EXPECT_EQ(db_test::scalar(db(), "SELECT count(*) FROM t_order WHERE orderid=?", {id}).toInt(), 1);
    }
}

// "Печать счета" refuses what cannot be billed and leaves the window as it was.
TEST_P(SalesLifeTest, PreBillRefusesPrintedAndEmptyOrdersAndWaitsForTheDiscountQuestion)
{
    const int printed_id = stored_order(true);
    open_window(sales_mode_show, printed_id, [&](TFM_SALES* w) {
        w->btn_printClick();  // the button is hidden; a key may still ask
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        w->close_form(TFM_SALES::result_close);
    });
    open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        tap(named<QPushButton>(w, "btn_print"));
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        EXPECT_TRUE(named<QWidget>(w, "order_grid")->isVisible());
        // With this setting, the pre-bill first asks about the discount and guests, and "no" stops
        // it.
        workplace_config.rememberAboutDiscount = 1;
        tap_menu(w, "Напитки");
        tap_menu(w, "Капучино");
        prompts_.answer_no();
        tap(named<QPushButton>(w, "btn_print"));
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        EXPECT_TRUE(named<QWidget>(w, "order_grid")->isVisible());
        w->close_form(TFM_SALES::result_close);
    });
    // In order: the already-printed order, the empty new order, and the discount question.
    EXPECT_EQ(prompts_.messages(),
              (QStringList{"Счет распечатан!", "Счет пуст!", "Вы установили скидку и количество гостей?"}));
    // Only the stored printed order exists; neither attempt saved or printed anything.
    EXPECT_EQ(rows("d_order"), 1);
    EXPECT_TRUE(documents_.calls.isEmpty());
}

TEST_P(SalesLifeTest, LeavingAWaiterOrderClosesTheInterfaceUnlessTheWorkplaceKeepsTheList)
{
    struct Case {
        const char* setting;
        bool leave;
    };
    // With the setting empty, "Выход" closes the waiter's interface; with "1" it stays.
    for (const Case& c : {Case{"", true}, Case{"1", false}}) {
        SCOPED_TRACE(c.setting);
        set_local_setting("dont_close_waiter_form", c.setting);
        // leave starts at the opposite of the expected answer, so the check proves the window
        // wrote it.
        bool leave = !c.leave;
        const int id = open_window(
            sales_mode_new, 0,
            [&](TFM_SALES* w) {
                tap_menu(w, "Напитки");
                tap_menu(w, "Капучино");
                tap(named<QPushButton>(w, "btn_exit"));
            },
            &leave);
        EXPECT_GT(id, 0) << "\"Выход\" saves the order first";
        EXPECT_EQ(leave, c.leave);
    }
}

TEST_P(SalesLifeTest, OnlyOneSalesWindowAtATime)
{
    open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        bool leave = true;
        // While one window is open, a second is refused with 0 and leave false.
        EXPECT_EQ(open_sales_window(sales_mode_new, leave), 0);
        EXPECT_FALSE(leave);
        EXPECT_EQ(count_top_level<TFM_SALES>(), 1);
        EXPECT_TRUE(sales_window_open());
        w->close_form(TFM_SALES::result_close);
    });
    bool leave = false;
    EXPECT_EQ(open_sales_window(sales_mode_show, leave, 999999), 0) << "an order that does not exist opens nothing";
    EXPECT_EQ(count_top_level<TFM_SALES>(), 0);
}

// Keys reach the window's handlers through the site's key table; space never does anything.
TEST_P(SalesLifeTest, KeysMoveThroughTheOrderAndRunTheBoundHandlers)
{
    seed_key_bindings(db());
    bool leave = false;
    const int id = open_window(
        sales_mode_new, 0,
        [&](TFM_SALES* w) {
            tap_menu(w, "Напитки");
            tap_menu(w, "Капучино");
            tap_menu(w, "Кофе американо");
            // Three taps left two lines, and the newest one is selected.
            EXPECT_EQ(w->order().selected_row(), 1);
            QTest::keyClick(w, Qt::Key_Up);
            EXPECT_EQ(w->order().selected_row(), 0);
            QTest::keyClick(w, Qt::Key_Down);
            EXPECT_EQ(w->order().selected_row(), 1);
            // Space is bound to nothing, so the window stays.
            QTest::keyClick(w, Qt::Key_Space);
            EXPECT_EQ(QApplication::activeModalWidget(), w);
            named<QLineEdit>(w, "edt_shtrih")->setText("48");
            // A code is being typed in the barcode field, so Escape is held back.
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_EQ(QApplication::activeModalWidget(), w) << "keys wait while a code is being typed";
            named<QLineEdit>(w, "edt_shtrih")->clear();
            QTest::keyClick(w, Qt::Key_Escape);  // bound to "Выход"
        },
        &leave);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(leave);
    // Escape saved the order: one row for each of the two coffees.
    EXPECT_EQ(rows("t_order"), 2);
}

// A new order opened on a table takes the table's service percent, or the workplace's when the
// table has none of its own; the table is not asked again.
TEST_P(SalesLifeTest, NewOrderOnAGivenTableTakesItsServicePercent)
{
    // The −1 of table 502 means it has no service percent of its own.
    run("INSERT INTO s_objects (id,name,servicepercent) VALUES (501,'Стол 5',15),(502,'Веранда 2',-1)");
    workplace_config.service_percent = 10;
    workplace_config.use_choose_table = 1;
    struct Case {
        int object_id;
        QString table;
        int percent;
        QString total;
    };
    // 900 × 1.15 = 1035 for table 501; table 502 falls back to the workplace's 10, so 900 × 1.10 =
    // 990.
    for (const Case& c : {Case{501, "Стол 5", 15, "Итого: 1035.00"}, Case{502, "Веранда 2", 10, "Итого: 990.00"}}) {
        SCOPED_TRACE(c.table.toStdString());
        const int id = open_window(
            sales_mode_new, 0,
            [&](TFM_SALES* w) {
                EXPECT_EQ(named<QPushButton>(w, "btn_table")->text(), c.table);
                EXPECT_EQ(w->order().order_header().service_percent, c.percent);
                tap_menu(w, "Напитки");
                tap_menu(w, "Капучино");
                EXPECT_EQ(named<QLabel>(w, "lbl_total")->text(), c.total);
                tap(named<QPushButton>(w, "btn_back"));
            },
            nullptr, {}, c.object_id);
        ASSERT_GT(id, 0);
        // The table and the percent are both stored with the order.
        EXPECT_EQ(db_test::scalar(db(), "SELECT objectid FROM d_order WHERE id=?", {id}).toInt(), c.object_id);
        EXPECT_EQ(db_test::scalar(db(), "SELECT servicepercent FROM d_order WHERE id=?", {id}).toInt(), c.percent);
    }
}

// An unknown code is told in a message; the Enter that closes it (and the scanner's Enter that led
// to it) stays out of the window's key table, where Enter means "Оплата".
TEST_P(SalesLifeTest, TheEnterOfAnUnknownBarcodeAndOfItsMessageDoesNotPay)
{
    app_state.interface_code = 4;
    seed_key_bindings(db());
    open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        // Declared inside act, so the real message box is used only here, and the previous prompts
        // come back when act ends.
        FirstMessageOnScreen screen;
        auto* barcode = named<QLineEdit>(w, "edt_shtrih");
        barcode->setText("4600000000992");
        ModalWatchdog watchdog;
        // The message box is closed with Return, the key that means paying in this window.
        when_modal<TFM_MESSAGE>([](TFM_MESSAGE* message) { QTest::keyClick(message, Qt::Key_Return); });
        QTest::keyClick(barcode, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(screen.texts, QStringList{"\"4600000000992\" - товар НЕ найден!"});
        // The unknown code is cleared from the field.
        EXPECT_EQ(barcode->text(), "");
        // Neither Return paid: the sales window is still the modal one.
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        w->close_form(TFM_SALES::result_close);
    });
}

// The table's service percent comes with the table; what the cashier (or a discount scheme) sets
// afterwards stays when the window is resized.
TEST_P(SalesLifeTest, AResizeKeepsTheServicePercentSetAfterTheTable)
{
    run("INSERT INTO s_objects (id,name,servicepercent) VALUES (501,'Стол 5',15)");
    const int id = open_window(
        sales_mode_new, 0,
        [&](TFM_SALES* w) {
            ASSERT_EQ(w->order().order_header().service_percent, 15);
            order_header_struct h = w->order().order_header();
            h.service_percent = 5;
            // The change is made after the table's 15 was taken.
            w->order().change_header(h, true);
            for (const QSize size : {QSize(800, 600), QSize(1024, 768)}) {
                w->resize(size);
                QApplication::processEvents();
            }
            EXPECT_EQ(w->order().order_header().service_percent, 5);
            EXPECT_EQ(named<QLabel>(w, "lbl_service")->text(), "5%");
            tap_menu(w, "Напитки");
            tap_menu(w, "Капучино");
            // 900 × 1.05 = 945.
            EXPECT_EQ(named<QLabel>(w, "lbl_total")->text(), "Итого: 945.00");
            tap(named<QPushButton>(w, "btn_back"));
        },
        nullptr, {}, 501);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db_test::scalar(db(), "SELECT servicepercent FROM d_order WHERE id=?", {id}).toInt(), 5);
}

// A fast-food cashier's new order is kept nowhere: "Выход", or Esc, asks before its lines go.
TEST_P(SalesLifeTest, LeavingANewFastFoodOrderWithLinesAsksFirst)
{
    app_state.interface_code = 4;
    seed_key_bindings(db());
    const QString question = "Вы действительно хотите закрыть новый счет? Данные будут потеряны!";
    open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        tap_menu(w, "Напитки");
        for (int i = 0; i < 3; ++i)
            tap_menu(w, "Капучино");
        tap_menu(w, "Кофе американо");
        // The first two questions are answered no, once through the button and once through
        // Escape; the third Escape gets a yes and closes.
        prompts_.answer_no();
        tap(named<QPushButton>(w, "btn_exit"));
        EXPECT_EQ(QApplication::activeModalWidget(), w) << "\"no\" keeps the window";
        prompts_.answer_no();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        EXPECT_EQ(grid_rows(w), (QStringList{"Капучино 1*", "Капучино 1*", "Капучино 1*", "Кофе американо 1*"}));
        EXPECT_TRUE(named<QWidget>(w, "order_grid")->isVisible()) << "the window is usable again";
        prompts_.answer_yes();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // One question for each of the three attempts.
    EXPECT_EQ(prompts_.messages(), (QStringList{question, question, question}));
    EXPECT_TRUE(prompts_.all_answers_used());

    // An order without lines has nothing to lose.
    open_window(sales_mode_new, 0, [&](TFM_SALES* w) { tap(named<QPushButton>(w, "btn_exit")); });
    // An order without lines closes without a question, so the count stays at 3.
    EXPECT_EQ(prompts_.messages().size(), 3);
    EXPECT_EQ(rows("d_order"), 0);
}

// A delivery request opens as a new order of its items; an item no longer sold is asked about
// before saving, and "no" keeps everything unsaved in the window.
TEST_P(SalesLifeTest, RequestOrderAsksAboutUnknownItemsBeforeSaving)
{
    const QString question = "НЕСУЩЕСТВУЮЩАЯ НОМЕНКЛАТУРНАЯ ПОЗИЦИЯ. НОМЕР СТРОКИ 2. ПРОДОЛЖИТЬ?";
    const int id = open_window(
        sales_mode_request, 0,
        [&](TFM_SALES* w) {
            EXPECT_EQ(grid_rows(w), (QStringList{"Капучино 2*", "НОМЕНКЛАТУРА НЕ НАЙДЕНА! 1*"}));
            // The caption carries request 77 and the note that open_window passes.
            EXPECT_EQ(named<QLabel>(w, "lbl_inf")->text(), "Новый счет Примечание: Заявка № 77\r\nу подъезда");
            EXPECT_FALSE(named<QPushButton>(w, "btn_print")->isVisible()) << "a request is not pre-billed from here";
            // "no" keeps the window open and writes nothing.
            prompts_.answer_no();
            tap(named<QPushButton>(w, "btn_back"));
            EXPECT_EQ(prompts_.messages(), QStringList{question});
            EXPECT_EQ(QApplication::activeModalWidget(), w) << "the window stays";
            EXPECT_EQ(rows("d_order"), 0);
            prompts_.answer_yes();
            tap(named<QPushButton>(w, "btn_back"));
        },
        nullptr, request_items{{146, 2}, {987654, 1}});
    ASSERT_GT(id, 0);
    EXPECT_EQ(prompts_.messages(), (QStringList{question, question}));
    EXPECT_EQ(db_test::scalar(db(), "SELECT note FROM d_order WHERE id=?", {id}).toString(),
              "Заявка № 77\r\nу подъезда");
    // Both lines are stored, the unknown one included.
    EXPECT_EQ(db_test::scalar(db(), "SELECT count(*) FROM t_order WHERE orderid=?", {id}).toInt(), 2);
}

// A salon master prints the bill of an order put aside on a tab: it becomes a saved order of its
// own and leaves the deferred orders; the saved order with the same number stays as it was.
TEST_P(SalesLifeTest, PreBillOfADeferredOrderSavesItAsANewOrder)
{
    const int saved_id = stored_order(false);
    const int deferred_id = salon_deferred_order();
    // Saved and deferred orders are numbered in separate tables. The ids must collide here so the
    // test can show they are not mixed up.
    ASSERT_EQ(deferred_id, saved_id) << "the fixture needs both tables to use the same number";

    // In the salon a new window opens on the deferred order's tab, showing its unsaved line.
    const int id = open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        EXPECT_EQ(grid_rows(w), QStringList{"Лепёшка 2*"});
        tap(named<QPushButton>(w, "btn_print"));
    });
    // The bill became a new saved order with an id above the stored order's.
    ASSERT_GT(id, saved_id);
    EXPECT_EQ(db_test::scalar(db(), "SELECT totalsum FROM d_order WHERE id=?", {saved_id}).toDouble(), 900);
    EXPECT_EQ(db_test::scalar(db(), "SELECT printed FROM d_order WHERE id=?", {saved_id}).toInt(), 0);
    // 2 × 200 = 400, and the order is marked printed.
    EXPECT_EQ(db_test::scalar(db(), "SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), 400);
    EXPECT_EQ(db_test::scalar(db(), "SELECT printed FROM d_order WHERE id=?", {id}).toInt(), 1);
    EXPECT_EQ(db_test::scalar(db(), "SELECT sum(quantity) FROM t_order WHERE orderid=?", {id}).toDouble(), 2);
    // The deferred order is gone from both temp tables.
    EXPECT_EQ(rows("d_order_temp"), 0);
    EXPECT_EQ(rows("t_order_temp"), 0);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join(" / ").toStdString();
}

// Two workstations share the deferred orders: one bills an order while the other still shows it.
TEST_P(SalesLifeTest, ADeferredOrderBilledElsewhereIsNotSavedAgain)
{
    const int deferred_id = salon_deferred_order();
    ASSERT_GT(deferred_id, 0);
    const qint64 orders_before = rows("d_order");

    open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        EXPECT_EQ(grid_rows(w), QStringList{"Лепёшка 2*"});
        // The other workstation bills it first.
        ASSERT_EQ(db_test::exec(db(), "DELETE FROM t_order_temp WHERE orderid=?", {deferred_id}), "");
        ASSERT_EQ(db_test::exec(db(), "DELETE FROM d_order_temp WHERE id=?", {deferred_id}), "");
        tap(named<QPushButton>(w, "btn_print"));
        EXPECT_EQ(prompts_.messages(),
                  QStringList{"Отложенный счет уже сохранен или удален на другом рабочем месте!"});
        EXPECT_TRUE(w->isVisible()) << "the order stays on screen";
        // The yes answers the question that "Выход" asks.
        prompts_.answer_yes();
        tap(named<QPushButton>(w, "btn_exit"));
    });
    // No saved order was added.
    EXPECT_EQ(rows("d_order"), orders_before);
    EXPECT_FALSE(in_transaction());
}

// A fast-food cashier puts orders aside on tabs; they are kept in the database, come back on their
// tabs when the window is opened again, and "Выход" on one of them deletes that one only.
TEST_P(SalesLifeTest, DeferredOrdersLiveOnTabsAcrossWindowsAndExitDeletesOne)
{
    app_state.interface_code = 4;
    workplace_config.few_orders = 1;
    const QString me = " Анна Администратор";
    open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        // Tab 1 is the "+" tab.
        EXPECT_EQ(tab_captions(w), (QStringList{">Новый счет", "   +"}));
        tap_tab(w, 1);
        EXPECT_EQ(tab_captions(w), (QStringList{">Новый счет", "   +"})) << "an empty order is not put aside";
        tap_menu(w, "Напитки");
        tap_menu(w, "Капучино");
        tap_menu(w, "Все");
        tap_menu(w, "Выпечка");
        tap_menu(w, "Лепёшка");
        // Tapping "+" while the order has lines puts it aside as №1 and starts a new order.
        tap_tab(w, 1);
        EXPECT_EQ(tab_captions(w), (QStringList{"Отложенный счет №1" + me, ">Новый счет", "   +"}));
        EXPECT_TRUE(grid_rows(w).isEmpty()) << "\"+\" starts a new order";
        EXPECT_EQ(named<QLabel>(w, "lbl_inf")->text(), "Новый счет");
        tap_menu(w, "Все");
        tap_menu(w, "Напитки");
        tap_menu(w, "Кофе американо");
        tap_menu(w, "Кофе американо");
        // Tapping tab 0 puts the second order aside as №2 and brings back №1.
        tap_tab(w, 0);
        EXPECT_EQ(tab_captions(w),
                  (QStringList{">Отложенный счет №1" + me, "Отложенный счет №2" + me, "   +"}));
        EXPECT_EQ(grid_rows(w), (QStringList{"Капучино 1*", "Лепёшка 1*"})) << "the first order is back";
        // 900 + 200 = 1100.
        EXPECT_EQ(named<QLabel>(w, "lbl_total")->text(), "Итого: 1100.00");
        EXPECT_TRUE(named<QLabel>(w, "lbl_inf")->text().startsWith("Отложенный счет №1 от "))
            << named<QLabel>(w, "lbl_inf")->text().toStdString();
        w->close_form(TFM_SALES::result_close);
    });
    // Closing the window keeps both orders: 2 headers and 4 rows, since the two americanos are two
    // rows.
    EXPECT_EQ(rows("d_order_temp"), 2);
    EXPECT_EQ(rows("t_order_temp"), 4);
    EXPECT_EQ(rows("d_order"), 0) << "nothing went to the kitchen";
    const int first = db_test::scalar(db(), "SELECT MIN(id) FROM d_order_temp").toInt();
    const int second = db_test::scalar(db(), "SELECT MAX(id) FROM d_order_temp").toInt();

    // Opened again, as after a restart: both orders on their tabs with their lines.
    open_window(sales_mode_new, 0, [&](TFM_SALES* w) {
        EXPECT_EQ(tab_captions(w),
                  (QStringList{">Отложенный счет №1" + me, "Отложенный счет №2" + me, "   +"}));
        EXPECT_EQ(grid_rows(w), (QStringList{"Капучино 1*", "Лепёшка 1*"}));
        tap_tab(w, 1);
        EXPECT_EQ(grid_rows(w), QStringList{"Кофе американо 2*"}) << "two rows of one item show as one line";
        // 2 × 700 = 1400.
        EXPECT_EQ(named<QLabel>(w, "lbl_total")->text(), "Итого: 1400.00");

        // A "no" keeps the order on its tab.
        prompts_.answer_no();
        tap(named<QPushButton>(w, "btn_exit"));
        EXPECT_EQ(rows("d_order_temp"), 2) << "\"no\" keeps it";
        EXPECT_EQ(tab_captions(w),
                  (QStringList{"Отложенный счет №1" + me, ">Отложенный счет №2" + me, "   +"}));

        prompts_.answer_yes();
        tap(named<QPushButton>(w, "btn_exit"));
        EXPECT_EQ(QApplication::activeModalWidget(), w) << "another order is still open";
        EXPECT_EQ(tab_captions(w), (QStringList{">Отложенный счет №1" + me, "   +"}));
        EXPECT_EQ(grid_rows(w), (QStringList{"Капучино 1*", "Лепёшка 1*"}));
        EXPECT_TRUE(named<QWidget>(w, "order_grid")->isVisible()) << "the window is usable again";
        EXPECT_EQ(db_test::scalar(db(), "SELECT COUNT(*) FROM d_order_temp WHERE id=?", {second}).toInt(), 0);
        EXPECT_EQ(db_test::scalar(db(), "SELECT COUNT(*) FROM t_order_temp WHERE orderid=?", {second}).toInt(), 0);
        EXPECT_EQ(db_test::scalar(db(), "SELECT COUNT(*) FROM d_order_temp WHERE id=?", {first}).toInt(), 1);
        EXPECT_EQ(db_test::scalar(db(), "SELECT COUNT(*) FROM t_order_temp WHERE orderid=?", {first}).toInt(), 2)
            << "the other deferred order stays";

        // The last order: "yes" deletes it and closes the window.
        prompts_.answer_yes();
        tap(named<QPushButton>(w, "btn_exit"));
    });
    const QString question = "Вы действительно хотите закрыть отложенный счет? Данные будут потеряны!";
    // One question for each "Выход" tapped on a deferred order.
    EXPECT_EQ(prompts_.messages(), (QStringList{question, question, question}));
    EXPECT_EQ(rows("d_order_temp"), 0);
    EXPECT_EQ(rows("t_order_temp"), 0);
    EXPECT_TRUE(prompts_.all_answers_used());
}

// Each test runs once on SQLite and once on MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, SalesLifeTest, ::testing::Values("sqlite", "mysql"), EngineName());
