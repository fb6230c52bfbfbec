// The library's message box on a real X server with a window manager (Xvfb and openbox), driven
// with real pointer and key events (XTest) from a thread of the test while the box's modal loop
// runs on the user-interface thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pal/msgbox.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "zelcommondlg/zelcommondlg.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);

constexpr std::chrono::seconds kLong(30);  // generous, for a loaded machine

// The window manager's stacking order of its windows, bottom first.
std::vector<unsigned long> Stacking() {
    const std::string out =
        qbdesktop::Desk().Run(qbdesktop::Tool("xprop") + " -root _NET_CLIENT_LIST_STACKING");
    std::vector<unsigned long> ids;
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400006, 0x40001a"
    const auto hash = out.find('#');
    if (hash == std::string::npos) return ids;
    std::istringstream list(out.substr(hash + 1));
    for (std::string id; std::getline(list, id, ',');)
        ids.push_back(std::stoul(id, nullptr, 16));
    return ids;
}

// Whether `upper` is stacked above `lower`.
bool Above(unsigned long upper, unsigned long lower) {
    const std::vector<unsigned long> ids = Stacking();
    int up = -1, low = -1;
    for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
        if (ids[i] == upper) up = i;
        if (ids[i] == lower) low = i;
    }
    return up >= 0 && low >= 0 && up > low;
}

// A box that must stay in view (topmost, or system-modal) stays above another window of the
// desktop when the user clicks that window; a plain box goes under it.
TEST(MessageBoxOnADesktop, TopmostAndSystemModalBoxesStayAboveAClickedWindow) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    auto& desk = qbdesktop::Desk();
    QWidget other;
    other.setWindowTitle("Other window");
    other.setGeometry(20, 40, 360, 260);
    other.show();
    const auto other_id = desk.WaitWindow("^Other window$", kLong, ::getpid());
    ASSERT_TRUE(other_id.has_value());

    struct Case {
        const char* caption;
        pal::UINT style;
        bool stays_above;
    };
    for (const Case& c : {Case{"Plain box", pal::MB_OK, false}, Case{"Topmost box", pal::MB_TOPMOST, true},
                          Case{"System box", pal::MB_SYSTEMMODAL | pal::MB_ICONQUESTION, true}}) {
        SCOPED_TRACE(c.caption);
        std::string trouble;
        bool above_after_click = !c.stays_above;
        std::atomic<bool> answered{false};
        std::thread user([&] {
            const std::string pattern = std::string("^") + c.caption + "$";
            const auto box = desk.WaitWindow(pattern, kLong, ::getpid());
            if (!box) {
                trouble = "the box did not show";
            } else if (!qbdesktop::WaitFor([&] { return Above(*box, *other_id); }, kLong)) {
                trouble = "the box did not open above the other window";
            } else {
                // The user clicks into the other window, beside the box.
                const qbdesktop::WindowGeometry g = desk.Geometry(*other_id);
                desk.Click(g.x + 30, g.y + 30);
                const bool other_on_top = qbdesktop::WaitFor([&] { return Above(*other_id, *box); },
                                                             c.stays_above ? std::chrono::seconds(3) : kLong);
                above_after_click = !other_on_top && Above(*box, *other_id);
                // Back to the box, which Enter answers.
                desk.Xdotool("windowactivate --sync " + std::to_string(*box));
                desk.Key("Return");
                if (!qbdesktop::WaitFor([&] { return desk.Windows(pattern, ::getpid()).empty(); }, kLong))
                    trouble = "Enter left the box open";
            }
            answered = true;
        });
        zelcommondlg::XMSGBOXPARAMS params;
        params.nPosX = 520;  // clear of the other window
        params.nPosY = 120;
        // Whatever the user thread saw, a box it could not answer is ended here, not left to hang.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (!answered.load()) return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* wnd = dynamic_cast<pal::CWnd*>(w);
                if (wnd != nullptr && wnd->IsWindow() && wnd->GetWindowText() == c.caption)
                    wnd->PostMessage(pal::WM_COMMAND, pal::IDOK, 0);
            }
        });
        guard.start(200);
        const int result = zelcommondlg::XMessageBox(0, "Stay in view?", c.caption,
                                                     c.style | zelcommondlg::XMB_NOSOUND, &params);
        paltest::WaitUntil([&] { return answered.load(); }, 90000);
        user.join();
        EXPECT_EQ(trouble, "");
        EXPECT_EQ(above_after_click, c.stays_above);
        EXPECT_EQ(result, pal::IDOK);
        if (HasFailure()) desk.Grab(qbtest::TempDir(), std::string("xmessagebox_desktop_") + c.caption);
    }
}

}  // namespace
