// Order-price rules: steps by the band table's columns, flat ticks, the walk between limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pricetick.h"

using namespace zelcontrol::price;

TEST(PriceRules, StepsUpAndDownStayOnTheGrid) {
    const CodeInfo stock;
    CodeInfo flat;
    flat.kind2 = 1;
    CodeInfo elw;
    elw.table = kElwTable;
    CodeInfo other;
    other.table = 80000132;
    struct Case {
        double price;
        bool up;
        const CodeInfo* info;
        std::string result;
    };
    for (const Case& c : std::vector<Case>{
             {4.98, true, &stock, "5.00"},
             {5.00, true, &stock, "5.05"},
             {5.05, false, &stock, "5.00"},
             {5.00, false, &stock, "4.98"},  // the band below on a boundary
             {1.99, true, &stock, "2.00"},
             {2.00, false, &stock, "1.99"},
             {400.00, true, &stock, "402.00"},
             {400.00, false, &stock, "399.00"},
             {450.00, true, &flat, "450.01"},
             {5.00, false, &flat, "4.99"},
             {5.00, false, &elw, "4.98"},
             {5.00, true, &other, "5.00"},
         }) {
        EXPECT_EQ(Step(c.price, c.up, *c.info, 2), c.result) << c.price << (c.up ? " up" : " down");
    }
    EXPECT_EQ(Step(150, true, stock, 1), "150.5");
}

TEST(PriceRules, WalkBetweenTheLimits) {
    const std::vector<std::string> rows = WalkDown(5.50, 4.50, CodeInfo{});
    std::vector<std::string> expected;
    for (int p = 545; p >= 500; p -= 5)
        expected.push_back(Text2(p / 100.0));
    for (int p = 498; p >= 452; p -= 2)
        expected.push_back(Text2(p / 100.0));
    EXPECT_EQ(rows, expected);

    CodeInfo flat;
    flat.kind910 = 1;
    const std::vector<std::string> fine = WalkDown(1.05, 1.00, flat);
    EXPECT_EQ(fine, (std::vector<std::string>{"1.04", "1.03", "1.02", "1.01"}));
    CodeInfo other;
    other.table = 0;
    EXPECT_TRUE(WalkDown(5.50, 4.50, other).empty());
    EXPECT_TRUE(WalkDown(0, 0, CodeInfo{}).empty());
}
