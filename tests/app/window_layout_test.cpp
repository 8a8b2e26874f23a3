// Every window of the program at the two screens it is made for, 1024×768 (its minimum) and
// 1920×1080, shown the way a bare X server shows it: at a given size, with no window manager to
// maximise it. Nothing may be cut off, lie outside its window or lie on another control.
#include "app/connect_window.h"
#include "app/journal_window.h"
#include "app/local_settings_window.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "app/workplace_login.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "sales/deferred_orders.h"
#include "sales/order_model.h"
#include "sales/order_store.h"
#include "sales/combo_picks.h"
#include "sales/line_notes.h"
#include "hall/hall_map_window.h"
#include "hall/object_size_dialog.h"
#include "kitchen/cook_window.h"
#include "kitchen/ready_dishes_window.h"
#include "kitchen/waiter_list_window.h"
#include "sales_ui/cash_window.h"
#include "sales_ui/certificate_check_window.h"
#include "sales_ui/choose_record_dialog.h"
#include "sales_ui/combo_window.h"
#include "sales_ui/divide_pay_form.h"
#include "sales_ui/order_note_window.h"
#include "sales_ui/order_options_window.h"
#include "sales_ui/pay_form.h"
#include "sales_ui/sales_fixture.h"
#include "sales_ui/sales_window.h"
#include "sales_ui/select_employee_window.h"
#include "support/layout_check.h"
#include "support/ui_test_support.h"
#include "tools/demo_windows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <memory>

namespace {

// Tells expect_fits how to size a window before checking it.
enum class Placement {
    full_screen,  // covers the screen: resized to it
    dialog,       // keeps its own size, which must fit the smaller screen
};

// A window to check: a name for the trace, its placement, and a factory that builds a fresh window
// each time it is called.
struct WindowCase {
    QString name;
    Placement placement;
    std::function<std::unique_ptr<QWidget>()> make;
};

// The smaller screen comes first. The test comparing looks takes front() as the small screen and
// back() as the large one.
const QSize screens[] = {QSize(1024, 768), QSize(1920, 1080)};

// Shows the window as the screen would and reports what is wrong with it.
void expect_fits(QWidget* w, Placement placement, QSize screen)
{
    // A full-screen window is resized to the screen; a dialog keeps the size it gives itself.
    if (placement == Placement::full_screen)
        w->resize(screen);
    w->show();
    // Events are processed so the show and the resize have been laid out before any size is read.
    QApplication::processEvents();
    // A full-screen window must end at exactly the screen size, so a minimum size larger than the
    // screen fails. A dialog's rectangle, taken from the origin, must lie inside the screen's.
    if (placement == Placement::full_screen)
        EXPECT_EQ(w->size(), screen) << "the window does not take the screen's size";
    else
        EXPECT_TRUE(QRect(QPoint(), screen).contains(QRect(QPoint(), w->size())))
            << "the window is larger than the screen: " << w->width() << "x" << w->height();
    // layout_faults lists each problem it finds, and on a failure all of them are printed, one per
    // line.
    const QStringList faults = layout_faults(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    w->hide();
}

// Builds each window on the sales fixture's data. deferred_ holds deferred orders in memory for
// every sales window built here.
class WindowLayoutTest : public SalesFixture {
protected:
    // The sales window as interface code opens it, with a few lines in the order.
    std::unique_ptr<QWidget> sales_window(int interface_code, int few_orders = 0)
    {
        // interface_code and few_orders are global and are set before the window is made, because
        // the window reads them when it is built.
        app_state.interface_code = interface_code;
        workplace_config.few_orders = few_orders;
        auto w = std::make_unique<TFM_SALES>(deferred_);
        w->init_form();
        w->show_btns();
        // Adds items 146, 112, 121 and 145 by code, so the order grid has lines to lay out.
        for (const char* code : {"146", "112", "121", "145"})
            w->order().item_bar_code(QString::fromLatin1(code), lookup_kind::code);
        return w;
    }

    // A stored order of two lines opened as another screen opens it (the cash window, a waiter's
    // order list).
    std::unique_ptr<QWidget> stored_sales_window(int interface_code, int mode, bool printed)
    {
        // Builds a header and two lines from menu items 146 and 112, recalculates the totals and
        // saves them in a transaction. printed marks the saved order as printed, and the saved id
        // is then opened in the given mode.
        app_state.interface_code = interface_code;
        workplace_config.few_orders = 0;
        workplace_config.waitercantakepayment = 1;
        order_header_struct h;
        h.change_id = int(get_change_id());
        h.employee_id = app_state.employee_id;
        h.client_id = workplace_config.cash_client_id;
        h.guest_count = 1;
        h.idap = app_state.idap;
        h.wpid = app_state.wpid;
        order_table_type lines;
        for (const menu_struct& row : {menu_row(146), menu_row(112)}) {
            order_table_struct line;
            line.pos_id = line.item_id = row.item_id;
            line.item_name = line.prot_item_name = row.name;
            line.count = 1;
            line.price = row.price;
            lines.append(line);
        }
        recalc_order(h, lines);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(begin_transaction());
        const int id = TDM_WORK_BASE::instance().save_to_base(h, lines).id;
        EXPECT_TRUE(commit_transaction());
        if (printed)
            run("UPDATE d_order SET printed=1 WHERE id=?", {id});
        auto w = std::make_unique<TFM_SALES>(deferred_);
        w->set_tag(mode);
        // The tag and the request mode are set before init_form_show loads the order.
        w->set_on_request(mode);
        EXPECT_TRUE(w->init_form_show(id, mode));
        w->show_btns();
        return w;
    }

    // The demo's combo window (the grill set has three groups) and an item's notes in the pick list.
    std::unique_ptr<QWidget> combo_window(int item_id) const
    {
        QList<combo_group> groups;
        EXPECT_EQ(load_combo_groups(db(), item_id, groups), QString());
        return std::make_unique<TFM_COMBO>(QStringLiteral("Шашлык-сет"), groups, ComboPicks::stop_list_check{});
    }
    std::unique_ptr<QWidget> note_list(int item_id) const
    {
        record_set notes;
        EXPECT_EQ(read_prepared_notes(db(), item_id, true, notes), QString());
        return std::make_unique<TFM_MULTIPLE_CHOOSE_DISC_ITEM>(
            notes, record_columns{QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("Примечание"),
                                  QStringLiteral("№"), {}, {}});
    }

    // The payment windows for a bill of 1 250 with the usual types, every button of them shown.
    static QList<payment_type> pay_types()
    {
        // Three payment types, so the windows show a button for each type.
        return {{1, QStringLiteral("Наличные")}, {2, QStringLiteral("Банковская карта")}, {3, QStringLiteral("Депозит")}};
    }
    static order_header_struct bill()
    {
        // Set here because both payment windows are built from bill().
        workplace_config.allowdividepaytype = 1;
        order_header_struct h;
        h.total_sum = 1250;
        return h;
    }

    // The cash desk with every button it can show: a registrar with the online service's Z report
    // and the chat; the hall administrator's view hides the money buttons.
    static std::unique_ptr<QWidget> cash_desk(bool full_mode)
    {
        workplace_config.use_FR = 1;
        workplace_config.which_fr_use = 99;
        workplace_config.chat = true;
        auto w = std::make_unique<TFM_CASH>();
        w->set_full_mode(full_mode);
        return w;
    }

    // The designer of the demo's halls, with the list of halls, in designer mode or not.
    static std::unique_ptr<QWidget> hall_designer(bool designer_mode)
    {
        workplace_config.use_location = 1;
        auto w = std::make_unique<TFM_OBJECT_DESIGN>(QStringLiteral("create"), 0, 0);
        // Designer mode is reached the way a user reaches it, by clicking btn_design_mode.
        if (designer_mode)
            w->findChild<QPushButton*>(QStringLiteral("btn_design_mode"))->click();
        return w;
    }

    // The main window in one of its states.
    static std::unique_ptr<QWidget> main_window(const std::function<void(TFM_MAIN&)>& state = {})
    {
        // Fixed identity and version texts, so the header labels hold text of a realistic length.
        auto w = std::make_unique<TFM_MAIN>();
        w->set_https_visible(true);
        w->show_identity(QStringLiteral("Демо-кафе на Набережной"), QStringLiteral("Касса 1"));
        w->set_version(QStringLiteral(" Quorelpos.FrontOffice.1.0.0.1"),
                       QStringLiteral(" Версия от 14.12.2026 9:00:00\r\n Тип базы:sqlite\r\n\r\nПоддержка: +7 (727) 000-00-00"));
        // A state function, when given, puts the window into one of its states before the check.
        if (state)
            state(*w);
        return w;
    }

    // Every window under test. Each factory runs once per screen, so no state carries over from
    // the other size.
    std::vector<WindowCase> windows()
    {
        // Entries that capture this use fixture helpers that read the database or deferred_.
        std::vector<WindowCase> all = {
            {"main_keypad", Placement::full_screen, [] { return main_window(); }},
            {"main_interfaces", Placement::full_screen,
             [] {
                 return main_window([](TFM_MAIN& w) {
                     // Every interface there is: the most buttons the choice can have.
                     w.construct_interface({{2, "Кассир", 21, "Анна"}, {3, "Официант", 21, "Анна"},
                                            {4, "Режим продаж", 21, "Анна"}, {5, "Администратор зала", 21, "Анна"},
                                            {6, "Салон", 21, "Анна"}, {7, "Регистрация чеков", 21, "Анна"},
                                            {8, "Повар", 21, "Анна"}, {11, "Тарификаторы", 21, "Анна"},
                                            {12, "Заявки", 21, "Анна"}, {14, "Фасофка", 21, "Анна"}});
                     w.set_last_sync(QStringLiteral("  Данные получены:    14.12.2026 9:00:00\n  Данные отправлены: НЕТ ДАННЫХ\n"));
                 });
             }},
            {"main_sync", Placement::full_screen,
             [] {
                 return main_window([](TFM_MAIN& w) {
                     // Indicator, sync text, auth error and disk space warning are all shown at
                     // once, so they have to fit together.
                     w.set_indicator_visible(true);
                     w.set_indicator_text(QStringLiteral("Удаление чеков из прошлых смен"));
                     w.set_last_sync(QStringLiteral("  Данные получены:    14.12.2026 9:00:00\n  Данные отправлены: НЕТ ДАННЫХ\n"));
                     w.show_auth_error();
                     w.set_disk_space_warning(
                         QStringLiteral("Места на диске / осталось меньше 3 гб. Рекомендуется скопировать программу на другой диск!"),
                         true);
                 });
             }},
            {"sales_fast_food", Placement::full_screen, [this] { return sales_window(4, 1); }},
            {"sales_waiter", Placement::full_screen, [this] { return sales_window(3); }},
            {"sales_waiter_more_edits", Placement::full_screen,
             [this] {
                 // Price changes are allowed before the window is built; then the extra edit
                 // buttons are opened.
                 workplace_config.useChangePrice = 1;
                 auto w = sales_window(3);
                 // The cast holds because sales_window always builds a TFM_SALES.
                 static_cast<TFM_SALES*>(w.get())->btn_more_editsClick();
                 return w;
             }},
            {"sales_salon", Placement::full_screen, [this] { return sales_window(6); }},
            {"sales_waiter_printed", Placement::full_screen,
             [this] { return stored_sales_window(3, sales_mode_show, true); }},
            {"sales_cash_view", Placement::full_screen, [this] { return stored_sales_window(2, sales_mode_view, false); }},
            {"sales_cash_edit", Placement::full_screen,
             [this] { return stored_sales_window(2, sales_mode_cash_edit, false); }},
            {"local_settings", Placement::full_screen, [] { return std::make_unique<TFM_LOCAL_SETTINGS>(); }},
            {"action_journal", Placement::dialog, [] { return std::make_unique<TFM_JOURNAL>(); }},
            {"action_journal_row", Placement::dialog,
             [] {
                 return std::make_unique<TFM_LOG_SHOW>(ActionJournalRow{
                     QDateTime(QDate(2026, 12, 14), QTime(9, 30)), QStringLiteral("Отказ от позиции Лагман в счете 12"), 21});
             }},
            {"connect_mysql", Placement::full_screen,
             [] {
                 auto w = std::make_unique<TFM_CONNECT>();
                 // Items 0 and 1 give the connect window's two layouts, named after the engines.
                 w->select_base_item(0);
                 return w;
             }},
            {"connect_sqlite", Placement::full_screen,
             [] {
                 auto w = std::make_unique<TFM_CONNECT>();
                 w->select_base_item(1);
                 return w;
             }},
            {"workplace_login", Placement::dialog, [] { return std::make_unique<TFM_LOGIN>(QSqlDatabase{}); }},
            {"splash", Placement::dialog, [] { return std::make_unique<TFM_LOGO>(); }},
            {"certificate_check", Placement::dialog,
             [] { return std::make_unique<TFM_CERTIFICATE_CHECK>(QStringLiteral("use"), 2); }},
            {"combo", Placement::full_screen, [this] { return combo_window(182); }},
            {"pick_list_notes", Placement::dialog, [this] { return note_list(131); }},
            {"order_note", Placement::dialog,
             [] { return std::make_unique<TFM_ORDER_NOTE>(QStringLiteral("Комментарий к счету"), QStringLiteral("к 18:00")); }},
            {"pay_window", Placement::dialog, [] { return std::make_unique<TFM_PAY_FORM>(bill(), "pay", pay_types()); }},
            {"pay_window_prepay", Placement::dialog,
             [] { return std::make_unique<TFM_PAY_FORM>(bill(), "prepay", pay_types()); }},
            {"pay_divide", Placement::dialog, [] { return std::make_unique<TFM_DIVIDE_PAY>(1250, pay_types(), 0, 0); }},
            {"cash_desk", Placement::full_screen, [] { return cash_desk(true); }},
            {"cash_desk_view", Placement::full_screen, [] { return cash_desk(false); }},
            {"cook", Placement::full_screen, [] { return std::make_unique<TFM_COOK>(); }},
            {"ready_dishes", Placement::full_screen, [] { return std::make_unique<TFM_COOCKED>(); }},
            {"waiter_list", Placement::full_screen, [] { return std::make_unique<TFM_OF>(); }},
            {"hall_map_use", Placement::full_screen,
             [] { return std::make_unique<TFM_OBJECT_DESIGN>(QStringLiteral("use"), 0, 0); }},
            {"hall_map_of", Placement::full_screen,
             [] { return std::make_unique<TFM_OBJECT_DESIGN>(QStringLiteral("of"), 0, 0); }},
            {"hall_designer", Placement::full_screen, [] { return hall_designer(false); }},
            {"hall_designer_on", Placement::full_screen, [] { return hall_designer(true); }},
            {"table_settings", Placement::dialog,
             [] {
                 return std::make_unique<TFM_OBJECT_SIZE>(
                     object_placement{205, QStringLiteral("Беседка"), 10, 125, 100, 160, 50, 3});
             }},
            {"order_options", Placement::dialog, [] { return std::make_unique<TFM_MORE_OPTIONS>(std::nullopt, true, [] {}); }},
            {"order_options_view", Placement::dialog,
             [] { return std::make_unique<TFM_MORE_OPTIONS>(std::nullopt, false, [] {}); }},
            {"select_employee", Placement::dialog,
             [] {
                 return std::make_unique<TFM_SELECT_EMPLOYEE>(QList<employee_choice>{
                     {0, QStringLiteral("БЕЗ СОТРУДНИКА")}, {21, QStringLiteral("Анна Администратор")}});
             }},
        };
        // The message box, keypads, keyboard and information windows, as the screenshots show them.
        for (const DemoWindow& demo : demo_windows())
            all.push_back({demo.name, Placement::dialog, [make = demo.make] { return std::unique_ptr<QWidget>(make()); }});
        // The list ends with the demo windows, each checked as a dialog and owned through a
        // unique_ptr.
        return all;
    }

    MemoryDeferredOrders deferred_;
};

// Each window is checked at each screen. An ASSERT failure returns from the test body and so ends
// all of the remaining cases.
TEST_P(WindowLayoutTest, EveryWindowFitsBothScreens)
{
    for (const WindowCase& c : windows()) {
        for (const QSize screen : screens) {
            // A trace such as "main_keypad at 1024x768" tells which case failed.
            SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(c.name).arg(screen.width()).arg(screen.height()).toStdString());
            std::unique_ptr<QWidget> w = c.make();
            ASSERT_NE(w, nullptr);
            expect_fits(w.get(), c.placement, screen);
        }
    }
}

// A large screen is used: the keypad's keys and the menu's tiles and their font grow with it.
TEST_P(WindowLayoutTest, KeysAndMenuTilesGrowOnALargeScreen)
{
    // Key height, menu tile height and the tile caption's point size, recorded once per screen.
    struct Look {
        int key_height;
        int tile_height;
        int tile_font_pt;
    };
    std::vector<Look> looks;
    for (const QSize screen : screens) {
        // Both windows are resized to the screen and shown there, as full-screen windows are.
        std::unique_ptr<QWidget> main = main_window();
        main->resize(screen);
        main->show();
        std::unique_ptr<QWidget> sales = sales_window(4, 1);
        sales->resize(screen);
        sales->show();
        QApplication::processEvents();
        auto* key = named<QPushButton>(main.get(), "key_7");
        auto* tile = named<QPushButton>(sales.get(), "btn_menu_0");
        ASSERT_TRUE(key && tile);
        ASSERT_TRUE(tile->isVisible());
        // The size of the tile's font is read from its caption label.
        looks.push_back({key->height(), tile->height(), named<QLabel>(tile, "caption")->font().pointSize()});
    }
    const Look& small = looks.front();
    const Look& large = looks.back();
    // Each must grow by at least a quarter, checked in integers as 4*large >= 5*small. For
    // example, a 48 px key must reach at least 60 px.
    EXPECT_GE(large.key_height * 4, small.key_height * 5) << small.key_height << " -> " << large.key_height;
    EXPECT_GE(large.tile_height * 4, small.tile_height * 5) << small.tile_height << " -> " << large.tile_height;
    // The caption font only has to grow, by at least one point.
    EXPECT_GT(large.tile_font_pt, small.tile_font_pt);
}

// "Оплата" is what the cashier looks for: the accent colour, the largest caption and the largest
// button of the order side and the bottom row.
TEST_P(WindowLayoutTest, PaymentIsTheMostProminentButtonOfTheSalesWindow)
{
    // At each screen btn_pay must have the role "primary" and a larger font than every other
    // visible button outside the menu panel. Its area must also be larger, except against the
    // header's fields.
    for (const QSize screen : screens) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        std::unique_ptr<QWidget> w = sales_window(4, 1);
        w->resize(screen);
        w->show();
        QApplication::processEvents();
        auto* pay = named<QPushButton>(w.get(), "btn_pay");
        ASSERT_NE(pay, nullptr);
        ASSERT_TRUE(pay->isVisible());
        EXPECT_EQ(pay->property("role").toString(), "primary");
        auto* menu = w->findChild<QWidget*>(QStringLiteral("pnl_menu"));
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            // Hidden buttons and the menu tiles are left out of the comparison.
            if (b == pay || !b->isVisible() || (menu && menu->isAncestorOf(b)))
                continue;
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_GT(pay->font().pointSize(), b->font().pointSize());
            const bool header_field = w->findChild<QWidget*>(QStringLiteral("pnl_header"))->isAncestorOf(b);
            if (!header_field) {  // the header's fields are as wide as the names they show
                EXPECT_GT(pay->width() * pay->height(), b->width() * b->height());
            }
        }
    }
}

// At 1024x768 the cashier sees a fair part of the order at once, not three lines.
TEST_P(WindowLayoutTest, OrderGridShowsFiveWholeLinesAt1024x768)
{
    // sales_window already added four lines and four more are added here, so the check below
    // requires at least eight rows and the grid is filled.
    std::unique_ptr<QWidget> w = sales_window(4, 1);
    auto* sales = static_cast<TFM_SALES*>(w.get());
    for (const char* code : {"146", "112", "121", "145"})
        sales->order().item_bar_code(QString::fromLatin1(code), lookup_kind::code);
    w->resize(1024, 768);
    w->show();
    QApplication::processEvents();
    auto* grid = named<QTableView>(w.get(), "order_grid");
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->model()->rowCount(), 8);
    // Lines of the order the grid has room for, whichever part of the order it shows.
    const int line_height = grid->rowHeight(0);
    ASSERT_GT(line_height, 0);
    EXPECT_GE(grid->viewport()->height() / line_height, 5)
        << "grid " << grid->viewport()->height() << " px, lines " << line_height << " px";
}

// Layout does not depend on the database engine: one engine is enough.
INSTANTIATE_TEST_SUITE_P(Engines, WindowLayoutTest, ::testing::Values("sqlite"), EngineName());

}  // namespace
