#pragma once

// The day calendar (a popup of the date field, or a child of script screens) and the per-month
// table of market closing dates.

#include <functional>
#include <string>
#include <vector>

#include "pal/gdi.h"
#include "pal/wnd.h"
#include "zelcontrol/zelcontrol.h"

namespace zelcontrol {

// Whether a date (year * 10000 + month * 100 + day) is a market closing date: non-zero when it
// is, with its entry text in `text`. The calendars ask zeldata's closing-date table; tests put a
// table of their own in its place. Returns the previous source; an empty one restores zeldata's.
using ClosingDateSource = std::function<int(long date, std::string& text)>;
QB_EXPORT ClosingDateSource SetClosingDateSource(ClosingDateSource source);
// The source that answers when no other is set: the trading controls install zeldata's
// closing-date table when the library loads; without one no date is a closing date.
void SetDefaultClosingDateSource(ClosingDateSource source);
QB_EXPORT bool HasDefaultClosingDateSource();
QB_EXPORT int IsClosingDate(long date, std::string& text);

// Gregorian helpers of the calendars (weekday 1 Sunday to 7 Saturday).
QB_EXPORT int DaysInMonth(int year, int month);
QB_EXPORT int WeekdayOf(int year, int month, int day);

// The event code of a day picked in an embedded calendar.
inline constexpr int CE_CALENDAR_DAY = 0x83;

}  // namespace zelcontrol

class QB_EXPORT CCalendarCtrl : public pal::CWnd, public zelcontrol::IZelUnknownImpl<CCalendarCtrl> {
public:
    CCalendarCtrl();
    ~CCalendarCtrl() override;
    // The calendar has no interface of its own: id 512 answers its window object.
    void* MainInterface() { return static_cast<pal::CWnd*>(this); }

    using pal::CWnd::Create;
    // The hidden popup owned by `owner`; sets `shown`.
    pal::BOOL Create(pal::HWND owner);
    // Shows the popup under an anchor whose screen rectangle has its left at x and bottom at y.
    void PopupAt(int x, int y, int anchorHeight);
    int SetDate(int year, int month, int day);
    std::string GetDateText() const;
    std::string GetDayOfWeekName() const;
    int IsClosedDay(int dayOfMonth) const;
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    pal::HWND owner = 0;
    int year = 0, month = 0, day = 0;
    int secondHalf = 0;
    int shown = 0;
    int dateChosen = 0;
    int maxYear = 2100, maxMonth = 12, maxDay = 31;
    int minYear = 1900, minMonth = 1, minDay = 1;
    bool embedded = false;
    int width = 149, height = 213;
    int yearCaptionWidth = 42;
    int cellWidth = 30, cellHeight = 30;
    int allowClosedDays = 0;
    int rows = 6;

    pal::RECT prevYearRect{}, yearCaptionRect{}, nextYearRect{};
    pal::RECT monthRects[7]{};
    pal::RECT weekdayRects[7]{};
    pal::RECT dayRects[42]{};
    pal::RECT footerRect{}, todayRect{}, hoverRect{};
    pal::RECT prevIconRect{}, nextIconRect{};

    // The grid cell of a day of the shown month (0 to 41).
    int CellOfDay(int d) const;
    // Loads the theme colours (done by PopupAt).
    void LoadColors();

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnKeyDown(pal::UINT key, pal::UINT repeat, pal::UINT flags) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Layout(int cy);
    const pal::RECT* HitTest(pal::CPoint point, int* kind, int* index) const;
    void RefreshDays();
    void Close(bool chosen);
    void DrawFrame(pal::CDC* dc, pal::RECT rc, int width, pal::COLORREF color) const;

    pal::CFont normalFont, boldFont, headerFont;
    void* prevIcon = nullptr;
    void* nextIcon = nullptr;
    std::vector<int> columnX, rowY;
    int drawnRight = 0, drawnBottom = 0;
    pal::COLORREF m_crBack = 0, m_crGrid = 0, m_crText = 0, m_crSunday = 0, m_crSaturday = 0, m_crSelect = 0,
                  m_crHover = 0, m_crMonthText = 0;
};

// The closing dates of one month: entry i stands for day i + 1.
class QB_EXPORT CDateHoliday {
public:
    struct Entry {
        int closed = 0;
        std::string text;
    };
    virtual ~CDateHoliday() = default;
    void Load(int year, int month);
    Entry entries[32];
};

// The period popup of the date field: a year (mode 3), a year and month (mode 1) or a year and
// a reporting period (mode 2: months 1-12, quarters 21-24, halves 31-32, the fiscal year 0).
class QB_EXPORT CCalendarCtrl2 : public pal::CWnd {
public:
    explicit CCalendarCtrl2(int mode);
    ~CCalendarCtrl2() override;

    using pal::CWnd::Create;
    pal::BOOL Create(pal::HWND owner);
    void PopupAt(int x, int y, int width, int height);
    int SetDate(int year, int period);
    std::string GetDateText() const;

    pal::HWND owner = 0;
    int year = 0;
    int period = 0;
    int mode = 0;
    pal::RECT yearRects[5]{};
    pal::RECT periodRects[19]{};
    pal::RECT hoverRect{};
    int shown = 0;
    int dateChosen = 0;

    // The period code of a cell (0 to 18), and the cell of a code (-1 for none).
    static int CodeOfCell(int cell);
    static int CellOfCode(int code);

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDblClk(pal::UINT flags, pal::CPoint point) override { OnLButtonDown(flags, point); }
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnKeyDown(pal::UINT key, pal::UINT repeat, pal::UINT flags) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    int HitTest(pal::CPoint point) const;  // 0-4 year cells, 5-23 period cells, -1 none
    const pal::RECT* CellRect(int hit) const;
    void Hide(bool chosen);

    pal::CFont normalFont, boldFont;
};

namespace zelcontrol {

// The memos filed under a date ("%04d%02d%02d"): the number of memos the memo manager holds for
// it (0 for none). The child month calendar asks it for every day it paints. Returns the previous
// source; without one the process's memo manager (zelGetMemoMgr) answers.
using CalendarMemoSource = std::function<int(const std::string& date)>;
QB_EXPORT CalendarMemoSource SetCalendarMemoSource(CalendarMemoSource source);
// The source that answers when no other is set: the memo manager installs its own when the
// library loads; without one no day has memos.
void SetDefaultCalendarMemoSource(CalendarMemoSource source);
QB_EXPORT bool HasDefaultCalendarMemoSource();
QB_EXPORT int CalendarMemoCount(const std::string& date);

// The event code of the child month calendar; lParam carries the area clicked (0 the month
// buttons, 1 the month box, 2 a day, 3 Today).
inline constexpr int CE_CALENDAR_AREA = 0x97;

class IDateCalendar {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual pal::BOOL Create(pal::CWnd* parent, pal::RECT rect, pal::UINT id) = 0;
    // The selected date as "%04d%02d%02d" in a new wide string (the caller frees it).
    virtual char16_t* GetDateBstr() = 0;
    virtual int GetDaysInMonth() = 0;
    virtual void RefreshMemoDate(const char16_t* date) = 0;
    virtual void SetFont(pal::CFont* font) = 0;
    virtual void SetDateText(const char16_t* date) = 0;

protected:
    ~IDateCalendar() = default;
};

}  // namespace zelcontrol

// The child month calendar: fills its window, as many week rows as the month needs, closing
// days in the Sunday colour and a memo mark on days with memos.
class QB_EXPORT CCalendarCtrl3 : public pal::CWnd {
public:
    CCalendarCtrl3();
    ~CCalendarCtrl3() override;

    using pal::CWnd::Create;
    pal::BOOL Create(pal::HWND parent, pal::RECT rect, pal::UINT id);
    int SetDate(int year, int month, int day);
    std::string GetDateText() const;
    void RefreshMemoMarks();
    void SetCalendarFont(pal::CFont* font);
    void SetDateFromText(const std::string& text);
    void RefreshMemoDateText(const std::string& text);
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    struct Cell {
        pal::RECT rect{};
        int year = 0, month = 0, day = 0;
    };

    pal::HWND owner = 0;
    pal::RECT prevMonthRect{}, yearCaptionRect{}, nextMonthRect{}, monthBoxRect{};
    pal::RECT weekdayRects[7]{};
    Cell cells[50];
    pal::RECT todayRect{}, hoverRect{};
    int year = 0, month = 0, day = 0;
    int maxYear = 2100, maxMonth = 12, maxDay = 31, minYear = 1900, minMonth = 1, minDay = 1;
    int width = 149, height = 213;
    int navButtonWidth = 42;
    int headerHeight = 22;
    int cellWidth = 17;
    int rowHeight = 30;
    pal::HWND notifyWnd = 0;
    CDateHoliday holidays;

    // The number of week rows of the shown month (4 to 6) and the cell of a day.
    int Rows() const;
    int CellOfDay(int d) const;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnKeyDown(pal::UINT key, pal::UINT repeat, pal::UINT flags) override;

private:
    void Layout();
    void LoadColors();
    void MonthChanged();
    void Notify(int area, bool to_parent);
    const pal::RECT* HitTest(pal::CPoint point, int* kind, int* index) const;

    pal::CFont normalFont, boldFont;
    void* memoIcon = nullptr;
    std::vector<int> columnX, rowY;
    int drawnRight = 0, drawnBottom = 0;
    int clientWidth = 0, clientHeight = 0;
    int shownYear = 0, shownMonth = 0;
    pal::COLORREF m_crBack = 0, m_crGrid = 0, m_crText = 0, m_crSunday = 0, m_crSaturday = 0, m_crSelect = 0,
                  m_crHeader = 0;
};

// The child month calendar as a control of the factory (type 544).
class QB_EXPORT CDateCalendar : public CCalendarCtrl3,
                                public zelcontrol::IZelUnknownImpl<CDateCalendar>,
                                public zelcontrol::IDateCalendar {
public:
    CDateCalendar() = default;
    ~CDateCalendar() override = default;
    void* MainInterface() { return static_cast<zelcontrol::IDateCalendar*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CDateCalendar)

    using CCalendarCtrl3::Create;
    pal::BOOL Create(pal::CWnd* parent, pal::RECT rect, pal::UINT id) override;
    char16_t* GetDateBstr() override;
    int GetDaysInMonth() override;
    void RefreshMemoDate(const char16_t* date) override;
    void SetFont(pal::CFont* font) override { SetCalendarFont(font); }
    void SetDateText(const char16_t* date) override;
};

QB_EXPORT_C zelcontrol::IDateCalendar* zelCreateDateCalendar();
