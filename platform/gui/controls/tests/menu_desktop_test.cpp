// Popup menus on a real X server with a window manager (Xvfb and openbox), driven by real pointer
// input (XTest): a menu opened by a right click near an edge of the screen, the item with a
// submenu hovered and clicked, an item of the submenu chosen; a box the frame opens while its
// menu is up, on the window manager's close. A user drives the pointer from a
// thread of the test while the menu's modal loop runs on the user-interface thread; what the X
// server shows is read back from it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pal/controls/button.h"
#include "pal/controls/menu.h"
#include "pal/dc.h"
#include "pal/dialog.h"
#include "pal/message.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "qbtest.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
qbdesktop::DesktopSession& Desk() {
    return *qbdesktop::ProgramDesktop::Get();
}

constexpr int kLong = 60000;     // ms: generous, for a loaded machine
constexpr int kItemHeight = 20;  // of every owner-drawn item
constexpr int kItemWidth = 120;
constexpr int kMenuFrame = 3;  // around the items of a menu window

// A frame of the window manager's that shows its menu where it is right-clicked and keeps the
// command chosen. Its items are owner-drawn, so that every row has a known height.
class Frame : public paltest::HostWindow {
public:
    explicit Frame(pal::HMENU menu)
        : HostWindow(1500, 900, QPoint(40, 40), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE), menu_(menu) {}
    std::atomic<int> chosen{-1};
    std::function<void()> on_close;  // the frame's answer to the window manager's close

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        switch (message) {
            case pal::WM_CLOSE:
                if (!on_close) return HostWindow::WindowProc(message, wParam, lParam);
                on_close();
                return 0;
            case pal::WM_RBUTTONUP: {
                pal::POINT at{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)};
                ClientToScreen(&at);
                chosen = pal::TrackPopupMenu(menu_, pal::TPM_RETURNCMD, at.x, at.y, 0, m_hWnd);
                return 0;
            }
            case pal::WM_MEASUREITEM: {
                auto* mis = reinterpret_cast<pal::MEASUREITEMSTRUCT*>(lParam);
                mis->itemWidth = kItemWidth;
                mis->itemHeight = kItemHeight;
                return pal::TRUE;
            }
            case pal::WM_DRAWITEM: {
                const auto* dis = reinterpret_cast<const pal::DRAWITEMSTRUCT*>(lParam);
                pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
                dc->FillSolidRect(&dis->rcItem, (dis->itemState & pal::ODS_SELECTED)
                                                    ? pal::RGB(40, 90, 200)
                                                    : pal::RGB(235, 235, 235));
                return pal::TRUE;
            }
            default:
                return HostWindow::WindowProc(message, wParam, lParam);
        }
    }

private:
    pal::HMENU menu_;
};

// The menu of the frame: a command and two entries with submenus, as the frame menu has them.
struct Menu {
    Menu() {
        const auto add = [](pal::HMENU to, std::initializer_list<pal::UINT> ids) {
            for (pal::UINT id : ids)
                pal::AppendMenu(to, pal::MF_OWNERDRAW, id, pal::UINT_PTR{id});
        };
        add(trading, {395, 396, 397});
        add(view, {7918, 57650, 57651, 57649, 7200});
        add(root, {7202});
        pal::AppendMenu(root, pal::MF_OWNERDRAW | pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(trading),
                        pal::UINT_PTR{1});
        pal::AppendMenu(root, pal::MF_OWNERDRAW | pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(view),
                        pal::UINT_PTR{2});
    }
    ~Menu() { pal::DestroyMenu(root); }
    pal::HMENU trading = pal::CreatePopupMenu();
    pal::HMENU view = pal::CreatePopupMenu();
    pal::HMENU root = pal::CreatePopupMenu();
};

// What the user saw: the menu's window and the submenu's, as the X server has them.
struct Seen {
    std::optional<qbdesktop::WindowGeometry> root, sub;
    std::string trouble;
};

// The shown menu windows of this process: windows of its own that the window manager does not
// manage and that are not the frame.
std::vector<unsigned long> MenuWindows(unsigned long frame) {
    std::vector<unsigned long> found;
    for (unsigned long w : Desk().Windows("", ::getpid()))
        if (w != frame &&
            Desk().Run("xprop -id " + std::to_string(w) + " WM_STATE").find("Normal") == std::string::npos)
            found.push_back(w);
    return found;
}

bool Poll(const std::function<bool()>& done) {
    return qbdesktop::WaitFor(done, std::chrono::milliseconds(kLong));
}

// The frame with its menu on the desktop: its client area in screen coordinates, and its X window.
struct FrameOnDesk {
    FrameOnDesk() {
        frame.GetClientRect(&client);
        frame.ClientToScreen(&client);
    }
    Menu menu;
    Frame frame{menu.root};
    pal::RECT client{};
    const unsigned long window = frame.winId();
};

// The user: a right click at `at`, the pointer onto row `opener` of the menu, a click there, and
// a click on row `target` of the submenu that opened.
Seen Walk(unsigned long frame, QPoint at, int opener, int target) {
    Seen seen;
    std::vector<unsigned long> menus;
    Desk().Click(at.x(), at.y(), 3);
    if (!Poll([&] { return (menus = MenuWindows(frame)).size() == 1; })) {
        seen.trouble = "the menu did not open";
        return seen;
    }
    const unsigned long root = menus.front();
    seen.root = Desk().Geometry(root);
    const int x = seen.root->x + seen.root->width / 2;
    const int y = seen.root->y + kMenuFrame + opener * kItemHeight + kItemHeight / 2;
    Desk().Move(x, y);
    if (!Poll([&] { return (menus = MenuWindows(frame)).size() == 2; })) {
        seen.trouble = "hovering the item did not open its submenu";
        return seen;
    }
    const unsigned long sub = menus.front() != root ? menus.front() : menus.back();
    seen.sub = Desk().Geometry(sub);
    Desk().Xdotool("click 1");  // where the pointer is, on the item
    Desk().Click(seen.sub->x + seen.sub->width / 2,
                 seen.sub->y + kMenuFrame + target * kItemHeight + kItemHeight / 2);
    if (!Poll([&] { return MenuWindows(frame).empty(); })) {
        seen.trouble = "the menu stayed open";
        Desk().Key("Escape Escape Escape");
    }
    return seen;
}

// Near the right edge of the screen a submenu opens left of its parent menu, near the bottom it
// rises, and never covers the item that opened it: a click on that item keeps the submenu open and
// chooses nothing; the item of the submenu clicked next is the one chosen. Where there is room, it
// opens on the right.
TEST(MenuOnADesktop, ASubmenuOpensWhereThereIsRoomBesideTheItemThatOpensIt) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    paltest::GuiApp();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    FrameOnDesk shown;
    Frame& frame = shown.frame;
    const pal::RECT& client = shown.client;
    const unsigned long frame_window = shown.window;

    struct Case {
        const char* where;
        QPoint at;
        int opener;  // the row of the menu with the submenu
        int target;  // the row of the submenu chosen
        pal::UINT id;
        bool left;  // the submenu lies left of its parent menu
    };
    const int right = static_cast<int>(client.right) - 10, bottom = static_cast<int>(client.bottom) - 10;
    const int left = static_cast<int>(client.left) + 200, top = static_cast<int>(client.top) + 200;
    for (const Case c : {Case{"at the right edge", {right, top}, 1, 1, 396, true},
                         Case{"at the bottom right corner", {right, bottom}, 2, 4, 7200, true},
                         Case{"with room on the right", {left, top}, 1, 2, 397, false},
                         Case{"at the bottom", {left, bottom}, 2, 0, 7918, false}}) {
        SCOPED_TRACE(c.where);
        frame.chosen = -1;
        Seen seen;
        std::atomic<bool> walked{false};
        std::thread user([&] {
            seen = Walk(frame_window, c.at, c.opener, c.target);
            walked = true;
        });
        // The menu's modal loop runs inside this wait, from the right click until it closes.
        const bool done = paltest::WaitUntil([&] { return walked.load(); }, 5 * kLong);
        user.join();
        ASSERT_TRUE(done);
        ASSERT_EQ(seen.trouble, "");
        EXPECT_EQ(frame.chosen, static_cast<int>(c.id)) << "the click on the item with the submenu chose";
        ASSERT_TRUE(seen.root && seen.sub);
        const qbdesktop::WindowGeometry& r = *seen.root;
        const qbdesktop::WindowGeometry& s = *seen.sub;
        // The menu itself lies left of and above the point when there is no room right of or below it.
        if (c.at.x() + r.width > screen.right()) {
            EXPECT_LE(r.x + r.width, c.at.x());
        }
        if (c.at.y() + r.height > screen.bottom()) {
            EXPECT_LE(r.y + r.height, c.at.y());
        }
        // Beside its parent menu, sharing at most the parent's frame line, on the side it has room.
        if (c.left) {
            EXPECT_LE(s.x + s.width, r.x + 1) << "the submenu lies over its parent menu";
        } else {
            EXPECT_GE(s.x, r.x + r.width - 1) << "the submenu lies over its parent menu";
        }
        EXPECT_GE(s.x, screen.left());
        EXPECT_LE(s.x + s.width, screen.right() + 1);
        // Level with the item that opened it, on the screen.
        const int opener_top = r.y + kMenuFrame + c.opener * kItemHeight;
        EXPECT_LE(s.y, opener_top);
        EXPECT_GE(s.y + s.height, opener_top + kItemHeight);
        EXPECT_GE(s.y, screen.top());
        EXPECT_LE(s.y + s.height, screen.bottom() + 1);
        if (HasFailure()) Desk().Grab(qbtest::TempDir(), "menu_desktop_failed");
    }
}

// The frame's question on the close: one button, which answers IDOK. Where the button lies in the
// question's window is kept for the user, who clicks it.
class Question : public pal::CDialog {
public:
    Question(pal::CWnd* owner, std::atomic<int>& x, std::atomic<int>& y)
        : CDialog(100u, owner), x_(x), y_(y) {
        m_template.caption = "question";
        m_template.rect = {400, 300, 640, 420};
    }
    pal::BOOL OnInitDialog() override {
        button_.Create("Log out", pal::WS_CHILD | pal::WS_VISIBLE | pal::BS_DEFPUSHBUTTON, {20, 20, 160, 60},
                       this, static_cast<pal::UINT>(pal::IDOK));
        pal::RECT window, at;
        GetWindowRect(&window);
        button_.GetWindowRect(&at);
        x_ = static_cast<int>((at.left + at.right) / 2 - window.left);
        y_ = static_cast<int>((at.top + at.bottom) / 2 - window.top);
        return pal::TRUE;
    }

private:
    pal::CButton button_;
    std::atomic<int>& x_;
    std::atomic<int>& y_;
};

// The window manager's close comes while the frame's menu is up, and the frame asks its question:
// the menu goes, and the first click on the question's button answers it (the menu took the
// click for itself and the question waited for another).
TEST(MenuOnADesktop, TheWindowManagersCloseWhileTheMenuIsUpGivesTheQuestionTheClick) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    FrameOnDesk shown;
    Frame& frame = shown.frame;
    const pal::RECT& client = shown.client;
    const unsigned long frame_window = shown.window;
    std::atomic<pal::INT_PTR> answer{-2};
    std::atomic<int> button_x{0}, button_y{0};
    frame.on_close = [&] { answer = Question(&frame, button_x, button_y).DoModal(); };

    std::string trouble;
    bool menu_gone = false;
    std::atomic<bool> walked{false};
    std::thread user([&] {
        auto& desk = Desk();
        desk.Click(static_cast<int>(client.left) + 200, static_cast<int>(client.top) + 200, 3);
        if (!Poll([&] { return MenuWindows(frame_window).size() == 1; })) {
            trouble = "the menu did not open";
        } else {
            desk.Xdotool("windowactivate --sync " + std::to_string(frame_window) + " key alt+F4");
            const auto question = desk.WaitWindow("^question$", std::chrono::milliseconds(kLong));
            if (!question) {
                trouble = "the question did not come up";
                desk.Key("Escape");
            } else {
                menu_gone = Poll([&] { return MenuWindows(frame_window).empty(); });
                const qbdesktop::WindowGeometry g = desk.Geometry(*question);
                desk.Click(g.x + button_x.load(), g.y + button_y.load());
                if (!Poll([&] { return desk.Windows("^question$").empty(); })) {
                    trouble = "the click on the question's button did not answer it";
                    desk.Grab(qbtest::TempDir(), "menu_desktop_question");
                    desk.Xdotool("windowactivate --sync " + std::to_string(*question));
                    desk.Key("Escape");
                }
            }
        }
        walked = true;
    });
    const bool done = paltest::WaitUntil([&] { return walked.load(); }, 5 * kLong);
    user.join();
    ASSERT_TRUE(done);
    ASSERT_EQ(trouble, "");
    EXPECT_TRUE(menu_gone) << "the menu stayed on the screen under the question";
    EXPECT_EQ(answer.load(), static_cast<pal::INT_PTR>(pal::IDOK));
    EXPECT_EQ(frame.chosen.load(), 0) << "the menu chose a command";
}

}  // namespace
