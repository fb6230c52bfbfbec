#pragma once

// Proxy settings of the update client: per-user registry values that the system only reads,
// and the stored proxy password (Base64 of SEED-OFB ciphertext under one entry of the
// installation's key table, the same table the PC server reads).

#include <string>

#include "pal/http_client.h"

namespace update {

// Settings roots under HKEY_CURRENT_USER.
inline constexpr char kFetchUpdateProxyRoot[] = "Software\\Quillbarrow\\Trade\\SVRINFO";
inline constexpr char kLauncherProxyRoot[] = "Software\\Quillbarrow\\SVRINFO";

// The key table entry that keys the stored proxy password.
inline constexpr int kProxyKeyIndex = 23;
// The initialisation vector of the stored proxy password.
inline constexpr char kProxyCipherIv[] = "quietharbor mile";
static_assert(sizeof(kProxyCipherIv) == 16 + 1);

struct ProxySettings {
    int type = 0;         // 0 direct, 1 HTTP proxy, 2 SOCKS proxy
    std::string key;      // full path of the proxy key; empty without a proxy
    int defaultPort = 0;  // 8080, 1080, or 0
};

// Reads PROXY_TYPE under `root`; a type other than 1 or 2 counts as no proxy. Returns the type.
int ReadProxySettings(const std::string& root, ProxySettings& settings);

// The key table file of the installation (default: the PC server's).
void SetProxyKeyTablePath(const std::string& path);
std::string ProxyKeyTablePath();

// The deciphered PASSWORD of the proxy key; empty without a proxy, without a value, or when it
// does not decode or decipher.
std::string ReadProxyPassword(const ProxySettings& settings);
// Base64-decodes and deciphers one stored text with a 16-byte key: 0, or a failure code
// (1 empty, 2 not Base64, 3 cipher unavailable).
int DecodeProxyPassword(const std::string& key16, const std::string& stored, std::string& password);
// The inverse, for whatever stores a password: Base64 of the SEED-OFB ciphertext; empty on failure.
std::string EncodeProxyPassword(const std::string& key16, const std::string& password);
// The 16 key bytes: the key table entry kProxyKeyIndex; empty when the table cannot be read.
std::string ProxyCipherKey();

// The proxy of an update session: HOST, PORT, USE_AUTH, USER and the password under `root`.
// `proxyString` is "host:port" (HTTP) or "socks=host:port" (SOCKS4), empty when direct. USER and
// the password are kept under the proxy's key and are the proxy's: they go to the proxy only,
// never to the update server, which asks for none.
struct ProxyConfig {
    pal::HttpClient::Proxy proxy;
    std::string proxyString;
};
ProxyConfig ReadProxyConfig(const std::string& root);

}  // namespace update
