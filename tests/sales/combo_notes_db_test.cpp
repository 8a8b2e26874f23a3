// The demo cafe's combos and prepared notes as the combo window and the note choice read them, on
// both engines.
#include "support/db_test_support.h"

#include "demo/demo_data.h"
#include "sales/combo_picks.h"
#include "sales/line_notes.h"

namespace {

// These are item ids in the demo reference data: the lunch combo, borscht (which has no combo
// groups) and cola (a drink choice of the combo).
constexpr int lunch_combo = 181, borscht = 131, cola = 148;

// Pairing id and name checks both the ids and the order in one comparison.
QStringList note_names(const record_set& notes)
{
    QStringList names;
    for (int r = 0; r < notes.rows.size(); ++r)
        names << notes.value(r, "id").toString() + ":" + notes.value(r, "name").toString();
    return names;
}

}  // namespace

class ComboNotesDbTest : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase main = db();
        // The demo data is written through the engine under test, so each instantiation reads its
        // own copy.
        ASSERT_EQ(demo::fill_local_reference_data(main, engine()), QString());
    }
};

TEST_P(ComboNotesDbTest, ACombosGroupsComeWithTheirChoicesInOrder)
{
    QList<combo_group> groups;
    ASSERT_EQ(load_combo_groups(db(), lunch_combo, groups), "");
    ASSERT_EQ(groups.size(), 2);
    const combo_group& drinks = groups[0];
    EXPECT_EQ(drinks.group_name, "Напиток");
    EXPECT_EQ(drinks.min_count, 1);
    // max_cont is the struct's spelling of the group's maximum.
    EXPECT_EQ(drinks.max_cont, 1);
    EXPECT_EQ(drinks.default_item, 1);
    ASSERT_EQ(drinks.choices.size(), 3);
    EXPECT_EQ(drinks.choices[0].item_id, cola);
    EXPECT_EQ(drinks.choices[0].item_name, "Кока-кола 0,5");
    EXPECT_EQ(drinks.choices[0].price, 400);
    const combo_group& sides = groups[1];
    EXPECT_EQ(sides.price, 50);
    EXPECT_EQ(sides.max_cont, 2);
    EXPECT_EQ(sides.choices.size(), 3);

    // A choice whose item left the catalogue is not offered; a combo without groups has none.
    ASSERT_EQ(db_test::exec(db(), "DELETE FROM s_items WHERE id=?", {cola}), "");
    // Loading into the same list again replaces its contents rather than appending: the drinks
    // group now has 2 choices, not 3 added to the old ones.
    ASSERT_EQ(load_combo_groups(db(), lunch_combo, groups), "");
    EXPECT_EQ(groups[0].choices.size(), 2);
    // The earlier groups must be gone afterwards, which shows an empty result also clears the
    // list.
    ASSERT_EQ(load_combo_groups(db(), borscht, groups), "");
    EXPECT_TRUE(groups.isEmpty());
}

TEST_P(ComboNotesDbTest, AnItemsNotesAreItsOwnItsGroupsAndEveryItems)
{
    record_set notes;
    // With true the list starts with row 0, the choice that removes notes. Cola, read with false,
    // gets no such row. Notes 5 and 6 appear for both items.
    ASSERT_EQ(read_prepared_notes(db(), borscht, true, notes), "");
    EXPECT_EQ(note_names(notes),
              (QStringList{"0:Убрать примечания", "1:без лука", "2:острый", "3:без сметаны", "5:с собой", "6:срочно"}));
    ASSERT_EQ(read_prepared_notes(db(), cola, false, notes), "");
    EXPECT_EQ(note_names(notes), (QStringList{"4:без льда", "5:с собой", "6:срочно"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ComboNotesDbTest, ::testing::Values("sqlite", "mysql"), EngineName());
