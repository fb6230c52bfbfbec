// The day calendar: Gregorian rules from 1900 to 2100, the grid, closed days (weekends and
// closing dates) not pickable with the mouse and drawn in the Sunday colour, keyboard
// navigation, the year limits, the popup placement at the screen's edges and the embedded
// calendar's notice.

#include <gtest/gtest.h>

#include <QCursor>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../controls/calendar.h"
#include "../controls/rects.h"
#include "pal/clock.h"
#include "pal/com/bstr.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"
#include "zeldrawing/color.h"

using pal::RECT;

namespace {

// Gives today's local date as eight zero-padded digits, 5 March 2024 as "20240305", so that it
// compares directly with GetDateText() wherever an impossible date is expected to fall back to
// today.
std::string TodayText() {
    const pal::SYSTEMTIME now = pal::GetLocalTime();
    char text[16];
    std::snprintf(text, sizeof(text), "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    return text;
}

// Gives the derived tests a themed GUI application, a host window to own the popups and a
// closing-date source backed by `closing`. A test may replace that set at run time, since the
// source looks dates up in it on each call.
class Calendar : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(0);
        host = std::make_unique<paltest::HostWindow>(100, 40);
        closing = {20240911};
        // Dates arrive as the number YYYYMMDD, so 11 September 2024 is 20240911. The text is
        // filled in for open days too; it is the return value, 1 or 0, that says whether the day
        // is closed.
        zelcontrol::SetClosingDateSource([this](long date, std::string& text) {
            text = "holiday";
            return closing.count(date) ? 1 : 0;
        });
    }
    // The installed source captures `this`, so it has to be replaced before the fixture is
    // destroyed; otherwise a later calendar would call into a dead object.
    void TearDown() override { zelcontrol::SetClosingDateSource({}); }

    // A shown popup calendar on `month` of `year`, selected day `day`.
    void Open(CCalendarCtrl& cal, int year, int month, int day) {
        // A fatal assertion in a helper returns from the helper alone. A test that must stop when
        // creation fails has to wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(cal.Create(host->m_hWnd));
        EXPECT_EQ(cal.shown, 1);
        cal.SetDate(year, month, day);
        cal.PopupAt(60, 40, 20);
    }
    static void Click(CCalendarCtrl& cal, const RECT& rc) {
        // Mouse messages carry client coordinates with y in the high word and x in the low word.
        // For a cell at left 35, top 60 this gives (70 << 16) | 45, a point 10 pixels inside both
        // edges.
        const pal::LPARAM at = ((rc.top + 10) << 16) | (rc.left + 10);
        cal.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, at);
        cal.SendMessage(pal::WM_LBUTTONUP, 0, at);
    }
    // The message goes straight to the calendar's window, so the tests do not depend on which
    // window has the keyboard focus. The 1 is the repeat count.
    static void Key(CCalendarCtrl& cal, int vk) {
        cal.SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(vk), 1);
    }

    std::unique_ptr<paltest::HostWindow> host;
    std::set<long> closing;
};

// Whether a day cell holds ink of a strong red (the Sunday and closing-day colour).
bool HasRedInk(const QImage& image, const RECT& rc) {
    // The two-pixel inset keeps grid lines and the edges of neighbouring cells out of the search,
    // so that ink found here belongs to this day.
    for (int y = rc.top + 2; y < rc.bottom - 2; ++y)
        for (int x = rc.left + 2; x < rc.right - 2; ++x) {
            // The limits on green and blue reject white and light grey, which also have a high red
            // value, while still letting through red that is somewhat blended with the background
            // at the edges of a digit.
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 140 && c.blue() < 130) return true;
        }
    return false;
}

TEST(CalendarDates, GregorianRulesOverTheWholeRange) {
    // Weekdays count from 1 for Sunday to 7 for Saturday: 1 September 2024 gives 1 and 1 January
    // 2000 gives 7. The February rows cover the century rule: 1900 and 2100 divide by 100 but not
    // by 400 and have 28 days, while 2000 divides by 400 and has 29.
    struct Case {
        int year, month, days, weekday_of_first;
    };
    for (const Case c :
         {Case{1900, 2, 28, 5}, Case{2000, 2, 29, 3}, Case{2024, 2, 29, 5}, Case{2100, 2, 28, 2},
          Case{1900, 1, 31, 2}, Case{2000, 1, 31, 7}, Case{2024, 9, 30, 1}, Case{2100, 12, 31, 4}}) {
        EXPECT_EQ(zelcontrol::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
        EXPECT_EQ(zelcontrol::WeekdayOf(c.year, c.month, 1), c.weekday_of_first) << c.year << "-" << c.month;
    }
}

TEST_F(Calendar, GridTextsAndDateRules) {
    CCalendarCtrl cal;
    Open(cal, 2024, 9, 1);
    RECT rc;
    cal.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 249);
    EXPECT_EQ(rc.bottom, 328);
    // September 2024 starts on a Sunday: the first cell.
    EXPECT_EQ(cal.CellOfDay(1), 0);
    EXPECT_EQ(cal.GetDayOfWeekName(), "Sun");
    // March 2025 starts on a Saturday: its 31st fills the sixth row.
    cal.SetDate(2025, 3, 31);
    // Cells are numbered from 0, row by row with Sunday first. The 1st, a Saturday, is in cell 6,
    // so the 31st is in cell 6 + 30 = 36, and 36 / 7 = 5 is the sixth row.
    EXPECT_EQ(cal.CellOfDay(31) / 7, 5);
    EXPECT_EQ(cal.GetDateText(), "20250331");
    zctest::SaveArtefact(paltest::Grab(cal), "calendar_march_2025_six_rows");
    // Invalid dates give today.
    const int invalid[][3] = {{2023, 2, 29}, {1899, 12, 31}, {2101, 1, 1}, {2024, 13, 1}};
    for (const auto& d : invalid) {
        // Puts a known date back before each case, so that finding today afterwards proves that
        // this call set it and not the one before. SetDate returns 1 even when it falls back.
        cal.SetDate(2024, 1, 1);
        EXPECT_EQ(cal.SetDate(d[0], d[1], d[2]), 1);
        EXPECT_EQ(cal.GetDateText(), TodayText()) << d[0] << "-" << d[1] << "-" << d[2];
    }
    cal.SetDate(2024, 2, 29);
    EXPECT_EQ(cal.GetDateText(), "20240229");
}

TEST_F(Calendar, ClosedDaysAreRedAndNotPickableButEnterStillChooses) {
    CCalendarCtrl cal;
    // The 2nd is an open Monday, away from the cells examined below, so the mark of the selected
    // day cannot affect the colour checks.
    Open(cal, 2024, 9, 2);
    const QImage image = paltest::Grab(cal);
    zctest::SaveArtefact(image, "calendar_september_2024_closing_day");
    EXPECT_TRUE(HasRedInk(image, cal.dayRects[cal.CellOfDay(11)]));   // closing date, a Wednesday
    EXPECT_TRUE(HasRedInk(image, cal.dayRects[cal.CellOfDay(8)]));    // a Sunday
    EXPECT_FALSE(HasRedInk(image, cal.dayRects[cal.CellOfDay(10)]));  // an ordinary Tuesday
    EXPECT_EQ(cal.IsClosedDay(11), 1);
    EXPECT_EQ(cal.IsClosedDay(14), 1);  // Saturday
    EXPECT_EQ(cal.IsClosedDay(10), 0);

    // A closing date, a Saturday and a Sunday. A refused click must leave three things alone: the
    // selected day, the chosen flag and the open popup.
    for (int d : {11, 14, 15}) {
        Click(cal, cal.dayRects[cal.CellOfDay(d)]);
        EXPECT_EQ(cal.day, 2) << d;
        EXPECT_EQ(cal.dateChosen, 0) << d;
        EXPECT_EQ(cal.shown, 1) << d;
    }
    // Enter picks whatever day is selected, closed or not.
    cal.SetDate(2024, 9, 14);
    Key(cal, pal::VK_RETURN);
    EXPECT_EQ(cal.dateChosen, 1);
    EXPECT_EQ(cal.shown, 0);
    EXPECT_EQ(cal.GetDateText(), "20240914");
}

TEST_F(Calendar, ClickOnAnOpenDayPicksAndHides) {
    CCalendarCtrl cal;
    Open(cal, 2024, 9, 2);
    Click(cal, cal.dayRects[cal.CellOfDay(10)]);
    EXPECT_EQ(cal.GetDateText(), "20240910");
    EXPECT_EQ(cal.dateChosen, 1);
    EXPECT_EQ(cal.shown, 0);
    EXPECT_FALSE(cal.IsWindowVisible());

    // A fresh calendar is needed because the pick above has hidden the first one. With
    // allowClosedDays set, the same click on the 11th that the previous test sees refused is
    // accepted.
    CCalendarCtrl allow;
    Open(allow, 2024, 9, 2);
    allow.allowClosedDays = 1;
    Click(allow, allow.dayRects[allow.CellOfDay(11)]);
    EXPECT_EQ(allow.GetDateText(), "20240911");
}

TEST_F(Calendar, KeyboardNavigation) {
    struct Case {
        const char* from;
        int key;
        bool ctrl;
        const char* to;  // null: today
    };
    // Up and Down move by a week inside the grid, but from the first or last row they change the
    // month and keep the day number. Up from 3 September therefore gives 3 August, not 27 August,
    // and Down from 31 January asks for 31 February. A date that does not exist or lies past 2100
    // ends as today, as in SetDate; the day is not clamped as it is for the year buttons.
    const Case cases[] = {
        {"20240131", pal::VK_DOWN, false, nullptr},  // February 31 does not exist
        {"20241231", pal::VK_RIGHT, false, "20250101"},
        {"20240101", pal::VK_LEFT, false, "20231231"},
        {"20240315", pal::VK_LEFT, true, "20240215"},
        {"20241215", pal::VK_RIGHT, true, "20250115"},
        {"20240915", pal::VK_UP, false, "20240908"},
        {"20240903", pal::VK_UP, false, "20240803"},  // first grid row: the month before
        {"20240903", pal::VK_DOWN, false, "20240910"},
        {"20240915", pal::VK_HOME, false, "20240901"},
        {"20240215", pal::VK_END, false, "20240229"},
        {"20240315", pal::VK_PRIOR, false, "20240215"},
        {"20240331", pal::VK_NEXT, false, nullptr},   // April 31
        {"21001231", pal::VK_RIGHT, false, nullptr},  // past the range
    };
    for (const Case& c : cases) {
        // A new calendar for each case, so a date or half-year view left by one key cannot
        // influence the next.
        CCalendarCtrl cal;
        const std::string from = c.from;
        Open(cal, std::stoi(from.substr(0, 4)), std::stoi(from.substr(4, 2)), std::stoi(from.substr(6, 2)));
        // The Ctrl state is recorded apart from the key message, so it has to be set before the
        // key is sent. It is cleared straight afterwards because it outlives this calendar and
        // would turn later arrow keys into month steps.
        pal::NoteKeyState(pal::VK_CONTROL, c.ctrl);
        Key(cal, c.key);
        pal::NoteKeyState(pal::VK_CONTROL, false);
        EXPECT_EQ(cal.GetDateText(), c.to ? std::string(c.to) : TodayText()) << c.from << " key " << c.key;
        EXPECT_EQ(cal.shown, 1);
    }
    CCalendarCtrl cal;
    Open(cal, 2024, 9, 3);
    // Escape closes the popup like Enter does, but leaves dateChosen at 0, which is how the two
    // can be told apart afterwards.
    Key(cal, pal::VK_ESCAPE);
    EXPECT_EQ(cal.shown, 0);
    EXPECT_EQ(cal.dateChosen, 0);
}

TEST_F(Calendar, YearButtonsStopAtTheLimits) {
    CCalendarCtrl cal;
    Open(cal, 1900, 3, 1);
    QImage image = paltest::Grab(cal);
    zctest::SaveArtefact(image, "calendar_1900");
    const pal::COLORREF back = zelGetColor2(0, 0);
    const RECT p = cal.prevYearRect;
    // At the lower limit the button is not drawn, so its area must be plain background. The top
    // pixel row is left out of the check. The click that follows shows that the undrawn button is
    // also inactive.
    EXPECT_TRUE(
        paltest::InkBounds(image, back, QRect(p.left, p.top + 1, p.right - p.left, p.bottom - p.top - 1))
            .isEmpty());
    Click(cal, cal.prevYearRect);
    EXPECT_EQ(cal.year, 1900);
    Click(cal, cal.nextYearRect);
    EXPECT_EQ(cal.year, 1901);

    cal.SetDate(2100, 12, 1);
    image = paltest::Grab(cal);
    zctest::SaveArtefact(image, "calendar_2100");
    const RECT n = cal.nextYearRect;
    EXPECT_TRUE(
        paltest::InkBounds(image, back, QRect(n.left, n.top + 1, n.right - n.left, n.bottom - n.top - 1))
            .isEmpty());
    Click(cal, cal.nextYearRect);
    EXPECT_EQ(cal.year, 2100);

    cal.SetDate(2000, 2, 29);
    zctest::SaveArtefact(paltest::Grab(cal), "calendar_2000");
    Click(cal, cal.nextYearRect);  // 2001 has no February 29: the day is clamped
    EXPECT_EQ(cal.GetDateText(), "20010228");
    // The month row: the arrow cell turns to the other half.
    Click(cal, cal.monthRects[6]);
    EXPECT_EQ(cal.secondHalf, 1);
    Click(cal, cal.monthRects[6]);
    EXPECT_EQ(cal.GetDateText(), "20011228");
}

TEST_F(Calendar, PopupOpensAboveNearTheBottomAndShiftsLeftNearTheRight) {
    const int right =
        pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int bottom =
        pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    CCalendarCtrl cal;
    ASSERT_TRUE(cal.Create(host->m_hWnd));
    // The popup is 249 x 328, so it would pass the right edge by 149 pixels and the bottom by 278.
    // It is moved left until it touches the edge, and placed above the given point by its own
    // height plus the third argument: with the bottom at 1080, y is 1030 and the top becomes 1030
    // - 328 - 20 = 682.
    cal.PopupAt(right - 100, bottom - 50, 20);
    RECT rc;
    cal.GetWindowRect(&rc);
    EXPECT_EQ(rc.top, bottom - 50 - 328 - 20);
    EXPECT_EQ(rc.right, right);
    EXPECT_EQ(rc.right - rc.left, 249);

    // With room below and to the right, the given point is the top-left corner and the third
    // argument has no effect.
    cal.PopupAt(10, 30, 20);
    cal.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 30);
}

TEST_F(Calendar, EmbeddedCalendarNotifiesItsParent) {
    struct Parent : paltest::HostWindow {
        Parent() : HostWindow(300, 360) {}
        std::vector<pal::WPARAM> notices;
        // Records the event and still passes it on, so the window behaves as a plain host window
        // would.
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == zelcontrol::WM_ZELCTRL_EVENT) notices.push_back(wParam);
            return HostWindow::WindowProc(message, wParam, lParam);
        }
    } parent;
    CCalendarCtrl cal;
    cal.embedded = true;
    cal.width = 249;
    ASSERT_TRUE(cal.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                             RECT{0, 0, 249, 328}, &parent, 41));
    cal.SetDate(2024, 9, 2);
    Click(cal, cal.dayRects[cal.CellOfDay(12)]);
    // One click, that is a button press and a release, must give exactly one notice. Its WPARAM
    // combines the control id passed to CreateEx, 41, with the event code 0x83.
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0], zelcontrol::MakeEventWParam(41, 0x83));
    // An embedded calendar stays on screen after a pick, where the popup hides itself.
    EXPECT_TRUE(cal.IsWindowVisible());
    // Keys go to the default handling.
    Key(cal, pal::VK_RIGHT);
    EXPECT_EQ(cal.GetDateText(), "20240912");
    zctest::SaveArtefact(paltest::Grab(parent), "calendar_embedded");

    void* window = nullptr;
    EXPECT_EQ(cal.QueryInterface(zelcontrol::IID_Main, &window), pal::S_OK);
    // The result comes back as a void pointer, so it must be compared with the address of the CWnd
    // part of the object. Without the cast, the comparison would be wrong if that base did not sit
    // at the object's start.
    EXPECT_EQ(window, static_cast<pal::CWnd*>(&cal));
}

// The hover mark of a day that is not selected: a one-pixel rectangle in the select colour from
// (left + 1, top + 1) to (right - 1, bottom - 1) of the cell, just inside the grid.
TEST_F(Calendar, AHoveredDayIsMarkedOnePixelInsideItsCell) {
    CCalendarCtrl cal;
    ASSERT_NO_FATAL_FAILURE(Open(cal, 2024, 9, 2));  // a Monday selected
    const RECT rc = cal.dayRects[cal.CellOfDay(4)];  // Wednesday the 4th, open, not selected
    const int midx = (rc.left + rc.right) / 2, midy = (rc.top + rc.bottom) / 2;
    // A move without a button pressed, to the middle of the cell, makes the 4th the hovered day
    // while the 2nd stays selected.
    cal.SendMessage(pal::WM_MOUSEMOVE, 0, (midy << 16) | midx);
    const QImage image = paltest::Grab(cal);
    const pal::COLORREF select = zelGetColor2(3, 0);
    struct Case {
        const char* where;
        int x, y;
        bool marked;
    };
    // The probes lie on the cell's middle lines, away from the corners. The two inside probes, one
    // pixel further in, must not have the select colour, which shows that the mark is an outline
    // one pixel thick and not a fill.
    for (const Case c :
         {Case{"left", rc.left + 1, midy, true}, Case{"right", rc.right - 1, midy, true},
          Case{"top", midx, rc.top + 1, true}, Case{"bottom", midx, rc.bottom - 1, true},
          Case{"inside left", rc.left + 2, midy, false}, Case{"inside top", midx, rc.top + 2, false}}) {
        EXPECT_EQ(paltest::PixelAt(image, c.x, c.y) == select, c.marked)
            << c.where << "\n"
            << zctest::Picture(image, {{select, 'S'}}, QRect(rc.left, midy - 1, rc.right - rc.left + 1, 3));
    }
}

TEST_F(Calendar, HolidayTableOfAMonth) {
    closing = {20240229, 20240301};
    CDateHoliday table;
    // Entries are indexed by day - 1. February 2024 fills 0 to 28, so the 29th is entry 28 and
    // entry 30 keeps whatever it held. Code that reads the table must therefore stop at the
    // month's length.
    table.entries[30].closed = 7;  // past the month's end: kept
    table.Load(2024, 2);
    EXPECT_EQ(table.entries[28].closed, 1);
    EXPECT_EQ(table.entries[28].text, "holiday");
    EXPECT_EQ(table.entries[0].closed, 0);
    EXPECT_EQ(table.entries[30].closed, 7);
}

// Reuses the host window and theme of the base fixture. Open and Click hide the base versions,
// because CCalendarCtrl2 takes a period instead of a month and day, and its popup size is passed
// in by the caller.
class PeriodCalendar : public Calendar {
protected:
    void Open(CCalendarCtrl2& cal, int year, int period, int w, int h) {
        ASSERT_TRUE(cal.Create(host->m_hWnd));
        EXPECT_EQ(cal.shown, 1);
        cal.SetDate(year, period);
        cal.PopupAt(60, 40, w, h);
    }
    static void Click(CCalendarCtrl2& cal, const RECT& rc) {
        const pal::LPARAM at = ((rc.top + 5) << 16) | (rc.left + 5);
        cal.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, at);
        cal.SendMessage(pal::WM_LBUTTONUP, 0, at);
    }
};

TEST_F(PeriodCalendar, PeriodCellsGiveTheirCodes) {
    struct Case {
        int cell;
        const char* text;
    };
    // The text is the year followed by a two-digit period. Cell 4 is month 05, so month cells run
    // one behind their number; cell 14 gives quarter code 23, cell 16 gives 31 and cell 18 gives
    // 00 for the whole year.
    for (const Case c : {Case{14, "202423"}, Case{18, "202400"}, Case{16, "202431"}, Case{4, "202405"}}) {
        CCalendarCtrl2 cal(2);
        Open(cal, 2024, 3, 243, 98);
        if (c.cell == 14) zctest::SaveArtefact(paltest::Grab(cal), "period_calendar_mode2");
        Click(cal, cal.periodRects[c.cell]);
        EXPECT_EQ(cal.GetDateText(), c.text) << c.cell;
        EXPECT_EQ(cal.dateChosen, 1);
        EXPECT_EQ(cal.shown, 0);
    }
}

TEST_F(PeriodCalendar, SetDateKeepsTheModesPeriodsAndKeysTurnThemIntoMonths) {
    CCalendarCtrl2 cal(2);
    Open(cal, 2024, 3, 243, 98);
    // Codes that mode 2 keeps as they are: the year, a month, the first and last quarter codes and
    // the codes 31 and 32.
    for (int code : {0, 7, 21, 24, 31, 32}) {
        cal.SetDate(2024, code);
        EXPECT_EQ(cal.period, code);
    }
    // A code that the mode does not have becomes 12. The year is limited separately, so 1800
    // becomes 1900 while the valid period 22 survives. In mode 1 there are no quarters, and the
    // same 22 turns into 12.
    cal.SetDate(2024, 40);
    EXPECT_EQ(cal.period, 12);
    cal.SetDate(1800, 22);
    EXPECT_EQ(cal.GetDateText(), "190022");
    CCalendarCtrl2 months(1);
    months.SetDate(2024, 22);
    EXPECT_EQ(months.period, 12);

    // Up goes to the next year and Down to the one before, with the period then brought into 1 to
    // 12: 23 with Up gives December 2025, and 0 with Down gives January 2023.
    struct Case {
        int period, key;
        const char* text;
    };
    // Left and Right move from the current period before it is kept within the months: from the
    // third quarter Left asks for 22 and gives December, Right passes 12 and gives January of the
    // next year; from the fiscal year (0) Right gives January, Left December of the year before.
    for (const Case c :
         {Case{23, pal::VK_UP, "202512"}, Case{0, pal::VK_DOWN, "202301"}, Case{31, pal::VK_RIGHT, "202501"},
          Case{1, pal::VK_LEFT, "202312"}, Case{5, pal::VK_HOME, "202401"}, Case{5, pal::VK_END, "202412"},
          Case{23, pal::VK_LEFT, "202412"}, Case{0, pal::VK_RIGHT, "202401"},
          Case{23, pal::VK_RIGHT, "202501"}, Case{0, pal::VK_LEFT, "202312"}}) {
        // Sets the year again as well as the period, since several of these keys leave the
        // calendar in 2023 or 2025.
        cal.SetDate(2024, c.period);
        cal.SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(c.key), 1);
        EXPECT_EQ(cal.GetDateText(), c.text) << c.period << " key " << c.key;
    }
    cal.SendMessage(pal::WM_KEYDOWN, pal::VK_ESCAPE, 1);
    EXPECT_EQ(cal.shown, 0);
    EXPECT_EQ(cal.dateChosen, 0);
}

TEST_F(PeriodCalendar, YearModePicksFromTheYearCellsAndStopsAtTheLimits) {
    CCalendarCtrl2 cal(3);
    Open(cal, 2024, 1, 179, 34);
    // In year mode the text is the year alone. The outer cell steps from 2024 to 2023 and leaves
    // the popup open; cell 1 then stands for the year before the current one, so clicking it picks
    // 2022 and closes.
    Click(cal, cal.yearRects[0]);  // "<<" only steps
    EXPECT_EQ(cal.GetDateText(), "2023");
    EXPECT_EQ(cal.shown, 1);
    Click(cal, cal.yearRects[1]);  // the previous year picks it
    EXPECT_EQ(cal.GetDateText(), "2022");
    EXPECT_EQ(cal.dateChosen, 1);
    EXPECT_EQ(cal.shown, 0);

    CCalendarCtrl2 low(1);
    Open(low, 1900, 5, 243, 56);
    const QImage image = paltest::Grab(low);
    zctest::SaveArtefact(image, "period_calendar_1900");
    const RECT p = low.yearRects[1];
    // At 1900 there is no previous year to offer, so its cell stays blank, here against pure
    // white. The outer cells at both ends, 0 and 4, must then leave the year at its limit.
    EXPECT_TRUE(paltest::InkBounds(image, pal::RGB(255, 255, 255),
                                   QRect(p.left, p.top, p.right - p.left, p.bottom - p.top))
                    .isEmpty());
    Click(low, low.yearRects[0]);
    EXPECT_EQ(low.year, 1900);
    low.SetDate(2100, 5);
    Click(low, low.yearRects[4]);
    EXPECT_EQ(low.year, 2100);
}

// The quarter cells begin inside the year-and-month popup's window (243 x 56) and the month cells
// inside the year popup's (179 x 34), under their frames, undrawn: a click there picks nothing
// and makes no quarter of a month field. A mouse move there lights nothing.
TEST_F(PeriodCalendar, CellsAModeDoesNotShowCannotBePicked) {
    struct Case {
        int mode, w, h, cell;
    };
    for (const Case c :
         {Case{1, 243, 56, 12}, Case{1, 243, 56, 13}, Case{3, 179, 34, 0}, Case{3, 179, 34, 5}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", cell " << c.cell);
        CCalendarCtrl2 cal(c.mode);
        Open(cal, 2024, 3, c.w, c.h);
        const RECT& rc = cal.periodRects[c.cell];
        // Makes sure the point used below really lies inside the window. If the layout moved these
        // cells out of it, the test would pass without checking anything. The point is just 2
        // pixels below the cell's top because little more than that edge is inside the popup.
        ASSERT_LT(rc.top + 2, c.h);
        const pal::LPARAM at = ((rc.top + 2) << 16) | (rc.left + 5);
        cal.SendMessage(pal::WM_MOUSEMOVE, 0, at);
        // An empty hover rectangle means that no cell is lit.
        EXPECT_EQ(cal.hoverRect.right, cal.hoverRect.left);
        cal.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, at);
        cal.SendMessage(pal::WM_LBUTTONUP, 0, at);
        EXPECT_EQ(cal.period, 3);
        EXPECT_EQ(cal.dateChosen, 0);
        EXPECT_EQ(cal.shown, 1);
    }
}

TEST_F(PeriodCalendar, PopupOpensAboveNearTheBottom) {
    const int right =
        pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int bottom =
        pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    CCalendarCtrl2 cal(2);
    ASSERT_TRUE(cal.Create(host->m_hWnd));
    cal.PopupAt(right - 50, bottom - 30, 243, 98);
    RECT rc;
    cal.GetWindowRect(&rc);
    // Opening upwards leaves 18 pixels besides the popup's height. Unlike CCalendarCtrl, this
    // control takes no argument for that distance; the last two arguments are the popup's size.
    EXPECT_EQ(rc.top, bottom - 30 - 18 - 98);
    EXPECT_EQ(rc.right, right);
}

// Adds to the base fixture a parent that keeps both message parameters of each event, since the
// month calendar reports the clicked area in LPARAM, and a memo source backed by `memo_dates`.
class MonthCalendar : public Calendar {
protected:
    struct Parent : paltest::HostWindow {
        Parent() : HostWindow(400, 400) {}
        std::vector<std::pair<pal::WPARAM, pal::LPARAM>> notices;
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == zelcontrol::WM_ZELCTRL_EVENT) notices.emplace_back(wParam, lParam);
            return HostWindow::WindowProc(message, wParam, lParam);
        }
    };
    void SetUp() override {
        Calendar::SetUp();
        parent = std::make_unique<Parent>();
        // Memo dates are looked up as the text YYYYMMDD, whereas closing dates are numbers. A
        // marked date answers 2, an unmarked one 0. The source captures `this`, so TearDown
        // removes it before the base fixture is taken down.
        zelcontrol::SetCalendarMemoSource(
            [this](const std::string& date) { return memo_dates.count(date) ? 2 : 0; });
    }
    void TearDown() override {
        zelcontrol::SetCalendarMemoSource({});
        Calendar::TearDown();
    }
    static void Click(CCalendarCtrl3& cal, const RECT& rc) {
        const pal::LPARAM at = (((rc.top + rc.bottom) / 2) << 16) | ((rc.left + rc.right) / 2);
        cal.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, at);
        cal.SendMessage(pal::WM_LBUTTONUP, 0, at);
    }

    std::unique_ptr<Parent> parent;
    std::set<std::string> memo_dates;
};

// The number of pixels of exactly `color` in a rectangle.
int CountColor(const QImage& image, const RECT& rc, pal::COLORREF color) {
    int n = 0;
    // Right and bottom are exclusive, and the match is exact, so blended pixels at the edge of a
    // digit do not count.
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (paltest::PixelAt(image, x, y) == color) ++n;
    return n;
}

TEST_F(MonthCalendar, RowsFollowTheMonthAndCellsStretch) {
    CCalendarCtrl3 cal;
    ASSERT_TRUE(cal.Create(parent->m_hWnd, RECT{0, 0, 350, 300}, 6675));
    struct Case {
        int year, month, rows;
    };
    // The rows needed are the empty cells before the 1st plus the days, divided by 7 and rounded
    // up. February 2015 starts on a Sunday and has 28 days, exactly 4 rows; March 2025 needs 6 +
    // 31 = 37 cells, hence 6.
    for (const Case c :
         {Case{2015, 2, 4}, Case{2025, 3, 6}, Case{2024, 9, 5}, Case{1900, 1, 5}, Case{2100, 12, 5}}) {
        cal.SetDate(c.year, c.month, 1);
        EXPECT_EQ(cal.Rows(), c.rows) << c.year << "-" << c.month;
        // The grid shares the height left under the top 59 pixels, in whole pixels: 241 gives rows
        // of 60, 48 or 40 for 4, 5 or 6 rows.
        EXPECT_EQ(cal.rowHeight, (300 - 59) / c.rows);
        EXPECT_EQ(cal.cells[7 * c.rows - 1].rect.right, 7 * (350 / 7));
    }
    cal.SetDate(2015, 2, 1);
    EXPECT_EQ(cal.CellOfDay(1), 0);
    zctest::SaveArtefact(paltest::Grab(cal), "month_calendar_feb_2015");
    // 281 does not divide by 7: the columns stay equal at 40 and the spare pixel is not given to
    // any of them.
    cal.MoveWindow(0, 0, 281, 400);
    EXPECT_EQ(cal.cellWidth, 40);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(cal.cells[c].rect.right - cal.cells[c].rect.left, 40);
    EXPECT_EQ(cal.rowHeight, (400 - 59) / 4);
}

// The header row is laid out round the year's width measured on the window's own device context
// (its default font), whichever font the year is then drawn in.
TEST_F(MonthCalendar, HeaderIsLaidOutRoundTheYearMeasuredOnTheWindowsDC) {
    CCalendarCtrl3 cal;
    ASSERT_TRUE(cal.Create(parent->m_hWnd, RECT{0, 0, 350, 300}, 6675));
    for (const int year : {2024, 1999}) {
        SCOPED_TRACE(testing::Message() << "year " << year);
        cal.SetDate(year, 9, 2);
        cal.MoveWindow(0, 0, year == 2024 ? 350 : 351, 300);  // laid out again
        int ex = 0;
        {
            // The inner block releases the device context as soon as the year has been measured.
            pal::CClientDC dc(&cal);
            ex = dc.GetTextExtent(std::to_string(year)).cx;
        }
        // Month box, 20 wide, and year caption, ex + 20 wide, are centred as one block. With a
        // width of 350 and ex = 28, c is 175 - 34 = 141: the box spans 141 to 161, the caption 161
        // to 209, and the next-month button starts 15 pixels later at 224.
        const int c = cal.width / 2 - (ex + 40) / 2;
        const int nav = cal.navButtonWidth;
        EXPECT_TRUE(SameRect(cal.monthBoxRect, RECT{c, 7, c + 20, 29}));
        EXPECT_TRUE(SameRect(cal.yearCaptionRect, RECT{c + 20, 7, c + ex + 40, 29}))
            << cal.yearCaptionRect.left << ".." << cal.yearCaptionRect.right << " for a year " << ex
            << " wide";
        EXPECT_TRUE(SameRect(cal.prevMonthRect, RECT{c - nav, 7, c, 29}));
        EXPECT_TRUE(SameRect(cal.nextMonthRect, RECT{c + ex + 55, 7, c + ex + 55 + nav, 29}));
        EXPECT_TRUE(SameRect(cal.todayRect, RECT{0, 7, c - nav - 5, 29}));
    }
}

TEST_F(MonthCalendar, ClosingDaysAndMemoMarks) {
    closing = {20240914};  // a Saturday
    memo_dates = {"20240910"};
    CCalendarCtrl3 cal;
    cal.SetDate(2024, 9, 2);
    ASSERT_TRUE(cal.Create(parent->m_hWnd, RECT{0, 0, 350, 300}, 6675));
    const QImage image = paltest::Grab(cal);
    zctest::SaveArtefact(image, "month_calendar_memo_and_closing_day");
    const RECT saturday = cal.cells[cal.CellOfDay(14)].rect;
    const RECT other_saturday = cal.cells[cal.CellOfDay(21)].rect;
    // A Saturday that is also a closing date takes the closing colour and must show no trace of
    // the Saturday colour, which the 21st still has.
    EXPECT_GT(CountColor(image, saturday, zelGetColor2(34, 0)), 0);
    EXPECT_EQ(CountColor(image, saturday, zelGetColor2(27, 0)), 0);
    EXPECT_GT(CountColor(image, other_saturday, zelGetColor2(27, 0)), 0);
    // The memo mark sits in the bottom-right 16 x 16 of its day only.
    auto corner = [](const RECT& rc) { return QRect(rc.right - 15, rc.bottom - 15, 14, 14); };
    const pal::COLORREF back = zelGetColor2(0, 0);
    EXPECT_FALSE(paltest::InkBounds(image, back, corner(cal.cells[cal.CellOfDay(10)].rect)).isEmpty());
    EXPECT_TRUE(paltest::InkBounds(image, back, corner(cal.cells[cal.CellOfDay(11)].rect)).isEmpty());
}

TEST_F(MonthCalendar, ClicksReportTheirAreas) {
    paltest::HostWindow memo_window(50, 50);
    struct Receiver : paltest::HostWindow {
        Receiver() : HostWindow(50, 50) {}
        std::vector<std::pair<pal::WPARAM, pal::LPARAM>> got;
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == zelcontrol::WM_ZELCTRL_EVENT) got.emplace_back(wParam, lParam);
            return HostWindow::WindowProc(message, wParam, lParam);
        }
    } receiver;
    CCalendarCtrl3 cal;
    cal.SetDate(2024, 9, 2);
    ASSERT_TRUE(cal.Create(parent->m_hWnd, RECT{0, 0, 350, 300}, 6675));
    // A second receiver beside the parent. It gets the bare code 0x97 without a control id, and it
    // also hears of the click outside the cells, which the parent does not; hence its one extra
    // message.
    cal.notifyWnd = receiver.m_hWnd;
    Click(cal, cal.monthBoxRect);
    EXPECT_EQ(cal.GetDateText(), "20240902");
    Click(cal, cal.cells[cal.CellOfDay(20)].rect);
    EXPECT_EQ(cal.GetDateText(), "20240920");
    Click(cal, cal.nextMonthRect);
    EXPECT_EQ(cal.GetDateText(), "20241020");
    // The month buttons clamp the day: 31 October goes back to 30 September instead of falling
    // back to today.
    cal.SetDate(2024, 10, 31);
    Click(cal, cal.prevMonthRect);
    EXPECT_EQ(cal.GetDateText(), "20240930");
    Click(cal, cal.todayRect);
    EXPECT_EQ(cal.GetDateText(), TodayText());
    cal.SendMessage(pal::WM_LBUTTONUP, 0, (5 << 16) | 345);  // outside every cell
    // The LPARAM of each click in order: month box 1, day cell 2, next month 0, previous month 0,
    // today 3.
    const std::vector<pal::LPARAM> areas = {1, 2, 0, 0, 3};
    ASSERT_EQ(parent->notices.size(), areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_EQ(parent->notices[i].first, zelcontrol::MakeEventWParam(6675, 0x97));
        EXPECT_EQ(parent->notices[i].second, areas[i]);
    }
    ASSERT_EQ(receiver.got.size(), areas.size() + 1);
    EXPECT_EQ(receiver.got[0], (std::pair<pal::WPARAM, pal::LPARAM>{0x97, 0}));
    // Keys move the day and send nothing.
    cal.SetDate(2024, 9, 30);
    cal.SendMessage(pal::WM_KEYDOWN, pal::VK_RIGHT, 1);
    EXPECT_EQ(cal.GetDateText(), "20241001");
    EXPECT_EQ(parent->notices.size(), areas.size());
}

TEST_F(MonthCalendar, FactoryControlAndItsInterface) {
    zelcontrol::IDateCalendar* cal = zelCreateDateCalendar();
    ASSERT_NE(cal, nullptr);
    ASSERT_TRUE(cal->Create(parent.get(), RECT{0, 0, 280, 260}, 12));
    // Trailing blanks after the eight digits are accepted.
    cal->SetDateText(u"20240229  ");
    // The caller owns the returned string and has to free it with SysFreeString, as is done after
    // each of the two reads.
    char16_t* text = cal->GetDateBstr();
    EXPECT_EQ(std::u16string(text), u"20240229");
    pal::SysFreeString(text);
    EXPECT_EQ(cal->GetDaysInMonth(), 29);
    cal->SetDateText(u"20230229");  // not a date: ignored
    cal->SetDateText(u"2024");      // too short: ignored
    text = cal->GetDateBstr();
    EXPECT_EQ(std::u16string(text), u"20240229");
    pal::SysFreeString(text);
    cal->RefreshMemoDate(u"20240201");
    // The factory hands out a single reference, so this Release brings the count to 0 and `cal`
    // must not be used afterwards. The object created by number below follows the same rule.
    EXPECT_EQ(cal->GetUnknown()->Release(), 0);

    zelcore::IZelUnknown* unknown = zelCreateObject(544);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->Release(), 0);
}

}  // namespace
