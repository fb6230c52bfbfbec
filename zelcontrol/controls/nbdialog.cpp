// The non-blocking modal dialog.

#include "nbdialog.h"

#include "pal/message.h"

CNoBlockMainframeDialog::CNoBlockMainframeDialog(const char* template_name, pal::CWnd* parent)
    : CTitleDialog(template_name, parent) {}
CNoBlockMainframeDialog::CNoBlockMainframeDialog(pal::UINT template_id, pal::CWnd* parent)
    : CTitleDialog(template_id, parent) {}
CNoBlockMainframeDialog::CNoBlockMainframeDialog(pal::UINT template_id, int block, pal::CWnd* parent)
    : CTitleDialog(template_id, parent), m_bBlockMainframe(block) {}
CNoBlockMainframeDialog::~CNoBlockMainframeDialog() = default;

pal::INT_PTR CNoBlockMainframeDialog::DoModal() {
    if (m_bBlockMainframe == 1) {
        // The framework's modal run: the top-level window of the owner (the main frame) waits.
        pal::CWnd* top = m_pParentWnd != nullptr ? m_pParentWnd->GetTopLevelParent() : nullptr;
        if (top == nullptr) top = pal::CWnd::FromHandle(pal::GetMainWindow());
        const bool disable_top =
            top != nullptr && top != m_pParentWnd && top->IsWindow() && top->IsWindowEnabled();
        if (disable_top) top->EnableWindow(pal::FALSE);
        const pal::INT_PTR result = CTitleDialog::DoModal();
        if (disable_top && top->IsWindow()) top->EnableWindow(pal::TRUE);
        return result;
    }
    // Only the parent (the owner given at construction) waits; the main frame is not touched.
    m_bRunning = true;
    const pal::INT_PTR result = CTitleDialog::DoModal();
    m_bRunning = false;
    return result;
}

pal::LRESULT CNoBlockMainframeDialog::OnKickIdle(pal::WPARAM, pal::LPARAM) {
    // Idle processing of the application runs on the event loop itself.
    return 0;
}

pal::LRESULT CNoBlockMainframeDialog::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_KICKIDLE) return OnKickIdle(wParam, lParam);
    return CTitleDialog::WindowProc(message, wParam, lParam);
}

void CNoBlockMainframeDialog::OnDestroy() {
    CTitleDialog::OnDestroy();
    // A window destroyed from outside (with its screen) leaves its loop. A result EndDialog set
    // has already ended the loop and stays; otherwise none was set, and the dialog was not
    // accepted (an OK the dialog refused is no answer).
    if (m_bRunning && pal::IsInModalLoop(m_hWnd)) pal::EndModalLoop(m_hWnd, pal::IDCANCEL);
}
