// The item statistics cell.

#include "iteminfo.h"

#include <algorithm>
#include <vector>

#include "pwctl/pwctl.h"
#include "records.h"
#include "wexmain32/wexmain32.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace {

// Shows a table of statistics for one symbol and keeps it current. RecalcLayout numbers the
// rectangles in items_, and painting, clicks and partial repaints find their place by those
// numbers. SetCode clears v_ and sends a request; OnReply fills v_ from the reply and subscribes
// to two publications, which OnPublication merges into v_ while invalidating just the items
// affected. ItemText turns v_ into text and colour at paint time, so nothing formatted is stored.
// A click on a price item sends that price to the tab screen.
struct ItemInfoCaption {
    int item;
    const char* text;
};
// The item is the caption's own cell, and its value normally sits in the next one: 3 is the
// caption of volume and 4 its figure. Captions 1, 5 and 7 are followed by cells split into two
// values, which have items from 49 upward.
constexpr ItemInfoCaption kItemInfoCaptions[] = {
    {1, "  High/Low"},      {3, "  Volume"},        {5, "  52W High/Low"},
    {7, "  Ceiling/Floor"}, {9, "  Value(K)"},      {11, "  %Chg. 1W/1M/3M"},
    {13, "  P. Close"},     {15, "  Proj. Price"},  {17, "  P/E(TTM)"},
    {19, "  Avg. Price"},   {21, "  Proj. Volume"}, {23, "  P/BV(TTM)"},
    {25, "  Avg. Buy"},     {27, "  Open1"},        {29, "  Yield%(TTM)"},
    {31, "  Avg. Sell"},    {33, "  Open2"},        {35, "  Market Cap.(TTM)"},
};
// A number listed here needs a case in ItemText; without one its text stays empty.
constexpr int kItemInfoValues[] = {49, 51, 4,  52, 54, 55, 57, 10, 12, 14, 16,
                                   18, 20, 22, 24, 26, 28, 30, 32, 34, 36};
// The order must match the prices array in PriceAt, which is read with the same index: entry 6 is
// item 14, the previous close.
constexpr int kItemInfoClicks[] = {49, 51, 52, 54, 55, 57, 14, 16, 26, 32};

// An average of a value over a volume: 0 for a volume of 0, so that no infinite price is shown
// or handed on.
double ItemInfoAverage(double value, double volume) {
    return volume != 0 ? value / volume : 0.0;
}

}  // namespace

CItemInfoWnd::~CItemInfoWnd() = default;

int CItemInfoWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    // The creator has to set m_pTrWnd before Create, because returning -1 makes the window's
    // creation fail.
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    m_pTrWnd->LinkCell(this);
    m_pTrWnd->AddNotifyCell(this);
    return 0;
}

void CItemInfoWnd::OnDestroy() {
    // The request out is not cancelled, but its reply will find no window: the wait it
    // started ends now rather than stay counted on a window that is gone.
    DropPendingRequest(m_hWnd, request_id_);
    // Subscriptions are tied to m_hWnd, so they are dropped while the handle is still there, ahead
    // of the base handler.
    DropSubscriptions(m_hWnd, {&stcr_sb_, &stat_sb_});
    items_.clear();
    ICellCommon::OnDestroy();
}

// Builds the numbered rectangles: 0 is the whole client area, 1 to 48 are eight rows of six cells,
// and 49 to 57 are the parts of three split cells. Until this has run items_ is empty and OnPaint
// draws just the background.
void CItemInfoWnd::RecalcLayout() {
    pal::RECT rc;
    GetClientRect(&rc);
    items_.clear();
    // Integer division leaves up to five pixels to the right of the last column: a width of 605
    // gives cells of 100, ending at 600.
    const int w = (rc.right - rc.left) / 6;
    const int h = zelGetControlHeight(0);
    items_[0] = rc;
    for (int i = 1; i <= 6; ++i)
        items_[i] = pal::RECT{rc.left + (i - 1) * w, rc.top, rc.left + i * w, rc.top + h};
    // A cell copies the one six numbers before it, one row down, so the loop must run upward. Item
    // 14 comes from 8, which came from 2: third row, second column.
    for (int i = 7; i <= 48; ++i) {
        pal::RECT r = items_[i - 6];
        r.top += h, r.bottom += h;
        items_[i] = r;
    }
    pal::CClientDC dc(this);
    // The separator is measured in the value font, on which the room left for the two values
    // depends.
    const pal::HFONT font = static_cast<pal::HFONT>(*zelGetCFont(4));
    const int s = zelGetFontStringSize(dc.GetSafeHdc(), font, "/").cx;
    // Pairs the cell to split with the first of its three new items: cell 2 gives 49 (first
    // value), 50 (separator) and 51 (second value).
    for (const auto& [cell, first] : {std::pair{2, 49}, std::pair{6, 52}, std::pair{8, 55}}) {
        const pal::RECT c = items_[cell];
        // Each value of the pair takes half of what the separator leaves of its cell. A part as
        // wide as "00000.00" held no price of six figures ("131,600.00" lost its first digits).
        const int n = std::max(0, (c.right - c.left - s - 3) / 2);
        // Worked from the right edge with one pixel between the parts. For a cell from 100 to 200
        // and s = 4, n is 46: the second value spans 153 to 199, the separator 148 to 152 and the
        // first value 101 to 147.
        const pal::RECT second{c.right - 1 - n, c.top, c.right - 1, c.bottom};
        const pal::RECT sep{second.left - 1 - s, c.top, second.left - 1, c.bottom};
        const pal::RECT one{sep.left - 1 - n, c.top, sep.left - 1, c.bottom};
        items_[first] = one;
        items_[first + 1] = sep;
        items_[first + 2] = second;
    }
}

// Returns false and leaves *rc untouched for a number without a rectangle, as before the first
// layout.
bool CItemInfoWnd::GetItem(int item, pal::RECT* rc) const {
    const auto it = items_.find(item);
    if (it == items_.end()) return false;
    *rc = it->second;
    return true;
}

// Formats one item from v_. The price lambda also changes c, so the colour returned depends on
// which branch ran; items that do not use it keep the default colour.
std::string CItemInfoWnd::ItemText(int item, pal::COLORREF* color) const {
    pal::COLORREF c = zelGetColor2(2, 0);
    // The colour comes from comparing the price with the previous close.
    auto price = [&](double p) {
        PriceColor(&c, 0, p, v_.prev_close);
        return FormattedDouble(p, 2, 9);
    };
    // A price of 0 or less gives an empty text and leaves the default colour.
    auto positive_price = [&](double p) { return p > 0 ? price(p) : std::string(); };
    auto ratio = [&](double r) {
        const std::string t = FormattedDouble(r, 2, 9);
        // Written as !(r > 0) so that a NaN ends up as "N/A" too, along with zero and negative
        // ratios.
        return t.empty() || !(r > 0) ? std::string("N/A") : t;
    };
    std::string text;
    switch (item) {
        case 49:
            text = price(v_.high);
            break;
        case 51:
            text = price(v_.low);
            break;
        case 52:
            text = price(v_.high52);
            break;
        case 54:
            text = price(v_.low52);
            break;
        case 55:
            text = price(v_.ceiling);
            break;
        case 57:
            text = price(v_.floor);
            break;
        case 4:
            // The short form starts at 100,000,000; a volume of 99,999,999 is still written out in
            // full.
            text = v_.volume >= 100000000 ? GetShortVolume(v_.volume, 'M', 10000000)
                                          : FormattedDouble(static_cast<double>(v_.volume), 0, 9);
            break;
        case 10:
            if (v_.value > 0) text = GetShortValue(static_cast<double>(v_.value), 'K', 1000000) + "K";
            break;
        case 12:
            text = FormattedDouble(v_.week, 2, 11) + "/" + FormattedDouble(v_.month, 2, 11) + "/" +
                   FormattedDouble(v_.month3, 2, 11);
            break;
        case 14:
            if (v_.prev_close > 0) text = FormattedDouble(v_.prev_close, 2, 9);
            // The previous close is what the other prices are compared with, so it takes a fixed
            // colour instead of a compared one.
            c = zelGetColor2(47, 0);
            break;
        case 16:
            text = positive_price(v_.projected);
            break;
        case 18:
            // The ratio received is scaled from the base price to the last price: 10 with a base
            // of 50 and a last price of 55 becomes 11. A base of 0 leaves it unscaled and avoids
            // the division. Item 24 works the same way.
            text = ratio(v_.base != 0 ? v_.pe * v_.last / v_.base : v_.pe);
            break;
        case 24:
            text = ratio(v_.base != 0 ? v_.pbv * v_.last / v_.base : v_.pbv);
            break;
        case 20:
            text = positive_price(v_.average);
            break;
        case 22:
            if (v_.projected_volume > 0) text = FormattedDouble(v_.projected_volume, 0, 9);
            break;
        case 26:
            text = positive_price(v_.average_buy);
            break;
        case 32:
            text = positive_price(v_.average_sell);
            break;
        case 28:
            text = positive_price(v_.open);
            break;
        case 34:
            text = positive_price(v_.open2);
            break;
        case 30:
            // The yield moves against the price, so the factor is the other way round: 4.00 with a
            // base of 50 and a last price of 40 becomes 5.00. Here the last price is the divisor
            // and is the one tested for 0.
            text = FormattedDouble(v_.last != 0 ? v_.yield * v_.base / v_.last : v_.yield, 2, 9);
            if (text.empty()) text = "0.00";
            break;
        case 36:
            // The market capitalisation itself: the item is shown only when that figure is above 0,
            // so it is the figure shown (the trade value has an item of its own).
            if (v_.cap > 0) text = GetShortVolume(static_cast<std::int64_t>(v_.cap), 'M', 10000000);
            break;
        default:
            break;
    }
    // color may be null when the caller wants just the text.
    if (color != nullptr) *color = c;
    return text;
}

// Paints from back to front: background, caption cells, texts, then the border and rules, so that
// no fill covers a line.
void CItemInfoWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client;
    GetClientRect(&client);
    DrawFillRect(&dc, client, zelGetColor2(1, 0));
    if (items_.empty()) return;
    DrawFillRect(&dc, items_[0], zelGetColor2(8, 0));
    for (const ItemInfoCaption& cap : kItemInfoCaptions)
        DrawFillRect(&dc, items_[cap.item], zelGetColor2(5, 0));
    for (int i : {37, 41, 43})
        DrawFillRect(&dc, items_[i], zelGetColor2(5, 0));
    for (const ItemInfoCaption& cap : kItemInfoCaptions)
        DrawCellText(&dc, cap.text, items_[cap.item], zelGetColor2(2, 0), zelGetCFont(3), 4);
    for (int i : {50, 53, 56})
        DrawCellText(&dc, "/", items_[i], zelGetColor2(2, 0), zelGetCFont(3), 1);
    for (int i : kItemInfoValues) {
        pal::COLORREF color = 0;
        const std::string text = ItemText(i, &color);
        DrawCellText(&dc, text.c_str(), items_[i], color, zelGetCFont(4), 2);
    }
    const pal::RECT& all = items_[0];
    const pal::COLORREF line = zelGetColor2(6, 0);
    DrawBorder(&dc, all.left, all.top, all.right, all.bottom, line, 0);
    // Item 1 + 6 * r is the first cell of row r (1, 7, up to 43); its bottom edge gives the height
    // of the rule.
    for (int r = 0; r < 8; ++r)
        DrawLine(&dc, all.left, items_[1 + 6 * r].bottom, all.right, items_[1 + 6 * r].bottom, line, 1);
    for (int i = 1; i <= 6; ++i)
        DrawLine(&dc, items_[i].right, all.top, items_[i].right, all.bottom, line, 1);
}

void CItemInfoWnd::SetCode(const char* code) {
    DropPendingRequest(m_hWnd, request_id_);
    // The table is cleared for the new code, and the old symbol's publications go with it; the
    // reply subscribes anew.
    DropSubscriptions(m_hWnd, {&stcr_sb_, &stat_sb_});
    // Clearing and invalidating come before the test for an empty code, so a null or empty code
    // leaves a table without the old symbol's figures.
    v_ = Values();
    Invalidate();
    if (code == nullptr || *code == '\0') return;
    pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
    const std::string in = CurrRequestInput(code);
    request_id_ = WexRq(m_hWnd, kCurrSubject, in.data(), static_cast<int>(in.size()), 0x1000000, 20, 1, 0, 0);
    // Without a valid id no reply will end the wait begun above, so it ends here.
    if (request_id_ < kFirstRequestId) pwctl_QEndWaitCursor(m_hWnd);
}

void CItemInfoWnd::Subscribe() {
    // Dropping first keeps a repeated call from leaving two subscriptions of the same kind.
    DropSubscriptions(m_hWnd, {&stcr_sb_, &stat_sb_});
    // A missing screen gives an empty symbol and returns below, which is why m_pTrWnd can be used
    // unchecked for the first subscription.
    const char* symbol = m_pTrWnd != nullptr ? m_pTrWnd->GetSymbol() : "";
    if (symbol == nullptr || *symbol == '\0') return;
    char subject[kSubjectText];
    if (MakeSubject(subject, "stcr.", "*.*.", symbol))
        stcr_sb_ = WexSbExt(m_hWnd, subject, m_pTrWnd->GetLinkValue() == 1 ? 0 : 1, 0);
    if (MakeSubject(subject, "stat.", "*.*.", symbol)) stat_sb_ = WexSbExt(m_hWnd, subject, 1, 0);
}

pal::LRESULT CItemInfoWnd::OnReply(pal::WPARAM id, pal::LPARAM map_id) {
    // With no valid request out there is nothing a reply could belong to.
    if (request_id_ < kFirstRequestId) return 0;
    bool read_ok = false;
    if (TakePendingReply(m_hWnd, static_cast<int>(id), request_id_) == PendingReply::kOwn) {
        // The buffer has the full record size and starts zeroed, so fields that a shorter reply
        // does not reach read as 0.
        std::vector<char> buf(kCurrReplySize, '\0');
        char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
        int flags = 0;
        if (WexGetRp(m_hWnd, static_cast<int>(map_id), subject, buf.data(), kCurrReplySize, &flags, msg, 0,
                     nullptr) < 1)
            return 0;
        char* r = buf.data();
        // The conversion has to come before the first Rec read, since the fields are taken
        // straight from the buffer.
        SwapCurrReply(r);
        Values& v = v_;
        v.last = RecF32(r, curr::kLast);
        v.base = RecF32(r, curr::kBase);
        v.prev_close = RecF32(r, curr::kPrevClose);
        v.open = RecF32(r, curr::kOpen);
        v.open2 = RecF32(r, curr::kOpen2);
        v.high = RecF32(r, curr::kHigh);
        v.low = RecF32(r, curr::kLow);
        v.ceiling = RecF32(r, curr::kCeiling);
        v.floor = RecF32(r, curr::kFloor);
        v.projected = RecF32(r, curr::kProjected);
        v.projected_volume = RecLow32(r, curr::kProjectedVolume);
        v.volume = RecI64(r, curr::kVolume);
        v.value = RecTruncI64(r, curr::kValue);
        v.buy_volume = RecLow32(r, curr::kBuyVolume);
        v.sell_volume = RecLow32(r, curr::kSellVolume);
        v.buy_value = RecF64(r, curr::kBuyValue);
        v.sell_value = RecF64(r, curr::kSellValue);
        // The averages are derived here from fields read just above, so those reads must stay
        // ahead of them: a buy value of 5,000 over a buy volume of 40 gives 125. Later
        // publications bring averages ready made.
        v.average = ItemInfoAverage(static_cast<double>(v.value),
                                    static_cast<double>(static_cast<std::uint32_t>(v.volume)));
        v.average_buy = ItemInfoAverage(v.buy_value, v.buy_volume);
        v.average_sell = ItemInfoAverage(v.sell_value, v.sell_volume);
        v.high52 = RecF32(r, curr::kHigh52);
        v.low52 = RecF32(r, curr::kLow52);
        v.week = RecF32(r, curr::kWeekRate);
        v.month = RecF32(r, curr::kMonthRate);
        v.month3 = RecF32(r, curr::kMonth3Rate);
        v.pe = RecF64(r, curr::kPe);
        v.pbv = RecF64(r, curr::kPbv);
        v.yield = RecF64(r, curr::kYield);
        v.cap = RecF64(r, curr::kMarketCap);
        read_ok = true;
    }
    // Subscribing after v_ is filled lets publications build on the reply's figures. This is also
    // reached when the reply was not the cell's own, but not after a failed read.
    Subscribe();
    Invalidate();
    return read_ok ? 1 : 0;
}

void CItemInfoWnd::InvalidateItem(int item) {
    // Uses find because operator[] would insert an empty rectangle, and OnPaint takes a non-empty
    // items_ as a sign that the layout exists.
    const auto it = items_.find(item);
    if (it != items_.end()) InvalidateRect(&it->second, pal::TRUE);
}

void CItemInfoWnd::OnPublication(pal::WPARAM id, pal::LPARAM record) {
    const int low = static_cast<int>(id & 0xFFFF);
    // Just the low 16 bits of the ids are compared. The test against 0 keeps a subscription that
    // does not exist from matching a message whose low word is 0.
    if (stcr_sb_ != 0 && low == (stcr_sb_ & 0xFFFF)) {
        char r[kStcrSize] = {};
        if (WexGetPb(record, r, kStcrSize) <= 0) return;
        SwapStcr(r);
        // Stores a changed value and repaints the items that show it; an equal value costs no
        // repaint. The exact comparison works because kept values come from the same kind of
        // field.
        auto take = [&](double& kept, double now, std::initializer_list<int> items) {
            if (now == kept) return;
            kept = now;
            for (int i : items)
                InvalidateItem(i);
        };
        // The last price has no item of its own here, but P/E, P/BV and yield are scaled by it in
        // ItemText, so those three are repainted.
        take(v_.last, RecF32(r, stcr::kLast), {18, 24, 30});
        // Volume and value are compared as integers, outside take, because a double holds whole
        // numbers exactly only up to 2^53.
        if (const std::int64_t volume = RecI64(r, stcr::kVolume); volume != v_.volume) {
            v_.volume = volume;
            InvalidateItem(4);
        }
        take(v_.open, RecF32(r, stcr::kOpen), {28});
        take(v_.open2, RecF32(r, stcr::kOpen2), {34});
        take(v_.high, RecF32(r, stcr::kHigh), {49});
        take(v_.low, RecF32(r, stcr::kLow), {51});
        take(v_.average, RecF32(r, stcr::kAverage), {20});
        take(v_.average_buy, RecF32(r, stcr::kAverageBuy), {26});
        take(v_.average_sell, RecF32(r, stcr::kAverageSell), {32});
        if (const std::int64_t value = RecTruncI64(r, stcr::kValue); value != v_.value) {
            v_.value = value;
            InvalidateItem(10);
        }
        return;
    }
    // The second subscription updates the projected price and volume and leaves the rest of v_
    // alone.
    if (stat_sb_ != 0 && low == (stat_sb_ & 0xFFFF)) {
        char r[kStatSize] = {};
        if (WexGetPb(record, r, kStatSize) <= 0) return;
        SwapStat(r);
        if (const double p = RecF32(r, proj::kProjected); p != v_.projected) {
            v_.projected = p;
            InvalidateItem(16);
        }
        if (const std::uint32_t pv = RecLow32(r, proj::kProjectedVolume); pv != v_.projected_volume) {
            v_.projected_volume = pv;
            InvalidateItem(22);
        }
    }
}

// Finds the price under the point by walking kItemInfoClicks and prices in step. Captions,
// separators and items not in that list give false.
bool CItemInfoWnd::PriceAt(pal::POINT point, float* price) const {
    const double prices[10] = {v_.high,
                               v_.low,
                               v_.high52,
                               v_.low52,
                               v_.ceiling,
                               v_.floor,
                               v_.prev_close,
                               v_.projected,
                               ItemInfoAverage(v_.buy_value, v_.buy_volume),
                               ItemInfoAverage(v_.sell_value, v_.sell_volume)};
    for (int k = 0; k < 10; ++k) {
        pal::RECT rc;
        // A missing rectangle means the layout has not run, so the search ends at once.
        if (!GetItem(kItemInfoClicks[k], &rc)) return false;
        // Right and bottom edges are excluded, so a point on the border of two neighbouring cells
        // belongs to one of them.
        if (point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom) {
            *price = static_cast<float>(prices[k]);
            return true;
        }
    }
    return false;
}

void CItemInfoWnd::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    // The base class handles the click first, whether or not it hits a price.
    ICellCommon::OnLButtonDown(flags, point);
    float price = 0;
    if (!PriceAt(point, &price) || m_pTrWnd == nullptr) return;
    // The record carries the price alone; its other fields keep their defaults.
    CodeEditItem item;
    item.price = price;
    m_pTrWnd->OnGlobalCode(&item, 1);
}

pal::LRESULT CItemInfoWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kTabWexReply) return OnReply(wParam, lParam);
    if (message == kTabWexPublish) {
        OnPublication(wParam, lParam);
        return 0;
    }
    // Answered here with 1 and not passed to the base class.
    if (message == pal::WM_MOUSELEAVE) return 1;
    return ICellCommon::WindowProc(message, wParam, lParam);
}
