#pragma once

// Thread hooks of the user-interface thread: keyboard and mouse procedures that see every key
// and mouse event of the thread's windows before the windows do, in a chain (the newest hook
// first; each passes the call on with CallNextHookEx). A hook that answers non-zero swallows
// the event: the window never gets it.
//
// Keyboard procedures get (HC_ACTION, virtual key, key flags as WM_KEYDOWN/WM_KEYUP carry
// them: repeat count 1, bit 30 previous state, bit 31 set while the key is being released)
// for the window that has the keyboard focus. Mouse procedures get (HC_ACTION, the mouse
// message, MOUSEHOOKSTRUCT*) for the window the event is aimed at; a cursor that a mouse
// procedure sets with SetCursor shows over that window.
//
// A hook that destroys the window an event is aimed at (a key that closes its screen) ends the
// event there: CallNextHookEx answers 0 without calling the next hooks, and the event reaches
// neither the application's other event filters nor the window.
//
// Hooks live on Qt's application event filter; they are installed, called and removed on the
// thread of the QApplication. The program's own key and mouse filters are hooks of this chain:
// one filter destroying what another then reads is what the chain guards against.

#include "pal/handles.h"
#include "pal/types.h"
#include "qb/export.h"

namespace pal {

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_KEYBOARD = 2;
inline constexpr int WH_MOUSE = 7;
inline constexpr int HC_ACTION = 0;

struct MOUSEHOOKSTRUCT {
    POINT pt;  // screen coordinates
    HWND hwnd = 0;
    UINT wHitTestCode = 0;
    ULONG_PTR dwExtraInfo = 0;
};

// `thread` 0 or the calling thread (other threads' hooks are not offered: null). `module` is
// recorded only. Null for an unknown kind or without a QApplication.
QB_EXPORT HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread);
// FALSE for an unknown handle.
QB_EXPORT BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the next hook of the same kind after `hook`; 0 when there is none.
QB_EXPORT LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

}  // namespace pal
