// Thread hooks on Qt's application event filter.

#include "pal/hooks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWheelEvent>

#include <cstdint>
#include <utility>
#include <vector>

#include "pal/keys.h"
#include "pal/message.h"
#include "pal/wnd.h"

namespace pal {

namespace detail {
// The window over which SetCursor shows its cursor while a mouse hook runs (read by SetCursor).
QPointer<QWidget>& HookCursorTarget() {
    static QPointer<QWidget> target;
    return target;
}
}  // namespace detail

namespace {

struct Hook {
    int kind;
    HOOKPROC proc;
    HHOOK handle;
};

class HookFilter final : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override;
};

struct HookTable {
    std::vector<Hook> chain;  // the newest first
    std::uintptr_t next_handle = 1;
    QPointer<HookFilter> filter;
    // The receiver of the event the chain is passing, while it passes one. A hook that
    // destroys it (a screen closed from a key) ends the chain: no later hook and no window
    // reads the freed receiver.
    bool passing = false;
    QPointer<QObject> receiver;
};

HookTable& Hooks() {
    static HookTable state;
    return state;
}

bool HasKind(int kind) {
    for (const Hook& h : Hooks().chain)
        if (h.kind == kind) return true;
    return false;
}

// Runs the chain of a kind from its newest hook.
LRESULT RunChain(int kind, WPARAM wParam, LPARAM lParam) {
    for (const Hook& h : Hooks().chain)
        if (h.kind == kind) return h.proc(HC_ACTION, wParam, lParam);
    return 0;
}

bool KeyEvent(QWidget* widget, QKeyEvent* key, bool release) {
    // The event goes to the focus window first and then up to its parents; the hook sees it
    // once, for the focus window (or the active window when nothing has the focus).
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr ? widget != focus : !widget->isWindow()) return false;
    const UINT vk = VirtualKeyOf(key->key(), key->modifiers());
    if (vk == 0) return false;
    DWORD flags = 1 | ((key->nativeScanCode() & 0xFF) << 16);
    if (release) flags |= (1u << 30) | (1u << 31);
    if (!release && key->isAutoRepeat()) flags |= 1u << 30;
    return RunChain(WH_KEYBOARD, vk, static_cast<LPARAM>(flags)) != 0;
}

bool MouseEvent(QWidget* widget, QEvent* event) {
    UINT msg = 0;
    QPoint global;
    if (event->type() == QEvent::Wheel) {
        msg = WM_MOUSEWHEEL;
        global = static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
    } else {
        auto* mouse = static_cast<QMouseEvent*>(event);
        global = mouse->globalPosition().toPoint();
        const Qt::MouseButton b = mouse->button();
        const UINT base = b == Qt::RightButton    ? WM_RBUTTONDOWN
                          : b == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                  : WM_LBUTTONDOWN;
        switch (event->type()) {
            case QEvent::MouseMove:
                msg = WM_MOUSEMOVE;
                break;
            case QEvent::MouseButtonPress:
                msg = base;
                break;
            case QEvent::MouseButtonRelease:
                msg = base + 1;
                break;
            default:
                msg = base + 2;
                break;  // double click
        }
    }
    CWnd* wnd = CWnd::FromWidget(widget);
    MOUSEHOOKSTRUCT hook;
    hook.pt = POINT{global.x(), global.y()};
    hook.hwnd = wnd != nullptr ? wnd->m_hWnd : 0;
    hook.wHitTestCode = HTCLIENT;
    QPointer<QWidget>& target = detail::HookCursorTarget();
    const QPointer<QWidget> previous = target;
    target = wnd != nullptr ? static_cast<QWidget*>(wnd) : widget;
    const LRESULT answer = RunChain(WH_MOUSE, msg, reinterpret_cast<LPARAM>(&hook));
    target = previous;
    return answer != 0;
}

// An application filter sees the events of every object of the program, those of the toolkit's
// own private classes among them (its widget windows, the scene windows of the web pages), whose
// type information is not visible outside the toolkit: the undefined-behaviour sanitizer's check
// of the receiver's dynamic type cannot be made for them and is left out here.
__attribute__((no_sanitize("vptr"))) bool HookFilter::eventFilter(QObject* receiver, QEvent* event) {
    if (!receiver->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    int kind = 0;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            kind = WH_KEYBOARD;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            kind = WH_MOUSE;
            break;
        default:
            return false;
    }
    if (!HasKind(kind)) return false;
    // A hook may run a loop of its own (a menu) in which further events pass the chain: each
    // keeps its own receiver.
    HookTable& s = Hooks();
    const bool outer_passing = std::exchange(s.passing, true);
    const QPointer<QObject> outer_receiver = std::exchange(s.receiver, QPointer<QObject>(receiver));
    const bool swallowed = kind == WH_KEYBOARD ? KeyEvent(widget, static_cast<QKeyEvent*>(event),
                                                          event->type() == QEvent::KeyRelease)
                                               : MouseEvent(widget, event);
    const bool gone = s.receiver.isNull();
    s.passing = outer_passing;
    s.receiver = outer_receiver;
    // An event whose receiver a hook destroyed goes no further: neither to the application's
    // other filters nor to the freed window.
    return swallowed || gone;
}

}  // namespace

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE /*module*/, DWORD thread) {
    if ((kind != WH_KEYBOARD && kind != WH_MOUSE) || proc == nullptr) return nullptr;
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || QThread::currentThread() != app->thread()) return nullptr;
    if (thread != 0 && thread != GetCurrentThreadId()) return nullptr;
    HookTable& s = Hooks();
    if (s.filter == nullptr) {
        s.filter = new HookFilter;  // lives as long as the application
        s.filter->setParent(app);
        app->installEventFilter(s.filter);
    }
    const HHOOK handle = reinterpret_cast<HHOOK>(s.next_handle++);
    s.chain.insert(s.chain.begin(), Hook{kind, proc, handle});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto& chain = Hooks().chain;
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if (it->handle == hook) {
            chain.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    if (Hooks().passing && Hooks().receiver.isNull()) return 0;  // the receiver is gone
    const auto& chain = Hooks().chain;
    int kind = -1;
    for (const Hook& h : chain) {
        if (kind < 0) {
            if (h.handle == hook) kind = h.kind;
        } else if (h.kind == kind) {
            return h.proc(code, wParam, lParam);
        }
    }
    return 0;
}

}  // namespace pal
