// CToolTipCtrl: the tooltip control.

#include "pal/controls/tooltip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <cstring>

#include "pal/dc.h"
#include "pal/gdi.h"

namespace pal {
namespace {
// Space between the text and the one-pixel frame. TipSize adds it and Paint takes it off again, so
// both have to use the same values.
constexpr int kPadX = 4;
constexpr int kPadY = 2;
}  // namespace

// Wires the two timers that drive a hovering tip: initial_ runs from entering a tool until its tip
// shows, autopop_ from showing until it goes. Both fire once per start.
CToolTipCtrl::CToolTipCtrl() : back_(GetSysColor(COLOR_INFOBK)), text_color_(GetSysColor(COLOR_INFOTEXT)) {
    initial_.setSingleShot(true);
    autopop_.setSingleShot(true);
    QObject::connect(&initial_, &QTimer::timeout, this, [this] {
        // Checked again at the timeout, since the state may have changed while the timer ran. A
        // tracked tip is positioned by its messages and must not be replaced by a hovering one.
        if (!current_ || !active_ || suppressed_ || tracked_) return;
        // The tool is held as a key and looked up afresh, because a pointer into tools_ would not
        // survive an insertion or removal.
        if (const Tool* tool = Find(current_->first, current_->second)) {
            // last_point_ follows moves within the tool too, so the tip opens where the mouse is
            // now and not where it entered.
            ShowTip(*tool, last_point_, true);
            // ShowTip leaves shown_ empty for a tool without text; then there is nothing to time
            // out.
            if (shown_) autopop_.start(autopop_ms_);
        }
    });
    QObject::connect(&autopop_, &QTimer::timeout, this, [this] {
        if (!tracked_) Hide();
    });
}

CToolTipCtrl::~CToolTipCtrl() {
    for (const Tool& tool : tools_)
        Watch(tool, false);
    DestroyWindow();
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    // Created with no size and with WS_VISIBLE masked out: ShowTip gives it place and size when
    // there is a text to show. WS_EX_NOACTIVATE keeps the focus where it is.
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "tooltips_class32", nullptr,
                    WS_POPUP | (style & ~WS_VISIBLE), 0, 0, 0, 0, parent != nullptr ? parent->m_hWnd : 0, 0);
}

// Without rectangle and id the tool is the whole window, keyed by its parent and its own handle.
// Otherwise it is an area inside wnd, keyed by wnd and id. Either way the tooltip watches the
// window itself, so the caller need not relay events.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char* text, const RECT* rect, UINT_PTR id) {
    if (wnd == nullptr) return FALSE;
    TOOLINFO ti;
    if (rect == nullptr && id == 0) {
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        CWnd* parent = wnd->GetParent();
        ti.hwnd = parent != nullptr ? parent->m_hWnd : wnd->m_hWnd;
        ti.uId = wnd->m_hWnd;
    } else {
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = wnd->m_hWnd;
        ti.uId = id;
        if (rect != nullptr) ti.rect = *rect;
    }
    // The cast only satisfies the structure's type. TTM_ADDTOOL copies the characters into the
    // tool, so the caller's text may go away after the call.
    ti.lpszText = const_cast<char*>(text != nullptr ? text : "");
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

namespace {
// Rebuilds the key under which AddTool stored a tool: id 0 means the window itself. The parent
// rule has to stay the same in both places, or lookups miss the tool.
TOOLINFO KeyOf(CWnd* wnd, UINT_PTR id) {
    TOOLINFO ti;
    if (wnd == nullptr) return ti;
    if (id == 0) {
        CWnd* parent = wnd->GetParent();
        ti.hwnd = parent != nullptr ? parent->m_hWnd : wnd->m_hWnd;
        ti.uId = wnd->m_hWnd;
    } else {
        ti.hwnd = wnd->m_hWnd;
        ti.uId = id;
    }
    return ti;
}
}  // namespace

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
    TOOLINFO ti = KeyOf(wnd, id);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* wnd, UINT_PTR id) {
    TOOLINFO ti = KeyOf(wnd, id);
    // A null text becomes an empty one, and if this tool's tip is up that hides it.
    ti.lpszText = const_cast<char*>(text != nullptr ? text : "");
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(std::string& text, CWnd* wnd, UINT_PTR id) const {
    const TOOLINFO ti = KeyOf(wnd, id);
    // Reads the stored string directly, so the text is not cut to a buffer size as with
    // TTM_GETTEXT. An unknown tool gives an empty string.
    const Tool* tool = Find(ti.hwnd, ti.uId);
    text = tool != nullptr ? tool->text : std::string();
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR id) const {
    const TOOLINFO key = KeyOf(wnd, id);
    // Only the key is written here; TTM_GETTOOLINFO fills in flags, rectangle and parameter.
    // lpszText is left as the caller had it.
    info.hwnd = key.hwnd;
    info.uId = key.uId;
    return static_cast<BOOL>(SendMessage(TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, const RECT* rect) {
    TOOLINFO ti = KeyOf(wnd, id);
    if (rect != nullptr) ti.rect = *rect;
    SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
}

// The result points into tools_ and holds only until a tool is added or removed. That is why
// current_, shown_ and tracked_ store keys.
CToolTipCtrl::Tool* CToolTipCtrl::Find(HWND hwnd, UINT_PTR id) {
    for (Tool& tool : tools_) {
        if (tool.hwnd == hwnd && tool.id == id) return &tool;
    }
    return nullptr;
}

const CToolTipCtrl::Tool* CToolTipCtrl::Find(HWND hwnd, UINT_PTR id) const {
    return const_cast<CToolTipCtrl*>(this)->Find(hwnd, id);
}

// Returns the first match in the order of adding, so of two overlapping rectangles the earlier one
// wins.
CToolTipCtrl::Tool* CToolTipCtrl::ToolAt(HWND hwnd, POINT screen) {
    for (Tool& tool : tools_) {
        if (tool.flags & TTF_IDISHWND) {
            // For a window tool the window alone decides; the position is not looked at.
            if (static_cast<HWND>(tool.id) == hwnd) return &tool;
            continue;
        }
        if (tool.hwnd != hwnd) continue;
        CWnd* wnd = FromHandle(hwnd);
        if (wnd == nullptr) continue;
        POINT p = screen;
        wnd->ScreenToClient(&p);
        const RECT& r = tool.rect;
        // The rectangle is in client coordinates, and right and bottom are exclusive: {10, 100,
        // 60, 140} covers x 10 to 59 and y 100 to 139.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return &tool;
    }
    return nullptr;
}

// Starts or stops listening to the tool's window through a Qt event filter. Tools without
// TTF_SUBCLASS are skipped; their owner has to send TTM_RELAYEVENT.
void CToolTipCtrl::Watch(const Tool& tool, bool watch) {
    if (!(tool.flags & TTF_SUBCLASS)) return;
    CWnd* wnd = FromHandle((tool.flags & TTF_IDISHWND) ? static_cast<HWND>(tool.id) : tool.hwnd);
    if (wnd == nullptr) return;
    if (watch) {
        // Several tools may share a window. Qt keeps one entry per filter object, so installing
        // again does not deliver events twice.
        wnd->installEventFilter(this);
        return;
    }
    // Other tools of the same window keep the watch.
    for (const Tool& other : tools_) {
        // Compares addresses, so for unwatching the argument must be the element in tools_ itself.
        // A copy would find its own original here and keep the filter.
        if (&other == &tool || !(other.flags & TTF_SUBCLASS)) continue;
        const HWND h = (other.flags & TTF_IDISHWND) ? static_cast<HWND>(other.id) : other.hwnd;
        if (h == wnd->m_hWnd) return;
    }
    wnd->removeEventFilter(this);
}

// Turns Qt mouse events of a watched window into the messages Relay understands. It returns false
// on every path, so the window still gets its events.
bool CToolTipCtrl::eventFilter(QObject* watched, QEvent* event) {
    auto* wnd = dynamic_cast<CWnd*>(watched);
    if (wnd == nullptr || wnd->m_hWnd == 0 || m_hWnd == 0) return false;
    MSG msg;
    msg.hwnd = wnd->m_hWnd;
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Screen coordinates, because ToolAt converts from the screen to each tool's window.
            const QPoint at = mouse->globalPosition().toPoint();
            msg.pt = POINT{at.x(), at.y()};
            // A double click is passed on as an ordinary press, which Relay treats alike. Buttons
            // other than right and middle count as left.
            msg.message = event->type() == QEvent::MouseMove    ? WM_MOUSEMOVE
                          : mouse->button() == Qt::RightButton  ? WM_RBUTTONDOWN
                          : mouse->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                                : WM_LBUTTONDOWN;
            break;
        }
        case QEvent::Leave:
            msg.message = WM_MOUSELEAVE;
            break;
        default:
            return false;
    }
    Relay(msg);
    return false;
}

// Decides from one mouse message whether a tip is due, stays or goes. Watched windows and
// TTM_RELAYEVENT both end here, and msg.pt has to be in screen coordinates.
void CToolTipCtrl::Relay(const MSG& msg) {
    switch (msg.message) {
        case WM_MOUSEMOVE: {
            last_point_ = QPoint(msg.pt.x, msg.pt.y);
            const Tool* tool = ToolAt(msg.hwnd, msg.pt);
            std::optional<std::pair<HWND, UINT_PTR>> key;
            if (tool != nullptr) key = std::make_pair(tool->hwnd, tool->id);
            // Moves within the same tool, or still outside any, change nothing more. They neither
            // restart the delay nor bring back a tip that a press or the auto-pop took away.
            if (key == current_) return;
            current_ = key;
            // Entering another tool, or leaving the last one, ends the effect of an earlier press.
            suppressed_ = false;
            initial_.stop();
            if (!tracked_) Hide();
            if (key && active_) initial_.start(shown_ ? reshow_ms_ : initial_ms_);
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            // Stays set until current_ changes, so the tip does not return while the mouse remains
            // on the pressed tool.
            suppressed_ = true;
            initial_.stop();
            if (!tracked_) Hide();
            return;
        case WM_MOUSELEAVE:
            // The second comparison serves window tools, whose id is their own handle. A leave
            // from an unrelated window is ignored.
            if (current_ &&
                (current_->first == msg.hwnd || static_cast<HWND>(current_->second) == msg.hwnd)) {
                // Forgetting the tool makes the next move over it count as a new entry, with a new
                // delay.
                current_.reset();
                initial_.stop();
                if (!tracked_) Hide();
            }
            return;
        default:
            return;
    }
}

// The font given with WM_SETFONT, else the system's.
void CToolTipCtrl::SelectTipFont(CDC& dc) {
    if (CFont* font = GetFont(); font != nullptr && font->m_hObject != nullptr)
        dc.SelectObject(font);
    else
        dc.SelectObject(GetStockObject(DEFAULT_GUI_FONT));
}

// Measures with the font and flags that Paint uses; if the two differ, the text no longer fits its
// window.
QSize CToolTipCtrl::TipSize(const std::string& text) {
    CClientDC dc(nullptr);
    SelectTipFont(dc);
    // A negative max_width_ means no limit: one line, with 4000 merely as room to measure in. From
    // 0 on the text wraps at that width and keeps its own line breaks.
    RECT r{0, 0, max_width_ >= 0 ? max_width_ : 4000, 0};
    UINT format = DT_CALCRECT | (max_width_ >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
    if (GetStyle() & TTS_NOPREFIX) format |= DT_NOPREFIX;
    dc.DrawText(text, &r, format);
    // Adds the padding and one pixel of frame on each side: a text of 50 by 16 gives a window of
    // 60 by 22.
    return QSize(r.right + 2 * kPadX + 2, r.bottom + 2 * kPadY + 2);
}

// Places, sizes and shows the tip. below_cursor is for hovering; with false, at is the wanted top
// left corner itself.
void CToolTipCtrl::ShowTip(const Tool& tool, QPoint at, bool below_cursor) {
    if (m_hWnd == 0 || tool.text.empty()) {
        Hide();
        return;
    }
    const QSize size = TipSize(tool.text);
    // 20 pixels lower, so that the cursor does not cover the text.
    QRect area(below_cursor ? at + QPoint(0, 20) : at, size);
    if (QScreen* screen = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at)
                                                        : QGuiApplication::primaryScreen()) {
        const QRect bounds = screen->availableGeometry();
        if (area.right() > bounds.right()) area.moveRight(bounds.right());
        // With no room below, a hovering tip moves above the cursor. With the cursor at y 590, a
        // screen bottom of 599 and a height of 22, it would end at 631, so it is put at 568 to
        // 589.
        if (area.bottom() > bounds.bottom()) area.moveBottom(below_cursor ? at.y() - 1 : bounds.bottom());
        // Left and top are corrected last, so a tip larger than the screen keeps its beginning in
        // view.
        if (area.left() < bounds.left()) area.moveLeft(bounds.left());
        if (area.top() < bounds.top()) area.moveTop(bounds.top());
    }
    // Set before the window appears, because Paint finds the text through shown_.
    shown_ = std::make_pair(tool.hwnd, tool.id);
    SetWindowPos(wndTopMost, area.left(), area.top(), area.width(), area.height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A new text may leave size and place unchanged, so the repaint is asked for explicitly.
    Invalidate(FALSE);
}

// Clears only what belongs to the visible tip. current_ stays, so a resting mouse does not bring
// the tip back; callers stop initial_ or reset tracked_ where they need to.
void CToolTipCtrl::Hide() {
    autopop_.stop();
    shown_.reset();
    if (m_hWnd != 0 && IsWindowVisible()) ShowWindow(SW_HIDE);
}

void CToolTipCtrl::Paint(CDC& dc) {
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, back_);
    dc.Draw3dRect(&rc, text_color_, text_color_);
    const Tool* tool = shown_ ? Find(shown_->first, shown_->second) : nullptr;
    if (tool == nullptr) return;
    SelectTipFont(dc);
    dc.SetTextColor(text_color_);
    dc.SetBkMode(TRANSPARENT);
    // The inverse of TipSize: in a window 60 wide the text runs from 5 to 55, the 50 that were
    // measured.
    RECT text{rc.left + 1 + kPadX, rc.top + 1 + kPadY, rc.right - 1 - kPadX, rc.bottom - 1 - kPadY};
    UINT format = max_width_ >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
    if (GetStyle() & TTS_NOPREFIX) format |= DT_NOPREFIX;
    dc.DrawText(tool->text, &text, format);
}

LRESULT CToolTipCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only meaningful for messages that carry a TOOLINFO. For the others lParam is a number or
    // another structure, so ti must not be read there.
    auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
    switch (message) {
        case TTM_ACTIVATE: {
            // A change forgets the tool under the mouse, so that once active again the tip comes
            // back after its delay at the next move over the tool.
            const bool active = wParam != 0;
            if (active != active_) current_.reset();
            active_ = active;
            if (!active_) {
                initial_.stop();
                // Takes a tracked tip away as well but keeps tracked_, so the next
                // TTM_TRACKPOSITION after reactivation shows it again.
                Hide();
            }
            return 0;
        }
        case TTM_SETDELAYTIME: {
            const int ms = static_cast<int>(lParam);
            switch (static_cast<DWORD>(wParam)) {
                case TTDT_INITIAL:
                    initial_ms_ = ms < 0 ? 500 : ms;
                    break;
                case TTDT_AUTOPOP:
                    autopop_ms_ = ms < 0 ? 5000 : ms;
                    break;
                case TTDT_RESHOW:
                    reshow_ms_ = ms < 0 ? 100 : ms;
                    break;
                default:
                    // Any other selector sets all three from one value: 300 gives an auto-pop of
                    // 3000 and a reshow of 60. A negative value gives 500, 5000 and 100, the same
                    // defaults as above.
                    initial_ms_ = ms < 0 ? 500 : ms;
                    autopop_ms_ = initial_ms_ * 10;
                    reshow_ms_ = initial_ms_ / 5;
                    break;
            }
            return 0;
        }
        case TTM_GETDELAYTIME:
            return wParam == TTDT_AUTOPOP ? autopop_ms_ : wParam == TTDT_RESHOW ? reshow_ms_ : initial_ms_;
        case TTM_ADDTOOL: {
            if (ti == nullptr) return FALSE;
            Tool tool;
            tool.flags = ti->uFlags;
            tool.hwnd = ti->hwnd;
            tool.id = ti->uId;
            tool.rect = ti->rect;
            tool.text = ti->lpszText != nullptr ? ti->lpszText : "";
            tool.param = ti->lParam;
            if (Tool* existing = Find(tool.hwnd, tool.id)) {
                // Before the overwrite, as the old flags and handles tell which window was being
                // watched.
                Watch(*existing, false);
                *existing = tool;
            } else {
                tools_.push_back(tool);
            }
            Watch(tool, true);
            return TRUE;
        }
        case TTM_DELTOOL: {
            if (ti == nullptr) return 0;
            Tool* tool = Find(ti->hwnd, ti->uId);
            if (tool == nullptr) return 0;
            Watch(*tool, false);
            // Copied first, because erasing the element leaves tool pointing at something else.
            // The key is then used to clear every state that still names the tool.
            const auto key = std::make_pair(tool->hwnd, tool->id);
            tools_.erase(tools_.begin() + (tool - tools_.data()));
            if (current_ == key) current_.reset(), initial_.stop();
            if (tracked_ == key) tracked_.reset();
            if (shown_ == key) Hide();
            return 0;
        }
        case TTM_NEWTOOLRECT:
            if (ti != nullptr) {
                if (Tool* tool = Find(ti->hwnd, ti->uId)) tool->rect = ti->rect;
            }
            return 0;
        case TTM_GETTOOLINFO:
        case TTM_SETTOOLINFO: {
            if (ti == nullptr) return FALSE;
            Tool* tool = Find(ti->hwnd, ti->uId);
            if (tool == nullptr) return FALSE;
            if (message == TTM_GETTOOLINFO) {
                ti->uFlags = tool->flags;
                ti->rect = tool->rect;
                ti->lParam = tool->param;
                return TRUE;
            }
            tool->flags = ti->uFlags;
            tool->rect = ti->rect;
            tool->param = ti->lParam;
            // Unlike TTM_UPDATETIPTEXT, a null text here means keep the present one.
            if (ti->lpszText != nullptr) tool->text = ti->lpszText;
            return TRUE;
        }
        case TTM_GETTEXT: {
            if (ti == nullptr || ti->lpszText == nullptr) return 0;
            const Tool* tool = Find(ti->hwnd, ti->uId);
            const std::string text = tool != nullptr ? tool->text : std::string();
            // wParam is the buffer size including the terminator; with 0 the caller's buffer must
            // hold 80. For "Box" a size of 8 copies 3 characters, a size of 3 copies "Bo".
            const std::size_t size = wParam != 0 ? wParam : 80;
            const std::size_t n = std::min(text.size(), size - 1);
            std::memcpy(ti->lpszText, text.data(), n);
            ti->lpszText[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case TTM_UPDATETIPTEXT: {
            if (ti == nullptr) return 0;
            Tool* tool = Find(ti->hwnd, ti->uId);
            if (tool == nullptr) return 0;
            tool->text = ti->lpszText != nullptr ? ti->lpszText : "";
            if (shown_ == std::make_pair(tool->hwnd, tool->id)) {
                RECT rc;
                GetWindowRect(&rc);
                // Measured anew for the new text but left at its place. The auto-pop timer goes on
                // from when the tip was first shown.
                ShowTip(*tool, QPoint(rc.left, rc.top), false);
            }
            return 0;
        }
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(tools_.size());
        case TTM_RELAYEVENT:
            if (lParam != 0) Relay(*reinterpret_cast<const MSG*>(lParam));
            return 0;
        case TTM_TRACKACTIVATE: {
            if (!wParam) {
                tracked_.reset();
                Hide();
                return 0;
            }
            const Tool* tool = ti != nullptr ? Find(ti->hwnd, ti->uId) : nullptr;
            if (tool == nullptr) return 0;
            // Remembered even while inactive. The tip appears at the last TTM_TRACKPOSITION, so
            // that message should come first.
            tracked_ = std::make_pair(tool->hwnd, tool->id);
            initial_.stop();
            if (active_) ShowTip(*tool, track_point_, false);
            return 0;
        }
        case TTM_TRACKPOSITION:
            // These macros keep the sign, which matters on screens left of or above the primary
            // one.
            track_point_ = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (tracked_ && active_) {
                if (const Tool* tool = Find(tracked_->first, tracked_->second))
                    ShowTip(*tool, track_point_, false);
            }
            return 0;
        case TTM_SETTIPBKCOLOR:
            back_ = static_cast<COLORREF>(wParam);
            Invalidate(FALSE);
            return 0;
        case TTM_SETTIPTEXTCOLOR:
            text_color_ = static_cast<COLORREF>(wParam);
            Invalidate(FALSE);
            return 0;
        case TTM_GETTIPBKCOLOR:
            return static_cast<LRESULT>(back_);
        case TTM_GETTIPTEXTCOLOR:
            return static_cast<LRESULT>(text_color_);
        case TTM_SETMAXTIPWIDTH:
            // Returns the old width. A tip already showing keeps its size until TTM_UPDATE or a
            // new text measures it again.
            return std::exchange(max_width_, static_cast<int>(lParam));
        case TTM_GETMAXTIPWIDTH:
            return max_width_;
        case TTM_POP:
            initial_.stop();
            Hide();
            return 0;
        case TTM_UPDATE:
            if (shown_) {
                if (const Tool* tool = Find(shown_->first, shown_->second)) {
                    RECT rc;
                    GetWindowRect(&rc);
                    ShowTip(*tool, QPoint(rc.left, rc.top), false);
                }
            }
            return 0;
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so a separate erase would only add flicker.
            return TRUE;
        case WM_NCHITTEST:
            // Lets the mouse through to the window beneath, so a tip lying over its tool does not
            // take the moves that keep it up.
            return HTTRANSPARENT;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
