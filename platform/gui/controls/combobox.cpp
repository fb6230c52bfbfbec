/*
 * Runs a combo box as a field plus a pop-up list. CB_ messages about rows are passed to the list
 * as LB_ messages, and those about typed text go to the edit part if there is one. What the parts
 * report comes back through OnCommand, which translates it to CBN_ codes for the parent. Drop
 * opens and closes the list, and dropped_ tells the mouse, key and focus handlers which mode
 * applies. While the list is open the combo holds the mouse capture and does the list's hit
 * testing. UseParts has to come before creation, because WM_CREATE creates the parts.
 */
#include "pal/controls/combobox.h"

#include <QApplication>
#include <algorithm>
#include <cstring>

#include "pal/dc.h"
#include "pal/keys.h"

namespace pal {

namespace {

constexpr int kButtonWidth = 16;
// It counts on both sides, so the window is 6 pixels taller than the field: a field of 18 gives a
// window of 24.
constexpr int kFieldFrame = 3;  // frame and gap around the field
// The row limit that applies when list_height_ is not set, that is, when the creation rectangle
// held no space for a list.
constexpr int kMostRowsShown = 30;
// Function keys have consecutive codes, so F4 is three after F1.
constexpr UINT kVkF4 = VK_F1 + 3;

}  // namespace

// The cast yields null for a handle that is not a CComboBox, and the call then returns FALSE
// without touching info.
BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
    auto* wnd = dynamic_cast<CComboBox*>(CWnd::FromHandle(combo));
    return wnd != nullptr && wnd->GetComboBoxInfo(info);
}

CComboBox::CComboBox() = default;

// The window goes down here, while the object is still a CComboBox, so that WM_DESTROY reaches
// this class's DefWindowProc and the pop-up list is destroyed too. In the base destructor the
// override would no longer be called.
CComboBox::~CComboBox() {
    DestroyWindow();
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ComboBox", "", style | WS_CHILD, rect, parent, id);
}

// Null picks the built-in part. The pointers are plain references to the caller's controls, which
// must outlive the combo's use of them.
void CComboBox::UseParts(CEdit* edit, CListBox* list) {
    edit_ = edit != nullptr ? edit : &own_edit_;
    list_ = list != nullptr ? list : &own_list_;
}

// Fails for a null info or before the window exists. A part that has no window is reported with
// handle 0.
BOOL CComboBox::GetComboBoxInfo(COMBOBOXINFO* info) const {
    if (info == nullptr || m_hWnd == 0) return FALSE;
    info->rcItem = FieldRect();
    info->rcButton = ButtonRect();
    info->stateButton = dropped_ ? 0x00000008 : 0;  // STATE_SYSTEM_PRESSED
    info->hwndCombo = m_hWnd;
    info->hwndItem = has_edit_ && edit_->IsWindow() ? edit_->m_hWnd : 0;
    info->hwndList = list_->IsWindow() ? list_->m_hWnd : 0;
    return TRUE;
}

// The open list is a pop-up of the combo: the focus going to it (or the desktop making it the
// active window) is no focus leaving the combo.
bool CComboBox::ListTookFocus(const CWnd* new_focus) const {
    if (!dropped_) return false;
    return new_focus == list_ || (new_focus == nullptr && QApplication::activeWindow() == list_);
}

// The edit part asks this before handling a key itself. Return and Escape belong to the combo only
// while the list is open; with it closed the edit part handles them as usual.
bool CComboBox::TakesEditKey(const CWnd* from, UINT vk) const {
    if (!has_edit_ || from != edit_) return false;
    switch (vk) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case kVkF4:
            return true;
        case VK_RETURN:
        case VK_ESCAPE:
            return dropped_;
        default:
            return false;
    }
}

std::string CComboBox::GetLBText(int index) const {
    return list_->GetText(index);
}

// In client coordinates, one pixel outside the field's frame at the top, right and bottom. A
// client area of 100 by 24 gives left 82, top 2, right 98, bottom 22. The left edge stops at 0 in
// a very narrow combo.
RECT CComboBox::ButtonRect() const {
    RECT rc{};
    GetClientRect(&rc);
    return RECT{std::max(0, rc.right - kFieldFrame + 1 - kButtonWidth), rc.top + kFieldFrame - 1,
                rc.right - kFieldFrame + 1, rc.bottom - kFieldFrame + 1};
}

// Ends one pixel before the button. With the 100 by 24 client area this is left 3, top 3, right
// 81, bottom 21; if the combo is too narrow, the width becomes 0 and not negative.
RECT CComboBox::FieldRect() const {
    RECT rc{};
    GetClientRect(&rc);
    const RECT button = ButtonRect();
    return RECT{rc.left + kFieldFrame, rc.top + kFieldFrame, std::max(rc.left + kFieldFrame, button.left - 1),
                rc.bottom - kFieldFrame};
}

// The height of one line of the combo's text and a pixel above and below it.
int CComboBox::TextLineHeight() {
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    const bool measured = dc.GetTextMetrics(&tm) != FALSE;
    if (old != nullptr) dc.SelectObject(old);
    // A text height of 14 gives 16, and 16 is also the answer if the font could not be measured.
    return measured && tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) + 2 : 16;
}

// The parent handles this before the call returns, so it may have changed or even destroyed the
// combo by then. Code that goes on using the window after a notification has to allow for that.
void CComboBox::Notify(UINT code) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), m_hWnd);
}

void CComboBox::LayoutEdit() {
    if (!has_edit_ || !edit_->IsWindow()) return;
    const RECT field = FieldRect();
    edit_->MoveWindow(&field);
}

// The selection's text into the field: the edit part's text, or the combo's own window text.
void CComboBox::SyncFieldText() {
    const int cur = list_->GetCurSel();
    const std::string text = cur >= 0 ? list_->GetText(cur) : std::string();
    if (has_edit_ && edit_->IsWindow()) {
        if (cur < 0) return;  // an edit part keeps what was typed
        edit_->SetWindowText(text);
        edit_->SetSel(0, -1);
    } else {
        // The base class is called directly to store the text in the combo's own window. With no
        // current row the text is empty, which clears the field.
        CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    Invalidate(FALSE);
}

// Asking for the state the list is already in does nothing, so a nested call sends no second set
// of notifications. When closing, chosen decides between CBN_SELENDOK, with the field text updated
// first, and CBN_SELENDCANCEL.
void CComboBox::Drop(bool open, bool chosen) {
    if (open == dropped_ || !list_->IsWindow()) return;
    if (open) {
        // This comes before the list is measured so that a parent that fills the list in its
        // handler gets a list sized for the new rows.
        Notify(CBN_DROPDOWN);
        // The handler may have destroyed the combo.
        if (!IsWindow()) return;
        RECT placed{};
        GetDroppedControlRect(&placed);
        WINDOWPOS pos;
        pos.hwnd = list_->m_hWnd;
        pos.x = placed.left;
        pos.y = placed.top;
        pos.cx = placed.right - placed.left;
        pos.cy = placed.bottom - placed.top;
        pos.flags = SWP_NOACTIVATE;
        // The list sees the proposed rectangle first, and whatever it writes into pos is what
        // SetWindowPos uses below. A list passed to UseParts can adjust its place this way.
        list_->SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        list_->SetWindowPos(nullptr, pos.x, pos.y, pos.cx, pos.cy, SWP_NOACTIVATE | SWP_NOZORDER);
        list_->ShowWindow(SW_SHOWNOACTIVATE);
        const int cur = list_->GetCurSel();
        if (cur >= 0) list_->SetTopIndex(cur);
        // Set after placing the list, because CB_GETDROPPEDCONTROLRECT reports the list's present
        // window instead of a computed rectangle once this flag is true.
        dropped_ = true;
        // With the capture, presses and moves outside the combo also arrive here, which lets a
        // press elsewhere close the list and the pointer pick rows.
        SetCapture();
        Invalidate(FALSE);
        return;
    }
    // Cleared before hiding and releasing the capture, so handlers that run because of those steps
    // already see a closed list.
    dropped_ = false;
    list_->ShowWindow(SW_HIDE);
    if (GetCapture() == this) ReleaseCapture();
    Invalidate(FALSE);
    if (chosen) {
        SyncFieldText();
        Notify(CBN_SELENDOK);
    } else {
        Notify(CBN_SELENDCANCEL);
    }
    // CBN_CLOSEUP is the last notification of a closing, and it is left out if a handler destroyed
    // the window.
    if (IsWindow()) Notify(CBN_CLOSEUP);
}

// Makes the list's owner-draw requests look like the combo's own before the parent sees them. Draw
// and delete requests are relabelled in a copy, which leaves the sender's structure as it was.
// OnPaint uses the same path to have the field drawn.
LRESULT CComboBox::ForwardOwnerDraw(UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    CWnd* parent = GetParent();
    if (parent == nullptr || lParam == 0) return 0;
    const UINT id = static_cast<UINT>(GetDlgCtrlID());
    switch (message) {
        case WM_DRAWITEM: {
            DRAWITEMSTRUCT dis = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = id;
            dis.hwndItem = m_hWnd;
            return parent->SendMessage(WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
        }
        case WM_MEASUREITEM: {
            // Changed in place, not in a copy, because the height the parent fills in has to get
            // back to the sender.
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            mis->CtlType = ODT_COMBOBOX;
            mis->CtlID = id;
            return parent->SendMessage(WM_MEASUREITEM, id, lParam);
        }
        default: {
            DELETEITEMSTRUCT dis = *reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = id;
            dis.hwndItem = m_hWnd;
            return parent->SendMessage(WM_DELETEITEM, id, reinterpret_cast<LPARAM>(&dis));
        }
    }
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Row messages can arrive before the list has been created or after it is gone; the cases
    // below then answer CB_ERR or 0 instead of forwarding.
    const bool list_ok = list_->IsWindow();
    switch (message) {
        case WM_CREATE: {
            const LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
            const DWORD style = GetStyle();
            // The two low style bits hold the combo's kind. The third kind, the drop-down list,
            // has no edit part and the combo paints the field itself.
            has_edit_ = (style & 3) == CBS_DROPDOWN || (style & 3) == CBS_SIMPLE;
            RECT rc{};
            GetClientRect(&rc);
            field_height_ = std::max(1, rc.bottom - rc.top - 2 * kFieldFrame);
            if ((style & 3) != CBS_SIMPLE) {
                // A drop-down's rectangle may hold its open list as well, as dialog layouts
                // give it: the combo keeps a field one text line high and the rest is the list's.
                const int line = TextLineHeight();
                // Take a client height of 200 and a text line of 18. The field would be 194, which
                // is over 36, so 176 is kept for the list, the field becomes 18 and the window
                // shrinks to 24. Up to two lines the height counts as a tall field and stays.
                if (field_height_ > 2 * line) {
                    list_height_ = field_height_ - line;
                    field_height_ = line;
                    SetWindowPos(nullptr, 0, 0, rc.right - rc.left, field_height_ + 2 * kFieldFrame,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    GetClientRect(&rc);
                }
            }
            DWORD list_style = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
            // Both owner-draw kinds create the list with the fixed-height style.
            if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) list_style |= LBS_OWNERDRAWFIXED;
            if (style & CBS_HASSTRINGS) list_style |= LBS_HASSTRINGS;
            RECT screen = rc;
            ClientToScreen(&screen);
            // The height of 100 is provisional, since Drop sizes the list from its rows each time
            // it opens.
            const RECT list_rect{screen.left, screen.bottom, screen.right, screen.bottom + 100};
            // A pop-up that never takes the focus from the combo.
            list_->SetNoticeWindow(this);
            if (!list_->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "ComboLBox", "",
                                 list_style, list_rect, this, kComboListId))
                return -1;
            if (has_edit_) {
                const RECT field = FieldRect();
                DWORD edit_style = WS_VISIBLE | ES_LEFT;
                if (style & CBS_AUTOHSCROLL) edit_style |= ES_AUTOHSCROLL;
                if (!edit_->Create(edit_style, field, this, kComboEditId)) return -1;
                edit_->SetFont(GetFont(), FALSE);
            }
            return result;
        }
        case WM_DESTROY:
            // Unlike Drop, this closes without notifying the parent. The flag goes first so that
            // losing the capture finds the list already closed.
            if (dropped_) {
                dropped_ = false;
                if (GetCapture() == this) ReleaseCapture();
            }
            // The list is a pop-up, not a child inside the combo, so it is destroyed explicitly.
            if (list_ok) list_->DestroyWindow();
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_SETFONT:
            CWnd::DefWindowProc(message, wParam, lParam);
            if (list_ok) list_->SendMessage(WM_SETFONT, wParam, 0);
            if (has_edit_ && edit_->IsWindow()) edit_->SendMessage(WM_SETFONT, wParam, lParam);
            return 0;
        // With an edit part the text lives there, and setting, reading and measuring the combo's
        // text are all answered by it. Otherwise the combo's own window text is what OnPaint
        // draws.
        case WM_SETTEXT:
            if (has_edit_ && edit_->IsWindow()) return edit_->SendMessage(message, wParam, lParam);
            CWnd::DefWindowProc(message, wParam, lParam);
            Invalidate(FALSE);
            return TRUE;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            if (has_edit_ && edit_->IsWindow()) return edit_->SendMessage(message, wParam, lParam);
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
            return ForwardOwnerDraw(message, wParam, lParam);
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLOREDIT:
            // The parts ask the combo; the combo's parent answers (reflected to the combo first).
            if (CWnd* parent = GetParent()) return parent->SendMessage(message, wParam, m_hWnd);
            return 0;
        case CB_ADDSTRING:
            return list_ok ? list_->SendMessage(LB_ADDSTRING, wParam, lParam) : CB_ERR;
        case CB_INSERTSTRING:
            return list_ok ? list_->SendMessage(LB_INSERTSTRING, wParam, lParam) : CB_ERR;
        case CB_DELETESTRING: {
            if (!list_ok) return CB_ERR;
            // Has to be read before the deletion, which can change the current row. Only a combo
            // without an edit part then refreshes its field; typed text stays.
            const bool was_current = static_cast<int>(wParam) == list_->GetCurSel();
            const LRESULT left = list_->SendMessage(LB_DELETESTRING, wParam, lParam);
            if (was_current && !has_edit_) SyncFieldText();
            return left;
        }
        case CB_RESETCONTENT:
            if (list_ok) list_->SendMessage(LB_RESETCONTENT);
            if (!has_edit_) SyncFieldText();
            return 0;
        case CB_GETCOUNT:
            return list_ok ? list_->SendMessage(LB_GETCOUNT) : 0;
        case CB_GETCURSEL:
            return list_ok ? list_->SendMessage(LB_GETCURSEL) : CB_ERR;
        case CB_SETCURSEL: {
            if (!list_ok) return CB_ERR;
            const LRESULT result = list_->SendMessage(LB_SETCURSEL, wParam, lParam);
            // SyncFieldText leaves an edit part alone when no row is current, so deselecting with
            // -1 has to empty it here. Setting the row by message sends no CBN_SELCHANGE from this
            // case.
            if (static_cast<int>(static_cast<INT_PTR>(wParam)) < 0 && has_edit_ && edit_->IsWindow()) {
                edit_->SetWindowText("");
            } else {
                SyncFieldText();
            }
            return result;
        }
        case CB_GETLBTEXT:
            return list_ok ? list_->SendMessage(LB_GETTEXT, wParam, lParam) : CB_ERR;
        case CB_GETLBTEXTLEN:
            return list_ok ? list_->SendMessage(LB_GETTEXTLEN, wParam, lParam) : CB_ERR;
        case CB_FINDSTRING:
            return list_ok ? list_->SendMessage(LB_FINDSTRING, wParam, lParam) : CB_ERR;
        case CB_FINDSTRINGEXACT:
            return list_ok ? list_->SendMessage(LB_FINDSTRINGEXACT, wParam, lParam) : CB_ERR;
        case CB_SELECTSTRING: {
            if (!list_ok) return CB_ERR;
            const LRESULT found = list_->SendMessage(LB_SELECTSTRING, wParam, lParam);
            // When nothing matches, the field keeps its text.
            if (found >= 0) SyncFieldText();
            return found;
        }
        case CB_GETITEMDATA:
            return list_ok ? list_->SendMessage(LB_GETITEMDATA, wParam, lParam) : CB_ERR;
        case CB_SETITEMDATA:
            return list_ok ? list_->SendMessage(LB_SETITEMDATA, wParam, lParam) : CB_ERR;
        case CB_SETITEMHEIGHT:
            if (static_cast<INT_PTR>(wParam) == -1) {  // the selection field: the combo's height follows
                // Field heights from 1 to 255 are accepted. A height of 20 makes the window 26
                // high, and the edit part is then fitted to the new field.
                if (lParam <= 0 || lParam > 255) return CB_ERR;
                field_height_ = static_cast<int>(lParam);
                RECT window{};
                GetWindowRect(&window);
                SetWindowPos(nullptr, 0, 0, window.right - window.left, field_height_ + 2 * kFieldFrame,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                LayoutEdit();
                Invalidate(FALSE);
                return 0;
            }
            return list_ok ? list_->SendMessage(LB_SETITEMHEIGHT, wParam, lParam) : CB_ERR;
        case CB_GETITEMHEIGHT:
            if (static_cast<INT_PTR>(wParam) == -1) return field_height_;
            return list_ok ? list_->SendMessage(LB_GETITEMHEIGHT, wParam, lParam) : CB_ERR;
        case CB_SHOWDROPDOWN:
            Drop(wParam != 0, false);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return dropped_ ? TRUE : FALSE;
        case CB_SETEXTENDEDUI:
            extended_ui_ = wParam != 0;
            return 0;
        case CB_GETEXTENDEDUI:
            return extended_ui_ ? TRUE : FALSE;
        case CB_SETDROPPEDWIDTH:
            // Acts as a minimum: the list is as wide as the larger of this value and the combo's
            // window. 150 on a combo 200 wide therefore still gives 200.
            dropped_width_ = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFF));
            return dropped_width_;
        case CB_GETDROPPEDWIDTH: {
            RECT window{};
            GetWindowRect(&window);
            return std::max(dropped_width_, static_cast<int>(window.right - window.left));
        }
        case CB_GETDROPPEDCONTROLRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (out == nullptr) return CB_ERR;
            // An open list is reported where it really is, which may differ from the computed
            // place if it changed the proposal in Drop.
            if (dropped_ && list_ok) {
                list_->GetWindowRect(out);
                return TRUE;
            }
            RECT window{};
            GetWindowRect(&window);
            const int count = list_ok ? list_->GetCount() : 0;
            const int row = list_ok ? std::max(1, list_->GetItemHeight(0)) : 1;
            // The space kept at creation limits the rows, but at least one is shown. With 176
            // pixels and rows of 16 the limit is 11, so 40 rows give a height of 11 * 16 + 2 = 178
            // and 5 rows give 82. The 2 extra pixels are for the border.
            const int most = list_height_ > 0 ? std::max(1, list_height_ / row) : kMostRowsShown;
            const int rows = std::max(1, std::min(count, most));
            const int width = std::max(dropped_width_, static_cast<int>(window.right - window.left));
            *out = RECT{window.left, window.bottom, window.left + width, window.bottom + rows * row + 2};
            return TRUE;
        }
        case CB_LIMITTEXT:
            if (has_edit_ && edit_->IsWindow()) edit_->SendMessage(EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_SETEDITSEL:
            if (!has_edit_ || !edit_->IsWindow()) return CB_ERR;
            // The sign is kept, so a high word of 0xFFFF becomes -1, which SetSel takes as the end
            // of the text: 0 and -1 select everything.
            edit_->SetSel(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                          static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))));
            return TRUE;
        case CB_GETEDITSEL:
            if (!has_edit_ || !edit_->IsWindow()) return CB_ERR;
            return edit_->SendMessage(EM_GETSEL, wParam, lParam);
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// Commands from the two parts stop here and reach the parent only as CBN_ codes from the combo.
// Those from other senders go to the base class.
BOOL CComboBox::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND from = static_cast<HWND>(lParam);
    const UINT code = HIWORD(static_cast<DWORD>(wParam));
    if (list_->IsWindow() && from == list_->m_hWnd) {
        if (code == LBN_SELCHANGE) {
            if (!has_edit_ || !dropped_) SyncFieldText();
            if (has_edit_ && dropped_) SyncFieldText();
            Notify(CBN_SELCHANGE);
        }
        return TRUE;
    }
    if (has_edit_ && edit_->IsWindow() && from == edit_->m_hWnd) {
        switch (code) {
            case EN_CHANGE:
                // CEdit clears its modify flag on WM_SETTEXT before it sends EN_CHANGE, so text
                // set by the program or by a row choice is not reported as typing.
                if (edit_->GetModify()) Notify(CBN_EDITCHANGE);
                break;
            case EN_SETFOCUS:
                focused_ = true;
                Notify(CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                // Focus moving to the combo's own open list is not a loss; without this check the
                // list would close as soon as it took the focus.
                if (ListTookFocus(CWnd::GetFocus())) break;
                focused_ = false;
                if (dropped_) Drop(false, false);
                Notify(CBN_KILLFOCUS);
                break;
            default:
                break;
        }
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

// While the list is open the capture brings presses on it here too, so the point is compared with
// the list in screen coordinates. A press on a row makes it current, and the release in
// OnLButtonUp closes the list.
void CComboBox::OnLButtonDown(UINT flags, CPoint point) {
    if (dropped_) {
        POINT screen{point.x, point.y};
        ClientToScreen(&screen);
        RECT list_rect{};
        list_->GetWindowRect(&list_rect);
        if (screen.x >= list_rect.left && screen.x < list_rect.right && screen.y >= list_rect.top &&
            screen.y < list_rect.bottom) {
            POINT in_list = screen;
            list_->ScreenToClient(&in_list);
            const int row = list_->ItemFromPoint(CPoint(in_list.x, in_list.y));
            // Pressing the row that is already current sends no CBN_SELCHANGE.
            if (row >= 0 && row != list_->GetCurSel()) {
                list_->SetCurSel(row);
                Notify(CBN_SELCHANGE);
            }
            return;
        }
        Drop(false, false);  // a press elsewhere closes the list
        return;
    }
    RECT button = ButtonRect();
    const bool on_button =
        point.x >= button.left && point.x < button.right && point.y >= button.top && point.y < button.bottom;
    if (has_edit_ && edit_->IsWindow()) {
        edit_->SetFocus();
    } else {
        SetFocus();
    }
    // Without an edit part the whole field opens the list; with one, the field is for typing and
    // only the button opens it.
    if (!has_edit_ || on_button) Drop(true, false);
    CWnd::OnLButtonDown(flags, point);
}

// Pointing at a row makes it current and notifies the parent, but the comparison with the current
// row keeps moves within one row quiet.
void CComboBox::OnMouseMove(UINT flags, CPoint point) {
    if (dropped_) {  // the row under the pointer follows it
        POINT at{point.x, point.y};
        ClientToScreen(&at);
        list_->ScreenToClient(&at);
        const int row = list_->ItemFromPoint(CPoint(at.x, at.y));
        if (row >= 0 && row != list_->GetCurSel()) {
            list_->SetCurSel(row);
            Notify(CBN_SELCHANGE);
        }
    }
    CWnd::OnMouseMove(flags, point);
}

// A release over no row leaves the list open. That is what lets a click on the field open it: the
// press calls Drop and the release that follows must not close it again.
void CComboBox::OnLButtonUp(UINT flags, CPoint point) {
    if (dropped_) {
        POINT at{point.x, point.y};
        ClientToScreen(&at);
        list_->ScreenToClient(&at);
        if (list_->ItemFromPoint(CPoint(at.x, at.y)) >= 0) Drop(false, true);  // a row was chosen
    }
    CWnd::OnLButtonUp(flags, point);
}

// With the list open, keys choose, cancel or move in it. With it closed, the arrow and page keys
// still change the current row through the hidden list.
void CComboBox::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (dropped_) {
        switch (ch) {
            case VK_RETURN:
            case kVkF4:
                Drop(false, true);
                return;
            case VK_ESCAPE:
                Drop(false, false);
                return;
            default:
                // Repeat count in the low word and flags in the high word, the layout of a
                // WM_KEYDOWN lParam.
                list_->SendMessage(
                    WM_KEYDOWN, ch,
                    static_cast<LPARAM>(MAKELONG(static_cast<WORD>(repeat), static_cast<WORD>(flags))));
                return;
        }
    }
    switch (ch) {
        case kVkF4:
            Drop(true, false);
            return;
        case VK_DOWN:
            // In the extended interface the down arrow opens the list instead of stepping to the
            // next row.
            if (extended_ui_) {
                Drop(true, false);
                return;
            }
            [[fallthrough]];
        case VK_UP:
        case VK_NEXT:
        case VK_PRIOR:
        case VK_HOME:
        case VK_END: {
            // Home and End move the caret in an edit part, so they are not used to change the row
            // there.
            if (has_edit_ && (ch == VK_HOME || ch == VK_END)) break;
            // The list moves its own selection; comparing before and after keeps a key at the
            // first or last row from notifying the parent.
            const int before = list_->GetCurSel();
            list_->SendMessage(WM_KEYDOWN, ch, 0);
            if (list_->GetCurSel() != before) {
                SyncFieldText();
                Notify(CBN_SELCHANGE);
            }
            return;
        }
        default:
            break;
    }
    CWnd::OnKeyDown(ch, repeat, flags);
}

void CComboBox::OnSysKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_DOWN || ch == VK_UP) {
        // Alt with an up or down arrow toggles the list. The second argument is the old state, so
        // closing this way accepts the current row.
        Drop(!dropped_, dropped_);
        return;
    }
    CWnd::OnSysKeyDown(ch, repeat, flags);
}

// With an edit part the focus is passed on, and CBN_SETFOCUS is sent when EN_SETFOCUS comes back
// through OnCommand. Sending it here as well would report it twice.
void CComboBox::OnSetFocus(CWnd* old_focus) {
    CWnd::OnSetFocus(old_focus);
    if (has_edit_ && edit_->IsWindow()) {
        edit_->SetFocus();
        return;
    }
    focused_ = true;
    Invalidate(FALSE);
    Notify(CBN_SETFOCUS);
}

void CComboBox::OnKillFocus(CWnd* new_focus) {
    CWnd::OnKillFocus(new_focus);
    // The edit part's EN_KILLFOCUS does this work when there is one.
    if (has_edit_ && edit_->IsWindow()) return;
    if (ListTookFocus(new_focus)) return;
    focused_ = false;
    if (dropped_) Drop(false, false);
    Invalidate(FALSE);
    Notify(CBN_KILLFOCUS);
}

void CComboBox::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    LayoutEdit();
}

// Draws frame and button, and then the field unless an edit part covers it. An owner-draw combo
// leaves the field's contents to the parent.
void CComboBox::OnPaint() {
    CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(IsWindowEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
    dc.Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    const RECT button = ButtonRect();
    dc.FillSolidRect(&button, GetSysColor(COLOR_BTNFACE));
    // The arrow: a small triangle pointing down.
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2;
    // Four rows, 7, 5, 3 and 1 pixels wide. For a centre at x 90 the first spans 87 to 94 and the
    // last is the single column 90.
    for (int i = 0; i < 4; ++i) {
        RECT line{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
        dc.FillSolidRect(&line, GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
    if (has_edit_) return;
    RECT field = FieldRect();
    const int cur = list_->IsWindow() ? list_->GetCurSel() : -1;
    if (GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        DRAWITEMSTRUCT dis;
        // With no current row the index -1 becomes the largest UINT and itemData is 0, so the
        // parent must check itemID before looking up the row.
        dis.itemID = static_cast<UINT>(cur);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_COMBOBOXEDIT | (focused_ ? ODS_SELECTED | ODS_FOCUS : 0) |
                        (IsWindowEnabled() ? 0 : ODS_DISABLED);
        dis.hDC = dc.m_hDC;
        dis.rcItem = field;
        dis.itemData = cur >= 0 ? static_cast<ULONG_PTR>(list_->GetItemData(cur)) : 0;
        ForwardOwnerDraw(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (focused_) dc.FillSolidRect(&field, GetSysColor(COLOR_HIGHLIGHT));
    CFont* old_font = dc.SelectObject(GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(!IsWindowEnabled() ? COLOR_GRAYTEXT
                                : focused_         ? COLOR_HIGHLIGHTTEXT
                                                   : COLOR_WINDOWTEXT));
    field.left += 2;
    dc.DrawText(GetWindowText(), &field, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(old_font);
}

}  // namespace pal
