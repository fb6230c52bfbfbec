// Connection start and end.

#include <cstdio>
#include <string>

#include "holder.h"
#include "pal/profile.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"

namespace wexmain {
namespace {

// No server is assumed when none is stored: the start then fails with "Failed to get server IP".
constexpr char kDefaultServer[] = "";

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

// The launch key: a braced GUID text of 38 characters whose inner 36 characters have dashes at
// 8, 13, 18 and 23; anything else gives no key. It is passed on whole, braces included: the
// PC client and server know a link only by that form, and a shortened key would name no link.
std::string ReadLaunchKey() {
    char text[256] = {};
    const std::string key = std::string(zelGetRegistryRoot(1)) + "\\System";
    if (!ReadRegString(pal::HKEY_CURRENT_USER, key.c_str(), "ncConnKey", "", text, sizeof text)) return {};
    const std::string value = text;
    if (value.size() != 38) return {};
    const std::string inner = value.substr(1, 36);
    if (inner[8] != '-' || inner[13] != '-' || inner[18] != '-' || inner[23] != '-') return {};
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
        // The COM layer keeps no per-thread error information (the PC client reports a failed
        // connect through its result only), so there is no source and description to show.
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

}  // namespace
}  // namespace wexmain

using namespace wexmain;

QB_EXPORT_C int WexMainStart() {
    // A started API answers 1 at once, unless the client it holds is no longer connected (its
    // server ended): then it connects again, as ConnectPCWex does, starting a new server.
    if (g_holder) {
        bool connected = false;
        if (!Client() || !IsClientConnected(&connected) || connected) return 1;
        if (g_project.empty()) return 1;
        return ConnectWith(ReadLaunchKey());
    }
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
    // A started API answers 1 only while it is connected: after its server ended (or a failed
    // start) the call connects again, starting a new server.
    if (!g_holder) g_holder = std::make_unique<Holder>();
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
