/*
 * Keeps the client end of a link to a server process on the same machine. Connect gets the server
 * object, opens the shared maps and the notify window, takes a cookie and a session key, and
 * caches the sign-on data. A request is built by BuildMessage, laid in a slot of m_mem and
 * announced by PostRQ with a record sent to the server's command window; subscriptions send a
 * record and take a local number from m_sb. GetData and SetData serve some keys from cached
 * members and pass the rest to the server. PostNotice tells the application that the link is lost.
 */
#include "wexclient/smart_client.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "pal/clock.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "pal/text.h"
#include "wexlink/records.h"
#include "zelLang/zelLang.h"
#include "zelutil/coreutil.h"
#include "zelutil/helpers.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

#include "blanks.h"

namespace wexcli {

namespace {

constexpr pal::LRESULT kFail = static_cast<pal::LRESULT>(pal::E_FAIL);

// Looks at the low 32 bits alone, so E_FAIL is recognised whether it came back sign-extended or
// zero-extended in a wider LRESULT.
bool IsFail(pal::LRESULT answer) {
    return static_cast<std::int32_t>(answer) == pal::E_FAIL;
}

// Requests cut a long subject and go on with the shortened text, logging the full one.
// Subscriptions and publishes go through NormalizeLogged instead.
std::string CutSubject(const std::string& subject) {
    if (subject.size() <= static_cast<std::size_t>(SB_SUBJECT_MAX)) return subject;
    ZLOG_ERR(ZELLOG_TAG_CLND, "Invalid subject used, length exceeded(%s)", subject.c_str());
    return subject.substr(0, SB_SUBJECT_MAX);
}

// NormalizeSubject tells through the flag that it had to shorten the text; the log line then shows
// the subject as the caller gave it.
std::string NormalizeLogged(const std::string& subject) {
    bool cut = false;
    std::string text = NormalizeSubject(subject, &cut);
    if (cut) ZLOG_ERR(ZELLOG_TAG_CLND, "Invalid subject used, length exceeded(%s)", subject.c_str());
    return text;
}

// A fixed-width field that is full has no terminating zero, so the search for one stops at the
// width: with a width of 21, "ABC" followed by zeros gives 3 characters and a full field gives all
// 21.
std::string CodeField(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

// The text of a cancel by a requester that does not hold the subscription: a requester that is
// a window is named by its title too.
std::string NotOwnerText(std::intptr_t lCW, std::int32_t nSBID, std::intptr_t owner,
                         const std::string& subject) {
    // A window title or subject too long for the buffer is cut by snprintf, which still ends the
    // text with a zero.
    char text[512];
    const auto wnd = static_cast<pal::HWND>(lCW);
    if (pal::IsWindow(wnd))
        std::snprintf(text, sizeof text, EXLC("There is no Window(%s)(%d) for SBID(%d) SRC(%d)%s"),
                      pal::GetWindowTitle(wnd).c_str(), static_cast<int>(lCW), static_cast<int>(nSBID),
                      static_cast<int>(owner), subject.c_str());
    else
        std::snprintf(text, sizeof text, EXLC("There is no Handle(%d) for SBID(%d) SRC(%d) %s"),
                      static_cast<int>(lCW), static_cast<int>(nSBID), static_cast<int>(owner),
                      subject.c_str());
    return text;
}

}  // namespace

// Translates the caller's flag value into the HF_ bits of the message header, testing one bit at a
// time; a bit without a test here is dropped. For example 0x88000000 gives HF_CONT | HF_CIPHER.
// HF_COMP is not set here, since BuildMessage adds it when it has compressed the data.
std::uint32_t RequestFlagByte(std::uint32_t f) {
    f &= ~0x10000u;
    std::uint32_t b = 0;
    if (f & 0x80000000u) b |= HF_CONT;
    if (f & 0x20000000u) b |= HF_ERR;
    if (f & 0x08000000u) b |= HF_CIPHER;
    if (f & 0x04000000u) b |= HF_PKI_SIGN;
    if (f & 0x00400000u) b |= HF_MSGFLAG;
    if (f & 0x00100000u) b |= HF_FILEMODE;
    return b;
}

// Translates the same flag value into the 16-bit word that PostRQ puts in the server's command
// record. In effect the two upper bytes change places: the top byte becomes the low one and the
// next byte the high one, so 0x80400000 gives 0x0080 | 0x4000 = 0x4080. Bit 0x10000 has no
// counterpart and is cleared first.
std::uint32_t RequestFlagWord(std::uint32_t f) {
    f &= ~0x10000u;
    static constexpr std::pair<std::uint32_t, std::uint32_t> kMap[] = {
        {0x80000000u, 0x0080}, {0x40000000u, 0x0040}, {0x20000000u, 0x0020}, {0x10000000u, 0x0010},
        {0x08000000u, 0x0008}, {0x04000000u, 0x0004}, {0x02000000u, 0x0002}, {0x01000000u, 0x0001},
        {0x00800000u, 0x8000}, {0x00400000u, 0x4000}, {0x00200000u, 0x2000}, {0x00100000u, 0x1000},
        {0x00080000u, 0x0800}, {0x00040000u, 0x0400}, {0x00020000u, 0x0200},
    };
    std::uint32_t w = 0;
    for (const auto& [bit, value] : kMap)
        if (f & bit) w |= value;
    return w;
}

CSmartClient::CSmartClient(Options options)
    : m_options(options),
      m_qclient(this),
      m_rq(this, &m_qclient),
      m_sb(this, &m_qclient, options.pszPriorityFile) {
    // Without readSettings neither the registry nor the ini file is read, and m_lCompressMax stays
    // as it was initialised.
    if (!m_options.readSettings) return;
    // Compression threshold: the registry first, then the installation's wexinfo.ini.
    const std::string optionKey = std::string(zelGetRegistryRoot(1)) + "\\OPTIONS";
    pal::LONG value = 0;
    // The return value decides, not the default handed in: a false answer goes on to the ini file,
    // while a value found in the registry ends the search.
    if (ReadRegLong(pal::HKEY_CURRENT_USER, optionKey.c_str(), "COMPRESSION", 8000, value)) {
        m_lCompressMax = value;
        return;
    }
    char folder[260] = {};
    ReadRegString(pal::HKEY_CURRENT_USER, zelGetRegistryRoot(1), "Path", "", folder, sizeof folder);
    // With no Path in the registry the folder is empty and the name becomes "/data/wexinfo.ini";
    // the 8000 given to GetInt is the default for a missing entry.
    const std::string ini = std::string(folder) + "/data/wexinfo.ini";
    m_lCompressMax =
        static_cast<std::int32_t>(pal::Profile::GetInt("COMPRESSION", "MAX_SIZE", 8000, ini.c_str()));
}

// Works out the protocol and user type from the project's registry keys. INTERNET, which is also
// the default for a missing PROTOCOL, gives 1 and 1; another protocol gives 0, with user type 3
// for "Employee" (again the default) and 1 otherwise. False comes back only for an empty project
// name, and the two outputs are then left alone.
bool CSmartClient::ReadServerInfo(std::int16_t* psProtocol, std::int16_t* psUserType) const {
    if (m_strProject.empty()) return false;
    // Root 0 is joined to the project name with no separator between them, whereas root 1 gets a
    // backslash before its subkey.
    const std::string base = std::string(zelGetRegistryRoot(0)) + m_strProject + "\\SVRINFO";
    char protocol[64] = {}, userType[64] = {};
    ReadRegString(pal::HKEY_CURRENT_USER, (base + "\\CONNECTION").c_str(), "PROTOCOL", "INTERNET", protocol,
                  sizeof protocol);
    ReadRegString(pal::HKEY_CURRENT_USER, (base + "\\TCP").c_str(), "USERTYPE", "Employee", userType,
                  sizeof userType);
    if (std::strcmp(protocol, "INTERNET") == 0) {
        *psProtocol = 1;
        *psUserType = 1;
    } else {
        *psProtocol = 0;
        *psUserType = std::strcmp(userType, "Employee") == 0 ? 3 : 1;
    }
    return true;
}

// Copies three per-user registry options to the server as data keys, through SetData and so with
// its data event. Connect runs it after the command window and the cookie are known, because the
// forwarded write needs both. An option that cannot be read is logged and sent as 0, and the
// outcome of a write does not stop the connect.
int CSmartClient::ReadOptions() {
    const std::string options = std::string(zelGetRegistryRoot(1)) + "\\OPTIONS";
    static constexpr std::pair<const char*, std::int32_t> kOptions[] = {
        {"AUTO_PKI_PASSWORD", 50}, {"USER_PKI", 47}, {"SISE_ONLY", 49}};
    for (const auto& [name, key] : kOptions) {
        pal::LONG value = 0;
        if (!ReadRegLong(pal::HKEY_CURRENT_USER, options.c_str(), name, 0, value)) {
            ZLOG_ERR(ZELLOG_TAG_CLND, "ReadRegLong Fail! - %s", name);
            value = 0;
        }
        // The server gets the number as decimal text, so a registry value of 1 is stored as "1".
        SetData(key, wexsvr::ShareVar::Text(std::to_string(value)), {});
    }
    return 1;
}

// Builds the text for a connect error from a table index hidden in the code: lErrCode / 100 - 1
// picks the message and lErValidCode - 1 the prefix. FormatConnectError(500, 2) gives "[MID_WRONG
// ]" followed by the message at index 4; a second code outside 1 to 6 gives no prefix.
std::string CSmartClient::FormatConnectError(std::int32_t lErrCode, std::int32_t lErValidCode) {
    static constexpr const char* kPrefix[] = {"[MID_ALLOC     ]", "[MID_WRONG     ]", "[IP_INUSE      ]",
                                              "[MID_INUSE     ]", "[SERVER_INIT   ]", "[MID_ALLOC_FAIL]"};
    static constexpr const char* kMessage[] = {
        "The IP is already connected. Please try again later.",
        "The IP is in use by another user. Please contact the BP Operations Team(2054) at IT "
        "Headquarters.",
        "Please contact us again with inconsistent information with the server. If the same error "
        "persists, "
        "please contact BP Operation Team(2054) of IT Division.",
        "Server is out of order. Please try again later.",
        "Failed to connect to server(%s:%d). Please try again later.",
        "Client Solve Data Transfer Failed. Please try again later.",
        "Client Validation error(0). Please try again later.",
        "Disconnected to server. Please reconnect after a while.",
        "Disconnected to server(abnormal code). Please reconnect after a while.",
        "Disconnected to server(presign). Please reconnect after a while.",
        "Disconnected to server(reconnect). Please reconnect after a while.",
    };
    // Keeps the index within the eleven messages, 0 to 10. Codes such as 150 or 1200 give an empty
    // text.
    if (lErrCode < 100 || lErrCode > 1100 || lErrCode % 100 != 0) return {};
    std::string text = lErValidCode >= 1 && lErValidCode <= 6 ? kPrefix[lErValidCode - 1] : "";
    // The message's placeholders stay as they are: no address is at hand here.
    text += EXLC(kMessage[lErrCode / 100 - 1]);
    return text;
}

namespace {

// Base64 in lines of 64 characters (48 input bytes), each line ended by a line feed.
std::string Base64Lines(const unsigned char* p, std::size_t n) {
    std::string out;
    char line[65 + 1];
    // 48 is a multiple of three, so padding can occur in the last line alone and the lines
    // together are the encoding of the whole input. An input of 100 bytes is taken as 48, 48 and 4
    // bytes and gives lines of 64, 64 and 8 characters.
    for (std::size_t at = 0; at < n; at += 48) {
        const int len =
            base64_encode(p + at, static_cast<int>(std::min<std::size_t>(48, n - at)), line, sizeof line);
        // An empty result stands for failure, which EncryptBase64 tests for; lines already made
        // are thrown away.
        if (len < 0) return {};
        out.append(line, static_cast<std::size_t>(len));
        out += '\n';
    }
    return out;
}

}  // namespace

// Encrypts a copy of the text in place, so strData stays as it was, and then encodes it in lines.
// Needs a live server, as Encrypt does. Empty input passes Encrypt but yields no Base64 lines, so
// it ends in E_FAIL.
pal::HRESULT CSmartClient::EncryptBase64(const std::string& strData, std::string* pstrB64) {
    std::vector<unsigned char> bytes(strData.begin(), strData.end());
    const auto n = static_cast<std::int32_t>(bytes.size());
    if (pal::FAILED(Encrypt(nullptr, bytes.data(), n))) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Encrypt Fail! - Size(%d)", static_cast<int>(n));
        return pal::E_FAIL;
    }
    *pstrB64 = Base64Lines(bytes.data(), bytes.size());
    if (pstrB64->empty()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Base64_Encode Fail! - Size(%d)", static_cast<int>(n));
        return pal::E_FAIL;
    }
    return pal::S_OK;
}

// The way back from EncryptBase64, for text without zero bytes: "ab", a zero and "cd" would come
// back as "ab". *pstrData is written on success alone, and unlike encryption this does not ask for
// a live server.
pal::HRESULT CSmartClient::DecryptBase64(const std::string& strB64, std::string* pstrData) {
    // Three bytes for every four characters at most; line feeds are skipped.
    std::vector<unsigned char> bytes(strB64.size() / 4 * 3 + 3);
    const int decoded = base64_decode(strB64.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    // A negative count from the decoder becomes an empty buffer, so bad input and empty input take
    // the same failure path.
    bytes.resize(static_cast<std::size_t>(std::max(decoded, 0)));
    if (bytes.empty()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Base64_Decode Fail! - Size(%d)", static_cast<int>(bytes.size()));
        return pal::E_FAIL;
    }
    const auto m = static_cast<std::int32_t>(bytes.size());
    if (pal::FAILED(Decrypt(nullptr, bytes.data(), m))) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Decrypt Fail! - Size(%d)", static_cast<int>(m));
        return pal::E_FAIL;
    }
    // Read as a zero-terminated text.
    *pstrData = std::string(reinterpret_cast<const char*>(bytes.data()),
                            strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return pal::S_OK;
}

// Drops the local state and the server object without going through Close. The server calls that
// Close makes, Close with the cookie and ReleaseRefClient, are therefore not made here; an owner
// that wants them calls Close first.
CSmartClient::~CSmartClient() {
    LinkReset();
    m_pServer.reset();
}

// ---- Link ----

void CSmartClient::LinkReset() {
    // Clears what belongs to a single link: the watch, the maps, the waiting requests, both cipher
    // contexts and the sign-on list. The server object, the cookie, the map names and the notify
    // window are left, since Connect also calls this while it still needs the server object.
    m_pServerWatch.reset();
    m_mem.CloseMaps();
    m_rq.Reset();
    m_qclient.CloseMaps();
    m_cipher.encCtx.Reset();
    m_cipher.decCtx.Reset();
    m_signOnRecords.clear();
}

// The common way out of a failed Connect, fit for any stage of it. Close talks to the server only
// when an attachment with a cookie exists, and does just the local clean-up otherwise.
void CSmartClient::FailConnect() {
    Close();
    LinkReset();
    m_dwCookie = 0;
    m_strMapName.clear();
    m_strLockName.clear();
}

// The connected state is the head value of the queue, not a member of this class: Connect sets it
// to 1 once the queue is open, and closing the queue's maps ends it.
bool CSmartClient::IsConnected() {
    return m_qclient.GetHeadValue() != 0;
}

// Makes the link in a fixed order: check the address, reuse or give back an earlier link, get the
// server object, find its command window, open the windows and the request map, settle the key and
// the project, attach, open the reply queue, set the session key and fill the caches. Later steps
// use what earlier ones stored, such as the notify window handed to the server's Connect.
pal::HRESULT CSmartClient::Connect(const std::string& strServerKey, const std::string& strPrjName,
                                   const std::string& strAddr, std::int32_t lPort) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    // Failures from here on leave through this lambda, so that none leaves a half-made link. That
    // includes a refused address or port, which thereby also closes a link that was open before
    // the call.
    auto fail = [&](pal::HRESULT hr) {
        FailConnect();
        return hr;
    };
    if (strAddr.empty() || lPort == 0) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Host Address or Port is NULL! - Address(%s) , Port(%d)", strAddr.c_str(),
                 static_cast<int>(lPort));
        return fail(pal::E_FAIL);
    }
    // Asks for the dotted form by counting dots and nothing more: a.b.c.d passes, localhost is
    // refused.
    if (std::count(strAddr.begin(), strAddr.end(), '.') != 3) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Miss Host Address! - Address(%s) , Port(%d)", strAddr.c_str(),
                 static_cast<int>(lPort));
        return fail(pal::E_FAIL);
    }
    // A working link is kept and reported as success; the key, project and address given are not
    // compared with those it was made with. Clearing m_bLinkClosed lets PostNotice tell a later
    // loss again.
    if (m_pServer != nullptr && m_dwCookie != 0 && IsConnected()) {
        m_bLinkClosed = false;
        ZLOG_TRACE(ZELLOG_TAG_CLND, "Already connected! - Address(%s) port(%ld)", strAddr.c_str(),
                   static_cast<long>(lPort));
        return pal::S_OK;
    }
    // An attachment kept from an earlier connection whose host link was lost is given back
    // first: otherwise the server keeps that client and counts this process twice, and a later
    // Close leaves a count behind that keeps the server from ending.
    if (ServerLive() && m_dwCookie != 0) Close();
    LinkReset();
    // The object of a server process that has ended answers nothing: a new server is started.
    if (m_pServer != nullptr && !m_bServerLive) m_pServer.reset();
    // An object that EnsureServerObject made just to read a value is taken over here instead of
    // making a second one.
    if (m_pServer == nullptr) {
        pal::HRESULT hr = pal::E_FAIL;
        m_pServer = m_options.factory ? m_options.factory(&hr) : nullptr;
        if (m_pServer == nullptr) {
            ZLOG_ERR(ZELLOG_TAG_CLND, "IWexSocket CoCreateInstance Fail! - %X", static_cast<unsigned>(hr));
            char text[96];
            std::snprintf(text, sizeof text, "IWexSocket CoCreateInstance Fail! - %X",
                          static_cast<unsigned>(hr));
            ShowMessageBox(text, "WexServer");
            return fail(hr);
        }
        m_bServerLive = true;
    }
    wexsvr::ShareVar v1, v2;
    // The server answers whether it knows the key in pVal2 and leaves the key in pVal1, so only
    // a server answering "0" in pVal1 refuses here: a key that names no link opens a new one at
    // the server's Connect, which the sign-on component and the data object rely on (they
    // connect with keys of their own making).
    if (!strServerKey.empty()) {
        v1 = wexsvr::ShareVar::Text(strServerKey);
        const pal::HRESULT hr = m_pServer->GetData(strServerKey, 60, &v1, &v2);
        if (pal::FAILED(hr) || (v1.type == wexsvr::vt::BSTR && v1.text == "0")) {
            ZLOG_ERR(ZELLOG_TAG_CLND, "Unable to retrieve Server Key! -%X", static_cast<unsigned>(hr));
            return fail(pal::FAILED(hr) ? hr : pal::E_FAIL);
        }
    }
    v1 = {};
    v2 = {};
    // Asks for the handle of the server's command window, to which all later commands are sent.
    // The call still carries the previous m_strServerKey, or an empty one, because the new key is
    // stored further down.
    pal::HRESULT hr = m_pServer->GetData(m_strServerKey, 58, &v1, &v2);
    if (pal::FAILED(hr) || v1.type != wexsvr::vt::UI4) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "GetData Fail(INFO_SERVER_HWND)! - %X", static_cast<unsigned>(hr));
        return fail(pal::FAILED(hr) ? hr : pal::E_FAIL);
    }
    m_hServerWnd = v1.AsUI4();
    // A handle of 0 means that the server gave no window, so the window is looked up by its title;
    // without one no command could be delivered and the connect fails.
    if (m_hServerWnd == 0) m_hServerWnd = pal::FindWindow(nullptr, wexsvr::SERVER_CMD_WINDOW);
    if (m_hServerWnd == 0) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "Can not get WexServer's Windows handle!");
        return fail(pal::E_FAIL);
    }
    m_sUserType = 1;
    m_sProtocol = 1;
    // With the cookie at 0, a failure before the server's Connect makes Close skip its server
    // calls, so no count is given back that was never taken.
    m_dwCookie = 0;
    m_strMapName.clear();
    m_strLockName.clear();
    m_mem.CloseMaps();
    m_mem.OpenRqMap();
    // Both windows must exist before the server's Connect, which is given the handle of the notify
    // window. A notify window left from before is used again.
    const bool rqWnd = m_rq.CreateWindow();
    if (m_qclient.GetNotifyWnd() == 0 && m_qclient.CreateNotifyWindow() == 0)
        ZLOG_ERR0(ZELLOG_TAG_CLND, "MngQClient Create Fail");
    if (!rqWnd || m_qclient.GetNotifyWnd() == 0) {
        m_pServer.reset();
        ZLOG_ERR0(ZELLOG_TAG_CLND, "Initialize Fail!");
        return fail(pal::E_FAIL);
    }
    m_strServerKey = strServerKey;
    // Recognises a GUID in its braced form by length and dashes alone. The brace takes position 0
    // and eight digits 1 to 8, so the dashes fall at 9, 14, 19 and 24 and the closing brace at 37,
    // which makes 38 characters.
    const auto isGuid = [](const std::string& k) {
        return k.size() == 38 && k[9] == '-' && k[14] == '-' && k[19] == '-' && k[24] == '-';
    };
    bool newKey = false;
    // Any other key, an empty one included, is replaced by a key that the server makes. newKey
    // remembers this, as the channel is read further down only for a key that the caller brought.
    if (!isGuid(m_strServerKey)) {
        std::string key;
        hr = m_pServer->NewServerKey(&key);
        if (pal::FAILED(hr)) {
            m_pServer.reset();
            ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer can not get Server Key - Address(%s) Port(%ld)",
                     strAddr.c_str(), static_cast<long>(lPort));
            return fail(hr);
        }
        m_strServerKey = key;
        newKey = true;
    }
    m_strProject = strPrjName;
    // The lower-case name is used for the registry lookups here, while the server's Connect gets
    // the name as the caller wrote it. The unsigned char keeps bytes above 0x7F from reaching
    // tolower as negative numbers.
    std::transform(m_strProject.begin(), m_strProject.end(), m_strProject.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!ReadServerInfo(&m_sProtocol, &m_sUserType)) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Project Name Not Set -%s", m_strProject.c_str());
        return fail(pal::E_FAIL);
    }
    // The FTP side takes the user type and the protocol by value of this moment, so it is set up
    // after ReadServerInfo has worked them out from the registry.
    m_rq.SetFtpContext(m_sUserType, m_sProtocol, m_qclient.GetNotifyWnd());
    m_rq.Ftp().SetSettings(ftp::ReadFtpSettings(m_strProject));
    std::int32_t serverPid = 0;
    std::uint32_t cookie = 0;
    std::string mapName, lockName, errText;
    // The server takes this process in here and answers with its process id, the cookie that later
    // records carry, the names of the queue's map and lock, and an error text of its own.
    hr = m_pServer->Connect(m_strServerKey, strPrjName, strAddr, lPort,
                            static_cast<std::uint16_t>(m_sProtocol), static_cast<std::uint16_t>(m_sUserType),
                            static_cast<std::int32_t>(pal::Process::CurrentId()), m_qclient.GetNotifyWnd(),
                            &serverPid, &cookie, &mapName, &lockName, &errText);
    if (pal::FAILED(hr)) {
        char text[256];
        std::snprintf(text, sizeof text, EXLC("Failed to connect to server(%s:%d). Please try again later."),
                      strAddr.c_str(), static_cast<int>(lPort));
        // The server's own explanation is preferred; the general text with address and port fills
        // in when there is none.
        m_strLastError = errText.empty() ? std::string(text) : errText;
        m_pServer.reset();
        ZLOG_ERR(ZELLOG_TAG_CLND, "IWexServer Connect Fail! - Address(%s) Port(%ld)", strAddr.c_str(),
                 static_cast<long>(lPort));
        return fail(hr);
    }
    m_lServerPid = serverPid;
    // From this point on a failure must be told to the server, and the non-zero cookie is what
    // makes Close do so.
    m_dwCookie = cookie;
    // Paired with ReleaseRefClient in Close, which is called under the same condition, a live
    // server and a cookie.
    m_pServer->AddRefClient();
    m_qclient.StartCheckTimer();
    if (!mapName.empty() && !lockName.empty()) {
        // The names are taken as a pair: if either is missing both stay empty, and OpenQueueMap is
        // then called with null pointers. Each is limited to 127 characters.
        m_strMapName = mapName.substr(0, 127);
        m_strLockName = lockName.substr(0, 127);
    }
    m_qclient.SetOwner(this);
    m_qclient.CloseMaps();
    // A queue that cannot be opened leaves no road for replies: the connection is given up
    // rather than reported as made, and the clean-up tells the server (the object is kept for
    // that), so that it lets the client go.
    if (m_qclient.OpenQueueMap(m_strMapName.empty() ? nullptr : m_strMapName.c_str(),
                               m_strLockName.empty() ? nullptr : m_strLockName.c_str()) == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "MngQClient Initialize Fail!");
        return fail(pal::E_FAIL);
    }
    if (m_qclient.GetNotifyWnd() == 0) {
        m_pServer.reset();
        ZLOG_ERR0(ZELLOG_TAG_CLND, "MngQClient Initialize Fail!");
        return fail(pal::E_FAIL);
    }
    v1 = {};
    v2 = {};
    hr = m_pServer->GetData(m_strServerKey, 44, &v1, &v2);
    if (pal::FAILED(hr) || v1.type != wexsvr::vt::BYTE_ARRAY) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "IPCWex GetData Fail! - %X", static_cast<unsigned>(hr));
        return fail(pal::FAILED(hr) ? hr : pal::E_FAIL);
    }
    // An empty array is accepted and leaves the cipher without a key. Any other answer must hold
    // at least SESSION_KEY_LEN bytes, which is checked before SessionCipherInit reads them.
    if (!v1.bytes.empty() && (v1.bytes.size() < static_cast<std::size_t>(wexshare::SESSION_KEY_LEN) ||
                              !wexshare::SessionCipherInit(m_cipher, v1.bytes.data()))) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "SetPrivateKey Fail!");
        return fail(pal::E_FAIL);
    }
    // A key fresh from NewServerKey skips this read and m_strChannel stays as it is; for a key
    // that the caller brought the channel is taken from the server and trimmed of blanks.
    if (!newKey) {
        v1 = {};
        v2 = {};
        hr = m_pServer->GetData(m_strServerKey, 51, &v1, &v2);
        if (pal::FAILED(hr) || v1.type != wexsvr::vt::BSTR) {
            ZLOG_ERR0(ZELLOG_TAG_CLND, "GetData Fail! ( INFO_MAECHEGB )");
            return fail(pal::E_FAIL);
        }
        m_strChannel = v1.text;
        _ttrimString(m_strChannel, kBlanks);
    }
    ReadOptions();
    // From here IsConnected answers true although the caches are still to be filled. A failure
    // below closes the queue again through the lambda.
    m_qclient.SetHeadValue(1);
    // The server's answers replace the user type and protocol that were read from the registry,
    // and set m_sMID. They arrive as decimal text and are stored as 16-bit numbers.
    for (const auto& [key, text] :
         {std::pair{34, "GetData Fail! (INFO_USERTYPE) %x"},
          std::pair{33, "GetData Fail! (INFO_PROTOCOL) %x"}, std::pair{19, "GetData Fail! (INFO_MID) %x"}}) {
        v1 = {};
        v2 = {};
        hr = m_pServer->GetData(m_strServerKey, key, &v1, &v2);
        if (pal::FAILED(hr) || v1.type != wexsvr::vt::BSTR) {
            ZLOG_ERR(ZELLOG_TAG_CLND, text, static_cast<unsigned>(hr));
            return fail(pal::E_FAIL);
        }
        const auto value = static_cast<std::int16_t>(std::atoi(v1.text.c_str()));
        (key == 34 ? m_sUserType : key == 33 ? m_sProtocol : m_sMID) = value;
    }
    for (const std::int32_t key : {14, 15}) {
        v1 = {};
        v2 = {};
        hr = m_pServer->GetData(m_strServerKey, key, &v1, &v2);
        if (pal::FAILED(hr) || v1.type != wexsvr::vt::BYTE_ARRAY) {
            ZLOG_ERR(ZELLOG_TAG_CLND,
                     key == 14 ? "GetData Fail! - INFO_SIGNON_RQ %x" : "GetData Fail! - INFO_SIGNON_RP %x",
                     static_cast<unsigned>(hr));
            return fail(pal::E_FAIL);
        }
        auto& dst = key == 14 ? m_signOnRq : m_signOnRp;
        // Cleared first, so that a record shorter than the member ends in zeros rather than in
        // bytes of an earlier link; a longer one is cut by the copy.
        std::fill(dst.begin(), dst.end(), 0);
        std::copy_n(v1.bytes.begin(), std::min(v1.bytes.size(), dst.size()), dst.begin());
    }
    // The list starts with the sign-on reply as its one record, until RefreshSignOn(-4) fetches
    // the server's list.
    m_signOnRecords.assign(1, m_signOnRp);
    // Both flags are reset together, so PostNotice can tell one loss of the link and one end of
    // the server for this new link.
    m_bLinkClosed = false;
    m_bServerEndPosted = false;
    // The server's end is noticed at once, not only by the queue's periodic check.
    if (m_lServerPid > 0 && static_cast<pal::DWORD>(m_lServerPid) != pal::Process::CurrentId())
        m_pServerWatch =
            std::make_unique<CServerWatch>(static_cast<pal::DWORD>(m_lServerPid), m_qclient.GetNotifyWnd());
    ZLOG_TRACE(ZELLOG_TAG_CLND, "Connect Succeeded! - Add(%s) , port(%d)", strAddr.c_str(),
               static_cast<int>(lPort));
    return pal::S_OK;
}

// Gives back the attachment, if there is one, and clears the local state in every case, so it may
// be called without a link. The result is that of ReleaseRefClient, or S_OK when there was nothing
// to give back; a failing server-side Close is logged but does not change it.
pal::HRESULT CSmartClient::Close() {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_cs);
    pal::HRESULT result = pal::S_OK;
    // The link's address and port, for the log lines.
    std::string address;
    int port = 0;
    // Only an attachment gives back the server's count of this process: a connect that failed
    // before the server took the process in (no cookie) took none, and giving one back would
    // end the server under the processes that are still connected.
    if (ServerLive() && m_dwCookie != 0) {
        wexsvr::ShareVar v1, v2;
        // Asked before the server's Close, while the key still names the link. If this fails the
        // log lines show an empty address and port 0, and closing goes on.
        if (pal::SUCCEEDED(m_pServer->GetData(m_strServerKey, 31, &v1, &v2)) && v1.type == wexsvr::vt::BSTR)
            address = v1.text;
        else
            ZLOG_ERR0(ZELLOG_TAG_CLND, "GetData Fail! ( INFO_ADDRESS )");
        v1 = {};
        v2 = {};
        if (pal::SUCCEEDED(m_pServer->GetData(m_strServerKey, 32, &v1, &v2)) && v1.type == wexsvr::vt::BSTR)
            port = std::atoi(v1.text.c_str());
        else
            ZLOG_ERR0(ZELLOG_TAG_CLND, "GetData Fail! ( INFO_PORT )");
        if (pal::FAILED(m_pServer->Close(m_dwCookie)))
            ZLOG_ERR(ZELLOG_TAG_CLND, "WexSocker Close Fail! - Address(%s) , port(%d)", address.c_str(),
                     port);
        // Done even when the server's Close has failed, so that the reference taken in Connect is
        // returned all the same.
        result = m_pServer->ReleaseRefClient();
        if (pal::FAILED(result))
            ZLOG_ERR(ZELLOG_TAG_CLND, "WexSocker ReleaseRefClient Fail! - Address(%s) , port(%d)",
                     address.c_str(), port);
    }
    // The object of a server that is no longer live is kept here; the next Connect drops it before
    // it makes a new one.
    if (ServerLive()) m_pServer.reset();
    m_dwCookie = 0;
    m_hServerWnd = 0;
    m_bLinkClosed = true;
    // A link closed on purpose tells nothing more, not even the later end of its server (which
    // the queue's alive check still sees once the server has let its last client go).
    m_bServerEndPosted = true;
    m_sUserType = 1;
    m_sProtocol = 1;
    // LinkReset comes before the notify window is destroyed, because the server watch that it
    // drops was made with that window's handle.
    LinkReset();
    m_qclient.DestroyNotifyWindow();
    m_strMapName.clear();
    m_strLockName.clear();
    ZLOG_TRACE(ZELLOG_TAG_CLND, "WexSocker Close Succeeded! - Add(%s) , port(%d)", address.c_str(), port);
    return result;
}

// Sends at most two notices for a link: one for its loss and one for the end of the server. After
// a disconnect notice m_bLinkClosed is true, so a second disconnect is dropped, but a call with
// bServerEnd still passes once and then sets m_bServerEndPosted. Close sets both flags, after
// which nothing passes until Connect resets them.
void CSmartClient::PostNotice(pal::UINT msg, pal::WPARAM wParam, const char* pszTrace, bool bServerEnd) {
    // A link reported lost already says nothing more, except that its server has ended, once.
    if (m_bLinkClosed && !(bServerEnd && !m_bServerEndPosted)) return;
    if (bServerEnd) m_bServerEndPosted = true;
    // Closed before the application hears of it: a connect made inside the notice opens a link
    // of its own, whose loss is told again.
    m_bLinkClosed = true;
    // The application's window is served first; the hub's event is used when no window is set or
    // the window no longer exists. The hub is given wParam alone, not the message number.
    if (m_hAppWnd != 0 && pal::IsWindow(m_hAppWnd)) {
        if (pal::PostMessage(m_hAppWnd, msg, wParam, 0))
            ZLOG_TRACE(ZELLOG_TAG_CLND, "PostMessage Succeeded! - %s", pszTrace);
        else
            ZLOG_ERR0(ZELLOG_TAG_CLND, "PostMessage Fail!");
    } else if (m_pHub != nullptr) {
        ZLOG_TRACE(ZELLOG_TAG_CLND, "Fire EvtServerHang! - %s", pszTrace);
        m_pHub->FireServerHang(static_cast<std::int32_t>(wParam));
    }
}

// Ends the link after the server process has died. It posts the same message as OnServerKill but
// with wParam 1 instead of 0, which is how a receiver can tell the two apart.
void CSmartClient::OnServerDead(std::int32_t /*lValue*/) {
    const DeliveryScope scope;  // the failure notices and the link notice reach the application
    // No reply can come any more: the open requests end now, the queue is closed (so the
    // client no longer reports itself connected), and the application hears of it.
    m_bServerLive = false;
    m_pServerWatch.reset();
    m_qclient.CloseMaps();
    m_rq.FailAllWaiting();
    PostNotice(WexServerKillMessage(), 1, "MSG_WEXSERVERKILL", true);
}

// Has an effect only while m_bServerLive is still true, so an end that was already dealt with is
// not checked a second time.
void CSmartClient::OnServerGone() {
    pal::RecursiveMutexLock lock(m_cs);
    // The queue's own check closes it and reports the dead server (OnServerDead).
    if (m_bServerLive) m_qclient.CheckServerAlive();
}

// Only passes the news on: the queue, the waiting requests and m_bServerLive are left as they are,
// in contrast to OnServerDead.
void CSmartClient::OnServerKill(std::int32_t /*lCookie*/) {
    const DeliveryScope scope;
    PostNotice(WexServerKillMessage(), 0, "MSG_WEXSERVERKILL");
}

// Chooses between two notices by looking at the server process. If its id is known and the process
// is gone, the kill message goes out as a server end and m_bServerLive turns false; otherwise the
// TCP disconnect message is sent. An id of 0 is not looked up and counts as a plain disconnect.
void CSmartClient::DisconnectProcess() {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    const DeliveryScope scope;
    // The server is asked at once, without a second's wait for a server that is still ending:
    // the server watch tells its end the moment it comes, and MSG_WEXSERVERKILL still follows
    // a DISCONNECT_TCPMSG (PostNotice), so the thread is not held up for it.
    pal::UINT msg = wexshare::DisconnectTcpMessage();
    if (m_lServerPid != 0 && !pal::Process::IsAlive(static_cast<pal::DWORD>(m_lServerPid))) {
        msg = WexServerKillMessage();
        m_bServerLive = false;
        ZLOG_ERR0(ZELLOG_TAG_CLND, "WexServer is dead.");
    }
    PostNotice(msg, 0, "_DisconnectProcess", msg == WexServerKillMessage());
}

// Posts to the application's window directly rather than through PostNotice, so the link flags
// neither hold it back nor change, and without a window nobody is told.
void CSmartClient::ReconnectProcess() {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    if (m_hAppWnd != 0 && pal::IsWindow(m_hAppWnd)) {
        if (pal::PostMessage(m_hAppWnd, ReconnectTcpMessage(), 0, 0))
            ZLOG_TRACE0(ZELLOG_TAG_CLND, "PostMessage Succeeded! - _ReconnectProcess");
        else
            ZLOG_ERR0(ZELLOG_TAG_CLND, "PostMessage Fail!");
    }
}

// Brings the local sign-on copies up to date from the server and returns 1, or 0 on failure. Mode
// -3 reads the sign-on reply and request, mode -4 the list of records; another mode does nothing
// and returns 1. ForwardSetData calls it after a write that may have changed these data.
int CSmartClient::RefreshSignOn(int nMode) {
    if (!ServerLive()) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "IWexSocket can not be NULL.");
        return 0;
    }
    wexsvr::ShareVar v1, v2;
    if (nMode == -3) {
        // The reply is read before the request. If the second read fails, the new reply stays in
        // place and the function returns 0.
        for (const std::int32_t key : {15, 14}) {
            v1 = {};
            v2 = {};
            const pal::HRESULT hr = m_pServer->GetData(m_strServerKey, key, &v1, &v2);
            if (pal::FAILED(hr) || v1.type != wexsvr::vt::BYTE_ARRAY) {
                ZLOG_ERR(
                    ZELLOG_TAG_CLND,
                    key == 15 ? "GetData Fail! - INFO_SIGNON_RP %x" : "GetData Fail! - INFO_SIGNON_RQ %x",
                    static_cast<unsigned>(hr));
                return 0;
            }
            auto& dst = key == 15 ? m_signOnRp : m_signOnRq;
            std::copy_n(v1.bytes.begin(), std::min(v1.bytes.size(), dst.size()), dst.begin());
        }
        // The sign-on list made from the sign-on reply at connection follows a new reply; a list
        // of several records comes from the server (mode -4) and stays.
        if (m_signOnRecords.size() <= 1) m_signOnRecords.assign(1, m_signOnRp);
        return 1;
    }
    // Key 38 gives the number of records and key 39 one record for the index passed in the first
    // value. The old list is dropped before the count is asked for, so a failure leaves an empty
    // list or the records read so far.
    if (nMode == -4) {
        m_signOnRecords.clear();
        pal::HRESULT hr = m_pServer->GetData(m_strServerKey, 38, &v1, &v2);
        if (pal::FAILED(hr) || v1.type != wexsvr::vt::I4) {
            ZLOG_ERR(ZELLOG_TAG_CLND, "GetData Fail! - INFO_MULTI_ACCOUNT_COUNT %x",
                     static_cast<unsigned>(hr));
            return 0;
        }
        const std::int32_t n = v1.AsI4();
        for (std::int32_t i = 0; i < n; ++i) {
            // The index is set anew each time round and the record is expected in the second
            // value; a count of 3 asks for 0, 1 and 2.
            v1 = wexsvr::ShareVar::I4(i);
            v2 = {};
            hr = m_pServer->GetData(m_strServerKey, 39, &v1, &v2);
            if (pal::FAILED(hr) || v2.type != wexsvr::vt::BYTE_ARRAY) {
                ZLOG_ERR(ZELLOG_TAG_CLND, "GetData Fail! - INFO_MULTI_ACCOUNT_GET %x",
                         static_cast<unsigned>(hr));
                return 0;
            }
            // Every record gets the full SIGNON_RP_LEN, with zeros after a short answer, because
            // GetData reads at fixed offsets within it.
            std::vector<std::uint8_t> rec(SIGNON_RP_LEN);
            std::copy_n(v2.bytes.begin(), std::min(v2.bytes.size(), rec.size()), rec.begin());
            m_signOnRecords.push_back(std::move(rec));
        }
    }
    return 1;
}

// ---- Cipher ----

pal::HRESULT CSmartClient::Encrypt(unsigned char* pOut, unsigned char* pIn, std::int32_t lLength) {
    // Encryption is refused without a live server although the cipher itself is local; Decrypt has
    // no such check. A null pOut makes the cipher work in place on pIn, as EncryptBase64 relies
    // on.
    if (!ServerLive()) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "IWexSocket can not be NULL.");
        return pal::E_NOINTERFACE;
    }
    // Nothing to encrypt counts as success and leaves the cipher context untouched.
    if (lLength <= 0) return pal::S_OK;
    if (wexshare::SessionCipherCrypt(m_cipher.encCtx, pOut, pIn, lLength) < 0) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "No such Session Key , Encrypt Fail!");
        return pal::E_FAIL;
    }
    return pal::S_OK;
}

// Uses decCtx, a context apart from the encCtx of Encrypt, so the two directions do not disturb
// each other. A length of zero or less succeeds at once.
pal::HRESULT CSmartClient::Decrypt(unsigned char* pOut, unsigned char* pIn, std::int32_t lLength) {
    if (lLength <= 0) return pal::S_OK;
    if (wexshare::SessionCipherCrypt(m_cipher.decCtx, pOut, pIn, lLength) < 0) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "Decrypt Fail!");
        return pal::E_FAIL;
    }
    return pal::S_OK;
}

// For callers that want a plain yes or no and have their data overwritten with the decrypted
// bytes.
bool CSmartClient::DecryptInPlace(unsigned char* pData, std::int32_t lLength) {
    return pal::SUCCEEDED(Decrypt(nullptr, pData, lLength));
}

// ---- Events ----

std::int32_t CSmartClient::FireReceiveRP(std::uint32_t dwCookie, std::int32_t lSeq, std::int32_t lUserFlag,
                                         std::int32_t lReceiveSize, const std::string& strMsg1,
                                         const std::string& strMsg2, const void* pData) {
    // Without a hub there is nobody to take the reply, and the caller gets E_FAIL.
    return m_pHub ? m_pHub->FireReceiveRP(dwCookie, lSeq, lUserFlag, lReceiveSize, strMsg1, strMsg2, pData)
                  : pal::E_FAIL;
}

std::int32_t CSmartClient::FireReceivePB(std::uint32_t dwCookie, std::int32_t lSeq, std::int32_t lReceiveSize,
                                         std::int16_t sbType, std::int16_t sArrayCnt, const void* pData) {
    // 0x80070006 is E_HANDLE, so a missing hub gives another code here than in FireReceiveRP.
    return m_pHub ? m_pHub->FireReceivePB(dwCookie, lSeq, lReceiveSize, sbType, sArrayCnt, pData)
                  : static_cast<std::int32_t>(0x80070006u);
}

// ---- Sending ----

pal::LRESULT CSmartClient::SendCommand(pal::ULONG_PTR dwData, const void* pRecord, std::size_t size,
                                       pal::WPARAM wParam) {
    // The send waits for the server's answer, so the record may live on the caller's stack. An
    // answer of 0 does not show whether the command arrived at all; commands that hand over a slot
    // therefore use SendSlotCommand. wParam carries the data key for ExchangeData and keeps its
    // default for the other commands.
    pal::COPYDATASTRUCT cds;
    cds.dwData = dwData;
    cds.cbData = static_cast<pal::DWORD>(size);
    cds.lpData = const_cast<void*>(pRecord);
    return pal::SendMessage(m_hServerWnd, pal::WM_COPYDATA, wParam, reinterpret_cast<pal::LPARAM>(&cds));
}

// Returns whether the command arrived and puts the server's answer in *pAnswer, two things that
// SendCommand cannot tell apart. Callers release their slot on false and leave it to the server on
// true.
bool CSmartClient::SendSlotCommand(pal::ULONG_PTR dwData, const wexsvr::CMD_RECORD& rec,
                                   pal::LRESULT* pAnswer) {
    pal::COPYDATASTRUCT cds;
    cds.dwData = dwData;
    cds.cbData = static_cast<pal::DWORD>(sizeof rec);
    cds.lpData = const_cast<wexsvr::CMD_RECORD*>(&rec);
    // A send without a limit, as SendMessage is, that tells a command the server never had
    // from one it answered.
    pal::DWORD_PTR result = 0;
    const bool delivered =
        pal::SendMessageTimeout(m_hServerWnd, pal::WM_COPYDATA, 0, reinterpret_cast<pal::LPARAM>(&cds),
                                pal::SMTO_NORMAL, 0xFFFFFFFFu, &result) != 0;
    *pAnswer = static_cast<pal::LRESULT>(result);
    return delivered;
}

// The server's command window is looked up as the send to it finds it: while this process holds
// a message connection to the server, whose end it reads as it happens, that asks nothing of the
// system. A server that ended before its end was read fails the send itself.
bool CSmartClient::ServerWindowAlive() const {
    return pal::IsWindowReachable(m_hServerWnd) != pal::FALSE;
}

// The record starts as zeros, so fields that a command does not set go out as 0. The subject
// passes through "%s", which keeps a percent sign in it from being read as a format, and is cut to
// the field with a closing zero.
wexsvr::CMD_RECORD CSmartClient::MakeRecord(const std::string& subject) const {
    wexsvr::CMD_RECORD rec{};
    rec.dwCookie = m_dwCookie;
    std::snprintf(rec.szSubject, sizeof rec.szSubject, "%s", subject.c_str());
    return rec;
}

// Lays out one message as header, secret-field pairs and data, in that order, and puts it in
// *pOut. It returns false for a negative length, a null pointer with a positive length, or a
// message that is too large, and *pOut is then not written.
bool CSmartClient::BuildMessage(const std::string& subject, const void* pData, std::int32_t lLength,
                                std::uint32_t dwFlagByte, std::vector<std::uint8_t>* pOut,
                                std::span<const pal::FieldSpan> secret) {
    if (lLength < 0 || (lLength > 0 && pData == nullptr)) return false;
    const auto* data = static_cast<const std::uint8_t*>(pData);
    std::vector<std::uint8_t> packed;
    // Data with secret fields is never compressed, since the pairs give offsets into the plain
    // data. The limit itself is still sent plain: with 8000, a body of 8000 bytes stays as it is
    // and one of 8001 is compressed.
    if (secret.empty() && lLength > m_lCompressMax) {
        // Any size is tried: what is still too large for a slot after compression (or because
        // compression failed) is refused below.
        packed.resize(4 + wexshare::SIZE_DATA);
        std::int32_t out = wexshare::SIZE_DATA;
        // out goes in as the room available and comes back as the compressed size. The original
        // length, converted by nhioconv_i4, takes the first four bytes so that the receiver knows
        // how much to unpack: 10000 bytes that shrink to 3000 become a body of 3004.
        if (CMngRQ::Compress(data, lLength, packed.data() + 4, &out) == 0) {
            std::int32_t be = lLength;
            nhioconv_i4(&be);
            std::memcpy(packed.data(), &be, 4);
            packed.resize(static_cast<std::size_t>(out) + 4);
            data = packed.data();
            lLength = out + 4;
            dwFlagByte |= HF_COMP;
        } else {
            ZLOG_ERR(ZELLOG_TAG_CLND, "Compression failed -%s", subject.c_str());
        }
    }
    const auto arrayLen = static_cast<std::int32_t>(wexlink::SECRET_PAIR_LEN * secret.size());
    // The sum is made in 64 bits, so a length close to the 32-bit limit cannot wrap round to a
    // small number and pass the test.
    if (RQ_HEADER_LEN + std::int64_t{arrayLen} + lLength > wexshare::RQ_MAX_BODY) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "RQ Size too large! Size(%ld)>SIZE_DATA(%ld)",
                 static_cast<long>(RQ_HEADER_LEN + arrayLen + lLength),
                 static_cast<long>(wexshare::SIZE_DATA));
        return false;
    }
    static_assert(sizeof(wexlink::WexServiceHeader) == RQ_HEADER_LEN);
    std::vector<std::uint8_t>& msg = *pOut;
    msg.assign(static_cast<std::size_t>(RQ_HEADER_LEN + arrayLen + lLength), 0);
    wexlink::WexServiceHeader head{};
    head.nTotalLen = static_cast<std::uint32_t>(RQ_HEADER_LEN + arrayLen + lLength);
    head.nHeadLen = RQ_HEADER_LEN;
    // nDataLen counts the data as sent, with the four length bytes when compressed but without the
    // pairs; nTotalLen covers header, pairs and data.
    head.nDataLen = static_cast<std::uint32_t>(lLength);
    // The header began as zeros, so a short channel is padded with them; a channel that fills the
    // field has no terminator.
    std::memcpy(head.szChannel, m_strChannel.data(), std::min(sizeof head.szChannel, m_strChannel.size()));
    // For a subject that contains "presign" the first bytes of the data are repeated in the header
    // as its sign key. Empty data, or data whose first byte is zero, gives a field of blanks
    // instead.
    if (subject.find("presign") != std::string::npos) {
        if (lLength > 0 && data[0] != 0)
            std::memcpy(head.acSignKey, data,
                        std::min(sizeof head.acSignKey, static_cast<std::size_t>(lLength)));
        else
            std::memset(head.acSignKey, ' ', sizeof head.acSignKey);
    }
    // The caller's flag value, all 32 bits of it (a layout request's flags reach past the low
    // byte), with Comp when the data was compressed.
    wexlink::SetServiceFlags(head, dwFlagByte);
    // The secret-field pairs: their count, then each pair's two words, big-endian between the
    // header and the data.
    wexlink::PutBE16(head.abPairCount, static_cast<std::uint16_t>(secret.size()));
    std::memcpy(msg.data(), &head, sizeof head);
    std::uint8_t* pair = msg.data() + RQ_HEADER_LEN;
    // Each pair holds the offset in its first four bytes and the length in the next four. The data
    // starts right behind the last pair, at RQ_HEADER_LEN + arrayLen.
    for (const pal::FieldSpan& f : secret) {
        wexlink::PutBE32(pair, static_cast<std::uint32_t>(f.offset));
        wexlink::PutBE32(pair + 4, static_cast<std::uint32_t>(f.length));
        pair += wexlink::SECRET_PAIR_LEN;
    }
    if (lLength > 0)
        std::memcpy(msg.data() + RQ_HEADER_LEN + arrayLen, data, static_cast<std::size_t>(lLength));
    ZLOG_TRACE(ZELLOG_TAG_CLND, "GetConvert2BrontarData( CH: %s, SBJ: %s )", m_strChannel.c_str(),
               subject.c_str());
    return true;
}

// Sends a request whose options come in one 32-bit flag value. The value is split in two:
// RequestFlagByte makes the bits for the message header and RequestFlagWord the word for the
// server's command record.
pal::HRESULT CSmartClient::SendZovRQ(std::intptr_t lCW, std::int16_t sRecvType, const std::string& strSubject,
                                     const void* pBuf, std::int32_t lBufLen, std::int32_t lUserFlag,
                                     std::int32_t lTimeOut, std::int16_t bIsUseRP, std::int32_t lRQFlag,
                                     std::int32_t* plRqID) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    // The body is never dumped: requests carry passwords and account numbers.
    if (zellog_IsEnableLog())
        ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RQ,
             "========================RQ DATA(%s , %d)=========================", strSubject.c_str(),
             static_cast<int>(lBufLen));
    const auto flags = static_cast<std::uint32_t>(lUserFlag);
    // A reply is asked for by -1, the value of VARIANT_TRUE; any other number, 1 included, means
    // that none is wanted.
    PostArgs args{lCW, sRecvType, strSubject, RequestFlagWord(flags), lTimeOut, bIsUseRP == -1, lRQFlag, {}};
    // PostRQ calls the builder before it returns, which is why the lambda may hold its arguments
    // by reference, and only after its own checks, so a refused request costs no compression.
    return PostRQ(
        args,
        [&](std::vector<std::uint8_t>* message) {
            return BuildMessage(strSubject, pBuf, lBufLen, RequestFlagByte(flags), message);
        },
        plRqID);
}

namespace {
// The secret fields that a session record names through the handle at offset 9. A handle that
// this process never gave out, or a list whose fields do not lie inside the data, refuses the
// request: the host would otherwise take secret fields for plain ones.
bool SecretFields(const std::uint8_t* pSession, std::int32_t lDataLen, const std::string& subject,
                  std::span<const pal::FieldSpan>* pOut) {
    pal::FieldListHandle handle = 0;
    // Copied byte by byte, as the handle does not have to lie at an aligned address within the
    // record.
    std::memcpy(&handle, pSession + NGI_SESSION_LIST_AT, sizeof handle);
    // No handle means no secret fields: the request goes on and *pOut keeps the caller's empty
    // span.
    if (handle == 0) return true;
    const std::int32_t* list = pal::FieldListFromHandle(handle);
    if (list == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Unknown secret field list - Subject(%s)", subject.c_str());
        return false;
    }
    const std::span<const pal::FieldSpan> spans = pal::FieldListSpans(list);
    if (spans.size() > static_cast<std::size_t>(NGI_SECRET_PAIRS_MAX)) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Too many secret fields(%d) - Subject(%s)", static_cast<int>(spans.size()),
                 subject.c_str());
        return false;
    }
    for (const pal::FieldSpan& f : spans) {
        // The end is added up in 64 bits so that it cannot overflow. With 100 bytes of data,
        // offset 90 and length 10 pass, while length 11 refuses the whole request.
        if (f.offset < 0 || f.length < 0 || std::int64_t{f.offset} + f.length > lDataLen) {
            ZLOG_ERR(ZELLOG_TAG_CLND, "Secret field outside the data - Subject(%s)", subject.c_str());
            return false;
        }
    }
    *pOut = spans;
    return true;
}
}  // namespace

// Sends a request described by a layout structure, with an optional session record that fills
// further header fields. The caller's layout is changed on the way: bit 0x10000 is cleared, dwOne
// becomes 1 and HF_COMP is set when the data was compressed, so the structure must be writable.
// Apart from that it takes the same road as SendZovRQ, through BuildMessage and PostRQ.
pal::HRESULT CSmartClient::ngiSendZovRQ(NGI_RQ_LAYOUT* pLayout, const std::uint8_t* pSession,
                                        std::int32_t* plRqID) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    if (plRqID) *plRqID = 0;
    if (pLayout == nullptr) return pal::E_FAIL;
    pLayout->dwFlag &= ~0x10000u;
    pLayout->dwOne = 1;
    const std::uint32_t b = pLayout->dwFlag & 0xFFFFu;
    // Here the flags arrive in the low bits, so they have a table of their own for the command
    // record: 0x44 gives 0x0080 | 0x0004 = 0x0084. Bits without an entry do not reach the word,
    // yet the whole dwFlag still goes into the message header.
    static constexpr std::pair<std::uint32_t, std::uint32_t> kWord[] = {
        {0x40, 0x0080}, {0x20, 0x0020}, {0x10, 0x1000}, {0x08, 0x0008},
        {0x04, 0x0004}, {0x02, 0x4000}, {0x01, 0x0100}};
    std::uint32_t word = 0;
    for (const auto& [bit, value] : kWord)
        if (b & bit) word |= value;
    // szSubject may be filled to its end without a terminator, so the search for one stays within
    // the field.
    const std::string subject(pLayout->szSubject, strnlen(pLayout->szSubject, sizeof pLayout->szSubject));
    if (zellog_IsEnableLog())
        ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RQ,
             "========================RQ DATA(%s , %d, Hash:%c)=========================", subject.c_str(),
             static_cast<int>(pLayout->lDataLen), (word & 0x2000) ? 'Y' : 'N');
    std::span<const pal::FieldSpan> secret;
    if (pSession != nullptr && !SecretFields(pSession, pLayout->lDataLen, subject, &secret))
        return pal::E_INVALIDARG;
    const auto build = [&](std::vector<std::uint8_t>* message) {
        if (!BuildMessage(subject, pLayout->pData, pLayout->lDataLen, pLayout->dwFlag, message, secret))
            return false;
        // The header lies at the start of the finished message, and the session's values are
        // written over those that BuildMessage put there.
        auto* head = reinterpret_cast<wexlink::WexServiceHeader*>(message->data());
        if (wexlink::ServiceFlags(*head) & HF_COMP) pLayout->dwFlag |= HF_COMP;
        if (pSession != nullptr) {
            const auto* session = reinterpret_cast<const char*>(pSession);
            // The session record's fields are blank-padded: a blank channel is an empty one.
            if (session[13] != 0 && session[13] != ' ')
                std::memcpy(head->szChannel, session + 13, sizeof head->szChannel);
            if (session[16] != 0) {
                // Blanks first, so that whatever follows the nine copied bytes is padded the way
                // the field expects.
                std::memset(head->szCustNo, ' ', sizeof head->szCustNo);
                std::memcpy(head->szCustNo, session + 16, 9);
            }
            // The record is read at fixed places: the screen id at 0, four bytes at 5 for the next
            // field, the list handle at 9, the channel at 13 and nine bytes at 16. These copies
            // take no account of terminators.
            std::memcpy(head->szNum203, session, sizeof head->szNum203);
            std::memcpy(&head->dw208, session + 5, sizeof head->dw208);
        }
        return true;
    };
    std::string screenId;
    if (pSession != nullptr) {
        const auto* session = reinterpret_cast<const char*>(pSession);
        screenId.assign(session, strnlen(session, 5));
    }
    // Any non-zero dwUseRP asks for a reply, in contrast to SendZovRQ, where only -1 does.
    PostArgs args{static_cast<std::intptr_t>(pLayout->dwWnd),
                  static_cast<std::int16_t>(pLayout->usRecvType),
                  subject,
                  word,
                  pLayout->lTimeOut,
                  pLayout->dwUseRP != 0,
                  static_cast<std::int32_t>(pLayout->dwRQFlag),
                  screenId};
    return PostRQ(args, build, plRqID);
}

// The common road of all requests: check, build, lay the message in a slot, tell the server, and
// note the request if a reply is wanted. *plRqID stays 0 when the request fails before the server
// has answered, is -2 when the server refused it, and is otherwise the server's number for it.
pal::HRESULT CSmartClient::PostRQ(const PostArgs& args, const MessageBuilder& build, std::int32_t* plRqID) {
    // Taken on entry, so that the start time handed to AddClientRQ also covers the building and
    // the send.
    const std::uint32_t start = pal::GetTickCount();
    if (plRqID) *plRqID = 0;
    if (args.subject.empty()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Subject can not be NULL - CW(%ld)", static_cast<long>(args.lCW));
        return pal::E_INVALIDARG;
    }
    const std::string subject = CutSubject(args.subject);
    if (!ServerLive()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "IWexSocket can not be NULL Subject=%s", subject.c_str());
        return pal::E_NOINTERFACE;
    }
    // 20 is the smallest time-out sent to the server; the 10 that ReportError passes is raised to
    // it.
    const std::int32_t timeout = std::max(args.lTimeOut, 20);
    if (!IsConnected()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer Socket is not connected! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    pal::RecursiveMutexLock lock(m_cs);
    std::vector<std::uint8_t> message;
    // A builder that refuses and a map without a usable slot both end as -1. No slot is held in
    // either case, so there is nothing to release.
    const int mapId =
        build(&message) ? m_mem.AddRQ(message.data(), static_cast<std::int32_t>(message.size())) : -1;
    if (mapId < 0) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "MngMem AddRQ Fail! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    wexsvr::CMD_RECORD rec = MakeRecord(subject);
    rec.dwHandle = static_cast<std::uint32_t>(args.lCW);
    rec.sRecvType = args.sRecvType;
    rec.lMapID = mapId;
    // The same sequence number goes to the server and, through AddClientRQ, into the local list of
    // waiting requests.
    rec.dwInxID = m_rq.NextRequestSequence(args.lCW);
    rec.lUserFlag = static_cast<std::int32_t>(args.dwFlagWord);
    rec.lTimeOut = timeout;
    rec.lReplyWanted = args.bUseRP ? 1 : 0;
    // Checked before the send because the slot is still this side's own at this point and can
    // simply be released.
    if (!ServerWindowAlive()) {
        m_mem.ReleaseSlot(mapId);
        ZLOG_ERR(ZELLOG_TAG_CLND, "Can not find WexServer windows! - Subject(%s) HWND(%x)", subject.c_str(),
                 static_cast<unsigned>(m_hServerWnd));
        return pal::E_FAIL;
    }
    // Once the command has reached the server the slot is the server's, whatever it answers: it
    // has read and freed the slot, or frees it with its refusal, and by then another process
    // may hold the same slot again. Only a command that never arrived leaves the slot here.
    pal::LRESULT answer = 0;
    if (!SendSlotCommand(wexsvr::CMD_RQ, rec, &answer)) {
        m_mem.ReleaseSlot(mapId);
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer SendWexRQ Fail! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    if (IsFail(answer)) {
        // -2 lets the caller tell a refusal by the server from a failure on this side, as the
        // return value is E_FAIL for both.
        if (plRqID) *plRqID = -2;
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer SendWexRQ Fail! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    const auto rqId = static_cast<std::int32_t>(answer);
    if (plRqID) *plRqID = rqId;
    // Without a reply to wait for, no entry is made in the waiting list; the server's number is
    // still handed back.
    if (!args.bUseRP) return pal::S_OK;
    if (m_rq.AddClientRQ(subject.c_str(), args.lCW, static_cast<std::uint16_t>(args.sRecvType), rec.dwInxID,
                         static_cast<std::uint32_t>(rqId), start, args.lRQFlag) == 0) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "MngClient SetAt Fail! - Seq(%ld) , Subject(%s) , dwHandle(%ld)",
                 static_cast<long>(rqId), subject.c_str(), static_cast<long>(args.lCW));
        return pal::E_FAIL;
    }
    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RQ, "SendWexRQ Succeeded! - RQID(%ld) , Subject(%s) , ScreenID(%s)",
         static_cast<long>(rqId), subject.c_str(), args.screenId.c_str());
    return pal::S_OK;
}

// Subscribes a window or handle to a subject and returns a local number in *plSBID. Numbers from
// 10 up are valid. Failures give -1 for an empty subject, -3 for a missing server object or
// window, -4 for no connection, -8 when the server refuses and -9 when no local number could be
// had.
pal::HRESULT CSmartClient::SendZovSB(std::intptr_t lCW, std::int16_t sRecvType, const std::string& strSubject,
                                     std::int16_t sType, std::int32_t* plSBID) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    std::int32_t dummy = 0;
    std::int32_t& out = plSBID ? *plSBID : dummy;
    out = 0;
    const std::string subject = NormalizeLogged(strSubject);
    if (subject.empty()) {
        out = -1;
        ZLOG_ERR(ZELLOG_TAG_CLND, "Subject can not be NULL - CW(%ld), Subject(%s)", static_cast<long>(lCW),
                 strSubject.c_str());
        return pal::E_INVALIDARG;
    }
    if (!ServerLive()) {
        out = -3;
        ZLOG_ERR(ZELLOG_TAG_CLND, "IWexSocket can not be NULL Subject(%s)", subject.c_str());
        return pal::E_NOINTERFACE;
    }
    if (!IsConnected()) {
        out = -4;
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer Socket is not connected! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    pal::RecursiveMutexLock lock(m_cs);
    if (!ServerWindowAlive()) {
        out = -3;
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer windows not found! - Subject(%s) CW(%ld) HWND(%x)",
                 subject.c_str(), static_cast<long>(lCW), static_cast<unsigned>(m_hServerWnd));
        return pal::E_FAIL;
    }
    const wexsvr::CMD_RECORD rec = MakeRecord(subject);
    const pal::LRESULT answer = SendCommand(wexsvr::CMD_SB, &rec, sizeof rec);
    if (IsFail(answer)) {
        out = -8;
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer SendWexSB Fail! - Subject(%s) CW(%ld)", subject.c_str(),
                 static_cast<long>(lCW));
        return pal::E_FAIL;
    }
    // The local number is taken only after the server has accepted the subject, so a refusal
    // leaves no entry behind in m_sb.
    const std::int32_t id = m_sb.AllocSbSeq(subject, lCW, sRecvType, sType);
    if (id < 10) {
        out = -9;
        ZLOG_ERR(ZELLOG_TAG_CLND, "mngSB SetAt Fail! - Subject(%s) dwHandle(%ld)", subject.c_str(),
                 static_cast<long>(lCW));
        return pal::E_FAIL;
    }
    out = id;
    // The low 16 bits of the answer choose the log text: -1 there means a new subscription,
    // anything else one that the server already had. A refusal never gets this far, and its low
    // word, 0x4005 from E_FAIL 0x80004005, differs from -1 anyway.
    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_SB,
         static_cast<std::int16_t>(answer & 0xFFFF) == -1
             ? "SendWexSB Succeed! - CW(%ld) Subject(%s) Type(%d) SEQ(%d)"
             : "SB already exists! - CW(%ld) Subject(%s) Type(%d) SEQ(%d)",
         static_cast<long>(lCW), subject.c_str(), static_cast<int>(sType), static_cast<int>(id));
    return pal::S_OK;
}

// Cancels one subscription by its local number; values below 10 are never valid numbers and are
// refused. A non-zero lCW must be the holder, while 0 skips that check and cancels for whoever
// holds it.
pal::HRESULT CSmartClient::SendZovSBClr(std::intptr_t lCW, std::int32_t nSBID) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    if (nSBID < 10) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Argument is NULL! - SBID(%ld) CW(%ld) ", static_cast<long>(nSBID),
                 static_cast<long>(lCW));
        return pal::E_FAIL;
    }
    if (lCW != 0) {
        std::intptr_t owner = 0;
        std::string subject;
        if (m_sb.CheckOwner(lCW, nSBID, &owner, &subject) == 0) {
            // An owner of 0 means that the number is not known. There is nothing left to cancel,
            // so this counts as success and the server is not asked.
            if (owner == 0) {
                ZLOG_ERR(ZELLOG_TAG_CLND, "SBID(%d) not found,%s", static_cast<int>(nSBID), subject.c_str());
                return pal::S_OK;
            }
            const std::string text = NotOwnerText(lCW, nSBID, owner, subject);
            ZLOG_ERR(ZELLOG_TAG_CLND, "%s", text.c_str());
            ReportError(text);
            return pal::E_FAIL;
        }
    }
    pal::RecursiveMutexLock lock(m_cs);
    std::string subject;
    // The local entry goes first and supplies the subject, since the server is told the subject
    // and not the number. If the link then proves to be down, the call fails but the subscription
    // no longer exists on this side.
    if (m_sb.RemoveSb(nSBID, &subject) == 0) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "MngClient RemoveSB Fail! - SBID(%ld)", static_cast<long>(nSBID));
        return pal::E_FAIL;
    }
    if (!IsConnected()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer Socket is not connected! - SBSeqID(%ld)",
                 static_cast<long>(nSBID));
        return pal::E_FAIL;
    }
    if (!ServerWindowAlive()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer windows not found! - SBID(%ld), SBJ(%s) HWND(%x)",
                 static_cast<long>(nSBID), subject.c_str(), static_cast<unsigned>(m_hServerWnd));
        return pal::E_FAIL;
    }
    const wexsvr::CMD_RECORD rec = MakeRecord(subject);
    const pal::LRESULT answer = SendCommand(wexsvr::CMD_SBC, &rec, sizeof rec);
    if (IsFail(answer)) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer SendWexSBClear Fail! - SBID(%ld) , SBJ(%s)",
                 static_cast<long>(nSBID), subject.c_str());
        return pal::E_FAIL;
    }
    // -1 in the low word is logged as a finished cancel; any other value means that the server
    // still keeps the subject subscribed.
    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_SB,
         static_cast<std::int16_t>(answer & 0xFFFF) == -1
             ? "SBC Succeed! - dwHandle(%ld) , SEQ(%ld) , SBJ(%s)"
             : "SB currently exists! - dwHandle(%ld), SEQ(%ld), SBJ(%s)",
         static_cast<long>(lCW), static_cast<long>(nSBID), subject.c_str());
    return pal::S_OK;
}

// Publishes the caller's bytes as they are: they go into the slot without the service header,
// flags or compression that BuildMessage adds to a request. No reply is waited for, and success
// means that the server accepted the command.
pal::HRESULT CSmartClient::SendZovPublish(const std::string& strSubject, const void* pBuf,
                                          std::int32_t lBufLen) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    const std::string subject = NormalizeLogged(strSubject);
    if (subject.empty()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Subject can not be NULL - Subject(%s)", strSubject.c_str());
        return pal::E_INVALIDARG;
    }
    if (!ServerLive()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "IWexSocket can not be NULL Subject(%s)", subject.c_str());
        return pal::E_NOINTERFACE;
    }
    pal::RecursiveMutexLock lock(m_cs);
    // A null buffer is allowed only together with a length of 0; otherwise it is treated like a
    // slot that could not be had.
    const int mapId = pBuf != nullptr || lBufLen == 0 ? m_mem.AddRQ(pBuf, lBufLen) : -1;
    if (mapId < 0) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "MngMem AddRQ Fail! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    wexsvr::CMD_RECORD rec = MakeRecord(subject);
    rec.lMapID = mapId;
    if (!ServerWindowAlive()) {
        m_mem.ReleaseSlot(mapId);
        ZLOG_ERR(ZELLOG_TAG_CLND, "Can not find WexServer windows! - Subject(%s) HWND(%x)", subject.c_str(),
                 static_cast<unsigned>(m_hServerWnd));
        return pal::E_FAIL;
    }
    // The slot is the server's once the command has reached it (see PostRQ).
    pal::LRESULT answer = 0;
    const bool delivered = SendSlotCommand(wexsvr::CMD_PUBLISH, rec, &answer);
    // A command that arrived but was refused keeps its slot untouched here, because the server has
    // already dealt with it.
    if (!delivered) m_mem.ReleaseSlot(mapId);
    if (!delivered || IsFail(answer)) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer SendWexPublish Fail! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_SB, "SendWexPublish Succeeded! - Subject(%s) , nMapID(%ld)",
         subject.c_str(), static_cast<long>(mapId));
    return pal::S_OK;
}

// Sends the block that SendMultiCommand has put together as an ordinary request, with requester 0.
// Since it passes through BuildMessage, a block above the compression limit is compressed like any
// other body.
pal::HRESULT CSmartClient::SendBlockRequest(const std::string& subject, const std::uint8_t* pBlock,
                                            std::int32_t lLength) {
    PostArgs args{0, 0, subject, 0x01000000u, 20, true, 0, {}};
    // The multi requests ask for a reply that the client drops ("multi.sbr"/"multi.sbc").
    args.dwFlagWord = 0x01000000u;
    std::int32_t rqId = 0;
    const pal::HRESULT hr = PostRQ(
        args,
        [&](std::vector<std::uint8_t>* message) {
            return BuildMessage(subject, pBlock, lLength, 0, message);
        },
        &rqId);
    if (pal::FAILED(hr)) ZLOG_ERR(ZELLOG_TAG_CLND, "SendWexRQ Fail! - Subject(%s)", subject.c_str());
    return hr;
}

// Subscribes to many codes at once. The caller's block holds a 2-byte count, a 32-byte prefix,
// 2-byte numbers from offset 34 and 21-byte codes from offset 1034; prefix plus code makes each
// subject. The numbers given out are written back into the block, which must therefore be writable
// and be kept for SendZovMultiSBC.
pal::HRESULT CSmartClient::SendZovMultiSB(std::intptr_t lCW, std::int16_t sRecvType,
                                          const std::string& strSubject, void* pBlock, std::int32_t lBufLen,
                                          std::int16_t sType) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    if (pBlock == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "The buffer to send can not be NULL.");
        return pal::E_NOINTERFACE;
    }
    if (!ServerLive()) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "IWexSocket can not be NULL.");
        return pal::E_NOINTERFACE;
    }
    const std::string subject = NormalizeLogged(strSubject);
    if (subject.empty()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Subject can not be NULL - CW(%ld), Subject(%s)", static_cast<long>(lCW),
                 strSubject.c_str());
        return pal::E_INVALIDARG;
    }
    if (!IsConnected()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer Socket is not connected! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    // 34 bytes are the count and the prefix, the least that is read below. The upper limit matters
    // because SendMultiCommand copies the whole block into one record.
    if (lBufLen > RQ_MULTI_BLOCK_MAX || lBufLen < 34) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Input buffer is too big! Src(%d), tag(%d)", RQ_MULTI_BLOCK_MAX,
                 static_cast<int>(lBufLen));
        return pal::E_FAIL;
    }
    auto* block = static_cast<std::uint8_t*>(pBlock);
    std::uint16_t count = 0;
    std::memcpy(&count, block, 2);
    nhioconv_i2(&count);
    // The count comes from the caller's block: only codes that lie inside the block are used.
    const int fit = lBufLen >= 1034 ? (lBufLen - 1034) / wexsvr::MULTI_CODE_LEN : 0;
    // The smallest of three limits wins. A block of 1097 bytes has room for (1097 - 1034) / 21 = 3
    // codes, so a count of 10 is cut to 3; a block that ends before offset 1034 has none.
    const int n = std::min({static_cast<int>(count), wexsvr::MULTI_SB_MAX, fit});
    pal::RecursiveMutexLock lock(m_cs);
    const std::string prefix = CodeField(reinterpret_cast<const char*>(block + 2), 32);
    for (int i = 0; i < n; ++i) {
        const std::string code = CodeField(reinterpret_cast<const char*>(block + 1034 + 21 * i), 21);
        const std::string codeSubject = NormalizeSubject(prefix + code);
        const std::int32_t id = m_sb.AllocSbSeq(codeSubject, lCW, sRecvType, sType);
        // Valid numbers start at 10, as in SendZovSB. The first code that gets none ends the call
        // before anything is sent to the server.
        if (id < 10) {
            ZLOG_ERR(ZELLOG_TAG_CLND, "MulitSB MngClient SetAt Fail! - dwHandle(%ld) , Sbj(%s) , Code(%s)",
                     static_cast<long>(lCW), codeSubject.c_str(), code.c_str());
            return pal::E_FAIL;
        }
        const auto sid = static_cast<std::uint16_t>(id);
        // Two bytes for each code, so code i finds its number at 34 + 2 * i, the place from which
        // the cancel reads it.
        std::memcpy(block + 34 + 2 * i, &sid, 2);
        ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_SB, "Mulit SB! - NO:%d Subject(%s) Type(%d) SEQ(%d)", i,
             codeSubject.c_str(), static_cast<int>(sType), static_cast<int>(id));
    }
    // 1034 makes the request to the host keep the place of the numbers between prefix and codes;
    // the cancel passes 34 and so puts its codes right behind the prefix.
    return SendMultiCommand(wexsvr::CMD_MULTI_SB, subject, lCW, block, lBufLen, n, 1034, "Multi SB");
}

// Cancels the subscriptions whose numbers SendZovMultiSB wrote into the block. The local entries
// are removed first and the server is checked afterwards, so an error about the server or the
// connection means that the subscriptions are already gone on this side.
pal::HRESULT CSmartClient::SendZovMultiSBC(std::intptr_t lCW, std::int16_t /*sRecvType*/,
                                           const std::string& strSubject, void* pBlock,
                                           std::int32_t lBufLen) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    if (pBlock == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "The buffer to send can not be NULL.");
        return pal::E_NOINTERFACE;
    }
    if (lBufLen > RQ_MULTI_BLOCK_MAX || lBufLen < 34) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Input buffer is too big! Src(%d), tag(%d)", RQ_MULTI_BLOCK_MAX,
                 static_cast<int>(lBufLen));
        return pal::E_FAIL;
    }
    const std::string subject = NormalizeLogged(strSubject);
    auto* block = static_cast<std::uint8_t*>(pBlock);
    std::uint16_t count = 0;
    std::memcpy(&count, block, 2);
    nhioconv_i2(&count);
    const int fit = lBufLen >= 1034 ? (lBufLen - 1034) / wexsvr::MULTI_CODE_LEN : 0;
    const int n = std::min({static_cast<int>(count), wexsvr::MULTI_SB_MAX, fit});
    pal::RecursiveMutexLock lock(m_cs);
    const std::string prefix = CodeField(reinterpret_cast<const char*>(block + 2), 32);
    for (int i = 0; i < n; ++i) {
        std::uint16_t sid = 0;
        std::memcpy(&sid, block + 34 + 2 * i, 2);
        const std::string code = CodeField(reinterpret_cast<const char*>(block + 1034 + 21 * i), 21);
        if (lCW != 0) {
            std::intptr_t owner = 0;
            std::string found;
            if (m_sb.CheckOwner(lCW, sid, &owner, &found) == 0) {
                if (owner == 0) {
                    ZLOG_ERR(ZELLOG_TAG_CLND, "SBID(%d) not found.", static_cast<int>(sid));
                } else {
                    const std::string text = NotOwnerText(lCW, sid, owner, found);
                    ZLOG_ERR(ZELLOG_TAG_CLND, "%s", text.c_str());
                    ReportError(text);
                }
                // An unknown number or one held by another requester is passed over and the
                // remaining codes are still handled, whereas a failed RemoveSb ends the call.
                continue;
            }
        }
        std::string removed;
        if (m_sb.RemoveSb(sid, &removed) == 0) {
            ZLOG_ERR(ZELLOG_TAG_CLND,
                     "MngClient RemoveSB Fail! - dwHandle(%ld) , SEQ(%d) , Sbj(%s) , code(%s)",
                     static_cast<long>(lCW), static_cast<int>(sid), prefix.c_str(), code.c_str());
            return pal::E_FAIL;
        }
        const std::string input = NormalizeSubject(prefix + code);
        // The number decides what is cancelled. If the block names another subject for it, the
        // difference is only logged.
        if (removed != input)
            ZLOG_ERR(ZELLOG_TAG_CLND, "Seq(%d), search SBJ(%s), input SBJ(%s)", static_cast<int>(sid),
                     removed.c_str(), input.c_str());
        ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_SB, "Delete Mulit SBC! - NO:%d Subject(%s), SEQ(%d)", i,
             removed.c_str(), static_cast<int>(sid));
    }
    if (!ServerLive()) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "IWexSocket can not be NULL.");
        return pal::E_NOINTERFACE;
    }
    if (!IsConnected()) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "WexServer Socket is not connected!");
        return pal::E_FAIL;
    }
    return SendMultiCommand(wexsvr::CMD_MULTI_SBC, subject, lCW, block, lBufLen, n, 34, "Multi SBC");
}

// Second half of both multi calls. It sends the block to the server, reads from the shared area
// which codes the server wants requested from the host, and sends just those with
// SendBlockRequest. headerSize is the offset at which the codes start in that request, and what is
// used for the log.
pal::HRESULT CSmartClient::SendMultiCommand(pal::ULONG_PTR dwCommand, const std::string& subject,
                                            std::intptr_t lCW, const void* block, std::int32_t lBufLen, int n,
                                            std::size_t headerSize, const char* what) {
    auto rec = std::make_unique<wexsvr::MULTI_SB_RECORD>();
    std::memset(rec.get(), 0, sizeof *rec);
    rec->dwCookie = m_dwCookie;
    // The block lies directly behind the four bytes of the cookie.
    std::memcpy(reinterpret_cast<std::uint8_t*>(rec.get()) + 4, block, static_cast<std::size_t>(lBufLen));
    // Replaces the count that came with the block by the checked one, in this machine's own byte
    // order.
    rec->usCount = static_cast<std::uint16_t>(n);
    if (!ServerWindowAlive()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer windows not found! - Subject(%s) CW(%ld) HWND(%x)",
                 subject.c_str(), static_cast<long>(lCW), static_cast<unsigned>(m_hServerWnd));
        return pal::E_FAIL;
    }
    if (IsFail(SendCommand(dwCommand, rec.get(), sizeof *rec))) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "SendWexMultiSB Fail! - Subject(%s) CW(%ld)", subject.c_str(),
                 static_cast<long>(lCW));
        return pal::E_FAIL;
    }
    // The server leaves its answer in the shared area while it handles the command, so it can be
    // read as soon as the send has returned.
    wexshare::MEM_SHAREDATA* area = m_qclient.GetShareDataPtr(nullptr);
    if (area == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "GetShareDataPtr(MEM_SHAREDATA) FAIL! - Subject(%s)", subject.c_str());
        return pal::E_FAIL;
    }
    const auto* answer = reinterpret_cast<const wexsvr::MULTI_SB_ANSWER*>(area);
    // The count comes from shared memory and is limited before it sizes any copy. A count of 0 is
    // a success: the server has no code that needs a request to the host.
    const int listed = std::min<int>(answer->usCount, wexsvr::MULTI_SB_MAX);
    if (listed == 0) {
        ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_SB, "%s nothing to request - Subject(%s)", what, subject.c_str());
        return pal::S_OK;
    }
    // Three codes give 34 + 63 = 97 bytes for a cancel and 1034 + 63 = 1097 for a subscription,
    // where the place of the numbers stays zero.
    std::vector<std::uint8_t> request(headerSize + 21 * static_cast<std::size_t>(listed), 0);
    std::uint16_t be = static_cast<std::uint16_t>(listed);
    nhioconv_i2(&be);
    std::memcpy(request.data(), &be, 2);
    std::memcpy(request.data() + 2, answer->szPrefix, wexsvr::MULTI_PREFIX_LEN);
    std::memcpy(request.data() + headerSize, answer->szCodes, 21 * static_cast<std::size_t>(listed));
    return SendBlockRequest(subject, request.data(), static_cast<std::int32_t>(request.size()));
}

// Ends everything that one window or handle has open: first its subscriptions, then its requests
// on the server. Problems are logged and the answer is S_OK regardless, so a caller that is
// closing down need not handle an error.
pal::HRESULT CSmartClient::CHClrAll(std::intptr_t lCW, std::int16_t sRecvType) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_cs);
    // m_sb knows the window's subjects but not the link, so it is lent a function that sends the
    // server's cancel command for a subject.
    m_sb.ClearWindow(
        m_hServerWnd,
        [this](const std::string& subject) {
            const wexsvr::CMD_RECORD rec = MakeRecord(subject);
            return SendCommand(wexsvr::CMD_SBC, &rec, sizeof rec);
        },
        lCW);
    // The requests are named by handle and receive type, hence the empty subject.
    wexsvr::CMD_RECORD rec = MakeRecord({});
    rec.dwHandle = static_cast<std::uint32_t>(lCW);
    rec.sRecvType = sRecvType;
    if (!ServerWindowAlive())
        ZLOG_ERR(ZELLOG_TAG_CLND, "Failed to delete RQ%ld - WexServer HWND is NULL", static_cast<long>(lCW));
    else if (IsFail(SendCommand(wexsvr::CMD_RQCLR, &rec, sizeof rec)))
        ZLOG_ERR(ZELLOG_TAG_CLND, "Failed to delete RQ%ld", static_cast<long>(lCW));
    return pal::S_OK;
}

// Sends an error text to the host as a request of its own, with no reply wanted and the outcome
// ignored. SendZovMultiSBC calls it while holding m_cs and PostRQ locks m_cs again, so that mutex
// has to stay a recursive one.
void CSmartClient::ReportError(const std::string& text) {
    char body[1024];
    std::memset(body, 0, 4);
    const std::string user = CodeField(reinterpret_cast<const char*>(m_signOnRp.data()), 45);
    const int n =
        std::snprintf(body + 4, sizeof body - 4, "WEXSVR|0.0.0|%s|NULL|%s", user.c_str(), text.c_str());
    // The 5 stands for the four zero bytes in front and the terminator. snprintf returns the
    // length the full text would have had, so it is limited first: 100 characters give 105 bytes,
    // and 1500 give min(1500, 1019) + 5 = 1024, the whole buffer.
    const std::int32_t len = std::min<std::int32_t>(n, static_cast<std::int32_t>(sizeof body) - 5) + 5;
    PostArgs args{12345678, 0, "vamon.pcerror.save", 0x01000000u, 10, false, 0, {}};
    std::int32_t rqId = 0;
    PostRQ(
        args,
        [&](std::vector<std::uint8_t>* message) {
            return BuildMessage("vamon.pcerror.save", body, len, 0, message);
        },
        &rqId);
}

// ---- Shared data keys ----

pal::HRESULT CSmartClient::ExchangeData(pal::ULONG_PTR dwData, std::int32_t key, const wexsvr::ShareVar& v1,
                                        const wexsvr::ShareVar& v2) {
    // Sends a get or set command with both values to the server's window; dwData tells which of
    // the two it is and the key travels in wParam. A byte array that does not fit a value slot is
    // refused whole rather than cut. The return value tells only whether the command was accepted;
    // for a get the values are left in the shared area.
    for (const wexsvr::ShareVar* v : {&v1, &v2}) {
        if (v->type == wexsvr::vt::BYTE_ARRAY &&
            v->bytes.size() > static_cast<std::size_t>(wexsvr::SHARE_VALUE_DATA)) {
            ZLOG_ERR(ZELLOG_TAG_CLND, "Buffer size(%d) must not be greater than%d",
                     static_cast<int>(v->bytes.size()), wexsvr::SHARE_VALUE_DATA);
            return pal::E_FAIL;
        }
    }
    auto rec = std::make_unique<wexsvr::DATA_RECORD>();
    std::memset(rec.get(), 0, sizeof *rec);
    rec->dwCookie = m_dwCookie;
    std::snprintf(rec->szServerKey, sizeof rec->szServerKey, "%s", m_strServerKey.c_str());
    // A value of a type that the shared form cannot express stops the exchange before anything is
    // sent.
    if (!wexsvr::ConvertVar2ShData(v1, &rec->value1) || !wexsvr::ConvertVar2ShData(v2, &rec->value2)) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Can not use ConvertVar2ShData type(vt1=%d, vt2=%d)", v1.type, v2.type);
        return pal::E_FAIL;
    }
    if (IsFail(SendCommand(dwData, rec.get(), sizeof *rec, static_cast<pal::WPARAM>(key)))) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer SendMsg Fail!- key(%d)", static_cast<int>(key));
        return pal::E_FAIL;
    }
    return pal::S_OK;
}

// Makes sure that m_pServer exists so that GetData can read from it. No cookie is taken, so Close
// has no count to give back for such an attachment, and a later Connect uses the object.
pal::HRESULT CSmartClient::EnsureServerObject(std::int32_t key) {
    if (m_pServer != nullptr) return pal::S_OK;
    // Without a link of its own the process attaches to a running server to read a value.
    bool running = false;
    for (const auto& info : pal::Process::List()) {
        std::string name = info.name;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Compared in upper case and as a part of the name, so the case and an ending such as .exe
        // do not matter. Without a match the factory is not called, and merely reading a value
        // does not start a server.
        if (name.find("QBWEXSERVER") != std::string::npos) running = true;
    }
    if (!running) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "IWexSocket can not be NULL(%d)", static_cast<int>(key));
        return pal::E_NOINTERFACE;
    }
    pal::HRESULT hr = pal::E_FAIL;
    m_pServer = m_options.factory ? m_options.factory(&hr) : nullptr;
    if (m_pServer == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "IWexSocket CoCreateInstance Fail!");
        return pal::E_FAIL;
    }
    m_bServerLive = true;
    return pal::S_OK;
}

// Reads a value from the server by one of two roads: through the command window with the answer in
// the shared area, or by a direct call on the server object when the area or the window is
// missing.
pal::HRESULT CSmartClient::ForwardGetData(std::int32_t key, wexsvr::ShareVar* pVal1,
                                          wexsvr::ShareVar* pVal2) {
    wexshare::MEM_SHAREDATA* area = m_qclient.GetShareDataPtr(nullptr);
    if (area == nullptr || !ServerWindowAlive()) {
        if (ServerLive()) return m_pServer->GetData(m_strServerKey, key, pVal1, pVal2);
        ZLOG_ERR(ZELLOG_TAG_CLND, "IWexSocket can not be NULL(%d)", static_cast<int>(key));
        return pal::E_NOINTERFACE;
    }
    // Cleared before the command, so that an answer left by an earlier one cannot be taken for
    // this one.
    std::memset(area, 0, sizeof *area);
    const pal::HRESULT hr = ExchangeData(wexsvr::CMD_GETDATA, key, *pVal1, *pVal2);
    if (pal::FAILED(hr)) return hr;
    const auto* answer = reinterpret_cast<const wexsvr::DATA_ANSWER*>(area);
    // Both values are converted into locals first; if either fails, the caller's values are
    // unchanged.
    wexsvr::ShareVar v1, v2;
    if (!wexsvr::ConvertShData2Var(answer->value1, &v1) || !wexsvr::ConvertShData2Var(answer->value2, &v2))
        return pal::E_FAIL;
    *pVal1 = std::move(v1);
    *pVal2 = std::move(v2);
    return pal::S_OK;
}

// Answers in stages. Four keys are served before any server object is needed; a process without
// one then attaches and reads straight from the server; after that the cached keys are answered
// from members, and what remains goes to ForwardGetData.
pal::HRESULT CSmartClient::GetData(std::int32_t key, wexsvr::ShareVar* pVal1, wexsvr::ShareVar* pVal2) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    if (pVal1 == nullptr || pVal2 == nullptr) return pal::E_POINTER;
    switch (key) {
        case 35:
        case 52: {
            // The project name and the channel are fetched once, when the member is still empty,
            // and kept. If that does not work the caller gets an empty text and still S_OK.
            std::string& held = key == 35 ? m_strProject : m_strChannel;
            if (held.empty() && m_pServer != nullptr) {
                wexsvr::ShareVar a, b;
                if (pal::SUCCEEDED(m_pServer->GetData(m_strServerKey, key, &a, &b)) &&
                    a.type == wexsvr::vt::BSTR)
                    held = a.text;
            }
            *pVal1 = wexsvr::ShareVar::Text(held);
            return pal::S_OK;
        }
        // Reads an entry of m_mapShare, which lives in this process alone. The name comes in the
        // first value and the text goes into the second; an unknown name or a wrong type is
        // logged, leaves the second value as it was and still returns S_OK.
        case 69:
            if (pVal1->type != wexsvr::vt::BSTR) {
                ZLOG_ERR0(ZELLOG_TAG_WEX, EXLC("Search key v1 or later key= INFO_CLN_SHAREDATA_MAP"));
            } else if (auto it = m_mapShare.find(pVal1->text); it != m_mapShare.end()) {
                *pVal2 = wexsvr::ShareVar::Text(it->second);
            } else {
                ZLOG_ERR(ZELLOG_TAG_WEX, EXLC("No value for key(%s) key= INFO_CLN_SHAREDATA_MAP"),
                         pVal1->text.c_str());
            }
            return pal::S_OK;
        case 72:
            *pVal1 = wexsvr::ShareVar::I4(m_qclient.GetMaxPbCount());
            return pal::S_OK;
        default:
            break;
    }
    // An object made just now has no cached sign-on data beside it, so whatever the key, the
    // server answers this first call.
    if (m_pServer == nullptr) {
        const pal::HRESULT hr = EnsureServerObject(key);
        if (pal::FAILED(hr)) return hr;
        return m_pServer->GetData(m_strServerKey, key, pVal1, pVal2);
    }
    // The first 45 bytes of the sign-on reply, up to a zero if there is one, without blanks.
    const auto userId = [this] {
        std::string id = CodeField(reinterpret_cast<const char*>(m_signOnRp.data()), 45);
        _ttrimString(id, kBlanks);
        return id;
    };
    switch (key) {
        case 2:
        case 3:
        case 4:
        case 8:
        case 10:
        case 11:
        case 12:
        case 13:
        case 56:
            // These keys are accepted, but both values stay as the caller passed them.
            return pal::S_OK;
        case 5:
            // For user type 3 the first value stays as the caller passed it.
            if (m_sUserType != 3) *pVal1 = wexsvr::ShareVar::Text("0");
            return pal::S_OK;
        case 7:
        case 9:
            *pVal1 = wexsvr::ShareVar::Text(userId());
            return pal::S_OK;
        case 14:
            *pVal1 = wexsvr::ShareVar::Bytes(m_signOnRq);
            return pal::S_OK;
        case 15:
        case 55:
            *pVal1 = wexsvr::ShareVar::Bytes(m_signOnRp);
            return pal::S_OK;
        case 19:
            // 0 means not known yet, so the number is read from the server on first use and kept.
            // Without a project name the server is not asked and the call fails.
            if (m_sMID == 0) {
                wexsvr::ShareVar a, b;
                if (m_strProject.empty() || pal::FAILED(m_pServer->GetData(m_strServerKey, 19, &a, &b)) ||
                    a.type != wexsvr::vt::BSTR) {
                    ZLOG_ERR0(ZELLOG_TAG_CLND, "GetRepositoryData Fail - INFO_MID");
                    return pal::E_FAIL;
                }
                m_sMID = static_cast<std::int16_t>(std::atoi(a.text.c_str()));
            }
            *pVal1 = wexsvr::ShareVar::Text(std::to_string(m_sMID));
            return pal::S_OK;
        case 34:
            *pVal1 = wexsvr::ShareVar::Text(std::to_string(m_sUserType));
            return pal::S_OK;
        case 38:
            *pVal1 = wexsvr::ShareVar::I4(static_cast<std::int32_t>(m_signOnRecords.size()));
            return pal::S_OK;
        // Returns one sign-on record in the second value, chosen either by a zero-based index (I4)
        // or by the user id (text); any other type is refused.
        case 39: {
            const std::vector<std::uint8_t>* found = nullptr;
            if (pVal1->type == wexsvr::vt::I4) {
                const std::int32_t i = pVal1->AsI4();
                const auto total = static_cast<std::int32_t>(m_signOnRecords.size());
                if (i < 0 || i >= total) {
                    ZLOG_ERR(ZELLOG_TAG_CLND, "Invalide index Total : %d. Input(%d)", static_cast<int>(total),
                             static_cast<int>(i));
                    return pal::E_FAIL;
                }
                found = &*std::next(m_signOnRecords.begin(), i);
            } else if (pVal1->type == wexsvr::vt::BSTR) {
                for (const auto& rec : m_signOnRecords) {
                    std::uint32_t accounts = 0;
                    // The four bytes at offset 386 are copied out because they need not be
                    // aligned. A record holding 0 there is skipped in a search by id, though an
                    // index still reaches it.
                    std::memcpy(&accounts, rec.data() + 386, 4);
                    // At most the 45 bytes of the id field are compared, and a zero ends the
                    // comparison earlier, so both a short and a full-width id can match.
                    if (accounts >= 1 && std::strncmp(reinterpret_cast<const char*>(rec.data()),
                                                      pVal1->text.c_str(), 45) == 0) {
                        found = &rec;
                        break;
                    }
                }
                if (found == nullptr) {
                    ZLOG_ERR0(ZELLOG_TAG_CLND, "Not found account - INFO_MULTI_ACCOUNT_GET");
                    return pal::E_FAIL;
                }
            } else {
                ZLOG_ERR0(ZELLOG_TAG_CLND,
                          pal::ToCp949("VARIANT의 VT가 VT_I4 또는 VT_BSTR이어야 합니다.").c_str());
                return pal::E_FAIL;
            }
            *pVal2 = wexsvr::ShareVar::Bytes(*found);
            return pal::S_OK;
        }
        case 45:
        case 46:
        case 101:
            // These keys go through the server object directly and not through the shared area.
            return m_pServer->GetData(m_strServerKey, key, pVal1, pVal2);
        case 54:
            *pVal1 = wexsvr::ShareVar::Text(IsConnected() ? "1" : "0");
            return pal::S_OK;
        case 58:
            if (!ServerLive()) {
                ZLOG_ERR0(ZELLOG_TAG_CLND, "IWexSocket can not be NULL(INFO_SERVER_HWND)");
                return pal::E_NOINTERFACE;
            }
            return m_pServer->GetData(m_strServerKey, 58, pVal1, pVal2);
        case 59: {
            // A single character at offset 55 of the sign-on reply; a blank is trimmed away and
            // gives an empty text.
            std::string grade(1, static_cast<char>(m_signOnRp[55]));
            _ttrimString(grade, kBlanks);
            *pVal1 = wexsvr::ShareVar::Text(grade);
            return pal::S_OK;
        }
        default:
            return ForwardGetData(key, pVal1, pVal2);
    }
}

// Writes a value to the server, through the command window if it can be reached and through the
// object otherwise. Only after a successful write are the local copies read again and the events
// raised, in that order, so a sink that calls GetData inside the event finds the refreshed values.
pal::HRESULT CSmartClient::ForwardSetData(std::int32_t key, const wexsvr::ShareVar& newVal1,
                                          const wexsvr::ShareVar& newVal2) {
    if (ServerWindowAlive()) {
        const pal::HRESULT hr = ExchangeData(wexsvr::CMD_SETDATA, key, newVal1, newVal2);
        if (pal::FAILED(hr)) return hr;
    } else if (ServerLive()) {
        const pal::HRESULT hr = m_pServer->SetData(m_strServerKey, key, newVal1, newVal2);
        if (pal::FAILED(hr)) return hr;
    } else {
        ZLOG_ERR(ZELLOG_TAG_CLND, "m_ptrSockSvr == NULL (key=%d)", static_cast<int>(key));
        return pal::E_NOINTERFACE;
    }
    if ((key >= 2 && key <= 7) || (key >= 9 && key <= 15) || key == 55 || key == 56 || key == 59)
        RefreshSignOn(-3);
    // Keys 37 to 43 concern the list of sign-on records, so the whole list is fetched again.
    if (key >= 37 && key <= 43) RefreshSignOn(-4);
    // This key changes both the list and the sign-on reply. The write itself has already
    // succeeded, so if the reply cannot be read back the result stays S_OK, but the events below
    // are not raised.
    if (key == 112) {
        RefreshSignOn(-4);
        wexsvr::ShareVar a, b;
        const pal::HRESULT hr =
            ServerLive() ? m_pServer->GetData(m_strServerKey, 15, &a, &b) : pal::E_NOINTERFACE;
        if (pal::FAILED(hr) || a.type != wexsvr::vt::BYTE_ARRAY) {
            ZLOG_ERR(ZELLOG_TAG_CLND, "GetData Fail! - INFO_SIGNON_RP %x", static_cast<unsigned>(hr));
            return pal::S_OK;
        }
        std::copy_n(a.bytes.begin(), std::min(a.bytes.size(), m_signOnRp.size()), m_signOnRp.begin());
    }
    // For user type 3 certain keys raise an event of their own, ahead of the general one.
    if (m_sUserType == 3 && m_pHub != nullptr &&
        (key == 2 || key == 3 || key == 4 || key == 7 || key == 8 || key == 55 || key == 59 || key == 76))
        m_pHub->FireEmpSignAOChang(key, newVal1);
    if (m_pHub) m_pHub->FireSetData(key, newVal1, newVal2);
    return pal::S_OK;
}

pal::HRESULT CSmartClient::RestartVadro() {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    if (!ServerLive()) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "IWexSocket can not be NULL. (RestartVadro)");
        return pal::E_FAIL;
    }
    return m_pServer->RestartVadro();
}

pal::HRESULT CSmartClient::RestartVadroConfirm() {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    if (!ServerLive()) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "IWexSocket can not be NULL. (RestartVadroConfirm)");
        return pal::E_FAIL;
    }
    // The server is told who confirms: the cookie of this link and the id of this process.
    return m_pServer->RestartVadroConfirm(m_dwCookie, static_cast<std::uint32_t>(pal::Process::CurrentId()));
}

// Some keys are settled here and end with the event; the others are forwarded to the server, after
// the client has updated its own copy where it keeps one. A value of the wrong type gives S_FALSE
// for several keys, which SUCCEEDED takes for success, so callers that care must compare the code
// itself.
pal::HRESULT CSmartClient::SetData(std::int32_t key, const wexsvr::ShareVar& newVal1,
                                   const wexsvr::ShareVar& newVal2) {
    PAL_ASSERT_OWNER(m_thread, "the client is used on the thread that made it");
    const DeliveryScope scope;  // the data events reach the application's sinks
    // Ends a key that is kept in the client: the event is raised here because ForwardSetData,
    // which otherwise raises it, is not reached.
    auto fire = [&] {
        if (m_pHub) m_pHub->FireSetData(key, newVal1, newVal2);
        return pal::S_OK;
    };
    switch (key) {
        case 65:
            if (m_pServer == nullptr) {
                ZLOG_ERR0(ZELLOG_TAG_CLND, "m_ptrSockSvr == NULL (key=INFO_CLOSESOCKET)");
                return pal::E_NOINTERFACE;
            }
            // Closes the attachment whose cookie is passed in the value. This object's own cookie,
            // maps and windows are not touched, in contrast to the Close method.
            m_pServer->Close(newVal1.AsUI4());
            m_pServer->ReleaseRefClient();
            return fire();
        case 69:
            if (newVal1.type != wexsvr::vt::BSTR || newVal2.type != wexsvr::vt::BSTR) {
                ZLOG_ERR0(ZELLOG_TAG_WEX, EXLC("Variant type error key= INFO_CLN_SHAREDATA_MAP"));
                return pal::E_FAIL;
            }
            // emplace does not replace an existing entry: after "a" = "1", storing "a" = "2"
            // leaves "1". To change a text the name has to be removed with key 70 first.
            m_mapShare.emplace(newVal1.text, newVal2.text);
            return fire();
        case 70:
            if (newVal1.type != wexsvr::vt::BSTR) {
                ZLOG_ERR0(ZELLOG_TAG_WEX, EXLC("Variant type or higher key= INFO_CLN_SHAREDATA_MAP_REMOVE"));
                return pal::E_FAIL;
            }
            m_mapShare.erase(newVal1.text);
            return fire();
        case 71:
            return pal::S_OK;
        case 35:
        case 36:
        case 51:
        case 52: {
            if (newVal1.type != wexsvr::vt::BSTR) {
                ZLOG_ERR0(ZELLOG_TAG_CLND, "VARIANT type is not VT_BSTR type.");
                return pal::S_FALSE;
            }
            std::string text = newVal1.text;
            _ttrimString(text, kBlanks);
            // Keys 35 and 36 both set the project name, in lower case as Connect does, since the
            // registry path is made from it. Keys 51 and 52 set the channel, whose case is kept.
            if (key == 35 || key == 36) {
                std::transform(text.begin(), text.end(), text.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                m_strProject = text;
                ZLOG_TRACE(ZELLOG_TAG_CLND, "Project Name=%s", text.c_str());
            } else {
                m_strChannel = text;
            }
            // Key 52 stays within the client. The other three go on to the server, which gets the
            // caller's value and not the trimmed text.
            if (key == 52) return fire();
            break;
        }
        case 44:
            if (newVal1.type != wexsvr::vt::BYTE_ARRAY) {
                ZLOG_ERR0(ZELLOG_TAG_CLND, "VARIANT type is not of type(VT_ARRAY | VT_UI1).");
                return pal::S_FALSE;
            }
            // The same rule as in Connect: an empty key is passed on without touching the cipher,
            // and a key that is too short is refused before it is read. The local cipher is set
            // before the server hears of the key.
            if (!newVal1.bytes.empty() &&
                (newVal1.bytes.size() < static_cast<std::size_t>(wexshare::SESSION_KEY_LEN) ||
                 !wexshare::SessionCipherInit(m_cipher, newVal1.bytes.data()))) {
                ZLOG_ERR0(ZELLOG_TAG_CLND, "SetPrivateKey Fail!");
                return pal::S_FALSE;
            }
            break;
        default:
            break;
    }
    return ForwardSetData(key, newVal1, newVal2);
}

}  // namespace wexcli
