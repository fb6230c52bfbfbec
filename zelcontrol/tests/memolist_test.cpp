// The memo list and its header, offscreen.

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>

#include "memolist.h"
#include "pal/controls/menu.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "trading_env.h"

namespace {

// A parent that records the list's notices.
class ListHost : private tradingtest::AppFirst, public pal::CWnd {
public:
    ListHost() {
        // No parent is given, so the host is a top-level window. AppFirst stands before pal::CWnd
        // in the base list and is therefore constructed before the window object.
        CreateEx(0, nullptr, "", pal::WS_POPUP | pal::WS_VISIBLE, pal::RECT{0, 0, 500, 300}, nullptr, 0);
    }
    // The window goes while this class is still whole, so messages sent during its destruction
    // still reach the override below and its vector. A base destructor would no longer dispatch to
    // it.
    ~ListHost() override {
        if (IsWindow()) DestroyWindow();
    }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == CCexMemoListCtrl::kMessage0 || message == CCexMemoListCtrl::kMessage1) {
            // Six codes are left out of the record but still answered with 0 like the rest, so the
            // tests can compare the recorded notices exactly.
            if (wParam != 1127 && wParam != 1132 && wParam != 1125 && wParam != 1126 && wParam != 1130 &&
                wParam != 1131)
                notices.push_back({message, static_cast<int>(wParam)});
            return 0;
        }
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
    // Message and code of each recorded notice in order of arrival; lParam is not kept.
    std::vector<std::pair<pal::UINT, int>> notices;
};

struct MemoList {
    // Declared before the list, so it is constructed first and destroyed last: the list's parent
    // window outlives the list.
    ListHost host;
    CCexMemoListCtrl list;
    explicit MemoList(int width = 401, int kind = 0) {
        // The kind is set before Create, so the window has it from its first message on.
        list.listKind = kind;
        // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(list.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::LVS_REPORT | pal::LVS_OWNERDRAWFIXED |
                                    pal::LVS_SHOWSELALWAYS | pal::LVS_SINGLESEL,
                                pal::RECT{0, 0, width, 200}, &host, 6666));
    }
    std::vector<int> Widths() {
        std::vector<int> w;
        for (int c = 0; c < list.GetColumnCount(); ++c)
            w.push_back(list.GetColumnWidth(c));
        return w;
    }
};

TEST(MemoList, StretchedColumnsFillTheWidthAndTheLastTakesTheRest) {
    MemoList m;
    // Index 99 lies far past the end and still appends: the titles keep the order of insertion, as
    // the check of title 2 below shows.
    for (const char* title : {"Stock", "date", "Contents"})
        m.list.InsertColumn(99, title);
    // The weights add up to 4. With a width of 401 the first column gets 401 / 4 = 100, the second
    // 401 / 2 = 200, and the last the remaining 101 plus one pixel, 102.
    m.list.SetColumnStretch(0, 1);
    m.list.SetColumnStretch(1, 2);
    m.list.SetColumnStretch(2, 1);
    pal::RECT client;
    m.list.GetClientRect(&client);
    ASSERT_EQ(client.right, 401);
    // All rows fit: one more pixel for the last column.
    EXPECT_EQ(m.Widths(), (std::vector<int>{100, 200, 102}));
    EXPECT_EQ(m.list.noHorizontalScroll, 1);
    // Forty rows cannot fit in a list 200 pixels high, which brings up the vertical scroll bar.
    for (int r = 0; r < 40; ++r)
        m.list.InsertItem(r, "n", "A000001", "t", 0, 0);
    // With a vertical scroll bar the client is narrower and nothing is added.
    m.list.FitColumns();
    // Read again, since the bar has taken part of the client area; the expected widths must come
    // from the new value.
    m.list.GetClientRect(&client);
    const int W = client.right;
    ASSERT_LT(W, 401);
    // The last column absorbs what the integer divisions drop. A client width of 385, for example,
    // would give 96, 192 and 97.
    EXPECT_EQ(m.Widths(), (std::vector<int>{W / 4, W / 2, W - W / 4 - W / 2}));
    EXPECT_EQ(m.list.GetColumnTitle(2), "Contents");
    // Asking for a title past the last column gives an empty text, and a negative row is refused
    // with -1.
    EXPECT_EQ(m.list.GetColumnTitle(3), "");
    EXPECT_EQ(m.list.InsertItem(-1, "x", "y", 0, 0), -1);
}

// The memo manager's columns ("Select" 0, "Stock" 25, "date" 15, "Contents" 60) fill the width
// one pixel beyond it; the horizontal bar stays away whatever comes after the fitting: rows
// inserted, the rows refilled, a column widened, the list resized.
TEST(MemoList, NoHorizontalBarWhileTheStretchedColumnsFillTheWidth) {
    struct Case {
        const char* name;
        // Runs once the four columns are in place and stretched.
        std::function<void(CCexMemoListCtrl&)> after;
    };
    auto insert = [](CCexMemoListCtrl& list, int rows) {
        for (int r = 0; r < rows; ++r)
            list.InsertItem(r, "name", "A000001", "20240102", 0, 0);
    };
    // The lambdas capture insert by reference, so it has to be declared before this array and
    // outlive it.
    const Case cases[] = {
        {"no rows", [](CCexMemoListCtrl&) {}},
        {"three rows", [&](CCexMemoListCtrl& list) { insert(list, 3); }},
        {"three rows, refilled",
         [&](CCexMemoListCtrl& list) {
             insert(list, 3);
             list.DeleteAllItems();
             insert(list, 3);
         }},
        {"a column widened",
         [&](CCexMemoListCtrl& list) {
             insert(list, 3);
             // The columns already reach the right edge, so 80 more pixels push them well past it.
             list.SetColumnWidth(3, list.GetColumnWidth(3) + 80);
         }},
        {"the list resized",
         [&](CCexMemoListCtrl& list) {
             insert(list, 3);
             // The columns were fitted to 401 pixels; at 300 their old widths would no longer fit.
             list.SetWindowPos(nullptr, 0, 0, 300, 150, pal::SWP_NOZORDER | pal::SWP_NOMOVE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoList m;
        int index = 0;
        // The weights sum to 100 and so read as percentages; a weight of 0 claims no share of the
        // width.
        for (const auto& [title, weight] : {std::pair{"Select", 0}, std::pair{"Stock", 25},
                                            std::pair{"date", 15}, std::pair{"Contents", 60}}) {
            m.list.InsertColumn(index, title);
            m.list.SetColumnStretch(index, weight);
            m.list.SetColumnSortable(index);
            ++index;
        }
        c.after(m.list);
        // The flag is the list's own record, the style bit tells whether the window really carries
        // the bar; both have to agree.
        EXPECT_EQ(m.list.noHorizontalScroll, 1);
        EXPECT_EQ(m.list.GetStyle() & pal::WS_HSCROLL, 0u) << "horizontal scroll bar shown";
    }
}

TEST(MemoList, HeaderClicksSortAsTextsAndSortByColumnAsNumbers) {
    MemoList m;
    m.list.InsertColumn(0, "Stock");
    m.list.InsertColumn(1, "n");
    // The field is set directly, without SetColumnSortable, so the column keeps its default
    // numeric comparison.
    m.list.columns[1].sortable = 1;  // numeric by default
    // Chosen so that the two orders differ: as numbers 2, 9, 10, but as texts "10", "2", "9".
    const char* values[] = {"9", "10", "2"};
    for (int r = 0; r < 3; ++r) {
        m.list.InsertItem(r, ("row" + std::to_string(r)).c_str(), "code", 0, 0);
        m.list.SetItemText(r, 1, values[r]);
    }
    auto column = [&](int c) {
        std::vector<std::string> out;
        for (int r = 0; r < m.list.GetItemCount(); ++r)
            out.push_back(m.list.GetItemText(r, c));
        return out;
    };
    m.list.SortByColumn(1, 1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"2", "9", "10"}));
    // The cells travel with their rows.
    EXPECT_EQ(m.list.RowCells(2)->at(1).text, "10");
    // Plays the header's part: the click notification is built by hand and sent synchronously, so
    // the new order can be checked as soon as this returns.
    auto click = [&](int item) {
        pal::NMHEADER nm;
        nm.hdr.hwndFrom = m.list.Header().m_hWnd;
        nm.hdr.idFrom = 0;
        nm.hdr.code = pal::HDN_ITEMCLICKA;
        nm.iItem = item;
        m.list.SendMessage(pal::WM_NOTIFY, 0, reinterpret_cast<pal::LPARAM>(&nm));
    };
    click(0);  // not sortable: nothing
    EXPECT_EQ(m.list.sortColumn, 1);
    // The column was ascending by number; one click makes it descending by text, and the next one
    // ascending again.
    click(1);  // the same column: the direction turns, texts compared
    EXPECT_EQ(column(1), (std::vector<std::string>{"9", "2", "10"}));
    click(1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"10", "2", "9"}));
    EXPECT_EQ(m.list.sortAscending, 1);
    EXPECT_EQ(m.list.TipText(0, 0).back(), ')');
}

TEST(MemoList, RightClickReportsThenTheMenuCommandAndKindOneHasNoMenu) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        MemoList m(401, kind);
        m.list.InsertColumn(0, "Stock");
        m.list.SetColumnStretch(0, 100);
        m.list.InsertItem(0, "name", "A000001", 0, 0);
        bool menuShown = false;
        // Queued before the click because tracking a menu can hold up SendMessage until the menu
        // ends. The timer then fires inside that wait and closes the menu. For kind 1 it fires in
        // the wait further down, finds no menu and gives up after 3 seconds.
        QTimer::singleShot(0, [&] {
            paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }, 3000);
            menuShown = pal::GetTrackedMenuWindow() != 0;
            pal::EndMenu();
        });
        m.list.SendMessage(pal::WM_RBUTTONDOWN, 0, pal::MAKELPARAM(10, 30));
        m.list.SendMessage(pal::WM_RBUTTONUP, 0, pal::MAKELPARAM(10, 30));
        // The condition never holds, so this simply runs the event loop for 200 ms and lets late
        // notices arrive.
        paltest::WaitUntil([] { return false; }, 200);
        if (kind == 0) {
            EXPECT_TRUE(menuShown);
            // First the report of the click with 1134, then the menu's command, which is 0 because
            // the menu was ended without a choice.
            const std::vector<std::pair<pal::UINT, int>> expected = {{1124, 1134}, {1124, 0}};
            EXPECT_EQ(m.host.notices, expected);
        } else {
            EXPECT_FALSE(menuShown);
            EXPECT_TRUE(m.host.notices.empty());
        }
        // Cleared so that the last notice below can only come from the left click.
        m.host.notices.clear();
        m.list.SendMessage(pal::WM_LBUTTONDOWN, 0, pal::MAKELPARAM(10, 30));
        m.list.SendMessage(pal::WM_LBUTTONUP, 0, pal::MAKELPARAM(10, 30));
        ASSERT_FALSE(m.host.notices.empty());
        EXPECT_EQ(m.host.notices.back().second, kind == 0 ? 1135 : 1136);
    }
}

TEST(MemoList, TheCellUnderTheMouseIsTheTipsToolAndTheFrameIsDrawn) {
    MemoList m;
    // SWP_FRAMECHANGED makes the window work out its frame anew; the style bit alone would not
    // change the non-client area.
    m.list.ModifyStyle(0, pal::WS_BORDER, pal::SWP_FRAMECHANGED);
    m.list.InsertColumn(0, "Stock");
    m.list.InsertColumn(1, "Contents");
    m.list.SetColumnStretch(0, 1);
    m.list.SetColumnStretch(1, 1);
    m.list.InsertItem(0, "name", "A000001", "first line\nsecond", 0, 0);
    m.list.SetItemText(0, 1, "first line\nsecond");
    pal::RECT first{}, second{};
    ASSERT_TRUE(m.list.GetSubItemRect(0, 0, pal::LVIR_LABEL, &first));
    ASSERT_TRUE(m.list.GetSubItemRect(0, 1, pal::LVIR_LABEL, &second));
    struct Case {
        pal::POINT at;
        // The tool number is the column plus one, so 0 is free to mean that no cell is under the
        // mouse.
        pal::UINT_PTR tool;
        std::string text;
    };
    const int y = (first.top + first.bottom) / 2;
    for (const Case& c :
         {Case{{first.left + 5, y}, 1, "name(A000001)"}, Case{{second.left + 5, y}, 2, "first line\nsecond"},
          Case{{5, first.bottom + 40}, 0, ""}}) {
        m.list.SendMessage(pal::WM_MOUSEMOVE, 0, pal::MAKELPARAM(c.at.x, c.at.y));
        EXPECT_EQ(m.list.TipTool(), c.tool);
        std::string text;
        // Tool 0 stands for no cell, so there is no text to ask for and the string stays empty.
        if (c.tool != 0) m.list.Tips().GetText(text, &m.list, c.tool);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(m.list.Tips().GetMaxTipWidth(), 500);
    // The last case left the pointer below the row, which must have removed the tool.
    EXPECT_EQ(m.list.Tips().GetToolCount(), 0);
    // The cell's tip follows a change of its text; the rows' going takes it away.
    const pal::LPARAM onText = pal::MAKELPARAM(second.left + 5, y);
    m.list.SendMessage(pal::WM_MOUSEMOVE, 0, onText);
    m.list.SetItemText(0, 1, "changed");
    // The pointer returns to the same cell, so a tip that was renewed only on entering another
    // cell would still show the old text.
    m.list.SendMessage(pal::WM_MOUSEMOVE, 0, onText);
    std::string text;
    m.list.Tips().GetText(text, &m.list, 2);
    EXPECT_EQ(text, "changed");
    m.list.DeleteAllItems();
    EXPECT_EQ(m.list.Tips().GetToolCount(), 0);
    // A one-pixel frame of the list's line colour on the outer edge.
    const QImage shot = m.list.grab().toImage();
    // Sampled at the middle of the left edge and of the bottom edge, on the outermost pixels.
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2), QColor(0x49, 0x8A, 0xB1));
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 1), QColor(0x49, 0x8A, 0xB1));
}

// The areas without rows (below the last row, right of the rows) show the list's own background
// colour, not the system's window colour.
TEST(MemoList, EmptyAreasShowTheListsBackColour) {
    MemoList m;
    m.list.InsertColumn(0, "Stock");
    // A column of 120 pixels in a list 401 wide leaves a broad area without cells on the right.
    m.list.SetColumnWidth(0, 120);
    m.list.backColor = pal::RGB(0x33, 0x66, 0x99);
    for (int r = 0; r < 2; ++r)
        m.list.InsertItem(r, "name", "A000001", "text", 0, 0);
    pal::RECT last{};
    ASSERT_TRUE(m.list.GetSubItemRect(1, 0, pal::LVIR_BOUNDS, &last));
    pal::RECT client;
    m.list.GetClientRect(&client);
    // Both gaps must exceed 10 pixels, so that the samples taken 8 pixels beyond the rows still
    // fall inside the client area.
    ASSERT_LT(last.bottom + 10, client.bottom);
    ASSERT_LT(last.right + 10, client.right);
    const QImage shot = paltest::Grab(m.list);
    const QColor back(0x33, 0x66, 0x99);
    EXPECT_EQ(shot.pixelColor(10, last.bottom + 8), back) << "below the rows";
    EXPECT_EQ(shot.pixelColor(last.right + 8, (last.top + last.bottom) / 2), back) << "right of the rows";
}

TEST(MemoListHeader, HeightFollowsTheFontAndDividersDoNotResize) {
    MemoList m;
    m.list.InsertColumn(0, "Stock");
    m.list.InsertColumn(1, "date");
    m.list.SetColumnStretch(0, 1);
    m.list.SetColumnStretch(1, 1);
    CCexHeaderCtrl& header = m.list.Header();
    pal::CDC* dc = header.GetDC();
    // The height is measured with the header's own font. Without one the DC's current font stays,
    // and there is nothing to put back before the DC is released.
    pal::CFont* old = header.GetFont() != nullptr ? dc->SelectObject(header.GetFont()) : nullptr;
    pal::TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    if (old != nullptr) dc->SelectObject(old);
    header.ReleaseDC(dc);
    struct Case {
        int fixed, height;
    };
    // A fixedHeight of -1 derives the height from the font, text height plus 8; a value such as 16
    // is taken as it is.
    for (const Case& c : {Case{-1, tm.tmHeight + 8}, Case{16, 16}}) {
        header.fixedHeight = c.fixed;
        // Made anew for each case, because Layout moves the top of this rectangle down.
        pal::RECT rc{0, 0, 401, 200};
        pal::WINDOWPOS pos;
        pal::HDLAYOUT layout{&rc, &pos};
        EXPECT_TRUE(header.Layout(&layout));
        // For the fixed height of 16 the header is 18 pixels tall while the rows start at 16.
        EXPECT_EQ(pos.cy, c.height + 2);
        EXPECT_EQ(pos.cx, 401);
        EXPECT_EQ(rc.top, c.height);  // the rows start 2 pixels above the header's bottom
    }
    const int before = m.list.GetColumnWidth(0);
    pal::RECT item{};
    header.GetItemRect(0, &item);
    // The press lands on the divider at the first column's right edge. Dragging it 40 pixels would
    // normally widen the column, and a double click there would fit it to its content.
    header.SendMessage(pal::WM_LBUTTONDOWN, 0, pal::MAKELPARAM(item.right, 5));
    header.SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, pal::MAKELPARAM(item.right + 40, 5));
    header.SendMessage(pal::WM_LBUTTONUP, 0, pal::MAKELPARAM(item.right + 40, 5));
    header.SendMessage(pal::WM_LBUTTONDBLCLK, 0, pal::MAKELPARAM(item.right, 5));
    EXPECT_EQ(m.list.GetColumnWidth(0), before);
    // A header without an owner list paints its dark band only.
    CCexHeaderCtrl bare;
    // Placed at y 210, below the 200-pixel list, so the two children do not overlap.
    ASSERT_TRUE(bare.Create(pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 210, 100, 230}, &m.host, 5));
    bare.UpdateWindow();
    bare.RedrawWindow();
    // The mask drops the alpha byte, leaving only red, green and blue to compare at the centre of
    // the 100 by 20 band.
    EXPECT_EQ(bare.Surface().pixelColor(50, 10).rgb() & 0xFFFFFF, 0x3B3D49u);
}

}  // namespace
