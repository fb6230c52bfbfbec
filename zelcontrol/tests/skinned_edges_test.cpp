// The skinned controls at their edges: the light check box's border colour, the pressed push button's
// image shift, and the shared tooltip's tool set when a radio button's window goes before the
// object.

#include <gtest/gtest.h>

#include <QCursor>

#include <cstddef>
#include <new>
#include <string>

#include "../controls/radio.h"
#include "../controls/skinbutton.h"
#include "../controls/tooltip.h"
#include "paltest/guitest.h"
#include "zctest.h"

using pal::RECT;

namespace {

class SkinnedEdges : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(0);
    }
};

// The light look frames the control in the flat grey 0xCACCCC, the same grey as the flat edits'
// disabled field; a border style draws that frame on the outermost pixels.
TEST_F(SkinnedEdges, LightCheckBoxBorderIsTheFlatGrey) {
    struct Case {
        int border_style;
        pal::POINT at;
    };
    const Case cases[] = {
        {1, {0, 0}},
        {1, {99, 10}},
        {2, {1, 1}},
    };
    for (const Case& c : cases) {
        paltest::HostWindow parent(220, 120);
        CCheckEx check;
        ASSERT_TRUE(
            check.Create("Check", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 110, 30}, &parent, 5));
        check.SetCheckStyle(2);
        check.SetBorderStyle(c.border_style);
        const QImage image = paltest::Grab(check);
        EXPECT_EQ(paltest::PixelAt(image, c.at.x, c.at.y), pal::COLORREF{0xCACCCC})
            << "border style " << c.border_style << " at " << c.at.x << "," << c.at.y;
    }
}

// A pressed push button (not in toggle mode) shifts its image by the press offsets (1, 1) in
// every image layout, the whole-face layout 3 included.
TEST_F(SkinnedEdges, PressedButtonShiftsTheImageInEveryLayout) {
    struct Case {
        pal::BYTE mode;
        pal::POINT resting;  // the picture's top-left corner when not pressed
    };
    const Case cases[] = {
        {0, {36, 11}},
        {3, {0, 0}},
    };
    const pal::COLORREF colour = pal::RGB(200, 100, 40);
    for (const Case& c : cases) {
        paltest::HostWindow parent(220, 120);
        CButtonEx button;
        ASSERT_TRUE(button.Create("", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 90, 40}, &parent, 7));
        ASSERT_EQ(button.SetAlignMode(c.mode, pal::FALSE), 0);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(QColor(200, 100, 40));
        ASSERT_EQ(button.SetBitmap(pal::CreateBitmapFromImage(picture), pal::RGB(255, 0, 255), nullptr, 0),
                  0);
        button.SetAlwaysPressed(pal::TRUE);
        const QImage image = paltest::Grab(button);
        const pal::COLORREF face = PimColorGetColor(button.GetBackColor(), 0, 0);
        EXPECT_EQ(paltest::PixelAt(image, c.resting.x, c.resting.y), face) << "mode " << int(c.mode);
        EXPECT_EQ(paltest::PixelAt(image, c.resting.x + 1, c.resting.y + 1), colour)
            << "mode " << int(c.mode);
        EXPECT_EQ(paltest::PixelAt(image, c.resting.x + 8, c.resting.y + 8), colour)
            << "mode " << int(c.mode);
    }
}

// The hover hooks of the tracking base: a mouse move that reaches the window while the pointer is
// elsewhere (a captured popup, a synthetic move) arms the tracking; the leave notice comes at once
// and the hover notice, which the system gives only while the pointer rests over the window,
// never follows it.
class TrackedWindow : public CTrackCtrl<pal::CWnd> {
public:
    int enters = 0;
    int leaves = 0;
    void OnMouseEnter(int, int) override { ++enters; }
    void OnMouseLeave() override { ++leaves; }
};

TEST_F(SkinnedEdges, NoHoverNoticeAfterTheLeaveOfAPointerElsewhere) {
    paltest::HostWindow host(200, 100);
    TrackedWindow tracked;
    ASSERT_TRUE(tracked.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                 RECT{10, 10, 60, 40}, &host, 3));
    QCursor::setPos(3000, 3000);  // far from the window
    tracked.SendMessage(pal::WM_MOUSEMOVE, 0, (5 << 16) | 5);
    ASSERT_TRUE(paltest::WaitUntil([&] { return tracked.leaves >= 1; }));
    EXPECT_EQ(tracked.m_bTracking, 0);
    // Generous: a wrong hover notice would come 1 ms after the move.
    EXPECT_FALSE(paltest::WaitUntil([&] { return tracked.enters > 0; }, 2000));
    EXPECT_EQ(tracked.m_bHover, 0);
}

// A radio button whose window goes before the object (its screen's window destroyed first, the
// object released afterwards) must leave the shared tooltip's set of tools, as one whose object
// goes with its window does: a new control that the allocator places at the same address is then
// added as a tool again and shows its tip.
TEST_F(SkinnedEdges, RadioLeavesTheTooltipToolSetHoweverItGoes) {
    paltest::HostWindow host(320, 200);
    // A control that lives through the test owns the shared tooltip window.
    pal::CWnd anchor;
    ASSERT_TRUE(anchor.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                RECT{0, 150, 50, 190}, &host, 1));
    zelcontrol::IGlobalToolTipCtrl* tip = zelcontrol::GetGlobalToolTipCtrl();
    tip->SetTooltip(&anchor, "anchor", 1);
    ASSERT_EQ(tip->GetToolCount(), 1);

    alignas(CRadioEx) static std::byte storage[sizeof(CRadioEx)];
    auto make = [&](const char* text) {
        auto* radio = new (storage) CRadioEx;
        EXPECT_TRUE(radio->CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 310, 40},
                                    &host, 50));
        radio->SetItemTooltip(0, text);
        return radio;
    };
    struct Case {
        const char* name;
        bool window_first;
    };
    const Case cases[] = {
        {"object with its window", false},
        {"window first, then the object", true},
    };
    for (const Case& c : cases) {
        CRadioEx* first = make("first");
        std::string text;
        tip->GetText(text, first);
        ASSERT_EQ(text, "first") << c.name;
        if (c.window_first) first->DestroyWindow();
        first->~CRadioEx();

        CRadioEx* second = make("second");  // the same address
        ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
        tip->GetText(text, second);
        EXPECT_EQ(text, "second") << c.name;
        second->~CRadioEx();
    }
}

}  // namespace
