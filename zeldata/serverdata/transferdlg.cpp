// The progress box of a transfer of the user's settings, for the main program's start and close
// and for the frame menu.

#include "zeldata/transferdlg.h"

#include "pal/msgbox.h"
#include "zelManage/preference.h"
#include "zeldata/zeldata.h"
#include "zelutil/syspath.h"

namespace zeldata {

// Direction 1 downloads and any other value uploads. The asked flag selects a plain settings
// transfer; without it a download runs the whole code-table start-up, and an upload depends on the
// auto-save preference.
CTransferDlg::CTransferDlg(int direction, bool asked, pal::CWnd* parent)
    : direction_(direction), asked_(asked) {
    m_pParentWnd = parent;
    m_template.caption = zelGetProductName();
    m_template.rect = {0, 0, 320, 90};
}

CTransferDlg::~CTransferDlg() = default;

pal::BOOL CTransferDlg::OnInitDialog() {
    step_owner_ = std::make_unique<pal::CStatic>();
    step_owner_->Create("", pal::WS_CHILD | pal::WS_VISIBLE, {16, 30, 304, 54}, this, 8303);
    step_ = step_owner_.get();
    CenterWindow();
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    if (pref == nullptr) {
        End(Outcome::Incomplete);
        return pal::TRUE;
    }
    give_up_ = std::make_unique<pal::Timer>([this] { Fail(); });
    // The timer starts before any transfer, because a transfer may report its end during the call
    // that starts it, and End has to find a timer to stop.
    give_up_->Start(kGiveUpMs, true);
    if (direction_ == 1 && asked_) {
        step_->SetWindowText("Downloading User Setting...");
        // The settings window reports the end of what it started (state 4); a request it could
        // not send, or no settings window at all, ends here.
        if (DownloadUserSettingFromServer(0, this) == 0 && outcome_ == Outcome::Running)
            End(Outcome::Incomplete);
    } else if (direction_ == 1) {
        StartCodeTableMonitor(this);
        step_->SetWindowText(pref->IsAutoSaveSetting() ? "Downloading User Setting..."
                                                       : "Downloading Product Information...");
    } else if (!asked_ && !pref->IsAutoSaveSetting()) {
        // Without auto-save an unasked upload has nothing to send, so the box closes as done.
        End(Outcome::Done);
    } else {
        step_->SetWindowText("Uploading User Setting...");
        if (UploadUserSettingSaveToServer(this) == 0 && asked_ && outcome_ == Outcome::Running)
            End(Outcome::Incomplete);
    }
    return pal::TRUE;
}

std::string CTransferDlg::Step() const {
    return step_ != nullptr ? step_->GetWindowText() : std::string();
}

pal::LRESULT CTransferDlg::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message != WM_TRANSFER) return pal::CDialog::WindowProc(message, wParam, lParam);
    // Once an outcome is set, late progress messages are ignored, so a transfer that finishes
    // after the time-out cannot turn the result into a success or close the box twice.
    if (outcome_ != Outcome::Running) return 0;
    switch (static_cast<int>(wParam)) {
        case 1:
            step_->SetWindowText("Downloading User Setting...");
            break;
        case 2:
            step_->SetWindowText("Downloading Product Information...");
            break;
        case 3:
            step_->SetWindowText("Uploading User Setting...");
            break;
        case 4:
            End(lParam == TI_TRANSFER_INCOMPLETE ? Outcome::Incomplete : Outcome::Done);
            break;
        case -1:
            Fail();
            break;
        default:
            break;
    }
    return 0;
}

void CTransferDlg::End(Outcome outcome) {
    if (give_up_) give_up_->Stop();
    outcome_ = outcome;
    EndDialog(pal::IDOK);
}

// Both the box's own timer and a reported state of -1 lead here. The timer is stopped and the
// outcome set before the message box opens, so progress that arrives while it is showing is
// dropped by WindowProc.
void CTransferDlg::Fail() {
    if (give_up_) give_up_->Stop();
    outcome_ = Outcome::TimedOut;
    pal::MessageBox(m_hWnd,
                    direction_ == 1 ? "Failed to download. Waiting time exceeded 30 seconds."
                                    : "Failed to upload. Waiting time exceeded 30 seconds.",
                    zelGetProductName(), pal::MB_OK);
    EndDialog(pal::IDOK);
}

}  // namespace zeldata
