// The splitter bar.

#include <algorithm>
#include <memory>

#include "controls.h"
#include "zeldrawing/color.h"

// Places a bar between two panes of one parent and lets the user drag it. Pressing the button
// records the grab point, moving the mouse moves only a separate top-level drag bar, and releasing
// it resizes both panes and sends CE_SPLITTERMOVED to the parent. Positions are worked out in the
// parent's client coordinates along one axis, chosen by m_nDirection, and converted to screen
// coordinates just for the drag bar. SetPane has to supply three live windows first, because
// moving and dragging do nothing until IsReady holds.
ZELCONTROL_DEFINE_CLASS(CSplitterEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateSplitter, 528, zelcontrol::ISplitterEx)

using pal::RECT;
using pal::UINT;

namespace {

// The drag bar: a transient top-level window over the screen in the halftone pattern (a window
// system with a compositor gives no screen device context to invert on), one for
// the whole process; showing it elsewhere moves it, hiding it removes it.
class DragBarWindow : public pal::CWnd {
public:
    bool visible = false;
    RECT rect{};

protected:
    void OnPaint() override {
        pal::CPaintDC dc(this);
        RECT rc;
        GetClientRect(&rc);
        // A checkerboard: an even x + y gives white, an odd one black, so (0,0) is white and (1,0)
        // black.
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                dc.SetPixel(x, y, ((x + y) & 1) ? pal::RGB(0, 0, 0) : pal::RGB(255, 255, 255));
    }
    // OnPaint sets each pixel of the client area, so erasing first would only add flicker.
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
};

// The static initialiser runs once and its object is not deleted, so no destructor touches a
// window during process exit. The window itself is created later, by ShowDragBarAt.
DragBarWindow& DragBar() {
    static DragBarWindow* bar = [] {
        auto* wnd = new DragBarWindow;  // lives for the process, like the screen DC it replaces
        return wnd;
    }();
    return *bar;
}

// Expects screen coordinates. A drag calls this on each accepted mouse move, so an unchanged
// rectangle returns early and spares a repaint.
void ShowDragBarAt(const RECT& screen_rect) {
    DragBarWindow& bar = DragBar();
    if (bar.visible && bar.rect.left == screen_rect.left && bar.rect.top == screen_rect.top &&
        bar.rect.right == screen_rect.right && bar.rect.bottom == screen_rect.bottom) {
        return;
    }
    // Created at the first drag and kept afterwards. The no-activate styles leave the focus where
    // it was while the bar appears on top.
    if (!bar.IsWindow()) {
        bar.CreateEx(pal::WS_EX_TOOLWINDOW | pal::WS_EX_TOPMOST | pal::WS_EX_NOACTIVATE,
                     pal::AfxRegisterWndClass(0), "", pal::WS_POPUP, screen_rect, nullptr, 0);
    }
    bar.rect = screen_rect;
    bar.visible = true;
    bar.SetWindowPos(pal::wndTopMost, screen_rect.left, screen_rect.top, screen_rect.right - screen_rect.left,
                     screen_rect.bottom - screen_rect.top, pal::SWP_NOACTIVATE | pal::SWP_SHOWWINDOW);
}

}  // namespace

CSplitterEx::CSplitterEx()
    : m_crBack(RgbMakePimColor(zelGetColor2(1, 0))), m_hCursor(pal::LoadCursor(nullptr, pal::IDC_SIZENS)) {}

CSplitterEx::~CSplitterEx() {
    // Destroying here, while the object is still a CSplitterEx, lets OnDestroy run and end a drag
    // in progress.
    if (IsWindow()) DestroyWindow();
}

bool CSplitterEx::IsDragBarVisible() {
    return DragBar().visible;
}

RECT CSplitterEx::DragBarRect() {
    return DragBar().rect;
}

// Hides the window without destroying it, so the next drag reuses it. Clearing visible also makes
// ShowDragBarAt show the bar again when the rectangle is the same as last time.
void CSplitterEx::HideDragBar() {
    DragBarWindow& bar = DragBar();
    if (!bar.visible) return;
    bar.visible = false;
    if (bar.IsWindow()) bar.ShowWindow(pal::SW_HIDE);
}

void CSplitterEx::SetBackColor(PimColor color) {
    m_crBack = color;
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

// Direction 1 means panes side by side and movement along x; other values mean panes one above the
// other and movement along y.
void CSplitterEx::SetDirection(int direction) {
    m_nDirection = direction;
    m_hCursor = pal::LoadCursor(nullptr, direction == 1 ? pal::IDC_SIZEWE : pal::IDC_SIZENS);
}

void CSplitterEx::SetPane(pal::HWND parent, pal::HWND pane_a, pal::HWND pane_b) {
    m_hParent = parent;
    m_hPaneA = pane_a;
    m_hPaneB = pane_b;
}

// Each bound is checked by itself and an unusable one is ignored: (20, 150) sets the minimum to 20
// and leaves the maximum as it was.
void CSplitterEx::SetMinMaxValue(int minimum, int maximum) {
    if (minimum >= 0 && minimum <= 100) m_nMin = minimum;
    if (maximum >= 0 && maximum <= 100) m_nMax = maximum;
}

bool CSplitterEx::IsReady() const {
    return m_hParent != 0 && m_hPaneA != 0 && m_hPaneB != 0 && pal::IsWindow(m_hParent) &&
           pal::IsWindow(m_hPaneA) && pal::IsWindow(m_hPaneB) && IsWindow();
}

// Converts both corners, as the window rectangle comes in screen coordinates while MoveWindow on a
// child expects those of the parent's client area.
RECT CSplitterEx::RectInParent(pal::HWND hwnd) const {
    RECT rc{};
    pal::GetWindowRect(hwnd, &rc);
    pal::POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom};
    pal::ScreenToClient(m_hParent, &tl);
    pal::ScreenToClient(m_hParent, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

// The fraction is cut off: 33 percent of 250 is 82.5 and gives 82. A percentage above 100 gives
// -1.
int CSplitterEx::Offset(int percent, int total) const {
    if (percent > 100) return -1;
    return static_cast<int>(total * percent / 100.0);
}

// Computes the position afresh from the current window sizes, so it follows panes that were
// resized elsewhere. The added 1 makes up for SetValue centring the splitter on the position: with
// a total of 400 and a splitter of 4, SetValue(25) leaves the first pane 96 long, and 1 + 24 reads
// back as 25.
int CSplitterEx::GetValue() {
    if (!IsReady()) return m_nMin;
    const int a = Size(RectInParent(m_hPaneA));
    const int s = Size(RectInParent(m_hWnd));
    const int b = Size(RectInParent(m_hPaneB));
    const int total = a + s + b;
    // Panes of no size share nothing: the lowest position.
    const int p = total > 0 ? 1 + static_cast<int>(100.0 * a / total) : m_nMin;
    // std::clamp needs its lower bound not to exceed its upper one; the inner max ensures that
    // even if the stored minimum is larger than the maximum.
    return std::clamp(p, m_nMin, std::max(m_nMin, m_nMax));
}

// A percentage outside the limits is ignored, not pulled to the nearest one. The notice goes out
// even if the distance turns out to be 0.
void CSplitterEx::SetValue(int percent) {
    if (percent < m_nMin || percent > m_nMax || percent < 0 || percent > 100 || !IsReady()) return;
    const RECT ra = RectInParent(m_hPaneA);
    const RECT rs = RectInParent(m_hWnd);
    const int s = Size(rs);
    const int total = Size(ra) + s + Size(RectInParent(m_hPaneB));
    // With the first pane starting at 0, a total of 400, a splitter of 4 and 25 percent, the
    // centre is 0 + 100 - 2 = 98, so the splitter covers 96 to 100.
    const int center = Lead(ra) + Offset(percent, total) - s / 2;
    MovePanes(center - (Lead(rs) + s / 2));
    m_nCenter = center;
    SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_SPLITTERMOVED),
                  static_cast<pal::LPARAM>(m_hWnd));
}

// Shifts the splitter by distance and pulls the two pane edges that touch it along. The outer
// edges stay put, so the total length is kept.
void CSplitterEx::MovePanes(int distance) {
    if (!IsReady()) return;
    RECT rs = RectInParent(m_hWnd);
    RECT ra = RectInParent(m_hPaneA);
    RECT rb = RectInParent(m_hPaneB);
    if (m_nDirection == 1) {
        rs.left += distance;
        rs.right += distance;
        ra.right = rs.left;
        rb.left = rs.right;
    } else {
        rs.top += distance;
        rs.bottom += distance;
        ra.bottom = rs.top;
        rb.top = rs.bottom;
    }
    auto apply = [](pal::HWND h, const RECT& r) {
        pal::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, pal::TRUE);
    };
    apply(m_hWnd, rs);
    apply(m_hPaneA, ra);
    apply(m_hPaneB, rb);
}

pal::LRESULT CSplitterEx::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

void CSplitterEx::OnPaint() {
    pal::CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, PimColorGetColor(m_crBack, 0.0f, 0.0f));
}

int CSplitterEx::ParentCoord(pal::CPoint client_point) const {
    pal::POINT p{client_point.x, client_point.y};
    ClientToScreen(&p);
    pal::ScreenToClient(m_hParent, &p);
    return m_nDirection == 1 ? p.x : p.y;
}

// Tests the mouse position, not the bar's centre. With a pane start of 0, a total of 400, a
// splitter of 4 and a minimum of 10, positions below 40 - 4 = 36 are too low. A first pane whose
// end lies before its start also counts.
bool CSplitterEx::TooLow(int q) const {
    const RECT ra = RectInParent(m_hPaneA);
    const int s = Size(RectInParent(m_hWnd));
    const int total = Size(ra) + s + Size(RectInParent(m_hPaneB));
    return Trail(ra) < Lead(ra) || q < Lead(ra) + Offset(m_nMin, total) - s;
}

// The upper limit has no allowance for the splitter: with the same sizes and a maximum of 90,
// positions above 360 are too high.
bool CSplitterEx::TooHigh(int q) const {
    const RECT ra = RectInParent(m_hPaneA);
    const RECT rb = RectInParent(m_hPaneB);
    const int s = Size(RectInParent(m_hWnd));
    const int total = Size(ra) + s + Size(rb);
    return Trail(rb) < Lead(rb) || q > Lead(ra) + Offset(m_nMax, total);
}

void CSplitterEx::ShowDragBar() {
    RECT rs = RectInParent(m_hWnd);
    const int s = Size(rs);
    if (m_nDirection == 1) {
        // The far edge is derived from the near one, so an odd thickness survives the halving:
        // centre 100 and thickness 5 give 98 to 103.
        rs.left = m_nDragCenter - s / 2;
        rs.right = rs.left + s;
    } else {
        rs.top = m_nDragCenter - s / 2;
        rs.bottom = rs.top + s;
    }
    pal::POINT tl{rs.left, rs.top}, br{rs.right, rs.bottom};
    pal::ClientToScreen(m_hParent, &tl);
    pal::ClientToScreen(m_hParent, &br);
    ShowDragBarAt(RECT{tl.x, tl.y, br.x, br.y});
}

void CSplitterEx::OnLButtonDown(UINT flags, pal::CPoint point) {
    if (!IsReady()) {
        CWnd::OnLButtonDown(flags, point);
        return;
    }
    pal::SetCursor(m_hCursor);
    m_bDragging = 1;
    RECT client;
    GetClientRect(&client);
    const int half = (m_nDirection == 1 ? client.right : client.bottom) / 2;
    // Distance from the grab point to the splitter's middle. Adding it to later mouse positions
    // keeps the bar from jumping to the pointer: grabbed at 3 in a splitter of 4, it is 2 - 3 =
    // -1.
    m_nGrabOffset = half - (m_nDirection == 1 ? point.x : point.y);
    // m_nCenter keeps the starting centre, from which OnLButtonUp measures the distance, while
    // m_nDragCenter follows the mouse.
    m_nDragCenter = m_nCenter = ParentCoord(point) + m_nGrabOffset;
    ShowDragBar();
    SetCapture();
}

void CSplitterEx::OnMouseMove(UINT flags, pal::CPoint point) {
    if (!IsReady()) {
        CWnd::OnMouseMove(flags, point);
        return;
    }
    pal::SetCursor(m_hCursor);
    if (m_bDragging) {
        const int q = ParentCoord(point);
        // Beyond a limit the bar stays at the last accepted position.
        if (!TooLow(q) && !TooHigh(q)) {
            m_nDragCenter = q + m_nGrabOffset;
            ShowDragBar();
        }
    }
}

// A drag that ends without its button-up (the capture taken by another window, the splitter
// destroyed with its screen) moves nothing, and takes its bar off the screen: the bar is a window
// of the process over every other, and nothing else would hide it.
void CSplitterEx::AbandonDrag() {
    if (!m_bDragging) return;
    m_bDragging = 0;
    HideDragBar();
}

void CSplitterEx::OnCaptureChanged(pal::CWnd* wnd) {
    if (wnd != this) AbandonDrag();
    CWnd::OnCaptureChanged(wnd);
}

void CSplitterEx::OnDestroy() {
    AbandonDrag();
    CWnd::OnDestroy();
}

void CSplitterEx::OnLButtonUp(UINT flags, pal::CPoint point) {
    if (!IsReady() || !m_bDragging) {
        CWnd::OnLButtonUp(flags, point);
        return;
    }
    // Cleared before the capture is released, because the release triggers OnCaptureChanged, whose
    // AbandonDrag then finds no drag to abandon.
    m_bDragging = 0;
    if (GetCapture() == this) ReleaseCapture();
    const int q = ParentCoord(point);
    m_nDragCenter = q + m_nGrabOffset;
    // Past a limit, SetValue moves the panes to it and sends the notice itself; the last branch
    // has to send its own.
    if (TooLow(q)) {
        HideDragBar();
        SetValue(m_nMin);
    } else if (TooHigh(q)) {
        HideDragBar();
        SetValue(m_nMax);
    } else {
        HideDragBar();
        MovePanes(m_nDragCenter - m_nCenter);
        m_nCenter = m_nDragCenter;
        SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_SPLITTERMOVED),
                      static_cast<pal::LPARAM>(m_hWnd));
    }
}
