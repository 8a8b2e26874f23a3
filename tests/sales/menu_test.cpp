/*
 * Tests of menu reading, run once on sqlite and once on mysql through the instantiations below, on
 * the reference data the menu fixture prepares. Most tests call menu_sql with a context from
 * ctx(), a parent group id and optionally a search text and type, then compare the returned names
 * in order and chosen fields of single rows. Others cover the price helpers, the kept level
 * menu_level and how it reacts to announced synchronisation, barcode and code lookup, units, stop
 * list, stock, per-item discounts and the demo account's data. Prices that depend on the time of
 * day follow set_fixed_time, so a test sets the moment before it reads.
 */
#include "menu_fixture.h"

#include "demo/demo_menu.h"
#include "sales/barcode.h"
#include "sales/item_discount.h"
#include "sales/menu_levels.h"
#include "sales/menu_search.h"
#include "sales/stock.h"

using namespace menu_fixture;

// Parent 0 asks for the top level. The two groups come before the two items. The certificate row
// carries the certificate flag and id 5, and delivery is flagged a service but not a certificate.
TEST_P(MenuTest, TopLevelShowsGroupsFirstThenItemsByNameWithoutDeletedOrHiddenOnes)
{
    menu_store_type rows;
    // ASSERT rather than EXPECT, so that the find_row lookups below run only on a successful read.
    ASSERT_TRUE(menu_sql(ctx(), rows, 0));
    EXPECT_EQ(names(rows), (QStringList{"Горячее", "Напитки", "Доставка", "Сертификат 5000"}));
    const menu_struct* cert = find_row(rows, certificate);
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->certificate, 1);
    EXPECT_EQ(cert->certificate_id, 5);
    EXPECT_EQ(find_row(rows, delivery)->isservice, 1);
    EXPECT_EQ(find_row(rows, delivery)->certificate, 0);
}

// Row 0 is a made-up "Все" group with pos_id 0. The path from the top down to the open group
// follows, each row marked with menu_path_division. The group's own content comes last.
TEST_P(MenuTest, InsideAGroupRowsStartWithAllThenThePathThenTheGroupsContent)
{
    menu_store_type rows;
    ASSERT_TRUE(menu_sql(ctx(), rows, shashlik_group));
    EXPECT_EQ(names(rows), (QStringList{"Все", "Горячее", "Шашлыки", "Шашлык из баранины", "Шашлык куриный"}));
    EXPECT_EQ(rows[0].pos_id, 0);
    EXPECT_EQ(rows[0].isgroup, 1);
    EXPECT_EQ(rows[1].division_id, menu_path_division);
    EXPECT_EQ(rows[2].division_id, menu_path_division);
    EXPECT_EQ(rows[2].pos_id, shashlik_group);

    // The lamb row shows its card price, its weight flag, its own division and the stock of the
    // context's warehouse.
    const menu_struct* l = find_row(rows, lamb);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->price, 2500);
    EXPECT_EQ(l->weight, 1);
    EXPECT_EQ(l->division_id, 2);
    EXPECT_EQ(l->remain_count, 3.5);  // this workplace's warehouse, not the other one
    EXPECT_EQ(l->in_stop_list, 0);
    EXPECT_EQ(find_row(rows, chicken)->in_stop_list, 1);
}

// Making "Горячее" a child of "Шашлыки" closes the parent chain into a loop, and menu_sql must
// still return.
TEST_P(MenuTest, AGroupThatIsItsOwnAncestorStillOpens)
{
    ASSERT_EQ(exec("UPDATE s_items SET parentid=? WHERE id=?", {shashlik_group, hot}), QString());
    menu_store_type rows;
    ASSERT_TRUE(menu_sql(ctx(), rows, shashlik_group));
    // The path names each group once; "Горячее" is now also a subgroup of the open one.
    EXPECT_EQ(names(rows), (QStringList{"Все", "Горячее", "Шашлыки", "Горячее", "Шашлык из баранины", "Шашлык куриный"}));
    // The fourth row is the looped "Горячее" shown as content, so its division_id is 0 and not
    // menu_path_division.
    EXPECT_EQ(rows[3].division_id, 0);
}

// ctx(menu) picks a designed workplace menu. Its rows have their own pos_id (100 for the group,
// 101 for lagman) apart from item ids, and lagman sells at 1600 there instead of its card price.
TEST_P(MenuTest, AWorkplaceMenuSellsItsOwnRowsAtItsOwnPrices)
{
    menu_store_type rows;
    ASSERT_TRUE(menu_sql(ctx(menu), rows, 0));
    EXPECT_EQ(names(rows), QStringList{"Горячее"});
    EXPECT_EQ(rows[0].pos_id, 100);

    ASSERT_TRUE(menu_sql(ctx(menu), rows, 100));
    EXPECT_EQ(names(rows), (QStringList{"Все", "Горячее", "Лагман", "Шашлык из баранины"}));
    const menu_struct* l = find_row(rows, lagman);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->pos_id, 101);
    EXPECT_EQ(l->price, 1600);
    EXPECT_EQ(l->division_id, 4);
    // get_item_price takes the item id and the menu row's pos_id and must give the same 1600 as
    // the menu row.
    EXPECT_EQ(get_item_price(ctx(menu), lagman, 101), 1600);
}

// Each case is the typed text and the exact names expected, in order. Searching from parent 0
// still finds items nested inside groups. Upper and lower case Cyrillic, Kazakh letters included,
// match alike, and a text matching no name gives no rows.
TEST_P(MenuTest, NameSearchIgnoresCaseInRussianAndKazakhAndTheOpenGroup)
{
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"шаш", {"Шашлыки", "Шашлык из баранины", "Шашлык куриный"}},
        {"ШАШЛЫК К", {"Шашлык куриный"}},
        {"қым", {"Қымыз"}},
        {"ҚЫМЫЗ", {"Қымыз"}},
        {"өрік", {"Өрік компоті"}},
        {"sh-01", {"Шашлык из баранины"}},  // article code
        {"пицца", {}},
    };
    for (const auto& c : cases) {
        menu_store_type rows;
        // The literals are UTF-8 bytes in a const char*, hence fromUtf8. The typed text is
        // streamed into any failure message.
        ASSERT_TRUE(menu_sql(ctx(), rows, 0, QString::fromUtf8(c.typed))) << c.typed;
        EXPECT_EQ(names(rows), c.found) << c.typed;
    }
}

// The first search starts the reading of the names, and wait_for_menu_search waits for it.
// menu_search_current then says whether the kept names are up to date: true on sqlite and false on
// mysql, as !mysql() gives.
TEST_P(MenuTest, NameSearchSeesWhatTheSynchronisationBroughtWithoutReadingNamesOnTheWindowThread)
{
    menu_store_type rows;
    ASSERT_TRUE(menu_sql(ctx(), rows, 0, QStringLiteral("қым")));
    EXPECT_EQ(names(rows), QStringList{"Қымыз"});
    wait_for_menu_search();
    EXPECT_EQ(menu_search_current(ctx()), !mysql()) << "the names are read off the window thread";

    // The synchronisation renames one item and brings a new one, on its own connection and
    // thread, and announces them when they are committed.
    const QString renamed = QStringLiteral("Шұбат");
    const QString added = QStringLiteral("Қымыз сары");
    // sync_rows runs the statements the way the synchronisation would and announces the table
    // "s_items". search_upper gives the form stored in search_item_name, which the search matches
    // against.
    sync_rows({{"UPDATE s_items SET name=?,search_item_name=? WHERE id=?", {renamed, search_upper(renamed), kumys}},
               {"INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,i_useInMenu,mark_deleted) "
                "VALUES (40,3,0,?,?,800,1,0)", {added, search_upper(added)}}},
              "s_items");
    // Right after the announcement the kept names are current again, so the next searches find the
    // new item and the new name at once.
    EXPECT_EQ(menu_search_current(ctx()), !mysql()) << "read again before the synchronisation ended";
    ASSERT_TRUE(menu_sql(ctx(), rows, 0, QStringLiteral("қым")));
    // Only the added item matches "қым" now, because kumys was renamed.
    EXPECT_EQ(names(rows), QStringList{added});
    ASSERT_TRUE(menu_sql(ctx(), rows, 0, QStringLiteral("шұб")));
    EXPECT_EQ(names(rows), QStringList{renamed});

    // Orders and their lines are no reference data: saving one keeps the names as they are.
    ASSERT_EQ(exec("INSERT INTO d_order (idout,changeid,totalsum) VALUES (1,1,100)"), QString());
    EXPECT_EQ(menu_search_current(ctx()), !mysql());
    ASSERT_TRUE(menu_sql(ctx(), rows, 0, QStringLiteral("шұб")));
    EXPECT_EQ(names(rows), QStringList{renamed});
}

// menu_level keeps a level between calls. same_as_menu_sql compares the kept rows with a fresh
// menu_sql read, field by field, for the given parent.
TEST_P(MenuTest, KeptLevelShowsTheMomentAtOnceAndTheSynchronisedGoodsOnceAnnounced)
{
    const auto lagman_row = [&] {
        menu_store_type rows;
        EXPECT_TRUE(menu_level(ctx(), rows, hot));
        const menu_struct* row = find_row(rows, lagman);
        // An empty menu_struct when lagman is absent makes the checks below fail instead of
        // dereferencing null.
        return row ? *row : menu_struct{};
    };
    const auto same_as_menu_sql = [&](int parent) {
        menu_store_type kept;
        menu_store_type read;
        EXPECT_TRUE(menu_level(ctx(), kept, parent));
        EXPECT_TRUE(menu_sql(ctx(), read, parent));
        // ASSERT on the names, so the loop indexes both lists only when their length and order
        // agree.
        ASSERT_EQ(names(kept), names(read)) << parent;
        for (int i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].pos_id, read[i].pos_id);
            EXPECT_EQ(kept[i].price, read[i].price) << kept[i].name.toStdString();
            EXPECT_EQ(kept[i].in_stop_list, read[i].in_stop_list) << kept[i].name.toStdString();
            EXPECT_EQ(kept[i].remain_count, read[i].remain_count) << kept[i].name.toStdString();
            EXPECT_EQ(kept[i].certificate_id, read[i].certificate_id) << kept[i].name.toStdString();
        }
    };
    // 1500 is lagman's card price at the fixture's default moment.
    EXPECT_EQ(lagman_row().price, 1500);
    same_as_menu_sql(0);
    same_as_menu_sql(hot);
    same_as_menu_sql(shashlik_group);

    // What changes with the moment shows at once: the lunch price, the stop list, stock.
    set_fixed_time(monday(13));
    ASSERT_EQ(exec("INSERT INTO d_stop_list (id,employeeid,apid,menu_item_id) VALUES (2,1,?,?)", {point, lagman}), QString());
    ASSERT_EQ(exec("UPDATE temp_remains SET quantity=4 WHERE item_id=? AND warehouseid=?", {lagman, warehouse}), QString());
    const menu_struct lunch = lagman_row();
    EXPECT_EQ(lunch.price, 1200);
    EXPECT_EQ(lunch.in_stop_list, 1);
    EXPECT_EQ(lunch.remain_count, 4);
    same_as_menu_sql(hot);

    // The goods themselves are read once and kept: a change nobody announced is not seen on a
    // local file (a server database is read every time)...
    const QString renamed = QStringLiteral("Лагман по-уйгурски");
    ASSERT_EQ(exec("UPDATE s_items SET name=?,search_item_name=? WHERE id=?", {renamed, search_upper(renamed), lagman}),
              QString());
    // On sqlite the kept goods hide the unannounced rename, and on mysql the goods are read every
    // time.
    EXPECT_EQ(lagman_row().name, mysql() ? renamed : QStringLiteral("Лагман"));
    // ...until the synchronisation announces what it wrote: then the next level shows it.
    sync_rows({{"UPDATE s_items SET price=1700 WHERE id=?", {lagman}}}, "s_items");
    set_fixed_time(monday(18));
    EXPECT_EQ(lagman_row().name, renamed);
    EXPECT_EQ(lagman_row().price, 1700);
    same_as_menu_sql(0);
    same_as_menu_sql(hot);

    // A certificate deleted and announced under s_certificates must change the top level just as a
    // fresh read does.
    sync_rows({{"DELETE FROM s_certificates WHERE id=5", {}}}, "s_certificates");
    same_as_menu_sql(0);
}

// Each case is a search type, the text and the expected names. Code 999 belongs to a deleted item,
// so nothing is found.
TEST_P(MenuTest, SearchByCodeTypesAndTheSixtyRowLimit)
{
    const struct {
        menu_search_type type;
        const char* text;
        QStringList found;
    } cases[] = {
        {menu_search_type::item_code, "12345", {"Шашлык из баранины"}},
        {menu_search_type::item_code, "999", {}},  // deleted
        {menu_search_type::plu, "45", {"Шашлык из баранины"}},
        {menu_search_type::barcode, "4870001234562", {"Чай зелёный"}},
        {menu_search_type::barcode, "2000000000015", {"Өрік компоті"}},
        {menu_search_type::articul, "sh", {"Шашлык из баранины"}},
    };
    for (const auto& c : cases) {
        menu_store_type rows;
        ASSERT_TRUE(menu_sql(ctx(), rows, 0, QString::fromUtf8(c.text), c.type)) << c.text;
        EXPECT_EQ(names(rows), c.found) << c.text;
    }

    QList<demo::Row> pies;
    for (int i = 0; i < 70; ++i)
        pies << item(1000 + i, drinks, QStringLiteral("Пирог %1").arg(i, 2, 10, QLatin1Char('0')), 100);
    QSqlDatabase d = db();
    ASSERT_EQ(demo::insert_rows(d, pies), QString());
    menu_store_type rows;
    ASSERT_TRUE(menu_sql(ctx(), rows, 0, QStringLiteral("пирог")));
    EXPECT_EQ(rows.size(), menu_search_limit);
    EXPECT_EQ(rows.last().name, QStringLiteral("Пирог 59"));
}

// Each case is a moment, a trading point and the price lagman must have. The menu row and
// get_item_price have to agree: 12:00 is inside the hours, 15:01 is not.
TEST_P(MenuTest, TimeOfDayPriceHoldsOnlyInItsHoursDaysDatesAndPoint)
{
    const struct {
        QDateTime now;
        int idap;
        double price;
    } cases[] = {
        {monday(13), point, 1200},
        {monday(12, 0), point, 1200},
        {monday(15, 1), point, 1500},
        {QDateTime(QDate(2026, 12, 13), QTime(13, 0)), point, 1500},  // Sunday is not ticked
        {QDateTime(QDate(2026, 12, 12), QTime(13, 0)), point, 1200},  // Saturday is
        {QDateTime(QDate(2027, 1, 4), QTime(13, 0)), point, 1500},    // past the period
        {monday(13), point + 1, 1500},                                // another trading point
    };
    for (const auto& c : cases) {
        set_fixed_time(c.now);
        menu_context cx = ctx();
        // idap is the trading point the lunch price is bound to; point + 1 is a point it does not
        // cover.
        cx.idap = c.idap;
        menu_store_type rows;
        ASSERT_TRUE(menu_sql(cx, rows, hot));
        ASSERT_TRUE(find_row(rows, lagman));
        EXPECT_EQ(find_row(rows, lagman)->price, c.price) << c.now.toString().toStdString();
        EXPECT_EQ(get_item_price(cx, lagman, lagman), c.price) << c.now.toString().toStdString();
    }
}

TEST_P(MenuTest, LunchPriceHoldsForScansCodesAndUnitsWithAndWithoutADesignedMenu)
{
    // Giving lagman a main barcode lets it be scanned. Typing "200" looks it up by code.
    ASSERT_EQ(exec("UPDATE s_items SET mainShtrih='4870001000127' WHERE id=?", {lagman}), QString());
    // For the plain menu (0) and the designed one, a scan and a typed code both give 1200 at
    // 13:00. At 18:00 they give that menu's own price.
    for (const int menu_id : {0, int(menu)}) {
        const double own_price = menu_id == 0 ? 1500 : 1600;  // the designed menu sells it dearer
        for (const auto& [now, price] : {std::pair{monday(13), 1200.0}, std::pair{monday(18), own_price}}) {
            set_fixed_time(now);
            const std::string at = now.toString().toStdString() + " menu " + std::to_string(menu_id);
            const auto scanned = item_bar_code(ctx(menu_id), "4870001000127", lookup_kind::barcode, {}, {}).line;
            ASSERT_TRUE(scanned) << at;
            EXPECT_DOUBLE_EQ(scanned->price, price) << at;
            const auto typed = item_bar_code(ctx(menu_id), "200", lookup_kind::code, {}, {}).line;
            ASSERT_TRUE(typed) << at;
            EXPECT_DOUBLE_EQ(typed->price, price) << at;
        }
    }
    // Units follow the item's own price in proportion: 750.5 × 1200 / 1500.
    set_fixed_time(monday(13));
    ASSERT_EQ(get_item_specifications(ctx(), lagman).size(), 1);
    EXPECT_DOUBLE_EQ(get_item_specifications(ctx(), lagman)[0].price, 600.4);
    set_fixed_time(monday(18));
    EXPECT_DOUBLE_EQ(get_item_specifications(ctx(), lagman)[0].price, 750.5);
    // prompts_ gathers the messages shown to the user. None may appear, and they are joined into
    // the failure text.
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join("|").toStdString();
}

// The fourth argument of get_type_price is the price kept when the type has none for the item:
// chicken keeps 1800. For lamb the menu shows 2200 while a scan gives 2300.
TEST_P(MenuTest, PriceTypeShowsTheLatestPriceInForceOnTheMenuAndTheEarliestOnAScan)
{
    menu_store_type rows;
    ASSERT_TRUE(menu_sql(ctx(), rows, shashlik_group));
    apply_price_type_to_menu(ctx(), rows, wholesale);
    EXPECT_EQ(find_row(rows, lamb)->price, 2200);
    EXPECT_EQ(find_row(rows, chicken)->price, 1800);  // no price of the type: keeps its own
    EXPECT_EQ(get_type_price(ctx(), lamb, wholesale, 2500), 2300);
    EXPECT_EQ(get_type_price(ctx(), chicken, wholesale, 1800), 1800);

    // Another type that prices only the chicken: the lamb goes back to its own price.
    const int staff = wholesale + 1;
    ASSERT_EQ(exec("INSERT INTO r_prices_types (id,itemid,pricetypeid,price,dt) VALUES (10,?,?,1500,'2026-01-01 00:00:00')",
                   {chicken, staff}),
              QString());
    apply_price_type_to_menu(ctx(), rows, staff);
    EXPECT_EQ(find_row(rows, lamb)->price, 2500);
    EXPECT_EQ(find_row(rows, chicken)->price, 1500);

    // Back to the card prices when the order has no price type any more.
    apply_price_type_to_menu(ctx(), rows, wholesale);
    // Type 0 means no price type. Applying wholesale first shows that the rows go back to card
    // prices whatever type was applied before.
    apply_price_type_to_menu(ctx(), rows, 0);
    EXPECT_EQ(find_row(rows, lamb)->price, 2500);
    EXPECT_EQ(find_row(rows, chicken)->price, 1800);

    // Two lamb lines at price 1. The second has status 1, a saved line, so only the first takes
    // the type price 2200.
    order_table_type lines(2);
    lines[0].item_id = lamb;
    lines[0].pos_id = lamb;
    lines[0].price = 1;
    lines[1] = lines[0];
    lines[1].status = 1;  // saved: keeps its price
    apply_price_type_to_order(ctx(), lines, wholesale);
    EXPECT_EQ(lines[0].price, 2200);
    EXPECT_EQ(lines[1].price, 1);

    // The choices start with the card price, then one entry per type pricing the item, four for
    // lamb in all. Lagman has no type prices, so only the card entry remains.
    const QList<price_choice> choices = price_type_choices(ctx(), lamb, 2500);
    ASSERT_EQ(choices.size(), 4);
    EXPECT_EQ(choices[0].name, QStringLiteral("[Карточка товара]"));
    EXPECT_EQ(choices[0].price, 2500);
    EXPECT_EQ(choices[1].name, QStringLiteral("Оптовая"));
    EXPECT_EQ(price_type_choices(ctx(), lagman, 1500).size(), 1);
}

TEST_P(MenuTest, UnitsStopListAndStock)
{
    // Lagman has one unit, "пол порции", at 750.5. Apricot has a barcode but no unit, so its list
    // is empty.
    const QList<item_unit> units = get_item_specifications(ctx(), lagman);
    ASSERT_EQ(units.size(), 1);
    EXPECT_EQ(units[0].measure_name, QStringLiteral("пол порции"));
    EXPECT_EQ(units[0].measure_id, unit_half);
    EXPECT_DOUBLE_EQ(units[0].price, 750.5);
    EXPECT_TRUE(get_item_specifications(ctx(), apricot).isEmpty());  // a barcode is not a unit

    EXPECT_TRUE(is_in_stop_list(ctx(), chicken));
    EXPECT_FALSE(is_in_stop_list(ctx(), lamb));

    // get_remain_count reads temp_remains for the given warehouse. Warehouse 0 and an item without
    // a stock row both give 0.
    EXPECT_EQ(get_remain_count(db(), lamb, warehouse), 3.5);
    EXPECT_EQ(get_remain_count(db(), lamb, other_warehouse), 100);
    EXPECT_EQ(get_remain_count(db(), lamb, 0), 0);       // no warehouse chosen
    EXPECT_EQ(get_remain_count(db(), kumys, warehouse), 0);

    // With the table gone the stock query fails: the result is 0 and an error line is logged.
    ASSERT_EQ(exec("DROP TABLE temp_remains"), QString());
    EXPECT_EQ(get_remain_count(db(), lamb, warehouse), 0);
    EXPECT_FALSE(db_test::log_lines_starting(QStringLiteral("Ошибка при выборе остатков для товара... ")).isEmpty());
}

TEST_P(MenuTest, AFailingMenuQueryIsLoggedAndGivesNoRows)
{
    // Dropping d_stop_list makes the menu query fail. rows starts with three entries to show that
    // a failure leaves it empty.
    ASSERT_EQ(exec("DROP TABLE d_stop_list"), QString());
    menu_store_type rows(3);
    EXPECT_FALSE(menu_sql(ctx(), rows, 0));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(db_test::log_lines_starting(QStringLiteral("Ошибка выполнения запроса при выборе меню! ")).isEmpty());
}

TEST_P(MenuTest, PerItemDiscountOfTheItemWinsOverItsGroup)
{
    // Lamb has its own percents under the scheme, chicken falls back to its group's percents,
    // lagman has none, and another scheme gives nothing.
    const auto own = get_item_discount_percents(db(), lamb, scheme);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->service_percent, 0);
    EXPECT_EQ(own->discount_percent, 15);
    const auto by_group = get_item_discount_percents(db(), chicken, scheme);
    ASSERT_TRUE(by_group);
    EXPECT_EQ(by_group->service_percent, 10);
    EXPECT_EQ(by_group->discount_percent, 5);
    EXPECT_FALSE(get_item_discount_percents(db(), lagman, scheme));
    EXPECT_FALSE(get_item_discount_percents(db(), lamb, scheme + 1));

    // With use_position_discount set, each line takes its item's percents, and a line whose item
    // has none takes the header's 2 percent. So lamb gets 15% of 1000 = 150, chicken 5% = 50 with
    // 10% service = 100, and lagman 2% = 20. The total is 3000 − 150 − 50 + 100 − 20 = 2880.
    order_header_struct header;
    header.discount_id = scheme;
    header.use_position_discount = 1;
    header.discount_percent = 2;
    order_table_type lines(3);
    const int items[] = {lamb, chicken, lagman};
    for (int i = 0; i < 3; ++i) {
        lines[i].item_id = items[i];
        lines[i].count = 1;
        lines[i].price = 1000;
    }
    // The second member supplies the item discounts read from the test database.
    recalc_order(header, lines, {false, database_item_discounts(db())});
    EXPECT_EQ(lines[0].discount_sum, 150);
    EXPECT_EQ(lines[1].discount_sum, 50);
    EXPECT_EQ(lines[1].service_sum, 100);
    EXPECT_EQ(lines[2].discount_sum, 20);  // the order's own percent
    EXPECT_EQ(header.total_sum, 3000 - 150 - 50 + 100 - 20);
}

// Every MenuTest runs once per engine name, and EngineName labels each run with it.
INSTANTIATE_TEST_SUITE_P(Engines, MenuTest, ::testing::Values("sqlite", "mysql"), EngineName());

// The demo account's menu, as the demo workstation and the README show it.
class DemoMenuTest : public LocalSchemaTest {
protected:
    // Returns early when the base setup skipped or failed fatally, so the demo data is loaded only
    // into a ready schema. Time is fixed at 10:00 on Monday, outside the lunch hours.
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase d = db();
        ASSERT_EQ(demo::fill_local_reference_data(d, engine()), QString());
        set_fixed_time(monday(10));
    }
    // The context reads menu 1 at the demo account's trading point, with warehouse 1.
    menu_context ctx() const
    {
        menu_context c;
        c.db = db();
        c.base_type = engine();
        c.menu_id = 1;
        c.idap = demo::account().point_id;
        c.warehouseid = 1;
        return c;
    }
};

// Item 105 is found by "шаш" and is in the stop list. Item 111 with pos 1111 costs 1500 at lunch
// and 1800 at 18:00. The weight label yields 1.25 of the candy and the piece label yields three of
// item 165, all without any prompt.
TEST_P(DemoMenuTest, FoldersSearchLunchPriceStopListAndScaleLabelsWork)
{
    menu_store_type rows;
    ASSERT_TRUE(menu_sql(ctx(), rows, 0));
    EXPECT_TRUE(names(rows).contains(QStringLiteral("Горячие блюда")));
    EXPECT_TRUE(names(rows).contains(QStringLiteral("Подарочный сертификат 10000")));

    ASSERT_TRUE(menu_sql(ctx(), rows, 0, QStringLiteral("шаш")));
    EXPECT_TRUE(names(rows).contains(QStringLiteral("Шашлык")));
    EXPECT_EQ(find_row(rows, 105)->in_stop_list, 1);
    ASSERT_TRUE(menu_sql(ctx(), rows, 0, QStringLiteral("ҚЫМ")));
    EXPECT_EQ(names(rows), QStringList{"Қымыз"});

    set_fixed_time(monday(13));
    EXPECT_EQ(get_item_price(ctx(), 111, 1111), 1500);
    set_fixed_time(monday(18));
    EXPECT_EQ(get_item_price(ctx(), 111, 1111), 1800);

    // ScriptedPrompts gathers the messages shown during the lookups, and none may appear.
    ScriptedPrompts prompts;
    const auto weighed = item_bar_code(ctx(), demo::demo_weight_label, lookup_kind::barcode, {}, {}).line;
    ASSERT_TRUE(weighed);
    EXPECT_EQ(weighed->item_name, QStringLiteral("Конфеты Рахат"));
    EXPECT_DOUBLE_EQ(weighed->count, 1.25);
    const auto pieces = item_bar_code(ctx(), demo::demo_piece_label, lookup_kind::barcode, {}, {}).line;
    ASSERT_TRUE(pieces);
    EXPECT_EQ(pieces->item_id, 165);
    EXPECT_DOUBLE_EQ(pieces->count, 3);
    EXPECT_TRUE(item_bar_code(ctx(), "5449000000996", lookup_kind::barcode, {}, {}).line);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoMenuTest, ::testing::Values("sqlite", "mysql"), EngineName());

// 2100 items with price 10 go in, plus a wholesale price of 7 for the last of them only, all in
// one transaction. The first new item and tea keep their own prices.
TEST_P(MenuTest, PriceTypeReachesEveryRowOfALargeMenu)
{
    // More rows than are bound by id: the type's prices are read at once.
    QList<demo::Row> many;
    for (int i = 0; i < 2100; ++i)
        many << item(5000 + i, drinks, QStringLiteral("Товар %1").arg(i), 10);
    many << demo::Row{"r_prices_types", {{"id", 50}, {"itemid", 5000 + 2099}, {"pricetypeid", wholesale}, {"price", 7},
                                         {"dt", "2026-01-01 00:00:00"}}};
    QSqlDatabase d = db();
    ASSERT_TRUE(d.transaction());
    ASSERT_EQ(demo::insert_rows(d, many), QString());
    ASSERT_TRUE(d.commit());
    menu_store_type rows;
    ASSERT_TRUE(menu_sql(ctx(), rows, drinks));
    ASSERT_GT(rows.size(), 2100);
    apply_price_type_to_menu(ctx(), rows, wholesale);
    EXPECT_EQ(find_row(rows, 5000 + 2099)->price, 7);
    EXPECT_EQ(find_row(rows, 5000)->price, 10);
    EXPECT_EQ(find_row(rows, tea)->price, 300);
}
