// The watch-list groups and candidates of the group dialog over zeldata's watch-list manager and
// fabricated code tables (each test runs again in an installation root): keys, containment,
// order, candidates from the caller's array, and the write-back of the groups the dialog showed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/portgroups.h"
#include "commondlg_env.h"
#include "pal/message.h"
#include "zeldata/userdata.h"

namespace {

std::vector<std::string> Codes(const CPortOut& out, int group) {
    std::vector<PORTITEM> items;
    out.GetGroupItems(group, items);
    std::vector<std::string> codes;
    for (const PORTITEM& item : items)
        codes.push_back(std::to_string(item.nKey) + ":" + item.strCode);
    return codes;
}

std::vector<std::string> GroupCodesOfManager(int group) {
    zeldata::TextList codes, names;
    zeldata::zelGetIVDPortMgr()->GetGroupItemList(group, codes, names);
    return codes;
}

PORTITEM Item(const std::string& code, const std::string& name = "") {
    PORTITEM item;
    item.strCode = code;
    item.strName = name;
    return item;
}

// Puts the codes into a group of the manager (emptied first).
void FillManagerGroup(int group, const char* name, const std::vector<int>& stocks) {
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    port->ResetGroup(group);
    port->SetGroupName(group, name);
    for (int i : stocks)
        port->AddItemToGroup(group, zdtest::StockCode(i).c_str(), zdtest::StockName(i).c_str());
}

}  // namespace

TEST(PortGroups, KeysContainmentAndOrder) {
    if (cdtest::RanInRootWithTables()) return;
    FillManagerGroup(700, "Alpha", {1, 2, 3});
    CPortOut out;
    EXPECT_EQ(out.GetMaxItemCount(), 25);
    std::vector<std::string> numbers, names;
    ASSERT_EQ(out.GetGroupList(numbers, names), 10);
    EXPECT_EQ(numbers.front(), "700");
    EXPECT_EQ(names.front(), "Alpha");
    EXPECT_EQ(Codes(out, 700), (std::vector<std::string>{"1:A000001", "2:A000002", "3:A000003"}));

    // Keys run on past removed ones; a cleared group starts again at 1.
    EXPECT_TRUE(out.RemoveItem(700, 3));
    EXPECT_FALSE(out.RemoveItem(700, 3));
    PORTITEM added = Item("A000009");
    EXPECT_EQ(out.AddItem(700, added), 4);
    EXPECT_EQ(added.nKey, 4);
    EXPECT_EQ(out.AddItem(799, added), 0);
    // Reordering by 4, 1 (and a key that is not there) keeps those two as keys 1 and 2; a key
    // named twice is stored twice.
    out.Reorder(700, {4, 1, 3});
    EXPECT_EQ(Codes(out, 700), (std::vector<std::string>{"1:A000009", "2:A000001"}));
    out.Reorder(700, {2, 2});
    EXPECT_EQ(Codes(out, 700), (std::vector<std::string>{"1:A000001", "2:A000001"}));
    EXPECT_TRUE(out.ClearGroup(700));
    added = Item("A000010");
    EXPECT_EQ(out.AddItem(700, added), 1);

    // Containment: a derivative ('K', '1' or '4') is the same item only under the same name.
    PORTITEM future = Item("1ABC", "Future March");
    out.AddItem(701, future);
    struct Case {
        int group;
        const char* code;
        const char* name;
        int want;
    };
    for (const Case& c :
         {Case{700, " A000010 ", "other name", 1}, Case{700, "A000011", "", 0},
          Case{701, "1ABC", "Future June", 0}, Case{701, "1ABC", " Future March ", 1},
          Case{700, "   ", "x", 1}, Case{700, "A000011", nullptr, 1}, Case{799, "A000011", "x", 1}}) {
        SCOPED_TRACE(std::string(c.code) + "/" + (c.name ? c.name : "null"));
        EXPECT_EQ(out.ContainsItem(c.group, c.code, c.name), c.want);
    }

    // Items by key: the stored texts; nothing for a missing key or a null output.
    PORTITEM got = Item("stale");
    EXPECT_TRUE(out.GetItem(701, 1, &got));
    EXPECT_EQ(got.strName, "Future March");
    EXPECT_FALSE(out.GetItem(701, 9, &got));
    EXPECT_FALSE(out.GetItem(701, 1, nullptr));
    PORTITEM renamed = Item("1ABC", "Future Sept");
    EXPECT_TRUE(out.SetItem(701, 1, &renamed));
    EXPECT_TRUE(out.GetItem(701, 1, &got));
    EXPECT_EQ(got.nKey, 1);
    EXPECT_EQ(got.strName, "Future Sept");
}

TEST(PortGroups, CandidatesFromTheCallersArray) {
    if (cdtest::RanInRootWithTables()) return;
    CPortIN in;
    EXPECT_EQ(in.LoadFromArray("input"), 0);  // no facility
    cdtest::ArrayFacility facility;
    facility.arrays["input"] = {"A000003@1@2", "@A000004", "A000003", "NOPE", "", "J000001", "A000005"};
    EXPECT_EQ(in.LoadFromArray(""), 0);
    ASSERT_EQ(in.LoadFromArray("input"), 3);
    std::vector<std::string> got;
    for (const auto& [key, item] : in.Items())
        got.push_back(std::to_string(key) + ":" + item.strCode);
    EXPECT_EQ(got, (std::vector<std::string>{"1:A000003", "2:J000001", "3:A000005"}));
    PORTITEM item = Item("stale", "stale");
    ASSERT_TRUE(in.GetItem(1, &item));
    EXPECT_EQ(item.strName, zdtest::StockName(3));  // the code manager's name
    EXPECT_FALSE(in.GetItem(7, &item));
    EXPECT_EQ(item.strCode, "");  // reset
    EXPECT_TRUE(in.HasCode("J000001"));
    EXPECT_FALSE(in.HasCode("A000004"));
    // A name given is kept; a stored code is not stored again.
    PORTITEM named = Item("A000006", "own name");
    EXPECT_TRUE(in.AddItem(named));
    EXPECT_EQ(named.nKey, 4);
    EXPECT_EQ(named.strName, "own name");
    EXPECT_FALSE(in.AddItem(named));
    in.Clear();
    EXPECT_TRUE(in.Items().empty());
    EXPECT_TRUE(in.AddItem(named));
    EXPECT_EQ(named.nKey, 1);
}

TEST(PortGroups, SaveWritesBackTheShownGroupsOnly) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    FillManagerGroup(700, "Alpha", {1, 2, 3});
    FillManagerGroup(701, "Beta", {4});
    port->SaveGroupFiles();
    zctest::TestWindow other;
    port->AddNotifyWindow(other.hwnd());

    CPortOut out;
    ASSERT_TRUE(out.MarkGroupUsed(700));
    out.Reorder(700, {3, 1});
    EXPECT_TRUE(out.RenameGroup(700, "Renamed"));
    EXPECT_FALSE(out.RenameGroup(700, nullptr));
    // Meanwhile a download changes group 701, which the dialog never showed.
    port->AddItemToGroup(701, "A000005", zdtest::StockName(5).c_str());
    out.Save();

    EXPECT_EQ(GroupCodesOfManager(700), (std::vector<std::string>{"A000003", "A000001"}));
    EXPECT_STREQ(port->GetGroupName(700), "Renamed");
    EXPECT_EQ(GroupCodesOfManager(701), (std::vector<std::string>{"A000004", "A000005"}));
    // The files hold the same: read them again.
    port->LoadGroups();
    EXPECT_EQ(GroupCodesOfManager(700), (std::vector<std::string>{"A000003", "A000001"}));
    EXPECT_EQ(GroupCodesOfManager(701), (std::vector<std::string>{"A000004", "A000005"}));
    other.DrainPosted();
    const auto notices = other.MessagesOf(pal::RegisterWindowMessage("WM_CPORTDATA_CHANGED"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, static_cast<pal::WPARAM>(-1));
}
