// The owner-drawn sortable list of the dialogs, its header and its sort class.

#include "smlistctrl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "pal/com/variantconv.h"
#include "pal/dc.h"
#include "pal/text.h"

namespace {

// Paints the rows of a report list, sorts them on a header click and moves columns dragged by
// their header. A click arrives in OnNotify, and OnHeaderClicked then builds a short-lived
// CSortClass whose records stand in for the rows' item data during the sort. A header drag goes
// from armed press through moves to release, which calls MoveColumn to rebuild the column
// elsewhere and tell the parent. Focus changes invalidate the rows whose selection band or focus
// rectangle may change.
constexpr int kSmListSortNumberChars = 99;  // characters of a number text that count
constexpr pal::UINT kSmListColumnMoved = 1834;
constexpr pal::COLORREF kSmListGridColour = pal::RGB(192, 192, 192);
constexpr pal::COLORREF kSmListPlusColour = pal::RGB(255, 0, 0);
constexpr pal::COLORREF kSmListMinusColour = pal::RGB(0, 0, 255);

}  // namespace

namespace zelcommondlg {

namespace {

template <class T>
int SortThreeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The number of a number cell: blanks and commas dropped, at most 99 characters kept, read as
// atol reads (sign, digits, stop at the first other character) in 64 bits (saturating).
long long SortNumberOf(std::string_view text) {
    char buffer[kSmListSortNumberChars + 1] = {};
    int n = 0;
    for (char c : text) {
        if (c == ' ' || c == ',') continue;
        // Tested after the skip, so dropped blanks and commas do not use up the 99 places; the
        // buffer's last character stays zero and ends the text. "1,234" is read as 1234.
        if (n == kSmListSortNumberChars) break;
        buffer[n++] = c;
    }
    return std::strtoll(buffer, nullptr, 10);
}

bool SortDateOf(std::string_view text, pal::DATE* date) {
    const std::string copy(text);
    return pal::VarDateFromStr(copy.c_str(), pal::LOCALE_USER_DEFAULT, 0, date) == pal::S_OK;
}

// A date on the continuous scale: before day 0 the whole-day part is negative and the fraction
// still counts forward, so -1.25 lies between -2 and -1.
double SortContinuousDate(pal::DATE date) {
    if (date >= 0) return date;
    // For -1.25 the whole part is -1 and the result -0.75; -1.75 gives -0.25, so within one day
    // the later hour sorts later although its raw value is smaller.
    const double whole = std::ceil(date);
    return whole + (whole - date);
}

}  // namespace

int CSortClass::CompareTexts(std::string_view a, std::string_view b, pal::LPARAM param) {
    // The sign of the parameter is the direction, its size the type: -3 splits into sign -1 and
    // kDate.
    const int sign = param < 0 ? -1 : 1;
    const pal::LPARAM type = param * sign;
    switch (type) {
        case kNumber:
            return SortThreeWay(SortNumberOf(a), SortNumberOf(b)) * sign;
        case kText:
            return pal::CompareNoCase(a, b) * sign;
        case kDate: {
            pal::DATE da = 0, db = 0;
            const bool va = SortDateOf(a, &da), vb = SortDateOf(b, &db);
            if (!va || !vb) return va == vb ? 0 : (va ? -1 : 1);  // texts that are no date last
            return SortThreeWay(SortContinuousDate(da), SortContinuousDate(db)) * sign;
        }
        case kDecimal: {
            const std::string sa(a), sb(b);
            // atof answers 0 for a text that does not start with a number, so such a cell ranks as
            // zero. NaN results skip the sign, which keeps them last in both directions.
            const double x = std::atof(sa.c_str()), y = std::atof(sb.c_str());
            const bool na = std::isnan(x), nb = std::isnan(y);
            if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
            return SortThreeWay(x, y) * sign;
        }
        default:
            return 0;
    }
}

int CSortClass::Compare(pal::LPARAM a, pal::LPARAM b, pal::LPARAM param) {
    const auto* ea = reinterpret_cast<const Entry*>(a);
    const auto* eb = reinterpret_cast<const Entry*>(b);
    if (ea == nullptr || eb == nullptr) return 0;
    return CompareTexts(ea->text, eb->text, param);
}

CSortClass::CSortClass(pal::CListCtrl* list, int column) : m_pList(list) {
    if (m_pList == nullptr) return;
    const int count = m_pList->GetItemCount();
    m_entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each record has its own heap block, so the pointer put into the row stays good when the
        // vector takes over ownership or moves its elements.
        auto entry = std::make_unique<Entry>();
        entry->data = m_pList->GetItemData(i);
        entry->text = m_pList->GetItemText(i, column);
        m_pList->SetItemData(i, reinterpret_cast<pal::DWORD_PTR>(entry.get()));
        m_entries.push_back(std::move(entry));
    }
}

// Follows the pointer in each row and not the position in m_entries, because after a sort row 0
// may hold the record made for row 5. The members, and so the records, outlive this body.
CSortClass::~CSortClass() {
    if (m_pList == nullptr) return;
    const int count = m_pList->GetItemCount();
    for (int i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const Entry*>(m_pList->GetItemData(i));
        if (entry != nullptr) m_pList->SetItemData(i, entry->data);
    }
}

void CSortClass::Sort(pal::BOOL ascending, int type) {
    if (m_pList == nullptr) return;
    m_pList->SortItems(&CSortClass::Compare, static_cast<pal::DWORD_PTR>(ascending ? type : -type));
}

}  // namespace zelcommondlg

// --- CMyHeaderCtrl ------------------------------------------------------------------------------

void CMyHeaderCtrl::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    pal::HDHITTESTINFO hit;
    hit.pt = point;
    SendMessage(pal::HDM_HITTEST, 0, reinterpret_cast<pal::LPARAM>(&hit));
    // An exact match: a press on the divider between two items does not arm a move and is left to
    // the base class for resizing.
    if (hit.flags == pal::HHT_ONHEADER) {
        m_nPressed = hit.iItem;
        m_bArmed = pal::TRUE;
    }
    pal::CHeaderCtrl::OnLButtonDown(flags, point);
}

void CMyHeaderCtrl::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    if (!(flags & pal::MK_LBUTTON)) {
        m_bArmed = m_bDragging = pal::FALSE;
        pal::CHeaderCtrl::OnMouseMove(flags, point);
        return;
    }
    if (!m_bDragging && !m_bArmed) {
        pal::CHeaderCtrl::OnMouseMove(flags, point);
        return;
    }
    if (m_bArmed) {
        m_bArmed = pal::FALSE;
        m_bDragging = pal::TRUE;
        m_nDropPos = m_nPressed;
        SetCapture();
        const int count = GetItemCount();
        m_widths.assign(static_cast<std::size_t>(std::max(0, count)), 0);
        for (int i = 0; i < count; ++i) {
            pal::HDITEM item;
            item.mask = pal::HDI_WIDTH;
            GetItem(i, &item);
            m_widths[static_cast<std::size_t>(i)] = item.cxy;
        }
        return;
    }
    // Dragging: the item under the pointer, or past the last one.
    const int count = static_cast<int>(m_widths.size());
    // x ends as the left edge of the item found. With widths 50, 80 and 60, a pointer at 70 gives
    // pos 1 and x 50; at 200 no item matches, so pos stays 3 and x is 190.
    int pos = count, x = 0;
    if (point.x <= 0) {
        pos = 0;
    } else {
        for (int i = 0; i < count; ++i) {
            const int w = m_widths[static_cast<std::size_t>(i)];
            if (point.x >= x && point.x < x + w) {
                pos = i;
                break;
            }
            x += w;
        }
    }
    if (pos == m_nDropPos) return;
    m_nDropPos = pos;
    // Must run while m_rcMarker still holds the old marker, so that its place is repainted; the
    // new rectangle is stored only after drawing.
    InvalidateRect(&m_rcMarker, pal::TRUE);
    pal::RECT window;
    GetWindowRect(&window);
    const int h = window.bottom - window.top;
    pal::CClientDC dc(this);
    const pal::POINT triangle[3] = {{x, h}, {x - 3, h - 7}, {x + 3, h - 7}};
    dc.Polygon(triangle, 3);
    m_rcMarker = pal::RECT{x - 4, h - 8, x + 4, h};
}

void CMyHeaderCtrl::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    if (m_bDragging) {
        m_bDragging = pal::FALSE;
        m_widths.clear();
        ReleaseCapture();
        Invalidate();
        // The drop position means "insert before this item", so for pressed item 2 both 2 and 3
        // leave the column where it is and no move is asked for.
        if (m_nDropPos != m_nPressed && m_nDropPos != m_nPressed + 1 && m_pfnMove != nullptr &&
            m_pMoveContext != nullptr) {
            (m_pMoveContext->*m_pfnMove)(m_nPressed, m_nDropPos);
        }
    }
    m_bArmed = pal::FALSE;
    pal::CHeaderCtrl::OnLButtonUp(flags, point);
}

// --- CSMListCtrl --------------------------------------------------------------------------------

CSMListCtrl::CSMListCtrl()
    : m_clrSelBack(pal::GetSysColor(pal::COLOR_HIGHLIGHT)),
      m_clrSelText(pal::GetSysColor(pal::COLOR_HIGHLIGHTTEXT)) {
    SetHeaderObject(&m_headerCtrl);
    m_headerCtrl.SetMoveCallback(&CSMListCtrl::MoveColumn, this);
}

CSMListCtrl::~CSMListCtrl() {
    // Destroys the window while m_headerCtrl and the overrides of this class still exist; in the
    // base destructor both would already be gone.
    DestroyWindow();
}

pal::BOOL CSMListCtrl::CreateAsItem(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent,
                                    pal::UINT id) {
    // PreCreateWindow reads the flag while Create runs. It is set back even after a failure, so a
    // later Create gets the list's own style again.
    m_bOwnStyle = false;
    const pal::BOOL made = Create(style, rect, parent, id);
    m_bOwnStyle = true;
    return made;
}

pal::BOOL CSMListCtrl::PreCreateWindow(pal::CREATESTRUCT& cs) {
    if (m_bOwnStyle) {
        cs.style &= ~pal::DWORD{0x0002 | 0x0008};
        cs.style |= pal::LVS_REPORT | pal::LVS_OWNERDRAWFIXED | pal::LVS_EDITLABELS;
    }
    return pal::CListCtrl::PreCreateWindow(cs);
}

int CSMListCtrl::FindItemByText(const std::string& text) const {
    pal::LVFINDINFO info;
    info.flags = pal::LVFI_STRING;
    info.psz = text.c_str();
    return FindItem(&info, -1);
}

void CSMListCtrl::UnselectAll() {
    for (int i = GetNextItem(-1, pal::LVNI_SELECTED); i >= 0; i = GetNextItem(i, pal::LVNI_SELECTED))
        SetItemState(i, 0, pal::LVIS_SELECTED);
}

// Inserts a copy of the column before position "to", copies the rows' texts into it and deletes
// the old column. "to" counts in the old order: with columns A B C D, moving 1 to 3 gives A C B D.
void CSMListCtrl::MoveColumn(int from, int to) {
    // Column 0 neither moves nor lets another column in front of it, since it carries the row's
    // own label and not a subitem.
    if (from == 0 || to == 0) return;
    char text[160] = {};
    pal::LVCOLUMN column;
    column.mask = pal::LVCF_FMT | pal::LVCF_WIDTH | pal::LVCF_TEXT | pal::LVCF_SUBITEM;
    column.pszText = text;
    column.cchTextMax = static_cast<int>(sizeof(text)) - 1;
    if (!GetColumn(from, &column)) return;
    column.iSubItem = to;
    if (InsertColumn(to, &column) < 0) return;
    // The inserted column pushes the old one right when it stands before it: for a move from 3 to
    // 1 the source is now 4. The message to the parent carries this adjusted index.
    if (from > to) ++from;
    for (int row = GetItemCount() - 1; row >= 0; --row)
        SetItemText(row, to, GetItemText(row, from).c_str());
    DeleteColumn(from);
    Invalidate();
    if (pal::CWnd* parent = GetParent())
        parent->PostMessage(kSmListColumnMoved, static_cast<pal::WPARAM>(from), static_cast<pal::LPARAM>(to));
}

void CSMListCtrl::OnHeaderClicked(const pal::NMHEADER* nm) {
    if (!m_bSortOnHeaderClick || nm->iButton != 0) return;
    const int column = nm->iItem;
    m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : pal::TRUE;
    m_nSortColumn = column;
    zelcommondlg::CSortClass sort(this, column);
    // Columns 0 and 1 are compared as text, later ones as whole numbers. The rows have their item
    // data back once sort leaves scope.
    sort.Sort(m_bSortAscending,
              column <= 1 ? zelcommondlg::CSortClass::kText : zelcommondlg::CSortClass::kNumber);
}

void CSMListCtrl::EraseBelowLastRow() {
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

pal::BOOL CSMListCtrl::OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
    if (nm != nullptr && IsReport() &&
        (nm->code == pal::HDN_ITEMCHANGINGA || nm->code == pal::HDN_ITEMCHANGINGW))
        EraseBelowLastRow();
    // Zero lets a pending width change go ahead, since a header takes a nonzero answer to
    // HDN_ITEMCHANGING as a refusal.
    if (result != nullptr) *result = 0;
    if (nm != nullptr && nm->hwndFrom == m_headerCtrl.m_hWnd &&
        (nm->code == pal::HDN_ITEMCLICKA || nm->code == pal::HDN_ITEMCLICKW)) {
        OnHeaderClicked(reinterpret_cast<const pal::NMHEADER*>(lParam));
        return pal::TRUE;
    }
    return pal::CListCtrl::OnNotify(wParam, lParam, result);
}

void CSMListCtrl::OnPaint() {
    // The list paints itself first; the grid lines then go on top through a separate client DC and
    // would be painted over in the other order.
    Default();
    if (!IsReport() || !m_bVertGridLines) return;
    pal::CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr) return;
    pal::RECT header_rc, client;
    header->GetClientRect(&header_rc);
    GetClientRect(&client);
    const int header_height = header_rc.bottom - header_rc.top;
    const int count = GetItemCount(), top = GetTopIndex();
    int per_page = GetCountPerPage();
    // Keeps the division for row_height below from dividing by zero when no whole row fits.
    if (per_page == 0) per_page = 1;
    const int rows_on_screen = std::min(per_page, count - top);
    const int row_height = (client.bottom - header_height) / per_page;
    // With client bottom 180, header height 20 and 8 rows a page, a row is 20 high. For 10 rows
    // and top row 4, six are on screen and the lines end at 140; with 30 rows they run to the
    // client's bottom, through a partly shown row too.
    const int bottom = rows_on_screen >= per_page && count > top + per_page
                           ? client.bottom
                           : header_height + row_height * std::max(0, rows_on_screen);
    pal::CClientDC dc(this);
    pal::CPen pen(pal::PS_SOLID, 0, kSmListGridColour);
    pal::CPen* old = dc.SelectObject(&pen);
    int x = -GetScrollPos(pal::SB_HORZ);
    const int columns = header->GetItemCount();
    for (int i = 0; i < columns; ++i) {
        x += GetColumnWidth(i);
        if (x >= client.right) break;
        dc.MoveTo(x - 1, header_height);
        dc.LineTo(x - 1, bottom);
    }
    // The pen must leave the DC before it is destroyed, and it is destroyed before the DC.
    dc.SelectObject(old);
}

void CSMListCtrl::RepaintSelectedItems() {
    auto repaint = [this](int row) {
        pal::RECT bounds, label;
        GetItemRect(row, &bounds, pal::LVIR_BOUNDS);
        GetItemRect(row, &label, pal::LVIR_LABEL);
        bounds.left = label.left;
        InvalidateRect(&bounds, pal::FALSE);
    };
    const int focused = GetNextItem(-1, pal::LVNI_FOCUSED);
    if (focused >= 0) repaint(focused);
    // With LVS_SHOWSELALWAYS the selection band looks the same with and without focus, so only the
    // focused row, which gains or loses its focus rectangle, needs repainting.
    if (!(GetStyle() & pal::LVS_SHOWSELALWAYS)) {
        for (int i = GetNextItem(-1, pal::LVNI_SELECTED); i >= 0; i = GetNextItem(i, pal::LVNI_SELECTED))
            repaint(i);
    }
    UpdateWindow();
}

void CSMListCtrl::OnSetFocus(pal::CWnd* old_focus) {
    pal::CListCtrl::OnSetFocus(old_focus);
    if (old_focus != nullptr && old_focus->IsWindow() && !IsChild(old_focus) && IsReport())
        RepaintSelectedItems();
}

void CSMListCtrl::OnKillFocus(pal::CWnd* new_focus) {
    pal::CListCtrl::OnKillFocus(new_focus);
    if ((new_focus == nullptr || !IsChild(new_focus)) && IsReport()) RepaintSelectedItems();
}

// The row height. The platform's list asks for it again itself on WM_SETFONT (see
// pal::CListCtrl), so a new font needs no window-position message to the list to be measured.
void CSMListCtrl::MeasureItem(pal::LPMEASUREITEMSTRUCT mis) {
    pal::CClientDC dc(nullptr);
    pal::CFont* font = GetFont();
    pal::CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    pal::TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (old != nullptr) dc.SelectObject(old);
    mis->itemHeight = static_cast<pal::UINT>(tm.tmHeight + tm.tmExternalLeading + 1);
}

void CSMListCtrl::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    const int row = static_cast<int>(dis->itemID);
    const int saved = dc->SaveDC();
    const pal::COLORREF old_text = dc->SetTextColor(0);
    const pal::UINT state = GetItemState(row, 0xFFFF);
    const bool list_focused = GetFocus() == this;
    const bool highlighted =
        (state & pal::LVIS_DROPHILITED) ||
        ((state & pal::LVIS_SELECTED) && (list_focused || (GetStyle() & pal::LVS_SHOWSELALWAYS)));
    pal::RECT bounds, label;
    GetItemRect(row, &bounds, pal::LVIR_BOUNDS);
    GetItemRect(row, &label, pal::LVIR_LABEL);
    pal::RECT band = bounds;
    band.left = label.left;
    if (highlighted) {
        dc->SetTextColor(m_clrSelText);
        dc->SetBkColor(m_clrSelBack);
        dc->FillSolidRect(&band, m_clrSelBack);
    } else {
        dc->FillSolidRect(&band, pal::GetSysColor(pal::COLOR_WINDOW));
    }
    dc->SetBkMode(pal::TRANSPARENT);
    pal::CFont* font = GetFont();
    if (font != nullptr) dc->SelectObject(font);
    pal::RECT first = bounds;
    first.right = first.left + GetColumnWidth(0);
    // DT_NOCLIP below lets the text run past its rectangle, so this clip keeps it inside column 0.
    dc->IntersectClipRect(&first);
    // No state or small image to draw: the platform's list keeps no image lists.
    pal::RECT text_rc = label;
    text_rc.left += 2;
    text_rc.right -= 4;
    dc->DrawText(GetItemText(row, 0), &text_rc,
                 pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOCLIP | pal::DT_NOPREFIX |
                     pal::DT_END_ELLIPSIS);
    if (band.right > bounds.right) bounds.right = band.right;
    // The clip of column 0 has to go first, as intersecting with it would hide the other columns.
    dc->SelectClipRgn(static_cast<pal::HRGN>(nullptr));
    dc->IntersectClipRect(&bounds);
    pal::RECT cell = first;
    // Cells lie side by side: with column 0 at 0 to 100 and a next width of 60, cell becomes 100
    // to 160. It moves on before the test for empty text, so an empty cell still takes its place.
    for (int column = 1;; ++column) {
        pal::LVCOLUMN info;
        info.mask = pal::LVCF_FMT | pal::LVCF_WIDTH;
        if (!GetColumn(column, &info)) break;
        cell.left = cell.right;
        cell.right += info.cx;
        std::string text = GetItemText(row, column);
        if (text.empty()) continue;
        pal::UINT align = pal::DT_LEFT;
        if ((info.fmt & pal::LVCFMT_JUSTIFYMASK) == pal::LVCFMT_RIGHT) align = pal::DT_RIGHT;
        if ((info.fmt & pal::LVCFMT_JUSTIFYMASK) == pal::LVCFMT_CENTER) align = pal::DT_CENTER;
        pal::RECT rc = cell;
        rc.left += 4;
        rc.right -= 4;
        // A highlighted row keeps the selection's text colour. Otherwise "+5" is red and "-5" blue
        // on the window colour, while " +5" loses its blank and appears as a white "+5" on a red
        // field.
        if (!highlighted) {
            pal::COLORREF colour = 0;
            if (text[0] == '+') {
                colour = kSmListPlusColour;
            } else if (text[0] == '-') {
                colour = kSmListMinusColour;
            } else if (text.size() > 1 && text[0] == ' ' && (text[1] == '+' || text[1] == '-')) {
                dc->FillSolidRect(&rc, text[1] == '+' ? kSmListPlusColour : kSmListMinusColour);
                text.erase(0, 1);
                colour = pal::RGB(255, 255, 255);
            }
            dc->SetTextColor(colour);
        }
        dc->DrawText(text, &rc,
                     align | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX | pal::DT_END_ELLIPSIS);
    }
    dc->SetTextColor(old_text);
    if ((state & pal::LVIS_FOCUSED) && list_focused) dc->DrawFocusRect(&band);
    dc->RestoreDC(saved);
}
