// The report list and its header: rows and columns, the scroll state as window scroll
// information, header clicks and divider drags, sorting with a careless comparison, owner draw
// reaching the control through its parent, and selection by mouse and keys.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pal/controls/dragimage.h"
#include "pal/controls/imagelist.h"
#include "pal/controls/listctrl.h"
#include "pal/dc.h"
#include "paltest/guitest.h"

namespace {

using pal::UINT;

// Keeps the list's notices in order of arrival, so that a test can count them by code and look
// into the last one.
class Parent : public paltest::HostWindow {
public:
    Parent() : HostWindow(300, 200) {}
    std::vector<pal::NMLISTVIEW> notices;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_NOTIFY) {
            auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
            // Each notice begins with an NMHDR, so the code can be read first and the longer
            // structure only once the code is known. It is copied, because the pointer belongs to
            // the sender and the tests read it after the call is over.
            if (nm->code == pal::LVN_COLUMNCLICK || nm->code == pal::NM_CLICK || nm->code == pal::NM_RCLICK ||
                nm->code == pal::LVN_ITEMCHANGED)
                notices.push_back(*reinterpret_cast<const pal::NMLISTVIEW*>(lParam));
        }
        // Recording does not consume the message: the result is still what HostWindow gives.
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    // Counts since the parent was made, so a test proves that nothing more was sent by finding the
    // same total again.
    int Count(UINT code) const {
        int n = 0;
        for (const auto& nm : notices)
            n += nm.hdr.code == code ? 1 : 0;
        return n;
    }
};

// An owner-drawn list that notes which rows it is asked to paint, in order, and how often it is
// asked for its row height.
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
        // At 20 pixels a row, 40 rows need 800 pixels and overflow the 150 of the scroll test,
        // while two rows fit.
        mis->itemHeight = 20;
    }
};

class ListCtrl : public ::testing::Test {
protected:
    // Qt needs its application object before any widget is made.
    void SetUp() override { paltest::GuiApp(); }
};

// Two columns, 100 and 80 wide, and rows that can be recognised wherever they end up: row 7 reads
// "r7" and "70" and carries 7 as its data. The scroll, sort and find tests rely on these widths
// and values.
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
    // A negative index is refused, while one past the end is taken as the end.
    EXPECT_EQ(list.InsertItem(-1, "no"), -1);
    EXPECT_EQ(list.InsertItem(99, "end"), 3);  // beyond the end: appended
    // Just room for "r0" and its terminator; the length returned leaves the terminator out.
    char buffer[3];
    EXPECT_EQ(list.GetItemText(0, 0, buffer, sizeof(buffer)), 2);
    EXPECT_STREQ(buffer, "r0");
    // A column inserted before the others moves the texts with it.
    list.InsertColumn(0, "Z", pal::LVCFMT_LEFT, 30);
    // The old column 0 is now column 1, and the new column 0 has empty texts in the existing rows.
    EXPECT_EQ(list.GetItemText(2, 1), "r2");
    EXPECT_EQ(list.GetItemText(2, 0), "");
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetItemText(2, 0), "r2");
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemText(0, 0), "r1");
    // Four rows less one leave indices 0 to 2.
    EXPECT_FALSE(list.DeleteItem(3));
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

// As on the system's list, with a small image list a row is as high as the taller of its text
// and the images; without one the text gets its room again.
TEST_F(ListCtrl, SmallImagesSetTheRowHeight) {
    Parent parent;
    pal::CListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 250, 150}, &parent, 7));
    Fill(list, 2);
    // Measured on row 1 as the control reports it, so each change of image list is seen through
    // the public geometry.
    auto rowHeight = [&list] {
        pal::RECT rc{};
        EXPECT_TRUE(list.GetItemRect(1, &rc, pal::LVIR_BOUNDS));
        return rc.bottom - rc.top;
    };
    pal::TEXTMETRIC tm{};
    {
        // The text height is taken with the list's own font, since a fresh DC need not have it
        // selected. The old font goes back before the DC ends with this scope.
        pal::CClientDC dc(&list);
        pal::CFont* old = list.GetFont() != nullptr ? dc.SelectObject(list.GetFont()) : nullptr;
        dc.GetTextMetrics(&tm);
        if (old != nullptr) dc.SelectObject(old);
    }
    const int text = static_cast<int>(tm.tmHeight);
    const int alone = rowHeight();
    // Without images a row has some room beyond the text height. The cases below depend on it:
    // with images that room goes, and only the taller of text and image counts.
    ASSERT_GT(alone, text);
    struct Case {
        int imageHeight;
        int expected;
    };
    // With a text of 16 pixels, images of 25 and 17 would give rows of 25 and 17, and images of 4
    // would give 16.
    for (const Case& c : {Case{text + 9, text + 9}, Case{text + 1, text + 1}, Case{4, text}}) {
        SCOPED_TRACE(c.imageHeight);
        pal::CImageList images;
        // No image is ever added: the cell height of the image list alone sets the row height.
        ASSERT_TRUE(images.Create(1, c.imageHeight, pal::ILC_COLOR, 0, 1));
        EXPECT_EQ(list.SetImageList(&images, pal::LVSIL_SMALL), nullptr);
        EXPECT_EQ(list.GetImageList(pal::LVSIL_SMALL), &images);
        EXPECT_EQ(rowHeight(), c.expected);
        // SetImageList hands back the list set before. The control gives back the very pointer it
        // got, so the image list is detached before it is destroyed at the end of this pass.
        EXPECT_EQ(list.SetImageList(nullptr, pal::LVSIL_SMALL), &images);
        EXPECT_EQ(rowHeight(), alone);
    }
    // Another kind of image list leaves the rows alone.
    pal::CImageList large;
    ASSERT_TRUE(large.Create(32, 32, pal::ILC_COLOR, 0, 1));
    list.SetImageList(&large, pal::LVSIL_NORMAL);
    EXPECT_EQ(rowHeight(), alone);
    // Detached here because large is destroyed before the control, which was declared earlier.
    list.SetImageList(nullptr, pal::LVSIL_NORMAL);
}

TEST_F(ListCtrl, ScrollStateIsWindowScrollInformation) {
    Parent parent;
    DrawnList list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT | pal::LVS_OWNERDRAWFIXED,
                            pal::RECT{0, 0, 150, 150}, &parent, 7));
    // The height is asked for by the time Create returns, before there are any rows.
    EXPECT_GE(list.measured, 1);
    Fill(list, 40);
    const int page = list.GetCountPerPage();
    ASSERT_GT(page, 0);
    pal::SCROLLINFO v;
    ASSERT_TRUE(list.GetScrollInfo(pal::SB_VERT, &v, pal::SIF_ALL));
    EXPECT_EQ(v.nMin, 0);
    // The range holds row indices, so 40 rows end at 39. The highest position is nMax - nPage + 1,
    // which is the 40 - page expected further down.
    EXPECT_EQ(v.nMax, 39);
    EXPECT_EQ(static_cast<int>(v.nPage), page);
    EXPECT_TRUE(list.GetStyle() & pal::WS_VSCROLL);
    // The columns (180) are wider than the client: the horizontal bar in pixels.
    pal::SCROLLINFO h;
    ASSERT_TRUE(list.GetScrollInfo(pal::SB_HORZ, &h, pal::SIF_ALL));
    // Both columns together are 180 pixels wide, numbered 0 to 179.
    EXPECT_EQ(h.nMax, 179);
    // Any sender's WM_VSCROLL moves the view; the position is the top row.
    list.SendMessage(pal::WM_VSCROLL, pal::MAKEWPARAM(pal::SB_LINEDOWN, 0), 0);
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.SendMessage(pal::WM_VSCROLL, pal::MAKEWPARAM(pal::SB_BOTTOM, 0), 0);
    EXPECT_EQ(list.GetTopIndex(), 40 - page);
    EXPECT_EQ(list.GetScrollPos(pal::SB_VERT), 40 - page);
    // The target position travels in the high word of wParam, beside the scroll code in the low
    // word.
    list.SendMessage(pal::WM_VSCROLL, pal::MAKEWPARAM(pal::SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(list.GetTopIndex(), 5);
    list.SendMessage(pal::WM_HSCROLL, pal::MAKEWPARAM(pal::SB_PAGEDOWN, 0), 0);
    EXPECT_GT(list.GetScrollPos(pal::SB_HORZ), 0);
    pal::RECT row;
    list.GetItemRect(5, &row, pal::LVIR_BOUNDS);
    // Row rectangles are in client coordinates, so scrolling right by n pixels puts the left edge
    // at -n.
    EXPECT_EQ(row.left, -list.GetScrollPos(pal::SB_HORZ));
    EXPECT_TRUE(list.EnsureVisible(39, pal::FALSE));
    // The last row is brought in at the bottom of the view, which again makes 40 - page the top
    // row.
    EXPECT_EQ(list.GetTopIndex(), 40 - page);
    // Fewer rows: the position comes back inside the range and the bar goes.
    for (int i = 39; i >= 2; --i)
        list.DeleteItem(i);
    // Rows were deleted from the end down, so each index was still valid when its turn came. The
    // two that remain fit on one page, which leaves 0 as the only position.
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_FALSE(list.GetStyle() & pal::WS_VSCROLL);
    // Painting asks the control (through the parent) for the visible rows only.
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    // Showing the window may have painted already; only the paint forced below is to be counted.
    list.drawn.clear();
    list.Invalidate();
    // Paints at once, so the record can be read without running the event loop.
    list.UpdateWindow();
    // One request for each remaining row, from the top, and none for the empty space below.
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
    // 30 pixels into the second column, well away from the divider at 100, where a press would
    // start a resize.
    paltest::Click(*header, pal::POINT{second.left + 30, 5});
    ASSERT_EQ(parent.Count(pal::LVN_COLUMNCLICK), 1);
    EXPECT_EQ(parent.notices.back().iSubItem, 1);
    // Dragging the first divider 20 pixels right widens the column; the rows follow.
    paltest::MousePress(*header, pal::POINT{100, 5});
    paltest::MouseMove(*header, pal::POINT{120, 5});
    paltest::MouseRelease(*header, pal::POINT{120, 5});
    // The first column starts at 0, so its width is where the pointer let go of the divider.
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    // Still the one click from before: a press and release on a divider is a resize, not a column
    // click.
    EXPECT_EQ(parent.Count(pal::LVN_COLUMNCLICK), 1);
    pal::RECT cell;
    ASSERT_TRUE(list.GetSubItemRect(0, 1, pal::LVIR_LABEL, &cell));
    EXPECT_EQ(cell.left, 120);
}

// Halving makes pairs share a key: 4 and 5 both become 2, and each is called less than the other.
// That breaks the ordering std::sort requires, where such a comparison is undefined behaviour, so
// the control's sort must cope with it, losing no rows and still ordering the different keys.
int CompareCareless(pal::LPARAM a, pal::LPARAM b, pal::LPARAM descending) {
    // Says "less" for equal keys both ways, as careless callers do.
    const long ka = a / 2, kb = b / 2;
    if (ka == kb) return -1;
    // With descending set, 10 and 2 give keys 5 and 1: not less, so 1, turned into -1, which puts
    // 10 first.
    return (ka < kb ? -1 : 1) * (descending ? -1 : 1);
}

TEST_F(ListCtrl, SortsByItemDataEvenWithACarelessComparison) {
    Parent parent;
    pal::CListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 250, 150}, &parent, 7));
    Fill(list, 200);
    // The comparison gets the two rows' item data, not their indices; the second argument is
    // handed through to it as the descending flag.
    ASSERT_TRUE(list.SortItems(CompareCareless, 1));
    ASSERT_EQ(list.GetItemCount(), 200);
    // Only the halved keys are compared, as the order within a pair is left open by the
    // comparison.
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
    // Two pixels below the row's top, in the list's own client coordinates.
    paltest::Click(list, pal::POINT{10, row.top + 2});
    // Starting from -1 searches from the first row on.
    EXPECT_EQ(list.GetNextItem(-1, pal::LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetNextItem(-1, pal::LVNI_FOCUSED), 2);
    EXPECT_EQ(parent.Count(pal::NM_CLICK), 1);
    EXPECT_GE(parent.Count(pal::LVN_ITEMCHANGED), 1);
    // Sent straight to the list, so the test does not depend on keyboard focus. The selection
    // moves from row 2 to row 3 instead of growing, hence the count of 1 below.
    list.SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 0);
    EXPECT_EQ(list.GetNextItem(-1, pal::LVNI_SELECTED), 3);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    paltest::Click(list, pal::POINT{10, row.top + 2}, Qt::RightButton);
    EXPECT_EQ(parent.Count(pal::NM_RCLICK), 1);
    // The right button selects as well: the selection returns from row 3 to the row under the
    // pointer.
    EXPECT_EQ(list.GetNextItem(-1, pal::LVNI_SELECTED), 2);
    // Below the rows: nothing is hit.
    EXPECT_EQ(list.HitTest(pal::POINT{10, 140}), -1);
}

// Supplies the texts of a list that stores none: the list asks for one cell at a time through
// LVN_GETDISPINFOA, and the answer is written into the buffer it passes.
class DataParent : public paltest::HostWindow {
public:
    DataParent() : HostWindow(300, 200) {}
    std::vector<std::string> texts;  // column 0 of row i; column 1 is its length
    int asked = 0;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_NOTIFY) {
            // Every notice is viewed through this type, but only the common header is read until
            // the code shows that it is a request for a text.
            auto* di = reinterpret_cast<pal::NMLVDISPINFO*>(lParam);
            if (di->hdr.code == pal::LVN_GETDISPINFOA) {
                ++asked;
                // Throws for a row beyond the texts, so the list's item count must never exceed
                // their number while it may ask.
                const std::string& t = texts.at(static_cast<std::size_t>(di->item.iItem));
                const std::string s = di->item.iSubItem == 0 ? t : std::to_string(t.size());
                // The buffer belongs to the list. snprintf keeps within cchTextMax, terminator
                // included, and cuts a longer text short.
                std::snprintf(di->item.pszText, static_cast<std::size_t>(di->item.cchTextMax), "%s",
                              s.c_str());
                // The request is answered here and does not go on to the base class.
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
    // With LVS_OWNERDATA only the number of rows is given; no row is inserted.
    ASSERT_TRUE(list.SetItemCount(3));
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, 0), "one");
    // Column 1 is the length of the text, and "two" has 3 characters.
    EXPECT_EQ(list.GetItemText(2, 1), "3");
    paltest::Grab(parent);
    // Three rows of two columns make six cells. The count runs from the start and a cell may be
    // asked for more than once, so this is a lower bound.
    EXPECT_GE(parent.asked, 6);  // painting asked for every shown cell
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    pal::RECT row;
    list.GetItemRect(2, &row, pal::LVIR_BOUNDS);
    paltest::Click(list, pal::POINT{10, row.top + 2});
    EXPECT_EQ(list.GetSelectionMark(), 2);
    // A shorter list drops the mark beyond it; a set mark stays.
    parent.texts.resize(1);
    // The texts were shortened first and the count follows before the next paint, as nothing but
    // the test keeps the two in step.
    list.SetItemCount(1);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    // Returns the mark that was set before, here none.
    EXPECT_EQ(list.SetSelectionMark(0), -1);
    EXPECT_EQ(list.GetSelectionMark(), 0);
}

TEST_F(ListCtrl, FindItemByTextOrData) {
    Parent parent;
    pal::CListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 250, 150}, &parent, 7));
    Fill(list, 4);
    list.SetItemText(3, 0, "R1");  // a second row whose text differs only in case
    // Written as two literals because a hex escape takes every hex digit that follows: in one
    // literal the A would become part of the escape.
    list.InsertItem(4,
                    "\xB0\xA1"
                    "A");  // a Hangul syllable, then A
    // The search begins after start, so -1 takes in row 0; row is the expected index, or -1 for no
    // match.
    struct Case {
        pal::UINT flags;
        const char* text;
        pal::LPARAM data;
        int start;
        int row;
    };
    // Rows 0 to 4 read r0, r1, r2, R1 and the two-byte text. "r1" from row 3 finds nothing unless
    // LVFI_WRAP carries the search round to row 1. The partial "R" from row 0 skips r0 and stops
    // at r1. LVFI_PARAM ignores the text and compares the item data, where Fill gave row 2 the
    // value 2 and no row has 9.
    const Case cases[] = {
        {pal::LVFI_STRING, "r1", 0, -1, 1},
        {pal::LVFI_STRING, "R1", 0, 1, 3},  // after the start row
        {pal::LVFI_STRING, "r1", 0, 3, -1},
        {pal::LVFI_STRING | pal::LVFI_WRAP, "r1", 0, 3, 1},
        {pal::LVFI_STRING, "r", 0, -1, -1},  // whole texts only
        {pal::LVFI_PARTIAL | pal::LVFI_STRING, "R", 0, 0, 1},
        {pal::LVFI_STRING,
         "\xB0\xA1"
         "a",
         0, -1, 4},
        {pal::LVFI_STRING,
         "\xB0\xC1"
         "A",
         0, -1, -1},  // the trail byte keeps its case
        {pal::LVFI_PARAM, nullptr, 2, -1, 2},
        {pal::LVFI_PARAM, nullptr, 9, -1, -1},
    };
    for (const Case& c : cases) {
        pal::LVFINDINFO info;
        info.flags = c.flags;
        info.psz = c.text;
        info.lParam = c.data;
        EXPECT_EQ(list.FindItem(&info, c.start), c.row) << (c.text ? c.text : "data") << " from " << c.start;
    }
}

// Adds to Parent what the drag and header tests need: the drags begun, the widths a header
// proposes, and the mouse moves that reach the parent itself.
class DragParent : public Parent {
public:
    std::vector<pal::NMLISTVIEW> drags;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_NOTIFY) {
            auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
            if (nm->code == pal::LVN_BEGINDRAG) {
                drags.push_back(*reinterpret_cast<const pal::NMLISTVIEW*>(lParam));
                // Captured while the notice is still being handled, so the list finds the mouse
                // taken as soon as its notification returns.
                if (takesTheDrag) SetCapture();
            }
            if (nm->code == pal::HDN_ITEMCHANGINGA) {
                auto* hd = reinterpret_cast<const pal::NMHEADER*>(lParam);
                changing.push_back(hd->pitem->cxy);
                // A non-zero answer refuses the width. It is returned from here, since the base
                // class would put its own result in its place.
                return hd->pitem->cxy > limit ? 1 : 0;
            }
        }
        if (message == pal::WM_MOUSEMOVE)
            moves.push_back(pal::POINT{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)});
        return Parent::WindowProc(message, wParam, lParam);
    }
    std::vector<int> changing;
    // Wide enough to let through each width in these tests until a test lowers it.
    int limit = 1000;
    bool takesTheDrag = false;      // captures the mouse when a drag begins
    std::vector<pal::POINT> moves;  // the moves it got, in its own coordinates
};

// A list of three rows at `at` in a shown `parent`: the point to press on its second row.
pal::POINT ShowDragList(DragParent& parent, pal::CListCtrl& list, pal::RECT at) {
    // EXPECT instead of ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_REPORT, at, &parent, 7));
    Fill(list, 3);
    EXPECT_TRUE(paltest::ShowAndExpose(parent));
    pal::RECT row;
    list.GetItemRect(1, &row, pal::LVIR_BOUNDS);
    return pal::POINT{20, row.top + 2};
}

TEST_F(ListCtrl, DragFromARowPastTheDragDistanceTellsTheParentOnce) {
    DragParent parent;
    pal::CListCtrl list;
    const pal::POINT from = ShowDragList(parent, list, pal::RECT{0, 0, 250, 150});
    // A move within the drag distance is no drag; beyond it, one notice for the pressed row.
    paltest::MousePress(list, from);
    // Three pixels sideways stay within the drag distance; the next move, 20 pixels both ways,
    // goes past it.
    paltest::MouseMove(list, pal::POINT{from.x + 3, from.y});
    EXPECT_TRUE(parent.drags.empty());
    paltest::MouseMove(list, pal::POINT{from.x + 20, from.y + 20});
    paltest::MouseMove(list, pal::POINT{from.x + 40, from.y + 40});
    paltest::MouseRelease(list, pal::POINT{from.x + 40, from.y + 40});
    // The second long move belongs to the drag already under way and brings no further notice.
    ASSERT_EQ(parent.drags.size(), 1u);
    EXPECT_EQ(parent.drags[0].iItem, 1);
    // The notice gives the point of the press, not the point 20 pixels lower where the drag was
    // recognised.
    EXPECT_EQ(parent.drags[0].ptAction.y, from.y);
    // A press below the rows starts nothing.
    paltest::MousePress(list, pal::POINT{20, 140});
    paltest::MouseMove(list, pal::POINT{60, 120});
    paltest::MouseRelease(list, pal::POINT{60, 120});
    EXPECT_EQ(parent.drags.size(), 1u);
}

// A parent that takes the drag (it captures the mouse) gets the move that began it, where the
// pointer is, not only the moves after: one quick move is all a drag may get before the button
// comes up.
TEST_F(ListCtrl, AParentThatTakesTheDragGetsTheMoveThatBeganIt) {
    DragParent parent;
    parent.takesTheDrag = true;
    pal::CListCtrl list;
    // The list stands at (10, 30) in its parent, so a move passed on without conversion between
    // the two windows would show wrong coordinates.
    const pal::POINT from = ShowDragList(parent, list, pal::RECT{10, 30, 260, 180});
    paltest::MousePress(list, from);
    paltest::MouseMove(list, pal::POINT{from.x + 30, from.y + 25});
    ASSERT_EQ(parent.drags.size(), 1u);
    EXPECT_EQ(pal::CWnd::GetCapture(), &parent);
    ASSERT_EQ(parent.moves.size(), 1u);
    // The pointer was at from.x + 30 in the list, and the list's left edge adds 10; the top edge
    // adds 30 in the same way.
    EXPECT_EQ(parent.moves[0].x, 10 + from.x + 30);
    EXPECT_EQ(parent.moves[0].y, 30 + from.y + 25);
    // The capture outlives the drag unless it is given back, and would still be held when the
    // release and later tests come.
    pal::CWnd::ReleaseCapture();
    paltest::MouseRelease(list, pal::POINT{from.x + 30, from.y + 25});
}

TEST_F(ListCtrl, HeaderAsksBeforeEachWidthChange) {
    DragParent parent;
    pal::CHeaderCtrl header;
    // A header without a list, so its notices go directly to this parent.
    ASSERT_TRUE(header.Create(pal::WS_VISIBLE, pal::RECT{0, 0, 250, 20}, &parent, 3));
    pal::HDITEM item;
    // The mask names the fields in use, here only the width. The same item is used again to read
    // the width back after the drag.
    item.mask = pal::HDI_WIDTH;
    item.cxy = 100;
    header.InsertItem(0, &item);
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    parent.limit = 110;
    paltest::MousePress(header, pal::POINT{100, 5});
    paltest::MouseMove(header, pal::POINT{108, 5});
    paltest::MouseMove(header, pal::POINT{130, 5});  // refused: stays at 108
    paltest::MouseRelease(header, pal::POINT{130, 5});
    // The width proposed is the pointer's x, as the column starts at 0 and was gripped on its
    // edge. 108 is within the limit of 110 and 130 is not; the refused width was still asked for,
    // and the release at 130 asks no third time.
    EXPECT_EQ(parent.changing, (std::vector<int>{108, 130}));
    header.GetItem(0, &item);
    EXPECT_EQ(item.cxy, 108);
    pal::HDHITTESTINFO hit;
    hit.pt = pal::POINT{50, 5};
    // The message returns the index of the item that was hit and writes the part of it into flags.
    EXPECT_EQ(header.SendMessage(pal::HDM_HITTEST, 0, reinterpret_cast<pal::LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.flags, pal::HHT_ONHEADER);
    // One pixel left of the edge at 108: the divider is wider than the line itself, so it can be
    // caught from beside it.
    hit.pt = pal::POINT{107, 5};
    header.SendMessage(pal::HDM_HITTEST, 0, reinterpret_cast<pal::LPARAM>(&hit));
    EXPECT_EQ(hit.flags, pal::HHT_ONDIVIDER);
}

TEST_F(ListCtrl, DragImageFollowsThePointerAtItsHotSpot) {
    Parent parent;
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    pal::CDragImage image;
    // There is no window at the start; one must exist after the first Move.
    EXPECT_EQ(image.GetWnd(), nullptr);
    image.SetPicture(
        &parent, pal::SIZE{40, 12}, pal::POINT{10, 4},
        [](pal::CDC& dc, const pal::RECT& client) { dc.FillSolidRect(&client, pal::RGB(0, 128, 0)); });
    image.Move(pal::POINT{200, 150});
    ASSERT_NE(image.GetWnd(), nullptr);
    EXPECT_TRUE(image.IsShown());
    pal::RECT rc;
    image.GetWnd()->GetWindowRect(&rc);
    // The hot spot (10, 4) of the picture lies under the pointer, so the corner is at 200 - 10 and
    // 150 - 4, in screen coordinates.
    EXPECT_EQ(rc.left, 190);
    EXPECT_EQ(rc.top, 146);
    EXPECT_EQ(rc.right - rc.left, 40);
    // Not a child window, so the image is not clipped to the parent's area.
    EXPECT_FALSE(image.GetWnd()->GetStyle() & pal::WS_CHILD);
    // The middle of the 40 by 12 picture carries the colour laid down by the paint function.
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(*image.GetWnd()), 20, 6), pal::RGB(0, 128, 0));
    image.Move(pal::POINT{220, 160});
    image.GetWnd()->GetWindowRect(&rc);
    // 220 less the same 10: the window that exists is moved along with the pointer.
    EXPECT_EQ(rc.left, 210);
    image.Hide();
    EXPECT_FALSE(image.IsShown());
}

}  // namespace
