// The server automation window and the service announcement dialog.

#include "serverauto.h"

#include <new>

#include "internal.h"
#include "layouts.h"
#include "zeldata/accinfo.h"

namespace zelCoreCom {

// ---- CStipulationDlg ----

CStipulationDlg::CStipulationDlg(pal::CWnd* parent) : CDialog(IDD, parent) {
    m_template.caption = "Announcement for service";
    m_template.font_face = "Kib Text";
    m_template.font_points = 9;
    m_template.dialog_units = true;
    m_template.rect = {0, 0, 352, 336};
}

CStipulationDlg::~CStipulationDlg() {
    DestroyWindow();
}

pal::BOOL CStipulationDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const auto place = [this](int x, int y, int cx, int cy) {
        pal::RECT rc{x, y, x + cx, y + cy};
        MapDialogRect(&rc);
        return rc;
    };
    const pal::DWORD visible = pal::WS_VISIBLE;
    m_confirm.Create("Confirm", pal::BS_DEFPUSHBUTTON | visible, place(121, 310, 50, 17), this, 1105);
    m_cancel.Create("Cancel", pal::BS_PUSHBUTTON | visible, place(182, 310, 50, 17), this, 1106);
    m_notice.Create("", pal::SS_LEFT | visible, place(4, 268, 344, 32), this, 1101);
    m_accountLabel.Create("Account", pal::SS_LEFT | visible, place(4, 4, 23, 16), this);
    m_account.Create("", pal::SS_LEFT | visible, place(28, 4, 57, 16), this, 1103);
    m_stateLabel.Create("Current state", pal::SS_LEFT | visible, place(133, 4, 37, 16), this);
    m_state.Create("", pal::SS_LEFT | visible, place(171, 4, 61, 16), this, 1104);
    m_termination.Create("Termination", pal::BS_PUSHBUTTON | visible, place(235, 4, 53, 16), this, 1102);
    return pal::TRUE;
}

pal::BOOL CStipulationDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (pal::LOWORD(wParam)) {
        case 1102:
        case 1105:
        case 1106:
            return pal::TRUE;  // the buttons change nothing
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

// ---- CServerAutoWnd ----

CServerAutoWnd::CServerAutoWnd() = default;

CServerAutoWnd::~CServerAutoWnd() {
    DestroyWindow();
}

int CServerAutoWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    const int result = IServerAuto::OnCreate(cs);
    if (result != 0) return result;
    m_strAccount = zeldata::GetIAccInfo()->GetFirstAccountNo();
    return 0;
}

int CServerAutoWnd::CheckService(const char* pszText, int nValue) {
    if (m_nPending != 0)
        m_queue.emplace_back(pszText != nullptr ? pszText : "", nValue);
    else if (m_nAgreed == 0)
        ShowStipulation();
    return 1;
}

int CServerAutoWnd::ShowStipulation() {
    // The dialog builds its controls in code rather than from a resource of this library, so
    // there is no resource handle to switch to the library and back around it.
    CStipulationDlg dlg(this);
    dlg.m_nAgreed = m_nAgreed;
    dlg.m_strText.clear();
    if (dlg.DoModal() == pal::IDOK) m_nAgreed = dlg.m_nAgreed;
    return 1;
}

void CServerAutoWnd::OnTimer(pal::UINT_PTR id) {
    if (id != 1 || m_nPending != 0) {
        IServerAuto::OnTimer(id);
        return;
    }
    KillTimer(1);
    if (m_queue.empty()) return;
    // The entry leaves the queue before it is replayed: the announcement runs a modal loop, and a
    // timer started meanwhile must not replay the same entry a second time.
    const auto [text, value] = m_queue.front();
    m_queue.pop_front();
    CheckService(text.c_str(), value);
}

pal::LRESULT CServerAutoWnd::OnWexReply(pal::WPARAM wParam, pal::LPARAM lParam) {
    if (static_cast<int>(wParam) != m_nRqId) return 0;
    detail::Reply reply;
    std::string message;
    const bool ok =
        detail::GetReply(m_hWnd, static_cast<int>(lParam), sizeof(detail::AGREEMENT_OUTPUT), reply, message);
    m_nPending = 0;
    if (!ok || reply.size <= 0) return -1;
    m_nAgreed = reply.bytes[offsetof(detail::AGREEMENT_OUTPUT, cAgreed)] == '1' ? 1 : 0;
    return 0;
}

pal::LRESULT CServerAutoWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kWmWexRp) return OnWexReply(wParam, lParam);
    if (message == kWmWexPb) return 0;
    return IServerAuto::WindowProc(message, wParam, lParam);
}

}  // namespace zelCoreCom

QB_EXPORT_C IServerAuto* zelCoreCom_IServerAuto() {
    return new (std::nothrow) zelCoreCom::CServerAutoWnd;
}
