// Pop-ups and the order editors' Tab on a real X server with a window manager (Xvfb and openbox),
// driven by real pointer, key and activation input: another X program activated through the
// window manager closes each pop-up the program has open, and Tab in a price editor whose popup
// button is hidden leaves the editor.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../controls/calendar.h"
#include "../controls/colourpicker.h"
#include "../controls/groupbutton.h"
#include "../controls/grpbtn.h"
#include "../controls/matrix.h"
#include "../trading/priceeditor.h"
#include "../trading/volumeeditor.h"
#include "pal/message.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "qbtest.h"

extern char** environ;

QB_EXPORT_C zelcontrol::IMatrixButtonEx* zelCreateMatrixButton();

namespace {

// The desktop itself is the test program's (set up in controls_desktop_test.cpp).
constexpr std::chrono::seconds kPopupWait(60);  // generous, for a loaded machine

// Another program of the desktop: a small X client, ended with the object.
class OtherProgram {
public:
    OtherProgram() {
        const char* argv[] = {"xlogo", "-geometry", "160x160+1400+780", nullptr};
        if (posix_spawnp(&pid_, "xlogo", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            pid_ = 0;
    }
    ~OtherProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // Its window, once the window manager shows it; nothing when it ended or never showed.
    std::optional<unsigned long> Window() const {
        if (pid_ <= 0) return std::nullopt;
        const auto until = std::chrono::steady_clock::now() + kPopupWait;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return std::nullopt;
            if (auto shown = qbdesktop::Desk().Windows("^xlogo$"); !shown.empty()) return shown.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = 0;
};

// A frame of the window manager's for the controls that open the pop-ups.
class PopupFrame : public paltest::HostWindow {
public:
    PopupFrame() : HostWindow(420, 260, QPoint(200, 150), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE) {}
};

// The screen point in the middle of `rc` (client coordinates of `wnd`; its client area when
// empty).
pal::POINT CentreOf(pal::CWnd& wnd, pal::RECT rc = {}) {
    if (rc.right == rc.left) wnd.GetClientRect(&rc);
    pal::POINT at{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    wnd.ClientToScreen(&at);
    return at;
}

template <typename Window>
bool AnyShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* wnd = dynamic_cast<Window*>(w); wnd != nullptr && wnd->IsWindow() && wnd->IsWindowVisible())
            return true;
    return false;
}

struct Popup {
    const char* name;
    std::optional<pal::POINT> click;  // where the user clicks to open it (else `open` opens it)
    std::function<void()> open;
    std::function<bool()> is_open;
};

// Closes every pop-up that is still open when the activation did not: each top-level window
// hears by hand what the activation of another program tells it.
void SendEveryWindowAway() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* wnd = dynamic_cast<pal::CWnd*>(w); wnd != nullptr && wnd->IsWindow())
            wnd->SendMessage(pal::WM_ACTIVATEAPP, pal::FALSE, 0);
}

// The user opens the pop-up, then activates the other program through the window manager: the
// pop-up closes. The user's hand is another thread; this one serves the program meanwhile (a
// pop-up may run a loop of its own), and publishes what the hand waits on.
void ActivateOtherProgramOver(const Popup& p, PopupFrame& frame, unsigned long other) {
    SCOPED_TRACE(p.name);
    auto& desk = qbdesktop::Desk();
    const unsigned long frame_window = frame.winId();
    std::atomic<bool> open{false}, active{false}, give_up{false}, done{false};
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        open = p.is_open();
        active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        if (give_up.exchange(false) && p.is_open()) SendEveryWindowAway();
    });
    watch.start(50);
    std::string trouble;
    std::thread user([&] {
        desk.Xdotool("windowactivate --sync " + std::to_string(frame_window));
        if (!qbdesktop::WaitFor([&] { return active.load(); }, kPopupWait))
            trouble = "the program is not active";
        if (trouble.empty() && p.click) desk.Click(p.click->x, p.click->y);
        if (trouble.empty() && !qbdesktop::WaitFor([&] { return open.load(); }, kPopupWait))
            trouble = "the pop-up did not open";
        if (trouble.empty()) {
            desk.Xdotool("windowactivate --sync " + std::to_string(other));
            if (!qbdesktop::WaitFor([&] { return !open.load(); }, kPopupWait))
                trouble = "the pop-up stayed open";
        }
        give_up = true;
        qbdesktop::WaitFor([&] { return !open.load(); }, kPopupWait);
        done = true;
    });
    if (!p.click) p.open();
    paltest::WaitUntil([&] { return done.load(); }, 4 * 60 * 1000);
    user.join();
    watch.stop();
    EXPECT_EQ(trouble, "");
    EXPECT_FALSE(p.is_open());
    if (::testing::Test::HasFailure())
        desk.Grab(qbtest::TempDir(), std::string("popup_activation_") + p.name);
}

// Each pop-up that closes when the program loses the activation: the matrix picker, the colour
// picker, the group button's drop window, the price and volume selections and both calendars.
TEST(PopupsOnADesktop, AnotherProgramActivatedClosesThePopup) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    OtherProgram program;
    const std::optional<unsigned long> other = program.Window();
    ASSERT_TRUE(other.has_value()) << "xlogo did not show";
    PopupFrame frame;
    ASSERT_TRUE(paltest::ShowAndExpose(frame));

    zelcontrol::IMatrixButtonEx* matrix_iface = zelCreateMatrixButton();
    auto* matrix = static_cast<CMatrixButtonEx*>(matrix_iface->GetWnd());
    ASSERT_TRUE(
        matrix->Create("Grid", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 10, 90, 40}, &frame, 71));

    CColourPicker colour;
    ASSERT_TRUE(colour.Create("", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{110, 10, 180, 30}, &frame, 72));

    void* main = nullptr;
    zelcore::IZelUnknown* price_unknown = zelCreateObject(518);
    ASSERT_EQ(price_unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
    auto* price = dynamic_cast<CPriceEditor*>(static_cast<zelcontrol::IPriceEditor*>(main));
    ASSERT_TRUE(price->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                pal::RECT{10, 60, 170, 84}, &frame, 73));
    price->SetEditorStyle(1);
    price->SetBasicData("A000000", 5.10, 5.50, 4.50, 5.00);

    zelcore::IZelUnknown* volume_unknown = zelCreateObject(517);
    ASSERT_EQ(volume_unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
    auto* volume = dynamic_cast<CVolumeEditor*>(static_cast<zelcontrol::IVolumeEditor*>(main));
    ASSERT_TRUE(volume->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                 pal::RECT{10, 100, 170, 124}, &frame, 74));
    volume->SetEditorStyle(1);

    // A group button whose row shows Buy only: its more button opens the drop window.
    CGroupButton group;
    const int buy = group.GetItemTextWidth("Buy");
    ASSERT_TRUE(group.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                             pal::RECT{200, 60, 200 + buy + 2 + 20, 80}, &frame, 75));
    group.SetItemsText("$Buy;$Sell;$Hold");
    ASSERT_TRUE(group.IsCut());

    CCalendarCtrl day;
    ASSERT_TRUE(day.Create(frame.m_hWnd));
    CCalendarCtrl2 period(2);
    ASSERT_TRUE(period.Create(frame.m_hWnd));
    ASSERT_TRUE(paltest::ShowAndExpose(frame));

    const std::vector<Popup> popups{
        {"matrix picker", CentreOf(*matrix), {}, [&] { return matrix->Picker() != nullptr; }},
        {"colour picker", CentreOf(colour), {}, [&] { return colour.IsPopupOpen() != pal::FALSE; }},
        {"group button's drop window",
         CentreOf(group, pal::RECT{buy + 2, 0, buy + 22, 20}),
         {},
         [] { return AnyShown<CGrpBtnSelectWnd>(); }},
        {"price selection",
         CentreOf(*price->PopupButton()),
         {},
         [&] { return price->OpenSelectWnd() != nullptr; }},
        {"volume selection",
         CentreOf(*volume->SelectButton()),
         {},
         [&] { return volume->OpenSelectWnd() != nullptr; }},
        {"day calendar", std::nullopt,
         [&] {
             const pal::POINT at = CentreOf(frame);
             day.PopupAt(at.x, at.y, 20);
         },
         [&] { return day.IsWindowVisible() != pal::FALSE; }},
        {"period calendar", std::nullopt,
         [&] {
             const pal::POINT at = CentreOf(frame);
             period.PopupAt(at.x, at.y, 120, 20);
         },
         [&] { return period.IsWindowVisible() != pal::FALSE; }},
    };
    for (const Popup& p : popups)
        ActivateOtherProgramOver(p, frame, *other);

    volume_unknown->Release();
    price_unknown->Release();
    matrix_iface->GetUnknown()->Release();
}

// The program hears of each change of its activation once: a switch between two of its own
// windows is none, another program's activation is one (FALSE), the way back another (TRUE).
TEST(PopupsOnADesktop, EachChangeOfTheProgramsActivationIsHeardOnce) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    auto& desk = qbdesktop::Desk();
    OtherProgram program;
    const std::optional<unsigned long> other = program.Window();
    ASSERT_TRUE(other.has_value()) << "xlogo did not show";
    struct Heard : PopupFrame {
        std::vector<pal::WPARAM> heard;
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == pal::WM_ACTIVATEAPP) heard.push_back(wParam);
            return PopupFrame::WindowProc(message, wParam, lParam);
        }
    } first, second;
    second.MoveWindow(700, 150, 420, 260);
    ASSERT_TRUE(paltest::ShowAndExpose(first));
    ASSERT_TRUE(paltest::ShowAndExpose(second));
    const auto activate = [&](unsigned long window) {
        desk.Xdotool("windowactivate --sync " + std::to_string(window));
    };
    const auto wait = [&](const std::function<bool()>& done) {
        return paltest::WaitUntil(done, static_cast<int>(kPopupWait.count()) * 1000);
    };
    activate(first.winId());
    ASSERT_TRUE(wait([&] { return first.isActiveWindow(); }));
    first.heard.clear();
    second.heard.clear();
    activate(second.winId());
    ASSERT_TRUE(wait([&] { return second.isActiveWindow(); }));
    activate(*other);
    ASSERT_TRUE(wait([&] { return !first.heard.empty() && !second.heard.empty(); }));
    activate(first.winId());
    ASSERT_TRUE(wait([&] { return first.heard.size() == 2 && second.heard.size() == 2; }));
    const std::vector<pal::WPARAM> away_and_back{pal::FALSE, pal::TRUE};
    EXPECT_EQ(first.heard, away_and_back);
    EXPECT_EQ(second.heard, away_and_back);
}

// Tab in a price editor's field goes to its popup button when the button is shown, and past a
// hidden button leaves the editor (its parent hears Tab, 126, and moves on); the field never
// hands the focus to the hidden button.
TEST(PopupsOnADesktop, TabInAPriceEditorSkipsItsHiddenButton) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    for (const bool button_on : {true, false}) {
        SCOPED_TRACE(button_on ? "the popup button shown" : "the popup button hidden");
        struct Screen : PopupFrame {
            std::vector<int> tabs;
            pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
                if (message == zelcontrol::WM_ZELCTRL_EVENT2)
                    tabs.push_back(static_cast<int>(pal::HIWORD(wParam)));
                return PopupFrame::WindowProc(message, wParam, lParam);
            }
        } screen;
        void* main = nullptr;
        zelcore::IZelUnknown* unknown = zelCreateObject(518);
        ASSERT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
        auto* editor = dynamic_cast<CPriceEditor*>(static_cast<zelcontrol::IPriceEditor*>(main));
        ASSERT_TRUE(editor->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                     pal::RECT{10, 10, 170, 34}, &screen, 55));
        editor->SetEditorStyle(1);
        editor->SetPopupButton(button_on ? 1 : 0);
        ASSERT_TRUE(paltest::ShowAndExpose(screen));
        qbdesktop::Desk().Xdotool("windowactivate --sync " + std::to_string(screen.winId()));
        const pal::POINT field = CentreOf(editor->Field());
        qbdesktop::Desk().Click(field.x, field.y);
        EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &editor->Field(); },
                                       static_cast<int>(kPopupWait.count()) * 1000));
        qbdesktop::Desk().Key("Tab");
        if (button_on) {
            EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == editor->PopupButton(); },
                                           static_cast<int>(kPopupWait.count()) * 1000));
            EXPECT_TRUE(screen.tabs.empty());
        } else {
            EXPECT_TRUE(paltest::WaitUntil([&] { return !screen.tabs.empty(); },
                                           static_cast<int>(kPopupWait.count()) * 1000));
            EXPECT_EQ(screen.tabs, std::vector<int>{126});
            EXPECT_NE(pal::CWnd::GetFocus(), editor->PopupButton());
            // Asked for its button, the editor focuses its field instead.
            editor->SetFocusCtrl(0);
            EXPECT_EQ(pal::CWnd::GetFocus(), &editor->Field());
        }
        if (HasFailure()) qbdesktop::Desk().Grab(qbtest::TempDir(), "price_editor_tab_failed");
        unknown->Release();
    }
}

}  // namespace
