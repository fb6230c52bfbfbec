// The trade bar cell.

#include "tradebar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pal/text.h"
#include "pwctl/pwctl.h"
#include "wexmain32/wexmain32.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace {
// Turns a symbol's trade-by-price reply into stacked volume bars and grows them with published
// trades. SetCode drops the old request and subscription and sends a new request; OnReply rebuilds
// the prices from the answer and then subscribes, so publications are added to a list the reply
// has already rebuilt. Both paths go through Add, which raises the shared scale maximum, then lay
// out the columns again and invalidate. OnPaint draws from that state and records which bars got a
// label.
constexpr int kTradeBarScaleWidth = 65;
}

CTradeBarWnd::~CTradeBarWnd() = default;

int CTradeBarWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    // Creation fails without m_pTrWnd, which later supplies the symbol and the link value for the
    // subscription.
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    m_pTrWnd->LinkCell(this);
    return 0;
}

void CTradeBarWnd::OnDestroy() {
    // The request out is not cancelled, but its reply will find no window: the wait it
    // started ends now rather than stay counted on a window that is gone.
    DropPendingRequest(m_hWnd, request_id_);
    DropSubscriptions(m_hWnd, {&subscription_id_});
    bars_.clear();
    prices_.clear();
    ICellCommon::OnDestroy();
}

void CTradeBarWnd::RecalcLayout() {
    GetClientRect(&client_);
    laid_out_ = true;
    bars_.clear();
    const int n = static_cast<int>(prices_.size());
    if (n < 1) return;
    // Fewer than seven prices still get a seventh of the width each, so a short list is not
    // stretched. In a cell 765 pixels wide, 700 are left beside the scale: 3 prices get 100 each,
    // 10 prices get 70 each.
    const int w = (client_.right - client_.left - kTradeBarScaleWidth) / std::max(n, 7);
    int x = client_.left + kTradeBarScaleWidth;
    for (int i = 0; i < n; ++i, x += w)
        bars_.emplace_back(x, x + w);
}

bool CTradeBarWnd::GetBarColumn(int bar, int* left, int* right) const {
    // Bars are numbered from 1; for a number outside the layout, left and right are not touched.
    if (bar < 1 || bar > static_cast<int>(bars_.size())) return false;
    *left = bars_[static_cast<std::size_t>(bar - 1)].first;
    *right = bars_[static_cast<std::size_t>(bar - 1)].second;
    return true;
}

std::string CTradeBarWnd::ScaleText(std::uint64_t value) {
    return value > 1000000 ? GetShortVolume(static_cast<std::int64_t>(value), 'K', 10000000)
                           : FormattedDouble(static_cast<double>(value), 0, 9);
}

std::string CTradeBarWnd::GetUpdateText() const {
    // The time is packed as hhmmss, so 93015 reads 09:30:15. Values up to 10000, including the 0
    // of a cleared time, give no text.
    if (update_time_ <= 10000) return {};
    char text[64];
    std::snprintf(text, sizeof text, "Last Update %02d:%02d:%02d", update_time_ / 10000,
                  (update_time_ / 100) % 100, update_time_ % 100);
    return text;
}

void CTradeBarWnd::SetCode(const char* code) {
    // The request and the subscription are dropped before the code is looked at, so an empty code
    // leaves the cell with neither.
    DropPendingRequest(m_hWnd, request_id_);
    // The old bars stay until the new symbol's reply replaces them, but they no longer grow: the
    // old symbol's trades would otherwise go on into them, and into the emptied list for good when
    // that reply fails. The reply subscribes anew.
    DropSubscriptions(m_hWnd, {&subscription_id_});
    Invalidate();
    if (code == nullptr || *code == '\0') return;
    const std::string in = TradeRequestInput(code);
    request_id_ =
        WexRq(m_hWnd, kTradeSubject, in.data(), static_cast<int>(in.size()), 0x1000000, 20, 1, 0, 0);
    // The wait starts only for an id from kFirstRequestId up, so a call that yields a lower id
    // does not turn the cursor on.
    if (request_id_ >= kFirstRequestId) pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
}

void CTradeBarWnd::OnCellCommand(int code) {
    if (code != 3011) return;
    auto* sink = static_cast<ICellSink*>(GetCellContext());
    if (sink == nullptr) return;
    // The record has no layout the cell reads; it is cleared so that nothing unset is handed on,
    // and is as large as a block the sink may copy into it.
    std::vector<char> record(kCellBlockSize, 0);
    if (sink->QueryEnabled(record.data(), 3020)) Invalidate();
}

bool CTradeBarWnd::Add(float price, std::uint32_t volume, char side) {
    // The maximum only grows here; OnReply sets it back to 0 before it adds the rows of a new
    // reply.
    const std::uint32_t competing = AddTrade(prices_, price, volume, side);
    if (competing > scale_max_) {
        scale_max_ = competing;
        return true;
    }
    return false;
}

void CTradeBarWnd::Subscribe() {
    // Dropping first keeps the cell at one subscription however many replies arrive.
    DropSubscriptions(m_hWnd, {&subscription_id_});
    const char* symbol = m_pTrWnd != nullptr ? m_pTrWnd->GetSymbol() : "";
    if (symbol == nullptr || *symbol == '\0') return;
    char subject[kSubjectText];
    if (!MakeSubject(subject, "stcr.", "*.*.", symbol)) return;
    subscription_id_ = WexSbExt(m_hWnd, subject, m_pTrWnd->GetLinkValue() == 1 ? 0 : 1, 0);
}

pal::LRESULT CTradeBarWnd::OnReply(pal::WPARAM id, pal::LPARAM map_id) {
    // The failure notice ends the wait as the reply does.
    if (TakePendingReply(m_hWnd, static_cast<int>(id), request_id_) != PendingReply::kOwn) return 0;
    // Cleared before the read, so a reply that cannot be read does not leave the former symbol's
    // prices in the list; the early return below then skips Subscribe too.
    prices_.clear();
    scale_max_ = 0;
    update_time_ = 0;
    std::vector<char> buf(kTradeReplySize, '\0');
    char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int read = WexGetRp(m_hWnd, static_cast<int>(map_id), subject, buf.data(), kTradeReplySize, &flags,
                              msg, 0, nullptr);
    if (read < 1) return 0;
    char* r = buf.data();
    // The count is swapped so that TradeReplyRows can read it, then swapped back so that
    // SwapTradeReply receives the header as it arrived.
    nhioconv_i4(r + trade::kCount.at);
    const int rows = TradeReplyRows(r, read);
    nhioconv_i4(r + trade::kCount.at);
    SwapTradeReply(r, rows);
    update_time_ = RecI32(r, trade::kTime);
    for (int i = 0; i < rows; ++i) {
        const char* row = TradeRow(r, i);
        Add(RecF32(row, trade_row::kPrice), RecLow32(row, trade_row::kVolume),
            RecChar(row, trade_row::kSide));
    }
    // Rounded once, after the last row: rounding inside the loop would measure later rows against
    // a value already rounded up.
    scale_max_ = RoundUpScale(scale_max_, true);
    RecalcLayout();
    Invalidate();
    Subscribe();
    return 1;
}

void CTradeBarWnd::OnPublication(pal::WPARAM id, pal::LPARAM record) {
    // Only the low 16 bits of the ids are compared, so 0x10005 matches 5. The test for 0 keeps an
    // id with empty low bits from matching while nothing is subscribed.
    if (subscription_id_ == 0 || static_cast<int>(id & 0xFFFF) != (subscription_id_ & 0xFFFF)) return;
    char r[kStcrSize] = {};
    if (WexGetPb(record, r, kStcrSize) <= 0) return;
    SwapStcr(r);
    update_time_ = RecI32(r, stcr::kTime);
    // Taken before Add, which may put the first price into the list.
    const bool was_empty = prices_.empty();
    const bool raised = Add(RecF32(r, stcr::kLast), RecLow32(r, stcr::kTradeVolume), RecChar(r, stcr::kSide));
    if (!was_empty && raised) scale_max_ = RoundUpScale(scale_max_, true);
    // A trade at a new price adds a column and can narrow the others, so the columns are worked
    // out again before the paint.
    RecalcLayout();
    Invalidate();
}

void CTradeBarWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    const int h = zelGetControlHeight(0);
    DrawFillRect(&dc, rc, zelGetColor2(1, 0));
    DrawBorder(&dc, rc.left, rc.top, rc.right, rc.bottom, zelGetColor2(6, 0), 0);
    // The top edge is painted over in the fill colour, so the border shows on the other three
    // sides only.
    DrawLine(&dc, rc.left, rc.top, rc.right, rc.top, zelGetColor2(1, 0), 1);
    pal::CFont* font = zelGetCFont(4);
    const int base = rc.bottom - h;
    const std::uint32_t step = GetScaleStep();
    const int quarter = (base - rc.top) / 4;
    // With the top at 0 and the base at 200, the lines stand at 200, 150, 100 and 50. The lowest
    // is the zero line and gets no figure.
    for (int k = 0; k < 4; ++k) {
        const int y = base - k * quarter;
        if (k > 0 && step > 0) {
            const std::uint64_t value = static_cast<std::uint64_t>(k) * step;
            const std::string text = ScaleText(value);
            DrawCellText(&dc, text.c_str(),
                         pal::RECT{rc.left, y - h / 2, rc.left + kTradeBarScaleWidth, y + h / 2},
                         zelGetColor2(2, 0), font, 1);
        }
        DrawLine(&dc, rc.left + kTradeBarScaleWidth, y, rc.right, y, zelGetColor2(6, 0), 1);
    }
    const std::string update = GetUpdateText();
    if (!update.empty())
        DrawCellText(&dc, update.c_str(), pal::RECT{rc.left + 4, rc.top + 4, rc.right - 4, h - 4},
                     zelGetColor2(29, 0), font, 0);
    labelled_.clear();
    if (!laid_out_) return;
    const int n = static_cast<int>(prices_.size());
    // With more than seven bars, only the first, the last and every s-th are candidates for a
    // label: 20 bars give s = 5, hence bars 1, 5, 10, 15 and 20.
    const int s = n / 4;
    pal::RECT last{0, 0, 0, 0};
    pal::RECT reserved{rc.left + kTradeBarScaleWidth, base, rc.right, rc.bottom};
    // The right and bottom edges are outside, so the empty `last` holds no point and cannot block
    // the first label.
    auto inside = [](const pal::RECT& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    for (int i = 1; i <= n && i <= static_cast<int>(bars_.size()); ++i) {
        const PriceEntry& e = prices_[static_cast<std::size_t>(i - 1)];
        if (e.total == 0) continue;
        const auto [x, x2] = bars_[static_cast<std::size_t>(i - 1)];
        int bottom = base;
        for (const auto& [volume, role] :
             {std::pair{e.buy, 50u}, std::pair{e.auction, 30u}, std::pair{e.sell, 51u}}) {
            // Divided as doubles, since integers would give 0 for any volume below the maximum.
            // With a maximum of 1000 and a base of 200, a volume of 250 is 50 pixels high.
            const int height =
                scale_max_ > 0 ? static_cast<int>(std::trunc(static_cast<double>(volume) / scale_max_ * base))
                               : 0;
            DrawFillRect(&dc, pal::RECT{x + 2, bottom - height, x2 - 2, bottom}, zelGetColor2(role, 0));
            // The next part stands on top of this one.
            bottom -= height;
        }
        char label[32];
        pal::SnprintfC(label, sizeof label, "%.02f", static_cast<double>(e.price));
        pal::RECT box{x + 2, base, x2 - 2, rc.bottom};
        if (n > 7) {
            if (i != 1 && i != n && (s == 0 || i % s != 0)) continue;
            const int tw = zelGetFontStringSize(dc.GetSafeHdc(), static_cast<pal::HFONT>(*font), label).cx;
            if (i == 1) {
                box = pal::RECT{x + 2, base, rc.left + kTradeBarScaleWidth + tw + 2, rc.bottom};
                if (inside(last, box.left, box.top)) continue;
                reserved = pal::RECT{rc.right - tw, base, rc.right, rc.bottom};
            } else {
                box = pal::RECT{x + 2 - tw / 2, base, x2 - 2 + tw / 2, rc.bottom};
                // Only the label's upper left corner is tested: after a label from 100 to 150, one
                // starting at 140 is left out.
                if (inside(last, box.left, box.top) || inside(reserved, box.left, box.top)) continue;
            }
            last = box;
        }
        DrawCellText(&dc, label, box, zelGetColor2(2, 0), font, 1);
        labelled_.push_back(i);
    }
}

pal::LRESULT CTradeBarWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kTabWexReply) {
        // The wait cursor of a reply that is not this cell's stays on.
        return OnReply(wParam, lParam);
    }
    if (message == kTabWexPublish) {
        OnPublication(wParam, lParam);
        return 0;
    }
    if (message == pal::WM_MOUSELEAVE) return 1;
    return ICellCommon::WindowProc(message, wParam, lParam);
}
