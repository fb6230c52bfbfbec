// The portfolio tree over zeldata's fabricated code tables and the code history (each test runs
// again in an installation root): branches by mask, group codes by kind, watch lists and their
// numbering, notices of selections and double clicks (with the key the owner reads when the notice
// arrives), sorting and the swallowed keys.

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "master_gen.h"
#include "masters_root.h"
#include "pal/controls/treectrl.h"
#include "pal/keys.h"
#include "paltest/guitest.h"
#include "zctest.h"
#include "zelcontrol/codehistorymgr.h"
#include "zelcontrol/porttree.h"
#include "zelcore_testing.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"

namespace {

class Owner : public paltest::HostWindow {
public:
    Owner() : HostWindow(300, 500) {}
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> notices;
    // The selected key and text read when each notice arrives, as the owners read them.
    std::vector<std::pair<std::string, std::string>> read;
    zelcontrol::IPortTree* tree = nullptr;
    int markers = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_PORTTREE_NOTIFY) {
            notices.emplace_back(wParam, lParam);
            if (tree != nullptr) read.emplace_back(tree->GetSelectedKey(), tree->GetSelectedText());
        }
        if (message == pal::WM_USER + 77) ++markers;
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    // Every message posted before now has arrived.
    void Drain() {
        const int want = markers + 1;
        PostMessage(pal::WM_USER + 77);
        paltest::WaitUntil([&] { return markers >= want; });
    }
};

struct Tree {
    Owner owner;
    zelcontrol::IPortTree* tree = zelGetIPortTree();
    pal::CTreeCtrl* t = tree->GetWnd();
    Tree() {
        owner.tree = tree;
        EXPECT_TRUE(t->Create(0x50800002, pal::RECT{0, 0, 300, 500}, &owner, 1028));
    }
    ~Tree() {
        t->DestroyWindow();
        delete tree;
    }
    std::vector<std::string> Roots() const {
        std::vector<std::string> out;
        for (pal::HTREEITEM r = t->GetRootItem(); r != nullptr; r = t->GetNextSiblingItem(r))
            out.push_back(t->GetItemText(r));
        return out;
    }
    std::vector<std::string> Children(pal::HTREEITEM item) const {
        std::vector<std::string> out;
        for (pal::HTREEITEM c = t->GetChildItem(item); c != nullptr; c = t->GetNextSiblingItem(c))
            out.push_back(t->GetItemText(c));
        return out;
    }
    int Count(const char* key) {
        zelcontrol::PortTextList codes, names, values;
        int pending = 0;
        const int n = tree->GetGroupCodes(key, &codes, &names, &values, &pending);
        EXPECT_EQ(static_cast<std::size_t>(n), codes.size()) << key;
        return n;
    }
};

}  // namespace

TEST(PortTree, BranchesByMaskAndCodesByKind) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    Tree t;
    EXPECT_TRUE(t.Roots().empty());  // nothing before a mask
    t.tree->SetGroupMask(0);         // the full mask
    EXPECT_EQ(t.Roots(), (std::vector<std::string>{"Stock Type", "Index Group", "Warrants", "Watchlist",
                                                   "Theme List", "Strategy", "Index Symbol", "Portfolio"}));
    // The "Portfolio" root has no key: selecting it posts nothing.
    pal::HTREEITEM portfolio = t.t->GetRootItem();
    while (t.t->GetNextSiblingItem(portfolio) != nullptr)
        portfolio = t.t->GetNextSiblingItem(portfolio);
    t.t->SelectItem(portfolio);

    zelGetCodeHistoryMgr()->AddCode(80000130, "A000003", 0);
    zelGetCodeHistoryMgr()->AddCode(80000130, "A000007", 0);
    t.tree->SetGroupMask(PORTTREE_STOCK | PORTTREE_ELW | PORTTREE_INDEX | PORTTREE_HISTORY);
    EXPECT_EQ(t.Roots(),
              (std::vector<std::string>{"Stock Type", "Warrants", "Index Symbol", "Stock History"}));

    zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
    zeldata::TextList c, n, v;
    struct Case {
        const char* key;
        int count;
    };
    const int kind8 = mgr->GetStockListByKind(8, c, n, v);
    c.clear();
    const int right1 = mgr->GetElwListByRightForm(1, c, n, v);
    for (const Case& k : std::vector<Case>{{"stock_all", 60},
                                           {"Common Stock", kind8},
                                           {"elw_all", 10},
                                           {"elw_right_1", right1},
                                           {"index_all", 10},
                                           {"Industry", 0},  // a registered folder without codes
                                           {"nothing", 0},
                                           {"stock_history", 2}}) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(t.Count(k.key), k.count);
    }
    EXPECT_EQ(t.tree->GetGroupKind("Industry"), PORTTREE_INDEX);
    EXPECT_EQ(t.tree->GetGroupKind("bind_result"), PORTTREE_BINDRESULT);
    EXPECT_EQ(t.tree->GetItemPathByKey("Common Stock"), std::string("Common Stock;Stock Type;"));
    EXPECT_EQ(t.tree->GetKeyByPath("All;Stock Type;"), std::string("stock_all"));
}

TEST(PortTree, WatchListsNumberingAndRefresh) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    port->SetGroupName(701, "Mine");
    port->AddItemToGroup(701, "A000001", zdtest::StockName(1).c_str());
    port->AddItemToGroup(701, "A000002", zdtest::StockName(2).c_str());
    Tree t;
    t.tree->SetGroupMask(PORTTREE_WATCH);
    ASSERT_EQ(t.Roots(), (std::vector<std::string>{"Watchlist"}));
    EXPECT_EQ(t.Children(t.t->GetRootItem()), (std::vector<std::string>{"Mine"}));  // empty lists hidden
    EXPECT_EQ(t.Count("701"), 2);
    t.tree->SetWatchNumbering(1);
    EXPECT_EQ(t.Children(t.t->GetRootItem()), (std::vector<std::string>{"01 Mine"}));
    // A refresh with the watch root first refills it and adds no second root.
    port->AddItemToGroup(703, "A000003", zdtest::StockName(3).c_str());
    t.tree->RefreshWatchLists();
    ASSERT_EQ(t.Roots().size(), 1u);
    EXPECT_EQ(t.Children(t.t->GetRootItem()).size(), 2u);
    // With the watch codes off: a root without children, and no codes.
    t.tree->SetWatchCodesOff(2);
    EXPECT_TRUE(t.Children(t.t->GetRootItem()).empty());
    EXPECT_EQ(t.Count("701"), 0);
    // The watch branch that stopped early (codes off) has ended its building all the same: a
    // selection made afterwards is told.
    t.tree->SetGroupMask(PORTTREE_WATCH | PORTTREE_STOCK);
    ASSERT_EQ(t.Roots(), (std::vector<std::string>{"Stock Type", "Watchlist"}));
    t.owner.notices.clear();
    t.t->SelectItem(t.t->GetChildItem(t.t->GetRootItem()));
    t.owner.Drain();
    EXPECT_EQ(t.owner.notices.size(), 1u);
    EXPECT_EQ(t.tree->GetSelectedKey(), std::string("stock_all"));
}

// The window told of selections in place of the parent goes before the tree: the notices go to
// the parent again, and nothing of the gone window is read (its storage is taken over at once, as
// the heap may do).
TEST(PortTree, NoticesGoToTheParentOnceTheNotifyWindowIsGone) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    Tree t;
    t.tree->SetGroupMask(PORTTREE_STOCK);
    const pal::HTREEITEM all = t.t->GetChildItem(t.t->GetRootItem());
    alignas(Owner) unsigned char storage[sizeof(Owner)];
    auto* notify = new (storage) Owner();
    t.tree->SetNotifyWindow(notify);
    t.t->SelectItem(all);
    notify->Drain();
    EXPECT_EQ(notify->notices.size(), 1u);
    notify->~Owner();
    std::memset(storage, 0xA5, sizeof storage);
    t.t->SelectItem(t.t->GetNextSiblingItem(all));
    t.owner.Drain();
    EXPECT_EQ(t.owner.notices.size(), 1u);
}

TEST(PortTree, SelectionNoticesSortingAndKeys) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    Tree t;
    t.tree->SetGroupMask(PORTTREE_STOCK | PORTTREE_INDEX);
    ASSERT_TRUE(paltest::ShowAndExpose(t.owner));

    // A leaf through the interface: (0, 0) with its key and text.
    ASSERT_EQ(t.tree->SelectGroupByKey("stock_all"), 1);
    t.owner.Drain();
    ASSERT_EQ(t.owner.notices.size(), 1u);
    EXPECT_EQ(t.owner.notices[0], std::make_pair(pal::WPARAM{0}, pal::LPARAM{0}));
    EXPECT_STREQ(t.tree->GetSelectedKey(), "stock_all");
    EXPECT_STREQ(t.tree->GetSelectedText(), "All");

    // A node with children: no key, no notice.
    t.owner.notices.clear();
    t.tree->SelectParent();
    t.owner.Drain();
    EXPECT_STREQ(t.tree->GetSelectedKey(), "");
    EXPECT_TRUE(t.owner.notices.empty());

    // The navigation keys do not move the selection.
    for (pal::UINT vk : {pal::VK_DOWN, pal::VK_UP, pal::VK_NEXT, pal::VK_END, pal::VK_HOME}) {
        t.t->SendMessage(pal::WM_KEYDOWN, vk, 0);
        EXPECT_EQ(t.t->GetSelectedItem(), t.t->GetRootItem()) << vk;
    }

    // A mouse selection of a leaf, a double click on it (0, 1), a second double click: nothing.
    pal::HTREEITEM common = t.tree->FindItemByKey("Common Stock", nullptr);
    pal::RECT rc;
    t.t->GetItemRect(common, &rc, pal::TRUE);
    paltest::Click(*t.t, pal::POINT{rc.left + 3, rc.top + 3});
    paltest::DoubleClick(*t.t, pal::POINT{rc.left + 3, rc.top + 3});
    paltest::DoubleClick(*t.t, pal::POINT{rc.left + 3, rc.top + 3});
    t.owner.Drain();
    int selections = 0, doubles = 0;
    for (const auto& [w, l] : t.owner.notices) {
        selections += w == 0 && l == 0 ? 1 : 0;
        doubles += w == 0 && l == 1 ? 1 : 0;
    }
    EXPECT_GE(selections, 1);
    EXPECT_EQ(doubles, 1);
    EXPECT_STREQ(t.tree->GetSelectedKey(), "");  // the second double click cleared it

    // Sorting: ascending, descending, ascending again; every level in text order.
    EXPECT_EQ(t.tree->ToggleSortOrder(), 1);
    EXPECT_EQ(t.Roots(), (std::vector<std::string>{"Index Symbol", "Stock Type"}));
    EXPECT_EQ(t.Children(t.t->GetNextSiblingItem(t.t->GetRootItem())).front(), "All");
    EXPECT_EQ(t.tree->ToggleSortOrder(), 2);
    EXPECT_EQ(t.Roots(), (std::vector<std::string>{"Stock Type", "Index Symbol"}));
    EXPECT_EQ(t.Children(t.t->GetRootItem()).front(), "Unit Trust");
    EXPECT_EQ(t.tree->ToggleSortOrder(), 1);
}

// A mouse click on a leaf: the owner reads the leaf's key and text when the notice arrives (the
// click's own clearing comes before the selection).
TEST(PortTree, AMouseClickOnALeafLeavesItsKeyForTheNotice) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    Tree t;
    t.tree->SetGroupMask(PORTTREE_STOCK);
    ASSERT_TRUE(paltest::ShowAndExpose(t.owner));
    t.t->Expand(t.t->GetRootItem(), pal::TVE_EXPAND);  // the leaves in view, nothing selected yet
    struct Case {
        const char* key;
        const char* text;
    };
    for (const Case& c :
         {Case{"Common Stock", "Common Stock"}, Case{"stock_all", "All"}, Case{"ETFs", "ETFs"}}) {
        SCOPED_TRACE(c.key);
        t.owner.notices.clear();
        t.owner.read.clear();
        pal::HTREEITEM item = t.tree->FindItemByKey(c.key, nullptr);
        ASSERT_NE(item, nullptr);
        pal::RECT rc{};
        ASSERT_TRUE(t.t->GetItemRect(item, &rc, pal::TRUE));
        paltest::Click(*t.t, pal::POINT{rc.left + 3, rc.top + 3});
        t.owner.Drain();
        ASSERT_EQ(t.owner.notices, (std::vector<std::pair<pal::WPARAM, pal::LPARAM>>{{0, 0}}));
        EXPECT_EQ(t.owner.read, (std::vector<std::pair<std::string, std::string>>{{c.key, c.text}}));
    }
}

// A watch refresh removes the last selected list: a later double click (with no selection made
// since) names no list at all, not another one that took the removed item's place.
TEST(PortTree, ADoubleClickAfterAWatchRefreshNamesNoRemovedItem) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    port->SetGroupName(701, "Mine");
    port->AddItemToGroup(701, "A000001", zdtest::StockName(1).c_str());
    Tree t;
    t.tree->SetGroupMask(PORTTREE_WATCH);
    ASSERT_TRUE(paltest::ShowAndExpose(t.owner));
    ASSERT_EQ(t.tree->SelectGroupByKey("701"), 1);  // the last selected item: "Mine"
    t.owner.Drain();
    // "Mine" empties and another list fills: the refresh removes "Mine" and adds "Other".
    port->DeleteAllItems(701);
    port->SetGroupName(703, "Other");
    port->AddItemToGroup(703, "A000003", zdtest::StockName(3).c_str());
    t.tree->RefreshWatchLists();
    ASSERT_EQ(t.tree->FindItemByKey("701", nullptr), nullptr);
    ASSERT_NE(t.tree->FindItemByKey("703", nullptr), nullptr);
    t.owner.notices.clear();
    paltest::DoubleClick(*t.t, pal::POINT{150, 450});  // below the items
    t.owner.Drain();
    EXPECT_TRUE(t.owner.notices.empty());
}
