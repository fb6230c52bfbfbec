// The combo box on a real X server with a window manager (Xvfb and openbox), driven by real
// pointer input (XTest): its list opens on a click and a click on a row chooses that row, with
// the window manager at work and while it is too busy to answer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace
