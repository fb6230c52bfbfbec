// The script-bound tree: items reach scripts as ids of the tree, never as addresses, and the
// ids of deleted items name nothing; clicks, double clicks and check boxes run the events with
// the item; an item's tooltip text is what the shared tooltip shows over it while Tooltips is on.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "../controls/tooltip.h"
#include "../scriptctl/script_tree.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

TEST(ScriptCtlTree, ItemIdsAreStableAndForgottenWithTheirBranch) {
    paltest::GuiApp();
    Container host;
    buCTreeCtrl tree;
    ASSERT_GT(static_cast<IVDPUIC&>(tree).Create(host.m_hWnd, 0, 0, 200, 160, 0), 0);
    EXPECT_EQ(tree.GetStyle(), 0x56810087u);
    std::string text;
    EXPECT_EQ(tree.GetPropertyText("Tooltips", &text), 1);
    EXPECT_EQ(text, "true");
    EXPECT_EQ(tree.PutPropertyText("Tooltips", "false"), 1);
    EXPECT_EQ(tree.get_Tooltips(), 0);
    EXPECT_EQ(tree.PutPropertyText("NoSuchProperty", "1"), 0);

    pal::HTREEITEM root = tree.InsertItem("root", pal::TVI_ROOT, pal::TVI_LAST);
    pal::HTREEITEM kid = tree.InsertItem("kid", root, pal::TVI_LAST);
    pal::HTREEITEM other = tree.InsertItem("other", pal::TVI_ROOT, pal::TVI_LAST);
    const std::uint32_t root_id = tree.IdOf(root);
    const std::uint32_t kid_id = tree.IdOf(kid);
    const std::uint32_t other_id = tree.IdOf(other);
    EXPECT_NE(root_id, 0u);
    EXPECT_NE(kid_id, root_id);
    EXPECT_EQ(tree.IdOf(root), root_id);  // the same item, the same id
    EXPECT_EQ(tree.IdOf(nullptr), 0u);
    EXPECT_EQ(tree.ItemOf(kid_id), kid);
    EXPECT_EQ(tree.ItemOf(0), nullptr);
    EXPECT_EQ(tree.ItemOf(9999), nullptr);

    static_cast<ITreeCtrlEx&>(tree).DeleteItem(root);
    EXPECT_EQ(tree.ItemOf(root_id), nullptr);
    EXPECT_EQ(tree.ItemOf(kid_id), nullptr);
    EXPECT_EQ(tree.ItemOf(other_id), other);
    pal::HTREEITEM again = tree.InsertItem("again", pal::TVI_ROOT, pal::TVI_LAST);
    EXPECT_NE(tree.IdOf(again), root_id);  // ids are not reused
    static_cast<ITreeCtrlEx&>(tree).DeleteAllItems();
    EXPECT_EQ(tree.ItemOf(other_id), nullptr);
}

TEST(ScriptCtlTree, EventsCarryTheItemIdAndTheNewCheckState) {
    paltest::GuiApp();
    Container host;
    buCTreeCtrl tree;
    static_cast<IVDPUIC&>(tree).SetName("tre");
    ASSERT_GT(static_cast<IVDPUIC&>(tree).Create(host.m_hWnd, 0, 0, 200, 160, 0), 0);
    pal::HTREEITEM root = tree.InsertItem("root", pal::TVI_ROOT, pal::TVI_LAST);
    const std::uint32_t id = tree.IdOf(root);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    pal::RECT label{};
    tree.GetItemRect(root, &label, pal::TRUE);

    // A click on empty space runs nothing; a click on the label runs OnItemClick.
    paltest::Click(tree, pal::POINT{label.left + 3, label.bottom + 60});
    EXPECT_TRUE(host.calls.empty());
    paltest::Click(tree, pal::POINT{label.left + 3, label.top + 3});
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls[0].function, "int tre_OnItemClick(const Htreeitem& hItem)");
    EXPECT_EQ(host.calls[0].args[0].vt, pal::VT_PTR);
    EXPECT_EQ(host.calls[0].handle_arg, id);

    // The check box: the new state, checked then cleared.
    for (int expected : {pal::VARIANT_TRUE, pal::VARIANT_FALSE}) {
        host.calls.clear();
        paltest::Click(tree, pal::POINT{label.left - 8, label.top + 3});
        ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
        const scriptctl_test::Call& call = host.calls.back();
        EXPECT_EQ(call.function, "int tre_OnItemCheck(const Htreeitem& hItem, bool bCheck)");
        ASSERT_EQ(call.args.size(), 2u);
        EXPECT_EQ(call.handle_arg, id);
        EXPECT_EQ(call.args[1].vt, pal::VT_BOOL);
        EXPECT_EQ(call.args[1].boolVal, expected);
    }

    // The hook by code: double click and right click; an unknown code or no item runs nothing.
    host.calls.clear();
    tree.OnTreeEvent(CE_TREE_DBLCLICK, root);
    tree.OnTreeEvent(CE_TREE_RCLICK, root);
    tree.OnTreeEvent(0x80, root);
    tree.OnTreeEvent(CE_TREE_CLICK, nullptr);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].function, "int tre_OnItemDblClick(const Htreeitem& hItem)");
    EXPECT_EQ(host.calls[1].function, "int tre_OnItemRClick(const Htreeitem& hItem)");
    EXPECT_EQ(host.calls[1].handle_arg, id);
}

// The pointer over an item gives the shared tooltip that item's text while Tooltips is on: over
// an item without a text the tip has none, with Tooltips off nothing is given, and the tree's
// end takes its tool back.
TEST(ScriptCtlTree, ItemTooltipsFollowThePointerWhileTooltipsIsOn) {
    paltest::GuiApp();
    Container host;
    IGlobalToolTipCtrl* tips = GetGlobalToolTipCtrl();
    tips->SetTooltip(&host, "host", 1);  // the shared tip's window is there before the tree
    const int tools = tips->GetToolCount();
    {
        buCTreeCtrl tree;
        ASSERT_GT(static_cast<IVDPUIC&>(tree).Create(host.m_hWnd, 0, 0, 200, 160, 0), 0);
        pal::HTREEITEM root = tree.InsertItem("root", pal::TVI_ROOT, pal::TVI_LAST);
        pal::HTREEITEM other = tree.InsertItem("other", pal::TVI_ROOT, pal::TVI_LAST);
        tree.SetItemTooltipText(root, "Root tip");
        ASSERT_TRUE(paltest::ShowAndExpose(host));
        pal::RECT on_root{}, on_other{};
        tree.GetItemRect(root, &on_root, pal::TRUE);
        tree.GetItemRect(other, &on_other, pal::TRUE);
        const pal::POINT root_point{on_root.left + 3, on_root.top + 3};
        const pal::POINT other_point{on_other.left + 3, on_other.top + 3};
        auto shown_text = [&] {
            std::string text;
            tips->GetText(text, &tree);
            return text;
        };

        tree.put_Tooltips(0);
        paltest::MouseMove(tree, root_point);
        QCoreApplication::processEvents();
        EXPECT_EQ(tips->GetToolCount(), tools);
        EXPECT_EQ(shown_text(), "");

        tree.put_Tooltips(1);
        paltest::MouseMove(tree, other_point);
        paltest::MouseMove(tree, root_point);
        EXPECT_TRUE(paltest::WaitUntil([&] { return shown_text() == "Root tip"; }));
        EXPECT_EQ(tips->GetToolCount(), tools + 1);
        paltest::MouseMove(tree, other_point);
        EXPECT_TRUE(paltest::WaitUntil([&] { return shown_text().empty(); }));
    }
    EXPECT_EQ(tips->GetToolCount(), tools);
    tips->RemoveTool(&host);
}

}  // namespace
