// The report list and its header: rows and columns, the scroll state as window scroll
// information, header clicks and divider drags, sorting with a careless comparison, owner draw
// reaching the control through its parent, and selection by mouse and keys.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pal/controls/listctrl.h"
#include "paltest/guitest.h"

namespace {

using pal::UINT;

class Parent : public paltest::HostWindow {
public:
    Parent() : HostWindow(300, 200) {}
    std::vector<pal::NMLISTVIEW> notices;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_NOTIFY) {
            auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
            if (nm->code == pal::LVN_COLUMNCLICK || nm->code == pal::NM_CLICK || nm->code == pal::NM_RCLICK ||
                nm->code == pal::LVN_ITEMCHANGED)
                notices.push_back(*reinterpret_cast<const pal::NMLISTVIEW*>(lParam));
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    int Count(UINT code) const {
        int n = 0;
        for (const auto& nm : notices)
            n += nm.hdr.code == code ? 1 : 0;
        return n;
    }
};

class DrawnList : public pal::CListCtrl {
public:
    std::vector<int> drawn;
    int measured = 0;
    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override {
        drawn.push_back(static_cast<int>(dis->itemID));
        pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
        dc->FillSolidRect(&dis->rcItem, pal::RGB(0, 0, 255));
    }
    void MeasureItem(pal::LPMEASUREITEMSTRUCT mis) override {
        ++measured;
        mis->itemHeight = 20;
    }
};

class ListCtrl : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

void Fill(pal::CListCtrl& list, int rows) {
    list.InsertColumn(0, "A", pal::LVCFMT_LEFT, 100);
    list.InsertColumn(1, "B", pal::LVCFMT_RIGHT, 80);
    for (int i = 0; i < rows; ++i) {
        list.InsertItem(i, ("r" + std::to_string(i)).c_str());
        list.SetItemText(i, 1, std::to_string(i * 10).c_str());
        list.SetItemData(i, static_cast<pal::DWORD_PTR>(i));
    }
}

TEST_F(ListCtrl, RowsColumnsAndTexts) {
    Parent parent;
    pal::CListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 250, 150}, &parent, 7));
    ASSERT_NE(list.GetHeaderCtrl(), nullptr);
    Fill(list, 3);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(2, 1), "20");
    EXPECT_EQ(list.GetItemData(1), 1u);
    EXPECT_FALSE(list.SetItemText(0, 5, "x"));  // no such column
    EXPECT_EQ(list.InsertItem(-1, "no"), -1);
    EXPECT_EQ(list.InsertItem(99, "end"), 3);  // beyond the end: appended
    char buffer[3];
    EXPECT_EQ(list.GetItemText(0, 0, buffer, sizeof(buffer)), 2);
    EXPECT_STREQ(buffer, "r0");
    // A column inserted before the others moves the texts with it.
    list.InsertColumn(0, "Z", pal::LVCFMT_LEFT, 30);
    EXPECT_EQ(list.GetItemText(2, 1), "r2");
    EXPECT_EQ(list.GetItemText(2, 0), "");
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetItemText(2, 0), "r2");
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemText(0, 0), "r1");
    EXPECT_FALSE(list.DeleteItem(3));
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ListCtrl, ScrollStateIsWindowScrollInformation) {
    Parent parent;
    DrawnList list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT | pal::LVS_OWNERDRAWFIXED,
                            pal::RECT{0, 0, 150, 150}, &parent, 7));
    EXPECT_GE(list.measured, 1);
    Fill(list, 40);
    const int page = list.GetCountPerPage();
    ASSERT_GT(page, 0);
    pal::SCROLLINFO v;
    ASSERT_TRUE(list.GetScrollInfo(pal::SB_VERT, &v, pal::SIF_ALL));
    EXPECT_EQ(v.nMin, 0);
    EXPECT_EQ(v.nMax, 39);
    EXPECT_EQ(static_cast<int>(v.nPage), page);
    EXPECT_TRUE(list.GetStyle() & pal::WS_VSCROLL);
    // The columns (180) are wider than the client: the horizontal bar in pixels.
    pal::SCROLLINFO h;
    ASSERT_TRUE(list.GetScrollInfo(pal::SB_HORZ, &h, pal::SIF_ALL));
    EXPECT_EQ(h.nMax, 179);
    // Any sender's WM_VSCROLL moves the view; the position is the top row.
    list.SendMessage(pal::WM_VSCROLL, pal::MAKEWPARAM(pal::SB_LINEDOWN, 0), 0);
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.SendMessage(pal::WM_VSCROLL, pal::MAKEWPARAM(pal::SB_BOTTOM, 0), 0);
    EXPECT_EQ(list.GetTopIndex(), 40 - page);
    EXPECT_EQ(list.GetScrollPos(pal::SB_VERT), 40 - page);
    list.SendMessage(pal::WM_VSCROLL, pal::MAKEWPARAM(pal::SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(list.GetTopIndex(), 5);
    list.SendMessage(pal::WM_HSCROLL, pal::MAKEWPARAM(pal::SB_PAGEDOWN, 0), 0);
    EXPECT_GT(list.GetScrollPos(pal::SB_HORZ), 0);
    pal::RECT row;
    list.GetItemRect(5, &row, pal::LVIR_BOUNDS);
    EXPECT_EQ(row.left, -list.GetScrollPos(pal::SB_HORZ));
    EXPECT_TRUE(list.EnsureVisible(39, pal::FALSE));
    EXPECT_EQ(list.GetTopIndex(), 40 - page);
    // Fewer rows: the position comes back inside the range and the bar goes.
    for (int i = 39; i >= 2; --i)
        list.DeleteItem(i);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_FALSE(list.GetStyle() & pal::WS_VSCROLL);
    // Painting asks the control (through the parent) for the visible rows only.
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    list.drawn.clear();
    list.Invalidate();
    list.UpdateWindow();
    EXPECT_EQ(list.drawn, (std::vector<int>{0, 1}));
}

TEST_F(ListCtrl, HeaderClickAndDividerDrag) {
    Parent parent;
    pal::CListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 250, 150}, &parent, 7));
    Fill(list, 2);
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    pal::CHeaderCtrl* header = list.GetHeaderCtrl();
    pal::RECT second;
    ASSERT_TRUE(header->GetItemRect(1, &second));
    EXPECT_EQ(second.left, 100);
    paltest::Click(*header, pal::POINT{second.left + 30, 5});
    ASSERT_EQ(parent.Count(pal::LVN_COLUMNCLICK), 1);
    EXPECT_EQ(parent.notices.back().iSubItem, 1);
    // Dragging the first divider 20 pixels right widens the column; the rows follow.
    paltest::MousePress(*header, pal::POINT{100, 5});
    paltest::MouseMove(*header, pal::POINT{120, 5});
    paltest::MouseRelease(*header, pal::POINT{120, 5});
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    EXPECT_EQ(parent.Count(pal::LVN_COLUMNCLICK), 1);
    pal::RECT cell;
    ASSERT_TRUE(list.GetSubItemRect(0, 1, pal::LVIR_LABEL, &cell));
    EXPECT_EQ(cell.left, 120);
}

int CompareCareless(pal::LPARAM a, pal::LPARAM b, pal::LPARAM descending) {
    // Says "less" for equal keys both ways, as careless callers do.
    const long ka = a / 2, kb = b / 2;
    if (ka == kb) return -1;
    return (ka < kb ? -1 : 1) * (descending ? -1 : 1);
}

TEST_F(ListCtrl, SortsByItemDataEvenWithACarelessComparison) {
    Parent parent;
    pal::CListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 250, 150}, &parent, 7));
    Fill(list, 200);
    ASSERT_TRUE(list.SortItems(CompareCareless, 1));
    ASSERT_EQ(list.GetItemCount(), 200);
    for (int i = 1; i < 200; ++i)
        EXPECT_GE(list.GetItemData(i - 1) / 2, list.GetItemData(i) / 2) << i;
    // The texts moved with their rows.
    EXPECT_EQ(list.GetItemText(0, 1), std::to_string(list.GetItemData(0) * 10));
}

TEST_F(ListCtrl, MouseAndKeysSelect) {
    Parent parent;
    pal::CListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 250, 150}, &parent, 7));
    Fill(list, 5);
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    pal::RECT row;
    list.GetItemRect(2, &row, pal::LVIR_BOUNDS);
    paltest::Click(list, pal::POINT{10, row.top + 2});
    EXPECT_EQ(list.GetNextItem(-1, pal::LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetNextItem(-1, pal::LVNI_FOCUSED), 2);
    EXPECT_EQ(parent.Count(pal::NM_CLICK), 1);
    EXPECT_GE(parent.Count(pal::LVN_ITEMCHANGED), 1);
    list.SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 0);
    EXPECT_EQ(list.GetNextItem(-1, pal::LVNI_SELECTED), 3);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    paltest::Click(list, pal::POINT{10, row.top + 2}, Qt::RightButton);
    EXPECT_EQ(parent.Count(pal::NM_RCLICK), 1);
    EXPECT_EQ(list.GetNextItem(-1, pal::LVNI_SELECTED), 2);
    // Below the rows: nothing is hit.
    EXPECT_EQ(list.HitTest(pal::POINT{10, 140}), -1);
}

class DataParent : public paltest::HostWindow {
public:
    DataParent() : HostWindow(300, 200) {}
    std::vector<std::string> texts;  // column 0 of row i; column 1 is its length
    int asked = 0;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_NOTIFY) {
            auto* di = reinterpret_cast<pal::NMLVDISPINFO*>(lParam);
            if (di->hdr.code == pal::LVN_GETDISPINFOA) {
                ++asked;
                const std::string& t = texts.at(static_cast<std::size_t>(di->item.iItem));
                const std::string s = di->item.iSubItem == 0 ? t : std::to_string(t.size());
                std::snprintf(di->item.pszText, static_cast<std::size_t>(di->item.cchTextMax), "%s",
                              s.c_str());
                return 0;
            }
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ListCtrl, OwnerDataAsksTheParentAndKeepsTheSelectionMark) {
    DataParent parent;
    parent.texts = {"zero", "one", "two"};
    pal::CListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT | pal::LVS_OWNERDATA, pal::RECT{0, 0, 250, 150},
                            &parent, 7));
    list.InsertColumn(0, "A", pal::LVCFMT_LEFT, 100);
    list.InsertColumn(1, "B", pal::LVCFMT_LEFT, 100);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    ASSERT_TRUE(list.SetItemCount(3));
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, 0), "one");
    EXPECT_EQ(list.GetItemText(2, 1), "3");
    paltest::Grab(parent);
    EXPECT_GE(parent.asked, 6);  // painting asked for every shown cell
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    pal::RECT row;
    list.GetItemRect(2, &row, pal::LVIR_BOUNDS);
    paltest::Click(list, pal::POINT{10, row.top + 2});
    EXPECT_EQ(list.GetSelectionMark(), 2);
    // A shorter list drops the mark beyond it; a set mark stays.
    parent.texts.resize(1);
    list.SetItemCount(1);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    EXPECT_EQ(list.SetSelectionMark(0), -1);
    EXPECT_EQ(list.GetSelectionMark(), 0);
}

}  // namespace
