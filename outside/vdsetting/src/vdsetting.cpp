// vdSetting: the main frame's settings library.

#include "vdsetting/vdsetting.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "pal/controls/menu.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/profile.h"
#include "pal/wnd.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "zodori.h"

namespace {

bool g_init = false;
pal::HMENU g_menu = nullptr;
std::map<int, pal::HWND> g_windows;

// The frame shows no menu bar: its menu opens with a right click on the frame (outside the
// screens), and from the keyboard with Alt pressed and released alone, F10, Shift+F10 or the
// menu key, under the caption with its first item selected. The menu then takes the arrows,
// Return, Escape and the marked letters.
class FrameMenuAccess final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (!OnFrame(watched) || key->isAutoRepeat()) return false;
                alt_alone_ =
                    key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
                const bool f10 = key->key() == Qt::Key_F10 && (key->modifiers() == Qt::NoModifier ||
                                                               key->modifiers() == Qt::ShiftModifier);
                if (f10 || key->key() == Qt::Key_Menu) {
                    OpenFromKeyboard();
                    return true;
                }
                return false;
            }
            case QEvent::KeyRelease: {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() != Qt::Key_Alt || key->isAutoRepeat()) return false;
                const bool open = std::exchange(alt_alone_, false) && OnFrame(watched);
                if (open) OpenFromKeyboard();
                return open;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease: {
                alt_alone_ = false;
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::RightButton || !OnFrame(watched) || InScreen(watched))
                    return false;
                if (event->type() == QEvent::MouseButtonRelease) {
                    const QPoint at = mouse->globalPosition().toPoint();
                    Open(at.x(), at.y(), false);
                }
                return true;
            }
            default:
                return false;
        }
    }

private:
    static pal::CWnd* Frame() { return pal::CWnd::FromHandle(vdsetting::RegisteredWindow(1157)); }
    // A widget of the frame's own window while no modal window and no menu is up.
    static bool OnFrame(QObject* watched) {
        pal::CWnd* frame = Frame();
        auto* widget = qobject_cast<QWidget*>(watched);
        return frame != nullptr && widget != nullptr && widget->window() == frame &&
               QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr &&
               pal::GetTrackedMenuWindow() == 0;
    }
    // A widget inside an open screen (an MDI child): its own context menus come first.
    static bool InScreen(QObject* watched) {
        for (auto* w = qobject_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w) != nullptr) return true;
        return false;
    }
    void OpenFromKeyboard() {
        pal::CWnd* frame = Frame();
        if (frame == nullptr || frame->IsIconic()) return;
        pal::POINT origin{0, 0};
        frame->ClientToScreen(&origin);
        Open(origin.x, origin.y, true);
    }
    // Shown from the event that asks for it, as the frame's own context menu would be.
    static void Open(int x, int y, bool select_first) {
        const pal::HWND frame = vdsetting::RegisteredWindow(1157);
        if (frame == 0 || g_menu == nullptr || pal::GetTrackedMenuWindow() != 0) return;
        if (select_first)
            QTimer::singleShot(0, [] {
                if (pal::CWnd* menu = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow()))
                    pal::SendMessage(menu->m_hWnd, pal::WM_KEYDOWN, pal::VK_DOWN, 0);
            });
        vds_ContextMenu(frame, x == 0 && y == 0 ? 1 : x, y);
    }
    bool alt_alone_ = false;
};
QPointer<FrameMenuAccess> g_menu_access;

std::string LastStateFile() {
    return zodori::ProgramFolder() + "/User/laststate.ini";
}

}  // namespace

void vds_Init() {
    g_init = true;
}

void vds_End() {
    g_init = false;
    g_windows.clear();
    delete g_menu_access.data();
}

void vds_Shutdown() {}

void vds_RegisterWindow(pal::HWND wnd, int /*flag*/, int kind) {
    g_windows[kind] = wnd;
    if (kind == 1157 && g_menu_access.isNull() && qApp != nullptr) {
        g_menu_access = new FrameMenuAccess();
        g_menu_access->setParent(qApp);
        qApp->installEventFilter(g_menu_access);
    }
}

void vds_Layout(int /*what*/) {}

void vds_ContextMenu(pal::HWND frame, int x, int y) {
    pal::CWnd* wnd = pal::CWnd::FromHandle(frame);
    if (wnd == nullptr) return;
    const pal::HMENU menu = g_menu;
    if (menu == nullptr) return;
    if (x == 0 && y == 0) {
        const QPoint at = QCursor::pos();
        x = at.x();
        y = at.y();
    }
    pal::TrackPopupMenu(menu, 0, x, y, 0, frame, nullptr);
}

void vds_PostCreate(pal::HWND frame) {
    if (vdd_GetIsLastScreenSaveMode() == 0) return;
    pal::CWnd* wnd = pal::CWnd::FromHandle(frame);
    if (wnd == nullptr) return;
    for (int screen : vdsetting::SavedScreens())
        wnd->PostMessage(1902, static_cast<pal::WPARAM>(screen), 0);
}

void vds_OnClose(int /*what*/) {}

void vds_SaveLastState(int /*what*/) {
    std::ostringstream list;
    pwctl::ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i) {
        const pwctl::TrEntry e = manager->GetAt(i);
        if (e.kind != pwctl::TRKIND_SCREEN) continue;
        const int number = Quillbarrow_GetScreenNumFromChild(e.window);
        if (number > 0) list << (list.tellp() > 0 ? "," : "") << number;
    }
    pal::Profile::WriteString("LASTSTATE", "SCREENS", list.str().c_str(), LastStateFile().c_str());
}

namespace vdsetting {

std::vector<int> SavedScreens() {
    std::vector<int> out;
    std::stringstream in(pal::Profile::Get("LASTSTATE", "SCREENS", "", LastStateFile()));
    std::string item;
    while (std::getline(in, item, ','))
        if (const int n = std::atoi(item.c_str()); n > 0) out.push_back(n);
    return out;
}

pal::HWND RegisteredWindow(int kind) {
    const auto it = g_windows.find(kind);
    return it == g_windows.end() ? 0 : it->second;
}

void SetFrameMenu(pal::HMENU menu) {
    g_menu = menu;
}

bool IsInitialised() {
    return g_init;
}

}  // namespace vdsetting
