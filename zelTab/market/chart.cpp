// The chart cells.

#include "chart.h"

#include "hogalist.h"
#include "zelcontrol/fontmgr.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zodori.h"

namespace {

constexpr int kChartWindowId = 101;
constexpr int kChartCellId = 3027;
constexpr int kChartUserKeyCode = 23;

// The user key as the tab screen read it when it was made: the screens' link steps clear the
// global codes, code 23 with them, so reading the code at a later save would give another key
// than the next session's load. A host that keeps no key: code 23 as it is now.
std::string ChartUserKey(ITrWnd* host) {
    // A missing host and a host that answers null both fall through to the global code. Without
    // the global object the key is empty.
    if (const char* kept = host != nullptr ? host->GetUserKey() : nullptr) return kept;
    IGlobal* global = vdd_GetIGlobal();
    std::string key;
    if (global != nullptr) global->GetGlobalCode(kChartUserKeyCode, key);
    return key;
}

}  // namespace

// A null section counts as empty: "tab" gives "tab_chart", null gives "_chart".
std::string ChartSectionName(const char* section) {
    return std::string(section != nullptr ? section : "") + "_chart";
}

// With key "u1" and section "tab" the name is "u1_tab_chart". Saving and loading both build it
// here, so a change to the form would leave earlier saved states unfound.
std::string ChartUserSectionName(const char* user_key, const char* section) {
    return std::string(user_key != nullptr ? user_key : "") + "_" + ChartSectionName(section);
}

// Command 1 gives 'D' and command 5 gives 'M', the period LoadSettings falls back on. Any other
// command gives 0, which OnCellCommand takes as no period.
char ChartPeriodKey(int command) {
    static constexpr char kKeys[] = {'D', 'W', 'L', 'Y', 'M', 'T'};
    return command >= 1 && command <= 6 ? kKeys[command - 1] : 0;
}

// The Chart tab.

CChartWnd::~CChartWnd() = default;

// Without a host the creation fails, but without a chart object it goes on: the other methods test
// chart_ and do nothing. The chart starts with an empty rectangle and gets its size in
// RecalcLayout.
int CChartWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    user_key_ = ChartUserKey(m_pTrWnd);
    if (!chart_) {
        chart_.reset(MakeVdChart());
        if (chart_) {
            chart_->SetOption1(333);
            chart_->SetOption2(0, 0, 1);
            chart_->SetOption3(0);
            // A chart whose window cannot be made is kept; its calls go on, layout and paint skip it.
            chart_->Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 0, 0}, this, kChartWindowId);
            chart_->SetCode("");
        }
    }
    // Linked last, so the user key and the chart are already in place when the host learns of the
    // cell.
    m_pTrWnd->LinkCell(this);
    return 0;
}

// The chart's window goes before its object, and both before the base class cleans up. Calls that
// arrive later find chart_ empty and return.
void CChartWnd::OnDestroy() {
    if (chart_) {
        if (chart_->m_hWnd != 0) chart_->DestroyWindow();
        chart_.reset();
    }
    ICellCommon::OnDestroy();
}

void CChartWnd::RecalcLayout() {
    if (m_hWnd == 0 || !chart_ || chart_->m_hWnd == 0) return;
    pal::RECT rc;
    // The chart fills the client area below the gap: with 400 x 300 and a gap of 4 it sits at 0,4
    // with a size of 400 x 296.
    GetClientRect(&rc);
    const int top = static_cast<int>(rc.top) + zelGetControlVGap();
    chart_->MoveWindow(rc.left, top, rc.right - rc.left, rc.bottom - top);
}

void CChartWnd::SetCode(const char* code) {
    if (chart_) chart_->SetCode(code != nullptr ? code : "");
}

void CChartWnd::ResetContent() {
    if (chart_) chart_->SetCode("");
}

void CChartWnd::OnCellCommand(int code) {
    if (const char key = ChartPeriodKey(code); key != 0 && chart_) chart_->SetPeriod(key, 1, 400);
}

void CChartWnd::OnCellNotify(void* data, int code) {
    if (data == nullptr && code == kCellNoticeColors && chart_) chart_->Refresh();
}

// The state is kept in two places: one addressed by user key and section separately, the other by
// the joined name. LoadSettings must use the same key and names to find them.
void CChartWnd::SaveSettings(const char* section) {
    if (!chart_) return;
    chart_->SaveState1(user_key_.c_str(), ChartSectionName(section).c_str());
    chart_->SaveState2(ChartUserSectionName(user_key_.c_str(), section).c_str());
}

void CChartWnd::LoadSettings(const char* section) {
    if (!chart_) return;
    const std::string user_section = ChartUserSectionName(user_key_.c_str(), section);
    // The default period is set before the other two loads, which run whether or not this one
    // succeeded; moved after them, it could override what they restored.
    if (!chart_->LoadState(user_section.c_str())) chart_->SetPeriod('M', 1, 400);
    chart_->LoadState1(user_key_.c_str(), ChartSectionName(section).c_str());
    chart_->LoadState2(user_section.c_str(), 1, "");
}

pal::LRESULT CChartWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == WM_ZELTAB_VIEWLOADING) {
        // Passed on under this cell's number and answered here, so the base class does not see the
        // message.
        RelayViewLoading(this, wParam, kChartCellId);
        return 0;
    }
    return ICellCommon::WindowProc(message, wParam, lParam);
}

// The chart strip.

CZovChart::CZovChart() : chart_(MakeVdChart()) {}

CZovChart::~CZovChart() = default;

// The chart object exists since the constructor, but its window is not made here. A missing font
// manager does not stop the creation.
int CZovChart::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    if (zelcontrol::IGlbScrFontMgr* global = zel_GetIGlbScrFontMgr())
        font_mgr_ = global->GetWindowFontMgr(this);
    return 0;
}

// The font manager is fetched anew at each size change, and without one nothing is scaled. The
// chart is registered only once it has a window, and before the rescale, so that the same pass
// covers it.
void CZovChart::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    zelcontrol::IGlbScrFontMgr* global = zel_GetIGlbScrFontMgr();
    font_mgr_ = global != nullptr ? global->GetWindowFontMgr(this) : nullptr;
    if (font_mgr_ == nullptr) return;
    pal::CSize size;
    font_mgr_->GetCurrentSize(&size);
    if (chart_ && chart_->m_hWnd != 0)
        if (pal::CWnd* wnd = chart_->GetWnd())
            font_mgr_->AddControl(wnd, pal::RECT{0, 0, size.cx, size.cy},
                                  zelcontrol::SCRFONT_ANCHORS{0.0, 0.0, 1.0, 0.0}, 3, nullptr, 4);
    font_mgr_->RescaleToClient(1, 0);
}

void CZovChart::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
    if (!chart_ || chart_->m_hWnd == 0 || !chart_->IsWindowVisible()) return;
    pal::RECT r;
    chart_->GetWindowRect(&r);
    ScreenToClient(&r);
    pal::CPen pen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    pal::CPen* old = dc.SelectObject(&pen);
    // The frame runs one pixel outside the chart. Right and bottom of a rectangle already lie just
    // past it, so only left and top are moved: a chart from 10,10 to 110,60 is framed from 9,9 to
    // 110,60.
    dc.MoveTo(r.left - 1, r.top - 1);
    dc.LineTo(r.right, r.top - 1);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left - 1, r.bottom);
    dc.LineTo(r.left - 1, r.top - 1);
    // The old pen goes back before the local one is destroyed, because a GDI pen must not be
    // deleted while it is selected.
    dc.SelectObject(old);
}

void CZovChart::OnDestroy() {
    // The chart object goes with the strip whether or not it has a window; its state is saved
    // only under a key that was set.
    if (chart_) {
        if (chart_->m_hWnd != 0) {
            // Saved while the chart still has its window. The key is written as decimal text, and
            // 0 means none was set.
            if (key_ != 0) chart_->SaveState1(std::to_string(key_).c_str(), "todaychart");
            chart_->DestroyWindow();
        }
        chart_.reset();
    }
    // Detached while the strip's own window still exists, before the base class handles the
    // destruction.
    if (font_mgr_ != nullptr) font_mgr_->DetachWindow(this);
    font_mgr_ = nullptr;
    pal::CWnd::OnDestroy();
}

// System colour changes stop here; the strip paints with colours from zelGetColor2.
pal::LRESULT CZovChart::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_SYSCOLORCHANGE) return 0;
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
