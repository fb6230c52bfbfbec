// Titled windows: the caption and frame in the theme's colours (active and inactive), the close
// button's looks through a press with real mouse input, hit tests, the region after a resize,
// and a disabled window.

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "pal/message.h"
#include "zdtest.h"
#include "zeldrawing/color.h"
#include "zeldrawing/titlewnd.h"

namespace {

using pal::COLORREF;

// Both creation paths use this outer size: dialogs as the right and bottom edge, 60 + 300 and 40 +
// 200, and frames as a width and height. The expected pixel places below are worked out from it.
constexpr int kWidth = 300;
constexpr int kHeight = 200;

COLORREF Palette(int index) {
    return zelJXColor(static_cast<pal::WORD>(index), 0);
}

// Each class records WM_CLOSE instead of closing, so that a test sees the close message.
template <class Base>
class Probe : public Base {
public:
    int closes = 0;

protected:
    void OnClose() override { ++closes; }
};

using DialogProbe = Probe<CTitleDialog>;
using SheetProbe = Probe<CTitleSheet>;
using FrameProbe = Probe<CTitleFrameWnd>;
using WndProbe = Probe<CWndFrameWnd>;

// One titled window of any class, made and shown at (60, 40) with the size above.
struct Titled {
    // Owns the window. The two members below point into the same object, so they hold only as long
    // as this one does. Moving a Titled moves the pointer and not the window, so they stay good
    // when Make returns it.
    std::unique_ptr<pal::CWnd> wnd;
    // The same window seen through its TitleLook base, from which the tests read m_rcClose.
    zeldrawing::TitleLook* look = nullptr;
    // Reads the probe's counter. CWnd does not have it, so the lambda keeps the typed pointer that
    // wnd has lost.
    std::function<int()> closes;
};

enum class Which { Dialog, Sheet, Frame, Wnd };

// T needs m_template and CreateDlg. The template's rect holds corners and not a size, hence the
// sums.
template <class T>
Titled MakeDialogLike(pal::DWORD style, bool clear_close_flag) {
    auto dlg = std::make_unique<T>();
    dlg->m_template.caption = "Order";
    dlg->m_template.style = style;
    dlg->m_template.rect = {60, 40, 60 + kWidth, 40 + kHeight};
    // Cleared before the window is made, so that it is never laid out or painted with the button.
    if (clear_close_flag) dlg->m_bCloseButton = 0;
    EXPECT_TRUE(dlg->CreateDlg(nullptr));
    Titled t;
    t.look = dlg.get();
    // Taken before the move below, which leaves dlg null.
    T* raw = dlg.get();
    t.closes = [raw] { return raw->closes; };
    t.wnd = std::move(dlg);
    return t;
}

// As MakeDialogLike, for classes made with CreateEx. It takes a position and a size, so 60, 40,
// 300, 200 gives the same window as the corners (60, 40) and (360, 240).
template <class T>
Titled MakeFrameLike(pal::DWORD style, bool clear_close_flag) {
    auto wnd = std::make_unique<T>();
    if (clear_close_flag) wnd->m_bCloseButton = 0;
    EXPECT_TRUE(wnd->CreateEx(0, nullptr, "Order", style, 60, 40, kWidth, kHeight, 0, 0));
    Titled t;
    t.look = wnd.get();
    T* raw = wnd.get();
    t.closes = [raw] { return raw->closes; };
    t.wnd = std::move(wnd);
    return t;
}

// Asks for a system menu, which the first test requires to be gone from the dialog's style once it
// is made.
constexpr pal::DWORD kStyle = pal::WS_POPUP | pal::WS_CAPTION | pal::WS_SYSMENU;

// GuiApp comes first because Qt needs its application object before a window is made. Failures are
// noted with EXPECT, as gtest's ASSERT works only in a function that returns void; the test then
// goes on with the window it got.
Titled Make(Which which, pal::DWORD style = kStyle, bool clear_close_flag = false) {
    paltest::GuiApp();
    Titled t;
    switch (which) {
        case Which::Dialog:
            t = MakeDialogLike<DialogProbe>(style, clear_close_flag);
            break;
        case Which::Sheet:
            t = MakeDialogLike<SheetProbe>(style, clear_close_flag);
            break;
        case Which::Frame:
            t = MakeFrameLike<FrameProbe>(style, clear_close_flag);
            break;
        case Which::Wnd:
            t = MakeFrameLike<WndProbe>(style, clear_close_flag);
            break;
    }
    // Top needs a native window, since windowHandle() is null until there is one, so the window is
    // shown before a test can send it input.
    EXPECT_TRUE(paltest::ShowAndExpose(*t.wnd));
    return t;
}

// Sends a non-client activation and paints what is pending.
QImage GrabWithActivation(pal::CWnd& wnd, bool active) {
    // Sent as a message, so that the caption's look does not hang on which window the platform has
    // activated.
    wnd.SendMessage(pal::WM_NCACTIVATE, active ? 1 : 0, 0);
    return paltest::Grab(wnd);
}

// Mouse input at a point in window coordinates, through the top-level QWindow.
QWindow* Top(pal::CWnd& wnd) {
    // Input given to the QWindow instead of the widget takes Qt's own route for events from the
    // window system, and Qt finds the receiver.
    return wnd.window()->windowHandle();
}
void Press(pal::CWnd& wnd, QPoint at) {
    QTest::mousePress(Top(wnd), Qt::LeftButton, Qt::NoModifier, at);
}
void Move(pal::CWnd& wnd, QPoint at) {
    QTest::mouseMove(Top(wnd), at);
}
void Release(pal::CWnd& wnd, QPoint at) {
    QTest::mouseRelease(Top(wnd), Qt::LeftButton, Qt::NoModifier, at);
}

// WM_NCHITTEST takes screen coordinates, so the window's origin is added: with the window at (60,
// 40), the point (150, 10) is sent as (210, 50).
pal::LRESULT HitTest(pal::CWnd& wnd, QPoint window_point) {
    pal::RECT rc;
    wnd.GetWindowRect(&rc);
    return wnd.SendMessage(pal::WM_NCHITTEST, 0,
                           pal::MAKELPARAM(rc.left + window_point.x(), rc.top + window_point.y()));
}

// A RECT leaves out its right and bottom edge, while QRect's corners belong to it. So {276, 7,
// 293, 24} becomes (276, 7) to (292, 23), 17 by 17.
QRect ToQRect(const pal::RECT& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Windows are locals of the test bodies, so they are gone before the base's TearDown resets the
// theme.
class TitleWindowTest : public zdtest::PreferenceTest {};

// Samples single pixels for the flat areas and looks for ink, meaning pixels unlike the fill,
// where the title, logo and icon are. Each case makes a new window after its preferences are set,
// so nothing painted under the previous theme is left over.
TEST_F(TitleWindowTest, CaptionAndFrameFollowThemeAndActivation) {
    struct Case {
        int theme;
        bool active;
    } cases[] = {{1, true}, {1, false}, {0, true}, {0, false}};
    for (const Case& c : cases) {
        zdtest::SetPreferences(c.theme);
        Titled t = Make(Which::Dialog);
        ASSERT_FALSE(t.wnd->GetStyle() & pal::WS_SYSMENU);
        const QImage image = GrabWithActivation(*t.wnd, c.active);
        zdtest::SaveArtefact(
            image, "titlewnd_dialog_theme" + std::to_string(c.theme) + (c.active ? "_active" : "_inactive"));
        // Active, the frame (10) and the caption (25) differ; inactive, both are 26. The fill also
        // serves below as the background against which ink is found.
        const COLORREF frame = Palette(c.active ? 10 : 26);
        const COLORREF fill = Palette(c.active ? 25 : 26);
        SCOPED_TRACE(testing::Message() << "theme " << c.theme << " active " << c.active);
        EXPECT_EQ(paltest::PixelAt(image, kWidth / 2, 1), frame);            // top rows
        EXPECT_EQ(paltest::PixelAt(image, 1, kHeight / 2), frame);           // left band
        EXPECT_EQ(paltest::PixelAt(image, kWidth - 2, kHeight / 2), frame);  // right band
        EXPECT_EQ(paltest::PixelAt(image, kWidth / 2, kHeight - 1), frame);  // bottom band
        // x = 260 is right of the title area searched below (20 to 169) and left of the button,
        // which starts at 276, so only plain fill is expected.
        EXPECT_EQ(paltest::PixelAt(image, kWidth - 40, 12), fill);           // caption band

        // The title in the caption colour after x = 15; the logo at (5, 6), 12 by 18.
        const QRect title = paltest::InkBounds(image, fill, QRect(20, 3, 150, 19));
        // Stops here when there is no title, as the loops below need real bounds.
        ASSERT_FALSE(title.isEmpty());
        // One pixel near the caption colour is enough: glyph edges may blend with the fill, so not
        // every ink pixel has that colour.
        bool title_colour = false;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x)
                title_colour =
                    title_colour || zdtest::NearColor(paltest::PixelAt(image, x, y), Palette(11), 40);
        EXPECT_TRUE(title_colour);
        const QRect logo = paltest::InkBounds(image, fill, QRect(3, 3, 15, 19));
        ASSERT_FALSE(logo.isEmpty());
        // The search area starts at 3, before the logo, so that ink too far left or up would be
        // found. Starting at 5 and 12 wide, its last column is 16.
        EXPECT_GE(logo.left(), 5);
        EXPECT_GE(logo.top(), 6);
        EXPECT_LE(logo.right(), 16);

        // Close button (dialog frame 3): x from W - 24 to W - 7, y from 7 to 24.
        EXPECT_EQ(ToQRect(t.look->m_rcClose), QRect(QPoint(kWidth - 24, 7), QPoint(kWidth - 8, 23)));
        EXPECT_EQ(paltest::PixelAt(image, kWidth - 24, 7), Palette(25));  // released frame
        // One pixel inside the button, so that its frame is not taken for the icon: on an inactive
        // caption the frame (25) differs from the fill (26).
        EXPECT_FALSE(paltest::InkBounds(image, fill, QRect(kWidth - 23, 8, 15, 14)).isEmpty());  // icon
    }
}

// The button stays 17 by 17 with its top at 7. Dialog and sheet put it four pixels further in than
// the frame classes (276 against 280), and a sizing frame moves it one more to the left (275 and
// 279).
TEST_F(TitleWindowTest, CloseButtonPlaceByClassAndFrame) {
    zdtest::SetPreferences(1);
    struct Case {
        Which which;
        pal::DWORD style;
        QRect expected;  // inclusive
    } cases[] = {
        {Which::Dialog, kStyle, QRect(QPoint(kWidth - 24, 7), QPoint(kWidth - 8, 23))},
        {Which::Sheet, kStyle, QRect(QPoint(kWidth - 24, 7), QPoint(kWidth - 8, 23))},
        // Sizing frame 4: the band 4..28 is more than 17 high, so the button is centred in it.
        {Which::Dialog, kStyle | pal::WS_THICKFRAME, QRect(QPoint(kWidth - 25, 7), QPoint(kWidth - 9, 23))},
        {Which::Frame, kStyle, QRect(QPoint(kWidth - 20, 7), QPoint(kWidth - 4, 23))},
        {Which::Wnd, kStyle | pal::WS_THICKFRAME, QRect(QPoint(kWidth - 21, 7), QPoint(kWidth - 5, 23))},
    };
    // Numbers the saved pictures, as two cases share a class and would overwrite each other under
    // its name.
    int n = 0;
    for (const Case& c : cases) {
        Titled t = Make(c.which, c.style);
        const QImage image = GrabWithActivation(*t.wnd, true);
        zdtest::SaveArtefact(image, "titlewnd_close_place_" + std::to_string(n++));
        EXPECT_EQ(ToQRect(t.look->m_rcClose), c.expected);
        EXPECT_EQ(paltest::PixelAt(image, c.expected.left(), c.expected.top()), Palette(25));
        EXPECT_EQ(paltest::PixelAt(image, c.expected.right(), c.expected.bottom()), Palette(25));
    }
}

// One window goes through all the presses in turn. The close counter is not reset between them, so
// the order of the steps matters to the counts expected.
TEST_F(TitleWindowTest, ClosePressFollowsTheMouseAndClosesOnlyOverTheButton) {
    zdtest::SetPreferences(1);
    for (Which which : {Which::Dialog, Which::Frame}) {
        Titled t = Make(which);
        pal::CWnd& wnd = *t.wnd;
        // The reference picture: the pressed and released looks below are compared with the icon's
        // place in it.
        const QImage normal = GrabWithActivation(wnd, true);
        const QRect button = ToQRect(t.look->m_rcClose);
        const QPoint on = button.center();
        // (150, 15) is on the caption, left of the button, so the pointer leaves the button but
        // not the title band.
        const QPoint off(kWidth / 2, 15);
        const COLORREF fill = Palette(25);
        // Leaves out the button's one-pixel frame, 277 to 291 of 276 to 292. Pressed, the frame
        // has palette 10 and would count as ink.
        const QRect icon_area = button.adjusted(1, 1, -1, -1);
        const QRect icon_normal = paltest::InkBounds(normal, fill, icon_area);

        // Pressed over the button: frame in palette 10, icon one pixel right and down.
        Press(wnd, on);
        // With the capture, the window still gets the moves and the release once the pointer has
        // left the button.
        EXPECT_EQ(pal::CWnd::GetCapture(), &wnd);
        QImage pressed = paltest::Grab(wnd);
        zdtest::SaveArtefact(
            pressed, std::string("titlewnd_close_pressed_") + (which == Which::Dialog ? "dialog" : "frame"));
        EXPECT_EQ(paltest::PixelAt(pressed, button.left(), button.top()), Palette(10));
        EXPECT_EQ(paltest::InkBounds(pressed, fill, icon_area).topLeft(),
                  icon_normal.topLeft() + QPoint(1, 1));

        // Moved off: released look while the press is held; back on: pressed again.
        Move(wnd, off);
        QImage moved_off = paltest::Grab(wnd);
        EXPECT_EQ(paltest::PixelAt(moved_off, button.left(), button.top()), Palette(25));
        EXPECT_EQ(paltest::InkBounds(moved_off, fill, icon_area), icon_normal);
        Move(wnd, on);
        EXPECT_EQ(paltest::PixelAt(paltest::Grab(wnd), button.left(), button.top()), Palette(10));

        // Released off the button: no close, capture gone, released look.
        Move(wnd, off);
        Release(wnd, off);
        EXPECT_EQ(t.closes(), 0);
        // The capture must go even when no close is sent, or the window would keep taking the
        // mouse input.
        EXPECT_EQ(pal::CWnd::GetCapture(), nullptr);
        EXPECT_EQ(paltest::PixelAt(paltest::Grab(wnd), button.left(), button.top()), Palette(25));

        // A press elsewhere on the caption released over the button does not close either.
        Press(wnd, off);
        Release(wnd, on);
        EXPECT_EQ(t.closes(), 0);

        // Pressed and released over the button: one WM_CLOSE.
        Press(wnd, on);
        Release(wnd, on);
        // The count is a total, so 1 also shows that the two earlier presses sent nothing.
        EXPECT_EQ(t.closes(), 1);
        EXPECT_EQ(pal::CWnd::GetCapture(), nullptr);
    }
}

TEST_F(TitleWindowTest, HitTestsOfCaptionBordersAndClient) {
    zdtest::SetPreferences(1);
    Titled dialog = Make(Which::Dialog);
    // The picture is not used; the call is for the activation and the painting, before m_rcClose
    // is read.
    GrabWithActivation(*dialog.wnd, true);
    // Outside a press the close button is part of the caption.
    EXPECT_EQ(HitTest(*dialog.wnd, QPoint(kWidth / 2, 10)), pal::HTCAPTION);
    // x = 279 and y = 10 are inside the button, which spans 276 to 292 and 7 to 23.
    EXPECT_EQ(HitTest(*dialog.wnd, QPoint(dialog.look->m_rcClose.left + 3, 10)), pal::HTCAPTION);
    EXPECT_EQ(HitTest(*dialog.wnd, QPoint(1, kHeight / 2)), pal::HTBORDER);
    EXPECT_EQ(HitTest(*dialog.wnd, QPoint(kWidth / 2, kHeight / 2)), pal::HTCLIENT);

    Titled sizable = Make(Which::Wnd, kStyle | pal::WS_THICKFRAME);
    GrabWithActivation(*sizable.wnd, true);
    // The same point gave HTBORDER on the dialog above; with a sizing frame the answer must name
    // the side.
    EXPECT_EQ(HitTest(*sizable.wnd, QPoint(1, kHeight / 2)), pal::HTLEFT);
    EXPECT_EQ(HitTest(*sizable.wnd, QPoint(kWidth - 2, kHeight / 2)), pal::HTRIGHT);
    EXPECT_EQ(HitTest(*sizable.wnd, QPoint(kWidth / 2, kHeight - 2)), pal::HTBOTTOM);
}

TEST_F(TitleWindowTest, WithoutTheCloseFlagTheButtonIsPlainCaption) {
    zdtest::SetPreferences(1);
    Titled t = Make(Which::Dialog, kStyle, true);
    const QImage image = GrabWithActivation(*t.wnd, true);
    zdtest::SaveArtefact(image, "titlewnd_no_close_button");
    // m_rcClose still tells where to look: that place must show bare caption fill, and a press at
    // its centre must take no capture.
    const QRect button = ToQRect(t.look->m_rcClose);
    EXPECT_TRUE(paltest::InkBounds(image, Palette(25), button).isEmpty());
    Press(*t.wnd, button.center());
    EXPECT_EQ(pal::CWnd::GetCapture(), nullptr);
    Release(*t.wnd, button.center());
    EXPECT_EQ(t.closes(), 0);
}

// Two separate checks: a window shrunk from 300 by 200 must have a region of the new size, and a
// disabled dialog must lack the active caption and frame colours until it is enabled.
TEST_F(TitleWindowTest, RegionFollowsResizeAndDisabledWindowGetsNoCaption) {
    zdtest::SetPreferences(1);
    Titled t = Make(Which::Frame, kStyle | pal::WS_THICKFRAME);
    pal::CWnd& wnd = *t.wnd;
    wnd.MoveWindow(60, 40, 240, 170);
    pal::CRgn rgn;
    // GetWindowRgn copies into a region that exists already, so one is made first; its 1 by 1 size
    // does not matter.
    rgn.CreateRectRgn(0, 0, 1, 1);
    ASSERT_NE(wnd.GetWindowRgn(rgn), pal::RGN_ERROR);
    pal::RECT box{};
    pal::GetRgnBox(rgn, &box);
    EXPECT_EQ(ToQRect(box), QRect(0, 0, 240, 170));

    Titled disabled = Make(Which::Dialog, kStyle | pal::WS_DISABLED);
    // Grabbed without WM_NCACTIVATE, to see the window as it was shown.
    const QImage before = paltest::Grab(*disabled.wnd);
    zdtest::SaveArtefact(before, "titlewnd_disabled");
    EXPECT_NE(paltest::PixelAt(before, kWidth / 2, 12), Palette(25));
    EXPECT_NE(paltest::PixelAt(before, kWidth / 2, 1), Palette(10));
    disabled.wnd->EnableWindow(pal::TRUE);
    // RDW_FRAME brings the caption and borders into the repaint, as invalidating alone covers the
    // client area, and RDW_UPDATENOW has it done before the call returns.
    disabled.wnd->RedrawWindow(nullptr, nullptr, pal::RDW_FRAME | pal::RDW_INVALIDATE | pal::RDW_UPDATENOW);
    const QImage after = paltest::Grab(*disabled.wnd);
    EXPECT_EQ(paltest::PixelAt(after, kWidth / 2, 12), Palette(25));
    EXPECT_EQ(paltest::PixelAt(after, kWidth / 2, 1), Palette(10));
}

}  // namespace
