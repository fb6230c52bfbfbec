// The radio group: items from a text, clicks (the selected item again, press here and release
// there), arrow keys skipping disabled items, SetCurSel's limits, the buy/sell look, the title
// group keeping the focus away, and the button look.

#include <gtest/gtest.h>

#include <vector>

#include "../controls/controltypes.h"
#include "../controls/radio.h"
#include "zctest.h"

// Both functions return an object holding one reference, which the caller gives back through
// GetUnknown()->Release().
QB_EXPORT_C zelcontrol::IRadioButtonEx* zelCreateRadioButton();
QB_EXPORT_C zelcontrol::IRadioButtonEx* zelCreateTitleCtrl();

namespace {

// Keeps the item index that each selection notice carries in lParam, so a test can tell a
// selection that notified from a silent one. The messages still go on to the base class.
class RadioParent : public paltest::HostWindow {
public:
    RadioParent() : HostWindow(400, 200) {}
    std::vector<pal::LPARAM> selections;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT && pal::HIWORD(wParam) == zelcontrol::CE_RADIO_SELECT)
            selections.push_back(lParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

struct RadioFixture {
    // Declared before radio, so that it is constructed first and destroyed last: radio is created
    // as its child.
    RadioParent parent;
    CRadioEx radio;
    RadioFixture() {
        EXPECT_TRUE(radio.CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                                   pal::RECT{10, 10, 310, 40}, &parent, 50));
    }
    // Takes the cell from the control itself, so clicks follow the layout instead of fixed
    // coordinates.
    pal::POINT Centre(int index) {
        const pal::RECT cell = radio.HitCell(index);
        return pal::POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }
    // Hands the key straight to PreTranslateMessage, so neither the focus nor a message loop is
    // needed.
    void Key(int vk) {
        pal::MSG msg{};
        msg.hwnd = radio.m_hWnd;
        msg.message = pal::WM_KEYDOWN;
        msg.wParam = static_cast<pal::WPARAM>(vk);
        radio.PreTranslateMessage(&msg);
    }
};

class Radio : public ::testing::Test {
protected:
    // Runs before the test body, where each RadioFixture is a local; as a member of this class it
    // would be constructed before GuiApp is called.
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(Radio, FactoryItemsAndSelection) {
    zelcore::IZelUnknown* unknown = zelCreateObject(504);
    ASSERT_NE(unknown, nullptr);
    // The object came with a single reference, so this release returns 0.
    EXPECT_EQ(unknown->Release(), 0);
    zelcontrol::IRadioButtonEx* created = zelCreateRadioButton();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetItemCount(), 1);
    created->GetUnknown()->Release();

    RadioFixture f;
    // The empty piece between the two semicolons makes no item, hence two items, with the first
    // one selected.
    f.radio.SetItems("Buy;;Sell");
    ASSERT_EQ(f.radio.GetItemCount(), 2);
    EXPECT_EQ(f.radio.GetCurSel(), 0);
    EXPECT_EQ(f.radio.GetItemText(1), "Sell");
    EXPECT_EQ(f.radio.GetItemText(5), "");
    // A disabled item and an index past the end are both ignored and the selection stays; -1 is
    // accepted and clears it.
    f.radio.SetItemDisabled(1, 1);
    f.radio.SetCurSel(1);
    EXPECT_EQ(f.radio.GetCurSel(), 0);
    f.radio.SetCurSel(7);
    EXPECT_EQ(f.radio.GetCurSel(), 0);
    f.radio.SetCurSel(-1);
    EXPECT_EQ(f.radio.GetCurSel(), -1);
    f.radio.SetItems("");
    EXPECT_EQ(f.radio.GetItemCount(), 0);
    EXPECT_EQ(f.radio.GetCurSel(), -1);
    // Selections made by code send no notice to the parent; only clicks and keys do.
    EXPECT_TRUE(f.parent.selections.empty());
}

// Cells as wide as their texts: the widest line of a text with line breaks (typed "\\r\\n" or
// real ones, a break counting as ";"), plus 4 and the 14 of the radio mark (none in a title group).
TEST_F(Radio, AutoWidthCellsMeasureTheLongestPiece) {
    struct Case {
        const char* text;
        const char* measured;
        int title;
    };
    const Case cases[] = {
        {"Market", "Market", 0},
        {"Ab\\r\\nLonger", "Longer", 0},
        {"Wide;x\r\nab", "Wide", 0},
        {"abc;abd\r\nab", "abc", 1},
    };
    RadioFixture f;
    f.radio.SetCellAutoWidth(1);
    pal::CClientDC dc(nullptr);
    // The expected widths are measured with font 4, so they match only while the control lays out
    // its cells in that same font.
    pal::HGDIOBJ old = dc.SelectObject(static_cast<pal::HGDIOBJ>(zelGetFont(4)));
    for (const Case& c : cases) {
        // Set on each pass, because the cases share one control and the mode would carry over.
        f.radio.SetTitleMode(c.title);
        f.radio.SetItemText(0, c.text);
        const pal::RECT cell = f.radio.HitCell(0);
        EXPECT_EQ(cell.right - cell.left, dc.GetTextExtent(c.measured).cx + 4 + (c.title ? 0 : 14)) << c.text;
    }
    // The old font goes back in before dc is destroyed, as GDI expects of a selected object.
    dc.SelectObject(old);
}

TEST_F(Radio, ClicksNotifyAndTakeTheFocus) {
    RadioFixture f;
    f.radio.SetItems("One;Two;Three");
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    paltest::Click(f.radio, f.Centre(1));
    EXPECT_EQ(f.radio.GetCurSel(), 1);
    EXPECT_EQ(f.parent.selections, (std::vector<pal::LPARAM>{1}));
    EXPECT_EQ(pal::CWnd::GetFocus(), &f.radio);
    // The selected item again: notified again.
    paltest::Click(f.radio, f.Centre(1));
    EXPECT_EQ(f.parent.selections, (std::vector<pal::LPARAM>{1, 1}));
    // Press on one, release on another: nothing.
    paltest::MousePress(f.radio, f.Centre(0));
    // Item 1 is selected while the press is on 0 and the release on 2, so a control acting on
    // either half alone would change the selection.
    paltest::MouseRelease(f.radio, f.Centre(2));
    EXPECT_EQ(f.radio.GetCurSel(), 1);
    EXPECT_EQ(f.parent.selections.size(), 2u);
    zctest::SaveArtefact(paltest::Grab(f.radio), "radio_classic");
}

TEST_F(Radio, ArrowKeysSkipDisabledItems) {
    RadioFixture f;
    f.radio.SetItems("A;B;C;D");
    f.radio.SetItemDisabled(1, 1);
    f.Key(pal::VK_LEFT);  // on the first: nothing
    EXPECT_EQ(f.radio.GetCurSel(), 0);
    // From item 0 the key passes over the disabled 1 and lands on 2, with one notice for the whole
    // step.
    f.Key(pal::VK_RIGHT);
    EXPECT_EQ(f.radio.GetCurSel(), 2);
    EXPECT_EQ(f.parent.selections, (std::vector<pal::LPARAM>{2}));
    // Down moves like Right, from 2 to 3; the next key finds no further item and does not wrap
    // round to the first.
    f.Key(pal::VK_DOWN);
    f.Key(pal::VK_RIGHT);  // on the last: nothing
    EXPECT_EQ(f.radio.GetCurSel(), 3);
    // Up moves like Left: from 3 to 2, then over the disabled 1 to 0.
    f.Key(pal::VK_UP);
    f.Key(pal::VK_UP);
    EXPECT_EQ(f.radio.GetCurSel(), 0);
    // Nothing selected: Right selects the first enabled item without a notice.
    f.radio.SetItemDisabled(0, 1);
    // Items 0 and 1 are now both disabled, so the first one Right can select is 2.
    f.radio.SetCurSel(-1);
    // Drops the notices of the earlier keys, so the check below speaks of the next key alone.
    f.parent.selections.clear();
    f.Key(pal::VK_RIGHT);
    EXPECT_EQ(f.radio.GetCurSel(), 2);
    EXPECT_TRUE(f.parent.selections.empty());
}

TEST_F(Radio, BuySellLookAndTitleGroup) {
    RadioFixture f;
    f.radio.SetItems(" buy ;Other;SELL");
    // Without a border, ink found inside a cell is the cell's own drawing.
    f.radio.SetBorderStyle(0);
    f.radio.SetLookStyle(3);
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    const QImage grab = paltest::Grab(f.radio);
    zctest::SaveArtefact(grab, "radio_buysell");
    // The "Other" cell holds nothing but the background.
    const pal::RECT other = f.radio.HitCell(1);
    // The control's back colour is resolved through PimColorGetColor first, to get a value that
    // can be compared with grabbed pixels.
    const pal::COLORREF back = PimColorGetColor(f.radio.GetBackColor(), 0, 0);
    const QRect area(other.left, other.top, other.right - other.left, other.bottom - other.top);
    EXPECT_TRUE(paltest::InkBounds(grab, back, area).isEmpty());
    const pal::RECT buy = f.radio.HitCell(0);
    // " buy " is drawn in spite of its blanks and small letters.
    EXPECT_FALSE(
        paltest::InkBounds(grab, back, QRect(buy.left, buy.top, buy.right - buy.left, buy.bottom - buy.top))
            .isEmpty());

    // A title group keeps the focus where it was.
    zelcontrol::IRadioButtonEx* title = zelCreateTitleCtrl();
    ASSERT_NE(title, nullptr);
    auto* wnd = static_cast<CRadioEx*>(title->GetWnd());
    ASSERT_TRUE(wnd->CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 60, 310, 90},
                              &f.parent, 51));
    title->SetItems("X;Y");
    // The focus starts on the parent, so the check below fails if the click moves it to the title
    // group. The click must still change the selection.
    f.parent.SetFocus();
    const pal::RECT cell = wnd->HitCell(1);
    paltest::Click(*wnd, pal::POINT{(cell.left + cell.right) / 2, 10});
    EXPECT_EQ(title->GetCurSel(), 1);
    EXPECT_NE(pal::CWnd::GetFocus(), wnd);
    title->GetUnknown()->Release();
}

TEST_F(Radio, ButtonLook) {
    RadioFixture f;
    f.radio.SetButtonLook(1);
    f.radio.SetItems("Day;Week;Month");
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    paltest::Click(f.radio, f.Centre(2));
    EXPECT_EQ(f.radio.GetCurSel(), 2);
    // The picture is only saved for viewing; the checks here cover the selection, by click and by
    // code.
    zctest::SaveArtefact(paltest::Grab(f.radio), "radio_buttons");
    f.radio.SetCurSel(0);
    EXPECT_EQ(f.radio.GetCurSel(), 0);
}

}  // namespace
