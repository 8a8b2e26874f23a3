/*
 * Checks that InterfaceCode values and the back office's interface numbers map to each other both
 * ways. A number with no named code comes back unchanged after a round trip. Only numbers of 2 and
 * above open a work window.
 */
#include "core/interface_code.h"

#include <gtest/gtest.h>

// The numbers are the back office's s_interfaces.value: a wrong one opens the wrong screen.
TEST(InterfaceCode, NamesTheBackOfficeNumbers)
{
    struct Case {
        InterfaceCode code;
        int value;
    } cases[] = {
        {InterfaceCode::none, 0},       {InterfaceCode::cashier, 2},  {InterfaceCode::waiter, 3},
        {InterfaceCode::fast_food, 4},  {InterfaceCode::hall_admin, 5}, {InterfaceCode::salon, 6},
        {InterfaceCode::receipt_registration, 7}, {InterfaceCode::cook, 8}, {InterfaceCode::tariffs, 11},
        {InterfaceCode::requests, 12},  {InterfaceCode::packing, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(code_value(c.code), c.value);
        EXPECT_EQ(interface_code_of(c.value), c.code);
        EXPECT_TRUE(is(c.value, c.code));
    }
    EXPECT_FALSE(is(6, InterfaceCode::fast_food));
}

TEST(InterfaceCode, UnknownCodeKeepsItsNumber)
{
    // None of these numbers is named in the table above. interface_code_of must keep the raw
    // number so that code_value gives it back, so 42 yields 42, and none of them counts as none.
    for (int unknown : {1, 9, 42, -3}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(code_value(interface_code_of(unknown)), unknown);
        EXPECT_FALSE(is(unknown, InterfaceCode::none));
    }
}

TEST(InterfaceCode, OnlyCodesAboveOneGetAWindowButton)
{
    for (int code : {-1, 0, 1})
        EXPECT_FALSE(opens_work_window(code)) << code;
    for (int code : {2, 3, 14, 42})
        EXPECT_TRUE(opens_work_window(code)) << code;
}
