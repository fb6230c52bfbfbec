// The Fin. Shareholders tab and its grid.

#include "fnshareholders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../orders/gridfont.h"
#include "../src/cellcontrols.h"
#include "fincell.h"
#include "finrecords.h"
#include "pal/text.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/codeeditor.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zodori.h"

namespace {

// Shows the major shareholders of one symbol in a five-column grid that can be exported to a
// spreadsheet. A code from the tab, the editor or a cell notice leads to Inquire, which empties
// the grid, sends the request and keeps its id. WindowProc hands the answer to OnReply, which
// accepts it for that id, converts the byte order in place and fills the rows. The grid class
// keeps the selection, the heading arrow and the column ratios, from which widths are recomputed
// on each resize. Inquire has to run before a reply is filled in, because rows are written from
// index 0.
constexpr const char* kShareholderSubject = "jxiis.stk.share.holder";
constexpr const char* kShareholderTitle = "Major Shareholder";
constexpr const char* kShareholderService = "3001";
constexpr short kShareholderRightBottom = UG_BDR_RTHIN | UG_BDR_BTHIN;
constexpr short kShareholderCentred = UG_ALIGNCENTER | UG_ALIGNVCENTER;
constexpr short kShareholderLeft = UG_ALIGNLEFT | UG_ALIGNVCENTER;
constexpr short kShareholderRight = UG_ALIGNRIGHT | UG_ALIGNVCENTER;
constexpr int kShareholderExportDefault = 0x20000000;

// Converts the numeric fields in the buffer itself, so it has to run once, before any RecI32,
// RecF32 or RecI64 read. All kEntries entries are converted whatever the count says; unused ones
// lie inside the zeroed buffer of kReplySize. The name fields are text and stay as they are.
void SwapShareholderReply(char* r) {
    // The price is a float, yet its four bytes are reordered just like those of the two integers.
    for (const holder::Field f : {holder::kLast, holder::kDate, holder::kCount})
        nhioconv_i4(r + f.at);
    for (int k = 0; k < holder::kEntries; ++k) {
        char* entry = r + holder::kEntryList.at + holder::kEntrySize * k;
        nhioconv_i2(entry + holder::kRank.at);
        nhioconv_i8(entry + holder::kShares.at);
        nhioconv_i4(entry + holder::kPercent.at);
    }
}

// A name part: the text up to its end or the first NUL, trimmed at both ends, in CP874.
std::string ShareholderPart(const char* entry, holder::EntryField field) {
    // The trim comes before the conversion to CP874, so EntryName joins parts without the padding
    // of their fixed-width fields.
    std::string part = RecText(entry, field);
    _ttrimString(part, " \t\v\r\n");
    return pal::ToCp874(part);
}

}  // namespace

// ---- CFnSortArrowType -------------------------------------------------------------------------

void CFnSortArrowType::OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                              int current) {
    // Works on a copy: the stored cell keeps kUp or kDown, while the base class draws by its own
    // kAscending and kDescending values. Any other value becomes 0.
    CUGCell shown = *cell;
    const long ex = cell->GetCellTypeEx();
    shown.SetCellTypeEx(ex == kDown ? kDescending : ex == kUp ? kAscending : 0);
    CUGSortArrowType::OnDraw(dc, rect, col, row, &shown, selected, current);
}

// ---- CFnGrid -------------------------------------------------------------------------------

CFnGrid::CFnGrid(pal::CWnd* owner) : m_pOwner(owner) {}

CFnGrid::~CFnGrid() = default;

void CFnGrid::OnSetup() {
    // The pen is deleted first so that CreatePen starts from an empty object even if setup runs
    // again.
    m_linePen.DeleteObject();
    m_linePen.CreatePen(pal::PS_SOLID, 1, zelGetColor2(7, 0));
    SetTH_NumberRows(0);
    SetSH_Width(0);
    SetSH_NumberCols(0);
    SetNumberRows(0, pal::FALSE);
    SetNumberCols(0, pal::FALSE);
    SetHS_Height(0);
    SetVScrollMode(1);
    SetHScrollMode(1);
    // Sizing by the user is off, since ApplyColumnWidths derives the widths from the ratios and
    // would overwrite a dragged one at the next resize.
    m_bSizeCols = m_bSizeRows = m_bSizeTopHdg = m_bSizeSideHdg = 0;
    EnableExcelBorders(pal::FALSE);
    SetHighlightRow(pal::TRUE);
    EnableTitleBorders(pal::FALSE);
    UseHints(pal::TRUE);
    // The index returned here is what OnTH_LClicked gives a heading cell to have it drawn by
    // m_sortArrow; the member must therefore live as long as the grid.
    m_nSortArrow = AddCellType(&m_sortArrow);
}

// Rebuilds the heading row and the columns and drops all rows. The ratios are relative weights,
// not pixels.
void CFnGrid::SetColumns(const std::vector<std::string>& headings, const std::vector<int>& ratios) {
    SetTH_NumberRows(1);
    SetTH_Height(25);
    SetTH_RowHeight(-1, 25);
    SetDefRowHeight(25);
    SetNumberRows(0, pal::FALSE);
    const int cols = static_cast<int>(headings.size());
    SetNumberCols(cols, pal::FALSE);
    m_ratios = ratios;
    // One ratio per column: missing ones become 0 and surplus ones are cut, so ApplyColumnWidths
    // can index both by the same column.
    m_ratios.resize(headings.size(), 0);
    for (int c = 0; c < cols; ++c) {
        QuickSetText(c, -1, headings[static_cast<std::size_t>(c)].c_str());
        QuickSetAlignment(c, -1, kShareholderCentred);
        QuickSetBorderColor(c, -1, &m_linePen);
        QuickSetBorder(c, -1, kShareholderRightBottom);
        // The column default is centred with a bottom line; PrepareRow overrides both for the
        // cells of filled rows.
        CUGCell def;
        GetColDefault(c, &def);
        def.SetAlignment(kShareholderCentred);
        def.SetBorder(UG_BDR_BTHIN);
        SetColDefault(c, &def);
    }
    ApplyColumnWidths();
}

// Shares the client width, less the vertical scroll bar, among the columns by ratio. Does nothing
// before the window exists, without ratios, or when they add up to 0, which would otherwise be a
// division by zero.
void CFnGrid::ApplyColumnWidths() {
    if (!IsWindow() || m_ratios.empty()) return;
    pal::RECT rc{};
    GetClientRect(&rc);
    const int available = (rc.right - rc.left) - GetVS_Width();
    int total = 0;
    for (int r : m_ratios)
        total += r;
    if (total <= 0) return;
    const int cols = static_cast<int>(m_ratios.size());
    int given = 0;
    for (int c = 0; c + 1 < cols; ++c) {
        // The product is taken in 64 bits and the quotient is cut. With ratios 10, 140, 30, 15, 30
        // (total 225) and 500 pixels, the first four columns get 22, 311, 66 and 33.
        const int width = static_cast<int>(static_cast<long long>(m_ratios[static_cast<std::size_t>(c)]) *
                                           available / total);
        SetColWidth(c, width);
        given += width;
    }
    // The last column takes what the cuts left over, so no gap remains at the right: 500 - 432 =
    // 68 in the example above, not 66. A last ratio of 0 leaves that column's width alone.
    if (m_ratios.back() != 0) SetColWidth(cols - 1, available - given);
    RedrawAll();
}

// Has to be called for each row that is filled. Export later compares these exact alignment values
// to choose the alignment in the sheet.
void CFnGrid::PrepareRow(long row) {
    for (int c = 0; c < GetNumberCols(); ++c) {
        QuickSetBorder(c, row, kShareholderRightBottom);
        QuickSetAlignment(c, row,
                          c == 0   ? kShareholderCentred
                          : c == 1 ? kShareholderLeft
                                   : kShareholderRight);
    }
}

void CFnGrid::ApplyGridColors() {
    // Cells hold the address of m_linePen, not a colour, so recreating the pen in the same member
    // changes the lines of cells that already use it.
    m_linePen.DeleteObject();
    m_linePen.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    const pal::COLORREF heading = zelGetColor2(5, 0);
    const pal::COLORREF back = zelGetColor2(8, 0);
    for (int c = 0; c < GetNumberCols(); ++c) {
        QuickSetBorderColor(c, -1, &m_linePen);
        QuickSetBackColor(c, -1, heading);
        for (long r = 0; r < GetNumberRows(); ++r) {
            QuickSetBackColor(c, r, back);
            QuickSetBorderColor(c, r, &m_linePen);
        }
    }
    RedrawAll();
}

// Builds a Thai-charset twin of the grid's default font, or of font 4 if the grid has none. Call
// it after the default font changes, or the names keep the old face and size. Returns null, with
// m_thaiFont untouched, when the base font cannot be read.
pal::CFont* CFnGrid::ResetThaiFont() {
    pal::CFont* base = GetDefFont() != nullptr ? GetDefFont() : zelGetCFont(4);
    pal::LOGFONT lf{};
    if (base == nullptr || base->GetSafeHandle() == nullptr || base->GetLogFont(&lf) == 0) return nullptr;
    lf.lfCharSet = pal::THAI_CHARSET;
    m_thaiFont.DeleteObject();
    m_thaiFont.CreateFontIndirect(&lf);
    return &m_thaiFont;
}

void CFnGrid::ClearRows() {
    EnableUpdate(pal::FALSE);
    // Deleting from the bottom up keeps the indices of the rows still to be deleted unchanged.
    for (long r = GetNumberRows() - 1; r >= 0; --r)
        DeleteRow(r);
    // Without this reset, OnGetCell would highlight whichever new row lands on the old index.
    m_nSelected = -1;
    m_nPrevSelected = -1;
    ApplyColumnWidths();
    RedrawAll();
    EnableUpdate(pal::TRUE);
}

// Colours the heading and the selected row as a cell is fetched, so moving the selection needs two
// row redraws and no change to stored cells.
void CFnGrid::OnGetCell(int, long row, CUGCell* cell) {
    if (row < 0) {
        cell->SetBackColor(zelGetColor2(5, 0));
    } else if (row == m_nSelected) {
        cell->SetBackColor(zelGetColor2(10, 0));
        cell->SetTextColor(zelGetColor2(11, 0));
    }
}

void CFnGrid::OnLClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int) {
    if (m_bClickedOnce == 0) {
        m_bClickedOnce = 1;
        RedrawRow(GetCurrentRow());
    }
    // The selection moves on the button press; the release (updn 0) and clicks outside the data
    // cells end here.
    if (updn == 0 || col < 0 || row < 0) return;
    m_nPrevSelected = m_nSelected;
    m_nSelected = static_cast<int>(row);
    if (m_nPrevSelected >= 0) RedrawRow(m_nPrevSelected);
    RedrawRow(m_nSelected);
}

// Acts on the release of the button. A newly clicked column starts with direction 0, shown as kUp;
// clicking it again flips to 1, shown as kDown, and then back.
void CFnGrid::OnTH_LClicked(int col, long, int updn, pal::RECT*, pal::POINT*, int) {
    if (updn != 0 || m_pOwner == nullptr || col < 0 || col >= GetNumberCols()) return;
    // SetColumns may have left fewer columns than the remembered one, so a stale index is
    // forgotten first.
    if (m_nSortCol >= GetNumberCols()) {
        m_nSortCol = -1;
        m_nSortDir = 1;
    }
    if (col != m_nSortCol) {
        m_nSortCol = col;
        m_nSortDir = 0;
    } else {
        m_nSortDir = m_nSortDir == 0 ? 1 : 0;
    }
    QuickSetCellType(col, -1, m_nSortArrow);
    QuickSetCellTypeEx(col, -1, m_nSortDir == 1 ? CFnSortArrowType::kDown : CFnSortArrowType::kUp);
    RedrawCell(col, -1);
}

int CFnGrid::OnHint(int, long, int, std::string* string) {
    if (string != nullptr) string->clear();
    return 1;
}

void CFnGrid::OnSize(pal::UINT type, int cx, int cy) {
    CUGCtrl::OnSize(type, cx, cy);
    // A window shrunk to nothing, as when minimised, has no width to share out.
    if (cx >= 1 && cy >= 1) ApplyColumnWidths();
}

pal::BOOL CFnGrid::OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) {
    // Goes straight to the plain window handling, past CUGCtrl's own treatment of the wheel.
    return pal::CWnd::OnMouseWheel(flags, delta, screen_point);
}

// ---- CFnShareholdersWnd ----------------------------------------------------------------------

CFnShareholdersWnd::CFnShareholdersWnd() = default;

// The refresh, unit, export and title controls are kept through OnDestroy and released here; the
// grid and the header are already gone by then.
CFnShareholdersWnd::~CFnShareholdersWnd() {
    ReleaseCellControl(m_pRefresh);
    ReleaseCellControl(m_pUnit);
    ReleaseCellControl(m_pExcel);
    ReleaseCellControl(m_pTitle);
    ReleaseFinCodeEditor(m_pCodeEditor);
}

// Builds the controls and sends no inquiry itself. Each control may fail to be created without
// failing the cell, which is why the other methods test the pointers before use.
int CFnShareholdersWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    m_pCodeEditor = CreateFinCodeEditor(this, 1);
    // A standalone cell starts with the code taken from the tab's history; otherwise the code
    // arrives through SetCode.
    if (m_pCodeEditor != nullptr && m_bStandalone) {
        const std::string code = FinHistoryCode(m_pTrWnd);
        if (!code.empty()) m_pCodeEditor->SetCode(code.c_str(), 18);
    }
    if (CreateCellButton(&m_pRefresh, this, kFinRefreshButtonId, pal::RECT{}, EXLC("Refresh"), nullptr, 85))
        SetFinFont(m_pRefresh->GetWnd(), 3);
    m_pUnit = CreateFinLabel(this, kUnitLabelId, kFinUnitText, 0x10000, 3, 7);
    if (m_pUnit != nullptr) SetFinFont(m_pUnit->GetWnd(), 4);
    if (CreateCellButton(&m_pExcel, this, kFinExcelButtonId, pal::RECT{}, EXLC(""), nullptr, 133))
        SetFinFont(m_pExcel->GetWnd(), 3);
    m_pTitle = CreateFinLabel(this, kTitleLabelId, EXLC(kShareholderTitle), 0x10000, 3, 1);
    m_pGrid = std::make_unique<CFnGrid>(this);
    if (m_pGrid->CreateGrid(pal::WS_VISIBLE, pal::RECT{}, this, kGridId)) {
        m_pGrid->SetColumns(
            {EXLC("No."), EXLC("Shareholder"), EXLC("Share"), EXLC("%"), EXLC("Market Value")},
            {10, 140, 30, 15, 30});
        ResetGridFont(m_pGrid.get());
        // Follows ResetGridFont because the Thai font is copied from the grid's default font.
        m_pGrid->ResetThaiFont();
    } else {
        m_pGrid.reset();
    }
    // Linked last, when the controls that notices and codes act on exist.
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    return 0;
}

// The child windows are destroyed before their objects are freed. The pending request is dropped
// while m_hWnd is still valid, which also ends its wait cursor.
void CFnShareholdersWnd::OnDestroy() {
    ICellCommon::OnDestroy();
    if (m_pHeader && m_pHeader->IsWindow()) m_pHeader->DestroyWindow();
    m_pHeader.reset();
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->DestroyWindow();
    m_pGrid.reset();
    ReleaseFinCodeEditor(m_pCodeEditor);
    DropPendingRequest(m_hWnd, m_nRequest);
}

void CFnShareholdersWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, zelGetColor2(1, 0));
    if (!m_pGrid || !m_pGrid->IsWindow()) return;
    pal::RECT grid{};
    m_pGrid->GetWindowRect(&grid);
    ScreenToClient(&grid);
    pal::CPen pen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    pal::CPen* old = dc.SelectObject(&pen);
    // The frame lies in the one-pixel margin that RecalcLayout leaves: in a client 500 wide the
    // grid spans 1 to 499 and the side lines fall on 0 and 499. The offset 24 puts the top line on
    // the last pixel row of the 25-pixel heading.
    const int left = grid.left - 1, right = grid.right, top = grid.top + 24, bottom = grid.bottom;
    dc.MoveTo(left, top);
    dc.LineTo(right, top);
    dc.LineTo(right, bottom);
    dc.LineTo(left, bottom);
    dc.LineTo(left, top);
    // The old pen goes back before the local one is destroyed, as GDI must not delete a pen that
    // is still selected.
    dc.SelectObject(old);
}

void CFnShareholdersWnd::OnSize(pal::UINT type, int cx, int cy) {
    ICellCommon::OnSize(type, cx, cy);
    if (cx >= 1 && cy >= 1) RecalcLayout();
}

// Places the toolbar row from both ends: editor, refresh button and header from the left, export
// button and unit label from the right. The title and the grid follow below. With a control height
// of 20 and a vertical gap of 2, the toolbar starts at 3, the title at 25 and the grid at 47.
void CFnShareholdersWnd::RecalcLayout() {
    pal::RECT rc{};
    GetClientRect(&rc);
    const int l = rc.left + 1, t = rc.top + 1, r = rc.right - 1, b = rc.bottom - 1;
    const int g = zelGetControlHGap();
    const int v = zelGetControlVGap();
    const int h = zelGetControlHeight(0);
    const int y = t + v;
    // The width is 149 - l so that the editor's right edge stays at 149, where the next control's
    // position is counted from.
    if (pal::CWnd* editor = FinEditorWnd(m_pCodeEditor)) editor->MoveWindow(l, y, 149 - l, h);
    int x = 149 + g;
    if (m_pRefresh != nullptr) {
        const int width = FinTextWidth(this, EXLC("Refresh")) + 8;
        m_pRefresh->GetWnd()->MoveWindow(x, y, width, h);
        x += width;
    }
    if (m_bStandalone && m_pHeader && m_pHeader->IsWindow())
        m_pHeader->MoveWindow(x + g, y, m_pHeader->GetWidth(), h);
    const int excel_left = r - h;
    if (m_pExcel != nullptr) m_pExcel->GetWnd()->MoveWindow(excel_left, y, h, h);
    if (m_pUnit != nullptr) {
        const int width = FinTextWidth(this, kFinUnitText) + 2;
        m_pUnit->GetWnd()->MoveWindow(excel_left - g - width, y, width, h);
    }
    const int title_top = y + h + v;
    if (m_pTitle != nullptr) m_pTitle->GetWnd()->MoveWindow(l, title_top, 400, h);
    const int grid_top = title_top + h + v;
    // In a client shorter than the two rows above, the height would be negative, so it is held at
    // 0.
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->MoveWindow(l, grid_top, r - l, std::max(b - grid_top, 0));
    Invalidate();
}

// A null code leaves the editor as it is, and an embedded cell then asks again for the code
// already there. A standalone cell takes the code without asking; its inquiry comes from a notice,
// the refresh button or an entered code.
void CFnShareholdersWnd::SetCode(const char* code) {
    if (m_pCodeEditor != nullptr && code != nullptr) m_pCodeEditor->SetCode(code, 18);
    if (!m_bStandalone) Inquire();
}

void CFnShareholdersWnd::ApplyFonts() {
    SetFinFont(FinEditorWnd(m_pCodeEditor), 4);
    if (m_pUnit != nullptr) SetFinFont(m_pUnit->GetWnd(), 4);
    if (m_pTitle != nullptr) SetFinFont(m_pTitle->GetWnd(), 4);
    if (m_pRefresh != nullptr) SetFinFont(m_pRefresh->GetWnd(), 3);
    if (m_pExcel != nullptr) SetFinFont(m_pExcel->GetWnd(), 3);
    if (m_pHeader && m_pHeader->IsWindow()) m_pHeader->ApplyFonts();
    if (m_pGrid && m_pGrid->IsWindow()) {
        ResetGridFont(m_pGrid.get());
        m_pGrid->ResetThaiFont();
        m_pGrid->RedrawAll();
    }
}

// Handles the colour, refresh and shown notices; any other code means a new inquiry for the
// editor's symbol. Without an editor every notice is ignored.
void CFnShareholdersWnd::OnCellNotify(void*, int code) {
    if (m_pCodeEditor == nullptr) return;
    if (code == kCellNoticeColors) {
        if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->ApplyGridColors();
        return;
    }
    if (code == kCellNoticeRefresh) {
        // Set before RecalcLayout, which places the header only in a standalone cell.
        m_bStandalone = true;
        // The header is created once. If its window fails, the pointer is reset, so the next
        // refresh notice tries again.
        if (!m_pHeader) {
            m_pHeader = std::make_unique<CSymbolInfoWnd>();
            if (m_pHeader->Create(nullptr, nullptr, 0x56010000, pal::RECT{}, this,
                                  CSymbolInfoWnd::kControlId))
                m_pHeader->m_pOwner = this;
            else
                m_pHeader.reset();
        }
        RecalcLayout();
        return;
    }
    if (code == kCellNoticeShown) return;
    Inquire();
    if (m_pHeader && m_pHeader->IsWindow()) m_pHeader->SetCode(FinEditorCode(m_pCodeEditor, true).c_str());
}

// Returns on an empty code before touching anything, so the rows and title of the previous symbol
// stay. Otherwise both are cleared before the request goes out, and a failed inquiry leaves an
// empty grid rather than another symbol's holders.
void CFnShareholdersWnd::Inquire() {
    const std::string code = FinEditorCode(m_pCodeEditor, true);
    if (code.empty()) return;
    QB_SetScreenSymbol(m_hWnd, code.c_str());
    if (m_pTitle != nullptr) m_pTitle->SetText(kShareholderTitle);
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->ClearRows();
    char block[kRequestSize] = {};
    // A shorter code is padded by the zeros of the block; one that fills the field has no
    // terminator, and a longer one is cut to the width.
    std::memcpy(block + holder::kRequestCode.at, code.data(),
                std::min<std::size_t>(code.size(), holder::kRequestCode.width));
    const std::int32_t wanted = kEntries;
    std::memcpy(block + holder::kRequestWanted.at, &wanted, 4);
    nhioconv_i4(block + holder::kRequestWanted.at);
    char session[WEX_SESSION_HEADER_LEN] = {};
    std::memcpy(session, kShareholderService, strnlen(kShareholderService, 5));
    // A reply still awaited is no longer this cell's: its wait cursor ends with it.
    DropPendingRequest(m_hWnd, m_nRequest);
    m_nRequest = WexRqNgi(m_hWnd, kShareholderSubject, block, kRequestSize, 0, 30, session, 1, 0);
    // An id below kFirstRequestId means nothing was sent, so no cursor is begun that no reply
    // would end.
    if (m_nRequest >= kFirstRequestId) pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
}

// The first two parts are joined directly and the third follows a blank: "AB", "CD" and "EF" give
// "ABCD EF". The final trim removes that blank when the third part, or both of the first two, are
// empty. The result is CP874 text.
std::string CFnShareholdersWnd::EntryName(const char* entry) {
    const std::string first = ShareholderPart(entry, holder::kName1);
    const std::string second = ShareholderPart(entry, holder::kName2);
    const std::string third = ShareholderPart(entry, holder::kName3);
    std::string name = first + second + " " + third;
    _ttrimString(name, " \t\v\r\n");
    return name;
}

// Gives shares times price in millions, cut to two decimals. For 1,234,567 shares at 2.50: 250
// hundredths, product 308,641,750, divided by 1,000,000 is 308, and 308 / 100 shows as 3.08,
// although the exact value is nearer 3.09.
std::string CFnShareholdersWnd::MarketValueText(std::int64_t shares, float last) {
    const auto hundredths = static_cast<std::int64_t>(static_cast<double>(last) * 100.0);
    // In 128 bits, so that no share count overflows the product.
    const auto value = static_cast<double>(static_cast<__int128>(shares) * hundredths / 1000000);
    // The small addition keeps a quotient stored just under its decimal value from losing its last
    // digit in the formatting.
    return FormattedDouble(value / 100.0 + 0.00001, 2, FMT_COMMA);
}

std::string CFnShareholdersWnd::PercentText(float percent) {
    // A float often lies just below the decimal it stands for: 5.1 is held as about 5.0999999, and
    // the addition lifts it above 5.10 before formatting.
    return FormattedDouble(static_cast<double>(percent) + 0.00001, 2, FMT_COMMA);
}

// Takes the request id and the map id of a reply. A failed read or a host error shows the host's
// text and leaves the grid as Inquire cleared it.
void CFnShareholdersWnd::OnReply(pal::WPARAM id, pal::LPARAM map_id) {
    // The wait cursor ends with this cell's own reply, or the failure notice while its request is
    // out, only: a late reply to a request that a new inquiry replaced (whose cursor the inquiry
    // ended) would end the current one early and then once more than it was begun.
    if (TakePendingReply(m_hWnd, static_cast<int>(id), m_nRequest) != PendingReply::kOwn) return;
    // Zero-filled, so fields that a short reply does not reach read as 0 or empty text.
    std::vector<char> buffer(kReplySize, '\0');
    char subject[WEX_SUBJECT_BUF] = {}, text[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int read = WexGetRp(m_hWnd, static_cast<int>(map_id), subject, buffer.data(), kReplySize, &flags,
                              text, 0, nullptr);
    if (read < 1 || (static_cast<unsigned>(flags) & kFinHostError) != 0) {
        // The host's text may fill its buffer without a terminator, so its length is bounded by
        // the buffer size.
        ShowFinHostError(this, std::string(text, strnlen(text, sizeof text)).c_str());
        return;
    }
    char* r = buffer.data();
    SwapShareholderReply(r);
    // The count comes from the host and bounds the loop below; clamping keeps the reads inside the
    // buffer, so -1 becomes 0.
    const int count = std::clamp(RecI32(r, holder::kCount), 0, kEntries);
    // Without entries the title keeps the plain text set by Inquire, with no date.
    if (count > 0 && m_pTitle != nullptr) {
        const std::string title = std::string("Major Shareholder (As of ") +
                                  date2string(static_cast<unsigned>(RecI32(r, holder::kDate)), true) + ")";
        m_pTitle->SetText(title.c_str());
    }
    if (!m_pGrid || !m_pGrid->IsWindow()) return;
    CFnGrid& grid = *m_pGrid;
    grid.EnableUpdate(pal::FALSE);
    const long first = grid.GetNumberRows();
    // Rows are added to those present but filled from 0, so this relies on Inquire having emptied
    // the grid.
    grid.SetNumberRows(first + count, pal::FALSE);
    const float last = RecF32(r, holder::kLast);
    pal::CFont* thai = grid.GetThaiFont();
    for (int i = 0; i < count; ++i) {
        const char* entry = r + holder::kEntryList.at + kEntrySize * i;
        const long row = i;
        grid.PrepareRow(row);
        const auto rank = RecValue<std::int16_t>(entry, holder::kRank);
        grid.QuickSetText(0, row, std::to_string(rank).c_str());
        grid.QuickSetText(1, row, EntryName(entry).c_str());
        // The names are CP874 bytes and need the Thai charset; if that font could not be made, the
        // cell keeps the default one.
        if (thai->GetSafeHandle() != nullptr) grid.QuickSetFont(1, row, thai);
        const std::int64_t shares = RecI64(entry, holder::kShares);
        grid.QuickSetText(2, row, FormattedDouble(static_cast<double>(shares), 0, FMT_COMMA).c_str());
        grid.QuickSetText(3, row, PercentText(RecF32(entry, holder::kPercent)).c_str());
        grid.QuickSetText(4, row, MarketValueText(shares, last).c_str());
    }
    grid.EnableUpdate(pal::TRUE);
    grid.AdjustComponentSizes();
    // Repeated after the components are sized, because the widths depend on the client and scroll
    // bar widths; its redraw also comes after updates are enabled again.
    grid.ApplyColumnWidths();
}

void CFnShareholdersWnd::Export() {
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr || !m_pGrid) return;
    CFnGrid& grid = *m_pGrid;
    // Columns of width 0 are left out and the rest close up. If grid column 3 were hidden, the
    // list would be 0, 1, 2, 4 and grid column 4 would go to sheet column 3.
    std::vector<int> columns;
    for (int c = 0; c < grid.GetNumberCols(); ++c)
        if (grid.GetColWidth(c) > 0) columns.push_back(c);
    const int rows = static_cast<int>(grid.GetNumberRows());
    exporter->SetSize(static_cast<int>(columns.size()), rows + 1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        exporter->SetColumnWidth(static_cast<int>(i), grid.GetColWidth(c));
        exporter->SetHeaderCell(static_cast<int>(i), 0, grid.QuickGetText(c, -1), 1,
                                kShareholderExportDefault, kShareholderExportDefault);
    }
    for (int r = 0; r < rows; ++r) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            CUGCell cell;
            grid.GetCell(columns[i], r, &cell);
            const short align = cell.GetAlignment();
            // Maps the alignments set by PrepareRow to 0 for left, 2 for right and 1 for anything
            // else. Sheet row 0 holds the headings, hence r + 1 for the data.
            const int code = align == kShareholderLeft ? 0 : align == kShareholderRight ? 2 : 1;
            exporter->SetCell(static_cast<int>(i), r + 1, cell.GetText(), code,
                              UGExportColor(cell.GetTextColor()), kShareholderExportDefault);
            // The names are Thai text.
            if (columns[i] == 1) exporter->SetCellCodePage(static_cast<int>(i), r + 1, 874);
        }
    }
    exporter->ExportToExcelEx();
}

// Unlike SetCode and OnCellNotify, this passes the code on to the tab's sink, since it was entered
// in this cell. The sink is told before the inquiry starts, and the header follows last.
void CFnShareholdersWnd::OnCodeEntered() {
    const std::string code = FinEditorCode(m_pCodeEditor, false);
    if (m_pTrWnd != nullptr)
        if (ICellSink* sink = m_pTrWnd->GetCellSink()) sink->SetSymbol(code.c_str());
    Inquire();
    if (m_pHeader && m_pHeader->IsWindow()) m_pHeader->SetCode(code.c_str());
}

pal::BOOL CFnShareholdersWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (pal::LOWORD(wParam)) {
        case kFinRefreshButtonId:
            Inquire();
            return pal::TRUE;
        case kFinExcelButtonId:
            Export();
            return pal::TRUE;
        default:
            return ICellCommon::OnCommand(wParam, lParam);
    }
}

pal::LRESULT CFnShareholdersWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kTabWexReply:
            OnReply(wParam, lParam);
            return 0;
        // The cell lives on single replies and uses no published data, so these messages end here
        // instead of reaching the base class.
        case kTabWexPublish:
        case 0x0400 + 2001:
            return 0;
        case kFinCodeEditorNotice:
            if (pal::HIWORD(wParam) == kFinCodeEditorEntered && m_pCodeEditor != nullptr) OnCodeEntered();
            return 0;
        default:
            return ICellCommon::WindowProc(message, wParam, lParam);
    }
}
