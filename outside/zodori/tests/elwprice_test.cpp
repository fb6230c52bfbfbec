// ELW price limits: a band around the last price, else the current one; none without prices.

#include <gtest/gtest.h>

#include "zodori.h"

TEST(ZoDoriElwPrice, BandAroundTheLastOrCurrentPrice) {
    int upper = -1, lower = -1;
    EXPECT_EQ(vdd_GetElwCodeUpDownPrice(120, 100, &upper, &lower), 1);
    EXPECT_EQ(upper, 130);
    EXPECT_EQ(lower, 70);
    EXPECT_EQ(vdd_GetElwCodeUpDownPrice(200, 0, &upper, &lower), 1);
    EXPECT_EQ(upper, 260);
    EXPECT_EQ(lower, 140);
    EXPECT_EQ(vdd_GetElwCodeUpDownPrice(0, 0, &upper, &lower), 0);
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(lower, 0);
    zodori::SetElwLimitBand(10);
    EXPECT_EQ(vdd_GetElwCodeUpDownPrice(0, 1000, &upper, &lower), 1);
    EXPECT_EQ(upper, 1100);
    EXPECT_EQ(lower, 900);
    zodori::SetElwLimitBand(30);
}
