// The screen-lock dialog of vdCommonDlg and its password check.

#include "vdcommondlg/screenlock.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <mutex>

#include "pal/com.h"
#include "pal/controls.h"
#include "pal/fit.h"
#include "pal/keys.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "wexshare/iwexsocket.h"

namespace vdcommondlg {

namespace {

// Asks for a password in a modal dialog and reports whether a replaceable check accepted it.
// RunScreenLock takes a copy of the check from g_check and hands it to the dialog, whose OnOK
// calls it for each non-empty entry. The default check reads the session's address, port and user
// and asks a COM server for a key, taking a non-empty key as a match. The mutex guards g_check
// alone.
std::mutex g_check_mutex;
PasswordCheck g_check;

// A text of the session (WexGetData), "" when it has none.
std::string SessionText(int key) {
    pal::VARIANT v1, v2;
    pal::VariantInit(&v1);
    pal::VariantInit(&v2);
    std::string text;
    if (::WexGetData(key, &v1, &v2) != 0) {
        // The second value wins when it is filled, else the first is used; a value that is not a
        // string leaves the text empty.
        const pal::VARIANT& v = v2.vt != pal::VT_EMPTY ? v2 : v1;
        if (v.vt == pal::VT_BSTR) text = pal::com::BstrToCp949(v.bstrVal);
    }
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// OPENSSL_cleanse overwrites the bytes in a way the compiler does not drop; clear() alone would
// only reset the length.
void Wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace

// False covers a missing session value and a server that cannot be reached as well as a refused
// password, so the dialog counts them all as failed attempts.
bool CheckWithPcServer(std::string_view password) {
    const std::string address = SessionText(31), port = SessionText(32), user = SessionText(9);
    if (address.empty() || port.empty() || user.empty() || password.empty()) return false;
    // Done before the object is created, because a local server's interface is called across
    // processes and needs its marshaler.
    wexshare::RegisterIWexSocketMarshaler();
    pal::com::ComPtr<IWexSocket> socket;
    if (pal::FAILED(pal::CoCreateInstance(CLSID_WexSocket, nullptr, pal::CLSCTX_LOCAL_SERVER, IID_IWexSocket,
                                          socket.put_void())) ||
        !socket)
        return false;
    pal::com::Bstr ip(address), id(user), pass(password);
    pal::BSTR key = nullptr;
    const pal::HRESULT hr = socket->GetServerKey(ip.get(), static_cast<pal::LONG>(std::atol(port.c_str())),
                                                 id.get(), pass.get(), &key);
    // The copy made for the call is wiped before it is freed; the key is not needed.
    if (pass.get() != nullptr) OPENSSL_cleanse(pass.get(), pal::SysStringByteLen(pass.get()));
    // Compares with S_OK itself, so another success code does not count as a match. The length is
    // read here, before the key is wiped and freed.
    const bool matched = hr == pal::S_OK && key != nullptr && pal::SysStringLen(key) > 0;
    if (key != nullptr) {
        OPENSSL_cleanse(key, pal::SysStringByteLen(key));
        pal::SysFreeString(key);
    }
    return matched;
}

pal::BOOL RunScreenLock(pal::HWND frame) {
    PasswordCheck check;
    {
        // The lock covers only the copy. Held through DoModal, it would block SetPasswordCheck for
        // as long as the dialog is open; a check set meanwhile serves the next dialog.
        std::lock_guard lock(g_check_mutex);
        check = g_check;
    }
    if (!check) check = &CheckWithPcServer;
    CScreenLockDlg dialog(std::move(check), pal::CWnd::FromHandle(frame));
    return dialog.DoModal() == pal::IDOK ? pal::TRUE : pal::FALSE;
}

void SetPasswordCheck(PasswordCheck check) {
    std::lock_guard lock(g_check_mutex);
    g_check = std::move(check);
}

CScreenLockDlg::CScreenLockDlg(PasswordCheck check, pal::CWnd* parent) : check_(std::move(check)) {
    m_pParentWnd = parent;
    m_template.caption = "Screen Lock";
    m_template.rect = {0, 0, 340, 150};
}

CScreenLockDlg::~CScreenLockDlg() = default;

pal::BOOL CScreenLockDlg::OnInitDialog() {
    auto prompt = std::make_unique<pal::CStatic>();
    prompt->Create("The screen is locked. Enter your communication password to unlock it.",
                   pal::WS_CHILD | pal::WS_VISIBLE, {16, 12, 324, 48}, this, IDC_PROMPT);
    prompt_ = std::move(prompt);
    edit_.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP | pal::ES_PASSWORD |
                     pal::ES_AUTOHSCROLL,
                 {16, 56, 324, 80}, this, IDC_PASSWORD);
    edit_.LimitText(64);
    ok_.Create("OK", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
               {164, 100, 240, 128}, this, pal::IDOK);
    cancel_.Create("Cancel", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, {248, 100, 324, 128}, this,
                   pal::IDCANCEL);
    // The window is tall enough for its buttons and the margin it keeps at its sides below them.
    pal::FitClientSize(*this, 0, 128 + 16);
    // Over the frame, or in the middle of the screen while the frame is minimised by the lock.
    CenterWindow();
    edit_.SetFocus();
    return pal::FALSE;
}

// Does not call the base OnOK, so the dialog stays open until EndDialog is reached by a match or
// by the last allowed attempt.
void CScreenLockDlg::OnOK() {
    std::string typed = edit_.GetWindowText();
    // The edit forgets the text before the check runs.
    edit_.SetWindowText("");
    // Empty text fails without a call to the check, yet still counts as an attempt below.
    const bool matched = !typed.empty() && check_ && check_(typed);
    // Wiped before the result is acted on, so the text is gone before a message box can hold the
    // method up.
    Wipe(typed);
    if (matched) {
        last_message_.clear();
        EndDialog(pal::IDOK);
        return;
    }
    ++attempts_;
    // Wrong entries 1 to 4 warn and let the user try again; the fifth ends with IDCANCEL, which
    // RunScreenLock returns as FALSE, just as for Cancel.
    if (attempts_ >= kMaxAttempts) {
        last_message_ = "The password was wrong too many times. The program closes.";
        pal::MessageBox(m_hWnd, last_message_.c_str(), m_template.caption.c_str(),
                        pal::MB_OK | pal::MB_ICONSTOP);
        EndDialog(pal::IDCANCEL);
        return;
    }
    last_message_ = "The password is not correct.";
    pal::MessageBox(m_hWnd, last_message_.c_str(), m_template.caption.c_str(),
                    pal::MB_OK | pal::MB_ICONWARNING);
    edit_.SetFocus();
}

}  // namespace vdcommondlg
