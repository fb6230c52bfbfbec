// The draw list: the owner paints the header and the rows in view; rows are added at either end
// and trimmed at the cap; selection, scrolling, clicks and the mended edge cases (row height 0,
// the trim's selection and top, a header press or Up with nothing selected).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zctest.h"
#include "zelcontrol/drawlist.h"

using pal::RECT;
using pal::RGB;
using zelcontrol::dlist::CDListUnit;
using zelcontrol::dlist::DrawListItemInfo;

namespace {

// The owner: paints each row in a colour of its key and records what it was asked and told.
class Owner : public paltest::HostWindow {
public:
    Owner() : HostWindow(220, 200) {}
    struct Paint {
        int kind;
        std::uint32_t key;
        int position;
        int state;
    };
    std::vector<Paint> paints;
    std::vector<std::tuple<pal::UINT, int, int>> clicks;  // message, row, y

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        using namespace zelcontrol::dlist;
        if (message == WM_DLIST_DRAWITEM) {
            auto* info = reinterpret_cast<DrawListItemInfo*>(lParam);
            paints.push_back({info->nKind, info->dwKey, info->wPosition, info->nState});
            const pal::COLORREF c = info->nKind == 0 ? RGB(90, 90, 90)
                                    : info->nState == 0
                                        ? RGB(0, 0, 200)
                                        : RGB(0, static_cast<int>(100 + info->dwKey % 100), 0);
            info->pDC->FillSolidRect(info->pRect, c);
            return 1;
        }
        if (message >= WM_DLIST_LBUTTONUP && message <= WM_DLIST_HEADER_RBUTTONUP) {
            clicks.emplace_back(message, static_cast<short>((wParam >> 16) & 0xFFFF),
                                static_cast<short>((lParam >> 16) & 0xFFFF));
            return 1;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class DrawList : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }

    // A list of 200 x 120 (header 20, rows 20: 5 rows in view) with `rows` rows keyed 1, 2, ...
    std::unique_ptr<CDrawListWnd> Make(Owner& owner, int rows) {
        std::unique_ptr<CDrawListWnd> list(static_cast<CDrawListWnd*>(zelcontrol_IDrawList()));
        EXPECT_TRUE(
            list->CreateEx(0, pal::AfxRegisterWndClass(0), "",
                           pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                           RECT{0, 0, 200, 120}, &owner, 3001));
        list->AddColumn(0, 50, 0);
        list->AddColumn(0, 1, 1);
        list->AddColumn(0, 3, 1);
        list->RecalcColumnWidths(pal::FALSE);
        for (int i = 1; i <= rows; ++i)
            list->AddItem(pal::TRUE, CDListUnit(i, 0, {0, 0, 0}), pal::FALSE);
        return list;
    }
};

TEST_F(DrawList, OwnerPaintsTheHeaderAndTheRowsInViewAndGetsClicks) {
    Owner owner;
    auto list = Make(owner, 8);
    EXPECT_EQ(list->GetVisibleRowCount(), 5);
    EXPECT_TRUE(list->IsScrollBarShown());
    list->SelectRow(1, 0);
    owner.paints.clear();
    const QImage image = paltest::Grab(*list);
    zctest::SaveArtefact(image, "drawlist_rows");
    ASSERT_FALSE(owner.paints.empty());
    EXPECT_EQ(owner.paints[0].kind, 0);
    int rows = 0;
    for (const auto& p : owner.paints) {
        if (p.kind != 1) continue;
        ++rows;
        EXPECT_EQ(p.state, p.key == 2 ? 0 : 1);
        EXPECT_EQ(p.position, static_cast<int>(p.key) - 1);
    }
    EXPECT_EQ(rows, 5);  // the rows in view; the next band lies below the client area
    EXPECT_EQ(paltest::PixelAt(image, 5, 5), RGB(90, 90, 90));
    EXPECT_EQ(paltest::PixelAt(image, 5, 45), RGB(0, 0, 200));

    paltest::Click(*list, pal::POINT{30, 70});  // row 2
    paltest::Click(*list, pal::POINT{30, 5});   // header
    paltest::Click(*list, pal::POINT{30, 90}, Qt::RightButton);
    ASSERT_EQ(owner.clicks.size(), 3u);
    EXPECT_EQ(owner.clicks[0], std::make_tuple(zelcontrol::dlist::WM_DLIST_LBUTTONUP, 2, 70));
    EXPECT_EQ(std::get<0>(owner.clicks[1]), zelcontrol::dlist::WM_DLIST_HEADER_LBUTTONUP);
    EXPECT_EQ(std::get<1>(owner.clicks[1]), 0x7FFF);
    EXPECT_EQ(std::get<0>(owner.clicks[2]), zelcontrol::dlist::WM_DLIST_RBUTTONUP);
    EXPECT_EQ(list->GetSelectedIndex(), 2);  // the header press left the selection alone
}

TEST_F(DrawList, ColumnsShareTheFreeWidthByWeightAndSkipHiddenOnes) {
    Owner owner;
    auto list = Make(owner, 0);
    EXPECT_EQ(list->ColumnAt(0).m_nPixels, 50);
    EXPECT_EQ(list->ColumnAt(1).m_nPixels, 37);   // 150 * 1/4
    EXPECT_EQ(list->ColumnAt(2).m_nPixels, 113);  // 150 * 3/4 and the remainder
    list->SetColumnFlags(0, 1);                   // hidden
    RECT rc;
    list->GetColumnRect(&rc, 1, RECT{0, 20, 200, 40});
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right, 50);  // the proportional columns now share the whole width
}

TEST_F(DrawList, TrimAtTheCapDropsHalfAndKeepsSelectionAndTopOnLiveRows) {
    Owner owner;
    auto list = Make(owner, 0);
    list->SetMaxRows(10);
    for (int i = 1; i <= 9; ++i)
        list->AddItem(pal::TRUE, CDListUnit(i, 0), pal::FALSE);
    list->SelectRow(2, 0);  // key 3, dropped by the trim
    list->SetTopIndex(4);
    ASSERT_TRUE(list->AddItem(pal::TRUE, CDListUnit(10, 0), pal::FALSE));
    ASSERT_TRUE(list->AddItem(pal::TRUE, CDListUnit(11, 0), pal::FALSE));  // the tenth row: trim
    EXPECT_EQ(list->GetRowCount(), 6);
    EXPECT_EQ(list->RowAt(0).m_dwKey, 6u);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_LT(list->GetTopIndex(), list->GetRowCount());
    EXPECT_EQ(list->GetItemValue(3, -1), 0u);  // the units follow the rows

    // Top mode: rows from position 5 on go; a selection among the kept rows stays on its row.
    auto top = Make(owner, 0);
    top->SetMaxRows(10);
    for (int i = 1; i <= 10; ++i)
        top->AddItem(pal::TRUE, CDListUnit(i, 0), pal::FALSE);
    top->SelectRow(1, 0);
    ASSERT_TRUE(top->AddItem(pal::FALSE, CDListUnit(99, 0), pal::FALSE));
    EXPECT_EQ(top->GetRowCount(), 6);
    EXPECT_EQ(top->RowAt(0).m_dwKey, 99u);
    EXPECT_EQ(top->RowAt(top->GetSelectedIndex()).m_dwKey, 2u);
    EXPECT_FALSE(top->AddItem(pal::FALSE, CDListUnit(99, 0), pal::FALSE));  // duplicate key
}

// A cap of none or fewer rows keeps the row just added (the cap counts as one): the list neither
// cuts a negative half nor loses what it was given.
TEST_F(DrawList, ACapBelowOneRowKeepsTheRowJustAdded) {
    Owner owner;
    for (int cap : {0, -1, -7}) {
        SCOPED_TRACE(cap);
        for (pal::BOOL to_end : {pal::TRUE, pal::FALSE}) {
            auto list = Make(owner, 0);
            list->SetMaxRows(cap);
            for (int i = 1; i <= 3; ++i)
                ASSERT_TRUE(list->AddItem(to_end, CDListUnit(i, 0), pal::FALSE));
            ASSERT_GE(list->GetRowCount(), 1);
            EXPECT_EQ(list->RowAt(to_end ? list->GetRowCount() - 1 : 0).m_dwKey, 3u);
        }
    }
}

TEST_F(DrawList, ItemValuesAndEdgeCases) {
    Owner owner;
    auto list = Make(owner, 3);
    list->SetItemValue(2, 1, 1);
    list->ModifyItemValue(2, 1, 0, 3);  // 1 has a bit of 3: XOR gives 2
    EXPECT_EQ(list->GetItemValue(2, 1), 2u);
    EXPECT_TRUE(list->HasItemSecondFlag(2, 1));
    EXPECT_FALSE(list->HasItemFlag(77, 1, 0xFFFFFFFF));
    list->SetItemValue(2, 9, 5);  // beyond the cells: nothing
    EXPECT_EQ(list->GetItemValue(2, 9), 0u);

    EXPECT_EQ(list->HitTestRows(10, 5), zelcontrol::dlist::kHitHeader);
    EXPECT_EQ(list->HitTestRows(10, 95), -1);  // below the last row
    EXPECT_FALSE(list->IsScrollBarShown());    // every row in view
    EXPECT_EQ(list->GetTopIndex(), 0);

    list->SetRowHeight(0);  // refused: no division by zero
    list->MoveWindow(0, 0, 200, 100);
    EXPECT_EQ(list->GetVisibleRowCount(), 4);

    // Up with nothing selected selects nothing; Down selects the first row.
    list->SelectRow(-1, 0);
    list->SendMessage(pal::WM_KEYDOWN, pal::VK_UP, 0);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    list->SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 0);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    // Page Up with nothing selected goes to the first row.
    list->SelectRow(2, 0);
    list->SelectRow(-1, 0);
    list->SendMessage(pal::WM_KEYDOWN, pal::VK_PRIOR, 0);
    EXPECT_EQ(list->GetSelectedIndex(), 0);

    // A point is in the visible column that shows there, never in a hidden one.
    list->SetColumnFlags(0, 1);
    const RECT row{0, 20, 200, 40};
    EXPECT_EQ(list->HitTestColumn(row, pal::POINT{10, 30}), 1);
    EXPECT_EQ(list->HitTestColumn(row, pal::POINT{60, 30}), 2);
    EXPECT_EQ(list->HitTestColumn(row, pal::POINT{10, 50}), -1);
}

TEST_F(DrawList, RowsAddedAtTheTopKeepTheSelectionOnItsRowAndTheFirstRowInView) {
    Owner owner;
    auto list = Make(owner, 8);
    list->SelectRow(3, 0);
    ASSERT_TRUE(list->AddItem(pal::FALSE, CDListUnit(100, 0), pal::TRUE));
    EXPECT_EQ(list->GetSelectedIndex(), 4);
    EXPECT_EQ(list->GetTopIndex(), 0);  // within two pages of the top: back to the first row
    list->SelectRow(-1, 0);
    ASSERT_TRUE(list->AddItem(pal::FALSE, CDListUnit(101, 0), pal::TRUE));
    EXPECT_EQ(list->GetSelectedIndex(), -1);
}

TEST_F(DrawList, DragAboveTheRowsAutoScrollsUpwardsEveryTick) {
    Owner owner;
    auto list = Make(owner, 40);
    list->SelectRow(30, 3);
    const int top = list->GetTopIndex();
    ASSERT_GT(top, 20);
    list->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (40 << 16) | 30);
    list->SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON,
                      static_cast<pal::LPARAM>((static_cast<pal::WORD>(-200) << 16) | 30));
    EXPECT_EQ(list->GetAutoScrollStep(), -10);
    const int selected = list->GetSelectedIndex();
    ASSERT_TRUE(paltest::WaitUntil([&] { return list->GetSelectedIndex() <= selected - 20; }));
    EXPECT_LT(list->GetTopIndex(), top);
    list->SendMessage(pal::WM_LBUTTONUP, 0, (40 << 16) | 30);
    EXPECT_EQ(list->GetAutoScrollStep(), 0);
}

}  // namespace

namespace {

TEST_F(DrawList, ItsOwnScrollBarScrollsTheRows) {
    Owner owner;
    auto list = Make(owner, 12);
    ASSERT_TRUE(list->IsScrollBarShown());
    pal::SCROLLINFO si;
    ASSERT_TRUE(list->GetScrollInfo(pal::SB_VERT, &si));
    EXPECT_EQ(si.nMax, 11);
    EXPECT_EQ(si.nPage, 5u);
    list->SendMessage(pal::WM_VSCROLL, pal::SB_PAGEDOWN, 0);
    EXPECT_EQ(list->GetTopIndex(), 5);
    EXPECT_EQ(list->GetScrollPos(pal::SB_VERT), 5);
    list->SendMessage(pal::WM_VSCROLL, pal::SB_BOTTOM, 0);
    EXPECT_EQ(list->GetTopIndex(), 7);  // maximum - page + 1
    list->SendMessage(pal::WM_MOUSEWHEEL, static_cast<pal::WPARAM>(120 << 16), 0);
    EXPECT_EQ(list->GetTopIndex(), 6);
    owner.paints.clear();
    paltest::Grab(*list);
    ASSERT_FALSE(owner.paints.empty());
    EXPECT_EQ(owner.paints.back().key, 11u);  // the last row in view is the 11th
    zctest::SaveArtefact(paltest::Grab(*list), "drawlist_scrolled");
}

// An owner set in place of the parent goes before the list: the list paints and clicks without
// asking or telling anyone, and nothing of the gone window is read (its storage is taken over at
// once, as the heap may do).
TEST_F(DrawList, NothingOfAnOwnerThatWentIsRead) {
    Owner parent;
    auto list = Make(parent, 3);
    alignas(Owner) unsigned char storage[sizeof(Owner)];
    auto* owner = new (storage) Owner();
    list->SetOwner(owner);
    paltest::Grab(*list);
    EXPECT_FALSE(owner->paints.empty());
    owner->~Owner();
    std::memset(storage, 0xA5, sizeof storage);
    EXPECT_EQ(list->OwnerWindow(), nullptr);
    parent.paints.clear();
    paltest::Grab(*list);
    list->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, pal::MAKELPARAM(20, 30));
    list->SendMessage(pal::WM_LBUTTONUP, 0, pal::MAKELPARAM(20, 30));
    EXPECT_TRUE(parent.paints.empty());
    EXPECT_TRUE(parent.clicks.empty());
}

}  // namespace
