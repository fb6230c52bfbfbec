// The Esc-key switch: on at start, off and on again as callers set it; any non-zero is on.

#include <gtest/gtest.h>

#include "zodori.h"

TEST(ZoDori, EscKeySwitchStartsOnAndFollowsTheCaller) {
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    vdd_SetESCKeyEnable(0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
    vdd_SetESCKeyEnable(7);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
}
