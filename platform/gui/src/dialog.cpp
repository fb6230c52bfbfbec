// Dialogs built in code and property sheets.

#include "pal/dialog.h"

#include "pal/message.h"
#include "pal/resources.h"

namespace pal {

CDialog::CDialog(const char* template_name, CWnd* parent)
    : m_lpszTemplateName(template_name ? template_name : ""), m_pParentWnd(parent) {}

CDialog::CDialog(UINT template_id, CWnd* parent) : m_nIDHelp(template_id), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

BOOL CDialog::CreateDlg(CWnd* parent) {
    if (parent != nullptr) m_pParentWnd = parent;
    const DialogTemplate& t = m_template;
    if (!CreateEx(t.ex_style, kDialogClassName, t.caption.c_str(), t.style & ~WS_VISIBLE, t.rect,
                  m_pParentWnd, (t.style & WS_CHILD) ? m_nIDHelp : 0)) {
        return FALSE;
    }
    SendMessage(WM_INITDIALOG, 0, 0);
    if (!IsWindow()) return FALSE;
    if (t.style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    // The owner is disabled first, so that the dialog's initialisation sees it so.
    CWnd* owner = m_pParentWnd;
    const bool owner_enabled = owner != nullptr && owner->IsWindow() && owner->IsWindowEnabled();
    if (owner_enabled) owner->EnableWindow(FALSE);
    if (!CreateDlg(owner)) {
        if (owner_enabled && owner->IsWindow()) owner->EnableWindow(TRUE);
        return -1;
    }
    modal_ = true;
    ShowWindow(SW_SHOW);
    const INT_PTR result = RunModalLoop(m_hWnd);
    modal_ = false;
    if (owner_enabled && owner->IsWindow()) owner->EnableWindow(TRUE);
    if (IsWindow()) DestroyWindow();
    return result;
}

void CDialog::EndDialog(int result) {
    if (!IsWindow()) return;
    if (modal_) EndModalLoop(m_hWnd, result);
    ShowWindow(SW_HIDE);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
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
