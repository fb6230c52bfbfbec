// The frame a global-code publication passes over: none at start, then the last one set.

#include <gtest/gtest.h>

#include "zodori.h"

TEST(ZoDoriGlobalSkip, KeepsTheLastFrame) {
    EXPECT_EQ(vdd_GetGlobalSkipHwnd(), 0u);
    vdd_SetGlobalSkipHwnd(0x10023u);
    EXPECT_EQ(vdd_GetGlobalSkipHwnd(), 0x10023u);
    vdd_SetGlobalSkipHwnd(0);
    EXPECT_EQ(vdd_GetGlobalSkipHwnd(), 0u);
}
