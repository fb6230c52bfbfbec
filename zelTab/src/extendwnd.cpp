// The tab container and the cell factory.

#include "extendwnd.h"

#include <algorithm>

#include "catalog.h"
#include "cellclasses.h"
#include "cellcontrols.h"
#include "pal/controls/tabctrl.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/tab.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/zellog.h"

namespace {

constexpr pal::DWORD kContainerCellStyle =
    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN;
constexpr pal::DWORD kFinancialCellStyle = pal::WS_CHILD | pal::WS_VISIBLE;
constexpr pal::UINT kTcmSetExtendedStyle = 0x1334;
constexpr pal::UINT kColourNotice = 0x7EC;
constexpr pal::UINT kNoSymbolNoticeId = 3009;  // below the cell ids, above the strip's

bool IsOrderView(int id) {
    return id >= 3052 && id <= 3058;
}
bool IsFinancialCell(int id) {
    return id >= 3060 && id <= 3063;
}

}  // namespace

std::map<int, CellClass>& CellClasses() {
    static std::map<int, CellClass> classes = BuildCellClasses();
    return classes;
}

CExtendWnd::CExtendWnd() = default;

CExtendWnd::~CExtendWnd() {
    DestroyWindow();
    for (auto& [id, cell] : cells_)
        if (cell) cell->DestroyWindow();
    cells_.clear();
    DestroyChartStrip();
    if (notice_ != nullptr) ReleaseCellControl(notice_);
    ReleaseStrip();
}

void CExtendWnd::EndObject() {
    if (m_hWnd != 0) DestroyWindow();
    if (m_hWnd != 0) {
        // Deleting it now would end the window, and the cells, under the running handler.
        delete_when_gone_ = true;
        return;
    }
    delete this;  // NOLINT: the owner handed the object over
}

void CExtendWnd::PostNcDestroy() {
    pal::CWnd::PostNcDestroy();
    if (delete_when_gone_) delete this;  // NOLINT: its window and cells are gone
}

int CExtendWnd::StripHeight() {
    return zelGetControlHeight(0) + 4;
}

int CExtendWnd::NoticeHeight() {
    return zelGetControlHeight(0);
}

pal::CWnd* CExtendWnd::GetStripWnd() const {
    return strip_ != nullptr ? strip_->GetWnd() : nullptr;
}

ICellCommon* CExtendWnd::GetCellOf(int id) const {
    const auto it = cells_.find(id);
    return it == cells_.end() ? nullptr : it->second.get();
}

bool CExtendWnd::CopyDataBlock(int id, void* buffer) const {
    for (const auto& [cell_id, cell] : cells_)
        if (cell && cell->CopyDataBlock(id, buffer)) return true;
    return false;
}

int CExtendWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1 || host_ == nullptr) return -1;
    strip_ = zelCreateTabCtrl();
    if (strip_ == nullptr) return 0;
    if (!strip_->Create(pal::RECT{0, 0, 0, 0}, this, kTabStripId)) {
        ReleaseStrip();
        return 0;
    }
    pal::CWnd* strip = strip_->GetWnd();
    pal::CFont* font = zelGetCFont(4);
    strip->SendMessage(pal::WM_SETFONT,
                       font != nullptr ? reinterpret_cast<pal::WPARAM>(font->GetSafeHandle()) : 0, 1);
    strip->SendMessage(kTcmSetExtendedStyle, 0, 0x52002000);
    return 0;
}

void CExtendWnd::OnDestroy() {
    DestroyCells();
    pal::CWnd::OnDestroy();
}

void CExtendWnd::DestroyCells() {
    for (auto& [id, cell] : cells_)
        if (cell) cell->DestroyWindow();
    cells_.clear();
    DestroyChartStrip();
    if (notice_ != nullptr) ReleaseCellControl(notice_);
    notice_shown_ = false;
    tabs_.clear();
    ReleaseStrip();
    host_ = nullptr;
}

// The chart strip: built like a cell (the container as parent, its id as control id) but given
// neither host nor context. Its key is the tab screen's number, which names the chart's saved
// state. A strip whose window cannot be made is deleted.
bool CExtendWnd::MakeChartStrip() {
    if (chart_strip_) return true;
    auto strip = std::make_unique<CZovChart>();
    strip->SetKey(host_->GetScreenNumber());
    if (!strip->Create(nullptr, nullptr, kContainerCellStyle, pal::RECT{4, 28, 0, 0}, this,
                       static_cast<pal::UINT>(kChartStripTabId)))
        return false;
    chart_strip_ = std::move(strip);
    return true;
}

void CExtendWnd::DestroyChartStrip() {
    if (!chart_strip_) return;
    chart_strip_->DestroyWindow();
    chart_strip_.reset();
}

void CExtendWnd::ReleaseStrip() {
    zelcontrol::ITabCtrlEx* strip = std::exchange(strip_, nullptr);
    if (strip == nullptr) return;
    if (pal::CWnd* w = strip->GetWnd()) w->DestroyWindow();
    if (zelcore::IZelUnknown* unknown = strip->GetUnknown()) unknown->Release();
}

void CExtendWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
}

pal::BOOL CExtendWnd::OnEraseBkgnd(pal::CDC*) {
    return pal::TRUE;
}

void CExtendWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    LayoutCells();
}

pal::LRESULT CExtendWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_SYSCOLORCHANGE && strip_ != nullptr)
        strip_->SetColorE(PimColor(zelGetColor2(1, 0)));
    if (message == kColourNotice) return 0;
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

pal::BOOL CExtendWnd::OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    const auto* header = reinterpret_cast<const pal::NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == kTabStripId && header->code == pal::TCN_SELCHANGE) {
        OnTabSelChange();
        if (result != nullptr) *result = 0;
        return pal::TRUE;
    }
    return pal::CWnd::OnNotify(wParam, lParam, result);
}

void CExtendWnd::OnTabSelChange() {
    pal::CWnd* strip = GetStripWnd();
    if (strip == nullptr) return;
    SelectTab(TabIndexAt(static_cast<int>(strip->SendMessage(pal::TCM_GETCURSEL, 0, 0))), pal::FALSE);
}

// Only the tabs with a caption have a strip tab, in the order of the tab list: the tabs without
// one (the chart strip, 3037) lie between them in the list, so that a strip position and a list
// index differ after the first of those.
int CExtendWnd::StripPosition(int index) const {
    if (index < 0 || index >= static_cast<int>(tabs_.size()) ||
        TabCaption(tabs_[static_cast<std::size_t>(index)]) == nullptr)
        return -1;
    return static_cast<int>(std::count_if(tabs_.begin(), tabs_.begin() + index,
                                          [](int id) { return TabCaption(id) != nullptr; }));
}

int CExtendWnd::TabIndexAt(int position) const {
    for (int index = 0, seen = 0; index < static_cast<int>(tabs_.size()); ++index) {
        if (TabCaption(tabs_[static_cast<std::size_t>(index)]) == nullptr) continue;
        if (seen++ == position) return index;
    }
    return -1;
}

void CExtendWnd::PutStripOn(int index) {
    // A tab without a strip tab leaves the strip as it is.
    if (const int position = StripPosition(index); position >= 0 && strip_ != nullptr)
        strip_->GetWnd()->SendMessage(pal::TCM_SETCURSEL, static_cast<pal::WPARAM>(position), 0);
}

void CExtendWnd::SetTabs(std::vector<int> ids) {
    tabs_ = std::move(ids);
    int position = 0;
    for (const int id : tabs_) {
        const char* caption = TabCaption(id);
        if (caption == nullptr || strip_ == nullptr) continue;
        strip_->InsertTab(position++, caption);
    }
}

void CExtendWnd::AddTab(int id) {
    tabs_.push_back(id);
    const int position = StripPosition(static_cast<int>(tabs_.size()) - 1);
    if (position >= 0 && strip_ != nullptr) strip_->InsertTab(position, TabCaption(id));
}

void CExtendWnd::SelectTab(int index, pal::BOOL set_strip) {
    if (strip_ == nullptr || host_ == nullptr || index < 0 || index >= static_cast<int>(tabs_.size())) return;
    const int id = tabs_[static_cast<std::size_t>(index)];
    host_->SetTabState(report_code_, index);
    if (set_strip) PutStripOn(index);
    if (ICellCommon* cell = GetCellOf(id)) cell->ApplyColors();
    ActivateCell(id);
    LayoutCells();
    const std::string symbol = host_ != nullptr && host_->GetSymbol() != nullptr ? host_->GetSymbol() : "";
    if (!symbol.empty())
        if (ICellCommon* cell = GetCellOf(id)) cell->SetCode(symbol.c_str());
}

void CExtendWnd::SelectTabWithParams(int index, const std::string& params) {
    if (strip_ == nullptr || host_ == nullptr || index < 0 || index >= static_cast<int>(tabs_.size())) return;
    const int id = tabs_[static_cast<std::size_t>(index)];
    host_->SetTabState(report_code_, index);
    PutStripOn(index);
    ActivateCell(id);
    LayoutCells();
    if (ICellCommon* cell = GetCellOf(id)) cell->ApplyParams(params.c_str());
}

pal::BOOL CExtendWnd::ActivateCell(int id) {
    if (m_hWnd == 0 || host_ == nullptr) return pal::FALSE;
    // The strip is shown while its tab is current and hidden otherwise; nothing else reaches it.
    if (id == kChartStripTabId && !MakeChartStrip()) return pal::FALSE;
    if (chart_strip_) chart_strip_->ShowWindow(id == kChartStripTabId ? pal::SW_SHOW : pal::SW_HIDE);
    const bool known = cells_.contains(id);
    if (!known && id != kChartStripTabId) {
        const auto found = CellClasses().find(id);
        const CellCreator make = found == CellClasses().end() ? nullptr : found->second.container;
        if (make != nullptr) {
            const int value = (id == 3060 || id == 3061) ? mode_ : 0;
            std::unique_ptr<ICellCommon> cell = make(value);
            static constexpr int kWithSink[] = {3011, 3020, 3014, 3017, 3018, 3021, 3026, 3027};
            if (std::find(std::begin(kWithSink), std::end(kWithSink), id) != std::end(kWithSink))
                cell->SetCellContext(host_->GetCellSink());
            cell->SetTrWnd(host_);
            if (id == 3020) cell->SetAutomatic(true);
            if ((id == 3060 || id == 3061) && refresh_ != 0) cell->SetRefresh(true);
            const bool financial = IsFinancialCell(id);
            const pal::RECT rc = financial ? pal::RECT{0, 0, 0, 0} : pal::RECT{4, 28, 0, 0};
            const bool made =
                cell->Create(nullptr, nullptr, financial ? kFinancialCellStyle : kContainerCellStyle, rc,
                             this, static_cast<pal::UINT>(id)) != pal::FALSE;
            // A cell whose window could not be made is deleted here rather than kept half-made, so
            // that its next showing tries again. The shown cell then stays as it was, except under
            // a financial cell's tab: that goes on and hides the others, showing nothing.
            if (!made && !financial) return pal::FALSE;
            if (made) {
                // The class table may hold another kind of cell under the watchlist's id.
                if (auto* loader = id == 3026 ? dynamic_cast<CDllLoaderWnd*>(cell.get()) : nullptr)
                    loader->LoadScreenDll();
                ICellCommon* held = cell.get();
                cells_.emplace(id, std::move(cell));
                if (id == 3060) {
                    held->ShowWindow(pal::SW_SHOW);
                    if (refresh_ != 0) held->OnCellNotify(nullptr, kCellNoticeRefresh);
                } else if (id == 3061) {
                    if (refresh_ != 0) held->OnCellNotify(nullptr, kCellNoticeRefresh);
                } else if (id == 3062) {
                    held->OnCellNotify(nullptr, 6);
                } else if (id == 3063) {
                    if (refresh_ != 0) held->OnCellNotify(nullptr, kCellNoticeRefresh);
                    held->OnCellNotify(nullptr, 6);
                }
            }
        }
    }
    for (auto& [cell_id, cell] : cells_) {
        if (cell_id != id) {
            cell->ShowWindow(pal::SW_HIDE);
            host_->RemoveNotifyCell(cell.get());
            continue;
        }
        cell->ShowWindow(pal::SW_SHOW);
        cell->ApplyFonts();
        cell->RecalcLayout();
        host_->AddNotifyCell(cell.get());
        const char* section = host_->GetSectionName();
        if (!known && section != nullptr && *section != '\0') cell->LoadSettings(section);
        if (IsOrderView(cell_id)) {
            CodeEditItem record;
            record.account = account_;
            cell->OnCellNotify(&record, kCellNoticeShown);
        } else {
            cell->OnCellNotify(nullptr, kCellNoticeShown);
        }
    }
    return pal::TRUE;
}

void CExtendWnd::LayoutCells() {
    if (m_hWnd == 0) return;
    pal::RECT rc;
    GetClientRect(&rc);
    if (pal::CWnd* strip = GetStripWnd()) strip->MoveWindow(&rc, pal::TRUE);
    if (host_ == nullptr) return;
    // A cell that shows a symbol's data shows nothing while the screen has none: the notice
    // above it says so, and the cell moves down by its band.
    const bool notice = ShowsNoSymbolNotice();
    PlaceNoSymbolNotice(notice, rc.right - rc.left);
    const int h = StripHeight() + (notice ? NoticeHeight() : 0);
    const int index = host_->GetTabIndex(report_code_);
    if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
    const int id = tabs_[static_cast<std::size_t>(index)];
    pal::CWnd* current = id == kChartStripTabId ? static_cast<pal::CWnd*>(chart_strip_.get()) : GetCellOf(id);
    if (current != nullptr)
        current->SetWindowPos(nullptr, 0, h, rc.right - rc.left, rc.bottom - rc.top - h, 0);
}

bool CExtendWnd::ShowsNoSymbolNotice() const {
    if (host_ == nullptr) return false;
    const char* symbol = host_->GetSymbol();
    if (symbol != nullptr && *symbol != '\0') return false;
    const int index = host_->GetTabIndex(report_code_);
    if (index < 0 || index >= static_cast<int>(tabs_.size())) return false;
    const int id = tabs_[static_cast<std::size_t>(index)];
    return GetCellOf(id) != nullptr && TabShowsSymbol(id);
}

void CExtendWnd::OnSymbolChanged() {
    LayoutCells();
}

// The notice is a label in the band under the strip, over the strip's window (which spans the
// client), made the first time it is needed.
void CExtendWnd::PlaceNoSymbolNotice(bool shown, int width) {
    if (shown && notice_ == nullptr &&
        !CreateCellLabelEx(&notice_, this, kNoSymbolNoticeId, pal::RECT{0, 0, 0, 0},
                           EXLC("No symbol: choose a symbol in any screen and this screen shows it"), 0))
        notice_ = nullptr;
    if (notice_ != nullptr) {
        pal::CWnd* label = notice_->GetWnd();
        if (shown) {
            notice_->SetBackColor(zelGetColor2(1, 0));
            notice_->SetForeColor(zelGetColor2(2, 0));
            notice_->SetIndent(8);
            label->SetWindowPos(pal::wndTop, 0, StripHeight(), width, NoticeHeight(), pal::SWP_SHOWWINDOW);
        } else {
            label->ShowWindow(pal::SW_HIDE);
        }
    }
    if (shown == notice_shown_ || host_ == nullptr) return;
    notice_shown_ = shown;
    ZLOG(kZelTabLog, ZELWEXLOG_TRACE, "tab screen %d no-symbol notice %s", host_->GetScreenNumber(),
         shown ? "shown" : "gone");
}

void CExtendWnd::OnGlobalCode(const CodeEditItem* record, int kind) {
    int current = 0;
    if (host_ != nullptr) {
        const int index = host_->GetTabIndex(report_code_);
        if (index >= 0 && index < static_cast<int>(tabs_.size()))
            current = tabs_[static_cast<std::size_t>(index)];
    }
    for (auto& [id, cell] : cells_) {
        if (record == nullptr && kind >= 4) {
            cell->OnCellNotify(nullptr, kind);
            continue;
        }
        if (!IsOrderView(id)) continue;
        if (record != nullptr && !record->account.empty()) account_ = record->account;
        // The views read the record; they never change it.
        void* data = const_cast<CodeEditItem*>(record);
        cell->OnCellNotify(data, kind);
        if (id == current) cell->OnCellNotify(data, kCellNoticeShown);
    }
}

void CExtendWnd::ResetStripFont() {
    if (pal::CWnd* strip = GetStripWnd()) strip->SendMessage(pal::WM_SETFONT, 0, 1);
}

ICellCommon* CExtendWnd::CreateCell(int id, pal::CWnd* parent, void* context) {
    if (TabCaption(id) == nullptr) return nullptr;
    const auto found = CellClasses().find(id);
    const CellCreator make = found == CellClasses().end() ? nullptr : found->second.factory;
    if (make == nullptr) return nullptr;
    std::unique_ptr<ICellCommon> cell = make(0);
    cell->SetTrWnd(host_);
    static constexpr int kWithContext[] = {3011, 3018, 3021, 3026, 3027, 3020};
    if (std::find(std::begin(kWithContext), std::end(kWithContext), id) != std::end(kWithContext)) {
        if (id == 3020) cell->ForgetCellContext();
        cell->SetCellContext(context);
    } else if ((id == 3014 || id == 3017) && host_ != nullptr) {
        cell->SetCellContext(host_->GetCellSink());
    }
    if (id == 3020) cell->SetAutomatic(true);
    // A cell whose window cannot be made is deleted here: the caller gets nothing to own.
    if (!cell->Create(nullptr, nullptr, kContainerCellStyle, pal::RECT{0, 0, 0, 0}, parent,
                      static_cast<pal::UINT>(id)))
        return nullptr;
    // The class table may hold another kind of cell under the watchlist's id.
    if (auto* loader = id == 3026 ? dynamic_cast<CDllLoaderWnd*>(cell.get()) : nullptr)
        loader->LoadScreenDll();
    if (IsOrderView(id)) {
        CodeEditItem record;
        cell->OnCellNotify(&record, kCellNoticeShown);
    }
    cell->ForgetCellContext();
    return cell.release();
}
