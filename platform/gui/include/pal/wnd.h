#pragma once

// CWnd: a window as the framework has it, over QWidget, and a MessageTarget (pal/message.h).
//
// Windows messages reach the window through WindowProc (from SendMessage, PostMessage,
// timers, and from Qt's input events, which become WM_ messages with client or screen
// coordinates as on Windows). The default WindowProc calls the framework-named virtual
// handlers (OnPaint, OnLButtonDown, ...); a handler's default calls Default(), which runs
// DefWindowProc for the message being handled.
//
// Geometry follows Windows: the widget's area is the window rectangle; the client area lies
// inside a non-client frame whose size WM_NCCALCSIZE decides (by default from the styles:
// borders, dialog and sizing frames, client edges, caption). Top-level windows are frameless
// Qt windows whose frame and caption the window draws itself (WM_NCPAINT), so that windows
// that paint their own caption look and behave the same everywhere.
//
// Painting: each window keeps its picture in a surface image. Invalidated parts are repainted
// through WM_ERASEBKGND / WM_PAINT when Qt paints the widget (or on UpdateWindow); window
// DCs (pal/dc.h) draw into the surface, and Qt shows it.
//
// Lifetime: a CWnd needs a QApplication. Create makes the window (gives it its handle),
// DestroyWindow ends it (WM_DESTROY, the child and owned windows, WM_NCDESTROY, then
// PostNcDestroy) and leaves the C++ object, which can create a window again. Destroying the
// object destroys its window first. Child CWnd objects are never deleted by their parent:
// the code that made them owns them, usually as members; a window made with `new` that
// should free itself deletes itself in PostNcDestroy, as in the framework.
//
// Texts (window text, class names) are CP949 bytes.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/geometry.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/resources.h"
#include "pal/types.h"
#include "qb/export.h"

namespace pal {

// --- window styles ---
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_MDICHILD = 0x00000040;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
inline constexpr DWORD WS_EX_RIGHT = 0x00001000;
inline constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_DROPSHADOW = 0x00020000;

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// RedrawWindow.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// Get/SetWindowLong and GetClassLong.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWLP_HINSTANCE = GWL_HINSTANCE;
inline constexpr int GWLP_ID = GWL_ID;
inline constexpr int GWLP_USERDATA = GWL_USERDATA;
inline constexpr int GCL_HBRBACKGROUND = -10;
inline constexpr int GCL_HCURSOR = -12;
inline constexpr int GCL_HICON = -14;
inline constexpr int GCL_STYLE = -26;

// GetWindow.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// Hit-test codes (WM_NCHITTEST).
inline constexpr int HTERROR = -2;
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTSYSMENU = 3;
inline constexpr int HTGROWBOX = 4;
inline constexpr int HTMENU = 5;
inline constexpr int HTHSCROLL = 6;
inline constexpr int HTVSCROLL = 7;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTMAXBUTTON = 9;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTBORDER = 18;
inline constexpr int HTCLOSE = 20;

// Mouse message key flags (wParam).
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;
inline constexpr short WHEEL_DELTA = 120;

// WM_SIZE types, WM_ACTIVATE states, WM_SYSCOMMAND codes.
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;
inline constexpr UINT WA_INACTIVE = 0;
inline constexpr UINT WA_ACTIVE = 1;
inline constexpr UINT WA_CLICKACTIVE = 2;
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;

// TrackMouseEvent.
inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// System cursors (LoadCursor with a null module).
inline constexpr UINT IDC_ARROW = 32512;
inline constexpr UINT IDC_IBEAM = 32513;
inline constexpr UINT IDC_WAIT = 32514;
inline constexpr UINT IDC_CROSS = 32515;
inline constexpr UINT IDC_UPARROW = 32516;
inline constexpr UINT IDC_SIZENWSE = 32642;
inline constexpr UINT IDC_SIZENESW = 32643;
inline constexpr UINT IDC_SIZEWE = 32644;
inline constexpr UINT IDC_SIZENS = 32645;
inline constexpr UINT IDC_SIZEALL = 32646;
inline constexpr UINT IDC_NO = 32648;
inline constexpr UINT IDC_HAND = 32649;
inline constexpr UINT IDC_APPSTARTING = 32650;

// Scroll bars: which bar, the request codes of WM_HSCROLL/WM_VSCROLL (low word of wParam; the
// thumb position in the high word for SB_THUMBPOSITION and SB_THUMBTRACK), SCROLLINFO.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
inline constexpr UINT SB_LINEUP = 0;
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_PAGERIGHT = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_TOP = 6;
inline constexpr UINT SB_LEFT = 6;
inline constexpr UINT SB_BOTTOM = 7;
inline constexpr UINT SB_RIGHT = 7;
inline constexpr UINT SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
inline constexpr UINT ESB_DISABLE_LTUP = 0x0001;
inline constexpr UINT ESB_DISABLE_RTDN = 0x0002;
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;  // the thumb's place while it is dragged (SIF_TRACKPOS)
};
using LPSCROLLINFO = SCROLLINFO*;
static_assert(sizeof(SCROLLINFO) == 28);

class CWnd;
class ScrollBarPart;

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    UINT_PTR hMenu = 0;  // a child window's id
    HWND hwndParent = 0;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct WINDOWPOS {
    HWND hwnd = 0;
    HWND hwndInsertAfter = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] holds the new window rectangle (in the parent's
// client coordinates) and receives the new client rectangle in the same coordinates.
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3]{};
    WINDOWPOS* lppos = nullptr;
};

struct NMHDR {
    HWND hwndFrom = 0;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// Owner-draw records (WM_DRAWITEM, WM_MEASUREITEM): control types, actions and item states.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODT_TAB = 101;
inline constexpr UINT ODT_LISTVIEW = 102;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_HOTLIGHT = 0x0040;
inline constexpr UINT ODS_INACTIVE = 0x0080;
inline constexpr UINT ODS_NOACCEL = 0x0100;
inline constexpr UINT ODS_NOFOCUSRECT = 0x0200;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = 0;
    HDC hDC = nullptr;
    RECT rcItem{};
    ULONG_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    ULONG_PTR itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = 0;
    DWORD dwHoverTime = HOVER_DEFAULT;
};

// A message as the message loop hands it to PreTranslateMessage.
struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt{};
};

// A window class: the class style, background brush (or a system colour index + 1, as on
// Windows), cursor and icon that windows of the class get.
struct WNDCLASS {
    UINT style = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// Registers a class by name (names compare without regard to case); FALSE when it exists.
QB_EXPORT BOOL RegisterClass(const WNDCLASS* wc);
QB_EXPORT BOOL GetClassInfo(HINSTANCE instance, const char* class_name, WNDCLASS* wc);
// The framework's generated class: the same name for the same attributes, valid for the
// whole process.
QB_EXPORT const char* AfxRegisterWndClass(UINT class_style, HCURSOR cursor = nullptr,
                                          HBRUSH background = nullptr, HICON icon = nullptr);
// The class of dialogs ("#32770", background COLOR_3DFACE).
inline constexpr const char* kDialogClassName = "#32770";
// A position or size left to the system (CreateEx of a top-level window).
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// A system cursor (module null, IDC_ id) or a cursor resource of a module.
QB_EXPORT HCURSOR LoadCursor(HINSTANCE module, UINT id);
// Sets the cursor shown over the window under the mouse; returns the previous one.
QB_EXPORT HCURSOR SetCursor(HCURSOR cursor);
QB_EXPORT BOOL GetCursorPos(POINT* point);

// Arms a WM_MOUSELEAVE (TME_LEAVE) and/or a WM_MOUSEHOVER (TME_HOVER) for a window of this
// process; with TME_CANCEL the request is withdrawn. FALSE for an unknown window.
QB_EXPORT BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
QB_EXPORT BOOL _TrackMouseEvent(TRACKMOUSEEVENT* tme);

// Insert-after values of SetWindowPos (as the framework's wndTop, ... objects).
inline CWnd* const wndTop = nullptr;
inline CWnd* const wndBottom = reinterpret_cast<CWnd*>(static_cast<std::intptr_t>(1));
inline CWnd* const wndTopMost = reinterpret_cast<CWnd*>(static_cast<std::intptr_t>(-1));
inline CWnd* const wndNoTopMost = reinterpret_cast<CWnd*>(static_cast<std::intptr_t>(-2));
inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr HWND HWND_TOPMOST = 0xFFFFFFFF;
inline constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFE;

class QB_EXPORT CWnd : public QWidget, public MessageTarget {
public:
    CWnd();
    ~CWnd() override;

    // The window's handle, 0 without a window (kept equal to GetSafeHwnd()).
    HWND m_hWnd = 0;
    operator HWND() const { return m_hWnd; }  // NOLINT: implicit as in the framework
    // The window of a handle of this process; null for other processes' windows and 0.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd) { return FromHandle(hwnd); }
    // The CWnd that contains a Qt widget (the widget itself or its nearest CWnd ancestor).
    static CWnd* FromWidget(QWidget* widget);

    // --- creation and destruction ---
    // `rect` is in the parent's client coordinates (screen coordinates for a window without
    // WS_CHILD). `class_name` null: the framework's default class. FALSE when WM_CREATE
    // answered -1 (the window is destroyed again) or the handle could not be made.
    virtual BOOL Create(const char* class_name, const char* window_name, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* create_params = nullptr);
    virtual BOOL CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, void* create_params = nullptr);
    BOOL CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x, int y,
                  int cx, int cy, HWND parent, UINT_PTR id, void* create_params = nullptr);
    virtual BOOL DestroyWindow();
    // After the last message (WM_NCDESTROY); a self-owned window deletes itself here.
    virtual void PostNcDestroy() {}
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called once the window has its handle, styles and place, before WM_NCCREATE and
    // WM_CREATE (where the framework calls it for every window it creates).
    virtual void PreSubclassWindow() {}
    // Called by the message loop for input messages of this window and its children, from
    // the window up to its top-level parent; TRUE keeps the message from being dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // --- messages ---
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc of the message being handled (for handlers that want default handling).
    LRESULT Default();
    // The message being handled by this thread's windows (null outside one).
    static const MSG* GetCurrentMessage();
    // Reflected notifications (the one mechanism of this layer, in place of the framework's
    // ON_NOTIFY_REFLECT / ON_CONTROL_REFLECT entries and OCM_ messages): the default handling
    // of a control's WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR* and
    // WM_HSCROLL/WM_VSCROLL in its parent (OnCommand, OnNotify, OnDrawItem, OnMeasureItem and
    // WindowProc's default) first calls the control's OnChildNotify with the message as the
    // parent got it. A control handles its own notifications there (a static's STN_CLICKED, a
    // spin button's UDN_DELTAPOS, a colour request): TRUE with *result keeps the message from
    // the parent's default handling, FALSE lets it go on. A parent that overrides those
    // handlers sees the message before its control when it calls the base afterwards.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // --- state ---
    BOOL IsWindow() const { return m_hWnd != 0; }
    // Opens the clipboard for this window (pal/clipboard.h).
    BOOL OpenClipboard();
    DWORD GetStyle() const { return style_; }
    DWORD GetExStyle() const { return ex_style_; }
    // Changes style bits; with `flags` also SetWindowPos(0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE |
    // SWP_NOZORDER | SWP_NOACTIVATE | flags). TRUE when the style changed.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    LONG_PTR GetWindowLongPtr(int index) const;
    LONG_PTR SetWindowLongPtr(int index, LONG_PTR value);
    LONG GetWindowLong(int index) const { return static_cast<LONG>(GetWindowLongPtr(index)); }
    LONG SetWindowLong(int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(index, value)); }
    ULONG_PTR GetClassLongPtr(int index) const;
    std::string GetClassName() const { return class_name_; }
    int GetDlgCtrlID() const { return static_cast<int>(id_); }
    int SetDlgCtrlID(int id);

    void SetWindowText(std::string_view text);
    void SetWindowText(const char* text) { SetWindowText(std::string_view(text ? text : "")); }
    std::string GetWindowText() const;
    int GetWindowText(char* buffer, int size) const;
    void GetWindowText(std::string& text) const { text = GetWindowText(); }
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    void SetIcon(HICON icon, BOOL big);

    // --- geometry ---
    void GetWindowRect(RECT* rc) const;  // screen coordinates
    void GetClientRect(RECT* rc) const;  // (0, 0, width, height)
    void ClientToScreen(POINT* p) const;
    void ClientToScreen(RECT* rc) const;
    void ScreenToClient(POINT* p) const;
    void ScreenToClient(RECT* rc) const;
    // Converts points from this window's client coordinates to `to`'s (null: the screen).
    void MapWindowPoints(CWnd* to, POINT* points, int count) const;
    void MapWindowPoints(CWnd* to, RECT* rc) const { MapWindowPoints(to, reinterpret_cast<POINT*>(rc), 2); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT* rc, BOOL repaint = TRUE) {
        MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, UINT flags);
    void CenterWindow(CWnd* alternate_owner = nullptr);
    // The window's region in window coordinates; the window owns `rgn` afterwards (and
    // deletes it when replaced or destroyed). Null removes the region.
    int SetWindowRgn(HRGN rgn, BOOL redraw);
    // Copies the region into `rgn`; RGN_ERROR when the window has none.
    int GetWindowRgn(HRGN rgn) const;

    // --- visibility, activity, input ---
    BOOL ShowWindow(int cmd);  // TRUE when the window was visible before
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);  // TRUE when the window was disabled before
    BOOL IsWindowEnabled() const { return (style_ & WS_DISABLED) == 0; }
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    CWnd* SetFocus();  // returns the window that had the focus
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    BOOL SetForegroundWindow();
    void BringWindowToTop() { SetWindowPos(wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
    static CWnd* WindowFromPoint(POINT screen_point);
    // The direct child under a point in this window's client coordinates (the first in
    // z-order), else this window; null when the point lies outside the client area.
    CWnd* ChildWindowFromPoint(POINT point) const;

    // --- family ---
    CWnd* GetParent() const;  // the parent of a child window, the owner of others
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const { return GetParent(); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const { return GetWindow(cmd); }
    // The direct child with that id (first in z-order), null when none.
    CWnd* GetDlgItem(int id) const;
    BOOL IsChild(const CWnd* wnd) const;  // a descendant of this window
    // Child windows in z-order (the first is GW_CHILD).
    std::vector<CWnd*> ChildWindows() const;

    // --- scroll bars ---
    // SB_VERT / SB_HORZ: the window's own bars (WS_VSCROLL / WS_HSCROLL), drawn beside the
    // client area; a press on them sends WM_VSCROLL / WM_HSCROLL (lParam 0) to the window
    // itself, and the window moves the position (SetScrollPos / SetScrollInfo). A bar whose
    // range leaves nothing to scroll is hidden, or disabled with SIF_DISABLENOSCROLL.
    // SB_CTL: the window is a scroll bar control and gets the SBM_ messages.
    // SetScrollInfo returns the new position; positions are kept within
    // [nMin, nMax - max(nPage - 1, 0)].
    int SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);  // returns the previous position
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int min, int max, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* min, int* max) const;
    int GetScrollLimit(int bar) const;
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    BOOL EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH);

    // --- painting ---
    void Invalidate(BOOL erase = TRUE) { InvalidateRect(nullptr, erase); }
    void InvalidateRect(const RECT* rc, BOOL erase = TRUE);
    void InvalidateRgn(CRgn* rgn, BOOL erase = TRUE);
    void ValidateRect(const RECT* rc);
    void ValidateRgn(CRgn* rgn);
    // Sends WM_PAINT now when part of the window is invalid.
    void UpdateWindow();
    BOOL RedrawWindow(const RECT* rc = nullptr, CRgn* rgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL GetUpdateRect(RECT* rc, BOOL erase = FALSE);
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw ? 1 : 0, 0); }
    // Moves the client area's picture (and the child windows when `rc` is null) by dx, dy;
    // the uncovered part is invalidated.
    void ScrollWindow(int dx, int dy, const RECT* rc = nullptr, const RECT* clip = nullptr);
    // A DC of the client area (GetDC) or of the whole window (GetWindowDC); give it back with
    // ReleaseDC. The window owns it until then.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    // BeginPaint/EndPaint for a WM_PAINT handler (CPaintDC does both).
    CDC* BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(PAINTSTRUCT* ps);
    // The window's picture, as painted so far (for tests and screenshots).
    const QImage& Surface() const { return surface_; }

protected:
    // --- handlers (framework names and arguments) ---
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnClose();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnEnable(BOOL enable);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnRButtonDblClk(UINT flags, CPoint point);
    virtual void OnMButtonDown(UINT flags, CPoint point);
    virtual void OnMButtonUp(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint screen_point);
    virtual void OnMouseHover(UINT flags, CPoint point);
    virtual void OnMouseLeave();
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnSysKeyUp(UINT ch, UINT repeat, UINT flags);
    virtual void OnSysChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* old_focus);
    virtual void OnKillFocus(CWnd* new_focus);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnCaptureChanged(CWnd* wnd);
    virtual void OnContextMenu(CWnd* wnd, CPoint screen_point);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // WM_DRAWITEM / WM_MEASUREITEM: items of a menu (ODT_MENU) go to the CMenu object of the
    // menu (pal/controls/menu.h); a control's are reflected to it (OnChildNotify); the rest
    // get default handling.
    virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    virtual void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnNcPaint();
    virtual BOOL OnNcActivate(BOOL active);
    virtual void OnNcCalcSize(BOOL calc_valid_rects, NCCALCSIZE_PARAMS* params);
    virtual LRESULT OnNcHitTest(CPoint screen_point);
    virtual void OnNcLButtonDown(UINT hit, CPoint screen_point);
    virtual void OnNcLButtonUp(UINT hit, CPoint screen_point);
    virtual void OnNcLButtonDblClk(UINT hit, CPoint screen_point);
    virtual void OnNcMouseMove(UINT hit, CPoint screen_point);

    // --- Qt side ---
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class CClientDC;
    friend class CPaintDC;
    friend BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

    struct Tracking;
    enum class MouseKind { kPress, kRelease, kDoubleClick, kMove };
    // Runs the message after PreTranslateMessage of the window and its parents let it pass.
    LRESULT DeliverInput(UINT message, WPARAM wParam, LPARAM lParam, QPoint screen);
    bool ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void SendDestroyMessages();
    void NcDestroyTree();
    void ReleaseWindow();
    QRect WindowRectInParent() const;  // widget geometry in the parent's client coordinates
    void ApplyWindowRect(const QRect& rect);
    QPoint ClientOrigin() const { return client_.topLeft(); }
    QPoint ParentClientOrigin() const;
    QMargins DefaultFrame() const;
    void RecalcFrame();
    void UpdateGeometry(bool frame_changed);
    void ResizeSurface();
    void PaintNow();
    void BeginPaintInto(CDC& dc, PAINTSTRUCT& ps);
    void EndPaintOf(CDC& dc);
    void SetVisible(bool visible, int cmd);
    void SendMouse(QMouseEvent* event, MouseKind kind);
    void DrawDefaultFrame(CDC& dc);
    QRect CaptionRect() const;
    QRect CloseBoxRect() const;
    LRESULT DefaultHitTest(QPoint window_point) const;
    void FireMouseLeave();

    DWORD style_ = 0;
    DWORD ex_style_ = 0;
    UINT id_ = 0;
    LONG_PTR user_data_ = 0;
    std::string text_;
    std::string class_name_;
    WNDCLASS class_{};
    HFONT font_ = nullptr;
    HICON icon_big_ = nullptr;
    HICON icon_small_ = nullptr;
    HRGN region_ = nullptr;
    QRect client_;         // client rectangle in window coordinates
    QRect last_geometry_;  // window rectangle last seen (parent client / screen coordinates)
    QPoint last_client_pos_;
    bool have_geometry_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QImage surface_;
    QRegion invalid_;  // client coordinates
    bool erase_pending_ = false;
    bool frame_dirty_ = true;
    bool redraw_ = true;
    bool in_paint_ = false;     // inside paintEvent
    bool paint_begun_ = false;  // the WM_PAINT being sent has called BeginPaint
    bool creating_ = false;     // between WM_NCCREATE and the end of WM_CREATE
    bool active_ = false;
    bool destroying_ = false;
    UINT nc_pressed_hit_ = 0;
    std::unique_ptr<Tracking> tracking_;
    // The window's own scroll bars (made on first use).
    ScrollBarPart* ScrollPart(int bar, bool make) const;
    QRect ScrollBarRect(int bar) const;  // window coordinates; empty when the bar is not shown
    void PaintScrollBars(CDC& dc);
    bool ScrollBarMouse(QMouseEvent* event, int kind);
    mutable std::unique_ptr<ScrollBarPart> vscroll_;
    mutable std::unique_ptr<ScrollBarPart> hscroll_;
    int scroll_tracking_ = -1;  // the bar being pressed, -1 none
    std::vector<std::unique_ptr<CDC>> handed_dcs_;
};

// --- the same operations on handles of this process (no effect, FALSE or 0 for others) ---
// The parent (or owner) of a window of this process; for other windows the parent the window
// directory holds (pal::GetParentHandle).
QB_EXPORT HWND GetParent(HWND hwnd);
QB_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rc);
QB_EXPORT BOOL GetClientRect(HWND hwnd, RECT* rc);
QB_EXPORT BOOL IsWindowVisible(HWND hwnd);
QB_EXPORT BOOL IsWindowEnabled(HWND hwnd);
QB_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
QB_EXPORT BOOL ShowWindow(HWND hwnd, int cmd);
QB_EXPORT BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
QB_EXPORT BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
QB_EXPORT BOOL DestroyWindow(HWND hwnd);
QB_EXPORT BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);
QB_EXPORT BOOL UpdateWindow(HWND hwnd);
QB_EXPORT HWND SetFocus(HWND hwnd);
QB_EXPORT HWND GetFocus();
QB_EXPORT HWND GetDlgItem(HWND hwnd, int id);
QB_EXPORT int GetDlgCtrlID(HWND hwnd);
QB_EXPORT LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
QB_EXPORT LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
QB_EXPORT LONG GetWindowLong(HWND hwnd, int index);
QB_EXPORT LONG SetWindowLong(HWND hwnd, int index, LONG value);
QB_EXPORT BOOL ScreenToClient(HWND hwnd, POINT* p);
QB_EXPORT BOOL ClientToScreen(HWND hwnd, POINT* p);
QB_EXPORT int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
QB_EXPORT HWND WindowFromPoint(POINT screen_point);
QB_EXPORT HWND SetCapture(HWND hwnd);
QB_EXPORT HWND GetCapture();
QB_EXPORT BOOL ReleaseCapture();

}  // namespace pal
