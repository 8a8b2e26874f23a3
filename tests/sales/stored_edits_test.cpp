// What the header edits and refusals of the sales window read and write, without the window: the
// choices come from the database, and a table that cannot be read gives the reason back for the
// window to show, on both engines.
#include "order_store_fixture.h"

#include "sales/header_choices.h"
#include "sales/refusal_rows.h"

#include <functional>

namespace {

// Runs once per engine on the fixture's database. exec returns "" when the statement succeeds.
class StoredEditsTest : public OrderStoreTest {};

// The tables come back ordered by name, so "Бар" precedes "Стол 2". A percent of -1 is both a
// table's own stored value and what an unknown id such as 99 gets.
TEST_P(StoredEditsTest, TablesComeByNameWithTheirOwnServicePercent)
{
    ASSERT_EQ(exec("INSERT INTO s_objects (id,name,servicepercent) VALUES (2,'Стол 2',15),(5,'Бар',-1)"), "");
    const object_choices read = table_choices();
    EXPECT_EQ(read.error, "");
    ASSERT_EQ(read.objects.size(), 2);
    EXPECT_EQ(read.objects[0].name, "Бар");
    EXPECT_EQ(read.objects[0].service_percent, -1);
    EXPECT_EQ(read.objects[1].id, 2);
    EXPECT_EQ(read.objects[1].service_percent, 15);
    EXPECT_EQ(object_service_percent(2), 15);
    EXPECT_EQ(object_service_percent(5), -1);
    EXPECT_EQ(object_service_percent(99), -1) << "an unknown table has no percent of its own";
}

// Saving two lines of item 10 (3 and 2) gives two stored rows totalling 5. Refusing 4 yields two
// shares, the first on rows[1], and 6 is more than is stored and yields nothing. Refusal lines
// carry the negated row id in coocked. After writing, only 1 remains refusable.
TEST_P(StoredEditsTest, ARefusalTakesFromTheNewestRowsOfASavedLineAndIsWritten)
{
    order_header_struct h = new_header();
    order_table_type lines{line(10, 3, 150), line(10, 2, 150)};
    const int id = save(h, lines);
    ASSERT_GT(id, 0);
    const refusable_rows stored = read_refusable_rows(id, line(10, 5, 150));
    EXPECT_EQ(stored.error, "");
    EXPECT_DOUBLE_EQ(stored.total, 5);
    ASSERT_EQ(stored.rows.size(), 2);
    const QList<refusable_row> shares = split_refusal(stored.rows, 4);
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0].row_id, stored.rows[1].row_id);
    EXPECT_DOUBLE_EQ(shares[0].left, 2);
    EXPECT_DOUBLE_EQ(shares[1].left, 2);
    EXPECT_TRUE(split_refusal(stored.rows, 6).isEmpty());

    refusal_line_set refusal = refusal_lines(line(10, 5, 150), shares);
    EXPECT_EQ(refusal.error, "");
    ASSERT_EQ(refusal.lines.size(), 2);
    EXPECT_EQ(refusal.lines[0].coocked, -shares[0].row_id);
    order_table_type left{line(10, 1, 150)};
    recalc_order(h, left);
    EXPECT_EQ(write_refusal(h, refusal.lines).id, id);
    EXPECT_DOUBLE_EQ(read_refusable_rows(id, line(10, 1, 150)).total, 1);
    EXPECT_TRUE(prompts_.shown().empty());
}

// Each case drops the table its read needs and expects the error to begin with that read's prefix
// followed by more text, with no prompt shown. Cases run in order on one database, so the second
// t_order case finds the table already gone, and combo.complex = 1 sends refusal_lines to the
// combo read.
TEST_P(StoredEditsTest, AnUnreadableTableGivesTheReasonAndShowsNothing)
{
    order_table_struct combo = line(20, 1, 300);
    combo.complex = 1;
    struct Case {
        const char* dropped;
        std::function<QString()> read;
        QString prefix;
    };
    const Case cases[] = {
        {"s_objects", [] { return table_choices().error; }, "Ошибка при выборе списка столов... "},
        {"s_employee", [] { return salon_employee_choices().error; }, "Ошибка при выборе сотрудников... "},
        {"t_order", [] { return read_refusable_rows(1, line(10, 1, 150)).error; },
         "Ошибка при чтении позиций счета для отказа! "},
        {"t_order", [&] { return refusal_lines(combo, {{7, 1}}).error; }, "Ошибка при чтении состава комбо для отказа! "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        exec(QStringLiteral("DROP TABLE IF EXISTS ") + c.dropped);
        const QString error = c.read();
        EXPECT_TRUE(error.startsWith(c.prefix)) << error.toStdString();
        EXPECT_GT(error.size(), c.prefix.size()) << "the database's own reason follows";
    }
    EXPECT_TRUE(prompts_.shown().empty());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Engines, StoredEditsTest, ::testing::Values("sqlite", "mysql"), EngineName());
