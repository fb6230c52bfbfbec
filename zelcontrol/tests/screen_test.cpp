// End to end on one offscreen screen: every built control type is made by its id and by its
// creator, gets its window on the screen and its properties, and the screen gets their notices
// (link 113, scroll 110, splitter 112). The whole screen is saved as an artefact.

#include <gtest/gtest.h>

#include <QCursor>

#include <map>
#include <vector>

#include "../controls/bars.h"
#include "../controls/controls.h"
#include "../controls/controltypes.h"
#include "../controls/menu.h"
#include "zctest.h"
#include "zelcontrol/draw.h"

using pal::RECT;
using pal::RGB;

// Puts controls on one host window, some made by numeric id and some by creator function, then
// triggers notices and checks what the host recorded. Afterwards it grabs the window and compares
// the splitter's position and two painted pixels with computed values. The test owns one reference
// to each object and gives it back at the end, when the count must reach zero.
QB_EXPORT_C zelcontrol::ILabelEx* zelCreateLabel();
QB_EXPORT_C zelcontrol::ILinkLabelEx* zelCreateLinkLabel();
QB_EXPORT_C zelcontrol::ISpinButtonEx* zelCreateSpinButton();
QB_EXPORT_C zelcontrol::IProgressCtrlEx* zelCreateProgressCtrl();
QB_EXPORT_C zelcontrol::ISliderCtrlEx* zelCreateSliderCtrl();
QB_EXPORT_C zelcontrol::IScrollBarEx* zelCreateScrollBar();
QB_EXPORT_C zelcontrol::ISplitterEx* zelCreateSplitter();
QB_EXPORT_C zelcontrol::IMenuEx* zelCreateMenu();

namespace {

// The parent that the controls report to. It consumes their event messages, and everything else
// goes on to HostWindow.
class Screen : public paltest::HostWindow {
public:
    Screen() : HostWindow(420, 260) {}
    std::map<int, std::vector<int>> codes;  // control id -> event codes
    // What the host answers to a link click. The test leaves it at 1 and expects the link to count
    // as visited afterwards.
    pal::LRESULT link_answer = 1;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            // The low 16 bits of wParam are the control id and the next 16 the event code: 7406097
            // is 113 * 65536 + 529, code 113 from control 529.
            codes[static_cast<int>(wParam & 0xFFFF)].push_back(static_cast<int>((wParam >> 16) & 0xFFFF));
            return (wParam >> 16) == zelcontrol::CE_LINKCLICKED ? link_answer : 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// Asks an object for its main interface, number 512. The cast from void* is unchecked, so `I` must
// be the interface that belongs to the id used. The result is null on failure, and callers use it
// without testing.
template <class I>
I* Main(zelcore::IZelUnknown* unknown) {
    void* answer = nullptr;
    EXPECT_NE(unknown, nullptr);
    if (unknown == nullptr || unknown->QueryInterface(512, &answer) != 0) return nullptr;
    return static_cast<I*>(answer);
}

TEST(Screen, EveryBuiltTypeByIdAndByCreatorOnOneScreen) {
    paltest::GuiApp();
    zctest::SetTheme(1);
    Screen screen;
    const char* cls = pal::AfxRegisterWndClass(0);
    const pal::DWORD child = pal::WS_CHILD | pal::WS_VISIBLE;

    // Every id of the table that names a class makes an object that answers 512.
    int built = 0;
// Expanded once per table entry; entries whose class is NoClass are skipped at run time. Release
// must return 0 although 512 was queried before it, so that query leaves no extra reference for
// the caller to give back.
#define ZC_TRY(id, name, cls_)                          \
    if (!std::is_same_v<cls_, zelcontrol::NoClass>) {   \
        zelcore::IZelUnknown* u = zelCreateObject(id);  \
        ASSERT_NE(u, nullptr) << id;                    \
        void* m = nullptr;                              \
        EXPECT_EQ(u->QueryInterface(512, &m), 0) << id; \
        EXPECT_EQ(u->Release(), 0) << id;               \
        ++built;                                        \
    }
    using namespace zelcontrol;
    ZELCONTROL_TYPES(ZC_TRY)
#undef ZC_TRY
    EXPECT_GT(built, 0);  // each id that names a class was checked above

    // By id.
    auto* label = Main<zelcontrol::ILabelEx>(zelCreateObject(501));
    static_cast<CLabelEx*>(label->GetWnd())->Create("", child, RECT{10, 10, 200, 34}, &screen, 501);
    label->SetText("Samsung 72,500");
    label->SetBorderStyle(zelcontrol::CBS_SUNKEN);
    label->SetTextAlignment(zelcontrol::CTA_MIDDLECENTER);
    auto* progress = Main<zelcontrol::IProgressCtrlEx>(zelCreateObject(520));
    static_cast<CProgressCtrlEx*>(progress->GetWnd())->Create(child, RECT{10, 44, 200, 60}, &screen, 520);
    static_cast<CProgressCtrlEx*>(progress->GetWnd())->SetRange32(0, 100);
    progress->SetPos(70);
    auto* spin = Main<zelcontrol::ISpinButtonEx>(zelCreateObject(509));
    static_cast<CSpinButtonEx*>(spin->GetWnd())->Create(child, RECT{205, 10, 221, 34}, &screen, 509);
    spin->SetArrowColor(RGB(200, 0, 0));

    // By creator.
    zelcontrol::ILinkLabelEx* link = zelCreateLinkLabel();
    static_cast<CLinkLabelEx*>(link->GetWnd())->Create("News", child, RECT{10, 70, 200, 90}, &screen, 529);
    link->SetUrl("https://example.test/news");
    zelcontrol::ISliderCtrlEx* slider = zelCreateSliderCtrl();
    static_cast<CSliderCtrlEx*>(slider->GetWnd())->Create(child, RECT{10, 100, 200, 124}, &screen, 521);
    slider->SetBackColor(RgbMakePimColor(RGB(230, 240, 250)));
    zelcontrol::IScrollBarEx* scroll = zelCreateScrollBar();
    scroll->GetWnd()->CreateEx(0, cls, "", child, RECT{230, 10, 246, 130}, &screen, 524);
    scroll->SetMaximum(50);
    // The panes lie above and below the splitter with the same left and right edges. Together the
    // three span y 10 to 200, the 190 pixels used in the position check below.
    pal::CWnd top_pane, bottom_pane;
    top_pane.CreateEx(0, cls, "", child, RECT{260, 10, 410, 100}, &screen, 601);
    zelcontrol::ISplitterEx* splitter = zelCreateSplitter();
    splitter->GetWnd()->CreateEx(0, cls, "", child, RECT{260, 100, 410, 104}, &screen, 528);
    bottom_pane.CreateEx(0, cls, "", child, RECT{260, 104, 410, 200}, &screen, 602);
    splitter->SetPane(screen.m_hWnd, top_pane.m_hWnd, bottom_pane.m_hWnd);
    splitter->SetBackColor(RgbMakePimColor(RGB(0, 90, 160)));
    zelcontrol::IMenuEx* menu = zelCreateMenu();
    // The popup must exist before items are added. The menu is not placed on the screen, so it
    // does not appear in the image.
    ASSERT_TRUE(menu->GetMenu()->CreatePopupMenu());
    menu->AppendItem("0101 Current price", 0, 43101);

    // Their notices.
    pal::POINT at{3, 5};
    link->GetWnd()->ClientToScreen(&at);
    QCursor::setPos(at.x, at.y);
    paltest::Click(*link->GetWnd(), pal::POINT{3, 5});
    auto* sbwnd = static_cast<CScrollBarEx*>(scroll->GetWnd());
    // Imitates the inner bar telling its parent of a line step: the message goes to the wrapper,
    // with the bar's handle in lParam.
    sbwnd->SendMessage(pal::WM_VSCROLL, pal::SB_LINEDOWN, static_cast<pal::LPARAM>(sbwnd->Bar().m_hWnd));
    // Needs the panes set earlier. Setting the value from code is itself enough to raise the
    // splitter's notice.
    splitter->SetValue(30);
    // Whole vectors are compared, so a repeated notice fails as surely as a missing one.
    EXPECT_EQ(screen.codes[529], std::vector<int>{113});
    EXPECT_EQ(screen.codes[524], std::vector<int>{110});
    EXPECT_EQ(screen.codes[528], std::vector<int>{112});
    EXPECT_TRUE(link->GetVisited());

    const QImage image = paltest::Grab(screen);
    zctest::SaveArtefact(image, "screen_all_controls");
    RECT bar;
    splitter->GetWnd()->GetWindowRect(&bar);
    screen.ScreenToClient(&bar);
    // The value is a percentage of the panes' full height: 30% of 190 is 57, and 10 + 57 - 4 (the
    // bar's height) puts its top at 63.
    EXPECT_EQ(bar.top, 10 + static_cast<int>(190 * 30 / 100.0) - 4);
    // The image is measured from the window's corner but the controls from the client area, so
    // this offset is added to each client point.
    const pal::POINT origin = [&] {
        pal::POINT p{0, 0};
        screen.ClientToScreen(&p);
        RECT w;
        screen.GetWindowRect(&w);
        return pal::POINT{p.x - w.left, p.y - w.top};
    }();
    // x 300 lies between the bar's edges, 260 and 410, and one pixel below its top is still inside
    // its four-pixel height.
    EXPECT_EQ(paltest::PixelAt(image, origin.x + 300, origin.y + bar.top + 1),
              PimColorGetColor(RgbMakePimColor(RGB(0, 90, 160)), 0, 0));
    // Three pixels in from the progress bar's corner at (10, 44), well within the part filled at
    // position 70 of 100.
    EXPECT_EQ(paltest::PixelAt(image, origin.x + 13, origin.y + 47), 0x1BA744u);  // a filled progress block

    // Released only after the image checks. A count other than 0 means that something still holds
    // a reference to the control.
    for (zelcore::IZelUnknown* u :
         {label->GetUnknown(), progress->GetUnknown(), spin->GetUnknown(), link->GetUnknown(),
          slider->GetUnknown(), scroll->GetUnknown(), splitter->GetUnknown(), menu->GetUnknown()}) {
        EXPECT_EQ(u->Release(), 0);
    }
}

}  // namespace
