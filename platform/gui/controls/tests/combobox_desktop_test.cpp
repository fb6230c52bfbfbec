// The combo box on a real X server with a window manager (Xvfb and openbox), driven by real
// pointer input (XTest): its list opens on a click and a click on a row chooses that row, with
// the window manager at work and while it is too busy to answer. And a top-level window whose
// place the window manager misreported: a click still reaches the button under the pointer.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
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

constexpr int kLong = 30000;  // ms: generous, for a loaded machine

// A frame of the window manager's with a combo box; it records the combo's notices. When told, it
// stops the window manager as the list is about to open (the press that opens it has arrived),
// and lets it go on with the frame.
class Frame : public paltest::HostWindow {
public:
    explicit Frame(bool freeze_at_drop)
        : HostWindow(320, 300, QPoint(200, 150), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE),
          freeze_at_drop_(freeze_at_drop) {}
    ~Frame() override {
        if (frozen_) Desk().FreezeWindowManager(false);
    }
    std::vector<pal::UINT> codes;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_COMMAND) {
            const pal::UINT code = pal::HIWORD(static_cast<pal::DWORD>(wParam));
            codes.push_back(code);
            if (code == pal::CBN_DROPDOWN && freeze_at_drop_ && !frozen_) {
                Desk().FreezeWindowManager(true);
                frozen_ = true;
            }
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    int Count(pal::UINT code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

private:
    bool freeze_at_drop_;
    bool frozen_ = false;
};

// The user clicks the box's button, sees the list and clicks a row: the row is chosen (the
// field shows it, the parent hears CBN_SELENDOK) and the list closes. The same while the window
// manager stopped as the list opens: the list is the program's own window, shown and placed at
// once, whatever the window manager does.
TEST(ComboOnADesktop, AClickOnARowOfTheOpenListChoosesIt) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    paltest::GuiApp();
    const std::vector<const char*> rows{"All", "1001", "1002", "1003", "1004"};
    struct Case {
        pal::DWORD style;
        bool wm_frozen;
        int row;
    };
    for (const Case c : {Case{pal::CBS_DROPDOWNLIST, false, 2}, Case{pal::CBS_DROPDOWN, false, 4},
                         Case{pal::CBS_DROPDOWNLIST, true, 3}, Case{pal::CBS_DROPDOWN, true, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.style << (c.wm_frozen ? ", window manager stopped" : ""));
        Frame frame(c.wm_frozen);
        pal::CComboBox combo;
        ASSERT_TRUE(
            combo.Create(pal::WS_VISIBLE | pal::WS_VSCROLL | c.style, pal::RECT{20, 20, 180, 44}, &frame, 5));
        for (const char* text : rows)
            combo.AddString(text);
        combo.SetCurSel(0);
        pal::COMBOBOXINFO info;
        ASSERT_TRUE(combo.GetComboBoxInfo(&info));
        pal::CWnd* list = pal::CWnd::FromHandle(info.hwndList);
        ASSERT_NE(list, nullptr);
        const std::string list_id = std::to_string(list->winId());
        const auto viewable = [&] {
            return Desk().Run("xwininfo -id " + list_id).find("IsViewable") != std::string::npos;
        };

        pal::RECT button = info.rcButton;
        combo.ClientToScreen(&button);
        Desk().Click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        // What the user sees: the list on the screen, below the box.
        ASSERT_TRUE(paltest::WaitUntil(viewable, kLong)) << "the list did not show";
        pal::RECT box{}, placed{}, item{};
        combo.GetWindowRect(&box);
        list->GetWindowRect(&placed);
        const qbdesktop::WindowGeometry seen = Desk().Geometry(list->winId());
        EXPECT_EQ(seen.x, box.left);
        EXPECT_EQ(seen.y, box.bottom);
        EXPECT_EQ(seen.x, placed.left);
        EXPECT_EQ(seen.y, placed.top);
        ASSERT_NE(list->SendMessage(pal::LB_GETITEMRECT, c.row, reinterpret_cast<pal::LPARAM>(&item)),
                  pal::LB_ERR);
        Desk().Click(seen.x + 10, seen.y + 1 + (item.top + item.bottom) / 2);

        EXPECT_TRUE(paltest::WaitUntil([&] { return frame.Count(pal::CBN_SELENDOK) == 1; }, kLong));
        EXPECT_TRUE(paltest::WaitUntil([&] { return !viewable(); }, kLong)) << "the list stayed open";
        EXPECT_EQ(combo.GetCurSel(), c.row);
        EXPECT_EQ(combo.GetWindowText(), rows[static_cast<std::size_t>(c.row)]);
        EXPECT_FALSE(combo.GetDroppedState());
        EXPECT_EQ(frame.Count(pal::CBN_SELENDCANCEL), 0);
        if (HasFailure()) Desk().Grab(qbtest::TempDir(), "combo_desktop_failed");
    }
}

// A window manager's word on where a window stands (a ConfigureNotify sent to it, as window
// managers send one after they move a window's frame) that puts it at (x, y) of the screen.
bool SayWindowIsAt(unsigned long window, int x, int y, int width, int height) {
    xcb_connection_t* connection = xcb_connect(Desk().Display().c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_configure_notify_event_t notice{};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = static_cast<xcb_window_t>(window);
    notice.window = static_cast<xcb_window_t>(window);
    notice.x = static_cast<int16_t>(x);
    notice.y = static_cast<int16_t>(y);
    notice.width = static_cast<uint16_t>(width);
    notice.height = static_cast<uint16_t>(height);
    char event[32] = {};  // the wire size of every event
    static_assert(sizeof notice <= sizeof event);
    std::memcpy(event, &notice, sizeof notice);
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection, 0, notice.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, event);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool sent = error == nullptr;
    std::free(error);
    xcb_disconnect(connection);
    return sent;
}

// A top-level window with a button; it counts the button's clicks.
class ButtonHost : public pal::CWnd {
public:
    int clicks = 0;
    pal::CButton button;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_COMMAND && pal::LOWORD(static_cast<pal::DWORD>(wParam)) == 7 &&
            pal::HIWORD(static_cast<pal::DWORD>(wParam)) == pal::BN_CLICKED)
            ++clicks;
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
};

// The window manager tells a shown window that it stands in the screen's corner while the server
// keeps it where it is (what framing a new window can leave behind). The user clicks a button of
// the window where it is seen: the button is clicked, and the window's place is the seen one.
TEST(TopLevelOnADesktop, AClickReachesItsButtonWhereverTheWindowManagerSaidItWas) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    paltest::GuiApp();
    struct Case {
        pal::DWORD ex_style;
        pal::DWORD style;
    };
    for (const Case c :
         {Case{pal::WS_EX_TOPMOST | pal::WS_EX_TOOLWINDOW, pal::WS_POPUP | pal::WS_CLIPCHILDREN},
          Case{0, pal::WS_OVERLAPPEDWINDOW}}) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", extended " << c.ex_style);
        ButtonHost host;
        ASSERT_TRUE(host.CreateEx(c.ex_style, pal::AfxRegisterWndClass(0, nullptr, nullptr, nullptr), "host",
                                  c.style | pal::WS_VISIBLE, pal::RECT{40, 40, 690, 490}, nullptr, 0));
        ASSERT_TRUE(host.button.Create("Delete", pal::WS_CHILD | pal::WS_VISIBLE | pal::BS_PUSHBUTTON,
                                       pal::RECT{282, 34, 347, 56}, &host, 7));
        const unsigned long id = host.winId();
        pal::RECT rect{};
        const auto at = [&](int x, int y) {
            host.GetWindowRect(&rect);
            return rect.left == x && rect.top == y;
        };
        ASSERT_TRUE(paltest::WaitUntil(
            [&] {
                const qbdesktop::WindowGeometry seen = Desk().Geometry(id);
                return seen.x == 40 && seen.y == 40 && at(40, 40);
            },
            kLong))
            << "the window did not show where it was asked to be";
        pal::POINT client{0, 0};  // the client area's corner, beside the window's
        host.ClientToScreen(&client);
        client = pal::POINT{client.x - rect.left, client.y - rect.top};
        ASSERT_TRUE(SayWindowIsAt(id, 0, 0, rect.right - rect.left, rect.bottom - rect.top));
        ASSERT_TRUE(paltest::WaitUntil([&] { return at(0, 0); }, kLong)) << "the notice did not arrive";

        const qbdesktop::WindowGeometry seen = Desk().Geometry(id);
        pal::RECT button{};
        host.button.GetWindowRect(&button);
        const int x = seen.x + (button.left - rect.left) + (button.right - button.left) / 2;
        const int y = seen.y + (button.top - rect.top) + (button.bottom - button.top) / 2;
        Desk().Move(x - 30, y - 30);
        Desk().Click(x, y);
        EXPECT_TRUE(paltest::WaitUntil([&] { return host.clicks == 1; }, kLong))
            << "the click missed the button";
        EXPECT_TRUE(at(seen.x, seen.y)) << "the window believes it is at " << rect.left << "," << rect.top;
        pal::POINT origin{0, 0};
        host.ClientToScreen(&origin);
        EXPECT_EQ(origin.x, seen.x + client.x);
        EXPECT_EQ(origin.y, seen.y + client.y);
        if (HasFailure()) Desk().Grab(qbtest::TempDir(), "top_level_click_failed");
    }
}

}  // namespace
