// The details panel cell.

#include "infownd.h"

#include "../src/cellcontrols.h"
#include "pwctl/pwctl.h"
#include "wexmain32/wexmain32.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace {
// Runs a panel that shares its area between item statistics, a contrast cell and one of two
// switchable views, and feeds one of those views, the grid, by itself. SetCode hands the symbol to
// the inner cells and sends a first request; a readable reply releases a second one, whose rows
// FillFromTradeReply gathers in prices_ and running_total_ before they go to the grid. The two
// request ids decide which replies belong here, and a new code drops both. Toggle flips view_, and
// RecalcLayout turns that flag into what is visible.
constexpr int kInfoToggleId = 202;
constexpr int kInfoIconBar = 116;
constexpr int kInfoIconGrid = 101;
}  // namespace

CInfoWnd::~CInfoWnd() = default;

int CInfoWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    CreateCellButton(&toggle_, this, kInfoToggleId, pal::RECT{0, 0, 0, 0}, "", nullptr, kInfoIconBar);
    ICellSink* sink = m_pTrWnd->GetCellSink();
    // Makes one inner cell, or keeps the one already there. The screen and the sink are set before
    // Create because the cell's own OnCreate may need them: CItemInfoWnd refuses creation without
    // m_pTrWnd. A failed Create resets the pointer, so a non-null pointer means a window was made.
    auto make = [&](auto& cell, int id) -> bool {
        if (cell) return true;
        using Cell = typename std::remove_reference_t<decltype(cell)>::element_type;
        cell = std::make_unique<Cell>();
        cell->SetTrWnd(m_pTrWnd);
        cell->SetCellContext(sink);
        if (cell->Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 0, 0}, this,
                         static_cast<pal::UINT>(id)))
            return true;
        cell.reset();
        return false;
    };
    // The chain stops at the first failure and leaves the later children null, while the panel
    // itself is still created. The other methods therefore test a child's pointer before using it.
    if (make(contrast_, 3111) && make(item_info_, 3110) && make(trade_bar_, 3030) && !grid_) {
        grid_ = std::make_unique<CTradeBarGrid>();
        if (!grid_->CreateGrid(0x50000000, pal::RECT{0, 0, 0, 0}, this, 3113)) grid_.reset();
    }
    m_pTrWnd->AddNotifyCell(this);
    return 0;
}

void CInfoWnd::OnDestroy() {
    // The requests out are not cancelled, but their replies will find no window: the waits they
    // started end now rather than stay counted on a window that is gone.
    DropPendingRequest(m_hWnd, price_request_);
    DropPendingRequest(m_hWnd, trade_request_);
    for (ICellCommon* cell :
         {static_cast<ICellCommon*>(item_info_.get()), static_cast<ICellCommon*>(contrast_.get()),
          static_cast<ICellCommon*>(trade_bar_.get())})
        if (cell != nullptr) cell->DestroyWindow();
    if (grid_) grid_->DestroyWindow();
    item_info_.reset();
    contrast_.reset();
    trade_bar_.reset();
    grid_.reset();
    // toggle_ is a raw pointer that no unique_ptr frees, so it needs this explicit release.
    ReleaseCellControl(toggle_);
    ICellCommon::OnDestroy();
}

// Places the children from the control height h and the middle m. With a 400 pixel wide client and
// h = 20, m is 199, the statistics take 120 pixels (items 1 to 36 of that cell, six per row), y1
// is 121 and the view under the toggle starts at y2 = 141.
void CInfoWnd::RecalcLayout() {
    pal::RECT rc;
    GetClientRect(&rc);
    const int h = zelGetControlHeight(0);
    const int m = (rc.right - rc.left) / 2 - 1;
    if (item_info_) item_info_->MoveWindow(rc.left, rc.top, rc.right - rc.left, 6 * h);
    const int y1 = rc.top + 6 * h + 1;
    if (toggle_ != nullptr) toggle_->GetWnd()->MoveWindow(m, y1, 37, h);
    if (contrast_) contrast_->MoveWindow(rc.left, y1, m - rc.left, rc.bottom - y1);
    const int y2 = y1 + h;
    // view_ 0 shows the grid and 1 the trade bar. The one left out is hidden but not moved, so it
    // gets its rectangle when it is next shown.
    pal::CWnd* shown =
        view_ == 0 ? static_cast<pal::CWnd*>(grid_.get()) : static_cast<pal::CWnd*>(trade_bar_.get());
    pal::CWnd* hidden =
        view_ == 0 ? static_cast<pal::CWnd*>(trade_bar_.get()) : static_cast<pal::CWnd*>(grid_.get());
    if (shown != nullptr) {
        shown->MoveWindow(m, y2, rc.right - m, rc.bottom - y2);
        shown->ShowWindow(pal::SW_SHOW);
    }
    if (hidden != nullptr) hidden->ShowWindow(pal::SW_HIDE);
}

// Swaps the view without asking for data again: SetCode has already given the trade bar its code,
// and the grid keeps its rows while hidden.
void CInfoWnd::Toggle() {
    view_ = 1 - view_;
    if (toggle_ != nullptr) toggle_->SetIcon(view_ == 1 ? kInfoIconBar : kInfoIconGrid);
    RecalcLayout();
}

// Reads nothing from the section; it brings the button's icon in line with view_.
void CInfoWnd::LoadSettings(const char*) {
    if (toggle_ != nullptr) toggle_->SetIcon(view_ == 1 ? kInfoIconBar : kInfoIconGrid);
}

void CInfoWnd::ApplyFonts() {
    if (!grid_) return;
    // The grid keeps no font list of its own, so its font 0 would name none and a font change
    // would not reach it: it takes the cells' value font (kind 4) itself.
    grid_->SetDefFont(zelGetCFont(4));
    grid_->RedrawAll();
}

void CInfoWnd::OnCellNotify(void*, int code) {
    if (code == kCellNoticeColors && grid_) grid_->ReloadColors();
}

// Empties code_ along with the rows, so a caller that still needs the symbol has to set it
// afterwards, as SetCode does.
void CInfoWnd::Reset() {
    code_.clear();
    prices_.clear();
    running_total_ = 0;
    if (grid_) {
        grid_->ClearRows();
        grid_->Invalidate();
    }
}

void CInfoWnd::SetCode(const char* code) {
    Reset();
    code_ = code != nullptr ? code : "";
    // A trade-by-price reply still due for the earlier symbol no longer fills the grid.
    DropPendingRequest(m_hWnd, price_request_);
    DropPendingRequest(m_hWnd, trade_request_);
    // An empty code asks the host nothing (the inner cells do the same).
    if (!code_.empty()) {
        // The wait begins before the request goes out, so a request that gets no valid id has to
        // end it here; no reply would come to do so.
        pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
        const std::string in = CurrRequestInput(code_.c_str());
        price_request_ =
            WexRq(m_hWnd, kCurrSubject, in.data(), static_cast<int>(in.size()), 0x1000000, 20, 1, 0, 0);
        if (price_request_ < kFirstRequestId) pwctl_QEndWaitCursor(m_hWnd);
    }
    // An empty code is passed on as well, which lets the inner cells clear what they show.
    for (ICellCommon* cell :
         {static_cast<ICellCommon*>(contrast_.get()), static_cast<ICellCommon*>(item_info_.get()),
          static_cast<ICellCommon*>(trade_bar_.get())})
        if (cell != nullptr) cell->SetCode(code_.c_str());
}

// Adds to prices_ and running_total_ without clearing them, so Reset has to come first; otherwise
// the second loop would hand the earlier prices to the grid again.
void CInfoWnd::FillFromTradeReply(const char* r, int rows) {
    if (grid_) grid_->SetReferencePrice(RecF32(r, trade::kReference));
    for (int i = 0; i < rows; ++i) {
        const char* row = TradeRow(r, i);
        const std::uint32_t volume = RecLow32(row, trade_row::kVolume);
        running_total_ += volume;
        AddTrade(prices_, RecF32(row, trade_row::kPrice), volume, RecChar(row, trade_row::kSide));
    }
    if (!grid_) return;
    // A second pass is needed because a share depends on the finished total. A price with buy 300,
    // sell 100 and auction 0 has sum 400; with a total of 1600 its share is 25. The cast to double
    // keeps the division from being an integer one.
    for (const PriceEntry& e : prices_) {
        const std::uint32_t sum = e.buy + e.sell + e.auction;
        // A running total of 0 (every row without volume) gives a share of 0.
        const float share =
            running_total_ > 0 ? static_cast<float>(static_cast<double>(sum) / running_total_ * 100.0) : 0.0f;
        grid_->AddPriceRow(e.price, e.buy, e.sell, e.auction, sum, share);
    }
}

pal::LRESULT CInfoWnd::OnReply(pal::WPARAM id, pal::LPARAM map_id) {
    // The panel's own replies and the failure notice end the wait of the request they answer.
    const int request = static_cast<int>(id);
    const PendingReply price = TakePendingReply(m_hWnd, request, price_request_);
    // The id is tried against the trade request only if it was not the price request's, so one
    // reply settles at most one wait.
    const PendingReply trade = price == PendingReply::kOther
                                   ? TakePendingReply(m_hWnd, request, trade_request_)
                                   : PendingReply::kOther;
    if (price != PendingReply::kOwn && trade != PendingReply::kOwn) return 0;
    char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
    int flags = 0;
    if (price == PendingReply::kOwn) {
        std::vector<char> buf(kCurrReplySize, '\0');
        if (WexGetRp(m_hWnd, static_cast<int>(map_id), subject, buf.data(), kCurrReplySize, &flags, msg, 0,
                     nullptr) < 1)
            return 0;
        SwapCurrReply(buf.data());
        const std::string in = TradeRequestInput(code_.c_str());
        trade_request_ =
            WexRq(m_hWnd, kTradeSubject, in.data(), static_cast<int>(in.size()), 0x1000000, 20, 1, 0, 0);
        if (trade_request_ >= kFirstRequestId) pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
        return 1;
    }
    // Clearing comes before the read, so a failed read or a reply without rows leaves an empty
    // grid. code_ goes too, but the trade request was already built from it.
    Reset();
    std::vector<char> buf(kTradeReplySize, '\0');
    const int read = WexGetRp(m_hWnd, static_cast<int>(map_id), subject, buf.data(), kTradeReplySize, &flags,
                              msg, 0, nullptr);
    if (read < 1) return 0;
    char* r = buf.data();
    // The count is converted for TradeReplyRows, which also gets the number of bytes read, and
    // then converted back so that SwapTradeReply receives the record as it arrived.
    nhioconv_i4(r + trade::kCount.at);
    const int rows = TradeReplyRows(r, read);
    nhioconv_i4(r + trade::kCount.at);
    SwapTradeReply(r, rows);
    if (rows < 1) return 0;
    FillFromTradeReply(r, rows);
    return 1;
}

pal::BOOL CInfoWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    if (id == kInfoToggleId) {
        Toggle();
        return pal::TRUE;
    }
    if (id == 200) {
        RecalcLayout();
        return pal::TRUE;
    }
    if (id == 201) return pal::TRUE;
    return ICellCommon::OnCommand(wParam, lParam);
}

pal::LRESULT CInfoWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kTabWexReply) return OnReply(wParam, lParam);
    // These messages end here and do not reach the base class.
    if (message == 0x7EA || message == 0x7EB || message == 0x804) return 0;
    return ICellCommon::WindowProc(message, wParam, lParam);
}
