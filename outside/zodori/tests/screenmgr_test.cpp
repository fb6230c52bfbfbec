// The screen menu read from a file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "zodori.h"

// Loads a small menu file and checks how screens are attached to their groups. A line starting
// with 0 opens a group, and other lines name their group's number first.
TEST(ZodoriScreenMenu, LoadsGroupsWithTheirScreens) {
    const std::string path = testing::TempDir() + "/screenmenu.dat";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path) << "0|10|0|0000|Quotes\r\n10|1001|1|C000|Current price\n"
                           "bad line\n99|5|0|0000|orphan\n0|20|0|E123|Orders\n20|2001|82|0000|Buy\n";
    ASSERT_TRUE(zodori::LoadScreenMenu(path));
    std::vector<ScreenMenuEntry> menu;
    vdd_GetIScreenMgr()->GetScreenMenu(menu);
    // Groups 10 and 20 remain; the line naming group 99 is dropped.
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].number, 10);
    EXPECT_EQ(menu[0].title, "Quotes");
    ASSERT_EQ(menu[0].children->size(), 1u);
    EXPECT_EQ((*menu[0].children)[0].access, "C000");
    EXPECT_EQ(menu[1].access, "E123");
    EXPECT_EQ((*menu[1].children)[0].screen_class, 82);
    EXPECT_FALSE(zodori::LoadScreenMenu(path + ".missing"));
    std::remove(path.c_str());
}
