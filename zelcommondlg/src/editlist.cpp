// The editable list with its cell editor, and the multi-column combo with its title tip.

#include "editlist.h"

#include <algorithm>
#include <cctype>

#include "pal/controls/button.h"
#include "pal/dc.h"
#include "zeldrawing/font.h"

namespace {

// The keys a cell editor keeps from the dialog.
constexpr pal::UINT kEditCellOwnKeys[] = {pal::VK_RETURN, pal::VK_DELETE, pal::VK_ESCAPE,
                                          pal::VK_TAB,    pal::VK_UP,     pal::VK_DOWN};
// The font kind of the combo's cells and its title tip.
constexpr int kJComboFontKind = 4;
// The tip's constructor registers this name and its Create asks for it, so both must use the same
// constant.
constexpr const char* kTitleTipClass = "CJCOMBOX_TITTILETIP";

}  // namespace

namespace zelcommondlg {

// A notify handle that belongs to no known window is stored as 0, and OnNcDestroy then posts
// nothing.
CEditCell::CEditCell(int item, int subitem, std::string initial_text, pal::HWND notify,
                     pal::BOOL any_character)
    : m_nItem(item),
      m_nSubItem(subitem),
      m_strInitText(std::move(initial_text)),
      m_hNotify(pal::CWnd::FromHandle(notify) != nullptr ? notify : 0),
      m_bAnyChar(any_character) {}

// The window goes here, while the object is still a CEditCell: from the base destructor the
// OnNcDestroy override would no longer be called and the list would get no notice.
CEditCell::~CEditCell() {
    DestroyWindow();
}

int CEditCell::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CEdit::OnCreate(cs) == -1) return -1;
    if (pal::CWnd* list = GetParent()) SetFont(list->GetFont());
    SetWindowText(m_strInitText);
    SetFocus();
    // Selects the whole text, so the first character typed replaces the old value. The text must
    // be set before this.
    SetSel(0, -1);
    SendMessage(pal::EM_SCROLLCARET);
    return 0;
}

pal::BOOL CEditCell::PreTranslateMessage(pal::MSG* msg) {
    // The editor's own keys never reach the dialog (no default button, no Esc cancel, no tab
    // navigation): they go straight to the editor.
    if (msg->message == pal::WM_KEYDOWN) {
        const auto vk = static_cast<pal::UINT>(msg->wParam);
        if (std::find(std::begin(kEditCellOwnKeys), std::end(kEditCellOwnKeys), vk) !=
                std::end(kEditCellOwnKeys) ||
            pal::GetKeyState(pal::VK_CONTROL) != 0) {
            SendMessage(msg->message, msg->wParam, msg->lParam);
            return pal::TRUE;
        }
    }
    return pal::CEdit::PreTranslateMessage(msg);
}

pal::LRESULT CEditCell::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // Adds arrows and Tab to what the edit control asks for, so that the dialog's keyboard
    // navigation leaves them to the editor.
    if (message == pal::WM_GETDLGCODE)
        return pal::CEdit::WindowProc(message, wParam, lParam) | pal::DLGC_WANTARROWS | pal::DLGC_WANTTAB;
    return pal::CEdit::WindowProc(message, wParam, lParam);
}

// The text is handed over before the window is destroyed, since SetListItemText reads it from the
// window and finds the list through GetParent.
void CEditCell::OnKillFocus(pal::CWnd* new_focus) {
    pal::CEdit::OnKillFocus(new_focus);
    SetListItemText();
    DestroyWindow();
}

// The notice is posted, not sent: the list answers it by deleting this object, which must not
// happen while this handler is still running. The handle is read before the base call, which ends
// the window's attachment.
void CEditCell::OnNcDestroy() {
    if (pal::CWnd::FromHandle(m_hNotify) != nullptr) {
        pal::CWnd::FromHandle(m_hNotify)->PostMessage(kMsgCellEditorGone, 0,
                                                      static_cast<pal::LPARAM>(m_hWnd));
    }
    pal::CEdit::OnNcDestroy();
}

void CEditCell::OnChar(pal::UINT ch, pal::UINT repeat, pal::UINT flags) {
    pal::CWnd* list = GetParent();
    if (ch == '\r') {
        SetListItemText();
        if (list != nullptr) list->SetFocus();
        return;
    }
    if (ch == 0x1B) {
        // Set before the focus moves: SetFocus leads to OnKillFocus, whose SetListItemText reads
        // the flag and then passes null instead of the text.
        m_bEscape = pal::TRUE;
        if (list != nullptr) list->SetFocus();
        return;
    }
    // Digits only unless told; the backspace still deletes: dropped, it would leave no key but
    // Delete to take back a digit typed.
    if (!m_bAnyChar && ch != '\b' && !(ch < 0x80 && std::isdigit(static_cast<int>(ch)))) return;
    pal::CEdit::OnChar(ch, repeat, flags);
    if (IsWindow()) WidenToText();
}

// Grows the editor to fit its text but never shrinks it. With the editor from 100 to 160 in the
// list and a text of 80 pixels, width is 85, more than the present 60, so the right edge moves to
// 185, or to the list's client edge if that is nearer.
void CEditCell::WidenToText() {
    pal::CWnd* list = GetParent();
    if (list == nullptr) return;
    pal::CClientDC dc(this);
    pal::CFont* font = list->GetFont();
    // A fresh device context does not carry the list's font, and measuring without it would give
    // the wrong width.
    pal::CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    const int width = static_cast<int>(dc.GetTextExtent(GetWindowText()).cx) + 5;
    if (old != nullptr) dc.SelectObject(old);
    pal::RECT rc, client;
    GetWindowRect(&rc);
    // MoveWindow takes a child's position in its parent's client coordinates, so the screen
    // rectangle is converted to the list's.
    list->ScreenToClient(&rc);
    list->GetClientRect(&client);
    if (width <= rc.right - rc.left) return;
    rc.right = std::min(rc.left + width, client.right);
    MoveWindow(&rc);
}

// Dresses the edit up as the list's own label-edit notification and sends it to the list's parent.
// Reflected back, it reaches CEditListCtrl::OnChildNotify, which writes the cell. It has to be a
// synchronous send, because info and text are locals that the message only points to.
void CEditCell::SetListItemText() {
    pal::CWnd* list = GetParent();
    if (list == nullptr) return;
    pal::CWnd* owner = list->GetParent();
    if (owner == nullptr) return;
    std::string text = GetWindowText();
    pal::NMLVDISPINFO info;
    info.hdr.hwndFrom = list->m_hWnd;
    info.hdr.idFrom = static_cast<pal::UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = pal::LVN_ENDLABELEDITA;
    info.item.mask = pal::LVIF_TEXT;
    info.item.iItem = m_nItem;
    info.item.iSubItem = m_nSubItem;
    info.item.pszText = m_bEscape ? nullptr : text.data();
    info.item.cchTextMax = static_cast<int>(text.size());
    owner->SendMessage(pal::WM_NOTIFY, static_cast<pal::WPARAM>(list->GetDlgCtrlID()),
                       reinterpret_cast<pal::LPARAM>(&info));
}

}  // namespace zelcommondlg

// --- CEditListCtrl ------------------------------------------------------------------------------

CEditListCtrl::CEditListCtrl() = default;

// Destroys the window while the editor and the column map still exist, as messages during the
// teardown can still reach this class's handlers.
CEditListCtrl::~CEditListCtrl() {
    DestroyWindow();
}

// Without a header the column number cannot be checked and is accepted as given; EditSubLabel
// checks it again before opening an editor.
void CEditListCtrl::SetEditableColumn(int column, int max_length) {
    if (pal::CHeaderCtrl* header = GetHeaderCtrl(); header != nullptr && column >= header->GetItemCount())
        return;
    m_mapEditColumns.emplace(column, max_length);
}

void CEditListCtrl::CloseEditor() {
    // A focused editor loses the focus first, which writes its cell and closes it.
    if (pal::CWnd* editor = pal::CWnd::FromHandle(m_hEditWnd); editor != nullptr && GetFocus() == editor)
        SetFocus();
    // The handle is looked up again because the focus change above may already have destroyed the
    // window. Only the window is closed here; the CEditCell object stays in m_editor until the
    // list is told it has gone or another editor replaces it.
    if (pal::CWnd* editor = pal::CWnd::FromHandle(m_hEditWnd)) editor->DestroyWindow();
    m_hEditWnd = 0;
}

int CEditListCtrl::HitTestEx(pal::POINT point, int* column) const {
    if (column != nullptr) *column = 0;
    if ((GetStyle() & pal::LVS_TYPEMASK) != pal::LVS_REPORT) return HitTest(point);
    const int count = GetItemCount();
    // One row more than a full page is tested, to include a partly visible last row. With top row
    // 10 and 8 rows per page, rows 10 to 18 are tried, but only up to 14 if the list has 15 rows.
    // An empty list gives -1 and the loop does not run.
    const int last = std::min(GetTopIndex() + GetCountPerPage(), count - 1);
    pal::CHeaderCtrl* header = GetHeaderCtrl();
    const int columns = header != nullptr ? header->GetItemCount() : 0;
    for (int row = GetTopIndex(); row <= last; ++row) {
        pal::RECT bounds;
        if (!GetItemRect(row, &bounds, pal::LVIR_BOUNDS)) continue;
        if (point.x < bounds.left || point.x >= bounds.right || point.y < bounds.top ||
            point.y >= bounds.bottom)
            continue;
        // The row's left bound is negative when the list is scrolled sideways, so the column edges
        // summed from it follow the scrolling.
        int left = bounds.left;
        for (int c = 0; c < columns; ++c) {
            const int width = GetColumnWidth(c);
            // A shared edge goes to the left-hand column, because the first match wins. With
            // widths 50 and 60 starting at 0, x = 50 is column 0 and x = 51 is column 1.
            if (point.x >= left && point.x <= left + width) {
                if (column != nullptr) *column = c;
                return row;
            }
            left += width;
        }
        // Inside the row but in no column: the row is returned and the column stays 0.
        return row;
    }
    return -1;
}

// Opens an editor over one cell in steps: refuse a cell that cannot be edited, bring it into view,
// work out its rectangle, then create the window. The row is scrolled into view first because the
// bounds read later depend on it. A column narrower than 5 pixels is refused.
pal::HWND CEditListCtrl::EditSubLabel(int item, int column) {
    if (m_mapEditColumns.find(column) == m_mapEditColumns.end()) return 0;
    if (!EnsureVisible(item, pal::FALSE)) return 0;
    pal::CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr || column >= header->GetItemCount() || GetColumnWidth(column) < 5) return 0;
    int offset = 0;
    for (int c = 0; c < column; ++c)
        offset += GetColumnWidth(c);
    pal::RECT bounds, client;
    GetItemRect(item, &bounds, pal::LVIR_BOUNDS);
    GetClientRect(&client);
    if (bounds.left + offset < 0 || bounds.left + offset > client.right) {
        // Bring the column's left edge into view.
        const int before = GetScrollPos(pal::SB_HORZ);
        Scroll(pal::SIZE{bounds.left + offset, 0});
        // Corrects by the distance really scrolled, since the control may stop at its limit. With
        // a column at 300 and a scroll of only 150, bounds.left drops from 0 to -150 and the
        // column is found at 150.
        bounds.left -= GetScrollPos(pal::SB_HORZ) - before;
    }
    pal::LVCOLUMN info;
    info.mask = pal::LVCF_FMT;
    GetColumn(column, &info);
    pal::DWORD align = pal::ES_LEFT;
    // The editor takes over the column's justification, so the text does not jump to the other
    // side when editing starts.
    if ((info.fmt & pal::LVCFMT_JUSTIFYMASK) == pal::LVCFMT_RIGHT) align = pal::ES_RIGHT;
    if ((info.fmt & pal::LVCFMT_JUSTIFYMASK) == pal::LVCFMT_CENTER) align = pal::ES_CENTER;
    // Sets the editor 4 pixels into the cell. A column 80 wide starting at 100 gives 104 to 181,
    // cut at the client edge if that comes sooner.
    pal::RECT rc{bounds.left + offset + 4, bounds.top, 0, bounds.bottom};
    rc.right = std::min(rc.left + GetColumnWidth(column) - 3, static_cast<int>(client.right));
    // Replacing m_editor deletes the previous editor object, whose destructor also closes any
    // window it still has. FALSE restricts typing to digits.
    m_editor = std::make_unique<zelcommondlg::CEditCell>(item, column, GetItemText(item, column), m_hWnd,
                                                         pal::FALSE);
    if (!m_editor->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::ES_AUTOHSCROLL | align, rc,
                          this, zelcommondlg::kCellEditorId))
        return 0;
    // A limit of 0 leaves the edit control's own limit in force. The lookup at the top guarantees
    // that the column is in the map, so this access adds no entry.
    if (const int limit = m_mapEditColumns[column]; limit > 0) m_editor->LimitText(limit);
    return m_editor->m_hWnd;
}

// The open editor is closed first, so its text is in the list before the click is handled.
void CEditListCtrl::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    CloseEditor();
    const pal::HWND self = m_hWnd;
    pal::CListCtrl::OnLButtonDown(flags, point);
    // The base handler sends notifications, and their receiver may destroy the list. The saved
    // handle shows whether this object is still attached before its members are used.
    if (pal::CWnd::FromHandle(self) != this) return;
    int column = 0;
    const int row = HitTestEx(point, &column);
    // The row must be tested too: a click below the last row reports column 0, which may itself be
    // editable.
    if (m_mapEditColumns.count(column) != 0 && row >= 0 && row < GetItemCount())
        m_hEditWnd = EditSubLabel(row, column);
}

// The editor is placed at the cell's old position and does not belong there after a scroll, so it
// is closed before the base class moves the content. Taking the focus first makes a focused editor
// write its text.
void CEditListCtrl::OnHScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) {
    if (GetFocus() != this) SetFocus();
    CloseEditor();
    pal::CListCtrl::OnHScroll(code, pos, bar);
}

// Same order as for horizontal scrolling: focus, close, then scroll.
void CEditListCtrl::OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) {
    if (GetFocus() != this) SetFocus();
    CloseEditor();
    pal::CListCtrl::OnVScroll(code, pos, bar);
}

// The wheel also moves the rows under an open editor, so it is closed before the base class
// scrolls.
pal::BOOL CEditListCtrl::OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) {
    if (GetFocus() != this) SetFocus();
    CloseEditor();
    return pal::CListCtrl::OnMouseWheel(flags, delta, screen_point);
}

// Takes the editor's notification when the parent reflects it. A null text, from Esc, leaves the
// cell as it was, yet the parent is still told. Enter followed by the focus loss comes here twice,
// so the parent's handler must cope with a repeated kMsgCellEdited.
pal::BOOL CEditListCtrl::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                       pal::LRESULT* result) {
    if (message == pal::WM_NOTIFY && lParam != 0 &&
        reinterpret_cast<const pal::NMHDR*>(lParam)->code == pal::LVN_ENDLABELEDITA) {
        const auto* info = reinterpret_cast<const pal::NMLVDISPINFO*>(lParam);
        if (info->item.pszText != nullptr)
            SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText);
        if (result != nullptr) *result = 0;
        if (pal::CWnd* parent = GetParent()) {
            // Sent after the cell is written, so the parent can read the new text from the list.
            // Item 3, subitem 2 arrives as 0x00020003.
            parent->SendMessage(
                zelcommondlg::kMsgCellEdited, 0,
                static_cast<pal::LPARAM>(pal::MAKELONG(static_cast<pal::WORD>(info->item.iItem),
                                                       static_cast<pal::WORD>(info->item.iSubItem))));
        }
        return pal::TRUE;
    }
    return pal::CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

pal::LRESULT CEditListCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == zelcommondlg::kMsgCellEditorGone) {
        // Only the editor that went: an older one's notice leaves a newer editor open.
        const auto gone = static_cast<pal::HWND>(lParam);
        // An editor that closed itself on losing the focus still has its handle in m_hEditWnd, so
        // it matches and its object is freed. After CloseEditor the handle is already 0 and the
        // notice is ignored; that object waits for the next editor or the list's end.
        if (pal::LOWORD(static_cast<pal::DWORD>(wParam)) == 0 && (gone == m_hEditWnd || gone == 0)) {
            CloseEditor();
            m_editor.reset();
        }
        return 0;
    }
    return pal::CListCtrl::WindowProc(message, wParam, lParam);
}

// --- CTitleTip ----------------------------------------------------------------------------------

CTitleTip::CTitleTip() {
    // Runs once, for the first tip made; later tips reuse the result. The class is looked up
    // before it is registered, because registering an existing name fails.
    static const bool registered = [] {
        pal::WNDCLASS wc;
        wc.style = pal::CS_SAVEBITS;
        wc.hCursor = pal::LoadCursor(nullptr, pal::IDC_ARROW);
        // Windows expects a system colour in this field as its index plus one.
        wc.hbrBackground = reinterpret_cast<pal::HBRUSH>(static_cast<std::intptr_t>(pal::COLOR_INFOBK + 1));
        wc.lpszClassName = kTitleTipClass;
        pal::WNDCLASS existing;
        return pal::GetClassInfo(nullptr, kTitleTipClass, &existing) || pal::RegisterClass(&wc);
    }();
    // A class that cannot be registered throws nothing: the tip's Create then fails and the
    // combo works on without its tip.
    (void)registered;
}

CTitleTip::~CTitleTip() {
    DestroyWindow();
}

// Creates the tip hidden and with no size; Show places it later. As a popup it can reach beyond
// the combo's edges, which a child window could not, and the parent is kept for converting cell
// coordinates.
pal::BOOL CTitleTip::Create(pal::CWnd* parent) {
    m_pParentWnd = parent;
    return CreateEx(pal::WS_EX_TOOLWINDOW | pal::WS_EX_TOPMOST, kTitleTipClass, nullptr,
                    pal::WS_POPUP | pal::WS_BORDER, pal::RECT{0, 0, 0, 0}, parent, 0);
}

// Shows the text below a cell given in the parent's client coordinates, or hides the tip when it
// is disabled, no window of the thread has the focus, or the text fits the cell.
void CTitleTip::Show(const std::string& text, int offset, pal::RECT cell) {
    if (!IsWindow()) return;
    if (pal::CWnd::GetFocus() == nullptr || !m_bEnabled) {
        if (IsWindowVisible()) ShowWindow(pal::SW_HIDE);
        return;
    }
    if (m_pParentWnd != nullptr) m_pParentWnd->ClientToScreen(&cell);
    const std::string tip = text + "  ";
    pal::CClientDC dc(this);
    // The same font as in OnPaint, otherwise the measured width would not match the drawn text.
    pal::CFont* old = dc.SelectObject(zelGetCFont(kJComboFontKind));
    const int width = static_cast<int>(dc.GetTextExtent(tip).cx);
    if (old != nullptr) dc.SelectObject(old);
    pal::RECT rc;
    // The tip sits 24 pixels below the cell's top and is one pixel taller: a cell from 100 to 125
    // gives a tip from 124 to 150.
    rc.top = cell.top + 24;
    rc.bottom = cell.bottom + 25;
    rc.left = cell.left + offset - 4;
    rc.right = rc.left + width + 1;
    // The text counts as fitting when the tip would end well inside the cell. For a cell from 200
    // to 300 and offset 0, a width of 90 ends at 287, below 295, and hides the tip; a width of 110
    // ends at 307 and shows it.
    if (rc.right < cell.right - offset - 5) {
        if (IsWindowVisible()) ShowWindow(pal::SW_HIDE);
        return;
    }
    m_strText = tip;
    if (IsWindowVisible()) {
        MoveWindow(&rc, pal::TRUE);
        // A move to the same place and size would repaint nothing, so the new text needs its own
        // invalidation.
        Invalidate();
    } else {
        // Shown without activation, because taking the focus from the combo would close its open
        // list.
        SetWindowPos(pal::wndTopMost, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                     pal::SWP_SHOWWINDOW | pal::SWP_NOACTIVATE);
    }
}

// Uses the highlight colours, so the tip looks like part of the selected row. DT_NOPREFIX draws an
// ampersand in the text as it is.
void CTitleTip::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, pal::GetSysColor(pal::COLOR_HIGHLIGHT));
    dc.SetTextColor(pal::GetSysColor(pal::COLOR_HIGHLIGHTTEXT));
    dc.SetBkColor(pal::GetSysColor(pal::COLOR_HIGHLIGHT));
    dc.SetBkMode(pal::OPAQUE);
    pal::CFont* old = dc.SelectObject(zelGetCFont(kJComboFontKind));
    dc.DrawText(m_strText, &client,
                pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOCLIP | pal::DT_NOPREFIX);
    if (old != nullptr) dc.SelectObject(old);
    dc.DrawFocusRect(&client);
}

// --- CJComboBox ---------------------------------------------------------------------------------

CJComboBox::CJComboBox() = default;

// The combo's items carry pointers into m_rows as their item data, so the window goes before the
// rows are freed.
CJComboBox::~CJComboBox() {
    DestroyWindow();
    m_rows.clear();
}

void CJComboBox::PreSubclassWindow() {
    ModifyStyleEx(pal::WS_EX_TOPMOST, 0);
    pal::CComboBox::PreSubclassWindow();
}

// The tip is made with the combo's window: the dialogs make their combos with Create, never by
// subclassing a template's item, so every combo passes here.
int CJComboBox::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CComboBox::OnCreate(cs) == -1) return -1;
    m_titleTip.Create(this);
    return 0;
}

void CJComboBox::OnDestroy() {
    // The tip is closed while the combo that owns it still exists.
    m_titleTip.DestroyWindow();
    pal::CComboBox::OnDestroy();
}

void CJComboBox::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    // Closing the list disables the tip; the next mouse movement over the combo enables it again.
    m_titleTip.m_bEnabled = pal::TRUE;
    pal::CComboBox::OnMouseMove(flags, point);
}

void CJComboBox::ResetColumns() {
    // The combo is emptied first, since its item data points into m_rows. m_pCurRow also points
    // there and is cleared with it.
    ResetContent();
    for (auto& texts : m_columnTexts)
        texts.clear();
    m_rows.clear();
    m_pCurRow = nullptr;
}

int CJComboBox::AddColumnString(int row, const std::string& text, int column) {
    if (column < 0 || column >= kMaxColumns) return -1;
    int result = -1;
    if (column == m_nKeyColumn) {
        result = AddString(text.c_str());
    } else if (row >= 0 && row < GetCount()) {
        result = row;
    }
    auto& texts = m_columnTexts[static_cast<std::size_t>(column)];
    texts.push_back(text);
    // The row stored is the text's place in its column, not the argument, which only affects the
    // return value. The third text added to column 1 belongs to row 2 whatever row was passed.
    row = static_cast<int>(texts.size()) - 1;
    if (column == 0) {
        m_rows.push_back(std::make_unique<CJStruct>());
        m_pCurRow = m_rows.back().get();
    }
    if (m_pCurRow != nullptr) {
        m_pCurRow->texts[static_cast<std::size_t>(column)] = text;
        m_pCurRow->row = row;
        SetItemData(row, reinterpret_cast<pal::DWORD_PTR>(m_pCurRow));
    }
    return result;
}

int CJComboBox::GetItemColumnText(int column, int row, std::string& text) const {
    text.clear();
    if (column < 0 || column >= kMaxColumns) return -1;
    const auto& texts = m_columnTexts[static_cast<std::size_t>(column)];
    if (row < 0 || row >= static_cast<int>(texts.size())) return -1;
    text = texts[static_cast<std::size_t>(row)];
    // An empty text that exists returns 0, which sets it apart from the -1 of a missing one.
    return static_cast<int>(text.size());
}

// Changes only the text that DrawCells reads. The combo's own string stays as it was, and the row
// shows the new text when it is next drawn.
std::string CJComboBox::SetItemColumnText(int row, const std::string& text) {
    auto& texts = m_columnTexts[1];
    if (row < 0 || row >= static_cast<int>(texts.size())) return {};
    texts[static_cast<std::size_t>(row)] = text;
    return text;
}

pal::BOOL CJComboBox::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                    pal::LRESULT* result) {
    switch (message) {
        case pal::WM_DRAWITEM:
            DrawItem(reinterpret_cast<pal::LPDRAWITEMSTRUCT>(lParam));
            if (result != nullptr) *result = pal::TRUE;
            return pal::TRUE;
        case pal::WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<pal::LPMEASUREITEMSTRUCT>(lParam);
            // Only the framed look sets a height; otherwise the height already in the structure
            // stands.
            if (m_nLook == kFramedLook) mis->itemHeight = 25;
            if (result != nullptr) *result = pal::TRUE;
            return pal::TRUE;
        }
        case pal::WM_COMPAREITEM:
            // Answers that the first item comes before the second without comparing any text.
            if (result != nullptr) *result = -1;
            return pal::TRUE;
        case pal::WM_COMMAND:
            if (pal::HIWORD(static_cast<pal::DWORD>(wParam)) == pal::CBN_CLOSEUP) {
                m_titleTip.m_bEnabled = pal::FALSE;
                // Hidden here at once: otherwise only a later redraw of the field as selected
                // would hide it, and a field redrawn unselected (the focus gone) never does.
                if (m_titleTip.IsWindowVisible()) m_titleTip.ShowWindow(pal::SW_HIDE);
                m_nCurSel = GetCurSel();
                // The selection is read after the list has closed, kept for callers in m_nCurSel
                // and set again.
                SetCurSel(m_nCurSel);
                if (result != nullptr) *result = 0;
                return pal::TRUE;
            }
            break;
        default:
            break;
    }
    return pal::CComboBox::OnChildNotify(message, wParam, lParam, result);
}

void CJComboBox::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    // The tip is allowed only while the list is open. The closed field is also drawn as selected,
    // and Show then hides the tip instead of placing it.
    m_titleTip.m_bEnabled = GetDroppedState();
    if (m_nLook != kFramedLook) return;
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    // A focus change counts as selected as well, so such a row gets the highlight and the tip.
    const bool selected = (dis->itemState & pal::ODS_SELECTED) || (dis->itemAction & pal::ODA_FOCUS);
    pal::CFont* old = dc->SelectObject(zelGetCFont(kJComboFontKind));
    if (GetCount() > 0) {
        if (!selected) {
            dc->SetTextColor(pal::GetSysColor(pal::COLOR_WINDOWTEXT));
            dc->SetBkColor(pal::GetSysColor(pal::COLOR_WINDOW));
            dc->FillSolidRect(&dis->rcItem, pal::GetSysColor(pal::COLOR_WINDOW));
            DrawCells(*dc, *dis, false);
        } else {
            dc->SetTextColor(pal::GetSysColor(pal::COLOR_HIGHLIGHTTEXT));
            dc->SetBkColor(pal::GetSysColor(pal::COLOR_HIGHLIGHT));
            pal::RECT band = dis->rcItem;
            band.left += 1;
            band.right -= 2;
            dc->FillSolidRect(&band, pal::GetSysColor(pal::COLOR_HIGHLIGHT));
            DrawCells(*dc, *dis, true);
        }
    }
    if (old != nullptr) dc->SelectObject(old);
}

// Lays the row's texts out from left to right, each cell starting where the last one ended. An
// empty text takes no width, so later cells move left. The widths used are left in m_widths.
void CJComboBox::DrawCells(pal::CDC& dc, const pal::DRAWITEMSTRUCT& dis, bool selected) {
    const int row = static_cast<int>(dis.itemID);
    // m_nColumns is public and may hold any number; the clamp keeps the index inside the fixed
    // arrays.
    const int columns = std::clamp(m_nColumns, 1, kMaxColumns);
    int right = dis.rcItem.left + 1;  // the previous cell's right edge
    pal::RECT last_cell = dis.rcItem;
    std::string last_text;
    for (int c = 0; c < columns; ++c) {
        const bool last = c == columns - 1;
        std::string text;
        // An item number of -1, which Windows uses for a field without a selection, leaves the
        // text empty.
        if (row >= 0) GetItemColumnText(c, row, text);
        if (text.empty()) {
            m_widths[static_cast<std::size_t>(c)] = 0;
            if (last) {
                last_cell = pal::RECT{right, dis.rcItem.top, dis.rcItem.right - 1, dis.rcItem.bottom};
                last_text.clear();
            }
            continue;
        }
        pal::RECT text_rc{right + (last ? 4 : 2), dis.rcItem.top + 1, dis.rcItem.right, dis.rcItem.bottom};
        dc.DrawText(text, &text_rc,
                    m_nAlign | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOCLIP | pal::DT_NOPREFIX);
        std::string first_row;
        GetItemColumnText(c, 0, first_row);
        // The width comes from row 0's text, not this row's, so the columns line up in all rows
        // that have texts in them. A first text of 48 pixels makes the column 60 wide.
        const int width = static_cast<int>(dc.GetTextExtent(first_row).cx) + 12;
        m_widths[static_cast<std::size_t>(c)] = width;
        // The last cell ignores that width and stretches to one pixel before the item's right
        // edge.
        pal::RECT cell{right, dis.rcItem.top, last ? dis.rcItem.right - 1 : right + width, dis.rcItem.bottom};
        dc.DrawEdge(&cell, pal::EDGE_ETCHED, pal::BF_RECT);
        right = cell.right;
        if (last) {
            last_cell = cell;
            last_text = text;
        }
    }
    if (selected) {
        pal::RECT tip = last_cell;
        tip.left += 5;
        tip.right += 5;
        // Called for a selected row even when its last text is empty: the short tip then normally
        // fits the cell, and Show hides what an earlier row left on screen.
        m_titleTip.Show(last_text, 0, tip);
    }
}
