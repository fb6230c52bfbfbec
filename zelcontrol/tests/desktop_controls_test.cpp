// The basic controls on a real X server with a window manager (Xvfb and openbox), met the way a
// user meets them: the real pointer (XTest) moving over the date field onto its drop-down button,
// resting on a push button for its tip after another screen closed, and a click and the Insert
// key in a masked edit, whose caret shows the typing mode; Page Up in a draw list with nothing
// selected. What the user sees is read from the server's own picture of the screen.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>

#include "../controls/datepicker.h"
#include "../controls/skinbutton.h"
#include "pal/controls/tooltip.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "zctest.h"
#include "zelcontrol/drawlist.h"
#include "zelcontrol/editex.h"
#include "zeldrawing/color.h"

using pal::RECT;

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
qbdesktop::DesktopSession& Desk() {
    return *qbdesktop::ProgramDesktop::Get();
}

constexpr int kLong = 30000;  // ms; generous, for a loaded machine

// A screen of its own: a managed top-level window with a title.
std::unique_ptr<paltest::HostWindow> Screen(const char* title, QPoint at, int width = 320, int height = 140) {
    auto screen =
        std::make_unique<paltest::HostWindow>(width, height, at, pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE);
    screen->SetWindowText(title);
    return screen;
}

// Whether the screen titled `title` shows, waiting with the application's events running (its
// window is mapped and named through them).
bool Shows(const std::string& title) {
    return paltest::WaitUntil([&] { return !Desk().Windows("^" + title + "$").empty(); }, kLong);
}

// Where a client point of a window lies on the screen.
pal::POINT OnScreen(pal::CWnd& wnd, pal::POINT client) {
    wnd.ClientToScreen(&client);
    return client;
}

// The part of the server's picture of the screen that a client rectangle of a window covers.
QImage Shown(pal::CWnd& wnd, const RECT& client, const std::string& name) {
    const pal::POINT at = OnScreen(wnd, pal::POINT{client.left, client.top});
    return Desk()
        .Grab(qbtest::TempDir(), name)
        .copy(at.x, at.y, client.right - client.left, client.bottom - client.top)
        .convertToFormat(QImage::Format_RGB32);
}

class ControlsOnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (qbdesktop::ProgramDesktop::Get() == nullptr)
            GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                         << " (scripts/setup.sh installs the tools)";
        paltest::GuiApp();
        zctest::SetTheme(0);
    }
    // The pointer goes to a point of the screen (the server has it there when this returns).
    static void MoveTo(pal::POINT p) { Desk().Move(p.x, p.y); }
};

// The pointer rests on the date field's frame above its button, then moves down onto the button
// without leaving the field: the button turns hot.
TEST_F(ControlsOnADesktop, TheDateFieldsButtonTurnsHotUnderThePointer) {
    auto screen = Screen("Date field", QPoint(60, 60));
    CComboPopupEx field;
    ASSERT_TRUE(field.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                               RECT{20, 20, 160, 44}, screen.get(), 7));
    ASSERT_TRUE(Shows("Date field"));
    const RECT button = field.ButtonRect();
    const QImage cold = zctest::DropDownButtonPicture(button, 1),
                 hot = zctest::DropDownButtonPicture(button, 2);
    ASSERT_NE(cold, hot);
    const int x = (button.left + button.right) / 2;
    MoveTo(OnScreen(field, pal::POINT{x, 1}));  // the frame, above the button
    ASSERT_TRUE(paltest::WaitUntil([&] { return field.m_bHover == 1; }, kLong));
    EXPECT_TRUE(paltest::WaitUntil([&] { return Shown(field, button, "datefield_frame") == cold; }, kLong));
    MoveTo(OnScreen(field, pal::POINT{x, (button.top + button.bottom) / 2}));
    EXPECT_TRUE(paltest::WaitUntil([&] { return Shown(field, button, "datefield_button") == hot; }, kLong));
}

// The screen whose button set the first tip closes; the pointer resting on another screen's
// button still shows that button's tip.
TEST_F(ControlsOnADesktop, AButtonsTipOutlivesTheScreenThatSetTheFirstTip) {
    auto first_screen = Screen("First screen", QPoint(60, 60));
    auto second_screen = Screen("Second screen", QPoint(460, 60));
    CButtonEx first, second;
    ASSERT_TRUE(
        first.Create("Buy", pal::WS_CHILD | pal::WS_VISIBLE, RECT{20, 20, 120, 50}, first_screen.get(), 1));
    ASSERT_TRUE(second.Create("Sell", pal::WS_CHILD | pal::WS_VISIBLE, RECT{20, 20, 120, 50},
                              second_screen.get(), 2));
    first.SetTooltip("Buy now", pal::TRUE);
    second.SetTooltip("Sell now", pal::TRUE);
    ASSERT_TRUE(Shows("Second screen"));
    first_screen.reset();
    ASSERT_TRUE(paltest::WaitUntil([&] { return Desk().Windows("^First screen$").empty(); }, kLong));

    const pal::POINT rest = OnScreen(second, pal::POINT{50, 15});
    MoveTo(pal::POINT{rest.x - 5, rest.y});
    MoveTo(rest);
    auto tip_shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<pal::CToolTipCtrl*>(w) != nullptr && w->isVisible()) return true;
        return false;
    };
    EXPECT_TRUE(paltest::WaitUntil(tip_shown, kLong));
    std::string tip;
    second.GetTooltip(&tip);
    EXPECT_EQ(tip, "Sell now");
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "button_tip_failed");
}

// A click in a masked edit shows a caret as wide as a digit (it overwrites); Insert switches to
// inserting and the caret is thin again. A field with both scroll bars fills the square between.
TEST_F(ControlsOnADesktop, TheMaskedEditsCaretShowsTheTypingMode) {
    auto screen = Screen("Masked edit", QPoint(60, 60), 320, 160);
    CEditEx edit, lines;
    edit.SetMaskText("9999");
    edit.SetFullSelectionMode(0);
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, RECT{20, 20, 220, 44}, screen.get(), 9));
    ASSERT_TRUE(lines.Create(pal::WS_VISIBLE | pal::ES_MULTILINE | pal::WS_HSCROLL | pal::WS_VSCROLL,
                             RECT{20, 60, 220, 140}, screen.get(), 10));
    lines.SetBackColor(RgbMakePimColor(pal::RGB(0x20, 0x40, 0x60)));
    ASSERT_TRUE(Shows("Masked edit"));
    RECT client{};
    edit.GetClientRect(&client);
    int digit = 0;
    {
        pal::CClientDC dc(&edit);
        pal::CFont* old = dc.SelectObject(edit.GetFont());
        digit = dc.GetTextExtent("0").cx;
        dc.SelectObject(old);
    }
    // The field holds prompt spaces only: the caret is the one mark across the middle row.
    auto caret_width = [&] {
        const QImage shown = Shown(edit, client, "masked_edit");
        const int y = (client.bottom - client.top) / 2;
        const QRgb back = shown.pixel(shown.width() - 2, y);
        int marked = 0;
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != back) ++marked;
        return marked;
    };
    const pal::POINT at = OnScreen(edit, pal::POINT{4, (client.bottom - client.top) / 2});
    Desk().Click(at.x, at.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }, kLong));
    EXPECT_TRUE(paltest::WaitUntil([&] { return caret_width() == digit; }, kLong)) << caret_width();
    Desk().Key("Insert");
    ASSERT_TRUE(paltest::WaitUntil([&] { return edit.InsertMode(); }, kLong));
    EXPECT_TRUE(paltest::WaitUntil([&] { return caret_width() == 1; }, kLong)) << caret_width();

    RECT inside{};
    lines.GetClientRect(&inside);
    const pal::POINT corner =
        OnScreen(lines, pal::POINT{inside.right + pal::GetSystemMetrics(pal::SM_CXVSCROLL) / 2,
                                   inside.bottom + pal::GetSystemMetrics(pal::SM_CYHSCROLL) / 2});
    pal::COLORREF seen = 0;
    EXPECT_TRUE(paltest::WaitUntil(
        [&] {
            seen = paltest::PixelAt(Desk().Grab(qbtest::TempDir(), "masked_edit_corner"), corner.x, corner.y);
            return seen == zctest::Stored(pal::RGB(0x20, 0x40, 0x60));
        },
        kLong))
        << std::hex << seen;
}

// A screen that paints the rows of its draw lists: the selected row blue, the others green.
class DrawListScreen : public paltest::HostWindow {
public:
    DrawListScreen() : HostWindow(320, 200, QPoint(60, 60), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE) {
        SetWindowText("Draw list");
    }
    static constexpr pal::COLORREF kSelected = pal::RGB(0, 0, 200);
    static constexpr pal::COLORREF kRow = pal::RGB(0, 150, 0);
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::dlist::WM_DLIST_DRAWITEM) {
            auto* info = reinterpret_cast<zelcontrol::dlist::DrawListItemInfo*>(lParam);
            info->pDC->FillSolidRect(info->pRect, info->nKind == 0    ? pal::RGB(90, 90, 90)
                                                  : info->nState == 0 ? kSelected
                                                                      : kRow);
            return 1;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// A click in a draw list below its rows selects nothing; Page Up then selects the first row.
TEST_F(ControlsOnADesktop, PageUpInADrawListWithNothingSelectedGoesToTheFirstRow) {
    DrawListScreen screen;
    std::unique_ptr<CDrawListWnd> list(static_cast<CDrawListWnd*>(zelcontrol_IDrawList()));
    ASSERT_TRUE(list->CreateEx(0, pal::AfxRegisterWndClass(0), "",
                               pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                               RECT{10, 10, 210, 130}, &screen, 3001));
    list->AddColumn(0, 1, 1);
    for (std::uint32_t key = 1; key <= 3; ++key)
        list->AddItem(pal::TRUE, zelcontrol::dlist::CDListUnit(key, 0, {0}), pal::TRUE);
    ASSERT_TRUE(Shows("Draw list"));
    const RECT first_row{20, 20, 180, 40};  // header 20 pixels, rows 20 pixels
    auto first_row_is = [&](pal::COLORREF colour) {
        return paltest::PixelAt(Shown(*list, first_row, "drawlist_first_row"), 40, 10) == colour;
    };
    ASSERT_TRUE(paltest::WaitUntil([&] { return first_row_is(DrawListScreen::kRow); }, kLong));

    const pal::POINT below = OnScreen(*list, pal::POINT{60, 100});
    Desk().Click(below.x, below.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == list.get(); }, kLong));
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    Desk().Key("Prior");
    EXPECT_TRUE(paltest::WaitUntil([&] { return list->GetSelectedIndex() == 0; }, kLong))
        << list->GetSelectedIndex();
    EXPECT_TRUE(paltest::WaitUntil([&] { return first_row_is(DrawListScreen::kSelected); }, kLong));
}

}  // namespace
