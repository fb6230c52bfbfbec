// The owner-drawn report list, its painted header and the header-click sort.

#include "zelcontrol/list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "colors.h"
#include "memdc.h"
#include "pal/text.h"
#include "vdprte/dsformat.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zodori.h"

// Draws a report-style list whose rows carry their own per-cell texts, colours and bold flags,
// kept in a heap block that the native item data points to. Inserting a column adds a record to
// m_columns, inserting a row allocates its cells, and DrawItem later combines both with the text
// held by the native control. The header paints titles and colours that it asks back from the
// list. A click on a sortable header puts temporary sort entries in place of the item data, and
// m_bSorting makes RowCells look through them until the old pointers return. Resizing only sets a
// flag, and the next DrawItem redistributes the widths.
ZELCONTROL_DEFINE_CLASS(CListCtrlEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateListCtrl, 511, zelcontrol::IListCtrlEx)

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;
using zelcontrol::ListCellInfo;
using zelcontrol::ListColumnInfo;

namespace zelcontrol {

double ReadNumberText(const char* text) {
    if (text == nullptr) return 0.0;
    std::string digits;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != ',' && *p != ':' && *p != '%') digits += *p;
    }
    return pal::AtofC(digits.c_str());
}

// These defaults match what GetHeaderTextColor and GetHeaderBackColor return for a column without
// a record, so a column looks the same either way. Change them together.
ListColumnInfo::ListColumnInfo()
    : header_text(RgbMakePimColor(zelGetColor2(2, 0))), header_back(ColorsetMakePimColor(12, 0.0f, 0.0f)) {}

// The same palette entries initialise m_crText and m_crBack in the list, so a cell added later by
// growing a row matches one inserted with the list's starting colours.
ListCellInfo::ListCellInfo()
    : text_color(RgbMakePimColor(zelGetColor2(2, 0))), back_color(RgbMakePimColor(zelGetColor2(17, 0))) {}

}  // namespace zelcontrol

namespace {

PimColor EvenRowColor() {
    return ColorsetMakePimColor(12, 0.1f, -0.01f);
}

// The odd stripe is the plain cell background, the same entry as in ListCellInfo.
// SetItemAlternateColor depends on this: painting both row kinds with it is how striping is turned
// off.
PimColor OddRowColor() {
    return RgbMakePimColor(zelGetColor2(17, 0));
}

// The buffer of the mask formatting, shared by all lists (255 characters and the zero).
char g_maskBuffer[256];

// Measures on a screen DC, so it needs no window of its own. The previous font must go back before
// the DC is released, because a GDI font should not stay selected in a DC that is given up.
pal::TEXTMETRIC FontMetrics(pal::HFONT font) {
    pal::TEXTMETRIC tm{};
    pal::CClientDC dc(nullptr);
    pal::HGDIOBJ old = dc.SelectObject(static_cast<pal::HGDIOBJ>(font));
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    return tm;
}

// A case-insensitive comparison of two CP949 texts: ASCII letters compare without case; a
// double-byte character (lead byte 0x81 or above) compares as its two bytes, as they stand.
int CompareTextNoCase(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        // A lead byte counts as double-byte only when a second byte follows. A lone lead byte at
        // the very end is compared as a single byte, which keeps the read inside the string.
        const bool wide_a = ca >= 0x81 && i + 1 < a.size(), wide_b = cb >= 0x81 && j + 1 < b.size();
        if (wide_a || wide_b) {
            // The pair becomes one number, lead byte first: 0xB0 0xA1 gives 0xB0A1. A pair is at
            // least 0x8100, so it sorts after any single byte, and a mixed comparison returns here
            // before i and j could advance by different amounts.
            const unsigned ka = wide_a ? (ca << 8) | static_cast<unsigned char>(a[i + 1]) : ca;
            const unsigned kb = wide_b ? (cb << 8) | static_cast<unsigned char>(b[j + 1]) : cb;
            if (ka != kb) return ka < kb ? -1 : 1;
        } else {
            const int la = std::tolower(ca), lb = std::tolower(cb);
            if (la != lb) return la < lb ? -1 : 1;
        }
        i += wide_a ? 2 : 1;
        j += wide_b ? 2 : 1;
    }
    // One text has run out with all earlier characters equal, so the longer text is the greater:
    // "abc" sorts after "ab".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

// --- header ---

int CHeaderCtrlEx::LayoutHeight() {
    // A height of -1 means automatic: the font's height plus 8 pixels, so a 12-pixel font gives a
    // 20-pixel header. Any other value is used as it stands, and 0 is how put_ShowColumnHeader
    // hides the header.
    if (m_nHeight != -1) return m_nHeight;
    pal::CFont* font = GetFont();
    return FontMetrics(font != nullptr ? static_cast<pal::HFONT>(*font) : zelGetFont(4)).tmHeight + 8;
}

void CHeaderCtrlEx::SetHeight(int height) {
    m_nHeight = height;
    if (!IsWindow() || m_pList == nullptr || !m_pList->IsWindow()) return;
    // The list lays its header out again when it is resized.
    RECT rc;
    m_pList->GetWindowRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Setting the size it already has would not count as a resize, so the list grows by one pixel
    // and then shrinks back. Both calls leave its position and z-order alone.
    m_pList->SetWindowPos(nullptr, 0, 0, w + 1, h + 1, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
    m_pList->SetWindowPos(nullptr, 0, 0, w, h, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
}

void CHeaderCtrlEx::Paint(pal::CDC* target) {
    RECT clip;
    // With no usable clip box there is nothing to fill or to test columns against, so painting
    // stops before the memory DC is created.
    if (target->GetClipBox(&clip) == pal::RGN_ERROR) return;
    zelcontrol::CMemDC mem(target);
    pal::CDC* dc = &mem;
    zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
    painter->FillSolidRect(dc, Rgb(ColorsetMakePimColor(12, 0.0f, 0.0f)), clip);
    if (m_pList == nullptr) return;
    pal::CPen pen(pal::PS_SOLID, 1, Rgb(ColorsetMakePimColor(18, 0.0f, 0.0f)));
    pal::CPen* old_pen = dc->SelectObject(&pen);
    pal::CFont* font = GetFont();
    pal::CFont* old_font = font != nullptr ? dc->SelectObject(font) : nullptr;
    const int count = GetItemCount();
    int total = 0;
    for (int i = 0; i < count; ++i) {
        // Columns are visited in display order, which can differ from index order once the user
        // has dragged a header. The titles and colours below are looked up by index.
        const int index = OrderToIndex(i);
        char text[256] = {};
        pal::HDITEM item;
        item.mask = pal::HDI_WIDTH | pal::HDI_TEXT | pal::HDI_FORMAT | pal::HDI_BITMAP | pal::HDI_IMAGE;
        item.pszText = text;
        item.cchTextMax = 255;
        GetItem(index, &item);
        RECT rc{};
        GetItemRect(index, &rc);
        // The width is added before the clip test, so that the bottom line drawn after the loop
        // spans all the columns even when only a part of the header is repainted.
        total += std::max(0, item.cxy);
        if (rc.right < clip.left || rc.left > clip.right) continue;
        // The drawn caption is the title in the list's column record. The text fetched from the
        // native item only serves to tell whether the item has a string at all.
        const std::string caption = m_pList->GetHeaderText(index);
        if (item.cxy > 0 && (item.mask & pal::HDI_TEXT) && (item.fmt & pal::HDF_STRING)) {
            dc->SetBkColor(Rgb(m_pList->GetHeaderBackColor(index)));
            dc->SetTextColor(Rgb(m_pList->GetHeaderTextColor(index)));
            painter->DrawClippedText(dc, -1, rc, caption.c_str(), 1 | 4);  // centred both ways
        }
        dc->MoveTo(rc.right - 1, rc.top);
        dc->LineTo(rc.right - 1, rc.bottom);
    }
    // With rows present and horizontal lines on, the first row draws a line along its own top
    // edge, so the header leaves its bottom line out to avoid a double one. This is why
    // InsertItemEx and put_UseHorzLine invalidate the header.
    if (total > 0 && !(m_pList->GetItemCount() > 0 && m_pList->get_UseHorzLine())) {
        RECT client;
        GetClientRect(&client);
        dc->MoveTo(client.left + total - 1, client.bottom - 1);
        // LineTo does not paint its end point, so the target lies one pixel left of the client
        // area to make the line reach its first pixel.
        dc->LineTo(client.left - 1, client.bottom - 1);
    }
    // The old objects must be selected again before the local pen is destroyed at the end of this
    // function, since a GDI object must not be deleted while a DC still holds it.
    if (old_font != nullptr) dc->SelectObject(old_font);
    dc->SelectObject(old_pen);
}

LRESULT CHeaderCtrlEx::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_PAINT:
            pal::PaintFromMessage(this, wParam, [this](pal::CDC& dc) { Paint(&dc); });
            return 0;
        case pal::WM_ERASEBKGND:
            // Paint fills the whole clip area itself, so erasing beforehand would only add
            // flicker.
            return pal::TRUE;
        // The list asks here where its header goes. The header takes the full width at the top of
        // the rectangle, reports the same position through pwpos, and then moves the rectangle's
        // top down, leaving the rest to the rows. With top 0 and height 20, the rows start at 20.
        case pal::HDM_LAYOUT: {
            auto* layout = reinterpret_cast<pal::HDLAYOUT*>(lParam);
            if (layout == nullptr || layout->prc == nullptr) return pal::FALSE;
            const int height = LayoutHeight();
            RECT* rc = layout->prc;
            SetWindowPos(nullptr, rc->left, rc->top, rc->right - rc->left, height,
                         pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
            if (layout->pwpos != nullptr) {
                layout->pwpos->hwnd = m_hWnd;
                layout->pwpos->x = rc->left;
                layout->pwpos->y = rc->top;
                layout->pwpos->cx = rc->right - rc->left;
                layout->pwpos->cy = height;
                layout->pwpos->flags = pal::SWP_NOZORDER | pal::SWP_NOACTIVATE;
            }
            rc->top += height;
            return pal::TRUE;
        }
        default:
            return pal::CHeaderCtrl::DefWindowProc(message, wParam, lParam);
    }
}

// --- sorting ---

CSortClass::CSortClass(CListCtrlEx* list, int column) : m_pList(list) {
    list->m_bSorting = 1;
    const int rows = list->GetItemCount();
    m_entries.reserve(static_cast<std::size_t>(rows));  // addresses stay put
    for (int r = 0; r < rows; ++r) {
        m_entries.push_back(Entry{static_cast<LPARAM>(list->pal::CListCtrl::GetItemData(r)),
                                  list->pal::CListCtrl::GetItemText(r, column)});
        list->pal::CListCtrl::SetItemData(r, reinterpret_cast<pal::DWORD_PTR>(&m_entries.back()));
    }
}

// The entry pointers have travelled with their rows during the sort, so putting back each entry's
// saved value gives every row its own cells in the new order. The flag drops only after the last
// row, when RowCells can again read item data directly.
CSortClass::~CSortClass() {
    const int rows = m_pList->GetItemCount();
    for (int r = 0; r < rows; ++r) {
        auto* entry = reinterpret_cast<Entry*>(m_pList->pal::CListCtrl::GetItemData(r));
        if (entry != nullptr)
            m_pList->pal::CListCtrl::SetItemData(r, static_cast<pal::DWORD_PTR>(entry->data));
    }
    m_pList->m_bSorting = 0;
}

void CSortClass::Sort(int ascending, int type) {
    // Direction and comparison kind share the single parameter that the native sort passes on: the
    // sign is the direction, the magnitude the kind. A descending text sort sends -2, an ascending
    // numeric one sends 1.
    m_pList->SortItems(&CSortClass::Compare, static_cast<pal::DWORD_PTR>(ascending ? type : -type));
}

// Unpacks what Sort packed into p. Kind 1 compares numbers and kind 2 compares text without case.
// With "1,200" and "950", kind 1 puts 950 first, while kind 2 puts "1,200" first because '1'
// precedes '9'. For p = -1 the difference 250 becomes -250, so the larger number comes first. An
// unknown kind treats all rows as equal.
int CSortClass::Compare(LPARAM a, LPARAM b, LPARAM p) {
    const auto* ea = reinterpret_cast<const Entry*>(a);
    const auto* eb = reinterpret_cast<const Entry*>(b);
    if (ea == nullptr || eb == nullptr) return 0;
    const int sign = p < 0 ? -1 : 1;
    const LPARAM type = p < 0 ? -p : p;
    if (type == 1) {
        const double x = zelcontrol::ReadNumberText(ea->text.c_str());
        const double y = zelcontrol::ReadNumberText(eb->text.c_str());
        if (x == y) return 0;  // equal numbers are equal, in both directions
        return (x - y) * sign > 0 ? 1 : -1;
    }
    if (type == 2) {
        const int c = CompareTextNoCase(ea->text, eb->text);
        return (c < 0 ? -1 : c > 0 ? 1 : 0) * sign;
    }
    return 0;
}

// --- list ---

CListCtrlEx::CListCtrlEx()
    : m_crSelBack(ColorsetMakePimColor(12, -0.2f, -0.1f)),
      m_crSelText(ColorsetMakePimColor(11, 0.99f, 0.99f)),
      m_crBack(RgbMakePimColor(zelGetColor2(17, 0))),
      m_crText(RgbMakePimColor(zelGetColor2(2, 0))),
      m_hFont(zelGetFont(4)),
      m_hBoldFont(zelGetFont(3)) {
    // Hands over the header object as a member, so it must outlive the window; the destructor
    // below destroys the window while m_header still exists.
    SetHeaderObject(&m_header);
}

CListCtrlEx::~CListCtrlEx() {
    // The window goes while this object is still a complete CListCtrlEx, so that OnDestroy can
    // free the cells of the rows.
    if (IsWindow()) DestroyWindow();
}

// Returns the record of a column, creating default records up to it when the native header has
// more columns than m_columns. With 5 native columns and 3 records, asking for column 4 grows the
// vector to 5. The pointer is valid only until m_columns next changes size.
ListColumnInfo* CListCtrlEx::Column(int column) {
    if (column < 0) return nullptr;
    const int count = std::max(GetColumnCount(), static_cast<int>(m_columns.size()));
    if (column >= count) return nullptr;
    if (column >= static_cast<int>(m_columns.size())) m_columns.resize(static_cast<std::size_t>(column) + 1);
    return &m_columns[static_cast<std::size_t>(column)];
}

// The single way to a row's cells. It returns null for a bad row or one without cells, and the row
// keeps ownership of what is returned. With grow set, a row made before columns were added is
// extended to the present column count, so callers may index any valid column; without it they
// must check the size themselves.
CListCtrlEx::Cells* CListCtrlEx::RowCells(int row, bool grow) {
    if (!ValidRow(row)) return nullptr;
    auto data = static_cast<LPARAM>(pal::CListCtrl::GetItemData(row));
    if (data == 0) return nullptr;
    Cells* cells = m_bSorting ? nullptr : reinterpret_cast<Cells*>(data);
    if (m_bSorting) {
        // During a sort the item data is an Entry, and the cells pointer is one step further, in
        // its data field. Reading the item data as cells here would interpret an Entry as a
        // vector.
        auto* entry = reinterpret_cast<CSortClass::Entry*>(data);
        cells = reinterpret_cast<Cells*>(entry->data);
    }
    if (cells != nullptr && grow && static_cast<int>(cells->size()) < GetColumnCount())
        cells->resize(static_cast<std::size_t>(GetColumnCount()));
    return cells;
}

int CListCtrlEx::GetColumnCount() {
    pal::CHeaderCtrl* header = GetHeaderCtrl();
    return header != nullptr ? header->GetItemCount() : 0;
}

void CListCtrlEx::FreeAllCells() {
    const int rows = GetItemCount();
    for (int r = 0; r < rows; ++r) {
        // The smart pointer takes the cells over and frees them at the end of each pass. Zeroing
        // the item data makes a second call harmless: RowCells then returns null, as happens when
        // OnDestroy follows DeleteAllItems.
        std::unique_ptr<Cells> cells(RowCells(r, false));
        pal::CListCtrl::SetItemData(r, 0);
    }
}

BOOL CListCtrlEx::DeleteItem(int row) {
    if (!ValidRow(row)) return pal::FALSE;
    // The cells are detached before the native row is removed and live until this function
    // returns, so anything that runs during the removal finds item data 0 and not a pointer about
    // to be freed.
    std::unique_ptr<Cells> cells(RowCells(row, false));
    pal::CListCtrl::SetItemData(row, 0);
    return pal::CListCtrl::DeleteItem(row);
}

BOOL CListCtrlEx::DeleteAllItems() {
    FreeAllCells();
    return pal::CListCtrl::DeleteAllItems();
}

BOOL CListCtrlEx::DeleteColumn(int column) {
    return pal::CListCtrl::DeleteColumn(column);
}

void CListCtrlEx::DeleteAllColumns() {
    // Rows go first, so that their cells are freed through the usual path while the columns still
    // exist.
    DeleteAllItems();
    while (GetColumnCount() != 0) {
        // The remaining columns shift left after each deletion, so index 0 is always the next one.
        // A refused deletion ends the loop, which would otherwise never finish.
        if (!DeleteColumn(0)) break;
    }
    m_columns.clear();
}

int CListCtrlEx::InsertColumnEx(int column, const char* text, int alignment, int max_chars, const char* mask,
                                int ratio, int width, int subitem) {
    ListColumnInfo info;
    info.alignment = alignment;
    info.max_chars = max_chars;
    info.ratio = ratio;
    info.title = text != nullptr ? text : "";
    // A value of -1 means "not given" for both max_chars and ratio. Giving either switches the
    // whole list to computed widths, and nothing here switches that off again.
    if (max_chars != -1 || ratio != -1) m_bLayout = 1;
    // m_nTotalRatio is the running sum of all given ratios and the divisor in CalcColumnWidths, so
    // code that changes a ratio must adjust it too.
    if (ratio != -1) m_nTotalRatio += ratio;
    if (mask != nullptr && *mask != '\0') {
        info.has_mask = 1;
        info.mask = mask;
    }
    // The record is in place before the native column appears, so that CalcColumnWidths below
    // already finds its limits. An index outside the existing records appends the record at the
    // end.
    if (column >= 0 && column < static_cast<int>(m_columns.size()))
        m_columns.insert(m_columns.begin() + column, info);
    else
        m_columns.push_back(info);
    SetRedraw(pal::FALSE);
    const int index = pal::CListCtrl::InsertColumn(column, text, alignment, width, subitem);
    CalcColumnWidths();
    SetRedraw(pal::TRUE);
    return index;
}

int CListCtrlEx::InsertColumn(int column, const char* text, int alignment, int width, int subitem) {
    // A column added this way has neither a character limit nor a ratio and an empty mask, so the
    // given width stands as long as no column has turned computed widths on.
    return InsertColumnEx(column, text, alignment, -1, "", -1, width, subitem);
}

int CListCtrlEx::InsertColumn(int column, const pal::LVCOLUMN* col) {
    const int index = pal::CListCtrl::InsertColumn(column, col);
    // A column without a record of its own gets a default one in its place, so that the
    // records of the later columns stay with their columns.
    if (index >= 0 && index <= static_cast<int>(m_columns.size()))
        m_columns.insert(m_columns.begin() + index, ListColumnInfo());
    return index;
}

// Applies the column's mask to a text, or returns the text unchanged if the column has no record,
// no mask, or the formatter reports failure with a non-zero result. Null counts as empty. The
// result is copied out of the shared buffer, so a later call cannot overwrite it.
std::string CListCtrlEx::Masked(int column, const char* text) {
    const std::string plain = text != nullptr ? text : "";
    ListColumnInfo* info = column < static_cast<int>(m_columns.size()) ? Column(column) : nullptr;
    if (info == nullptr || !info->has_mask) return plain;
    int length = 255;
    if (vdprte::ds_format(info->mask.c_str(), plain.c_str(), g_maskBuffer, &length) != 0) return plain;
    return g_maskBuffer;
}

int CListCtrlEx::InsertItemEx(int row, const char* text, PimColor text_color, PimColor back_color,
                              int image) {
    if (row < 0 || GetColumnCount() == 0) return -1;
    // The first row changes whether the header draws its bottom line, so the header has to be
    // repainted.
    if (row == 0 && m_bHorzLine && m_header.IsWindow()) m_header.Invalidate();
    auto cells = std::make_unique<Cells>(static_cast<std::size_t>(GetColumnCount()));
    (*cells)[0].text_color = text_color;
    (*cells)[0].back_color = back_color;
    (*cells)[0].image = image;
    // Striping overrides the background passed in, for every cell of the row. Row 0 gets the even
    // colour, row 1 the odd one.
    if (m_bAlternate) {
        const PimColor stripe = (row % 2) ? OddRowColor() : EvenRowColor();
        for (ListCellInfo& cell : *cells)
            cell.back_color = stripe;
    }
    const std::string masked = Masked(0, text);
    (*cells)[0].text = masked;
    pal::LVITEM item;
    item.mask = pal::LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<char*>(masked.c_str());
    const int index = pal::CListCtrl::InsertItem(&item);
    if (index < 0) return index;  // the cells are freed with `cells`
    // Ownership passes to the row only now that the insertion has succeeded. Until this call the
    // item data is 0, and a row drawn in that moment uses the default cell colours.
    pal::CListCtrl::SetItemData(index, reinterpret_cast<pal::DWORD_PTR>(cells.release()));
    return index;
}

int CListCtrlEx::InsertItem(int row, const char* text, int image) {
    if (row < 0) return -1;
    return InsertItemEx(row, text, m_crText, m_crBack, image);
}

int CListCtrlEx::InsertItem(int row, const char* text) {
    return InsertItem(row, text, -1);
}

int CListCtrlEx::InsertItem(const pal::LVITEM* item) {
    if (item == nullptr || item->iItem < 0) return -1;
    // Only the index, text and image are taken over, whatever the structure's mask says. Its
    // lParam cannot be kept, because the item data slot belongs to the cells.
    return InsertItemEx(item->iItem, item->pszText, m_crText, m_crBack, item->iImage);
}

void CListCtrlEx::SetColumnAlignment(int column, int alignment) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    m_columns[static_cast<std::size_t>(column)].alignment = alignment;
}

void CListCtrlEx::SetColumnMaxCharCount(int column, int count) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    m_columns[static_cast<std::size_t>(column)].max_chars = count;
    if (count != -1) m_bLayout = 1;
    // The new limit affects all widths, not only this column's, since ratio columns share whatever
    // the fixed ones leave.
    CalcColumnWidths();
}

void CListCtrlEx::SetColumnResizeRatio(int column, int ratio) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    ListColumnInfo& info = m_columns[static_cast<std::size_t>(column)];
    // The column's earlier ratio leaves the total before the new one joins it.
    if (info.ratio != -1) m_nTotalRatio -= info.ratio;
    if (ratio != -1) m_nTotalRatio += ratio;
    info.ratio = ratio;
    if (ratio != -1) m_bLayout = 1;
    CalcColumnWidths();
}

// A null or empty mask is ignored, so this call cannot take a mask away. Texts already in the list
// stay as they are, because masks are applied when a text is stored.
void CListCtrlEx::SetColumnMask(int column, const char* mask) {
    if (column < 0 || column >= static_cast<int>(m_columns.size()) || mask == nullptr || *mask == '\0')
        return;
    ListColumnInfo& info = m_columns[static_cast<std::size_t>(column)];
    info.has_mask = 1;
    info.mask = mask;
    CalcColumnWidths();
}

void CListCtrlEx::SetSortColumn(int column, int sortable, int numeric) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    // SortByHeaderClick reads both values: sortable lets a click through, and numeric selects the
    // number comparison over the text one.
    m_columns[static_cast<std::size_t>(column)].sortable = sortable;
    m_columns[static_cast<std::size_t>(column)].numeric = numeric;
}

void CListCtrlEx::SetHeaderText(int column, const char* text) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    // The title is stored only in the record, not in the native header item. The header reads it
    // while painting, hence the repaint.
    m_columns[static_cast<std::size_t>(column)].title = text != nullptr ? text : "";
    if (m_header.IsWindow()) m_header.Invalidate();
}

std::string CListCtrlEx::GetHeaderText(int column) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return "";
    return m_columns[static_cast<std::size_t>(column)].title;
}

void CListCtrlEx::SetHeaderTextColor(int column, PimColor color) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    m_columns[static_cast<std::size_t>(column)].header_text = color;
    if (m_header.IsWindow()) m_header.Invalidate();
}

PimColor CListCtrlEx::GetHeaderTextColor(int column) {
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return RgbMakePimColor(zelGetColor2(2, 0));
    return m_columns[static_cast<std::size_t>(column)].header_text;
}

void CListCtrlEx::SetHeaderBackColor(int column, PimColor color) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    m_columns[static_cast<std::size_t>(column)].header_back = color;
    if (m_header.IsWindow()) m_header.Invalidate();
}

PimColor CListCtrlEx::GetHeaderBackColor(int column) {
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return ColorsetMakePimColor(12, 0.0f, 0.0f);
    return m_columns[static_cast<std::size_t>(column)].header_back;
}

// The masked text goes both to the cell and to the native control, and the two must stay equal:
// GetCellText reads the cell, while drawing, sorting and exporting read the native text.
BOOL CListCtrlEx::SetItemText(int row, int column, const char* text) {
    if (!ValidRow(row) || column < 0 || column >= GetColumnCount()) return pal::FALSE;
    Cells* cells = RowCells(row, true);
    if (cells == nullptr) return pal::FALSE;
    const std::string masked = Masked(column, text);
    (*cells)[static_cast<std::size_t>(column)].text = masked;
    const BOOL result = pal::CListCtrl::SetItemText(row, column, masked.c_str());
    RedrawCell(row, column);
    return result;
}

std::string CListCtrlEx::GetCellText(int row, int column) {
    Cells* cells = RowCells(row, false);
    if (cells == nullptr || column < 0 || column >= static_cast<int>(cells->size())) return "";
    return (*cells)[static_cast<std::size_t>(column)].text;
}

void CListCtrlEx::SetItemBold(int row, int column, int bold) {
    if (column < 0 || column >= GetColumnCount()) return;
    Cells* cells = RowCells(row, true);
    if (cells == nullptr) return;
    (*cells)[static_cast<std::size_t>(column)].bold = bold;
    RedrawCell(row, column);
}

void CListCtrlEx::SetItemTextColor(int row, int column, PimColor color) {
    if (column < 0 || column >= GetColumnCount()) return;
    Cells* cells = RowCells(row, true);
    if (cells == nullptr) return;
    ListCellInfo& cell = (*cells)[static_cast<std::size_t>(column)];
    // An unchanged colour returns early, which spares the immediate repaint that RedrawCell causes
    // when many cells are set in a loop.
    if (cell.text_color == color) return;
    cell.text_color = color;
    RedrawCell(row, column);
}

// Three sources in turn: the list's own colour when the row or column is not valid or has no
// cells, the default cell colour when the row was made before this column, otherwise the cell.
// Reading does not grow the row.
PimColor CListCtrlEx::GetItemTextColor(int row, int column) {
    Cells* cells = RowCells(row, false);
    if (cells == nullptr || column < 0 || column >= GetColumnCount()) return m_crText;
    if (column >= static_cast<int>(cells->size())) return ListCellInfo().text_color;
    return (*cells)[static_cast<std::size_t>(column)].text_color;
}

void CListCtrlEx::SetItemBackColor(int row, int column, PimColor color) {
    if (column < 0 || column >= GetColumnCount()) return;
    Cells* cells = RowCells(row, true);
    if (cells == nullptr) return;
    ListCellInfo& cell = (*cells)[static_cast<std::size_t>(column)];
    if (cell.back_color == color) return;
    cell.back_color = color;
    RedrawCell(row, column);
}

PimColor CListCtrlEx::GetItemBackColor(int row, int column) {
    Cells* cells = RowCells(row, false);
    if (cells == nullptr || column < 0 || column >= GetColumnCount()) return m_crBack;
    if (column >= static_cast<int>(cells->size())) return ListCellInfo().back_color;
    return (*cells)[static_cast<std::size_t>(column)].back_color;
}

// Rewrites the background of every cell, so colours set one by one are lost both when striping
// goes on and when it goes off. The result is no success flag: an unchanged setting returns
// itself, a list without rows or columns returns the column count, and otherwise the row count
// comes back.
int CListCtrlEx::SetItemAlternateColor(int on) {
    if (on == m_bAlternate) return on;
    m_bAlternate = on;
    // When switching off, even rows get the odd colour too, which leaves the list in one plain
    // background.
    const PimColor even = on ? EvenRowColor() : OddRowColor();
    const int columns = GetColumnCount(), rows = GetItemCount();
    if (columns == 0 || rows == 0) return columns;
    for (int r = 0; r < rows; ++r) {
        Cells* cells = RowCells(r, true);
        if (cells == nullptr) continue;
        for (ListCellInfo& cell : *cells)
            cell.back_color = (r % 2) ? OddRowColor() : even;
    }
    return rows;
}

void CListCtrlEx::RedrawCell(int row, int column) {
    if (!ValidRow(row) || column < 0 || column >= GetColumnCount() || !m_bRedraw || !IsWindow()) return;
    RECT rc{};
    if (!GetSubItemRect(row, column, pal::LVIR_BOUNDS, &rc)) return;
    if (column == 0) {
        // The first column's bounds are the whole row: cut at the next column that has a width.
        for (int c = 1; c < GetColumnCount(); ++c) {
            // Hidden columns of width 0 are passed over. If no later column is visible, the full
            // row rectangle stays.
            if (GetColumnWidth(c) > 0) {
                RECT next{};
                GetSubItemRect(row, c, pal::LVIR_BOUNDS, &next);
                rc.right = next.left;
                break;
            }
        }
    }
    // The margin of 2 pixels takes in the grid lines, which lie on or next to the edge of the
    // cell.
    rc.left -= 2;
    rc.top -= 2;
    rc.right += 2;
    rc.bottom += 2;
    InvalidateRect(&rc, pal::TRUE);
    // Paints at once and not with the next paint message. To change many cells, switch drawing off
    // with SetRedraw first; RedrawCell then returns at its first check.
    UpdateWindow();
}

void CListCtrlEx::put_UseVertLine(int on) {
    m_bVertLine = on;
    if (IsWindow()) Invalidate();
}

void CListCtrlEx::put_UseHorzLine(int on) {
    m_bHorzLine = on;
    if (IsWindow()) {
        Invalidate();
        if (m_header.IsWindow()) m_header.Invalidate();
    }
}

// m_bRedraw mirrors the native state, which RedrawCell and OnEraseBkgnd consult. Calls do not
// nest: the last one wins, so CalcColumnWidths, which ends with TRUE, leaves drawing on even if
// its caller had turned it off. The native message does not repaint by itself, hence the
// Invalidate.
void CListCtrlEx::SetRedraw(BOOL on) {
    SendMessage(pal::WM_SETREDRAW, on ? 1 : 0, 0);
    m_bRedraw = on ? 1 : 0;
    if (on && IsWindow()) Invalidate(pal::TRUE);
}

int CListCtrlEx::GetSelectedItem() {
    // Starting at -1 searches from the first row. With several rows selected this gives the
    // topmost, and with none it gives -1.
    return GetNextItem(-1, pal::LVNI_SELECTED);
}

void CListCtrlEx::SetSelectedItem(int row) {
    if (!ValidRow(row)) return;
    SetItemState(row, pal::LVIS_SELECTED | pal::LVIS_FOCUSED, pal::LVIS_SELECTED | pal::LVIS_FOCUSED);
}

void CListCtrlEx::put_ShowColumnHeader(int on) {
    m_bShowHeader = on;
    if (m_header.IsWindow()) m_header.SetHeight(on ? -1 : 0);
}

// --- widths and drawing ---

void CListCtrlEx::CalcColumnWidths() {
    // Widths given by hand stay untouched until a character limit or ratio has been set on some
    // column.
    if (!IsWindow() || !m_bLayout || m_hFont == nullptr) return;
    const int a = FontMetrics(m_hFont).tmAveCharWidth;
    RECT client;
    GetClientRect(&client);
    const int W = client.right - client.left;
    const int count = GetColumnCount();
    std::vector<int> fixed(static_cast<std::size_t>(count), 0);
    int F = 0;
    for (int c = 0; c < count; ++c) {
        const ListColumnInfo& info = c < static_cast<int>(m_columns.size())
                                         ? m_columns[static_cast<std::size_t>(c)]
                                         : ListColumnInfo();
        // Room for max_chars average characters plus the text margin on both sides: 10 characters
        // of 6 pixels with a margin of 2 need 64. Only columns without a ratio count towards F.
        fixed[static_cast<std::size_t>(c)] = info.max_chars * a + 2 * m_nTextMargin;
        if (info.ratio == -1) F += fixed[static_cast<std::size_t>(c)];
    }
    SetRedraw(pal::FALSE);
    const int R = W - F;
    const bool vbar = GetCountPerPage() < GetItemCount();
    int S = 0, ratio_sum = 0;
    for (int c = 0; c < count; ++c) {
        const ListColumnInfo& info = c < static_cast<int>(m_columns.size())
                                         ? m_columns[static_cast<std::size_t>(c)]
                                         : ListColumnInfo();
        int width = fixed[static_cast<std::size_t>(c)];
        // Ratio columns share what the fixed ones leave. With a client width of 400 and 100 taken,
        // R is 300, so ratios 1 and 3 of a total of 4 get 75 and 225. The zero test guards the
        // division.
        if (info.ratio != -1 && m_nTotalRatio != 0)
            width = static_cast<int>(static_cast<double>(info.ratio) / m_nTotalRatio * R);
        // If the fixed columns are wider than the client area, R is negative and so would be the
        // shares; those columns collapse to 0.
        if (width < 0) width = 0;
        S += width;
        if (info.ratio != -1) ratio_sum += width;
        // The last column absorbs the rounding remainder, positive or negative. Without a vertical
        // scroll bar it gets one pixel more, which pushes its right-hand grid line just outside
        // the client area; next to a scroll bar that line stays visible. A hidden last column
        // stays hidden.
        if (c == count - 1 && width != 0) width += (W - S) + (vbar ? 0 : 1);
        SetColumnWidth(c, width);
    }
    // Columns with ratios fill the client width by construction, so OnNcCalcSize may then strip
    // the horizontal scroll bar.
    m_bNoHScroll = ratio_sum > 1 ? 1 : 0;
    SetRedraw(pal::TRUE);
}

void CListCtrlEx::MeasureItem(pal::LPMEASUREITEMSTRUCT mis) {
    // Rows are as high as the font plus 8 pixels, the same rule as for the automatic header
    // height, or 20 without a font.
    mis->itemHeight = m_hFont != nullptr ? static_cast<UINT>(FontMetrics(m_hFont).tmHeight + 8) : 20u;
    CalcColumnWidths();
}

void CListCtrlEx::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    // Picks up the resize noted by OnSize. The flag is cleared after the layout, so a size change
    // caused by the new widths themselves does not start another round.
    if (m_bRelayout) {
        CalcColumnWidths();
        m_bRelayout = 0;
    }
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    const int row = static_cast<int>(dis->itemID);
    Cells* cells = RowCells(row, false);
    zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
    const bool selected = (GetItemState(row, pal::LVIS_SELECTED) & pal::LVIS_SELECTED) != 0;
    // A selection shows only while the list has the focus, unless its style asks for it always.
    // Without full-row selection only the first column is highlighted.
    const bool show_selection = GetFocus() == this || (GetStyle() & pal::LVS_SHOWSELALWAYS);
    const bool full_row = (GetExtendedStyle() & pal::LVS_EX_FULLROWSELECT) != 0;
    const bool last_row = row == GetItemCount() - 1;
    pal::CPen pen(pal::PS_SOLID, 0, zelGetColor2(22, 0));
    RECT cell = dis->rcItem;
    const int count = GetColumnCount();
    for (int c = 0; c < count; ++c) {
        cell.right = cell.left + GetColumnWidth(c);
        // Stands in for a row without cells or with fewer cells than columns, so drawing never has
        // to grow the row.
        const ListCellInfo fallback;
        const ListCellInfo& info = cells != nullptr && c < static_cast<int>(cells->size())
                                       ? (*cells)[static_cast<std::size_t>(c)]
                                       : fallback;
        PimColor text = info.text_color, back = info.back_color;
        if (selected && (full_row || c == 0) && show_selection) {
            text = m_crSelText;
            back = m_crSelBack;
        }
        painter->FillSolidRect(dc, Rgb(back), cell);
        pal::CPen* old_pen = dc->SelectObject(&pen);
        if (m_bVertLine) {
            dc->MoveTo(cell.right - 1, cell.top);
            dc->LineTo(cell.right - 1, cell.bottom);
        }
        if (m_bHorzLine) {
            dc->MoveTo(cell.right - 1, cell.top);
            dc->LineTo(cell.left - 1, cell.top);
        }
        // The closing line lies on the pixel below the row and is drawn whether or not horizontal
        // lines are on. OnEraseBkgnd starts its lower strip one pixel further down so as not to
        // wipe it out.
        if (last_row) {
            dc->MoveTo(cell.right - 1, cell.bottom);
            dc->LineTo(cell.left - 1, cell.bottom);
        }
        dc->SelectObject(old_pen);
        const std::string shown = pal::CListCtrl::GetItemText(row, c);
        if (!shown.empty()) {
            pal::HGDIOBJ old_font =
                dc->SelectObject(static_cast<pal::HGDIOBJ>(info.bold ? m_hBoldFont : m_hFont));
            dc->SetBkMode(pal::TRANSPARENT);
            dc->SetTextColor(Rgb(text));
            dc->SetBkColor(Rgb(back));
            RECT rc = cell;
            rc.left += m_nTextMargin;
            rc.right -= m_nTextMargin;
            const int alignment =
                c < static_cast<int>(m_columns.size()) ? m_columns[static_cast<std::size_t>(c)].alignment : 0;
            // The text is left-aligned unless the column says 1 for centred or 2 for
            // right-aligned. Export uses the same numbers.
            UINT flags = pal::DT_VCENTER | pal::DT_SINGLELINE;
            if (alignment == 1) flags |= pal::DT_CENTER;
            if (alignment == 2) flags |= pal::DT_RIGHT;
            painter->DrawClippedText(dc, -1, rc, shown.c_str(), static_cast<int>(flags));
            dc->SelectObject(old_font);
        }
        cell.left = cell.right;
    }
}

// --- messages ---

void CListCtrlEx::AttachHeader() {
    // Called from both PreSubclassWindow and OnCreate, because the header may exist at either
    // moment. The flag makes the second call do nothing, and a missing header leaves it unset so
    // that a later call can still succeed.
    if (m_bHeaderAttached) return;
    pal::CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr) return;
    m_bHeaderAttached = 1;
    m_header.SetOwner(this);
    m_header.ModifyStyle(0, pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN);
}

void CListCtrlEx::PreSubclassWindow() {
    pal::CListCtrl::PreSubclassWindow();
    AttachHeader();
}

int CListCtrlEx::OnCreate(pal::LPCREATESTRUCT cs) {
    const int result = pal::CListCtrl::OnCreate(cs);
    if (result == -1) return -1;
    AttachHeader();
    if (m_header.IsWindow())
        m_header.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), pal::TRUE);
    return result;
}

void CListCtrlEx::OnDestroy() {
    // The cells must be freed before the base class handles the message, while the window can
    // still report its rows. Clearing the flag lets a newly created window attach its header
    // again.
    FreeAllCells();
    m_bHeaderAttached = 0;
    pal::CListCtrl::OnDestroy();
}

void CListCtrlEx::OnNcPaint() {
    pal::CListCtrl::OnNcPaint();
    pal::CDC* dc = GetWindowDC();
    if (dc == nullptr) return;
    RECT rc;
    GetWindowRect(&rc);
    // A window DC has its origin at the window's top left corner, so the screen rectangle is moved
    // to 0,0 and only its size is kept.
    rc = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    zelcontrol::GetControlDraw()->DrawPlainFrame(dc, rc);
    ReleaseDC(dc);
}

// Fills only what the rows do not cover: the strips above, below and to the right of them.
// DrawItem paints the cells' own backgrounds, so erasing under them would flicker. An empty list
// goes to the base class.
BOOL CListCtrlEx::OnEraseBkgnd(pal::CDC* dc) {
    if (!m_bRedraw) return pal::TRUE;
    RECT clip;
    if (GetItemCount() == 0 || dc == nullptr || dc->GetClipBox(&clip) == pal::RGN_ERROR)
        return pal::CListCtrl::OnEraseBkgnd(dc);
    const int first = GetTopIndex();
    // The page count includes only rows that fit completely, so adding it to the top index reaches
    // the partly visible one. From top row 10 with 20 per page that is row 30, or row 24 if the
    // list has just 25 rows.
    const int last = std::min(first + GetCountPerPage(), GetItemCount() - 1);
    RECT top{}, bottom{};
    GetSubItemRect(first, 0, pal::LVIR_BOUNDS, &top);
    GetSubItemRect(last, 0, pal::LVIR_BOUNDS, &bottom);
    const pal::COLORREF back = Rgb(m_crBack);
    zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
    if (clip.top < top.top) painter->FillSolidRect(dc, back, RECT{clip.left, clip.top, clip.right, top.top});
    if (bottom.bottom + 1 < clip.bottom)
        painter->FillSolidRect(dc, back, RECT{clip.left, bottom.bottom + 1, clip.right, clip.bottom});
    if (top.right < clip.right)
        painter->FillSolidRect(dc, back, RECT{top.right, top.top, clip.right, bottom.bottom + 1});
    return pal::TRUE;
}

void CListCtrlEx::OnSize(UINT type, int cx, int cy) {
    pal::CListCtrl::OnSize(type, cx, cy);
    // Only notes that widths are due; DrawItem does the work. Minimising is left out because its
    // size says nothing about the space for the columns.
    if (type == pal::SIZE_RESTORED || type == pal::SIZE_MAXIMIZED) m_bRelayout = 1;
}

void CListCtrlEx::OnNcCalcSize(BOOL calc_valid_rects, pal::NCCALCSIZE_PARAMS* params) {
    // The style has to change before the base class computes the client area, or that area would
    // still leave room for the scroll bar.
    if (m_bNoHScroll) ModifyStyle(pal::WS_HSCROLL, 0);
    pal::CListCtrl::OnNcCalcSize(calc_valid_rects, params);
}

void CListCtrlEx::SortByHeaderClick(int column) {
    if (column < 0 || column >= static_cast<int>(m_columns.size()) ||
        !m_columns[static_cast<std::size_t>(column)].sortable)
        return;
    // The first click on a column sorts ascending, and further clicks on the same column reverse
    // the direction.
    m_bAscending = column == m_nSortColumn ? !m_bAscending : 1;
    m_nSortColumn = column;
    {
        // The block limits how long the rows carry sort entries: the destructor restores the item
        // data at its closing brace, after re-striping. The final SetRedraw only invalidates, so
        // it does not force a paint in between.
        CSortClass sort(this, column);
        SetRedraw(pal::FALSE);
        sort.Sort(m_bAscending, m_columns[static_cast<std::size_t>(column)].numeric ? 1 : 2);
        if (m_bAlternate) {
            // Cleared first because SetItemAlternateColor returns at once when the setting does
            // not change. Without re-striping, the row colours would move with their rows and the
            // stripes would be mixed up.
            m_bAlternate = 0;
            SetItemAlternateColor(1);  // re-stripes the new order, through the sort entries
        }
        SetRedraw(pal::TRUE);
    }
}

BOOL CListCtrlEx::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
    // The notice can arrive in its ANSI or its wide form depending on the header, so both codes
    // are accepted. Only button 0, the left one, sorts.
    if (nm != nullptr && m_header.IsWindow() && nm->hwndFrom == m_header.m_hWnd &&
        (nm->code == pal::HDN_ITEMCLICKA || nm->code == pal::HDN_ITEMCLICKW)) {
        const auto* header = reinterpret_cast<const pal::NMHEADER*>(lParam);
        if (header->iButton == 0) SortByHeaderClick(header->iItem);
        if (result != nullptr) *result = 0;
        // The list view's own handling (its column-click notice) still runs.
        return pal::FALSE;
    }
    return pal::CListCtrl::OnNotify(wParam, lParam, result);
}

LRESULT CListCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == pal::WM_SETFONT) {
        // The font in the message reaches only the base control. Row drawing and the header use
        // the two fonts fetched anew here, so the message also serves to refresh them.
        const LRESULT result = pal::CListCtrl::WindowProc(message, wParam, lParam);
        m_hFont = zelGetFont(4);
        m_hBoldFont = zelGetFont(3);
        if (m_header.IsWindow())
            m_header.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), pal::TRUE);
        return result;
    }
    return pal::CListCtrl::WindowProc(message, wParam, lParam);
}

// --- export ---

void CListCtrlEx::Export(int mode) {
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr) return;
    const int columns = GetColumnCount();
    int visible = 0;
    for (int c = 0; c < columns; ++c)
        visible += GetColumnWidth(c) > 0 ? 1 : 0;
    if (visible == 0) return;
    const int rows = GetItemCount();
    exporter->SetSize(visible, rows + 1);
    // Row -1 stands for the titles, so list row r lands in table row r + 1 and the titles in row
    // 0.
    for (int r = -1; r < rows; ++r) {
        // Visible columns are numbered one after the other: the table has room for them only.
        int col = 0;
        for (int c = 0; c < columns; ++c) {
            const int width = GetColumnWidth(c);
            if (width <= 0) continue;
            exporter->SetColumnWidth(col, width);
            const std::string text = r == -1 ? GetHeaderText(c) : pal::CListCtrl::GetItemText(r, c);
            // Empty texts are not sent, so an empty cell's colours do not reach the table either.
            // The column number still advances, which keeps later cells in place.
            if (!text.empty() && r == -1) {
                exporter->SetHeaderCell(col, 0, text.c_str(), 1, static_cast<int>(Rgb(GetHeaderTextColor(c))),
                                        0x20000000);
            } else if (!text.empty()) {
                const int alignment = c < static_cast<int>(m_columns.size())
                                          ? m_columns[static_cast<std::size_t>(c)].alignment
                                          : 0;
                // Alignments 0 and 2 pass through, and any other value is exported as 1, whereas
                // DrawItem treats unknown values as left-aligned.
                exporter->SetCell(col, r + 1, text.c_str(),
                                  alignment == 0   ? 0
                                  : alignment == 2 ? 2
                                                   : 1,
                                  static_cast<int>(Rgb(GetItemTextColor(r, c))),
                                  static_cast<int>(Rgb(GetItemBackColor(r, c))));
            }
            ++col;
        }
    }
    // The table is complete before this point, so a new mode needs only its own case. An unknown
    // mode fills the table and does nothing further.
    switch (mode) {
        case 0:
            exporter->ExportToExcel();
            break;
        case 6:
            exporter->Print();
            break;
        case 3:
            exporter->SaveAsExcel();
            break;
        case 4:
            exporter->SaveAsText();
            break;
        default:
            break;
    }
}
