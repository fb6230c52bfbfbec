// Dialogs built in code, property sheets, and the Tab navigation of forms of standard controls.

#include "pal/dialog.h"

#include <QApplication>
#include <QImage>
#include <QPointer>

#include <algorithm>
#include <typeinfo>

#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/controls/edit.h"
#include "pal/controls/listbox.h"
#include "pal/dc.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/resources.h"
#include "wnd_internal.h"

namespace pal {

namespace {

int MulDivRound(int value, int numerator, int denominator) {
    return (value * numerator + denominator / 2) / denominator;
}

// A standard control that leaves Tab to its form: one of the platform's own control classes (a
// class derived from them may handle the key itself) that does not ask for it.
bool LeavesTabToItsForm(CWnd* control, MSG* msg) {
    const std::type_info& kind = typeid(*control);
    if (kind != typeid(CEdit) && kind != typeid(CButton) && kind != typeid(CComboBox) &&
        kind != typeid(CListBox))
        return false;
    const LRESULT code = control->SendMessage(WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    return (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) == 0;
}

// The control of `dialog` that has the keyboard focus for `msg`, null when it is no such control.
CWnd* FocusedControl(const CWnd& dialog, const MSG* msg) {
    CWnd* control = CWnd::FromHandle(msg->hwnd);
    return control != nullptr && control != &dialog && dialog.IsChild(control) ? control : nullptr;
}

// The key-down of Return in a dialog that none of its controls asked for.
bool IsDialogsReturn(const CWnd& dialog, MSG* msg) {
    if (msg->message != WM_KEYDOWN || msg->wParam != static_cast<WPARAM>(VK_RETURN)) return false;
    CWnd* control = FocusedControl(dialog, msg);
    if (control == nullptr) return msg->hwnd == dialog.m_hWnd;
    return (control->SendMessage(WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) &
            DLGC_WANTALLKEYS) == 0;
}

// Presses what Return presses in `dialog`: the push button with the focus, else the default
// button, else IDOK; a disabled default button, nothing.
void PressForReturn(CWnd& dialog, const MSG* msg) {
    if (CWnd* control = FocusedControl(dialog, msg)) {
        const LRESULT code = control->SendMessage(WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0 && control->IsWindowEnabled()) {
            if (CWnd* parent = control->GetParent())
                parent->SendMessage(WM_COMMAND,
                                    MAKEWPARAM(control->GetDlgCtrlID(), static_cast<int>(BN_CLICKED)),
                                    static_cast<LPARAM>(control->m_hWnd));
            return;
        }
    }
    const LRESULT def = dialog.SendMessage(DM_GETDEFID, 0, 0);
    const int id = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(def)) : IDOK;
    CWnd* button = dialog.GetDlgItem(id);
    if (button != nullptr ? !button->IsWindowEnabled() : id != IDOK) return;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, static_cast<int>(BN_CLICKED)),
                       button != nullptr ? static_cast<LPARAM>(button->m_hWnd) : 0);
}

// The dialog hid itself in its initialisation (told to hide while it was not shown yet).
bool HiddenInInit(const CWnd& dialog) {
    return dialog.property(detail::kHiddenOnRequest).toBool();
}

}  // namespace

BOOL PreTranslateTabKey(CWnd* container, MSG* msg, bool container_is_form) {
    if (container == nullptr || msg == nullptr) return FALSE;
    if ((msg->message != WM_KEYDOWN && msg->message != WM_CHAR) ||
        msg->wParam != static_cast<WPARAM>(VK_TAB) || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return FALSE;
    CWnd* control = CWnd::FromHandle(msg->hwnd);
    if (control == nullptr || control == container || !container->IsChild(control) ||
        !LeavesTabToItsForm(control, msg))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        CWnd* form = control->GetParent();
        while (form != nullptr && form != container && (form->GetExStyle() & WS_EX_CONTROLPARENT) != 0 &&
               form->GetParent() != nullptr && (container_is_form || form->GetParent() != container))
            form = form->GetParent();
        if (form != nullptr)
            if (CWnd* next = form->GetNextDlgTabItem(control, GetKeyState(VK_SHIFT) < 0); next != nullptr)
                next->SetFocus();
    }
    return TRUE;  // the key-down moves, its character is spent
}

SIZE GetDialogBaseUnits(CFont* font) {
    QImage image(8, 8, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&image);
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    const CSize letters = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    if (old != nullptr) dc.SelectObject(old);
    dc.DeleteDC();
    return {std::max<LONG>(1, (letters.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

void MapDialogUnits(const SIZE& base_units, RECT* rect) {
    if (rect == nullptr) return;
    const int bx = static_cast<int>(base_units.cx), by = static_cast<int>(base_units.cy);
    rect->left = MulDivRound(static_cast<int>(rect->left), bx, 4);
    rect->right = MulDivRound(static_cast<int>(rect->right), bx, 4);
    rect->top = MulDivRound(static_cast<int>(rect->top), by, 8);
    rect->bottom = MulDivRound(static_cast<int>(rect->bottom), by, 8);
}

CDialog::CDialog(const char* template_name, CWnd* parent)
    : m_lpszTemplateName(template_name ? template_name : ""), m_pParentWnd(parent) {}

CDialog::CDialog(UINT template_id, CWnd* parent) : m_nIDHelp(template_id), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

CFont* CDialog::TemplateFont() const {
    if (m_template.font_face.empty()) return nullptr;
    if (!font_) {
        font_ = std::make_unique<CFont>();
        // Points at the platform's 96 dots per inch.
        font_->CreateFont(-MulDivRound(m_template.font_points, 96, 72), 0, 0, 0, m_template.font_weight, 0, 0,
                          0, DEFAULT_CHARSET, 0, 0, 0, 0, m_template.font_face.c_str());
    }
    return font_.get();
}

void CDialog::MapDialogRect(RECT* rect) const {
    MapDialogUnits(GetDialogBaseUnits(TemplateFont()), rect);
}

BOOL CDialog::CreateDlg(CWnd* parent) {
    if (parent != nullptr) m_pParentWnd = parent;
    const DialogTemplate& t = m_template;
    RECT rect = t.rect;
    if (t.dialog_units) MapDialogRect(&rect);
    if (!CreateEx(t.ex_style, kDialogClassName, t.caption.c_str(), t.style & ~WS_VISIBLE, rect, m_pParentWnd,
                  (t.style & WS_CHILD) ? m_nIDHelp : 0)) {
        return FALSE;
    }
    if (t.dialog_units) {
        // The template gives the client area; the window adds its frame.
        RECT window, client;
        GetWindowRect(&window);
        GetClientRect(&client);
        MoveWindow(static_cast<int>(rect.left), static_cast<int>(rect.top),
                   static_cast<int>((rect.right - rect.left) + (window.right - window.left) - client.right),
                   static_cast<int>((rect.bottom - rect.top) + (window.bottom - window.top) - client.bottom),
                   FALSE);
    }
    if (CFont* font = TemplateFont()) SetFont(font, FALSE);
    // A dialog that hides itself in its initialisation stays hidden until it shows itself.
    setProperty(detail::kHiddenOnRequest, QVariant());
    return_taken_ = 0;
    SendMessage(WM_INITDIALOG, 0, 0);
    if (!IsWindow()) return FALSE;
    if ((t.style & WS_VISIBLE) && !HiddenInInit(*this)) ShowWindow(SW_SHOW);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    // The owner is disabled first, so that the dialog's initialisation sees it so. That takes the
    // focus from the field in it that had it; the field gets it back when the dialog ends, with
    // its window activated again (else the window's first field would take it, which may lie in
    // another child of a multiple-document frame and activate that child).
    // The owner may go while the dialog runs (its screen closed by the program): it is then
    // left alone at the end.
    const QPointer<CWnd> owner(m_pParentWnd);
    const bool owner_enabled = owner != nullptr && owner->IsWindow() && owner->IsWindowEnabled();
    // Only a field of the owner itself is handed the focus back: one that was not the owner's
    // gets it back, if at all, as the window system gives it.
    CWnd* had_focus = owner_enabled ? CWnd::GetFocus() : nullptr;
    const QPointer<QWidget> focus = had_focus != nullptr && (had_focus == owner || owner->IsChild(had_focus))
                                        ? QApplication::focusWidget()
                                        : nullptr;
    if (owner_enabled) owner->EnableWindow(FALSE);
    modal_ = true;
    ended_ = false;
    if (!CreateDlg(owner.data())) {
        modal_ = false;
        if (owner_enabled && owner != nullptr && owner->IsWindow()) owner->EnableWindow(TRUE);
        return -1;
    }
    INT_PTR result = end_result_;
    if (!ended_) {
        if (!HiddenInInit(*this)) ShowWindow(SW_SHOW);
        result = RunModalLoop(m_hWnd);
    }
    modal_ = false;
    ended_ = false;
    if (owner_enabled && owner != nullptr && owner->IsWindow()) owner->EnableWindow(TRUE);
    if (IsWindow()) DestroyWindow();
    if (focus != nullptr && focus->isVisible() && focus->isEnabled()) {
        if (QWidget* top = focus->window(); !top->isActiveWindow()) top->activateWindow();
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return result;
}

void CDialog::EndDialog(int result) {
    if (!IsWindow()) return;
    if (modal_) {
        if (IsInModalLoop(m_hWnd)) {
            EndModalLoop(m_hWnd, result);
        } else {
            // Still in the initialisation: DoModal skips its loop.
            ended_ = true;
            end_result_ = result;
        }
    }
    ShowWindow(SW_HIDE);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // Escape cancels a top-level dialog, whichever of its controls has the focus.
    if (msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_ESCAPE) &&
        !(GetStyle() & WS_CHILD)) {
        SendMessage(WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0);
        return TRUE;
    }
    // Return presses the dialog's button, and its character that follows is spent with it (a
    // Return whose key-down a control took keeps its character).
    if (msg->message == WM_CHAR && msg->wParam == static_cast<WPARAM>(VK_RETURN) &&
        msg->hwnd == return_taken_) {
        return_taken_ = 0;
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) return_taken_ = 0;
    if (!(GetStyle() & WS_CHILD) && IsDialogsReturn(*this, msg)) {
        const QPointer<CDialog> self(this);
        const HWND from = msg->hwnd;
        PressForReturn(*this, msg);
        if (self != nullptr) return_taken_ = from;
        return TRUE;
    }
    if (PreTranslateTabKey(this, msg, true)) return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    if (message == DM_GETDEFID) {
        for (CWnd* child : ChildWindows())
            if (child->SendMessage(WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                return MAKELONG(static_cast<WORD>(child->GetDlgCtrlID()), DC_HASDEFID);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return CWnd::OnCommand(wParam, lParam);
    }
}

void CDialog::OnClose() {
    SendMessage(WM_COMMAND, IDCANCEL, 0);
}

// --- property sheets ---------------------------------------------------------------------------

CPropertyPage::~CPropertyPage() = default;

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT select_page)
    : CDialog(0u, parent), select_page_(select_page) {
    m_template.caption = caption ? caption : "";
}

CPropertySheet::CPropertySheet(UINT caption_id, CWnd* parent, UINT select_page, HINSTANCE module)
    : CDialog(0u, parent), select_page_(select_page) {
    if (module != nullptr) {
        char text[256] = {};
        if (LoadString(module, caption_id, text, sizeof text) > 0) m_template.caption = text;
    }
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (page != nullptr) pages_.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

BOOL CPropertySheet::SetActivePage(int index) {
    CPropertyPage* page = GetPage(index);
    if (page == nullptr || !IsWindow()) return FALSE;
    if (index == active_) return TRUE;
    if (CPropertyPage* old = GetActivePage()) {
        if (!old->OnKillActive()) return FALSE;
        if (old->IsWindow()) old->ShowWindow(SW_HIDE);
    }
    if (!page->IsWindow()) {
        RECT rc;
        GetClientRect(&rc);
        page->m_template.style = WS_CHILD;
        page->m_template.ex_style = 0;
        page->m_template.rect = rc;
        if (!page->CreateDlg(this)) return FALSE;
    }
    active_ = index;
    page->OnSetActive();
    page->ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CPropertySheet::OnInitDialog() {
    if (!pages_.empty()) {
        const int first =
            static_cast<int>(select_page_) < GetPageCount() ? static_cast<int>(select_page_) : 0;
        SetActivePage(first);
    }
    return TRUE;
}

void CPropertySheet::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (CPropertyPage* page = GetActivePage(); page != nullptr && page->IsWindow()) {
        page->MoveWindow(0, 0, cx, cy);
    }
}

}  // namespace pal
