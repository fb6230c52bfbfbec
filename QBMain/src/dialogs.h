#pragma once

// The main program's modal dialogs: its message box, the connection wait, the close
// confirmation, the change of sign-on, the transfer of the user's settings and the about box.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "pal/controls.h"
#include "pal/dialog.h"
#include "pal/timer.h"
#include "zeldata/transferdlg.h"

namespace qbmain {

// Every message box of the program: a topmost dialog of class "#32770" titled by its caption,
// with the text and the buttons of the type; ends with the id of the button (a WM_COMMAND of a
// button id it has ends it too). Its keys are the system box's: the first button is the default
// one and has the focus; Enter presses the button with the focus, Space the focused one, Tab,
// Shift+Tab and the arrows move the focus (and the default mark) round the buttons, Escape
// closes the box. The box owns the keyboard and the mouse until it closes (Show).
class CSystemMessageBox : public pal::CDialog {
public:
    CSystemMessageBox(std::string text, std::string caption, pal::UINT type);
    pal::BOOL OnInitDialog() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    static int Show(pal::HWND owner, std::string_view text, std::string_view caption, pal::UINT type);

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnPaint() override;

private:
    std::string text_;
    pal::UINT type_;
    std::vector<int> ids_;
    std::vector<std::unique_ptr<ncButton>> buttons_;
};

// Connection wait: polls the request library every 100 ms and ends with IDOK once connected;
// only CANCEL (or closing it) ends it otherwise. It does not give up at its first tick: the
// link to the PC server may still be coming up then (a PC server that the join had to start
// answers later than 100 ms), and ending the start-up for that would leave a signed-on user
// without the program; the user cancels a wait that does not end.
class CWexConnectDlg : public pal::CDialog {
public:
    CWexConnectDlg();
    pal::BOOL OnInitDialog() override;
    std::function<bool()> is_connected;  // the request library's IsConnected unless set
    int Ticks() const { return ticks_; }

protected:
    void OnTimer(pal::UINT_PTR id) override;
    void OnCancel() override;
    void OnPaint() override;

private:
    ncGroup group_;
    ncButton cancel_;
    int ticks_ = 0;
};

// The close confirmation: SWITCH ACCOUNT (writes "RunStarter" 1) and LOGOUT end with IDOK,
// CANCEL and the close box with IDCANCEL. The whole surface drags the window.
class CCloseConfirmDlg : public pal::CDialog {
public:
    static constexpr int IDC_SWITCH = 7916;
    static constexpr int IDC_CLOSEBOX = 8302;
    CCloseConfirmDlg();
    pal::BOOL OnInitDialog() override;

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnPaint() override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;

private:
    ncButton switch_, cancel_, logout_, close_;
};

// The change of sign-on: the communication id and password, the sign-off request, its reply.
class CReconnectDlg : public pal::CDialog {
public:
    static constexpr int IDC_ID = 7875, IDC_PW = 7876, IDC_ACCPW = 7878, IDC_AUTO = 7877;
    CReconnectDlg();
    ~CReconnectDlg() override;
    pal::BOOL OnInitDialog() override;
    bool SignedOff() const { return signed_off_; }
    // The communication id typed when the sign-off went out (the next sign-on's id).
    const std::string& NewId() const { return new_id_; }
    // What the OK step decided: the message shown, or "" when the request went out.
    std::string last_message;
    // Sends the sign-off request (WexRqNgi unless set); its request id.
    std::function<int(const char* subject, const std::string& body, const std::string& header)> send;
    // Reads a reply's user flag (WexGetRp unless set); the reply length.
    std::function<int(int map_id, int* flags)> read_reply;
    // The logout request body: 'N', the user id (45), the user name (32), blanks (22).
    static std::string LogoutBody(const std::string& signon_record);

protected:
    void OnOK() override;
    void OnCancel() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnPaint() override;

private:
    void EnableInputs(bool enable);
    void OnReply(int request, int map_id);
    // The wait cursor while the sign-off request is out; ended on every road (once).
    void BeginWait();
    void EndWait();

    ncEdit2 id_, pw_, accpw_;
    ncCheck auto_;
    ncButton ok_, cancel_;
    int request_ = 0;
    std::string new_id_;
    bool signed_off_ = false;
    bool waiting_ = false;
};

// The transfer of the user's settings at the start and the close (zeldata's box).
using zeldata::CTransferDlg;

class CAboutDlg : public pal::CDialog {
public:
    CAboutDlg();
    pal::BOOL OnInitDialog() override;

private:
    std::unique_ptr<pal::CStatic> about_;
    ncButton ok_;
};

}  // namespace qbmain
