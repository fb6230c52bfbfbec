/*
 * Turns the proxy choice stored under a registry root of the current user into a ProxyConfig for
 * the HTTP client. ReadProxyConfig drives the path: ReadProxySettings picks the subkey and default
 * port, then host, port and optional login are read from that subkey. A stored password is base64
 * text over SEED OFB ciphertext, and its key comes from a table file whose path is shared state
 * behind a mutex. That path has to be set before a password is encoded or decoded if the default
 * table is not wanted.
 */
#include "update/proxy_settings.h"

#include <openssl/crypto.h>

#include <mutex>
#include <vector>

#include "pal/registry.h"
#include "wexshare/key_table.h"
#include "wexshare/session_cipher.h"
#include "zelutil/helpers.h"

namespace update {

namespace {

std::mutex g_keyTableMutex;
std::string g_keyTablePath;

std::string ReadRegistryString(const std::string& key, const char* name) {
    return pal::Registry::GetString(pal::HKEY_CURRENT_USER, key, name).value_or(std::string());
}

pal::DWORD ReadRegistryDword(const std::string& key, const char* name, pal::DWORD fallback) {
    return pal::Registry::GetDword(pal::HKEY_CURRENT_USER, key, name).value_or(fallback);
}

}  // namespace

int ReadProxySettings(const std::string& root, ProxySettings& settings) {
    // Resets first, so a type other than 1 or 2 leaves nothing behind from an earlier call.
    settings = ProxySettings{};
    const pal::DWORD type = ReadRegistryDword(root + "\\CONNECTION", "PROXY_TYPE", 0);
    if (type == 1) {
        settings.type = 1;
        settings.key = root + "\\HTTP_PROXY";
        settings.defaultPort = 8080;
    } else if (type == 2) {
        settings.type = 2;
        settings.key = root + "\\SOCKS_PROXY";
        settings.defaultPort = 1080;
    }
    return settings.type;
}

void SetProxyKeyTablePath(const std::string& path) {
    std::lock_guard lock(g_keyTableMutex);
    g_keyTablePath = path;
}

std::string ProxyKeyTablePath() {
    std::lock_guard lock(g_keyTableMutex);
    // An empty path selects the default table, so setting "" undoes an earlier override. The
    // result is a copy, usable after the lock is released.
    return g_keyTablePath.empty() ? wexsvr::DefaultFixedKeyTablePath() : g_keyTablePath;
}

std::string ProxyCipherKey() {
    const auto table = wexsvr::LoadFixedKeyTable(ProxyKeyTablePath());
    // The empty key is how a table that fails to load is reported: decoding then returns 3 and
    // encoding returns an empty string.
    if (!table) return {};
    return (*table)[kProxyKeyIndex];
}

// Returns 0 on success, 1 for empty input, 2 for text that is not base64 and 3 for a key of the
// wrong length or a cipher failure. On failure the password is left empty.
int DecodeProxyPassword(const std::string& key16, const std::string& stored, std::string& password) {
    password.clear();
    if (stored.empty()) return 1;
    if (key16.size() != 16) return 3;
    for (const char c : stored) {
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/' || c == '=' || c == '\r' || c == '\n';
        if (!alphabet) return 2;
    }
    std::vector<unsigned char> decoded(stored.size() + 4);
    const int length = ::base64_decode(stored.c_str(), decoded.data(), static_cast<int>(decoded.size()));
    if (length <= 0) return 2;
    const auto* key = reinterpret_cast<const unsigned char*>(key16.data());
    const auto* iv = reinterpret_cast<const unsigned char*>(kProxyCipherIv);
    if (!wexshare::SeedOfbCrypt(key, iv, decoded.data(), static_cast<std::size_t>(length))) {
        OPENSSL_cleanse(decoded.data(), decoded.size());
        return 3;
    }
    // The password ends at the first zero byte, or at the decoded length if there is none.
    std::size_t end = 0;
    while (end < static_cast<std::size_t>(length) && decoded[end] != 0)
        ++end;
    password.assign(reinterpret_cast<const char*>(decoded.data()), end);
    OPENSSL_cleanse(decoded.data(), decoded.size());
    return 0;
}

std::string EncodeProxyPassword(const std::string& key16, const std::string& password) {
    if (key16.size() != 16 || password.empty()) return {};
    std::vector<unsigned char> data(password.begin(), password.end());
    const auto* key = reinterpret_cast<const unsigned char*>(key16.data());
    const auto* iv = reinterpret_cast<const unsigned char*>(kProxyCipherIv);
    if (!wexshare::SeedOfbCrypt(key, iv, data.data(), data.size())) return {};
    // Base64 needs four characters per three bytes, rounded up, and the 8 covers the rounding. 11
    // bytes get 14 + 8 = 22 characters of room for 16 of output.
    std::string text(data.size() * 4 / 3 + 8, '\0');
    const int length = ::base64_encode(data.data(), static_cast<int>(data.size()), text.data(),
                                       static_cast<int>(text.size()));
    OPENSSL_cleanse(data.data(), data.size());
    if (length <= 0) return {};
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string ReadProxyPassword(const ProxySettings& settings) {
    if (settings.type == 0) return {};
    const std::string stored = ReadRegistryString(settings.key, "PASSWORD");
    if (stored.empty()) return {};
    std::string password;
    if (DecodeProxyPassword(ProxyCipherKey(), stored, password) != 0) return {};
    return password;
}

ProxyConfig ReadProxyConfig(const std::string& root) {
    ProxyConfig config;
    ProxySettings settings;
    if (ReadProxySettings(root, settings) == 0) return config;
    auto& proxy = config.proxy;
    proxy.type = settings.type == 1 ? pal::HttpClient::kHttpProxy : pal::HttpClient::kSocks4Proxy;
    proxy.host = ReadRegistryString(settings.key, "HOST");
    // Shortened before proxyString is built, so both forms name the same host.
    if (proxy.host.size() > 255) proxy.host.resize(255);
    proxy.port = static_cast<int>(
        ReadRegistryDword(settings.key, "PORT", static_cast<pal::DWORD>(settings.defaultPort)));
    config.proxyString = (settings.type == 2 ? "socks=" : "") + proxy.host + ":" + std::to_string(proxy.port);
    if (ReadRegistryDword(settings.key, "USE_AUTH", 0) == 1) {
        proxy.user = ReadRegistryString(settings.key, "USER");
        if (proxy.user.size() > 255) proxy.user.resize(255);
        proxy.password = ReadProxyPassword(settings);
    }
    return config;
}

}  // namespace update
