// The current-price table cell.

#include "stdtable.h"

#include <cstdio>

#include "pal/debug.h"
#include "pwctl/pwctl.h"
#include "records.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace {

// Colour of a last-price sign code: rise, fall or steady.
pal::COLORREF StdTableSignColor(char sign) {
    // Codes outside both groups, including the blank that ResetPrices stores, take the default
    // colour, so a cleared table needs no case of its own.
    switch (sign) {
        case '1':
        case '2':
        case '6':
        case '7':
            return zelGetColor2(32, 0);
        case '4':
        case '5':
        case '8':
        case '9':
            return zelGetColor2(34, 0);
        default:
            return zelGetColor2(47, 0);
    }
}

struct StdTableLabel {
    int row, col;
    const char* text;
};
// CellText and OnPaint both read this list. OnPaint also skips column 2 of rows 2 to 4 as caption
// cells and shades them as headings, so moving an entry means changing those places too.
constexpr StdTableLabel kStdTableLabels[] = {
    {0, 0, "  Last"},    {1, 0, "  Val.(K)"}, {2, 0, "  Open"},  {3, 0, "  High"},   {4, 0, "  Low"},
    {5, 0, "  P.Close"}, {2, 2, "  Ceiling"}, {3, 2, "  Floor"}, {4, 2, "  Volume"},
};

// The clickable price cells in the order a click looks for them.
constexpr int kStdTablePriceCells[][2] = {{0, 1}, {2, 1}, {3, 1}, {4, 1}, {2, 3}, {3, 3}, {5, 1}};

std::string StdTableRate(double rate) {
    return gGetFormattedStringWithSign(rate, 2, "%");
}

}  // namespace

CStdTableWnd::~CStdTableWnd() = default;

// Returning -1 makes window creation fail. The tab window pointer is tested after the base call
// and before it is used to link the cell and register it for notifications.
int CStdTableWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    m_pTrWnd->LinkCell(this);
    m_pTrWnd->AddNotifyCell(this);
    return 0;
}

void CStdTableWnd::OnDestroy() {
    // The pending request is not cancelled, but its reply will find no window: the wait cursor it
    // started ends now rather than stay counted on a window that is gone.
    DropPendingRequest(m_hWnd, request_id_);
    // Needs m_hWnd, so it runs before the base class handles the destruction.
    Unsubscribe();
    cells_.clear();
    ICellCommon::OnDestroy();
}

// Clears only the figures; the layout, the request id and the subscription id are left to the
// callers. With base_ at 0 the rate calculations give 0 instead of dividing by it.
void CStdTableWnd::ResetPrices() {
    last_ = change_ = base_ = open_ = high_ = low_ = 0;
    sign_ = ' ';
    rate_ = open_rate_ = high_rate_ = low_rate_ = 0;
    volume_ = value_ = ref_value_ = 0;
    pair_a_ = pair_b_ = ceiling_ = floor_ = prev_close_ = 0;
}

// Builds all 24 cell rectangles or, before the first call, there are none; other methods rely on
// that. Row height comes from the control height, not from the window's height.
void CStdTableWnd::RecalcLayout() {
    cells_.clear();
    pal::RECT rc;
    GetClientRect(&rc);
    const int w = rc.right - rc.left;
    const int h = zelGetControlHeight(0);
    const int c1 = four_columns_ ? w / 4 : w / 6;
    const int c = four_columns_ ? w / 4 : (w - c1) / 3;
    // The last column ends at the right edge less 2 and so absorbs the division remainder. For a
    // width of 600 from 0, the edges are 0, 100, 266, 432, 598 normally and 0, 150, 300, 450, 598
    // with four equal columns.
    const int xs[5] = {rc.left, rc.left + c1, rc.left + c1 + c, rc.left + c1 + 2 * c, rc.right - 2};
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 4; ++k)
            cells_[r * 4 + k] = pal::RECT{xs[k], rc.top + r * h, xs[k + 1], rc.top + (r + 1) * h};
    frame_ = rc;
}

// On false the caller's rectangle is untouched. The column must be 0 to 3, because the key is not
// checked further: row 0, column 4 gives key 4, which is row 1, column 0.
bool CStdTableWnd::GetTableCell(int row, int col, pal::RECT* rc) const {
    const auto it = cells_.find(row * 4 + col);
    if (it == cells_.end() || rc == nullptr) return false;
    *rc = it->second;
    return true;
}

// Looks for a caption first, then lets the switch fill value cells by the key row * 4 + col.
// Caption cells reach the default branch and keep their text; a value cell without a figure may
// stay empty.
std::string CStdTableWnd::CellText(int row, int col, pal::COLORREF* color) const {
    pal::COLORREF c = zelGetColor2(2, 0);
    std::string text;
    for (const StdTableLabel& l : kStdTableLabels)
        if (l.row == row && l.col == col) text = EXLC(l.text);
    // Gives the price followed by its rate in brackets. A price of 0 leaves the text empty, which
    // also hides the rate of -100 that a zero price would produce against a positive base.
    auto price_with_rate = [&](float price, double rate) {
        if (price > 0)
            text = FormattedDouble(price, 2, 9) + "(" + [&] {
                char b[32];
                std::snprintf(b, sizeof b, "%6s", StdTableRate(rate).c_str());
                return std::string(b);
            }() + ")";
        // The colour is worked out with the previous close, whereas the rate in the brackets was
        // computed against base_.
        PriceColor(&c, 0, price, prev_close_);
    };
    const int key = row * 4 + col;
    switch (key) {
        case 0 * 4 + 1:
            text = FormattedDouble(last_, 2, 9);
            c = StdTableSignColor(sign_);
            break;
        case 0 * 4 + 2:
            text = " " + FormattedDouble(change_, 2, 11);
            c = StdTableSignColor(sign_);
            break;
        case 0 * 4 + 3:
            if (last_ != 0) text = StdTableRate(rate_);
            c = StdTableSignColor(sign_);
            break;
        case 1 * 4 + 1:
            if (value_ != 0) text = GetShortValue(static_cast<double>(value_), 'K', 1000000) + "K";
            break;
        case 1 * 4 + 2:
            if (ref_value_ > 0)
                text = "(" + GetShortValue(static_cast<double>(ref_value_), 'K', 1000000) + "K)";
            break;
        case 1 * 4 + 3:
            // Both values must be positive, which also rules out a division by zero. With 1500
            // against 1200 the result is 300 * 100 / 1200, or 25 percent.
            if (value_ > 0 && ref_value_ > 0)
                text = gGetFormattedString(
                    static_cast<double>(value_ - ref_value_) * 100.0 / static_cast<double>(ref_value_), 2,
                    "%");
            break;
        case 2 * 4 + 1:
            price_with_rate(open_, open_rate_);
            break;
        case 3 * 4 + 1:
            price_with_rate(high_, high_rate_);
            break;
        case 4 * 4 + 1:
            price_with_rate(low_, low_rate_);
            break;
        case 2 * 4 + 3:
            text = FormattedDouble(ceiling_, 2, 9);
            PriceColor(&c, 0, ceiling_, prev_close_);
            break;
        case 3 * 4 + 3:
            text = FormattedDouble(floor_, 2, 9);
            PriceColor(&c, 0, floor_, prev_close_);
            break;
        case 4 * 4 + 3:
            // Volumes up to 99,999,999 are written out in full; from 100,000,000 the short form is
            // used.
            text = volume_ < 100000000 ? FormattedDouble(static_cast<double>(volume_), 0, 9)
                                       : GetShortVolume(volume_, 'M', 10000000);
            break;
        case 5 * 4 + 1:
            if (prev_close_ > 0) text = FormattedDouble(prev_close_, 2, 9);
            c = zelGetColor2(47, 0);
            break;
        default:
            break;
    }
    if (color != nullptr) *color = c;
    return text;
}

// Draws in layers: background, shaded areas, captions, values and finally the lines. Each fill has
// to come before the text or lines that lie on it, or it would cover them.
void CStdTableWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client;
    GetClientRect(&client);
    // OnEraseBkgnd does nothing but report success, so this fill is what clears the old picture.
    dc.FillSolidRect(&client, zelGetColor2(1, 0));
    if (!painted_) {
        painted_ = true;
        pal::TraceStep("zelTab current table painted");  // the screen's first sight, for the step trace
    }
    // The code below indexes the map with operator[], which would insert empty rectangles for
    // missing keys; stopping here keeps an empty map meaning that no layout exists.
    if (cells_.empty()) return;
    DrawFillRect(&dc, frame_, zelGetColor2(8, 0));
    const pal::COLORREF heading = zelGetColor2(5, 0);
    // Cells 0 to 20 are column 0 from row 0 to row 5; cells 10 to 18 in the next fill are column 2
    // from row 2 to row 4.
    DrawFillRect(&dc, pal::RECT{cells_[0].left, cells_[0].top, cells_[0].right, cells_[20].bottom}, heading);
    DrawFillRect(&dc, pal::RECT{cells_[10].left, cells_[10].top, cells_[10].right, cells_[18].bottom},
                 heading);
    for (const StdTableLabel& l : kStdTableLabels)
        DrawCellText(&dc, EXLC(l.text), cells_[l.row * 4 + l.col], zelGetColor2(2, 0), zelGetCFont(3), 4);
    pal::RECT last = cells_[1];
    DrawFillRect(&dc, pal::RECT{last.left + 1, last.top + 2, last.right - 1, last.bottom - 1},
                 zelGetColor2(8, 0));
    for (int r = 0; r < 6; ++r)
        for (int k = 1; k < 4; ++k) {
            // Column 2 of rows 2 to 4 holds captions that are already drawn, and row 5 has a value
            // only in column 1.
            if ((k == 2 && r >= 2 && r <= 4) || (r == 5 && k > 1)) continue;
            pal::COLORREF color = 0;
            const std::string text = CellText(r, k, &color);
            pal::RECT rc = cells_[r * 4 + k];
            if (r == 0 && k == 2) rc = pal::RECT{rc.left + 1, rc.top + 2, rc.right - 1, rc.bottom - 1};
            // The change and rate cells are right-aligned without the margin (an alignment other
            // than 2 takes none).
            const pal::UINT align = r == 0 && k >= 2 ? pal::DT_RIGHT | pal::DT_VCENTER : pal::DT_RIGHT;
            DrawCellText(&dc, text.c_str(), rc, color, zelGetCFont(4), align);
        }
    const pal::COLORREF line = zelGetColor2(6, 0);
    DrawBorder(&dc, frame_.left, frame_.top, frame_.right, frame_.bottom, line, 0);
    // Key 4 is row 1 and key 16 is row 4, so the two lines split the table into rows 0 to 1, rows
    // 2 to 4 and row 5.
    DrawLine(&dc, frame_.left, cells_[4].bottom, frame_.right, cells_[4].bottom, line, 1);
    DrawLine(&dc, frame_.left, cells_[16].bottom, frame_.right, cells_[16].bottom, line, 1);
}

// Drops everything tied to the former code before asking for the new one. A null or empty code
// therefore leaves a blank table with no request and no subscription.
void CStdTableWnd::SetCode(const char* code) {
    DropPendingRequest(m_hWnd, request_id_);
    // The table is cleared for the new code, so the publications that kept it live go too: they
    // name the old symbol, and would fill the cleared table with its prices until the new reply
    // comes (for good when it fails). The reply subscribes anew.
    Unsubscribe();
    ResetPrices();
    Invalidate();
    if (code == nullptr || *code == '\0') return;
    const std::string in = CurrRequestInput(code);
    request_id_ = WexRq(m_hWnd, kCurrSubject, in.data(), static_cast<int>(in.size()), 0x1000000, 20, 1, 0, 0);
    // An id below the first valid one means no request is out, so no wait is started that no reply
    // would end.
    if (request_id_ >= kFirstRequestId) pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
}

void CStdTableWnd::Unsubscribe() {
    DropSubscriptions(m_hWnd, {&subscription_id_});
}

// Releases the former subscription first, so an early return leaves the table without live
// updates. The symbol comes from the tab window, not from the code given to SetCode.
void CStdTableWnd::Subscribe() {
    Unsubscribe();
    // A missing tab window yields an empty symbol and the return below, which is why m_pTrWnd can
    // be used without another test in the subscription call.
    const char* symbol = m_pTrWnd != nullptr ? m_pTrWnd->GetSymbol() : "";
    if (symbol == nullptr || *symbol == '\0') return;
    char subject[kSubjectText];
    // A subject that does not fit its field is not subscribed (a cut one would name another).
    if (!MakeSubject(subject, "stcr.", "*.*.", symbol)) return;
    subscription_id_ = WexSbExt(m_hWnd, subject, m_pTrWnd->GetLinkValue() == 1 ? 0 : 1, 0);
}

// Loads the whole table from this cell's own reply, then subscribes so that OnPublication can keep
// it current. Returns 1 only when the figures were loaded.
pal::LRESULT CStdTableWnd::OnReply(pal::WPARAM id, pal::LPARAM map_id) {
    if (request_id_ < kFirstRequestId) return 0;
    // The wait cursor ends for this cell's own reply, or the request layer's failure notice while
    // its request is out, only: the waits of a window are counted, and ending one for a reply the
    // cell did not wait for would end another wait early.
    if (TakePendingReply(m_hWnd, static_cast<int>(id), request_id_) != PendingReply::kOwn) {
        // Another request's reply, or the failure, still renews the subscription.
        Subscribe();
        Invalidate();
        return 0;
    }
    std::vector<char> buf(kCurrReplySize, '\0');
    char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
    int flags = 0;
    // A failed read returns before any field is assigned, so the table keeps what it had.
    if (WexGetRp(m_hWnd, static_cast<int>(map_id), subject, buf.data(), kCurrReplySize, &flags, msg, 0,
                 nullptr) < 1)
        return 0;
    char* r = buf.data();
    // The swap works on the buffer in place and must come before the first field is read.
    SwapCurrReply(r);
    last_ = RecF32(r, curr::kLast);
    sign_ = RecChar(r, curr::kSign);
    change_ = RecF32(r, curr::kChange);
    rate_ = RecF32(r, curr::kRate);
    base_ = RecF32(r, curr::kBase);
    volume_ = RecI64(r, curr::kVolume);
    open_ = RecF32(r, curr::kOpen);
    high_ = RecF32(r, curr::kHigh);
    low_ = RecF32(r, curr::kLow);
    pair_a_ = RecF32(r, curr::kPairA);
    pair_b_ = RecF32(r, curr::kPairB);
    value_ = RecTruncI64(r, curr::kValue);
    ref_value_ = RecTruncI64(r, curr::kRefValue);
    ceiling_ = RecF32(r, curr::kCeiling);
    floor_ = RecF32(r, curr::kFloor);
    prev_close_ = RecF32(r, curr::kPrevClose);
    // A base of 200 and a price of 205 give 5 * 100 / 200, or 2.5 percent; without a positive base
    // the rate is 0.
    auto rate = [this](float price) -> double { return base_ > 0 ? (price - base_) * 100.0f / base_ : 0.0; };
    open_rate_ = rate(open_);
    high_rate_ = rate(high_);
    low_rate_ = rate(low_);
    Subscribe();
    Invalidate();
    return 1;
}

// Does nothing before the layout exists. Using find avoids adding an empty rectangle to the map.
void CStdTableWnd::InvalidateCell(int row, int col) {
    const auto it = cells_.find(row * 4 + col);
    if (it != cells_.end()) InvalidateRect(&it->second, pal::TRUE);
}

// Copies over only the figures that differ and repaints just their cells. The base, reference
// value, ceiling, floor and previous close are not updated here and stay as the last reply left
// them.
void CStdTableWnd::OnPublication(pal::WPARAM id, pal::LPARAM record) {
    // Without a subscription nothing is this table's; ids are compared by their low 16 bits.
    if (subscription_id_ == 0 || static_cast<int>(id & 0xFFFF) != (subscription_id_ & 0xFFFF)) return;
    char r[kStcrSize] = {};
    if (WexGetPb(record, r, kStcrSize) <= 0) return;
    SwapStcr(r);
    auto rate = [this](float price) -> double { return base_ > 0 ? (price - base_) * 100.0f / base_ : 0.0; };
    // Sign, change and rate are renewed only when the last price itself differs. The rate is
    // recomputed from the reply's base_, while OnReply takes it ready-made from the record.
    if (const float last = RecF32(r, stcr::kLast); last != last_) {
        last_ = last;
        sign_ = RecChar(r, stcr::kSign);
        change_ = RecF32(r, stcr::kChange);
        rate_ = rate(last_);
        InvalidateCell(0, 1);
        InvalidateCell(0, 2);
        InvalidateCell(0, 3);
    }
    if (const std::int64_t volume = RecI64(r, stcr::kVolume); volume != volume_) {
        volume_ = volume;
        InvalidateCell(4, 3);
    }
    // Ties a record field to the price, rate and table row it feeds, so that open, high and low
    // share one loop.
    struct Move {
        stcr::Field at;
        float* value;
        double* rate;
        int row;
    };
    for (const Move& m :
         {Move{stcr::kOpen, &open_, &open_rate_, 2}, Move{stcr::kHigh, &high_, &high_rate_, 3},
          Move{stcr::kLow, &low_, &low_rate_, 4}}) {
        const float v = RecF32(r, m.at);
        if (v == *m.value) continue;
        *m.value = v;
        *m.rate = rate(v);
        InvalidateCell(m.row, 1);
    }
    // CellText derives the percentage in column 3 from value_, so that cell must be repainted
    // along with the value.
    if (const std::int64_t value = RecTruncI64(r, stcr::kValue); value != value_) {
        value_ = value;
        InvalidateCell(1, 1);
        InvalidateCell(1, 2);
        InvalidateCell(1, 3);
    }
    if (const float a = RecF32(r, stcr::kPairA); a != pair_a_) {
        pair_a_ = a;
        InvalidateCell(2, 3);
    }
    if (const float b = RecF32(r, stcr::kPairB); b != pair_b_) {
        pair_b_ = b;
        InvalidateCell(3, 3);
    }
}

void CStdTableWnd::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    ICellCommon::OnLButtonDown(flags, point);
    for (const auto& cell : kStdTablePriceCells) {
        pal::RECT rc;
        // The layout fills every cell or none, so one missing cell means there is nothing to hit.
        if (!GetTableCell(cell[0], cell[1], &rc)) return;
        // Right and bottom edges are excluded, so a point on a shared edge belongs to one cell
        // only: the one to the right or below.
        if (point.x < rc.left || point.x >= rc.right || point.y < rc.top || point.y >= rc.bottom) continue;
        float price = 0;
        // The cases are row * 4 + col keys, for example 9 for row 2, column 1. The one left to the
        // default is 21, the previous close.
        switch (cell[0] * 4 + cell[1]) {
            case 1:
                price = last_;
                break;
            case 9:
                price = open_;
                break;
            case 13:
                price = high_;
                break;
            case 17:
                price = low_;
                break;
            case 11:
                // The ceiling and floor cells hand the price pair (A and B), kept current by the
                // publications, not the reply's figures they show.
                price = pair_a_;
                break;
            case 15:
                price = pair_b_;
                break;
            default:
                price = prev_close_;
                break;
        }
        CodeEditItem item;
        item.price = price;
        // The item lives on the stack, so the pointer is valid only during this call.
        if (m_pTrWnd != nullptr) m_pTrWnd->OnGlobalCode(&item, 1);
        return;
    }
}

void CStdTableWnd::OnCellCommand(int code) {
    if (code != 1100 || GetCellContext() == nullptr) return;
    // Only a reply fills this again, as publications do not carry it into the table; until then
    // its cell is blank.
    prev_close_ = 0;
    Subscribe();
    Invalidate();
}

// OnPaint fetches its fonts on each run, so a repaint is enough to show new ones.
void CStdTableWnd::ApplyFonts() {
    Invalidate();
}

// Nothing sets the flag back, so the equal columns last for the life of the object. The layout is
// rebuilt before the repaint that uses it.
void CStdTableWnd::OnCellNotify(void*, int code) {
    if (code != 3020) return;
    four_columns_ = true;
    RecalcLayout();
    Invalidate();
}

// Replies and publications arrive as window messages with the id in wParam and the data handle in
// lParam. They and the mouse-leave message are answered here without reaching the base class.
pal::LRESULT CStdTableWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kTabWexReply) return OnReply(wParam, lParam);
    if (message == kTabWexPublish) {
        OnPublication(wParam, lParam);
        return 0;
    }
    if (message == pal::WM_MOUSELEAVE) return 1;
    return ICellCommon::WindowProc(message, wParam, lParam);
}
