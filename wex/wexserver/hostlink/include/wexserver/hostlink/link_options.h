#pragma once

// How a host link is made and tuned: its options, the fill publication plug-in it calls, and
// the few names the main and the second connection share.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pal/message.h"
#include "pal/types.h"
#include "wexserver/host_link.h"

namespace wexsvr {

// The fill publication plug-in as the reply path calls it. MakeHostLink fills it with the linked
// plug-in when the caller gives none of the hooks; a link made directly leaves it empty.
struct FillPlugin {
    std::function<int(const char* subject)> isRegistService;
    std::function<int(const char* subject, const char* data, int len, std::int32_t* flags)> getPbCounter;
    std::function<int(int index, const char* subject, const char* key, const char* data, int len, char* out,
                      std::int32_t* outLen, char* outSubject)>
        copyRp2Pb;
    std::function<void(const std::uint8_t* key, int len)> setInsideKey;
    std::function<void()> clearEmpNo;
};

struct HostLinkOptions {
    std::uint32_t tickMs = 1000;               // pending-request time-outs and the heartbeat watch
    std::uint32_t reconnectShortMs = 2000;     // before attempts 1 to 5
    std::uint32_t reconnectLongMs = 10000;     // before later attempts
    std::uint32_t listMs = 50;                 // subscription lists
    std::uint32_t heartbeatUnitMs = 1000;      // length of one second of the heartbeat settings
    std::uint32_t connectTimeoutMs = 10000;    // TCP connect
    std::uint32_t handshakeTimeoutMs = 20000;  // connection wait: the host's validation
    std::string pinnedKeyPath;                 // "" → "HostKey.pem" in the System Data folder
    std::string cipherListPath;                // "" → "CipherServiceID.dat" in the System Data folder
    std::string pbServiceListPath;             // "" → "data/JxPbSvcId.dat" beside the program
    std::string serverHbIniPath;               // "" → "Data/WexInfo.ini" beside the program
    std::string clientHbIniPath;               // "" → "QBWexInfo.ini" in the System Data folder
    std::string disconnectLogDir;              // "" → the program's folder
    std::string hdrqueryLibraryPath;           // "" → "libhdrquery.so" in the program's folder
    bool secondLink = true;
    std::function<void(pal::DWORD)> clientClosed;  // a hung client was closed: the object's clean-up
    std::function<void()> trayRefresh;             // the link was closed as a whole
    std::function<std::string()> otherProjects;    // project names of the other links
    FillPlugin fill;
};

// Makes a main host link (the factory of the server object).
std::unique_ptr<IHostLink> MakeHostLink(HostLinkOptions options = {});

// Appends one line to the yearly disconnect log "WexServer%d.log" in `dir`.
void WriteDisconnectLog(const std::string& strDir, const std::string& strText);

inline constexpr pal::UINT UM_CLIENT_HUNG = pal::WM_USER + 1204;
inline constexpr int RECONNECT_LIMIT = 125;

}  // namespace wexsvr
