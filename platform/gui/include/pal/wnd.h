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
// Activation: a top-level window hears its own activation as WM_NCACTIVATE and WM_ACTIVATE;
// every top-level window of the program hears WM_ACTIVATEAPP (FALSE, later TRUE) when the
// activation leaves the program for another one and when it comes back, once for each change.
//
// Lifetime: a CWnd needs a QApplication. Create makes the window (gives it its handle),
// DestroyWindow ends it (WM_DESTROY, the child and owned windows, WM_NCDESTROY, then
// PostNcDestroy) and leaves the C++ object, which can create a window again. A window destroyed
// while a handler of it or of one of its descendants or owned windows is on the stack (a button
// whose click closes its dialog) is hidden and marked at once, and really goes, with the same
// messages, when the last of those handlers returns; until then it stays a window. Destroying the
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
#include "pal/wnd_defs.h"
#include "qb/export.h"

namespace pal {

class ScrollBarPart;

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
    // Hides (FALSE) the visible pop-ups this top-level window owns (top-level windows made with
    // it, or a window inside it, as their parent), or shows (TRUE) again those that such a hide
    // took, without activating them; a pop-up hidden otherwise stays hidden.
    BOOL ShowOwnedPopups(BOOL show = TRUE);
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
    // The dialog navigation's next tab item after `ctl` (the previous one with `previous`):
    // visible, enabled tab-stop windows in z-order (top first), the descendants of a
    // WS_EX_CONTROLPARENT child taking its place; the walk wraps. Null when there is none.
    CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const;

    // --- subclass procedures ---
    // A procedure put in front of the window's own WindowProc, as a replaced window procedure
    // is: it gets the messages sent or posted to the window and the frame calculation, erase and
    // destroy messages (WM_NCCALCSIZE, WM_ERASEBKGND, WM_DESTROY) the window makes for itself,
    // and `next` runs the procedures set before it and then the window's own handling. The
    // newest runs first; one id holds one procedure (setting it again replaces it). A procedure
    // may remove itself, or be removed, while it runs.
    using SubclassNext = std::function<LRESULT(UINT, WPARAM, LPARAM)>;
    using SubclassProc = std::function<LRESULT(UINT, WPARAM, LPARAM, const SubclassNext& next)>;
    void SetWindowSubclass(UINT_PTR id, SubclassProc proc);
    void RemoveWindowSubclass(UINT_PTR id);
    LRESULT RouteMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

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
    // WM_HSCROLL / WM_VSCROLL: `code` and `pos` are the low and high words of wParam (the
    // 16-bit thumb position of SB_THUMBPOSITION / SB_THUMBTRACK; GetScrollInfo with
    // SIF_TRACKPOS gives all 32 bits); `bar` is the control that sent it (a scroll bar,
    // trackbar or up-down control, after its own reflected handling let it pass), null for the
    // window's own bars.
    virtual void OnHScroll(UINT code, UINT pos, CWnd* bar);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* bar);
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
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class CClientDC;
    friend class CPaintDC;
    friend BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

    struct Tracking;
    // Marks this window as having a handler on the thread's stack while it lives.
    class HandlerScope;
    // The destroy itself (DestroyWindow defers to it while the window is busy).
    BOOL DestroyNow();
    // Destroys the windows whose destroy waited, once no handler of theirs is on the stack.
    static void RunPendingDestroys();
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
    // Set while a system command that the window system already carried out is handled: the
    // default handling then leaves the window's state as it is.
    bool state_from_system_ = false;
    bool destroying_ = false;
    bool destroy_pending_ = false;  // destroyed under a handler of its own: goes when it returns
    UINT nc_pressed_hit_ = 0;
    // Where a press on the caption was: the window manager's move starts once the pointer has
    // left it by the drag distance, so that a double click stays the window's own.
    QPoint nc_press_at_;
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
    std::vector<std::pair<UINT_PTR, SubclassProc>> subclasses_;  // oldest first
};

// The position a scroll code (SB_LINEUP … SB_BOTTOM) asks for, from the current position `pos`,
// the steps of a line and of a page, the thumb's position and the range's ends; the caller keeps
// it within its range. False for a code that moves nothing (SB_ENDSCROLL, unknown codes).
bool ScrollCodeTarget(UINT code, int pos, int line, int page, int thumb, int first, int last, int* target);

}  // namespace pal
