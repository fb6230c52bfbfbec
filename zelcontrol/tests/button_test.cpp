// The skinned push button and check box: made by the factory, faces by state and style, the
// toggle types, Enter as a click, captions with the escaped line break, the darker resting
// bitmap, the PNG and icon layouts, the theme refresh, links, notices, trace events, the window
// shapes, and the tree's check-box state images.

#include <gtest/gtest.h>

#include <QCursor>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "../controls/controls.h"
#include "../controls/skinbutton.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/resources.h"
#include "zctest.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"

using pal::RECT;

namespace {

// Child id that both Make helpers give their control. The notices carry it, so
// RightClicksAndTabAreReported rebuilds its expected wParam values from it; tests that create two
// buttons at once pass 1 and 2 instead.
constexpr int kButtonId = 7;

// Parent window that records the two control event messages and counts clicks. It then passes the
// message on to HostWindow, so recording takes nothing away from the normal handling.
class ButtonParent : public paltest::HostWindow {
public:
    ButtonParent() : HostWindow(220, 120) {}
    struct Notice {
        pal::UINT message;
        pal::WPARAM wParam;
    };
    std::vector<Notice> notices;
    int clicks = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT || message == zelcontrol::WM_ZELCTRL_EVENT2)
            notices.push_back({message, wParam});
        // WM_COMMAND carries the notification code in the high word of wParam and the control id
        // in the low word. The id is not compared, so clicks adds up the clicks of all children of
        // this parent.
        if (message == pal::WM_COMMAND && pal::HIWORD(wParam) == pal::BN_CLICKED) ++clicks;
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// Moves the real pointer, because a sent WM_MOUSEMOVE carries coordinates but leaves the pointer
// where it was. ClientToScreen rewrites the by-value copy in place, so the caller's point is
// unchanged.
void PointAt(pal::CWnd& wnd, pal::POINT client) {
    wnd.ClientToScreen(&client);
    QCursor::setPos(client.x, client.y);
}

// The trace events recorded since the last call.
std::string TraceEvents() {
    int count = 0;
    return zelmng_GetIUserTrace()->GetEventReport(61440, &count);
}

// Gives each test theme 0 and a running, emptied trace. The theme is set at the start rather than
// restored at the end, so a test may finish on theme 1 without disturbing the next one here.
class Buttons : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(0);
        zelmng_GetIUserTrace()->Start();
        // Reading the report consumes it, so this discarded call drops what was recorded earlier
        // and the first real read sees only the test's own events.
        TraceEvents();
    }
    void TearDown() override {
        // The opener set by LinkTargetOpensOnlyWebAddresses captures a local vector by reference.
        // It has to be dropped here, or a later link would write to a vector that no longer
        // exists.
        zelcontrol::SetLinkOpener({});
        zelmng_GetIUserTrace()->Stop();
    }
    // The rectangle 10..90 by 10..40 gives an 80 x 30 button, the size that ExpectedFace and the
    // pixel positions in the tests count on. The type is or-ed into the style, and 0 leaves a
    // plain push button.
    static bool Make(CButtonEx& button, pal::CWnd& parent, const char* text = "OK", pal::DWORD type = 0) {
        return button.Create(text, pal::WS_CHILD | pal::WS_VISIBLE | type, RECT{10, 10, 90, 40}, &parent,
                             kButtonId);
    }
};

// The face the button should show: the themed face painter's picture at a point left of the caption.
pal::COLORREF ExpectedFace(pal::COLORREF face, int state, int edge) {
    // Has the same size as a button from Make, so that one coordinate means the same place in this
    // picture and in a grab of the control.
    paltest::ImageDC dc(80, 30);
    GetIDrawHelper()->DrawButtonFace(&dc, RECT{0, 0, 80, 30}, face, state, edge, 0, 0);
    return dc.Pixel(4, 15);
}

using zctest::Stored;

TEST_F(Buttons, FactoryAndCreatorsMakeTheControls) {
    paltest::GuiApp();
    for (unsigned id : {500u, 506u}) {
        zelcore::IZelUnknown* unknown = zelCreateObject(id);
        ASSERT_NE(unknown, nullptr) << id;
        void* main = nullptr;
        EXPECT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
        EXPECT_NE(main, nullptr);
        // One Release is expected to bring the result to 0 even though QueryInterface succeeded
        // before it, so the queried pointer is not released a second time.
        EXPECT_EQ(unknown->Release(), 0);
    }
    zelcontrol::IButtonEx* button = zelCreateButton();
    ASSERT_NE(button, nullptr);
    EXPECT_NE(dynamic_cast<CButtonEx*>(button->GetWnd()), nullptr);
    // The object goes through its IZelUnknown, not through delete. The result 0 means the creator
    // handed out a single reference, so button must not be used after this line.
    EXPECT_EQ(button->GetUnknown()->Release(), 0);
    zelcontrol::ICheckBoxEx* check = zelCreateCheckBox();
    ASSERT_NE(check, nullptr);
    EXPECT_NE(dynamic_cast<CCheckEx*>(check->GetWnd()), nullptr);
    EXPECT_EQ(check->GetUnknown()->Release(), 0);
}

// The state handed to the painter is 1 at rest, 2 hot, 4 pressed and 8 disabled. The order of the
// steps matters: the button is still disabled when SetAlwaysPressed is called, and that is what
// shows pressed winning over disabled.
TEST_F(Buttons, FaceFollowsStateAndAlwaysPressedWins) {
    ButtonParent parent;
    CButtonEx button;
    // The empty caption keeps text off the face, so the sampled pixel comes from the face painter
    // alone.
    ASSERT_TRUE(Make(button, parent, ""));
    EXPECT_EQ(button.GetStyle() & pal::BS_TYPEMASK, pal::BS_OWNERDRAW);
    const pal::COLORREF face = zelGetColor2(17, 0);

    QImage image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_normal");
    EXPECT_EQ(paltest::PixelAt(image, 4, 15), ExpectedFace(face, 1, zelcontrol::BFS_SQUARE));

    PointAt(button, {40, 15});
    // lParam packs y in the high word and x in the low word, so this is the client point (40, 15),
    // the same point the pointer was just moved to.
    button.SendMessage(pal::WM_MOUSEMOVE, 0, (15 << 16) | 40);
    EXPECT_TRUE(button.IsHot());
    image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_hot");
    EXPECT_EQ(paltest::PixelAt(image, 4, 15), ExpectedFace(face, 2, zelcontrol::BFS_SQUARE));
    // The message is sent by hand because the pointer itself still rests over the button. The hot
    // state has to end before the pressed face is compared.
    button.SendMessage(pal::WM_MOUSELEAVE);
    EXPECT_FALSE(button.IsHot());

    // BM_SETSTATE changes only the pushed look and does not click. It is set back to 0 below so
    // that the disabled face is not mixed with a pressed one.
    button.SendMessage(pal::BM_SETSTATE, 1);
    image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_pressed");
    EXPECT_EQ(paltest::PixelAt(image, 4, 15), ExpectedFace(face, 4, zelcontrol::BFS_SQUARE));
    button.SendMessage(pal::BM_SETSTATE, 0);

    button.EnableWindow(pal::FALSE);
    image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_disabled");
    EXPECT_EQ(paltest::PixelAt(image, 4, 15), ExpectedFace(face, 8, zelcontrol::BFS_SQUARE));

    // Always pressed: pressed, never disabled.
    button.SetAlwaysPressed(pal::TRUE);
    image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_always_pressed");
    EXPECT_EQ(paltest::PixelAt(image, 4, 15), ExpectedFace(face, 4, zelcontrol::BFS_SQUARE));
}

TEST_F(Buttons, TabStyleAndCornerMark) {
    ButtonParent parent;
    CButtonEx button;
    ASSERT_TRUE(Make(button, parent, ""));
    button.SetFaceStyle(zelcontrol::BFS_TAB);
    QImage image = paltest::Grab(button);
    EXPECT_EQ(paltest::PixelAt(image, 40, 1), zelGetColor2(52, 0));
    button.SetAlwaysPressed(pal::TRUE);
    button.SetCornerMark(pal::TRUE);  // shown at the next paint
    button.Invalidate();
    image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_tab_pressed_corner_mark");
    // The pressed tab has a strip three pixels high along its top: rows 0 to 2 take the strip
    // colour and row 3 is the plain face again.
    for (int y : {0, 1, 2})
        EXPECT_EQ(paltest::PixelAt(image, 40, y), zelJXColor(29, 0)) << y;
    EXPECT_EQ(paltest::PixelAt(image, 40, 3), zelGetColor2(17, 0));
    const pal::COLORREF mark = zelGetColor2(2, 0);
    // The mark is a small triangle, flush right at x = 76: one pixel in row 24, two in row 25,
    // three in row 26. In the 80 x 30 button that leaves three pixels free to its right and below
    // it.
    for (pal::POINT p : {pal::POINT{76, 24}, {75, 25}, {76, 25}, {74, 26}, {75, 26}, {76, 26}})
        EXPECT_EQ(paltest::PixelAt(image, p.x, p.y), mark) << p.x << "," << p.y;
    // The pixel (74, 24) lies inside the mark's 3 x 3 bounds but outside the triangle, so a filled
    // square would fail here.
    EXPECT_NE(paltest::PixelAt(image, 74, 24), mark);
}

TEST_F(Buttons, CornerModesShapeTheWindow) {
    ButtonParent parent;
    // The flags say whether a corner pixel still belongs to the window region. The cases read the
    // mode as two bits: 2 keeps the top left corner and 1 keeps the bottom right one, so mode 3
    // keeps both and mode 0 cuts both.
    struct Case {
        int mode;
        bool top_left, bottom_right;
    };
    for (const Case c :
         {Case{0, false, false}, Case{1, false, true}, Case{2, true, false}, Case{3, true, true}}) {
        CButtonEx button;
        ASSERT_TRUE(Make(button, parent, ""));
        button.SetEdgeMode(c.mode);
        // This move repeats the rectangle from Make, so the size stays as it was. The next one
        // makes the button a row taller, which is a real resize after the mode was set; the last
        // pixel then is (79, 30).
        button.MoveWindow(10, 10, 80, 30);
        button.MoveWindow(10, 10, 80, 31);
        pal::CRgn rgn;
        // GetWindowRgn copies into a region that already exists, so an empty one is created first.
        // RGN_ERROR would mean that the window has no region or the call failed.
        rgn.CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(button.GetWindowRgn(rgn), pal::RGN_ERROR) << c.mode;
        EXPECT_EQ(rgn.PtInRegion(0, 0) != 0, c.top_left) << c.mode;
        EXPECT_EQ(rgn.PtInRegion(79, 30) != 0, c.bottom_right) << c.mode;
        EXPECT_TRUE(rgn.PtInRegion(40, 15)) << c.mode;
        zctest::SaveArtefact(paltest::Grab(parent), "button_corner_mode_" + std::to_string(c.mode));
    }
}

TEST_F(Buttons, CheckTypesBecomeToggleButtons) {
    ButtonParent parent;
    struct Case {
        pal::DWORD type;
        bool toggle;
    };
    // The check box types and an explicit owner-draw type give a toggle, while the radio and push
    // types do not. The type has to be judged at creation, since the style reads as owner-draw
    // afterwards.
    for (const Case c : {Case{pal::BS_CHECKBOX, true}, Case{pal::BS_AUTOCHECKBOX, true},
                         Case{pal::BS_OWNERDRAW, true}, Case{pal::BS_RADIOBUTTON, false},
                         Case{pal::BS_AUTORADIOBUTTON, false}, Case{pal::BS_PUSHBUTTON, false}}) {
        CButtonEx button;
        ASSERT_TRUE(Make(button, parent, "T", c.type));
        EXPECT_EQ(button.IsToggle() != 0, c.toggle) << c.type;
        // BST_INDETERMINATE is a non-zero check value. A toggle must report something non-zero
        // back and the others must still report 0; only zero against non-zero is compared, not the
        // exact value.
        button.SendMessage(pal::BM_SETCHECK, pal::BST_INDETERMINATE);
        EXPECT_EQ(button.SendMessage(pal::BM_GETCHECK) != 0, c.toggle) << c.type;
    }
    // The default-button type is replaced by owner-draw in the style, so being the default is kept
    // apart from the style bits and reported through GetDefaultButton and WM_GETDLGCODE.
    // BM_SETSTYLE may clear it but must leave the type owner-drawn.
    CButtonEx def;
    ASSERT_TRUE(Make(def, parent, "D", pal::BS_DEFPUSHBUTTON));
    EXPECT_TRUE(def.GetDefaultButton());
    EXPECT_TRUE(def.SendMessage(pal::WM_GETDLGCODE) & pal::DLGC_DEFPUSHBUTTON);
    def.SendMessage(pal::BM_SETSTYLE, pal::BS_PUSHBUTTON, 1);
    EXPECT_FALSE(def.GetDefaultButton());
    EXPECT_EQ(def.GetStyle() & pal::BS_TYPEMASK, pal::BS_OWNERDRAW);
}

TEST_F(Buttons, EnterClicksThroughSpaceAndToggleFlips) {
    ButtonParent parent;
    CButtonEx button;
    ASSERT_TRUE(Make(button, parent));
    button.SetFocus();
    button.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    // Bits 30 and 31 of lParam mark a key that was down and is now released, and the low word is
    // the repeat count 1. The press and the release are both sent to make a complete keystroke.
    button.SendMessage(pal::WM_KEYUP, pal::VK_RETURN, 0xC0000001);
    // The count is polled, so the check holds whether the click reaches the parent during the sent
    // messages or later through the message queue.
    EXPECT_TRUE(paltest::WaitUntil([&] { return parent.clicks == 1; }));

    button.SetToggleMode(pal::TRUE);
    paltest::Click(button, {40, 15});
    // clicks runs on from the Enter press, so 2 means that the mouse added exactly one. That one
    // click turns the new toggle from unpushed to pushed.
    EXPECT_TRUE(paltest::WaitUntil([&] { return parent.clicks == 2; }));
    EXPECT_TRUE(button.GetPushed());
    // The report reaches back to SetUp, so it covers the Enter press as well as the mouse click.
    EXPECT_NE(TraceEvents().find("E=0143"), std::string::npos);
}

TEST_F(Buttons, RightClicksAndTabAreReported) {
    ButtonParent parent;
    CButtonEx button;
    ASSERT_TRUE(Make(button, parent));
    // Drops what creating the button may have traced, so that the report read at the end belongs
    // to the three messages below.
    TraceEvents();
    button.SendMessage(pal::WM_RBUTTONUP, 0, (10 << 16) | 10);
    button.SendMessage(pal::WM_RBUTTONDBLCLK, 0, (10 << 16) | 10);
    button.SendMessage(pal::WM_CHAR, pal::VK_TAB, 1);
    // An ASSERT, because the lines below index the vector. The order follows the sends: 0x89 for
    // the right button release, 0x8A for the right double click, and 0x7E for Tab, which travels
    // in the second event message.
    ASSERT_EQ(parent.notices.size(), 3u);
    EXPECT_EQ(parent.notices[0].message, zelcontrol::WM_ZELCTRL_EVENT);
    EXPECT_EQ(parent.notices[0].wParam, zelcontrol::MakeEventWParam(kButtonId, 0x89));
    EXPECT_EQ(parent.notices[1].wParam, zelcontrol::MakeEventWParam(kButtonId, 0x8A));
    EXPECT_EQ(parent.notices[2].message, zelcontrol::WM_ZELCTRL_EVENT2);
    EXPECT_EQ(parent.notices[2].wParam, zelcontrol::MakeEventWParam(kButtonId, 0x7E));
    const std::string events = TraceEvents();
    EXPECT_NE(events.find("E=0144"), std::string::npos) << events;
    EXPECT_NE(events.find("E=0145"), std::string::npos) << events;
}

TEST_F(Buttons, CaptionAndTooltipTakeTheEscapedLineBreak) {
    ButtonParent parent;
    CButtonEx one, two;
    ASSERT_TRUE(
        one.Create("\xB0\xA1\xB3\xAA", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 90, 60}, &parent, 1));
    // The doubled backslashes put the four characters backslash, r, backslash, n into the caption,
    // not a real line break. Apart from them the bytes are the same as in the first caption, so
    // the two grabs differ only by the break.
    ASSERT_TRUE(two.Create("\xB0\xA1\\r\\n\xB3\xAA", pal::WS_CHILD | pal::WS_VISIBLE, RECT{100, 10, 180, 60},
                           &parent, 2));
    const pal::COLORREF face = zelGetColor2(17, 0);
    // The flat style gives a face of one colour, so InkBounds can take whatever differs from it as
    // caption.
    one.SetFaceStyle(zelcontrol::BFS_FLAT);
    two.SetFaceStyle(zelcontrol::BFS_FLAT);
    const QImage a = paltest::Grab(one);
    const QImage b = paltest::Grab(two);
    zctest::SaveArtefact(b, "button_caption_two_lines");
    const QRect ink_a = paltest::InkBounds(a, face);
    const QRect ink_b = paltest::InkBounds(b, face);
    ASSERT_FALSE(ink_a.isEmpty());
    // Two lines must be clearly taller than one: with 11 rows of ink in the first, 11 * 3 / 2 is
    // 16 in integers and the second needs at least 17. It must also be narrower, since each line
    // holds half of the text.
    EXPECT_GT(ink_b.height(), ink_a.height() * 3 / 2);
    EXPECT_LT(ink_b.width(), ink_a.width());

    two.SetTooltip("\xB0\xA1\\r\\n\xB3\xAA", pal::TRUE);
    std::string tip;
    two.GetTooltip(&tip);
    // The tooltip text comes back with a real carriage return and line feed in place of the four
    // escaped characters.
    EXPECT_EQ(tip, "\xB0\xA1\r\n\xB3\xAA");
}

// The buttons' shared tooltip belongs to no window: the screen whose button set the first tip
// may close while the buttons of another screen keep theirs, and a label's tip is another window.
TEST_F(Buttons, SharedTooltipOutlivesTheScreenThatMadeIt) {
    // Held by pointer so that this screen can be destroyed in the middle of the test while the
    // second one lives on.
    auto first_screen = std::make_unique<ButtonParent>();
    ButtonParent second_screen;
    CButtonEx first, second;
    ASSERT_TRUE(
        first.Create("A", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 90, 40}, first_screen.get(), 1));
    ASSERT_TRUE(second.Create("B", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 90, 40}, &second_screen, 2));
    first.SetTooltip("first tip", pal::TRUE);
    second.SetTooltip("second tip", pal::TRUE);
    // Destroying the screen takes the window of its child button with it, although the CButtonEx
    // object first remains until the end of the test.
    first_screen.reset();
    std::string tip;
    second.GetTooltip(&tip);
    EXPECT_EQ(tip, "second tip");
    // Two tips were set and one is left, so the closed screen's button was taken out of the shared
    // tooltip. The 0 below shows that button tips are not registered with the global tooltip
    // control.
    EXPECT_EQ(zelcontrol::GetButtonToolTipCtrl()->GetToolCount(), 1);
    EXPECT_EQ(zelcontrol::GetGlobalToolTipCtrl()->GetToolCount(), 0);
}

TEST_F(Buttons, RestingBitmapIsFivePercentDarker) {
    ButtonParent parent;
    CButtonEx button;
    ASSERT_TRUE(Make(button, parent, ""));
    // An 8 x 8 picture in an 80 x 30 face starts at ((80 - 8) / 2, (30 - 8) / 2) = (36, 11). Its
    // first pixel gets the key colour passed to SetBitmap and so must let the face through.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 40));
    picture.setPixel(0, 0, qRgb(255, 0, 255));
    ASSERT_EQ(button.SetBitmap(pal::CreateBitmapFromImage(picture), pal::RGB(255, 0, 255), nullptr, 0), 0);
    // Centred: the picture lies at (36, 11) of an 80 x 30 face.
    QImage image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_bitmap_resting");
    EXPECT_EQ(paltest::PixelAt(image, 40, 15), zelcontrol::DarkenBy5Percent(pal::RGB(200, 100, 40)));
    // Pins the helper to numbers, since the line above would accept whatever it returned: 200, 100
    // and 40 less five percent are 190, 95 and 38.
    EXPECT_EQ(zelcontrol::DarkenBy5Percent(pal::RGB(200, 100, 40)), pal::RGB(190, 95, 38));
    // The transparent corner shows the face.
    EXPECT_EQ(paltest::PixelAt(image, 36, 11), PimColorGetColor(button.GetBackColor(), 0, 0));
    button.SetAlwaysPressed(pal::TRUE);
    image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_bitmap_pressed");
    // The pressed face shows the picture in its full colour. The sample moves by (1, 1) along with
    // the pressed content and stays well inside the single-coloured area.
    EXPECT_EQ(paltest::PixelAt(image, 41, 16), pal::RGB(200, 100, 40));
    EXPECT_EQ(button.SetBitmap(nullptr, 0, nullptr, 0), 0);
}

TEST_F(Buttons, ThemeChangeRepaintsUnlessCustomColoursAreKept) {
    ButtonParent parent;
    CButtonEx button;
    ASSERT_TRUE(Make(button, parent, ""));
    button.SetFaceStyle(zelcontrol::BFS_FLAT);
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(button), 40, 15), Stored(zelGetColor2(17, 0)));
    // The expected colour is looked up again after the switch, so the second comparison is against
    // theme 1. SetTheme is followed by Invalidate because the button takes the new colours when it
    // paints.
    zctest::SetTheme(1);
    button.Invalidate();
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(button), 40, 15), Stored(zelGetColor2(17, 0)));

    button.SetKeepCustomColors(pal::TRUE);
    button.SetBackColor(RgbMakePimColor(pal::RGB(1, 2, 3)));
    // The last refresh was made under theme 1. With the flag on, the paint under theme 0 keeps the
    // custom colour and leaves that refresh undone, which is why clearing the flag later is enough
    // to bring the theme colour back.
    zctest::SetTheme(0);
    button.Invalidate();
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(button), 40, 15), Stored(pal::RGB(1, 2, 3)));
    // Without the flag the next paint sees the theme changed since the last refresh and the
    // custom colour is lost.
    button.SetKeepCustomColors(pal::FALSE);
    button.Invalidate();
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(button), 40, 15), Stored(zelGetColor2(17, 0)));
}

TEST_F(Buttons, LinkTargetOpensOnlyWebAddresses) {
    std::vector<std::string> opened;
    // Records the address in place of opening it, so that the test starts no browser. Returning
    // true reports the link as opened.
    zelcontrol::SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    ButtonParent parent;
    CButtonEx button;
    ASSERT_TRUE(Make(button, parent));
    for (const char* target :
         {"https://example.com/a", "/usr/bin/xterm", "file:///etc/passwd", "http://h/b"}) {
        button.SetLinkTarget(target);
        button.SendMessage(pal::BM_CLICK);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a", "http://h/b"}));
    // The click reaches the parent for all four targets; the kind of target decides only whether
    // the opener is called.
    EXPECT_EQ(parent.clicks, 4);
}

// Reuses the theme and trace set-up of Buttons. Its Make hides the inherited one and creates a 100
// x 20 box, the size that ExpectedCheck draws, so the two have to change together.
class CheckBoxes : public Buttons {
protected:
    static bool Make(CCheckEx& check, pal::CWnd& parent, const char* text = "Check") {
        return check.Create(text, pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 110, 30}, &parent, kButtonId);
    }
};

// Whatever button type it was made with, a check box becomes an owner-drawn button: its type is
// replaced, not added to (a radio type 4 with the owner-draw type 0xB added would be 0xF).
TEST_F(CheckBoxes, AnyButtonTypeBecomesOwnerDrawn) {
    ButtonParent parent;
    for (const pal::DWORD type : {pal::BS_PUSHBUTTON, pal::BS_CHECKBOX, pal::BS_AUTOCHECKBOX,
                                  pal::BS_RADIOBUTTON, pal::BS_AUTORADIOBUTTON}) {
        CCheckEx check;
        ASSERT_TRUE(check.Create("Check", pal::WS_CHILD | pal::WS_VISIBLE | type, RECT{10, 10, 110, 30},
                                 &parent, kButtonId));
        EXPECT_EQ(check.GetStyle() & pal::BS_TYPEMASK, pal::BS_OWNERDRAW) << type;
        // BS_NOTIFY lies outside the type bits. It makes a button send its focus and double-click
        // notifications, so it has to survive when the type is replaced.
        EXPECT_NE(check.GetStyle() & pal::BS_NOTIFY, 0u) << type;
    }
}

// The painter's picture of a check box with the arguments the control should pass.
QImage ExpectedCheck(bool light, int state, pal::BOOL checked, pal::COLORREF back, const char* caption,
                     pal::CFont* font) {
    // The background is filled first, because the grab of the control contains it too and the
    // pictures are compared whole. A null font leaves the default one of the DC in use.
    paltest::ImageDC dc(100, 20);
    dc.FillSolidRect(RECT{0, 0, 100, 20}, back);
    pal::CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    // The classic look takes fixed greys for its colours, while the round look takes the passed
    // background and theme colours. Both get the remaining theme colour, so each depends on the
    // theme to some degree.
    if (light)
        zelcontrol::GetControlDraw()->DrawClassicCheck(&dc, RECT{0, 0, 100, 20}, state, 0, checked, 0,
                                                       pal::RGB(0xF0, 0xF0, 0xF0), pal::RGB(0x1E, 0x1E, 0x1E),
                                                       zelGetColor2(1, 0), caption, 0);
    else
        zelcontrol::GetControlDraw()->DrawRoundCheck(&dc, RECT{0, 0, 100, 20}, state, 0, checked, 0, back,
                                                     zelGetColor2(2, 0), zelGetColor2(1, 0), caption, 0, 0);
    // The former font is put back so that the caller's font is no longer selected when the DC goes
    // away.
    if (old != nullptr) dc.SelectObject(old);
    return dc.Image();
}

TEST_F(CheckBoxes, BothLooksPaintThroughTheSharedPainter) {
    ButtonParent parent;
    CCheckEx check;
    ASSERT_TRUE(Make(check, parent));
    EXPECT_EQ(check.GetStyle() & pal::BS_TYPEMASK, pal::BS_OWNERDRAW);
    check.SetCheck(1);
    QImage image = paltest::Grab(check);
    zctest::SaveArtefact(image, "check_themed_checked");
    // Whole images are compared, so a shifted box, another font or a different background would
    // all show up. State 0 is the enabled box at rest; the disabled one below uses 4, not the 8 of
    // the push button.
    EXPECT_EQ(image, ExpectedCheck(false, 0, 1, zelGetColor2(1, 0), "Check", check.GetFont()));

    check.SetCheckStyle(2);
    image = paltest::Grab(check);
    zctest::SaveArtefact(image, "check_light_checked");
    QImage light = ExpectedCheck(true, 0, 1, zelGetColor2(1, 0), "Check", check.GetFont());
    EXPECT_EQ(image, light);

    check.EnableWindow(pal::FALSE);
    image = paltest::Grab(check);
    zctest::SaveArtefact(image, "check_light_disabled");
    EXPECT_EQ(image, ExpectedCheck(true, 4, 1, zelGetColor2(1, 0), "Check", check.GetFont()));
}

TEST_F(CheckBoxes, SetCheckRepaintsOnlyOnChangeAndMovesRepaint) {
    ButtonParent parent;
    CCheckEx check;
    ASSERT_TRUE(Make(check, parent));
    // Forces the first paint now, so that it is not counted against the calls below.
    paltest::Grab(check);
    int paints = check.PaintCount();
    check.SetCheck(0);
    EXPECT_EQ(check.PaintCount(), paints);
    check.SetCheck(1);
    // The count is read straight after the call with no wait between, so SetCheck has to repaint
    // before it returns.
    EXPECT_GT(check.PaintCount(), paints);
    paints = check.PaintCount();
    check.SendMessage(pal::WM_MOUSEMOVE, 0, (5 << 16) | 5);
    check.SendMessage(pal::WM_MOUSEMOVE, 0, (5 << 16) | 6);
    // The second move comes while the box is already hot and must still paint, hence at least two
    // more paints for two moves.
    EXPECT_GE(check.PaintCount(), paints + 2);
    EXPECT_TRUE(check.IsHot());
}

TEST_F(CheckBoxes, ReleaseTogglesOnlyInsideButAlwaysTraces) {
    ButtonParent parent;
    CCheckEx check;
    ASSERT_TRUE(Make(check, parent));
    TraceEvents();
    // The hover comes first, as it would with a real mouse resting on the box, so the press finds
    // the control already under the pointer.
    check.SendMessage(pal::WM_MOUSEHOVER, 0, (5 << 16) | 5);
    check.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (5 << 16) | 5);
    // The release is at x = 500, far beyond the 100 pixel wide box, so the check stays 0 while the
    // trace still gets an entry.
    check.SendMessage(pal::WM_LBUTTONUP, 0, (5 << 16) | 500);
    EXPECT_EQ(check.GetCheck(), 0);
    std::string events = TraceEvents();
    EXPECT_NE(events.find("E=0121"), std::string::npos) << events;

    check.SendMessage(pal::WM_MOUSEHOVER, 0, (5 << 16) | 5);
    check.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (5 << 16) | 5);
    check.SendMessage(pal::WM_LBUTTONUP, 0, (5 << 16) | 5);
    EXPECT_EQ(check.GetCheck(), 1);
    events = TraceEvents();
    EXPECT_NE(events.find("E=0120"), std::string::npos) << events;
    EXPECT_TRUE(paltest::WaitUntil([&] { return parent.clicks >= 1; }));

    // Space flips it too.
    pal::MSG msg{check.m_hWnd, pal::WM_KEYDOWN, pal::VK_SPACE, 1};
    // Called directly because a sent message skips the message loop, where PreTranslateMessage
    // normally gets its chance. The box was checked just above, so the space key takes it back to
    // 0.
    check.PreTranslateMessage(&msg);
    EXPECT_EQ(check.GetCheck(), 0);
}

TEST_F(CheckBoxes, TreeStateImagesAreTheFrameControlBoxesOnTheBackColour) {
    const pal::COLORREF back = pal::RGB(0xE0, 0xF0, 0xD0);
    paltest::ImageDC window_dc(10, 10);
    pal::CImageList list;
    // The list starts with one 8 x 8 image, so both the count of 17 and the icon size of 16 show
    // that it was built anew and not added to.
    ASSERT_TRUE(list.Create(8, 8, pal::ILC_COLOR32, 1, 1));
    ASSERT_EQ(list.Add(QImage(16, 8, QImage::Format_RGB32), pal::RGB(255, 0, 255)), 0);
    ASSERT_TRUE(zelcontrol::BuildCheckStateImages(&window_dc, &list, back));
    ASSERT_EQ(list.GetImageCount(), 17);  // the old list was replaced
    int cx = 0, cy = 0;
    ASSERT_TRUE(list.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);

    // Each image against a box drawn on its own at 1..15; 0 for a blank cell.
    const pal::UINT flat = pal::DFCS_BUTTONCHECK | pal::DFCS_FLAT;
    // Only the first eight entries are written out; the rest are zero and never read, because the
    // loop below indexes modulo 8.
    const pal::UINT states[17] = {0,
                                  flat,
                                  flat | pal::DFCS_CHECKED,
                                  flat | pal::DFCS_CHECKED | pal::DFCS_BUTTON3STATE,
                                  0,
                                  flat | pal::DFCS_INACTIVE,
                                  flat | pal::DFCS_CHECKED | pal::DFCS_INACTIVE,
                                  flat | pal::DFCS_CHECKED | pal::DFCS_BUTTON3STATE | pal::DFCS_INACTIVE};
    paltest::ImageDC strip(16 * 17, 16);
    for (int i = 0; i < 17; ++i) {
        // Images 8 to 15 repeat 0 to 7, and image 16 is blank. For example, image 13 uses entry 5,
        // the disabled unchecked box, and image 12 uses entry 4, a blank cell.
        const pal::UINT state = i < 16 ? states[i % 8] : 0;
        paltest::ImageDC cell(16, 16, back);
        if (state != 0) {
            RECT rc{1, 1, 15, 15};
            cell.DrawFrameControl(&rc, pal::DFC_BUTTON, state);
        }
        // QImage equality also compares the pixel format, so both sides are brought to RGB32. That
        // leaves out the alpha channel, which is checked on its own further down.
        const QImage image = list.GetImage(i).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(image, cell.Image().convertToFormat(QImage::Format_RGB32)) << "image " << i;
        list.Draw(&strip, i, pal::POINT{16 * i, 0}, pal::ILD_TRANSPARENT);
    }
    zctest::SaveArtefact(strip.Image(), "check_state_images");
    // The boxes differ from each other: unchecked, checked, three-state and their disabled looks
    // (a disabled three-state box shows as a disabled checked one).
    for (int a = 1; a < 8; ++a) {
        for (int b = a + 1; b < 8; ++b) {
            // Leaves out the blank entry 4 and the pair 6 and 7, whose pictures are the same; the
            // remaining pairs must differ.
            if (a != 4 && b != 4 && !(a == 6 && b == 7)) {
                EXPECT_NE(list.GetImage(a), list.GetImage(b)) << a << " " << b;
            }
        }
    }
    // The rectangle 1..15 excludes its right and bottom edge, so the box covers 14 x 14 pixels
    // with a rim of one pixel around it.
    EXPECT_EQ(paltest::InkBounds(list.GetImage(1), back), QRect(1, 1, 14, 14));

    // On a magenta background the blank cells and the rim around the boxes are transparent.
    ASSERT_TRUE(zelcontrol::BuildCheckStateImages(&window_dc, &list, pal::RGB(255, 0, 255)));
    EXPECT_EQ(qAlpha(list.GetImage(0).pixel(8, 8)), 0);
    EXPECT_EQ(qAlpha(list.GetImage(1).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(list.GetImage(1).pixel(1, 1)), 255);

    // Without a DC the function must report failure.
    EXPECT_FALSE(zelcontrol::BuildCheckStateImages(nullptr, &list, back));
}

// A resource module of its own for the image tests: icons and PNG images of one colour each.
class ButtonImages : public Buttons {
protected:
    // The files are written before the root is registered and the module looked up. The folder
    // name in Save must be the name given to ModuleHandle, or the ids would find nothing.
    void SetUp() override {
        Buttons::SetUp();
        ASSERT_TRUE(root_.isValid());
        Save("icon/20.png", 16, 16, Qt::red);
        Save("icon/21.png", 16, 16, Qt::blue);
        // The id is 20 + 1000, the partner of icon 20 that
        // TheDarkThemeTakesTheIconAThousandFurtherOn expects under theme 1.
        Save("icon/1020.png", 16, 16, Qt::green);
        Save("PNG/30.png", 12, 8, Qt::red);
        Save("PNG/31.png", 12, 8, Qt::green);
        Save("PNG/32.png", 12, 8, Qt::blue);
        pal::Resources::AddRoot(root_.path().toStdString());
        module_ = pal::Resources::ModuleHandle("ButtonImageMod");
    }
    void TearDown() override {
        // Unregisters the root while the folder still exists; QTemporaryDir deletes it only when
        // the fixture object is destroyed.
        pal::Resources::RemoveRoot(root_.path().toStdString());
        Buttons::TearDown();
    }
    void Save(const std::string& file, int w, int h, Qt::GlobalColor color) {
        const QString path = root_.path() + "/ButtonImageMod/" + QString::fromStdString(file);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(color);
        image.setPixel(w - 1, h - 1, 0);  // one transparent corner
        ASSERT_TRUE(image.save(path, "PNG"));
    }
    // Where the colour lies in the grab (empty when nowhere).
    static QRect Where(const QImage& image, pal::COLORREF color) {
        QRect found;
        // Unites the matching pixels into one bounding rectangle. The transparent corner does not
        // shrink it: a 12 x 8 image without (11, 7) still has colour elsewhere in column 11 and
        // row 7, so the result is the full 12 x 8.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (paltest::PixelAt(image, x, y) == color) found |= QRect(x, y, 1, 1);
        return found;
    }

    QTemporaryDir root_;
    pal::HINSTANCE module_ = nullptr;
};

constexpr pal::COLORREF kRed = pal::RGB(255, 0, 0);
constexpr pal::COLORREF kGreen = pal::RGB(0, 255, 0);
constexpr pal::COLORREF kBlue = pal::RGB(0, 0, 255);

TEST_F(ButtonImages, PngImagesFollowTheStateAtTheTopLeftCorner) {
    ButtonParent parent;
    CButtonEx button;
    ASSERT_TRUE(Make(button, parent, ""));
    button.SetImageSet(module_, 30, 31, 32);
    QImage image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_png_normal");
    // At (0, 0) at its own size; its transparent corner shows the face.
    EXPECT_EQ(Where(image, kRed), QRect(0, 0, 12, 8));
    EXPECT_NE(paltest::PixelAt(image, 11, 7), kRed);

    button.SendMessage(pal::BM_SETSTATE, 1);
    image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_png_pressed");
    EXPECT_EQ(Where(image, kGreen), QRect(0, 0, 12, 8));
    button.SendMessage(pal::BM_SETSTATE, 0);

    button.EnableWindow(pal::FALSE);
    image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_png_disabled");
    EXPECT_EQ(Where(image, kBlue), QRect(0, 0, 12, 8));
    button.EnableWindow(pal::TRUE);

    // Pressed and disabled default to the normal image; a missing image draws nothing.
    button.SetImageSet(module_, 30, 0, 0);
    button.SendMessage(pal::BM_SETSTATE, 1);
    EXPECT_EQ(Where(paltest::Grab(button), kRed), QRect(0, 0, 12, 8));
    button.SendMessage(pal::BM_SETSTATE, 0);
    // The fixture writes no image with the id 39. The pixel where the picture would lie must then
    // equal one further along the same row of the face.
    button.SetImageSet(module_, 39, 0, 0);
    image = paltest::Grab(button);
    EXPECT_TRUE(Where(image, kRed).isEmpty());
    EXPECT_EQ(paltest::PixelAt(image, 2, 2), paltest::PixelAt(image, 40, 2));
}

TEST_F(ButtonImages, IconLayoutsPlaceTheIconAndTheRestIconShowsWhenIdle) {
    ButtonParent parent;
    // The expected places follow from a 16 x 16 icon and a margin of 3: centred is (80 - 16) / 2 =
    // 32 across and (30 - 16) / 2 = 7 down, and the right margin gives 80 - 3 - 16 = 61.
    struct Case {
        int mode;
        const char* caption;
        QRect icon;  // in the 80 x 30 button
    };
    // Mode 0: centred, or at the left margin (3) beside a caption; mode 1: at the top margin
    // above a caption; mode 2: at the right margin beside a caption.
    for (const Case c : {Case{0, "", QRect(32, 7, 16, 16)}, Case{0, "Go", QRect(3, 7, 16, 16)},
                         Case{1, "Go", QRect(32, 3, 16, 16)}, Case{2, "Go", QRect(61, 7, 16, 16)},
                         Case{2, "", QRect(32, 7, 16, 16)}}) {
        CButtonEx button;
        ASSERT_TRUE(Make(button, parent, c.caption));
        // Set before the icons, so that ids 20 and 21 are looked up in the test's own module.
        button.SetImageSource(module_);
        ASSERT_EQ(button.SetAlignMode(static_cast<pal::BYTE>(c.mode), pal::TRUE), 0);
        button.SetIcons(20, 21);
        QImage image = paltest::Grab(button);
        const std::string name = "button_icon_mode" + std::to_string(c.mode) + (c.caption[0] ? "_text" : "");
        zctest::SaveArtefact(image, name);
        // At rest the rest icon (blue) shows, less its transparent corner.
        EXPECT_EQ(Where(image, kBlue), c.icon) << name;
        EXPECT_TRUE(Where(image, kRed).isEmpty()) << name;
        // QRect's right() and bottom() name the last pixel inside the rectangle, which is exactly
        // where Save left the transparent one.
        EXPECT_NE(paltest::PixelAt(image, c.icon.right(), c.icon.bottom()), kBlue) << name;

        // Hot: the active icon.
        PointAt(button, {40, 15});
        button.SendMessage(pal::WM_MOUSEMOVE, 0, (15 << 16) | 40);
        ASSERT_TRUE(button.IsHot()) << name;
        image = paltest::Grab(button);
        zctest::SaveArtefact(image, name + "_hot");
        EXPECT_EQ(Where(image, kRed), c.icon) << name;
        // Ends the hot state, so that the active icon in the next grab is due to the press and not
        // to the pointer.
        button.SendMessage(pal::WM_MOUSELEAVE);

        // Pressed: the active icon, moved by the press offset (1, 1).
        button.SendMessage(pal::BM_SETSTATE, 1);
        image = paltest::Grab(button);
        EXPECT_EQ(Where(image, kRed), c.icon.translated(1, 1)) << name;
        button.SendMessage(pal::BM_SETSTATE, 0);
    }
    // Moves and BM_SETSTATE change only the look, so none of the cases may have sent the parent a
    // click.
    EXPECT_EQ(parent.clicks, 0);
}

TEST_F(ButtonImages, TheDarkThemeTakesTheIconAThousandFurtherOn) {
    ButtonParent parent;
    CButtonEx button;
    ASSERT_TRUE(Make(button, parent, ""));
    button.SetImageSource(module_);
    button.SetIcon(20);
    // GetIcon gives back the id that was set. The shift by a thousand happens when the icon is
    // chosen for the theme, so 20 turns into the green 1020 after the switch without another
    // SetIcon.
    EXPECT_EQ(button.GetIcon(), 20);
    EXPECT_EQ(Where(paltest::Grab(button), kRed), QRect(32, 7, 16, 16));
    zctest::SetTheme(1);
    button.Invalidate();
    const QImage image = paltest::Grab(button);
    zctest::SaveArtefact(image, "button_icon_theme1");
    EXPECT_EQ(Where(image, kGreen), QRect(32, 7, 16, 16));
    EXPECT_TRUE(Where(image, kRed).isEmpty());
}

}  // namespace
