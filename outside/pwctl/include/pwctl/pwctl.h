#pragma once

// Pwctl, the frame-window library of the main program: the registry of screen (TR) windows and
// their frames, MDI child frames that host a screen or a plain window, nested wait cursors,
// screen capture, the main frame's keyboard hook, external modules by name and the library's
// run flags. Everything runs on the UI thread.

#include <functional>
#include <string>

#include "pal/controls/mdiframe.h"
#include "pal/types.h"
#include "qb/export.h"
#include "rolbase/rolbase.h"
#include "zelcore/zelcore.h"

namespace pwctl {

// Kinds in the TR manager.
inline constexpr int TRKIND_FRAME = 1;
inline constexpr int TRKIND_SCREEN = 3;
// Message to a screen's frame, (0, 0): the global codes were set for its screen (a symbol chosen
// in it, a code dropped on it) and the frame has every open screen apply them.
inline constexpr pal::UINT UM_LINKCODE = 0x464;

struct TrEntry {
    pal::HWND window = 0;
    int kind = 0;
    pal::HWND frame = 0;
};

class ITrManager {
public:
    virtual ~ITrManager() = default;
    // Windows that no longer exist are left out.
    virtual int GetCount() = 0;
    virtual TrEntry GetAt(int index) = 0;
    // The screen window of the active MDI frame, else of the last registered frame; 0 for none.
    virtual pal::HWND GetActiveTrWnd() = 0;
    virtual void Register(pal::HWND window, int kind, pal::HWND frame) = 0;
    virtual void Unregister(pal::HWND window) = 0;
};

class IScreenCaptureMgr {
public:
    virtual ~IScreenCaptureMgr() = default;
    // Each writes a PNG into "User/capture" of the program folder, puts the picture on the
    // clipboard, tells the user the file's name and returns the file's path ("" on failure).
    virtual std::string CaptureWindow(pal::HWND wnd) = 0;
    virtual std::string CaptureAll() = 0;
    // The area the user drags over a picture of the screen ("" when the user chose none).
    virtual std::string CaptureRect() = 0;
};

// A frame in the main frame's MDI client that hosts one screen made by the facility from a
// create context. It is the screen's site; the frame's block (type bit 2) sits in its window's
// user data.
class QB_EXPORT QMDITrFrame : public pal::CMDIChildWnd,
                              public zelcore::IZelSite,
                              public zelcore::IZelUnknown,
                              public zelcore::IZelEventFrameMediator {
public:
    QMDITrFrame();
    ~QMDITrFrame() override;

    // Creates the frame titled `title` and the screen of `ctx` in it; false (nothing left
    // open) when the facility makes no screen.
    bool OpenScreen(pal::CMDIFrameWnd* main, HCRECTX ctx, const char* title, const pal::RECT& rect);
    // Creates the frame titled `title` without a screen; a screen window that its maker builds
    // as the frame's child is then handed over with HoldScreenWindow.
    bool OpenEmpty(pal::CMDIFrameWnd* main, const char* title, const pal::RECT& rect);
    // The frame hosts `wnd` as its screen window (placed over the client area, registered as a
    // screen); `end` runs once when the frame closes and ends the screen.
    void HoldScreenWindow(pal::HWND wnd, std::function<void()> end);
    pal::HWND GetScreenWnd() const;
    zelcore::IZelScreen* GetScreen() const { return screen_; }
    HTBI GetFrameHTBI() const { return htbi_; }
    int GetScreenNumber() const;
    // A frame made with new deletes itself once its window is gone.
    void SetAutoDelete(bool on) { auto_delete_ = on; }

    // IZelUnknown
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    // IZelSite
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    void SetTitle(const char* title) override;
    void EndWaitCursor() override;
    void BeginWaitCursor() override;
    int OnScreenEvent(pal::LPARAM, pal::LPARAM) override { return 0; }
    pal::HWND GetHwnd() override { return m_hWnd; }
    void SetUserValue(int value) override { user_value_ = value; }
    int GetUserValue() override { return user_value_; }
    void Notify8(pal::LPARAM) override {}
    void ChangeParent(PFMODE) override {}
    int ChangeParent2(HCRECTX) override { return 1; }
    pal::CWnd* GetWnd() override { return this; }
    pal::CWnd* GetWnd2() override { return this; }
    void Notify13(zelcore::IZelScreen* screen) override { screen_ = screen; }
    void ResizeClient(int cx, int cy) override;
    void Notify15(int) override {}
    int Query16() override { return 1; }
    int Query17() override { return 0; }
    // IZelEventFrameMediator
    int CanChangeParentMode(PFMODE) override { return 1; }
    void OnParentModeChanged(PFMODE) override {}
    void OnFrameNotify() override {}

protected:
    // Message 9445 of a tab screen (wParam 1, lParam its CodeEditItem): the record's code and
    // account become global codes 0 and 1, and every other open screen applies the codes.
    // UM_LINKCODE (0, 0) from the held screen or a code dropped on it: the global codes are set,
    // and every open screen, this frame's with them, applies them.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    bool CreateFrame(pal::CMDIFrameWnd* main, const char* title, const pal::RECT& rect);
    void ReleaseScreen();
    void PublishCodes(const void* record);
    // The open screens apply the global codes (screen command 2): every one, or every one but
    // this frame's.
    void ApplyCodes(bool own_too);

    HTBI htbi_ = 0;
    zelcore::IZelScreen* screen_ = nullptr;
    pal::HWND held_screen_ = 0;
    std::function<void()> end_held_;
    int user_value_ = 0;
    bool auto_delete_ = false;
};

// The screen (TR) window of a framed screen: its own information block (screen type 0x21),
// bound to the window and put in its user data at creation, removed with the object.
class QB_EXPORT QTrWnd : public pal::CWnd {
public:
    QTrWnd();
    ~QTrWnd() override;
    QTrWnd(const QTrWnd&) = delete;
    QTrWnd& operator=(const QTrWnd&) = delete;

    HTBI GetHTBI() const { return tr_htbi_; }
    // The nested wait cursor of the window and its frame; `seconds` ends a forgotten wait.
    void QBeginWaitCursor(int seconds = 32, int flags = 0);
    void QEndWaitCursor();
    // Sizes the frame so that the window's client area is `size` (the window alone when it has
    // no frame); nothing for an empty size.
    void QSetSize(pal::SIZE size);
    void SetWindowTextA(const char* text);
    // A composite host opens its child screen of that number; others do nothing.
    virtual void ActivateSubScreen(int screen, int flag);
    // A modal dialog of a child begins (true) or ends.
    virtual void OnModalState(bool begin);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    // UM_SCREENCOMMAND codes that a subclass does not take are answered 0; code 1 activates
    // the sub screen of its record.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    HTBI tr_htbi_ = 0;
};

// A TR window with the frame library's creation and size handling.
class QB_EXPORT QTrWndEx : public QTrWnd {
protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
};

// Message from a hosted child's mediator to the hosting frame; lParam points to a ChildNotify.
inline constexpr pal::UINT UM_CHILDNOTIFY = 0x7FFD;
enum ChildNotifyKind : int {
    CHILDNOTIFY_CLOSED = 0,      // the child asks to be closed
    CHILDNOTIFY_RESIZE = 1,      // the child asks for a display size of (cx, cy)
    CHILDNOTIFY_MINCHANGED = 2,  // its minimum size changed
    CHILDNOTIFY_MAXCHANGED = 3,  // its maximum size changed
};
struct ChildNotify {
    int size = sizeof(ChildNotify);
    int kind = 0;
    pal::HWND child = 0;
    int cx = 0;
    int cy = 0;
};

// The site of a screen hosted inside another screen's window (a composite's child). It hands
// the child's requests to the hosting frame as UM_CHILDNOTIFY records; the hosting frame owns
// the mediator (AddRef and Release count nothing). The user value is the child's create
// context; the host window is the parent window object of that context (a pal::CWnd*), else
// the hosting frame.
class QB_EXPORT QFrameMediator : public zelcore::IZelSite,
                                 public zelcore::IZelUnknown,
                                 public zelcore::IZelEventFrameMediator {
public:
    QFrameMediator(int frame_state, HCRECTX ctx, pal::CWnd* hosting_frame);
    virtual ~QFrameMediator() = default;
    QFrameMediator(const QFrameMediator&) = delete;
    QFrameMediator& operator=(const QFrameMediator&) = delete;

    void Attach(zelcore::IZelUnknown* child) { child_ = child; }
    zelcore::IZelUnknown* GetChild() const { return child_; }
    void SetHostingFrame(pal::CWnd* frame) { hosting_ = frame; }
    pal::CWnd* GetHostingFrame() const { return hosting_; }
    int GetFrameState() const { return frame_state_; }
    // Tells the hosting frame that the child's minimum (kind 2) or maximum (3) size changed.
    void NotifySizeLimit(int kind, pal::SIZE size);

    // IZelUnknown: 0x8001 and 0x8007.
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    // IZelSite
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    void SetTitle(const char*) override {}
    void EndWaitCursor() override;
    void BeginWaitCursor() override;
    int OnScreenEvent(pal::LPARAM, pal::LPARAM) override { return 0; }
    pal::HWND GetHwnd() override;
    void SetUserValue(int value) override { user_value_ = value; }
    int GetUserValue() override { return user_value_; }
    void Notify8(pal::LPARAM) override {}
    void ChangeParent(PFMODE) override {}
    int ChangeParent2(HCRECTX) override { return 1; }
    pal::CWnd* GetWnd() override { return hosting_; }
    pal::CWnd* GetWnd2() override { return hosting_; }
    void Notify13(zelcore::IZelScreen* screen) override { screen_ = screen; }
    // Asks the hosting frame for a display size of (cx, cy) (record kind 1).
    void ResizeClient(int cx, int cy) override;
    void Notify15(int) override {}
    // The child asks to be closed (record kind 0); 1.
    int Query16() override;
    int Query17() override { return 0; }
    // IZelEventFrameMediator
    int CanChangeParentMode(PFMODE) override { return 1; }
    void OnParentModeChanged(PFMODE) override {}
    void OnFrameNotify() override {}

private:
    void Send(int kind, int cx, int cy);

    int frame_state_;
    HCRECTX ctx_;
    pal::CWnd* hosting_;
    zelcore::IZelUnknown* child_ = nullptr;
    zelcore::IZelScreen* screen_ = nullptr;
    int user_value_;
};

// The wait-cursor state of a TR window, as tbc_GetWaitCursorState reads it.
class QB_EXPORT CQBWaitCursor {
public:
    virtual ~CQBWaitCursor() = default;
    // Whether the window's wait cursor is on.
    static pal::BOOL IsWaitCursorOn(pal::HWND wnd);
    // The nesting count of the window's wait cursor.
    static int GetWaitCursorCount(pal::HWND wnd);
};

// A frame in the MDI client that holds a plain window (made by the caller as its child).
class QB_EXPORT QMDIChildWnd : public pal::CMDIChildWnd {
public:
    pal::HWND GetHeldWnd() const { return held_; }
    void SetHeldWnd(pal::HWND wnd) { held_ = wnd; }

private:
    pal::HWND held_ = 0;
};

// The main frame that the keyboard hook and the capture of the area report to.
QB_EXPORT pal::HWND MainFrameWindow();

}  // namespace pwctl

QB_EXPORT pwctl::ITrManager* pwctl_TrManager();
QB_EXPORT void pwctl_QBeginWaitCursor(pal::HWND wnd, int seconds, int flags);
QB_EXPORT void pwctl_QEndWaitCursor(pal::HWND wnd);
QB_EXPORT void EnableAllTrFrames(pal::BOOL enable);
QB_EXPORT pwctl::IScreenCaptureMgr* GetIScreenCaptureMgr();
// A keyboard hook of the user-interface thread: Esc pressed in a window of the program while no
// modal dialog runs posts message 1905 with wParam 27 to the main frame (the screen closes once
// the key has been delivered).
QB_EXPORT void InitMainFrameKeyboardHook(pal::HWND main_frame);
QB_EXPORT void ExitMainFrameKeyboardHook();
// 1 when the screen takes part in business broadcasts (the screens named by pwctl_SetBizOp);
// none does until one is named.
QB_EXPORT int pwctl_GetBizOp(int screen);
// Names a screen number that takes part in business broadcasts (on 1) or no longer does (0).
QB_EXPORT void pwctl_SetBizOp(int screen, int on);
// The module of that name in the program folder ("x.dll" is "x.so", found without regard to
// case, then "libx.so"), loaded at the first call; null when there is none.
QB_EXPORT void* pwctl_GetExternalModuleHandle(const char* name);
QB_EXPORT void pwctl_InitSystemObject();
QB_EXPORT void pwctl_AppInitInstance();
QB_EXPORT void pwctl_AppExitInstance();
QB_EXPORT void pwctl_SetIsRuntimeExeModuleFlag(int flag);
QB_EXPORT void pwctl_SetDesignModeFlag(int flag);
QB_EXPORT int pwctl_GetIsRuntimeExeModuleFlag();
