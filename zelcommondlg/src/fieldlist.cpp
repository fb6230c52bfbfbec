// The field list of the field editors: drawn check boxes, locked and fixed rows, row dragging.

#include "fieldlist.h"

#include <algorithm>
#include <cstdlib>

#include "internal.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/resources.h"

namespace zelcommondlg {

// An id missing from the string table gives an empty text, so callers can use the result without a
// check.
std::string FieldEditorText(pal::UINT id) {
    return pal::Resources::LoadString(kResourceModule, id).value_or(std::string());
}

}  // namespace zelcommondlg

namespace {

constexpr pal::UINT kFieldListNoDropCursor = 1000;
// The drop row is the row this far below the pointer.
constexpr int kFieldListDropOffset = 10;
// The point of a dragged row's picture that lies under the pointer (both ways).
constexpr int kFieldListDragHotSpot = 8;

// Removes the first `cut` found after the first character.
void FieldListCutBreak(std::string& text, const char* cut) {
    // Only the break itself goes, and the text on both sides is joined: "a\r\nb" becomes "ab". A
    // match at position 0 leaves the text as it is.
    const std::size_t at = text.find(cut);
    if (at != std::string::npos && at > 0) text.erase(at, std::char_traits<char>::length(cut));
}

}  // namespace

CFieldEditorListCtrl::CFieldEditorListCtrl() {
    // Loaded once for the life of the list. OnMouseMove tests it for null and then stays with the
    // arrow.
    m_hNoDropCursor = pal::LoadCursor(zelcommondlg::LibraryInstance(), kFieldListNoDropCursor);
}

CFieldEditorListCtrl::~CFieldEditorListCtrl() {
    // Capture is given back only if this list still holds it, so another window's capture is not
    // disturbed.
    if (m_bDragging && pal::CWnd::GetCapture() == this) pal::CWnd::ReleaseCapture();
}

// Reads the id from the second column. Rows of the column-table editor have no text there and give
// 0.
int CFieldEditorListCtrl::RowId(int row) const {
    return std::atoi(GetItemText(row, 1).c_str());
}

// Moves a row by inserting a copy before `to` and deleting the original, and returns the row's
// final place or -1. `to` counts rows before the move and may equal the row count, which appends.
int CFieldEditorListCtrl::MoveRow(int from, int to) {
    const int count = GetItemCount();
    if (from < 0 || from >= count || to < 0 || to > count) return -1;
    char text[256] = {};
    pal::LVITEM item;
    item.mask = pal::LVIF_TEXT | pal::LVIF_IMAGE | pal::LVIF_PARAM | pal::LVIF_STATE;
    item.iItem = from;
    item.stateMask = pal::LVIS_FOCUSED | pal::LVIS_SELECTED | pal::LVIS_DROPHILITED;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(sizeof text);
    if (!GetItem(&item)) return -1;
    // The tick is fetched separately because the state mask above takes in focus, selection and
    // drop highlight but not the state image.
    const bool ticked = GetCheck(from);
    item.iItem = to;
    // Selection and focus go along with the copy, so a dragged row stays selected where it lands.
    item.state &= item.stateMask;
    const int inserted = InsertItem(&item);
    if (inserted < 0) return -1;
    SetCheck(inserted, ticked);
    // A copy inserted above pushes the original one row down: moving 3 to 1 leaves the original at
    // 4. When both places are equal, the row deleted below is the copy itself, and the original
    // stays.
    if (from > inserted) ++from;
    // The loop ends at the first column that does not exist, so it needs no column count. It must
    // run before the delete, while the original can still be read.
    for (int column = 1;; ++column) {
        pal::LVCOLUMN info;
        info.mask = pal::LVCF_WIDTH;
        if (!GetColumn(column, &info)) break;
        char cell[255] = {};
        GetItemText(from, column, cell, static_cast<int>(sizeof cell));
        SetItemText(inserted, column, cell);
    }
    DeleteItem(from);
    // Deleting a row above the copy pulls the copy up by one: moving 1 to 3 inserts at 3, deletes
    // row 1 and ends at 2.
    return from < inserted ? inserted - 1 : inserted;
}

void CFieldEditorListCtrl::DropItem() {
    // Fixed rows cannot be dragged.
    if (m_nDragIndex < m_nFixedCount) return;
    pal::POINT below = m_ptDropPoint;
    below.y += kFieldListDropOffset;
    // With 18-pixel rows, a pointer 5 pixels into row 4 tests at 15 and hits row 4; 12 pixels in,
    // it tests at 22 and hits row 5. The upper part of a row thus means before it, the lower part
    // after it.
    m_nDropIndex = HitTest(below);
    // Refuses a drop among the fixed rows, and also one that hits no row, where the index is -1.
    if (m_nDropIndex < m_nFixedCount) return;
    MoveRow(m_nDragIndex, m_nDropIndex);
}

// Finds row and column by walking the visible rows and adding up column widths. It gives -1
// outside report view or when nothing is hit; `cell` and `column` may be null and are written only
// on a hit.
int CFieldEditorListCtrl::HitTestCell(pal::POINT point, pal::RECT* cell, int* column) const {
    if ((GetStyle() & pal::LVS_TYPEMASK) != pal::LVS_REPORT) return -1;
    pal::RECT client;
    GetClientRect(&client);
    if (point.x > client.right) return -1;
    const int top = GetTopIndex();
    // One row more than fits a page is included, for the partly visible one at the bottom, but
    // never past the last row.
    const int last = std::min(top + GetCountPerPage(), GetItemCount() - 1);
    for (int row = top; row <= last; ++row) {
        pal::RECT bounds;
        if (!GetItemRect(row, &bounds, pal::LVIR_BOUNDS)) continue;
        if (point.y < bounds.top || point.y >= bounds.bottom) continue;
        int left = bounds.left;
        for (int c = 0;; ++c) {
            pal::LVCOLUMN info;
            info.mask = pal::LVCF_WIDTH;
            if (!GetColumn(c, &info)) break;
            // Both edges count, so a point exactly on a border belongs to the column on the left,
            // which is tested first.
            if (point.x >= left && point.x <= left + info.cx) {
                if (cell != nullptr) *cell = pal::RECT{left, bounds.top, left + info.cx, bounds.bottom};
                if (column != nullptr) *column = c;
                return row;
            }
            left += info.cx;
        }
    }
    return -1;
}

// Draws the frame, then for a ticked box the tick; a locked box uses grey for both, and when
// ticked a grey face as well.
void CFieldEditorListCtrl::DrawCheckBox(pal::CDC* dc, bool ticked, bool locked, const pal::RECT& rect) {
    const pal::COLORREF frame = locked ? pal::RGB(98, 98, 98) : pal::RGB(0, 0, 0);
    pal::CPen frame_pen(pal::PS_SOLID, 2, frame);
    pal::CPen* old_pen = dc->SelectObject(&frame_pen);
    // With the DC's brush (a row's DC has the white stock brush): the box keeps a face of its own
    // on the selection band, where a black tick would not show.
    dc->Rectangle(&rect);
    // The old pen goes back before the early return, so the local pen is not left selected when it
    // is destroyed.
    dc->SelectObject(old_pen);
    if (!ticked) return;
    pal::RECT inner{rect.left + 1, rect.top + 1, rect.right - 2, rect.bottom - 2};
    if (locked) dc->FillSolidRect(&inner, pal::RGB(208, 208, 208));
    inner = pal::RECT{inner.left + 1, inner.top + 1, inner.right - 2, inner.bottom - 2};
    pal::CPen tick_pen(pal::PS_SOLID, 1, frame);
    old_pen = dc->SelectObject(&tick_pen);
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    // The tick's short arm runs d pixels down and its long arm d + 2 up, both at 45 degrees. A box
    // of 4, 3, 22, 18 shrinks to 6, 5, 18, 14, so w = 12, h = 9, d = 4 and x = 8; the first stroke
    // goes from 8, 8 over 12, 12 to 18, 6.
    const int d = std::min((h - 1) / 2, (w - 1) / 2);
    const int x = inner.left + w / 2 - d;
    // Three strokes, each one pixel lower, make the tick thick.
    for (int i = 0; i < 3; ++i) {
        const int y = inner.top + h / 2 - 1 + i;
        dc->MoveTo(x, y);
        dc->LineTo(x + d, y + d);
        dc->LineTo(x + 2 * d + 2, y - 2);
    }
    dc->SelectObject(old_pen);
}

void CFieldEditorListCtrl::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    const int row = static_cast<int>(dis->itemID);
    // Font, colours and clipping all change below; the matching RestoreDC at the end undoes them
    // for the next user of the DC.
    const int saved = dc->SaveDC();
    const pal::COLORREF old_text = dc->SetTextColor(0);
    // The full mask brings the state image bits along, from which the tick is read below.
    const pal::UINT state = GetItemState(row, 0xFFFF);
    const bool focused = GetFocus() == this;
    // Without focus, a selected row is highlighted only if the list has the style that always
    // shows the selection.
    const bool highlighted =
        (state & pal::LVIS_DROPHILITED) ||
        ((state & pal::LVIS_SELECTED) && (focused || (GetStyle() & pal::LVS_SHOWSELALWAYS)));
    pal::RECT bounds, label;
    GetItemRect(row, &bounds, pal::LVIR_BOUNDS);
    GetItemRect(row, &label, pal::LVIR_LABEL);
    // The platform's label has no room for the state image, so the band takes in the box too.
    const pal::RECT band = label;
    if (highlighted) {
        dc->SetTextColor(pal::GetSysColor(pal::COLOR_HIGHLIGHTTEXT));
        dc->SetBkColor(pal::GetSysColor(pal::COLOR_HIGHLIGHT));
        dc->FillSolidRect(&band, pal::GetSysColor(pal::COLOR_HIGHLIGHT));
    } else {
        // The name in the text colour that goes with the list's own: black would not read on a
        // dark theme's list.
        dc->SetTextColor(pal::GetSysColor(pal::COLOR_WINDOWTEXT));
        dc->FillSolidRect(&band, pal::GetSysColor(pal::COLOR_WINDOW));
    }
    dc->SetBkMode(pal::TRANSPARENT);
    if (pal::CFont* font = GetFont()) dc->SelectObject(font);
    pal::RECT first = bounds;
    first.right = first.left + GetColumnWidth(0);
    // Keeps the box and the name inside the first column, however long the name is; the text is
    // drawn with DT_NOCLIP and would otherwise run over.
    dc->IntersectClipRect(&first);

    // The box follows the row height: for a 20-pixel row at the origin it ends up as 4, 3, 22, 18.
    pal::RECT box{bounds.left + 3, bounds.top + 3, 0, bounds.bottom - 2};
    box.right = box.left + (bounds.bottom - bounds.top) - 2;
    box.left += 1;
    box.right += 1;
    DrawCheckBox(dc, (state & kTicked) != 0, m_lockedIds.count(RowId(row)) != 0, box);

    pal::RECT text_rc = label;
    // The platform's list keeps no room for a state image: the label starts after the box.
    text_rc.left = std::max(text_rc.left, box.right);
    text_rc.left += 2;
    text_rc.right -= 4;
    // Line breaks are cut for drawing only; the pair goes first, so that it is removed as one. The
    // stored text keeps them.
    std::string text = GetItemText(row, 0);
    FieldListCutBreak(text, "\r\n");
    FieldListCutBreak(text, "\r");
    FieldListCutBreak(text, "\n");
    dc->DrawText(text, &text_rc,
                 pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOCLIP | pal::DT_NOPREFIX |
                     pal::DT_END_ELLIPSIS);

    dc->SetTextColor(pal::GetSysColor(pal::COLOR_WINDOWTEXT));
    dc->SetBkColor(pal::GetSysColor(pal::COLOR_WINDOW));
    if (band.right > bounds.right) bounds.right = band.right;
    // Intersecting can only narrow a clip region, so the first column's clip is dropped before the
    // other columns are drawn.
    dc->SelectClipRgn(static_cast<pal::HRGN>(nullptr));
    dc->IntersectClipRect(&bounds);
    pal::RECT cell = first;
    for (int column = 1;; ++column) {
        pal::LVCOLUMN info;
        info.mask = pal::LVCF_FMT | pal::LVCF_WIDTH;
        if (!GetColumn(column, &info)) break;
        cell.left = cell.right;
        cell.right += info.cx;
        dc->FillSolidRect(&cell, pal::GetSysColor(pal::COLOR_WINDOW));
        std::string cell_text = GetItemText(row, column);
        if (cell_text.empty()) continue;
        FieldListCutBreak(cell_text, "\r\n");
        pal::UINT align = pal::DT_LEFT;
        if ((info.fmt & pal::LVCFMT_JUSTIFYMASK) == pal::LVCFMT_RIGHT) align = pal::DT_RIGHT;
        if ((info.fmt & pal::LVCFMT_JUSTIFYMASK) == pal::LVCFMT_CENTER) align = pal::DT_CENTER;
        pal::RECT rc{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
        dc->DrawText(cell_text, &rc,
                     align | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX | pal::DT_END_ELLIPSIS);
    }
    dc->SetTextColor(old_text);
    if ((state & pal::LVIS_FOCUSED) && focused) dc->DrawFocusRect(&band);
    dc->RestoreDC(saved);
}

// Repaints the empty area under the rows. An empty list leaves y at 0, so the whole client area is
// repainted; when the rows reach the bottom edge, nothing is.
void CFieldEditorListCtrl::EraseBelowLastRow() {
    const int count = GetItemCount();
    int y = 0;
    if (count > 0) {
        pal::RECT last;
        if (GetItemRect(count - 1, &last, pal::LVIR_BOUNDS)) y = last.bottom;
    }
    pal::RECT client;
    GetClientRect(&client);
    if (y < client.bottom) {
        client.top = y;
        InvalidateRect(&client, pal::TRUE);
    }
}

pal::BOOL CFieldEditorListCtrl::OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
    // The header sends these notices to the list, its parent, while a column is being changed.
    // Both the ANSI and the wide code are accepted.
    if (nm != nullptr && (GetStyle() & pal::LVS_TYPEMASK) == pal::LVS_REPORT &&
        (nm->code == pal::HDN_ITEMCHANGINGA || nm->code == pal::HDN_ITEMCHANGINGW))
        EraseBelowLastRow();
    if (result != nullptr) *result = 0;
    return pal::CListCtrl::OnNotify(wParam, lParam, result);
}

pal::BOOL CFieldEditorListCtrl::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                              pal::LRESULT* result) {
    auto* nm = message == pal::WM_NOTIFY ? reinterpret_cast<const pal::NMHDR*>(lParam) : nullptr;
    // A click notice from the list itself ends here and is not passed to the base class; ticking
    // is done in OnLButtonDown.
    if (nm != nullptr && nm->hwndFrom == m_hWnd && nm->code == pal::NM_CLICK) {
        if (result != nullptr) *result = 0;
        return pal::TRUE;
    }
    if (nm != nullptr && nm->hwndFrom == m_hWnd && nm->code == pal::LVN_BEGINDRAG) {
        if (result != nullptr) *result = 0;
        const auto* lv = reinterpret_cast<const pal::NMLISTVIEW*>(lParam);
        // Set before BeginDragImage, which reads it to find the row to picture.
        m_nDragIndex = lv->iItem;
        BeginDragImage(lv->ptAction);
        m_nDropIndex = -1;
        m_bDragging = pal::TRUE;
        m_pDropWnd = this;
        // The starting point, in the list's own coordinates, serves as the drop point until the
        // mouse moves.
        m_ptDropPoint = lv->ptAction;
        // With the capture, moves and the release reach this list even when the pointer is over
        // another window; OnLButtonUp ends it.
        SetCapture();
        return pal::TRUE;
    }
    return pal::CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CFieldEditorListCtrl::BeginDragImage(pal::POINT point) {
    // The row as the list draws it without owner drawing: its label on the window's colour.
    pal::RECT label{};
    GetItemRect(m_nDragIndex, &label, pal::LVIR_LABEL);
    const std::string text = GetItemText(m_nDragIndex, 0);
    pal::CFont* font = GetFont();
    m_pDragImage = std::make_unique<pal::CDragImage>();
    // The painter holds its own copy of the text, so it does not depend on this method's locals
    // when it is called later. The font is held by pointer and must outlive the picture.
    m_pDragImage->SetPicture(this, pal::SIZE{label.right - label.left, label.bottom - label.top},
                             pal::POINT{kFieldListDragHotSpot, kFieldListDragHotSpot},
                             [text, font](pal::CDC& dc, const pal::RECT& client) {
                                 dc.FillSolidRect(&client, pal::GetSysColor(pal::COLOR_WINDOW));
                                 dc.SetTextColor(pal::GetSysColor(pal::COLOR_WINDOWTEXT));
                                 dc.SetBkMode(pal::TRANSPARENT);
                                 if (font != nullptr) dc.SelectObject(font);
                                 pal::RECT rc{client.left + 2, client.top, client.right - 4, client.bottom};
                                 dc.DrawText(text, &rc,
                                             pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE |
                                                 pal::DT_NOPREFIX | pal::DT_END_ELLIPSIS);
                             });
    // At the press point on the screen (the point the notice gives is the list's).
    pal::POINT screen = point;
    ClientToScreen(&screen);
    m_pDragImage->Move(screen);
}

void CFieldEditorListCtrl::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    if (m_bDragging) {
        pal::POINT screen = point;
        ClientToScreen(&screen);
        // The picture under the pointer is a window: out of the way while the window below is
        // found, then back at the pointer.
        if (m_pDragImage) m_pDragImage->Hide();
        pal::CWnd* under = pal::CWnd::WindowFromPoint(screen);
        if (under != this) {
            pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_ARROW));
            // Another list shows the arrow; a different kind of window, or none at all, shows the
            // no-drop cursor.
            if (dynamic_cast<pal::CListCtrl*>(under) == nullptr && m_hNoDropCursor != nullptr)
                pal::SetCursor(m_hNoDropCursor);
        }
        m_pDropWnd = under;
        m_ptDropPoint = screen;
        // The point is kept in the coordinates of the window below, so DropItem can use it
        // directly when that window is this list.
        if (under != nullptr) under->ScreenToClient(&m_ptDropPoint);
        if (m_pDragImage) m_pDragImage->Move(screen);
    }
    pal::CListCtrl::OnMouseMove(flags, point);
}

void CFieldEditorListCtrl::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    if (m_bDragging) {
        // Capture and flag are cleared before the drop, so the drag is already over when rows are
        // moved.
        pal::CWnd::ReleaseCapture();
        m_bDragging = pal::FALSE;
        // The picture lies under the pointer and has to be gone before the window there is looked
        // up, or it could be found in place of the list.
        m_pDragImage.reset();
        pal::POINT screen = point;
        ClientToScreen(&screen);
        m_pDropWnd = pal::CWnd::WindowFromPoint(screen);
        if (m_pDropWnd == this) DropItem();
        // Repaints the list even when nothing was dropped.
        Invalidate();
    }
    pal::CListCtrl::OnLButtonUp(flags, point);
}

void CFieldEditorListCtrl::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    pal::RECT cell{};
    const int row = HitTestCell(point, &cell, nullptr);
    // A locked row skips the tick but still reaches the base handler, so it can be selected.
    if (row >= 0 && m_lockedIds.count(RowId(row)) == 0) {
        const int height = cell.bottom - cell.top;
        // In a 20-pixel row at the origin, a press counts from x 4 to 18 and y 3 to 17; the right
        // and bottom edges are left out.
        const pal::RECT box{cell.left + 4, cell.top + 3, cell.left + height - 1, cell.bottom - 2};
        if (point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom) {
            SetCheck(row, !GetCheck(row));
            InvalidateRect(&box, pal::TRUE);
        }
    }
    // Called in each case, so that a press on the box also selects the row and can start a drag.
    pal::CListCtrl::OnLButtonDown(flags, point);
}
