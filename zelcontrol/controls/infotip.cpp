// The balloon information tip.

#include "infotip.h"

#include "pal/resources.h"

using pal::POINT;
using pal::RECT;

// Shows a short text, with an icon if one is set, in a balloon whose tail points at the mouse.
// RelayEvent turns a tool's mouse messages into ShowTip, which keeps the anchor and text and
// starts the show timer. OnTimer then shapes, places and shows the window and starts the hide
// timer, which calls Hide once the pointer has left the anchor. m_nTimer holds the id of the timer
// last started, and Hide and OnDestroy stop that one. ComputeRegion alone works out size and
// outline, so placing, painting and BalloonSize agree.
CXInfoTip::CXInfoTip() = default;

// The window goes here, while the object is still a CXInfoTip, so that OnDestroy of this class
// still runs and frees the timer and the font.
CXInfoTip::~CXInfoTip() {
    if (IsWindow()) DestroyWindow();
    m_tools.clear();
}

pal::BOOL CXInfoTip::Create(pal::CWnd* parent) {
    const char* cls = pal::AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    const pal::BOOL ok = CreateEx(0, cls, "", pal::WS_POPUP, RECT{0, 0, 0, 0}, parent, 0);
    // 9 points.
    m_font.DeleteObject();
    // The negative height asks for character height, not cell height: 9 points at 96 dpi are 9 *
    // 96 / 72 = 12 pixels.
    m_font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, pal::DEFAULT_CHARSET, 0, 0, 0, 0, "Kib Text");
    return ok;
}

// The key is the window handle, so the tool needs its window first. Registering a tool again
// replaces its entry with an empty one, and text and icon must be set again.
void CXInfoTip::AddTool(pal::CWnd* tool) {
    if (tool == nullptr) return;
    m_tools[tool->m_hWnd] = std::make_unique<TipToolInfo>();
}

void CXInfoTip::ShowTip(const char* text, const POINT* anchor) {
    if (anchor != nullptr) {
        m_ptOrigin = *anchor;
    } else {
        pal::GetCursorPos(&m_ptOrigin);
    }
    m_szText = text ? text : "";
    if (!IsWindow()) return;
    // Setting a timer with the same id restarts it, so a later call puts the balloon off: calls at
    // 0 and 200 ms show it at about 800 ms.
    if (SetTimer(kShowTimer, static_cast<pal::UINT>(m_nDelay)) != 0) m_nTimer = kShowTimer;
}

void CXInfoTip::SetTipIcon(pal::HICON icon) {
    m_hIcon = icon;
    if (icon == nullptr) {
        m_nIconWidth = m_nIconHeight = 0;
    } else {
        // Twice the hot spot of a centred hot spot: the icon's size, kept as 8-bit values.
        const pal::SIZE size = pal::GetIconSize(icon);
        // Halving and doubling makes the size even: 33 gives 32, 48 stays 48.
        m_nIconWidth = (2 * (size.cx / 2)) & 0xFF;
        m_nIconHeight = (2 * (size.cy / 2)) & 0xFF;
    }
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CXInfoTip::Hide() {
    if (m_nTimer != 0) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    if (IsWindow()) ShowWindow(pal::SW_HIDE);
}

void CXInfoTip::RelayEvent(const pal::MSG* msg) {
    if (msg == nullptr) return;
    switch (msg->message) {
        case pal::WM_MOUSEMOVE: {
            POINT p;
            pal::GetCursorPos(&p);
            // A move message can arrive without any movement. Leaving here keeps it from
            // restarting the delay.
            if (p.x == m_ptOrigin.x && p.y == m_ptOrigin.y) return;
            pal::CWnd* under = pal::CWnd::WindowFromPoint(p);
            auto it = under != nullptr ? m_tools.find(under->m_hWnd) : m_tools.end();
            if (it != m_tools.end() && it->second) {
                // The window went with the screen of the tool that made it: the tool under the
                // pointer makes it again, so that the tools of other screens keep their balloon.
                if (!IsWindow()) Create(under);
                m_ptOrigin = p;
                SetTipIcon(it->second->hIcon);
                ShowTip(it->second->szText.c_str(), &p);
            }
            // Over a tool the anchor has just become p, so this hides only when the pointer is
            // over no registered tool.
            if (p.x != m_ptOrigin.x || p.y != m_ptOrigin.y) Hide();
            break;
        }
        case pal::WM_LBUTTONDOWN:
        case pal::WM_RBUTTONDOWN:
        case pal::WM_MBUTTONDOWN:
            Hide();
            break;
        default:
            break;
    }
}

// The margins are 12 pixels left and right and 10 above and below. A text of 100 x 15 without icon
// gives w = 124, h = 35 and a tail from (112, 25) and (87, 25) down to (112, 50). The caller owns
// the returned region.
pal::HRGN CXInfoTip::ComputeRegion(pal::CDC* dc, int* w, int* h) {
    pal::CFont* old = m_font.m_hObject ? dc->SelectObject(&m_font) : nullptr;
    RECT rc{0, 0, 0, 0};
    dc->DrawText(m_szText, &rc, pal::DT_CALCRECT);
    if (old) dc->SelectObject(old);
    *w = (rc.right - rc.left) + 24;
    *h = (rc.bottom - rc.top) + 20;
    if (m_hIcon != nullptr) {
        *w += m_nIconWidth + 5;
        if (*h < m_nIconHeight) *h = m_nIconHeight;
    }
    pal::HRGN body = pal::CreateRoundRectRgn(0, 0, *w, *h, 12, 10);
    const POINT tail[3] = {{*w - 12, *h - 10}, {*w - 12, *h + 15}, {*w - 37, *h - 10}};
    pal::HRGN tail_rgn = pal::CreatePolygonRgn(tail, 3, 1);
    pal::CombineRgn(body, body, tail_rgn, pal::RGN_OR);
    pal::DeleteObject(tail_rgn);
    return body;
}

pal::SIZE CXInfoTip::BalloonSize() {
    pal::CClientDC dc(IsWindow() ? this : nullptr);
    int w = 0, h = 0;
    pal::HRGN rgn = ComputeRegion(&dc, &w, &h);
    pal::DeleteObject(rgn);
    return pal::SIZE{w, h + 25};
}

void CXInfoTip::OnTimer(pal::UINT_PTR id) {
    if (id == kShowTimer) {
        KillTimer(kShowTimer);
        int w = 0, h = 0;
        {
            pal::CClientDC dc(this);
            // SetWindowRgn takes the region over, so unlike in BalloonSize it is not deleted here.
            SetWindowRgn(ComputeRegion(&dc, &w, &h), pal::TRUE);
        }
        // The tail's tip lies at (w - 12, h + 15) in the window, and this offset puts it on the
        // anchor. With w = 124, h = 35 and anchor (500, 300) the window goes to (388, 250), the
        // tip to (500, 300).
        SetWindowPos(nullptr, m_ptOrigin.x - w + 12, m_ptOrigin.y - (h + 25) + 10, w, h + 25,
                     pal::SWP_SHOWWINDOW | pal::SWP_NOACTIVATE | pal::SWP_NOOWNERZORDER);
        Invalidate(pal::TRUE);
        if (SetTimer(kHideTimer, 100) != 0) m_nTimer = kHideTimer;
    } else if (id == kHideTimer) {
        POINT p;
        pal::GetCursorPos(&p);
        if (p.x != m_ptOrigin.x || p.y != m_ptOrigin.y) {
            // The watch stops itself: a show asked for meanwhile holds the timer id Hide kills.
            KillTimer(kHideTimer);
            Hide();
        }
    }
    CWnd::OnTimer(id);
}

void CXInfoTip::OnPaint() {
    pal::CPaintDC dc(this);
    int w = 0, h = 0;
    pal::CRgn rgn;
    rgn.Attach(ComputeRegion(&dc, &w, &h));
    pal::CBrush white(pal::RGB(255, 255, 255));
    dc.FillRgn(&rgn, &white);
    // The frame: 3 pixels in the scroll bar colour, then 1 pixel in the system-monitor colour.
    auto frame = [&](pal::COLORREF color, int width) {
        pal::CRgn inner;
        inner.CreateRectRgn(0, 0, 0, 0);
        pal::CombineRgn(inner, rgn, nullptr, pal::RGN_COPY);
        // Only pixels that stay inside after a shift in all four directions remain in inner; the
        // region without inner is the ring.
        for (const POINT d : {POINT{width, 0}, POINT{-width, 0}, POINT{0, width}, POINT{0, -width}}) {
            pal::CRgn moved;
            moved.CreateRectRgn(0, 0, 0, 0);
            pal::CombineRgn(moved, rgn, nullptr, pal::RGN_COPY);
            pal::OffsetRgn(moved, d.x, d.y);
            pal::CombineRgn(inner, inner, moved, pal::RGN_AND);
        }
        pal::CRgn ring;
        ring.CreateRectRgn(0, 0, 0, 0);
        pal::CombineRgn(ring, rgn, inner, pal::RGN_DIFF);
        pal::CBrush brush(color);
        dc.FillRgn(&ring, &brush);
    };
    // The wide ring goes first; the narrow one then covers its outermost pixel and leaves two
    // visible.
    frame(pal::GetSysColor(pal::COLOR_SCROLLBAR), 3);
    frame(zelcontrol::GetSysMonColor(0), 1);
    RECT rc;
    GetClientRect(&rc);
    rc.left += 12;
    rc.top += 10;
    if (m_hIcon != nullptr) rc.left += m_nIconWidth + 5;
    pal::CFont* old = m_font.m_hObject ? dc.SelectObject(&m_font) : nullptr;
    dc.SetBkMode(pal::TRANSPARENT);
    dc.DrawText(m_szText, &rc, 0);
    if (old) dc.SelectObject(old);
    if (m_hIcon != nullptr) dc.DrawIconEx(12, 10, m_hIcon, m_nIconWidth, m_nIconHeight);
}

// The tool entries stay, so a window made later by Create serves the same tools.
void CXInfoTip::OnDestroy() {
    if (m_nTimer != 0) KillTimer(m_nTimer);
    m_nTimer = 0;
    m_font.DeleteObject();
    CWnd::OnDestroy();
}
