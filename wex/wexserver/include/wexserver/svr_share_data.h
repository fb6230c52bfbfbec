#pragma once

// The shared data store of one host link: the session values that client processes read and
// write by INFO data key, and that the link writes while it connects and signs on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "pal/thread_annotations.h"
#include "wexserver/info_keys.h"
#include "wexshare/share_value.h"

inline constexpr int SIGNON_RQ_SIZE = 150;
inline constexpr int SIGNON_RP_SIZE = 7890;
inline constexpr int SIGNON_USERID_LEN = 45;    // user-id text at offset 0 of the sign-on reply
inline constexpr int SIGNON_KEY75_OFFSET = 61;  // 16 bytes
inline constexpr int SIGNON_KEY75_LEN = 16;
inline constexpr int SIGNON_DEVSERVER_OFFSET = 305;
inline constexpr int SESSION_KEY_MAX = 256;
inline constexpr int LOCAL_IP_MAX = 32;

class CSvrShareData {
public:
    explicit CSvrShareData(std::string_view serverKey = {});
    virtual ~CSvrShareData();
    CSvrShareData(const CSvrShareData&) = delete;
    CSvrShareData& operator=(const CSvrShareData&) = delete;

    // 1 when the key was taken or is not stored here; 0 when the value was refused.
    std::int32_t SetData(std::int32_t key, const wexsvr::ShareVar& newVal1, const wexsvr::ShareVar& newVal2);
    // 1 when answered or not answered here (out values then untouched); 0 on failure.
    std::int32_t GetData(std::int32_t key, wexsvr::ShareVar* pVal1, wexsvr::ShareVar* pVal2);

    // The link's own accessors.
    const std::string& GetServerKey() const { return m_strServerKey; }
    void SetServerKey(std::string_view key) { m_strServerKey = std::string(key); }
    const std::string& GetAddress() const { return m_strAddress; }
    std::int32_t GetPort() const { return m_lPort; }
    std::uint16_t GetProtocol() const { return m_usProtocol; }
    std::uint16_t GetUserType() const { return m_usUserType; }
    const std::string& GetAddressName() const { return m_strAddressName; }
    // The user id of the sign-on reply: up to its first zero, at most 45 bytes, trimmed.
    std::string GetUserId() const;
    // The sign-on reply as stored (INFO_SIGNON_RP) and the flag of key 75 (INFO_KEY75), read in
    // place by the link's service headers.
    const std::array<std::uint8_t, SIGNON_RP_SIZE>& GetSignOnRp() const { return m_SignOnRp; }
    std::int32_t GetKey75() const { return m_lKey75; }
    // The project names joined by "," in ascending byte order.
    std::string GetProjectNames() const;
    // One client of the project has left: its count falls by one, the name goes at 0.
    void ReleaseProjectName(std::string_view name);
    // The session key as stored (its length may be 0).
    const std::uint8_t* GetSessionKey(std::int32_t* plLength) const {
        if (plLength != nullptr) *plLength = m_lSessionKeyLen;
        return m_SessionKey.data();
    }
    // The server clock base: the first plausible reply time stamp (microseconds since 1970, its
    // local year 2019 to 3999) becomes the base, with the counter read at that moment.
    void OfferBaseTime(std::int64_t llStampMicros, std::int64_t llCounter);

    // A caller's credential for the server key: the user id equals the sign-on's and the
    // password matches the one the client set with INFO_PASSWORD (kept only as a salted hash).
    bool MatchesCredential(std::string_view id, std::string_view password) const;

    // Fills a buffer with random bytes for the password's salt; false when it cannot. The store
    // uses the crypto library's generator; tests put one in its place that fails.
    using RandomSource = std::function<bool(std::uint8_t* bytes, std::size_t count)>;
    void SetRandomSource(RandomSource source);

private:
    std::string m_strServerKey;
    std::array<std::uint8_t, SIGNON_RQ_SIZE> m_SignOnRq{};
    std::array<std::uint8_t, SIGNON_RP_SIZE> m_SignOnRp{};
    std::int32_t m_lSignedOn = 0;
    std::int32_t m_lKey75 = 0;
    std::uint16_t m_usLineState = 0;
    std::string m_strAddressName;
    std::string m_strAddress;
    std::int32_t m_lPort = 0;
    std::uint16_t m_usProtocol = 1;
    std::uint16_t m_usUserType = 1;
    std::map<std::string, std::uint16_t> m_mapProjects;
    std::uint16_t m_usMID = 0;
    std::string m_strHost;
    std::int32_t m_lDate = 0;
    std::string m_strTime;
    std::string m_strKSBR;
    std::string m_strMVBR;
    std::int32_t m_lBPNO = 0;
    std::string m_strSNASBJ;
    std::string m_strFEPSBJ;
    std::string m_strReceiveTime;
    std::string m_strBPTime;
    std::int32_t m_lWorkDate = 0;
    std::string m_strLanguage = "EN";
    std::string m_strChannel;
    std::array<std::uint8_t, SESSION_KEY_MAX> m_SessionKey{};
    std::int32_t m_lSessionKeyLen = 0;
    std::map<std::string, std::string> m_mapShare;
    std::string m_strLocalAddress;
    std::int64_t m_llBaseTime = 0;
    std::int64_t m_llBaseCounter = 0;
    // Salted hash of the sign-on password (never the text itself); empty until set.
    std::array<std::uint8_t, 16> m_PassSalt{};
    std::string m_strPassHash;
    RandomSource m_randomSource;
};

namespace wexsvr {

// The machine's own address as 12 digits (each part of the first IPv4 address as three digits),
// or "" when the machine has none.
std::string LocalAddressDigits();

// The change notice that follows a set of `key` on a link (-3, -4), or 0 for none.
int NoticeForKey(std::int32_t key);

// What a link does after a key was set, besides the store.
struct LinkDataHooks {
    std::function<void(int)> notifyAll;                          // notice to every attached client
    std::function<void()> clearEmpNo;                            // fill plug-in: drop the employee number
    std::function<void(const std::uint8_t*, int)> setInsideKey;  // fill plug-in: the session key
    std::function<bool(const std::uint8_t*)> setCipherKey;       // session cipher: 16-byte key
};

// The link's side of the data calls: the store under the link's lock, then the after-set
// effects outside it. SetData answers 1, or 0 when the session key or the password was refused.
std::int32_t LinkSetData(CSvrShareData& store, pal::RecursiveMutex& linkLock, const LinkDataHooks& hooks,
                         std::int32_t key, const ShareVar& newVal1, const ShareVar& newVal2);
std::int32_t LinkGetData(CSvrShareData& store, pal::RecursiveMutex& linkLock, std::int32_t key,
                         ShareVar* pVal1, ShareVar* pVal2);

}  // namespace wexsvr
