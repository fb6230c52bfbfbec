// The day calendar and the closing-date table of a month.

#include "calendar.h"
#include "calendar_parts.h"
#include "rects.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "memdc.h"
#include "pal/clock.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zelManage/preference.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/resource.h"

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

// Draws and runs a month calendar, as a popup or embedded in a screen, and holds the date helpers
// and closing-date lookup behind it. A resize calls Layout, which computes the rectangles that
// OnPaint draws and HitTest searches, so picture and mouse agree. Mouse and keys change the
// selected date and mark areas for repainting. A finished choice hides the popup, while an
// embedded calendar tells its parent. Closed days come from a replaceable source, guarded by one
// lock, and are used for colours, for refusing clicks and for the month table.
std::mutex g_source_mutex;
// Takes priority over the default source; while it is empty, IsClosingDate uses the default.
ClosingDateSource g_source;

// Built at the first call, so it is ready even if a source is set during start-up. Callers must
// hold g_source_mutex, since the reference leads to shared state.
ClosingDateSource& DefaultClosingDateSource() {
    static ClosingDateSource source;
    return source;
}

}  // namespace

// An empty source removes the default again.
void SetDefaultClosingDateSource(ClosingDateSource source) {
    std::lock_guard lock(g_source_mutex);
    DefaultClosingDateSource() = std::move(source);
}

bool HasDefaultClosingDateSource() {
    std::lock_guard lock(g_source_mutex);
    return static_cast<bool>(DefaultClosingDateSource());
}

// Returns the source that was set before, so a caller can put it back later. Passing an empty one
// makes lookups go to the default.
ClosingDateSource SetClosingDateSource(ClosingDateSource source) {
    std::lock_guard lock(g_source_mutex);
    return std::exchange(g_source, std::move(source));
}

// The date is a number in the form yyyymmdd, such as 20240305. Without any source the answer is 0
// and text is left as it was.
int IsClosingDate(long date, std::string& text) {
    ClosingDateSource source;
    {
        std::lock_guard lock(g_source_mutex);
        // The source is copied under the lock and called after it is released. A source may
        // therefore call these functions itself without a deadlock, and a slow one does not hold
        // up other threads.
        source = g_source ? g_source : DefaultClosingDateSource();
    }
    return source ? source(date, text) : 0;
}

// Returns 0 for a month outside 1 to 12, which makes every day fail a range check against it.
// February has 29 days in 2024 and 2000 but 28 in 1900.
int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

// The light frame stops two pixels short of right and bottom; the dark line fills the last column
// and row there, like a shadow.
void DrawPopupFrame(pal::CDC* dc, const RECT& client) {
    pal::CPen light, dark;
    light.CreatePen(pal::PS_SOLID, 1, pal::RGB(184, 184, 184));
    dark.CreatePen(pal::PS_SOLID, 1, pal::RGB(64, 64, 64));
    pal::CPen* old = dc->SelectObject(&light);
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    dc->MoveTo(l, t);
    dc->LineTo(r - 2, t);
    dc->LineTo(r - 2, b - 2);
    dc->LineTo(l, b - 2);
    dc->LineTo(l, t);
    dc->SelectObject(&dark);
    dc->MoveTo(r - 1, t);
    dc->LineTo(r - 1, b - 1);
    dc->LineTo(l, b - 1);
    dc->LineTo(l, b - 2);
    // The old pen goes back first, because light and dark are destroyed at the end of the function
    // and must not still be selected.
    dc->SelectObject(old);
}

// Both lists must hold at least one entry, as front() is used on each; OnPaint checks this before
// the call. The lists give the left and top edges only, so the closing lines at right and bottom
// are drawn separately.
void DrawDayGrid(pal::CDC* dc, const std::vector<int>& columnX, const std::vector<int>& rowY, int right,
                 int bottom, COLORREF color) {
    pal::CPen grid;
    grid.CreatePen(pal::PS_SOLID, 1, color);
    pal::CPen* old = dc->SelectObject(&grid);
    for (int y : rowY) {
        dc->MoveTo(columnX.front(), y);
        dc->LineTo(right, y);
    }
    dc->MoveTo(columnX.front(), bottom);
    dc->LineTo(right, bottom);
    for (int x : columnX) {
        dc->MoveTo(x, rowY.front());
        dc->LineTo(x, bottom);
    }
    dc->MoveTo(right, rowY.front());
    dc->LineTo(right, bottom);
    dc->SelectObject(old);
}

// Changes the date in place and returns false for keys that don't move it. The cell is the
// zero-based place of the day in the 7-column grid and tells Up and Down whether they are at the
// edge.
bool MoveDateByKey(int key, int cell, int& y, int& m, int& d) {
    auto previous_month = [&] {
        // January wraps to December of the year before: 1/2024 becomes 12/2023.
        if (--m < 1) m = 12, --y;
    };
    auto next_month = [&] {
        if (++m > 12) m = 1, ++y;
    };
    switch (key) {
        case pal::VK_LEFT:
            if (pal::GetKeyState(pal::VK_CONTROL) < 0) {
                previous_month();
            } else if (--d < 1) {
                // The month must change first, because the last day is that of the new month: from
                // 1 March 2024 it goes to 29 February.
                previous_month();
                d = DaysInMonth(y, m);
            }
            return true;
        case pal::VK_RIGHT:
            if (pal::GetKeyState(pal::VK_CONTROL) < 0) {
                next_month();
            } else if (++d > DaysInMonth(y, m)) {
                next_month();
                d = 1;
            }
            return true;
        case pal::VK_UP:
            // In the top row Up goes to the previous month. Further down it moves a week back but
            // not past the 1st: day 3 in cell 8 would give -4 and becomes 1.
            if (cell < 7)
                previous_month();
            else
                d = std::max(1, d - 7);
            return true;
        case pal::VK_DOWN:
            // Cells from 28 on lie in the fifth row or below, where Down goes to the next month.
            // Above that it moves a week ahead, at most to the last day.
            if (cell > 27)
                next_month();
            else
                d = std::min(DaysInMonth(y, m), d + 7);
            return true;
        case pal::VK_HOME:
            d = 1;
            return true;
        case pal::VK_END:
            d = DaysInMonth(y, m);
            return true;
        case pal::VK_PRIOR:
            previous_month();
            return true;
        case pal::VK_NEXT:
            next_month();
            return true;
        default:
            return false;
    }
}

int WeekdayOf(int year, int month, int day) {
    // Zeller's congruence, turned to 1 Sunday .. 7 Saturday.
    if (month < 3) {
        // The formula counts January and February as months 13 and 14 of the year before, so that
        // the leap day falls at the end.
        month += 12;
        year -= 1;
    }
    const int k = year % 100, j = year / 100;
    // For 1 January 2024 the month is 13, k is 23 and j is 20: (1 + 36 + 23 + 5 + 5 + 100) % 7 =
    // 2, a Monday. The next line turns that into 2, with Sunday as 1. Adding 5 * j keeps the sum
    // from going negative.
    const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 Saturday
    return (h + 6) % 7 + 1;
}

}  // namespace zelcontrol

namespace {

// Skips the erase, since OnPaint fills the whole background itself. Does nothing before the window
// exists.
void Invalidate(pal::CWnd* wnd, const RECT& rc) {
    if (wnd->IsWindow()) wnd->InvalidateRect(&rc, pal::FALSE);
}

}  // namespace

// Starts on today's date and with the half of the year that contains it, so the month strip shows
// the selected month.
CCalendarCtrl::CCalendarCtrl() {
    zelcontrol::LocalToday(&year, &month, &day);
    secondHalf = month >= 7 ? 1 : 0;
    normalFont.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Kib Text");
    boldFont.CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Kib Text");
    headerFont.CreateFont(-10, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Kib Text");
    // PopupAt takes the colours again for each drop-down; the child calendar of a script screen
    // is never popped up and paints with these.
    LoadColors();
}

CCalendarCtrl::~CCalendarCtrl() {
    // The window goes first, so no paint can use the icons after they are released.
    if (IsWindow()) DestroyWindow();
    if (prevIcon != nullptr) ReleaseResource(prevIcon);
    if (nextIcon != nullptr) ReleaseResource(nextIcon);
}

// Most colours come from the palette and follow the theme; the two weekend colours are fixed.
void CCalendarCtrl::LoadColors() {
    m_crBack = zelGetColor2(0, 0);
    m_crGrid = zelGetColor2(14, 0);
    m_crText = zelGetColor2(2, 0);
    m_crSunday = pal::RGB(255, 49, 33);
    m_crSaturday = pal::RGB(21, 151, 245);
    m_crSelect = zelGetColor2(3, 0);
    m_crHover = zelGetColor2(22, 0);
    m_crMonthText = zelGetColor2(30, 0);
}

BOOL CCalendarCtrl::Create(pal::HWND owner_window) {
    owner = owner_window;
    pal::CWnd* owner_wnd = pal::CWnd::FromHandle(owner_window);
    // The size is only a placeholder; PopupAt sets the real place and size before it shows the
    // window.
    const BOOL created = CreateEx(pal::WS_EX_TOOLWINDOW, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP,
                                  RECT{0, 0, 1000, 250}, owner_wnd, 0);
    if (created) {
        ModifyStyle(0xCC0000, 0);
        shown = 1;
    }
    // Theme 1 has its own arrows 1000 ids higher, so 129 becomes 1129.
    const int offset = mcfg_GetColorTheme() == 1 ? 1000 : 0;
    // Icons already loaded are kept, so a second Create does not lose the handle that the
    // destructor must release.
    if (prevIcon == nullptr)
        prevIcon = GetImageResource(nullptr, zeldrawing::MakeIntResource(129 + offset), 1, 16, 16);
    if (nextIcon == nullptr)
        nextIcon = GetImageResource(nullptr, zeldrawing::MakeIntResource(128 + offset), 1, 16, 16);
    return created;
}

// y is the lower edge of the field it opens from. If there is no room below, the popup goes above
// the field: with a bottom of 1080, a field height of 24 and y = 800, 1128 is past 1056, so y
// becomes 800 - 328 - 24 = 448.
void CCalendarCtrl::PopupAt(int x, int y, int anchorHeight) {
    LoadColors();
    const int popup_w = cellWidth * 7 + 4;
    const int popup_h = 328;
    // The virtual screen spans all monitors and can start at negative coordinates, so right and
    // bottom are counted from its origin.
    const int left = pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN);
    const int top = pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN);
    const int right = left + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int bottom = top + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    if (y + popup_h > bottom - anchorHeight) y = y - popup_h - anchorHeight;
    if (x + popup_w > right) x = right - popup_w;
    width = popup_w;
    height = popup_h;
    // Width and rows must be set before SetWindowPos, because the size message it causes runs
    // Layout, which reads both.
    rows = 6;
    SetWindowPos(nullptr, x, y, width, height, pal::SWP_NOZORDER);
    ShowWindow(pal::SW_SHOW);
}

// A date that does not exist or lies outside the allowed years is replaced by today and not
// refused; the return value is 1 either way.
int CCalendarCtrl::SetDate(int y, int m, int d) {
    if (y >= minYear && y <= maxYear && m >= 1 && m <= 12 && d >= 1 && d <= zelcontrol::DaysInMonth(y, m)) {
        year = y, month = m, day = d;
    } else {
        zelcontrol::LocalToday(&year, &month, &day);
    }
    // Brings the month strip to the half that holds the new month.
    secondHalf = month >= 7 ? 1 : 0;
    if (IsWindow()) Invalidate(pal::FALSE);
    return 1;
}

std::string CCalendarCtrl::GetDateText() const {
    char text[16];
    std::snprintf(text, sizeof(text), "%04d%02d%02d", year, month, day);
    return text;
}

// Returns an empty string if the day does not exist in the month.
std::string CCalendarCtrl::GetDayOfWeekName() const {
    static const char* const kNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (day < 1 || day > zelcontrol::DaysInMonth(year, month)) return {};
    return kNames[zelcontrol::WeekdayOf(year, month, day) - 1];
}

// Zero stands for the selected day. A day is closed if the source says so or if it falls on a
// weekend, so weekends are closed even without a source.
int CCalendarCtrl::IsClosedDay(int d) const {
    if (d == 0) d = day;
    std::string text;
    if (zelcontrol::IsClosingDate(year * 10000L + month * 100L + d, text)) return 1;
    const int weekday = zelcontrol::WeekdayOf(year, month, d);
    return weekday == 1 || weekday == 7 ? 1 : 0;
}

// Zero-based place in the grid of seven columns. 1 March 2024 is a Friday and falls in cell 5, so
// the 15th is in cell 19: row 2, column 5.
int CCalendarCtrl::CellOfDay(int d) const {
    return zelcontrol::WeekdayOf(year, month, 1) - 1 + d - 1;
}

LRESULT CCalendarCtrl::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

// Needs width and rows to be set, and rows must not exceed 6, as there are 42 day cells.
// Everything is placed from the top: 30 pixels of years, 25 of months, 25 of weekday heads, then
// the days from 80 on.
void CCalendarCtrl::Layout(int cy) {
    const int W = width;
    cellWidth = cellHeight = 35;
    prevYearRect = {8, 0, yearCaptionWidth + 18, 30};
    yearCaptionRect = {(W - yearCaptionWidth) / 2, 0, (W - yearCaptionWidth) / 2 + yearCaptionWidth, 30};
    nextYearRect = {W - 9 - yearCaptionWidth - 10, 0, W - 9, 30};
    prevIconRect = {prevYearRect.right - 18, 7, prevYearRect.right - 2, 23};
    nextIconRect = {W - 9 - yearCaptionWidth + 2, 7, W - 9 - yearCaptionWidth + 18, 23};
    for (int i = 0; i < 7; ++i) {
        monthRects[i] = {35 * i, 30, 35 * (i + 1), 55};
        weekdayRects[i] = {35 * i, 55, 35 * (i + 1), 80};
    }
    columnX.assign(7, 0);
    rowY.clear();
    int lowest = 0;
    for (int r = 0; r < rows; ++r) {
        const int top = 80 + 35 * r;
        // A row that would reach past the window is cut one pixel inside it: with cy = 280, the
        // row from 255 to 290 ends at 279.
        const int bottom = top + 35 >= cy ? cy - 1 : top + 35;
        for (int c = 0; c < 7; ++c) {
            dayRects[7 * r + c] = {35 * c, top, 35 * (c + 1), bottom};
            columnX[static_cast<std::size_t>(c)] = 35 * c;
        }
        rowY.push_back(top);
        lowest = std::max(lowest, bottom);
    }
    // Sits below the last row. With six full rows that end at 290 it runs from 294 to 324, which
    // fits the popup height of 328.
    footerRect = {4, lowest + 4, W - 4, lowest + 34};
}

void CCalendarCtrl::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    if (IsWindow()) Layout(cy);
}

void CCalendarCtrl::DrawFrame(pal::CDC* dc, RECT rc, int n, COLORREF color) const {
    pal::CPen pen;
    pen.CreatePen(pal::PS_SOLID, n, color);
    pal::CPen* old = dc->SelectObject(&pen);
    // A pen draws to both sides of its line, so the path moves inwards by half the pen's width to
    // keep the frame inside the rectangle. A one-pixel pen is moved in by a full pixel.
    const int h = n > 1 ? n / 2 : n;
    dc->MoveTo(rc.left + h, rc.top + h);
    dc->LineTo(rc.right - h, rc.top + h);
    dc->LineTo(rc.right - h, rc.bottom - h);
    dc->LineTo(rc.left + h, rc.bottom - h);
    dc->LineTo(rc.left + h, rc.top);
    dc->SelectObject(old);
}

void CCalendarCtrl::OnPaint() {
    pal::CPaintDC paint(this);
    // Declared after the paint context, so it is destroyed first, while the target is still valid.
    zelcontrol::CMemDC mem(&paint);
    pal::CDC* dc = &mem;
    RECT client;
    GetClientRect(&client);
    dc->SetBkMode(pal::TRANSPARENT);
    dc->FillSolidRect(&client, m_crBack);
    if (!embedded) {
        zelcontrol::DrawPopupFrame(dc, client);
    } else {
        zelcontrol::GetControlDraw()->DrawPlainFrame(dc, client);
    }
    RECT inner = {client.left + 4, client.top + 4, client.right - 5, client.bottom - 5};
    dc->FillSolidRect(&inner, m_crBack);

    // Font and colour are put back after each piece of text, so the calls do not depend on their
    // order.
    auto text_in = [&](const std::string& text, RECT rc, pal::CFont* font, COLORREF color, UINT format) {
        pal::CFont* old = dc->SelectObject(font);
        const COLORREF old_color = dc->SetTextColor(color);
        dc->DrawText(text, &rc, format | pal::DT_SINGLELINE | pal::DT_VCENTER);
        dc->SetTextColor(old_color);
        dc->SelectObject(old);
    };
    auto icon_at = [&](void* icon, const RECT& rc) {
        if (icon != nullptr) dc->DrawIconEx(rc.left, rc.top, static_cast<pal::HICON>(icon), 16, 16);
    };
    // Compares the coordinates with those OnMouseMove stored. The last test rules out the empty
    // rectangle that means nothing is hovered.
    auto hovered = [&](const RECT& rc) {
        return hoverRect.left == rc.left && hoverRect.top == rc.top && hoverRect.right == rc.right &&
               hoverRect.bottom == rc.bottom && hoverRect.right > hoverRect.left;
    };

    // Year row.
    text_in(std::to_string(year), yearCaptionRect, &boldFont, m_crText, pal::DT_CENTER);
    // At the first or last allowed year that side stays blank, matching the limits in OnLButtonUp.
    if (year > minYear) {
        text_in(" " + std::to_string(year - 1), prevYearRect, &normalFont, m_crText, pal::DT_LEFT);
        icon_at(prevIcon, prevIconRect);
    }
    if (year < maxYear) {
        icon_at(nextIcon, nextIconRect);
        RECT rc = nextYearRect;
        rc.left += 18;
        text_in(std::to_string(year + 1) + " ", rc, &normalFont, m_crText, pal::DT_RIGHT);
    }
    for (const RECT* rc : {&prevYearRect, &nextYearRect})
        if (hovered(*rc)) DrawFrame(dc, *rc, 1, m_crHover);

    // Month row.
    for (int i = 0; i < 7; ++i) {
        const RECT& rc = monthRects[i];
        // Stays zero for the cell that holds the arrow to the other half of the year.
        int shown_month = 0;
        // Seven cells show six months and an arrow. In the first half cells 0 to 5 are months 1 to
        // 6 and cell 6 is the arrow; in the second half cell 0 is the arrow and cells 1 to 6 are
        // months 7 to 12. OnLButtonUp uses the same mapping.
        if (secondHalf == 0) {
            if (i == 6) {
                icon_at(nextIcon, RECT{rc.left + 9, rc.top + 4, rc.left + 25, rc.top + 20});
            } else {
                shown_month = i + 1;
            }
        } else {
            if (i == 0) {
                icon_at(prevIcon, RECT{rc.left + 9, rc.top + 4, rc.left + 25, rc.top + 20});
            } else {
                shown_month = i + 6;
            }
        }
        if (shown_month != 0) {
            if (shown_month == month) {
                DrawFrame(dc, rc, 1, m_crSelect);
                text_in(std::to_string(shown_month), rc, &boldFont, m_crSelect, pal::DT_CENTER);
            } else {
                text_in(std::to_string(shown_month), rc, &normalFont, m_crMonthText, pal::DT_CENTER);
            }
        }
        if (hovered(rc)) DrawFrame(dc, rc, 1, m_crHover);
    }

    // Weekday header.
    static const char* const kHeads[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int i = 0; i < 7; ++i)
        text_in(kHeads[i], weekdayRects[i], &headerFont,
                i == 0   ? m_crSunday
                : i == 6 ? m_crSaturday
                         : m_crText,
                pal::DT_CENTER);

    // Days.
    const int days = zelcontrol::DaysInMonth(year, month);
    // Collected again for each paint, so the grid ends at the last row in use and not always at
    // the sixth.
    drawnRight = drawnBottom = 0;
    for (int d = 1; d <= days; ++d) {
        const int cell = CellOfDay(d);
        if (cell < 0 || cell >= 42) continue;
        const RECT& rc = dayRects[cell];
        const int weekday = zelcontrol::WeekdayOf(year, month, d);
        // Saturday is tested first, because IsClosedDay is true for it as well and would give it
        // the Sunday colour.
        const COLORREF color = weekday == 7 ? m_crSaturday : IsClosedDay(d) ? m_crSunday : m_crText;
        if (d == day) {
            DrawFrame(dc, rc, 2, m_crHover);
            text_in(std::to_string(d), rc, &boldFont, color, pal::DT_CENTER);
        } else {
            text_in(std::to_string(d), rc, &normalFont, color, pal::DT_CENTER);
            if (hovered(rc))
                zelcontrol::DrawFrameRect(dc, m_crSelect, RECT{rc.left + 1, rc.top + 1, rc.right, rc.bottom});
        }
        drawnRight = std::max(drawnRight, static_cast<int>(rc.right));
        drawnBottom = std::max(drawnBottom, static_cast<int>(rc.bottom));
    }

    // Grid.
    if (!columnX.empty() && !rowY.empty())
        zelcontrol::DrawDayGrid(dc, columnX, rowY, drawnRight, drawnBottom, m_crGrid);
    {
        pal::CPen pen;
        pen.CreatePen(pal::PS_SOLID, 1, m_crHover);
        pal::CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(1, 0);
        dc->LineTo(client.right, 0);
        dc->LineTo(client.right, client.bottom);
        dc->LineTo(1, client.bottom);
        dc->LineTo(1, 0);
        dc->SelectObject(old);
    }

    // Footer.
    pal::CFont* old_font = dc->SelectObject(&normalFont);
    const int today_width = dc->GetTextExtent("Today").cx + 7;
    dc->SelectObject(old_font);
    todayRect = footerRect;
    // The button's width depends on the font, so this rectangle is set during painting and not in
    // Layout. Until the first paint HitTest has no valid place for it.
    todayRect.left = footerRect.right - today_width;
    DrawFrame(dc, todayRect, 1, m_crHover);
    if (hovered(todayRect)) {
        DrawFrame(dc, todayRect, 2, m_crSelect);
        text_in("Today", todayRect, &boldFont, m_crSelect, pal::DT_CENTER);
    } else {
        text_in("Today", todayRect, &normalFont, m_crText, pal::DT_CENTER);
    }
    char selected[64];
    std::snprintf(selected, sizeof(selected), " Selected Date : %02d/%02d/%04d", day, month, year);
    text_in(selected, RECT{footerRect.left, footerRect.top, todayRect.left, footerRect.bottom}, &normalFont,
            m_crText, pal::DT_LEFT);
}

// Kind 0 is the year row, 1 the month strip, 2 a day cell and 3 the Today button; index is the
// place within the group. On a miss it returns null and leaves both outputs alone. The result
// points into the members, so it changes with the next Layout.
const RECT* CCalendarCtrl::HitTest(CPoint p, int* kind, int* index) const {
    const RECT* years[3] = {&prevYearRect, &yearCaptionRect, &nextYearRect};
    for (int i = 0; i < 3; ++i)
        if (Inside(*years[i], p)) return *kind = 0, *index = i, years[i];
    for (int i = 0; i < 7; ++i)
        if (Inside(monthRects[i], p)) return *kind = 1, *index = i, &monthRects[i];
    // All 42 cells count as hits, including those before the 1st and after the last day; the
    // caller has to check the day.
    for (int i = 0; i < 42; ++i)
        if (Inside(dayRects[i], p)) return *kind = 2, *index = i, &dayRects[i];
    if (Inside(todayRect, p)) return *kind = 3, *index = 0, &todayRect;
    return nullptr;
}

void CCalendarCtrl::RefreshDays() {
    // After a change of year or month the day may be too large: the 31st becomes the 29th on going
    // to February 2024.
    day = std::min(day, zelcontrol::DaysInMonth(year, month));
    for (const RECT& rc : dayRects)
        ::Invalidate(this, rc);
    ::Invalidate(this, footerRect);
}

// Only dateChosen tells a choice from a cancelled popup; both hide the window.
void CCalendarCtrl::Close(bool chosen) {
    if (chosen) dateChosen = 1;
    ShowWindow(pal::SW_HIDE);
    shown = 0;
}

void CCalendarCtrl::OnLButtonDown(UINT, CPoint point) {
    int kind = 0, index = 0;
    // The capture makes sure that the release arrives here even if the mouse has left the window.
    if (HitTest(point, &kind, &index) != nullptr) SetCapture();
}

// Acts on what is under the mouse at the release, not at the press, so moving off before letting
// go cancels the click.
void CCalendarCtrl::OnLButtonUp(UINT, CPoint point) {
    int kind = 0, index = 0;
    if (HitTest(point, &kind, &index) != nullptr) {
        switch (kind) {
            case 0:
                // Index 1 is the caption of the present year and changes nothing.
                if (index == 0 && year > minYear) --year;
                if (index == 2 && year < maxYear) ++year;
                ::Invalidate(this, prevYearRect);
                ::Invalidate(this, yearCaptionRect);
                ::Invalidate(this, nextYearRect);
                RefreshDays();
                break;
            case 1:
                if (secondHalf == 0) {
                    // The arrow cell only turns the strip to the other half; the selected month
                    // stays.
                    if (index == 6)
                        secondHalf = 1;
                    else
                        month = index + 1;
                } else {
                    if (index == 0)
                        secondHalf = 0;
                    else
                        month = index + 6;
                }
                for (const RECT& rc : monthRects)
                    ::Invalidate(this, rc);
                RefreshDays();
                break;
            case 2: {
                // The reverse of CellOfDay: in March 2024 cell 19 gives 19 - 5 + 1 = 15. Empty
                // cells give a value below 1 or past the last day, which the next line turns away.
                const int d = index - (zelcontrol::WeekdayOf(year, month, 1) - 1) + 1;
                if (d < 1 || d > zelcontrol::DaysInMonth(year, month)) break;
                // The click is ignored and the calendar stays open.
                if (allowClosedDays == 0 && IsClosedDay(d)) break;
                day = d;
                RefreshDays();
                dateChosen = 1;
                // A popup just hides and leaves its result in the members; an embedded calendar
                // stays visible and sends CE_CALENDAR_DAY to its parent.
                if (!embedded) {
                    ShowWindow(pal::SW_HIDE);
                } else {
                    SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_CALENDAR_DAY),
                                  static_cast<LPARAM>(m_hWnd));
                }
                shown = 0;
                break;
            }
            default: {
                int y = 0, m = 0, d = 0;
                zelcontrol::LocalToday(&y, &m, &d);
                SetDate(y, m, d);
                break;
            }
        }
    }
    // Runs for every release, also when nothing was hit, so the capture never outlasts the click.
    if (GetCapture() == this) ReleaseCapture();
}

void CCalendarCtrl::OnMouseMove(UINT, CPoint point) {
    int kind = 0, index = 0;
    const RECT* hit = HitTest(point, &kind, &index);
    const RECT none{};
    const RECT next = hit != nullptr ? *hit : none;
    // Most moves stay within one cell, and returning here avoids repainting for each of them.
    if (next.left == hoverRect.left && next.top == hoverRect.top && next.right == hoverRect.right &&
        next.bottom == hoverRect.bottom)
        return;
    ::Invalidate(this, hoverRect);
    // The old area was marked just before and the new one is marked next, so the frame is removed
    // from one cell and drawn in the other.
    hoverRect = next;
    ::Invalidate(this, hoverRect);
}

// An embedded calendar does not move its date by keys and passes them on. The popup works on
// copies and hands the result to SetDate, which checks it and repaints.
void CCalendarCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (embedded) {
        pal::CWnd::OnKeyDown(key, repeat, flags);
        return;
    }
    int y = year, m = month, d = day;
    if (!zelcontrol::MoveDateByKey(static_cast<int>(key), CellOfDay(day), y, m, d)) {
        switch (static_cast<int>(key)) {
            // Enter and Space accept the selected date; Escape below closes without setting
            // dateChosen.
            case pal::VK_RETURN:
            case pal::VK_SPACE:
                Close(true);
                break;
            case pal::VK_ESCAPE:
                Close(false);
                break;
            default:
                break;
        }
    }
    SetDate(y, m, d);
    pal::CWnd::OnKeyDown(key, repeat, flags);
}

LRESULT CCalendarCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = pal::CWnd::WindowProc(message, wParam, lParam);
    // The popup closes when its window or the whole application loses activation. dateChosen is
    // not set, so this counts as no choice.
    if (!embedded && ((message == pal::WM_ACTIVATE && pal::LOWORD(wParam) == pal::WA_INACTIVE) ||
                      (message == pal::WM_ACTIVATEAPP && wParam == 0))) {
        if (IsWindow()) ShowWindow(pal::SW_HIDE);
        shown = 0;
    }
    return result;
}

// Entry i belongs to day i + 1, so entries[0] is the 1st. The closing text is stored with the flag
// for each day.
void CDateHoliday::Load(int year, int month) {
    for (int i = 0; i < 32; ++i) {
        entries[i] = Entry{};
        // The length of the month is checked only from the 28th on, since no month is shorter. For
        // February 2023 the loop stops at i = 28, because 29 is more than 28. The last index, 31,
        // would be day 32 and always stops here.
        if (i >= 27 && (i + 1 > zelcontrol::DaysInMonth(year, month))) break;
        std::string text;
        entries[i].closed = zelcontrol::IsClosingDate(year * 10000L + month * 100L + i + 1, text);
        entries[i].text = text;
    }
}
