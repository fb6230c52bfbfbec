// The global-code store and the screen menu read from a file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "zodori.h"

TEST(ZodoriGlobal, CodesArraysAndKeys) {
    IGlobal* global = vdd_GetIGlobal();
    ASSERT_EQ(global, vdd_GetIGlobal());
    std::string text = "x";
    EXPECT_EQ(global->GetGlobalCode(0, text), 0);
    EXPECT_EQ(text, "");
    global->SetGlobalCode(0, "005930");
    global->SetGlobalCode(64, "ignored");
    EXPECT_EQ(global->GetGlobalCode(0, text), 1);
    EXPECT_EQ(text, "005930");
    EXPECT_EQ(global->GetGlobalCode(64, text), 0);
    global->ClearGlobalCode();
    EXPECT_EQ(global->GetGlobalCode(0, text), 0);
    global->AddGSA("k", "a");
    global->AddGSA("k", "b");
    global->RemoveGSA("k", 0);
    EXPECT_EQ(global->GetGSACount("k"), 1);
    EXPECT_EQ(global->GetGSAAt("k", 0), "b");
    EXPECT_EQ(global->GetGSAAt("k", 5), "");
    global->RemoveAllGSA("k");
    EXPECT_EQ(global->GetGSACount("k"), 0);
    int value = 7;
    EXPECT_EQ(global->GetGlobalKey("VDKEY_CLEDIT_BLANK_EDIT", &value), 0);
    EXPECT_EQ(value, 0);
    global->SetGlobalKey("VDKEY_CLEDIT_BLANK_EDIT", 1);
    EXPECT_EQ(global->GetGlobalKey("VDKEY_CLEDIT_BLANK_EDIT", &value), 1);
    EXPECT_EQ(value, 1);
}

TEST(ZodoriScreenMenu, LoadsGroupsWithTheirScreens) {
    const std::string path = testing::TempDir() + "/screenmenu.dat";
    std::ofstream(path) << "0|10|0|0000|Quotes\r\n10|1001|1|C000|Current price\n"
                           "bad line\n99|5|0|0000|orphan\n0|20|0|E123|Orders\n20|2001|82|0000|Buy\n";
    ASSERT_TRUE(zodori::LoadScreenMenu(path));
    std::vector<ScreenMenuEntry> menu;
    vdd_GetIScreenMgr()->GetScreenMenu(menu);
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
