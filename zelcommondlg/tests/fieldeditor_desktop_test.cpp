// The column-table editor on the program's desktop (its environment is registered with the
// message box's desktop tests of this program): a user drags a field's row with the real pointer
// (XTest) while the dialog's modal loop runs on the user-interface thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fieldeditors.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "program_desktop.h"

namespace {

constexpr std::chrono::seconds kDragWait(30);  // generous, for a loaded machine

// Runs `work` on the user-interface thread (the dialog's loop serves it) and waits for it.
void OnUi(const std::function<void()>& work) {
    QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

// The shown pop-up tool windows of this process: the picture of a dragged row is one.
std::vector<pal::RECT> ShownToolWindows() {
    std::vector<pal::RECT> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* wnd = dynamic_cast<pal::CWnd*>(w);
        if (wnd == nullptr || !wnd->IsWindow() || !wnd->IsWindowVisible() ||
            !(wnd->GetExStyle() & pal::WS_EX_TOOLWINDOW))
            continue;
        pal::RECT rc;
        wnd->GetWindowRect(&rc);
        out.push_back(rc);
    }
    return out;
}

TEST(FieldEditorOnADesktop, ARowDraggedWithThePointerMovesUnderItsPicture) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    auto& desk = qbdesktop::Desk();
    zelcommondlg::CFieldEditorDialog dlg(nullptr);
    dlg.m_url = "/grid";
    const char* const names[] = {"Code", "Price", "Change", "Volume"};
    for (std::int16_t id = 0; id < 4; ++id) {
        zeldata::tagSFIELDINFO10 field;
        field.id = id;
        field.index = id;
        field.name = names[id];
        dlg.m_table.fields[id] = field;
    }

    std::string trouble;
    std::vector<pal::RECT> pictures;  // while the button is held
    pal::POINT pointer{};
    std::vector<std::string> order;
    std::atomic<bool> done{false};
    std::thread user([&] {
        const auto window = desk.WaitWindow("^Edit Field$", kDragWait, ::getpid());
        // The user looks at the dialog once it has come to rest where the window manager put it
        // and it is the active window.
        pal::RECT placed{};
        if (!window || !qbdesktop::WaitFor(
                           [&] {
                               desk.Xdotool("windowactivate --sync " + std::to_string(*window));
                               const qbdesktop::WindowGeometry g = desk.Geometry(*window);
                               OnUi([&] { dlg.GetWindowRect(&placed); });
                               return g.x == placed.left && g.y == placed.top &&
                                      pal::CWnd::GetActiveWindow() == &dlg;
                           },
                           kDragWait)) {
            trouble = "the dialog did not show";
            done = true;
            return;
        }
        // The middles of rows 1 and 3 on the screen.
        pal::POINT row1{}, row3{};
        OnUi([&] {
            CFieldEditorListCtrl& list = dlg.List();
            for (auto [row, at] : {std::pair{1, &row1}, std::pair{3, &row3}}) {
                pal::RECT rc;
                list.GetItemRect(row, &rc, pal::LVIR_BOUNDS);
                *at = pal::POINT{rc.left + 60, (rc.top + rc.bottom) / 2};
                list.ClientToScreen(at);
            }
        });
        // "Volume" taken up until the point 10 pixels below the pointer lies on "Price". The
        // first move is one jump, as a quick hand (or a busy machine, which merges the motion
        // events) makes it: the drag begins on that move and its picture must be at the pointer
        // already; the rest follows in steps.
        const pal::POINT jump{row3.x + 2, (row1.y + row3.y) / 2};
        pointer = pal::POINT{row3.x + 4, row1.y - 10};
        desk.Xdotool("mousemove --sync " + std::to_string(row3.x) + " " + std::to_string(row3.y) +
                     " mousedown 1");
        // The press has reached the list (it selects the row) before the pointer moves on.
        if (!qbdesktop::WaitFor(
                [&] {
                    int selected = -1;
                    OnUi([&] { selected = dlg.List().GetNextItem(-1, pal::LVNI_SELECTED); });
                    return selected == 3;
                },
                kDragWait))
            trouble = "the press did not reach the row";
        const auto picture_at = [&](pal::POINT at) {
            if (qbdesktop::WaitFor(
                    [&] {
                        OnUi([&] { pictures = ShownToolWindows(); });
                        return pictures.size() == 1 && pictures.front().left == at.x - 8 &&
                               pictures.front().top == at.y - 8;
                    },
                    kDragWait))
                return;
            if (trouble.empty())
                trouble = "no picture of the row at the pointer (" + std::to_string(at.x) + "," +
                          std::to_string(at.y) + "):" +
                          (pictures.empty() ? std::string(" none")
                                            : " " + std::to_string(pictures.front().left) + "," +
                                                  std::to_string(pictures.front().top));
        };
        desk.Move(jump.x, jump.y);
        picture_at(jump);
        for (int step = 1; step <= 4; ++step)
            desk.Move(jump.x + (pointer.x - jump.x) * step / 4, jump.y + (pointer.y - jump.y) * step / 4);
        picture_at(pointer);
        desk.Xdotool("mouseup 1");
        if (!qbdesktop::WaitFor(
                [&] {
                    OnUi([&] {
                        order.clear();
                        for (int row = 0; row < dlg.List().GetItemCount(); ++row)
                            order.push_back(dlg.List().GetItemText(row, 0));
                        pictures = ShownToolWindows();
                    });
                    return order.size() > 1 && order[1] == "Volume" && pictures.empty();
                },
                kDragWait) &&
            trouble.empty())
            trouble = "the row did not move, or its picture stayed";
        desk.Key("Escape");
        done = true;
    });
    // Whatever the user thread saw, a dialog it could not close is ended here, not left to hang.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (done.load() && dlg.IsWindow()) dlg.EndDialog(pal::IDCANCEL);
    });
    guard.start(2000);
    const auto result = dlg.DoModal();
    paltest::WaitUntil([&] { return done.load(); }, 90000);
    user.join();
    EXPECT_EQ(trouble, "");
    EXPECT_EQ(order, (std::vector<std::string>{"Code", "Volume", "Price", "Change"}));
    EXPECT_EQ(result, pal::IDCANCEL);
    if (HasFailure()) desk.Grab(qbtest::TempDir(), "fieldeditor_desktop_drag");
}

}  // namespace
