// CWnd: windows over QWidget, fed with WM_ messages from Qt's events; the window DCs.

#include "pal/wnd.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "gdi_internal.h"
#include "imm_internal.h"
#include "pal/controls/menu.h"
#include "pal/error.h"
#include "pal/text.h"
#include "pal/thread_check.h"
#include "scroll_bar_part.h"
#include "wnd_internal.h"

namespace pal {
namespace {

// --- window classes ---

struct ClassEntry {
    // The class data as registered. RegisterClass sets its name and menu pointers to null, since
    // the caller's strings may not outlive the call; the spelling of the name is kept in `name`.
    WNDCLASS wc;
    std::string name;
};

// The registered classes of the process behind one mutex. The constructor puts in two: the dialog
// class, and the default class that LookupClass copies for names it does not find. No entry is
// removed, so pointers into the stored names stay good.
struct ClassTable {
    std::mutex mutex;
    std::map<std::string, ClassEntry> classes;  // by lower-case name
    ClassTable() {
        WNDCLASS dialog;
        dialog.style = CS_DBLCLKS | CS_SAVEBITS;
        // A system colour is stored as its index plus one in the pointer itself, so that index 0
        // differs from no brush. BackgroundBrush turns it back.
        dialog.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_3DFACE + 1));
        classes["#32770"] = {dialog, "#32770"};
        WNDCLASS plain;
        plain.style = CS_DBLCLKS;
        classes["afxwnd"] = {plain, "AfxWnd"};
    }
};

// Built on first use, so a class can be registered while other static objects are still being
// constructed.
ClassTable& classes() {
    static ClassTable t;
    return t;
}

// The system's control classes are named in any letter case and report their registered
// spelling ("EDIT" is an "Edit"); other names stay as given.
std::string SystemClassName(const char* name) {
    static const char* const kSystemClasses[] = {"Button",
                                                 "Edit",
                                                 "ComboBox",
                                                 "ComboLBox",
                                                 "ListBox",
                                                 "Static",
                                                 "ScrollBar",
                                                 "msctls_updown32",
                                                 "msctls_trackbar32",
                                                 "msctls_progress32",
                                                 "SysListView32",
                                                 "SysTreeView32",
                                                 "SysTabControl32",
                                                 "SysHeader32",
                                                 "tooltips_class32",
                                                 "RichEdit20A",
                                                 "SysDateTimePick32",
                                                 "SysMonthCal32"};
    const std::string lower = AsciiLower(name);
    for (const char* known : kSystemClasses) {
        if (AsciiLower(known) == lower) return known;
    }
    return name;
}

// The class of a name; unknown names (the standard control classes are made by the control
// classes themselves) behave as the framework's default class.
ClassEntry LookupClass(const char* name) {
    // A null or empty name means the default class, which the table's constructor put in. That
    // name is therefore found below, and `name` is not null where it reaches SystemClassName.
    const std::string key = AsciiLower(name != nullptr && *name ? name : "AfxWnd");
    std::lock_guard lock(classes().mutex);
    auto it = classes().classes.find(key);
    // Returned as a copy, so the caller can use it after the lock is released.
    if (it != classes().classes.end()) return it->second;
    ClassEntry entry = classes().classes["afxwnd"];
    entry.name = SystemClassName(name);
    return entry;
}

// A class background: a brush, or a system colour index + 1.
HBRUSH BackgroundBrush(HBRUSH background) {
    const auto value = reinterpret_cast<std::uintptr_t>(background);
    // Values 1 to 31 stand for the 31 system colours: 16 gives index 15, COLOR_BTNFACE in the
    // colour table. Null stays null and means that the class erases nothing.
    if (value != 0 && value <= 31) return GetSysColorBrush(static_cast<int>(value - 1));
    return background;
}

// --- the message being handled, per thread ---

thread_local std::vector<MSG> t_messages;

// The screen point of the thread's last input message: the point of every message that does
// not come from input (timers, notices, posted records, messages sent by code), as a message's
// point is on Windows, where it is the cursor's place when the thread last took a message from
// its queue (GetMessagePos), kept, not read from the mouse again. Reading it again for every
// message cost the window's thread a round trip to the display's server each time (a synchronous
// request on X): a wait on another process for every timer tick and every record a window
// handles through its default procedure, and on a loaded machine a stall of the messages queued
// behind it. The cursor is read once, before the thread's first input.
thread_local std::optional<QPoint> t_input_point;

QPoint LastInputPoint() {
    if (!t_input_point) t_input_point = QCursor::pos();
    return *t_input_point;
}

// Puts a message on the thread's stack for as long as the object lives, so that GetCurrentMessage
// and Default can find it. Sent messages nest, so scopes have to be locals that end in reverse
// order; copying is off because a copy would pop a second record.
struct MessageScope {
    MessageScope(HWND hwnd, UINT msg, WPARAM w, LPARAM l, QPoint pt) {
        MSG m;
        m.hwnd = hwnd;
        m.message = msg;
        m.wParam = w;
        m.lParam = l;
        m.pt = POINT{pt.x(), pt.y()};
        t_messages.push_back(m);
    }
    ~MessageScope() { t_messages.pop_back(); }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;
};

// --- windows with a handler on the stack, per thread ---

thread_local std::vector<QPointer<CWnd>> t_handling;         // innermost last
// RunPendingDestroys works this list off as handlers return. The guards turn null when a window is
// deleted in the meantime.
thread_local std::vector<QPointer<CWnd>> t_destroy_waiting;  // destroyed while one of theirs ran

// True while `wnd`, a descendant of it or a window it owns is handling something on this thread.
bool HandlerBusy(const CWnd* wnd) {
    // Walking up parentWidget crosses from a top-level window to its owner, since Qt holds the
    // owner as the parent. A dialog that handles a click therefore makes its owner busy too, while
    // a handler of the owner does not make the dialog busy.
    for (const QPointer<CWnd>& handling : t_handling) {
        for (const QWidget* w = handling.data(); w != nullptr; w = w->parentWidget()) {
            if (w == wnd) return true;
        }
    }
    return false;
}

// A top-level pop-up without a caption that never takes the activation.
bool IsUnmanagedPopup(DWORD style, DWORD ex_style) {
    return (style & WS_POPUP) && !(style & WS_CHILD) && (style & WS_CAPTION) != WS_CAPTION &&
           (ex_style & WS_EX_NOACTIVATE);
}

// A guarded pointer, so a deleted window stops holding the capture by itself.
QPointer<CWnd> g_capture;
QPointer<CWnd> g_cursor_window;  // the window under the mouse while WM_SETCURSOR is sent
QPointer<CWnd> g_focus_leaving;  // the window losing the focus, while the focus moves

// Each coordinate keeps 16 bits, and ParamPoint reads them back as signed: -5 travels as 0xFFFB
// and returns as -5. Values outside -32768 to 32767 do not survive the trip.
LPARAM PointParam(QPoint p) {
    return MAKELPARAM(p.x(), p.y());
}
CPoint ParamPoint(LPARAM l) {
    return CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l));
}

// RECT's right and bottom lie one past the last pixel, QRect's on it. A RECT of 0, 0, 10, 10
// becomes the QRect from 0, 0 to 9, 9, which is 10 wide; RectOf adds the one back.
QRect QRectOf(const RECT& rc) {
    return QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1));
}
RECT RectOf(const QRect& r) {
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// The key state flags of mouse messages.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

// The notices of a control that its parent may hand back to it. In WindowProc's default branch
// this picks out the WM_CTLCOLOR messages, as the others have cases of their own there.
bool IsReflected(UINT msg) {
    return msg == WM_COMMAND || msg == WM_NOTIFY || msg == WM_DRAWITEM || msg == WM_MEASUREITEM ||
           msg == WM_HSCROLL || msg == WM_VSCROLL || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC);
}

}  // namespace

// --- classes and cursors ------------------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || *wc->lpszClassName == '\0') return FALSE;
    std::lock_guard lock(classes().mutex);
    // try_emplace leaves an existing entry as it is: a name registered twice, in whatever letter
    // case, keeps its first class, and the second call returns FALSE.
    auto [it, added] = classes().classes.try_emplace(AsciiLower(wc->lpszClassName));
    if (!added) return FALSE;
    it->second = {*wc, wc->lpszClassName};
    // The entry has its own copy of the name. AfxRegisterWndClass, for one, passes a buffer on its
    // stack, which is gone when it returns.
    it->second.wc.lpszClassName = nullptr;
    it->second.wc.lpszMenuName = nullptr;
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE /*instance*/, const char* class_name, WNDCLASS* wc) {
    if (class_name == nullptr || wc == nullptr) return FALSE;
    std::lock_guard lock(classes().mutex);
    auto it = classes().classes.find(AsciiLower(class_name));
    if (it == classes().classes.end()) return FALSE;
    *wc = it->second.wc;
    // Points into the table's own string. Entries are neither replaced nor removed once added, so
    // the pointer stays good after the lock is released.
    wc->lpszClassName = it->second.name.c_str();
    return TRUE;
}

// Builds the name from its four arguments, so equal arguments give the same class. A repeated call
// finds the class registered already, and the FALSE from RegisterClass is ignored. The returned
// name belongs to a set that is only added to, and a std::set does not move its elements, so
// callers may keep the pointer.
const char* AfxRegisterWndClass(UINT class_style, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::set<std::string> names;
    static std::mutex mutex;
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "Afx:%x:%p:%p:%p", class_style, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    WNDCLASS wc;
    wc.style = class_style;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = buffer;
    RegisterClass(&wc);
    std::lock_guard lock(mutex);
    return names.insert(buffer).first->c_str();
}

namespace {
Qt::CursorShape CursorShapeOf(UINT id) {
    switch (id) {
        case IDC_IBEAM:
            return Qt::IBeamCursor;
        case IDC_WAIT:
            return Qt::WaitCursor;
        case IDC_CROSS:
            return Qt::CrossCursor;
        case IDC_UPARROW:
            return Qt::UpArrowCursor;
        case IDC_SIZENWSE:
            // Qt names the diagonals by the slash they look like: FDiag runs from top left to
            // bottom right, BDiag from bottom left to top right.
            return Qt::SizeFDiagCursor;
        case IDC_SIZENESW:
            return Qt::SizeBDiagCursor;
        case IDC_SIZEWE:
            return Qt::SizeHorCursor;
        case IDC_SIZENS:
            return Qt::SizeVerCursor;
        case IDC_SIZEALL:
            return Qt::SizeAllCursor;
        case IDC_NO:
            return Qt::ForbiddenCursor;
        case IDC_HAND:
            return Qt::PointingHandCursor;
        case IDC_APPSTARTING:
            return Qt::BusyCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// A handle that leads to no icon object shows the arrow. An object with a shape of 0 or more uses
// that Qt shape, and one with a negative shape is drawn from its image.
QCursor QCursorOf(HCURSOR cursor) {
    auto obj = gdi::Get(cursor, OBJ_ICON);
    if (!obj) return QCursor(Qt::ArrowCursor);
    if (obj->cursor_shape >= 0) return QCursor(static_cast<Qt::CursorShape>(obj->cursor_shape));
    return QCursor(QPixmap::fromImage(obj->image));
}

// What SetCursor was last given, kept to be returned as the previous cursor. Null means a hidden
// cursor as well as none set so far.
HCURSOR g_current_cursor = nullptr;
}  // namespace

// With a module the cursor comes from LoadImage. Without one the id names a system cursor: its
// object is made on first use and the same handle is returned from then on, so callers may compare
// and share handles.
HCURSOR LoadCursor(HINSTANCE module, UINT id) {
    if (module != nullptr) {
        return static_cast<HCURSOR>(LoadImage(module, id, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
    }
    static std::mutex mutex;
    static std::map<UINT, HCURSOR> stock;
    std::lock_guard lock(mutex);
    auto& h = stock[id];
    if (h == nullptr) {
        auto obj = std::make_shared<gdi::Object>();
        obj->type = OBJ_ICON;
        obj->stock = true;
        obj->cursor_shape = CursorShapeOf(id);
        h = static_cast<HCURSOR>(gdi::Add(std::move(obj)));
    }
    return h;
}

namespace detail {
QPointer<QWidget>& HookCursorTarget();  // pal/hooks.h: the window of the running mouse hook
}

HCURSOR SetCursor(HCURSOR cursor) {
    // The new handle is recorded even when no widget is found to show it, so the next call still
    // returns the right previous cursor.
    HCURSOR previous = std::exchange(g_current_cursor, cursor);
    if (QWidget* hooked = detail::HookCursorTarget()) {
        hooked->setCursor(cursor == nullptr ? QCursor(Qt::BlankCursor) : QCursorOf(cursor));
        return previous;
    }
    // The cursor shows over the window with the capture, else the window under the mouse that
    // is being asked for its cursor (WM_SETCURSOR), else the widget under the mouse.
    QWidget* target = g_capture         ? static_cast<QWidget*>(g_capture)
                      : g_cursor_window ? static_cast<QWidget*>(g_cursor_window)
                                        : QApplication::widgetAt(QCursor::pos());
    if (target != nullptr) {
        if (cursor == nullptr)
            target->setCursor(Qt::BlankCursor);
        else
            target->setCursor(QCursorOf(cursor));
    }
    return previous;
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    const QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

// --- mouse tracking ----------------------------------------------------------------------

// When a top-level window painted last, when its paint was first held back behind its thread's
// messages, and the timer that brings a paint held for the next frame.
struct PaintPacing {
    std::chrono::steady_clock::time_point last{};
    std::optional<std::chrono::steady_clock::time_point> held_since;
    std::unique_ptr<QTimer> next_frame;
};

// The flags hold the TME_HOVER and TME_LEAVE requests still open. A leave notice closes both, a
// hover notice its own. The hover timer fires once and is started again by mouse moves in
// SendMouse.
struct CWnd::Tracking {
    DWORD flags = 0;
    QTimer hover;
    PaintPacing paint;  // a top-level window's
};

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
    if (tme == nullptr || tme->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
    CWnd* wnd = CWnd::FromHandle(tme->hwndTrack);
    if (wnd == nullptr) return FALSE;
    CWnd::Tracking& t = *wnd->tracking_;
    const DWORD what = tme->dwFlags & (TME_HOVER | TME_LEAVE);
    // A cancel ends the kinds named in the call and leaves the other one running.
    if (tme->dwFlags & TME_CANCEL) {
        t.flags &= ~what;
        if (what & TME_HOVER) t.hover.stop();
        return TRUE;
    }
    if (what & TME_HOVER) {
        t.flags |= TME_HOVER;
        // HOVER_DEFAULT means 400 milliseconds here. A time of 0 is raised to 1, since a QTimer
        // with interval 0 fires as soon as the event loop has nothing else to do.
        t.hover.start(
            static_cast<int>(tme->dwHoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(tme->dwHoverTime, 1)));
    }
    if (what & TME_LEAVE) {
        t.flags |= TME_LEAVE;
        // Asked while the mouse is elsewhere: the leave notice comes at once, and it ends every
        // tracking asked for, the hover's too (no hover notice follows the leave).
        if (!wnd->underMouse()) {
            // Posted, not sent, so the notice comes after the caller has finished its own work.
            PostMessage(wnd->m_hWnd, WM_MOUSELEAVE, 0, 0);
            t.flags &= ~(TME_LEAVE | TME_HOVER);
            t.hover.stop();
        }
    }
    return TRUE;
}

BOOL _TrackMouseEvent(TRACKMOUSEEVENT* tme) {
    return TrackMouseEvent(tme);
}

// Does nothing unless a leave notice was asked for. The flags are cleared before the delivery, so
// the handler can ask for tracking again without its request being wiped out.
void CWnd::FireMouseLeave() {
    if (!(tracking_->flags & TME_LEAVE) || m_hWnd == 0) return;
    tracking_->flags &= ~(TME_LEAVE | TME_HOVER);
    tracking_->hover.stop();
    DeliverInput(WM_MOUSELEAVE, 0, 0, QCursor::pos());
}

// --- display changes -------------------------------------------------------------------------

namespace {

// Every top-level window hears of a change of the screens (one added or removed, a geometry or
// a work area changed) as WM_DISPLAYCHANGE: wParam the colour depth, lParam the primary screen's
// width and height.
void BroadcastDisplayChange() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize size = primary != nullptr ? primary->geometry().size() : QSize();
    const WPARAM depth = primary != nullptr ? static_cast<WPARAM>(primary->depth()) : 0;
    const LPARAM extent = MAKELPARAM(size.width(), size.height());
    // Windows are collected before the first message goes out, since a handler may create or
    // destroy windows and so change Qt's list. The guards turn null for windows deleted on the
    // way, and one destroyed but not deleted is known by its zero handle.
    std::vector<QPointer<CWnd>> tops;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* wnd = dynamic_cast<CWnd*>(w); wnd != nullptr && wnd->parentWidget() == nullptr)
            tops.emplace_back(wnd);
    for (const QPointer<CWnd>& wnd : tops)
        if (wnd != nullptr && wnd->m_hWnd != 0) wnd->SendMessage(WM_DISPLAYCHANGE, depth, extent);
}

void WatchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, qApp, [] { BroadcastDisplayChange(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, [] { BroadcastDisplayChange(); });
}

void WatchDisplays() {
    static bool watching = false;
    // The CWnd constructor calls this for each window, but the connections are made once. Without
    // an application object nothing is marked, so a later window tries again.
    if (watching || qApp == nullptr) return;
    watching = true;
    for (QScreen* screen : QGuiApplication::screens())
        WatchScreen(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [](QScreen* screen) {
        WatchScreen(screen);
        BroadcastDisplayChange();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, [] { BroadcastDisplayChange(); });
}

// --- activation of the application -----------------------------------------------------------

// Whether the program holds the activation, as its top-level windows last heard it.
bool g_app_active = false;

// Every top-level window hears that the activation left the program for another one, or came
// back to it, as WM_ACTIVATEAPP (wParam TRUE when it came back), once for each such change: a
// change of the active window inside the program is no change of the program's activation. The
// state is read once the events that changed it are all handled, so that a moment with no active
// window between two of the program's own (one closing, the next taking over) is none.
void NoteApplicationActivation() {
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (active == g_app_active) return;
    // Set before the messages go out, so a check that runs inside a handler compares with the new
    // state and does not send the same change twice.
    g_app_active = active;
    std::vector<QPointer<CWnd>> tops;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* wnd = dynamic_cast<CWnd*>(w);
            wnd != nullptr && wnd->m_hWnd != 0 && !(wnd->GetStyle() & WS_CHILD))
            tops.emplace_back(wnd);
    for (const QPointer<CWnd>& wnd : tops)
        if (wnd != nullptr && wnd->m_hWnd != 0) wnd->SendMessage(WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void WatchActivation() {
    static bool watching = false;
    if (watching || qApp == nullptr) return;
    watching = true;
    // The starting state is read without telling the windows, so the first message stands for a
    // change and not for the state found at the start.
    g_app_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                     [] { QTimer::singleShot(0, qApp, [] { NoteApplicationActivation(); }); });
}

}  // namespace

// --- life ----------------------------------------------------------------------------------

CWnd::CWnd() : QWidget(nullptr), tracking_(std::make_unique<Tracking>()) {
    WatchDisplays();
    WatchActivation();
    // paintEvent copies the window's surface over the region to be painted, so a background filled
    // in by Qt beforehand would be work thrown away.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without tracking Qt reports moves only while a button is down. WM_MOUSEMOVE, WM_SETCURSOR
    // and the hover notice depend on the other moves as well.
    setMouseTracking(true);
    // A click or the Tab key does not move the focus by itself, while setFocus still does. Which
    // window takes the keyboard is thus left to the handlers.
    setFocusPolicy(Qt::NoFocus);
    tracking_->hover.setSingleShot(true);
    QObject::connect(&tracking_->hover, &QTimer::timeout, this, [this] {
        if (!(tracking_->flags & TME_HOVER) || m_hWnd == 0) return;
        // A request is good for one notice: the flag goes before the delivery, and the handler has
        // to ask again for the next one.
        tracking_->flags &= ~TME_HOVER;
        const QPoint local = mapFromGlobal(QCursor::pos()) - ClientOrigin();
        DeliverInput(WM_MOUSEHOVER,
                     MouseKeys(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers()),
                     PointParam(local), QCursor::pos());
    });
}

CWnd::~CWnd() {
    // By now the derived parts of the object are gone, so virtual calls made by DestroyNow reach
    // the versions of this class. A derived class that must see WM_DESTROY has to destroy its
    // window before this point, in its own destructor at the latest.
    if (m_hWnd != 0) DestroyNow();
    *alive_ = false;
    // The handed-out device contexts go first, as they draw on surface_. Painting on the surface
    // has to end before the image is destroyed with the members.
    handed_dcs_.clear();
    gdi::EndPaintingOn(&surface_);
    if (region_ != nullptr) DeleteObject(region_);
}

// Null for a zero handle and for a handle whose target is not a CWnd.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (hwnd == 0) return nullptr;
    return dynamic_cast<CWnd*>(TargetFromHandle(hwnd));
}

// Climbs from a widget to the nearest CWnd that has a handle, so a plain Qt widget inside a window
// counts as that window. The climb goes on through the owners of top-level windows, which are
// their Qt parents.
CWnd* CWnd::FromWidget(QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* wnd = dynamic_cast<CWnd*>(widget); wnd != nullptr && wnd->m_hWnd != 0) return wnd;
    }
    return nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& /*cs*/) {
    return TRUE;
}
BOOL CWnd::PreTranslateMessage(MSG* /*msg*/) {
    return FALSE;
}

BOOL CWnd::Create(const char* class_name, const char* window_name, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void* create_params) {
    return CreateEx(0, class_name, window_name, style, rect, parent, id, create_params);
}

BOOL CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* create_params) {
    return CreateEx(ex_style, class_name, window_name, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : 0, id, create_params);
}

BOOL CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x,
                    int y, int cx, int cy, HWND parent, UINT_PTR id, void* create_params) {
    // One object holds one window at a time; after ReleaseWindow it can be created again.
    if (m_hWnd != 0) return FALSE;
    CREATESTRUCT cs;
    cs.lpCreateParams = create_params;
    cs.hMenu = id;
    cs.hwndParent = parent;
    cs.x = x, cs.y = y, cs.cx = cx, cs.cy = cy;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    // PreCreateWindow may change the structure, so what follows reads cs and not the arguments. A
    // refusal here leaves the object as it was.
    if (!PreCreateWindow(cs)) return FALSE;

    CWnd* parent_wnd = FromHandle(cs.hwndParent);
    style_ = static_cast<DWORD>(cs.style);
    ex_style_ = cs.dwExStyle;
    // A child cannot do without a parent that is a CWnd. A top-level window whose parent handle
    // leads to none is made without an owner.
    if ((style_ & WS_CHILD) && parent_wnd == nullptr) return FALSE;
    // Overlapped windows always have a caption, as on Windows.
    if (!(style_ & (WS_CHILD | WS_POPUP))) style_ |= WS_CAPTION | WS_CLIPSIBLINGS;
    const ClassEntry entry = LookupClass(cs.lpszClass);
    class_ = entry.wc;
    class_name_ = entry.name;
    cs.hInstance = class_.hInstance;
    // For a top-level window hMenu is a menu and not an id, so its id stays 0.
    id_ = (style_ & WS_CHILD) ? static_cast<UINT>(cs.hMenu) : 0;
    text_ = cs.lpszName != nullptr ? cs.lpszName : "";
    user_data_ = 0;

    if (style_ & WS_CHILD) {
        setParent(parent_wnd, Qt::Widget);
        lower();  // a new child goes to the bottom of the z-order: siblings run in creation order
        // A child made without WS_VISIBLE stays hidden when its parent is shown later (Qt shows
        // the children that were never hidden on purpose with their parent).
        if (!(style_ & WS_VISIBLE)) hide();
    } else {
        Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
        if (ex_style_ & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
        if (ex_style_ & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        // A pop-up without a caption that never takes the activation (a menu, a combo box's list,
        // a tooltip) is placed, stacked and shown by the program alone, at once: no window of the
        // window manager's, which would frame it after it shows and, while doing so, leave the
        // program a wrong idea of where it is (a click on it then misses it).
        if (IsUnmanagedPopup(style_, ex_style_)) flags |= Qt::BypassWindowManagerHint;
        // The owner of a top-level window is the top-level window of the given parent.
        CWnd* owner = parent_wnd != nullptr ? parent_wnd->GetTopLevelParent() : nullptr;
        setParent(owner, flags);
        setAttribute(Qt::WA_ShowWithoutActivating, (ex_style_ & WS_EX_NOACTIVATE) != 0);
        setWindowTitle(gdi::ToQString(text_));
    }
    // The handle is made once the parent and the styles are settled. When none is to be had, the
    // Qt parent and the styles are undone, and the object can be used for another try.
    m_hWnd = CreateHandle(class_name_, text_);
    if (m_hWnd == 0) {
        setParent(nullptr);
        style_ = ex_style_ = 0;
        return FALSE;
    }
    if (style_ & WS_CHILD) SetHandleParent(parent_wnd->m_hWnd);
    setEnabled(!(style_ & WS_DISABLED));
    if (class_.hCursor != nullptr) setCursor(QCursorOf(class_.hCursor));
    if (class_.hIcon != nullptr && !(style_ & WS_CHILD)) SetIcon(class_.hIcon, TRUE);

    if (cs.x == CW_USEDEFAULT) cs.x = 100, cs.y = 100;
    if (cs.cx == CW_USEDEFAULT) cs.cx = 640, cs.cy = 480;
    // With no geometry on record UpdateGeometry takes its first-time path further down, so WM_SIZE
    // and WM_MOVE are sent whatever the rectangle is.
    have_geometry_ = false;
    last_geometry_ = QRect();
    ApplyWindowRect(QRect(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy)));

    // alive_ is a shared flag that the destructor sets to false. This local copy outlives the
    // object, so after a handler that may have deleted the window it can be asked without touching
    // a member. Other functions here that call handlers use the same pattern.
    auto alive = alive_;
    // Holds back UpdateGeometry, so a handler that moves or sizes the window during its creation
    // brings no WM_SIZE before WM_CREATE has been answered.
    creating_ = true;
    // The handle exists but WM_NCCREATE has not been sent, so a derived class can set itself up
    // here ahead of it.
    PreSubclassWindow();
    if (!*alive) return FALSE;
    // A result of 0 refuses the window, which is then destroyed in the usual way.
    if (!WindowProc(WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        creating_ = false;
        DestroyWindow();
        return FALSE;
    }
    // The client area must be known before WM_CREATE, whose handler commonly asks for it to place
    // child windows. RecalcFrame works it out first, ResizeSurface then makes the picture, and the
    // whole of it is marked for painting.
    RecalcFrame();
    ResizeSurface();
    invalid_ = QRegion(0, 0, client_.width(), client_.height());
    erase_pending_ = true;
    frame_dirty_ = true;
    const LRESULT created = WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!*alive) return FALSE;
    creating_ = false;
    // Here -1 is the refusal, unlike WM_NCCREATE, where it is 0.
    if (created == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The handler may have destroyed the window and still returned 0.
    if (m_hWnd == 0) return FALSE;
    UpdateGeometry(false);  // WM_SIZE and WM_MOVE
    if ((style_ & WS_VISIBLE) && m_hWnd != 0) {
        // ShowWindow acts on a change from hidden to shown. With the bit left set it would take
        // the window as visible already and send no WM_SHOWWINDOW, and SetVisible would not mark
        // it for painting.
        style_ &= ~WS_VISIBLE;
        const int cmd = (style_ & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                        : (style_ & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                 : SW_SHOW;
        ShowWindow(cmd);
    }
    return m_hWnd != 0 ? TRUE : FALSE;
}

// Marks a window as having a handler on the stack. event, DeliverInput and RouteMessage open one,
// which is how DestroyWindow knows that it has to wait.
class CWnd::HandlerScope {
public:
    explicit HandlerScope(CWnd* wnd) { t_handling.emplace_back(wnd); }
    ~HandlerScope() {
        // The entry goes before the waiting windows are looked at; otherwise this window would
        // still count as busy and miss its turn.
        t_handling.pop_back();
        if (!t_destroy_waiting.empty()) CWnd::RunPendingDestroys();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// Destroying a window runs handlers, whose scopes call this function again and change the list. So
// the list is cleaned and searched from the start after each window, and no iterator is kept
// across DestroyNow.
void CWnd::RunPendingDestroys() {
    for (;;) {
        std::erase_if(t_destroy_waiting,
                      [](const QPointer<CWnd>& w) { return !w || !w->destroy_pending_ || w->m_hWnd == 0; });
        const auto idle = std::find_if(t_destroy_waiting.begin(), t_destroy_waiting.end(),
                                       [](const QPointer<CWnd>& w) { return !HandlerBusy(w.data()); });
        if (idle == t_destroy_waiting.end()) return;
        const QPointer<CWnd> wnd = *idle;
        // Taken off the list before it is destroyed, so a nested run does not pick the same
        // window.
        t_destroy_waiting.erase(idle);
        wnd->DestroyNow();
    }
}

namespace {

// Whether the top-level window `owner` owns the top-level window `wnd`, itself or through the
// owners of its owners (an owner that is a child window stands for its top-level window).
bool OwnedBy(const QWidget* wnd, const QWidget* owner) {
    for (const QWidget* w = wnd->parentWidget(); w != nullptr; w = w->window()->parentWidget()) {
        if (w->window() == owner) return true;
    }
    return false;
}

// The box a click on the disabled top-level window `top` goes to: the shown, enabled window it
// owns that runs a modal loop (the one that disabled it); null when there is none. A pop-up that
// never takes the activation (a menu in its loop) is no such box.
CWnd* ModalBoxOf(const QWidget* top) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* wnd = dynamic_cast<CWnd*>(w);
        if (wnd != nullptr && wnd != top && wnd->m_hWnd != 0 && wnd->isVisible() && wnd->isEnabled() &&
            !(wnd->GetExStyle() & WS_EX_NOACTIVATE) && IsInModalLoop(wnd->m_hWnd) && OwnedBy(wnd, top))
            return wnd;
    }
    return nullptr;
}

}  // namespace

namespace {

// A window's picture goes to the X server inside the request that draws it, not through shared
// memory: with shared memory the toolkit waits for a round trip to the server before it paints
// again a part the server may still be reading, so a window that shows a stream (its cells
// repainted every frame) waited on the server in each paint, and the stream's records behind it.
// Set as the library loads, before any program's toolkit connects to its display; a setting of
// the user's own stands.
[[maybe_unused]] const bool kPicturesInRequests = [] { return ::setenv("QT_XCB_NO_MITSHM", "1", 0) == 0; }();

// The longest a window's paint waits behind a stream of messages that never lets up.
constexpr auto kPaintHoldLimit = std::chrono::milliseconds(20);

// The time of one picture of the window's screen: a screen shows no more than its refresh rate
// (60 a second where it does not tell).
std::chrono::steady_clock::duration FrameOf(const QWidget* window) {
    const QScreen* screen = window->screen();
    // Rates below 30 count as not told. At 60 pictures a second the result is about 16.7
    // milliseconds; the cap of 240 keeps it from falling below about 4.2.
    const double rate = screen != nullptr && screen->refreshRate() >= 30 ? screen->refreshRate() : 60.0;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / std::min(rate, 240.0)));
}

// A window's paint (Qt's request to repaint a top-level window and what lies in it) waits while
// its thread has messages at hand, as WM_PAINT comes only once a thread's queue is empty: a
// window shown each record of a stream paints once after the records that came together, not
// between them, and the records do not wait behind a paint. Unlike WM_PAINT it waits at most kPaintHoldLimit,
// so that a window under a constant stream still paints. And it comes at most once a frame of the window's
// screen: a paint more often shows nothing more, and a window shown a stream that comes in many small rounds
// (a thousand a second) painted after each, the paints taking its thread more time than the records and
// keeping the next records waiting. True when the request was put back for later.
bool HoldPaint(QWidget* window, PaintPacing& paint) {
    const auto now = std::chrono::steady_clock::now();
    if (HasWaitingMessages()) {
        // The start of the wait is noted once and stays while requests are put back, so the limit
        // counts from the first of them. A request held for 21 milliseconds goes on to the frame
        // check below even though messages still wait.
        if (!paint.held_since) paint.held_since = now;
        if (now - *paint.held_since < kPaintHoldLimit) {
            // Replaces the request that event() is about to swallow, which would otherwise be
            // lost. The low priority places it behind the ordinary events posted to the thread.
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            return true;
        }
    }
    paint.held_since.reset();
    const auto since = now - paint.last;
    const auto frame = FrameOf(window);
    if (since >= frame) {
        paint.last = now;
        return false;
    }
    if (!paint.next_frame) {
        paint.next_frame = std::make_unique<QTimer>();
        paint.next_frame->setSingleShot(true);
        paint.next_frame->setTimerType(Qt::PreciseTimer);
        QObject::connect(paint.next_frame.get(), &QTimer::timeout, window, [window] {
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        });
    }
    // A timer already running is left alone, since starting it again for each request could push
    // the paint back time after time. Five milliseconds after the last paint, at 60 a second, 11.7
    // remain; they are rounded up to 12 so that the request does not come back too early.
    if (!paint.next_frame->isActive())
        paint.next_frame->start(std::chrono::ceil<std::chrono::milliseconds>(frame - since));
    return true;
}

}  // namespace

bool CWnd::event(QEvent* event) {
    // Asked before the scope below is opened, and of top-level windows only, whose UpdateRequest
    // covers the widgets in them. Returning true tells Qt that the event is dealt with; HoldPaint
    // has arranged for another.
    if (event->type() == QEvent::UpdateRequest && isWindow() && HoldPaint(this, tracking_->paint))
        return true;
    // Covers the whole of Qt's handling, so a window that calls DestroyWindow in a handler is
    // hidden at once but keeps its handle until Qt has finished with the event.
    HandlerScope scope(this);
    // A click on a window that a box disabled brings the box forward with the keyboard, as the
    // window manager has just given the keyboard to the clicked window, which takes no keys.
    if (event->type() == QEvent::MouseButtonPress && isWindow() && !isEnabled() && m_hWnd != 0) {
        if (CWnd* box = ModalBoxOf(this)) {
            box->raise();
            box->activateWindow();
        }
    }
    return QWidget::event(event);
}

BOOL CWnd::DestroyWindow() {
    PAL_ASSERT_THREAD(m_hWnd == 0 || IsOwnerThread(), "a window is used on its owner thread only");
    // A second call while the first is under way or waiting is refused, so the window is not taken
    // through its destruction twice.
    if (m_hWnd == 0 || destroying_ || destroy_pending_) return FALSE;
    if (HandlerBusy(this)) {
        // Under a handler of its own: hidden now, destroyed when the last such handler returns.
        destroy_pending_ = true;
        if (g_capture == this) ReleaseCapture();
        SetVisible(false, SW_HIDE);
        t_destroy_waiting.emplace_back(this);
        // Success is reported although m_hWnd is still set; RunPendingDestroys does the rest.
        return TRUE;
    }
    return DestroyNow();
}

// Goes in three steps: the owned windows, then WM_DESTROY from this window down, then WM_NCDESTROY
// from the innermost child up. Handlers on the way may delete the object, so the flag is asked
// before the next step.
BOOL CWnd::DestroyNow() {
    destroy_pending_ = false;
    if (m_hWnd == 0 || destroying_) return FALSE;
    auto alive = alive_;
    // Owned windows go first.
    std::vector<QPointer<CWnd>> owned;
    // Owned top-level windows are Qt children too. isWindow tells them from the child windows,
    // which go with this one below.
    for (QObject* child : children()) {
        auto* wnd = dynamic_cast<CWnd*>(child);
        if (wnd != nullptr && wnd->isWindow() && wnd->m_hWnd != 0) owned.emplace_back(wnd);
    }
    for (auto& wnd : owned) {
        if (wnd) wnd->DestroyWindow();
    }
    // A handler of an owned window may have destroyed or deleted this one, and then nothing is
    // left to do.
    if (!*alive || m_hWnd == 0) return TRUE;
    if (g_capture == this) ReleaseCapture();
    // Set before hide, which can raise events whose handlers call DestroyWindow again.
    destroying_ = true;
    hide();
    SendDestroyMessages();
    if (*alive && m_hWnd != 0) NcDestroyTree();
    return TRUE;
}

void CWnd::SendDestroyMessages() {
    destroying_ = true;
    auto alive = alive_;
    // The parent hears WM_DESTROY before its children do, so its handler can still use their
    // windows.
    RouteMessage(WM_DESTROY, 0, 0);
    if (!*alive) return;
    // Guards for every child before the first one is walked: a child's handler may free a
    // sibling (or a window that owns the siblings), and a freed child must not be reached.
    std::vector<QPointer<CWnd>> kids;
    for (CWnd* child : ChildWindows())
        kids.emplace_back(child);
    for (auto& child : kids) {
        if (child && !child->destroying_) child->SendDestroyMessages();
    }
}

void CWnd::NcDestroyTree() {
    // Children give up their handles before the parent does, the reverse of the order of
    // WM_DESTROY. They are guarded here for the same reason as there.
    std::vector<QPointer<CWnd>> kids;
    for (CWnd* child : ChildWindows())
        kids.emplace_back(child);
    for (auto& child : kids) {
        if (child && child->m_hWnd != 0) child->NcDestroyTree();
    }
    auto alive = alive_;
    WindowProc(WM_NCDESTROY, 0, 0);  // may delete this (PostNcDestroy)
    // OnNcDestroy normally releases the window. When an override did not pass the message on, the
    // handle is still set and is given back here.
    if (*alive && m_hWnd != 0) ReleaseWindow();
}

// Takes the object back to the state without a window, so that CreateEx can be used on it again.
// The object itself is not deleted; that is left to PostNcDestroy or to whoever made it.
void CWnd::ReleaseWindow() {
    if (g_capture == this) ReleaseCapture();
    tracking_->flags = 0;
    tracking_->hover.stop();
    DestroyHandle();
    m_hWnd = 0;
    destroying_ = false;
    destroy_pending_ = false;
    hide();
    // Child CWnd objects belong to whoever made them: take them out of Qt's ownership.
    const QObjectList kids = children();
    // The list is a copy, because setParent changes the original while the loop runs. A child left
    // in place would be deleted by Qt along with this object, although it belongs to someone else.
    for (QObject* child : kids) {
        if (auto* wnd = dynamic_cast<CWnd*>(child); wnd != nullptr) wnd->setParent(nullptr);
    }
    if (parentWidget() != nullptr) setParent(nullptr);
    if (region_ != nullptr) {
        DeleteObject(region_);
        region_ = nullptr;
        clearMask();
    }
    handed_dcs_.clear();
    style_ = ex_style_ = 0;
    id_ = 0;
    user_data_ = 0;
    // Forgotten and not deleted: WM_SETFONT stores the handle without taking it over.
    font_ = nullptr;
    text_.clear();
    invalid_ = QRegion();
    erase_pending_ = false;
    have_geometry_ = false;
}

// --- messages ------------------------------------------------------------------------------

const MSG* CWnd::GetCurrentMessage() {
    // The innermost message of this thread, null outside of message handling. The record lies in a
    // growing vector, so the pointer is good only until another message starts or this one ends.
    return t_messages.empty() ? nullptr : &t_messages.back();
}

// Runs the default handling with the parameters of the message as it arrived, whatever the handler
// did with its own copies. The On... handlers below reach DefWindowProc this way without passing
// anything on. Outside of a message it gives 0.
LRESULT CWnd::Default() {
    const MSG* m = GetCurrentMessage();
    return m != nullptr ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return pal::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return pal::PostMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
    return m_hWnd != 0 ? pal::SetTimer(m_hWnd, id, elapse_ms, proc) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return m_hWnd != 0 ? pal::KillTimer(m_hWnd, id) : FALSE;
}

// Carries a message made from input to the window. It notes the point for the messages that
// follow, offers the message to PreTranslateMessage, and gives what is left to WindowProc under a
// record that holds the real point. The result is 0 when the message was taken or the window is
// gone.
LRESULT CWnd::DeliverInput(UINT message, WPARAM wParam, LPARAM lParam, QPoint screen) {
    t_input_point = screen;
    MSG msg;
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.pt = POINT{screen.x(), screen.y()};
    QPointer<CWnd> self(this);
    for (CWnd* w = this; w != nullptr;) {
        QPointer<CWnd> guard(w);
        // Asked from this window up through its parents to the first window that is no child,
        // which is asked as well. The first TRUE ends the delivery. They share one MSG, so a
        // change made by one is seen by the next and by WindowProc.
        if (w->PreTranslateMessage(&msg)) return 0;
        if (!guard || !(guard->style_ & WS_CHILD)) break;
        w = guard->GetParent();
    }
    // The guard is read first, as m_hWnd may be touched only if the object still exists after the
    // translators ran.
    if (!self || m_hWnd == 0) return 0;
    // The message as PreTranslateMessage left it, as the dispatch after it gets it on Windows (a
    // control may make a double click a second press).
    HandlerScope handling(this);
    MessageScope scope(m_hWnd, msg.message, msg.wParam, msg.lParam, screen);
    return WindowProc(msg.message, msg.wParam, msg.lParam);
}

// Hands a notice back to the control it came from, found by the handle in the message or, for
// WM_MEASUREITEM, by the control's id. `result` is written and true returned only when the
// control's OnChildNotify takes the notice; otherwise the parent goes on with its own handling.
bool CWnd::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    HWND from = 0;
    switch (message) {
        case WM_NOTIFY:
            if (lParam != 0) from = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
            break;
        case WM_DRAWITEM:
            if (lParam != 0) from = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
            break;
        case WM_MEASUREITEM:
            if (lParam != 0) {
                if (CWnd* item = GetDlgItem(
                        static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID))) {
                    from = item->m_hWnd;
                }
            }
            break;
        default:  // WM_COMMAND, WM_CTLCOLOR*, WM_H/VSCROLL: the control's handle
            from = static_cast<HWND>(lParam);
            break;
    }
    CWnd* child = FromHandle(from);
    // With an unknown sender, or this window itself as the sender, the notice stays with the
    // parent's handling.
    if (child == nullptr || child == this) return false;
    LRESULT r = 0;
    if (!child->OnChildNotify(message, wParam, lParam, &r)) return false;
    *result = r;
    return true;
}

BOOL CWnd::OnChildNotify(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT* /*result*/) {
    return FALSE;
}

// Splits a message into the parameters of its On... handler. The base handlers largely end in
// Default(), which reads the thread's message record, so the record on top of the stack has to be
// this very message when the handler runs.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // DeliverInput has already pushed the record for input, with the point of the event. A second
    // one would put the last input point in its place, so a record equal in these four fields is
    // taken as this message's own.
    const bool nested = !t_messages.empty() && t_messages.back().hwnd == m_hWnd &&
                        t_messages.back().message == message && t_messages.back().wParam == wParam &&
                        t_messages.back().lParam == lParam;
    std::optional<MessageScope> scope;
    if (!nested) scope.emplace(m_hWnd, message, wParam, lParam, LastInputPoint());
    // Worked out for every message, but it means something only where lParam holds a point.
    const CPoint pt = ParamPoint(lParam);
    const UINT keys = static_cast<UINT>(wParam);
    switch (message) {
        case WM_CREATE:
            return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_NCDESTROY:
            OnNcDestroy();
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND: {
            // A wParam that names no device context goes to the default handling, which finds none
            // either and returns 0 for not erased.
            CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
            return dc != nullptr ? OnEraseBkgnd(dc) : Default();
        }
        case WM_SIZE:
            OnSize(keys, LOWORD(static_cast<std::uintptr_t>(lParam)),
                   HIWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case WM_MOVE:
            OnMove(pt.x, pt.y);
            return 0;
        case WM_SHOWWINDOW:
            OnShowWindow(wParam != 0, static_cast<UINT>(lParam));
            return 0;
        case WM_ENABLE:
            OnEnable(wParam != 0);
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(keys, pt);
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(keys, pt);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(keys, pt);
            return 0;
        case WM_RBUTTONDOWN:
            OnRButtonDown(keys, pt);
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(keys, pt);
            return 0;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk(keys, pt);
            return 0;
        case WM_MBUTTONDOWN:
            OnMButtonDown(keys, pt);
            return 0;
        case WM_MBUTTONUP:
            OnMButtonUp(keys, pt);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(keys, pt);
            return 0;
        case WM_MOUSEWHEEL:
            // The high word is a signed distance: 0xFF88 stands for -120. Without the cast to
            // short it would arrive as 65416.
            return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), pt);
        case WM_MOUSEHOVER:
            OnMouseHover(keys, pt);
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case WM_KEYDOWN:
            // The low word of lParam is the repeat count, the high word the scan code with the
            // flag bits that keyPressEvent put there.
            OnKeyDown(keys, LOWORD(static_cast<std::uintptr_t>(lParam)),
                      HIWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case WM_KEYUP:
            OnKeyUp(keys, LOWORD(static_cast<std::uintptr_t>(lParam)),
                    HIWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case WM_CHAR:
            OnChar(keys, LOWORD(static_cast<std::uintptr_t>(lParam)),
                   HIWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case WM_SYSKEYDOWN:
            OnSysKeyDown(keys, LOWORD(static_cast<std::uintptr_t>(lParam)),
                         HIWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case WM_SYSKEYUP:
            OnSysKeyUp(keys, LOWORD(static_cast<std::uintptr_t>(lParam)),
                       HIWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case WM_SYSCHAR:
            OnSysChar(keys, LOWORD(static_cast<std::uintptr_t>(lParam)),
                      HIWORD(static_cast<std::uintptr_t>(lParam)));
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(FromHandle(static_cast<HWND>(wParam)));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(static_cast<HWND>(wParam)));
            return 0;
        case WM_ACTIVATE:
            OnActivate(LOWORD(wParam), FromHandle(static_cast<HWND>(lParam)), HIWORD(wParam) != 0);
            return 0;
        case WM_CAPTURECHANGED:
            OnCaptureChanged(FromHandle(static_cast<HWND>(lParam)));
            return 0;
        case WM_CONTEXTMENU:
            OnContextMenu(FromHandle(static_cast<HWND>(wParam)), pt);
            return 0;
        case WM_COMMAND:
            return OnCommand(wParam, lParam) ? 0 : Default();
        case WM_NOTIFY: {
            LRESULT result = 0;
            return OnNotify(wParam, lParam, &result) ? result : Default();
        }
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            LRESULT result = 0;
            // A scroll bar control is asked first, since it may deal with its own notice. With
            // lParam 0 the message comes from the window's own bars, and `bar` is null.
            if (lParam != 0 && ReflectToChild(message, wParam, lParam, &result)) return result;
            CWnd* bar = FromHandle(static_cast<HWND>(lParam));
            if (message == WM_HSCROLL)
                OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
            else
                OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
            return 0;
        }
        case WM_DRAWITEM:
            if (lParam == 0) return DefWindowProc(message, wParam, lParam);
            OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            return TRUE;
        case WM_MEASUREITEM:
            if (lParam == 0) return DefWindowProc(message, wParam, lParam);
            OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            return TRUE;
        case WM_NCPAINT:
            OnNcPaint();
            return 0;
        case WM_NCACTIVATE:
            return OnNcActivate(wParam != 0);
        case WM_NCCALCSIZE:
            OnNcCalcSize(wParam != 0, reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
            return 0;
        case WM_NCHITTEST:
            return OnNcHitTest(pt);
        case WM_NCLBUTTONDOWN:
            OnNcLButtonDown(keys, pt);
            return 0;
        case WM_NCLBUTTONUP:
            OnNcLButtonUp(keys, pt);
            return 0;
        case WM_NCLBUTTONDBLCLK:
            OnNcLButtonDblClk(keys, pt);
            return 0;
        case WM_NCMOUSEMOVE:
            OnNcMouseMove(keys, pt);
            return 0;
        default:
            if (IsReflected(message)) {
                LRESULT result = 0;
                if (ReflectToChild(message, wParam, lParam, &result)) return result;
            }
            return DefWindowProc(message, wParam, lParam);
    }
}

// --- default handlers ------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT /*cs*/) {
    // The default gives 0, which lets the creation go on; -1 would end it.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
    // Comes after the default handling, which needs the window, and before PostNcDestroy. By then
    // m_hWnd is 0, so an override there may delete the object without its destructor destroying
    // the window again.
    ReleaseWindow();
    PostNcDestroy();  // may delete this
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC* /*dc*/) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnMouseHover(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseLeave() {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnNcPaint() {
    Default();
}
BOOL CWnd::OnNcActivate(BOOL) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) {
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint) {
    return Default();
}
void CWnd::OnNcLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnNcLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnNcLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnNcMouseMove(UINT, CPoint) {
    Default();
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A command with lParam 0, such as one from a menu, has no control to go back to.
    return lParam != 0 && ReflectToChild(WM_COMMAND, wParam, lParam, &result) ? TRUE : FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectToChild(WM_NOTIFY, wParam, lParam, result) ? TRUE : FALSE;
}

void CWnd::OnHScroll(UINT, UINT, CWnd*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {
    Default();
}

void CWnd::OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
    // For a menu hwndItem holds the menu's handle, and the menu object draws its own item. Other
    // items are offered to their control first.
    if (dis->CtlType == ODT_MENU) {
        CMenu* menu =
            CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(dis->hwndItem)));
        if (menu != nullptr) menu->DrawItem(dis);
        return;
    }
    LRESULT result = 0;
    if (!ReflectToChild(WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(dis), &result))
        Default();
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis) {
    if (mis->CtlType == ODT_MENU) {
        // The structure holds no menu handle, so the menu being measured is asked for separately.
        CMenu* menu = CMenu::FromHandlePermanent(menu_detail::MenuBeingMeasured());
        if (menu != nullptr) menu->MeasureItem(mis);
        return;
    }
    LRESULT result = 0;
    if (!ReflectToChild(WM_MEASUREITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(mis), &result))
        Default();
}

// Handles what no override took, for Default() and WindowProc alike; a message without a branch
// gives 0. WM_CLOSE can destroy the window and with it the object, so after a call that may bring
// it, members can be read only while the alive flag holds.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_PAINT: {
            // Creating the paint DC clears the invalid region and erases the background if that is
            // pending; its destructor ends the painting. A window that draws nothing itself is
            // thereby settled and not asked again.
            CPaintDC dc(this);
            return 0;
        }
        case WM_SYSCOLORCHANGE:
            // A window whose class erases nothing shows, where it paints nothing, the window
            // colour its surface was made with: that fill takes the new colour, and the window
            // paints again over it. Windows with a background brush erase in its new colour.
            if (class_.hbrBackground == nullptr && !surface_.isNull()) {
                gdi::EndPaintingOn(&surface_);
                surface_.fill(QColorOf(GetSysColor(COLOR_WINDOW)));
                Invalidate(FALSE);
            }
            return 0;
        case WM_ERASEBKGND: {
            CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
            HBRUSH brush = BackgroundBrush(class_.hbrBackground);
            // 0 tells BeginPaintInto that nothing was erased, and it then sets fErase for the
            // painter.
            if (dc == nullptr || brush == nullptr) return 0;
            RECT rc;
            GetClientRect(&rc);
            dc->FillRect(&rc, brush);
            return 1;
        }
        case WM_NCPAINT: {
            CWindowDC dc(this);
            DrawDefaultFrame(dc);
            PaintScrollBars(dc);
            return 0;
        }
        case WM_NCACTIVATE:
            active_ = wParam != 0;
            // The caption's colours depend on active_, so the frame has to be drawn again at the
            // next paint.
            frame_dirty_ = true;
            update();
            return TRUE;
        case WM_IME_COMPOSITION: {
            if (!(lParam & GCS_RESULTSTR)) return 0;
            auto alive = alive_;
            const HWND self = m_hWnd;
            // The committed text is typed byte by byte, so a two-byte character makes two WM_CHAR.
            // The handle is compared as well as the flag, since a handler may have destroyed this
            // window and created a new one in the same object.
            for (unsigned char c : ImmCompositionText(self, GCS_RESULTSTR)) {
                ::pal::SendMessage(self, WM_CHAR, c, 1);
                if (!*alive || m_hWnd != self) break;
            }
            return 0;
        }
        case WM_NCCALCSIZE: {
            // wParam tells the two shapes of lParam apart: a NCCALCSIZE_PARAMS, whose first
            // rectangle counts, or a bare RECT. It comes in as the window and goes out as the
            // client area: with a thick frame and a caption, 0, 0, 200, 100 becomes 4, 23, 196,
            // 96.
            RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                             : reinterpret_cast<RECT*>(lParam);
            if (r == nullptr) return 0;
            const QMargins m = DefaultFrame();
            r->left += m.left(), r->top += m.top(), r->right -= m.right(), r->bottom -= m.bottom();
            // A window smaller than its frame gets an empty client area, not one turned inside
            // out.
            r->right = std::max(r->right, r->left);
            r->bottom = std::max(r->bottom, r->top);
            return 0;
        }
        case WM_NCHITTEST:
            return DefaultHitTest(mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))));
        case WM_NCLBUTTONDOWN: {
            // Kept for the messages that follow: WM_NCLBUTTONUP closes only if the press was on
            // the close box too, and WM_NCMOUSEMOVE starts a move only after a press on the
            // caption.
            nc_pressed_hit_ = static_cast<UINT>(wParam);
            QWindow* handle = isWindow() ? windowHandle() : nullptr;
            if (handle == nullptr) return 0;
            switch (static_cast<int>(wParam)) {
                case HTCAPTION:
                    // A press on the caption does not move the window yet; the point is kept to
                    // measure the drag from. A click in place and the first half of a double click
                    // thus start no system move.
                    nc_press_at_ = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                    break;
                case HTLEFT:
                    // The window system does the sizing from here, and the new size comes back
                    // through resizeEvent.
                    handle->startSystemResize(Qt::LeftEdge);
                    break;
                case HTRIGHT:
                    handle->startSystemResize(Qt::RightEdge);
                    break;
                case HTTOP:
                    handle->startSystemResize(Qt::TopEdge);
                    break;
                case HTBOTTOM:
                    handle->startSystemResize(Qt::BottomEdge);
                    break;
                case HTTOPLEFT:
                    handle->startSystemResize(Qt::TopEdge | Qt::LeftEdge);
                    break;
                case HTTOPRIGHT:
                    handle->startSystemResize(Qt::TopEdge | Qt::RightEdge);
                    break;
                case HTBOTTOMLEFT:
                    handle->startSystemResize(Qt::BottomEdge | Qt::LeftEdge);
                    break;
                case HTBOTTOMRIGHT:
                    handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
                    break;
                default:
                    break;
            }
            return 0;
        }
        case WM_NCMOUSEMOVE: {
            if (nc_pressed_hit_ != static_cast<UINT>(HTCAPTION)) return 0;
            // The release may not have reached this window, so a move without the button ends the
            // pending drag.
            if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
                nc_pressed_hit_ = 0;
                return 0;
            }
            const QPoint moved = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) - nc_press_at_;
            // manhattanLength adds both distances, so 6 across and 5 down count as 11. Below the
            // toolkit's drag distance the press stays pending.
            if (moved.manhattanLength() < QApplication::startDragDistance()) return 0;
            nc_pressed_hit_ = 0;
            if (QWindow* handle = isWindow() ? windowHandle() : nullptr) handle->startSystemMove();
            return 0;
        }
        case WM_NCLBUTTONUP: {
            // The press is cleared whatever follows, so letting go outside the close box cancels
            // the closing.
            const UINT pressed = std::exchange(nc_pressed_hit_, 0u);
            if (pressed == static_cast<UINT>(HTCLOSE) && wParam == static_cast<WPARAM>(HTCLOSE)) {
                SendMessage(WM_SYSCOMMAND, SC_CLOSE, lParam);
            }
            return 0;
        }
        case WM_NCLBUTTONDBLCLK:
            if (wParam == static_cast<WPARAM>(HTCAPTION) && (style_ & WS_MAXIMIZEBOX)) {
                SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, lParam);
            }
            return 0;
        case WM_SYSCOMMAND:
            // Windows keeps the low four bits of the command for itself, so they are masked off:
            // 0xF023 is read as 0xF020, SC_MINIMIZE.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(WM_CLOSE);
                    break;
                case SC_MINIMIZE:
                    // changeEvent sends this command for a change the window system has already
                    // made. ShowWindow is then left out, as the state is there.
                    if (!state_from_system_) ShowWindow(SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    if (!state_from_system_) ShowWindow(SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    if (!state_from_system_) ShowWindow(SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SETTEXT: {
            text_ = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            // The handle's title and Qt's window title are kept in step with text_, and the frame
            // is marked because the caption shows the text.
            SetHandleTitle(text_);
            if (isWindow()) setWindowTitle(gdi::ToQString(text_));
            frame_dirty_ = true;
            update();
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (buffer == nullptr || wParam == 0) return 0;
            // One place is kept for the closing zero: a text of 10 bytes and a buffer of 5 give 4
            // bytes and a result of 4.
            const std::size_t n = std::min<std::size_t>(text_.size(), wParam - 1);
            std::memcpy(buffer, text_.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(text_.size());
        case WM_SETFONT:
            font_ = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(static_cast<std::uintptr_t>(lParam))) Invalidate();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case WM_SETREDRAW:
            // While this is off PaintNow sends no WM_PAINT, but the invalid region goes on
            // growing, so nothing is forgotten. Turning it on asks for no paint by itself; the
            // caller has to invalidate.
            redraw_ = wParam != 0;
            return 0;
        case WM_SETCURSOR: {
            // The parent may choose first; then the class cursor (the arrow without one) over
            // the client area, the sizing cursors over sizing edges.
            if (CWnd* parent = (style_ & WS_CHILD) ? GetParent() : nullptr) {
                if (parent->SendMessage(WM_SETCURSOR, wParam, lParam)) return TRUE;
            }
            UINT id = 0;
            switch (static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)))) {
                case HTCLIENT:
                    if (class_.hCursor != nullptr) {
                        SetCursor(class_.hCursor);
                        return TRUE;
                    }
                    id = IDC_ARROW;
                    break;
                case HTLEFT:
                case HTRIGHT:
                    id = IDC_SIZEWE;
                    break;
                case HTTOP:
                case HTBOTTOM:
                    id = IDC_SIZENS;
                    break;
                case HTTOPLEFT:
                case HTBOTTOMRIGHT:
                    id = IDC_SIZENWSE;
                    break;
                case HTTOPRIGHT:
                case HTBOTTOMLEFT:
                    id = IDC_SIZENESW;
                    break;
                default:
                    id = IDC_ARROW;
                    break;
            }
            SetCursor(LoadCursor(nullptr, id));
            // FALSE lets a child that asked this window, as its parent, go on and choose a cursor
            // of its own.
            return FALSE;
        }
        case WM_MOUSEWHEEL:
        case WM_CONTEXTMENU: {
            // Windows hands these on to the parent of a child window.
            CWnd* parent = (style_ & WS_CHILD) ? GetParent() : nullptr;
            // Passed on unchanged: the point is in screen coordinates and means the same to the
            // parent. The parent's default hands it further up, until a window takes it or one
            // that is no child gives 0.
            return parent != nullptr ? parent->WindowProc(message, wParam, lParam) : 0;
        }
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // WM_RBUTTONUP has client coordinates, WM_CONTEXTMENU wants screen ones. As this is
            // default handling, a handler of WM_RBUTTONUP that does not call Default() brings up
            // no context menu.
            ClientToScreen(&p);
            SendMessage(WM_CONTEXTMENU, m_hWnd, MAKELPARAM(p.x, p.y));
            return 0;
        }
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            // Edits and list boxes stand on the window colour, the other controls on the face
            // colour. The text background set in the DC has to agree with the brush returned, or
            // text would stand on patches of another colour.
            const bool window_colour = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
            if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) {
                dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
                dc->SetBkColor(GetSysColor(window_colour ? COLOR_WINDOW : COLOR_3DFACE));
            }
            return reinterpret_cast<LRESULT>(GetSysColorBrush(window_colour ? COLOR_WINDOW : COLOR_3DFACE));
        }
        default:
            return 0;
    }
}

// --- style, long values, text, font ----------------------------------------------------------

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    // Bits named in both `remove` and `add` end up set, as the adding comes last. FALSE is
    // returned when the style stays the same as well as when there is no window.
    const DWORD style = (style_ & ~remove) | add;
    if (m_hWnd == 0 || style == style_) return FALSE;
    // Goes through SetWindowLongPtr so that changes of WS_VISIBLE and WS_DISABLED reach Qt as
    // well.
    SetWindowLongPtr(GWL_STYLE, static_cast<LONG>(style));
    // A style that alters the frame changes the client area only with SWP_FRAMECHANGED among the
    // flags; without flags no geometry is worked out here.
    if (flags != 0)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    const DWORD style = (ex_style_ & ~remove) | add;
    if (m_hWnd == 0 || style == ex_style_) return FALSE;
    SetWindowLongPtr(GWL_EXSTYLE, static_cast<LONG>(style));
    if (flags != 0)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

LONG_PTR CWnd::GetWindowLongPtr(int index) const {
    if (m_hWnd == 0) return 0;
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(style_);
        case GWL_EXSTYLE:
            return static_cast<LONG>(ex_style_);
        case GWL_ID:
            return id_;
        case GWL_USERDATA:
            return user_data_;
        case GWL_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(class_.hInstance);
        case GWL_HWNDPARENT: {
            CWnd* parent = GetParent();
            return parent != nullptr ? parent->m_hWnd : 0;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

LONG_PTR CWnd::SetWindowLongPtr(int index, LONG_PTR value) {
    if (m_hWnd == 0) return 0;
    switch (index) {
        case GWL_STYLE: {
            const DWORD old = style_;
            style_ = static_cast<DWORD>(value);
            // The exclusive or leaves the bits that changed, so Qt is told of the enabled state
            // only when it is a new one.
            if ((old ^ style_) & WS_DISABLED) setEnabled(!(style_ & WS_DISABLED));
            if ((old ^ style_) & WS_VISIBLE) SetVisible((style_ & WS_VISIBLE) != 0, SW_SHOWNA);
            return static_cast<LONG>(old);
        }
        case GWL_EXSTYLE: {
            const DWORD old = ex_style_;
            ex_style_ = static_cast<DWORD>(value);
            if (((old ^ ex_style_) & WS_EX_TOPMOST) && isWindow()) {
                // Qt hides a window when its flags change, so one that was visible has to be shown
                // again.
                const bool shown = isVisible();
                setWindowFlag(Qt::WindowStaysOnTopHint, (ex_style_ & WS_EX_TOPMOST) != 0);
                if (shown) show();
            }
            return static_cast<LONG>(old);
        }
        case GWL_ID:
            return std::exchange(id_, static_cast<UINT>(value));
        case GWL_USERDATA:
            return std::exchange(user_data_, value);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

void CWnd::SetWindowSubclass(UINT_PTR id, SubclassProc proc) {
    // An id stands for one procedure: setting it again replaces the procedure in its old place in
    // the chain. A new id goes to the end, where RouteMessage starts.
    for (auto& entry : subclasses_) {
        if (entry.first == id) {
            entry.second = std::move(proc);
            return;
        }
    }
    subclasses_.emplace_back(id, std::move(proc));
}

void CWnd::RemoveWindowSubclass(UINT_PTR id) {
    std::erase_if(subclasses_, [id](const auto& entry) { return entry.first == id; });
}

// Runs the subclass procedures, the one added last first, and then WindowProc. With two procedures
// step(2) calls the second, whose `next` calls the first, whose `next` calls WindowProc. A
// procedure that does not call `next` ends the message there, and its result counts.
LRESULT CWnd::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HandlerScope scope(this);
    if (subclasses_.empty()) return WindowProc(message, wParam, lParam);
    const auto chain = subclasses_;  // a procedure may remove itself while it runs
    // A procedure may delete the window before it calls `next`. WindowProc is then left out and
    // the result is 0.
    const std::shared_ptr<bool> alive = alive_;
    std::function<LRESULT(std::size_t, UINT, WPARAM, LPARAM)> step = [&](std::size_t i, UINT m, WPARAM w,
                                                                         LPARAM l) -> LRESULT {
        if (i == 0) return *alive ? WindowProc(m, w, l) : 0;
        // Refers to `step`, a local of this call, so a procedure may use it while it runs but must
        // not keep it.
        const SubclassNext next = [&step, i](UINT m2, WPARAM w2, LPARAM l2) {
            return step(i - 1, m2, w2, l2);
        };
        return chain[i - 1].second(m, w, l, next);
    };
    return step(chain.size(), message, wParam, lParam);
}

ULONG_PTR CWnd::GetClassLongPtr(int index) const {
    switch (index) {
        case GCL_HBRBACKGROUND:
            return reinterpret_cast<ULONG_PTR>(class_.hbrBackground);
        case GCL_HCURSOR:
            return reinterpret_cast<ULONG_PTR>(class_.hCursor);
        case GCL_HICON:
            return reinterpret_cast<ULONG_PTR>(class_.hIcon);
        case GCL_STYLE:
            return class_.style;
        default:
            return 0;
    }
}

int CWnd::SetDlgCtrlID(int id) {
    return static_cast<int>(std::exchange(id_, static_cast<UINT>(id)));
}

void CWnd::SetWindowText(std::string_view text) {
    // A string_view need not end in a zero, and WM_SETTEXT carries a plain char pointer. The copy
    // supplies the zero and lives until the message has been handled.
    const std::string copy(text);
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

std::string CWnd::GetWindowText() const {
    // Length and text are both asked for by message, so a control that keeps its text elsewhere
    // can answer. The extra byte is for the closing zero, which the resize afterwards cuts off.
    std::string text(static_cast<std::size_t>(GetWindowTextLength()) + 1, '\0');
    const auto n = SendMessage(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, n)));
    return text;
}

int CWnd::GetWindowText(char* buffer, int size) const {
    if (buffer == nullptr || size <= 0) return 0;
    // Leaves an empty string in the buffer even if the message is not answered.
    buffer[0] = '\0';
    return static_cast<int>(
        SendMessage(WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int CWnd::GetWindowTextLength() const {
    return static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? static_cast<HFONT>(*font) : nullptr),
                redraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

// Both handles are kept, but Qt has one window icon, so the one set last shows, whichever size it
// was given for. An icon without a picture leaves the one on show as it is.
void CWnd::SetIcon(HICON icon, BOOL big) {
    (big ? icon_big_ : icon_small_) = icon;
    const QImage image = QImageOfIcon(icon);
    if (isWindow() && !image.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

// --- geometry ----------------------------------------------------------------------------------

QPoint CWnd::ParentClientOrigin() const {
    // Qt places a child against the corner of the parent widget, Windows against the parent's
    // client area. This is the difference between the two; it is zero for top-level windows.
    if (!(style_ & WS_CHILD)) return {};
    auto* parent = dynamic_cast<CWnd*>(parentWidget());
    return parent != nullptr ? parent->ClientOrigin() : QPoint();
}

// The rectangle in the coordinates MoveWindow takes. With a parent whose client area starts at 4,
// 23, a child at Qt position 14, 33 is reported at 10, 10; ApplyWindowRect adds the offset back.
QRect CWnd::WindowRectInParent() const {
    return geometry().translated(-ParentClientOrigin());
}

void CWnd::ApplyWindowRect(const QRect& rect) {
    setGeometry(rect.translated(ParentClientOrigin()));
}

// What the default frame takes from each side. A thick frame with a caption gives 4, 23, 4, 4 for
// left, top, right and bottom; a client edge adds 2 to each, and a vertical scroll bar 16 more on
// the right. CaptionRect and DrawDefaultFrame have to follow the same sums.
QMargins CWnd::DefaultFrame() const {
    int frame = 0;
    if (style_ & WS_THICKFRAME)
        frame = GetSystemMetrics(SM_CXFRAME);
    else if ((style_ & WS_DLGFRAME) || (ex_style_ & WS_EX_DLGMODALFRAME))
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style_ & WS_BORDER)
        frame = GetSystemMetrics(SM_CXBORDER);
    QMargins m(frame, frame, frame, frame);
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be set. A test for
    // non-zero would see a caption on a window that merely has a border.
    if ((style_ & WS_CAPTION) == WS_CAPTION) {
        m.setTop(m.top() + GetSystemMetrics((ex_style_ & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION));
    }
    if (ex_style_ & WS_EX_CLIENTEDGE) m += QMargins(2, 2, 2, 2);
    if (ex_style_ & WS_EX_STATICEDGE) m += QMargins(1, 1, 1, 1);
    // The window's own scroll bars lie beside the client area, inside the edges.
    if (style_ & WS_VSCROLL) m.setRight(m.right() + GetSystemMetrics(SM_CXVSCROLL));
    if (style_ & WS_HSCROLL) m.setBottom(m.bottom() + GetSystemMetrics(SM_CYHSCROLL));
    return m;
}

// Asks the window, by WM_NCCALCSIZE, how much of its rectangle is client area, so a handler can
// claim room for itself. The answer is stored relative to the window's corner, and negative sizes
// are cut to 0.
void CWnd::RecalcFrame() {
    const QRect window = WindowRectInParent();
    NCCALCSIZE_PARAMS params;
    params.rgrc[0] = RectOf(window);
    params.rgrc[1] = params.rgrc[0];
    params.rgrc[2] = params.rgrc[0];
    WINDOWPOS pos;
    pos.hwnd = m_hWnd;
    pos.x = window.x(), pos.y = window.y(), pos.cx = window.width(), pos.cy = window.height();
    params.lppos = &pos;
    RouteMessage(WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    const RECT& c = params.rgrc[0];
    const QRect client =
        QRect(c.left - window.x(), c.top - window.y(), std::max(0, static_cast<int>(c.right - c.left)),
              std::max(0, static_cast<int>(c.bottom - c.top)));
    // Children are placed in widget coordinates, so they have to move with the corner of the
    // client area. A caption that appears moves that corner from 4, 4 to 4, 23, and the children
    // by 0, 19.
    const QPoint shift = client.topLeft() - client_.topLeft();
    client_ = client;
    if (!shift.isNull()) {
        // Children keep their place in the client area.
        for (CWnd* child : ChildWindows())
            child->move(child->pos() + shift);
    }
    frame_dirty_ = true;
}

// Keeps the picture as large as the window, frame included. The old picture stays at the top left
// and new parts get the window colour, so what was drawn need not be lost by a resize.
void CWnd::ResizeSurface() {
    if (surface_.size() == size() && !surface_.isNull()) return;
    // Painting on the old image has to end before the image is replaced.
    gdi::EndPaintingOn(&surface_);
    // At least one pixel each way, since a QPainter cannot be opened on a null image.
    QImage fresh(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    fresh.fill(QColorOf(GetSysColor(COLOR_WINDOW)));
    if (!surface_.isNull()) {
        QPainter p(&fresh);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, surface_);
    }
    surface_ = fresh;
}

// Compares the window's place with the one last reported and sends WM_SIZE and WM_MOVE for what
// changed. The functions that set a geometry call it, and so do Qt's resize and move events;
// whichever comes second finds nothing new, so the messages are not doubled.
void CWnd::UpdateGeometry(bool frame_changed) {
    if (m_hWnd == 0 || creating_) return;
    const QRect window = WindowRectInParent();
    const bool first = !have_geometry_;
    if (!first && !frame_changed && window == last_geometry_) return;
    // Taken before RecalcFrame, which stores the new client area in client_.
    const QSize old_client = client_.size();
    const bool resized = first || window.size() != last_geometry_.size();
    if (resized || frame_changed) {
        RecalcFrame();
        ResizeSurface();
        update();
    }
    // Recorded before the messages go out, so a move made by a handler is compared with the new
    // state and not the old one.
    last_geometry_ = window;
    have_geometry_ = true;
    const QPoint client_pos = window.topLeft() + client_.topLeft();
    if (first || client_.size() != old_client) {
        // A new client size makes the whole client area invalid, not just the strip that was
        // added.
        invalid_ = QRegion(0, 0, client_.width(), client_.height());
        erase_pending_ = true;
        const UINT type = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        auto alive = alive_;
        WindowProc(WM_SIZE, type, MAKELPARAM(client_.width(), client_.height()));
        if (!*alive || m_hWnd == 0) return;
    }
    // WM_MOVE reports the corner of the client area, so it also comes when the frame changed and
    // the window itself stayed in place.
    if (first || client_pos != last_client_pos_) {
        last_client_pos_ = client_pos;
        WindowProc(WM_MOVE, 0, PointParam(client_pos));
    }
}

void CWnd::GetWindowRect(RECT* rc) const {
    if (rc == nullptr) return;
    const QPoint tl = mapToGlobal(QPoint(0, 0));
    *rc = RECT{tl.x(), tl.y(), tl.x() + width(), tl.y() + height()};
}

void CWnd::GetClientRect(RECT* rc) const {
    if (rc != nullptr) *rc = RECT{0, 0, client_.width(), client_.height()};
}

void CWnd::ClientToScreen(POINT* p) const {
    if (p == nullptr) return;
    const QPoint g = mapToGlobal(ClientOrigin() + QPoint(p->x, p->y));
    *p = POINT{g.x(), g.y()};
}

void CWnd::ClientToScreen(RECT* rc) const {
    if (rc == nullptr) return;
    // A RECT is laid out as two points, left and top, then right and bottom. The second call steps
    // on by one POINT.
    ClientToScreen(reinterpret_cast<POINT*>(rc));
    ClientToScreen(reinterpret_cast<POINT*>(rc) + 1);
}

void CWnd::ScreenToClient(POINT* p) const {
    if (p == nullptr) return;
    const QPoint c = mapFromGlobal(QPoint(p->x, p->y)) - ClientOrigin();
    *p = POINT{c.x(), c.y()};
}

void CWnd::ScreenToClient(RECT* rc) const {
    if (rc == nullptr) return;
    ScreenToClient(reinterpret_cast<POINT*>(rc));
    ScreenToClient(reinterpret_cast<POINT*>(rc) + 1);
}

void CWnd::MapWindowPoints(CWnd* to, POINT* points, int count) const {
    for (int i = 0; points != nullptr && i < count; ++i) {
        // Goes by way of screen coordinates and stops there when `to` is null.
        ClientToScreen(&points[i]);
        if (to != nullptr) to->ScreenToClient(&points[i]);
    }
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL /*repaint*/) {
    if (m_hWnd == 0) return;
    ApplyWindowRect(QRect(x, y, std::max(0, width), std::max(0, height)));
    // Qt holds back the resize and move events of a hidden window, so the messages are brought
    // about here, before the call returns.
    UpdateGeometry(false);
}

// Applies stacking, then geometry, then visibility, so a window about to be shown is already in
// place. The messages UpdateGeometry sends may end the window; the rest is then skipped and TRUE
// returned.
BOOL CWnd::SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, UINT flags) {
    PAL_ASSERT_THREAD(m_hWnd == 0 || IsOwnerThread(), "a window is used on its owner thread only");
    if (m_hWnd == 0) return FALSE;
    if (!(flags & SWP_NOZORDER)) {
        if (insert_after == wndTop) {
            raise();
        } else if (insert_after == wndBottom) {
            lower();
        } else if (insert_after == wndTopMost || insert_after == wndNoTopMost) {
            const bool topmost = insert_after == wndTopMost;
            // Through SetWindowLongPtr the change of the style bit also reaches the flag of the Qt
            // window.
            SetWindowLongPtr(GWL_EXSTYLE,
                             topmost ? (ex_style_ | WS_EX_TOPMOST) : (ex_style_ & ~WS_EX_TOPMOST));
            raise();
        } else if (insert_after->parentWidget() == parentWidget() && insert_after != this) {
            // Places this window directly below the other one. Both must have the same parent, as
            // stacking is an order among siblings.
            stackUnder(const_cast<CWnd*>(insert_after));
        }
    }
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        // Starts from the present rectangle, so with SWP_NOSIZE the size stays, and with
        // SWP_NOMOVE the place.
        QRect r = WindowRectInParent();
        if (!(flags & SWP_NOMOVE)) r.moveTo(x, y);
        if (!(flags & SWP_NOSIZE)) r.setSize(QSize(std::max(0, cx), std::max(0, cy)));
        ApplyWindowRect(r);
    }
    auto alive = alive_;
    UpdateGeometry((flags & SWP_FRAMECHANGED) != 0);
    if (!*alive || m_hWnd == 0) return TRUE;
    if (flags & SWP_SHOWWINDOW) SetVisible(true, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) SetVisible(false, SW_HIDE);
    return TRUE;
}

void CWnd::CenterWindow(CWnd* alternate_owner) {
    if (m_hWnd == 0) return;
    QRect area;
    if (style_ & WS_CHILD) {
        CWnd* parent = GetParent();
        area = QRect(QPoint(0, 0), parent != nullptr ? parent->client_.size() : QSize());
    } else {
        CWnd* owner = alternate_owner != nullptr ? alternate_owner : GetParent();
        // Without an owner that can be seen, the work area of the primary screen serves instead.
        if (owner != nullptr && owner->IsWindowVisible() && !owner->IsIconic()) {
            RECT rc;
            owner->GetWindowRect(&rc);
            area = QRectOf(rc);
        } else {
            QScreen* screen = QGuiApplication::primaryScreen();
            area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        }
    }
    const QRect r = WindowRectInParent();
    // Half of the spare room goes on each side: a window of 400 by 300 in an area of 1024 by 768
    // lands at 312, 234.
    MoveWindow(area.x() + (area.width() - r.width()) / 2, area.y() + (area.height() - r.height()) / 2,
               r.width(), r.height(), FALSE);
}

int CWnd::SetWindowRgn(HRGN rgn, BOOL redraw) {
    if (m_hWnd == 0) return 0;
    // The window takes the region over. It deletes the former one here and the last one when the
    // window goes, so the caller must not delete a region it has passed.
    if (region_ != nullptr && region_ != rgn) DeleteObject(region_);
    region_ = rgn;
    if (rgn == nullptr) {
        clearMask();
    } else {
        const QRegion mask = QRegionOf(rgn);
        setMask(mask.isEmpty() ? QRegion(-1, -1, 1, 1) : mask);  // an empty region hides everything
    }
    if (redraw) {
        frame_dirty_ = true;
        Invalidate(TRUE);
    }
    return 1;
}

int CWnd::GetWindowRgn(HRGN rgn) const {
    if (region_ == nullptr || rgn == nullptr) return RGN_ERROR;
    return CombineRgn(rgn, region_, nullptr, RGN_COPY);
}

// --- visibility, activity, input ------------------------------------------------------------

void CWnd::SetVisible(bool visible, int cmd) {
    if (visible && !(style_ & WS_VISIBLE)) {
        // A window that comes into view is painted anew, as Windows does.
        invalid_ = QRegion(0, 0, client_.width(), client_.height());
        erase_pending_ = true;
        frame_dirty_ = true;
    }
    if (visible)
        style_ |= WS_VISIBLE;
    else
        style_ &= ~WS_VISIBLE;
    // For a child only shown or hidden matters; the show commands below concern top-level windows.
    if (!isWindow()) {
        setVisible(visible);
        return;
    }
    if (!visible) {
        hide();
        return;
    }
    // A window shown with one of these commands must not take the activation. The attribute is set
    // anew at each showing, so it does not linger from an earlier command.
    setAttribute(Qt::WA_ShowWithoutActivating, cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE ||
                                                   cmd == SW_SHOWMINNOACTIVE ||
                                                   (ex_style_ & WS_EX_NOACTIVATE));
    switch (cmd) {
        case SW_SHOWMAXIMIZED:
            showMaximized();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            showMinimized();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            showNormal();
            break;
        default:
            show();
            break;
    }
    // Nobody else stacks an unmanaged pop-up: a topmost one comes up above the windows it was
    // under while it was hidden.
    if ((ex_style_ & WS_EX_TOPMOST) && IsUnmanagedPopup(style_, ex_style_)) raise();
}

// Looks for top-level windows whose Qt parent lies in this window. Hiding puts a mark on the
// visible ones, and showing brings back just those marked, so a pop-up that had been hidden on its
// own stays hidden.
BOOL CWnd::ShowOwnedPopups(BOOL show) {
    if (m_hWnd == 0) return FALSE;
    static constexpr char kHiddenByOwner[] = "pal_hidden_with_owner";
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* popup = dynamic_cast<CWnd*>(top);
        if (popup == nullptr || popup == this || popup->m_hWnd == 0 || popup->parentWidget() == nullptr ||
            popup->parentWidget()->window() != this)
            continue;
        if (!show && popup->IsWindowVisible()) {
            popup->setProperty(kHiddenByOwner, true);
            popup->ShowWindow(SW_HIDE);
        } else if (show && popup->property(kHiddenByOwner).toBool()) {
            popup->setProperty(kHiddenByOwner, QVariant());
            popup->ShowWindow(SW_SHOWNOACTIVATE);
        }
    }
    return TRUE;
}

// Returns whether the window was shown before, not whether the call worked. WM_SHOWWINDOW goes out
// ahead of a change from hidden to shown or back. SetVisible runs even without such a change,
// since the command may ask for another state, such as maximised.
BOOL CWnd::ShowWindow(int cmd) {
    PAL_ASSERT_THREAD(m_hWnd == 0 || IsOwnerThread(), "a window is used on its owner thread only");
    if (m_hWnd == 0) return FALSE;
    const bool was = (style_ & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE;
    if (!show && !was) setProperty(detail::kHiddenOnRequest, true);
    if (show != was) {
        auto alive = alive_;
        WindowProc(WM_SHOWWINDOW, show, 0);
        if (!*alive || m_hWnd == 0) return was;
    }
    SetVisible(show, cmd);
    return was;
}

BOOL CWnd::IsWindowVisible() const {
    // A child counts as visible when its parents up to the top-level window are visible too. The
    // walk ends there, so a hidden owner does not make the windows it owns count as hidden.
    for (const CWnd* w = this; w != nullptr; w = (w->style_ & WS_CHILD) ? w->GetParent() : nullptr) {
        if (w->m_hWnd == 0 || !(w->style_ & WS_VISIBLE)) return FALSE;
    }
    return TRUE;
}

namespace {

// The control that had the focus of each disabled top-level window (its owner thread's).
thread_local std::map<HWND, QPointer<QWidget>> t_focus_of_disabled;

}  // namespace

BOOL CWnd::EnableWindow(BOOL enable) {
    PAL_ASSERT_THREAD(m_hWnd == 0 || IsOwnerThread(), "a window is used on its owner thread only");
    if (m_hWnd == 0) return FALSE;
    const bool was_disabled = (style_ & WS_DISABLED) != 0;
    // Both sides say whether the window is, or should be, disabled. If they agree there is nothing
    // to do, and no WM_ENABLE is sent.
    if (was_disabled == !enable) return was_disabled;
    if (enable)
        style_ &= ~WS_DISABLED;
    else
        style_ |= WS_DISABLED;
    // A top-level window disabled (the owner of a modal dialog) keeps the control that has its
    // focus, and gets it back when it is enabled again, to have when it is next activated. Qt
    // would hand that focus on to the next control of the window that is still enabled as it
    // disables them in turn: in a frame of screens another screen's, which then became the
    // active screen at the frame's next activation.
    const bool top = isWindow();
    if (top && !enable) {
        if (QWidget* focus = focusWidget()) {
            t_focus_of_disabled[m_hWnd] = focus;
            // Cleared before setEnabled, so that Qt has no focus to hand on to another control.
            focus->clearFocus();
        }
    }
    setEnabled(enable != FALSE);
    auto alive = alive_;
    WindowProc(WM_ENABLE, enable != FALSE, 0);
    // After WM_ENABLE, whose handler may enable the windows that hold the control.
    if (top && enable && *alive && m_hWnd != 0) {
        const auto kept = t_focus_of_disabled.find(m_hWnd);
        if (kept != t_focus_of_disabled.end()) {
            const QPointer<QWidget> focus = kept->second;
            // Copied and erased first, as setFocus runs handlers that may disable windows and so
            // change the map.
            t_focus_of_disabled.erase(kept);
            // The control gets the focus back only if it still lies in this window and can take
            // it, and if nothing else in the window has taken it meanwhile.
            if (focus && focus->window() == this && focus->isEnabled() && focus->isVisible() &&
                focusWidget() == nullptr)
                focus->setFocus(Qt::OtherFocusReason);
        }
    }
    return was_disabled;
}

BOOL CWnd::IsIconic() const {
    return isWindow() && isMinimized();
}
BOOL CWnd::IsZoomed() const {
    return isWindow() && isMaximized();
}

// Returns the window that had the focus before. A visible top-level window that is not active is
// activated first, as the keyboard goes to the active window.
CWnd* CWnd::SetFocus() {
    CWnd* previous = GetFocus();
    if (m_hWnd == 0) return previous;
    if (QWidget* top = window(); !top->isActiveWindow() && top->isVisible()) top->activateWindow();
    setFocus(Qt::OtherFocusReason);
    return previous;
}

CWnd* CWnd::GetFocus() {
    return FromWidget(QApplication::focusWidget());
}

CWnd* CWnd::SetCapture() {
    CWnd* previous = g_capture;
    if (m_hWnd == 0 || previous == this) return previous;
    // The new holder is in place before the old one hears WM_CAPTURECHANGED, so a handler that
    // asks for the capture gets the new window. The old one lets go of Qt's mouse grab before the
    // new one takes it.
    g_capture = this;
    if (previous != nullptr) {
        previous->releaseMouse();
        previous->WindowProc(WM_CAPTURECHANGED, 0, static_cast<LPARAM>(m_hWnd));
    }
    grabMouse();
    return previous;
}

CWnd* CWnd::GetCapture() {
    return g_capture;
}

BOOL CWnd::ReleaseCapture() {
    CWnd* previous = g_capture;
    // Cleared first, so the handler of WM_CAPTURECHANGED sees no capture, and a ReleaseCapture it
    // calls finds nothing to do.
    g_capture = nullptr;
    if (previous != nullptr) {
        previous->releaseMouse();
        if (previous->m_hWnd != 0) previous->WindowProc(WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

CWnd* CWnd::SetActiveWindow() {
    CWnd* previous = GetActiveWindow();
    if (m_hWnd != 0) window()->activateWindow();
    return previous;
}

CWnd* CWnd::GetActiveWindow() {
    return FromWidget(QApplication::activeWindow());
}

BOOL CWnd::SetForegroundWindow() {
    if (m_hWnd == 0) return FALSE;
    window()->raise();
    window()->activateWindow();
    return TRUE;
}

CWnd* CWnd::WindowFromPoint(POINT screen_point) {
    return FromWidget(QApplication::widgetAt(QPoint(screen_point.x, screen_point.y)));
}

// Goes through the children from the top of the z-order, so the upper of two that overlap is
// found. Hidden and disabled children count too. A point over no child gives this window, and one
// outside the client area gives null.
CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    if (!QRect(QPoint(0, 0), client_.size()).contains(point.x, point.y)) return nullptr;
    for (CWnd* child : ChildWindows()) {
        if (child->WindowRectInParent().contains(point.x, point.y)) return child;
    }
    return const_cast<CWnd*>(this);
}

// --- family ------------------------------------------------------------------------------------

CWnd* CWnd::GetParent() const {
    if (m_hWnd == 0) return nullptr;
    // For a top-level window the Qt parent is the owner, so that is what comes back.
    return FromWidget(parentWidget());
}

CWnd* CWnd::SetParent(CWnd* parent) {
    CWnd* previous = GetParent();
    if (m_hWnd == 0 || !(style_ & WS_CHILD) || parent == nullptr || parent->m_hWnd == 0) return nullptr;
    const QRect r = WindowRectInParent();
    const bool visible = (style_ & WS_VISIBLE) != 0;
    // Qt hides a widget that gets a new parent, so a visible one is shown again below. The
    // rectangle was read before and is applied after, which keeps the place in client coordinates
    // even if the new parent's frame differs.
    setParent(parent, Qt::Widget);
    ApplyWindowRect(r);
    SetHandleParent(parent->m_hWnd);
    if (visible) show();
    return previous;
}

CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* w = this;
    // GetParent gives the owner of a top-level window, so the walk goes on past owned windows and
    // ends at one that has neither parent nor owner.
    while (CWnd* up = w->GetParent())
        w = up;
    return const_cast<CWnd*>(w);
}

// Lists the child windows from the top of the z-order down. Qt keeps the topmost child last, hence
// the walk from the end. CreateEx lowers each new child: after A and then B are made Qt holds B,
// A, and this gives A, B. Owned top-level windows are left out.
std::vector<CWnd*> CWnd::ChildWindows() const {
    std::vector<CWnd*> out;
    const QObjectList& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* wnd = dynamic_cast<CWnd*>(*it);
        if (wnd != nullptr && wnd->m_hWnd != 0 && !wnd->isWindow()) out.push_back(wnd);
    }
    return out;
}

namespace {

// The tab items of a dialog in navigation order: visible, enabled tab-stop windows in z-order,
// a control parent's own items in its place.
void CollectTabItems(const CWnd* parent, std::vector<CWnd*>& out) {
    for (CWnd* child : parent->ChildWindows()) {
        // A hidden or disabled container takes its contents out of the order with it.
        if (!child->IsWindowVisible() || !child->IsWindowEnabled()) continue;
        if (child->GetExStyle() & WS_EX_CONTROLPARENT) {
            CollectTabItems(child, out);
        } else if (child->GetStyle() & WS_TABSTOP) {
            out.push_back(child);
        }
    }
}

}  // namespace

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const {
    std::vector<CWnd*> items;
    CollectTabItems(this, items);
    if (items.empty()) return nullptr;
    const auto n = static_cast<long>(items.size());
    long current = -1;
    for (long i = 0; i < n && ctl != nullptr; ++i) {
        CWnd* item = items[static_cast<std::size_t>(i)];
        // A control inside an item, such as the edit of a combo box, stands for the item it lies
        // in.
        if (item == ctl || item->IsChild(ctl)) {
            current = i;
            break;
        }
    }
    // With no current item the walk starts at the first one or, going back, at the last.
    if (current < 0) return items[previous ? items.size() - 1 : 0];
    // Adding n keeps the remainder from being negative: with three items, going back from the
    // first gives (-1 % 3 + 3) % 3 = 2, the last.
    const long next = ((current + (previous ? -1 : 1)) % n + n) % n;
    return items[static_cast<std::size_t>(next)];
}

CWnd* CWnd::GetWindow(UINT cmd) const {
    if (m_hWnd == 0) return nullptr;
    if (cmd == GW_CHILD) {
        auto kids = ChildWindows();
        return kids.empty() ? nullptr : kids.front();
    }
    if (cmd == GW_OWNER) return isWindow() ? GetParent() : nullptr;
    std::vector<CWnd*> siblings;
    if (CWnd* parent = (style_ & WS_CHILD) ? GetParent() : nullptr) {
        siblings = parent->ChildWindows();
    } else {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* wnd = dynamic_cast<CWnd*>(w); wnd != nullptr && wnd->m_hWnd != 0)
                siblings.push_back(wnd);
        }
    }
    auto self = std::find(siblings.begin(), siblings.end(), this);
    switch (cmd) {
        case GW_HWNDFIRST:
            return siblings.empty() ? nullptr : siblings.front();
        case GW_HWNDLAST:
            return siblings.empty() ? nullptr : siblings.back();
        case GW_HWNDNEXT:
            return self == siblings.end() || self + 1 == siblings.end() ? nullptr : *(self + 1);
        case GW_HWNDPREV:
            return self == siblings.end() || self == siblings.begin() ? nullptr : *(self - 1);
        default:
            return nullptr;
    }
}

CWnd* CWnd::GetDlgItem(int id) const {
    // If two children share an id, the one higher in the z-order is found.
    for (CWnd* child : ChildWindows()) {
        if (child->id_ == static_cast<UINT>(id)) return child;
    }
    return nullptr;
}

BOOL CWnd::IsChild(const CWnd* wnd) const {
    if (wnd == nullptr || m_hWnd == 0) return FALSE;
    // Follows parents only as long as the window is a child, so a pop-up owned by this window does
    // not count.
    for (const CWnd* w = wnd; w != nullptr && (w->style_ & WS_CHILD); w = w->GetParent()) {
        if (w->GetParent() == this) return TRUE;
    }
    return FALSE;
}

// --- painting ----------------------------------------------------------------------------------

void CWnd::InvalidateRect(const RECT* rc, BOOL erase) {
    if (m_hWnd == 0) return;
    const QRect all(QPoint(0, 0), client_.size());
    // The invalid region is kept in client coordinates and cut to the client area; a rectangle
    // wholly outside asks for no paint.
    const QRect r = rc != nullptr ? QRectOf(*rc).normalized() & all : all;
    if (r.isEmpty()) return;
    invalid_ |= r;
    // A request to erase is not taken back by a later call without one. The flag holds for the
    // invalid region as a whole.
    erase_pending_ = erase_pending_ || erase;
    // update works in widget coordinates and paints later from the event loop, so several calls
    // can come together in one WM_PAINT.
    update(r.translated(ClientOrigin()));
}

void CWnd::InvalidateRgn(CRgn* rgn, BOOL erase) {
    if (m_hWnd == 0) return;
    if (rgn == nullptr) return InvalidateRect(nullptr, erase);
    const QRegion r = QRegionOf(*rgn) & QRect(QPoint(0, 0), client_.size());
    if (r.isEmpty()) return;
    invalid_ |= r;
    erase_pending_ = erase_pending_ || erase;
    update(r.translated(ClientOrigin()));
}

void CWnd::ValidateRect(const RECT* rc) {
    if (rc == nullptr)
        invalid_ = QRegion();
    else
        invalid_ -= QRectOf(*rc).normalized();
    // With nothing left to paint there is nothing to erase either. A flag left set would erase at
    // a later invalidation that did not ask for it.
    if (invalid_.isEmpty()) erase_pending_ = false;
}

void CWnd::ValidateRgn(CRgn* rgn) {
    if (rgn == nullptr)
        invalid_ = QRegion();
    else
        invalid_ -= QRegionOf(*rgn);
    if (invalid_.isEmpty()) erase_pending_ = false;
}

// Brings the surface up to date by sending WM_NCPAINT and WM_PAINT where they are due. It puts
// nothing on the screen: paintEvent copies the surface afterwards.
void CWnd::PaintNow() {
    if (m_hWnd == 0) return;
    auto alive = alive_;
    if (frame_dirty_) {
        // Cleared before the message, so a frame change made by the handler is not lost.
        frame_dirty_ = false;
        // When the client area fills the whole window there is no frame to draw.
        if (client_ != rect()) WindowProc(WM_NCPAINT, 1, 0);
        if (!*alive || m_hWnd == 0) return;
    }
    if (!invalid_.isEmpty() && redraw_) {
        paint_begun_ = false;
        WindowProc(WM_PAINT, 0, 0);
        if (!*alive || m_hWnd == 0) return;
        // A handler that did not begin painting is not asked again for the same region.
        if (!paint_begun_) {
            invalid_ = QRegion();
            erase_pending_ = false;
        }
    }
}

void CWnd::UpdateWindow() {
    // A window that cannot be seen is not painted and keeps its invalid region for later.
    if (m_hWnd == 0 || !IsWindowVisible()) return;
    if (invalid_.isEmpty() && !frame_dirty_) return;
    PaintNow();
    if (*alive_ && m_hWnd != 0) update();
}

BOOL CWnd::RedrawWindow(const RECT* rc, CRgn* rgn, UINT flags) {
    if (m_hWnd == 0) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (rgn != nullptr)
            InvalidateRgn(rgn, (flags & RDW_ERASE) != 0);
        else
            InvalidateRect(rc, (flags & RDW_ERASE) != 0);
        if (flags & RDW_FRAME) {
            frame_dirty_ = true;
            update();
        }
    }
    if (flags & RDW_VALIDATE) {
        if (rgn != nullptr)
            ValidateRgn(rgn);
        else
            ValidateRect(rc);
    }
    if (flags & RDW_ALLCHILDREN) {
        for (CWnd* child : ChildWindows()) {
            // The children are marked with the immediate flags taken out, so that the parent is
            // painted first and they follow below.
            child->RedrawWindow(nullptr, nullptr, flags & ~(RDW_UPDATENOW | RDW_ERASENOW));
        }
    }
    if (flags & RDW_UPDATENOW) {
        UpdateWindow();
        if (flags & RDW_ALLCHILDREN) {
            for (CWnd* child : ChildWindows())
                child->UpdateWindow();
        }
    }
    return TRUE;
}

BOOL CWnd::GetUpdateRect(RECT* rc, BOOL /*erase*/) {
    if (rc != nullptr) {
        const QRect box = invalid_.boundingRect();
        *rc = invalid_.isEmpty() ? RECT{} : RectOf(box);
    }
    return invalid_.isEmpty() ? FALSE : TRUE;
}

// Shifts the picture in the surface instead of having it painted again. The moved part is cut to
// the scrolled area, and what it uncovers becomes invalid: an area of 100 by 100 moved by 0, -10
// leaves rows 90 to 99 to be painted.
void CWnd::ScrollWindow(int dx, int dy, const RECT* rc, const RECT* clip) {
    if (m_hWnd == 0) return;
    QRect area(QPoint(0, 0), client_.size());
    if (rc != nullptr) area &= QRectOf(*rc).normalized();
    if (clip != nullptr) area &= QRectOf(*clip).normalized();
    if (area.isEmpty()) return;
    gdi::EndPaintingOn(&surface_);
    // Copied first, because source and target overlap in the same image.
    const QImage moved = surface_.copy(area.translated(ClientOrigin()));
    {
        QPainter p(&surface_);
        p.setClipRect(area.translated(ClientOrigin()));
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(area.translated(ClientOrigin() + QPoint(dx, dy)).topLeft(), moved);
    }
    const QRegion uncovered = QRegion(area).subtracted(area.translated(dx, dy));
    const QRegion inside = invalid_ & area;
    // Damage not yet painted moves along with the picture, or the wrong part would be painted
    // later. What lies outside the area keeps its place, and the uncovered strip is added.
    invalid_ = (invalid_ - area) | (inside.translated(dx, dy) & area) | uncovered;
    if (!uncovered.isEmpty()) erase_pending_ = true;
    // Child windows move along only when no rectangle was given.
    if (rc == nullptr) {
        for (CWnd* child : ChildWindows())
            child->move(child->pos() + QPoint(dx, dy));
    }
    update(area.translated(ClientOrigin()));
}

// The window owns the device context it returns. It lives until ReleaseDC is called or the window
// is released, so the caller must not delete it.
CDC* CWnd::GetDC() {
    if (m_hWnd == 0) return nullptr;
    handed_dcs_.push_back(std::make_unique<CClientDC>(this));
    return handed_dcs_.back().get();
}

CDC* CWnd::GetWindowDC() {
    if (m_hWnd == 0) return nullptr;
    handed_dcs_.push_back(std::make_unique<CWindowDC>(this));
    return handed_dcs_.back().get();
}

// 0 means that this window did not hand the context out or has already taken it back.
int CWnd::ReleaseDC(CDC* dc) {
    auto it =
        std::find_if(handed_dcs_.begin(), handed_dcs_.end(), [&](const auto& p) { return p.get() == dc; });
    if (it == handed_dcs_.end()) return 0;
    handed_dcs_.erase(it);
    return 1;
}

// Takes the invalid region as the clip of the painting and clears it before drawing begins. What
// the handler invalidates while it paints is thus kept for the next paint and not wiped out at the
// end.
void CWnd::BeginPaintInto(CDC& dc, PAINTSTRUCT& ps) {
    paint_begun_ = true;
    const QRegion region = invalid_;
    const bool erase = erase_pending_;
    invalid_ = QRegion();
    erase_pending_ = false;
    // Moved from client to surface coordinates and cut to the client area, so the painter does not
    // reach the frame.
    const QRegion clip = region.translated(ClientOrigin()) & client_;
    dc.AttachSurface(&surface_, ClientOrigin(), clip, this);
    ps.hdc = dc.m_hDC;
    ps.rcPaint = region.isEmpty() ? RECT{} : RectOf(region.boundingRect());
    ps.fErase = FALSE;
    // Sent once the context is attached, as the handler draws through it. fErase becomes TRUE when
    // the handler returns 0, which tells the painter that the background is still to be done.
    if (erase) ps.fErase = RouteMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0) ? FALSE : TRUE;
}

void CWnd::EndPaintOf(CDC& dc) {
    dc.ReleaseDevice();
    // During paintEvent the surface is copied to the screen right after PaintNow, so another
    // request would bring one more paint for nothing.
    if (!in_paint_) update();
}

CDC* CWnd::BeginPaint(PAINTSTRUCT* ps) {
    if (m_hWnd == 0 || ps == nullptr) return nullptr;
    handed_dcs_.push_back(std::make_unique<CDC>());
    BeginPaintInto(*handed_dcs_.back(), *ps);
    return handed_dcs_.back().get();
}

void CWnd::EndPaint(PAINTSTRUCT* ps) {
    if (ps == nullptr) return;
    CDC* dc = CDC::FromHandle(ps->hdc);
    if (dc == nullptr) return;
    EndPaintOf(*dc);
    ReleaseDC(dc);
}

QRect CWnd::CaptionRect() const {
    if ((style_ & WS_CAPTION) != WS_CAPTION) return {};
    const QMargins m = DefaultFrame();
    // Takes the edges off again, since they lie inside the frame and below the caption. What is
    // left is the plain frame width, 4 for a thick frame.
    const int frame =
        m.left() - ((ex_style_ & WS_EX_CLIENTEDGE) ? 2 : 0) - ((ex_style_ & WS_EX_STATICEDGE) ? 1 : 0);
    const int height = GetSystemMetrics((ex_style_ & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    return QRect(frame, frame, width() - 2 * frame, height);
}

QRect CWnd::CloseBoxRect() const {
    const QRect caption = CaptionRect();
    if (caption.isEmpty() || !(style_ & WS_SYSMENU)) return {};
    // Two pixels are left free around the box: a caption 19 high gives a box of 15, and its right
    // edge ends two pixels short of the caption's.
    const int side = caption.height() - 4;
    return QRect(caption.right() - 1 - side, caption.top() + 2, side, side);
}

// Names the part of the window under a point in window coordinates. The first match counts, so the
// close box has to be asked before the caption it lies in, and the sizing edges come last, for
// what nothing else has claimed.
LRESULT CWnd::DefaultHitTest(QPoint p) const {
    if (!rect().contains(p)) return HTNOWHERE;
    if (client_.contains(p)) return HTCLIENT;
    if (ScrollBarRect(SB_VERT).contains(p)) return HTVSCROLL;
    if (ScrollBarRect(SB_HORZ).contains(p)) return HTHSCROLL;
    if (CloseBoxRect().contains(p)) return HTCLOSE;
    if (CaptionRect().contains(p)) return HTCAPTION;
    if (style_ & WS_THICKFRAME) {
        const int frame = GetSystemMetrics(SM_CXFRAME);
        // Corners reach a caption's height along the edges, so they are easier to hit than a
        // square of the frame's width. With a frame of 4 and a grip of 19, the point 2, 10 is on
        // the left edge and near the top, which makes it HTTOPLEFT.
        const int grip = GetSystemMetrics(SM_CYCAPTION);
        const bool left = p.x() < frame, right = p.x() >= width() - frame;
        const bool top = p.y() < frame, bottom = p.y() >= height() - frame;
        const bool near_left = p.x() < grip, near_right = p.x() >= width() - grip;
        const bool near_top = p.y() < grip, near_bottom = p.y() >= height() - grip;
        if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
        if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
        if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
        if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    return HTBORDER;
}

// Draws from the outside in, and r shrinks by what has been drawn: frame, caption, then the inner
// edges. The widths have to add up to those of DefaultFrame, or the drawing would not meet the
// client area.
void CWnd::DrawDefaultFrame(CDC& dc) {
    CRect r(0, 0, width(), height());
    if (style_ & WS_THICKFRAME) {
        dc.DrawEdge(&r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The raised edge takes two pixels; the rest of the frame is filled with rings of one
        // pixel, two of them for a width of 4.
        const int rest = GetSystemMetrics(SM_CXFRAME) - 2;
        for (int i = 0; i < rest; ++i, r.DeflateRect(1, 1)) {
            dc.Draw3dRect(&r, GetSysColor(COLOR_ACTIVEBORDER), GetSysColor(COLOR_ACTIVEBORDER));
        }
    } else if ((style_ & WS_DLGFRAME) || (ex_style_ & WS_EX_DLGMODALFRAME)) {
        dc.DrawEdge(&r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        const int rest = GetSystemMetrics(SM_CXDLGFRAME) - 2;
        for (int i = 0; i < rest; ++i, r.DeflateRect(1, 1)) {
            dc.Draw3dRect(&r, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE));
        }
    } else if (style_ & WS_BORDER) {
        dc.Draw3dRect(&r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        r.DeflateRect(1, 1);
    }
    const QRect caption = CaptionRect();
    if (!caption.isEmpty()) {
        const CRect cr(caption.left(), caption.top(), caption.right() + 1, caption.bottom() + 1);
        dc.FillSolidRect(&cr, GetSysColor(active_ ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        LOGFONT lf;
        // A negative height asks for a character height without the inner leading: a caption of 19
        // gives -11. The small caption of 15 would give 7, so the floor of 8 applies.
        lf.lfHeight = -std::max(8, caption.height() - 8);
        lf.lfWeight = FW_BOLD;
        CFont font;
        font.CreateFontIndirect(&lf);
        // The old font is put back before `font` goes out of scope, as a font must not be deleted
        // while it is selected.
        CFont* old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(active_ ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        CRect text = cr;
        text.DeflateRect(4, 0);
        if (const QRect box = CloseBoxRect(); !box.isEmpty()) text.right = box.left() - 2;
        dc.DrawText(text_, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        dc.SelectObject(old);
        if (const QRect box = CloseBoxRect(); !box.isEmpty()) {
            CRect b(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
            dc.FillSolidRect(&b, GetSysColor(COLOR_3DFACE));
            dc.DrawEdge(&b, EDGE_RAISED, BF_RECT);
            CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
            CPen* old_pen = dc.SelectObject(&pen);
            // LineTo leaves out its last point, so the ends lie one past the cross. In a box from
            // 0 to 15 the first stroke covers columns 4 to 10, and the second goes back over 10 to
            // 4.
            const int in = 4;
            for (int d = 0; d < 2; ++d) {  // a two-pixel-wide cross
                dc.MoveTo(b.left + in + d, b.top + in);
                dc.LineTo(b.right - in + d, b.bottom - in);
                dc.MoveTo(b.right - in - 1 + d, b.top + in);
                dc.LineTo(b.left + in - 1 + d, b.bottom - in);
            }
            dc.SelectObject(old_pen);
        }
        r.top = caption.bottom() + 1;
    }
    if (ex_style_ & WS_EX_CLIENTEDGE) dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (ex_style_ & WS_EX_STATICEDGE) dc.DrawEdge(&r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
}

// --- Qt events ---------------------------------------------------------------------------------

void CWnd::paintEvent(QPaintEvent* event) {
    // A handler may run an event loop of its own and so bring a paintEvent inside this one. The
    // inner one then just copies the surface as it stands.
    if (m_hWnd != 0 && !in_paint_) {
        auto alive = alive_;
        in_paint_ = true;
        PaintNow();
        if (!*alive) return;
        in_paint_ = false;
    }
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region())
        p.drawImage(r, surface_, r);
}

// Turns a Qt mouse event into a row of messages: the hit test, WM_SETCURSOR, then the client or
// non-client message. A window with the capture skips the first two and gets the client message
// wherever the mouse is. Handlers may end the window between the steps.
void CWnd::SendMouse(QMouseEvent* event, MouseKind kind) {
    if (m_hWnd == 0) return event->ignore();
    event->accept();
    if (ScrollBarMouse(event, static_cast<int>(kind))) return;
    const QPoint local = event->position().toPoint();
    const QPoint screen = event->globalPosition().toPoint();
    t_input_point = screen;  // the hit test and the cursor's question come from this input too
    auto alive = alive_;
    const bool captured = g_capture == this;
    LRESULT hit = HTCLIENT;
    if (!captured) {
        hit = WindowProc(WM_NCHITTEST, 0, PointParam(screen));
        if (!*alive || m_hWnd == 0) return;
        // A child that answers HTTRANSPARENT (a static text over an edit) lets the window
        // beneath take the mouse: Qt hands an ignored event on to the parent.
        if (hit == HTTRANSPARENT && (style_ & WS_CHILD) && parentWidget() != nullptr) return event->ignore();
    }
    Qt::MouseButtons buttons = event->buttons();
    const Qt::MouseButton button = event->button();
    // A class without CS_DBLCLKS hears the second click of a double click as an ordinary press.
    // nc_double keeps the fact for the non-client branch, where the kind is set back.
    const bool dbl = kind == MouseKind::kDoubleClick && (class_.style & CS_DBLCLKS);
    // The non-client area hears double clicks whatever the class style (a caption's double click).
    const bool nc_double = kind == MouseKind::kDoubleClick;
    if (kind == MouseKind::kDoubleClick && !dbl) kind = MouseKind::kPress;
    UINT msg = 0;
    if (!captured) {
        // The window (and, through the default handling, its parents) chooses the cursor.
        const UINT mouse_msg = kind == MouseKind::kMove     ? WM_MOUSEMOVE
                               : button == Qt::RightButton  ? WM_RBUTTONDOWN
                               : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                            : WM_LBUTTONDOWN;
        if (kind != MouseKind::kRelease) {
            QPointer<CWnd> previous = g_cursor_window;
            // SetCursor, called by the handler, looks here for the window to act on. The former
            // value is put back afterwards, since a handler may run a nested event loop.
            g_cursor_window = this;
            WindowProc(WM_SETCURSOR, m_hWnd, MAKELPARAM(static_cast<int>(hit), static_cast<int>(mouse_msg)));
            g_cursor_window = previous;
            if (!*alive || m_hWnd == 0) return;
        }
    }
    if (hit == HTCLIENT || captured) {
        switch (kind) {
            case MouseKind::kMove:
                msg = WM_MOUSEMOVE;
                break;
            case MouseKind::kPress:
                msg = button == Qt::LeftButton    ? WM_LBUTTONDOWN
                      : button == Qt::RightButton ? WM_RBUTTONDOWN
                                                  : WM_MBUTTONDOWN;
                break;
            case MouseKind::kDoubleClick:
                msg = button == Qt::LeftButton    ? WM_LBUTTONDBLCLK
                      : button == Qt::RightButton ? WM_RBUTTONDBLCLK
                                                  : WM_MBUTTONDBLCLK;
                break;
            case MouseKind::kRelease:
                msg = button == Qt::LeftButton    ? WM_LBUTTONUP
                      : button == Qt::RightButton ? WM_RBUTTONUP
                                                  : WM_MBUTTONUP;
                break;
        }
        // start() without a time begins the interval anew, so the hover notice comes once the
        // mouse has rested for the whole of it.
        if (kind == MouseKind::kMove && (tracking_->flags & TME_HOVER)) tracking_->hover.start();
        // Client messages carry client coordinates, which can be negative while the mouse is
        // captured and outside. The non-client ones below carry screen coordinates, and the hit
        // code in place of the key flags.
        DeliverInput(msg, MouseKeys(buttons, event->modifiers()), PointParam(local - ClientOrigin()), screen);
        return;
    }
    // On the frame only moves and the left button are reported; the other buttons end here.
    if (button != Qt::LeftButton && kind != MouseKind::kMove) return;
    if (nc_double) kind = MouseKind::kDoubleClick;
    switch (kind) {
        case MouseKind::kMove:
            msg = WM_NCMOUSEMOVE;
            break;
        case MouseKind::kPress:
            msg = WM_NCLBUTTONDOWN;
            break;
        case MouseKind::kDoubleClick:
            msg = WM_NCLBUTTONDBLCLK;
            break;
        case MouseKind::kRelease:
            msg = WM_NCLBUTTONUP;
            break;
    }
    DeliverInput(msg, static_cast<WPARAM>(hit), PointParam(screen), screen);
}

void CWnd::mousePressEvent(QMouseEvent* event) {
    SendMouse(event, MouseKind::kPress);
}
void CWnd::mouseReleaseEvent(QMouseEvent* event) {
    SendMouse(event, MouseKind::kRelease);
}
void CWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    SendMouse(event, MouseKind::kDoubleClick);
}
void CWnd::mouseMoveEvent(QMouseEvent* event) {
    SendMouse(event, MouseKind::kMove);
}

void CWnd::wheelEvent(QWheelEvent* event) {
    if (m_hWnd == 0) return QWidget::wheelEvent(event);
    event->accept();
    // A wheel turned sideways has no vertical part, so the horizontal one is taken. Qt and Windows
    // both count 120 for one notch of a common wheel, so the value passes unchanged.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta == 0) return;
    const QPoint screen = event->globalPosition().toPoint();
    const WPARAM keys = MouseKeys(event->buttons(), event->modifiers());
    DeliverInput(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(keys), delta), PointParam(screen), screen);
}

void CWnd::keyPressEvent(QKeyEvent* event) {
    if (m_hWnd == 0) return QWidget::keyPressEvent(event);
    event->accept();
    auto alive = alive_;
    const UINT vk = VirtualKeyOf(event->key(), event->modifiers());
    // Alt itself is counted by its key code, so its own press is a system key whether or not the
    // modifier is set yet.
    const bool alt = (event->modifiers() & Qt::AltModifier) || vk == VK_MENU;
    const bool sys = alt || vk == static_cast<UINT>(VK_F1 + 9);  // Alt combinations and F10
    // Built as Windows lays out lParam of key messages: a repeat count of 1 in the low word, the
    // scan code in bits 16 to 23, then bit 24 for extended keys, 29 for Alt and 30 for a key that
    // was down before. Scan code 0x1E without flags gives 0x001E0001.
    DWORD flags = 1 | ((event->nativeScanCode() & 0xFF) << 16);
    if (IsExtendedKey(event->key(), event->modifiers())) flags |= 1u << 24;
    if (alt) flags |= 1u << 29;
    if (event->isAutoRepeat()) flags |= 1u << 30;
    const QPoint screen = QCursor::pos();
    if (vk != 0) {
        // Noted before the message, so a handler that asks for the state of the key finds it down.
        NoteKeyState(vk, true);
        DeliverInput(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, static_cast<LPARAM>(flags), screen);
        if (!*alive || m_hWnd == 0) return;
    }
    // The characters, as CP949 bytes (a two-byte character comes as two messages).
    std::string bytes;
    // These keys have fixed characters, whatever text the toolkit gives with them, and Delete has
    // none. Other keys send their text, which may be empty.
    switch (vk) {
        case VK_RETURN:
            bytes = "\r";
            break;
        case VK_BACK:
            bytes = "\b";
            break;
        case VK_TAB:
            bytes = "\t";
            break;
        case VK_ESCAPE:
            bytes = "\x1b";
            break;
        case VK_DELETE:
            break;
        default:
            if (!event->text().isEmpty() && event->text() != QStringLiteral("\x7f"))
                bytes = gdi::FromQString(event->text());
            break;
    }
    // A character coded 0xB0 0xA1 comes as one message with 0xB0 and one with 0xA1. The unsigned
    // type keeps such bytes from turning negative. The handler of the first may end the window,
    // hence the check inside the loop.
    for (unsigned char c : bytes) {
        DeliverInput(sys && vk != VK_MENU ? WM_SYSCHAR : WM_CHAR, c, static_cast<LPARAM>(flags), screen);
        if (!*alive || m_hWnd == 0) return;
    }
}

void CWnd::keyReleaseEvent(QKeyEvent* event) {
    if (m_hWnd == 0) return QWidget::keyReleaseEvent(event);
    event->accept();
    if (event->isAutoRepeat()) return;  // Windows repeats key-downs only
    const UINT vk = VirtualKeyOf(event->key(), event->modifiers());
    if (vk == 0) return;
    NoteKeyState(vk, false);
    const bool alt = (event->modifiers() & Qt::AltModifier) || vk == VK_MENU;
    // Bits 30 and 31 are set for a release: the key was down before, and it is now going up.
    DWORD flags = 1 | ((event->nativeScanCode() & 0xFF) << 16) | (1u << 30) | (1u << 31);
    if (IsExtendedKey(event->key(), event->modifiers())) flags |= 1u << 24;
    if (alt) flags |= 1u << 29;
    DeliverInput(alt || vk == static_cast<UINT>(VK_F1 + 9) ? WM_SYSKEYUP : WM_KEYUP, vk,
                 static_cast<LPARAM>(flags), QCursor::pos());
}

namespace {

// The CP949 code of the first character of `bytes` (lead byte high), 0 when empty.
WPARAM FirstCharCode(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // A lead byte at the end of the string has no partner and is returned alone.
    if (IsCp949LeadByte(lead) && bytes.size() > 1)
        return (WPARAM{lead} << 8) | static_cast<unsigned char>(bytes[1]);
    return lead;
}

}  // namespace

// Compositions become WM_IME_ messages (pal/imm.h): the composition so far with GCS_COMPSTR,
// each committed character with GCS_RESULTSTR, whose default handling types it as WM_CHAR.
void CWnd::inputMethodEvent(QInputMethodEvent* event) {
    if (m_hWnd == 0) return QWidget::inputMethodEvent(event);
    event->accept();
    auto alive = alive_;
    const std::string commit = gdi::FromQString(event->commitString());
    const std::string preedit = gdi::FromQString(event->preeditString());
    // Kept on the window from one event to the next, since a composition spans several of them.
    const bool composing = property("pal.ime.composing").toBool();
    // An empty event outside a composition has nothing to tell; without this line it would start a
    // composition and end it at once.
    if (!composing && commit.empty() && preedit.empty()) return;
    const QPoint screen = QCursor::pos();
    if (!composing) {
        setProperty("pal.ime.composing", true);
        DeliverInput(WM_IME_STARTCOMPOSITION, 0, 0, screen);
        if (!*alive || m_hWnd == 0) return;
    }
    // The composition text is emptied before the committed characters are sent, so a handler that
    // asks for it does not find the text just committed.
    imm_detail::SetCompositionText(this, GCS_COMPSTR, std::string());
    for (std::size_t i = 0; i < commit.size();) {
        // Cuts off one character at a time: a lead byte takes the next byte with it, and one at
        // the very end stands alone.
        const std::size_t n =
            IsCp949LeadByte(static_cast<unsigned char>(commit[i])) && i + 1 < commit.size() ? 2 : 1;
        const std::string one = commit.substr(i, n);
        i += n;
        imm_detail::SetCompositionText(this, GCS_RESULTSTR, one);
        DeliverInput(WM_IME_COMPOSITION, FirstCharCode(one), GCS_RESULTSTR, screen);
        if (!*alive || m_hWnd == 0) return;
    }
    imm_detail::SetCompositionText(this, GCS_COMPSTR, preedit);
    // An emptied composition is announced as well if one was running, so the window can take its
    // text off the screen. A commit with no composition before it skips this: it sends the start,
    // a message for each character, and the end.
    if (!preedit.empty() || composing) {
        DeliverInput(WM_IME_COMPOSITION, FirstCharCode(preedit), GCS_COMPSTR, screen);
        if (!*alive || m_hWnd == 0) return;
    }
    if (preedit.empty()) {
        setProperty("pal.ime.composing", false);
        DeliverInput(WM_IME_ENDCOMPOSITION, 0, 0, screen);
    }
}

void CWnd::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_hWnd == 0) return;
    CWnd* old = g_focus_leaving;
    // The noted window is used up here, so a focus that arrives later from outside the program
    // does not name a stale one.
    g_focus_leaving = nullptr;
    WindowProc(WM_SETFOCUS, old != nullptr ? old->m_hWnd : 0, 0);
}

void CWnd::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (m_hWnd == 0) return;
    // Left for focusInEvent, which names this window to the one that takes the focus.
    g_focus_leaving = this;
    // Qt has set the new focus widget by the time this event arrives, so the receiver can be
    // named. 0 goes out when no window of the program takes the focus.
    CWnd* next = FromWidget(QApplication::focusWidget());
    WindowProc(WM_KILLFOCUS, next != nullptr && next != this ? next->m_hWnd : 0, 0);
}

void CWnd::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The mouse has left the parents for this window.
    for (CWnd* up = (style_ & WS_CHILD) ? GetParent() : nullptr; up != nullptr;
         up = (up->style_ & WS_CHILD) ? up->GetParent() : nullptr) {
        up->FireMouseLeave();
    }
}

void CWnd::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    FireMouseLeave();
}

void CWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateGeometry(false);
}

void CWnd::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    UpdateGeometry(false);
}

void CWnd::closeEvent(QCloseEvent* event) {
    event->ignore();  // the window decides (WM_CLOSE), as on Windows
    // Goes the same way as a click on the close box: WM_SYSCOMMAND, then WM_CLOSE, then
    // DestroyWindow, unless a handler stops it on the way.
    if (m_hWnd != 0) SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CWnd::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // spontaneous() leaves out changes the program made itself, such as those of ShowWindow, which
    // would otherwise come back as commands.
    if (event->type() == QEvent::WindowStateChange && event->spontaneous() && m_hWnd != 0 && isWindow()) {
        // The window system changed the state (a taskbar entry, the window manager's buttons or
        // keys, an activation of an iconified window): the window hears it as the system
        // command, as on Windows, and may undo it.
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const Qt::WindowStates now = windowState();
        UINT command = 0;
        // Minimising is looked at first, as the maximised flag can stay set beneath it. Coming
        // back from the minimised state gives SC_RESTORE even when the window returns to being
        // maximised.
        if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized))
            command = SC_MINIMIZE;
        else if (!(now & Qt::WindowMinimized) && (old & Qt::WindowMinimized))
            command = SC_RESTORE;
        else if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized))
            command = SC_MAXIMIZE;
        else if (!(now & Qt::WindowMaximized) && (old & Qt::WindowMaximized))
            command = SC_RESTORE;
        if (command != 0) {
            // Keeps DefWindowProc from calling ShowWindow for a state that is already there. The
            // old value is put back, and not simply false, since these events can nest.
            const bool was = std::exchange(state_from_system_, true);
            auto alive = alive_;
            SendMessage(WM_SYSCOMMAND, command, 0);
            if (!*alive) return;
            state_from_system_ = was;
        }
        return;
    }
    if (event->type() != QEvent::ActivationChange || m_hWnd == 0 || !isWindow()) return;
    const bool active = isActiveWindow();
    // The messages go out on a change only, even if Qt tells of the same state twice.
    if (active == active_) return;
    active_ = active;
    auto alive = alive_;
    // WM_NCACTIVATE comes before WM_ACTIVATE, as on Windows, and by default marks the frame for
    // redrawing. Its handler may end the window, so WM_ACTIVATE waits for the check.
    WindowProc(WM_NCACTIVATE, active, 0);
    if (!*alive || m_hWnd == 0) return;
    WindowProc(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

bool CWnd::focusNextPrevChild(bool /*next*/) {
    return false;
}  // Tab reaches the window as a key

// --- window DCs ----------------------------------------------------------------------------------

CClientDC::CClientDC(CWnd* wnd) : CClientDC(wnd, false) {}

namespace {
// The screen's picture for DCs of the screen: what is drawn there is seen by nobody.
QImage* ScreenImage() {
    // Made once, with the size the screen has at the first use; a later change of the screen does
    // not alter it.
    static QImage image(std::max(1, GetSystemMetrics(SM_CXSCREEN)),
                        std::max(1, GetSystemMetrics(SM_CYSCREEN)), QImage::Format_RGB32);
    return &image;
}
}  // namespace

// Opens drawing on the window's surface, from the client corner for a client DC and from the
// window's own corner for a whole-window one. A null window stands for the screen, and a window
// without a handle leaves the context without a device.
CClientDC::CClientDC(CWnd* wnd, bool whole_window) : wnd_(wnd) {
    if (wnd == nullptr) {
        QImage* screen = ScreenImage();
        AttachSurface(screen, QPoint(0, 0), QRegion(screen->rect()), nullptr);
        return;
    }
    if (wnd->m_hWnd == 0) return;
    // The surface may lag behind a resize not yet reported, and it has to have its size before a
    // device is put on it.
    wnd->ResizeSurface();
    if (whole_window)
        AttachSurface(&wnd->surface_, QPoint(0, 0), QRegion(wnd->rect()), wnd);
    else
        AttachSurface(&wnd->surface_, wnd->ClientOrigin(), QRegion(wnd->client_), wnd);
}

CClientDC::~CClientDC() {
    // Asked before the device is released, since it tells whether there was a surface to draw on
    // and so whether an update is worth asking for.
    const bool had_device = GetDeviceImage() != nullptr;
    ReleaseDevice();
    if (had_device && wnd_ != nullptr && !wnd_->in_paint_) wnd_->update();
}

// Fills the client area with one colour and returns what a WM_ERASEBKGND handler should: TRUE when
// erased, FALSE when wParam is no device context.
LRESULT EraseFromMessage(CWnd* wnd, WPARAM wParam, COLORREF colour) {
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    if (dc == nullptr) return FALSE;
    RECT rc;
    wnd->GetClientRect(&rc);
    dc->FillSolidRect(&rc, colour);
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* wnd) : wnd_(wnd) {
    if (wnd != nullptr && wnd->m_hWnd != 0) {
        wnd->ResizeSurface();
        // Does the work of BeginPaint with this object as the context, so a pending erase message
        // is sent from inside the constructor.
        wnd->BeginPaintInto(*this, m_ps);
    }
}

CPaintDC::~CPaintDC() {
    // A context without a device, as for a null window or one without a handle, has no painting to
    // end.
    if (wnd_ != nullptr && GetDeviceImage() != nullptr) wnd_->EndPaintOf(*this);
}

// --- handle functions ----------------------------------------------------------------------------

HWND GetParent(HWND hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    // Windows that are not CWnds of this process: the parent the window directory holds.
    if (w == nullptr) return GetParentHandle(hwnd);
    CWnd* parent = w->GetParent();
    return parent != nullptr ? parent->m_hWnd : 0;
}

// Like the functions after it, looks up the CWnd and lets it do the work. A handle without one
// gives FALSE and leaves `rc` unwritten.
BOOL GetWindowRect(HWND hwnd, RECT* rc) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr || rc == nullptr) return FALSE;
    w->GetWindowRect(rc);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr || rc == nullptr) return FALSE;
    w->GetClientRect(rc);
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    return w != nullptr ? w->IsWindowVisible() : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    return w != nullptr ? w->IsWindowEnabled() : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    CWnd* w = CWnd::FromHandle(hwnd);
    return w != nullptr ? w->EnableWindow(enable) : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    return w != nullptr ? w->ShowWindow(cmd) : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr) return FALSE;
    w->MoveWindow(x, y, width, height, repaint);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr) return FALSE;
    const CWnd* after = insert_after == HWND_TOP         ? wndTop
                        : insert_after == HWND_BOTTOM    ? wndBottom
                        : insert_after == HWND_TOPMOST   ? wndTopMost
                        : insert_after == HWND_NOTOPMOST ? wndNoTopMost
                                                         : CWnd::FromHandle(insert_after);
    // A handle to insert after that belongs to no CWnd gives null, which must not be taken for a
    // place in the order. The stacking is then left as it is, and the rest still applies.
    if (after == nullptr && insert_after != HWND_TOP) flags |= SWP_NOZORDER;
    return w->SetWindowPos(after, x, y, cx, cy, flags);
}

BOOL DestroyWindow(HWND hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    return w != nullptr ? w->DestroyWindow() : FALSE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr) return FALSE;
    w->InvalidateRect(rc, erase);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr) return FALSE;
    w->UpdateWindow();
    return TRUE;
}

HWND SetFocus(HWND hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    // With no window for the handle the focus stays where it is, and its holder is reported.
    CWnd* previous = w != nullptr ? w->SetFocus() : CWnd::GetFocus();
    return previous != nullptr ? previous->m_hWnd : 0;
}

HWND GetFocus() {
    CWnd* w = CWnd::GetFocus();
    return w != nullptr ? w->m_hWnd : 0;
}

HWND GetDlgItem(HWND hwnd, int id) {
    CWnd* w = CWnd::FromHandle(hwnd);
    CWnd* item = w != nullptr ? w->GetDlgItem(id) : nullptr;
    return item != nullptr ? item->m_hWnd : 0;
}

int GetDlgCtrlID(HWND hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    return w != nullptr ? w->GetDlgCtrlID() : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr) {
        // 0 can be a proper value too, so the error code is what tells a bad handle apart.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->GetWindowLongPtr(index);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->SetWindowLongPtr(index, value);
}

LONG GetWindowLong(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr || p == nullptr) return FALSE;
    w->ScreenToClient(p);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (w == nullptr || p == nullptr) return FALSE;
    w->ClientToScreen(p);
    return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
    CWnd* w = CWnd::FromHandle(hwnd);
    return w != nullptr ? w->SetWindowRgn(rgn, redraw) : 0;
}

HWND WindowFromPoint(POINT screen_point) {
    CWnd* w = CWnd::WindowFromPoint(screen_point);
    return w != nullptr ? w->m_hWnd : 0;
}

HWND SetCapture(HWND hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    // A handle without a window changes nothing here; ReleaseCapture is the call that ends a
    // capture.
    CWnd* previous = w != nullptr ? w->SetCapture() : CWnd::GetCapture();
    return previous != nullptr ? previous->m_hWnd : 0;
}

HWND GetCapture() {
    CWnd* w = CWnd::GetCapture();
    return w != nullptr ? w->m_hWnd : 0;
}

BOOL ReleaseCapture() {
    return CWnd::ReleaseCapture();
}

}  // namespace pal
