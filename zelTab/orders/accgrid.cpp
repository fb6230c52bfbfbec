// The order-view grid and the functions the order views share.

#include "accgrid.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "acctab.h"
#include "gridfont.h"
#include "pal/clipboard.h"
#include "pal/com/class_registry.h"
#include "pal/controls/menu.h"
#include "pal/global_memory.h"
#include "pal/message.h"
#include "zelManage/preference.h"
#include "zelcontrol/menuex.h"
#include "zelcontrol/popupmenu.h"
#include "zelcore/zelcore.h"
#include "zeldata/accinfo.h"
#include "zeldata/fieldmgr.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"
#include "zodori.h"

namespace {

// Indexed by view kind, so the order here is part of the contract: moving an entry gives a kind
// another view's columns.
constexpr const char* kAccFieldSets[] = {
    "4004_PORTFOLIO_CASH_5", "4004_PORTFOLIO_CREDIT_5", "4004_ORDERSTATUS_5", "4004_MATCHED_4",
    "4004_UNMATCHED_4",      "4004_DEALSUMMARY_4",      "4004_OVERNIGHT_4",   "4004_HISTORICALORDER_4"};

// LoadGridExport compares a cell's alignment with the left and right values for equality, so a
// cell styled with any other combination is exported as centred.
constexpr short kAccAlignLeft = 33, kAccAlignRight = 34, kAccAlignCentre = 36;
constexpr short kAccBorderAll = 12;
// The width the grid keeps for its vertical scroll bar while the rows do not fit.
constexpr int kAccScrollBarWidth = 17;

pal::COLORREF AccTheme(pal::UINT role) {
    return zelGetColor2(role, 0);
}

// Returns the text without white space at either end. Null gives an empty string, so results of
// the grid's text calls can be passed straight in.
std::string AccTrimmed(const char* text) {
    std::string s = text != nullptr ? text : "";
    // isspace is undefined for negative values, so the characters go in as unsigned char;
    // otherwise non-ASCII text could break it where char is signed.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

}  // namespace

// A kind outside 0 to 7 falls back to the first set instead of reading past the table.
const char* AccFieldSetName(int kind) {
    if (kind < 0 || kind > 7) return kAccFieldSets[0];
    return kAccFieldSets[kind];
}

// ---- CUGDrawType ----

void CUGDrawType::OnDraw(pal::CDC* dc, pal::RECT* rect, int, long, CUGCell* cell, int, int) {
    // Everything is painted from the cell alone. The cell's parameter, set by SetDrawCell or
    // SetButtonCell, picks the look: 1 is an icon with text, 2 and 3 a centred icon without text,
    // and anything else just text.
    dc->FillSolidRect(rect, cell->GetBackColor());
    cell->SetBorder(kAccBorderAll);
    DrawBorder(dc, rect, nullptr, cell);
    const long kind = cell->GetParam();
    // The selected row's text colour; elsewhere the text reads like the plain cells of its row:
    // the cell's own colour (theme colour 2 on rows in the theme's row colour, see OnGetCell),
    // else the window text colour on the window-coloured rows the theme has not coloured yet.
    const pal::COLORREF own =
        cell->GetTextColor() != UG_NOCOLOR ? cell->GetTextColor() : pal::GetSysColor(pal::COLOR_WINDOWTEXT);
    // The selected row is recognised by its background only. OnGetCell gives that row theme colour
    // 10, so the two places must keep using the same role or icon cells lose the selected text
    // colour.
    const pal::COLORREF text = cell->GetBackColor() == AccTheme(10) ? AccTheme(11) : own;
    auto drawIcon = [&](int id, int x, int y) {
        // The icon is loaded for this one draw and released right after it; a missing resource
        // simply leaves the cell without an icon.
        void* icon = GetImageResource(GetResourceInstance(),
                                      zeldrawing::MakeIntResource(static_cast<pal::UINT>(id)), 1, 0, 0);
        if (icon == nullptr) return;
        dc->DrawState(pal::POINT{x, y}, pal::SIZE{18, 18}, static_cast<pal::HICON>(icon),
                      pal::DST_ICON | pal::DSS_NORMAL);
        ReleaseResource(icon);
    };
    auto drawText = [&]() {
        pal::RECT rc = *rect;
        rc.right -= 5;
        // The cell's own font wins, then the grid's default. With neither, the font already
        // selected in the device context is used and there is nothing to restore afterwards.
        pal::CFont* font =
            cell->GetFont() != nullptr ? cell->GetFont() : (m_ctrl ? m_ctrl->GetDefFont() : nullptr);
        pal::CFont* old = font != nullptr ? dc->SelectObject(font) : nullptr;
        dc->SetBkMode(pal::TRANSPARENT);
        dc->SetTextColor(text);
        dc->DrawText(cell->GetText(), &rc, pal::DT_RIGHT | pal::DT_VCENTER | pal::DT_SINGLELINE);
        if (old != nullptr) dc->SelectObject(old);
    };
    const int height = rect->bottom - rect->top;
    const int width = rect->right - rect->left;
    switch (kind) {
        case 1:
            // The icon is centred by height and moved one pixel down: in a cell 25 high, (25 - 18)
            // / 2 + 1 puts it 4 pixels below the top.
            drawIcon(mcfg_GetColorTheme() != 0 ? 1301 : 301, rect->left + 4,
                     rect->top + (height - 18) / 2 + 1);
            drawText();
            break;
        case 2:
            drawIcon(1411, rect->left + (width - 18) / 2, rect->top + (height - 18) / 2);
            break;
        case 3:
            drawIcon(1047, rect->left + (width - 18) / 2, rect->top + (height - 18) / 2);
            break;
        default:
            drawText();
            break;
    }
}

// ---- CAccGrid ----

CAccGrid::CAccGrid(pal::CWnd* owner) : m_pOwner(owner), m_strFieldSet(kAccFieldSets[0]) {
    // The returned indexes are kept because cells refer to a type by index. OnLClicked also
    // compares a cell's type with m_nCheckIndex to learn whether it really holds a check box.
    m_nWndIndex = AddCellType(&m_wndType);
    m_nCheckIndex = AddCellType(&m_checkType);
    m_checkType.SetTypeId(m_nCheckIndex);
}

CAccGrid::~CAccGrid() {
    m_gridPen.DeleteObject();
    m_livePen.DeleteObject();
    // The window goes while this class's members and overrides still exist; in a base destructor,
    // virtual calls would no longer reach them.
    if (IsWindow()) DestroyWindow();
}

// Only records the kind and its field set. The columns on screen stay as they are until LoadLayout
// and BuildColumns run, as OnSetup does.
void CAccGrid::SetViewKind(int kind) {
    m_nViewKind = kind;
    m_strFieldSet = AccFieldSetName(kind);
}

void CAccGrid::OnSetup() {
    if (GetFont(0) == nullptr) ResetGridFont(this);
    SetDefFont(0);
    // Any earlier pen is deleted before a new one is created in the same object, so setup can run
    // more than once without leaking. Both pens must exist before BuildColumns, which hands the
    // heading cells a pointer to m_gridPen.
    m_gridPen.DeleteObject();
    m_gridPen.CreatePen(pal::PS_SOLID, 1, AccTheme(7));
    m_livePen.DeleteObject();
    m_livePen.CreatePen(pal::PS_SOLID, 1, AccTheme(22));
    SetNumberRows(0);
    SetSH_Width(0);
    SetSH_NumberCols(0);
    SetHS_Height(0);
    SetVS_Width(kAccScrollBarWidth);
    // Because the bar hides itself when the rows fit, the width left for the columns changes with
    // the row count; OnAdjustComponentSizes refits them when that happens.
    SetVScrollAutoHide(pal::TRUE);
    SetVScrollMode(1);
    SetHScrollMode(1);
    // The OnCanSize handlers return these flags, so the user cannot drag any size. Column widths
    // come from FitColumns, which would overwrite a dragged width at the next fit.
    m_bCanSizeCol = m_bCanSizeRow = m_bCanSizeTopHdg = m_bCanSizeSideHdg = 0;
    EnableExcelBorders(pal::FALSE);
    UseHints(pal::TRUE);
    SetTH_NumberRows(1);
    SetTH_Height(25);
    SetTH_RowHeight(-1, 25);
    SetDefRowHeight(25);
    SetHighlightRow(pal::TRUE);
    EnableTitleBorders(pal::FALSE);
    LoadLayout();
    BuildColumns();
}

// Reads the field set into parallel vectors with one entry per item, hidden ones included, so an
// item's position is its grid column. Without a field manager the layout is left empty and the
// result is still true; BuildColumns then does nothing.
bool CAccGrid::LoadLayout() {
    m_fieldToCol.clear();
    m_colToField.clear();
    m_headings.clear();
    m_widths.clear();
    m_headingWidths.clear();
    m_aligns.clear();
    if (m_pFieldMgr == nullptr) m_pFieldMgr = zeldata::zelGetIFieldMgr();
    if (m_pFieldMgr == nullptr) return true;
    const char* set = m_strFieldSet.c_str();
    const int count = m_pFieldMgr->GetItemCount(set);
    for (int i = 0; i < count; ++i) {
        const char* heading = m_pFieldMgr->GetItemVName(set, i);
        const int visible = m_pFieldMgr->GetItemVisible(set, i);
        // Fields are numbered from 0 and item ids from 1: an item with id 3 in first place makes
        // field 2 live in column 0. The rest of the class asks for fields by number, so users may
        // reorder columns freely.
        const int field = m_pFieldMgr->GetItemId(set, i) - 1;
        const char* align = m_pFieldMgr->GetItemAlign(set, i);
        int width = 0;
        // A hidden item keeps its column, with base width 0. The last visible index matters
        // because FitAccColumnWidths gives that column whatever width remains.
        if (visible == 1) {
            width = m_pFieldMgr->GetItemColWidth(set, i);
            m_nLastVisible = i;
        }
        m_widths.push_back(width);
        m_headings.emplace_back(heading != nullptr ? heading : "");
        m_aligns.emplace_back(align != nullptr ? align : "");
        // emplace does not overwrite, so if two items carry the same id, the field leads to the
        // first of them.
        m_fieldToCol.emplace(field, i);
        m_colToField.emplace(i, field);
    }
    return m_headings.size() == m_widths.size();
}

void CAccGrid::BuildColumns() {
    const int n = static_cast<int>(m_widths.size());
    // With an empty layout the grid keeps the columns it had.
    if (n == 0) return;
    SetNumberCols(n, pal::FALSE);
    for (int c = 0; c < n; ++c) {
        CUGCell def;
        GetColDefault(c, &def);
        // This is only the column default; SetRowStyle later gives each filled row the alignment
        // the layout asks for.
        def.SetAlignment(kAccAlignRight);
        SetColDefault(c, &def);
        QuickSetBorderColor(c, -1, &m_gridPen);
        QuickSetBorder(c, -1, kAccBorderAll);
        QuickSetText(c, -1, m_headings[static_cast<std::size_t>(c)].c_str());
        QuickSetAlignment(c, -1, kAccAlignCentre);
    }
    if (m_nViewKind == kAccKindHistorical) QuickSetText(ColumnOfField(0), -1, "+");
    // Row -1 is the heading row. Its check box stands for all rows and is toggled in
    // OnTH_LClicked.
    if (m_nViewKind == kAccKindOrderStatus) SetCheckCell(ColumnOfField(0), -1, false);
    // New columns: no heading has sorted them yet.
    m_nSortCol = -1;
    m_nSortDir = 0;
    FitColumns();
    RedrawAll();
}

// Scales the base widths to the available width and lets the last visible column absorb the
// rounding. Bases 100, 50, 50 in 333 pixels give a ratio of 1.665, so 166 and 83, and the last
// column gets 333 - 249 = 84. Columns after the last visible one stay 0.
std::vector<int> FitAccColumnWidths(const std::vector<int>& bases, int lastVisible, int available,
                                    int barWidth, const std::vector<int>& needs) {
    std::vector<int> out(bases.size(), 0);
    long total = 0;
    for (int b : bases)
        total += b;
    // Every item invisible: nothing to share the width by (the columns stay 0 wide).
    if (total <= 0) return out;
    const double ratio = static_cast<double>(available) / static_cast<double>(total);
    int sum = 0;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        const int c = static_cast<int>(i);
        if (c > lastVisible) break;
        int w = 0;
        if (c == lastVisible)
            w = ratio == 1.0 ? bases[i] - barWidth : available - sum;
        else
            w = ratio == 1.0 ? bases[i] : static_cast<int>(bases[i] * ratio);
        out[i] = w;
        sum += w;
    }
    // Scaling down can push a column below what its heading needs, so the needs are enforced once
    // all the widths are known.
    KeepAccColumnNeeds(out, needs, lastVisible);
    return out;
}

// Raises the columns that are too narrow to their need and takes the same amount from those with
// spare width, so the total stays put when there is room. Widths 40, 100, 80 with needs 60, 70, 70
// lack 20 and have 40 spare; the cuts are 15 and 5, giving 60, 85, 75.
void KeepAccColumnNeeds(std::vector<int>& widths, const std::vector<int>& needs, int lastVisible) {
    // Limits the work to the visible range and to the shorter vector. A lastVisible of -1 gives 0
    // columns rather than wrapping to a huge unsigned count.
    const std::size_t n =
        std::min({widths.size(), needs.size(), static_cast<std::size_t>(std::max(lastVisible + 1, 0))});
    long deficit = 0, room = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A width of 0 means hidden and must not be raised, or the column would appear.
        if (widths[i] > 0 && widths[i] < needs[i]) {
            deficit += needs[i] - widths[i];
            widths[i] = needs[i];
        } else if (widths[i] > needs[i]) {
            room += widths[i] - needs[i];
        }
    }
    // With no spare width the raised columns keep their need and the total grows past the
    // available width. The test also protects the division by room below.
    if (deficit == 0 || room == 0) return;
    // What the narrow columns took comes back from the others, each giving in proportion to
    // what it has beyond its own need; what the rounding leaves is taken from the last ones.
    const long take = std::min(deficit, room);
    long taken = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (widths[i] <= needs[i]) continue;
        const long cut = take * (widths[i] - needs[i]) / room;
        widths[i] -= static_cast<int>(cut);
        taken += cut;
    }
    // Integer division may leave a few pixels untaken. Widths 50, 100, 100 with needs 61, 60, 80
    // lack 11; the cuts are 7 and 3, and the missing pixel comes from the last column, giving 61,
    // 93, 96. No column goes below its need.
    for (std::size_t i = n; i-- > 0 && taken < take;) {
        if (widths[i] <= needs[i]) continue;
        const long cut = std::min<long>(take - taken, widths[i] - needs[i]);
        widths[i] -= static_cast<int>(cut);
        taken += cut;
    }
}

void CAccGrid::MeasureHeadings() {
    // Hidden columns keep a need of 0, so their headings cannot claim any width.
    m_headingWidths.assign(m_widths.size(), 0);
    for (std::size_t i = 0; i < m_widths.size(); ++i)
        if (m_widths[i] > 0) m_headingWidths[i] = GetTH_TextWidth(static_cast<int>(i));
}

// Works on a copy: m_widths keeps the layout's own values, so a wide heading in one font does not
// enlarge the base for good when the font later gets smaller.
std::vector<int> CAccGrid::GetFitBaseWidths() const {
    std::vector<int> out = m_widths;
    for (std::size_t i = 0; i < out.size() && i < m_headingWidths.size(); ++i)
        if (out[i] > 0) out[i] = std::max(out[i], m_headingWidths[i]);
    return out;
}

// Starts from the stored bases each time and never from the current column widths, so repeated
// fits do not accumulate rounding errors.
void CAccGrid::FitColumns() {
    if (m_widths.empty()) return;
    pal::RECT client{0, 0, 0, 0};
    // Before the window exists the client width counts as 0; OnSize fits the columns again once
    // there is a real size.
    if (IsWindow()) GetClientRect(&client);
    const pal::RECT bar = GetVScrollRect();
    const int barWidth = bar.right - bar.left;
    const int available = client.right - client.left - barWidth;
    // A heading wider than its column's base widens the column: the base is what the layout
    // asks, the heading what the grid's font needs.
    MeasureHeadings();
    const std::vector<int> widths =
        FitAccColumnWidths(GetFitBaseWidths(), m_nLastVisible, available, barWidth, m_headingWidths);
    for (std::size_t i = 0; i < widths.size(); ++i)
        SetColWidth(static_cast<int>(i), widths[i]);
    RedrawAll();
}

void CAccGrid::OnAdjustComponentSizes(pal::RECT* grid, pal::RECT*, pal::RECT*, pal::RECT*, pal::RECT*,
                                      pal::RECT*, pal::RECT*) {
    // The cell area changed (the vertical bar came or went with the rows, or the font changed):
    // the columns are fitted to it again, so the last one never lies under the bar.
    if (grid->right > grid->left && grid->bottom > grid->top) FitColumns();
}

void CAccGrid::RefitColumns() {
    // The component sizes come first because FitColumns reads the scroll bar's rectangle, which
    // has to reflect the current rows and font.
    AdjustComponentSizes();
    FitColumns();
    RedrawAll();
}

int CAccGrid::GetTotalBaseWidth() const {
    // -1 means no layout is loaded, which a caller can tell apart from 0, the sum when every
    // column is hidden.
    if (m_widths.empty()) return -1;
    int sum = 0;
    for (int w : GetFitBaseWidths())
        sum += w;
    return sum;
}

// Sums the widths now on screen, not the bases, so the answer changes with each fit. An n beyond
// the column count stops at the last column.
int CAccGrid::GetLeadingColumnsWidth(int n) const {
    if (n < 1) return 0;
    int sum = 0;
    for (int c = 0; c < n && c < GetNumberCols(); ++c)
        sum += GetColWidth(c);
    return sum;
}

int CAccGrid::ColumnOfField(int field) const {
    const auto it = m_fieldToCol.find(field);
    // A field that the layout lacks also gives 0, so the result alone does not prove that the
    // field is in column 0.
    return it == m_fieldToCol.end() ? 0 : it->second;
}

int CAccGrid::FieldOfColumn(int col) const {
    const auto it = m_colToField.find(col);
    return it == m_colToField.end() ? 0 : it->second;
}

void CAccGrid::SetRowStyle(long row) {
    for (std::size_t c = 0; c < m_aligns.size(); ++c) {
        std::string align = m_aligns[c];
        for (char& ch : align)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // The layout's alignment word is matched without regard to case; an empty or unknown word
        // centres the cell.
        const short a = align == "LEFT" ? kAccAlignLeft : align == "RIGHT" ? kAccAlignRight : kAccAlignCentre;
        QuickSetBorder(static_cast<int>(c), row, kAccBorderAll);
        QuickSetAlignment(static_cast<int>(c), row, a);
        // The theme's row colour, as ApplyColors gives the rows a theme change finds: a row filled
        // later looks like the rows beside it, and its texts and icons are drawn for that colour.
        QuickSetBackColor(static_cast<int>(c), row, AccTheme(8));
    }
}

// Repaints stored colours and borders after a theme change. The pens are recreated inside the same
// two objects, so cells holding their addresses pick up the new colours.
void CAccGrid::ApplyColors() {
    RefreshDefBorderPen();
    m_gridPen.DeleteObject();
    m_gridPen.CreatePen(pal::PS_SOLID, 1, AccTheme(6));
    m_livePen.DeleteObject();
    m_livePen.CreatePen(pal::PS_SOLID, 1, AccTheme(22));
    const int cols = GetNumberCols();
    for (int c = 0; c < cols; ++c) {
        // Heading rows have negative numbers: with one heading row the loop visits just row -1.
        for (int r = -GetTH_NumberRows(); r < 0; ++r) {
            QuickSetBorderColor(c, r, &m_gridPen);
            QuickSetBackColor(c, r, AccTheme(5));
        }
    }
    const bool live = m_nViewKind == kAccKindOrderStatus || m_nViewKind == kAccKindOvernight;
    const int statusCol = ColumnOfField(m_nViewKind == kAccKindOrderStatus ? 15 : 10);
    const int marker8 = ColumnOfField(8), marker9 = ColumnOfField(9);
    for (long r = 0; r < GetNumberRows(); ++r) {
        char status = 0;
        if (live) {
            CUGCell cell;
            GetCell(statusCol, r, &cell);
            // The status character is kept in the low byte of the status cell's parameter, so
            // whoever fills that cell must set the parameter as well as the text. The status is
            // field 15 in the order-status view and field 10 in the overnight one.
            status = static_cast<char>(cell.GetParam() & 0xFF);
        }
        for (int c = 0; c < cols; ++c) {
            QuickSetBackColor(c, r, AccTheme(8));
            const bool marker = live && (c == marker8 || c == marker9);
            // An order whose status is one of these three can no longer be changed here, so its
            // marker cells get the ordinary border. With status '0', the cells of fields 8 and 9
            // get the live pen; with '4' they get the grid pen.
            const bool done = status == '2' || status == '4' || status == '8';
            QuickSetBorderColor(c, r, marker && !done ? &m_livePen : &m_gridPen);
        }
    }
    RedrawAll();
}

int CAccGrid::ClearSelection() {
    // Nothing is redrawn here, so the old row keeps its selected look until the caller or a later
    // paint refreshes it.
    m_nSelRow = -1;
    m_nPrevSelRow = -1;
    return -1;
}

void CAccGrid::SetCellWindow(int col, long row, pal::CWnd* wnd) {
    // There is one window cell type for the whole grid, so every cell given it shares the same
    // m_wndType object.
    m_wndType.SetWindow(wnd);
    QuickSetCellType(col, row, m_nWndIndex);
    RedrawCell(col, row);
}

void CAccGrid::SetDrawCell(CUGDrawType* type, int col, long row, int flag) {
    if (type == nullptr) return;
    CUGCell cell;
    GetCell(col, row, &cell);
    cell.SetCellType(AddCellType(type));
    // The parameter is what CUGDrawType::OnDraw switches on: 1 draws the icon beside the text, 0
    // the text alone. The cell's text is left untouched.
    cell.SetParam(flag != 0 ? 1 : 0);
    SetCell(col, row, &cell);
}

// The column decides which icon is shown: parameter 2 for field 1 and 3 for field 2. Other
// columns, and views other than order status and overnight, leave the cell unchanged.
void CAccGrid::SetButtonCell(CUGDrawType* type, int col, long row) {
    if (type == nullptr) return;
    const int index = AddCellType(type);
    if (m_nViewKind != kAccKindOrderStatus && m_nViewKind != kAccKindOvernight) return;
    long kind = -1;
    if (col == ColumnOfField(1))
        kind = 2;
    else if (col == ColumnOfField(2))
        kind = 3;
    if (kind < 0) return;
    CUGCell cell;
    GetCell(col, row, &cell);
    cell.SetCellType(index);
    cell.SetParam(kind);
    SetCell(col, row, &cell);
}

// Turns a cell into a check box with a starting value. Unlike SetCheck it neither redraws the cell
// nor tells the owner, so it suits filling rows.
void CAccGrid::SetCheckCell(int col, long row, bool value) {
    CUGCell cell;
    GetCell(col, row, &cell);
    cell.SetCellType(m_nCheckIndex);
    cell.SetCellTypeEx(kCheckCellStyle);
    cell.SetNumber(value ? 1.0 : 0.0);
    SetCell(col, row, &cell);
}

int CAccGrid::GetCheck(int col, long row) const {
    CUGCell cell;
    GetCell(col, row, &cell);
    return static_cast<int>(cell.GetNumber());
}

void CAccGrid::SetCheck(int col, long row, int value) {
    if (m_nViewKind != kAccKindOrderStatus && col != ColumnOfField(0)) return;
    CUGCell cell;
    GetCell(col, row, &cell);
    cell.SetNumber(value);
    SetCell(col, row, &cell);
    RedrawCell(col, row);
    // The heading's box at row -1 is not reported here; OnTH_LClicked sends its own message for
    // it. The value travels in the high word and the row in the low word.
    if (row >= 0) Notify(kAccGridCheck, value, static_cast<int>(row));
}

// Sets the action cells of a row to match what the order still allows, and can be called again
// when that changes. Only the order-status and overnight views have such cells.
void CAccGrid::SetRowActions(long row, bool changeable, bool mark, bool cancelable) {
    // Type 0 is the grid's normal cell. Resetting the type matters as much as clearing the text: a
    // click toggles a check only where the check type is still set.
    auto plain = [&](int col) {
        CUGCell cell;
        GetCell(col, row, &cell);
        cell.SetCellType(0);
        cell.SetText("");
        SetCell(col, row, &cell);
        RedrawCell(col, row);
    };
    const int c0 = ColumnOfField(0), c1 = ColumnOfField(1), c2 = ColumnOfField(2);
    const int c8 = ColumnOfField(8), c9 = ColumnOfField(9);
    if (m_nViewKind == kAccKindOrderStatus) {
        if (changeable) {
            SetButtonCell(&m_changeType, c1, row);
            SetDrawCell(&m_markerType, c8, row, mark ? 1 : 0);
            SetDrawCell(&m_markerType, c9, row, mark ? 1 : 0);
        } else {
            plain(c1);
            SetDrawCell(&m_markerType, c8, row, 0);
            SetDrawCell(&m_markerType, c9, row, 0);
        }
        if (cancelable) {
            // A cancelable row starts unticked, so calling this again on a ticked row clears the
            // tick without a message to the owner.
            SetCheckCell(c0, row, false);
            SetButtonCell(&m_cancelType, c2, row);
        } else {
            plain(c0);
            plain(c2);
        }
    } else if (m_nViewKind == kAccKindOvernight) {
        if (changeable) {
            SetButtonCell(&m_changeType, c1, row);
            // In the overnight view the markers follow `changeable` alone; `mark` counts only in
            // the order-status view.
            SetDrawCell(&m_markerType, c8, row, 1);
            SetDrawCell(&m_markerType, c9, row, 1);
        } else {
            plain(c1);
            SetDrawCell(&m_markerType, c8, row, 0);
            SetDrawCell(&m_markerType, c9, row, 0);
        }
        if (cancelable)
            SetButtonCell(&m_cancelType, c2, row);
        else
            plain(c2);
    }
}

void CAccGrid::EditColumns() {
    if (m_pFieldMgr == nullptr) return;
    // When the editor reports no change, the columns, the sort state and the owner are all left
    // alone.
    if (!m_pFieldMgr->DoModalEditor(m_strFieldSet.c_str())) return;
    LoadLayout();
    BuildColumns();
    // Posted rather than sent, so the owner reacts after this call has returned and the new
    // columns are complete. The owner has to refill its rows, because the columns may now be in
    // another order.
    if (m_pOwner != nullptr && m_pOwner->IsWindow()) m_pOwner->PostMessage(WM_ACCGRID_COLUMNS, 0, 0);
}

int CAccGrid::CopyCurrentCell() {
    return CopyGridCurrentCell(this);
}

int CopyGridCurrentCell(CUGCtrl* grid) {
    if (grid == nullptr) return 1;
    const char* text = grid->QuickGetText(grid->GetCurrentCol(), grid->GetCurrentRow());
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    // The extra zeroed byte ends the string, as CF_TEXT requires. An empty or null cell text
    // therefore still yields a valid empty string.
    pal::HGLOBAL block = pal::GlobalAlloc(pal::GMEM_MOVEABLE | pal::GMEM_ZEROINIT, length + 1);
    if (block == nullptr) return 1;
    if (void* bytes = pal::GlobalLock(block)) {
        if (length > 0) std::memcpy(bytes, text, length);
        pal::GlobalUnlock(block);
    }
    if (grid->IsWindow() && pal::OpenClipboard(grid->GetSafeHwnd())) {
        pal::EmptyClipboard();
        // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
        // it is freed only when that call or opening the clipboard fails.
        if (pal::SetClipboardData(pal::CF_TEXT, block) == nullptr) pal::GlobalFree(block);
        pal::CloseClipboard();
    } else {
        pal::GlobalFree(block);
    }
    return 1;
}

void CAccGrid::OnPopupCommand(pal::UINT id) {
    if (zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu())
        menu->OnMenuCommand(static_cast<int>(id));
}

void CAccGrid::OnCopyCommand(pal::UINT id) {
    if (id == 30101) CopyCurrentCell();
}

pal::BOOL CAccGrid::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The command id is in the low word; the high word holds the notification source and must be
    // masked off before the range tests.
    const pal::UINT id = static_cast<pal::UINT>(wParam & 0xFFFF);
    if (id >= 33000 && id <= 33040) {
        OnPopupCommand(id);
        return pal::TRUE;
    }
    if (id >= 30101 && id <= 30103) {
        OnCopyCommand(id);
        return pal::TRUE;
    }
    return CUGCtrl::OnCommand(wParam, lParam);
}

int CAccGrid::OnCanSizeCol(int) {
    return m_bCanSizeCol;
}
int CAccGrid::OnCanSizeRow(long) {
    return m_bCanSizeRow;
}
int CAccGrid::OnCanSizeTopHdg() {
    return m_bCanSizeTopHdg;
}
int CAccGrid::OnCanSizeSideHdg() {
    return m_bCanSizeSideHdg;
}

// Packs two 16-bit values into lParam and sends it at once, so the owner has finished before this
// returns. A click on row 3, column 5 arrives as 0x00030005. Which word holds the row depends on
// the code: high for click, double click, change and cancel, low for check and popup. Values
// beyond 16 bits lose their upper part.
void CAccGrid::Notify(int code, int high, int low) {
    if (m_pOwner == nullptr || !m_pOwner->IsWindow()) return;
    m_pOwner->SendMessage(WM_ACCGRID_NOTIFY, static_cast<pal::WPARAM>(code),
                          static_cast<pal::LPARAM>(static_cast<std::int32_t>(
                              pal::MAKELONG(static_cast<pal::WORD>(low), static_cast<pal::WORD>(high)))));
}

void CAccGrid::OnLClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int) {
    // The first click of any kind redraws the current row once; later clicks skip this.
    if (m_bFirstClick == 0) {
        m_bFirstClick = 1;
        RedrawRow(GetCurrentRow());
    }
    if (updn != 1 || col < 0 || row < 0) return;
    // The old row is remembered before the new one is stored, since both need a redraw: OnGetCell
    // decides the selection colours from m_nSelRow while painting.
    m_nPrevSelRow = m_nSelRow;
    m_nSelRow = row;
    if (m_nViewKind == kAccKindOrderStatus && col == ColumnOfField(0)) {
        CUGCell cell;
        GetCell(col, row, &cell);
        if (cell.GetCellType() == m_nCheckIndex) {
            // Changing a single row means the heading's box may no longer speak for all rows, so
            // it is cleared first. The row's own toggle then reports itself through SetCheck.
            if (GetCheck(col, -1) != 0) SetCheck(col, -1, 0);
            SetCheck(col, row, GetCheck(col, row) != 0 ? 0 : 1);
        }
    }
    if (m_nPrevSelRow >= 0) RedrawRow(m_nPrevSelRow);
    RedrawRow(row);
    if (m_nViewKind == kAccKindOrderStatus || m_nViewKind == kAccKindOvernight) {
        if (col == ColumnOfField(1))
            Notify(kAccGridChange, static_cast<int>(row), 0);
        else if (col == ColumnOfField(2))
            Notify(kAccGridCancel, static_cast<int>(row), 0);
    }
    // The general click goes out last, after the selection and any check are up to date. A press
    // in an action column thus sends the change or cancel message and then this one.
    Notify(kAccGridClick, static_cast<int>(row), col);
}

void CAccGrid::OnDClicked(int col, long row, pal::RECT*, pal::POINT*, int) {
    if (row < 0 || col < 0) return;
    // Double clicks in the check column of the order-status view are ignored, as quick toggling
    // would otherwise count as opening the row.
    if ((m_nViewKind == kAccKindOrderStatus && col != ColumnOfField(0)) || m_nViewKind == kAccKindOvernight ||
        m_nViewKind == kAccKindHistorical)
        Notify(kAccGridDblClick, static_cast<int>(row), col);
}

int CAccGrid::OnCellTypeNotify(long, int col, long row, long msg, long) {
    if (row < 0) return 0;
    if (msg == 1) {
        // The mouse capture is released before the owner is told, because Notify waits for the
        // owner and anything it opens would otherwise find the mouse still captured by the grid.
        pal::CWnd::ReleaseCapture();
        if (m_nViewKind == kAccKindOrderStatus || m_nViewKind == kAccKindOvernight) {
            if (col == ColumnOfField(1))
                Notify(kAccGridChange, static_cast<int>(row), 0);
            else if (col == ColumnOfField(2))
                Notify(kAccGridCancel, static_cast<int>(row), 0);
        }
    }
    return 1;
}

void CAccGrid::OnTH_LClicked(int col, long, int updn, pal::RECT*, pal::POINT*, int) {
    if (updn != 0 || col < 0) return;
    if (m_nViewKind == kAccKindOrderStatus && col == ColumnOfField(0)) {
        // Only the heading's box changes here; the owner gets the new value and is the one to
        // apply it to the rows.
        const int value = GetCheck(col, -1) != 0 ? 0 : 1;
        SetCheck(col, -1, value);
        Notify(kAccGridHeading, value, col);
    } else if (m_nViewKind == kAccKindHistorical) {
        // All bits set in the high word marks a heading click that carries no direction.
        Notify(kAccGridHeading, 0xFFFF, col);
    } else if (SortsByHeading() && GetNumberRows() > 0) {
        // The view sorts its rows by the clicked column: direction 0 on a new column (the view's
        // descending order, 1 being ascending), the other direction at the next click on the
        // same heading. Without rows there is nothing to sort and the view keeps its order.
        m_nSortDir = col == m_nSortCol && m_nSortDir == 0 ? 1 : 0;
        m_nSortCol = col;
        Notify(kAccGridHeading, m_nSortDir, col);
    }
}

bool CAccGrid::SortsByHeading() const {
    return m_nViewKind == kAccKindPortfolioCash || m_nViewKind == kAccKindPortfolioCredit ||
           m_nViewKind == kAccKindOrderStatus || m_nViewKind == kAccKindMatched;
}

// Names the field whose text OnRClicked hands to the popup menu as its code; -1 means the kind has
// none and the code stays empty.
int CAccGrid::SymbolColumnField() const {
    switch (m_nViewKind) {
        case 0:
        case 1:
            return 2;
        case 2:
        case 6:
            return 6;
        case 3:
        case 4:
        case 7:
            return 3;
        case 5:
            return 1;
        default:
            return -1;
    }
}

int CAccGrid::BoldField() const {
    switch (m_nViewKind) {
        case 2:
        case 6:
            return 7;
        case 3:
        case 4:
        case 7:
            return 4;
        case 5:
            return 2;
        default:
            return -1;
    }
}

// Lists the fields whose own text colour survives selection, so that a colour with a meaning is
// not replaced by the selected row's colour. BoldField can be -1, which must not match a field.
bool CAccGrid::KeepsTextColour(int field) const {
    if (m_nViewKind == 0 || m_nViewKind == 1) return field == 13 || field == 12 || field == 11 || field == 8;
    const int bold = BoldField();
    return bold >= 0 && field == bold;
}

void CAccGrid::OnRClicked(int col, long row, int updn, pal::RECT*, pal::POINT* point, int) {
    if (updn != 1 || col < 0 || row < 0) return;
    const int symbolField = SymbolColumnField();
    // The code is read from the clicked row, not from the selected one; a right click does not
    // move the selection.
    const std::string code =
        symbolField < 0 ? std::string() : AccTrimmed(QuickGetText(ColumnOfField(symbolField), row));
    zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu();
    if (menu == nullptr) return;
    menu->ResetTarget();
    menu->SetTargetInfo(GetSafeHwnd(), 4004, code, 0, 1, 1);
    // The kit hands the click in the grid's own client coordinates, its heading row included: the
    // point is where the pointer is, and moving it down by the heading's height (as for a point of
    // the cell area alone) would open the menu that far below the pointer.
    pal::POINT at = point != nullptr ? *point : pal::POINT{0, 0};
    ClientToScreen(&at);
    const int command = menu->TrackPopup(at.x, at.y, this, 0, 1);
    // The menu's result is passed on together with the row it was opened for, since the selected
    // row may be a different one.
    Notify(kAccGridPopup, command, static_cast<int>(row));
}

void CAccGrid::OnGetCell(int col, long row, CUGCell* cell) {
    // Heading cells take just the theme background and skip the selection logic.
    if (row < 0) {
        cell->SetBackColor(AccTheme(5));
        return;
    }
    const int field = FieldOfColumn(col);
    if (field == BoldField()) cell->SetFont(zelGetCFont(3));
    // Selection is applied while painting and not stored in the cells, so moving it needs no
    // restoring of old colours, just a redraw of the two rows.
    if (row == m_nSelRow) {
        cell->SetBackColor(AccTheme(10));
        if (!KeepsTextColour(field)) cell->SetTextColor(AccTheme(11));
    } else if (cell->GetTextColor() == UG_NOCOLOR && cell->GetBackColor() == AccTheme(8)) {
        // A row in the theme's row colour (ApplyColors) takes the theme's text colour with it: the
        // kit's window text colour would not read on a dark theme's rows.
        cell->SetTextColor(AccTheme(2));
    }
}

int CAccGrid::OnHint(int col, long row, int, std::string* string) {
    if (string == nullptr) return 1;
    string->clear();
    // The owner may or may not offer hints; a missing owner or one without the interface leaves
    // the hint empty.
    auto* source = dynamic_cast<IAccGridHintSource*>(m_pOwner);
    if (source == nullptr || row < 0) return 1;
    std::string hint;
    if (m_nViewKind == kAccKindOrderStatus && col == ColumnOfField(15))
        hint = source->GetStatusHint(row);
    else if (m_nViewKind == kAccKindOrderStatus && col == ColumnOfField(14))
        hint = source->GetField14Hint(row);
    else if ((m_nViewKind == kAccKindMatched || m_nViewKind == kAccKindUnmatched) && col == ColumnOfField(9))
        hint = source->GetRowHint(row);
    *string = AccTrimmed(hint.c_str());
    return 1;
}

void CAccGrid::OnDrawFocusRect(pal::CDC*, pal::RECT*) {}

bool CAccGrid::BottomReached() const {
    const long rows = GetNumberRows();
    if (rows == 0) return true;
    const pal::RECT g = GetGridRect();
    pal::RECT rc{};
    // The leftmost visible column is used for the test, as the row's position is all that matters
    // and column 0 may be scrolled away.
    if (GetCellRect(std::max(0, GetLeftCol()), rows - 1, &rc) != UG_SUCCESS) return false;
    // The last row must lie wholly inside the cell area; one that is partly cut off does not count
    // as reached.
    return rc.top >= g.top && rc.bottom <= g.bottom;
}

void CAccGrid::OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) {
    // Waits for the end of the scroll so that dragging the thumb does not send a stream of
    // messages.
    if (code == pal::SB_ENDSCROLL && BottomReached()) Notify(kAccGridBottom, 0, 0);
    CUGCtrl::OnVScroll(code, pos, bar);
}

pal::BOOL CAccGrid::OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) {
    // The position is judged before the base class scrolls, so the notch that brings the last row
    // into view does not report it; the next one does.
    if (BottomReached()) Notify(kAccGridBottom, 0, 0);
    return CUGCtrl::OnMouseWheel(flags, delta, screen_point);
}

void CAccGrid::OnSize(pal::UINT type, int cx, int cy) {
    CUGCtrl::OnSize(type, cx, cy);
    // The base class handles the new size first, so the scroll bar's rectangle is current when the
    // columns are fitted. A window shrunk to nothing is skipped.
    if (cx >= 1 && cy >= 1) FitColumns();
}

// ---- shared functions ----

const char* GetOrderStatusText(char code) {
    // An unknown code gives an empty string and not null, so the result can be used as text
    // directly.
    switch (code) {
        case '0':
            return "Open";
        case '1':
            return "Partially Matched";
        case '2':
            return "Match";
        case '4':
            return "Cancel";
        case '5':
            return "Changed";
        case '6':
            return "Pending Cancel";
        case '8':
            return "Rejected";
        case '9':
            return "Pending Approve";
        case 'A':
            return "Pending New";
        case 'E':
            return "Pending Change";
        case 'H':
            return "Cancel Deal";
        case 'O':
            return "Overnight order";
        default:
            return "";
    }
}

const char* GetOrderConditionText(char code) {
    switch (code) {
        case 'A':
            return "ATO";
        case 'C':
            return "ATC";
        case 'K':
            return "MKT";
        case 'L':
            return "MTL";
        case 'M':
            return "MP";
        default:
            return "";
    }
}

void GetSortKeyType(int kind, int field, int* out) {
    // For kinds 1 and 7 the output is left as it was, so the caller must give it a value
    // beforehand.
    if (out == nullptr || kind == 1 || kind == 7) return;
    // One list per kind, with an empty entry at 1 so that the kind stays the index. Fields in the
    // list give 0, others 1: for kind 3, field 4 gives 0 and field 5 gives 1.
    static const std::vector<int> kText[] = {
        {1, 2, 3, 14},   {},        {4, 5, 6, 7, 13, 14, 15}, {1, 2, 3, 4, 9},
        {1, 2, 3, 4, 9}, {0, 1, 2}, {4, 5, 6, 7, 10}};
    if (kind < 0 || kind > 6) {
        *out = 1;
        return;
    }
    const auto& text = kText[kind];
    *out = std::find(text.begin(), text.end(), field) != text.end() ? 0 : 1;
}

bool IsValidAccountText(const std::string& text) {
    if (text == "List All Account") return false;
    // A customer with at least one account may leave the text empty; other users must enter
    // something.
    if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0) {
        if (zeldata::GetAccountCount() == 0) return false;
    } else if (text.empty()) {
        return false;
    }
    // Any text that is present needs seven characters or more: "1234567" passes and "123456" does
    // not.
    return text.empty() || text.size() >= 7;
}

int ShowExportMenu(pal::CWnd* owner, const pal::RECT& rect) {
    if (owner == nullptr) return -1;
    zelcontrol::IMenuEx* menu = zelCreateMenu();
    if (menu == nullptr) return 0;
    pal::CMenu* plain = menu->GetMenu();
    plain->CreatePopupMenu();
    menu->SetTextColor(AccTheme(1));
    menu->SetSelectBorderColor(AccTheme(1));
    menu->SetBackColor(AccTheme(12));
    menu->SetSelectColor(AccTheme(12));
    pal::CLSID clsid{};
    // Export to Excel needs Excel registered on this machine, so the item is greyed when its
    // ProgID is unknown. Saving as Excel stays enabled regardless.
    const bool excel = pal::SUCCEEDED(pal::CLSIDFromProgID("Excel.Application", &clsid));
    menu->AppendItem("Export to Excel", excel ? pal::MF_STRING : pal::MF_STRING | pal::MF_GRAYED,
                     kExportToExcel);
    menu->AppendSeparator(1);
    menu->AppendItem("Save as Excel", pal::MF_STRING, kExportSaveExcel);
    menu->AppendItem("Save as Text", pal::MF_STRING, kExportSaveText);
    menu->AppendSeparator(1);
    menu->AppendItem("Print", pal::MF_STRING, kExportPrint);
    const int command =
        static_cast<int>(pal::TrackPopupMenu(plain->GetSafeHmenu(), pal::TPM_RETURNCMD | pal::TPM_NONOTIFY,
                                             rect.left, rect.bottom, 0, owner->GetSafeHwnd()));
    menu->Destroy();
    // The menu is released only after the command has been read and the menu destroyed; the object
    // must not be used past this line.
    menu->GetUnknown()->Release();
    return command;
}

void LoadGridExport(CAccGrid* grid, IDataExport* exporter, int firstColumn) {
    if (grid == nullptr || exporter == nullptr) return;
    std::vector<int> cols;
    // Hidden columns are left out and the rest close up: with column 1 of 0 to 3 hidden, grid
    // column 2 becomes export column 1. A negative first column counts as 0.
    for (int c = std::max(firstColumn, 0); c < grid->GetNumberCols(); ++c)
        if (grid->GetColWidth(c) > 0) cols.push_back(c);
    const long rows = grid->GetNumberRows();
    // Export row 0 holds the headings, which is why the size has one row more than the grid and
    // grid row r goes to row r + 1.
    exporter->SetSize(static_cast<int>(cols.size()), static_cast<int>(rows + 1));
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        exporter->SetColumnWidth(static_cast<int>(i), grid->GetColWidth(c));
        exporter->SetHeaderCell(static_cast<int>(i), 0, grid->QuickGetText(c, -1), 1, 0x20000000, 0x20000000);
    }
    for (long r = 0; r < rows; ++r) {
        for (std::size_t i = 0; i < cols.size(); ++i) {
            CUGCell cell;
            grid->GetCell(cols[i], r, &cell);
            const short a = cell.GetAlignment();
            const int align = a == kAccAlignLeft ? 0 : a == kAccAlignRight ? 2 : 1;
            exporter->SetCell(static_cast<int>(i), static_cast<int>(r + 1), cell.GetText(), align,
                              ExportTextColour(cell), 0x20000000);
        }
    }
}

int ExportTextColour(const CUGCell& cell) {
    return UGExportColor(cell.GetTextColor());
}

bool RunGridExport(CAccGrid* grid, int command, int firstColumn) {
    // Other commands are turned away before the exporter is touched, so a caller can try this
    // first and handle the rest when it gets false.
    if (command != kExportToExcel && command != kExportSaveExcel && command != kExportSaveText &&
        command != kExportPrint && command != kPopupExportExcel && command != kPopupSaveExcel &&
        command != kPopupSaveText)
        return false;
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr) return false;
    LoadGridExport(grid, exporter, firstColumn);
    switch (command) {
        case kExportToExcel:
        case kPopupExportExcel:
            exporter->ExportToExcel();
            break;
        case kExportSaveExcel:
        case kPopupSaveExcel:
            exporter->SaveAsExcel(0, 0, 0);
            break;
        case kExportSaveText:
        case kPopupSaveText:
            exporter->SaveAsText(0, 0, 0);
            break;
        // Only the print command can reach this branch, given the filter at the top; a new command
        // added there needs its own case here.
        default:
            exporter->Print();
            break;
    }
    // True means the command was an export and was handed on; it does not tell whether the export
    // succeeded.
    return true;
}

void OpenLinkedScreen(pal::CWnd* view, int screen, const std::string& account, const std::string& symbol,
                      bool nvdr, const std::string& volume) {
    // A command that names no screen opens nothing.
    if (screen <= 0) return;
    if (IGlobal* global = vdd_GetIGlobal()) {
        // Cleared before being filled, because code 28 is set only when `nvdr` is true and a value
        // from an earlier call could otherwise stay. All codes must be in place before the screen
        // is invoked below.
        global->ClearGlobalCode();
        global->SetGlobalCode(1, account.c_str());
        global->SetGlobalCode(0, symbol.c_str());
        global->SetGlobalCode(6, volume.c_str());
        global->SetGlobalCode(7, "0");
        if (nvdr) global->SetGlobalCode(28, "1");
    }
    if (zelcore::IZelFacility* facility = GetZelFacility())
        facility->LT_InvokeScreen(view != nullptr ? view->GetSafeHwnd() : 0, screen, 1, 0);
}

// Returns a reference to one shared pointer, null at first, which callers both read and assign. It
// does not own the popup, so whoever destroys the popup has to set it back to null.
COrderDetailWndPopup*& OpenDetailPopup() {
    static COrderDetailWndPopup* open = nullptr;
    return open;
}
