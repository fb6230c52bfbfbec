// The load bar window on a real X server with a window manager (Xvfb and openbox), made through
// the export as an outside screen module makes it, over this machine: the real pointer (XTest)
// rests on the bar and the system's tooltip shows the figures, one per line.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>

#include "pal/controls/tooltip.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "system_tip.h"
#include "vdsysmng/vdsysmng.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);

constexpr int kLong = 30000;  // ms; generous, for a loaded machine

// The tooltip control that shows a tip just now, or null.
pal::CToolTipCtrl* ShownTip() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* tip = dynamic_cast<pal::CToolTipCtrl*>(w);
        if (tip != nullptr && tip->isVisible()) return tip;
    }
    return nullptr;
}

TEST(LoadBarOnADesktop, ThePointerOnTheBarShowsTheFiguresInTheSystemsTip) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    paltest::HostWindow screen(240, 160, QPoint(60, 60), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE);
    screen.SetWindowText("Load bar");
    std::unique_ptr<vdsysmng::ICPUState> view(mng_GetICPUStateView());
    ASSERT_NE(view, nullptr);
    view->SetInterval(200);
    ASSERT_TRUE(
        view->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{20, 20, 80, 122}, &screen, 1));
    ASSERT_TRUE(paltest::WaitUntil([] { return !qbdesktop::Desk().Windows("^Load bar$").empty(); }, kLong));
    // The first figures are in the tip before the pointer comes (a tip learns of the pointer
    // from its moves).
    ASSERT_TRUE(paltest::WaitUntil([&] { return !vdsysmngtest::SystemTipText(*view, 1).empty(); }, kLong));

    pal::POINT rest{30, 50};
    view->ClientToScreen(&rest);
    qbdesktop::Desk().Move(rest.x - 5, rest.y);
    qbdesktop::Desk().Move(rest.x, rest.y);
    pal::CToolTipCtrl* tip = nullptr;
    EXPECT_TRUE(paltest::WaitUntil([&] { return (tip = ShownTip()) != nullptr; }, kLong));
    if (tip != nullptr) {
        // The tool of the bar: id 1 over its client area.
        const std::string shown = pal::FromCp949(vdsysmngtest::SystemTipText(*view, 1));
        EXPECT_EQ(shown.rfind("CPU 사용 : ", 0), 0u) << shown;
        EXPECT_NE(shown.find("\n메모리 사용 : "), std::string::npos) << shown;
        EXPECT_NE(shown.find("\n  - 사용가능 메모리 : "), std::string::npos) << shown;
        // Four lines, not one: the tip breaks at the line ends within its width of 400.
        EXPECT_EQ(tip->GetMaxTipWidth(), 400);
        pal::CClientDC dc(tip);
        dc.SelectObject(pal::GetStockObject(pal::DEFAULT_GUI_FONT));
        const int line = dc.GetTextExtent("CPU").cy;
        pal::CRect shape;
        tip->GetWindowRect(&shape);
        EXPECT_GE(shape.Height(), 4 * line) << "one line is " << line;
    }
    if (HasFailure()) qbdesktop::Desk().Grab(qbtest::TempDir(), "loadbar_tip_failed");
    view->DestroyWindow();
}

}  // namespace
