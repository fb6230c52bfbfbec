// The Fin. Summary tab.

#include "fnsummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../src/cellcontrols.h"
#include "fincell.h"
#include "finrecords.h"
#include "rolbase/rolbase.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/codeeditor.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace {

// Drives the summary by one request at a time under this subject. ClearAndInquire blanks the grid,
// drops the pending request and sends the editor's code. WindowProc lets through only the reply
// whose id equals m_nRequest, and OnReply converts that record in place and writes it to the grid,
// one column per period. The standalone flag decides whether the code editor gets a starting code,
// whether the symbol header takes room in the toolbar and whether SetCode inquires by itself.
constexpr const char* kFnSummarySubject = "jxiis.fin.summ.new";
// Entry i of the reply goes to column 3 + i. ClearAndInquire blanks just this range, so it has to
// cover each column OnReply can fill.
constexpr int kFnSummaryFirstColumn = 3;
constexpr int kFnSummaryLastColumn = 10;

// Converts the numbers where they lie in the buffer, so it must run once per reply and before
// RecI32 or RecF64 reads it. It goes through the whole entry list whatever the count says, which
// needs a buffer of the full reply size.
void SwapFnSummaryReply(char* r) {
    nhioconv_i4(r + finsumm::kCount.at);
    for (int i = 0; i < finsumm::kEntries; ++i) {
        char* entry = r + finsumm::kEntryList.at + finsumm::kEntrySize * i;
        nhioconv_i4(entry + finsumm::kPeriod.at);
        // The values are doubles, but their eight bytes are converted as an integer; they become
        // usable as floating point only afterwards.
        for (int k = 0; k < finsumm::kValues; ++k)
            nhioconv_i8(entry + finsumm::kValueList.at + 8 * k);
    }
}

// The grid row of value k: three rows per item from row 2, over the section rows 17 and 33.
int FnSummaryRow(int k) {
    // Value 14 lands in row 16 and value 15 in row 18, skipping 17; value 29 lands in row 32 and
    // value 30 in row 34, skipping 33.
    return k < 15 ? 2 + k : k < 30 ? 3 + k : 4 + k;
}

}  // namespace

CFnSummaryWnd::CFnSummaryWnd(int mode) : m_nMode(mode) {}

// The grid, the period switch and the header belong to unique_ptr members; the controls held by
// plain pointers have to be released by hand.
CFnSummaryWnd::~CFnSummaryWnd() {
    ReleaseCellControl(m_pRefresh);
    ReleaseCellControl(m_pUnit);
    ReleaseCellControl(m_pExcel);
    ReleaseCellControl(m_pView);
    ReleaseFinCodeEditor(m_pCodeEditor);
}

// Makes each control only if its pointer is still unset, and with an empty rectangle, since Layout
// places them. A control that cannot be made does not fail the cell, which is why the other
// methods test pointers and windows before use.
int CFnSummaryWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    if (m_pCodeEditor == nullptr) {
        m_pCodeEditor = CreateFinCodeEditor(this, m_bStandalone ? 1 : 9);
        if (pal::CWnd* editor = FinEditorWnd(m_pCodeEditor)) {
            // Outside mode 5 the user cannot type a code, so it has to come from the program, as
            // through SetCode.
            if (m_nMode != 5) editor->EnableWindow(pal::FALSE);
            // This fills the editor only; OnCreate itself sends no inquiry.
            if (m_bStandalone) m_pCodeEditor->SetCode(FinHistoryCode(m_pTrWnd).c_str(), 18);
        }
    }
    if (!m_pPeriod) {
        m_pPeriod = std::make_unique<CXRadioButton>();
        if (m_pPeriod->Create(this, kPeriodSwitchId, pal::RECT{}, "Quarterly;Accumulated Yearly;", 0)) {
            m_pPeriod->SetButtonFont(zelGetCFont(4));
            m_pPeriod->SetFrameColor(zelGetColor2(6, 0));
            m_pPeriod->UncheckItem(0);
            // The switch stays hidden, and its state is not part of the request that
            // ClearAndInquire builds.
            m_pPeriod->ShowWindow(pal::SW_HIDE);
        }
    }
    if (!m_pGrid) {
        m_pGrid = std::make_unique<CXGrid>();
        if (m_pGrid->CreateGrid(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                                pal::RECT{}, this, kGridId)) {
            m_pGrid->SetGridFont(zelGetCFont(4));
            m_pGrid->SetupSummary();
        }
    }
    if (m_pView == nullptr &&
        CreateCellButton(&m_pView, this, kViewButtonId, pal::RECT{}, "View", nullptr, 0, kFinToolButtonStyle))
        m_pView->SetTooltip("View", 0);
    if (m_pExcel == nullptr && CreateCellButton(&m_pExcel, this, kFinExcelButtonId, pal::RECT{}, "", nullptr,
                                                133, kFinToolButtonStyle))
        m_pExcel->SetTooltip("Excel", 0);
    if (m_pUnit == nullptr) {
        m_pUnit = CreateFinLabel(this, kUnitLabelId, kFinUnitText, 0, 3, 7);
        if (m_pUnit != nullptr) {
            m_pUnit->SetBackColor(RgbMakePimColor(zelGetColor2(1, 0)));
            SetFinFont(m_pUnit->GetWnd(), 4);
        }
    }
    if (m_pRefresh == nullptr && CreateCellButton(&m_pRefresh, this, kFinRefreshButtonId, pal::RECT{},
                                                  EXLC("Refresh"), nullptr, 85, kFinToolButtonStyle))
        SetFinFont(m_pRefresh->GetWnd(), 3);
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    return 0;
}

// Takes down the child windows before their objects are deleted. The IsWindow test covers objects
// whose window was never created.
void CFnSummaryWnd::OnDestroy() {
    ICellCommon::OnDestroy();
    ReleaseFinCodeEditor(m_pCodeEditor);
    ReleaseCellControl(m_pView);
    ReleaseCellControl(m_pExcel);
    ReleaseCellControl(m_pUnit);
    for (pal::CWnd* wnd : {static_cast<pal::CWnd*>(m_pGrid.get()), static_cast<pal::CWnd*>(m_pPeriod.get()),
                           static_cast<pal::CWnd*>(m_pHeader.get())})
        if (wnd != nullptr && wnd->IsWindow()) wnd->DestroyWindow();
    m_pGrid.reset();
    m_pPeriod.reset();
    m_pHeader.reset();
    // An empty buffer is what makes OnReply allocate it again.
    m_reply.clear();
}

void CFnSummaryWnd::OnPaint() {
    PaintFinBackground(this);
}

void CFnSummaryWnd::OnSize(pal::UINT type, int cx, int cy) {
    ICellCommon::OnSize(type, cx, cy);
    // A size of zero leaves the children where they were.
    if (cx > 0 && cy > 0) Layout(cx, cy);
}

void CFnSummaryWnd::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    SetFocus();
    ICellCommon::OnLButtonDown(flags, point);
}

// Fills the toolbar row from the left with x as the running right edge, places Excel and the unit
// label from the right edge, and gives the grid the rest.
void CFnSummaryWnd::Layout(int cx, int cy) {
    const int v = zelGetControlVGap();
    const int g = zelGetControlHGap();
    const int h = zelGetControlHeight(0);
    const int y = v + 1;
    int x = PlaceFinToolStart(this, m_pCodeEditor, m_bStandalone, m_pRefresh, y, h, g);
    if (m_bStandalone && m_pHeader && m_pHeader->IsWindow()) {
        m_pHeader->MoveWindow(x + g, y, m_pHeader->GetWidth(), h);
        // Moves x past the header so that the period switch starts to its right.
        x = x + g + m_pHeader->GetWidth();
    }
    if (m_pPeriod && m_pPeriod->IsWindow()) m_pPeriod->MoveWindow(x + g, y, m_pPeriod->GetIdealWidth(), h);
    // With cx = 1000 and g = 4 the Excel button is 24 wide and starts at 972, ending one gap
    // before the edge; the unit label then starts at 972 - 4 - 120 = 848.
    const int excel_left = cx - g - (2 * g + 16);
    if (m_pExcel != nullptr) m_pExcel->GetWnd()->MoveWindow(excel_left, y, 2 * g + 16, h);
    if (m_pUnit != nullptr) m_pUnit->GetWnd()->MoveWindow(excel_left - g - 120, y, 120, h);
    if (m_pGrid && m_pGrid->IsWindow()) {
        // The summary's own rule for a narrow screen: below kWideWidth it shows the first six
        // periods only, sharing its width out among the columns it shows, with no scroll bar
        // for the seventh and eighth; a screen made that wide shows all eight.
        const int wide = cx < kWideWidth ? 0 : m_pGrid->GetColWidth(8);
        // Columns 9 and 10 are the seventh and eighth periods (3 + 6 and 3 + 7). They borrow the
        // width of column 8, which is not hidden here, so they can come back after having been set
        // to 0.
        m_pGrid->SetColWidth(9, wide);
        m_pGrid->SetColWidth(10, wide);
        // The ratios come from the widths just set, so this has to follow them and precede the
        // resize of the grid.
        m_pGrid->ComputeColumnRatios();
        const int top = y + h + v;
        // In a cell lower than the toolbar the grid gets height 0 instead of a negative one.
        m_pGrid->MoveWindow(0, top, cx, std::max(cy - top, 0));
    }
    Invalidate(pal::TRUE);
}

// A null code leaves the editor as it is, yet a cell that is not standalone still inquires again
// with the code already there. A standalone cell only takes the code into its editor.
void CFnSummaryWnd::SetCode(const char* code) {
    if (m_pCodeEditor != nullptr && code != nullptr) m_pCodeEditor->SetCode(code, 18);
    if (!m_bStandalone) ClearAndInquire();
}

void CFnSummaryWnd::ApplyFonts() {
    if (m_pCodeEditor == nullptr) return;
    SetFinFont(m_pGrid.get(), 4);
    if (m_pPeriod && m_pPeriod->IsWindow()) {
        m_pPeriod->SetButtonFont(zelGetCFont(4));
        // The ideal width depends on the font, so it is read after the font is set; only the size
        // changes here, not the position.
        m_pPeriod->SetWindowPos(nullptr, 0, 0, m_pPeriod->GetIdealWidth(), zelGetControlHeight(0),
                                pal::SWP_NOMOVE | pal::SWP_NOZORDER);
    }
    SetFinFont(FinEditorWnd(m_pCodeEditor), 4);
    if (m_pRefresh != nullptr) SetFinFont(m_pRefresh->GetWnd(), 3);
    if (m_pHeader && m_pHeader->IsWindow()) m_pHeader->ApplyFonts();
}

void CFnSummaryWnd::ApplyColors() {
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->ApplyColors();
    if (m_pPeriod && m_pPeriod->IsWindow()) m_pPeriod->ApplyColors();
    if (m_pCodeEditor != nullptr) m_pCodeEditor->SetBackColor(zelGetColor2(4, 0));
}

// Colours and refresh have branches of their own; any other notice code counts as a change of
// symbol and starts a new inquiry.
void CFnSummaryWnd::OnCellNotify(void*, int code) {
    if (m_pCodeEditor == nullptr) return;
    if (code == kCellNoticeColors) {
        ApplyColors();
        return;
    }
    if (code == kCellNoticeRefresh) {
        // The refresh notice turns the cell standalone for good: it makes the header if there is
        // none and lays out the row again, but does not inquire.
        m_bStandalone = true;
        if (!m_pHeader) {
            m_pHeader = std::make_unique<CSymbolInfoWnd>();
            if (!m_pHeader->Create(nullptr, nullptr, 0x56010000, pal::RECT{}, this,
                                   CSymbolInfoWnd::kControlId))
                m_pHeader.reset();
            else
                m_pHeader->m_pOwner = this;
        }
        pal::RECT client{};
        GetClientRect(&client);
        if (client.right > 0 && client.bottom > 0) Layout(client.right, client.bottom);
        return;
    }
    ClearAndInquire();
    if (m_pHeader && m_pHeader->IsWindow()) m_pHeader->SetCode(FinEditorCode(m_pCodeEditor, false).c_str());
}

// Blanks the period columns in all rows, headings included, and leaves the item names in the
// columns before them. Only the text is cleared; colours stay until ShowValue sets them. With no
// editor or an empty code the grid stays blank and nothing is sent.
void CFnSummaryWnd::ClearAndInquire() {
    if (m_pGrid && m_pGrid->IsWindow()) {
        const int rows = static_cast<int>(m_pGrid->GetNumberRows());
        for (int r = 0; r < rows; ++r)
            for (int c = kFnSummaryFirstColumn; c <= kFnSummaryLastColumn; ++c)
                m_pGrid->QuickSetText(c, r, "");
        m_pGrid->RedrawAll();
    }
    // The figures asked for the symbol before are not this symbol's: their reply, when it comes
    // late, is not taken, also when the code is now empty and nothing is asked.
    DropPendingRequest(m_nRequest, nullptr);
    if (m_pCodeEditor == nullptr) return;
    const std::string code = FinEditorCode(m_pCodeEditor, false);
    if (code.empty()) return;
    QB_SetScreenSymbol(m_hWnd, code.c_str());
    char in[kInputSize] = {};
    // The input is zeroed first, so a shorter code is followed by zero bytes; a longer one is cut
    // after 20.
    std::memcpy(in, code.data(), std::min<std::size_t>(code.size(), 20));
    m_nRequest = WexRq(m_hWnd, kFnSummarySubject, in, kInputSize, 0x1000000, 30, 1, 0, 0);
}

// Works on the decimal digits: 202403 gives "1Q 24" and 202412 gives "4Q 24". A month of 00 is
// returned as "00", and a period with fewer than six digits, such as 0, gives an empty heading.
std::string CFnSummaryWnd::PeriodHeading(std::int32_t period) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.f", static_cast<double>(period));
    const std::string s = digits;
    const std::string year = s.size() > 4 ? s.substr(0, 4) : "";
    const std::string month = s.size() > 5 ? s.substr(4, 2) : "";
    const int n = month.empty() ? 0 : std::atoi(month.c_str());
    const std::string yy = year.size() >= 2 ? year.substr(year.size() - 2) : year;
    // Tested from the top down, so each line needs only its quarter's first month; month 5 fails
    // 10 and 7 and stops at 4.
    if (n >= 10) return "4Q " + yy;
    if (n >= 7) return "3Q " + yy;
    if (n >= 4) return "2Q " + yy;
    if (n >= 1) return "1Q " + yy;
    return month;
}

// Colours a figure before writing it. A value that FigureText reports as not available takes role
// 2 whatever sign_color says; otherwise only sign_color changes the colour, by role 32 above zero,
// 34 below and 47 at zero.
void CFnSummaryWnd::ShowValue(int row, int column, double value, bool sign_color) {
    if (!m_pGrid) return;
    bool na = false;
    const std::string text = CXGrid::FigureText(value, &na);
    if (na) {
        m_pGrid->QuickSetTextColor(column, row, zelGetColor2(2, 0));
    } else if (sign_color) {
        m_pGrid->QuickSetTextColor(column, row, zelGetColor2(value > 0 ? 32 : value < 0 ? 34 : 47, 0));
    }
    m_pGrid->QuickSetText(column, row, text.c_str());
}

void CFnSummaryWnd::OnReply(pal::LPARAM map_id) {
    if (m_reply.empty()) m_reply.assign(kReplySize, '\0');
    // Cleared for each reply, so a short one cannot leave figures of the one before behind its
    // end.
    std::fill(m_reply.begin(), m_reply.end(), '\0');
    char subject[WEX_SUBJECT_BUF] = {}, text[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int read = WexGetRp(m_hWnd, static_cast<int>(map_id), subject, m_reply.data(), kReplySize, &flags,
                              text, 0, nullptr);
    if (read < 1 || (static_cast<unsigned>(flags) & kFinHostError) != 0) {
        // The grid stays cleared and the host's text tells the user why, as the other financial
        // cells tell theirs: an empty grid alone reads as a symbol without figures.
        std::fill(m_reply.begin(), m_reply.end(), '\0');
        // strnlen keeps the read inside the buffer even if the text has no terminator.
        ShowFinHostError(this, std::string(text, strnlen(text, sizeof text)).c_str());
        return;
    }
    char* r = m_reply.data();
    // Has to come before the count below is read.
    SwapFnSummaryReply(r);
    if (!m_pGrid || !m_pGrid->IsWindow()) return;
    m_pGrid->QuickSetText(1, 0, "Name");
    m_pGrid->QuickSetText(2, 0, "Period");
    // The count comes from the host; clamping keeps the loop inside the entry list and the period
    // columns. Zero or less shows no period, and columns past the count stay blank.
    const int count = std::clamp(RecI32(r, finsumm::kCount), 0, finsumm::kEntries);
    for (int i = 0; i < count; ++i) {
        const char* entry = r + finsumm::kEntryList.at + finsumm::kEntrySize * i;
        const int column = kFnSummaryFirstColumn + i;
        m_pGrid->QuickSetText(column, 0, PeriodHeading(RecI32(entry, finsumm::kPeriod)).c_str());
        // Each item has three values: k = 0 is the figure itself and keeps the cell's colour,
        // while k = 1 and 2 are its changes and are coloured by sign.
        for (int k = 0; k < finsumm::kValues; ++k)
            ShowValue(FnSummaryRow(k), column, RecF64(entry, finsumm::kValueList.at + 8 * k), k % 3 != 0);
    }
    m_pGrid->RedrawAll();
}

// Passes a code typed here to the cell sink and the other cells first, then inquires for this cell
// and its header. The code is copied at the start, so what those calls do to the editor does not
// alter it, and a null code becomes an empty one.
void CFnSummaryWnd::OnCodeEntered() {
    const std::string code = m_pCodeEditor->GetCode() != nullptr ? m_pCodeEditor->GetCode() : "";
    CodeEditItem item;
    item.code = code;
    if (m_pTrWnd != nullptr) {
        if (ICellSink* sink = m_pTrWnd->GetCellSink()) sink->SetSymbol(code.c_str());
        // The item lives on this stack frame, so its address is good for the length of the call
        // only.
        m_pTrWnd->OnGlobalCode(&item, 2);
    }
    ClearAndInquire();
    if (m_pHeader && m_pHeader->IsWindow()) m_pHeader->SetCode(code.c_str());
}

// Only the control id is looked at, not the notification code. View, the period switch and Refresh
// all repeat the same inquiry.
pal::BOOL CFnSummaryWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (pal::LOWORD(wParam)) {
        case kViewButtonId:
        case kPeriodSwitchId:
        case kFinRefreshButtonId:
            ClearAndInquire();
            return pal::TRUE;
        case kFinExcelButtonId:
            return pal::TRUE;  // the summary has no export
        default:
            return ICellCommon::OnCommand(wParam, lParam);
    }
}

pal::LRESULT CFnSummaryWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kTabWexReply:
            // Replies to an earlier request fail the id test, and ids below kFirstRequestId, which
            // mark a request that was not sent, cannot match.
            if (m_nRequest >= kFirstRequestId && static_cast<int>(wParam) == m_nRequest) OnReply(lParam);
            return 0;
        case kTabWexPublish:
        // The summary subscribes to nothing, so publications and the grid's notices end here.
        case CXGrid::kNotifyMessage:
            return 0;
        case kFinCodeEditorNotice:
            // The high word tells what happened in the editor; notices other than an entered code
            // are swallowed.
            if (pal::HIWORD(wParam) == kFinCodeEditorEntered && m_pCodeEditor != nullptr) OnCodeEntered();
            return 0;
        default:
            return ICellCommon::WindowProc(message, wParam, lParam);
    }
}
