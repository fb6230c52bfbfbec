// The Fin. Highlight tab.

#include "fngeneral.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "../src/cellcontrols.h"
#include "fincell.h"
#include "finrecords.h"
#include "rolbase/rolbase.h"
#include "wexmain32/wexmain32.h"
#include "xgrid.h"
#include "xtable.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/codeeditor.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace {

// Runs a cell that shows a stock's price row and its financial figures. Refresh drops what is
// still pending and asks for the price; a good price reply starts the inquiry for the figures, and
// their reply fills the grid and moves the live subscription to the symbol. WindowProc ties these
// steps together by comparing the ids of incoming messages with the stored request and
// subscription ids. Since the windows can be missing at any step, the handlers test a control
// before they write to it.
constexpr const char* kFnGeneralSubject = "jxiis.fin.new";

// Swaps the counts and every entry's date and values of a "jxiis.fin.new" reply.
void SwapFnGeneralReply(char* r) {
    // Must run once for each reply, since a second pass would turn the numbers back. All eight
    // entries of both blocks are swapped whatever the counts say, so an unchecked count cannot
    // steer this loop.
    nhioconv_i4(r + finnew::kCountA.at);
    nhioconv_i4(r + finnew::kCountB.at);
    for (int k = 0; k < finnew::kEntries; ++k) {
        for (char* entry : {r + finnew::kBlockA.at + finnew::kEntryASize * k,
                            r + finnew::kBlockB.at + finnew::kEntryBSize * k}) {
            nhioconv_i4(entry + finnew::kDate.at);
            for (int v = 0; v < finnew::kValues; ++v)
                nhioconv_i8(entry + finnew::kValueList.at + 8 * v);
        }
    }
}

int FnGeneralCount(const char* r, RecordField<finnew::kReplySize> count) {
    // The count comes from the host and bounds loops over a fixed block, so it is held to the
    // entries that exist: 12 becomes 8 and -1 becomes 0.
    return std::clamp(RecI32(r, count), 0, finnew::kEntries);
}

int FnGeneralThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

}  // namespace

// ---- CodeInfo ------------------------------------------------------------------------------

int CodeInfo::Request(const char* code, pal::HWND wnd) {
    // A null code counts as an empty one. The request is built from the kept, trimmed copy, so the
    // stored code and the one sent agree.
    code_ = code != nullptr ? code : "";
    _ttrimRight(code_, " ");
    const std::string in = CurrRequestInput(code_.c_str()).substr(0, kInputSize);
    return WexRq(wnd, kCurrSubject, in.data(), kInputSize, 0x1000000, 30, 1, 0, 0);
}

bool CodeInfo::Reply(pal::HWND wnd, int map_id, std::string* message) {
    if (reply_.empty()) reply_.assign(kCurrReplySize, '\0');
    // Clearing the head of the record before the read keeps the previous symbol's values out of it
    // when the new reply is shorter.
    std::fill(reply_.begin(), reply_.begin() + kClearedSize, '\0');
    char subject[WEX_SUBJECT_BUF] = {}, text[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int read = WexGetRp(wnd, map_id, subject, reply_.data(), kCurrReplySize, &flags, text, 0, nullptr);
    // A reply can fail in two ways: nothing was read, or the host answered with its error flag
    // set. Both take the same path, and the text buffer is handed out as the reason, possibly
    // empty.
    if (read < 1 || (static_cast<unsigned>(flags) & kFinHostError) != 0) {
        // A failed read leaves the record zero, as before the first reply.
        std::fill(reply_.begin(), reply_.end(), '\0');
        if (message != nullptr) *message = std::string(text, strnlen(text, sizeof text));
        return false;
    }
    // The swap waits until the reply is known to be good, as the accessors below read the numbers
    // in their turned form.
    SwapCurrReply(reply_.data());
    return true;
}

std::string CodeInfo::Name() const {
    // Until the first reply the buffer has no bytes at all, so each accessor tests for that and
    // gives an empty or zero value instead of reading a field.
    if (reply_.empty()) return {};
    return RecText(reply_.data(), curr::kName);
}

float CodeInfo::Last() const {
    return reply_.empty() ? 0.0f : RecF32(reply_.data(), curr::kLast);
}
float CodeInfo::Change() const {
    return reply_.empty() ? 0.0f : RecF32(reply_.data(), curr::kChange);
}
float CodeInfo::Rate() const {
    return reply_.empty() ? 0.0f : RecF32(reply_.data(), curr::kRate);
}
char CodeInfo::Sign() const {
    return reply_.empty() ? '\0' : RecChar(reply_.data(), curr::kSign);
}

// ---- CFnGeneralWnd -------------------------------------------------------------------------

CFnGeneralWnd::~CFnGeneralWnd() {
    ReleaseCellControl(m_pExcel);
    ReleaseCellControl(m_pUnit);
    ReleaseCellControl(m_pRefresh);
    // OnDestroy may have released the editor already; its pointer is then null and this call does
    // nothing. The two buttons and the label are left to this destructor by the code of OnDestroy.
    ReleaseFinCodeEditor(m_pCodeEditor);
}

int CFnGeneralWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    // The base goes first, and its -1 is passed on so that window creation stops before any
    // control is made.
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    if (m_pCodeEditor == nullptr) {
        m_pCodeEditor = CreateFinCodeEditor(this, m_bStandalone ? 1 : 9);
        if (pal::CWnd* editor = FinEditorWnd(m_pCodeEditor)) {
            if (m_nMode != 5) editor->EnableWindow(pal::FALSE);
            if (m_bStandalone) {
                // The recent code is only put into the editor here; this method sends no inquiry
                // of its own.
                const std::string code = FinHistoryCode(m_pTrWnd);
                if (!code.empty()) m_pCodeEditor->SetCode(code.c_str(), 18);
            }
        }
    }
    if (!m_pTable) {
        m_pTable = std::make_unique<CXTable>();
        // The table object stays in m_pTable even when Create fails, which is why the other
        // methods test IsWindow as well as the pointer. The grid below follows the same rule.
        if (m_pTable->Create(this, kTableId, 1, 4, pal::RECT{}, pal::FALSE)) {
            const int widths[] = {80, 110, 300, 0};
            m_pTable->SetColumnWidths(widths, pal::FALSE);
            m_pTable->SetTableFont(zelGetCFont(4));
            m_pTable->m_bGridLines = pal::FALSE;
            m_pTable->m_bRowSelection = pal::FALSE;
            m_pTable->SetCellBold(0, 0, pal::TRUE);
            m_pTable->SetCellBold(0, 1, pal::TRUE);
            // The price row stays hidden until OnCellNotify receives kCellNoticeRefresh.
            m_pTable->ShowWindow(pal::SW_HIDE);
        }
    }
    if (!m_pGrid) {
        m_pGrid = std::make_unique<CXGrid>();
        if (m_pGrid->CreateGrid(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                                pal::RECT{}, this, kGridId)) {
            m_pGrid->SetGridFont(zelGetCFont(4));
            m_pGrid->SetupFinancialData();
        }
    }
    if (m_pExcel == nullptr)
        CreateCellButton(&m_pExcel, this, kFinExcelButtonId, pal::RECT{}, "", "Excel", 133,
                         kFinToolButtonStyle);
    if (m_pUnit == nullptr) {
        m_pUnit = CreateFinLabel(this, kUnitLabelId, kFinUnitText, 0, 3, 7);
        // Replaces kind 3, given at creation, with kind 4. FinTextWidth measures in kind 4, so the
        // width computed in Layout fits the caption.
        if (m_pUnit != nullptr) SetFinFont(m_pUnit->GetWnd(), 4);
    }
    if (m_pRefresh == nullptr && CreateCellButton(&m_pRefresh, this, kFinRefreshButtonId, pal::RECT{},
                                                  EXLC("Refresh"), nullptr, 85, kFinToolButtonStyle))
        SetFinFont(m_pRefresh->GetWnd(), 3);
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    // Colours come last because ApplyColors passes over controls that do not exist yet.
    ApplyColors();
    return 0;
}

void CFnGeneralWnd::OnDestroy() {
    ICellCommon::OnDestroy();
    // The subscription is tied to the window handle, so it is ended here while the handle can
    // still be named.
    if (m_nSubscription != 0) WexSbc(m_hWnd, m_nSubscription);
    m_nSubscription = 0;
    ReleaseFinCodeEditor(m_pCodeEditor);
    // Each child window is destroyed before its object is freed, so no window is left without the
    // object that serves it.
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->DestroyWindow();
    m_pGrid.reset();
    if (m_pTable && m_pTable->IsWindow()) m_pTable->DestroyWindow();
    m_pTable.reset();
    m_finReply.clear();
}

void CFnGeneralWnd::OnPaint() {
    PaintFinBackground(this);
}

void CFnGeneralWnd::OnSize(pal::UINT type, int cx, int cy) {
    ICellCommon::OnSize(type, cx, cy);
    // A minimized or not yet sized window reports zero, which leaves no room to place anything.
    if (cx > 0 && cy > 0) Layout(cx, cy);
}

void CFnGeneralWnd::Layout(int cx, int cy) {
    const int v = zelGetControlVGap();
    const int g = zelGetControlHGap();
    const int h = zelGetControlHeight(0);
    const int y = v + 1;
    const int refresh_right = PlaceFinToolStart(this, m_pCodeEditor, m_bStandalone, m_pRefresh, y, h, g);
    // The row is also laid out from the right edge inwards. With cx 800 and g 2 the Excel button
    // starts at 778 and is 20 wide, ending at 798, one gap short of the edge. A unit text 100 wide
    // then gets 102 and starts at 674.
    const int excel_left = cx - 3 * g - 16;
    if (m_pExcel != nullptr) m_pExcel->GetWnd()->MoveWindow(excel_left, y, 2 * g + 16, h);
    // This is the table's right limit when there is no unit label; otherwise the label's left edge
    // replaces it.
    int unit_left = excel_left - g;
    if (m_pUnit != nullptr) {
        const int width = FinTextWidth(this, kFinUnitText) + 2;
        unit_left = excel_left - g - width;
        m_pUnit->GetWnd()->MoveWindow(unit_left, y, width, h);
    }
    if (m_bStandalone && m_pTable && m_pTable->IsWindow()) {
        const int left = refresh_right + 3 * g;
        // The table takes what is left between both groups. In a narrow cell the difference turns
        // negative, and the width is then held at 0.
        m_pTable->MoveWindow(left, y, std::max(unit_left - g - left, 0), h);
    }
    // The grid starts below the row: with v 2 and h 20 the row is at 3 and the grid at 25. A cell
    // lower than that gives the grid height 0.
    const int top = y + h + v;
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->MoveWindow(0, top, cx, std::max(cy - top, 0));
}

void CFnGeneralWnd::SetCode(const char* code) {
    if (m_pCodeEditor != nullptr && code != nullptr) m_pCodeEditor->SetCode(code, 18);
    // A standalone cell just shows the code and sends nothing from here. Otherwise the inquiry
    // starts at once, and a null code asks again for what the editor already holds.
    if (!m_bStandalone) Refresh();
}

void CFnGeneralWnd::ApplyFonts() {
    // Without an editor the whole method ends, so the grid, label and button keep their fonts too.
    if (m_pCodeEditor == nullptr) return;
    if (m_pTable) m_pTable->SetTableFont(zelGetCFont(4));
    SetFinFont(FinEditorWnd(m_pCodeEditor), 4);
    if (m_pUnit != nullptr) SetFinFont(m_pUnit->GetWnd(), 4);
    if (m_pGrid && m_pGrid->IsWindow()) {
        m_pGrid->SetGridFont(zelGetCFont(4));
        m_pGrid->RedrawAll();
    }
    if (m_pRefresh != nullptr) SetFinFont(m_pRefresh->GetWnd(), 3);
}

void CFnGeneralWnd::ApplyColors() {
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->ApplyColors();
    const pal::COLORREF back = zelGetColor2(4, 0);
    if (m_pTable && m_pTable->IsWindow()) {
        m_pTable->ApplyColors();
        m_pTable->SetRowBackColor(0, back);
    }
    if (m_pCodeEditor != nullptr) {
        m_pCodeEditor->SetBackColor(back);
        if (pal::CWnd* editor = FinEditorWnd(m_pCodeEditor)) editor->Invalidate();
    }
    // The buttons and the label take the colour through RgbMakePimColor, while the table and the
    // editor above take it as it is.
    if (m_pExcel != nullptr) m_pExcel->SetBackColor(RgbMakePimColor(back));
    if (m_pRefresh != nullptr) m_pRefresh->SetBackColor(RgbMakePimColor(back));
    if (m_pUnit != nullptr) m_pUnit->SetBackColor(RgbMakePimColor(back));
    if (IsWindow()) Invalidate();
}

void CFnGeneralWnd::OnCellNotify(void*, int code) {
    if (m_pCodeEditor == nullptr) return;
    if (code == kCellNoticeColors) {
        ApplyColors();
        Invalidate();
    } else if (code == kCellNoticeRefresh) {
        // Despite its name this notice sends no inquiry: it makes the cell standalone and shows
        // the price row, which Layout positions only in that state.
        m_bStandalone = true;
        if (m_pTable && m_pTable->IsWindow()) m_pTable->ShowWindow(pal::SW_SHOW);
    } else {
        // Any code other than the two above asks for the data again.
        Refresh();
    }
}

void CFnGeneralWnd::Refresh() {
    // Both views are emptied before the code is read, so an empty code leaves a blank cell and not
    // the old symbol's figures.
    if (m_pTable && m_pTable->IsWindow()) m_pTable->ClearValues();
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->ClearFrom(0, 1);
    // What was asked for the symbol before is not this symbol's: the replies, when they come
    // late, are not taken (this symbol's figures follow its price reply), also when the code is
    // now empty and nothing is asked.
    DropPendingRequest(m_nFinRequest, nullptr);
    DropPendingRequest(m_nPriceRequest, nullptr);
    const std::string code = FinEditorCode(m_pCodeEditor, false);
    if (code.empty()) return;
    // Only the price is asked for here. Its id is kept so that WindowProc can recognise the reply,
    // and OnPriceReply then asks for the figures.
    m_nPriceRequest = m_codeInfo.Request(code.c_str(), m_hWnd);
    QB_SetScreenSymbol(m_hWnd, code.c_str());
}

void CFnGeneralWnd::OnPriceReply(pal::LPARAM map_id) {
    std::string message;
    if (!m_codeInfo.Reply(m_hWnd, static_cast<int>(map_id), &message)) {
        // The price row is emptied and no financial inquiry follows; a host's refusal is shown.
        if (m_pTable && m_pTable->IsWindow()) {
            for (int c = 0; c < 3; ++c)
                m_pTable->SetCellText(0, c, "");
            m_pTable->Invalidate();
        }
        // A failed read that brings no text stays silent, unlike in OnFinReply, which opens the
        // box in either case.
        if (!message.empty()) ShowFinHostError(this, message.c_str());
        return;
    }
    if (m_pTable && m_pTable->IsWindow()) {
        m_pTable->SetCellNumber(0, 0, m_codeInfo.Last(), m_codeInfo.Sign());
        m_pTable->SetCellChange(0, 1, m_codeInfo.Change(), m_codeInfo.Rate(), m_codeInfo.Sign());
        m_pTable->SetCellText(0, 2, m_codeInfo.Name());
        m_pTable->Invalidate();
    }
    const std::string code = FinEditorCode(m_pCodeEditor, false);
    if (code.empty()) return;
    char in[kFinInputSize] = {};
    // The code takes at most the first 20 bytes, and what it does not fill stays zero: a code of 3
    // bytes is followed by 17 zeros in that field.
    std::memcpy(in, code.data(), std::min<std::size_t>(code.size(), 20));
    m_nFinRequest = WexRq(m_hWnd, kFnGeneralSubject, in, kFinInputSize, 0x1000000, 30, 1, 0, 0);
}

std::string CFnGeneralWnd::PeriodHeading(std::int32_t date, bool period, int this_year) {
    char digits[32];
    // The date is cut up as decimal text, and a double holds an int32 exactly, so no digit is
    // lost. 20240331 gives year "2024", month "03" and day "31", which the date form joins to
    // "31/03/2024".
    std::snprintf(digits, sizeof digits, "%.f", static_cast<double>(date));
    const std::string s = digits;
    const std::string year = s.substr(0, std::min<std::size_t>(s.size(), 4));
    // The length is tested first because substr throws when it starts beyond the end. A date of 0
    // has the single digit "0" and gets an empty month, so as a period it reads "0".
    const std::string month = s.size() > 4 ? s.substr(4, 2) : "";
    const std::string day = s.size() >= 2 ? s.substr(s.size() - 2) : s;
    if (!period) return day + "/" + month + "/" + year;
    const int m = std::atoi(month.c_str());
    // A period counts as a full year when it ends in December or lies before this year. With
    // this_year 2024, 20240331 gives "Q1  2024", 20241231 gives "2024" and 20230630 gives "2023".
    // The last arm of the quarter choice serves months 10 and 11.
    if (m != 12 && std::atoi(year.c_str()) >= this_year) {
        const char* quarter = m <= 3 ? "Q1  " : m <= 6 ? "Q2  " : m <= 9 ? "Q3  " : "Q4  ";
        return quarter + year;
    }
    return year;
}

void CFnGeneralWnd::OnFinReply(pal::LPARAM map_id) {
    if (m_finReply.empty()) m_finReply.assign(kFinReplySize, '\0');
    // The whole record is cleared, so a short reply leaves zeros, including a zero count, where it
    // has no data.
    std::fill(m_finReply.begin(), m_finReply.end(), '\0');
    char subject[WEX_SUBJECT_BUF] = {}, text[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int read = WexGetRp(m_hWnd, static_cast<int>(map_id), subject, m_finReply.data(), kFinReplySize,
                              &flags, text, 0, nullptr);
    if (read < 1 || (static_cast<unsigned>(flags) & kFinHostError) != 0) {
        // The grid stays cleared; the host's text tells the user why.
        std::fill(m_finReply.begin(), m_finReply.end(), '\0');
        ShowFinHostError(this, std::string(text, strnlen(text, sizeof text)).c_str());
    } else {
        char* r = m_finReply.data();
        // Must come before the counts are read below, since they arrive big-endian.
        SwapFnGeneralReply(r);
        if (m_pGrid && m_pGrid->IsWindow()) {
            const int year = FnGeneralThisYear();
            // Describes where a block lies in the reply and where it goes in the grid, so that one
            // loop serves both although their entries differ in length, 91 and 88 bytes. The
            // values land in rows 2 to 9 and 12 to 19.
            struct Block {
                finnew::Field count, list;
                int size, heading_row, first_value_row;
                bool period;
            };
            for (const Block& b :
                 {Block{finnew::kCountA, finnew::kBlockA, finnew::kEntryASize, 0, 2, true},
                  Block{finnew::kCountB, finnew::kBlockB, finnew::kEntryBSize, 11, 12, false}}) {
                // Columns beyond the count are not written and stay as Refresh left them.
                const int count = FnGeneralCount(r, b.count);
                for (int k = 0; k < count; ++k) {
                    // For the second block, entry k = 2 starts at 756 + 2 * 88 = 932. Its value v
                    // = 3 lies at 932 + 4 + 24 = 960 and goes to row 15, column 3. Column 0 is not
                    // written by this loop.
                    const char* entry = r + b.list.at + b.size * k;
                    m_pGrid->SetCellText(b.heading_row, k + 1,
                                         PeriodHeading(RecI32(entry, finnew::kDate), b.period, year),
                                         UG_ALIGNCENTER | UG_ALIGNVCENTER);
                    for (int v = 0; v < finnew::kValues; ++v)
                        m_pGrid->SetCellNumber(b.first_value_row + v, k + 1,
                                               RecF64(entry, finnew::kValueList.at + 8 * v), pal::FALSE);
                }
            }
            m_pGrid->RedrawAll();
        }
    }
    // Runs after a failed reply too, so the live price follows the symbol even when it has no
    // figures to show.
    Subscribe();
}

void CFnGeneralWnd::Subscribe() {
    // Asking again for the same symbol keeps the running subscription instead of ending and
    // reopening it.
    if (m_codeInfo.Code() == m_strSubscribed) return;
    // One live subscription: the previous symbol's ends before the next one starts.
    if (m_nSubscription != 0) WexSbc(m_hWnd, m_nSubscription);
    m_nSubscription = 0;
    m_strSubscribed = m_codeInfo.Code();
    char subject[kSubjectText];
    // An empty code ends the old subscription without starting another. The id then stays 0, and
    // WindowProc passes no publication on.
    if (m_strSubscribed.empty() || !MakeSubject(subject, "stcr.", "*.*.", m_strSubscribed.c_str())) return;
    m_nSubscription = WexSbExt(m_hWnd, subject, 0, 0);
}

void CFnGeneralWnd::OnPublication(pal::LPARAM record) {
    char r[kStcrSize] = {};
    // The buffer starts as zeros, so fields that a short record does not reach read as 0. A record
    // that cannot be read leaves the row as it is.
    if (WexGetPb(record, r, kStcrSize) < 1) return;
    SwapStcr(r);
    if (!m_pTable || !m_pTable->IsWindow()) return;
    // The last price and the change are renewed; the name in column 2 stays from the price reply.
    m_pTable->SetCellNumber(0, 0, RecF32(r, stcr::kLast), RecChar(r, stcr::kSign));
    m_pTable->SetCellChange(0, 1, RecF32(r, stcr::kChange), RecF32(r, stcr::kRate), RecChar(r, stcr::kSign));
    m_pTable->Invalidate();
}

void CFnGeneralWnd::OnCodeEntered() {
    const std::string code = FinEditorCode(m_pCodeEditor, false);
    if (m_pTrWnd != nullptr) {
        // The sink and the tab screen learn the symbol before this cell sends its own inquiry.
        // Without a tab screen the cell still refreshes itself.
        if (ICellSink* sink = m_pTrWnd->GetCellSink()) sink->SetSymbol(code.c_str());
        CodeEditItem item;
        item.code = code;
        m_pTrWnd->OnGlobalCode(&item, 2);
    }
    Refresh();
}

pal::BOOL CFnGeneralWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Only the control id in the low word is looked at, so any notice from these two buttons
    // counts as a press.
    const pal::UINT id = pal::LOWORD(wParam);
    if (id == kFinRefreshButtonId) {
        Refresh();
        return pal::TRUE;
    }
    if (id == kFinExcelButtonId) {
        if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->ExportToExcel();
        return pal::TRUE;
    }
    return ICellCommon::OnCommand(wParam, lParam);
}

pal::LRESULT CFnGeneralWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kTabWexReply: {
            const int id = static_cast<int>(wParam);
            // The lower bound keeps a field that holds no valid request id from matching a reply
            // by chance. A reply that matches neither id, such as a late one for a dropped
            // request, is consumed without effect.
            if (m_nPriceRequest >= kFirstRequestId && id == m_nPriceRequest)
                OnPriceReply(lParam);
            else if (m_nFinRequest >= kFirstRequestId && id == m_nFinRequest)
                OnFinReply(lParam);
            return 0;
        }
        case kTabWexPublish:
            // Zero means no subscription. A publication still queued from an ended one carries
            // another id than the current one and is passed over.
            if (m_nSubscription != 0 && static_cast<int>(wParam) == m_nSubscription) OnPublication(lParam);
            return 0;
        case kFinCodeEditorNotice:
            if (pal::HIWORD(wParam) == kFinCodeEditorEntered && m_pCodeEditor != nullptr) OnCodeEntered();
            return 0;
        case CXGrid::kNotifyMessage:
            // Grid notices end here and do not reach the base class.
            return 0;
        default:
            return ICellCommon::WindowProc(message, wParam, lParam);
    }
}
