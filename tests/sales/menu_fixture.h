/*
 * A shared fixture for the menu tests. SetUp writes the catalogue rows through demo::insert_rows
 * and fixes the clock at Monday 10:00, before the lunch-price window. It then builds the menu
 * indexes and fails if any index creation was logged as failed. TearDown clears the fixed time
 * before the base teardown. ctx() gives the point, warehouse and engine every query needs, and
 * names and find_row read results back.
 */
#pragma once

// A small cafe catalogue on SQLite or MariaDB: two levels of groups, a weighed shashlik sold by
// scale labels, a Kazakh drink, a certificate, a service, a stopped item, a deleted one and one
// hidden from the menu, stock in two warehouses, a lunch-time price, dated prices of a price type,
// a unit with its own price, per-item discounts and a designed menu over part of it.
#include "support/db_test_support.h"

#include "core/clock.h"
#include "core/search_text.h"
#include "demo/demo_data.h"
#include "sales/menu.h"

#include <QDateTime>

namespace menu_fixture {

// These values serve as row ids in different tables, so hot, warehouse, wholesale, unit_half and
// menu can share the value 1 without clashing.
enum Ids {
    hot = 1, shashlik_group = 2, drinks = 3,
    lamb = 10, chicken = 11, lagman = 12, kumys = 13, tea = 14, certificate = 15, delivery = 16, deleted = 17,
    hidden = 18, apricot = 19,
    point = 7, warehouse = 1, other_warehouse = 2, wholesale = 1, unit_half = 1, scheme = 3, menu = 1,
};

// Every item starts in the menu, not deleted and not a group, with search_item_name from
// search_upper. QVariantMap::insert replaces a key, so extra overrides these defaults, which is
// how hidden gets i_useInMenu 0.
inline demo::Row item(int id, int parent, const QString& name, double price, QVariantMap extra = {})
{
    QVariantMap v{{"id", id}, {"parentid", parent}, {"name", name}, {"search_item_name", search_upper(name)},
                  {"price", price}, {"i_useInMenu", 1}, {"mark_deleted", 0}, {"isgroup", 0}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    return {QStringLiteral("s_items"), v};
}
// A group is an item with price 0 and isgroup 1.
inline demo::Row group(int id, int parent, const QString& name) { return item(id, parent, name, 0, {{"isgroup", 1}}); }

inline QList<demo::Row> rows()
{
    using R = demo::Row;
    // Groups come before their items. Lamb has 3.5 in warehouse 1 and 100 in the other, and lagman
    // has 0. Lunch sets lagman to 1200 Monday to Saturday 12:00 to 15:00 at point 7. Scheme 3
    // gives the shashlik group 5 % with 10 service and lamb its own 15 % with 0. Menu 1 prices
    // lagman at 1600 and lamb at 2600, and row 103 belongs to menu 2. The last wholesale price is
    // dated after the fixed Monday.
    return {
        group(hot, 0, QStringLiteral("Горячее")),
        group(shashlik_group, hot, QStringLiteral("Шашлыки")),
        group(drinks, 0, QStringLiteral("Напитки")),
        item(lamb, shashlik_group, QStringLiteral("Шашлык из баранины"), 2500,
             {{"weight", 1}, {"idout", "12345"}, {"plu", 45}, {"i_printer", 2}, {"articul", "SH-01"}}),
        item(chicken, shashlik_group, QStringLiteral("Шашлык куриный"), 1800, {{"idout", "12346"}}),
        item(lagman, hot, QStringLiteral("Лагман"), 1500, {{"idout", "200"}}),
        item(kumys, drinks, QStringLiteral("Қымыз"), 700, {{"idout", "300"}}),
        item(tea, drinks, QStringLiteral("Чай зелёный"), 300, {{"mainShtrih", "4870001234562"}}),
        item(certificate, 0, QStringLiteral("Сертификат 5000"), 5000),
        item(delivery, 0, QStringLiteral("Доставка"), 500, {{"isservice", 1}}),
        item(deleted, drinks, QStringLiteral("Шашлык старый"), 100, {{"mark_deleted", 1}, {"idout", "999"}}),
        item(hidden, drinks, QStringLiteral("Шашлык на вынос"), 100, {{"i_useInMenu", 0}}),
        item(apricot, drinks, QStringLiteral("Өрік компоті"), 400, {{"idout", "7"}}),
        R{"s_shtrih", {{"id", 1}, {"itemid", apricot}, {"shtrih", "2000000000015"}}},
        R{"s_shtrih", {{"id", 2}, {"itemid", lagman}, {"shtrih", ""}, {"measureid", unit_half}, {"price", 750.5}}},
        R{"s_units_of_measurement", {{"id", unit_half}, {"name", QStringLiteral("пол порции")}}},
        R{"s_certificates", {{"id", 5}, {"itemid", certificate}, {"name", QStringLiteral("Сертификат")}, {"sum", 5000}}},
        R{"d_stop_list", {{"id", 1}, {"employeeid", 1}, {"apid", point}, {"menu_item_id", chicken}}},
        R{"temp_remains", {{"id", 1}, {"item_id", lamb}, {"quantity", 3.5}, {"warehouseid", warehouse}}},
        R{"temp_remains", {{"id", 2}, {"item_id", lamb}, {"quantity", 100}, {"warehouseid", other_warehouse}}},
        R{"temp_remains", {{"id", 3}, {"item_id", lagman}, {"quantity", 0}, {"warehouseid", warehouse}}},
        // Lunch prices on weekdays 12:00-15:00 of 2026 (not on Sunday).
        R{"s_time_price", {{"id", 1}, {"name", QStringLiteral("Обед")}, {"datebegin", "2026-01-01 00:00:00"},
                           {"dateend", "2026-12-31 23:59:59"}, {"timestart", "12:00:00"}, {"timeend", "15:00:00"},
                           {"one", 1}, {"two", 1}, {"three", 1}, {"four", 1}, {"five", 1}, {"six", 1}, {"seven", 0}}},
        R{"t_time_price_ap", {{"id", 1}, {"timepriceid", 1}, {"idautomatedpoint", point}}},
        R{"t_time_price_items", {{"id", 1}, {"timepriceid", 1}, {"itemid", lagman}, {"price", 1200}}},
        R{"s_prices_types", {{"id", wholesale}, {"name", QStringLiteral("Оптовая")}}},
        R{"r_prices_types", {{"id", 1}, {"itemid", lamb}, {"pricetypeid", wholesale}, {"price", 2300}, {"dt", "2026-01-01 00:00:00"}}},
        R{"r_prices_types", {{"id", 2}, {"itemid", lamb}, {"pricetypeid", wholesale}, {"price", 2200}, {"dt", "2026-06-01 00:00:00"}}},
        R{"r_prices_types", {{"id", 3}, {"itemid", lamb}, {"pricetypeid", wholesale}, {"price", 2000}, {"dt", "2027-01-01 00:00:00"}}},
        R{"t_discount_items", {{"id", 1}, {"discountid", scheme}, {"itemid", shashlik_group}, {"servicepercent", 10}, {"discountpercent", 5}}},
        R{"t_discount_items", {{"id", 2}, {"discountid", scheme}, {"itemid", lamb}, {"servicepercent", 0}, {"discountpercent", 15}}},
        R{"s_menu", {{"id", menu}, {"name", QStringLiteral("Летнее меню")}}},
        R{"t_menu_items", {{"id", 100}, {"menuid", menu}, {"parentid", 0}, {"itemid", hot}, {"isgroup", 1}, {"name", QStringLiteral("Горячее")}}},
        R{"t_menu_items", {{"id", 101}, {"menuid", menu}, {"parentid", 100}, {"itemid", lagman}, {"name", QStringLiteral("Лагман")}, {"price", 1600}, {"printer", 4}}},
        R{"t_menu_items", {{"id", 102}, {"menuid", menu}, {"parentid", 100}, {"itemid", lamb}, {"name", QStringLiteral("Шашлык из баранины")}, {"price", 2600}, {"printer", 4}}},
        R{"t_menu_items", {{"id", 103}, {"menuid", 2}, {"parentid", 0}, {"itemid", tea}, {"name", QStringLiteral("Чай зелёный")}, {"price", 1}}},
    };
}

// Monday 14 December 2026.
inline QDateTime monday(int hour, int minute = 0) { return QDateTime(QDate(2026, 12, 14), QTime(hour, minute)); }

}  // namespace menu_fixture

class MenuTest : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase d = db();
        ASSERT_EQ(demo::insert_rows(d, menu_fixture::rows()), QString());
        // 10:00 lies outside the 12:00–15:00 lunch window, so a test that needs the lunch price
        // must set its own time.
        set_fixed_time(menu_fixture::monday(10));
        // Index creation reports failures only in the log, hence the check of log lines that
        // follows.
        ensure_menu_indexes(ctx());
        ASSERT_EQ(db_test::log_lines_starting(QStringLiteral("Не удалось создать индекс")), QStringList());
    }

    void TearDown() override
    {
        // An empty QDateTime replaces the fixed Monday set in SetUp, before the base class tears
        // down.
        set_fixed_time(QDateTime());
        LocalSchemaTest::TearDown();
    }

    // menu_id 0 by default. Warehouse 1 is the one holding 3.5 of the lamb, so the other
    // warehouse's 100 lie outside this context.
    menu_context ctx(int menu_id = 0) const
    {
        menu_context c;
        c.db = db();
        c.base_type = engine();
        c.menu_id = menu_id;
        c.idap = menu_fixture::point;
        c.warehouseid = menu_fixture::warehouse;
        return c;
    }

    // Returns the error text, empty on success, as the tests compare it with QString().
    QString exec(const QString& sql, const QVariantList& values = {}) { return db_test::exec(db(), sql, values); }

    // The synchronisation brings rows of one table.
    void sync_rows(const QList<db_test::statement>& statements, const QString& table)
    {
        // Any error text from the synchronisation fails the calling test at once.
        ASSERT_EQ(db_test::synchronise(db(), statements, {table}), QString());
    }
};

inline QStringList names(const menu_store_type& rows)
{
    QStringList n;
    for (const menu_struct& r : rows)
        n << r.name;
    return n;
}

// Rows whose division is menu_path_division are skipped, and the first other row for the item is
// returned, or nullptr. The pointer points into rows and is valid only while that container lives
// unchanged.
inline const menu_struct* find_row(const menu_store_type& rows, int item_id)
{
    for (const menu_struct& r : rows)
        if (r.item_id == item_id && r.division_id != menu_path_division)
            return &r;
    return nullptr;
}
