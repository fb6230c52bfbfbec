// The shortcut bar: lines, gripper, large buttons and the strip laid out from the client size;
// dragging the gripper within the limits; hidden strip items; the selection notices.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "../trading/shortcutbar.h"
#include "paltest/guitest.h"
#include "zctest.h"

namespace {

class Parent : public paltest::HostWindow {
public:
    Parent(int w, int h) : HostWindow(w, h) {}
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> notices;
    pal::LRESULT answerChanging = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_SHORTCUTBAR_NOTIFY) {
            notices.emplace_back(wParam, lParam);
            return wParam == SCBN_SELCHANGING ? answerChanging : 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

struct Bar {
    zctest::AppFirst app;
    Parent parent;
    CZelShortCutBar bar;
    std::vector<std::unique_ptr<CZelShortCutBarPane>> panes;
    Bar(int w, int h, int items) : parent(w, h) {
        EXPECT_TRUE(bar.Create(kShortCutBarClass, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, w, h},
                               &parent, 0x4011));
        for (int i = 0; i < items; ++i) {
            auto pane = std::make_unique<CZelShortCutBarPane>();
            pane->Create(&bar, "Pane");
            bar.AddItem(0x3F2 + i, ("Item" + std::to_string(i)).c_str(), pane.get());
            panes.push_back(std::move(pane));
        }
    }
    pal::LPARAM Point(int x, int y) { return pal::MAKELPARAM(x, y); }
};

pal::RECT R(int l, int t, int r, int b) {
    return pal::RECT{l, t, r, b};
}

bool Same(const pal::RECT& a, const pal::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(ShortCutBar, ThreePanesFourLinesInTheDialogSize) {
    Bar b(200, 356, 3);
    b.bar.SetExpandedLinesCount(4);
    EXPECT_EQ(b.bar.GetExpandedLinesCount(), 4);
    EXPECT_TRUE(Same(b.bar.GetGripperRect(), R(0, 267, 200, 276)));
    EXPECT_TRUE(Same(b.bar.GetClientPaneRect(), R(0, 0, 200, 267)));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.bar.GetItem(i)->m_bLarge, 1);
        EXPECT_TRUE(Same(b.bar.GetItem(i)->m_rcItem, R(0, 276 + 20 * i, 200, 296 + 20 * i)));
    }
    CZelShortCutBarItem* expand = b.bar.GetItem(3);
    EXPECT_EQ(expand->m_bExpandButton, 1);
    EXPECT_EQ(expand->m_bLarge, 0);
    EXPECT_TRUE(Same(expand->m_rcItem, R(178, 336, 200, 356)));
    b.bar.SelectItem(b.bar.GetItem(0));
    zctest::SaveArtefact(paltest::Grab(b.parent), "shortcutbar_three_panes");
}

TEST(ShortCutBar, GripperDragKeepsTheClientMinimumAndLineLimits) {
    Bar b(200, 356, 12);  // 13 visible items with the expand item
    const pal::RECT grip = b.bar.GetGripperRect();
    b.bar.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, b.Point(100, grip.top + 2));
    EXPECT_TRUE(b.bar.IsDragging());
    struct Case {
        int y;
        int lines;
    };
    for (const Case& c :
         std::vector<Case>{{10, 9},   // 346 asked: (356 - 150 - 9) / 20 lines keep 150 pixels of client
                           {300, 2},  // 56 / 20
                           {356, 1},  // nothing asked: one line still
                           {200, 7}}) {
        SCOPED_TRACE(c.y);
        b.bar.SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, b.Point(100, c.y));
        EXPECT_EQ(b.bar.GetExpandedLinesCount(), c.lines);
        EXPECT_GE(b.bar.GetClientPaneRect().bottom, 150);
    }
    b.bar.SendMessage(pal::WM_LBUTTONUP, 0, b.Point(100, 200));
    EXPECT_FALSE(b.bar.IsDragging());

    Bar few(200, 356, 2);
    few.bar.SetExpandedLinesCount(10);
    EXPECT_EQ(few.bar.GetExpandedLinesCount(), 3);  // never more lines than visible items
}

TEST(ShortCutBar, StripHidesWhatDoesNotFitAndClicksThereSelectNothing) {
    Bar b(100, 356, 6);
    b.bar.SetExpandedLinesCount(1);
    // 7 visible items, 100 / 22 = 4 slots from x 12: three items, then the expand item.
    EXPECT_TRUE(Same(b.bar.GetItem(0)->m_rcItem, R(12, 336, 34, 356)));
    EXPECT_TRUE(Same(b.bar.GetItem(2)->m_rcItem, R(56, 336, 78, 356)));
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(b.bar.GetItem(i)->m_bHidden, 1) << i;
    EXPECT_TRUE(Same(b.bar.GetItem(6)->m_rcItem, R(78, 336, 100, 356)));
    // Left of the first slot, and on the expand item: nothing is selected.
    for (int x : {5, 90}) {
        b.bar.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, b.Point(x, 340));
        b.bar.SendMessage(pal::WM_LBUTTONUP, 0, b.Point(x, 340));
    }
    EXPECT_EQ(b.bar.GetSelectedItem(), nullptr);
    EXPECT_TRUE(b.parent.notices.empty());
}

TEST(ShortCutBar, SelectionNotices) {
    Bar b(200, 356, 3);
    b.bar.SetExpandedLinesCount(4);
    auto item = [&](int i) { return reinterpret_cast<pal::LPARAM>(b.bar.GetItem(i)); };

    // A click on item 1 selects it: changing, then changed; its pane becomes the client.
    b.bar.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, b.Point(50, 300));
    b.bar.SendMessage(pal::WM_LBUTTONUP, 0, b.Point(50, 300));
    ASSERT_EQ(b.parent.notices.size(), 2u);
    EXPECT_EQ(b.parent.notices[0], std::make_pair(SCBN_SELCHANGING, item(1)));
    EXPECT_EQ(b.parent.notices[1], std::make_pair(SCBN_SELCHANGED, item(1)));
    EXPECT_EQ(b.bar.GetClientWindow(), b.panes[1].get());
    EXPECT_TRUE(b.panes[1]->IsWindowVisible());

    // The selected item again, a release outside the pressed item, the expand item: nothing.
    b.parent.notices.clear();
    b.bar.SelectItem(b.bar.GetItem(1));
    b.bar.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, b.Point(50, 280));
    b.bar.SendMessage(pal::WM_LBUTTONUP, 0, b.Point(50, 320));
    b.bar.SelectItem(b.bar.GetItem(3));
    EXPECT_TRUE(b.parent.notices.empty());
    EXPECT_EQ(b.bar.GetSelectedItem(), b.bar.GetItem(1));

    // The parent refuses the change with -1.
    b.parent.answerChanging = -1;
    b.bar.SelectItem(b.bar.GetItem(2));
    ASSERT_EQ(b.parent.notices.size(), 1u);
    EXPECT_EQ(b.bar.GetSelectedItem(), b.bar.GetItem(1));
}

TEST(ShortCutBar, CaptionBeforeTheLineFeedAndPaneLayout) {
    Bar b(200, 356, 0);
    CZelShortCutBarPane pane;
    pane.Create(&b.bar, "Stock");
    pal::CWnd child;
    child.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 1, 1},
                   &pane, 5);
    pane.AddItem("Tree", &child);
    CZelShortCutBarItem* item = b.bar.AddItem(1, "Stock\nStocks by kind", &pane);
    EXPECT_EQ(item->m_strCaption, "Stock");
    EXPECT_EQ(item->m_strToolTip, "Stocks by kind");
    b.bar.SetExpandedLinesCount(2);
    b.bar.SelectItem(item);
    // The pane fills the client area; its one item from below the caption band and margin.
    pal::RECT rc;
    pane.GetClientRect(&rc);
    EXPECT_EQ(rc.bottom, b.bar.GetClientPaneRect().bottom);
    child.GetWindowRect(&rc);
    pane.ScreenToClient(&rc);
    EXPECT_EQ(rc.top, 25);
    EXPECT_EQ(rc.bottom, b.bar.GetClientPaneRect().bottom);
}
