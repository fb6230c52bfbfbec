// The memo list.

#include "memolist.h"

#include <algorithm>

#include "../controls/popupmenu.h"
#include "pal/controls/menu.h"
#include "zelLang/zelLang.h"
#include "zeldrawing/font.h"
#include "zodori.h"

namespace {

// Runs a report list that draws its own rows, fits its columns to the window and shows a tip for
// the cell under the mouse. Each row owns a heap-allocated vector of cells whose address is kept
// in the item data; it is freed when the list is emptied or its window destroyed. During a sort
// the item data points to temporary entries instead, and sorting_ tells Cells to look through
// them. Clicks, focus changes, mouse moves and menu choices go to the parent as event numbers that
// depend on listKind.
constexpr pal::COLORREF kLineColour = 0xB18A49;
constexpr pal::UINT kHdnBeginTrackA = pal::HDN_FIRST - 6;
constexpr pal::UINT kHdnBeginTrackW = pal::HDN_FIRST - 26;
constexpr pal::UINT kHdnItemChangingA = pal::HDN_FIRST - 0;

}  // namespace

// ---- sort ----

CMemoListSortClass::CMemoListSortClass(CCexMemoListCtrl* list, int column) : m_list(list) {
    // From here until the destructor, Cells treats the item data as an Entry and takes the cell
    // pointer out of it.
    list->sorting_ = true;
    const int rows = list->GetItemCount();
    // The reserve is required, not just faster: the item data keeps the addresses of the entries,
    // and a reallocation while the vector grows would leave the earlier ones dangling.
    m_entries.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        m_entries.push_back(CSortClass::Entry{static_cast<pal::LPARAM>(list->pal::CListCtrl::GetItemData(r)),
                                              list->GetItemText(r, column)});
        list->pal::CListCtrl::SetItemData(r, reinterpret_cast<pal::DWORD_PTR>(&m_entries.back()));
    }
}

// Puts the cell pointers back. Sorting moves each row together with its item data, so a row still
// points to its own entry whatever its new position is, and the entry holds that row's original
// value.
CMemoListSortClass::~CMemoListSortClass() {
    const int rows = m_list->GetItemCount();
    for (int r = 0; r < rows; ++r) {
        auto* entry = reinterpret_cast<CSortClass::Entry*>(m_list->pal::CListCtrl::GetItemData(r));
        if (entry != nullptr)
            m_list->pal::CListCtrl::SetItemData(r, static_cast<pal::DWORD_PTR>(entry->data));
    }
    m_list->sorting_ = false;
}

// The direction travels in the sign of the type: a descending text sort passes -2, an ascending
// one 2. The compare function receives the item data, which are Entry pointers while this object
// lives.
void CMemoListSortClass::Sort(int ascending, int type) {
    m_list->SortItems(&CSortClass::Compare, static_cast<pal::DWORD_PTR>(ascending ? type : -type));
}

// ---- list ----

CCexMemoListCtrl::CCexMemoListCtrl() {
    SetHeaderObject(&headerCtrl);
    normalFont = zelGetCFont(4);
    boldFont = zelGetCFont(3);
}

CCexMemoListCtrl::~CCexMemoListCtrl() {
    // The window has to go while this object is still complete. WM_DESTROY then reaches this
    // class's WindowProc, which frees the rows; from the base destructor the override would no
    // longer be called.
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CCexMemoListCtrl::Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) {
    if (!pal::CListCtrl::Create(style, rect, parent, id)) return pal::FALSE;
    // Lets the header read titles and colours from this list. WM_DESTROY clears the pointer again.
    headerCtrl.ownerList = this;
    headerCtrl.ModifyStyle(0, pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN);
    if (normalFont != nullptr) headerCtrl.SetFont(normalFont, pal::FALSE);
    if (m_tips.Create(this)) m_tips.SetMaxTipWidth(500);
    return pal::TRUE;
}

// Before the header window exists, the column records are the only count there is.
int CCexMemoListCtrl::GetColumnCount() const {
    return headerCtrl.IsWindow() ? headerCtrl.GetItemCount() : static_cast<int>(columns.size());
}

// Keeps the column records in step with the control's columns. An index outside the present range
// appends the record. The record goes in before the control's column, so the fitting that follows
// already has its settings.
int CCexMemoListCtrl::InsertColumn(int index, const char* title) {
    Column record;
    record.title = title != nullptr ? title : "";
    const auto at =
        index >= 0 && index < static_cast<int>(columns.size()) ? columns.begin() + index : columns.end();
    columns.insert(at, record);
    SetRedraw(pal::FALSE);
    const int made = pal::CListCtrl::InsertColumn(index, record.title.c_str(), pal::LVCFMT_LEFT, -1);
    FitColumns();
    SetRedraw(pal::TRUE);
    drawEnabled = true;
    Invalidate();
    return made;
}

// A weight is a share of totalStretch, the sum over the stretched columns. Setting one also
// switches fitting on; until then FitColumns returns at once and columns keep the width they were
// inserted with.
void CCexMemoListCtrl::SetColumnStretch(int column, int weight) {
    if (column < 0 || column >= static_cast<int>(columns.size())) return;
    columns[static_cast<std::size_t>(column)].stretch = weight;
    totalStretch += weight;
    fitEnabled = true;
    FitColumns();
}

void CCexMemoListCtrl::SetColumnSortable(int column) {
    if (column < 0 || column >= static_cast<int>(columns.size())) return;
    columns[static_cast<std::size_t>(column)].sortable = 1;
    // Makes SortByColumn compare this column as text, type 2.
    columns[static_cast<std::size_t>(column)].numeric = 0;
}

int CCexMemoListCtrl::AverageCharWidth() {
    pal::CDC* dc = GetDC();
    if (dc == nullptr) return 7;
    pal::CFont* old = normalFont != nullptr ? dc->SelectObject(normalFont) : nullptr;
    pal::TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    if (old != nullptr) dc->SelectObject(old);
    ReleaseDC(dc);
    return tm.tmAveCharWidth;
}

// Columns with stretch -1 take their width from a character count, and the others share what is
// left by weight. For example, with W 400, characters 6 wide and padding 4, a fixed column of 10
// characters takes 68 and leaves 332. Weights 1 and 2 then give 110 and 221, and the last column
// gets the pixel lost to rounding, making 222.
void CCexMemoListCtrl::FitColumns() {
    if (!fitEnabled || !IsWindow()) return;
    const int c = AverageCharWidth();
    pal::RECT client;
    GetClientRect(&client);
    const int W = client.right - client.left;
    const int p = textPadding;
    int fixed = 0;
    for (const Column& col : columns)
        if (col.stretch == -1) fixed += col.widthChars * c + 2 * p;
    const int rest = W - fixed;
    std::vector<int> widths;
    int stretched = 0;
    for (const Column& col : columns) {
        int w = col.widthChars * c + 2 * p;
        if (col.stretch != -1 && totalStretch != 0) {
            // The product is formed in 64 bits so that it can't overflow before the division. If
            // the fixed columns are wider than the window, rest is negative and the width ends up
            // as 0 below.
            w = static_cast<int>(static_cast<long long>(col.stretch) * rest / totalStretch);
            stretched += std::max(w, 0);
        }
        widths.push_back(std::max(w, 0));
    }
    // A last column of width 0 stays hidden instead of absorbing the remainder.
    if (!widths.empty() && widths.back() != 0) {
        int sum = 0;
        for (int w : widths)
            sum += w;
        widths.back() += W - sum;
        // When all rows fit on one page, the extra pixel moves the last column's separator, drawn
        // at its right edge minus one, just outside the client area.
        if (GetCountPerPage() >= GetItemCount()) widths.back() += 1;
    }
    for (std::size_t i = 0; i < widths.size() && static_cast<int>(i) < GetColumnCount(); ++i)
        SetColumnWidth(static_cast<int>(i), widths[i]);
    // The flag outlives this call: WM_NCCALCSIZE reads it to keep the horizontal bar away.
    noHorizontalScroll = stretched > 1 ? 1 : 0;
    if (noHorizontalScroll) ShowScrollBar(pal::SB_HORZ, pal::FALSE);
}

// The one place that turns item data into cells, both during and outside a sort. The result is
// null for a row out of range and for a row whose data is still 0, as it is between the base
// insertion and SetItemData, so callers must check it. The row keeps ownership.
std::vector<CCexMemoListCtrl::Cell>* CCexMemoListCtrl::Cells(int row) const {
    if (row < 0 || row >= GetItemCount()) return nullptr;
    pal::DWORD_PTR data = pal::CListCtrl::GetItemData(row);
    if (sorting_ && data != 0)
        data = static_cast<pal::DWORD_PTR>(reinterpret_cast<CSortClass::Entry*>(data)->data);
    return reinterpret_cast<std::vector<Cell>*>(data);
}

const std::vector<CCexMemoListCtrl::Cell>* CCexMemoListCtrl::RowCells(int row) const {
    return Cells(row);
}

// The number of cells is fixed here from the current column count, so columns must be inserted
// before rows. A column added later has no cell in older rows: SetItemText refuses it, and
// DrawItem uses the list's own background and black text.
int CCexMemoListCtrl::InsertItem(int row, const char* text, const char* text2, const char* text3,
                                 pal::COLORREF textColor, pal::COLORREF back, int bold) {
    if (row < 0 || GetColumnCount() == 0) return -1;
    const int made = pal::CListCtrl::InsertItem(row, text != nullptr ? text : "");
    if (made < 0) return -1;
    auto* cells = new std::vector<Cell>(static_cast<std::size_t>(GetColumnCount()));
    (*cells)[0].text = text != nullptr ? text : "";
    (*cells)[0].text2 = text2 != nullptr ? text2 : "";
    (*cells)[0].textColor = textColor;
    (*cells)[0].cellBackColor = back;
    (*cells)[0].bold = bold;
    if (cells->size() > 1 && text3 != nullptr) (*cells)[1].text = text3;
    // Hands the vector over to the row, using the index the control returned, which can differ
    // from the one asked for.
    pal::CListCtrl::SetItemData(made, reinterpret_cast<pal::DWORD_PTR>(cells));
    // The header's base line depends on whether the list has rows, so a new first row may make it
    // out of date.
    if (row == 0 && horizontalLines && headerCtrl.IsWindow()) headerCtrl.Invalidate();
    return made;
}

// Gives the first cell the list's current background colour, copied now; a later change of
// backColor does not reach this cell.
int CCexMemoListCtrl::InsertItem(int row, const char* text, const char* text2, const char* text3,
                                 pal::COLORREF textColor, int bold) {
    return InsertItem(row, text, text2, text3, textColor, backColor, bold);
}

// Here the first cell is white whatever backColor is, and the second cell's text stays empty.
int CCexMemoListCtrl::InsertItem(int row, const char* text, const char* text2, pal::COLORREF textColor,
                                 int bold) {
    return InsertItem(row, text, text2, nullptr, textColor, 0xFFFFFF, bold);
}

// Writes the text both to the cell record and to the control. Rows without cells and columns
// beyond the row's cells are refused with FALSE, leaving both untouched.
pal::BOOL CCexMemoListCtrl::SetItemText(int row, int column, const char* text) {
    std::vector<Cell>* cells = Cells(row);
    if (cells == nullptr || column < 0 || column >= static_cast<int>(cells->size())) return pal::FALSE;
    (*cells)[static_cast<std::size_t>(column)].text = text != nullptr ? text : "";
    const pal::BOOL ok = pal::CListCtrl::SetItemText(row, column, text);
    if (drawEnabled) {
        pal::RECT rc{};
        GetSubItemRect(row, column, pal::LVIR_BOUNDS, &rc);
        rc.left -= 2;
        rc.top -= 2;
        rc.right += 2;
        rc.bottom += 2;
        InvalidateRect(&rc);
        // Repaints at once instead of waiting for the next paint message, so each call costs a
        // redraw while drawEnabled is set.
        UpdateWindow();
    }
    return ok;
}

// Zeroing the data makes a second pass harmless, since deleting null does nothing. That matters
// because both DeleteAllItems and WM_DESTROY come here.
void CCexMemoListCtrl::FreeRows() {
    for (int r = 0; r < GetItemCount(); ++r) {
        delete Cells(r);
        pal::CListCtrl::SetItemData(r, 0);
    }
}

pal::BOOL CCexMemoListCtrl::DeleteAllItems() {
    // The tip's cell goes with its row.
    if (m_tipTool != 0 && m_tips.IsWindow()) m_tips.DelTool(this, m_tipTool);
    m_tipTool = 0;
    // Must come before the base call, because the item data removed with the rows holds the only
    // pointers to the cells.
    FreeRows();
    return pal::CListCtrl::DeleteAllItems();
}

std::string CCexMemoListCtrl::GetColumnTitle(int column) const {
    if (column < 0 || column >= static_cast<int>(columns.size())) return {};
    return columns[static_cast<std::size_t>(column)].title;
}

int CCexMemoListCtrl::GetSelectedRow() const {
    return GetNextItem(-1, pal::LVNI_SELECTED);
}

void CCexMemoListCtrl::SortByColumn(int column, int ascending) {
    if (column < 0 || column >= static_cast<int>(columns.size()) ||
        !columns[static_cast<std::size_t>(column)].sortable)
        return;
    SetRedraw(pal::FALSE);
    {
        // The inner scope ends the sort object before redrawing is switched on, so the cell
        // pointers are back in the item data by the time rows are painted.
        CMemoListSortClass sort(this, column);
        sort.Sort(ascending, columns[static_cast<std::size_t>(column)].numeric ? 1 : 2);
    }
    sortColumn = column;
    sortAscending = ascending;
    SetRedraw(pal::TRUE);
    drawEnabled = true;
    Invalidate();
}

// For the first column the tip joins both texts of the cell: "Alpha" and "12" give "Alpha(12)".
// Other columns show their full item text, including what DrawItem cuts off.
std::string CCexMemoListCtrl::TipText(int row, int column) const {
    if (column == 0) {
        const std::vector<Cell>* cells = Cells(row);
        if (cells == nullptr || cells->empty()) return {};
        return (*cells)[0].text + "(" + (*cells)[0].text2 + ")";
    }
    return GetItemText(row, column);
}

// Keeps at most one tool registered, for the cell under the mouse, and replaces it when the mouse
// enters another cell. Outside the cells, or when the list is not in report style, the old tool is
// removed and none is added.
void CCexMemoListCtrl::TrackTip(pal::POINT client) {
    if (!m_tips.IsWindow()) return;
    const int row = (GetStyle() & pal::LVS_TYPEMASK) == pal::LVS_REPORT ? HitTest(client) : -1;
    int column = -1;
    pal::RECT cell{};
    for (int c = 0; row >= 0 && c < GetColumnCount(); ++c) {
        pal::RECT rc{};
        // The label rectangle is used because, for column 0, the bounds rectangle spans the whole
        // row and would match in every column.
        if (GetSubItemRect(row, c, pal::LVIR_LABEL, &rc) && client.x >= rc.left && client.x < rc.right) {
            column = c;
            cell = rc;
            break;
        }
    }
    // Packs row and column into one id: row 2, column 3 gives 2048 + 3 + 1 = 2052. The 1 keeps row
    // 0, column 0 apart from 0, which means no tool. Ids stay distinct as long as there are fewer
    // than 1024 columns.
    const pal::UINT_PTR tool =
        column >= 0 ? (static_cast<pal::UINT_PTR>(row) << 10) + static_cast<pal::UINT_PTR>(column) + 1 : 0;
    if (tool != 0 && tool == m_tipTool) {
        // The same cell: its text may have changed since (a refill, a sort).
        if (std::string text = TipText(row, column); text != tipText) {
            tipText = std::move(text);
            m_tips.UpdateTipText(tipText.c_str(), this, tool);
        }
        return;
    }
    if (m_tipTool != 0) m_tips.DelTool(this, m_tipTool);
    m_tipTool = 0;
    if (tool == 0) return;
    pal::RECT clientRect;
    GetClientRect(&clientRect);
    // A cell that is partly scrolled out gets a tool only for its visible part.
    cell.left = std::max(cell.left, clientRect.left);
    cell.top = std::max(cell.top, clientRect.top);
    cell.right = std::min(cell.right, clientRect.right);
    cell.bottom = std::min(cell.bottom, clientRect.bottom);
    tipText = TipText(row, column);
    // The id is remembered only on success, so after a failure the next mouse move tries again.
    if (m_tips.AddTool(this, tipText.c_str(), &cell, tool)) m_tipTool = tool;
    // The move that found the cell starts the tip's wait.
    pal::MSG msg{};
    msg.hwnd = m_hWnd;
    msg.message = pal::WM_MOUSEMOVE;
    msg.pt = client;
    ClientToScreen(&msg.pt);
    m_tips.RelayEvent(&msg);
}

// Row height is the font's height plus 10, so 13 gives 23; without a font or device context it
// stays 20.
void CCexMemoListCtrl::MeasureItem(pal::LPMEASUREITEMSTRUCT mis) {
    int height = 20;
    if (normalFont != nullptr) {
        if (pal::CDC* dc = GetDC()) {
            pal::CFont* old = dc->SelectObject(normalFont);
            pal::TEXTMETRIC tm{};
            dc->GetTextMetrics(&tm);
            dc->SelectObject(old);
            ReleaseDC(dc);
            height = tm.tmHeight + 10;
        }
    }
    mis->itemHeight = static_cast<pal::UINT>(height);
    FitColumns();
}

void CCexMemoListCtrl::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    // WM_SIZE only sets this flag; the fitting waits until the next row is drawn, so several size
    // changes in a row cost one fit.
    if (refitOnDraw) {
        refitOnDraw = 0;
        FitColumns();
    }
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    const int row = static_cast<int>(dis->itemID);
    const std::vector<Cell>* cells = Cells(row);
    const bool selected = (GetItemState(row, pal::LVIS_SELECTED) & pal::LVIS_SELECTED) != 0;
    const bool focus = pal::CWnd::GetFocus() == this;
    // Without the focus, the selection is shown only if the window style asks for it.
    const bool showSel = focus || (GetStyle() & pal::LVS_SHOWSELALWAYS);
    const bool fullRow = (GetExtendedStyle() & pal::LVS_EX_FULLROWSELECT) != 0;
    pal::CPen pen(pal::PS_SOLID, 1, kLineColour);
    pal::CPen* oldPen = dc->SelectObject(&pen);
    dc->SetBkMode(pal::TRANSPARENT);
    int left = dis->rcItem.left;
    const bool lastRow = row == GetItemCount() - 1;
    for (int c = 0; c < GetColumnCount(); ++c) {
        pal::RECT cell{left, dis->rcItem.top, left + GetColumnWidth(c), dis->rcItem.bottom};
        left = cell.right;
        const Cell* info = cells != nullptr && c < static_cast<int>(cells->size())
                               ? &(*cells)[static_cast<std::size_t>(c)]
                               : nullptr;
        pal::COLORREF back = info != nullptr ? info->cellBackColor : backColor;
        // The selection colour replaces the cell's own background, in the first column only unless
        // full-row selection is on.
        if (selected && showSel && (fullRow || c == 0)) back = selectionColor;
        pal::CBrush brush(back);
        dc->FillRect(&cell, &brush);
        if (verticalLines) {
            dc->MoveTo(cell.right - 1, cell.top);
            dc->LineTo(cell.right - 1, cell.bottom);
        }
        if (horizontalLines) {
            dc->MoveTo(cell.left, cell.top);
            dc->LineTo(cell.right, cell.top);
        }
        // Each row draws only its top line, so the last row has to close the grid at the bottom.
        // It does so even when horizontalLines is off.
        if (lastRow) {
            dc->MoveTo(cell.left, cell.bottom - 1);
            dc->LineTo(cell.right, cell.bottom - 1);
        }
        std::string text = GetItemText(row, c);
        if (c == 1) {
            // A memo's text shows on one line: the first line break or tab ends it.
            const std::size_t cut = text.find_first_of("\r\n\t");
            if (cut != std::string::npos) text.resize(cut);
        }
        // Background and lines are already drawn at this point, so an empty cell still looks
        // complete.
        if (text.empty()) continue;
        dc->SetTextColor(info != nullptr ? info->textColor : 0);
        // The first cell's bold flag decides the font for the whole row.
        pal::CFont* font = cells != nullptr && !cells->empty() && (*cells)[0].bold ? boldFont : normalFont;
        pal::CFont* oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
        pal::RECT textRect{cell.left + textPadding, cell.top, cell.right - textPadding, cell.bottom};
        const int flags =
            c < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(c)].drawFlags : 0;
        dc->DrawText(text.c_str(), -1, &textRect,
                     static_cast<pal::UINT>(flags) | pal::DT_SINGLELINE | pal::DT_VCENTER | pal::DT_NOPREFIX |
                         pal::DT_END_ELLIPSIS | pal::DT_WORD_ELLIPSIS);
        if (oldFont != nullptr) dc->SelectObject(oldFont);
    }
    dc->SelectObject(oldPen);
}

// Uses SendMessage, so the parent has finished handling the event when this returns. It may have
// changed the rows in the meantime, so callers should not keep cell pointers across it.
void CCexMemoListCtrl::Report(pal::WPARAM event) {
    pal::CWnd* parent = GetParent();
    if (parent != nullptr) parent->SendMessage(listKind == 1 ? kMessage1 : kMessage0, event, 0);
}

void CCexMemoListCtrl::ContextMenu(int row, pal::POINT screen) {
    if (listKind == 1) return;
    const std::vector<Cell>* cells = Cells(row);
    // Taken as a copy, because the code is needed again for the menu after the parent has handled
    // event 1134 and possibly refilled the list.
    const std::string code = cells != nullptr && !cells->empty() ? (*cells)[0].text2 : std::string();
    // The global code is set before the report, so that the parent already finds this row's code
    // there when it handles event 1134.
    if (IGlobal* global = vdd_GetIGlobal()) {
        global->ClearGlobalCode();
        global->SetGlobalCode(0, code.c_str());
    }
    Report(1134);
    pal::UINT command = 0;
    if (zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu()) {
        menu->ResetTarget();
        menu->AddCommandItem(kViewInNotepad, EXLC("View in Notepad"), 0, 0);
        menu->AddCommandItem(kDeleteMemo, EXLC("Delete memo"), 0, 0);
        menu->Reserved(100003, 0, 0);
        menu->RemoveItem(30114);
        menu->RemoveItem(30113);
        menu->AddSeparator(0);
        menu->AddStandardItems(8, 0, code.c_str());
        pal::CWnd* top = GetTopLevelParent();
        const int minimized = top != nullptr && top->IsIconic() ? 1 : 0;
        command = static_cast<pal::UINT>(menu->TrackPopupEx(screen.x, screen.y, this, minimized, 1, 1));
    }
    // Runs even when no menu was available; the parent then receives event 0 and must treat it as
    // no choice.
    Report(command);
}

pal::BOOL CCexMemoListCtrl::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                          pal::LRESULT* result) {
    // These are the list's own notifications, handed back to it by its parent. Clicks outside the
    // rows carry a row of -1 and are not reported. A double-click normally arrives after a single
    // click, so the parent should expect both events.
    if (message == pal::WM_NOTIFY) {
        auto* hdr = reinterpret_cast<pal::NMHDR*>(lParam);
        if (hdr != nullptr && hdr->hwndFrom == m_hWnd) {
            const int row = reinterpret_cast<pal::NMLISTVIEW*>(lParam)->iItem;
            if (hdr->code == pal::NM_CLICK && row >= 0) Report(listKind == 1 ? 1136 : 1135);
            if (hdr->code == pal::NM_DBLCLK && row >= 0) Report(listKind == 1 ? 1133 : 1128);
            if (hdr->code == pal::NM_RCLICK && row >= 0 && listKind != 1) {
                pal::POINT p{};
                pal::GetCursorPos(&p);
                ContextMenu(row, p);
            }
        }
    }
    return pal::CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

pal::BOOL CCexMemoListCtrl::OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    auto* hdr = reinterpret_cast<pal::NMHDR*>(lParam);
    // The header is a child of the list, so its notifications arrive here and not in
    // OnChildNotify.
    if (hdr != nullptr && headerCtrl.IsWindow() && hdr->hwndFrom == headerCtrl.m_hWnd) {
        if (hdr->code == kHdnBeginTrackA || hdr->code == kHdnBeginTrackW || hdr->code == kHdnItemChangingA) {
            *result = pal::TRUE;  // columns are not resized by the user
            return pal::TRUE;
        }
        if (hdr->code == pal::HDN_ITEMCLICKA || hdr->code == pal::HDN_ITEMCLICKW) {
            const auto* nm = reinterpret_cast<pal::NMHEADER*>(lParam);
            const int column = nm->iItem;
            if (nm->iButton == 0 && column >= 0 && column < static_cast<int>(columns.size()) &&
                columns[static_cast<std::size_t>(column)].sortable) {
                // Clicking the sorted column again reverses its direction; a different column
                // starts ascending.
                const int ascending = column == sortColumn ? !sortAscending : 1;
                SetRedraw(pal::FALSE);
                {
                    CMemoListSortClass sort(this, column);
                    sort.Sort(ascending, 2);  // header clicks always compare texts
                }
                sortColumn = column;
                sortAscending = ascending;
                SetRedraw(pal::TRUE);
                Invalidate();
            }
            *result = 0;
            return pal::TRUE;
        }
    }
    return pal::CListCtrl::OnNotify(wParam, lParam, result);
}

pal::LRESULT CCexMemoListCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_SETFOCUS:
            Report(listKind == 1 ? 1130 : 1125);
            break;
        case pal::WM_KILLFOCUS:
            Report(listKind == 1 ? 1131 : 1126);
            break;
        case pal::WM_MOUSEMOVE:
            Report(listKind == 1 ? 1132 : 1127);
            TrackTip(pal::POINT{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)});
            break;
        case pal::WM_SIZE:
            // Minimizing is left out, since there is no useful width to fit the columns to.
            if (wParam == pal::SIZE_RESTORED || wParam == pal::SIZE_MAXIMIZED) refitOnDraw = 1;
            break;
        case pal::WM_ERASEBKGND:
            // Claims the background as erased until a column has been inserted, which keeps the
            // empty control from flashing.
            if (!drawEnabled) return pal::TRUE;
            break;
        case pal::WM_NCCALCSIZE:
            // While the stretched columns fill the width, whatever sets the horizontal bar again
            // (rows, widths, a new size) finds it gone here.
            if (noHorizontalScroll == 1) ModifyStyle(pal::WS_HSCROLL, 0, 0);
            break;
        case pal::WM_SETFONT: {
            const pal::LRESULT r = pal::CListCtrl::WindowProc(message, wParam, lParam);
            // The list draws with its own two fonts, fetched again here, and not with the font
            // carried by the message. The header is given the same normal font so that both stay
            // matched.
            normalFont = zelGetCFont(4);
            boldFont = zelGetCFont(3);
            if (headerCtrl.IsWindow() && normalFont != nullptr) headerCtrl.SetFont(normalFont, pal::TRUE);
            return r;
        }
        case pal::WM_DESTROY:
            // Has to run while the items still exist, because the cells are found through them.
            // The base class gets the message afterwards.
            FreeRows();
            headerCtrl.ownerList = nullptr;
            m_tipTool = 0;
            if (m_tips.IsWindow()) m_tips.DestroyWindow();
            break;
        default:
            break;
    }
    return pal::CListCtrl::WindowProc(message, wParam, lParam);
}

// With rows, the parts of the clip box above the first visible row, below the last one and right
// of the rows take the list's own background; the rows paint themselves.
pal::BOOL CCexMemoListCtrl::OnEraseBkgnd(pal::CDC* dc) {
    pal::RECT clip;
    if (GetItemCount() == 0 || dc == nullptr || dc->GetClipBox(&clip) == pal::RGN_ERROR)
        return pal::CListCtrl::OnEraseBkgnd(dc);
    const int first = GetTopIndex();
    // The page count covers fully visible rows only, so this reaches the partly visible one as
    // well: with first 5, ten per page and 100 rows, last is 15. In a short list the final row is
    // the limit.
    const int last = std::min(first + GetCountPerPage(), GetItemCount() - 1);
    pal::RECT top{}, bottom{};
    GetSubItemRect(first, 0, pal::LVIR_BOUNDS, &top);
    GetSubItemRect(last, 0, pal::LVIR_BOUNDS, &bottom);
    if (clip.top < top.top) dc->FillSolidRect(pal::RECT{clip.left, clip.top, clip.right, top.top}, backColor);
    if (bottom.bottom + 1 < clip.bottom)
        dc->FillSolidRect(pal::RECT{clip.left, bottom.bottom + 1, clip.right, clip.bottom}, backColor);
    // The bounds of column 0 span the whole row, so top.right is the right edge of the last
    // column.
    if (top.right < clip.right)
        dc->FillSolidRect(pal::RECT{top.right, top.top, clip.right, bottom.bottom + 1}, backColor);
    return pal::TRUE;
}

void CCexMemoListCtrl::OnNcPaint() {
    // The base paints its border first, and the one-pixel frame then goes over its outer edge.
    pal::CListCtrl::OnNcPaint();
    pal::CDC* dc = GetWindowDC();
    if (dc == nullptr) return;
    pal::RECT rc;
    GetWindowRect(&rc);
    // A window context has its origin at the window's corner, so the screen rectangle is reduced
    // to its size: one from 100 to 400 becomes 0 to 300.
    const pal::RECT frame{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    pal::CBrush line(kLineColour);
    dc->FrameRect(&frame, &line);
    ReleaseDC(dc);
}
