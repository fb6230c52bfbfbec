// The memo manager's views (All, By stock, By date), the filling and refreshing of its lists and
// the memo commands.

#include <cstdio>
#include <cstdlib>

#include "../controls/calendar.h"
#include "../controls/datepicker.h"
#include "../controls/skinbutton.h"
#include "memomgrwnd.h"
#include "pal/msgbox.h"
#include "tradingdata.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/codeitem.h"
#include "zelcontrol/editex.h"
#include "zeldata/accinfo.h"

namespace {

// Fills the memo list and the stock list from the memo service, switches between the three views
// and runs the commands on the selected memo. A query's records go through RefillMemoList into
// memoRows and from there, one by one, through InsertMemoRow into the list. Sorting moves the rows
// but not memoRows, so a row number is no index into memoRows: FindRecord pairs them by code and
// day. After a refill a row is selected through SelectRow, which also switches drawing back on.
// OnListNotice and OnControlNotice turn the controls' notices into these calls.
constexpr int kCalendarDayChanged = 151;
// Compared with the high word of wParam, while the calendar's value above is compared with the
// whole of it.
constexpr int kSearchEnter = 100;

std::string WithoutSlashes(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '/') out += c;
    return out;
}

// Gives 0 for empty text or text that starts with no number, which SearchDate takes as "no date
// entered".
long LeadingNumber(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

// "20240315" becomes "2024/03/15". Only the length is checked, not the digits; a date of another
// length shows as zeros, a zero date as dashes.
std::string CCexMemoMgrWnd::FormatMemoDate(const std::string& date) {
    if (date == "0000/00/00" || date == "00000000") return "----------";
    if (date.size() != 8) return "0000/00/00";
    return date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + date.substr(6, 2);
}

// Reads by position and skips characters 4 and 7, so "2024/03/15" gives "20240315". The dashes are
// ten characters long as well and need their own test, or they would be cut up like a date.
std::string CCexMemoMgrWnd::ParseMemoDate(const std::string& text) {
    if (text == "----------" || text.size() != 10) return "00000000";
    return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
}

std::string CCexMemoMgrWnd::TodayDay() const {
    return zelcontrol::trading::Today();
}

// The calendar exists only once the By date view has been opened; until then today stands in.
std::string CCexMemoMgrWnd::CalendarDay() const {
    return calendar ? calendar->GetDateText() : TodayDay();
}

// The cells are also the row's key: FindRecord reads the code from the first cell and the day from
// column 2. Column 2 must therefore keep the form of FormatMemoDate, or opening, deleting and
// reselecting no longer find the record.
void CCexMemoMgrWnd::InsertMemoRow(int row, const MemoRecord& r) {
    pal::COLORREF colour = 0;
    int mark = 0;
    GetCodeDisplayProperty(r.code.c_str(), &colour, &mark);
    const int at = memoList.InsertItem(row, r.name.c_str(), r.code.c_str(), r.date.c_str(), colour, mark);
    // The texts go to the index the list returned; a row that was not inserted is skipped, though
    // its record stays in memoRows.
    if (at < 0) return;
    memoList.SetItemText(at, 0, "");
    memoList.SetItemText(at, 1, r.name.c_str());
    memoList.SetItemText(at, 2, FormatMemoDate(r.date).c_str());
    memoList.SetItemText(at, 3, r.text.c_str());
}

// Ends a refill: selects the row, scrolls it fully into view and turns on both drawing switches.
// Callers that turned them off before filling rely on this call to make the list visible again.
void CCexMemoMgrWnd::SelectRow(CCexMemoListCtrl& list, int row) {
    list.SetItemState(row, pal::LVIS_SELECTED | pal::LVIS_FOCUSED, pal::LVIS_SELECTED | pal::LVIS_FOCUSED);
    list.SetSelectionMark(row);
    if (row >= 0) list.EnsureVisible(row, pal::FALSE);
    list.SetRedraw(pal::TRUE);
    list.drawEnabled = true;
    list.Invalidate();
}

// Adds one row for each code, labelled with the name and the number of its memos, such as "Name( 3
// )". It only adds, so a list that has rows must be emptied first.
void CCexMemoMgrWnd::FillStockList() {
    std::vector<MemoGroup> groups;
    Service().GetMemoGroupsByCode(&groups);
    int row = 0;
    for (const MemoGroup& g : groups) {
        std::vector<MemoRecord> records;
        Service().GetMemosByCode(g.key, &records);
        char count[32];
        std::snprintf(count, sizeof count, "( %d )", static_cast<int>(records.size()));
        pal::COLORREF colour = 0;
        int mark = 0;
        GetCodeDisplayProperty(g.key.c_str(), &colour, &mark);
        stockList.InsertItem(row++, (g.name + count).c_str(), g.key.c_str(), colour, mark);
    }
}

// Expects empty lists, since it deletes nothing. The stock list gets only a selection mark, no
// highlighted row, because no stock has been chosen yet.
void CCexMemoMgrWnd::InitialFill() {
    Service().GetMemoList(1, &memoRows);
    int row = 0;
    for (const MemoRecord& r : memoRows)
        InsertMemoRow(row++, r);
    SelectRow(memoList, 0);
    FillStockList();
    stockList.SetSelectionMark(0);
    stockList.SetRedraw(pal::TRUE);
    stockList.drawEnabled = true;
    stockList.Invalidate();
    stockList.ShowWindow(pal::SW_SHOW);
}

// Replaces the records and the rows together, so that a row never refers to a record of an earlier
// query.
void CCexMemoMgrWnd::RefillMemoList(std::vector<MemoRecord> records, bool keepSort) {
    // The sort is read before the list is cleared, so it does not matter whether clearing resets
    // it.
    const int column = memoList.sortColumn;
    const int ascending = memoList.sortAscending;
    memoRows = std::move(records);
    memoList.DeleteAllItems();
    int row = 0;
    for (const MemoRecord& r : memoRows)
        InsertMemoRow(row++, r);
    // A negative column means the list was not sorted. Sorting leaves memoRows in the service's
    // order.
    if (keepSort && column >= 0) memoList.SortByColumn(column, ascending);
}

// The record behind a row: the row's code (its first cell's second text) and its date. Two codes
// of one name are two memos.
int CCexMemoMgrWnd::FindRecord(int row) const {
    const std::vector<CCexMemoListCtrl::Cell>* cells = memoList.RowCells(row);
    if (cells == nullptr || cells->empty()) return -1;
    const std::string code = (*cells)[0].text2;
    const std::string date = ParseMemoDate(memoList.GetItemText(row, 2));
    for (std::size_t i = 0; i < memoRows.size(); ++i)
        if (memoRows[i].code == code && memoRows[i].date == date) return static_cast<int>(i);
    return -1;
}

// Takes down the selected row's key before a refill. With no row selected, index is -1 and both
// texts are empty.
void CCexMemoMgrWnd::RememberSelection(std::string& code, std::string& date, int& index) const {
    index = memoList.GetSelectionMark();
    const std::vector<CCexMemoListCtrl::Cell>* cells = memoList.RowCells(index);
    code = cells != nullptr && !cells->empty() ? (*cells)[0].text2 : std::string();
    date = index >= 0 ? ParseMemoDate(memoList.GetItemText(index, 2)) : std::string();
}

// Looks for the same code and day first and falls back to the old position. If row 3 of 5 was
// deleted, 4 rows remain, 3 < 4 holds and the row now at 3 is selected; if it was row 4, the test
// fails and row 0 is taken.
void CCexMemoMgrWnd::SelectRemembered(const std::string& code, const std::string& date, int index) {
    for (int r = 0; r < memoList.GetItemCount(); ++r) {
        const std::vector<CCexMemoListCtrl::Cell>* cells = memoList.RowCells(r);
        if (cells != nullptr && !cells->empty() && (*cells)[0].text2 == code &&
            ParseMemoDate(memoList.GetItemText(r, 2)) == date) {
            SelectRow(memoList, r);
            return;
        }
    }
    // No row before, or the remembered row is gone: the first row is selected, since the list
    // selects one row only and a row index of -1 would stand for every row.
    SelectRow(memoList, index >= 0 && index < memoList.GetItemCount() ? index : 0);
}

void CCexMemoMgrWnd::PressView(pal::UINT id) {
    for (pal::UINT view : {kAll, kByStock, kByDate})
        if (CButtonEx* b = Button(view)) b->SetAlwaysPressed(view == id);
}

// Sets visibility first, then lays the window out, then fills the lists. By date fills nothing
// here: its rows come with the calendar's day notice or from SearchDate.
void CCexMemoMgrWnd::ShowView(int mode) {
    viewMode = mode;
    PressView(mode == 0 ? kAll : mode == 1 ? kByStock : kByDate);
    const bool customer = zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) == 1;
    // Accepts null and controls without a window, so the view can change before all of them exist.
    auto show = [](pal::CWnd* w, bool on) {
        if (w != nullptr && w->IsWindow()) w->ShowWindow(on ? pal::SW_SHOW : pal::SW_HIDE);
    };
    show(searchEdit.get(), mode != 2);
    show(Button(kSearchMemo), mode != 2);
    show(Button(kMemoCloud), mode == 0 && customer);
    show(startDatePicker.get(), mode == 2);
    show(endDatePicker.get(), mode == 2);
    show(Button(kSearchDate), mode == 2);
    pal::RECT client;
    GetClientRect(&client);
    // Made on the first use of the view and afterwards only shown or hidden.
    if (mode == 2 && !calendar) {
        calendar = std::make_unique<CCalendarCtrl3>();
        calendar->notifyWnd = m_hWnd;
        calendar->Create(m_hWnd, pal::RECT{1, 60, client.right - 1, client.bottom - 135}, kCalendar);
    }
    show(calendar.get(), mode == 2);
    show(&stockList, mode != 2);
    // The window's size has not changed, so no size message will come; the handler is called
    // directly with the current client size.
    OnSize(0, client.right, client.bottom);
    if (mode == 0) {
        std::string code, date;
        int index = -1;
        RememberSelection(code, date, index);
        std::vector<MemoRecord> all;
        Service().GetMemoList(1, &all);
        RefillMemoList(std::move(all), true);
        SelectRemembered(code, date, index);
        SelectRow(stockList, 0);
    } else if (mode == 1) {
        // Drawing stays off while the rows are replaced; SelectRow turns it on again.
        stockList.SetRedraw(pal::FALSE);
        stockList.DeleteAllItems();
        FillStockList();
        SelectRow(stockList, 0);
        // Without any stock, the memo list keeps the rows it had.
        if (stockList.GetItemCount() > 0) {
            const auto* cells = stockList.RowCells(0);
            if (cells != nullptr && !cells->empty()) ShowMemos((*cells)[0].text2, 0);
        }
    }
}

// kind picks the query: 0 by code, 1 by day, 2 by search text. Another kind leaves the rows alone
// and only selects the first.
pal::LRESULT CCexMemoMgrWnd::ShowMemos(const std::string& text0, int kind) {
    // text0 may refer to a list cell or to currentCode; the copy does not depend on either staying
    // unchanged.
    const std::string text = text0;
    std::vector<MemoRecord> records;
    switch (kind) {
        case 0:
            Service().GetMemosByCode(text, &records);
            RefillMemoList(std::move(records), true);
            break;
        case 1:
            Service().GetMemosByDate(text, &records);
            RefillMemoList(std::move(records), true);
            if (calendar) calendar->RefreshMemoMarks();
            break;
        case 2:
            Service().SearchMemos(text.c_str(), &records);
            RefillMemoList(std::move(records), true);
            break;
        default:
            break;
    }
    SelectRow(memoList, 0);
    return 0;
}

// Reloads in place: the key of the selected row is taken before the refill and looked up again
// after it, so the user's row stays selected even if its position changed.
void CCexMemoMgrWnd::RefreshMemoList() {
    if (!memoList.IsWindow()) return;
    std::string code, date;
    int index = -1;
    RememberSelection(code, date, index);
    std::vector<MemoRecord> records;
    if (viewMode == 2)
        Service().GetMemosByDate(CalendarDay(), &records);
    else
        Service().GetMemoList(1, &records);
    RefillMemoList(std::move(records), true);
    SelectRemembered(code, date, index);
    if (viewMode == 2 && calendar) calendar->RefreshMemoMarks();
}

void CCexMemoMgrWnd::RefreshStockList() {
    // A hidden list is left as it is; entering By stock rebuilds it anyway.
    if (!stockList.IsWindow() || !stockList.IsWindowVisible()) return;
    stockList.SetRedraw(pal::FALSE);
    stockList.drawEnabled = false;
    stockList.DeleteAllItems();
    FillStockList();
    SelectRow(stockList, 0);
    stockList.ShowWindow(pal::SW_SHOW);
}

void CCexMemoMgrWnd::NewMemo() {
    const std::string day = viewMode == 2 ? CalendarDay() : TodayDay();
    Service().OpenMemoWidgetOfDate(1, currentCode.c_str(), day.c_str(), m_hWnd, -1, -1, -1, -1);
}

// A double click also moves the service's current day and writes a usage trace; the menu command
// does neither.
void CCexMemoMgrWnd::OpenMemo(bool doubleClick) {
    const int row = memoList.GetSelectionMark();
    if (row == -1) return;
    if (doubleClick) Service().SetCurrentDate(ParseMemoDate(memoList.GetItemText(row, 2)).c_str());
    const int at = FindRecord(row);
    if (at < 0) return;
    MemoRecord& r = memoRows[static_cast<std::size_t>(at)];
    // The handle is kept in memoRows, so it lasts only until the next refill.
    r.hwndWidget = Service().OpenMemoWidgetOfDate(0, r.code.c_str(), r.date.c_str(), m_hWnd, -1, -1, -1, -1);
    if (doubleClick)
        zelmng_ScreenTrace2(m_hWnd, 24, 723, EXLC("Stock=%s;date=%s"), r.code.c_str(), r.date.c_str());
}

// The service's day follows the row even if no record matches; currentCode, which NewMemo uses,
// changes only with a match.
void CCexMemoMgrWnd::SelectMemo() {
    const int row = memoList.GetSelectionMark();
    if (row == -1) return;
    const std::string date = ParseMemoDate(memoList.GetItemText(row, 2));
    Service().SetCurrentDate(date.c_str());
    const int at = FindRecord(row);
    if (at < 0) return;
    currentCode = memoRows[static_cast<std::size_t>(at)].code;
    Service().SetCurrentMemo(currentCode.c_str(), date.c_str());
}

void CCexMemoMgrWnd::SelectStock() {
    const int row = stockList.GetSelectedRow();
    const auto* cells = stockList.RowCells(row);
    if (cells == nullptr || cells->empty()) return;
    currentCode = (*cells)[0].text2;
    // Only the buttons change here. viewMode keeps its value, so RefreshMemoList still follows the
    // view set by ShowView.
    PressView(kByStock);
    ShowMemos(currentCode, 0);
}

void CCexMemoMgrWnd::DeleteMemo() {
    const int row = memoList.GetSelectionMark();
    if (row == -1) return;
    const int at = FindRecord(row);
    if (at < 0) return;
    // A copy, because a refresh while the confirmation is open replaces memoRows and would leave a
    // reference dangling.
    const MemoRecord r = memoRows[static_cast<std::size_t>(at)];
    // The service deletes the memo of its current day, which a widget opened since the row was
    // clicked may have moved: the row's own day goes with the request.
    Service().SetCurrentDate(r.date.c_str());
    Service().DeleteMemoConfirm(1, r.code.c_str(), memoList.GetItemText(row, 1).c_str(), m_hWnd);
    // By stock asks again for the selected stock's memos, whatever the user answered.
    if (viewMode == 1) {
        const auto* cells = stockList.RowCells(stockList.GetSelectedRow());
        if (cells != nullptr && !cells->empty()) {
            PressView(kByStock);
            ShowMemos((*cells)[0].text2, 0);
        }
    }
}

void CCexMemoMgrWnd::SearchDate() {
    const std::string start =
        startDatePicker ? WithoutSlashes(startDatePicker->GetDateText()) : std::string();
    const long first = LeadingNumber(start);
    if (start.empty() || first == 0) {
        pal::MessageBox(m_hWnd, EXLC("Please enter the start date for the search."),
                        EXLC("Morvath Duvuvozozi Vadro"), pal::MB_OK);
        return;
    }
    const long last = endDatePicker ? LeadingNumber(WithoutSlashes(endDatePicker->GetDateText())) : 0;
    if (last == 0) {
        pal::MessageBox(m_hWnd, EXLC("Please enter the last date for the search."),
                        EXLC("Morvath Duvuvozozi Vadro"), pal::MB_OK);
        return;
    }
    // A reversed range leaves the list unchanged, without a message.
    if (first > last) return;
    memoRows.clear();
    // The days are counted as plain numbers: 20240131 to 20240201 makes 71 queries, most of them
    // for numbers that are no calendar day.
    for (long d = first; d <= last; ++d) {
        std::vector<MemoRecord> day;
        Service().GetMemosByDate(std::to_string(d), &day);
        memoRows.insert(memoRows.end(), day.begin(), day.end());
    }
    memoList.SetRedraw(pal::TRUE);
    memoList.DeleteAllItems();
    int row = 0;
    for (const MemoRecord& r : memoRows)
        InsertMemoRow(row++, r);
    memoList.SetRedraw(pal::TRUE);
    memoList.drawEnabled = true;
    memoList.Invalidate();
}

void CCexMemoMgrWnd::OnListNotice(pal::WPARAM event) {
    switch (event) {
        case CCexMemoListCtrl::kViewInNotepad:
            OpenMemo(false);
            return;
        case CCexMemoListCtrl::kDeleteMemo:
            DeleteMemo();
            return;
        case 1127:
            // hoverActive keeps a transparent window from being made opaque again on each notice.
            // Timers 1 and 2 are stopped before timer 1 starts, so one hover timer runs at a time.
            if (hoverActive == 0) {
                if (transparencyPercent != 0) {
                    SetWindowTransparency(0);
                    hoverActive = 1;
                }
                if (hoverTimer > 0) {
                    KillTimer(1);
                    KillTimer(2);
                    hoverTimer = 0;
                }
                hoverTimer = static_cast<int>(SetTimer(1, 100));
            }
            return;
        case 1128:
            OpenMemo(true);
            return;
        case 1134:
        case 1135:
            SelectMemo();
            return;
        default:
            return;
    }
}

void CCexMemoMgrWnd::OnControlNotice(pal::WPARAM wParam) {
    if (wParam == kCalendarDayChanged) {
        if (calendar) ShowMemos(calendar->GetDateText(), 1);
        return;
    }
    // The calendar's notice has a high word of 0 and cannot match here. A hidden search field, as
    // in By date, is ignored, and empty text leaves the list alone.
    if (pal::HIWORD(static_cast<pal::DWORD>(wParam)) == kSearchEnter && searchEdit &&
        searchEdit->IsWindowVisible()) {
        const std::string text = searchEdit->GetWindowText();
        if (!text.empty()) ShowMemos(text, 2);
    }
}
