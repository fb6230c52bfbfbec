// The busy-frame and main-frame hooks.

#include <algorithm>
#include <list>

#include "pal/hooks.h"
#include "pal/keys.h"
#include "pal/thread_check.h"
#include "pal/wnd.h"
#include "zelapp/zelapp.h"

namespace {

// Process-wide, used on the user-interface thread only.
struct HookState {
    // One entry per InstallHookForFrame call, so the length of the list is the number of
    // uninstalls still due before the busy hooks go.
    std::list<pal::HWND> busy_frames;  // the same frame may stand more than once
    pal::HHOOK busy_keyboard = nullptr;
    pal::HHOOK busy_mouse = nullptr;
    pal::HHOOK main_keyboard = nullptr;
    // Stays 0 until RegisterTrCodeHandle stores a window; MainFrameProc looks its CWnd up at each
    // key press, so a later registration takes effect at once.
    pal::HWND focus_target = 0;
    pal::ThreadOwner owner;
};

HookState& State() {
    static HookState state;
    return state;
}

// The frame of the list that is the window or one of its parents.
bool InBusyFrame(pal::HWND window) {
    if (window == 0) return false;
    pal::CWnd* wnd = pal::CWnd::FromHandle(window);
    for (pal::HWND frame : State().busy_frames) {
        // The plain handle comparison comes first, so a frame matches itself even when no CWnd is
        // found for it. The parent test needs both CWnd objects.
        if (frame == window) return true;
        pal::CWnd* f = pal::CWnd::FromHandle(frame);
        if (f != nullptr && wnd != nullptr && f->IsChild(wnd)) return true;
    }
    return false;
}

// A keyboard message names no window here, so the focused window decides. Returning 1 swallows the
// key; a negative code has to go on down the chain untouched.
pal::LRESULT BusyKeyboardProc(int code, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (code >= 0 && InBusyFrame(pal::GetFocus())) return 1;
    return pal::CallNextHookEx(State().busy_keyboard, code, wParam, lParam);
}

// The mouse structure names its target window, so focus plays no part. The wait cursor is set here
// because the swallowed message never reaches the window that would set its own.
pal::LRESULT BusyMouseProc(int code, pal::WPARAM wParam, pal::LPARAM lParam) {
    const auto* hook = reinterpret_cast<const pal::MOUSEHOOKSTRUCT*>(lParam);
    if (code >= 0 && hook != nullptr && InBusyFrame(hook->hwnd)) {
        pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_WAIT));
        return 1;
    }
    return pal::CallNextHookEx(State().busy_mouse, code, wParam, lParam);
}

pal::LRESULT MainFrameProc(int code, pal::WPARAM key, pal::LPARAM lParam) {
    // Bit 31 of lParam is set when a key goes up, so one press and release of the keypad plus
    // moves the focus once, on the press.
    const bool released = (static_cast<std::uint64_t>(lParam) & (1ull << 31)) != 0;
    if (code < 0 || released || key != static_cast<pal::WPARAM>(pal::VK_ADD))
        return pal::CallNextHookEx(State().main_keyboard, code, key, lParam);
    if (pal::CWnd* target = pal::CWnd::FromHandle(State().focus_target);
        target != nullptr && target->IsWindow())
        target->SetFocus();
    return 1;
}

}  // namespace

int InstallHookForFrame(pal::HWND frame) {
    HookState& s = State();
    PAL_ASSERT_OWNER(s.owner, "frame hooks are used on the user-interface thread");
    // Both busy hooks are shared by all frames. Installing A, A and B sets them once; they are
    // removed only after A has been uninstalled twice and B once.
    if (s.busy_frames.empty()) {
        s.busy_keyboard = pal::SetWindowsHookEx(pal::WH_KEYBOARD, &BusyKeyboardProc, nullptr, 0);
        s.busy_mouse = pal::SetWindowsHookEx(pal::WH_MOUSE, &BusyMouseProc, nullptr, 0);
    }
    s.busy_frames.push_back(frame);
    return 1;
}

void UninstallHookForFrame(pal::HWND frame) {
    HookState& s = State();
    PAL_ASSERT_OWNER(s.owner, "frame hooks are used on the user-interface thread");
    const auto it = std::find(s.busy_frames.begin(), s.busy_frames.end(), frame);
    // A frame that is not in the list changes nothing, so a surplus uninstall cannot take the
    // hooks away from other frames.
    if (it == s.busy_frames.end()) return;
    s.busy_frames.erase(it);
    if (!s.busy_frames.empty()) return;
    pal::UnhookWindowsHookEx(s.busy_keyboard);
    pal::UnhookWindowsHookEx(s.busy_mouse);
    s.busy_keyboard = nullptr;
    s.busy_mouse = nullptr;
}

int InstallHookMainFrame() {
    HookState& s = State();
    PAL_ASSERT_OWNER(s.owner, "frame hooks are used on the user-interface thread");
    // Repeated calls keep the one hook, so there is no count here: a single uninstall removes it
    // however often it was installed.
    if (s.main_keyboard == nullptr)
        s.main_keyboard = pal::SetWindowsHookEx(pal::WH_KEYBOARD, &MainFrameProc, nullptr, 0);
    return 1;
}

int UninstallHookMainFrame() {
    HookState& s = State();
    PAL_ASSERT_OWNER(s.owner, "frame hooks are used on the user-interface thread");
    if (s.main_keyboard == nullptr) return 0;
    const int result = pal::UnhookWindowsHookEx(s.main_keyboard);
    s.main_keyboard = nullptr;
    return result;
}

pal::HWND RegisterTrCodeHandle(pal::HWND window) {
    State().focus_target = window;
    return window;
}
