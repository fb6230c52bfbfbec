// The grids of the order detail popup.

#include "orderdetailgrid.h"

#include <cstring>

#include "zelLang/zelLang.h"
#include "zeldrawing/color.h"
#include "zeldrawing/resource.h"
#include "zelutil/coreutil.h"

namespace {

constexpr short kDetailAlignLeft = UG_ALIGNLEFT | UG_ALIGNVCENTER;       // 33
constexpr short kDetailAlignRight = UG_ALIGNRIGHT | UG_ALIGNVCENTER;     // 34
constexpr short kDetailAlignCenter = UG_ALIGNCENTER | UG_ALIGNVCENTER;   // 36
// A cell draws just two of its sides and leaves the others to its neighbours, so adjoining cells
// do not double the line between them.
constexpr short kDetailBorderTopRight = UG_BDR_TTHIN | UG_BDR_RTHIN;     // 6
constexpr short kDetailBorderRightBottom = UG_BDR_RTHIN | UG_BDR_BTHIN;  // 12

// The order form's captions by row: columns 0, 2 and 4.
constexpr const char* kDetailCaptions[9][3] = {
    {"Order No.", "SET Order No.", ""},
    {"Trade Date", "Trade Time", "Trade ID"},
    {"Symbol", "Side", ""},
    {"", "", ""},
    {"Price", "Volume", ""},
    {"", "", ""},
    {"Iceberg Volume", "Validity", "Order Type"},
    {"Status", "Matched", "Balanced"},
    {"Cancel ID", "Cancel Time", "Canceled"},
};

// The weight is a share of the grid's width, not pixels: FitColumns scales it. The align value
// reaches a data cell through FormatRow, not through the column defaults that SetupList sets.
struct DetailColumn {
    const char* heading;
    int weight;
    short align;  // of a data cell
};
constexpr DetailColumn kDealColumns[] = {
    {"Deal Time", 120, kDetailAlignCenter},  {"Deal No.", 90, kDetailAlignCenter},
    {"Trader ID", 110, kDetailAlignCenter},  {"Deal Price", 110, kDetailAlignRight},
    {"Deal Volume", 110, kDetailAlignRight}, {"Deal Amount", 120, kDetailAlignRight},
};
// The order of the entries matters: OnMouseMove and OnHint find the "Detail" column by its fixed
// index 7, so a column put in before it would move the tip to the wrong text.
constexpr DetailColumn kHistoryColumns[] = {
    {"Account", 65, kDetailAlignCenter},   {"Price", 70, kDetailAlignRight},
    {"Volume", 70, kDetailAlignRight},     {"Iceberg", 70, kDetailAlignRight},
    {"NVDR", 50, kDetailAlignCenter},      {"Time", 60, kDetailAlignCenter},
    {"Trader ID", 70, kDetailAlignCenter}, {"Detail", 270, kDetailAlignLeft},
};

}  // namespace

// ---- CUGDrawEditType ----

void CUGDrawEditType::OnDraw(pal::CDC* dc, pal::RECT* rect, int, long, CUGCell* cell, int, int) {
    // The cell's param picks what is drawn: 1 gives the icon and the text, 0 the text alone, and
    // any other value only the background and the border. The border set here replaces whatever
    // the cell carried, so it has to come before DrawBorder.
    dc->FillSolidRect(rect, cell->GetBackColor());
    cell->SetBorder(kDetailBorderTopRight);
    DrawBorder(dc, rect, nullptr, cell);
    const long param = cell->GetParam();
    if (param == 1) {
        if (void* icon = GetImageResource(GetResourceInstance(), zeldrawing::MakeIntResource(301), 1, 0, 0)) {
            const int height = rect->bottom - rect->top;
            // The icon is 18 pixels high and sits one pixel below the middle: in a 25 pixel row, 1
            // + (25 - 18) / 2 puts it 4 pixels under the top.
            dc->DrawState(pal::POINT{rect->left + 4, rect->top + 1 + (height - 18) / 2}, pal::SIZE{18, 18},
                          static_cast<pal::HICON>(icon), pal::DST_ICON);
            ReleaseResource(icon);
        }
    }
    if (param == 0 || param == 1) {
        // The cell's own font wins over the grid's default. With neither, the device context keeps
        // the font it has, and then nothing is selected back at the end.
        pal::CFont* font =
            cell->GetFont() != nullptr ? cell->GetFont() : (m_ctrl ? m_ctrl->GetDefFont() : nullptr);
        pal::CFont* old = font != nullptr ? dc->SelectObject(font) : nullptr;
        dc->SetBkMode(pal::TRANSPARENT);
        dc->SetTextColor(cell->GetTextColor() != UG_NOCOLOR ? cell->GetTextColor() : zelGetColor2(2, 1));
        pal::RECT text{rect->left, rect->top + 2, rect->right - 5, rect->bottom};
        dc->DrawText(cell->GetText(), &text,
                     pal::DT_RIGHT | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
        if (old != nullptr) dc->SelectObject(old);
    }
}

// ---- COrdDetailGrid ----

COrdDetailGrid::COrdDetailGrid(pal::CWnd* owner) : m_pOwner(owner) {
    // The two indexes are what cells store as their type, so both types must be registered before
    // SetCellEditable or AttachWindow writes one into a cell.
    m_nWndTypeIndex = AddCellType(&m_wndType);
    m_nDrawEditIndex = AddCellType(&m_drawEditType);
}

COrdDetailGrid::~COrdDetailGrid() {
    if (m_tip.IsWindow()) {
        m_tip.DelTool(TipWindow());
        m_tip.DestroyWindow();
    }
}

pal::CWnd* COrdDetailGrid::TipWindow() {
    return this;
}

void COrdDetailGrid::OnSetup() {
    SetDefFont(0);
    // The cells are given the address of this pen as their border colour, so it is created before
    // either layout runs and has to live as long as the grid draws.
    m_penGrid.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 1));
    SetTH_NumberRows(0);
    SetSH_Width(0);
    SetSH_NumberCols(0);
    SetNumberRows(0, pal::TRUE);
    SetNumberCols(0, pal::TRUE);
    SetDefRowHeight(25);
    SetHS_Height(0);
    SetVScrollMode(1);
    SetHScrollMode(1);
    EnableExcelBorders(pal::FALSE);
    SetHighlightRow(pal::FALSE);
    UseHints(pal::TRUE);

    // The tool is registered once with an empty text, and SetTip changes that text later. If the
    // tip window cannot be created the grid still works, because its other uses check IsWindow
    // first.
    if (m_tip.Create(nullptr, pal::TTS_ALWAYSTIP)) {
        m_tip.SetWindowPos(pal::wndTopMost, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
        m_tip.SetMaxTipWidth(10000);
        m_tip.AddTool(TipWindow(), "");
        if (pal::CFont* font = GetFont(0)) m_tip.SetFont(font);
        m_tip.Activate(pal::TRUE);
    }

    // The layout is chosen here once, so m_nKind must already be set when the grid's setup runs.
    if (m_nKind == kOrderForm)
        SetupOrderForm();
    else
        SetupList();
}

void COrdDetailGrid::SetupOrderForm() {
    SetTH_NumberRows(0);
    SetTH_Height(0);
    SetTH_RowHeight(-1, 0);
    SetVS_Width(0);
    SetNumberRows(9, pal::TRUE);
    SetNumberCols(6, pal::TRUE);
    m_weights = {50, 64, 50, 48, 50, 48};
    for (int col = 0; col < 6; ++col) {
        CUGCell def;
        GetColDefault(col, &def);
        def.SetAlignment(col % 2 == 0 ? kDetailAlignLeft : kDetailAlignRight);
        SetColDefault(col, &def);
    }
    for (int col = 0; col < 6; ++col)
        for (long row = 0; row < 9; ++row) {
            // In rows 3 and 5 the cells outside column 1 have no top line, so they read as one
            // block with the row above. Column 1 keeps its line because it holds a separate value
            // there.
            QuickSetBorderColor(col, row, &m_penGrid);
            QuickSetBorder(col, row,
                           (row == 3 || row == 5) && col != 1 ? UG_BDR_RTHIN : kDetailBorderTopRight);
            if (IsCaptionCell(col, row)) {
                QuickSetFont(col, row, 1);
                QuickSetBackColor(col, row, zelGetColor2(5, 1));
            } else {
                QuickSetBackColor(col, row, zelGetColor2(8, 1));
            }
        }
    for (long row = 0; row < 9; ++row)
        for (int k = 0; k < 3; ++k)
            QuickSetText(2 * k, row, EXLC(kDetailCaptions[row][k]));
    // The joined areas, columns 4 and 5 of row 0 and of rows 2 to 5, are those where column 4 has
    // no caption. IsCaptionCell leaves out the same rows, so the two must be changed together.
    JoinCells(4, 0, 5, 0);
    JoinCells(4, 2, 5, 5);
    FitColumns();
    RedrawAll();
}

void COrdDetailGrid::SetupList() {
    const bool deals = m_nKind == kDeals;
    const DetailColumn* columns = deals ? kDealColumns : kHistoryColumns;
    const int count =
        deals ? static_cast<int>(std::size(kDealColumns)) : static_cast<int>(std::size(kHistoryColumns));
    SetTH_NumberRows(1);
    SetTH_Height(25);
    SetTH_RowHeight(-1, 25);
    SetVS_Width(16);  // the kit's grids have no vertical bar until given a width
    SetNumberRows(0, pal::TRUE);
    SetNumberCols(count, pal::TRUE);
    EnableTitleBorders(pal::FALSE);
    // Emptied first because the loop appends: a second setup would otherwise leave more weights
    // than columns.
    m_weights.clear();
    for (int col = 0; col < count; ++col) {
        QuickSetText(col, -1, EXLC(columns[col].heading));
        QuickSetAlignment(col, -1, kDetailAlignCenter);
        CUGCell def;
        GetColDefault(col, &def);
        // These defaults hold for a row only until FormatRow gives its cells the alignment of
        // their column.
        def.SetAlignment(deals ? kDetailAlignCenter : kDetailAlignRight);
        def.SetBorder(UG_BDR_BTHIN);
        SetColDefault(col, &def);
        QuickSetBorderColor(col, -1, &m_penGrid);
        QuickSetBorder(col, -1, kDetailBorderRightBottom);
        m_weights.push_back(columns[col].weight);
    }
    FitColumns();
}

bool COrdDetailGrid::IsCaptionCell(int col, long row) const {
    if (m_nKind != kOrderForm) return false;
    if (col == 0 || col == 2) return true;
    return col == 4 && (row == 1 || row == 6 || row == 7 || row == 8);
}

// Spreads the grid's width over the columns by weight. The order form's weights add up to 310, so
// at a width of 800 the first five columns get 129, 165, 129, 123 and 129 pixels, and the last
// gets the remaining 125. A resize that comes before the weights are set, or without a window,
// changes nothing.
void COrdDetailGrid::FitColumns() {
    if (m_weights.empty() || !IsWindow()) return;
    pal::RECT rc{};
    GetWindowRect(&rc);
    // The width of the vertical bar's rectangle: the kit shows the lists' bar always (it hides a
    // bar only when asked to), so the rectangle is the bar's set width; the form has none.
    const int width = (rc.right - rc.left) - GetVS_Width();
    int total = 0;
    for (int w : m_weights)
        total += w;
    if (total <= 0) return;
    const double factor = static_cast<double>(width) / total;
    const int last = static_cast<int>(m_weights.size()) - 1;
    int used = 0;
    for (int col = 0; col < last; ++col) {
        // The cast drops the fraction, so the rounded widths can fall a few pixels short of the
        // total; the last column takes up that difference.
        const int w = static_cast<int>(m_weights[static_cast<std::size_t>(col)] * factor);
        SetColWidth(col, w);
        used += w;
    }
    if (m_weights[static_cast<std::size_t>(last)] != 0) SetColWidth(last, width - used);
}

// Unlike FitColumns, this keeps the widths of the other columns and gives the last one what is
// left of the client area beside the vertical bar.
void COrdDetailGrid::FitLastColumn() {
    const int count = GetNumberCols();
    if (count > 0) {
        pal::RECT client{};
        GetClientRect(&client);
        int width = client.right - client.left;
        for (int col = 0; col < count - 1; ++col)
            width -= GetColWidth(col);
        width -= GetVS_Width();
        SetColWidth(count - 1, width);
    }
    RedrawAll();
}

void COrdDetailGrid::OnSize(pal::UINT type, int cx, int cy) {
    CUGCtrl::OnSize(type, cx, cy);
    // Each resize works the widths out from the weights again, which overwrites a width set by
    // FitLastColumn.
    FitColumns();
}

// Meant to be called for a list row once it exists. Each cell is read, changed and written back,
// so its text survives; heading rows and the order form are left alone.
void COrdDetailGrid::FormatRow(long row) {
    const int count = GetNumberCols();
    if (row < 0 || count <= 0 || !IsList()) return;
    const DetailColumn* columns = m_nKind == kDeals ? kDealColumns : kHistoryColumns;
    for (int col = 0; col < count; ++col) {
        CUGCell cell;
        GetCell(col, row, &cell);
        cell.SetBorder(kDetailBorderRightBottom);
        cell.SetAlignment(columns[col].align);
        SetCell(col, row, &cell);
    }
}

// Switching a cell off keeps the drawing type and only sets the param to 0, so the text stays in
// the same place and just the icon goes. IsCellEditable therefore tests both type and param.
void COrdDetailGrid::SetCellEditable(int col, long row, pal::BOOL editable) {
    if (m_nKind != kOrderForm) return;
    CUGCell cell;
    GetCell(col, row, &cell);
    cell.SetCellType(m_nDrawEditIndex);
    cell.SetParam(editable ? 1 : 0);
    SetCell(col, row, &cell);
    RedrawCell(col, row);
}

bool COrdDetailGrid::IsCellEditable(int col, long row) const {
    CUGCell cell;
    GetCell(col, row, &cell);
    return cell.GetCellType() == m_nDrawEditIndex && cell.GetParam() == 1;
}

// One window type serves the whole grid and holds one window, so only one cell should be attached
// at a time; detach the earlier cell first. While attached, the cell does not count as editable,
// since its type has changed.
void COrdDetailGrid::AttachWindow(int col, long row, pal::CWnd* window) {
    m_wndType.SetWindow(window);
    CUGCell cell;
    GetCell(col, row, &cell);
    cell.SetCellType(static_cast<int>(m_nWndTypeIndex));
    SetCell(col, row, &cell);
    RedrawCell(col, row);
}

// This clears the text and the drawing type as well, so the caller has to write the value back and
// call SetCellEditable again if the cell is to show its icon.
void COrdDetailGrid::DetachCell(int col, long row) {
    CUGCell cell;
    GetCell(col, row, &cell);
    cell.SetCellType(-1);
    cell.SetText("");
    SetCell(col, row, &cell);
    RedrawCell(col, row);
}

// SendMessage returns only after the owner has handled the notice, so the owner may already have
// changed this grid when the caller goes on.
void COrdDetailGrid::Notify(int code, pal::LPARAM lParam) {
    if (m_pOwner != nullptr && m_pOwner->IsWindow())
        m_pOwner->SendMessage(kNotice, static_cast<pal::WPARAM>(code), lParam);
}

void COrdDetailGrid::OnLClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int) {
    if (m_nKind != kOrderForm || updn != 1 || m_pOwner == nullptr) return;
    bool notify = false;
    if (col == 1 && (row == 3 || row == 5)) notify = true;
    // The price can be clicked only while the price type in the cell below reads exactly "LIMIT";
    // the volume in column 3 has no such condition.
    if (col == 1 && row == 4) notify = std::strcmp(QuickGetText(1, 5), "LIMIT") == 0;
    if (col == 3 && row == 4) notify = true;
    // The column goes into the low word and the row into the high word: column 3 of row 4 arrives
    // as 0x00040003. Whether the cell is editable is not tested here.
    if (notify) Notify(kNoticeClick, pal::MAKELONG(col, row));
}

void COrdDetailGrid::OnGetCell(int col, long row, CUGCell* cell) {
    cell->SetTextColor(zelGetColor2(2, 1));
    cell->SetBorderColor(&m_penGrid);
    if (m_nKind == kOrderForm) {
        if (IsCaptionCell(col, row)) cell->SetBackColor(zelGetColor2(5, 1));
        return;
    }
    // List colours follow from the row number, even rows 8 and odd rows 9, so appended rows need
    // no colour of their own.
    if (row < 0)
        cell->SetBackColor(zelGetColor2(5, 1));
    else
        cell->SetBackColor(zelGetColor2(row % 2 == 0 ? 8 : 9, 1));
}

int COrdDetailGrid::OnCellTypeNotify(long, int, long row, long, long) {
    return row >= 0 ? pal::TRUE : pal::FALSE;
}

void COrdDetailGrid::SetTip(bool shown, const std::string& text) {
    // The flag decides whether PreTranslateMessage passes mouse messages to the tip, so it must
    // change together with the text.
    m_bTipShown = shown;
    if (m_tip.IsWindow()) m_tip.UpdateTipText(text.c_str(), TipWindow());
}

std::string COrdDetailGrid::GetTipText() const {
    std::string text;
    if (m_tip.IsWindow()) m_tip.GetText(text, const_cast<COrdDetailGrid*>(this)->TipWindow());
    return text;
}

void COrdDetailGrid::OnMouseMove(int col, long row, pal::POINT*, pal::UINT, int) {
    if (m_nKind == kHistory && col == 7 && row >= 0) {
        std::string text = QuickGetText(col, row);
        trimStringA(text, " ");
        // A detail of "-" leaves the tip as it is.
        if (text != "-") SetTip(true, text);
        return;
    }
    SetTip(false, "");
}

// The hint string is left unfilled; the text is shown through the grid's own tip window instead.
int COrdDetailGrid::OnHint(int col, long row, int, std::string*) {
    if (m_nKind == kHistory && col == 7 && row >= 0)
        SetTip(true, QuickGetText(col, row));
    else
        SetTip(false, "");
    return pal::TRUE;
}

pal::BOOL COrdDetailGrid::PreTranslateMessage(pal::MSG* msg) {
    // A tooltip control that does not subclass its tool sees the mouse only through relayed
    // messages. Holding them back while the flag is off keeps the tip from appearing over other
    // cells.
    if (m_bTipShown && m_tip.IsWindow() &&
        (msg->message == pal::WM_MOUSEMOVE || msg->message == pal::WM_LBUTTONDOWN ||
         msg->message == pal::WM_LBUTTONUP))
        m_tip.RelayEvent(msg);
    return CUGCtrl::PreTranslateMessage(msg);
}

// The end of the list counts a last row that is partly shown: a popup of fixed height often
// shows its last row cut, and the user who scrolled to it has reached the end.
bool COrdDetailGrid::AtListEnd() const {
    // Row numbers start at 0: with 10 rows, a bottom row of 9 is the end and 8 is not.
    return GetBottomRow() + 1 >= GetNumberRows();
}

void COrdDetailGrid::OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) {
    // SB_ENDSCROLL comes when the user lets go of the bar, so dragging the thumb gives one notice
    // rather than one per step. The kind tells the owner which list wants more rows.
    if (code == pal::SB_ENDSCROLL && IsList() && AtListEnd()) Notify(kNoticeEnd, m_nKind);
    CUGCtrl::OnVScroll(code, pos, bar);
}

pal::BOOL COrdDetailGrid::OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) {
    if (m_nKind == kOrderForm) return pal::TRUE;
    // The test runs before the wheel moves the list, so the step that reaches the end sends
    // nothing and the next one does. Further steps at the end send the notice again, so the owner
    // must cope with repeats.
    if (IsList() && AtListEnd()) Notify(kNoticeEnd, m_nKind);
    return CUGCtrl::OnMouseWheel(flags, delta, screen_point);
}
