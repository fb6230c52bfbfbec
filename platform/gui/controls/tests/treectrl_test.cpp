// The tree view: structure and navigation, expansion with its notice, clicks on labels,
// buttons and check boxes, custom-draw stages, and the scroll state in rows.

#include <gtest/gtest.h>

#include <vector>

#include "pal/controls/treectrl.h"
#include "paltest/guitest.h"

namespace {

using pal::HTREEITEM;
using pal::UINT;

// Stands in for the owner of the tree and records what it is told. Custom-draw notices go to
// stages and return at once, so codes holds the other notices in order of arrival and no painting.
// The two answer fields let a test choose what the tree hears back.
class TreeParent : public paltest::HostWindow {
public:
    TreeParent() : HostWindow(300, 200) {}
    std::vector<UINT> codes;
    // Copies, not pointers: the structure behind lParam belongs to the sender and need not outlive
    // the notice. Filled just for selection changes and finished expansions.
    std::vector<pal::NMTREEVIEW> changes;
    std::vector<pal::DWORD> stages;
    pal::LRESULT prepaint_answer = pal::CDRF_NOTIFYITEMDRAW;
    pal::LRESULT click_answer = 0;  // to NM_CLICK and NM_DBLCLK
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_NOTIFY) {
            auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
            if (nm->code == pal::NM_CUSTOMDRAW) {
                auto* cd = reinterpret_cast<const pal::NMTVCUSTOMDRAW*>(lParam);
                stages.push_back(cd->nmcd.dwDrawStage);
                // This answer decides whether the per-item stages come at all. The default asks
                // for them; CDRF_DODEFAULT leaves one CDDS_PREPAINT per paint.
                if (cd->nmcd.dwDrawStage == pal::CDDS_PREPAINT) return prepaint_answer;
                // Asked for at each item's prepaint, this is what makes the matching
                // CDDS_ITEMPOSTPAINT arrive.
                return pal::CDRF_NOTIFYPOSTPAINT;
            }
            codes.push_back(nm->code);
            if (nm->code == pal::TVN_SELCHANGEDA || nm->code == pal::TVN_ITEMEXPANDEDA)
                changes.push_back(*reinterpret_cast<const pal::NMTREEVIEW*>(lParam));
            // Recorded first, so a refused click still appears in codes. The answer goes straight
            // back to the tree without passing through HostWindow.
            if (nm->code == pal::NM_CLICK || nm->code == pal::NM_DBLCLK) return click_answer;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class TreeCtrl : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is made, so each test gets it ahead
    // of its parent and tree.
    void SetUp() override { paltest::GuiApp(); }
};

// Builds a, b, c at the root and a0, a1 below a, with the insertion order deliberately unlike the
// final order, then walks the links both ways.
TEST_F(TreeCtrl, StructureNavigationAndDeletion) {
    TreeParent parent;
    pal::CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(pal::WS_VISIBLE | pal::TVS_HASBUTTONS | pal::TVS_LINESATROOT,
                            pal::RECT{0, 0, 200, 150}, &parent, 5));
    HTREEITEM a = tree.InsertItem("a");
    HTREEITEM c = tree.InsertItem("c");
    // Inserted after a, so it lands ahead of c, which was already there: a, b, c.
    HTREEITEM b = tree.InsertItem("b", pal::TVI_ROOT, a);
    HTREEITEM a1 = tree.InsertItem("a1", a);
    HTREEITEM a0 = tree.InsertItem("a0", a, pal::TVI_FIRST);
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetNextSiblingItem(b), c);
    EXPECT_EQ(tree.GetPrevSiblingItem(c), b);
    EXPECT_EQ(tree.GetChildItem(a), a0);
    EXPECT_EQ(tree.GetNextSiblingItem(a0), a1);
    EXPECT_EQ(tree.GetParentItem(a1), a);
    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_EQ(tree.GetItemText(a1), "a1");
    EXPECT_TRUE(tree.SetItemData(a1, 77));
    EXPECT_EQ(tree.GetItemData(a1), 77u);
    EXPECT_EQ(tree.InsertItem("x", reinterpret_cast<HTREEITEM>(0x10)), nullptr);  // no such parent
    // Deleting a branch forgets its handles.
    EXPECT_TRUE(tree.SelectItem(a1));
    // Takes a0 and a1 along, so 5 items become 2. The selection stood on a1 and is cleared with
    // it.
    EXPECT_TRUE(tree.DeleteItem(a));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(tree.GetCount(), 2u);
    // a1 is now a stale handle. The call has to report failure instead of reaching into the
    // deleted item.
    EXPECT_FALSE(tree.SetItemText(a1, "gone"));
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

// Drives one tree of a root and six children through button, label and check box. The steps build
// on each other: the children can be clicked only after the button has opened the root.
TEST_F(TreeCtrl, ClicksExpandSelectAndCheck) {
    TreeParent parent;
    pal::CTreeCtrl tree;
    ASSERT_TRUE(
        tree.Create(pal::WS_VISIBLE | pal::TVS_HASBUTTONS | pal::TVS_LINESATROOT | pal::TVS_CHECKBOXES,
                    pal::RECT{0, 0, 200, 60}, &parent, 5));
    pal::CImageList states;
    states.Create(16, 16, pal::ILC_COLOR32 | pal::ILC_MASK, 4, 4);
    // Four images, because state numbers index this list directly: 0 means no state image, 1 is
    // the unchecked box and 2 the checked one.
    for (int i = 0; i < 4; ++i)
        states.Add(QImage(16, 16, QImage::Format_ARGB32), 0);
    tree.SetImageList(&states, pal::TVSIL_STATE);
    HTREEITEM root = tree.InsertItem("root");
    std::vector<HTREEITEM> kids;
    for (int i = 0; i < 6; ++i)
        kids.push_back(tree.InsertItem("kid", root));
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    // With TVS_CHECKBOXES a new item starts at state image 1, without the test setting it.
    EXPECT_EQ(tree.GetItemState(root, pal::TVIS_STATEIMAGEMASK), pal::INDEXTOSTATEIMAGEMASK(1));
    // The button opens the branch.
    pal::RECT label;
    ASSERT_TRUE(tree.GetItemRect(root, &label, pal::TRUE));
    const int h = label.bottom - label.top;
    // The button column is 19 pixels wide, so x = 9 is its middle. The root is the first row and
    // starts at the top, so half a row height is its vertical middle.
    paltest::Click(tree, pal::POINT{19 / 2, h / 2});
    EXPECT_TRUE(tree.GetItemState(root, pal::TVIS_EXPANDED));
    ASSERT_FALSE(parent.changes.empty());
    EXPECT_EQ(parent.changes.back().hdr.code, pal::TVN_ITEMEXPANDEDA);
    // Rows scroll: 7 rows, fewer fit.
    pal::SCROLLINFO v;
    ASSERT_TRUE(tree.GetScrollInfo(pal::SB_VERT, &v, pal::SIF_ALL));
    // nMax is the last row's index, not the count: root plus six children are rows 0 to 6. The
    // window is 60 pixels high, which keeps the page below 7.
    EXPECT_EQ(v.nMax, 6);
    EXPECT_LT(static_cast<int>(v.nPage), 7);
    // A label click: NM_CLICK with the point, then the selection by mouse.
    ASSERT_TRUE(tree.GetItemRect(kids[0], &label, pal::TRUE));
    // Drops the notices of the button click, so the exact comparison below sees those of the label
    // click alone.
    parent.codes.clear();
    paltest::Click(tree, pal::POINT{label.left + 3, label.top + 2});
    EXPECT_EQ(tree.GetSelectedItem(), kids[0]);
    EXPECT_EQ(parent.codes, (std::vector<UINT>{pal::NM_CLICK, pal::TVN_SELCHANGEDA}));
    EXPECT_EQ(parent.changes.back().action, pal::TVC_BYMOUSE);
    EXPECT_EQ(tree.GetClickPoint().x, label.left + 3);
    // The check box flips the state image.
    UINT flags = 0;
    // The state image takes the 16 pixels left of the label, so label.left - 16 + 2 is two pixels
    // inside it.
    EXPECT_EQ(tree.HitTest(pal::POINT{label.left - 16 + 2, label.top + 2}, &flags), kids[0]);
    EXPECT_EQ(flags, pal::TVHT_ONITEMSTATEICON);
    paltest::Click(tree, pal::POINT{label.left - 16 + 2, label.top + 2});
    EXPECT_EQ(tree.GetItemState(kids[0], pal::TVIS_STATEIMAGEMASK), pal::INDEXTOSTATEIMAGEMASK(2));
    // Scrolling to the end and collapsing brings the position back.
    tree.SendMessage(pal::WM_VSCROLL, pal::MAKEWPARAM(pal::SB_BOTTOM, 0), 0);
    // Makes sure the tree really was scrolled; otherwise the zero after collapsing would prove
    // nothing.
    EXPECT_GT(tree.GetScrollPos(pal::SB_VERT), 0);
    EXPECT_TRUE(tree.Expand(root, pal::TVE_COLLAPSE));
    // Only the root row is left, which fits, so the old offset would point past the end of the
    // content.
    EXPECT_EQ(tree.GetScrollPos(pal::SB_VERT), 0);
    EXPECT_EQ(tree.GetSelectedItem(), root);  // the selection leaves the closed branch
}

// The parent hears of a click before the tree acts on it (so that what it does on NM_CLICK comes
// before the selection's notices), and a non-zero answer keeps the tree from acting.
TEST_F(TreeCtrl, TheParentHearsAClickFirstAndItsAnswerCanStopTheTree) {
    enum class Where { Label, Button };
    struct Case {
        const char* name;
        Where where;
        bool twice;  // a double click
        // What the parent returns to NM_CLICK and NM_DBLCLK: 0 lets the tree act, 1 keeps it from
        // acting.
        pal::LRESULT answer;
        std::vector<UINT> codes;
        // The state expected afterwards. selected is not checked for double clicks, because the
        // branch is already selected before they start.
        bool selected, expanded;
    };
    // Each gesture appears once with answer 0 and once with 1. In the refused double click both
    // NM_CLICK and NM_DBLCLK still arrive: refusing the first press does not silence the second.
    const std::vector<Case> cases = {
        {"label click", Where::Label, false, 0, {pal::NM_CLICK, pal::TVN_SELCHANGEDA}, true, false},
        {"label click answered", Where::Label, false, 1, {pal::NM_CLICK}, false, false},
        {"button click", Where::Button, false, 0, {pal::NM_CLICK, pal::TVN_ITEMEXPANDEDA}, false, true},
        {"button click answered", Where::Button, false, 1, {pal::NM_CLICK}, false, false},
        // A double click is a press (NM_CLICK) and a double press (NM_DBLCLK).
        {"label double click",
         Where::Label,
         true,
         0,
         {pal::NM_CLICK, pal::NM_DBLCLK, pal::TVN_ITEMEXPANDEDA},
         false,
         true},
        {"label double click answered", Where::Label, true, 1, {pal::NM_CLICK, pal::NM_DBLCLK}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parent and tree for each case, so no selection, expansion or recorded code carries
        // over.
        TreeParent parent;
        pal::CTreeCtrl tree;
        ASSERT_TRUE(tree.Create(pal::WS_VISIBLE | pal::TVS_HASBUTTONS | pal::TVS_LINESATROOT,
                                pal::RECT{0, 0, 200, 100}, &parent, 5));
        HTREEITEM other = tree.InsertItem("other");
        HTREEITEM branch = tree.InsertItem("branch");
        tree.InsertItem("leaf", branch);
        // Puts the selection on another item, so that a click on the branch has a change to report
        // and a refused click can be seen to leave it alone.
        ASSERT_TRUE(tree.SelectItem(other));
        ASSERT_TRUE(paltest::ShowAndExpose(parent));
        pal::RECT label;
        ASSERT_TRUE(tree.GetItemRect(branch, &label, pal::TRUE));
        const pal::POINT at = c.where == Where::Label ? pal::POINT{label.left + 3, label.top + 2}
                                                      : pal::POINT{19 / 2, (label.top + label.bottom) / 2};
        // Selecting the branch beforehand is why the double-click cases expect no TVN_SELCHANGEDA.
        if (c.twice) {
            paltest::Click(tree, at);  // the first press of a double click selects
            ASSERT_EQ(tree.GetSelectedItem(), branch);
        }
        // Cleared and answered only now: the preparing click must be accepted, and its notices
        // must not count.
        parent.codes.clear();
        parent.click_answer = c.answer;
        if (c.twice)
            paltest::DoubleClick(tree, at);
        else
            paltest::Click(tree, at);
        // Keeps just the four codes the table speaks of, so other notices from the tree cannot
        // disturb the comparison of order.
        std::vector<UINT> heard;
        for (UINT code : parent.codes)
            if (code == pal::NM_CLICK || code == pal::NM_DBLCLK || code == pal::TVN_SELCHANGEDA ||
                code == pal::TVN_ITEMEXPANDEDA)
                heard.push_back(code);
        EXPECT_EQ(heard, c.codes);
        if (!c.twice) {
            EXPECT_EQ(tree.GetSelectedItem(), c.selected ? branch : other);
        }
        EXPECT_EQ(tree.GetItemState(branch, pal::TVIS_EXPANDED) != 0, c.expanded);
    }
}

// Compares the exact sequence of stages for one paint, first with item stages asked for and then
// without.
TEST_F(TreeCtrl, CustomDrawStages) {
    TreeParent parent;
    pal::CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(pal::WS_VISIBLE, pal::RECT{0, 0, 200, 150}, &parent, 5));
    tree.InsertItem("one");
    tree.InsertItem("two");
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    // Showing the window has painted already. Those stages are dropped, then Invalidate and
    // UpdateWindow force one paint before the comparison.
    parent.stages.clear();
    tree.Invalidate();
    tree.UpdateWindow();
    // One prepaint for the control, then a prepaint and postpaint pair for each of the two items:
    // 1 + 2 * 2 = 5 stages.
    EXPECT_EQ(parent.stages,
              (std::vector<pal::DWORD>{pal::CDDS_PREPAINT, pal::CDDS_ITEMPREPAINT, pal::CDDS_ITEMPOSTPAINT,
                                       pal::CDDS_ITEMPREPAINT, pal::CDDS_ITEMPOSTPAINT}));
    parent.prepaint_answer = pal::CDRF_DODEFAULT;
    parent.stages.clear();
    tree.Invalidate();
    tree.UpdateWindow();
    EXPECT_EQ(parent.stages, (std::vector<pal::DWORD>{pal::CDDS_PREPAINT}));
}

TEST_F(TreeCtrl, SortChildrenByCallbackAndColours) {
    TreeParent parent;
    pal::CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(pal::WS_VISIBLE, pal::RECT{0, 0, 200, 150}, &parent, 5));
    HTREEITEM b = tree.InsertItem("b");
    HTREEITEM a = tree.InsertItem("a");
    HTREEITEM b2 = tree.InsertItem("2", b);
    HTREEITEM b1 = tree.InsertItem("1", b);
    // The sort callback receives the items' data, not their handles, so each item carries its own
    // handle as data.
    for (HTREEITEM item : {a, b, b1, b2})
        tree.SetItemData(item, reinterpret_cast<pal::DWORD_PTR>(item));
    // Captures nothing, so that the + below can turn it into a plain function pointer. The tree
    // reaches it through the third argument instead.
    auto byText = [](pal::LPARAM x, pal::LPARAM y, pal::LPARAM order) {
        auto* t = reinterpret_cast<pal::CTreeCtrl*>(order);
        const std::string tx = t->GetItemText(reinterpret_cast<HTREEITEM>(x));
        const std::string ty = t->GetItemText(reinterpret_cast<HTREEITEM>(y));
        return tx.compare(ty);
    };
    pal::TVSORTCB root{pal::TVI_ROOT, +byText, reinterpret_cast<pal::LPARAM>(&tree)};
    EXPECT_TRUE(tree.SortChildrenCB(&root));
    // Inserted as b, a; sorted by text a comes first.
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetChildItem(b), b2);  // only the one level
    pal::TVSORTCB children{b, +byText, reinterpret_cast<pal::LPARAM>(&tree)};
    EXPECT_TRUE(tree.SortChildrenCB(&children));
    EXPECT_EQ(tree.GetChildItem(b), b1);

    EXPECT_EQ(tree.GetBkColor(), pal::TV_DEFAULTCOLOR);
    // Returns the previous colour, which is still the default marker because none had been set.
    EXPECT_EQ(tree.SetBkColor(pal::RGB(0, 0, 200)), pal::TV_DEFAULTCOLOR);
    tree.SetTextColor(pal::RGB(255, 255, 0));
    EXPECT_EQ(tree.GetTextColor(), pal::RGB(255, 255, 0));
    const QImage image = paltest::Grab(tree);
    // Two collapsed rows leave y = 140 of the 150 pixels empty, and x = 190 is well right of the
    // short labels.
    EXPECT_EQ(paltest::PixelAt(image, 190, 140), pal::RGB(0, 0, 200));  // below the rows
}

// The red pixels of one pixel column of a row, as the rows [top, bottom) of the row.
std::vector<int> RedRows(const QImage& image, int x, const pal::RECT& row) {
    // Filled from top to bottom, so front() is the highest red pixel and back() the lowest; empty
    // means no line in that column.
    std::vector<int> ys;
    for (int y = row.top; y < row.bottom; ++y)
        if (paltest::PixelAt(image, x, y) == pal::RGB(255, 0, 0)) ys.push_back(y);
    return ys;
}

// Runs the same small tree with lines at every level, with lines below the root level only, and
// with none, and reads the drawn lines back from the picture.
TEST_F(TreeCtrl, LinesJoinItemsToTheirParentsWhileSiblingsFollow) {
    for (const pal::DWORD style :
         {pal::TVS_HASLINES | pal::TVS_LINESATROOT, pal::TVS_HASLINES, pal::DWORD{0}}) {
        TreeParent parent;
        pal::CTreeCtrl tree;
        ASSERT_TRUE(tree.Create(pal::WS_VISIBLE | style, pal::RECT{0, 0, 200, 150}, &parent, 5));
        // Pure red, because RedRows compares for exactly this colour.
        tree.SetLineColor(pal::RGB(255, 0, 0));
        HTREEITEM a = tree.InsertItem("a");
        HTREEITEM a1 = tree.InsertItem("a1", a);
        HTREEITEM a2 = tree.InsertItem("a2", a);
        HTREEITEM b = tree.InsertItem("b");
        tree.Expand(a, pal::TVE_EXPAND);
        const QImage image = paltest::Grab(tree);
        pal::RECT ra, ra1, ra2, rb;
        // FALSE asks for the whole row and not just the label, so top and bottom span the full
        // height a line can cover.
        tree.GetItemRect(a, &ra, pal::FALSE);
        tree.GetItemRect(a1, &ra1, pal::FALSE);
        tree.GetItemRect(a2, &ra2, pal::FALSE);
        tree.GetItemRect(b, &rb, pal::FALSE);
        const int h = ra.bottom - ra.top;
        const bool lines = (style & pal::TVS_HASLINES) != 0;
        const bool at_root = (style & pal::TVS_LINESATROOT) != 0;
        // The button columns' middles: first level (only with lines at the root), second level.
        const int root_x = 19 / 2, child_x = at_root ? (19 + 38) / 2 : 19 / 2;
        SCOPED_TRACE(style);
        const auto full = RedRows(image, child_x, ra1);  // a1: a2 follows, the line runs through
        // Allows one missing pixel at each end. bottom is exclusive, so the row's last pixel is
        // bottom - 1 and bottom - 2 is still accepted. Without line style the whole expression has
        // to be false.
        EXPECT_EQ(!full.empty() && full.front() <= ra1.top + 1 && full.back() >= ra1.bottom - 2, lines);
        const auto last = RedRows(image, child_x, ra2);  // a2: the last child, it stops at the middle
        EXPECT_EQ(!last.empty(), lines);
        if (!last.empty()) {
            EXPECT_LE(last.back(), ra2.top + h / 2);
        }
        if (at_root) {
            // a is followed by b: the first-level line passes a's children; b is the last.
            EXPECT_FALSE(RedRows(image, root_x, ra1).empty());
            const auto end = RedRows(image, root_x, rb);
            ASSERT_FALSE(end.empty());
            // No sibling follows b, so its line turns off at the middle of the row instead of
            // running on below it.
            EXPECT_LE(end.back(), rb.top + h / 2);
            EXPECT_GE(RedRows(image, root_x, ra).front(), ra.top + h / 2 - 1);  // nothing above the first
        }
    }
}

}  // namespace
