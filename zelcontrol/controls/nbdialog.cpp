// The non-blocking modal dialog.

#include "nbdialog.h"

#include <QPointer>

#include "pal/message.h"
#include "pal/timer.h"

CNoBlockMainframeDialog::CNoBlockMainframeDialog(const char* template_name, pal::CWnd* parent)
    : CTitleDialog(template_name, parent) {}
CNoBlockMainframeDialog::CNoBlockMainframeDialog(pal::UINT template_id, pal::CWnd* parent)
    : CTitleDialog(template_id, parent) {}
CNoBlockMainframeDialog::CNoBlockMainframeDialog(pal::UINT template_id, int block, pal::CWnd* parent)
    : CTitleDialog(template_id, parent), m_bBlockMainframe(block) {}
CNoBlockMainframeDialog::~CNoBlockMainframeDialog() = default;

pal::INT_PTR CNoBlockMainframeDialog::DoModal() {
    // A screen (a child of the frame) cannot own a top-level dialog: the frame owns it, and the
    // window system would leave it open when the screen closes. It ends with the screen that
    // opened it (destroyed from outside, it leaves its loop), and nothing touches that screen after
    // it went.
    const QPointer<pal::CWnd> screen(m_pParentWnd);
    pal::Timer watch([this, screen] {
        if (IsWindow() && (!screen || !screen->IsWindow())) DestroyWindow();
    });
    if (screen && (screen->GetStyle() & pal::WS_CHILD)) watch.Start(100);
    // The framework's modal run makes the top-level window of the owner (the main frame) wait;
    // otherwise only the parent (the owner given at construction) waits.
    QPointer<pal::CWnd> top;
    if (m_bBlockMainframe == 1) {
        top = m_pParentWnd != nullptr ? m_pParentWnd->GetTopLevelParent() : nullptr;
        if (!top) top = pal::CWnd::FromHandle(pal::GetMainWindow());
    }
    const bool disable_top = top && top != m_pParentWnd && top->IsWindow() && top->IsWindowEnabled();
    if (disable_top) top->EnableWindow(pal::FALSE);
    m_bRunning = true;
    const pal::INT_PTR result = CTitleDialog::DoModal();
    m_bRunning = false;
    if (disable_top && top && top->IsWindow()) top->EnableWindow(pal::TRUE);
    return result;
}

pal::LRESULT CNoBlockMainframeDialog::OnKickIdle(pal::WPARAM, pal::LPARAM) {
    // Idle processing of the application runs on the event loop itself. For the same reason the
    // modal loop sends the parent no WM_ENTERIDLE: no window of the system does idle work on it.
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
