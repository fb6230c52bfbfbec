/*
 * Shows processor or memory load as a bar in a small window, refreshed by the window's own timer.
 * A tick runs Sample, which turns the manager's texts into numbers, then Draw straight onto the
 * window, then UpdateTip. Painting and mouse moves reuse the figures stored by the last tick and
 * do not sample.
 */
#include "cpuview.h"

#include <cstdio>
#include <cstdlib>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/text.h"

namespace vdsysmng {

namespace {

// Dots are drawn at odd offsets below this, inside the border.
constexpr int kDotLimit = 50;

}  // namespace

CCPUView::CCPUView(IDeskManager* manager) : m_pManager(manager) {}

CCPUView::~CCPUView() {
    // Done here because virtual calls no longer reach this class's OnDestroy once the base
    // destructor runs.
    DestroyWindow();
}

void CCPUView::SetShowMemory(bool show) {
    m_bShowMemory = show;
}

void CCPUView::SetInterval(pal::UINT interval_ms) {
    m_nInterval = interval_ms;
    // Without a window the interval is only stored, and OnCreate starts the timer with it.
    if (m_hWnd != 0) SetTimer(kTimerId, m_nInterval);
}

int CCPUView::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (m_tooltip.Create(this)) {
        m_tooltip.Activate(pal::FALSE);
        m_tooltip.SetMaxTipWidth(kTipWidth);
    }
    SetTimer(kTimerId, m_nInterval);
    return 0;
}

void CCPUView::OnDestroy() {
    KillTimer(kTimerId);
    if (m_tooltip.IsWindow()) m_tooltip.DestroyWindow();
    // A window created again gets a new tooltip control, so its tool must be added afresh.
    m_bToolAdded = false;
    CWnd::OnDestroy();
}

void CCPUView::OnTimer(pal::UINT_PTR id) {
    if (id != kTimerId) {
        CWnd::OnTimer(id);
        return;
    }
    Sample();
    pal::CClientDC dc(this);
    Draw(dc);
    UpdateTip();
}

void CCPUView::Sample() {
    // Cleared first, so a rejected reading shows as 0 and not as the previous figure.
    m_dCpuLoad = m_dMemLoad = m_dTotalMB = m_dAvailMB = 0;
    if (m_pManager->IsWin2000OrLater()) {
        m_pManager->RefreshCpuUsage();
        const double load = std::atof(m_pManager->GetCpuUsage());
        // Out of range values become 0 and are not clamped: 150 gives 0, not 100.
        m_dCpuLoad = load > 100 || load <= 0 ? 0 : load;
    }
    m_pManager->RefreshMemory();
    const double total = std::atof(m_pManager->GetTotalMemory());  // KB
    const double avail = std::atof(m_pManager->GetAvailMemory());
    const double used = total - avail;
    // Also keeps the division away from a zero total. 2048000 KB with 512000 available gives 75
    // percent, 2000 MB and 500 MB.
    if (total > 0 && used > 0) {
        m_dMemLoad = used / total * 100;
        m_dTotalMB = total / 1024;
        m_dAvailMB = avail / 1024;
    }
}

void CCPUView::Draw(pal::CDC& dc) {
    pal::CRect client;
    GetClientRect(&client);
    const int cx = client.Width();
    const int cy = client.Height();
    if (cx <= 0 || cy <= 0) return;

    // Drawn off-screen first, then copied in one go.
    pal::CDC mem;
    mem.CreateCompatibleDC(&dc);
    pal::CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, cx, cy);
    pal::CBitmap* old = mem.SelectObject(&bitmap);

    mem.FillSolidRect(0, 0, cx, cy, pal::RGB(0, 0, 0));
    mem.Draw3dRect(0, 0, cx, cy, kBorder, kBorder);
    for (int y = 1; y < kDotLimit && y < cy - 1; y += 2) {
        for (int x = 1; x < kDotLimit && x < cx - 1; x += 2)
            mem.SetPixel(x, y, kDot);
    }
    const int percent = static_cast<int>(m_bShowMemory ? m_dMemLoad : m_dCpuLoad);
    // The cast above cuts 37.9 to 37, and a window 102 high has 100 rows inside its border, so the
    // bar gets 37 rows.
    const int height = (cy - 2) * percent / 100;
    if (height > 0) mem.FillSolidRect(1, cy - 1 - height, cx - 2, height, kBar);

    dc.BitBlt(0, 0, cx, cy, &mem, 0, 0, pal::SRCCOPY);
    // The bitmap is destroyed before mem, so it must be deselected first.
    mem.SelectObject(old);
}

void CCPUView::UpdateTip() {
    static const std::string format = pal::ToCp949(
        "CPU 사용 : %.02f%c\n메모리 사용 : %.02f%c\n  - 전체 메모리 : %.0fMB\n  - 사용가능 메모리 : %.0fMB");
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), m_dCpuLoad, '%', m_dMemLoad, '%', m_dTotalMB,
                  m_dAvailMB);
    m_strTip = text;
    if (!m_tooltip.IsWindow()) return;
    // The tool watches the mouse over the client area itself (a rectangle tool is subclassed),
    // so the window's mouse messages reach the tip without relaying them one by one.
    if (!m_bToolAdded) {
        pal::CRect client;
        GetClientRect(&client);
        // If adding fails, the flag stays false and the next update tries again.
        m_bToolAdded = m_tooltip.AddTool(this, m_strTip.c_str(), &client, kToolId) != pal::FALSE;
    } else {
        m_tooltip.UpdateTipText(m_strTip.c_str(), this, kToolId);
    }
    m_tooltip.Activate(pal::TRUE);
}

void CCPUView::OnPaint() {
    pal::CPaintDC dc(this);
    Draw(dc);
}

pal::BOOL CCPUView::OnEraseBkgnd(pal::CDC* /*dc*/) {
    return pal::TRUE;  // the whole client area is painted by OnPaint
}

void CCPUView::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    UpdateTip();
    CWnd::OnMouseMove(flags, point);
}

}  // namespace vdsysmng
