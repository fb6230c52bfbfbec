/*
 * Gathers what a transfer needs from the registry and the module's location, decides which server
 * addresses may be used, and routes log lines. Settings come first; an address is then split into
 * host and port and, for transfers asked for by a reply, matched against the configured list. The
 * log sink is the state that callers share, and a mutex guards it because lines also come from the
 * transfer's worker thread.
 */
#include "wexclient/ftp/ftp_common.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "pal/paths.h"
#include "pal/registry.h"
#include "pal/thread_annotations.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace wexcli::ftp {
namespace {

// The transfers' lines: communication-layer lines of the client module, their texts as given.
constexpr ZELLOG_TAG ZELLOG_TAG_FTP{nullptr, ZELWEXLOG_CLIENT, nullptr};

pal::Mutex g_sinkLock;
ClientLogSink g_sink PAL_GUARDED_BY(g_sinkLock);

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ReadSetting(const std::string& key, const char* name) {
    char buffer[1024] = {};
    ReadRegString(pal::HKEY_CURRENT_USER, key.c_str(), name, "", buffer, sizeof buffer);
    return buffer;
}

}  // namespace

// Without a project the host, the server list and the default password stay as FtpSettings starts
// them; the two folders are set either way.
FtpSettings ReadFtpSettings(const std::string& strProject) {
    FtpSettings s;
    s.strProject = strProject;
    if (!strProject.empty()) {
        const std::string key = std::string(zelGetRegistryRoot(0)) + strProject + "\\SVRINFO\\TCP";
        s.strHost = TrimBlanks(ReadSetting(key, "MYSERVER"));
        const std::string list = ReadSetting(key, "FTPSERVERS");
        std::size_t start = 0;
        while (start <= list.size()) {
            // With no separator left, end becomes the list's size and start then passes it, which
            // ends the loop. "a, b;;c" gives a, b and c, the empty item being dropped.
            const std::size_t end = std::min(list.find_first_of(",;", start), list.size());
            std::string item = TrimBlanks(list.substr(start, end - start));
            if (!item.empty()) s.servers.push_back(std::move(item));
            start = end + 1;
        }
        s.strDefaultPassword = ReadSetting(key, "FTPDEFPASS");
    }
    s.strTransferDir = std::string(GetRawSystemPath(zelutil::ESP_PROGRAM)) + "/Download";
    static const int anchor = 0;
    s.strLogDir = std::filesystem::path(pal::ModulePathOf(&anchor)).parent_path().string();
    return s;
}

std::string WindowsFolder(const FtpSettings& settings) {
    return settings.strTransferDir + "/Windows";
}

bool SplitServerAddress(const std::string& address, std::string* pHost, int* pPort) {
    std::string host = address;
    int port = 21;
    const auto colon = address.rfind(':');
    // An address with a ']' is not split, so "[::1]" stays whole as the host with port 21.
    // "ftphost:2121" gives ftphost and 2121.
    if (colon != std::string::npos && address.find(']') == std::string::npos) {
        const std::string digits = address.substr(colon + 1);
        // Five digits at most keep atoi within int; 99999 gets through here and fails the range
        // check below.
        if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return false;
        port = std::atoi(digits.c_str());
        host = address.substr(0, colon);
    }
    if (host.empty() || port <= 0 || port > 65535) return false;
    *pHost = host;
    *pPort = port;
    return true;
}

// Both sides go through the same split, so a configured "host" matches "HOST:21". A malformed
// entry is passed over, and an empty list allows nothing.
bool IsAllowedServer(const FtpSettings& settings, const std::string& address) {
    std::string host;
    int port = 0;
    if (!SplitServerAddress(address, &host, &port)) return false;
    for (const auto& entry : settings.servers) {
        std::string h;
        int p = 0;
        if (SplitServerAddress(entry, &h, &p) && p == port && Lower(h) == Lower(host)) return true;
    }
    return false;
}

const char* FtpConnectErrorText(int result) {
    static const char* const kTexts[] = {
        "",
        "ERROR 1 - bad hostname format",
        "ERROR 2 - connection failed",
        "ERROR 3 - no response ",
        "ERROR 4 - connection rejected",
        "ERROR 5 - USER command not responded to",
        "ERROR 6 - USER command not accepted",
        "ERROR 7 - PASS command not responded to",
        "ERROR 8 - PASS command not accepted",
        "ERROR 9 - ACCT command not responded to",
        "ERROR 10- ACCT command not accepted",
    };
    if (result < 0 || result > 10) return "";
    return EXLC(kTexts[result]);
}

void SetClientLogSink(ClientLogSink sink) {
    pal::MutexLock lock(g_sinkLock);
    g_sink = std::move(sink);
}

void ClientLog(LogKind kind, const std::string& text) {
    {
        // The sink runs with the lock held, so replacing it waits for a call in progress. The
        // block ends before ZLOG0, which runs unlocked.
        pal::MutexLock lock(g_sinkLock);
        if (g_sink) {
            g_sink(kind, text);
            return;
        }
    }
    ZLOG0(ZELLOG_TAG_FTP, kind == LogKind::Error ? ZELWEXLOG_ERROR : ZELWEXLOG_TRACE, text.c_str());
}

std::string TrimBlanks(const std::string& text) {
    static constexpr char kBlanks[] = " \t\v\n\r";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

}  // namespace wexcli::ftp
