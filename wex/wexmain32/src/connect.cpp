// Connection start, end and sign-off.

#include <QEventLoop>

#include <cstdio>
#include <cstring>
#include <string>

#include "holder.h"
#include "pal/message.h"
#include "pal/profile.h"
#include "wexclient/wexclient_defs.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"

namespace wexmain {
namespace {

constexpr char kDefaultServer[] = "127.0.0.1";

std::string ReadServer() {
    char server[260] = {};
    const std::string key = std::string(zelGetRegistryRoot(0)) + g_project + "\\SVRINFO";
    ReadRegString(pal::HKEY_CURRENT_USER, key.c_str(), "SERVER", kDefaultServer, server, sizeof server);
    return server;
}

pal::LONG ReadPort() {
    pal::LONG port = 80;
    const std::string key = std::string(zelGetRegistryRoot(0)) + g_project + "\\SVRINFO";
    ReadRegLong(pal::HKEY_CURRENT_USER, key.c_str(), "PORT", 80, port);
    return port == 0 ? 80 : port;
}

// The launch key: a braced GUID text of 38 characters, passed on without its braces.
std::string ReadLaunchKey() {
    char text[256] = {};
    const std::string key = std::string(zelGetRegistryRoot(1)) + "\\System";
    if (!ReadRegString(pal::HKEY_CURRENT_USER, key.c_str(), "ncConnKey", "", text, sizeof text)) return {};
    std::string value = text;
    if (value.size() != 38) return {};
    value = value.substr(1, 36);
    if (value[8] != '-' || value[13] != '-' || value[18] != '-' || value[23] != '-') return {};
    return value;
}

bool IsClientConnected(bool* connected) {
    pal::VARIANT_BOOL v = pal::VARIANT_FALSE;
    const pal::HRESULT hr = Client()->get_IsConnected(&v);
    if (pal::FAILED(hr)) {
        char text[96];
        std::snprintf(text, sizeof text, "ZuzezeDudaro.get_IsConnected Fail!-%x", static_cast<unsigned>(hr));
        ShowBox(text);
        return false;
    }
    *connected = v == pal::VARIANT_TRUE;
    return true;
}

bool CreateClient() {
    if (g_holder->client) return true;
    pal::HRESULT hr = pal::S_OK;
    g_holder->client = MakeClient(&hr);
    if (g_holder->client) return true;
    char text[96];
    std::snprintf(text, sizeof text, "ZuzezeDudaro.CoCreateInstance Fail!-%x", static_cast<unsigned>(hr));
    ShowBox(text);
    return false;
}

// Steps from reading the server to the address key: 1 connected, 0 failed.
int ConnectWith(const std::string& serverKey) {
    const std::string server = ReadServer();
    if (server.empty()) {
        g_holder->client.reset();
        ShowBox(EXLC("Failed to get server IP"));
        return 0;
    }
    pal::com::Bstr key(serverKey), project(g_project), address(server);
    if (pal::FAILED(Client()->Connect(key.get(), project.get(), address.get(), ReadPort()))) {
        g_holder->client.reset();
        return 0;
    }
    pal::VARIANT v1, v2;
    v1.vt = pal::VT_BSTR;
    v1.bstrVal = pal::com::BstrFromCp949(ReadServer());
    Client()->SetData(30, v1, v2);
    pal::VariantClear(&v1);
    return 1;
}

std::string ReadText(int key) {
    pal::VARIANT v1, v2;
    std::string out;
    if (WexGetData(key, &v1, &v2) != 0 && v1.vt == pal::VT_BSTR) out = pal::com::BstrToCp949(v1.bstrVal);
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    return out;
}

bool ReadTextKey(int key, std::string* out) {
    pal::VARIANT v1, v2;
    const bool ok = WexGetData(key, &v1, &v2) != 0 && v1.vt == pal::VT_BSTR;
    if (ok) *out = pal::com::BstrToCp949(v1.bstrVal);
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    return ok;
}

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

// The closing-connection step: sends the logout request and waits for its reply.
class CLogOff final : public pal::MessageTarget {
public:
    CLogOff(std::string title, bool noWait) : m_title(std::move(title)), m_noWait(noWait) { CreateHandle(); }
    ~CLogOff() override { DestroyHandle(); }

    // 1 OK, 2 cancel.
    int DoModal() {
        if (m_message.empty()) m_message = EXLC("Quillbarrow is closing connection.");
        SendLogout();
        while (m_result == 0)
            m_loop.exec();
        return m_result;
    }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM, pal::LPARAM) override {
        if (msg == wexcli::WM_WEX_RP) OnReply();
        return 0;
    }

private:
    void End(int result) {
        if (m_result == 0) m_result = result;
        m_loop.quit();
    }
    void OnReply() {
        DeleteConnectionEntry(false);
        SetEmpty(41);
        WexDisConnect();
        // The outside sign-off class is not part of this system's build; its step is skipped.
        End(1);
    }
    void SendLogout() {
        char header[WEX_SESSION_HEADER_LEN] = {};
        std::memcpy(header, "75500", 5);
        std::vector<unsigned char> signOn(WEX_SIGNON_RP_LEN, 0);
        GetSignonRp(signOn.data());
        const int userType = std::atoi(ReadText(34).c_str());
        char data[100];
        std::memset(data, ' ', sizeof data);
        data[0] = 'N';
        std::memcpy(data + 1, signOn.data(), 45);
        std::memcpy(data + 46, signOn.data() + 77, 32);
        const char* subject = userType == 1 ? "jxots.customer.logout.prc" : "jxots.staff.logout.prc";
        const int id =
            WexRqNgi(GetSafeHwnd(), subject, data, sizeof data, 0, 20, header, m_noWait ? 0 : 1, 0);
        if (m_noWait) OnReply();
        if (id < 10) {
            m_result = 2;
            return;
        }
        SetEmpty(99);
    }

    std::string m_title;
    std::string m_message;
    bool m_noWait;
    int m_result = 0;
    QEventLoop m_loop;
};

}  // namespace
}  // namespace wexmain

using namespace wexmain;

QB_EXPORT_C int WexMainStart() {
    if (g_holder) return 1;
    g_holder = std::make_unique<Holder>();
    const std::string ini = std::string(GetRawSystemPath(1)) + "/openbeta.ini";
    g_holder->rqrp = pal::Profile::GetInt("LOG", "RQRP", 0, ini.c_str()) > 0 ? 1 : 0;
    g_holder->sbpb = pal::Profile::GetInt("LOG", "SBPB", 0, ini.c_str()) > 0 ? 1 : 0;
    if (!CreateClient()) return 0;
    if (g_project.empty()) {
        ShowBox(EXLC("Set PROJECT name."));
        return 0;
    }
    bool connected = false;
    if (!IsClientConnected(&connected)) return 0;
    if (connected) return 1;
    return ConnectWith(ReadLaunchKey());
}

QB_EXPORT_C int ConnectPCWex(const char* pszServerKey, const char* pszProject) {
    if (g_holder) return 1;
    g_holder = std::make_unique<Holder>();
    if (!CreateClient()) return 0;
    bool connected = false;
    if (!IsClientConnected(&connected)) return 0;
    if (connected) return 1;
    g_project = pszProject ? pszProject : "";
    if (g_project.empty()) {
        ShowBox(EXLC("Set PROJECT name."));
        return 0;
    }
    return ConnectWith(pszServerKey ? pszServerKey : "");
}

QB_EXPORT_C void WexMainEnd() {
    if (!g_holder) return;
    if (Client()) {
        pal::VARIANT_BOOL connected = pal::VARIANT_FALSE;
        if (pal::SUCCEEDED(Client()->get_IsConnected(&connected)) && connected == pal::VARIANT_TRUE)
            Client()->Close();
    }
    g_holder.reset();
}

QB_EXPORT_C int WexDisConnect() {
    if (!g_holder) return 0;
    if (!Client()) return -1;
    pal::VARIANT_BOOL connected = pal::VARIANT_FALSE;
    if (pal::FAILED(Client()->get_IsConnected(&connected)) || connected != pal::VARIANT_TRUE) return -1;
    return Client()->Close();
}

QB_EXPORT_C int WexSignOff(std::int32_t nValue, const char* pszTitle, int bNoWait) {
    std::string count;
    if (!ReadTextKey(53, &count) || std::atoi(count.c_str()) > 1) return 0;
    DeleteConnectionEntry(true);
    CLogOff dialog(pszTitle ? pszTitle : "", bNoWait != 0);
    if (dialog.DoModal() != 1) return 0;
    if (nValue != 0 && g_holder) WexPublish("pclocalpb.checksignon", &nValue, sizeof nValue);
    return 1;
}

QB_EXPORT_C int WexLogOff(std::int32_t nValue, const char* pszTitle) {
    return WexSignOff(nValue, pszTitle, 0);
}
