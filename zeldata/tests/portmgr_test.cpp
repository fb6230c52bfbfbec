// Watch lists: files, limits, bookmarks, versions, backups, short groups and notices.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>
#include <filesystem>
#include <iterator>

#include "../src/datamgr.h"
#include "fixture.h"
#include "paltest/recorder.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"
#include "zelutil/userfiles.h"

using namespace zeldata;
using zdtest::Root;

namespace {
std::string PortFile(const Root& r, const char* name) {
    return r.user + "/port/" + name;
}
}  // namespace

TEST(PortMgr, DefaultGroupsAndNoWriteWithoutChange) {
    Root root;
    IVDPortMgr* port = zelGetIVDPortMgr();
    TextList numbers, names, counts;
    EXPECT_EQ(port->GetGroupList(numbers, names, counts), 10);
    EXPECT_EQ(names[0], "Watchlist 00");
    EXPECT_EQ(names[9], "Watchlist 09");
    port->SaveGroups();
    EXPECT_FALSE(std::filesystem::exists(PortFile(root, "USERPORT0.dat")));
}

// Ending the manager without the flag that frees it still saves the changed lists; ending it
// again later does not write its emptied tables over them.
TEST(PortMgr, DeleteWithoutTheFreeFlagSavesAndTheLaterEndKeepsTheFile) {
    Root root;
    IVDPortMgr* port = zelGetIVDPortMgr();
    EXPECT_TRUE(port->AddItemToGroup(700, "A000001", "First"));
    port->Delete(0);
    const std::string file = PortFile(root, "USERPORT0.dat");
    const std::string saved = qbtest::ReadFile(file);
    EXPECT_NE(saved.find("A000001"), std::string::npos) << saved;
    EXPECT_EQ(ReleaseZelDataMgr(0), 1);
    EXPECT_EQ(qbtest::ReadFile(file), saved);
}

TEST(PortMgr, LoadTokensLimitsAndDuplicateGroups) {
    Root root;
    std::string items = "Items-2$";
    for (int i = 0; i < 30; ++i)
        items += zdtest::StockCode(i) + "::$";
    qbtest::WriteFile(PortFile(root, "USERPORT0.dat"),
                      "GroupInfo-2:702:30:Mine:\n" + items +
                          "\nGroupInfo-2:702:0:Second:\nGroupInfo-3:703:0:  :\n"
                          "Items-3$%3::$nope::$A000001::$\nGroupInfo-12:712:0:x:\nGr\n");
    qbtest::WriteFile(PortFile(root, "USERPORTB.dat"), "%9:orphan:0:0:0:0\n");
    IVDPortMgr* port = zelGetIVDPortMgr();
    EXPECT_STREQ(port->GetGroupName(702), "Mine");
    EXPECT_EQ(port->GetGroupItemCount(702), 25);
    EXPECT_STREQ(port->GetGroupName(703), "Watchlist 03");
    EXPECT_EQ(port->GetGroupItemCount(703), 2);  // the bookmark row and the known code
    EXPECT_FALSE(port->IsValidGroup(712));
    EXPECT_STREQ(port->GetBookmarkText("%3"), "");
    EXPECT_EQ(port->GetBookmarkBackColor("%3"), 0xFFFFFF);
    TextList keys;
    port->SaveBookmarks();  // the orphan record is gone, the default %3 written
    EXPECT_EQ(qbtest::ReadFile(PortFile(root, "USERPORTB.dat")), "%3::0:16777215:0:0\n");
}

// A watch-list file that is there but cannot be read (a folder in its place): the lists start as
// the defaults, the user is told which file and that it is kept, and a change of the lists does
// not write over it.
TEST(PortMgr, AnUnreadableGroupFileIsToldAndKept) {
    Root root;
    const std::string file = PortFile(root, "USERPORT0.dat");
    std::filesystem::create_directories(file + "/inside");
    std::vector<std::string> told;
    zelutil::SetUserFileTeller([&](const std::string& text) { told.push_back(text); });
    IVDPortMgr* port = zelGetIVDPortMgr();
    EXPECT_STREQ(port->GetGroupName(700), "Watchlist 00");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(file + " could not be read"), std::string::npos) << told[0];
    EXPECT_TRUE(port->AddItemToGroup(700, "A000001", "First"));
    port->SaveGroups();
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
    EXPECT_EQ(told.size(), 1u) << told.back();
    zelutil::SetUserFileTeller({});
}

TEST(PortMgr, ItemLimitAndInsertRangeAreRefused) {
    Root root;
    IVDPortMgr* port = zelGetIVDPortMgr();
    EXPECT_EQ(port->GetMaxItemCount(), 25);
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(port->AddCodeToGroup(700, zdtest::StockCode(i).c_str()));
    EXPECT_FALSE(port->AddCodeToGroup(700, "A000100"));
    EXPECT_FALSE(port->AddItemToGroup(700, "A000100", "n"));
    EXPECT_FALSE(port->InsertItemToGroup(700, 0, "A000100", "n"));
    EXPECT_FALSE(port->AddItemNoMark(700, "A000100", "n", 1));
    EXPECT_EQ(port->GetGroupItemCount(700), 25);

    EXPECT_TRUE(port->InsertItemToGroup(701, 0, "A000001", "one"));
    EXPECT_TRUE(port->InsertItemToGroup(701, 1, "A000002", "two"));  // index == count appends
    EXPECT_FALSE(port->InsertItemToGroup(701, 3, "A000003", "x"));
    EXPECT_FALSE(port->InsertItemToGroup(701, -1, "A000003", "x"));
    EXPECT_EQ(port->GetGroupItemCount(701), 2);
    EXPECT_FALSE(port->AddCodeToGroup(701, "unknown"));

    // A duplicate item: deleting the first keeps the code valid.
    port->AddCodeToGroup(701, "A000001");
    port->DeleteCodeFromGroup(701, "A000001");
    EXPECT_TRUE(port->IsValidCodeByGroup(701, "A000001"));
    TextList codes, names;
    EXPECT_EQ(port->GetGroupCodeList("701", codes, names), 2);
}

TEST(PortMgr, ColonsInNamesAndCaptionsSurviveAReload) {
    Root root;
    IVDPortMgr* port = zelGetIVDPortMgr();
    port->SetGroupName(704, "a:b%3A");
    const std::string key = port->NewBookmark();
    EXPECT_EQ(key, "%1");
    port->AddItemToGroup(704, key.c_str(), "");
    port->AddItemToGroup(704, "A000005", zdtest::StockName(5).c_str());
    const std::string caption(300, 'c');
    ASSERT_TRUE(port->AddBookmarkEx("%1", ("x:y " + caption).c_str(), 1, 2, 1, 2));
    port->SaveGroups();
    ReleaseZelDataMgr(0);

    port = zelGetIVDPortMgr();
    EXPECT_STREQ(port->GetGroupName(704), "a:b%3A");
    EXPECT_EQ(port->GetGroupItemCount(704), 2);
    std::string text;
    pal::LONG fg = 0, bg = 0;
    int bold = 0, align = 0;
    ASSERT_TRUE(port->GetBookmarkEx("%1", text, fg, bg, bold, align));
    EXPECT_EQ(text, ("x:y " + caption).substr(0, 256));
    EXPECT_EQ(bg, 2);
    EXPECT_EQ(align, 2);
    for (const auto& entry : std::filesystem::directory_iterator(root.user + "/port"))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(PortMgr, NewBookmarkItemColoursAndVersions) {
    Root root;
    IVDPortMgr* port = zelGetIVDPortMgr();
    port->AddBookmark("%1", "", 0, 0, 0);
    port->AddBookmark("%3", "", 0, 0, 0);
    EXPECT_STREQ(port->NewBookmark(), "%2");
    EXPECT_EQ(port->GetBookmarkBackColor("%none"), 0xFFFFFF);
    // A new bookmark takes the user's defaults of the blank-row setup.
    qbtest::WriteFile(root.user + "/scr2004_OPTION.INI",
                      "[BLANK_SETUP]\nTEXT_COLOR=255\nBACK_COLOR=65280\nTEXT_BOLD=1\nTEXT_ALIGN=2\n");
    EXPECT_STREQ(port->NewBookmark(), "%4");
    std::string caption = "x";
    pal::LONG fg = 0, bg = 0;
    int bold = 0, align = 0;
    ASSERT_TRUE(port->GetBookmarkEx("%4", caption, fg, bg, bold, align));
    EXPECT_EQ(caption, "");
    EXPECT_EQ(fg, 255);
    EXPECT_EQ(bg, 65280);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(align, 2);

    EXPECT_TRUE(port->SetItemColor("702A000001", 255, 70000));
    std::int32_t colour = 0;
    std::int16_t flag = 0;
    EXPECT_TRUE(port->GetItemColor("702A000001 ", colour, flag));
    EXPECT_EQ(colour, 255);
    EXPECT_EQ(flag, static_cast<std::int16_t>(70000));

    port->SetGroupVersion(700, "3");
    EXPECT_EQ(port->ApplyGroupVersion(700, "", "3.0"), -1);
    EXPECT_EQ(port->ApplyGroupVersion(700, "", "4"), 700);
    EXPECT_EQ(port->ApplyGroupVersion(710, "", "4"), -1);
    EXPECT_EQ(port->UpdateBookmarkVersion("2"), 0);
    EXPECT_EQ(port->UpdateBookmarkVersion("2.0"), -1);

    // More than ten version fields: the first ten count.
    qbtest::WriteFile(PortFile(root, "USERPORTVER.dat"), "1$2$3$4$5$6$7$8$9$10$11$12$");
    EXPECT_TRUE(port->LoadGroupVersion());
    EXPECT_EQ(port->ApplyGroupVersion(709, "", "10"), -1);
    qbtest::WriteFile(PortFile(root, "USERPORTVER.dat"), "3$$5$");
    EXPECT_TRUE(port->LoadGroupVersion());
    EXPECT_EQ(port->ApplyGroupVersion(701, "", ""), -1);
    EXPECT_EQ(port->ApplyGroupVersion(702, "", "5"), -1);
    EXPECT_EQ(port->SaveGroupVersion(), 1);
    EXPECT_EQ(qbtest::ReadFile(PortFile(root, "USERPORTVER.dat")), "3$$5$4$5$6$7$8$9$10$");
}

TEST(PortMgr, GenerationBackups) {
    Root root;
    IVDPortMgr* port = zelGetIVDPortMgr();
    port->AddCodeToGroup(700, "A000001");
    port->SaveGroupFiles();
    const std::string cport = root.user + "/_CPORT";
    pal::MakeDirs(cport);
    // Seven names in the list (more than five): the first five count.
    qbtest::WriteFile(cport + "/PORTBACKUP.dat", "20240101$20240102$20240103$20240104$20240105$20240106$x$");
    pal::MakeDirs(cport + "/20240101");
    detail::SetTodayForTest("20240110");
    port->BackupToCPort();
    EXPECT_EQ(qbtest::ReadFile(cport + "/PORTBACKUP.dat"), "20240102$20240103$20240104$20240105$20240110$");
    EXPECT_FALSE(std::filesystem::exists(cport + "/20240101"));
    EXPECT_TRUE(std::filesystem::exists(cport + "/20240110/USERPORT0.dat"));
    port->BackupToCPort();  // the same day changes no name
    EXPECT_EQ(qbtest::ReadFile(cport + "/PORTBACKUP.dat"), "20240102$20240103$20240104$20240105$20240110$");
}

// The copies made at every start are written whole or not at all: on a full disk (here a file
// size limit in a child process, which fails the writes as a full disk does) the earlier good
// copies stay as they were and nothing else is left beside them.
TEST(PortMgr, CopiesOnAFullDiskKeepTheEarlierCopies) {
    Root root;
    IVDPortMgr* port = zelGetIVDPortMgr();
    const std::string last = root.user + "/_PORT";
    const std::string groups = "700:Watchlist 00:" + std::string(6000, 'A') + "\n";
    const std::string memos(6000, 'M');
    qbtest::WriteFile(PortFile(root, "USERPORT0.dat"), groups);
    qbtest::WriteFile(root.user + "/PimMemo3.mno", memos);
    qbtest::WriteFile(last + "/USERPORT0.dat", "yesterday's groups");
    qbtest::WriteFile(last + "/PimMemo3.mno", "yesterday's memos");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        port->LoadGroups();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(qbtest::ReadFile(last + "/USERPORT0.dat"), "yesterday's groups");
    EXPECT_EQ(qbtest::ReadFile(last + "/PimMemo3.mno"), "yesterday's memos");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(last), std::filesystem::directory_iterator()),
              2);

    // With room on the disk the copies are made.
    port->LoadGroups();
    EXPECT_EQ(qbtest::ReadFile(last + "/USERPORT0.dat"), groups);
    EXPECT_EQ(qbtest::ReadFile(last + "/PimMemo3.mno"), memos);
}

TEST(ShortGroup, WatchListAndIndexBranches) {
    Root root;
    IVDPortMgr* port = zelGetIVDPortMgr();
    port->AddCodeToGroup(705, "A000003");
    IStockShortGroup* sg = zelGetIStockShortGroup();
    EXPECT_EQ(sg->IsValidShortGroup("705"), 1);
    EXPECT_EQ(sg->IsValidShortGroup("K02"), 1);  // an index group key
    EXPECT_EQ(sg->IsValidShortGroup("0"), 0);
    TextList codes, names;
    EXPECT_EQ(sg->GetCodeListByShortGroup("K02", codes, names), 0);  // keys are not index codes
    EXPECT_EQ(sg->GetCodeListByShortGroup("I04", codes, names), 30);
    EXPECT_EQ(sg->IsValidCodeByShortGroup("I04", "A000003"), 1);
    EXPECT_EQ(sg->IsValidCodeByShortGroup("705", "A000003"), 1);
    EXPECT_EQ(sg->IsValidCodeByShortGroup("705", nullptr), 0);
    EXPECT_STREQ(sg->GetShortGroupName("K02"), "");
    EXPECT_STREQ(sg->GetShortGroupName("705"), "Watchlist 05");
    EXPECT_EQ(sg->GetShortGroupList(codes, names), 10);
    EXPECT_EQ(zelGetITiCodeMgr()->GetWatchMaxItemCount(), 25);
}

TEST(PortMgr, SaveAndNotifySkipsTheSender) {
    int argc = 1;
    char name[] = "zeldata_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Root root;
    paltest::RecorderTarget a, b;
    IVDPortMgr* port = zelGetIVDPortMgr();
    port->AddNotifyWindow(a.hwnd());
    port->AddNotifyWindow(b.hwnd());
    port->AddNotifyWindow(a.hwnd());
    port->SaveAndNotify(a.hwnd(), 42);
    const pal::UINT msg = pal::RegisterWindowMessage("WM_CPORTDATA_CHANGED");
    ASSERT_TRUE(b.WaitFor(msg));
    EXPECT_EQ(b.MessagesOf(msg)[0].wParam, 42u);
    EXPECT_EQ(a.Count(msg), 0u);
}
