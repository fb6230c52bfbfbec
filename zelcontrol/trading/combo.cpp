// The multi-column combo box: rows and columns, items text, searches, sorting, the edit part's
// events, notifications, the dropped list and the painting.

#include "combo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../controls/colors.h"
#include "../controls/memdc.h"
#include "../controls/trim.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/text.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldata/codetable.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zodori.h"

// A combo box whose rows carry several text cells and a user data word, on top of a native control
// that knows one string per row. The native string is the cell of m_nDisplayColumn, and the native
// item data is the address of a record owned by m_rows; the message handler hides that address and
// shows the user data instead. Code that clears and refills the native list sets m_bReAdding
// around the clearing, so that the records survive it. Text widths gathered as rows are added
// drive the dropped width and the automatic fit. Events of the inner edit are checked against the
// rows and passed to the parent, or to a chosen notify window, under the combo's own id.
ZELCONTROL_DEFINE_CLASS(CComboEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateComboBox, 507, zelcontrol::IComboBoxEx)

using pal::BOOL;
using pal::COLORREF;
using pal::FALSE;
using pal::HIWORD;
using pal::LOWORD;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::TRUE;
using pal::UINT;
using pal::WPARAM;

namespace {

constexpr int kButtonWidth = 13;

// Splits at `sep`, every piece kept (empty ones too).
std::vector<std::string> SplitAll(const std::string& text, char sep) {
    // "A||1" gives "A", "" and "1". An empty text gives one empty piece, and a separator at the
    // end gives an empty last piece, so callers filter where they want none.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// Byte order with the bytes taken as unsigned, so double-byte text comes after ASCII. The result
// is reduced to -1, 0 or 1.
int Compare(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Drops grouping commas, colons and percent signs before parsing: "1,234.5%" becomes 1234.5, and
// "09:30" becomes 930, which is less than 1005 for "10:05".
double ParseNumber(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != ',' && c != ':' && c != '%') digits += c;
    return pal::AtofC(digits.c_str());
}

// Judges by the first byte alone. An empty key counts as single-byte.
bool Multibyte(const std::string& key) {
    return !key.empty() && static_cast<unsigned char>(key[0]) >= 0x80;
}

}  // namespace

// --- the dropped list --------------------------------------------------------------------------

CComboListBoxEx::~CComboListBoxEx() = default;

LRESULT CComboListBoxEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Sets the height of the dropped list before the window takes it. With rows of 25 pixels
        // and 8 allowed rows the limit is 8 * 25 + 2 = 202: 3 rows give 75 + 2 = 77, while 20 rows
        // are held at 202 and scroll. The max keeps a failed height query from giving a zero or
        // negative row.
        case pal::WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<pal::WINDOWPOS*>(lParam);
            if (pos != nullptr && m_pCombo != nullptr) {
                const int row = std::max(1, GetItemHeight(0));
                const int limit = m_pCombo->GetDroppedListRowsCount() * m_pCombo->RowHeight() + 2;
                const int total = row * GetCount();
                pos->cy = limit > total ? total + 2 : limit;
            }
            return pal::CListBox::WindowProc(message, wParam, lParam);
        }
        // The native frame is painted first and the thin border drawn over it. A window DC has its
        // origin at the window's corner, so the screen rectangle is shifted to start at 0, 0.
        case pal::WM_NCPAINT: {
            const LRESULT result = pal::CListBox::WindowProc(message, wParam, lParam);
            pal::CWindowDC dc(this);
            RECT window{};
            GetWindowRect(&window);
            RECT rc{0, 0, window.right - window.left, window.bottom - window.top};
            zelcontrol::GetControlDraw()->DrawBorder(&dc, zelcontrol::CBS_THINCOLOR, &rc,
                                                     zelGetColor2(19, 0));
            return result;
        }
        // While the list is open, the movement keys go through SelectByUser instead of the native
        // handling. With the list closed, and for other keys, the native control decides.
        case pal::WM_KEYDOWN: {
            if (m_pCombo == nullptr || !m_pCombo->GetDroppedState())
                return pal::CListBox::WindowProc(message, wParam, lParam);
            const int cur = GetCurSel();
            const int count = GetCount();
            int to = cur;
            switch (wParam) {
                case pal::VK_DOWN:
                case pal::VK_RIGHT:
                    to = cur + 1;
                    break;
                case pal::VK_UP:
                case pal::VK_LEFT:
                    to = cur == 0 ? 0 : cur - 1;
                    break;
                case pal::VK_PRIOR:
                    // Page Up and Page Down move 10 rows and stop at the ends. In 15 rows, Page
                    // Down from row 8 would reach 18 and is held at 14.
                    to = std::max(cur - 10, 0);
                    break;
                case pal::VK_NEXT:
                    to = cur + 10 < count - 1 ? cur + 10 : count - 1;
                    break;
                default:
                    return pal::CListBox::WindowProc(message, wParam, lParam);
            }
            // This test also covers the odd cases: with nothing selected, Up gives -2 and is
            // refused while Down gives 0; with an empty list Page Down gives -1. The key is
            // consumed even when the selection does not move.
            if (to >= 0 && to < count && to != cur) SelectByUser(to);
            return 0;
        }
        default:
            return pal::CListBox::WindowProc(message, wParam, lParam);
    }
}

// --- construction ------------------------------------------------------------------------------

CComboEx::CComboEx()
    : m_list(this),
      m_crBack(RgbMakePimColor(zelGetColor2(19, 0))),
      m_crText(RgbMakePimColor(zelGetColor2(2, 0))),
      m_crFrame(RgbMakePimColor(zelGetColor2(17, 0))) {
    // The base class works with these two members as its edit and its list, so calls on m_edit and
    // m_list reach the combo's real parts.
    UseParts(&m_edit, &m_list);
    m_brBack.CreateSolidBrush(Rgb(m_crBack));
}

CComboEx::~CComboEx() {
    if (IsWindow()) DestroyWindow();  // the parts are members: their windows go first
}

// The chosen window is used only while it still exists; otherwise events fall back to the parent.
pal::CWnd* CComboEx::NotifyTarget(pal::CWnd* parent) const {
    return m_pNotifyWnd && m_pNotifyWnd->IsWindow() ? m_pNotifyWnd.data() : parent;
}

// Sends at once and returns the receiver's answer. Without a live parent nothing is sent, even if
// a notify window is set. The receiver may destroy this combo before the call returns, so a caller
// that goes on using the window has to check it.
LRESULT CComboEx::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    pal::CWnd* parent = IsWindow() ? GetParent() : nullptr;
    if (parent == nullptr || !parent->IsWindow()) return 0;
    pal::CWnd* to = NotifyTarget(parent);
    return to->SendMessage(zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

LRESULT CComboEx::SendCtrlEvent2(WPARAM wParam, LPARAM lParam) {
    pal::CWnd* parent = IsWindow() ? GetParent() : nullptr;
    if (parent == nullptr || !parent->IsWindow()) return 0;
    pal::CWnd* to = NotifyTarget(parent);
    return to->SendMessage(zelcontrol::WM_ZELCTRL_EVENT2, wParam, lParam);
}

// The first argument is the style to remove, the second the styles to add. CBS_HASSTRINGS matters
// most: without it an owner-drawn combo stores the string pointer as item data, and then neither
// the text searches nor the record addresses would work.
void CComboEx::PreSubclassWindow() {
    ModifyStyle(pal::CBS_OWNERDRAWVARIABLE,
                pal::WS_VSCROLL | pal::CBS_HASSTRINGS | pal::CBS_AUTOHSCROLL | pal::CBS_OWNERDRAWFIXED);
    pal::CComboBox::PreSubclassWindow();
}

void CComboEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

// --- rows --------------------------------------------------------------------------------------

int CComboEx::Count() const {
    return IsWindow() ? static_cast<int>(SendMessage(pal::CB_GETCOUNT)) : 0;
}

// Turns a row number into its record, or null. The item data is looked up in m_rows before it is
// used as a pointer, so a row holding some other data word is not dereferenced. It is read from
// m_list, because CB_GETITEMDATA on the combo answers with the user data.
CComboListRowData* CComboEx::Row(int row) const {
    if (!m_list.IsWindow() || row < 0 || row >= m_list.GetCount()) return nullptr;
    auto* rec = reinterpret_cast<CComboListRowData*>(m_list.GetItemData(row));
    return m_rows.count(rec) != 0 ? rec : nullptr;
}

// Adds the native row first and ties a record to the index the control reports, which is the one
// to use afterwards. The text goes into the display column and the other cells start empty.
// Returns -1 without a window or when the control refuses the row.
int CComboEx::AddOrInsert(int index, const char* text, bool insert) {
    if (!IsWindow()) return -1;
    const std::string t = text != nullptr ? text : "";
    const LRESULT at = insert ? SendMessage(pal::CB_INSERTSTRING, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(t.c_str()))
                              : SendMessage(pal::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    if (at < 0) return -1;
    auto rec = std::make_unique<CComboListRowData>();
    rec->texts.resize(static_cast<std::size_t>(m_nColumns));
    rec->texts[static_cast<std::size_t>(m_nDisplayColumn)] = t;
    m_list.SetItemData(static_cast<int>(at), reinterpret_cast<pal::DWORD_PTR>(rec.get()));
    // The map owns the record from here on. std::move is just a cast, so the key is read before
    // the pointer is handed over, and the record's address stays the same when the map grows.
    m_rows[rec.get()] = std::move(rec);
    Column& col = m_columns[static_cast<std::size_t>(m_nDisplayColumn)];
    // Widths count bytes and grow with the longest text seen. Replacing a long text with a shorter
    // one does not shrink the column; ResetContent starts the widths again.
    col.width = std::max(col.width, static_cast<int>(t.size()));
    UpdateDroppedWidth();
    return static_cast<int>(at);
}

// Ignores a column out of range and a row without a record; a null text is stored as an empty
// cell. The column and the dropped list widen if the new text is longer.
void CComboEx::SetItemText(int row, int column, const char* text) {
    if (column < 0 || column >= m_nColumns) return;
    CComboListRowData* rec = Row(row);
    if (rec == nullptr) return;
    const std::string t = text != nullptr ? text : "";
    rec->texts[static_cast<std::size_t>(column)] = t;
    Column& col = m_columns[static_cast<std::size_t>(column)];
    col.width = std::max(col.width, static_cast<int>(t.size()));
    UpdateDroppedWidth();
}

void CComboEx::GetItemText(int row, int column, std::string& out) {
    out.clear();
    CComboListRowData* rec = column >= 0 && column < m_nColumns ? Row(row) : nullptr;
    if (rec != nullptr) out = rec->texts[static_cast<std::size_t>(column)];
}

// Tells an empty cell from a missing one: 0 for a cell without text, -1 when the row or column
// does not exist.
int CComboEx::GetItemTextLength(int row, int column) {
    CComboListRowData* rec = column >= 0 && column < m_nColumns ? Row(row) : nullptr;
    return rec != nullptr ? static_cast<int>(rec->texts[static_cast<std::size_t>(column)].size()) : -1;
}

// Keeps m_columns and the cells of each record at the same length, which the indexing elsewhere
// relies on. A count that would cut off the display column is refused: with display column 2, a
// count of 2 returns FALSE and 3 is accepted. New cells are empty, and cells beyond a smaller
// count are lost.
BOOL CComboEx::SetColumnCount(int count) {
    if (count == m_nColumns) return TRUE;
    if (count <= m_nDisplayColumn) return FALSE;
    m_columns.resize(static_cast<std::size_t>(count));
    for (auto& entry : m_rows)
        entry.second->texts.resize(static_cast<std::size_t>(count));
    m_nColumns = count;
    UpdateDroppedWidth();
    return TRUE;
}

void CComboEx::SetColumnAlignFlags(int column, int align) {
    if (column >= 0 && column < m_nColumns) m_columns[static_cast<std::size_t>(column)].align = align;
}

// Sets the width in characters outright, also to less than the texts need. A longer text set later
// widens it again, and the dropped list follows at the next UpdateDroppedWidth.
void CComboEx::SetColumnChars(int column, int width) {
    if (column >= 0 && column < m_nColumns) m_columns[static_cast<std::size_t>(column)].width = width;
}

// A hidden column keeps its cells and can still be searched and read; it just takes no room in the
// dropped list.
void CComboEx::SetColumnHidden(int column, int hidden) {
    if (column < 0 || column >= m_nColumns) return;
    m_columns[static_cast<std::size_t>(column)].hidden = hidden;
    UpdateDroppedWidth();
}

void CComboEx::ResetContent() {
    if (IsWindow()) SendMessage(pal::CB_RESETCONTENT);
    // While rows are being put back, the columns have to stay as they are.
    if (m_bReAdding) return;
    for (Column& c : m_columns)
        c = Column{};
    // The display column goes back to 0 before the count goes to 1: SetColumnCount(1) refuses
    // while the display column is 1 or more.
    SetDisplayColumn(0);
    SetColumnCount(1);
}

// The new column is stored before the list is rebuilt, because ReAddItems reads it. The old one is
// passed along to find the selected row again and to return to if adding fails.
void CComboEx::SetDisplayColumn(int column) {
    if (column < 0 || column >= m_nColumns || column == m_nDisplayColumn) return;
    const int old = m_nDisplayColumn;
    m_nDisplayColumn = column;
    if (IsWindow()) ReAddItems(old);  // also for an empty list: the widths follow the new column
}

// Every row again with its text in the new display column; the records (user data and all
// texts) stay with their rows.
void CComboEx::ReAddItems(int old_display) {
    // The selection is remembered by its text in the old display column, since clearing the list
    // loses the selected index.
    const int cur = static_cast<int>(SendMessage(pal::CB_GETCURSEL));
    std::string remembered;
    if (cur >= 0) GetItemText(cur, old_display, remembered);
    std::vector<pal::DWORD_PTR> records;
    // The record addresses are gathered before the reset, which wipes the native item data.
    for (int i = 0; i < m_list.GetCount(); ++i)
        records.push_back(m_list.GetItemData(i));
    // With this flag set, WM_DELETEITEM leaves the records in m_rows; without it the addresses
    // just gathered would point to freed memory.
    m_bReAdding = 1;
    SendMessage(pal::CB_RESETCONTENT);
    m_bReAdding = 0;
    for (pal::DWORD_PTR data : records) {
        auto* rec = reinterpret_cast<CComboListRowData*>(data);
        const bool has = m_rows.count(rec) != 0;
        const std::string text = has ? rec->texts[static_cast<std::size_t>(m_nDisplayColumn)] : std::string();
        const LRESULT at = SendMessage(pal::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The control refused a row, so the display column returns to its old value and the
        // rebuild stops.
        if (at < 0) {
            m_nDisplayColumn = old_display;
            return;
        }
        m_list.SetItemData(static_cast<int>(at), data);
    }
    bool found = true;
    // A start of -1 makes FindItem begin at row 0. Where several rows share the remembered text,
    // the first of them is used for the selection.
    if (cur >= 0) found = SelectItem(-1, old_display, remembered.c_str()) >= 0;
    if (found) UpdateDroppedWidth();
}

// The items text: rows separated by ';' (empty rows dropped), cells by '|'. An empty cell stays
// empty in its column; cells past the column count of the first row are dropped. Dropping the
// empty cell and moving the cells after it one column to the left, as a tokenizer would, puts
// data in the wrong column: "A||1" counts three columns and its 1 belongs in the third. A row's
// other cells are set once the row exists, also those left of the display column.
void CComboEx::FillFromItemsText(const std::string& text) {
    if (Count() > 0) ResetContent();
    std::vector<std::string> rows;
    for (const std::string& r : SplitAll(text, ';'))
        if (!r.empty()) rows.push_back(r);
    if (rows.empty()) return;
    // The first row decides the number of columns, so a heading-like first row with too few '|'
    // narrows all the rows after it.
    SetColumnCount(1 + static_cast<int>(std::count(rows[0].begin(), rows[0].end(), '|')));
    for (const std::string& r : rows) {
        std::vector<std::string> cells = SplitAll(r, '|');
        // Pads short rows and cuts long ones. With three columns "X" becomes "X", "", "" and
        // "a|b|c|d" loses its "d".
        cells.resize(static_cast<std::size_t>(m_nColumns));
        const int at = AddItem(cells[static_cast<std::size_t>(m_nDisplayColumn)].c_str());
        if (at < 0) continue;
        for (int c = 0; c < m_nColumns; ++c)
            if (c != m_nDisplayColumn) SetItemText(at, c, cells[static_cast<std::size_t>(c)].c_str());
    }
}

// Reads the shown text before the refill, because clearing the rows can change it. Afterwards
// SetText selects the matching row in the new list, or puts the text back without a selection. The
// comparison uses the trimmed text.
void CComboEx::SetItemsText(const char* text) {
    m_strItemsText = text != nullptr ? text : "";
    const std::string remembered = Trim(GetEditText());
    FillFromItemsText(m_strItemsText);
    if (!remembered.empty()) SetText(remembered.c_str());
}

// --- searches ----------------------------------------------------------------------------------

int CComboEx::FindItemAfter(int start, int column, const char* text, BOOL) {
    // The search starts after `start` and an empty text finds nothing: start 3 looks from row 4
    // on. FindItem below includes row 3 itself and can find an empty cell. Both compare the whole
    // cell with case, go to the end without wrapping round and return -1 on no match.
    const std::string t = text != nullptr ? text : "";
    if (column < 0 || column >= m_nColumns || t.empty()) return -1;
    if (start < -1) start = -1;
    for (int i = start + 1; i < Count(); ++i) {
        CComboListRowData* rec = Row(i);
        if (rec != nullptr && rec->texts[static_cast<std::size_t>(column)] == t) return i;
    }
    return -1;
}

int CComboEx::FindItem(int start, int column, const char* text, BOOL) {
    const std::string t = text != nullptr ? text : "";
    if (column < 0 || column >= m_nColumns) return -1;
    for (int i = std::max(start, 0); i < Count(); ++i) {
        CComboListRowData* rec = Row(i);
        if (rec != nullptr && rec->texts[static_cast<std::size_t>(column)] == t) return i;
    }
    return -1;
}

// Finds the row by a cell of any column, then selects by its display text, since that is the
// string the native control knows. When FindItem gives -1, Row gives null and the selection stays
// as it was.
int CComboEx::SelectItem(int start, int column, const char* text) {
    if (column < 0 || column >= m_nColumns) return -1;
    const int found = FindItem(start, column, text, FALSE);
    CComboListRowData* rec = Row(found);
    if (rec == nullptr) return -1;
    const std::string shown = rec->texts[static_cast<std::size_t>(m_nDisplayColumn)];
    return static_cast<int>(SendMessage(pal::CB_SELECTSTRING, static_cast<WPARAM>(start),
                                        reinterpret_cast<LPARAM>(shown.c_str())));
}

// Prefers the selected row when its string is what the field shows, so among rows with equal
// display text the chosen one is reported. Otherwise the field was typed or set, and the first
// exact match counts.
int CComboEx::GetShownIndex() {
    const std::string text = GetText();
    const int cur = IsWindow() ? static_cast<int>(SendMessage(pal::CB_GETCURSEL)) : -1;
    std::string shown;
    if (cur >= 0) GetLBText(cur, shown);
    if (cur >= 0 && shown == text) return cur;
    return FindStringExact(0, text.c_str(), FALSE);
}

// Shows a text and brings the selection in line with it. A matching row other than the current one
// is selected, which also fills the field. If the text has no row, the selection is removed and
// the text is shown anyway; with an empty text or an empty list the same happens without a search.
void CComboEx::SetText(const char* given) {
    if (!IsWindow()) return;
    const std::string text = given != nullptr ? given : "";
    const int cur = static_cast<int>(SendMessage(pal::CB_GETCURSEL));
    if (Count() == 0 || text.empty()) {
        if (cur >= 0) SendMessage(pal::CB_SETCURSEL, static_cast<WPARAM>(-1));
    } else {
        const int found = FindStringExact(0, text.c_str(), FALSE);
        if (found >= 0 && found != cur) {
            SendMessage(pal::CB_SETCURSEL, static_cast<WPARAM>(found));
            return;
        }
        // This comes before SetWindowText, because selecting -1 also clears the edit and would
        // wipe the text just set.
        if (found < 0 && cur >= 0) SendMessage(pal::CB_SETCURSEL, static_cast<WPARAM>(-1));
    }
    pal::CWnd::SetWindowText(text);
}

// Asks the edit when there is one, since its own text function may answer differently from the
// window text; a combo without an edit gives its own text.
std::string CComboEx::GetEditText() {
    if (HasEdit() && m_edit.IsWindow()) return m_edit.GetTextString();
    return GetText();
}

// --- sorting -----------------------------------------------------------------------------------

// Whole rows move (texts, user data and empty cells together); the display column and the
// selected row stay, and rows without cells follow the others. Rebuilding the list from the
// sorted items text instead, as the items text is parsed, would set every user data word to 0,
// put the display column back to 0 and move the cells after an empty one into the wrong column:
// a sort would lose what the screen attached to its rows.
void CComboEx::SortItems(int column, int mode) {
    // Modes 1 and 2 sort as text, up and down; 3 and 4 as numbers, up and down. Mode 5 puts keys
    // with a double-byte start first and sorts up, mode 6 puts them last and sorts down. Any other
    // mode leaves the order as it is but still rebuilds the items text and the list.
    if (!IsWindow() || column < 0 || column >= m_nColumns) return;
    std::vector<CComboListRowData*> order;
    std::vector<pal::DWORD_PTR> loose;  // rows without a record keep their place after the rest
    for (int i = 0; i < Count(); ++i) {
        if (CComboListRowData* rec = Row(i)) {
            order.push_back(rec);
        } else {
            loose.push_back(m_list.GetItemData(i));
        }
    }
    auto key = [&](std::size_t i) { return order[i]->texts[static_cast<std::size_t>(column)]; };
    const std::size_t n = order.size();
    // Parts the rows into the two kinds first. The sort below then skips pairs of different kinds,
    // so it orders each group without mixing them again.
    if (mode == 5 || mode == 6) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::string k = key(i);
            for (std::size_t j = i + 1; j < n; ++j) {
                const std::string t = key(j);
                if (t.empty()) continue;
                if ((mode == 5 && !Multibyte(k) && Multibyte(t)) ||
                    (mode == 6 && Multibyte(k) && !Multibyte(t)))
                    std::swap(order[i], order[j]);
            }
        }
    }
    // An exchange sort: position i takes the best key found so far among the rows after it. It is
    // not stable; sorting "b1", "b2", "a" by a column where the first two are equal brings "a" to
    // the front and leaves "b2" before "b1".
    for (std::size_t i = 0; i < n; ++i) {
        std::string k = key(i);
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::string t = key(j);
            // Rows with an empty key are passed over as candidates. In mode 1 they therefore keep
            // their positions: "b", "", "a" becomes "a", "", "b".
            if (t.empty()) continue;
            if ((mode == 5 || mode == 6) && Multibyte(k) != Multibyte(t)) continue;
            bool swap = false;
            switch (mode) {
                case 1:
                case 5:
                    swap = Compare(k, t) > 0;
                    break;
                case 2:
                case 6:
                    swap = Compare(k, t) < 0;
                    break;
                case 3:
                    swap = ParseNumber(k) - ParseNumber(t) > 0;
                    break;
                case 4:
                    swap = ParseNumber(t) - ParseNumber(k) > 0;
                    break;
                default:
                    break;
            }
            if (swap) {
                std::swap(order[i], order[j]);
                // Position i now holds the other row, so the key to beat changes with it. With the
                // old key the next comparisons would judge a row that has moved away.
                k = t;
            }
        }
    }
    // Every cell with its '|', empty ones too, so that the text gives these rows again.
    std::string items;
    for (CComboListRowData* rec : order) {
        for (std::size_t c = 0; c < rec->texts.size(); ++c)
            items += (c != 0 ? "|" : "") + rec->texts[c];
        items += ';';
    }
    // Each record adds at least its ';', so an empty text means there is no record to sort. The
    // list is left untouched.
    if (items.empty()) return;
    m_strItemsText = items;
    // The list again in the new order, each row with its own record.
    const int cur = static_cast<int>(SendMessage(pal::CB_GETCURSEL));
    // The selected row is remembered by its item data rather than its index, as the sort changes
    // the index. The later test of cur is still needed: a row without a record may carry 0, the
    // value used here for no selection.
    const pal::DWORD_PTR selected = cur >= 0 ? m_list.GetItemData(cur) : 0;
    m_bReAdding = 1;
    // WM_DELETEITEM keeps the records during this reset, so the pointers in `order` stay valid.
    SendMessage(pal::CB_RESETCONTENT);
    m_bReAdding = 0;
    std::vector<pal::DWORD_PTR> all;
    for (CComboListRowData* rec : order)
        all.push_back(reinterpret_cast<pal::DWORD_PTR>(rec));
    all.insert(all.end(), loose.begin(), loose.end());
    for (pal::DWORD_PTR data : all) {
        auto* rec = reinterpret_cast<CComboListRowData*>(data);
        const std::string text =
            m_rows.count(rec) != 0 ? rec->texts[static_cast<std::size_t>(m_nDisplayColumn)] : "";
        const LRESULT at = SendMessage(pal::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at >= 0) m_list.SetItemData(static_cast<int>(at), data);
        if (at >= 0 && cur >= 0 && data == selected) SendMessage(pal::CB_SETCURSEL, static_cast<WPARAM>(at));
    }
    UpdateDroppedWidth();
}

// --- code table --------------------------------------------------------------------------------

void CComboEx::LoadCodeTable() {
    // The list is emptied before the checks, so a missing key, table or field leaves an empty
    // combo rather than the rows of the previous table.
    if (Count() > 0) ResetContent();
    // The field index has to be from 1 to the table's field count less one. Below 1 means that no
    // field has been chosen.
    if (m_nTableField < 1 || m_strCodeTableKey.empty()) return;
    zeldata::IZelCodeTable* table = zeldata::zelGetCodeTable(m_strCodeTableKey.c_str());
    if (table == nullptr) return;
    const int fields = table->GetFieldCount();
    if (fields <= 0 || m_nTableField >= fields) return;
    // Has to come after ResetContent, which goes back to one column. Column 0 takes the code and
    // column 1 the chosen field.
    SetColumnCount(2);
    for (int i = 0; i < table->GetCount(); ++i) {
        zeldata::ZELCTPOS pos = table->GetItemPos(i);
        if (pos == nullptr) continue;
        const char* code = table->GetCode(pos);
        const int at = AddItem(code != nullptr ? code : "");
        const char* field = table->GetFieldString(pos, m_nTableField);
        if (at >= 0) SetItemText(at, 1, field != nullptr ? field : "");
    }
}

// The key and the field index may be set in either order, as each setter loads the table once the
// other value is there. Replacing a key with an empty one also reaches LoadCodeTable, which then
// clears the rows.
void CComboEx::SetCodeTableKey(const char* key) {
    const std::string k = key != nullptr ? key : "";
    if (k.empty() && m_strCodeTableKey.empty()) return;
    m_strCodeTableKey = k;
    LoadCodeTable();
}

void CComboEx::SetTableFieldIndex(int index) {
    m_nTableField = index;
    if (!m_strCodeTableKey.empty() && index >= 1) LoadCodeTable();
}

// --- setters passed to the edit ----------------------------------------------------------------

void CComboEx::SetBackColor(PimColor color) {
    // Kept even without a window, so the next painting uses it. RefreshTheme replaces it when the
    // colour theme changes, unless the colours are fixed.
    m_crBack = color;
    if (!IsWindow()) return;
    if (HasEdit()) m_edit.SetBackColor(color);
    Redraw();
}

void CComboEx::SetForeColor(PimColor color) {
    m_crText = color;
    if (!IsWindow()) return;
    if (HasEdit()) m_edit.SetForeColor(color);
    Redraw();
}

void CComboEx::SetLimitText(int limit) {
    if (HasEdit()) m_edit.SetLimitText(limit);
}

int CComboEx::GetLimitText() {
    return HasEdit() ? m_edit.GetLimitText() : 0;
}

void CComboEx::SetEditMaskedText(const char* mask) {
    if (HasEdit()) m_edit.SetMaskText(mask);
    // With m_nFitToMask set the mask's length decides the width, so a new mask can resize the box.
    AutoFitWidth();
}

std::string CComboEx::GetEditMaskString() {
    return HasEdit() ? m_edit.GetMaskText() : std::string();
}

void CComboEx::SetAutoFitWidth(int on) {
    m_nAutoFit = on;
    AutoFitWidth();
}

void CComboEx::SetTextIncludePrompt(BOOL on) {
    if (HasEdit()) m_edit.SetTextIncludePrompt(on);
}

BOOL CComboEx::GetTextIncludePrompt() {
    return HasEdit() ? m_edit.GetTextIncludePrompt() : FALSE;
}

void CComboEx::SetEditLeastText(int least) {
    if (HasEdit()) m_edit.SetLeastText(least);
}

int CComboEx::GetEditLeastText() {
    return HasEdit() ? m_edit.GetLeastText() : 0;
}

void CComboEx::SetCueText(const char* text) {
    m_strCueText = text != nullptr ? text : "";
    Redraw();
}

void CComboEx::SetImeMode(int mode) {
    if (HasEdit()) m_edit.SetImeMode(mode);
}

int CComboEx::GetImeMode() {
    return HasEdit() ? m_edit.GetImeMode() : 0;
}

// A nonzero value makes RefreshTheme leave the colours alone, so those given to SetBackColor and
// SetForeColor outlast a change of theme. The edit gets the same setting to keep both in step.
void CComboEx::SetFixedColors(int fixed) {
    m_nFixedColors = fixed;
    m_edit.SetFixedColors(fixed);
}

void CComboEx::SetColorSet(int set) {
    m_nColorSet = set;
    m_edit.SetColorSet(set);
    if (IsWindow()) Invalidate(TRUE);
}

// A changed border style takes effect only when the frame is computed again, which
// SWP_FRAMECHANGED asks for. The zero position and size are ignored because of the other flags.
void CComboEx::RefreshInnerFrame() {
    if (HasEdit() && m_edit.IsWindow())
        m_edit.SetWindowPos(nullptr, 0, 0, 0, 0,
                            pal::SWP_FRAMECHANGED | pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER |
                                pal::SWP_NOOWNERZORDER);
}

void CComboEx::SetTextRequired(int on) {
    m_edit.SetTextRequired(on);
}

int CComboEx::GetTextRequired() {
    return HasEdit() ? m_edit.GetTextRequired() : 0;
}

// Works while the edit has the focus and otherwise does nothing; GetEditSel answers 0, 0 in that
// case.
void CComboEx::SetEditSel(int start, int end) {
    if (HasEdit() && pal::CWnd::GetFocus() == &m_edit) m_edit.SetSel(start, end);
}

void CComboEx::GetEditSel(int& start, int& end) {
    start = end = 0;
    if (HasEdit() && pal::CWnd::GetFocus() == &m_edit) m_edit.GetSel(start, end);
}

void CComboEx::ShowDropDown(BOOL show) {
    pal::CComboBox::ShowDropDown(show);
    pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_ARROW));
}

// --- widths ------------------------------------------------------------------------------------

int CComboEx::CharsToPixels(int chars) {
    // Measures with the combo's own font on a screen DC and puts the old font back before the DC
    // is released. With an average width of 7 pixels, 10 characters need (7 + 1) * 10 + 8 = 88. It
    // is an estimate, and a text of wide letters can need more.
    pal::CClientDC dc(nullptr);
    pal::HFONT font = IsWindow() ? reinterpret_cast<pal::HFONT>(SendMessage(pal::WM_GETFONT)) : nullptr;
    pal::HGDIOBJ old = font != nullptr ? dc.SelectObject(font) : nullptr;
    pal::TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (old != nullptr) dc.SelectObject(old);
    return (tm.tmAveCharWidth + 1) * chars + 8;
}

// Fits the box to the mask, if asked to and there is one, or else to the widest text of the
// display column. For 6 characters of 7 pixels the width is 8 * 6 + 8 + 13 = 69. Returns 0 when
// the fit is off or there is nothing to measure, and the size then stays.
int CComboEx::AutoFitWidth() {
    if (!m_nAutoFit || !IsWindow()) return 0;
    int n = -1;
    const int mask = static_cast<int>(GetEditMaskString().size());
    if (m_nFitToMask && mask > 0) n = mask;
    if (m_columns.empty()) return 0;
    if (n == -1) n = m_columns[static_cast<std::size_t>(m_nDisplayColumn)].width;
    if (n <= 0) return 0;
    const int width = CharsToPixels(n) + kButtonWidth;
    RECT window{};
    GetWindowRect(&window);
    // The resize brings WM_SIZE, whose handler calls UpdateDroppedWidth and so this method again.
    // That ends because the second pass asks for the size the window already has.
    SetWindowPos(nullptr, 0, 0, width, window.bottom - window.top, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
    // A box that became narrower uncovers part of the parent, which is repainted at once.
    if (pal::CWnd* parent = GetParent())
        parent->RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
    return width;
}

// Called after changes of rows, columns, font or size. Sums the visible columns, adds room for a
// scroll bar where one is needed, and holds the result to the screen width. Returns CB_ERR without
// a window.
LRESULT CComboEx::UpdateDroppedWidth() {
    AutoFitWidth();
    if (!IsWindow()) return pal::CB_ERR;
    int width = 0;
    if (static_cast<int>(m_columns.size()) >= m_nColumns) {
        for (int c = 0; c < m_nColumns; ++c)
            if (!m_columns[static_cast<std::size_t>(c)].hidden)
                width += CharsToPixels(m_columns[static_cast<std::size_t>(c)].width);
    }
    width *= pal::GetSystemMetrics(pal::SM_CXBORDER);
    const int total = m_list.IsWindow() ? m_list.GetItemHeight(0) * m_list.GetCount() : 0;
    const int b = pal::GetSystemMetrics(pal::SM_CYBORDER);
    RECT dropped{};
    SendMessage(pal::CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const int room = (dropped.bottom - dropped.top) - 2 * b;
    // Rows that do not fit need a vertical scroll bar. So do rows that would fit, if a horizontal
    // bar takes some of the height. With room for 200 pixels, 9 rows of 25 need the bar; 8 rows
    // need it only when the list is also too wide, since 200 is more than what remains.
    if (total > room || (width > dropped.right - dropped.left &&
                         total > room - (pal::GetSystemMetrics(pal::SM_CYHSCROLL) + 2)))
        width += pal::GetSystemMetrics(pal::SM_CXVSCROLL);
    width = std::min(width, pal::GetSystemMetrics(pal::SM_CXSCREEN));
    const LRESULT result = SendMessage(pal::CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width));
    // The qualified call goes straight to the plain edit's SetSel. It removes the selection from
    // an edit without focus; while the user is typing the caret is left where it is.
    if (HasEdit() && m_edit.IsWindow() && pal::CWnd::GetFocus() != &m_edit) m_edit.pal::CEdit::SetSel(0, 0);
    if (result != pal::CB_ERR) {
        // Remembered until the list next asks for its colour in OnChildNotify, which then redraws
        // the frame once.
        m_nListFrameDirty = 1;
        if (m_list.IsWindow())
            m_list.RedrawWindow(nullptr, nullptr,
                                pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME | pal::RDW_UPDATENOW |
                                    pal::RDW_ERASENOW);
    }
    return result;
}

// --- painting ----------------------------------------------------------------------------------

void CComboEx::RefreshTheme() {
    const int theme = mcfg_GetColorTheme();
    // Runs at the start of each painting, so a new theme is picked up without a message of its
    // own. While the colours are fixed m_nTheme is not updated either, so a theme change made
    // meanwhile takes effect once they are released.
    if (theme == m_nTheme || m_nFixedColors) return;
    m_nTheme = theme;
    m_crBack = RgbMakePimColor(zelGetColor2(19, m_nColorSet));
    m_crText = RgbMakePimColor(zelGetColor2(2, m_nColorSet));
    m_crFrame = RgbMakePimColor(zelGetColor2(17, m_nColorSet));
}

COLORREF CComboEx::FieldColor() const {
    return IsWindowEnabled() ? Rgb(m_crBack) : zelGetColor2(29, m_nColorSet);
}

// A row height of 0 is not handed to the control; the least is 1.
void CComboEx::MeasureItem(pal::MEASUREITEMSTRUCT* mis) {
    if (mis != nullptr) mis->itemHeight = static_cast<UINT>(std::max(m_nRowHeight, 1));
}

void CComboEx::DrawItem(pal::DRAWITEMSTRUCT* dis) {
    if (dis == nullptr) return;
    // The closed field is not drawn from here. Paint draws the field, frame and button together,
    // so the request is turned into a repaint.
    if (dis->itemState & pal::ODS_COMBOBOXEDIT) {
        Redraw();
        return;
    }
    const int item = static_cast<int>(dis->itemID);
    // An item id of -1 stands for no item, which the control sends for an empty list; there is
    // nothing to draw then.
    if (item == -1 && Count() == 0) return;
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    if (m_nColumns == 1) {
        DrawCell(dc, item, m_nDisplayColumn, dis->rcItem, dis->itemState, false);
        return;
    }
    const int right = dis->rcItem.right;
    int left = dis->rcItem.left;
    for (int c = 0; c < m_nColumns; ++c) {
        // The last visible column is stretched to the right edge so that no gap is left. With
        // three columns and the third hidden, the second counts as last: it gets the remaining
        // width and no separator, and the loop ends there.
        bool last = c == m_nColumns - 1;
        if (!last) {
            bool rest_hidden = true;
            for (int k = c + 1; k < m_nColumns; ++k)
                rest_hidden = rest_hidden && m_columns[static_cast<std::size_t>(k)].hidden != 0;
            last = rest_hidden && !m_columns[static_cast<std::size_t>(c)].hidden;
        }
        int cell_right = last ? right : left + CharsToPixels(m_columns[static_cast<std::size_t>(c)].width);
        // A hidden column gets zero width. DrawCell returns at once for such a rectangle, and the
        // next column starts at the same place.
        if (m_columns[static_cast<std::size_t>(c)].hidden) cell_right = left;
        DrawCell(dc, item, c, RECT{left, dis->rcItem.top, cell_right, dis->rcItem.bottom}, dis->itemState,
                 !last);
        left = cell_right;
        if (last) break;
    }
}

void CComboEx::DrawCell(pal::CDC* dc, int item, int column, RECT rc, UINT state, bool separator) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    const bool enabled = IsWindowEnabled() != 0;
    const bool selected = (state & pal::ODS_SELECTED) != 0;
    COLORREF back = 0, text_colour = 0;
    // Disabled comes before selected, so a disabled box shows no highlight.
    if (!enabled) {
        back = zelGetColor2(29, m_nColorSet);
        text_colour = zelGetColor2(30, m_nColorSet);
    } else if (selected) {
        back = zelGetColor2(10, 0);
        text_colour = zelGetColor2(11, 0);
    } else {
        back = Rgb(m_crBack);
        text_colour = Rgb(m_crText);
    }
    zelcontrol::GetControlDraw()->FillSolidRect(dc, back, rc);
    if (separator) {
        // The pen is selected out again before it goes out of scope, because a GDI pen must not be
        // deleted while a DC still holds it.
        pal::CPen pen(pal::PS_SOLID, 0, zelGetColor2(19, m_nColorSet));
        pal::CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(rc.right - 1, rc.top);
        dc->LineTo(rc.right - 1, rc.bottom);
        dc->SelectObject(old);
    }
    std::string text;
    if (item != -1) {
        GetItemText(item, column, text);
    } else {
        // Item -1 is the closed field without a selected row. It shows the text that was set, or
        // the cue text if that is empty.
        text = GetText();
        if (text.empty()) text = m_strCueText;
    }
    if (text.empty()) return;
    const int align = m_columns[static_cast<std::size_t>(column)].align;
    pal::HFONT font =
        enabled && selected ? zelGetFont(3) : reinterpret_cast<pal::HFONT>(SendMessage(pal::WM_GETFONT));
    pal::HGDIOBJ old_font = font != nullptr ? dc->SelectObject(font) : nullptr;
    dc->SetBkMode(pal::TRANSPARENT);
    dc->SetTextColor(text_colour);
    dc->SetBkColor(back);
    // Moves the text in after the whole cell has been filled. A cell that starts at 0 puts its
    // text at 5, and one that starts at 88 puts it at 90.
    rc.left = rc.left < 5 ? 5 : rc.left + 2;
    zelcontrol::GetControlDraw()->DrawClippedText(dc, -1, rc, text.c_str(),
                                                  align | pal::DT_VCENTER | pal::DT_SINGLELINE);
    if (old_font != nullptr) dc->SelectObject(old_font);
}

// Paints the closed box into a memory DC. WM_ERASEBKGND erases nothing, so the fill below has to
// cover the whole client area, or old pixels would stay.
void CComboEx::Paint() {
    RefreshTheme();
    pal::CPaintDC paint(this);
    zelcontrol::CMemDC dc(&paint);
    RECT rc{};
    GetClientRect(&rc);
    const bool enabled = IsWindowEnabled() != 0;
    dc.FillSolidRect(&rc, FieldColor());
    zelcontrol::GetControlDraw()->DrawEditFrame(
        &dc, rc, enabled ? Rgb(m_crBack) : zelGetColor2(29, m_nColorSet), enabled ? TRUE : FALSE, FALSE, 0);
    // With an edit part the child window paints the text. Without one the field is drawn as a cell
    // of the selected row, with state 0 so that it does not take the highlight colours.
    if (!HasEdit()) {
        RECT text{rc.left + 3, rc.top + 3, rc.right - kButtonWidth - 3, rc.bottom - 3};
        DrawCell(&dc, static_cast<int>(SendMessage(pal::CB_GETCURSEL)), m_nDisplayColumn, text, 0, false);
    }
    // The button takes the right end inside the frame: a client area 100 pixels wide puts it from
    // 85 to 98. The max keeps the left edge from going negative in a very narrow box.
    RECT button{std::max(0, static_cast<int>(rc.right) - 15), rc.top + 2, rc.right - 2, rc.bottom - 2};
    int state = enabled ? 1 : 8;
    // The tests are in order of rank: an open list goes before the focus, and the focus before the
    // mouse.
    if (GetDroppedState()) {
        state = 4;
    } else if (pal::CWnd::GetFocus() == this) {
        state = 0x10;
    } else if (m_nHot) {
        state = 2;
    }
    if (zeldrawing::IDrawHelper* helper = GetIDrawHelper())
        helper->DrawDropDownButton(&dc, button, Rgb(m_crFrame), state, 0x2000, m_nColorSet);
}

// --- events and messages -----------------------------------------------------------------------

LRESULT CComboEx::OnEditEvent(UINT message, WPARAM wParam, LPARAM lParam) {
    const int code = static_cast<int>(HIWORD(static_cast<pal::DWORD>(wParam)));
    // The combo sends 120 and 121 itself on CBN_SETFOCUS and CBN_KILLFOCUS. Passing on the edit's
    // as well would tell the owner twice.
    if (code == 120 || code == 121) return 0;
    const bool dropped = GetDroppedState() != 0;
    // Code 100 is what the box sends for Enter, and it is checked here when the list is closed;
    // 101 is checked in either state. The typed text is then matched with the rows before the
    // owner hears of it.
    if ((code == 100 && !dropped) || code == 101) {
        const std::string text = GetEditText();
        const int found = FindStringExact(0, text.c_str(), FALSE);
        const int cur = static_cast<int>(SendMessage(pal::CB_GETCURSEL));
        if (found >= 0 && found != cur) {
            std::string shown;
            if (cur >= 0) GetLBText(cur, shown);
            // If the current row already shows this text, it stays selected even though the search
            // found an earlier row with the same text. The user's choice among equal texts is not
            // moved.
            if (cur < 0 || shown != text) SendMessage(pal::CB_SETCURSEL, static_cast<WPARAM>(found));
        } else if (m_nDataVerify && found < 0) {
            // With m_nDataVerify set, a text outside the list is not accepted. An empty text
            // removes the selection and the event goes on; any other is cleared if m_nClearText is
            // set, the field is selected for retyping, and the owner gets no event.
            if (text.empty()) {
                SendMessage(pal::CB_SETCURSEL, static_cast<WPARAM>(-1));
            } else {
                if (m_nClearText) SetText("");
                // The low word is the start and the high word the end. 0xFFFF is read as -1, the
                // end of the text, so all of it is selected.
                SendMessage(pal::CB_SETEDITSEL, 0, static_cast<LPARAM>(pal::MAKELONG(0, 0xFFFF)));
                return 0;
            }
        }
    }
    if (dropped && code != 101) return 0;
    // The edit's id is replaced with the combo's, so the owner sees one control and need not know
    // about the inner edit.
    const WPARAM w = zelcontrol::MakeEventWParam(GetDlgCtrlID(), code);
    // 126 and 127 are the Tab and Shift+Tab codes, which go out as the second kind of event
    // whichever way they came in; WM_KEYDOWN below does the same for the box itself.
    if (code == 126 || code == 127 || message == zelcontrol::WM_ZELCTRL_EVENT2)
        return SendCtrlEvent2(w, lParam);
    return SendCtrlEvent(w, lParam);
}

// Handles messages the combo would normally send to its parent. Returning FALSE for the
// notifications lets the parent receive them too.
BOOL CComboEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case pal::WM_DRAWITEM:
            DrawItem(reinterpret_cast<pal::DRAWITEMSTRUCT*>(lParam));
            if (result != nullptr) *result = TRUE;
            return TRUE;
        case pal::WM_MEASUREITEM:
            MeasureItem(reinterpret_cast<pal::MEASUREITEMSTRUCT*>(lParam));
            if (result != nullptr) *result = TRUE;
            return TRUE;
        case pal::WM_CTLCOLORLISTBOX: {
            // The brush is made anew because the field colour changes with the theme and the
            // enabled state. It has to be a member: the system paints with it after this call has
            // returned.
            m_brBack.DeleteObject();
            m_brBack.CreateSolidBrush(FieldColor());
            if (pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam)))
                dc->SetBkColor(FieldColor());
            if (m_nListFrameDirty && m_list.IsWindow()) {
                // Cleared before the redraw, because painting the list sends this colour message
                // again and the redraw would otherwise repeat itself.
                m_nListFrameDirty = 0;
                m_list.RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_FRAME);
            }
            if (result != nullptr) *result = reinterpret_cast<LRESULT>(static_cast<pal::HBRUSH>(m_brBack));
            return TRUE;
        }
        case pal::WM_COMMAND:
            break;
        default:
            return pal::CComboBox::OnChildNotify(message, wParam, lParam, result);
    }
    switch (HIWORD(static_cast<pal::DWORD>(wParam))) {
        case pal::CBN_DROPDOWN:
            // Passes 0 when the list opens and 1 when it closes, so the two calls have to stay a
            // pair; without the one in CBN_CLOSEUP the setting would last after the list is gone.
            vdd_SetESCKeyEnable(0);
            return FALSE;
        case pal::CBN_CLOSEUP: {
            vdd_SetESCKeyEnable(1);
            const RECT button = ButtonRect();
            InvalidateRect(&button, TRUE);
            return FALSE;
        }
        case pal::CBN_SELENDOK: {
            // This index also goes into the high word of event 116: row 3 is sent as 0x30000, and
            // no selection as 0xFFFF0000.
            const int cur = static_cast<int>(SendMessage(pal::CB_GETCURSEL));
            if (cur >= 0) {
                std::string shown;
                GetLBText(cur, shown);
                pal::CWnd::SetWindowText(shown);
                if (HasEdit())
                    SendMessage(pal::CB_SETEDITSEL, 0, static_cast<LPARAM>(pal::MAKELONG(0, 0xFFFF)));
                if (m_nTraceSelection) {
                    std::string joined;
                    if (CComboListRowData* rec = Row(cur)) {
                        for (const std::string& cell : rec->texts) {
                            // Leading empty cells are left out of the trace, while later ones keep
                            // their place: "", "A", "", "B" is written as "A||B". If all the cells
                            // are empty, the shown text is traced instead.
                            if (joined.empty() && cell.empty()) continue;
                            if (!joined.empty()) joined += '|';
                            joined += cell;
                        }
                    }
                    if (joined.empty()) joined = GetText();
                    zelmng_ContorlTrace(m_hWnd, 126, GetDlgCtrlID(), joined.c_str(), 0);
                }
            }
            // A row chosen by Enter in the open list is accepted as a click on it is: the owner
            // hears of it (event 116, and its own CBN_SELENDOK). Swallowing the choice when the
            // keys had moved the selection left the field showing a row its owner never applied
            // (an account box showing one account over another account's figures).
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 116),
                          static_cast<LPARAM>(static_cast<pal::DWORD>(cur & 0xFFFF) << 16));
            return FALSE;
        }
        case pal::CBN_SETFOCUS:
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 120), 0);
            Redraw();
            return FALSE;
        case pal::CBN_KILLFOCUS:
            // Sent before the text is checked, so the receiver can still read what the user typed
            // even if it is cleared just after.
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 121), 0);
            Redraw();
            // An unlisted text is removed on leaving the box if both options are set. While the
            // list is open the text is kept, since the focus may have gone to the list and a
            // choice may follow.
            if (m_nClearText && !GetDroppedState() && m_nDataVerify) {
                const std::string text = GetEditText();
                if (FindStringExact(0, text.c_str(), FALSE) < 0) SetText("");
            }
            return FALSE;
        default:
            return FALSE;
    }
}

LRESULT CComboEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case zelcontrol::WM_ZELCTRL_EVENT:
        case zelcontrol::WM_ZELCTRL_EVENT2:
            // Events carrying the inner edit's id are handled here; those of any other control
            // take the normal way.
            if (LOWORD(static_cast<pal::DWORD>(wParam)) == pal::kComboEditId)
                return OnEditEvent(message, wParam, lParam);
            break;
        case pal::WM_CREATE: {
            // While the guard is above 0, WM_SIZE does no layout: the margin is not known yet and
            // setting item heights can itself resize the box. It is a counter, so nested use
            // works, and each way out has to lower it again.
            ++m_nLayoutGuard;
            const LRESULT result = pal::CComboBox::WindowProc(message, wParam, lParam);
            if (result == -1) {
                --m_nLayoutGuard;
                return result;
            }
            m_nRowHeight = 25;
            pal::COMBOBOXINFO info;
            GetComboBoxInfo(&info);
            RECT window{};
            GetWindowRect(&window);
            const int height = window.bottom - window.top;
            if (info.hwndItem != 0) {
                RECT edit{};
                m_edit.GetWindowRect(&edit);
                // The part of the height that is not the field. A box 24 pixels high with an edit
                // of 18 gives 6, and WM_SIZE uses it to give a box 30 high a field of 24. Without
                // an edit the same margin is taken from the item rectangle.
                m_nFieldMargin = height - (edit.bottom - edit.top);
                // The edit sends its events to this combo rather than to the parent, which is how
                // they reach OnEditEvent.
                m_edit.SetOwnerCombo(this);
                m_edit.SetNotifyWindow(this);
                m_edit.SetBorder(FALSE);
                m_edit.ModifyStyle(pal::WS_BORDER, pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN |
                                                       pal::WS_TABSTOP | pal::ES_AUTOHSCROLL);
                RefreshInnerFrame();
            } else {
                m_nFieldMargin = height - (info.rcItem.bottom - info.rcItem.top);
            }
            // The control asked for the row height while it was being created, before m_nRowHeight
            // became 25, so the height is set again here.
            m_list.SetItemHeight(0, static_cast<UINT>(m_nRowHeight));
            // Index -1 means the closed field, not a row of the list.
            SendMessage(pal::CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - m_nFieldMargin);
            // With the extended interface, Down in the closed box opens the list instead of
            // changing the row unseen.
            SendMessage(pal::CB_SETEXTENDEDUI, 1);
            --m_nLayoutGuard;
            return result;
        }
        case pal::WM_SIZE: {
            const LRESULT result = pal::CComboBox::WindowProc(message, wParam, lParam);
            // The size comes from our own layout or from creation. Setting the item height again
            // here could go round in circles.
            if (m_nLayoutGuard) return result;
            ++m_nLayoutGuard;
            SendMessage(pal::CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                        HIWORD(static_cast<pal::DWORD>(lParam)) - m_nFieldMargin);
            --m_nLayoutGuard;
            UpdateDroppedWidth();
            return result;
        }
        case pal::WM_SETFONT: {
            const LRESULT result = pal::CComboBox::WindowProc(message, wParam, lParam);
            // Rows keep their fixed height whatever the new font is. The widths do change, as
            // CharsToPixels measures with the current font.
            if (m_list.IsWindow()) m_list.SetItemHeight(0, static_cast<UINT>(m_nRowHeight));
            UpdateDroppedWidth();
            return result;
        }
        case pal::WM_ERASEBKGND:
            return 1;
        case pal::WM_PAINT:
            Paint();
            return 0;
        case pal::WM_MOUSEMOVE:
            // Leave tracking is asked for once per visit, since one request gives one
            // WM_MOUSELEAVE. That message clears m_nHot, so the next move asks again.
            if (!m_nHot) {
                m_nHot = 1;
                pal::TRACKMOUSEEVENT tme;
                tme.dwFlags = pal::TME_LEAVE;
                tme.hwndTrack = m_hWnd;
                pal::_TrackMouseEvent(&tme);
                Invalidate(TRUE);
            }
            break;
        case pal::WM_MOUSELEAVE:
            m_nHot = 0;
            Invalidate(TRUE);
            break;
        case pal::WM_KEYDOWN:
            // Enter sends 100, Tab 126 and Shift+Tab 127 from a closed box. With the list open the
            // keys belong to the choice in the list, so no event is sent.
            if (!GetDroppedState()) {
                if (wParam == pal::VK_RETURN) {
                    SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 100),
                                  static_cast<LPARAM>(m_hWnd));
                } else if (wParam == pal::VK_TAB) {
                    SendCtrlEvent2(zelcontrol::MakeEventWParam(
                                       GetDlgCtrlID(), pal::GetKeyState(pal::VK_SHIFT) < 0 ? 127 : 126),
                                   static_cast<LPARAM>(m_hWnd));
                }
                // The receiver of the event may have destroyed the box; the base class must then
                // not get the message.
                if (!IsWindow()) return 0;
            }
            break;
        case pal::WM_DRAWITEM: {
            auto* dis = reinterpret_cast<pal::DRAWITEMSTRUCT*>(lParam);
            if (dis != nullptr && dis->hwndItem == m_list.m_hWnd && dis->itemID != static_cast<UINT>(-1) &&
                dis->itemData != 0) {
                // The item data is the record's address. It is exchanged for the user data word
                // before the message goes on, so that a parent which draws rows sees the value it
                // attached itself, or 0 if there is no record.
                CComboListRowData* rec = Row(static_cast<int>(dis->itemID));
                dis->itemData = rec != nullptr ? rec->dwUserData : 0;
            }
            break;
        }
        case pal::WM_DELETEITEM: {
            auto* dis = reinterpret_cast<pal::DELETEITEMSTRUCT*>(lParam);
            if (dis != nullptr && dis->CtlType == pal::ODT_LISTBOX && !m_bReAdding) {
                // This is where a record ends its life when its row is deleted. The user data is
                // copied into the message before the record is erased, so the parent can still
                // free what it attached to the row.
                auto* rec = reinterpret_cast<CComboListRowData*>(dis->itemData);
                auto it = m_rows.find(rec);
                if (it != m_rows.end()) {
                    dis->itemData = it->second->dwUserData;
                    m_rows.erase(it);
                }
            }
            // While re-adding, the rows are not deleted: they come back at once with the same
            // records and user data. The parent is not told of a deletion, since a parent that
            // frees what a deleted row held would free it under the rows that come back.
            if (m_bReAdding) return TRUE;
            break;
        }
        // Answers with the user data, so that callers do not see the record's address. A row
        // without a record gives its raw item data, and an index out of range gives CB_ERR.
        case pal::CB_GETITEMDATA: {
            CComboListRowData* rec = Row(static_cast<int>(wParam));
            if (rec == nullptr) {
                const int index = static_cast<int>(wParam);
                return index >= 0 && index < Count() ? static_cast<LRESULT>(m_list.GetItemData(index))
                                                     : pal::CB_ERR;
            }
            return static_cast<LRESULT>(rec->dwUserData);
        }
        case pal::CB_SETITEMDATA: {
            CComboListRowData* rec = Row(static_cast<int>(wParam));
            if (rec == nullptr) break;
            // Written into the record. Storing it as native item data would overwrite the record's
            // address, and the row would lose its cells.
            rec->dwUserData = static_cast<pal::DWORD_PTR>(lParam);
            return 0;
        }
        case pal::CB_ADDSTRING:
        case pal::CB_INSERTSTRING:
            // New rows can change the size of the dropped list, so its frame is marked to be drawn
            // again when the list next asks for its colour.
            m_nListFrameDirty = 1;
            break;
        default:
            break;
    }
    return pal::CComboBox::WindowProc(message, wParam, lParam);
}
