// The tree control: smart checks up and down the branch, deletion that frees and recounts,
// search, selection without events, mouse events to the hook, drawn labels; and the check-box
// tree's groups.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../controls/controltypes.h"
#include "../controls/tree.h"
#include "pal/keys.h"
#include "zctest.h"
#include "zeldrawing/color.h"
#include "zeldrawing/resource.h"

QB_EXPORT_C zelcontrol::ITreeCtrlEx* zelCreateTreeCtrl();

namespace {

using pal::HTREEITEM;

class EventTree : public CTreeCtrlEx {
public:
    std::vector<std::pair<int, HTREEITEM>> events;
    int OnTreeEvent(pal::WORD code, HTREEITEM item) override {
        events.emplace_back(code, item);
        return 0;
    }
};

struct Fixture {
    paltest::HostWindow parent{300, 240};
    EventTree tree;
    Fixture() {
        EXPECT_TRUE(
            tree.Create(pal::WS_VISIBLE | pal::TVS_HASBUTTONS | pal::TVS_LINESATROOT | pal::TVS_SHOWSELALWAYS,
                        pal::RECT{0, 0, 260, 220}, &parent, 30));
    }
};

class Tree : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(Tree, FactoryMakesTheTree) {
    zelcore::IZelUnknown* unknown = zelCreateObject(510);
    ASSERT_NE(unknown, nullptr);
    void* main = nullptr;
    EXPECT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), 0);
    EXPECT_EQ(static_cast<zelcontrol::ITreeCtrlEx*>(main)->GetUnknown(), unknown);
    EXPECT_EQ(unknown->Release(), 0);
    zelcontrol::ITreeCtrlEx* created = zelCreateTreeCtrl();
    ASSERT_NE(created, nullptr);
    created->GetUnknown()->Release();
}

// The icons of the image list come from the drawing library's shared cache and are given back
// to it, not destroyed: after two trees added the same icon the cache holds no reference to it,
// and the next user gets a live icon.
TEST_F(Tree, AddedIconsAreGivenBackToTheSharedCache) {
    Fixture first;
    first.tree.AddIcon(69);
    Fixture second;
    second.tree.AddIcon(69);
    void* icon = GetImageResource(nullptr, zeldrawing::MakeIntResource(69), 1, 0, 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(pal::GetIconSize(static_cast<pal::HICON>(icon)).cx, 16);
    EXPECT_EQ(ReleaseResource(icon), 0);
}

TEST_F(Tree, SmartChecksFollowTheBranch) {
    Fixture f;
    HTREEITEM parent = f.tree.InsertItem("parent", pal::TVI_ROOT, pal::TVI_LAST);
    std::vector<HTREEITEM> kids;
    for (const char* t : {"a", "b", "c"})
        kids.push_back(f.tree.InsertItem(t, parent, pal::TVI_LAST));
    EXPECT_EQ(f.tree.ItemInfo(parent)->total, 3);
    EXPECT_EQ(f.tree.GetStateImage(parent), 1);
    f.tree.SetCheckItem(parent, pal::TRUE);
    EXPECT_EQ(f.tree.GetCheckedCount(), 4);
    EXPECT_TRUE(f.tree.GetCheckItem(kids[1]));
    EXPECT_EQ(f.tree.GetItemState(kids[1], pal::TVIS_STATEIMAGEMASK), pal::INDEXTOSTATEIMAGEMASK(2));
    f.tree.SetCheckItem(kids[1], pal::FALSE);
    EXPECT_EQ(f.tree.GetStateImage(parent), 3);
    EXPECT_FALSE(f.tree.GetCheckItem(parent));
    EXPECT_EQ(f.tree.GetBranchCheckedCount(parent), 2);
    EXPECT_EQ(f.tree.GetFirstChecked(), kids[0]);
    EXPECT_EQ(f.tree.GetNextChecked(kids[0]), kids[2]);
    EXPECT_EQ(f.tree.GetPrevChecked(kids[2]), kids[0]);
    // Checking the last one back checks the parent; a new child makes it partly checked.
    f.tree.SetCheckItem(kids[1], pal::TRUE);
    EXPECT_TRUE(f.tree.GetCheckItem(parent));
    HTREEITEM d = f.tree.InsertItem("d", parent, pal::TVI_LAST);
    EXPECT_EQ(f.tree.GetStateImage(parent), 3);
    EXPECT_FALSE(f.tree.GetCheckItem(parent));
    // Deleting the unchecked child leaves a fully checked branch; its record goes.
    const std::size_t records = f.tree.RecordCount();
    f.tree.DeleteItem(d);
    EXPECT_EQ(f.tree.RecordCount(), records - 1);
    EXPECT_EQ(f.tree.ItemInfo(parent)->total, 3);
    EXPECT_TRUE(f.tree.GetCheckItem(parent));
    EXPECT_EQ(f.tree.GetStateImage(parent), 2);
    // Deleting a branch frees every record in it and takes it out of its ancestors' counts.
    HTREEITEM top = f.tree.InsertItem("top", pal::TVI_ROOT, pal::TVI_LAST);
    HTREEITEM mid = f.tree.InsertItem("mid", top, pal::TVI_LAST);
    f.tree.InsertItem("leaf1", mid, pal::TVI_LAST);
    f.tree.InsertItem("leaf2", mid, pal::TVI_LAST);
    HTREEITEM other = f.tree.InsertItem("other", top, pal::TVI_LAST);
    f.tree.SetCheckItem(other, pal::TRUE);
    EXPECT_EQ(f.tree.ItemInfo(top)->total, 4);
    const std::size_t before = f.tree.RecordCount();
    f.tree.DeleteItem(mid);
    EXPECT_EQ(f.tree.RecordCount(), before - 3);
    EXPECT_EQ(f.tree.ItemInfo(top)->total, 1);
    EXPECT_TRUE(f.tree.GetCheckItem(top));
}

TEST_F(Tree, PlainChecksAndSwitchingOff) {
    Fixture f;
    f.tree.UseCheckBox(pal::TRUE, pal::FALSE);
    HTREEITEM parent = f.tree.InsertItem("parent", pal::TVI_ROOT, pal::TVI_LAST);
    HTREEITEM kid = f.tree.InsertItem("kid", parent, pal::TVI_LAST);
    f.tree.SetCheckItem(kid, pal::TRUE);
    EXPECT_FALSE(f.tree.GetCheckItem(parent));
    EXPECT_EQ(f.tree.GetBranchCheckedCount(parent), 1);
    f.tree.UseCheckBox(pal::FALSE, pal::FALSE);
    EXPECT_FALSE(f.tree.GetCheckItem(kid));
    EXPECT_EQ(f.tree.GetCheckedCount(), 0);
    EXPECT_EQ(f.tree.GetImageList(pal::TVSIL_STATE), nullptr);
}

TEST_F(Tree, SearchAndNavigation) {
    Fixture f;
    HTREEITEM a = f.tree.InsertItem("Alpha", pal::TVI_ROOT, pal::TVI_LAST);
    HTREEITEM a1 = f.tree.InsertItem("x ab1", a, pal::TVI_LAST);
    HTREEITEM a2 = f.tree.InsertItem("xab", a, pal::TVI_LAST);
    HTREEITEM b = f.tree.InsertItem("beta ab", pal::TVI_ROOT, pal::TVI_LAST);
    EXPECT_EQ(f.tree.GetNextItem(a), a1);
    EXPECT_EQ(f.tree.GetNextItem(a2), b);
    EXPECT_EQ(f.tree.GetNextItem(b), nullptr);
    EXPECT_EQ(f.tree.GetPrevItem(b), a2);
    EXPECT_EQ(f.tree.GetPrevItem(a1), a);
    EXPECT_EQ(f.tree.GetLastItem(nullptr), b);
    EXPECT_EQ(f.tree.GetLastItem(a), a2);
    // Whole words: a digit does not bound a word, a letter does.
    EXPECT_EQ(f.tree.FindItem("ab", pal::FALSE, pal::TRUE, pal::TRUE, pal::FALSE, a), a1);
    EXPECT_EQ(f.tree.FindItem("ab", pal::FALSE, pal::TRUE, pal::TRUE, pal::FALSE, a1), b);
    EXPECT_EQ(f.tree.FindItem("ab", pal::FALSE, pal::TRUE, pal::FALSE, pal::FALSE, a1), a2);
    EXPECT_EQ(f.tree.FindItem("ALPHA", pal::TRUE, pal::TRUE, pal::FALSE, pal::TRUE, b), nullptr);
    EXPECT_EQ(f.tree.FindItem("ALPHA", pal::FALSE, pal::TRUE, pal::FALSE, pal::TRUE, b), a);
    EXPECT_EQ(f.tree.FindItem("ALPHA", pal::FALSE, pal::TRUE, pal::FALSE, pal::FALSE, a1),
              nullptr);  // no wrap
    EXPECT_EQ(f.tree.FindItem("xab", pal::FALSE, pal::FALSE, pal::FALSE, pal::FALSE, b), a2);
    EXPECT_EQ(f.tree.FindItem("", pal::FALSE, pal::TRUE, pal::FALSE, pal::TRUE, nullptr), nullptr);
}

// A whole-word search that meets an occurrence bounded by a letter goes on after that
// occurrence: text inside it is not searched again.
TEST_F(Tree, WholeWordSearchGoesOnAfterAnOccurrence) {
    struct Case {
        const char* item;
        const char* needle;
        bool found;
    };
    for (const Case& c : std::vector<Case>{
             {"ba-a-a", "a-a", false},  // 1 is bounded by b; the next search starts at 4
             {"ba-a a-a", "a-a", true},
             {"xaa aa", "aa", true},
             {"xaaa", "aa", false},  // "aa" at 2 lies inside the first occurrence's tail
             {"aaa", "aa", false},   // at 0 bounded by a on the right; nothing after it
             {"_ab ab", "ab", true},
             {"ab_ab", "ab", false},
             {"q1ab1", "ab", true},
         }) {
        SCOPED_TRACE(std::string(c.item) + " / " + c.needle);
        Fixture f;
        HTREEITEM first = f.tree.InsertItem("first", pal::TVI_ROOT, pal::TVI_LAST);
        HTREEITEM item = f.tree.InsertItem(c.item, pal::TVI_ROOT, pal::TVI_LAST);
        EXPECT_EQ(f.tree.FindItem(c.needle, pal::FALSE, pal::TRUE, pal::TRUE, pal::FALSE, first),
                  c.found ? item : nullptr);
        // Searching up finds the same.
        HTREEITEM last = f.tree.InsertItem("last", pal::TVI_ROOT, pal::TVI_LAST);
        EXPECT_EQ(f.tree.FindItem(c.needle, pal::FALSE, pal::FALSE, pal::TRUE, pal::FALSE, last),
                  c.found ? item : nullptr);
    }
}

TEST_F(Tree, SelectionAndMouseEvents) {
    Fixture f;
    f.tree.ExpandAll();  // empty: nothing
    HTREEITEM root = f.tree.InsertItem("root", pal::TVI_ROOT, pal::TVI_LAST);
    HTREEITEM kid = f.tree.InsertItem("kid", root, pal::TVI_LAST);
    // An item put in without a record: selecting it leaves the selection.
    HTREEITEM bare = f.tree.pal::CTreeCtrl::InsertItem("bare");
    f.tree.ExpandAll();
    EXPECT_TRUE(f.tree.GetItemState(root, pal::TVIS_EXPANDED));
    EXPECT_EQ(f.tree.GetSelectedItem(), root);
    f.tree.events.clear();
    EXPECT_TRUE(f.tree.SelectItem(kid));
    EXPECT_EQ(f.tree.GetSelectedItem(), kid);
    EXPECT_TRUE(f.tree.events.empty());  // no 117 for a selection made by the program
    f.tree.SelectItem(bare);
    EXPECT_EQ(f.tree.GetSelectedItem(), kid);
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    // Label click: 117. Check box: 119 and the check flips. Double click: 118. Right: 129.
    pal::RECT label;
    f.tree.GetItemRect(root, &label, pal::TRUE);
    paltest::Click(f.tree, pal::POINT{label.left + 3, label.top + 3});
    ASSERT_FALSE(f.tree.events.empty());
    EXPECT_EQ(f.tree.events.back(), std::make_pair(117, root));
    f.tree.events.clear();
    paltest::Click(f.tree, pal::POINT{label.left - 8, label.top + 3});
    EXPECT_EQ(f.tree.events.back(), std::make_pair(119, root));
    EXPECT_TRUE(f.tree.GetCheckItem(root));
    EXPECT_TRUE(f.tree.GetCheckItem(kid));
    EXPECT_EQ(f.tree.GetItemState(root, pal::TVIS_STATEIMAGEMASK), pal::INDEXTOSTATEIMAGEMASK(10));
    f.tree.events.clear();
    f.tree.GetItemRect(kid, &label, pal::TRUE);
    paltest::DoubleClick(f.tree, pal::POINT{label.left + 3, label.top + 3});
    bool double_seen = false;
    for (const auto& e : f.tree.events)
        double_seen |= e == std::make_pair(118, kid);
    EXPECT_TRUE(double_seen);
    f.tree.events.clear();
    paltest::Click(f.tree, pal::POINT{label.left + 3, label.top + 3}, Qt::RightButton);
    EXPECT_EQ(f.tree.events.back(), std::make_pair(129, kid));
}

// A click on a label is one 117 however the tree orders its notices, and it leaves the next
// selection made with the keys reported too.
TEST_F(Tree, ALabelClickIsOneEventAndAKeySelectsAfterIt) {
    Fixture f;
    HTREEITEM a = f.tree.InsertItem("a", pal::TVI_ROOT, pal::TVI_LAST);
    HTREEITEM b = f.tree.InsertItem("b", pal::TVI_ROOT, pal::TVI_LAST);
    HTREEITEM c = f.tree.InsertItem("c", pal::TVI_ROOT, pal::TVI_LAST);
    ASSERT_TRUE(f.tree.SelectItem(a));
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    pal::RECT label;
    ASSERT_TRUE(f.tree.GetItemRect(b, &label, pal::TRUE));
    f.tree.events.clear();
    paltest::Click(f.tree, pal::POINT{label.left + 3, label.top + 3});
    EXPECT_EQ(f.tree.GetSelectedItem(), b);
    EXPECT_EQ(f.tree.events, (std::vector<std::pair<int, HTREEITEM>>{{117, b}}));
    f.tree.events.clear();
    f.tree.SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 0);
    EXPECT_EQ(f.tree.GetSelectedItem(), c);
    EXPECT_EQ(f.tree.events, (std::vector<std::pair<int, HTREEITEM>>{{117, c}}));
}

TEST_F(Tree, DrawsLabelsInTheirColours) {
    Fixture f;
    HTREEITEM a = f.tree.InsertItem("Red", pal::TVI_ROOT, pal::TVI_LAST);
    HTREEITEM b = f.tree.InsertItem("Bold", pal::TVI_ROOT, pal::TVI_LAST);
    f.tree.SetItemTextColor(a, RgbMakePimColor(pal::RGB(255, 0, 0)));
    f.tree.SetItemBold(b, pal::TRUE);
    f.tree.SetItemHighlight(pal::FALSE);
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    const QImage grab = paltest::Grab(f.tree);
    zctest::SaveArtefact(grab, "tree_labels");
    pal::RECT label;
    f.tree.GetItemRect(a, &label, pal::TRUE);
    bool red = false;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            red |= paltest::PixelAt(grab, x, y) == pal::RGB(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(Tree, CheckBoxTreeGroups) {
    paltest::HostWindow parent(300, 240);
    CTreeCtrlChk tree;
    ASSERT_TRUE(tree.Create(pal::WS_VISIBLE, pal::RECT{0, 0, 260, 220}, &parent, 31));
    ASSERT_NE(tree.GetImageList(pal::TVSIL_NORMAL), nullptr);
    EXPECT_EQ(tree.GetImageList(pal::TVSIL_NORMAL)->GetImageCount(), 3);
    HTREEITEM none = tree.InsertCheckItem("None", pal::FALSE, 0);
    HTREEITEM g5a = tree.InsertCheckItem("5a", pal::FALSE, 5);
    HTREEITEM g5b = tree.InsertCheckItem("5b", pal::FALSE, 5);
    HTREEITEM g7 = tree.InsertCheckItem("7", pal::TRUE, 7);
    tree.ApplyExclusiveState();  // 7 is checked: the others are greyed
    pal::BOOL checked = 9;
    EXPECT_TRUE(tree.IsChecked(g5a, &checked));
    EXPECT_EQ(checked, 0);
    int image = 0, selected = 0;
    tree.GetItemImage(g5a, image, selected);
    EXPECT_EQ(image, 2);
    tree.EnableAllRoots(pal::TRUE);
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    auto box = [&](HTREEITEM item) {
        pal::RECT rc;
        tree.GetItemRect(item, &rc, pal::TRUE);
        return pal::POINT{rc.left - 8, rc.top + 3};
    };
    auto image_of = [&](HTREEITEM item) {
        int i = 0, s = 0;
        tree.GetItemImage(item, i, s);
        return i;
    };
    // Data 0 greys every other root; unchecking turns them all back to empty boxes.
    paltest::Click(tree, box(none));
    EXPECT_EQ(image_of(none), 1);
    EXPECT_EQ(image_of(g5a), 2);
    EXPECT_EQ(image_of(g7), 2);
    paltest::Click(tree, box(g5a));  // a grey item swallows the press
    EXPECT_EQ(image_of(g5a), 2);
    paltest::Click(tree, box(none));
    for (HTREEITEM i : {none, g5a, g5b, g7})
        EXPECT_EQ(image_of(i), 0);
    // Group 5: the other groups grey until the last of the group is unchecked.
    paltest::Click(tree, box(g5a));
    paltest::Click(tree, box(g5b));
    EXPECT_EQ(image_of(g7), 2);
    EXPECT_EQ(image_of(none), 2);
    EXPECT_TRUE(tree.IsGroupChecked(5));
    paltest::Click(tree, box(g5a));
    EXPECT_EQ(image_of(g7), 2);
    paltest::Click(tree, box(g5b));
    EXPECT_EQ(image_of(g7), 0);
    EXPECT_FALSE(tree.IsGroupChecked(5));
    // A press on the label selects without changing the check.
    pal::RECT rc;
    tree.GetItemRect(g7, &rc, pal::TRUE);
    paltest::Click(tree, pal::POINT{rc.left + 3, rc.top + 3});
    EXPECT_EQ(tree.GetSelectedItem(), g7);
    EXPECT_EQ(image_of(g7), 0);
    zctest::SaveArtefact(paltest::Grab(tree), "tree_check_boxes");
}

}  // namespace

namespace {

// Selecting the item that is already selected changes nothing, so nothing may stay set that
// swallows the event of the next selection change (the user's arrow key).
TEST_F(Tree, SelectingTheSelectedItemAgainKeepsTheNextKeyboardEvent) {
    Fixture f;
    HTREEITEM a = f.tree.InsertItem("a", pal::TVI_ROOT, pal::TVI_LAST);
    HTREEITEM b = f.tree.InsertItem("b", pal::TVI_ROOT, pal::TVI_LAST);
    ASSERT_TRUE(f.tree.SelectItem(a));
    ASSERT_EQ(f.tree.GetSelectedItem(), a);
    EXPECT_TRUE(f.tree.SelectItem(a));  // the current selection again
    f.tree.events.clear();
    f.tree.SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 0);
    ASSERT_EQ(f.tree.GetSelectedItem(), b);
    ASSERT_FALSE(f.tree.events.empty()) << "no event for the selection the key made";
    EXPECT_EQ(f.tree.events.back(), std::make_pair(117, b));
}

// Search in code-page 949 texts: a two-byte character is one character; its trail byte is no
// letter to fold and no place for an occurrence to start or end.
TEST_F(Tree, SearchKeepsTwoByteCharactersWhole) {
    struct Case {
        const char* item;
        const char* needle;
        pal::BOOL match_case;
        pal::BOOL whole_word;
        bool found;
    };
    for (const Case& c : std::vector<Case>{
             {"\x81\x61", "\x81\x41", pal::FALSE, pal::FALSE, false},  // two different syllables
             {"\x81\x41", "A", pal::TRUE, pal::FALSE, false},          // 'A' is only a trail byte
             {"\x81\x41", "a", pal::FALSE, pal::FALSE, false},
             {"x \x81\x41", "\x81\x41", pal::FALSE, pal::FALSE, true},  // the syllable itself
             {"\xB0\xA1"
              "ab",
              "ab", pal::FALSE, pal::TRUE, true},  // a syllable is no letter
         }) {
        SCOPED_TRACE(std::string("needle ") + c.needle);
        Fixture f;
        HTREEITEM first = f.tree.InsertItem("first", pal::TVI_ROOT, pal::TVI_LAST);
        HTREEITEM item = f.tree.InsertItem(c.item, pal::TVI_ROOT, pal::TVI_LAST);
        EXPECT_EQ(f.tree.FindItem(c.needle, c.match_case, pal::TRUE, c.whole_word, pal::FALSE, first),
                  c.found ? item : nullptr);
    }
}

}  // namespace
