#pragma once

// vdCommonDlg's screen-lock dialog: the main frame calls EX_SCREENLOCK (looked up by name in
// "vdcommondlg.so") to unlock a locked screen. The dialog asks for the communication password of
// the signed-on user and checks it with the PC server, which keeps only a salted hash of the
// sign-on password. The typed text is checked at once and wiped: it is kept nowhere, never
// logged and never shown.

#include <functional>
#include <string>
#include <string_view>

#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/dialog.h"

namespace vdcommondlg {

// true when `password` is the communication password of the signed-on user.
using PasswordCheck = std::function<bool(std::string_view password)>;

// The PC server's check: the session's host address (key 31), port (32) and user id (9) with the
// password, asked of the PC server's shared object (GetServerKey answers only a matching
// credential).
bool CheckWithPcServer(std::string_view password);

// EX_SCREENLOCK: runs the dialog over the main frame; TRUE when the user typed the password,
// FALSE when the dialog was cancelled or gave up.
pal::BOOL RunScreenLock(pal::HWND frame);

// The check RunScreenLock uses (CheckWithPcServer unless replaced; an empty one restores it).
void SetPasswordCheck(PasswordCheck check);

class CScreenLockDlg : public pal::CDialog {
public:
    enum { IDC_PASSWORD = 1001, IDC_PROMPT = 1002 };
    // Wrong passwords allowed before the dialog gives up (and the program closes).
    static constexpr int kMaxAttempts = 5;

    explicit CScreenLockDlg(PasswordCheck check, pal::CWnd* parent = nullptr);
    ~CScreenLockDlg() override;

    int Attempts() const { return attempts_; }
    // The last message shown (tests read it; the boxes go through pal::MessageBox).
    const std::string& LastMessage() const { return last_message_; }

protected:
    pal::BOOL OnInitDialog() override;
    void OnOK() override;

private:
    PasswordCheck check_;
    pal::CEdit edit_;
    pal::CButton ok_, cancel_;
    std::unique_ptr<pal::CWnd> prompt_;
    int attempts_ = 0;
    std::string last_message_;
};

}  // namespace vdcommondlg
