// Order-price rules: steps by the band table's columns, flat ticks, the walk between limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pricetick.h"

using namespace zelcontrol::price;

// The tick comes from the band the starting price lies in, and a price exactly on a boundary uses
// the lower band when stepping down. So 400.00 goes up by 2.00 to 402.00 but down by 1.00 to
// 399.00, while 5.0001 is already above its boundary and drops by 0.05 to 4.9501.
TEST(PriceRules, StepsUpAndDownStayOnTheGrid) {
    const CodeInfo stock;
    // A kind2 of 1 bypasses the bands: 450.00 moves by 0.01, although the default info moves
    // 400.00 by 2.00.
    CodeInfo flat;
    flat.kind2 = 1;
    CodeInfo elw;
    elw.table = kElwTable;
    CodeInfo other;
    other.table = 80000132;
    struct Case {
        std::string price;
        bool up;
        const CodeInfo* info;
        // Places in the result, applied after the move: 30.0 plus 0.25 is 30.25, shown with one
        // place as 30.3.
        int decimals;
        std::string result;
    };
    for (const Case& c : std::vector<Case>{
             {"4.98", true, &stock, 2, "5.00"},
             {"5.00", true, &stock, 2, "5.05"},
             {"5.05", false, &stock, 2, "5.00"},
             {"5.00", false, &stock, 2, "4.98"},  // the band below on a boundary
             {"1.99", true, &stock, 2, "2.00"},
             {"2.00", false, &stock, 2, "1.99"},
             {"400.00", true, &stock, 2, "402.00"},
             {"400.00", false, &stock, 2, "399.00"},
             {"450.00", true, &flat, 2, "450.01"},
             {"5.00", false, &flat, 2, "4.99"},
             {"5.00", false, &elw, 2, "4.98"},
             {"5.00", true, &other, 2, "5.00"},
             {"150", true, &stock, 1, "150.5"},
             // Prices finer than hundredths keep every digit; the band is that of the price itself.
             {"1.23456", true, &stock, 5, "1.24456"},
             {"1.23456", false, &stock, 5, "1.22456"},
             {"4.995", true, &stock, 3, "5.015"},
             {"4.9951", true, &stock, 4, "5.0151"},
             {"5.0001", false, &stock, 4, "4.9501"},
             {"5.0001", true, &stock, 4, "5.0501"},
             {"-0.015", true, &stock, 3, "-0.005"},
             // No tick: nothing moves, in the field's decimals.
             {"1.23456", true, &other, 5, "1.23456"},
             {"245.125", true, &other, 3, "245.125"},
             {"0.015", false, &other, 3, "0.015"},
             {"12345678.123456", true, &other, 6, "12345678.123456"},
             {"", true, &other, 2, "0.00"},
             // Fewer places than the tick: the moved price rounded half away from zero.
             {"151", true, &stock, 0, "152"},
             {"150", true, &stock, 0, "151"},
             {"30.0", true, &stock, 1, "30.3"},
             {"30.1", true, &stock, 1, "30.4"},
         }) {
        // Comparing text also checks the number of decimals, which a numeric comparison would
        // miss.
        EXPECT_EQ(Step(c.price, c.up, *c.info, c.decimals), c.result)
            << c.price << (c.up ? " up" : " down") << " in " << c.decimals;
    }
}

// Both limits are left out of the rows, so 5.50 to 4.50 yields 5.45 down to 4.52.
TEST(PriceRules, WalkBetweenTheLimits) {
    const std::vector<std::string> rows = WalkDown(5.50, 4.50, CodeInfo{});
    std::vector<std::string> expected;
    // Counting in whole hundredths keeps rounding error out of the loop bounds. The tick changes
    // after 5.00, hence two loops.
    for (int p = 545; p >= 500; p -= 5)
        expected.push_back(Text2(p / 100.0));
    for (int p = 498; p >= 452; p -= 2)
        expected.push_back(Text2(p / 100.0));
    EXPECT_EQ(rows, expected);

    CodeInfo flat;
    // Here kind910, not kind2, selects the flat 0.01 tick.
    flat.kind910 = 1;
    const std::vector<std::string> fine = WalkDown(1.05, 1.00, flat);
    EXPECT_EQ(fine, (std::vector<std::string>{"1.04", "1.03", "1.02", "1.01"}));
    CodeInfo other;
    // Without a tick the walk could never reach the lower limit, so no rows are expected.
    other.table = 0;
    EXPECT_TRUE(WalkDown(5.50, 4.50, other).empty());
    EXPECT_TRUE(WalkDown(0, 0, CodeInfo{}).empty());
}
