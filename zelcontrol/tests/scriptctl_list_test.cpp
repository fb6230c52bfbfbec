// The script-bound report list: its creation styles, the property that hides the column header
// and the row events, which name the selected row.

#include <gtest/gtest.h>

#include "../scriptctl/script_list.h"
#include "pal/controls/notify.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

// Covers what creation alone settles and how the property calls answer. PutPropertyText gives 1
// even for an unknown name, so its result proves nothing about the effect; the header's height and
// the text read back do.
TEST(ScriptCtlList, CreationHeaderPropertyAndEveryNameReportsSuccess) {
    paltest::GuiApp();
    Container host;
    buCListCtrl list;
    ASSERT_GT(static_cast<IVDPUIC&>(list).Create(host.m_hWnd, 0, 0, 200, 120, 0), 0);
    EXPECT_EQ(list.GetStyle(), 0x5681040Du);
    EXPECT_NE(list.GetExtendedStyle() & pal::LVS_EX_FULLROWSELECT, 0u);
    // Counted before the second list below is created in the same container, which would add its
    // own notice.
    EXPECT_EQ(host.Count(CNC_REGISTER), 1);
    scriptctl_test::ExpectDefaultsRoundTrip(list);

    list.InsertColumn(0, "Code", 0, 80, -1);
    ASSERT_TRUE(list.Header().IsWindow());
    EXPECT_NE(list.Header().GetHeight(), 0);  // shown (automatic height)
    EXPECT_EQ(list.PutPropertyText("ShowColumnHeader", "false"), 1);
    EXPECT_EQ(Read(list, "ShowColumnHeader"), "false");
    EXPECT_EQ(list.Header().GetHeight(), 0);
    EXPECT_EQ(list.PutPropertyText("NoSuchProperty", "1"), 1);
    // Starts as "x" so that the empty text afterwards shows the failed read cleared it, and did
    // not merely leave it alone.
    std::string text = "x";
    EXPECT_EQ(list.GetPropertyText("NoSuchProperty", &text), 0);
    EXPECT_EQ(text, "");

    // Creation flag 4 makes the list hidden. Its style is the one above without the visible bit:
    // 0x5681040D - 0x10000000 = 0x4681040D.
    buCListCtrl hidden;
    ASSERT_GT(static_cast<IVDPUIC&>(hidden).Create(host.m_hWnd, 0, 0, 200, 120, 4), 0);
    EXPECT_EQ(hidden.GetStyle(), 0x4681040Du);
    EXPECT_EQ(Read(hidden, "Visible"), "false");
}

TEST(ScriptCtlList, RowEventsNameTheSelectedRowAndNeedOne) {
    paltest::GuiApp();
    Container host;
    buCListCtrl list;
    // The name becomes the prefix of the script functions, as in lst_OnItemClick.
    static_cast<IVDPUIC&>(list).SetName("lst");
    ASSERT_GT(static_cast<IVDPUIC&>(list).Create(host.m_hWnd, 0, 0, 200, 160, 0), 0);
    list.InsertColumn(0, "Code", 0, 150, -1);
    for (const char* row : {"A005930", "A000660", "A035420"})
        list.InsertItem(list.GetItemCount(), row);

    // No row selected: a click reports nothing.
    pal::NMHDR nm{list.m_hWnd, static_cast<pal::UINT_PTR>(list.GetDlgCtrlID()), pal::NM_CLICK};
    host.SendMessage(pal::WM_NOTIFY, nm.idFrom, reinterpret_cast<pal::LPARAM>(&nm));
    EXPECT_TRUE(host.calls.empty());

    ASSERT_TRUE(paltest::ShowAndExpose(host));
    pal::RECT row{};
    list.GetItemRect(1, &row, pal::LVIR_BOUNDS);
    paltest::Click(list, pal::POINT{row.left + 10, row.top + 2});
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls[0].function, "int lst_OnItemClick(int nItem)");
    ASSERT_EQ(host.calls[0].args.size(), 1u);
    EXPECT_EQ(host.calls[0].args[0].vt, pal::VT_I4);
    EXPECT_EQ(host.calls[0].args[0].lVal, 1);
    EXPECT_EQ(pal::LOWORD(host.calls[0].wParam), list.GetDlgCtrlID());

    // The double and the right click name the row still selected.
    list.SetItemState(1, 0, pal::LVIS_SELECTED);
    list.SetSelectedItem(2);
    for (pal::UINT code : {pal::NM_DBLCLK, pal::NM_RCLICK}) {
        nm.code = code;
        host.SendMessage(pal::WM_NOTIFY, nm.idFrom, reinterpret_cast<pal::LPARAM>(&nm));
    }
    // One call from the real click plus two from the sent notifications.
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[1].function, "int lst_OnItemDblClick(int nItem)");
    EXPECT_EQ(host.calls[1].args[0].lVal, 2);
    EXPECT_EQ(host.calls[2].function, "int lst_OnItemRClick(int nItem)");
    EXPECT_EQ(host.calls[2].args[0].lVal, 2);
}

}  // namespace
