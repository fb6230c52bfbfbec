// The ticker background of the MDI client.

#include "mdi_client.h"
#include "internal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pal/dc.h"
#include "pal/debug.h"
#include "pal/keys.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace qbmain {

namespace {

// Reverses `width` bytes in place. A field that would run past the record's end is left untouched,
// so a wrong offset can't write outside the array.
template <std::size_t N>
void Swap(std::array<unsigned char, N>& r, std::size_t at, std::size_t width) {
    if (at + width <= N) std::reverse(r.begin() + at, r.begin() + at + width);
}

// Copies with memcpy because the fields sit at odd offsets such as 31 or 47, where a cast pointer
// would be misaligned. There is no bounds check: `at` plus the size of T must stay within the
// record, and the bytes must already be in host order.
template <typename T, std::size_t N>
T Read(const std::array<unsigned char, N>& r, std::size_t at) {
    T value{};
    std::memcpy(&value, r.data() + at, sizeof value);
    return value;
}

// The name fills the record's first 20 bytes and may have no terminator. The copy into a string
// supplies one, so strlen stops at 20 at the latest. Blanks are then cut from both ends, and an
// all-blank field gives an empty string.
template <std::size_t N>
std::string Name(const std::array<unsigned char, N>& r) {
    std::string name(reinterpret_cast<const char*>(r.data()), 20);
    name.resize(std::strlen(name.c_str()));
    const auto last = name.find_last_not_of(' ');
    name.resize(last == std::string::npos ? 0 : last + 1);
    const auto first = name.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first);
}

struct Column {
    const char* text;
    float width;
    int flag;
};
// The tables are static, so the returned reference stays valid for the whole run. OnCreate takes
// the widths and flags from them and PaintHeader the texts, so both see the same column order. An
// id that matches no case gets the news columns.
const std::vector<Column>& ColumnsOf(int list) {
    static const std::vector<Column> codes{{"CODE", 80, 0}, {"COUNT", 40, 1}};
    // The six columns share 480 design pixels, but not evenly: a name of
    // twelve capitals ("SAMSUNG ELEC") and a time ("09:00:11") need more than the rate does, and
    // an even share cut them at both ends.
    static const std::vector<Column> stocks{{"TIME", 72, 0}, {"STOCK", 112, 0}, {"LAST", 80, 1},
                                            {"DIFF", 70, 1}, {"RATE", 56, 1},   {"VOLUME", 90, 1}};
    static const std::vector<Column> indexes{{"TIME", 72, 0}, {"INDEX", 112, 0}, {"LAST", 80, 1},
                                             {"DIFF", 70, 1}, {"RATE", 56, 1},   {"VOLUME", 90, 1}};
    static const std::vector<Column> news{{"TIME", 80, 0}, {"CONTENT", 200, 1}};
    switch (list) {
        case CMdiClient::IDC_CODES:
            return codes;
        case CMdiClient::IDC_STOCKS:
            return stocks;
        case CMdiClient::IDC_INDEXES:
            return indexes;
        default:
            return news;
    }
}

}  // namespace

// Reverses each listed field in place, so it must run exactly once per record: on a little-endian
// host a second call would restore the wire order. Bytes outside the listed offsets, the name
// among them, stay as they came.
void StockRecordToHost(StockRecord& r) {
    if constexpr (std::endian::native == std::endian::big) return;
    Swap(r, 22, 4);
    // Eight 4-byte fields in a row, at 27, 31 and so on up to 55. StockRow reads two of them, at
    // 31 and 47.
    for (std::size_t at = 27; at < 27 + 8 * 4; at += 4)
        Swap(r, at, 4);
    for (std::size_t at : {59, 67, 84, 92, 100, 108, 117, 125, 137, 145})
        Swap(r, at, 8);
    for (std::size_t at : {76, 80, 133, 154, 158, 162})
        Swap(r, at, 4);
}

// Same one-call rule as for the stock record, with the index record's own layout: seven 4-byte
// fields from 21, two more at 50 and 54, then six 8-byte fields from 58 that end at byte 106 of
// 110.
void IndexRecordToHost(IndexRecord& r) {
    if constexpr (std::endian::native == std::endian::big) return;
    for (std::size_t at = 21; at < 21 + 7 * 4; at += 4)
        Swap(r, at, 4);
    Swap(r, 50, 4);
    Swap(r, 54, 4);
    for (std::size_t at = 58; at < 58 + 6 * 8; at += 8)
        Swap(r, at, 8);
}

// Expects a record that StockRecordToHost has already converted. Each offset read here must also
// be in that function's swap lists with the same width, or the value comes out byte-reversed.
TickerRow StockRow(const StockRecord& r) {
    return {Name(r),
            Read<std::uint32_t>(r, 31),
            Read<float>(r, 47),
            Read<float>(r, 76),
            Read<float>(r, 80),
            Read<std::int64_t>(r, 84)};
}

TickerRow IndexRow(const IndexRecord& r) {
    return {Name(r),
            Read<std::uint32_t>(r, 29),
            Read<float>(r, 45),
            Read<float>(r, 50),
            Read<float>(r, 54),
            Read<std::int64_t>(r, 58)};
}

// Gives 0 for anything that is not a plain number, which callers take as "no screen". " 1234 "
// gives 1234 and "00123" gives 123, while "-5", "12 34", "123456" and blanks give 0.
int TypedScreenNumber(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    const auto last = text.find_last_not_of(' ');
    const std::string digits = text.substr(first, last - first + 1);
    // The limit of five characters counts leading zeros too, and keeps the value well inside an
    // int for atoi.
    if (digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::atoi(digits.c_str());
}

CMdiClient::CMdiClient() = default;

// The ticker ends first, while m_hWnd is still there to cancel the subscriptions with. If the
// window went earlier, OnDestroy has already done this and the second EndTicker finds nothing left
// to do.
CMdiClient::~CMdiClient() {
    EndTicker();
    DestroyWindow();
}

// Maps the ids 3001 to 3004 to slots 0 to 3. The result is null for another id, and also before
// OnCreate and after EndTicker, so callers must check it.
zelcontrol::dlist::IDrawList* CMdiClient::List(int id) const {
    if (id < IDC_CODES || id > IDC_NEWS) return nullptr;
    return lists_[static_cast<std::size_t>(id - IDC_CODES)];
}

int CMdiClient::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    number_ = zelCreateEdit();
    if (number_ != nullptr) {
        number_->Create(
            pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_TABSTOP | pal::ES_AUTOHSCROLL,
            {82, 4, 124, 24}, this, IDC_SCREEN_NUMBER);
        number_->GetWnd()->SetFont(zelGetCFont(4));
    }
    // The control id doubles as the list's identity: the draw message brings it back in wParam,
    // and PaintList picks the rows by it. The rectangle given here is provisional, as Layout
    // places all four lists at the end.
    for (int id = IDC_CODES; id <= IDC_NEWS; ++id) {
        zelcontrol::dlist::IDrawList* list = zelcontrol_IDrawList();
        list->CreateEx(0, nullptr, nullptr,
                       pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                       {0, 40, 100, 200}, this, static_cast<pal::UINT>(id));
        list->SetOwner(this);
        list->SetHeaderHeight(20);
        list->SetRowHeight(20);
        list->SetBackColor(zelGetColor2(8, 0));
        for (const Column& c : ColumnsOf(id))
            list->AddColumn(0, c.width, c.flag);
        list->RecalcColumnWidths(pal::FALSE);
        list->SetMaxRows(static_cast<int>(kTickerRows));
        list->Refresh();
        lists_[static_cast<std::size_t>(id - IDC_CODES)] = list;
    }
    Layout();
    return 0;
}

// An id of 0 means "not subscribed", so a second call does not subscribe twice, and a call after
// EndTicker subscribes again.
void CMdiClient::StartTicker() {
    // Plain subscriptions, not latest-value ones: every trade and every index value is a row of
    // its ticker, and a latest-value subscription would let a burst collapse into its last
    // publication.
    if (stock_sb_ == 0) stock_sb_ = WexSbExt(m_hWnd, "stcr.*.*.*", 0, 0);
    if (index_sb_ == 0) index_sb_ = WexSbExt(m_hWnd, "ixcr.*.*.*", 0, 0);
}

// May run more than once, from OnDestroy and from the destructor, so every id and pointer is
// cleared as it is given up. The lists are owned here: the window is destroyed first, then the
// object deleted. The collected records stay in their deques.
void CMdiClient::EndTicker() {
    if (stock_sb_ != 0) WexSbc(m_hWnd, stock_sb_);
    if (index_sb_ != 0) WexSbc(m_hWnd, index_sb_);
    stock_sb_ = index_sb_ = 0;
    // The member is already null when Release runs, so code reached from there sees no box instead
    // of one that is going away.
    if (number_ != nullptr) std::exchange(number_, nullptr)->GetUnknown()->Release();
    for (auto& list : lists_) {
        if (list == nullptr) continue;
        list->DestroyWindow();
        delete list;
        list = nullptr;
    }
}

void CMdiClient::OnDestroy() {
    EndTicker();
    pal::CWnd::OnDestroy();
}

// Takes the record in wire order and converts a copy. The newest goes to the front, so index 0 is
// the top row.
void CMdiClient::AddStock(const StockRecord& wire) {
    StockRecord record = wire;
    StockRecordToHost(record);
    stocks_.push_front(record);
    zelcontrol::dlist::IDrawList* list = List(IDC_STOCKS);
    // The list's items are just places, as PaintList finds the record by position. The 100th
    // record still adds an item; the 101st drops the oldest record and adds none, so the list
    // stays at 100 items while the rows move down by one.
    if (stocks_.size() > kTickerRows)
        stocks_.pop_back();
    else if (list != nullptr)
        list->AddItem(pal::TRUE, zelcontrol::dlist::CDListUnit(next_key_[0]++, 0), pal::FALSE);
    // Painted with the next paint, not now: the host's round of trades (a trade of every stock
    // at once) is painted once, not once for each of its trades.
    if (list != nullptr) list->Invalidate(pal::TRUE);
}

// Works as AddStock does, with its own key counter and 1 as the unit's second value.
void CMdiClient::AddIndex(const IndexRecord& wire) {
    IndexRecord record = wire;
    IndexRecordToHost(record);
    indexes_.push_front(record);
    zelcontrol::dlist::IDrawList* list = List(IDC_INDEXES);
    if (indexes_.size() > kTickerRows)
        indexes_.pop_back();
    else if (list != nullptr)
        list->AddItem(pal::TRUE, zelcontrol::dlist::CDListUnit(next_key_[1]++, 1), pal::FALSE);
    if (list != nullptr) list->Invalidate(pal::TRUE);
}

void CMdiClient::OnPublication(int id, pal::LPARAM record) {
    // A ticker that is not subscribed has id 0, so without this test a publication with id 0 would
    // be taken for a stock trade.
    if (id == 0) return;
    if (id == stock_sb_) {
        StockRecord wire{};
        // A result below 1 means no record was delivered, and nothing is added, so the zeroed
        // buffer can't become an empty row.
        if (WexGetPb(record, wire.data(), kStockRecordSize) < 1) return;
        AddStock(wire);
        pal::OutputDebugString("Quillbarrow ticker stcr " + std::to_string(stocks_.size()));
    } else if (id == index_sb_) {
        IndexRecord wire{};
        if (WexGetPb(record, wire.data(), kIndexRecordSize) < 1) return;
        AddIndex(wire);
        pal::OutputDebugString("Quillbarrow ticker ixcr " + std::to_string(indexes_.size()));
    }
}

// Runs at the end of OnCreate and on each size change, and skips lists or a box that don't exist.
void CMdiClient::Layout() {
    if (m_hWnd == 0) return;
    pal::RECT rc;
    GetClientRect(&rc);
    if (number_ != nullptr) number_->GetWnd()->MoveWindow(rc.left + 82, rc.top + 4, 42, 20);
    // The four lists in a row, 8 pixels apart, at 122, 482, 482 and 282 pixels on a client of
    // 1392; any other width shares the room in the same proportions and the last list reaches
    // the right edge. Fixed places would cut the index ticker and hide the last list on a frame
    // narrower than 1392 pixels (the frame opens at 1400 and is often made smaller), and leave
    // an empty strip on a wider one; the lists are the frame's background, so sharing the width
    // changes nothing else (their columns recalculate with them).
    constexpr int kWidths[4] = {122, 482, 482, 282}, kGap = 8, kDesign = 122 + 482 + 482 + 282;
    // The three gaps come off first. On a client 1392 wide the room is 1368, equal to kDesign, so
    // the design widths come out unchanged. At 1000 the room is 976 and the widths are 87, 344,
    // 344 and 201.
    const int room = std::max(0, static_cast<int>(rc.right - rc.left) - 3 * kGap);
    int x = rc.left;
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        // The last list takes what is left up to the right edge, which absorbs the rounding of the
        // other three. The clamp to 0 keeps a very narrow client from giving a negative width.
        const int w = i + 1 < lists_.size()
                          ? static_cast<int>(std::lround(double(kWidths[i]) * room / kDesign))
                          : std::max(0, static_cast<int>(rc.right) - x);
        if (lists_[i] != nullptr) {
            lists_[i]->MoveWindow(x, rc.top + 40, w, std::max(0, static_cast<int>(rc.bottom - rc.top - 40)));
            lists_[i]->RecalcColumnWidths(pal::TRUE);
        }
        x += w + kGap;
    }
}

void CMdiClient::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout();
}

// Reports the background as erased without drawing, since OnPaint fills the whole client area
// itself; erasing first would be wasted work and could flicker.
pal::BOOL CMdiClient::OnEraseBkgnd(pal::CDC*) {
    return pal::TRUE;
}

void CMdiClient::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
    const pal::COLORREF line = zelGetColor2(2, 0);
    dc.Draw3dRect(&rc, line, line);
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(line);
    dc.SelectObject(zelGetCFontEx(1, 0, zeldrawing::FONT_CHARSET_HANGUL));  // a Korean label
    pal::RECT label{rc.left + 4, rc.top + 4, rc.left + 80, rc.top + 24};
    dc.DrawText(EXLC(Cp949("화면번호")), &label,
                pal::DT_RIGHT | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOCLIP);
}

void CMdiClient::PaintHeader(pal::CDC& dc, const pal::RECT& rc, int list) {
    dc.FillSolidRect(&rc, zelGetColor2(5, 0));
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(zelGetColor2(2, 0));
    dc.SelectObject(zelGetCFont(4));
    zelcontrol::dlist::IDrawList* l = List(list);
    const auto& columns = ColumnsOf(list);
    // The cells come from the list's current column widths, so the captions follow a resize.
    // Without a list, just the background and the bottom line are drawn.
    for (int c = 0; c < static_cast<int>(columns.size()) && l != nullptr; ++c) {
        pal::RECT cell{};
        l->GetColumnRect(&cell, c, rc);
        dc.DrawText(columns[static_cast<std::size_t>(c)].text, &cell,
                    pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
    }
    dc.FillSolidRect(rc.left, rc.bottom - 1, rc.right - rc.left, 1, zelGetColor2(6, 0));
}

void CMdiClient::PaintList(const zelcontrol::dlist::DrawListItemInfo& info, int list) {
    if (info.pDC == nullptr || info.pRect == nullptr) return;
    pal::CDC& dc = *info.pDC;
    const pal::RECT rc = *info.pRect;
    // Kind 0 is the header; any other kind is handled as a row.
    if (info.nKind == 0) {
        PaintHeader(dc, rc, list);
        return;
    }
    // The background is filled before the row is looked up, so places without a record, and the
    // rows of the code and news lists, come out blank.
    dc.FillSolidRect(&rc, zelGetColor2(8, 0));
    zelcontrol::dlist::IDrawList* l = List(list);
    if (l == nullptr) return;
    // wPosition counts from the first visible row. With a top index of 5 and position 2, this is
    // record 7, the eighth newest.
    const std::size_t index = static_cast<std::size_t>(l->GetTopIndex()) + info.wPosition;
    TickerRow row;
    if (list == IDC_STOCKS && index < stocks_.size())
        row = StockRow(stocks_[index]);
    else if (list == IDC_INDEXES && index < indexes_.size())
        row = IndexRow(indexes_[index]);
    else
        return;
    const std::string cells[6] = {time2string(row.time, true),
                                  row.name,
                                  FormattedDouble(row.last, 2, FMT_COMMA),
                                  FormattedDouble(row.change, 2, FMT_COMMA),
                                  FormattedDouble(row.rate, 2, FMT_COMMA),
                                  list == IDC_STOCKS
                                      ? IntegerToString(row.volume, FMT_COMMA)
                                      : FormattedDouble(static_cast<double>(row.volume), 2, FMT_COMMA)};
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(zelGetColor2(2, 0));
    dc.SelectObject(zelGetCFont(4));
    for (int c = 0; c < 6; ++c) {
        pal::RECT cell{};
        l->GetColumnRect(&cell, c, rc);
        // A text wider than its column (a narrow frame) loses its end, never both ends: it is
        // drawn from the column's left with an ellipsis.
        const pal::UINT align = dc.GetTextExtent(cells[c]).cx + 4 > cell.right - cell.left
                                    ? pal::DT_LEFT | pal::DT_END_ELLIPSIS
                                    : pal::DT_CENTER;
        // The 4 added pixels are a margin: in a column of 80 a text of 76 is still centred, one of
        // 77 gets the ellipsis. DT_NOPREFIX draws an "&" in a name as it is, not as an underline
        // mark.
        dc.DrawText(cells[c], &cell, align | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
    }
}

// Catches Return before it is dispatched, and returning TRUE keeps it from the edit control. The
// request is posted, not sent, so the frame opens the screen after this handler has finished.
// Other keys and windows take the default path.
pal::BOOL CMdiClient::PreTranslateMessage(pal::MSG* msg) {
    if (number_ != nullptr && msg->hwnd == number_->GetWnd()->m_hWnd && msg->message == pal::WM_KEYDOWN &&
        msg->wParam == pal::VK_RETURN) {
        const std::string text = number_->GetWnd()->GetWindowText();
        if (const int screen = TypedScreenNumber(text); screen > 0 && GetParent() != nullptr)
            GetParent()->PostMessage(WM_OPEN_SCREEN, static_cast<pal::WPARAM>(screen), 0);
        else
            pal::OutputDebugString("Quillbarrow no screen number in \"" + text + "\"");
        // The number stays, selected, so that the next one replaces it.
        number_->SetSel(0, -1);
        return pal::TRUE;
    }
    return pal::CWnd::PreTranslateMessage(msg);
}

pal::LRESULT CMdiClient::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kWmWexRp:
            return 0;
        case kWmWexPb:
            // wParam is the subscription's id and lParam the delivery record; OnPublication tells
            // the two tickers apart by the id.
            OnPublication(static_cast<int>(wParam), lParam);
            return 0;
        case zelcontrol::dlist::WM_DLIST_DRAWITEM:
            if (lParam != 0)
                PaintList(*reinterpret_cast<const zelcontrol::dlist::DrawListItemInfo*>(lParam),
                          static_cast<int>(wParam));
            return 0;
        case 0xBD1:
            return 0;
        case pal::WM_SYSCOLORCHANGE:
            // The default step first (the window's own surface takes the new colours), then
            // painted again in the theme's colours, the lists' background with them.
            pal::CWnd::WindowProc(message, wParam, lParam);
            // The lists keep the background colour set in OnCreate, so it has to be set again
            // here. The painting methods fetch their colours on each call and need just the
            // repaint.
            for (zelcontrol::dlist::IDrawList* list : lists_)
                if (list != nullptr && list->IsWindow()) {
                    list->SetBackColor(zelGetColor2(8, 0));
                    list->Invalidate(pal::FALSE);
                }
            Invalidate(pal::FALSE);
            return 0;
        default:
            return pal::CWnd::WindowProc(message, wParam, lParam);
    }
}

}  // namespace qbmain
