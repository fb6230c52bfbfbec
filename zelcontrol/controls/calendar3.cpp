// The child month calendar with memo marks.

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "calendar.h"
#include "calendar_parts.h"
#include "memdc.h"
#include "pal/clock.h"
#include "pal/com/bstr.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/text.h"
#include "rects.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

// Shows one month as a grid of days with holidays and memo marks, and lets the user pick a day.
// The selected year, month and day drive everything: Layout derives the rectangles from the client
// size and the month's row count, and painting and hit testing read them. A change of month has to
// go through MonthChanged, which reloads the holidays and lays the grid out again. Clicks end in
// Notify, which tells the parent which area was hit. Memo counts come from process-wide callbacks
// behind one mutex, and CDateCalendar puts a UTF-16 interface on top.
ZELCONTROL_DEFINE_CLASS(CDateCalendar)
ZELCONTROL_DEFINE_CREATOR(zelCreateDateCalendar, 544, zelcontrol::IDateCalendar)

using pal::BOOL;
using pal::COLORREF;
using pal::CPoint;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace zelcontrol {

namespace {
// Guards both the source set by SetCalendarMemoSource and the default one. It is held only while a
// source is stored, tested or copied, not while one is called.
std::mutex g_memo_mutex;
CalendarMemoSource g_memo_source;

// The function-local static is built on first use, so a default can be registered even while other
// files' globals are still being initialised. Callers must hold g_memo_mutex, as the returned
// reference is not protected by itself.
CalendarMemoSource& DefaultCalendarMemoSource() {
    static CalendarMemoSource source;
    return source;
}
}  // namespace

void SetDefaultCalendarMemoSource(CalendarMemoSource source) {
    std::lock_guard lock(g_memo_mutex);
    DefaultCalendarMemoSource() = std::move(source);
}

bool HasDefaultCalendarMemoSource() {
    std::lock_guard lock(g_memo_mutex);
    return static_cast<bool>(DefaultCalendarMemoSource());
}

// Hands back the source it replaces, so a caller can install its own for a while and pass the old
// one in again afterwards.
CalendarMemoSource SetCalendarMemoSource(CalendarMemoSource source) {
    std::lock_guard lock(g_memo_mutex);
    return std::exchange(g_memo_source, std::move(source));
}

// The source is copied under the lock and called after the lock is released. std::mutex is not
// recursive, so a source that itself called one of the setters would otherwise block on its own
// thread. With neither source set the count is 0.
int CalendarMemoCount(const std::string& date) {
    CalendarMemoSource source;
    {
        std::lock_guard lock(g_memo_mutex);
        // Without a source of its own, the calendar shows what the process's memo manager holds.
        source = g_memo_source ? g_memo_source : DefaultCalendarMemoSource();
    }
    return source ? source(date) : 0;
}

}  // namespace zelcontrol

namespace {

// Gives eight digits, such as 20240305, the form the memo source receives. The buffer has room for
// three ints of any value: 11 characters each and the terminator make 34.
std::string DateText(int y, int m, int d) {
    char text[48];
    std::snprintf(text, sizeof(text), "%04d%02d%02d", y, m, d);
    return text;
}

}  // namespace

CCalendarCtrl3::CCalendarCtrl3() {
    zelcontrol::LocalToday(&year, &month, &day);
    for (Cell& cell : cells)
        cell.year = year, cell.month = month, cell.day = day;
    LoadColors();
    memoIcon = GetImageResource(nullptr, zeldrawing::MakeIntResource(69), 1, 16, 16);
    SetCalendarFont(zelGetCFont(4));
}

// The window goes first, so no paint can run with an icon that has already been released.
CCalendarCtrl3::~CCalendarCtrl3() {
    if (IsWindow()) DestroyWindow();
    if (memoIcon != nullptr) ReleaseResource(memoIcon);
}

void CCalendarCtrl3::LoadColors() {
    m_crBack = zelGetColor2(0, 0);
    m_crGrid = zelGetColor2(14, 0);
    m_crText = zelGetColor2(2, 0);
    m_crSunday = zelGetColor2(34, 0);
    m_crSaturday = zelGetColor2(27, 0);
    m_crSelect = zelGetColor2(10, 0);
    m_crHeader = zelGetColor2(5, 0);
}

// Colours are reloaded even when the font is then refused, but a missing font leaves both current
// fonts in place. The description is copied into lf before the old fonts are deleted, so passing
// in the control's own font also works. The bold font differs only in its weight of 700.
void CCalendarCtrl3::SetCalendarFont(pal::CFont* font) {
    LoadColors();
    if (font == nullptr || font->GetSafeHandle() == nullptr) return;
    pal::LOGFONT lf;
    if (font->GetLogFont(&lf) == 0) return;
    normalFont.DeleteObject();
    boldFont.DeleteObject();
    normalFont.CreateFontIndirect(&lf);
    lf.lfWeight = 700;
    boldFont.CreateFontIndirect(&lf);
    if (IsWindow()) Invalidate(pal::FALSE);
}

BOOL CCalendarCtrl3::Create(pal::HWND parent, RECT rect, UINT id) {
    owner = parent;
    return CreateEx(0, nullptr, "",
                    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN, rect,
                    pal::CWnd::FromHandle(parent), id);
}

// A date set before the window exists is only stored; its holidays are loaded here. shownYear and
// shownMonth record which month the holiday table belongs to, and MonthChanged compares against
// them.
int CCalendarCtrl3::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    holidays.Load(year, month);
    shownYear = year, shownMonth = month;
    return 0;
}

// Weekdays run from 1 for Sunday to 7 for Saturday, so the first row holds 8 - first days and the
// rest fill rows of seven, rounded up. A 31-day month starting on Saturday has 1 day in the first
// row and 30 left, giving 1 + 36 / 7 = 6 rows.
int CCalendarCtrl3::Rows() const {
    const int length = zelcontrol::DaysInMonth(year, month);
    const int first = zelcontrol::WeekdayOf(year, month, 1);
    return 1 + (length - (8 - first) + 6) / 7;
}

// Cells count from 0 at the top left. In a month that starts on Wednesday, weekday 4, day 1 falls
// in cell 3 and day 31 in cell 33. OnLButtonUp uses the inverse of this formula.
int CCalendarCtrl3::CellOfDay(int d) const {
    return zelcontrol::WeekdayOf(year, month, 1) - 2 + d;
}

// The row count and the width of the year text can both change with the month, so the layout is
// redone and not just repainted. Returning early for the same month saves reloading the holidays
// on each day change.
void CCalendarCtrl3::MonthChanged() {
    if (year == shownYear && month == shownMonth) return;
    shownYear = year, shownMonth = month;
    holidays.Load(year, month);
    Layout();
}

// A date that fails any test is replaced as a whole by the current local date: 31 April does not
// become 30 April. Without a window the values are only stored.
int CCalendarCtrl3::SetDate(int y, int m, int d) {
    if (y >= minYear && y <= maxYear && m >= 1 && m <= 12 && d >= 1 && d <= zelcontrol::DaysInMonth(y, m))
        year = y, month = m, day = d;
    else
        zelcontrol::LocalToday(&year, &month, &day);
    if (IsWindow()) {
        MonthChanged();
        Invalidate(pal::FALSE);
    }
    return 1;
}

std::string CCalendarCtrl3::GetDateText() const {
    return DateText(year, month, day);
}

// No memo count is kept in the control, so invalidating the cells is enough: the next paint asks
// the source again for each day.
void CCalendarCtrl3::RefreshMemoMarks() {
    day = std::min(day, zelcontrol::DaysInMonth(year, month));
    if (!IsWindow()) return;
    InvalidateRect(&monthBoxRect, pal::FALSE);
    for (int i = 0; i < 7 * Rows() && i < 50; ++i)
        InvalidateRect(&cells[i].rect, pal::FALSE);
    InvalidateRect(&todayRect, pal::FALSE);
}

// The day is read from the last two characters, so trailing spaces have to go first; otherwise
// they would be read as day 0. Text that is too short or names no valid date leaves the selection
// as it was, unlike SetDate, which would move to the current date.
void CCalendarCtrl3::SetDateFromText(const std::string& raw) {
    std::string text = raw;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.size() < 8) return;
    const int y = std::atoi(text.substr(0, 4).c_str());
    const int m = std::atoi(text.substr(4, 2).c_str());
    const int d = std::atoi(text.substr(text.size() - 2).c_str());
    if (y < minYear || y > maxYear || m < 1 || m > 12 || d < 1 || d > zelcontrol::DaysInMonth(y, m)) return;
    SetDate(y, m, d);
}

// Repaints one day, and only when its month is the one on show. The day is not checked against the
// month, so the cell range test guards the array: day 0 in a month starting on Sunday gives cell
// -1 and is dropped.
void CCalendarCtrl3::RefreshMemoDateText(const std::string& text) {
    if (text.size() < 6 || !IsWindow()) return;
    const int y = std::atoi(text.substr(0, 4).c_str());
    const int m = std::atoi(text.substr(4, 2).c_str());
    const int d = std::atoi(text.substr(text.size() - 2).c_str());
    if (y != year || m != month) return;
    const int cell = CellOfDay(d);
    if (cell >= 0 && cell < 50) InvalidateRect(&cells[cell].rect, pal::FALSE);
}

LRESULT CCalendarCtrl3::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

void CCalendarCtrl3::Layout() {
    // Nothing can be laid out until OnSize has stored a real client size; OnSize then calls this
    // again.
    if (!IsWindow() || clientWidth <= 0 || clientHeight <= 0) return;
    const int W = clientWidth, H = clientHeight;
    width = W, height = H;
    // Integer division leaves up to six pixels unused at the right: a width of 200 gives columns
    // of 28 and 4 pixels over.
    cellWidth = W / 7;
    int ex = 0;
    {
        pal::CClientDC dc(this);  // in the window DC's own font, not the bold one the year is drawn in
        ex = dc.GetTextExtent(std::to_string(year)).cx;
    }
    // The month box and the year caption together are ex + 40 wide and centred. With W 280 and ex
    // 28, c is 106, the month box runs from 106 to 126, the caption to 174, and the next arrow
    // starts at 189. The Today box takes what is left of the previous arrow, less 5 pixels.
    const int c = W / 2 - (ex + 40) / 2;
    monthBoxRect = {c, 7, c + 20, 29};
    yearCaptionRect = {c + 20, 7, c + ex + 40, 29};
    prevMonthRect = {c - navButtonWidth, 7, c, 29};
    nextMonthRect = {c + ex + 55, 7, c + ex + 55 + navButtonWidth, 29};
    todayRect = {0, 7, c - navButtonWidth - 5, 29};
    for (int i = 0; i < 7; ++i)
        weekdayRects[i] = {i * cellWidth, 29, (i + 1) * cellWidth, 59};
    const int rows = Rows();
    // The header and the weekday names take the top 59 pixels. A height of 239 leaves 180, which
    // gives rows of 36 in a five-row month and 30 in a six-row one.
    rowHeight = (H - 59) / rows;
    columnX.clear();
    rowY.clear();
    for (int i = 0; i < 7; ++i)
        columnX.push_back(i * cellWidth);
    for (int r = 0; r < rows; ++r) {
        const int top = 59 + r * rowHeight;
        // A row that reaches the client edge ends one pixel earlier, so that its bottom line can
        // still be seen: with H 239 and five rows, the last ends at 238, not 239.
        const int bottom = top + rowHeight >= H ? H - 1 : top + rowHeight;
        rowY.push_back(top);
        for (int col = 0; col < 7; ++col)
            cells[7 * r + col].rect = {col * cellWidth, top, (col + 1) * cellWidth, bottom};
    }
    // Cells beyond the month's rows are emptied, so a change from six rows to five leaves no stale
    // rectangles behind.
    for (int i = 7 * rows; i < 50; ++i)
        cells[i].rect = RECT{};
}

void CCalendarCtrl3::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    // An empty size, as a minimised window reports, is ignored and the last layout is kept.
    if (cx <= 0 || cy <= 0) return;
    clientWidth = cx, clientHeight = cy;
    Layout();
}

void CCalendarCtrl3::OnPaint() {
    pal::CPaintDC paint(this);
    zelcontrol::CMemDC mem(&paint);
    pal::CDC* dc = &mem;
    RECT client;
    GetClientRect(&client);
    dc->SetBkMode(pal::TRANSPARENT);
    dc->FillSolidRect(&client, m_crBack);
    RECT band = {0, 7, client.right, 29};
    dc->FillSolidRect(&band, m_crHeader);
    // old_font stays null when there is no bold font, and the restore at the end is then skipped.
    pal::CFont* old_font = boldFont.GetSafeHandle() ? dc->SelectObject(&boldFont) : nullptr;
    auto text_in = [&](const std::string& text, RECT rc, COLORREF color, UINT format) {
        const COLORREF old = dc->SetTextColor(color);
        dc->DrawText(text, &rc, format | pal::DT_SINGLELINE | pal::DT_VCENTER);
        dc->SetTextColor(old);
    };

    text_in(std::to_string(month), monthBoxRect, m_crText, pal::DT_CENTER);
    if (SameRect(hoverRect, monthBoxRect)) zelcontrol::DrawFrameRect(dc, m_crBack, monthBoxRect);
    text_in(std::to_string(year), yearCaptionRect, m_crText, pal::DT_CENTER);
    if (year > minYear)
        text_in(SameRect(hoverRect, prevMonthRect) ? " <<" : " <", prevMonthRect, m_crText, pal::DT_LEFT);
    if (year < maxYear)
        text_in(SameRect(hoverRect, nextMonthRect) ? ">> " : "> ", nextMonthRect, m_crText, pal::DT_RIGHT);

    const int days = zelcontrol::DaysInMonth(year, month);
    // These collect the furthest right and bottom edges of the cells that hold a day, so the grid
    // lines can stop there.
    drawnRight = drawnBottom = 0;
    for (int d = 1; d <= days; ++d) {
        const int index = CellOfDay(d);
        if (index < 0 || index >= 50) continue;
        Cell& cell = cells[index];
        cell.year = year, cell.month = month, cell.day = d;
        const RECT& rc = cell.rect;
        // The fill is one pixel smaller on each side, which keeps it off the cell's edges.
        if (d == day) {
            RECT fill = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
            dc->FillSolidRect(&fill, m_crSelect);
        }
        const int weekday = zelcontrol::WeekdayOf(year, month, d);
        COLORREF color = m_crText;
        // A closed day is tested before Saturday, so a holiday on a Saturday takes the Sunday
        // colour. The table is indexed by day of the loaded month, which is why the holidays must
        // be reloaded before a new month is painted.
        if (holidays.entries[d - 1].closed || weekday == 1)
            color = m_crSunday;
        else if (weekday == 7)
            color = m_crSaturday;
        text_in(std::to_string(d), RECT{rc.left + 2, rc.top + 2, rc.right - 5, rc.bottom + 2}, color,
                pal::DT_CENTER);
        if (SameRect(hoverRect, rc)) zelcontrol::DrawFrameRect(dc, m_crGrid, rc);
        // This runs the memo source once per day in every paint, on the painting thread, so a slow
        // source slows down each repaint, hover changes included.
        if (zelcontrol::CalendarMemoCount(DateText(year, month, d)) > 0) {
            if (memoIcon != nullptr) {
                dc->DrawIconEx(rc.right - 16, rc.bottom - 16, static_cast<pal::HICON>(memoIcon), 16, 16);
            } else {
                text_in("M", RECT{rc.right - 16, rc.bottom - 16, rc.right, rc.bottom}, m_crSunday,
                        pal::DT_CENTER);
            }
        }
        drawnRight = std::max(drawnRight, static_cast<int>(rc.right));
        drawnBottom = std::max(drawnBottom, static_cast<int>(rc.bottom));
    }

    // Both lists are empty until the first layout. The grid is drawn after the cells, so its lines
    // lie on top of the fills and hover frames.
    if (!columnX.empty() && !rowY.empty())
        zelcontrol::DrawDayGrid(dc, columnX, rowY, drawnRight, drawnBottom, m_crGrid);

    static const char* const kHeads[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int i = 0; i < 7; ++i)
        text_in(kHeads[i], weekdayRects[i],
                i == 0   ? m_crSunday
                : i == 6 ? m_crSaturday
                         : m_crText,
                pal::DT_CENTER);

    zelcontrol::DrawFrameRect(dc, m_crText, todayRect);
    if (SameRect(hoverRect, todayRect)) {
        RECT fill = {todayRect.left + 1, todayRect.top + 1, todayRect.right - 1, todayRect.bottom - 1};
        dc->FillSolidRect(&fill, m_crSelect);
    }
    text_in("Today", todayRect, m_crText, pal::DT_CENTER);
    if (old_font != nullptr) dc->SelectObject(old_font);
}

// Kind 0 is the header, with index 0 previous, 1 year caption, 2 next and 3 month box; kind 1 is a
// cell and index its number; kind 2 is Today. On a miss both outputs are left untouched, so
// callers set them beforehand. The cells before day 1 and after the last day also count as hits.
const RECT* CCalendarCtrl3::HitTest(CPoint p, int* kind, int* index) const {
    const RECT* heads[4] = {&prevMonthRect, &yearCaptionRect, &nextMonthRect, &monthBoxRect};
    for (int i = 0; i < 4; ++i)
        if (Inside(*heads[i], p)) return *kind = 0, *index = i, heads[i];
    for (int i = 0; i < 7 * Rows() && i < 50; ++i)
        if (Inside(cells[i].rect, p)) return *kind = 1, *index = i, &cells[i].rect;
    if (Inside(todayRect, p)) return *kind = 2, *index = 0, &todayRect;
    return nullptr;
}

// notifyWnd hears of each click but not of its area; the parent gets the control id and the area.
// Both messages are sent, not posted, so the receivers run before this returns.
void CCalendarCtrl3::Notify(int area, bool to_parent) {
    if (notifyWnd != 0)
        if (pal::CWnd* target = pal::CWnd::FromHandle(notifyWnd))
            target->SendMessage(zelcontrol::WM_ZELCTRL_EVENT, zelcontrol::CE_CALENDAR_AREA, 0);
    if (to_parent)
        SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_CALENDAR_AREA),
                      static_cast<LPARAM>(area));
}

void CCalendarCtrl3::OnLButtonDown(UINT, CPoint point) {
    int kind = 0, index = 0;
    if (HitTest(point, &kind, &index) != nullptr) SetCapture();
}

// The area reported is 1 for the month box, 2 for a cell, 3 for Today and 0 for the rest of the
// header. Notify comes last, so a receiver that asks for the date already gets the new one.
void CCalendarCtrl3::OnLButtonUp(UINT, CPoint point) {
    if (GetCapture() == this) ReleaseCapture();
    int kind = 0, index = 0;
    if (HitTest(point, &kind, &index) == nullptr) {
        Notify(0, false);
        return;
    }
    int area = 0;
    if (kind == 0) {
        if (index == 3) {
            area = 1;
        } else {
            if (index == 0) {
                if (month == 1) {
                    if (year > minYear) month = 12, --year;
                } else {
                    --month;
                }
            } else if (index == 2) {
                if (month == 12) {
                    if (year < maxYear) month = 1, ++year;
                } else {
                    ++month;
                }
            }
            // The day is cut to the new month's length: from 31 March 2024, a step back gives 29
            // February.
            day = std::min(day, zelcontrol::DaysInMonth(year, month));
            MonthChanged();
            Invalidate(pal::FALSE);
        }
    } else if (kind == 1) {
        area = 2;
        // Undoes CellOfDay: in a month starting on weekday 4, cell 3 gives 3 - 4 + 2 = 1. A blank
        // cell gives a day outside the month and changes nothing, yet is still reported as area 2.
        const int d = index - zelcontrol::WeekdayOf(year, month, 1) + 2;
        if (d >= 1 && d <= zelcontrol::DaysInMonth(year, month)) {
            day = d;
            for (int i = 0; i < 50; ++i)
                InvalidateRect(&cells[i].rect, pal::FALSE);
            InvalidateRect(&todayRect, pal::FALSE);
        }
    } else {
        area = 3;
        int y = 0, m = 0, d = 0;
        zelcontrol::LocalToday(&y, &m, &d);
        SetDate(y, m, d);
    }
    Notify(area, true);
}

void CCalendarCtrl3::OnMouseMove(UINT, CPoint point) {
    int kind = 0, index = 0;
    const RECT* hit = HitTest(point, &kind, &index);
    const RECT next = hit != nullptr ? *hit : RECT{};
    if (SameRect(next, hoverRect)) return;
    // Layout starts the day rows at 59, while the header boxes start at 7 and an empty rectangle
    // has no height, so this test picks out the day cells alone.
    auto repaint = [&](const RECT& rc) {
        // A day cell repaints its whole row.
        const bool day_cell = rc.top >= 59 && rc.bottom > rc.top;
        const RECT strip = day_cell ? RECT{0, rc.top, clientWidth, rc.bottom} : rc;
        InvalidateRect(&strip, pal::FALSE);
    };
    repaint(hoverRect);
    hoverRect = next;
    repaint(hoverRect);
}

void CCalendarCtrl3::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    int y = year, m = month, d = day;
    // The move is worked out on copies, so the members change only through SetDate, with its range
    // check, holiday reload and repaint.
    if (zelcontrol::MoveDateByKey(static_cast<int>(key), CellOfDay(day), y, m, d)) SetDate(y, m, d);
    pal::CWnd::OnKeyDown(key, repeat, flags);
}

// ---------------------------------------------------------------------------------------------
// CDateCalendar

BOOL CDateCalendar::Create(pal::CWnd* parent, RECT rect, UINT id) {
    return CCalendarCtrl3::Create(parent != nullptr ? parent->m_hWnd : 0, rect, id);
}

char16_t* CDateCalendar::GetDateBstr() {
    return pal::com::BstrFromCp949(GetDateText());
}

int CDateCalendar::GetDaysInMonth() {
    return zelcontrol::DaysInMonth(year, month);
}

// A null date is ignored. The text is converted to code page 949 first because the parser cuts it
// by byte position.
void CDateCalendar::RefreshMemoDate(const char16_t* date) {
    if (date != nullptr) RefreshMemoDateText(pal::Utf16ToCp949(date));
}

void CDateCalendar::SetDateText(const char16_t* date) {
    if (date != nullptr) SetDateFromText(pal::Utf16ToCp949(date));
}
