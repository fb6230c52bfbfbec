// The date field: its edit, formats, date checks and conversions, the two calendar popups and
// the events it forwards from its edit.

#include "datepicker.h"

#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "colors.h"
#include "memdc.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "trim.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zodori.h"

ZELCONTROL_DEFINE_CLASS(CComboPopupEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateDatePicker, 508, zelcontrol::IDatePicker)

QB_EXPORT_C zelcontrol::IDatePicker* zelCreateComboPopup() {
    // The format is set before any window exists, so WM_CREATE finds CDPT_PLAINTEXT and gives the
    // edit neither mask nor limit. A null picker is handed back as it is.
    zelcontrol::IDatePicker* picker = zelCreateDatePicker();
    if (picker != nullptr) picker->SetFormat(zelcontrol::CDPT_PLAINTEXT);
    return picker;
}

using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// OnEditEvent swaps this id for the field's own before an event goes on to the parent. OpenPopup
// uses it to build an event that looks as if the edit had sent it.
constexpr int kEditId = 100;
constexpr pal::DWORD kEditStyle = 0x56010000;

// The limit counts digits, not the mask's separators: "99/99/9999" is ten characters long but
// takes 8.
struct FormatLook {
    const char* mask;
    int limit;
};

// Masks and limits of formats 0 to 4.
constexpr FormatLook kFormats[] = {
    {"99/99/9999", 8}, {"99/9999", 6}, {"99/9999", 6}, {"9999", 4}, {"99/99/9999", 8},
};

// The text without its separator (the first character that is not a digit), everywhere.
std::string WithoutSeparator(const std::string& text) {
    // Only one separator character is dropped, the first non-digit found: "2024/03/15" becomes
    // "20240315", but "2024/03-15" becomes "202403-15", where atol stops at the dash. A blank is a
    // non-digit too: in "1 /03/2024" the blank goes and the slashes stay, so CheckDayDate reads
    // the day as "1/" and Digits refuses it.
    const auto sep = std::find_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; });
    if (sep == text.end()) return text;
    const char c = *sep;
    std::string out;
    for (char ch : text)
        if (ch != c) out += ch;
    return out;
}

bool Blank(const std::string& s) {
    // An empty string counts as blank, since the search finds nothing in it either.
    return s.find_first_not_of(' ') == std::string::npos;
}

// A part of a typed date is read only when every character of it is a digit: an input position
// left empty (a day typed with one digit and the caret moved on) is no digit, even where the
// separator search or the number conversion would pass over it.
bool Digits(const std::string& s) {
    // The empty case needs its own test because all_of is true for an empty range. CheckDayDate
    // relies on it when the text is too short to hold a year.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A popup whose window ends the field's popup loop once it has hidden itself.
template <class Calendar>
class PopupOf : public Calendar {
public:
    using Calendar::Calendar;
    // OpenPopup sets it only after creating and placing the popup, so messages handled before then
    // cannot end a loop that has not begun.
    int running = 0;  // set while the field's loop runs

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = Calendar::WindowProc(message, wParam, lParam);
        // The test follows the base class because handling this very message may be what set shown
        // to 0.
        if (this->shown == 0 && running != 0) zelcontrol::EndPopupLoop(this, &running);
        return result;
    }
};

using DayCalendarPopup = PopupOf<CCalendarCtrl>;
using PeriodCalendarPopup = PopupOf<CCalendarCtrl2>;

}  // namespace

// The colours start from colour set 0. As m_nTheme starts at 2, the first Paint under another
// theme number replaces all three, unless SetFixedColors has switched that off.
CComboPopupEx::CComboPopupEx()
    : m_crBack(RgbMakePimColor(zelGetColor2(19, 0))),
      m_crText(RgbMakePimColor(zelGetColor2(2, 0))),
      m_crButton(ColorsetMakePimColor(10, 0, 0)),
      m_hFont(zelGetFont(4)) {}

CComboPopupEx::~CComboPopupEx() {
    // The windows go while the members still exist, because DestroyWindow runs WM_DESTROY through
    // WindowProc, which uses m_edit and both popup pointers. The second ClosePopup made there
    // finds the pointers null and does nothing.
    ClosePopup();
    if (IsWindow()) DestroyWindow();
}

LRESULT CComboPopupEx::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

void CComboPopupEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CComboPopupEx::RefreshEditFrame() {
    // SWP_FRAMECHANGED makes the edit work out and repaint its non-client frame; the other flags
    // leave its place, size and order alone, so the zeros are ignored.
    if (Live())
        m_edit.SetWindowPos(nullptr, 0, 0, 0, 0,
                            pal::SWP_FRAMECHANGED | pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER);
}

RECT CComboPopupEx::ButtonRect() const {
    RECT rc{};
    if (IsWindow()) GetClientRect(&rc);
    // A strip 13 px wide along the right edge: a 120 by 24 field gives 105 to 118 across and 2 to
    // 22 down. Without a window the result is {0, 2, -2, -2}, which no point can hit.
    return RECT{std::max(0, static_cast<int>(rc.right) - 15), rc.top + 2, rc.right - 2, rc.bottom - 2};
}

// --- formats and texts -------------------------------------------------------------------------

void CComboPopupEx::SetFormat(int format) {
    // A number outside 0 to CDPT_PLAINTEXT leaves the old format in force. Without a live edit
    // only the number is kept, and formats above 4 do not touch the mask, as kFormats has no entry
    // for them.
    if (format < 0 || format > zelcontrol::CDPT_PLAINTEXT) return;
    m_nFormat = format;
    if (!Live() || format > 4) return;
    m_edit.SetMaskText(kFormats[format].mask);
    m_edit.SetLimitText(kFormats[format].limit);
}

// Full dates go in as year, month and day digits and show day first. Formats 1 and 2 take the
// year and the period ("%04d%02d") and show them as period/year; format 3 takes the year.
void CComboPopupEx::SetDateText(const char* text) {
    if (!Live()) return;
    // Null is taken as empty text, and empty text clears the edit in every format. It has to be
    // caught before the conversions below, which would turn it into zeros.
    const std::string in = text != nullptr ? text : "";
    if (m_nFormat == zelcontrol::CDPT_PLAINTEXT) {
        m_edit.SetText(in.c_str());
        return;
    }
    if (in.empty()) {
        m_edit.SetText("");
        return;
    }
    const std::string digits = WithoutSeparator(in);
    char buf[32] = {};
    if (m_nFormat == zelcontrol::CDPT_YEARMONTH || m_nFormat == zelcontrol::CDPT_YEARMONTH_EX1) {
        // With "2024/03" or "202403" the number is 202403: the remainder by 100 is period 3, the
        // quotient is 2024, and the edit gets "03/2024". The second remainder keeps the year
        // within four digits.
        const long number = std::atol(digits.c_str());
        std::snprintf(buf, sizeof buf, "%02ld/%04ld", number % 100, (number / 100) % 10000);
        m_edit.SetText(buf);
    } else if (m_nFormat == zelcontrol::CDPT_YEAR) {
        std::snprintf(buf, sizeof buf, "%04ld", std::atol(digits.c_str()) % 10000);
        m_edit.SetText(buf);
    } else {
        m_edit.SetText(date2string(static_cast<unsigned>(std::atol(digits.c_str())), true).c_str());
    }
}

// Turns the edit's day-first text into year-first text, the reverse of SetDateText. The offsets
// rely on GetText leaving out the mask's separators: "15032024" comes back as "20240315" and
// "032024" as "202403". What a blank field gives depends on the format: an empty string for year
// and period or for year alone, but eight blanks for a full date.
std::string CComboPopupEx::GetDateText() {
    if (!Live()) return std::string();
    std::string typed;
    m_edit.GetText(typed);
    if (m_nFormat == zelcontrol::CDPT_YEARMONTH || m_nFormat == zelcontrol::CDPT_YEARMONTH_EX1) {
        if (Blank(typed)) return std::string();
        typed.resize(std::max<std::size_t>(typed.size(), 6), ' ');
        return typed.substr(2, 4) + typed.substr(0, 2);  // year, then period
    }
    if (m_nFormat == zelcontrol::CDPT_YEAR) return TrimSpaces(typed);
    // Padding to eight characters keeps substr from throwing on a short text; the missing
    // positions come back as blanks.
    typed.resize(std::max<std::size_t>(typed.size(), 8), ' ');
    return typed.substr(4, 4) + typed.substr(2, 2) + typed.substr(0, 2);
}

void CComboPopupEx::SetDate(int year, int month, int day) {
    char buf[32] = {};
    // In a full-date format, 2024, 3, 5 becomes "2024/03/05", and SetDateText drops the slashes to
    // read 20240305. The zero padding is what keeps the digits in their places.
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", year, month, day);
    SetDateText(buf);
}

std::string CComboPopupEx::GetTextString() {
    std::string text;
    GetText(text);
    return text;
}

int CComboPopupEx::GetText(std::string& out) {
    out.clear();
    // Plain text returns the edit's own result, or 0 without an edit. The date formats return 1
    // even when the date is blank, so there a caller has to look at the text itself.
    if (m_nFormat == zelcontrol::CDPT_PLAINTEXT) return Live() ? m_edit.GetText(out) : 0;
    out = GetDateText();
    return 1;
}

int CComboPopupEx::GetRawText(std::string& out) {
    out.clear();
    return Live() ? m_edit.GetRawText(out) : 0;
}

// --- colours and looks -------------------------------------------------------------------------

void CComboPopupEx::SetBackColor(PimColor color) {
    // The field paints its frame and margin with this colour while the edit paints its own area,
    // so both must get it. Paint overwrites the stored value when the theme changes, unless the
    // colours are fixed.
    m_crBack = color;
    if (Live()) m_edit.SetBackColor(color);
    Redraw();
    RefreshEditFrame();
}

void CComboPopupEx::SetForeColor(PimColor color) {
    m_crText = color;
    if (Live()) m_edit.SetForeColor(color);
    Redraw();
    RefreshEditFrame();
}

void CComboPopupEx::SetReadOnly(pal::BOOL on) {
    if (Live()) m_edit.SendMessage(pal::EM_SETREADONLY, on ? 1 : 0);
    Redraw();
    RefreshEditFrame();
}

void CComboPopupEx::GetEditSel(int& start, int& end) {
    start = end = 0;
    if (Live()) m_edit.GetSel(start, end);
}

void CComboPopupEx::SetLook(int look) {
    m_nLook = look;
    if (look == 2 && Live()) m_edit.SetLook(2);
    Redraw();
}

void CComboPopupEx::SetColorSet(int set) {
    m_nColorSet = set;
    if (Live()) m_edit.SetColorSet(set);
    if (IsWindow()) Invalidate(pal::TRUE);
}

// --- checks ------------------------------------------------------------------------------------

bool CComboPopupEx::CheckDayDate() {
    std::string raw;
    if (Live()) m_edit.GetRawText(raw);
    raw = WithoutSeparator(raw);
    std::string year, month, day;
    if (raw.size() >= 8) {
        // Once the slashes are out, "15/03/2024" is "15032024": the last four characters are the
        // year, 2 and 3 the month, 0 and 1 the day.
        year = raw.substr(raw.size() - 4);
        month = raw.substr(2, 2);
        day = raw.substr(0, 2);
    } else if (raw.size() >= 4) {
        // With four to seven characters the year stays empty, so Digits refuses the date below.
        month = raw.substr(2, 2);
        day = raw.substr(0, 2);
    }
    if (raw.empty() || Blank(year + month + day)) return false;
    if (!Digits(year) || !Digits(month) || !Digits(day)) return false;
    const int y = std::atoi(year.c_str()), m = std::atoi(month.c_str()), d = std::atoi(day.c_str());
    // DaysInMonth comes last, so it is asked only about a month from 1 to 12. It settles leap
    // days: 29/02/2023 fails and 29/02/2024 passes.
    if (y < 1900 || y > 2100 || m < 1 || m > 12 || d < 1 || d > zelcontrol::DaysInMonth(y, m)) return false;
    if (m_pDay) m_pDay->SetDate(y, m, d);
    return true;
}

bool CComboPopupEx::CheckYear() {
    std::string raw;
    if (Live()) m_edit.GetRawText(raw);
    const std::string year = raw.substr(0, 4);
    if (Blank(year) || !Digits(year)) return false;
    const int y = std::atoi(year.c_str());
    if (y < 1900 || y > 2100) return false;
    // The period popup is moved with period 0, as this format has a year only.
    if (m_pPeriod) m_pPeriod->SetDate(y, 0);
    return true;
}

// The mask shows period/year: the period is characters 1-2 and the year characters 4-7 of the
// raw text, which is where the field writes them.
bool CComboPopupEx::CheckYearPeriod() {
    std::string raw;
    if (Live()) m_edit.GetRawText(raw);
    // The padding lets both substr calls work on a short or empty text; the blanks it adds then
    // fail the Blank or Digits test.
    raw.resize(std::max<std::size_t>(raw.size(), 7), ' ');
    const std::string period = raw.substr(0, 2), year = raw.substr(3, 4);
    if (Blank(period + year) || !Digits(period) || !Digits(year)) return false;
    const int y = std::atoi(year.c_str()), p = std::atoi(period.c_str());
    // Format 2 also takes 0, the fiscal year its popup hands back.
    const bool periods = m_nFormat == zelcontrol::CDPT_YEARMONTH_EX1;
    // "13/2024" is refused in format 1, where the period is a month, and accepted in format 2,
    // which runs from 0 to 32.
    if (y < 1900 || y > 2100 || p < (periods ? 0 : 1) || p > (periods ? 32 : 12)) return false;
    if (m_pPeriod) m_pPeriod->SetDate(y, p);
    return true;
}

bool CComboPopupEx::CheckByFormat() {
    std::string typed;
    if (Live()) m_edit.GetText(typed);
    // An empty field passes unless the edit is marked as required. This has to come before the
    // checks by format, which all refuse blank text.
    if (TrimSpaces(typed).empty()) return GetTextRequired() == 0;
    switch (m_nFormat) {
        case zelcontrol::CDPT_DATE:
            return CheckDayDate();
        case zelcontrol::CDPT_YEARMONTH:
        case zelcontrol::CDPT_YEARMONTH_EX1:
            return CheckYearPeriod();
        case zelcontrol::CDPT_YEAR:
            return CheckYear();
        default:
            return true;
    }
}

// --- popups ------------------------------------------------------------------------------------

void CComboPopupEx::ShowCalendar(pal::BOOL show) {
    if (show)
        OpenPopup();
    else
        ClosePopup();
}

// May be called at any time, also with nothing open. Each window is destroyed before its object is
// freed, and until then PopupOpen stays true, so a focus change caused by the destruction is not
// taken for the user leaving the field. A call from inside the popup loop frees the popup
// OpenPopup is working with, which is why OpenPopup compares pointers afterwards.
void CComboPopupEx::ClosePopup() {
    if (m_pDay) {
        if (m_pDay->IsWindow()) m_pDay->DestroyWindow();
        m_pDay.reset();
    }
    if (m_pPeriod) {
        if (m_pPeriod->IsWindow()) m_pPeriod->DestroyWindow();
        m_pPeriod.reset();
    }
}

// The field's owner may free the field in its handler of an event the field sends here, and the
// popup's loop lets any handler run: after each of them only the guard says whether the field
// lives on. The answer is false when the field is gone; its callers then touch nothing of it.
bool CComboPopupEx::OpenPopup() {
    if (!IsWindow()) return true;
    const QPointer<CComboPopupEx> self(this);
    // The button can be pressed while the focus is elsewhere. Passing a 120 through OnEditEvent
    // sets m_bFocusInside and tells the parent of the arrival before the popup opens, and the
    // edit's own 120 is then swallowed as a repeat.
    if (!m_bFocusInside) {
        pal::CWnd* focus = pal::CWnd::GetFocus();
        OnEditEvent(zelcontrol::WM_ZELCTRL_EVENT, zelcontrol::MakeEventWParam(kEditId, 120),
                    static_cast<LPARAM>(focus != nullptr ? focus->m_hWnd : 0));
        if (!self) return false;
    }
    if (m_nFormat == zelcontrol::CDPT_PLAINTEXT) {
        SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 102), static_cast<LPARAM>(m_hWnd));
        if (!self) return false;
        OnMouseLeave();
        return true;
    }
    ClosePopup();
    RECT rc{};
    GetWindowRect(&rc);
    if (m_nFormat == zelcontrol::CDPT_DATE || m_nFormat == 4) {
        auto popup = std::make_unique<DayCalendarPopup>();
        DayCalendarPopup* cal = popup.get();
        // The member takes the popup before its window is created, so PopupOpen is already true
        // for any event raised while it comes up.
        m_pDay = std::move(popup);
        if (!cal->Create(m_hWnd)) {
            ClosePopup();
            return true;
        }
        cal->allowClosedDays = m_nAllowClosedDays;
        // Called for its side effect: m_pDay is set by now, so a valid typed date becomes the
        // calendar's date. The result is of no interest, as an invalid text simply leaves the
        // calendar where it starts.
        CheckDayDate();
        vdd_SetESCKeyEnable(0);
        cal->PopupAt(rc.left, rc.bottom, rc.bottom - rc.top);
        Redraw();
        cal->running = 1;
        zelcontrol::RunPopupLoop(cal, &cal->running);  // the field may go inside, the popup with it
        // Undoes the call made before the loop. It comes ahead of the checks on self and cal
        // because every path out of the loop needs it, even when the field no longer exists.
        vdd_SetESCKeyEnable(1);
        if (!self) return false;
        // When ClosePopup ran inside the loop, cal points to freed memory. Only its address may be
        // compared here, not its contents.
        if (m_pDay.get() != cal) return true;  // closed from inside the loop
        if (!cal->IsWindow()) {
            m_pDay.reset();
            return true;
        }
        // A closed day is dropped unless closed days are allowed: the popup closes, the text stays
        // and no event 116 goes out.
        const bool take = cal->dateChosen != 0 && (m_nAllowClosedDays != 0 || !cal->IsClosedDay(0));
        if (take) {
            SetDateText(cal->GetDateText().c_str());
            // The focus returns to the edit while m_pDay is still set, so OnEditEvent ignores a
            // 121 that arrives during the move. The text is already in place when the parent hears
            // of event 116.
            if (Live()) m_edit.SetFocus();
            if (!self) return false;
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 116), static_cast<LPARAM>(m_hWnd));
            if (!self) return false;
        }
        ClosePopup();
    } else if (m_nFormat <= zelcontrol::CDPT_YEAR) {
        auto popup = std::make_unique<PeriodCalendarPopup>(m_nFormat);
        PeriodCalendarPopup* cal = popup.get();
        m_pPeriod = std::move(popup);
        if (!cal->Create(m_hWnd)) {
            ClosePopup();
            return true;
        }
        // As with the day calendar, the check is made to pass a valid typed value on to the new
        // popup.
        if (m_nFormat == zelcontrol::CDPT_YEAR)
            CheckYear();
        else
            CheckYearPeriod();
        // Width and height by format. Row 0 only fills the place of the full date, which never
        // reaches this branch.
        static constexpr int kSizes[4][2] = {{0, 0}, {243, 56}, {243, 98}, {179, 34}};
        cal->PopupAt(rc.left, rc.bottom, kSizes[m_nFormat][0], kSizes[m_nFormat][1]);
        vdd_SetESCKeyEnable(0);
        Redraw();
        cal->running = 1;
        zelcontrol::RunPopupLoop(cal, &cal->running);
        vdd_SetESCKeyEnable(1);
        if (!self) return false;
        // The same rule as for the day popup: a different pointer means that cal was freed inside
        // the loop.
        if (m_pPeriod.get() != cal) return true;
        if (cal->IsWindow() && cal->dateChosen != 0) {
            SetDateText(cal->GetDateText().c_str());
            if (Live()) m_edit.SetFocus();
            if (!self) return false;
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 116), static_cast<LPARAM>(m_hWnd));
            if (!self) return false;
        }
        ClosePopup();
    }
    // Formats 5 to 9 have no popup of their own: the button opens nothing.
    OnMouseLeave();
    return true;
}

// --- events ------------------------------------------------------------------------------------

LRESULT CComboPopupEx::OnEditEvent(UINT message, WPARAM wParam, LPARAM lParam) {
    // The event code sits in the high word of wParam. Joined with the field's own id it makes the
    // parent see the field as the sender instead of the inner edit.
    const int code = static_cast<int>(pal::HIWORD(static_cast<pal::DWORD>(wParam)));
    const WPARAM own = zelcontrol::MakeEventWParam(GetDlgCtrlID(), code);
    switch (code) {
        case 120:
            // The parent hears of one arrival per visit; m_bFocusInside is cleared only when a 121
            // shows that the focus has really left.
            if (m_bFocusInside) return 0;
            m_bFocusInside = 1;
            return SendCtrlEvent(own, lParam);
        case 121: {
            const pal::HWND to = static_cast<pal::HWND>(lParam);
            // lParam names the window that gets the focus. A move to the field itself or to one of
            // its children is not a departure, and neither is a move made while a popup is open.
            if (to != 0 && (to == m_hWnd || pal::IsChildHandle(m_hWnd, to))) return 0;
            if (PopupOpen()) return 0;
            // The focus has left the field: the next arrival is news to the parent again.
            m_bFocusInside = 0;
            // With m_nClearInvalid at 0 the departure ends here: nothing is checked and the parent
            // gets no 121. Otherwise an invalid date is wiped first, so the parent finds the field
            // already empty.
            if (m_nClearInvalid == 0) return 0;
            if (m_nFormat != zelcontrol::CDPT_PLAINTEXT && m_nDataVerify && !CheckByFormat()) SetDateText("");
            return SendCtrlEvent(own, lParam);
        }
        case 106:
            // OpenPopup returns after the popup has closed, so the parent gets 106 last. On false
            // the field has been freed and not even its id may be read.
            if (!OpenPopup()) return 0;
            return SendCtrlEvent(own, lParam);
        case 100:
        case 101:
            // An invalid date holds the event back from the parent. The whole text is selected so
            // that the next key replaces it, and is cleared first if m_nClearInvalid asks for
            // that.
            if (m_nFormat != zelcontrol::CDPT_PLAINTEXT && !PopupOpen() && m_nDataVerify &&
                !CheckByFormat()) {
                if (m_nClearInvalid) SetDateText("");
                SetEditSel(0, -1);
                return 0;
            }
            return SendCtrlEvent(own, lParam);
        case 126:
        case 127:
            return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2, own, lParam);
        default:
            return message == zelcontrol::WM_ZELCTRL_EVENT2
                       ? zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2, own, lParam)
                       : SendCtrlEvent(own, lParam);
    }
}

void CComboPopupEx::OnMouseEnter(int x, int y) {
    // Look 2 has no separate button, so the whole field counts as hot; the other looks react only
    // over ButtonRect.
    if (m_nLook == 2) {
        m_nHot = 1;
        if (IsWindow()) Invalidate(pal::TRUE);
        return;
    }
    const RECT button = ButtonRect();
    m_nHot = x >= button.left && x < button.right && y >= button.top && y < button.bottom;
    if (m_nHot && IsWindow()) InvalidateRect(&button, pal::TRUE);
}

void CComboPopupEx::OnMouseLeave() {
    m_nHot = 0;
    if (m_nLook != 2) m_nPressed = 0;
    if (!IsWindow()) return;
    if (m_nLook == 2) {
        Invalidate(pal::TRUE);
    } else {
        const RECT button = ButtonRect();
        InvalidateRect(&button, pal::TRUE);
    }
}

void CComboPopupEx::Paint() {
    // dc is declared after paint and is therefore destroyed first, while the paint DC it was built
    // on still exists.
    pal::CPaintDC paint(this);
    zelcontrol::CMemDC dc(&paint);
    // A theme change reloads the three colours from the current colour set, so colours given
    // through SetBackColor or SetForeColor last only until then unless m_nFixedColors is set.
    if (mcfg_GetColorTheme() != m_nTheme && !m_nFixedColors) {
        m_nTheme = mcfg_GetColorTheme();
        m_crBack = RgbMakePimColor(zelGetColor2(19, m_nColorSet));
        m_crText = RgbMakePimColor(zelGetColor2(2, m_nColorSet));
        m_crButton = RgbMakePimColor(zelGetColor2(17, m_nColorSet));
    }
    if (m_nLook == 2) return;
    RECT rc{};
    GetClientRect(&rc);
    const bool enabled = IsWindowEnabled() != 0;
    if (!enabled) {
        dc.FillSolidRect(&rc, zelGetColor2(1, m_nColorSet));
        zelcontrol::GetControlDraw()->DrawEditFrame(&dc, rc, zelGetColor2(1, m_nColorSet), pal::FALSE,
                                                    pal::FALSE, m_nColorSet);
    } else {
        dc.FillSolidRect(&rc, Rgb(m_crBack));
        zelcontrol::GetControlDraw()->DrawEditFrame(&dc, rc, Rgb(m_crBack), pal::TRUE, pal::FALSE,
                                                    m_nColorSet);
    }
    // The first match wins: pressed or open (4), then focus (0x10), then hot (2). If none applies
    // it stays at 1, or 8 when disabled.
    int state = enabled ? 1 : 8;
    if (m_nPressed || PopupOpen()) {
        state = 4;
    } else if (pal::CWnd::GetFocus() == this) {
        state = 0x10;
    } else if (m_nHot) {
        state = 2;
    }
    const RECT button = ButtonRect();
    if (zeldrawing::IDrawHelper* helper = GetIDrawHelper())
        helper->DrawDropDownButton(&dc, button, Rgb(m_crButton), state, 0x2000, m_nColorSet);
}

LRESULT CComboPopupEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            // The base class goes first and its failure is passed on, because -1 from WM_CREATE
            // makes the window creation fail. A missing edit is treated the same way.
            if (CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam) == -1) return -1;
            ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
            if (!m_edit.Create(kEditStyle, RECT{0, 0, 0, 0}, this, kEditId)) return -1;
            if (m_nLook == 2) m_edit.SetLook(2);
            m_edit.SetBorder(0);
            m_edit.SetReadOnlyNormalLook(1);
            m_edit.SetAllowSpace(0);
            m_edit.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
            if (m_nFormat != zelcontrol::CDPT_PLAINTEXT) {
                m_edit.SetMaskText("99/99/9999");
                m_edit.SetLimitText(8);
            }
            RefreshEditFrame();
            return 0;
        }
        case pal::WM_SIZE: {
            const LRESULT result = CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
            if (Live()) {
                const int cx = pal::LOWORD(static_cast<pal::DWORD>(lParam));
                const int cy = pal::HIWORD(static_cast<pal::DWORD>(lParam));
                // Leaves a 3 px border and room for the button: a 120 by 24 field gets an edit
                // from 3 to 103 across, 2 px short of the button at 105.
                m_edit.SetWindowPos(nullptr, 3, 3, cx - 20, cy - 6,
                                    pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED);
            }
            return result;
        }
        case pal::WM_SETFONT:
            // The font sent by the caller is not used: field and edit stay with font 4.
            m_hFont = zelGetFont(4);
            if (Live()) m_edit.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
            Redraw();
            RefreshEditFrame();
            return 0;
        case pal::WM_ENABLE: {
            const LRESULT result = CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
            if (Live()) m_edit.EnableWindow(wParam != 0);
            Redraw();
            return result;
        }
        case pal::WM_SETFOCUS:
            if (Live()) {
                // The field itself does not keep the focus; typing has to reach the edit.
                m_edit.SetFocus();
                return 0;
            }
            break;
        case pal::WM_DESTROY:
            ClosePopup();
            if (Live()) m_edit.DestroyWindow();
            break;
        case pal::WM_ERASEBKGND:
            // Claims the background as erased, so that nothing is wiped ahead of Paint, which
            // fills the area itself, and the field does not flicker.
            return 1;
        case pal::WM_PAINT:
            Paint();
            return 0;
        case pal::WM_LBUTTONDOWN: {
            const RECT button = ButtonRect();
            const int x = pal::GET_X_LPARAM(lParam), y = pal::GET_Y_LPARAM(lParam);
            m_nPressed = x >= button.left && x < button.right && y >= button.top && y < button.bottom;
            if (m_nPressed) {
                zelmng_ContorlTrace(m_hWnd, 264, GetDlgCtrlID(), "", 0);
                InvalidateRect(&button, pal::TRUE);
                // OpenPopup runs the whole popup loop before it returns. On false this object is
                // gone, so the code must leave at once and not fall through to the base class.
                if (!OpenPopup()) return 0;
            }
            break;
        }
        case pal::WM_MOUSEMOVE:
            // Every move: the hover notice comes once a visit, and the pointer may reach the
            // button from the field's own frame without leaving the field.
            OnMouseEnter(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
            break;
        case pal::WM_LBUTTONUP:
            m_nPressed = 0;
            OnMouseEnter(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
            break;
        case zelcontrol::WM_ZELCTRL_EVENT:
        case zelcontrol::WM_ZELCTRL_EVENT2:
            return OnEditEvent(message, wParam, lParam);
        default:
            break;
    }
    return CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
}
