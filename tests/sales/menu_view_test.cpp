/*
 * Tests of the menu's display logic without a database. They cover how menu_paging steps through
 * pages of buttons and words its scroll captions, and the caption, badge and look that
 * menu_button, menu_list_line and row_look give a row under menu_display_rules. They also check
 * the empty-menu help text and what reaches the customer display. CustomerDisplayTest resets the
 * display singleton, the program log and the local settings before each test and switches the
 * display on through workplace_config.displ_b.
 */
#include "sales/customer_display.h"
#include "sales/menu.h"

#include "core/program_log.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "support/db_test_support.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// First and last row index of one page, as menu_paging reports them.
struct Page {
    int first;
    int last;
};

// Pages the down button walks through, starting at the first.
QList<Page> walk_down(menu_paging& p, int rows)
{
    // The start page is recorded before any step, so the list has at least one entry even for zero
    // rows. page_down is then called until it reports no further page.
    QList<Page> pages{{p.first_no, p.last_no}};
    while (p.page_down(rows))
        pages << Page{p.first_no, p.last_no};
    return pages;
}

// Fixed ids of 10, since the look functions read only name, price, stock and flags.
menu_struct item_row(const QString& name, double price, double stock = 0)
{
    menu_struct r;
    r.pos_id = 10;
    r.item_id = 10;
    r.name = name;
    r.price = price;
    r.remain_count = stock;
    return r;
}

}  // namespace

// The next page starts on the previous page's last row, so one row repeats. For 30 rows on 12
// buttons: 0–11, 11–22, 22–33. 34 rows still fit three pages, while 35 need a fourth. With one
// button the pages step one row at a time. Zero rows give 0 pages and now_page 0, yet one page
// 0–11 is recorded.
TEST(MenuPaging, PagesOverlapByOneRowAndNeverRunPastTheLastRow)
{
    const struct {
        int rows;
        int buttons;
        int total;
        QList<std::pair<int, int>> pages;
    } cases[] = {
        {30, 12, 3, {{0, 11}, {11, 22}, {22, 33}}},
        {12, 12, 1, {{0, 11}}},
        {13, 12, 2, {{0, 11}, {11, 22}}},
        {33, 12, 3, {{0, 11}, {11, 22}, {22, 33}}},
        {34, 12, 3, {{0, 11}, {11, 22}, {22, 33}}},
        {35, 12, 4, {{0, 11}, {11, 22}, {22, 33}, {33, 44}}},
        {5, 1, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {0, 12, 0, {{0, 11}}},
    };
    for (const auto& c : cases) {
        menu_paging p;
        p.start(c.rows, c.buttons);
        EXPECT_EQ(p.total_page, c.total) << c.rows;
        EXPECT_EQ(p.now_page, c.rows > 0 ? 1 : 0);
        const QList<Page> pages = walk_down(p, c.rows);
        ASSERT_EQ(pages.size(), c.pages.size()) << c.rows;
        for (int i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].first, c.pages[i].first) << c.rows << " page " << i;
            EXPECT_EQ(pages[i].last, c.pages[i].second) << c.rows << " page " << i;
        }
        if (c.rows > 0) {
            EXPECT_EQ(p.now_page, c.total) << c.rows;
        }
        // And all the way back up.
        while (p.page_up()) {
        }
        EXPECT_EQ(p.first_no, 0);
        EXPECT_EQ(p.now_page, c.rows > 0 ? 1 : 0);
    }
}

// After one step down, both captions read "2 из 3", and the exact spacing of each is checked.
TEST(MenuPaging, ScrollCaptions)
{
    menu_paging p;
    p.start(30, 12);
    p.page_down(30);
    EXPECT_EQ(p.up_caption(), QStringLiteral("Вверх ↑ 2 из 3"));
    EXPECT_EQ(p.down_caption(), QStringLiteral("Вниз ↓2 из 3"));
}

TEST(MenuLook, ButtonCaptionsBadgesAndLooks)
{
    // By the cases, the first rule adds the stock to the caption and the second tells whether a
    // warehouse is chosen.
    const menu_display_rules plain{0, 1};
    const menu_display_rules watched{1, 1};
    const menu_display_rules no_warehouse{1, 0};
    menu_struct stopped = item_row("Плов", 1500);
    stopped.in_stop_list = 1;
    menu_struct service = item_row("Доставка", 500);
    service.isservice = 1;
    const QString long_name = QString(60, u'Щ');
    // A caption is cut to 50 characters after the stock prefix is added. Zero stock sets
    // stock_out, a service gets no prefix, and a stopped item shows "В СТОП ЛИСТЕ" as its badge
    // and the stopped_item look.
    const struct {
        menu_struct row;
        menu_display_rules rules;
        QString caption;
        QString badge;
        bool stock_out;
        menu_row_look look;
    } cases[] = {
        {item_row("Плов", 1500.5, 2), plain, "Плов", "1500.5", false, menu_row_look::item},
        {item_row("Плов", 1500, 2), watched, "(2) Плов", "1500", false, menu_row_look::item},
        {item_row("Плов", 1500, 0), watched, "(0) Плов", "1500", true, menu_row_look::item},
        {item_row("Плов", 1500, 2), no_warehouse, "(Склад не выбран) Плов", "1500", false, menu_row_look::item},
        {service, watched, "Доставка", "500", false, menu_row_look::item},
        {stopped, plain, "Плов", "В СТОП ЛИСТЕ", false, menu_row_look::stopped_item},
        {item_row(long_name, 1), plain, long_name.left(50), "1", false, menu_row_look::item},
        {item_row(long_name, 1, 3), watched, ("(3) " + long_name).left(50), "1", false, menu_row_look::item},
    };
    for (const auto& c : cases) {
        const menu_button_text b = menu_button(c.row, c.rules);
        EXPECT_EQ(b.caption, c.caption);
        EXPECT_EQ(b.badge, c.badge) << c.caption.toStdString();
        EXPECT_EQ(b.stock_out, c.stock_out) << c.caption.toStdString();
        EXPECT_EQ(row_look(c.row), c.look) << c.caption.toStdString();
    }

    // The "Все" row (pos_id 0) and a path row (menu_path_division) both look like path_group. An
    // ordinary group looks like group and has an empty badge even when stock is shown.
    menu_struct all;
    all.isgroup = 1;
    all.name = "Все";
    menu_struct path = all;
    path.pos_id = 4;
    path.division_id = menu_path_division;
    menu_struct group = all;
    group.pos_id = 5;
    EXPECT_EQ(row_look(all), menu_row_look::path_group);
    EXPECT_EQ(row_look(path), menu_row_look::path_group);
    EXPECT_EQ(row_look(group), menu_row_look::group);
    EXPECT_EQ(menu_button(group, watched).badge, QString());
}

TEST(MenuLook, ListRows)
{
    // The header gains a "Осталось" column only when stock is shown.
    EXPECT_EQ(menu_list_header({0, 1}), (QStringList{"Наименование", "Цена"}));
    EXPECT_EQ(menu_list_header({1, 1}), (QStringList{"Наименование", "Цена", "Осталось"}));

    // A stopped item gets the "(СТОП ЛИСТ)" prefix in its name, and negative stock counts as
    // stock_out. Without a chosen warehouse the stock column says so. Groups leave price and stock
    // empty.
    menu_struct stopped = item_row("Плов", 1500, -2);
    stopped.in_stop_list = 1;
    const menu_list_row l = menu_list_line(stopped, {1, 1});
    EXPECT_EQ(l.name, QStringLiteral("(СТОП ЛИСТ) Плов"));
    EXPECT_EQ(l.price, QStringLiteral("1500"));
    EXPECT_EQ(l.stock, QStringLiteral("-2"));
    EXPECT_TRUE(l.stock_out);
    EXPECT_EQ(menu_list_line(item_row("Плов", 1500, 2), {1, 0}).stock, QStringLiteral("(Склад не выбран)"));
    EXPECT_EQ(menu_list_line(item_row("Плов", 1500, 2), {0, 1}).stock, QString());
    menu_struct group;
    group.isgroup = 1;
    group.name = "Супы";
    EXPECT_EQ(menu_list_line(group, {1, 1}).price, QString());
    EXPECT_EQ(menu_list_line(group, {1, 1}).stock, QString());
}

TEST(MenuLook, EmptyMenuHelpNamesWhereToFixIt)
{
    // The two flag values give different texts: one says there is nothing to show and adds a
    // "HELP: " line, the other points to the menu designer and the "Меню" reference.
    EXPECT_EQ(empty_menu_help_text(true).text, QStringLiteral("Нет товаров для отображения"));
    EXPECT_TRUE(empty_menu_help_text(true).help.startsWith("HELP: "));
    EXPECT_TRUE(empty_menu_help_text(false).text.contains("Дизайнер меню"));
    EXPECT_TRUE(empty_menu_help_text(false).help.contains("справочник \"Меню\""));
}

class CustomerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CustomerDisplay::instance().reset();
        ProgramLog::instance().clear();
        test_env::clear_local_settings();
        workplace_config.displ_b = 1;
    }
    void TearDown() override { CustomerDisplay::instance().reset(); }
    test_env::ProgramDir dir_;
};

// The upper line is cut to 20 characters and the lower one padded to 20. Count and sum are shown
// with two decimals and the price as it is. With the third argument true the amount due is running
// text, neither cut nor padded. Two sends make two history entries.
TEST_F(CustomerDisplayTest, ShowsAnAddedLineAndTheAmountDueOnTwentyCharacterLines)
{
    order_table_struct line;
    line.item_name = QStringLiteral("Шашлык из баранины по-домашнему");
    line.count = 2;
    line.price = 150;
    line.sum = 300;
    const display_lines d = display_for_line(line);
    EXPECT_EQ(d.line2, QStringLiteral("2.00x150=300.00"));
    show_on_customer_display(d.line1, d.line2);
    CustomerDisplay& display = CustomerDisplay::instance();
    EXPECT_EQ(display.upper_line(), QStringLiteral("Шашлык из баранины п"));
    EXPECT_EQ(display.lower_line(), QStringLiteral("2.00x150=300.00     "));

    line.count = 0.45;
    line.price = 2500.5;
    line.sum = 1125.22;
    EXPECT_EQ(display_for_line(line).line2, QStringLiteral("0.45x2500.5=1125.22"));

    const display_lines due = display_for_amount_due(1250);
    show_on_customer_display(due.line1, due.line2, true);
    EXPECT_EQ(display.upper_line(), QStringLiteral("Сумма к оплате:"));  // running text is not cut
    EXPECT_EQ(display.lower_line(), QStringLiteral("1250.00"));
    EXPECT_TRUE(display.running());
    EXPECT_EQ(display.history().size(), 2);
}

TEST_F(CustomerDisplayTest, NothingIsSentWithoutADisplayAndAMissingDeviceIsOnlyLogged)
{
    // With displ_b 0 nothing is sent. After set_attached(false) the send fails: the display keeps
    // "Чай", history keeps one entry, and exactly one error line is logged.
    workplace_config.displ_b = 0;
    show_on_customer_display("Чай", "1.00x300=300.00");
    EXPECT_TRUE(CustomerDisplay::instance().history().isEmpty());

    workplace_config.displ_b = 1;
    show_on_customer_display("Чай", "1.00x300=300.00");
    CustomerDisplay::instance().set_attached(false);
    show_on_customer_display("Кофе", "1.00x500=500.00");
    EXPECT_EQ(CustomerDisplay::instance().upper_line().trimmed(), QStringLiteral("Чай"));
    EXPECT_EQ(CustomerDisplay::instance().history().size(), 1);
    EXPECT_EQ(db_test::log_lines_starting("Ошибка при обращении к объекту DrvDspl.v1_2.").size(), 1);
}

TEST_F(CustomerDisplayTest, IdleTextsComeFromTheLocalSettings)
{
    // The idle texts are read from the keys up_default_display and down_default_display.
    ASSERT_TRUE(set_local_setting("up_default_display", "Добро пожаловать"));
    ASSERT_TRUE(set_local_setting("down_default_display", "Қош келдіңіз"));
    const display_lines idle = display_idle();
    EXPECT_EQ(idle.line1, QStringLiteral("Добро пожаловать"));
    EXPECT_EQ(idle.line2, QStringLiteral("Қош келдіңіз"));
}
