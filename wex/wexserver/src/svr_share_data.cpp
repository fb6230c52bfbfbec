/*
 * Keeps the values that the clients of one server key share, such as sign-on data, addresses,
 * session key and project names, and reads and writes them by number. LinkSetData and LinkGetData
 * are the ways in that take the link's lock. LinkSetData also runs the hooks that follow from a
 * change, after the lock is released. CSvrShareData itself takes no lock, so its callers must see
 * to that. SetData and GetData answer 1 for done and 0 for refused, and a key they do not know
 * counts as done.
 */
#include "wexserver/svr_share_data.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "zelLang/zelLang.h"
#include "zelutil/coreutil.h"
#include "zelutil/zellog.h"

using wexsvr::ShareVar;
namespace vt = wexsvr::vt;

namespace {

constexpr const char* kTrimSet = " \t\v\n\r";

// Takes its text by value because the trimming works in place.
std::string Trimmed(std::string text) {
    _ttrimString(text, kTrimSet);
    return text;
}

// Decimal text as atoi reads it.
std::int32_t Decimal(const std::string& text) {
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Changes only the letters A to Z and does not look at the locale, so a project name gives the
// same map key whatever the locale is.
std::string AsciiLowerAZ(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// SHA-256 over the salt followed by the password, returned as 32 raw bytes and not as hex text. An
// empty string means that a step failed, and callers must treat it as having no hash.
std::string HashPassword(const std::array<std::uint8_t, 16>& salt, std::string_view password) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr) return {};
    const bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, salt.data(), salt.size()) == 1 &&
                    EVP_DigestUpdate(ctx, password.data(), password.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    // Freed before the outcome is looked at, so the failing path does not leak the context.
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string DigitsOf(const in_addr& addr) {
    char dotted[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &addr, dotted, sizeof dotted) == nullptr) return {};
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return {};
    char digits[16] = {};
    std::snprintf(digits, sizeof digits, "%03u%03u%03u%03u", a, b, c, d);
    return digits;
}

}  // namespace

namespace wexsvr {

// Tries the machine's host name first and takes the first IPv4 address it resolves to, even a
// loopback one. The interfaces are looked at only when that fails. The result is empty when
// neither way finds an address.
std::string LocalAddressDigits() {
    char host[256] = {};
    if (gethostname(host, 255) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* list = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &list) == 0 && list != nullptr) {
            // The address is copied out because the list that holds it is freed on the next line.
            const in_addr addr = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
            freeaddrinfo(list);
            return DigitsOf(addr);
        }
    }
    // The host name does not resolve: the first IPv4 address of the machine's interfaces,
    // preferring one that is not the loopback.
    ifaddrs* ifs = nullptr;
    if (getifaddrs(&ifs) != 0) return {};
    std::string found, loopback;
    for (ifaddrs* it = ifs; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
        const in_addr addr = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr;
        if (ntohl(addr.s_addr) >> 24 == 127) {
            if (loopback.empty()) loopback = DigitsOf(addr);
        } else if (found.empty()) {
            found = DigitsOf(addr);
        }
    }
    freeifaddrs(ifs);
    return found.empty() ? loopback : found;
}

// Tells which notice a changed key sends to the clients, 0 for none. The first test leaves gaps on
// purpose of its ranges: 7 and 9 match, 8 does not.
int NoticeForKey(std::int32_t key) {
    if ((key >= 2 && key <= 7) || (key >= 9 && key <= 15) || key == 55 || key == 56 || key == 59)
        return NOTICE_SIGNON_CHANGED;
    if (key >= INFO_MULTI_ACCOUNT_FIRST && key <= INFO_MULTI_ACCOUNT_LAST) return NOTICE_SIGNON_LIST_CHANGED;
    return 0;
}

// Stores a value and then does what the change calls for. The store's outcome decides the answer
// only for the session key and the password. For the other keys the answer is 1 and the notice
// goes out whatever SetData returned.
std::int32_t LinkSetData(CSvrShareData& store, pal::RecursiveMutex& linkLock, const LinkDataHooks& hooks,
                         std::int32_t key, const ShareVar& newVal1, const ShareVar& newVal2) {
    std::int32_t stored = 0;
    {
        // The lock covers the store alone. The hooks below run without this hold on it, so a slow
        // hook does not keep other users of the link waiting.
        pal::RecursiveMutexLock lock(linkLock);
        stored = store.SetData(key, newVal1, newVal2);
    }
    if (key == INFO_SESSIONKEY) {
        if (stored == 0) return 0;  // not an array of bytes, or longer than the store holds
        // An empty array is accepted but changes nothing: the store keeps its earlier key, so the
        // hooks are not called.
        if (newVal1.bytes.empty()) return 1;
        const int count = static_cast<int>(newVal1.bytes.size());
        if (hooks.setInsideKey) hooks.setInsideKey(newVal1.bytes.data(), count);
        // The cipher hook gets a pointer without a length, so the count is tested first. A key of
        // 10 bytes is stored and passed to setInsideKey, but then ends here with 0.
        if (count < 16 || !hooks.setCipherKey || !hooks.setCipherKey(newVal1.bytes.data())) {
            ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("SetPrivateKey Fail!"));
            return 0;
        }
        return 1;
    }
    // A password that could not be kept is told to the caller, and no notice goes out.
    if (key == INFO_PASSWORD && stored == 0) return 0;
    // Runs before the notice, so clients that react to the notice find the number already cleared.
    if (key == INFO_SIGNON_RP && hooks.clearEmpNo) hooks.clearEmpNo();
    if (const int notice = NoticeForKey(key); notice != 0 && hooks.notifyAll) hooks.notifyAll(notice);
    return 1;
}

std::int32_t LinkGetData(CSvrShareData& store, pal::RecursiveMutex& linkLock, std::int32_t key,
                         ShareVar* pVal1, ShareVar* pVal2) {
    // Held until the values are copied out, so a writer using the same lock cannot change them
    // halfway.
    pal::RecursiveMutexLock lock(linkLock);
    return store.GetData(key, pVal1, pVal2);
}

}  // namespace wexsvr

using namespace wexsvr;

CSvrShareData::CSvrShareData(std::string_view serverKey) : m_strServerKey(serverKey) {}

CSvrShareData::~CSvrShareData() {
    // OPENSSL_cleanse is used because a plain memset just before the object goes away may be
    // dropped by the compiler.
    OPENSSL_cleanse(m_SessionKey.data(), m_SessionKey.size());
    OPENSSL_cleanse(m_SignOnRq.data(), m_SignOnRq.size());
}

std::string CSvrShareData::GetUserId() const {
    const auto* begin = reinterpret_cast<const char*>(m_SignOnRp.data());
    // The user id stands at the front of the sign-on reply and may fill its field without a zero,
    // so the length is bounded. INFO_CUST_COMMID writes to the same place.
    return Trimmed(std::string(begin, strnlen(begin, SIGNON_USERID_LEN)));
}

// Joins the names with commas and no spaces, for example "alpha,beta". A name added several times
// appears once, as the map holds it with a count.
std::string CSvrShareData::GetProjectNames() const {
    std::string names;
    for (const auto& [name, count] : m_mapProjects) {
        if (!names.empty()) names += ',';
        names += name;
    }
    return names;
}

void CSvrShareData::ReleaseProjectName(std::string_view name) {
    // The name goes through the same trimming and lower-casing as in SetData, otherwise it would
    // not be found. An unknown name is ignored.
    auto it = m_mapProjects.find(AsciiLowerAZ(Trimmed(std::string(name))));
    if (it == m_mapProjects.end()) return;
    // Names are counted: after " Alpha " and "alpha" were added the count is 2, the first release
    // leaves 1 and the second removes the name.
    if (--it->second == 0) m_mapProjects.erase(it);
}

void CSvrShareData::OfferBaseTime(std::int64_t llStampMicros, std::int64_t llCounter) {
    // The first accepted offer stays. Later ones are ignored, so clients that have read the base
    // keep a valid reference.
    if (m_llBaseTime != 0) return;
    const std::time_t seconds = static_cast<std::time_t>(llStampMicros / 1000000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return;
    const int year = local.tm_year + 1900;
    // Refuses stamps whose local year is implausible, such as 0, which falls around 1970. A
    // refused offer leaves the base at 0, so a later one can still be taken.
    if (year < 2019 || year > 3999) return;
    m_llBaseTime = llStampMicros;
    // Stamp and counter are one pair and are set together, since the counter only has meaning next
    // to its stamp.
    m_llBaseCounter = llCounter;
}

void CSvrShareData::SetRandomSource(RandomSource source) {
    // When a source is set, SetData draws the password salt from it. An empty source brings back
    // RAND_bytes.
    m_randomSource = std::move(source);
}

bool CSvrShareData::MatchesCredential(std::string_view id, std::string_view password) const {
    // Without a stored hash no credential matches, not even one with an empty password. The id
    // must equal the current user id exactly, with no trimming of the argument.
    if (m_strPassHash.empty() || id != GetUserId()) return false;
    const std::string hash = HashPassword(m_PassSalt, password);
    // CRYPTO_memcmp takes a single length, so the sizes are compared first. Its running time does
    // not depend on where the bytes differ.
    return hash.size() == m_strPassHash.size() &&
           CRYPTO_memcmp(hash.data(), m_strPassHash.data(), hash.size()) == 0;
}

// Writes one value, chosen by its number. Most text keys refuse another type with 0 and keep what
// they had. The password key is different: a value that is not text is ignored and answered with
// 1. The second value is used only by INFO_SVR_SHAREDATA_MAP.
std::int32_t CSvrShareData::SetData(std::int32_t key, const ShareVar& newVal1, const ShareVar& newVal2) {
    const bool isText = newVal1.type == vt::BSTR;
    const auto typeError = [key] {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Variant type error, key=%d"), key);
        return 0;
    };
    const auto typeErrorText = [](const char* text) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC(text));
        return 0;
    };
    switch (key) {
        case INFO_PASSWORD: {
            // Not kept as such: only a salted hash, for the credential of GetServerKey.
            if (!isText) return 1;
            // The new salt overwrites the old one in place, so from here on the old hash cannot be
            // matched any more, and it must be replaced or cleared.
            const bool salted = m_randomSource
                                    ? m_randomSource(m_PassSalt.data(), m_PassSalt.size())
                                    : RAND_bytes(m_PassSalt.data(), static_cast<int>(m_PassSalt.size())) == 1;
            std::string hash = salted ? HashPassword(m_PassSalt, newVal1.text) : std::string();
            if (hash.empty()) {
                // The new password cannot be kept; the old one must not go on being accepted
                // either: no credential matches until a password is set again.
                m_PassSalt.fill(0);
                m_strPassHash.clear();
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("The password could not be kept, key=INFO_PASSWORD"));
                return 0;
            }
            m_strPassHash = std::move(hash);
            return 1;
        }
        case INFO_LOCAL_IP: {
            if (!isText) return typeError();
            std::string ip = Trimmed(newVal1.text);
            // Too long a text is refused and the earlier address stays.
            if (ip.size() > LOCAL_IP_MAX) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Communication IP error, key=INFO_LOCAL_IP (%s)"), ip.c_str());
                return 0;
            }
            // An empty text asks the server to find its own address, which arrives as twelve
            // digits, or empty when none is found.
            if (ip.empty()) {
                ip = Trimmed(LocalAddressDigits());
                ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("local ip setting - %s"), ip.c_str());
            }
            m_strLocalAddress = ip;
            return 1;
        }
        case INFO_CUST_COMMID: {
            if (!isText) return typeErrorText("Variant type error, key=INFO_CUST_COMMID");
            const std::string id = Trimmed(newVal1.text);
            // Tested before the copy, as the id may take no more than its field at the front of
            // the reply.
            if (id.size() > SIGNON_USERID_LEN)
                return typeErrorText("Variant type error, key=INFO_CUST_COMMID");
            std::memcpy(m_SignOnRp.data(), id.data(), id.size());
            return 1;
        }
        case INFO_SIGNON_RQ:
            if (newVal1.type != vt::BYTE_ARRAY) return typeError();
            // Cleared first, so a shorter array leaves zeros behind it and nothing of the previous
            // request. A longer one is cut at SIGNON_RQ_SIZE.
            m_SignOnRq.fill(0);
            std::memcpy(m_SignOnRq.data(), newVal1.bytes.data(),
                        std::min<std::size_t>(newVal1.bytes.size(), SIGNON_RQ_SIZE));
            return 1;
        case INFO_SIGNON_RP:
            if (newVal1.type != vt::BYTE_ARRAY) return typeError();
            // The reply is replaced as a whole, and with it what is read out of it: the user id
            // and the development-server mark.
            m_SignOnRp.fill(0);
            std::memcpy(m_SignOnRp.data(), newVal1.bytes.data(),
                        std::min<std::size_t>(newVal1.bytes.size(), SIGNON_RP_SIZE));
            return 1;
        case INFO_FEPSBJ:
        case INFO_SNASBJ:
        case INFO_KSBR:
        case INFO_MVBR:
        case INFO_ADDRESS:
        case INFO_MAECHEGB:
        case INFO_LANGUAGE: {
            if (!isText) return typeError();
            std::string* field = key == INFO_FEPSBJ     ? &m_strFEPSBJ
                                 : key == INFO_SNASBJ   ? &m_strSNASBJ
                                 : key == INFO_KSBR     ? &m_strKSBR
                                 : key == INFO_MVBR     ? &m_strMVBR
                                 : key == INFO_ADDRESS  ? &m_strAddress
                                 : key == INFO_MAECHEGB ? &m_strChannel
                                                        : &m_strLanguage;
            *field = Trimmed(newVal1.text);
            return 1;
        }
        case INFO_HOST:
        case INFO_TIME:
        case INFO_RECEIVE_TIME:
        case INFO_BP_TIME: {
            if (!isText) return typeError();
            std::string* field = key == INFO_HOST           ? &m_strHost
                                 : key == INFO_TIME         ? &m_strTime
                                 : key == INFO_RECEIVE_TIME ? &m_strReceiveTime
                                                            : &m_strBPTime;
            *field = newVal1.text;
            return 1;
        }
        case INFO_MID:
        case INFO_COMMSTATUS:
        case INFO_PROTOCOL:
        case INFO_USERTYPE: {
            if (!isText) return typeError();
            // Keeps the low 16 bits of the number: "65537" is stored as 1 and "-1" as 65535. Text
            // that does not begin with a number gives 0.
            const auto value = static_cast<std::uint16_t>(Decimal(newVal1.text));
            if (key == INFO_MID)
                m_usMID = value;
            else if (key == INFO_COMMSTATUS)
                m_usLineState = value;
            else if (key == INFO_PROTOCOL)
                m_usProtocol = value;
            else {
                m_usUserType = value;
                if (value == 3)
                    ZLOG_TRACE0(ZELLOG_TAG_SVRD, EXLC("USER : EMPLOYEE"));
                else if (value == 1)
                    ZLOG_TRACE0(ZELLOG_TAG_SVRD, EXLC("USER : CUSTOMER"));
            }
            return 1;
        }
        case INFO_DATE:
        case INFO_BPNO:
        case INFO_PORT:
            if (!isText) return typeError();
            (key == INFO_DATE ? m_lDate : key == INFO_BPNO ? m_lBPNO : m_lPort) = Decimal(newVal1.text);
            return 1;
        case INFO_WDATE:
            if (!isText) return typeErrorText("Variant type error, key=INFO_WDATE");
            m_lWorkDate = Decimal(newVal1.text);
            return 1;
        case INFO_ISSIGNON:
        case INFO_KEY75:
            if (!isText) return typeError();
            (key == INFO_ISSIGNON ? m_lSignedOn : m_lKey75) = Decimal(newVal1.text) != 0 ? 1 : 0;
            return 1;
        case INFO_ADDRESS_NAME:
            if (!isText) return typeError();
            // The first name that is not empty stays, and later ones are dropped while the answer
            // is still 1.
            if (m_strAddressName.empty()) m_strAddressName = Trimmed(newVal1.text);
            return 1;
        case INFO_PROJECT_NAME: {
            if (!isText) return typeError();
            const std::string name = AsciiLowerAZ(Trimmed(newVal1.text));
            auto [it, added] = m_mapProjects.try_emplace(name, 0);
            // A new name enters with 0 and becomes 1 here. ReleaseProjectName takes the count down
            // again.
            ++it->second;
            ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Project Name = %s"), name.c_str());
            return 1;
        }
        case INFO_SESSIONKEY:
            if (newVal1.type != vt::BYTE_ARRAY) return typeError();
            // A key that is too long is refused as a whole, not cut, and the stored one stays.
            if (newVal1.bytes.size() > SESSION_KEY_MAX) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Variant type error, key=%d"), key);
                return 0;
            }
            if (!newVal1.bytes.empty()) {
                // The buffer is cleared before a shorter key goes in, so no bytes of the old one
                // remain behind it. The length is kept apart because the key may itself contain
                // zeros.
                m_SessionKey.fill(0);
                std::memcpy(m_SessionKey.data(), newVal1.bytes.data(), newVal1.bytes.size());
                m_lSessionKeyLen = static_cast<std::int32_t>(newVal1.bytes.size());
            }
            return 1;
        case INFO_SVR_SHAREDATA_MAP:
            if (!isText || newVal2.type != vt::BSTR)
                return typeErrorText("Variant type error, key=INFO_SVR_SHAREDATA_MAP");
            // An existing entry keeps its value and the answer is still 1. To change an entry, it
            // has to be removed first with INFO_SVR_SHAREDATA_MAP_REMOVE.
            m_mapShare.try_emplace(newVal1.text, newVal2.text);
            return 1;
        case INFO_SVR_SHAREDATA_MAP_REMOVE:
            if (!isText) return typeErrorText("Variant type error, key=INFO_SVR_SHAREDATA_MAP_REMOVE");
            m_mapShare.erase(newVal1.text);
            return 1;
        case INFO_KEY99:
            // Clears one stretch of the stored sign-on reply. The values passed in are not read.
            std::fill_n(m_SignOnRp.begin() + SIGNON_KEY75_OFFSET, SIGNON_KEY75_LEN, 0);
            return 1;
        default:
            return 1;  // not held here
    }
}

// Reads one value, chosen by its number, into pVal1. Integer fields go out as decimal text, except
// the base time and its counter, which go out as 64-bit numbers. A null pVal1 is allowed: the
// answer is dropped and the result is still 1.
std::int32_t CSvrShareData::GetData(std::int32_t key, ShareVar* pVal1, ShareVar* pVal2) {
    const auto answer = [pVal1](ShareVar value) {
        if (pVal1 != nullptr) *pVal1 = std::move(value);
        return 1;
    };
    const auto number = [&answer](long long value) { return answer(ShareVar::Text(std::to_string(value))); };
    switch (key) {
        case INFO_SERVER_KEY:
            return answer(ShareVar::Text(m_strServerKey));
        case INFO_LOCAL_IP:
            return answer(ShareVar::Text(m_strLocalAddress));
        case INFO_CUST_COMMID:
            return answer(ShareVar::Text(GetUserId()));
        case INFO_SIGNON_RQ:
            return answer(ShareVar::Bytes(m_SignOnRq.data(), m_SignOnRq.size()));
        case INFO_SIGNON_RP:
            return answer(ShareVar::Bytes(m_SignOnRp.data(), m_SignOnRp.size()));
        case INFO_FEPSBJ:
            return answer(ShareVar::Text(m_strFEPSBJ));
        case INFO_SNASBJ:
            return answer(ShareVar::Text(m_strSNASBJ));
        case INFO_MID:
            return number(m_usMID);
        case INFO_HOST:
            return answer(ShareVar::Text(m_strHost));
        case INFO_DATE:
            return number(m_lDate);
        case INFO_TIME:
            return answer(ShareVar::Text(m_strTime));
        case INFO_KSBR:
            return answer(ShareVar::Text(m_strKSBR));
        case INFO_MVBR:
            return answer(ShareVar::Text(m_strMVBR));
        case INFO_BPNO:
            return number(m_lBPNO);
        case INFO_RECEIVE_TIME:
            return answer(ShareVar::Text(m_strReceiveTime));
        case INFO_BP_TIME:
            return answer(ShareVar::Text(m_strBPTime));
        case INFO_ISSIGNON:
            return number(m_lSignedOn);
        case INFO_COMMSTATUS:
            return number(m_usLineState);
        case INFO_ADDRESS_NAME:
            return answer(ShareVar::Text(m_strAddressName));
        case INFO_ADDRESS:
            return answer(ShareVar::Text(m_strAddress));
        case INFO_PORT:
            return number(m_lPort);
        case INFO_PROTOCOL:
            return number(m_usProtocol);
        case INFO_USERTYPE:
            return number(m_usUserType);
        case INFO_PROJECT_NAME:
            return answer(ShareVar::Text(GetProjectNames()));
        case INFO_MULTI_ACCOUNT_GET:
            // The server holds no sign-on records.
            if (pVal1 != nullptr && pVal1->type == vt::I4)
                ZLOG_ERR(ZELLOG_TAG_SVRD, "Invalide index Total : %d. Input(%d)", 0, pVal1->AsI4());
            else if (pVal1 != nullptr && pVal1->type == vt::BSTR)
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "Not found account - INFO_MULTI_ACCOUNT_GET");
            else
                ZLOG_ERR0(ZELLOG_TAG_SVRD,
                          "VARIANT\xc0\xc7 VT\xb0\xa1 VT_I4 \xb6\xc7\xb4\xc2 VT_BSTR\xc0\xcc\xbe\xee\xbe\xdf "
                          "\xc7\xd5\xb4\xcf\xb4\xd9.");
            return 0;
        case INFO_SESSIONKEY:
            // Only the stored length goes out, not the whole buffer with its zeros.
            return answer(ShareVar::Bytes(m_SessionKey.data(), static_cast<std::size_t>(m_lSessionKeyLen)));
        case INFO_MAECHEGB:
            ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("MAECHEGB channel =%s"), m_strChannel.c_str());
            return answer(ShareVar::Text(m_strChannel));
        case INFO_SVR_SHAREDATA_MAP: {
            // For this key pVal1 is input: it holds the text to look up, and the value found goes
            // to pVal2. A missing entry answers 0 and leaves both as they were.
            if (pVal1 == nullptr || pVal1->type != vt::BSTR) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Search key v1 error, key=INFO_SVR_SHAREDATA_MAP"));
                return 0;
            }
            auto it = m_mapShare.find(pVal1->text);
            if (it == m_mapShare.end()) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("No value for key (%s) key=INFO_SVR_SHAREDATA_MAP"),
                         pVal1->text.c_str());
                return 0;
            }
            if (pVal2 != nullptr) *pVal2 = ShareVar::Text(it->second);
            return 1;
        }
        case INFO_WDATE:
            return number(m_lWorkDate);
        case INFO_KEY75:
            return number(m_lKey75);
        case INFO_ISDEVSERVER:
            // Read from the stored sign-on reply on each call, so it is false until a reply with
            // 'Y' at that place has been set.
            return answer(ShareVar::Bool(m_SignOnRp[SIGNON_DEVSERVER_OFFSET] == 'Y'));
        case INFO_SERVER_BASETIME:
            return answer(ShareVar::I8(m_llBaseTime));
        case INFO_SERVER_BASECOUNTER:
            return answer(ShareVar::I8(m_llBaseCounter));
        case INFO_LANGUAGE:
            ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Language = %s"), m_strLanguage.c_str());
            return answer(ShareVar::Text(m_strLanguage));
        default:
            // pVal1 keeps what the caller had in it, so a result of 1 alone does not show that a
            // value was filled in.
            return 1;  // not answered here
    }
}
