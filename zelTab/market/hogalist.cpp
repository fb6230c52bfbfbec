// The order book cell.

#include "hogalist.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pal/com/bstr.h"
#include "pal/com/olefont.h"
#include "pal/profile.h"
#include "pwctl/pwctl.h"
#include "records.h"
#include "rolbase/rolbase.h"
#include "wexmain32/wexmain32.h"
#include "zelcontrol/popupmenu.h"
#include "zeldrawing/font.h"

static_assert(kBasicBlockSize == kCellBlockSize && kBasicBlockSize == kVdBlockSize);

namespace {

constexpr pal::UINT kHogaWexReply = 2025;    // WM_WEX_RP
constexpr pal::UINT kHogaWexPublish = 2031;  // WM_WEX_PB
constexpr int kHogaViewId = 102;
constexpr int kHogaPanelId = 3012;
constexpr int kHogaSignalsId = 3037;
constexpr double kHogaVirtualHeight = 440.0;

template <class Fn>
Fn HogaUtilityExport(const char* name) {
    void* module = pwctl_GetExternalModuleHandle("rolutility");
    return module != nullptr ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
}

}  // namespace

IVdCurrent* MakeVdCurrent() {
    auto make = HogaUtilityExport<VdcGetIVdCurrentFn>("vdc_GetIVdCurrent");
    return make != nullptr ? make() : nullptr;
}

IVdChart* MakeVdChart() {
    auto make = HogaUtilityExport<VdcGetIVdChartFn>("vdc_GetIVdChart");
    return make != nullptr ? make() : nullptr;
}

void RelayViewLoading(ICellCommon* cell, pal::WPARAM loading, int id) {
    auto* sink = static_cast<ICellSink*>(cell->GetCellContext());
    if (sink == nullptr) return;
    if (loading == 1)
        sink->BeginRequest(id);
    else
        sink->EndRequest(id);
}

int TrackCellMenu(ICellCommon* cell, int x, int y) {
    zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu();
    if (menu == nullptr) return 0;
    pal::CPoint at(x, y);
    cell->ClientToScreen(&at);
    menu->ResetTarget();
    menu->SetTargetInfo(cell->m_hWnd, Quillbarrow_GetScreenNumFromChild(cell->m_hWnd), "", 1, 1, 1);
    return menu->TrackPopup(at.x, at.y, cell, 0, 1);
}

CHogaListWnd::CHogaListWnd() {
    pal::AtlAxWinInit();
}

CHogaListWnd::~CHogaListWnd() = default;

int CHogaListWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    CreateChildren();
    m_pTrWnd->LinkCell(this);
    m_pTrWnd->AddNotifyCell(this);
    return 0;
}

void CHogaListWnd::CreateChildren() {
    if (m_hWnd == 0) return;
    if (!panel_) {
        panel_.reset(MakeVdCurrent());
        if (panel_ &&
            panel_->Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 0, 0}, this, kHogaPanelId)) {
            panel_->SetOption1(0);
            panel_->SetOption2(compact_ ? -1 : 0);
            panel_->SetOption3(1);
            if (compact_) panel_->SetOption4(1);
        } else if (panel_) {
            panel_->DestroyWindow();
            panel_.reset();
        }
    }
    if (compact_) return;
    if (view_.Host() == nullptr) {
        if (!view_.Create(
                this, rizviews::kHogaListProgId, kHogaViewId, rizviews::ISHogaList2::kIid,
                [this](pal::DISPID id, const std::vector<pal::VARIANT>& args) { OnViewEvent(id, args); }))
            return;
        layout_ = 1;
        rizviews::ISHogaList2* view = GetView();
        pal::com::Bstr name("ZELTAB_TIME_01");
        view->SetLayoutName(name.get());
        view->SetOption1(-1);
        view->SetOption2(-1);
        view->SetOption3(0);
    }
    if (!signals_) {
        signals_ = std::make_unique<CSignalWnd>();
        signals_->SetTrWnd(m_pTrWnd);
        if (!signals_->Create(nullptr, "Signals", pal::WS_CHILD, pal::RECT{0, 0, 0, 0}, this, kHogaSignalsId))
            signals_.reset();
    }
}

void CHogaListWnd::OnDestroy() {
    // The pending inquiry is not cancelled, but its reply will find no window: the wait cursor it
    // started ends now rather than stay counted on a window that is gone.
    DropPendingRequest(m_hWnd, tick_request_);
    if (panel_) {
        panel_->DestroyWindow();
        panel_.reset();
    }
    view_.Destroy();
    if (signals_) {
        signals_->DestroyWindow();
        signals_.reset();
    }
    ICellCommon::OnDestroy();
}

void CHogaListWnd::RecalcLayout() {
    if (m_hWnd == 0) return;
    pal::RECT rc;
    GetClientRect(&rc);
    const int h = zelGetControlHeight(0);
    const int split = compact_ ? static_cast<int>(rc.right) : std::max<int>((rc.right - rc.left) / 2, 420);
    int panel_bottom = static_cast<int>(rc.top) + (compact_ ? 8 : 12) * h + 6;
    if (rc.bottom >= 12 * h && rc.bottom < 15 * h) panel_bottom = static_cast<int>(rc.bottom);
    if (panel_ && panel_->m_hWnd != 0)
        panel_->MoveWindow(rc.left, rc.top, split - rc.left, panel_bottom - rc.top);
    if (pal::CWnd* host = view_.Host()) {
        const int x = split + 5;
        const int w = static_cast<int>(rc.right) - x;
        const int layout = w < 280 ? 3 : (w < 330 ? 4 : 1);
        if (layout != layout_) {
            layout_ = layout;
            char name[32];
            std::snprintf(name, sizeof name, "ZELTAB_TIME_%02d", layout);
            pal::com::Bstr text(name);
            GetView()->SetLayoutName(text.get());
        }
        host->MoveWindow(x, rc.top, w, panel_bottom - rc.top);
    }
    if (signals_ && signals_->m_hWnd != 0) {
        if (rc.bottom >= 15 * h)
            signals_->SetWindowPos(nullptr, rc.left + 1, panel_bottom + 5, rc.right - (rc.left + 1),
                                   rc.bottom - (panel_bottom + 5), pal::SWP_SHOWWINDOW | pal::SWP_NOZORDER);
        else
            signals_->SetWindowPos(
                nullptr, 0, 0, 0, 0,
                pal::SWP_HIDEWINDOW | pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER);
    }
}

void CHogaListWnd::SetCode(const char* code) {
    const std::string symbol = code != nullptr ? code : "";
    block_announced_ = false;
    pal::com::Bstr params("SCODE=" + symbol);
    if (panel_) panel_->SetCode(symbol.c_str());
    if (rizviews::ISHogaList2* view = GetView()) view->SetCode(params.get());
    if (signals_ && signals_->m_hWnd != 0 && signals_->IsWindowVisible()) signals_->SetCode(symbol.c_str());
    // The ticks and the profile are those of the shown symbol only.
    ticks_.clear();
    profile_.clear();
    SendTickInquiry(symbol);
}

void CHogaListWnd::SendTickInquiry(const std::string& code) {
    // An inquiry that a new one replaces ends its wait cursor now: its reply will be ignored.
    DropPendingRequest(m_hWnd, tick_request_);
    if (code.empty()) return;
    const std::vector<unsigned char> input = BuildTickInput(code);
    tick_request_ = WexRq(m_hWnd, kTickSubject, input.data(), kTickInputSize, 0x1000000, 20, 1, 0, 0);
    if (tick_request_ >= 10) pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
}

// The symbol's data block is the one the panel fetched for the screen's symbol (a cell that
// follows the symbol may ask before this one was told the new symbol), swapped to host order.
bool CHogaListWnd::CopyDataBlock(int cell, void* buffer) const {
    if (cell != kBasicBlockCell || buffer == nullptr || !panel_ || m_pTrWnd == nullptr) return false;
    std::vector<unsigned char> block(kBasicBlockSize, 0);
    if (!panel_->GetDataBlock(m_pTrWnd->GetSymbol(), block.data(), kBasicBlockSize)) return false;
    SwapBasicBlock(block.data());
    std::memcpy(buffer, block.data(), block.size());
    return true;
}

// The end of a load of the panel or the view: once the panel holds the symbol's block, the
// cells that read it are told to load it, once per symbol.
void CHogaListWnd::OnLoadEnded() {
    std::vector<unsigned char> block(kBasicBlockSize, 0);
    if (block_announced_ || !CopyDataBlock(kBasicBlockCell, block.data())) return;
    block_announced_ = true;
    if (auto* sink = static_cast<ICellSink*>(GetCellContext())) sink->NotifyAllCells(kBasicCommandLoad);
}

pal::LRESULT CHogaListWnd::OnTickReply(pal::WPARAM request, pal::LPARAM map) {
    // The pending inquiry's own reply ends the wait cursor its request started, and so does the
    // request layer's failure notice while the inquiry is out (a reply it cannot read, the PC
    // server's end); a reply the cell did not wait for ends nothing.
    if (TakePendingReply(m_hWnd, static_cast<int>(request), tick_request_) != PendingReply::kOwn) return 0;
    std::vector<unsigned char> reply(kTickReplySize, 0);
    const int read = WexGetRp(m_hWnd, static_cast<int>(map), nullptr, reply.data(), kTickReplySize, nullptr,
                              nullptr, 0, nullptr);
    if (read < 1) return 0;
    SwapTickReply(reply.data());
    for (const TickEntry& tick : ReadTicks(reply.data(), read)) {
        ticks_.push_back(tick);
        AddToProfile(profile_, tick);
    }
    return 1;
}

void CHogaListWnd::OnPricePicked(pal::WPARAM wParam, pal::LPARAM lParam) {
    if (wParam != 0 || static_cast<long>(lParam) <= 0 || m_pTrWnd == nullptr) return;
    CodeEditItem item;
    const char* symbol = m_pTrWnd->GetSymbol();
    item.code = symbol != nullptr ? symbol : "";
    item.price = static_cast<float>(static_cast<long>(lParam)) / 100.0f;
    m_pTrWnd->OnGlobalCode(&item, 1);
}

void CHogaListWnd::OnViewEvent(pal::DISPID id, const std::vector<pal::VARIANT>& args) {
    if (id != rizviews::kEventPoint || args.size() < 3 || ViewArgText(args[0]) != "OnRButtonDown") return;
    // The view gives the click in this cell's client coordinates, as the list cells' views do:
    // the menu opens at that point. Moving it right by half the cell's width (as for a point of
    // the view's own, which stands in the cell's right half) would open it that far beside the
    // pointer.
    const int command =
        menu_chooser_(this, static_cast<int>(ViewArgLong(args[1])), static_cast<int>(ViewArgLong(args[2])));
    RunViewExport(GetView(), command);
}

void CHogaListWnd::SaveSettings(const char* section) {
    if (m_pTrWnd == nullptr) return;
    const char* ini = m_pTrWnd->GetIniPath();
    if (section == nullptr || ini == nullptr) return;
    pal::Profile::WriteKeys(section,
                            {{"HOGALIST_SHOW_CHART", std::to_string(chart_flag_)},
                             {"HOGALIST_SLIDER_POS", std::to_string(slider_pos_)}},
                            ini);
}

void CHogaListWnd::LoadSettings(const char* section) {
    if (m_pTrWnd == nullptr) return;
    const char* ini = m_pTrWnd->GetIniPath();
    chart_flag_ = static_cast<int>(pal::Profile::GetInt(section, "HOGALIST_SHOW_CHART", 1, ini));
    slider_pos_ = static_cast<int>(pal::Profile::GetInt(section, "HOGALIST_SLIDER_POS", -1, ini));
}

void CHogaListWnd::ApplyFonts() {
    rizviews::ISHogaList2* view = GetView();
    if (view == nullptr) return;
    if (pal::IFontDisp* font = MakeViewFont()) {
        view->SetFont(font);
        font->Release();
    }
}

void CHogaListWnd::OnCellNotify(void* data, int code) {
    if (data != nullptr || code != kCellNoticeColors) return;
    if (rizviews::ISHogaList2* view = GetView()) view->Refresh();
    if (signals_) signals_->OnCellNotify(nullptr, kCellNoticeColors);
}

pal::BOOL CHogaListWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    if (id == 200 || id == 201) return pal::TRUE;
    if (id == 202) {
        chart_flag_ = 1 - chart_flag_;
        RecalcLayout();
        return pal::TRUE;
    }
    return ICellCommon::OnCommand(wParam, lParam);
}

void CHogaListWnd::OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) {
    pal::SCROLLINFO info{};
    info.cbSize = sizeof info;
    GetScrollInfo(pal::SB_VERT, &info, pal::SIF_ALL);
    const int h = zelGetControlHeight(0);
    const double pixel = std::trunc(scroll_pos_ / 100.0 * kHogaVirtualHeight);
    auto percent = [](double pixels) { return static_cast<int>(pixels / kHogaVirtualHeight * 100.0); };
    // A page moves by the bar's page (in percent), at least one line: a page step that gave the
    // position back unchanged would leave the page keys without effect. SB_TOP likewise moves the
    // position with the bar, so that the next step starts from where the bar shows.
    const int page = std::max(percent(h), static_cast<int>(info.nPage));
    int next = scroll_pos_;
    bool moved = true;
    switch (code) {
        case pal::SB_LINEUP:
            next = std::max(percent(pixel - h), info.nMin);
            break;
        case pal::SB_LINEDOWN:
            next = std::min(percent(pixel + h), info.nMax);
            break;
        case pal::SB_PAGEUP:
            next = std::max(scroll_pos_ - page, info.nMin);
            break;
        case pal::SB_PAGEDOWN:
            next = std::min(scroll_pos_ + page, info.nMax);
            break;
        case pal::SB_THUMBTRACK:
            next = std::clamp(static_cast<int>(pos), info.nMin, std::max(info.nMin, info.nMax));
            break;
        case pal::SB_TOP:
            next = info.nMin;
            break;
        case pal::SB_BOTTOM:
            SetScrollPos(pal::SB_VERT, info.nMax - static_cast<int>(info.nPage));
            next = info.nMax;
            break;
        default:
            moved = false;
    }
    if (moved) {
        prev_scroll_pos_ = scroll_pos_;
        if (code != pal::SB_BOTTOM) SetScrollPos(pal::SB_VERT, next);
        ScrollWindow(0, prev_scroll_pos_ - next);
        scroll_pos_ = next < 0 ? 0 : (next > 100 ? prev_scroll_pos_ : next);
    }
    ICellCommon::OnVScroll(code, pos, bar);
}

pal::LRESULT CHogaListWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case WM_ZELTAB_VIEWLOADING:
            RelayViewLoading(this, wParam, 3011);
            if (wParam != 1) OnLoadEnded();
            return 0;
        case WM_ZELTAB_PRICEPICKED:
            OnPricePicked(wParam, lParam);
            return 0;
        case kHogaWexReply:
            return OnTickReply(wParam, lParam);
        case kHogaWexPublish:
            return 0;
        default:
            return ICellCommon::WindowProc(message, wParam, lParam);
    }
}
