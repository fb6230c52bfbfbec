// The buy/sell contrast cell.

#include "contrast.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "../src/cellcontrols.h"
#include "pal/msgbox.h"
#include "pwctl/pwctl.h"
#include "records.h"
#include "wexmain32/wexmain32.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace {
// The single-precision 0.9 that a row's shares must reach for its bar.
constexpr double kContrastBarShares = 0.8999999761581421;
// Height of the strip above the rows. RecalcLayout gives the two caption labels the same 18
// pixels, so the two numbers have to change together or the first row slides under the captions.
constexpr int kContrastCaptionHeight = 18;
// The two places of the order book's data block (cell 3020) that may carry the symbol's last total
// (int32): the first, else the second when the first is not positive.
constexpr int kBlockLastTotal = 79;
constexpr int kBlockLastTotalAgain = 379;
}  // namespace

CContrastWnd::~CContrastWnd() = default;

// Creation fails with -1 when there is no tab window, because the next step links the cell to it
// without a further test.
int CContrastWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    m_pTrWnd->LinkCell(this);
    // The captions over the volume columns, as they stand.
    CreateCellLabelEx(&buy_label_, this, 219, pal::RECT{0, 0, 0, 0}, "Vol. Buy", 0);
    CreateCellLabelEx(&sell_label_, this, 220, pal::RECT{0, 0, 0, 0}, "Vol. Sell", 0);
    // Either label may be null, so each is tested here as it is in RecalcLayout. A missing bold
    // font is sent as 0, which WM_SETFONT takes as the system font, and the final 1 asks for a
    // redraw at once.
    for (zelcontrol::ILabelEx* label : {buy_label_, sell_label_})
        if (label != nullptr) {
            pal::CFont* bold = zelGetCFont(3);
            label->GetWnd()->SendMessage(
                pal::WM_SETFONT, bold != nullptr ? reinterpret_cast<pal::WPARAM>(bold->GetSafeHandle()) : 0,
                1);
        }
    return 0;
}

void CContrastWnd::CancelAll() {
    DropSubscriptions(m_hWnd, {&symbol_sb_, &sector_sb_, &market_sb_});
}

void CContrastWnd::OnDestroy() {
    // The request out is not cancelled, but its reply will find no window: the wait it
    // started ends now rather than stay counted on a window that is gone.
    DropPendingRequest(m_hWnd, request_id_);
    CancelAll();
    // An empty map means there is no layout: LayRow and OnPaint both stop on it, so neither works
    // with rectangles of a window that is going away.
    items_.clear();
    ReleaseCellControl(buy_label_);
    ReleaseCellControl(sell_label_);
    ICellCommon::OnDestroy();
}

// Buy and sell are cut down to whole percents and the other volume takes what is left. With 333
// buy, 500 sell and 167 other of 1000 the shares are 0.33, 0.50 and 0.17. With no other volume the
// cut parts are lost: 1 buy and 2 sell of 3 give 0.33 and 0.66, 0.99 together, which is why the
// bar's limit lies below 1. A zero total gives three zero shares and no division.
void CContrastWnd::ComputeShares(Row& row) {
    row.buy_share =
        row.buy > 0 && row.total > 0
            ? std::floor(100.0 * static_cast<double>(row.buy) / static_cast<double>(row.total)) / 100.0
            : 0;
    row.sell_share =
        row.sell > 0 && row.total > 0
            ? std::floor(100.0 * static_cast<double>(row.sell) / static_cast<double>(row.total)) / 100.0
            : 0;
    row.other_share = row.other > 0 && row.total > 0 ? 1.0 - (row.buy_share + row.sell_share) : 0;
}

// Leaves the caller's rectangle untouched when the item is not there, and looks it up with find so
// that asking does not add an empty item.
bool CContrastWnd::GetItem(int item, pal::RECT* rc) const {
    const auto it = items_.find(item);
    if (it == items_.end()) return false;
    *rc = it->second;
    return true;
}

// A title stays whole when its length times the average width, plus 10, is less than the column.
// At 7 pixels a character a title of 12 needs more than 94 pixels; at 90 it is broken after its
// tenth character. A short title that does not fit has nothing to break and only gets the break at
// its end. Lengths are counted in bytes.
std::string CContrastWnd::BreakTitle(const std::string& title, int width, int ave) {
    if (width > static_cast<int>(title.size()) * ave + 10) return title;
    if (title.size() <= 10) return title + "\r";
    return title.substr(0, 10) + "\r" + title.substr(10);
}

// Works out the shares of row r and the six items that depend on them: k to k+2 for the volume
// figures, k+3 to k+5 for the bar. For row 1, k is 19 and the column is item 6. The shares are
// computed before the test for an empty layout, so they are right even when volumes arrive before
// the first sizing.
void CContrastWnd::LayRow(int r, bool repaint) {
    Row& row = rows_[r];
    ComputeShares(row);
    if (items_.empty()) return;
    const int k = 13 + 6 * r;
    const pal::RECT v = items_[2 + 4 * r];
    items_[k] = items_[k + 1] = items_[k + 2] = v;
    // Rows without volume stay below the limit and get no new segments. Segments of an earlier
    // state can remain in the map, so OnPaint tests the shares again before it draws them.
    if (row.buy_share + row.sell_share + row.other_share >= kContrastBarShares) {
        const int h = items_[3].top - items_[1].top;
        const int wv = v.right - v.left;
        pal::RECT a = v, b = v, c = v;
        a.right = v.left + static_cast<int>(wv * row.buy_share);
        b.left = a.right;
        b.right = b.left + static_cast<int>(wv * row.other_share);
        // The sell segment takes the rest of the column instead of its own share, so pixels lost
        // by truncation never leave a gap at the right edge. In a column from 100 to 300 with
        // shares of 0.25 buy, 0.25 other and 0.50 sell, the segments are 100 to 150, 150 to 200
        // and 200 to 300.
        c.left = b.right;
        for (int i = 0; i < 3; ++i) {
            // The segments lie in the order buy, other, sell, one band below the figures, which is
            // the band where OnPaint writes the percentages.
            pal::RECT s = i == 0 ? a : (i == 1 ? b : c);
            s.top += h, s.bottom += h;
            items_[k + 3 + i] = s;
        }
        // The figures get a half of the column each with 4 pixels between them: a column 200 wide
        // gives two fields of 98.
        items_[k] = pal::RECT{v.left, v.top, v.left + wv / 2 - 2, v.bottom};
        items_[k + 2] = pal::RECT{v.right - wv / 2 + 2, v.top, v.right, v.bottom};
    }
    if (repaint)
        for (int i = k; i < k + 6; ++i)
            if (items_.count(i)) InvalidateRect(&items_[i], pal::TRUE);
}

void CContrastWnd::RecalcLayout() {
    pal::RECT rc;
    GetClientRect(&rc);
    const int gap = zelGetControlHGap();
    if (buy_label_ != nullptr) buy_label_->GetWnd()->MoveWindow((rc.right - rc.left) / 4 + 2, rc.top, 65, 18);
    if (sell_label_ != nullptr) sell_label_->GetWnd()->MoveWindow(rc.right - gap - 65, rc.top, 65, 18);
    // The map is emptied first so that no bar segment of the old size survives when a row has none
    // now.
    items_.clear();
    const pal::RECT a{rc.left, rc.top + kContrastCaptionHeight, rc.right, rc.bottom};
    const int W = a.right - a.left, H = a.bottom - a.top;
    // A seventh of the height, rounded up: 100 pixels give bands of 15. The three rows take two
    // bands each, so six bands are used and the rest stays free at the bottom.
    const int h = H / 7 + (H % 7 != 0 ? 1 : 0);
    const int q = W / 4;
    items_[0] = a;
    items_[1] = pal::RECT{a.left + 4, a.top, a.left + q, a.top + h};
    items_[2] = pal::RECT{a.left + q, a.top, a.right - 2, a.top + h};
    // Each item is the one two numbers back, moved down a band, so odd numbers run down the title
    // column and even ones down the volume column. Row r owns items 1+4r to 4+4r.
    for (int i = 3; i <= 12; ++i) {
        pal::RECT r = items_[i - 2];
        r.top += h, r.bottom += h;
        items_[i] = r;
    }
    // The title cells are stretched over both bands only after the loop; done earlier, the taller
    // rectangle would be copied into the items below.
    for (int i : {1, 5, 9})
        items_[i].bottom = items_[i + 2].bottom;
    for (int r = 0; r < 3; ++r)
        LayRow(r, false);
}

void CContrastWnd::SetCode(const char* code) {
    DropPendingRequest(m_hWnd, request_id_);
    // The rows are cleared for the new code, and with them what belongs to the old symbol: its
    // three subscriptions, its sector and market codes and its last total (a first publication of
    // the new symbol at the old symbol's total is not the old one repeated). The reply subscribes.
    CancelAll();
    sector_code_.clear();
    market_code_.clear();
    last_total_ = 0;
    for (Row& row : rows_)
        row = Row();
    // The code itself serves as the first title and shows at once, while the sector and market
    // titles stay empty until the reply brings them.
    rows_[0].title = code != nullptr ? code : "";
    for (int r = 0; r < 3; ++r)
        LayRow(r, false);
    Invalidate();
    // Without a code the cell stays cleared, with no request out and nothing subscribed.
    if (code == nullptr || *code == '\0') return;
    pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
    const std::string in = TradeRequestInput(code);
    request_id_ =
        WexRq(m_hWnd, kTradeSubject, in.data(), static_cast<int>(in.size()), 0x1000000, 20, 1, 0, 0);
    // A request that was not sent brings no reply to end the wait cursor, so it ends here.
    // Otherwise the reply, or dropping the request, ends it.
    if (request_id_ < kFirstRequestId) pwctl_QEndWaitCursor(m_hWnd);
}

// Cancels before it subscribes, so repeated calls do not pile up subscriptions. A code that is
// empty yields 0, which OnPublication reads as no subscription.
void CContrastWnd::Resubscribe() {
    CancelAll();
    char subject[kSubjectText];
    auto subscribe = [&](const char* prefix, const char* middle, const std::string& code, int type) -> int {
        if (code.empty()) return 0;
        if (!MakeSubject(subject, prefix, middle, code.c_str())) {
            // A subject that does not fit its field is told and not subscribed.
            pal::MessageBox(m_hWnd, "SB subject overflowed", nullptr, pal::MB_OK);
            return 0;
        }
        return WexSbExt(m_hWnd, subject, type, 0);
    };
    const char* symbol = m_pTrWnd != nullptr ? m_pTrWnd->GetSymbol() : "";
    symbol_sb_ = subscribe("stcr.", "*.*.", symbol != nullptr ? symbol : "",
                           m_pTrWnd != nullptr && m_pTrWnd->GetLinkValue() == 1 ? 0 : 1);
    sector_sb_ = subscribe("ixcr.", "*.", sector_code_, 1);
    market_sb_ = subscribe("ixcr.", "*.", market_code_, 1);
}

// Fills the rows from the reply to the request of SetCode and then subscribes to the changes. A
// reply that is not the cell's own skips the reading but still lays the rows and subscribes again
// with the codes held; the result is 1 only after a successful read.
pal::LRESULT CContrastWnd::OnReply(pal::WPARAM id, pal::LPARAM map_id) {
    if (request_id_ < kFirstRequestId) return 0;
    bool read_ok = false;
    if (TakePendingReply(m_hWnd, static_cast<int>(id), request_id_) == PendingReply::kOwn) {
        sector_code_.clear();
        market_code_.clear();
        std::vector<char> buf(kTradeReplySize, '\0');
        char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
        int flags = 0;
        if (WexGetRp(m_hWnd, static_cast<int>(map_id), subject, buf.data(), kTradeReplySize, &flags, msg, 0,
                     nullptr) < 1)
            return 0;
        char* r = buf.data();
        // The swap has to come before the numeric fields are read below.
        SwapTradeReply(r, 0);
        const char market = RecChar(r, trade::kMarket);
        if (market == 'A') rows_[2].title = "SET";
        if (market == 'S') rows_[2].title = "mai";
        // The market code is the title in capitals, "mai" becoming "MAI", while the title keeps
        // its case for drawing. Another market letter leaves the title as it was, empty after
        // SetCode, and then no market index is subscribed.
        market_code_ = rows_[2].title;
        std::transform(market_code_.begin(), market_code_.end(), market_code_.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        rows_[1].title =
            CoreMemCopy2Trim(r + trade::kSectorName.at, trade::kSectorName.width, zelutil::Trim::Right);
        // Trimmed on both sides, as the code in a publication is, because OnPublication compares
        // the two for equality.
        sector_code_ =
            CoreMemCopy2Trim(r + trade::kSectorCode.at, trade::kSectorCode.width, zelutil::Trim::Both);
        struct Volumes {
            trade::Field buy, sell, other;
        };
        const Volumes at[3] = {{trade::kSymbolBuy, trade::kSymbolSell, trade::kSymbolOther},
                               {trade::kSectorBuy, trade::kSectorSell, trade::kSectorOther},
                               {trade::kMarketBuy, trade::kMarketSell, trade::kMarketOther}};
        for (int k = 0; k < 3; ++k) {
            Row& row = rows_[k];
            row.buy = RecI64(r, at[k].buy);
            row.sell = RecI64(r, at[k].sell);
            row.other = RecI64(r, at[k].other);
            // The total here is the sum of the three volumes. In a publication it is the other way
            // round: the total is read and the other volume derived from it.
            row.total = row.buy + row.sell + row.other;
        }
        read_ok = true;
    }
    for (int k = 0; k < 3; ++k)
        LayRow(k, false);
    Invalidate();
    Resubscribe();
    return read_ok ? 1 : 0;
}

// Only the low 16 bits of the id and of a subscription are compared, and a subscription of 0
// matches nothing.
void CContrastWnd::OnPublication(pal::WPARAM id, pal::LPARAM record) {
    const int low = static_cast<int>(id & 0xFFFF);
    if (symbol_sb_ != 0 && low == (symbol_sb_ & 0xFFFF)) {
        char r[kStcrSize] = {};
        if (WexGetPb(record, r, kStcrSize) <= 0) return;
        SwapStcr(r);
        const std::int64_t total = RecI64(r, stcr::kVolume);
        // A record whose total has not moved is skipped without a repaint. After 5000, another
        // 5000 is dropped, while 5200 with 3000 buy and 2000 sell is taken and leaves 200 as
        // other.
        if (total == last_total_) return;
        Row& row = rows_[0];
        last_total_ = row.total = total;
        row.buy = RecI64(r, stcr::kBuyVolume);
        row.sell = RecI64(r, stcr::kSellVolume);
        row.other = row.total - row.sell - row.buy;
        LayRow(0, true);
        return;
    }
    if ((sector_sb_ != 0 && low == (sector_sb_ & 0xFFFF)) ||
        (market_sb_ != 0 && low == (market_sb_ & 0xFFFF))) {
        char r[kIxcrSize] = {};
        if (WexGetPb(record, r, kIxcrSize) <= 0) return;
        SwapIxcr(r);
        const std::string code = CoreMemCopy2Trim(r + ixcr::kCode.at, ixcr::kCode.width, zelutil::Trim::Both);
        int k = -1;
        // The code inside the record, not the subscription it came by, picks the row. The sector
        // is tested first, and a code that matches neither changes nothing.
        if (code == sector_code_)
            k = 1;
        else if (code == market_code_)
            k = 2;
        if (k < 0) return;
        Row& row = rows_[k];
        row.total = RecI64(r, ixcr::kVolume);
        row.buy = RecI64(r, ixcr::kBuyVolume);
        row.sell = RecI64(r, ixcr::kSellVolume);
        row.other = row.total - row.sell - row.buy;
        LayRow(k, true);
    }
}

// Takes only the last total from the order book's block, so that a publication repeating that
// total is skipped; the rows keep their volumes. The subscriptions are then made anew.
void CContrastWnd::OnCellCommand(int code) {
    if (code != 3011) return;
    auto* sink = static_cast<ICellSink*>(GetCellContext());
    if (sink == nullptr) return;
    // Cleared before it is asked: a sink that fills nothing leaves zeros, and the cell keeps its
    // last total when the record gives none. As large as a block the sink may copy into it.
    std::vector<char> record(kCellBlockSize, 0);
    if (!sink->QueryEnabled(record.data(), 3020)) return;
    std::int32_t total = RecI32(record.data(), kBlockLastTotal);
    if (total <= 0) total = RecI32(record.data(), kBlockLastTotalAgain);
    if (total > 0) last_total_ = total;
    Resubscribe();
    Invalidate();
}

void CContrastWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client;
    GetClientRect(&client);
    // OnEraseBkgnd paints nothing, so the whole client area is filled here, even when there is no
    // layout yet.
    DrawFillRect(&dc, client, zelGetColor2(1, 0));
    if (items_.empty()) return;
    DrawFillRect(&dc, items_[0], zelGetColor2(1, 0));
    pal::SIZE metrics{};
    GetBoldFontMetrics(&metrics, this);
    const int dark = mcfg_GetColorTheme();
    for (int r = 0; r < 3; ++r) {
        const Row& row = rows_[r];
        const int k = 13 + 6 * r;
        const pal::RECT t = items_[1 + 4 * r];
        const pal::RECT title{t.left, t.top, t.right, items_[3 + 4 * r].bottom};
        DrawTextA(&dc, BreakTitle(row.title, t.right - t.left, metrics.cx).c_str(), title, zelGetColor2(2, 0),
                  0, zelGetCFont(3), pal::DT_VCENTER);
        DrawCellText(&dc, FormattedDouble(static_cast<double>(row.buy), 0, 9).c_str(), items_[k],
                     zelGetColor2(2, 0), zelGetCFont(4), 0);
        DrawCellText(&dc, FormattedDouble(static_cast<double>(row.sell), 0, 9).c_str(), items_[k + 2],
                     zelGetColor2(2, 0), zelGetCFont(4), 2);
        const pal::RECT b = items_[4 + 4 * r];
        if (row.buy_share + row.sell_share + row.other_share > kContrastBarShares && items_.count(k + 3)) {
            auto shrink = [](pal::RECT s) { return pal::RECT{s.left, s.top + 1, s.right, s.bottom - 1}; };
            DrawFillRect(&dc, shrink(items_[k + 3]), zelGetColor2(50, 0));
            // The middle segment is the other volume: filled under theme 1, only outlined under
            // the rest.
            const pal::RECT mid = shrink(items_[k + 4]);
            if (dark == 1)
                DrawFillRect(&dc, mid, zelGetColor2(30, 0));
            else
                DrawBorder(&dc, mid.left, mid.top, mid.right, mid.bottom, zelGetColor2(29, 0), 0);
            DrawFillRect(&dc, shrink(items_[k + 5]), zelGetColor2(51, 0));
        }
        const int wv = b.right - b.left;
        const std::string buy = "Buy " + FormattedDouble(row.buy_share * 100, 0, 1) + "%";
        const std::string sell = FormattedDouble(row.sell_share * 100, 0, 1) + "% Sell";
        // The percentages are drawn after the segments, in the same band, so that the bar does not
        // cover them.
        DrawCellText(&dc, buy.c_str(), pal::RECT{b.left, b.top, b.left + wv / 2, b.bottom},
                     zelGetColor2(2, 0), zelGetCFont(3), 0);
        DrawCellText(&dc, sell.c_str(), pal::RECT{b.right - wv / 2, b.top, b.right, b.bottom},
                     zelGetColor2(2, 0), zelGetCFont(3), 2);
    }
    // Items 4, 8 and 12 are the lower bands of the three rows, so a line closes each row.
    for (int i : {4, 8, 12})
        DrawLine(&dc, items_[0].left, items_[i].bottom, items_[0].right, items_[i].bottom, zelGetColor2(6, 0),
                 1);
}

pal::LRESULT CContrastWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kTabWexReply) return OnReply(wParam, lParam);
    if (message == kTabWexPublish) {
        OnPublication(wParam, lParam);
        return 0;
    }
    return ICellCommon::WindowProc(message, wParam, lParam);
}
