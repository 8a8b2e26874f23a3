// The demo cafe gives the kitchen screens something to show: norms on the cooked dishes, none on
// drinks, and a cook who opens the cook screen.
#include "demo/demo_data.h"
#include "demo/demo_menu.h"

#include <gtest/gtest.h>

TEST(DemoKitchen, CookedDishesCarryNormsAndDrinksNone)
{
    QHash<QString, int> norms;
    for (const demo::Row& r : demo::menu_rows(12))
        if (r.table == "s_items" && r.values.value("isgroup").toInt() == 0)
            norms.insert(r.values.value("name").toString(), r.values.value("cook_time").toInt());
    EXPECT_EQ(norms.value("Плов"), 20);
    EXPECT_EQ(norms.value("Шашлык"), 25);
    EXPECT_EQ(norms.value("Шашлык-сет"), 20);
    EXPECT_TRUE(norms.contains("Қымыз"));
    EXPECT_EQ(norms.value("Қымыз", -1), 0);
}
