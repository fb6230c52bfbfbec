// vdSetting: the main frame's settings library.

#include "vdsetting/vdsetting.h"

#include <QApplication>
#include <QCursor>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "pal/controls/menu.h"
#include "pal/hooks.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/profile.h"
#include "pal/wnd.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "zodori.h"

namespace {

bool g_init = false;
bool g_downloaded = false;
pal::HMENU g_menu = nullptr;
std::map<int, pal::HWND> g_windows;

// The frame shows no menu bar: its menu opens with a right click on the frame (outside the
// screens), and from the keyboard with Alt pressed and released alone, F10, Shift+F10 or the
// menu key, under the caption with its first item selected. The menu then takes the arrows,
// Return, Escape and the marked letters. Both ways are hooks of the user-interface thread.
class FrameMenuAccess {
public:
    // Hooked while the frame is registered, unhooked at the end of the settings.
    static void Install() {
        if (Current() == nullptr) Current() = new FrameMenuAccess();
    }
    static void Remove() {
        delete Current();
        Current() = nullptr;
    }

private:
    FrameMenuAccess() {
        keyboard_ = pal::SetWindowsHookEx(pal::WH_KEYBOARD, &KeyProc, nullptr, 0);
        mouse_ = pal::SetWindowsHookEx(pal::WH_MOUSE, &MouseProc, nullptr, 0);
    }
    ~FrameMenuAccess() {
        if (keyboard_ != nullptr) pal::UnhookWindowsHookEx(keyboard_);
        if (mouse_ != nullptr) pal::UnhookWindowsHookEx(mouse_);
    }
    FrameMenuAccess(const FrameMenuAccess&) = delete;
    FrameMenuAccess& operator=(const FrameMenuAccess&) = delete;

    static FrameMenuAccess*& Current() {
        static FrameMenuAccess* current = nullptr;
        return current;
    }
    static bool Down(int vk) { return (pal::GetKeyState(vk) & 0x8000) != 0; }

    static pal::LRESULT KeyProc(int code, pal::WPARAM key, pal::LPARAM flags) {
        FrameMenuAccess* self = Current();
        const auto bits = static_cast<std::uint64_t>(flags);
        const bool released = (bits & (1ull << 31)) != 0, repeat = !released && (bits & (1ull << 30)) != 0;
        if (self == nullptr || code != pal::HC_ACTION || repeat)
            return pal::CallNextHookEx(self != nullptr ? self->keyboard_ : nullptr, code, key, flags);
        QWidget* at = QApplication::focusWidget();
        if (at == nullptr) at = QApplication::activeWindow();
        if (!released) {
            if (!OnFrame(at)) return pal::CallNextHookEx(self->keyboard_, code, key, flags);
            self->alt_alone_ = key == pal::VK_MENU && !Down(pal::VK_SHIFT) && !Down(pal::VK_CONTROL);
            const bool f10 = key == static_cast<pal::WPARAM>(pal::VK_F1 + 9) && !Down(pal::VK_CONTROL) &&
                             !Down(pal::VK_MENU);
            if (f10 || key == pal::VK_APPS) {
                OpenFromKeyboard();
                return 1;
            }
        } else if (key == pal::VK_MENU) {
            const bool open = std::exchange(self->alt_alone_, false) && OnFrame(at);
            if (open) {
                OpenFromKeyboard();
                return 1;
            }
        }
        return pal::CallNextHookEx(self->keyboard_, code, key, flags);
    }
    static pal::LRESULT MouseProc(int code, pal::WPARAM message, pal::LPARAM lParam) {
        FrameMenuAccess* self = Current();
        if (self == nullptr || code != pal::HC_ACTION || message == pal::WM_MOUSEMOVE ||
            message == pal::WM_MOUSEWHEEL)
            return pal::CallNextHookEx(self != nullptr ? self->mouse_ : nullptr, code, message, lParam);
        self->alt_alone_ = false;
        const auto* hook = reinterpret_cast<const pal::MOUSEHOOKSTRUCT*>(lParam);
        const bool right = message == pal::WM_RBUTTONDOWN || message == pal::WM_RBUTTONUP;
        QWidget* at = hook != nullptr ? pal::CWnd::FromHandle(hook->hwnd) : nullptr;
        if (!right || !OnFrame(at) || InScreen(at))
            return pal::CallNextHookEx(self->mouse_, code, message, lParam);
        if (message == pal::WM_RBUTTONUP) Open(hook->pt.x, hook->pt.y, false);
        return 1;
    }

    static pal::CWnd* Frame() { return pal::CWnd::FromHandle(vdsetting::RegisteredWindow(1157)); }
    // A widget of the frame's own window while no modal window and no menu is up. A dialog run
    // over the frame (a dialog of this menu, a message box) disables it: the hooks see the keys
    // and clicks that reach the disabled frame all the same, and a menu opened from them would
    // run its command over the dialog, in a loop nested in the dialog's own.
    static bool OnFrame(QWidget* widget) {
        pal::CWnd* frame = Frame();
        return frame != nullptr && widget != nullptr && widget->window() == frame &&
               frame->IsWindowEnabled() && QApplication::activeModalWidget() == nullptr &&
               QApplication::activePopupWidget() == nullptr && pal::GetTrackedMenuWindow() == 0;
    }
    // A widget inside an open screen (an MDI child): its own context menus come first.
    static bool InScreen(QWidget* widget) {
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w) != nullptr) return true;
        return false;
    }
    static void OpenFromKeyboard() {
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

    pal::HHOOK keyboard_ = nullptr;
    pal::HHOOK mouse_ = nullptr;
    bool alt_alone_ = false;
};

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
    FrameMenuAccess::Remove();
}

void vds_Shutdown() {}

void vds_RegisterWindow(pal::HWND wnd, int /*flag*/, int kind) {
    g_windows[kind] = wnd;
    if (kind == 1157) FrameMenuAccess::Install();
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
    // The screens of this session would take the place of the downloaded ones.
    if (g_downloaded) return;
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

void MarkSettingsDownloaded() {
    g_downloaded = true;
}

bool SettingsDownloaded() {
    return g_downloaded;
}

}  // namespace vdsetting
