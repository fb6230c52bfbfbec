/*
 * Loads the launcher's ini files into ServerSettings and resolves host names away from the calling
 * thread. LoadSettings reads the user's choices and has to run before LoadConnection, which builds
 * on dns_off and download_off and takes the user type back from the registry. LoadConnection then
 * picks the server's names, addresses and ports and stores them in the registry. NameLookup runs
 * apart from this: its thread stores the address, then posts a window message, and the receiver
 * fetches the result with Address().
 */
#include "server_settings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

#include "pal/message.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "starter_services.h"

namespace qbstarter {

namespace {

std::string Read(const char* section, const char* key, const char* def, const std::string& file,
                 pal::DWORD size) {
    std::string buffer(size, '\0');
    const pal::DWORD n = pal::Profile::GetString(section, key, def, buffer.data(), size, file.c_str());
    // Cut to the returned length, otherwise the padding zeros would stay in the string and
    // comparisons such as == "Y" would fail.
    buffer.resize(n);
    return buffer;
}

int ReadInt(const char* section, const char* key, int def, const std::string& file) {
    return static_cast<int>(pal::Profile::GetInt(section, key, def, file.c_str()));
}

}  // namespace

std::string ServerSettings::ConfigPath() const {
    return pal::ResolvePath(launcher_folder + "/system data/server_config.ini");
}
std::string ServerSettings::ListPath() const {
    return pal::ResolvePath(launcher_folder + "/system data/server_list.ini");
}
std::string ServerSettings::LinkPath() const {
    return pal::ResolvePath(launcher_folder + "/system/Quillbarrow.ini");
}
std::string ServerSettings::VersionPath() const {
    return pal::ResolvePath(launcher_folder + "/system/version.ini");
}

void ServerSettings::WriteConfig(const char* key, const std::string& value) const {
    pal::Profile::WriteString("SERVER", key, value.c_str(), ConfigPath().c_str());
}

void ServerSettings::LoadSettings() {
    const std::string config = ConfigPath();
    base_link = Read("LINK", "BASE_LINK", kDefaultBaseLink, LinkPath(), 128);
    version_text = Read("Quillbarrow", "LAST", "V1.0", VersionPath(), 128);
    // Only the exact word CUSTOMER, also the default for a missing key, gives 1; any other value
    // gives 3.
    user_type = Read("SERVER", "USER", "CUSTOMER", config, 128) == "CUSTOMER" ? 1 : 3;
    // LoadConnection chooses its list keys by this registry value and not by user_type, so the two
    // must be kept equal.
    SetRegDword("OPTIONS", "LOGIN_USER_TYPE", static_cast<pal::DWORD>(user_type));
    server_choice = Read("SERVER", "SERVER", "THAI", config, 128) == "THAI_DEV" ? 1 : 0;
    // The flag is the reverse of the key: "Y" gives false, and anything else, even a lowercase
    // "y", turns DNS off.
    dns_off = Read("SERVER", "USE_DNS", "Y", config, 128) != "Y";
    // For user type 3 on any server but THAI_DEV, the server list overrides USE_DNS. S_DNS
    // defaults to "N", so a list without that key turns DNS off.
    if (server_choice == 0 && user_type == 3) dns_off = Read("THAI", "S_DNS", "N", ListPath(), 128) != "Y";
    download_off = Read("SERVER", "DOWNLOAD", "Y", config, 128) != "Y";
    location_flag = Read("SERVER", "LOCATION", "THAI", config, 128) != "THAI";
    if (location_flag && server_choice == 1) show_announcement = false;
    static const char* const kCustomerDefaults[] = {"800003", "800004", "800005", "800006", "800007"};
    static const char* const kStaffDefaults[] = {"8003", "8004", "8005", "8006", "8007"};
    for (int i = 0; i < 5; ++i) {
        // Keys run from C01 and S01 to C05 and S05; i = 0 reads C01 with the default "800003". The
        // fixed "0" in the name limits this scheme to nine entries.
        const std::string c = "C0" + std::to_string(i + 1);
        const std::string s = "S0" + std::to_string(i + 1);
        customer_ids[i] = Read("TEST", c.c_str(), kCustomerDefaults[i], config, 128);
        staff_ids[i] = Read("TEST", s.c_str(), kStaffDefaults[i], config, 128);
    }
}

void ServerSettings::BuildOptionsBar() {
    const std::string config = ConfigPath();
    // Groups and regions are emptied first, so a repeated call also drops options that the
    // configuration no longer shows.
    groups.clear();
    for (auto& region : regions)
        region = {};
    // A key missing from the configuration counts as "N" and keeps its option hidden.
    auto shown = [&](const char* key) { return Read("SERVER", key, "N", config, 128) == "Y"; };
    auto set = [&](int index, pal::RECT rect) { regions[index] = {true, rect}; };
    if (shown("SHOW_USER")) {
        groups[0] = 1;
        set(0, {65, 5, 130, 23});
        set(1, {135, 5, 210, 23});
    }
    if (shown("SHOW_SERVER")) {
        groups[1] = 1;
        set(2, {65, 25, 130, 43});
        set(3, {135, 25, 210, 43});
    }
    if (shown("SHOW_DNS")) {
        groups[2] = 1;
        set(5, {385, 5, 430, 23});
        set(6, {435, 5, 480, 23});
    }
    if (shown("SHOW_DOWNLOAD")) {
        groups[3] = 1;
        set(7, {385, 25, 430, 43});
        set(8, {435, 25, 480, 43});
    }
    if (shown("SHOW_LOCATION")) groups[4] = 1;
    if (shown("SHOW_MVTRIAL")) {
        groups[6] = 1;
        set(12, {600, 12, 625, 37});
    }
    if (shown("SHOW_MVINTERNAL")) {
        groups[5] = 1;
        set(11, {570, 12, 595, 37});
    }
    if (shown("SHOW_LOGIN_USER")) {
        groups[7] = 1;
        // Two rows of five boxes, each 56 wide and 60 apart: i = 2 spans 664 to 720. The upper row
        // takes the indexes 13 to 17, the lower one 18 to 22.
        for (int i = 0; i < 5; ++i) {
            set(13 + i, {544 + 60 * i, 3, 600 + 60 * i, 23});
            set(18 + i, {544 + 60 * i, 25, 600 + 60 * i, 45});
        }
    }
}

std::string ServerSettings::LoadConnection(bool test_mode) {
    const std::string config = ConfigPath();
    const std::string list = ListPath();
    const std::string location = Read("SERVER", "LOCATION", "N", config, 100);
    server_section = Read("SERVER", "SERVER", "", config, 100);
    // A nonzero port stored here wins over the server list; 0 means none is stored, and the list's
    // port is read further down.
    download_port = ReadInt("SERVER", "LAST_DN_PORT", 0, config);
    connect_port = ReadInt("SERVER", "LAST_PORT", 0, config);
    auto& flags = LauncherRuntimeFlags::Get();
    flags.skip_download = download_off ? 1 : 0;
    flags.test_mode = test_mode ? 1 : 0;

    pal::DWORD type = 1;
    GetRegDword("OPTIONS", "LOGIN_USER_TYPE", 1, &type);
    const std::string p = type == 1 ? "C_" : "S_";
    // Points into server_section's own buffer, so that string must not change until the last read
    // from the list is done.
    const char* section = server_section.c_str();
    const bool thai = location == "THAI";
    connect_domain = Read(section, (p + "DOMAIN").c_str(), "", list, 100);
    if (connect_port == 0) connect_port = ReadInt(section, (p + "PORT").c_str(), 80, list);
    if (!thai) {
        connect_address = Read(section, (p + "IP1").c_str(), "", list, 100);
        // Port 80 becomes 443 when the location is not THAI, whether it came from LAST_PORT, the
        // list or the default. Another port, say 8080, stays, and the download port is not
        // touched.
        if (connect_port == 80) connect_port = 443;
    } else {
        connect_address = Read(section, (p + "IP2").c_str(), "", list, 100);
    }
    download_domain = Read(section, (p + "DN_DOMAIN").c_str(), "", list, 100);
    if (download_port == 0) download_port = ReadInt(section, (p + "DN_PORT").c_str(), 80, list);
    download_address = Read(section, (p + (thai ? "DN_IP2" : "DN_IP1")).c_str(), "", list, 100);
    // This has to come before the dns_off test below: it forces the use of addresses, and with
    // dns_off still false that test would empty them.
    if (type != 1 && test_mode) {
        dns_off = true;
        connect_domain.clear();
        download_domain.clear();
    }
    // With DNS on, the addresses from the list are dropped, so the registry gets the domain names
    // with empty address values.
    if (!dns_off) {
        connect_address.clear();
        download_address.clear();
    }
    // Stored only after all the adjustments above, so the registry holds the final values and not
    // those first read.
    SetRegString("SVRINFO", "SERVER_CONNECT_DOMAIN", connect_domain);
    SetRegString("SVRINFO", "SERVER", connect_address);
    SetRegDword("SVRINFO", "PORT", static_cast<pal::DWORD>(connect_port));
    SetRegString("SVRINFO", "SERVER_DOWNLOAD_DOMAIN", download_domain);
    SetRegString("SVRINFO", "SERVER_DOWNLOAD", download_address);
    SetRegDword("SVRINFO", "PORT_DOWNLOAD", static_cast<pal::DWORD>(download_port));
    SetRegString("SVRINFO", "CHANNEL", type == 1 ? "DC" : "MV");

    char line[600];
    std::snprintf(line, sizeof line, "Login %s, Server:%s, DNS:%s, Connect(%s:%d), Download(%s:%d)",
                  type == 1 ? "CUSTOMER" : "STAFF", server_section.c_str(), dns_off ? "N" : "Y",
                  dns_off ? connect_address.c_str() : connect_domain.c_str(), connect_port,
                  dns_off ? download_address.c_str() : download_domain.c_str(), download_port);
    WriteStarterLog(1, "CQBStarter::LoadConnection", line);
    return line;
}

// The name is appended without a separator, so base_link must already end with whatever belongs in
// front of it. An unknown page number gives an empty string.
std::string ServerSettings::MakePageAddress(int page) const {
    const char* name = nullptr;
    switch (page) {
        case 0:
            name = "announcement";
            break;
        case 4:
            name = "forgotpassword";
            break;
        case 5:
            name = "help";
            break;
        case 6:
            name = "releaseinfo";
            break;
        case 991:
            name = "openaccount";
            break;
        default:
            return {};
    }
    return base_link + name;
}

bool NameLookup::Start(const std::string& host, pal::HWND hwnd, pal::UINT message) {
    // False means that no lookup was started and no message will follow, so the caller must not
    // wait for one.
    if (host.empty()) return false;
    unsigned generation = 0;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->address.clear();
        // Makes any lookup still running outdated; the new number is copied to its thread for the
        // check at the end.
        generation = ++shared_->generation;
    }
    // The thread is detached and may outlive this object, so it works on its own copies and does
    // not use this.
    std::thread([shared = shared_, host, hwnd, message, generation] {
        addrinfo hints{};
        // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in and the
        // INET_ADDRSTRLEN buffer below correct. Only the first address found is used.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
        std::string address;
        if (rc == 0 && result) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            address = text;
        }
        if (result) ::freeaddrinfo(result);
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // If a second Start raised the number from 1 to 2, the first thread still holds 1 and
            // leaves here without storing or posting. The result list has already been freed by
            // then.
            if (shared->generation != generation) return;  // a newer lookup took its place
            shared->address = address;
        }
        // Windows sockets put the error in the high word; any failure counts as one.
        const pal::LPARAM lparam = address.empty() ? static_cast<pal::LPARAM>(11001u << 16) : 0;
        // Posted after the address is stored and the lock released, so the receiver can call
        // Address() at once.
        pal::PostMessage(hwnd, message, 0, lparam);
    }).detach();
    return true;
}

// Returns a copy made under the lock. It is empty before a result arrives, after a failed lookup
// and after Clear.
std::string NameLookup::Address() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->address;
}

// The generation stays as it is, so a lookup still running is not cancelled: it will store its
// address and post its message afterwards.
void NameLookup::Clear() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->address.clear();
}

}  // namespace qbstarter
