// Sign-off: the closing-connection dialog, its logout request and the connection entries.

#include "logoff.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "holder.h"
#include "pal/clock.h"
#include "pal/controls.h"
#include "pal/dialog.h"
#include "pal/message.h"
#include "signoff/signoff.h"
#include "wexclient/wexclient_defs.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace wexmain {
namespace {

TickSource g_tick = nullptr;

pal::DWORD Tick() {
    return g_tick != nullptr ? g_tick() : pal::GetTickCount();
}

constexpr int IDC_LOGOFF_TEXT = 12000;
constexpr pal::DWORD kEscapeLockMs = 5000;
constexpr int kLogoutLen = 100;
constexpr int kUserIdLen = 45;
constexpr int kUserNameAt = 77;
constexpr int kUserNameLen = 32;

bool ReadTextKey(int key, std::string* out) {
    pal::VARIANT v1, v2;
    const bool ok = WexGetData(key, &v1, &v2) != 0 && v1.vt == pal::VT_BSTR;
    if (ok) *out = pal::com::BstrToCp949(v1.bstrVal);
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    return ok;
}

// Deletes root 1 + "\NetCtrl\" + the host address [+ "\" + the channel code] with its sub-keys.
void DeleteConnectionEntry(bool withChannel) {
    std::string address;
    if (!ReadTextKey(31, &address)) return;
    std::string path = std::string(zelGetRegistryRoot(1)) + "\\NetCtrl\\" + address;
    std::string channel;
    if (withChannel && ReadTextKey(51, &channel)) path += "\\" + channel;
    DeleteRegKey(pal::HKEY_CURRENT_USER, path.c_str());
}

void SetEmpty(int key) {
    WexSetData(key, pal::VARIANT{}, pal::VARIANT{});
}

// The closing-connection dialog: sends the logout request and ends with OK when its reply has
// been handled, with cancel when the request is refused or Escape is pressed after the lock.
class CLogOff final : public pal::CDialog {
public:
    CLogOff(std::string title, std::int32_t value, bool noWait)
        : CDialog(12000u, nullptr), m_strTitle(std::move(title)), m_nValue(value), m_bNoWait(noWait) {
        m_template.caption = m_strTitle;
        m_template.font_face = "Kib";
        m_template.font_points = 8;
        m_template.font_weight = pal::FW_NORMAL;
        m_template.dialog_units = true;
        m_template.rect = {0, 0, 225, 33};
    }
    ~CLogOff() override { DestroyWindow(); }

    pal::BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetWindowText(m_strTitle);
        CenterWindow();
        if (m_strMessage.empty()) m_strMessage = EXLC("Quillbarrow is closing connection.");
        pal::RECT line{9, 7, 9 + 209, 7 + 16};
        MapDialogRect(&line);
        m_text.Create(m_strMessage.c_str(), pal::SS_CENTER | pal::SS_CENTERIMAGE | pal::WS_VISIBLE, line,
                      this, IDC_LOGOFF_TEXT);
        SendLogout();
        m_dwStartTick = Tick();
        return pal::TRUE;
    }

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override {
        if (msg->message == pal::WM_KEYDOWN && msg->wParam == static_cast<pal::WPARAM>(pal::VK_ESCAPE)) {
            // The request is on its way: Escape does nothing until the lock has passed.
            if (Tick() - m_dwStartTick < kEscapeLockMs) return pal::TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == wexcli::WM_WEX_RP) {
            OnReply();
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    void OnReply() {
        DeleteConnectionEntry(false);
        SetEmpty(41);
        // The sign-on check value leaves while the link still stands: after the disconnect
        // below nothing can be published any more.
        if (m_nValue != 0 && m_nRqID >= 10 && g_holder)
            WexPublish("pclocalpb.checksignon", &m_nValue, sizeof m_nValue);
        WexDisConnect();
        // The outside component ends its session when it holds one; a missing component is no
        // error: its step is skipped. It is released after the dialog has ended.
        pal::com::ComPtr<ISignOffOutside> outside;
        if (pal::SUCCEEDED(pal::CoCreateInstance(CLSID_SignOffOutside, nullptr, pal::CLSCTX_ALL,
                                                 ISignOffOutside::kIid, outside.put_void())) &&
            outside) {
            pal::SHORT held = 0;
            if (pal::SUCCEEDED(outside->HasSession(&held)) && held == 1) {
                pal::LONG value = -1;
                outside->EndSession(&value);
            }
        }
        EndDialog(pal::IDOK);
    }

    void SendLogout() {
        char header[WEX_SESSION_HEADER_LEN] = {};
        std::memcpy(header, "75500", 5);
        std::vector<unsigned char> signOn(WEX_SIGNON_RP_LEN, 0);
        GetSignonRp(signOn.data());
        std::string userType;
        ReadTextKey(34, &userType);
        char data[kLogoutLen];
        std::memset(data, ' ', sizeof data);
        data[0] = 'N';
        std::memcpy(data + 1, signOn.data(), kUserIdLen);
        std::memcpy(data + 1 + kUserIdLen, signOn.data() + kUserNameAt, kUserNameLen);
        const char* subject =
            std::atoi(userType.c_str()) == 1 ? "jxots.customer.logout.prc" : "jxots.staff.logout.prc";
        m_nRqID = WexRqNgi(m_hWnd, subject, data, sizeof data, 0, 20, header, m_bNoWait ? 0 : 1, 0);
        // Key 99 goes while the link stands; without waiting, the reply handler closes it next.
        if (m_nRqID >= 10) SetEmpty(99);
        if (m_bNoWait) OnReply();
        if (m_nRqID < 10) EndDialog(pal::IDCANCEL);
    }

    std::string m_strTitle;
    std::string m_strMessage;
    std::int32_t m_nValue = 0;
    bool m_bNoWait = false;
    pal::DWORD m_dwStartTick = 0;
    int m_nRqID = 0;
    pal::CStatic m_text;
};

}  // namespace

void SetLogOffTickSource(TickSource tick) {
    g_tick = tick;
}

}  // namespace wexmain

using namespace wexmain;

QB_EXPORT_C int WexSignOff(std::int32_t nValue, const char* pszTitle, int bNoWait) {
    std::string count;
    if (!ReadTextKey(53, &count) || std::atoi(count.c_str()) > 1) return 0;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEXMAIN32, "WexSignOff - no window system");
        return 0;
    }
    DeleteConnectionEntry(true);
    CLogOff dialog(pszTitle ? pszTitle : "", nValue, bNoWait != 0);
    return dialog.DoModal() == pal::IDOK ? 1 : 0;
}

QB_EXPORT_C int WexLogOff(std::int32_t nValue, const char* pszTitle) {
    return WexSignOff(nValue, pszTitle, 0);
}
