// The system-monitor panel.

#include <algorithm>

#include "infotip.h"
#include "pal/message.h"
#include "pal/timer.h"
#include "panels.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

// Shows processor, memory and session figures as three upright bars under a title, with a lamp
// above the first bar. Setters store a value and invalidate the area concerned; the resulting
// erase message runs Draw, which recomputes the layout from the client size, paints into an
// off-screen bitmap and copies it to the screen in one step. The invalidated areas are those that
// Draw last stored, so layout and painting belong together. While m_bUserPaint is set, the setters
// request no repaint.
ZELCONTROL_DEFINE_CLASS(CGraphSysMon)
ZELCONTROL_DEFINE_CREATOR(zelCreateGraphSysMon, 540, zelcontrol::IGraphSysMon)

using pal::BOOL;
using pal::COLORREF;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// COLORREF values keep blue in the high byte and red in the low one, so 0x4E4EFE is a red and not
// a blue.
constexpr COLORREF kPanel = 0xE7FFFF;
constexpr COLORREF kTitle = 0xE7D6CE;
constexpr COLORREF kFlash = 0x4E4EFE;
constexpr COLORREF kLampOff = 0xFCAFD9;
constexpr COLORREF kLampOn = 0x4E4EFE;
constexpr COLORREF kBarBack = 0xD2D2D2;
constexpr COLORREF kBarFill = 0x7BB7EA;
constexpr COLORREF kCpuUser = 0xD89B5D;
constexpr COLORREF kCpuLow = 0x4FDDBB;

void Frame(pal::CDC* dc, const RECT& rc, COLORREF color) {
    dc->Draw3dRect(&rc, color, color);
}

}  // namespace

CGraphSysMon::CGraphSysMon() : m_hFont(zelGetFont(4)) {}

CGraphSysMon::~CGraphSysMon() {
    // The timer's callback captures this, so the timer goes first, before the window and the
    // members it would touch.
    m_timer.reset();
    if (IsWindow()) DestroyWindow();
}

bool CGraphSysMon::FlashRunning() const {
    return m_timer && m_timer->IsActive();
}

// The erase flag matters: painting happens in WM_ERASEBKGND, and without the flag no drawing would
// follow.
void CGraphSysMon::InvalidateArea(const RECT& rc) {
    if (!m_bUserPaint && IsWindow()) InvalidateRect(&rc, pal::TRUE);
}

// Flag 1 lights the graph background and starts the timer, whose callback comes back here with 0
// and so takes the stopping branch. Other values stop a running timer; a nonzero one such as 2
// therefore leaves the background lit until the next call.
void CGraphSysMon::SetLogEvtGrp(int flag) {
    m_bLogEvtGrp = static_cast<pal::BYTE>(flag);
    if (flag == 1) {
        if (!m_timer) m_timer = std::make_unique<pal::Timer>([this] { SetLogEvtGrp(0); });
        m_timer->Start(1000, true);
    } else if (m_timer) {
        m_timer->Stop();
    }
    if (!m_bUserPaint && IsWindow()) Invalidate(pal::TRUE);
}

// As in the setters below, an unchanged value returns early, so frequent polling with steady
// figures causes no repaint.
void CGraphSysMon::SetCpuSys(int value) {
    if (value == m_nCpuSys) return;
    m_nCpuSys = value;
    InvalidateArea(m_rcCpu);
}
void CGraphSysMon::SetCpuUsr(int value) {
    if (value == m_nCpuUsr) return;
    m_nCpuUsr = value;
    InvalidateArea(m_rcCpu);
}
void CGraphSysMon::SetCpuLow(int value) {
    if (value == m_nCpuLow) return;
    m_nCpuLow = value;
    InvalidateArea(m_rcCpu);
}
void CGraphSysMon::SetMemoryFreeRate(int value) {
    if (value == m_nMemoryFreeRate) return;
    m_nMemoryFreeRate = value;
    InvalidateArea(m_rcMemory);
}
void CGraphSysMon::SetSessionConnCount(int value) {
    if (value == m_nSessionConnCount) return;
    m_nSessionConnCount = value;
    InvalidateArea(m_rcSession);
}
void CGraphSysMon::SetMaxSession(int value) {
    if (value == m_nMaxSession) return;
    m_nMaxSession = value;
    InvalidateArea(m_rcSession);
}
void CGraphSysMon::SetText(const char* text) {
    // A null text counts as an empty one.
    const std::string value = text ? text : "";
    if (value == m_strText) return;
    m_strText = value;
    InvalidateArea(m_rcTitle);
}

// Stacks the parts upward from the bottom of the bar, in array order; heights are in pixels, and a
// part of zero or less is skipped.
void CGraphSysMon::DrawBar(pal::CDC* dc, const RECT& bar, const int* heights, const COLORREF* colors,
                           int parts) {
    dc->FillSolidRect(&bar, kBarBack);
    Frame(dc, bar, zelcontrol::GetSysMonColor(1));
    // The filling stays inside the bar's frame, whatever the values: a processor figure above 100
    // (several cores) drawn past the top would paint over the title and the next bar.
    const RECT inner = {bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
    int bottom = inner.bottom;
    for (int i = 0; i < parts; ++i) {
        if (heights[i] <= 0) continue;
        const int top = std::max(static_cast<int>(inner.top), bottom - heights[i]);
        if (top < bottom) {
            const RECT fill = {inner.left, top, inner.right, bottom};
            dc->FillSolidRect(&fill, colors[i]);
        }
        // The next part starts one row lower than this one's top and so overpaints that row. With
        // an inner bottom of 100 and heights 30 and 20, the first covers rows 70 to 99 and the
        // second 51 to 70.
        bottom = std::min(static_cast<int>(inner.bottom), top + 1);
    }
}

void CGraphSysMon::Draw(pal::CDC* screen) {
    ++m_nPaints;
    RECT client;
    GetClientRect(&client);
    m_rcClient = m_rcTitle = m_rcGraph = client;
    // Everything is painted in memory first, so the screen does not show half-drawn stages.
    pal::CDC mem;
    mem.CreateCompatibleDC(screen);
    pal::CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(screen, client.right - client.left, client.bottom - client.top);
    pal::CBitmap* old_bitmap = mem.SelectObject(&bitmap);
    pal::CDC* dc = &mem;
    dc->FillSolidRect(&client, kPanel);
    Frame(dc, client, 0);

    pal::CFont* font = m_hFont != nullptr ? pal::CFont::FromHandle(m_hFont) : nullptr;
    // Selected before the text is measured, since the title height, and through it the rest of the
    // layout, depends on this font.
    pal::CFont* old_font = font != nullptr ? dc->SelectObject(font) : nullptr;
    const int text_h = dc->GetTextExtent("0").cy;
    m_rcTitle.bottom = m_rcTitle.top + text_h + 2;
    // Title and graph share one row, so their frames meet in a single line.
    m_rcGraph.top = m_rcTitle.bottom - 1;
    // A client of 200 by 100 with text 14 high gives w = 40, a gap g of 20, an area from x = 21 to
    // 179 and bars b = (158 - 40) / 3 = 39 wide: 21 to 60, 80 to 119 and 139 to 178.
    const int w = (m_rcGraph.right - m_rcGraph.left) / 5;
    const int g = 2 * w / 4;
    RECT area = {m_rcGraph.left + g + 1, m_rcGraph.top + (m_rcGraph.bottom - m_rcGraph.top) / 4,
                 m_rcGraph.right - g - 1, m_rcGraph.bottom - 5};
    const int b = (area.right - area.left - 2 * g) / 3;
    m_rcCpu = {area.left, area.top, area.left + b, area.bottom};
    m_rcMemory = {m_rcCpu.right + g, area.top, m_rcCpu.right + g + b, area.bottom};
    m_rcSession = {m_rcMemory.right + g, area.top, m_rcMemory.right + g + b, area.bottom};
    // The lamp fills the space between title and bars, with a margin of 4 pixels above and below.
    m_rcLamp = {area.left, m_rcTitle.bottom + 4, area.left + b, area.top - 4};

    const COLORREF first = zelcontrol::GetSysMonColor(0), second = zelcontrol::GetSysMonColor(1);
    dc->FillSolidRect(&m_rcTitle, kTitle);
    Frame(dc, m_rcTitle, first);
    std::string title = m_strText;
    trimRightA(title, " \t\r\n\v\f");  // trailing blank space of every kind, as a text trim drops it
    dc->SetBkMode(pal::TRANSPARENT);
    dc->SetTextColor(second);
    RECT title_rc = m_rcTitle;
    title_rc.top += 2;
    dc->DrawText(title, &title_rc, pal::DT_CENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);

    dc->FillSolidRect(&m_rcGraph, m_bLogEvtGrp ? kFlash : kPanel);
    Frame(dc, m_rcGraph, second);

    pal::CPen pen;
    pen.CreatePen(pal::PS_SOLID, 1, second);
    pal::CBrush brush;
    brush.CreateSolidBrush(m_bAgentOn ? kLampOn : kLampOff);
    pal::CPen* old_pen = dc->SelectObject(&pen);
    pal::CBrush* old_brush = dc->SelectObject(&brush);
    dc->Ellipse(&m_rcLamp);
    // The old pen and brush go back in before the local ones are destroyed, as GDI objects must
    // not be deleted while selected.
    dc->SelectObject(old_pen);
    dc->SelectObject(old_brush);

    // The three bars have the same height, so H serves them all. With H = 59, a figure of 50 gives
    // 29 pixels.
    const int H = m_rcCpu.bottom - m_rcCpu.top;
    const int cpu[3] = {H * m_nCpuSys / 100, H * m_nCpuUsr / 100, H * m_nCpuLow / 100};
    const COLORREF cpu_colors[3] = {kBarFill, kCpuUser, kCpuLow};
    DrawBar(dc, m_rcCpu, cpu, cpu_colors, 3);
    int memory = 0;
    // The input is the free share but the bar shows the used one: 30 free with H = 59 gives 59 *
    // 70 / 100 = 41. A negative rate leaves the bar empty, and H - 2 keeps a full one within the
    // frame.
    if (m_nMemoryFreeRate >= 0) memory = std::min(H * (100 - m_nMemoryFreeRate) / 100, H - 2);
    DrawBar(dc, m_rcMemory, &memory, &kBarFill, 1);
    int sessions = 0;
    // Both numbers must be positive, which also rules out a division by zero.
    if (m_nSessionConnCount > 0 && m_nMaxSession > 0) {
        const int count = std::min(m_nSessionConnCount, m_nMaxSession);
        // Rounds down to whole percents first: 150 of 200 is 75 and, with H = 59, 44 pixels, while
        // 1 of 200 is 0 and draws nothing.
        sessions = std::min(H * (count * 100 / m_nMaxSession) / 100, H - 2);
    }
    DrawBar(dc, m_rcSession, &sessions, &kBarFill, 1);
    if (old_font != nullptr) dc->SelectObject(old_font);

    screen->BitBlt(0, 0, client.right - client.left, client.bottom - client.top, &mem, 0, 0, pal::SRCCOPY);
    // The bitmap is deselected only after the copy, which still reads from it, and before both
    // objects are destroyed.
    mem.SelectObject(old_bitmap);
}

BOOL CGraphSysMon::PreTranslateMessage(pal::MSG* msg) {
    if (msg->message == pal::WM_MOUSEMOVE && msg->hwnd == m_hWnd && !m_strTooltip.empty()) {
        CXInfoTip* tip = zelcontrol::GetInfoTip();
        auto it = tip->m_tools.find(m_hWnd);
        // The current text is written into the tool's entry just before the event is relayed, so a
        // changed tooltip needs no new registration.
        if (it != tip->m_tools.end()) it->second->szText = m_strTooltip;
        tip->RelayEvent(msg);
    }
    return pal::CWnd::PreTranslateMessage(msg);
}

LRESULT CGraphSysMon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            // -1 means that creation failed, so no tool is registered. The tip window is shared
            // and is created by the first control that finds it absent.
            if (r != -1) {
                CXInfoTip* tip = zelcontrol::GetInfoTip();
                if (!tip->IsWindow()) tip->Create(this);
                tip->AddTool(this);
            }
            return r;
        }
        case pal::WM_DESTROY: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            // The entry is keyed by window handle and has to go with the window, or the shared tip
            // would keep a tool for a dead handle.
            zelcontrol::GetInfoTip()->m_tools.erase(m_hWnd);
            return r;
        }
        case pal::WM_ERASEBKGND:
            // All drawing happens here; returning 1 reports the background as erased.
            if (pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam))) Draw(dc);
            return 1;
        case pal::WM_PAINT: {
            // Constructing the paint context validates the window and, when an erase is pending,
            // sends WM_ERASEBKGND, which does the drawing.
            pal::CPaintDC dc(this);
            return 0;
        }
        case pal::WM_TIMER:
            if (wParam == 1) {
                SetLogEvtGrp(0);
                return 0;
            }
            break;
        case pal::WM_LBUTTONDBLCLK:
            zelcontrol::SendToParent(
                this, zelcontrol::WM_ZELCTRL_EVENT,
                zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_SYSMON_DBLCLK),
                static_cast<LPARAM>(m_hWnd));
            break;
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
