#pragma once

// Window messages: anything with a 32-bit HWND and a WindowProc.
//
// Handles are machine-wide (per user and session) numbers from a window directory in shared
// memory, never handed out twice in a session. A target belongs to the thread that created its
// handle; every message to it runs on that thread:
//   - SendMessage on the owner thread calls WindowProc directly; from another thread (or another
//     process) it waits until the owner thread has handled it, and while waiting serves the
//     messages sent to the waiting thread, so two threads sending to each other do not deadlock;
//   - PostMessage queues for the owner thread's loop (across processes too); the thread's
//     loop delivers what is queued in runs, nested loops included;
//   - SendNotifyMessage runs directly on the owner thread and does not wait otherwise.
// Across processes each thread that owns windows receives on a Unix-domain socket of its own
// (mode 0600, same user only), which it reads itself: in its event loop, and while it waits
// on a send.
// WM_COPYDATA's bytes are copied (at most 16 MiB); the receiver's lParam points to a
// COPYDATASTRUCT that is valid during the call. Other messages carry wParam and lParam as plain
// numbers. A window whose process has ended is gone (IsWindow false, its entries cleaned).
//
// Nothing here throws; failures return 0/FALSE with pal::SetLastError.

#include <cstdint>
#include <string>
#include <string_view>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

// ---- Message numbers (the Windows values) ----
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr UINT WM_IME_COMPOSITION = 0x010F;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_UNINITMENUPOPUP = 0x0125;
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_IME_NOTIFY = 0x0282;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
inline constexpr UINT WM_KICKIDLE = 0x036A;  // MFC: idle kick of a modal loop
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
// Numbers handed out by RegisterWindowMessage.
inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

// WM_COPYDATA's record. Inside a process lParam points to it; across processes the receiver
// gets a copy that is valid during the call.
struct COPYDATASTRUCT {
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    void* lpData = nullptr;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// SendMessageTimeout flags. SMTO_BLOCK: do not serve other sent messages while waiting. The others
// are accepted and change nothing: every send gives up after its time-out.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
inline constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;

// Timers: intervals below USER_TIMER_MINIMUM are raised to it, as on Windows.
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;
// Called on the thread that set the timer: (window or 0, WM_TIMER, timer id, tick count).
using TIMERPROC = void (*)(HWND hwnd, UINT msg, UINT_PTR id, DWORD tick);

// Error codes of this layer (GetLastError after a failure).
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
inline constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;
inline constexpr DWORD ERROR_INVALID_MESSAGE = 1002;
inline constexpr DWORD ERROR_TIMER_NOT_FOUND = 1402;
inline constexpr DWORD ERROR_PIPE_NOT_CONNECTED = 233;  // the owning process is gone
inline constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;   // the owner's queue of posted messages is full

// The modal loop's result after WM_QUIT (0xFFFFFFFF as MFC returns it).
inline constexpr INT_PTR kModalLoopQuit = -1;

// A window in the message sense. The owner thread is the one that called CreateHandle; every
// message to the target runs on it, and the target must be destroyed on it. Derived classes that
// tear down state WindowProc uses should call DestroyHandle() first in their own destructor.
class QB_EXPORT MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();  // DestroyHandle()
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    // Gives the target a new handle owned by the calling thread and enters it in the window
    // directory under `class_name` and `title` (FindWindow compares both without regard to
    // case; at most 63 and 191 bytes are kept). Returns the handle, or 0 on failure (the
    // directory is full, or the target already has a handle: ERROR_INVALID_PARAMETER).
    HWND CreateHandle(std::string_view class_name = {}, std::string_view title = {});
    // Removes the handle: its timers stop, a modal loop on it ends, messages still queued for it
    // are dropped and senders waiting on it get 0. No effect without a handle.
    void DestroyHandle();

    HWND GetSafeHwnd() const { return hwnd_; }  // 0 when the target has no handle
    DWORD OwnerThreadId() const { return owner_thread_; }
    bool IsOwnerThread() const;

    // Directory entry updates (the window's text and its parent, for FindWindow, which finds
    // only windows without a parent, as on Windows).
    bool SetHandleTitle(std::string_view title);
    bool SetHandleParent(HWND parent);
    std::string HandleTitle() const;
    std::string HandleClassName() const;

    // Every message to the target lands here, on the owner thread.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // The entry of every message sent or posted to the target: WindowProc, unless a derived
    // class puts something in front of it (a window's subclass procedures, pal/wnd.h).
    virtual LRESULT RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
        return WindowProc(msg, wParam, lParam);
    }

private:
    HWND hwnd_ = 0;
    DWORD owner_thread_ = 0;
};

// The target of a handle that this process owns, or nullptr (other processes' windows and
// destroyed handles). Use it on the owner thread only.
QB_EXPORT MessageTarget* TargetFromHandle(HWND hwnd);

// ---- Sending and posting ----
// Returns WindowProc's result; 0 with GetLastError set when the window does not exist, its
// process is gone, or (WM_COPYDATA) lParam is null.
QB_EXPORT LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Nonzero when the message was handled within `timeout_ms` (result in *result when not null);
// 0 on time-out (ERROR_TIMEOUT), a missing window or a dead peer.
QB_EXPORT LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                     UINT timeout_ms, DWORD_PTR* result);
// Queues the message for the owner thread's loop. WM_COPYDATA cannot be posted
// (ERROR_MESSAGE_SYNC_ONLY), as on Windows.
QB_EXPORT BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Runs the message at once on the owner thread; from elsewhere it is handed over without waiting.
QB_EXPORT BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// True while the calling thread runs a message that another thread or process sent and waits for.
QB_EXPORT BOOL InSendMessage();

// ---- Windows ----
QB_EXPORT BOOL IsWindow(HWND hwnd);
// IsWindow for a caller about to post to the window, answered the way a post finds its window: a
// window of a process this one holds a message connection to counts as alive without asking the
// system, since that process's end is read off the connection as it happens (and a post to it
// fails meanwhile). A destroyed window is gone at once either way. Use IsWindow where an answer
// that lags the process's end by that read matters.
QB_EXPORT BOOL IsWindowReachable(HWND hwnd);
// The title of a window of any process as the window directory holds it (GetWindowText of a
// handle); empty for a handle that is no window.
QB_EXPORT std::string GetWindowTitle(HWND hwnd);
// Finds a window without a parent by class name and/or title (nullptr: any), newest first.
// Case-insensitive as on Windows. Returns 0 when none matches.
QB_EXPORT HWND FindWindow(const char* class_name, const char* window_name);
// Thread id of the window's owner thread (0 when there is no such window); *process_id gets its
// process id when not null.
QB_EXPORT DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

// The parent of a child window as the window directory holds it (MessageTarget::SetHandleParent),
// for windows of any process; 0 for a window without a parent and for a handle that is no window.
QB_EXPORT HWND GetParentHandle(HWND hwnd);
// True when `hwnd` is a descendant of `parent` along GetParentHandle (false for the window itself
// and for 0 on either side).
QB_EXPORT bool IsChildHandle(HWND parent, HWND hwnd);

// The main window of the application in this process (set by the application's frame); 0 when
// none is set or the window has been destroyed since.
QB_EXPORT void SetMainWindow(HWND hwnd);
QB_EXPORT HWND GetMainWindow();

// Same number for the same name (compared without regard to case) in every process of the
// session, from 0xC000 up. 0 for an empty name or a full table.
QB_EXPORT UINT RegisterWindowMessage(const char* name);

// ---- Timers ----
// With a window: (re)starts timer `id` of `hwnd`; WM_TIMER (wParam id, lParam the procedure) goes
// to the window on its thread, or `proc` is called when given. Returns nonzero on success.
// Without a window (hwnd 0): a thread timer on the calling thread's loop; a new id is returned
// unless `id` names a thread timer of the calling thread, which is then restarted. `proc` is
// called as proc(0, WM_TIMER, id, tick); it is required, and the calling thread must have a Qt
// event dispatcher (QCoreApplication's thread or a QThread). Returns 0 on failure.
QB_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc = nullptr);
// Stops a timer; after KillTimer returns it no longer fires. FALSE when there is no such timer.
QB_EXPORT BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Threads and loops ----
// The calling thread's id (the kernel thread id).
QB_EXPORT DWORD GetCurrentThreadId();
// Posts a message to a thread's loop. Only WM_QUIT is handled (ends the loop: RunMessageLoop
// returns wParam; with no loop of ours running, a QThread or the application's loop is asked to
// exit with wParam). FALSE for an unknown thread (ERROR_INVALID_THREAD_ID) or another message.
QB_EXPORT BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam);
// PostThreadMessage(GetCurrentThreadId(), WM_QUIT, exit_code, 0).
QB_EXPORT void PostQuitMessage(int exit_code);
// Runs the calling thread's message loop until WM_QUIT; returns its exit code.
QB_EXPORT int RunMessageLoop();
// True when the calling thread has messages at hand that its loop has not delivered yet: posted
// or sent ones, or what its connections and watches have ready and the loop's current round has
// not read. A window's paint waits while there are, as WM_PAINT comes only to an empty queue.
QB_EXPORT bool HasWaitingMessages();
// Runs a nested loop for `hwnd` (owned by the calling thread) until EndModalLoop(hwnd, result)
// or WM_QUIT; returns the result, or kModalLoopQuit after WM_QUIT, which is posted again so that
// the outer loop ends too. Also ends (kModalLoopQuit) when the handle is destroyed.
QB_EXPORT INT_PTR RunModalLoop(HWND hwnd);
// Ends the innermost modal loop running for `hwnd` (from any thread). FALSE when none runs.
QB_EXPORT BOOL EndModalLoop(HWND hwnd, INT_PTR result);
QB_EXPORT BOOL IsInModalLoop(HWND hwnd);

}  // namespace pal
