// Proxy settings under the two roots and the stored proxy password.

#include <gtest/gtest.h>

#include "fixtures.h"
#include "pal/registry.h"
#include "update/proxy_settings.h"

namespace {

using namespace update;
using pal::HKEY_CURRENT_USER;
using pal::Registry;

// Checks how proxy settings are read from the registry and how the stored proxy password is
// enciphered and deciphered. SetUp gives every test a fresh key table and an empty
// Software\Quillbarrow tree, because both are state shared by the whole process. The tests then
// fill CONNECTION, HTTP_PROXY and SOCKS_PROXY under a root through the Set overloads and read them
// back. PROXY_TYPE selects which of the two proxy keys counts, and the cipher key comes from the
// table, so the table path must be set before a password is encoded or read.
class ProxySettingsTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string table = qbtest::MakeTempSubdir(qbtest::PerTest("keys")) + "/WexKeyTable.dat";
        qbtest::WriteFile(table, updatetest::KeyTableText());
        SetProxyKeyTablePath(table);
        Registry::DeleteTree(HKEY_CURRENT_USER, "Software\\Quillbarrow");
    }
    static void Set(const std::string& root, const std::string& key, const char* name, pal::DWORD value) {
        Registry::SetDword(HKEY_CURRENT_USER, root + "\\" + key, name, value);
    }
    static void Set(const std::string& root, const std::string& key, const char* name,
                    const std::string& value) {
        Registry::SetString(HKEY_CURRENT_USER, root + "\\" + key, name, value);
    }
};

TEST_F(ProxySettingsTest, ProxyStringsPortsAndCredentials) {
    const std::string root = kFetchUpdateProxyRoot;
    EXPECT_EQ(ProxyCipherKey(), updatetest::KeyEntry(kProxyKeyIndex));
    const std::string stored = EncodeProxyPassword(ProxyCipherKey(), "pa55 word");
    ASSERT_FALSE(stored.empty());
    EXPECT_NE(stored.find_first_of("=+/ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos);

    // No CONNECTION key: direct.
    ProxyConfig c = ReadProxyConfig(root);
    EXPECT_EQ(c.proxy.type, pal::HttpClient::kNoProxy);
    EXPECT_EQ(c.proxyString, "");

    struct Case {
        pal::DWORD type;
        const char* port;  // nullptr: no PORT value
        pal::DWORD useAuth;
        const char* password;
        const char* proxyString;
        const char* user;
        const char* decoded;
    };
    // Types 1 and 2 without a PORT value show the default ports 8080 and 1080; type 2 also puts
    // "socks=" before the host. With USE_AUTH 0 the user and password come back empty although
    // both are stored. An empty or undecodable password still leaves the user in place, and the
    // unknown type 7 yields no proxy at all.
    const Case cases[] = {
        {1, nullptr, 1, "stored", "proxy.host:8080", "alice", "pa55 word"},
        {2, nullptr, 1, "stored", "socks=proxy.host:1080", "alice", "pa55 word"},
        {1, "3128", 0, "stored", "proxy.host:3128", "", ""},
        {1, "3128", 1, "", "proxy.host:3128", "alice", ""},
        {1, "3128", 1, "not*base64!", "proxy.host:3128", "alice", ""},
        {7, "3128", 1, "stored", "", "", ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.proxyString);
        // Each row starts from an empty tree; otherwise a row without PORT could read the value an
        // earlier row left behind.
        Registry::DeleteTree(HKEY_CURRENT_USER, "Software\\Quillbarrow");
        Set(root, "CONNECTION", "PROXY_TYPE", t.type);
        for (const char* key : {"HTTP_PROXY", "SOCKS_PROXY"}) {
            Set(root, key, "HOST", std::string("proxy.host"));
            if (t.port != nullptr) Set(root, key, "PORT", static_cast<pal::DWORD>(std::atoi(t.port)));
            Set(root, key, "USE_AUTH", t.useAuth);
            Set(root, key, "USER", std::string("alice"));
            // The word "stored" in a row stands for the cipher text made above; other texts are
            // written as they are.
            Set(root, key, "PASSWORD",
                std::string(t.password) == "stored" ? stored : std::string(t.password));
        }
        c = ReadProxyConfig(root);
        EXPECT_EQ(c.proxyString, t.proxyString);
        EXPECT_EQ(c.proxy.user, t.user);
        EXPECT_EQ(c.proxy.password, t.decoded);
    }
}

TEST_F(ProxySettingsTest, EachProgramReadsItsOwnRoot) {
    Set(kLauncherProxyRoot, "CONNECTION", "PROXY_TYPE", 1);
    Set(kLauncherProxyRoot, "HTTP_PROXY", "HOST", std::string("launcher.proxy"));
    ProxySettings s;
    // Only the launcher's root was filled, so the other root reports type 0.
    EXPECT_EQ(ReadProxySettings(kFetchUpdateProxyRoot, s), 0);
    EXPECT_EQ(ReadProxySettings(kLauncherProxyRoot, s), 1);
    EXPECT_EQ(s.defaultPort, 8080);
    EXPECT_EQ(ReadProxyConfig(kLauncherProxyRoot).proxyString, "launcher.proxy:8080");
    EXPECT_EQ(ReadProxyConfig(kFetchUpdateProxyRoot).proxyString, "");

    // The project key is one key whatever the case of "Trade".
    Set("Software\\Quillbarrow\\trade\\SVRINFO", "CONNECTION", "PROXY_TYPE", 2);
    // The value was written through "trade" in lower case and is found through the constant's own
    // spelling; type 2 brings the default port 1080 with it.
    EXPECT_EQ(ReadProxySettings(kFetchUpdateProxyRoot, s), 2);
    EXPECT_EQ(s.defaultPort, 1080);
}

TEST_F(ProxySettingsTest, PasswordCipherRoundTripsAndFailsQuietly) {
    const std::string key = ProxyCipherKey();
    std::string out;
    // The lengths are 1, 16 and 300 bytes, so short, 16-byte and long passwords must all come back
    // without padding.
    for (const std::string& password :
         {std::string("p"), std::string("exactly16bytes!!"), std::string(300, 'w')}) {
        const std::string stored = EncodeProxyPassword(key, password);
        EXPECT_EQ(DecodeProxyPassword(key, stored, out), 0);
        EXPECT_EQ(out, password);
        // Another key deciphers to something else.
        EXPECT_EQ(DecodeProxyPassword(updatetest::KeyEntry(0), stored, out), 0);
        EXPECT_NE(out, password);
    }
    EXPECT_NE(DecodeProxyPassword(key, "", out), 0);
    EXPECT_NE(DecodeProxyPassword(key, "%%%%", out), 0);
    // The text deciphered with the wrong key was still in out before the two failing calls, so
    // this shows that failure empties it.
    EXPECT_EQ(out, "");

    // Without a readable key table nothing is deciphered.
    SetProxyKeyTablePath(qbtest::MakeTempSubdir(qbtest::PerTest("nokeys")) + "/missing.dat");
    Set(kFetchUpdateProxyRoot, "CONNECTION", "PROXY_TYPE", 1);
    // The key was fetched before the table path changed, so encoding still works here; only the
    // reading side lacks its key.
    Set(kFetchUpdateProxyRoot, "HTTP_PROXY", "PASSWORD", EncodeProxyPassword(key, "secret"));
    ProxySettings s;
    ReadProxySettings(kFetchUpdateProxyRoot, s);
    EXPECT_EQ(ReadProxyPassword(s), "");
}

}  // namespace
