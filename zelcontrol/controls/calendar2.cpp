// The period popup of the date field.

#include <algorithm>
#include <cstdio>

#include "calendar.h"
#include "calendar_parts.h"
#include "memdc.h"
#include "pal/clock.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "rects.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/draw.h"

using pal::BOOL;
using pal::COLORREF;
using pal::CPoint;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// Draws and runs a popup in which a year, and in two of its modes a period, is picked. The
// constructor fixes the cell rectangles for the mode, and painting, hit testing and hover marking
// all read those same rectangles. A hit number of 0 to 4 is a cell of the year row, and 5 or more
// is a period cell that CodeOfCell turns into a period code. A pick writes year and period, sets
// dateChosen and hides the window; losing activation or pressing Escape hides it without setting
// dateChosen. GetDateText turns the current pair into text.
constexpr COLORREF kAccent = pal::RGB(169, 62, 112);
constexpr int kMinYear = 1900;
constexpr int kMaxYear = 2100;

// The codes a mode shows: mode 2 every period, the others the months.
bool ShownCode(int mode, int code) {
    // Months are accepted in every mode, even mode 3 which draws no period cells, so a month code
    // passes through SetDate unchanged. Code 21 passes in mode 2 but not in mode 1.
    if (code >= 1 && code <= 12) return true;
    return mode == 2 && (code == 0 || (code >= 21 && code <= 24) || code == 31 || code == 32);
}

// The period cells a mode draws, from the first: the months in mode 1, every period in mode 2,
// none in the year popup.
int ShownCells(int mode) {
    // The 19 cells are 12 months, 4 quarters, 2 halves and the fiscal year, in the order the
    // constructor fills periodRects and CodeOfCell numbers them.
    return mode == 1 ? 12 : mode == 2 ? 19 : 0;
}

}  // namespace

CCalendarCtrl2::CCalendarCtrl2(int mode_) : mode(mode_) {
    const pal::SYSTEMTIME now = pal::GetLocalTime();
    year = now.wYear;
    period = now.wMonth;
    normalFont.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Kib Text");
    boldFont.CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Kib Text");
    if (mode == 3) {
        // Each pair is the left and right edge of one year-row cell: back arrow, previous year,
        // shown year, next year, forward arrow. HitTest returns the index in this order, so
        // reordering the pairs changes what a click does.
        const int xs[5][2] = {{8, 23}, {27, 67}, {69, 109}, {112, 152}, {155, 170}};
        for (int i = 0; i < 5; ++i)
            yearRects[i] = {xs[i][0], 6, xs[i][1], 26};
    } else {
        const int xs[5][2] = {{8, 28}, {32, 72}, {101, 141}, {170, 210}, {214, 234}};
        for (int i = 0; i < 5; ++i)
            yearRects[i] = {xs[i][0], 6, xs[i][1], 26};
    }
    // A month cell is 17 pixels wide on a 19 pixel step, so the twelfth runs from 217 to 234 and
    // ends level with the wider year row. All 19 rectangles are filled in every mode; ShownCells
    // decides which of them count.
    for (int m = 0; m < 12; ++m)
        periodRects[m] = {8 + 19 * m, 30, 25 + 19 * m, 47};
    for (int q = 0; q < 4; ++q)
        periodRects[12 + q] = {8 + 57 * q, 51, 63 + 57 * q, 68};
    periodRects[16] = {8, 72, 82, 89};
    periodRects[17] = {84, 72, 158, 89};
    periodRects[18] = {160, 72, 234, 89};
}

CCalendarCtrl2::~CCalendarCtrl2() {
    if (IsWindow()) DestroyWindow();
}

// Takes an index into periodRects, not a hit number, so callers subtract 5 first. Cell 13 gives 21
// + 13 - 12 = 22, cell 17 gives 32, and cell 18 gives 0 for the fiscal year.
int CCalendarCtrl2::CodeOfCell(int cell) {
    if (cell < 12) return cell + 1;
    if (cell < 16) return 21 + cell - 12;
    if (cell < 18) return 31 + cell - 16;
    return 0;
}

// The inverse of CodeOfCell: code 23 gives cell 14. Code 0 is a real period and cell 0 is a real
// cell, so -1 is what marks a code without a cell.
int CCalendarCtrl2::CellOfCode(int code) {
    if (code >= 1 && code <= 12) return code - 1;
    if (code >= 21 && code <= 24) return 12 + code - 21;
    if (code == 31 || code == 32) return 16 + code - 31;
    if (code == 0) return 18;
    return -1;
}

// The rectangle is only a placeholder and the style leaves the window hidden; PopupAt gives it its
// real place and shows it.
BOOL CCalendarCtrl2::Create(pal::HWND owner_window) {
    owner = owner_window;
    const BOOL created = CreateEx(pal::WS_EX_TOOLWINDOW, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP,
                                  RECT{0, 0, 1000, 250}, pal::CWnd::FromHandle(owner_window), 0);
    if (created) shown = 1;
    return created;
}

void CCalendarCtrl2::PopupAt(int x, int y, int w, int h) {
    const int right =
        pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int bottom =
        pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    // Near the bottom the popup flips above the requested point. With bottom 1080, y 900 and h
    // 200, 1100 is past 1060, so y becomes 682 and the popup ends 18 pixels above 900. At the
    // right edge it is only shifted left until it fits.
    if (y + h > bottom - 20) y = y - 18 - h;
    if (x + w > right) x = right - w;
    SetWindowPos(nullptr, x, y, w, h, pal::SWP_NOZORDER);
    ShowWindow(pal::SW_SHOW);
}

// Out-of-range input is pulled in, not refused: year 2105 becomes 2100, and in mode 1 code 21
// becomes 12. It leaves dateChosen alone, so setting a date does not count as a pick.
int CCalendarCtrl2::SetDate(int y, int p) {
    year = std::clamp(y, kMinYear, kMaxYear);
    // Every code the mode shows is kept (the date field seeds the popup with a picked period).
    period = ShownCode(mode, p) ? p : std::clamp(p, 1, 12);
    if (IsWindow()) Invalidate(pal::FALSE);
    return 1;
}

// The period code is written as it stands: March 2024 gives 202403, the first quarter 202421 and
// the fiscal year 202400. Mode 3 gives the year alone.
std::string CCalendarCtrl2::GetDateText() const {
    char text[16];
    if (mode == 3)
        std::snprintf(text, sizeof(text), "%04d", year);
    else
        std::snprintf(text, sizeof(text), "%04d%02d", year, period);
    return text;
}

const RECT* CCalendarCtrl2::CellRect(int hit) const {
    if (hit < 0) return nullptr;
    return hit < 5 ? &yearRects[hit] : &periodRects[hit - 5];
}

// Returns 0 to 4 for the year row, 5 plus the cell index for a period, or -1. The point (30, 35)
// lies in the second month cell and gives 6.
int CCalendarCtrl2::HitTest(CPoint p) const {
    for (int i = 0; i < 5; ++i)
        if (Inside(yearRects[i], p)) return i;
    // Only the cells the mode draws: the next row's cells begin under the frame of a popup sized
    // for the mode, and a click there would pick a period the field cannot hold.
    for (int i = 0; i < ShownCells(mode); ++i)
        if (Inside(periodRects[i], p)) return 5 + i;
    return -1;
}

void CCalendarCtrl2::OnPaint() {
    pal::CPaintDC paint(this);
    zelcontrol::CMemDC mem(&paint);
    pal::CDC* dc = &mem;
    RECT client;
    GetClientRect(&client);
    dc->SetBkMode(pal::TRANSPARENT);
    dc->FillSolidRect(&client, pal::RGB(233, 233, 233));
    zelcontrol::DrawPopupFrame(dc, client);
    RECT inner = {client.left + 4, client.top + 4, client.right - 5, client.bottom - 5};
    dc->FillSolidRect(&inner, pal::RGB(255, 255, 255));

    // The rectangle is taken by value because DrawText gets a pointer to it. Font and colour are
    // put back after each text, so no call depends on the one before and no member font stays
    // selected when painting ends.
    auto text_in = [&](const std::string& text, RECT rc, pal::CFont* font, COLORREF color) {
        pal::CFont* old = dc->SelectObject(font);
        const COLORREF old_color = dc->SetTextColor(color);
        dc->DrawText(text, &rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
        dc->SetTextColor(old_color);
        dc->SelectObject(old);
    };
    auto year_text = [&](int y) {
        char text[32];
        std::snprintf(text, sizeof(text), EXLC("%dY"), y);
        return std::string(text);
    };
    auto outline = [&](const RECT& rc) { zelcontrol::DrawFrameRect(dc, kAccent, rc); };

    text_in("<<", yearRects[0], &normalFont, 0);
    text_in(">>", yearRects[4], &normalFont, 0);
    {
        RECT caption = yearRects[2];
        caption.bottom -= 1;
        outline(caption);
        outline(RECT{caption.left + 1, caption.top + 1, caption.right - 1, caption.bottom - 1});
        text_in(year_text(year), yearRects[2], &normalFont, 0);
    }
    // At the limits the neighbour cell stays blank: with 1900 shown there is no left year. The
    // hover outline below and OnLButtonUp apply the same limits, so the three have to change
    // together.
    if (year > kMinYear) text_in(year_text(year - 1), yearRects[1], &normalFont, pal::RGB(110, 110, 110));
    if (year < kMaxYear) text_in(year_text(year + 1), yearRects[3], &normalFont, pal::RGB(110, 110, 110));

    for (int i = 0; i < ShownCells(mode); ++i) {
        const RECT& rc = periodRects[i];
        std::string text;
        if (i < 12) {
            text = std::to_string(i + 1);
        } else if (i < 16) {
            char q[16];
            std::snprintf(q, sizeof(q), EXLC("%dQ"), i - 11);
            text = q;
        } else {
            text = EXLC(i == 16 ? "1/2 half" : i == 17 ? "2/2 half" : "The fiscal year");
        }
        // The selected cell is filled and skips the hover outline. The comparison uses codes, so a
        // period without a cell in this mode highlights nothing.
        if (CodeOfCell(i) == period) {
            dc->FillSolidRect(&rc, kAccent);
            text_in(text, rc, &boldFont, pal::RGB(255, 255, 255));
        } else {
            dc->FillSolidRect(&rc, pal::RGB(245, 245, 245));
            text_in(text, rc, &normalFont, 0);
            if (SameRect(hoverRect, rc)) outline(rc);
        }
    }
    for (int i : {0, 4})
        if (SameRect(hoverRect, yearRects[i])) outline(yearRects[i]);
    if (year > kMinYear && SameRect(hoverRect, yearRects[1])) outline(yearRects[1]);
    if (year < kMaxYear && SameRect(hoverRect, yearRects[3])) outline(yearRects[3]);
}

// dateChosen is set before the window is hidden, because hiding can deactivate it and run
// WindowProc before ShowWindow returns.
void CCalendarCtrl2::Hide(bool chosen) {
    if (chosen) dateChosen = 1;
    ShowWindow(pal::SW_HIDE);
    shown = 0;
}

void CCalendarCtrl2::OnLButtonDown(UINT, CPoint point) {
    if (HitTest(point) >= 0) SetCapture();
}

// Only the release point decides the pick; the cell that was pressed is not remembered. The
// capture taken on the press makes the release arrive here even if the pointer has left the popup.
void CCalendarCtrl2::OnLButtonUp(UINT flags, CPoint point) {
    const int hit = HitTest(point);
    if (GetCapture() == this) ReleaseCapture();
    if (hit < 0) {
        pal::CWnd::OnLButtonUp(flags, point);
        return;
    }
    if (hit < 5) {
        if (hit <= 1) {
            if (year <= kMinYear) return;
            --year;
        } else if (hit >= 3) {
            if (year >= kMaxYear) return;
            ++year;
        }
        // The year has already been stepped here, so clicking 2023 beside 2024 closes with 2023.
        // The two arrows, hits 0 and 4, go on to the repaint below and leave the popup open.
        if (mode == 3 && hit >= 1 && hit <= 3) {
            // In the year popup a year cell picks the year it shows.
            Invalidate(pal::FALSE);
            Hide(true);
            return;
        }
        if (mode >= 1 && mode <= 3)
            for (int i = 1; i <= 3; ++i)
                InvalidateRect(&yearRects[i], pal::FALSE);
        return;
    }
    period = CodeOfCell(hit - 5);
    Invalidate(pal::FALSE);
    Hide(true);
}

void CCalendarCtrl2::OnMouseMove(UINT, CPoint point) {
    const RECT* hit = CellRect(HitTest(point));
    const RECT next = hit != nullptr ? *hit : RECT{};
    // Most moves stay within one cell, and returning here avoids a repaint for each. On a change
    // both the old and the new rectangle are invalidated, or the old outline would stay on screen.
    if (SameRect(next, hoverRect)) return;
    InvalidateRect(&hoverRect, pal::FALSE);
    hoverRect = next;
    InvalidateRect(&hoverRect, pal::FALSE);
}

void CCalendarCtrl2::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // A key moves from the current period, and the result is then kept within the months: a
    // quarter, half or fiscal year (which SetDate keeps for the date field) becomes a month.
    int p = period;
    int y = year;
    // GetKeyState returns a negative value while the key is held down.
    const bool ctrl = pal::GetKeyState(pal::VK_CONTROL) < 0;
    switch (static_cast<int>(key)) {
        case pal::VK_LEFT:
            if (mode == 3) {
                if (!ctrl) --y;
            } else if (ctrl) {
                --y;
            } else if (--p < 1) {
                // Stepping back from January wraps to December of the year before: 1 of 2024
                // becomes 12 of 2023. Right does the reverse. With Ctrl, or in mode 3 without it,
                // the arrows step whole years.
                p = 12, --y;
            }
            break;
        case pal::VK_RIGHT:
            if (mode == 3) {
                if (!ctrl) ++y;
            } else if (ctrl) {
                ++y;
            } else if (++p > 12) {
                p = 1, ++y;
            }
            break;
        case pal::VK_UP:
        case pal::VK_PRIOR:
            ++y;
            break;
        case pal::VK_DOWN:
        case pal::VK_NEXT:
            --y;
            break;
        case pal::VK_HOME:
            if (mode != 3) p = 1;
            break;
        case pal::VK_END:
            if (mode != 3) p = 12;
            break;
        case pal::VK_RETURN:
        case pal::VK_SPACE:
            Hide(true);
            break;
        case pal::VK_ESCAPE:
            Hide(false);
            break;
        default:
            break;
    }
    // The switch may step the year one past its range; SetDate brings it back, so Up at 2100 stays
    // at 2100.
    SetDate(y, std::clamp(p, 1, 12));
    pal::CWnd::OnKeyDown(key, repeat, flags);
}

LRESULT CCalendarCtrl2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = pal::CWnd::WindowProc(message, wParam, lParam);
    // Clicking another window or switching to another application closes the popup without a
    // choice. The base class has handled the message by now, so the window is checked again before
    // it is hidden.
    if ((message == pal::WM_ACTIVATE && pal::LOWORD(wParam) == pal::WA_INACTIVE) ||
        (message == pal::WM_ACTIVATEAPP && wParam == 0)) {
        if (IsWindow()) ShowWindow(pal::SW_HIDE);
        shown = 0;
    }
    return result;
}
