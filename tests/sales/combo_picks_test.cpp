// Putting a combo together without a window: default picks, group counters against their minimum
// and maximum, surcharges, quantity, the stop list and the texts the combo window shows.
#include "sales/combo_picks.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The ids only need to be distinct. tea is the one put on the stop list in the tap cases.
constexpr int cola = 148, juice = 150, tea = 143, fries = 201, salad = 202, samsa = 152;

// Drinks: exactly one, cola by default, no surcharge. Sides: one or two, 50 on top of each.
QList<combo_group> lunch_groups()
{
    // The positions are id, name, surcharge, minimum, maximum and default choice. Sides have
    // surcharge 50, minimum 1, maximum 2 and no default.
    combo_group drinks{10, "Напиток", 0, 1, 1, 1, {}};
    // Each choice is its id, item, name, price, kitchen division and owning group id.
    drinks.choices = {{1, cola, "Кока-кола", 400, 2, 10}, {2, juice, "Сок", 300, 2, 10}, {3, tea, "Чай", 200, 2, 10}};
    combo_group sides{20, "Гарнир", 50, 1, 2, 0, {}};
    // The semicolon is kept so the last test can show it dropped from the result.
    sides.choices = {{4, fries, "Картофель фри", 100, 1, 20}, {5, salad, "Салат", 30, 1, 20}, {6, samsa, "Самса;с мясом", 250, 1, 20}};
    return {drinks, sides};
}

ComboPicks opened(QSet<int> stopped = {})
{
    // The stop list is read through the predicate at tap time. An empty set stops nothing.
    ComboPicks p(lunch_groups(), [stopped](int item) { return stopped.contains(item); });
    // Only drinks has a default choice, so the sides group starts with no pick.
    p.pick_defaults();
    return p;
}

QStringList pick_names(const ComboPicks& p)
{
    QStringList names;
    for (const complex_array& c : p.picks())
        names << c.item_name + "=" + QString::number(c.price);
    return names;
}

// Taps: the group made current, then the choice tapped in it.
struct tap {
    int group;
    int choice;
};

}  // namespace

TEST(ComboPicks, OpensWithTheDefaultPickAndTheFirstGroupsCounters)
{
    const ComboPicks p = opened();
    // The default pick is priced at its own 400, because drinks have no surcharge.
    EXPECT_EQ(pick_names(p), QStringList{"Кока-кола=400"});
    EXPECT_EQ(p.current_group(), 0);
    EXPECT_EQ(p.need_text(), "Необходимо: 1");
    EXPECT_EQ(p.may_text(), "Возможно: 1");
    EXPECT_EQ(p.chosen_text(), "Выбрано: 1");
    EXPECT_EQ(p.total_text(), "Итого: 400");
    ASSERT_EQ(p.counters().size(), 2);
    EXPECT_EQ(p.counters()[1].group_id, 20);
    EXPECT_EQ(p.counters()[1].count, 0);
    EXPECT_EQ(p.picks()[0].division_id, 2) << "the choice's kitchen division";
    EXPECT_EQ(p.picks()[0].group_id, 10);
}

TEST(ComboPicks, TapsPickReplaceOrAreRefusedByTheGroupsRules)
{
    // A tapped pick's price is the choice's price plus its group's surcharge: fries 100 + 50 = 150
    // and salad 30 + 50 = 80. With a maximum of 1, a second drink replaces the first. With a
    // maximum of 2, a third side is refused, and a refused tap leaves the picks as they were.
    const QString too_many = "Нельзя выбрать товара больше чем доступное количество!";
    const struct {
        const char* what;
        QList<tap> taps;
        QStringList picks;
        QString last_refusal;
    } cases[] = {
        {"a second drink replaces the one allowed", {{0, 1}}, {"Сок=300"}, {}},
        {"a third side is one too many",
         {{1, 0}, {1, 1}, {1, 2}},
         {"Кока-кола=400", "Картофель фри=150", "Салат=80"},
         too_many},
        {"the same side twice counts twice", {{1, 0}, {1, 0}}, {"Кока-кола=400", "Картофель фри=150", "Картофель фри=150"}, {}},
        {"a stopped drink is refused and cola stays", {{0, 2}}, {"Кока-кола=400"}, "\"Чай\" находится в стоп-листе!"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh combo with tea stopped, so the taps of one case do not
        // carry over.
        ComboPicks p = opened({tea});
        QString refusal;
        for (const tap& t : c.taps) {
            p.set_current_group(t.group);
            refusal = p.tap_choice(t.choice);
        }
        EXPECT_EQ(pick_names(p), c.picks) << c.what;
        EXPECT_EQ(refusal, c.last_refusal) << c.what;
        int sides = 0;
        for (const complex_array& pick : p.picks())
            sides += pick.group_id == 20 ? 1 : 0;
        // The side counter must match the number of side picks in every case, including a refusal.
        EXPECT_EQ(p.counters()[1].count, sides) << c.what << ": the counter follows the picks";
        EXPECT_EQ(p.counters()[0].count, 1) << c.what;
    }
}

TEST(ComboPicks, SurchargeIsAddedAndTheQuantityCountsEveryPick)
{
    ComboPicks p = opened();
    p.set_current_group(1);
    ASSERT_EQ(p.tap_choice(0), "");  // 100 + 50
    // Cola 400 plus fries 100 + 50 gives 550.
    EXPECT_EQ(p.result_price(), 550);
    EXPECT_EQ(p.total_text(), "Итого: 550");

    // Quantity 2 leaves the one-combo price at 550, but every component gets count 2 and sum price
    // × 2, and total() becomes 1100.
    p.set_quantity(2);
    EXPECT_EQ(p.result_price(), 550) << "the price of one combo";
    for (const complex_array& c : p.result_components()) {
        EXPECT_EQ(c.count, 2);
        EXPECT_EQ(c.sum, c.price * 2);
    }
    EXPECT_EQ(p.total(), 1100);
}

TEST(ComboPicks, CompletenessTextsNameEveryShortGroup)
{
    // Without pick_defaults nothing is picked, so both groups are short of their minimum of 1.
    // Each is listed as "picked из minimum" on its own CRLF-ended line.
    ComboPicks p(lunch_groups(), {});  // nothing picked yet
    EXPECT_EQ(p.accept_refusal(), "Не выбраны товары в группе(ах) на минимальное количество\r\n"
                                  "\"Напиток\" : 0 из 1\r\n\"Гарнир\" : 0 из 1\r\n");
    p.pick_defaults();
    // After the default cola only the sides are short. The quantity refusal is a single fixed
    // sentence and names no group.
    EXPECT_EQ(p.accept_refusal(), "Не выбраны товары в группе(ах) на минимальное количество\r\n\"Гарнир\" : 0 из 1\r\n");
    EXPECT_EQ(p.quantity_refusal(), "В какой то из групп не выбрано товара на минимальное количество!");
    p.set_current_group(1);
    ASSERT_EQ(p.tap_choice(1), "");
    EXPECT_EQ(p.accept_refusal(), "");
    EXPECT_EQ(p.quantity_refusal(), "");
}

// Picks are cola, fries and salad. remove_pick returns the row to select next. Removing row 1
// moves salad up into row 1. Removing the last row returns the row before it. Removing the only
// row returns -1. The removed pick's group becomes current, and its counter drops.
TEST(ComboPicks, RemovingAPickMakesItsGroupCurrentAndKeepsTheRow)
{
    ComboPicks p = opened();
    p.set_current_group(1);
    ASSERT_EQ(p.tap_choice(0), "");
    ASSERT_EQ(p.tap_choice(1), "");
    p.set_current_group(0);

    EXPECT_EQ(p.remove_pick(1), 1) << "the row after it moves up";
    EXPECT_EQ(p.current_group(), 1);
    EXPECT_EQ(p.chosen_text(), "Выбрано: 1");
    EXPECT_EQ(pick_names(p), (QStringList{"Кока-кола=400", "Салат=80"}));
    EXPECT_EQ(p.remove_pick(1), 0) << "the last row went: the one before";
    EXPECT_EQ(p.remove_pick(0), -1) << "nothing left";
    EXPECT_EQ(p.total_text(), "Итого: 0");
    EXPECT_EQ(p.counters()[0].count, 0);
    EXPECT_EQ(p.current_group(), 0);
}

TEST(ComboPicks, PickNotesShowInTheNameAndTheResultLosesTheFirstSemicolon)
{
    ComboPicks p = opened();
    // The note is shown in parentheses after the name and is kept separately in note. A second
    // note replaces the first.
    p.set_pick_note(0, "без льда");
    EXPECT_EQ(p.picks()[0].item_name, "Кока-кола(без льда)");
    EXPECT_EQ(p.picks()[0].note, "без льда");
    p.set_pick_note(0, "тёплая");
    EXPECT_EQ(p.picks()[0].item_name, "Кока-кола(тёплая)") << "a note replaces the one before";

    p.set_current_group(1);
    ASSERT_EQ(p.tap_choice(2), "");
    EXPECT_EQ(p.picks()[1].item_name, "Самса;с мясом");
    // Only the result loses the first semicolon, "Самса;с мясом" → "Самсас мясом". The pick keeps
    // it, and names without a semicolon stay as they are.
    EXPECT_EQ(p.result_components()[1].item_name, "Самсас мясом");
    EXPECT_EQ(p.result_components()[0].item_name, "Кока-кола(тёплая)");
}
