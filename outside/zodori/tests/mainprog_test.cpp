// The main program's calls: global codes and arrays, the title table file, settings, the
// thousands separators.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qbtest.h"
#include "zelutil/userfiles.h"
#include "zodori.h"

// Drives the exported vdd_ calls and the interfaces they return, and checks results through the
// matching getters. The objects behind these calls outlive a single test, so the tests that need
// files point the program folder at a temporary one and reset it when they finish. Values are
// preset to something wrong where a call is expected to overwrite them.
TEST(ZoDoriGlobal, CodesArraysAndKeys) {
    IGlobal* g = vdd_GetIGlobal();
    ASSERT_EQ(g, vdd_GetIGlobal());
    std::string text = "x";
    EXPECT_EQ(g->GetGlobalCode(3, text), 1);
    // The slot is in range, so the call returns 1, yet it must overwrite the "x" put in
    // beforehand.
    EXPECT_EQ(text, "");  // unset
    g->SetGlobalCode(0, "005930");
    g->SetGlobalCode(63, "last");
    // Slots 0 and 63 are accepted, while 64 is refused and reads back with result 0.
    g->SetGlobalCode(64, "out of range");
    EXPECT_EQ(g->GetGlobalCode(64, text), 0);
    g->GetGlobalCode(0, text);
    EXPECT_EQ(text, "005930");
    g->ClearGlobalCode();
    g->GetGlobalCode(63, text);
    EXPECT_EQ(text, "");

    g->AddGSA("k", "a");
    g->AddGSA("k", "b");
    g->AddGSA("k", "c");
    // Removing index 1 takes "b" and moves "c" down from 2 to 1; index 9 is past the end and
    // changes nothing, so two items remain.
    g->RemoveGSA("k", 1);
    g->RemoveGSA("k", 9);
    EXPECT_EQ(g->GetGSACount("k"), 2);
    EXPECT_EQ(g->GetGSAAt("k", 1), "c");
    EXPECT_EQ(g->GetGSAAt("k", 2), "");
    g->RemoveAllGSA("k");
    EXPECT_EQ(g->GetGSACount("k"), 0);

    int value = 5;
    // An unset key returns 0 and also writes 0 over the preset 5.
    EXPECT_EQ(g->GetGlobalKey("VDKEY_CLEDIT_BLANK_EDIT", value), 0);
    EXPECT_EQ(value, 0);
    g->SetGlobalKey("VDKEY_CLEDIT_BLANK_EDIT", 1);
    g->GetGlobalKey("VDKEY_CLEDIT_BLANK_EDIT", value);
    EXPECT_EQ(value, 1);
}

TEST(ZoDoriTitleTable, ReadsKindsFlagsAndReloads) {
    const std::string folder = qbtest::MakeTempSubdir("tit");
    std::filesystem::create_directories(folder + "/System Data");
    zodori::SetProgramFolder(folder);
    // Six of the eight lines become entries: the ';' comment and "bad line" are dropped. The
    // blanks around the fields of 9999 check the trimming.
    qbtest::WriteFile(folder + "/System Data/screentitle.dat",
                      "; the menu\n{|0|Market\n#|1000|Start page|12\n~|0|\n# | 9999 | Quotes | H\n}|0|\n"
                      "bad line\n#|10000|Orders|1\n");
    ITit* tit = vdd_GetITit();
    // The table object is shared by the whole process and may already have loaded another folder's
    // file, so the test reloads it explicitly.
    tit->Reload();
    const auto& list = tit->GetList();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].kind, '{');
    EXPECT_EQ(list[0].title, "Market");
    EXPECT_EQ(list[1].number, 1000);
    EXPECT_EQ(list[3].title, "Quotes");
    EXPECT_EQ(list[4].kind, '}');
    // The flags "12" hold both characters, so both queries succeed for 1000, while 10000 carries
    // "1" alone.
    EXPECT_TRUE(tit->GetFlag1(1000));
    EXPECT_TRUE(tit->GetFlag2(1000));
    EXPECT_TRUE(tit->GetFlag1(10000));
    EXPECT_FALSE(tit->GetFlag2(10000));
    EXPECT_TRUE(tit->IsHidden(9999));
    EXPECT_FALSE(tit->IsHidden(1000));

    qbtest::WriteFile(folder + "/System Data/screentitle.dat", "#|2000|Chart\n");
    tit->Reload();
    ASSERT_EQ(tit->GetList().size(), 1u);
    EXPECT_EQ(tit->GetList()[0].number, 2000);
    zodori::SetProgramFolder("");
}

// The frame's place that cannot be written (a file stands where the user folder should be) is
// refused and the user told once which folder could not be written.
TEST(ZoDoriSettings, AFramePlaceThatCannotBeWrittenIsTold) {
    const std::string folder = qbtest::MakeTempSubdir("settings");
    qbtest::WriteFile(folder + "/User", "a file in the folder's place");
    zodori::SetProgramFolder(folder);
    std::vector<std::string> told;
    zelutil::SetUserFileTeller([&](const std::string& text) { told.push_back(text); });
    const pal::RECT placed{10, 20, 810, 620};
    // Both calls must fail, but the teller may run just once, which the size of told checks below.
    EXPECT_EQ(vdd_SetMainFrmRect(&placed), 0);
    EXPECT_EQ(vdd_SetMainFrmRect(&placed), 0);
    // The teller refers to the local told, so it is removed before told goes out of scope. This
    // comes ahead of the ASSERT, which would leave the test early and skip it.
    zelutil::SetUserFileTeller({});
    zodori::SetProgramFolder("");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("settings could not be saved in " + folder + "/User"), std::string::npos)
        << told[0];
}

TEST(ZoDoriSettings, ReadsTheUserFileAndKeepsTheBroadcastPair) {
    const std::string folder = qbtest::MakeTempSubdir("settings");
    std::filesystem::create_directories(folder + "/User");
    zodori::SetProgramFolder(folder);
    pal::RECT rect{};
    EXPECT_EQ(vdd_GetMainFrmRect(&rect), 0);  // no file
    EXPECT_EQ(vdd_GetMaximizeToAllMonitors(), 0);
    qbtest::WriteFile(folder + "/User/zoDori.ini",
                      "[MAIN]\nMainFrmRect=10,20,810,620\nMaximizeToAllMonitors=1\nScreenSaverTime=5\n"
                      "LastScreenSaveMode=1\nEnvDirty=1\n");
    // The getters pick up the file written just above with no reload call in between.
    ASSERT_EQ(vdd_GetMainFrmRect(&rect), 1);
    EXPECT_EQ(rect.right, 810);
    EXPECT_EQ(vdd_GetMaximizeToAllMonitors(), 1);
    EXPECT_EQ(vdd_GetScreenSaverTime(), 5);
    EXPECT_EQ(vdd_GetIsLastScreenSaveMode(), 1);
    EXPECT_EQ(vdd_GetEnvDirtyFlag(), 1);
    // The right edge 5 lies left of the left edge 10.
    qbtest::WriteFile(folder + "/User/zoDori.ini", "[MAIN]\nMainFrmRect=10,20,5,620\n");
    EXPECT_EQ(vdd_GetMainFrmRect(&rect), 0);  // an empty rectangle is none
    // A stored rectangle comes back; the other settings of the file stay.
    qbtest::WriteFile(folder + "/User/zoDori.ini", "[MAIN]\nScreenSaverTime=7\n");
    // The negative left edge, as on a monitor left of the main one, must survive being written as
    // text and read back.
    const pal::RECT placed{-300, 40, 900, 700};
    ASSERT_EQ(vdd_SetMainFrmRect(&placed), 1);
    ASSERT_EQ(vdd_GetMainFrmRect(&rect), 1);
    EXPECT_EQ(rect.left, -300);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right, 900);
    EXPECT_EQ(rect.bottom, 700);
    EXPECT_EQ(vdd_GetScreenSaverTime(), 7);
    // Left and right are both 10, so the width is zero: the call is refused and the rectangle
    // stored before, with right edge 900, stays.
    const pal::RECT empty{10, 10, 10, 50};
    EXPECT_EQ(vdd_SetMainFrmRect(&empty), 0);
    ASSERT_EQ(vdd_GetMainFrmRect(&rect), 1);
    EXPECT_EQ(rect.right, 900);
    zodori::SetProgramFolder("");

    vdd_SetGroupBroadcastingData(0x10001, 0x10002);
    EXPECT_EQ(vdd_GetGroupBroadcastingSkipWnd(), 0x10001u);
    EXPECT_EQ(vdd_GetGroupBroadcastingGroupIDRefWnd(), 0x10002u);
    vdd_SetGroupBroadcastingData(0, 0);
    EXPECT_EQ(vdd_GetGroupBroadcastingSkipWnd(), 0u);
    vdd_SetOpMode(2, 1);
    EXPECT_EQ(vdd_GetOpMode(2), 1);
    vdd_SetMainFontSize(14);
    EXPECT_EQ(vdd_GetMainFontSize(), 14);
}

// Groups of three are counted from the right of the whole-number part, so -1234567.25 splits into
// 1, 234 and 567, with the sign and ".25" left alone. The text is changed in place, and the input
// is printed on failure to tell the cases apart.
TEST(ZoDoriSettings, AddCommaKeepsSignAndDecimals) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"1500", "1,500"},
                 {"-1234567.25", "-1,234,567.25"},
                 {"999", "999"},
                 {"", ""},
                 {"+100000", "+100,000"}};
    for (const auto& c : cases) {
        std::string text = c.in;
        vdd_AddComma(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}
