#include "wexserver/hostlink/socket_ex.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "link_text.h"
#include "pal/clock.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/timer.h"
#include "pcid/pcid.h"
#include "wexserver/hostlink/ms_socket.h"
#include "wexsvrinside/wexsvrinside.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

using namespace wexlink;
using wexsvr::ShareVar;

namespace wexsvr {

namespace {

// The fill publication plug-in linked into the server.
FillPlugin LinkedFillPlugin() {
    FillPlugin fill;
    fill.isRegistService = [](const char* subject) { return IsRegistService(subject); };
    fill.getPbCounter = [](const char* subject, const char* data, int len, std::int32_t* flags) {
        return GetFRevadorPbCounter(subject, data, len, flags);
    };
    fill.copyRp2Pb = [](int index, const char* subject, const char* key, const char* data, int len, char* out,
                        std::int32_t* outLen, char* outSubject) {
        return CopyFRevadorRp2Pb(index, subject, key, data, len, out, outLen, outSubject);
    };
    fill.setInsideKey = [](const std::uint8_t* key, int len) {
        if (SetInsidePrivateKey(key, len) != 1)
            ZLOG_ERR0(ZELLOG_TAG_SVRD, "Fill plug-in refused the session key");
    };
    fill.clearEmpNo = [] { SetEmpNo(nullptr); };
    return fill;
}

}  // namespace

std::unique_ptr<IHostLink> MakeHostLink(HostLinkOptions options) {
    const FillPlugin& fill = options.fill;
    if (!fill.isRegistService && !fill.getPbCounter && !fill.copyRp2Pb && !fill.setInsideKey &&
        !fill.clearEmpNo)
        options.fill = LinkedFillPlugin();
    return std::make_unique<CSocketEx>(std::move(options));
}

void WriteDisconnectLog(const std::string& strDir, const std::string& strText) {
    const pal::SYSTEMTIME t = pal::GetLocalTime();
    char path[1024];
    std::snprintf(path, sizeof(path), "%s/WexServer%d.log", strDir.c_str(), t.wYear);
    std::FILE* f = std::fopen(path, "ab");
    if (f == nullptr) return;
    std::fprintf(f, "%d/%02d/%02d %02d:%02d:%02d.%03d %s\r\n", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond, t.wMilliseconds, strText.c_str());
    std::fclose(f);
}

void TraceAnswer(const wexlink::WexCtrlAnswer& answer, const char* banner) {
    char skey[33] = {};
    for (int i = 0; i < 16; ++i)
        std::snprintf(skey + 2 * i, 3, "%02x", static_cast<unsigned char>(answer.szCryptSKey[i]));
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "%s", banner);
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## cResult => %02x", answer.cResult);
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## wMid => %u", wexlink::GetBE16(&answer.wMid));
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## cSessType => %c", answer.cSessType);
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## szCryptSKey => %s", skey);
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## cConnectPurpose => %c", answer.cConnectPurpose);
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## cClientType => %c", answer.cClientType);
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## IsTrustKeyCrypted => %u", wexlink::GetBE32(&answer.IsTrustKeyCrypted));
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## wVersion => %u", wexlink::GetBE16(&answer.wVersion));
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "## nTrustKeyLen => %u", wexlink::GetBE32(&answer.nTrustKeyLen));
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "## acTrustKey => (not logged)");
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "##########################################");
}

}  // namespace wexsvr

namespace {

// Process-wide timer tables: the reconnection and list timers, and the tick timers.

constexpr std::int32_t kErrHostKey = 1150;
// Posted to the link's own window when the session being set up without waiting has settled.
constexpr pal::UINT kSessionSettledMsg = UWM_SOCKET_CHECK + 1;

std::string SystemDataFile(const char* name) {
    return zelutil::GetRawSystemPathString(zelutil::ESP_SYSTEMDATA, true) + name;
}
std::string ProgramFile(const char* name) {
    return zelutil::GetRawSystemPathString(zelutil::ESP_PROGRAM, true) + name;
}

// A connect whose client could not be attached fails: the client would otherwise be told it is
// connected under a cookie of 0, which has no queue and can never be closed.
int AttachFailed(const std::string& strAddr, std::int32_t lPort, std::string* pstrErrMsg) {
    ZLOG_ERR(ZELLOG_TAG_SVRD, "Client attach failed for connection! - IP(%s) Port(%d)", strAddr.c_str(),
             static_cast<int>(lPort));
    if (pstrErrMsg != nullptr) *pstrErrMsg = wexsvr::kTextAttachFail;
    return 0;
}

}  // namespace

CSocketEx::CSocketEx(wexsvr::HostLinkOptions options)
    : m_Opt(std::move(options)),
      m_RecvQ(this),
      m_SB(m_Opt.pbServiceListPath.empty() ? ProgramFile("data/JxPbSvcId.dat") : m_Opt.pbServiceListPath) {
    m_pszTag = "";
    m_RQ.SetOwner(this);
    m_RQ.SetRecvQ(&m_RecvQ);
    m_SB.SetRecvQ(&m_RecvQ);
    m_SB.SetCipher(&m_Cipher);
    wexsvr::CMngSB::Owner owner;
    owner.pObject = this;
    owner.sendFrame = [this](std::uint8_t* p) { return SendFrame(p); };
    owner.reportError = [this](const std::string& t) {
        ReportPcError(t.c_str(), static_cast<std::int32_t>(t.size()), false);
    };
    owner.mid = [this] { return GetMid(); };
    m_SB.SetOwner(owner);
    m_Hooks.notifyAll = [this](int notice) { m_RecvQ.NotifyAll(notice); };
    m_Hooks.setCipherKey = [this](const std::uint8_t* key) {
        return wexshare::SessionCipherInit(m_Cipher, key);
    };
    m_Hooks.setInsideKey = m_Opt.fill.setInsideKey;
    m_Hooks.clearEmpNo = m_Opt.fill.clearEmpNo;

    m_bHaveSessionKey = wexsvr::MakeSessionKey(m_SessionKey);
    m_HdrQuery.Load(m_Opt.hdrqueryLibraryPath.empty() ? ProgramFile("libhdrquery.so")
                                                      : m_Opt.hdrqueryLibraryPath);
    m_CipherList.Load(m_Opt.cipherListPath.empty() ? SystemDataFile("CipherServiceID.dat")
                                                   : m_Opt.cipherListPath);
    const std::string clientIni =
        m_Opt.clientHbIniPath.empty() ? SystemDataFile("QBWexInfo.ini") : m_Opt.clientHbIniPath;
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "INI File Path: %s", clientIni.c_str());
    m_lClientHbInterval = static_cast<std::int32_t>(
        pal::Profile::GetInt("Client HeartBeat", "Interval", 15, clientIni.c_str()));
    m_lClientHbTimeout =
        static_cast<std::int32_t>(pal::Profile::GetInt("Client HeartBeat", "Timeout", 60, clientIni.c_str()));
    if (m_Opt.secondLink) m_pMS = std::make_unique<CMSSocket>(this, &m_Store);
    m_pHandshakeTimer = std::make_unique<QTimer>();
    m_pHandshakeTimer->setSingleShot(true);
    QObject::connect(m_pHandshakeTimer.get(), &QTimer::timeout, [this] { EndWait(); });
    CreateNotifyWindow();
}

CSocketEx::~CSocketEx() {
    m_bSessionPending = false;
    ResetLink();
    m_pMS.reset();
    DestroyHandle();
    CloseConnection();
}

std::string CSocketEx::DisconnectLogDir() const {
    return m_Opt.disconnectLogDir.empty() ? zelutil::GetRawSystemPathString(zelutil::ESP_PROGRAM, false)
                                          : m_Opt.disconnectLogDir;
}

void CSocketEx::SetLinkInfo(std::uint16_t usProtocol, std::uint16_t usUserType,
                            const std::string& strServerKey, const std::string& strAdapter) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_csLink);
    m_Store.SetServerKey(strServerKey);
    m_Store.SetData(wexsvr::INFO_PROTOCOL, ShareVar::Text(std::to_string(usProtocol)), {});
    m_Store.SetData(wexsvr::INFO_USERTYPE, ShareVar::Text(std::to_string(usUserType)), {});
    m_strAdapter = strAdapter;
}

bool CSocketEx::IsConnected() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_lLinkState != 1) return false;
    return !(m_pMS && m_pMS->IsEnabled() && m_pMS->GetReady() != 1);
}

std::uint16_t CSocketEx::GetMid() {
    ShareVar v;
    m_Store.GetData(wexsvr::INFO_MID, &v, nullptr);
    return static_cast<std::uint16_t>(std::atoi(v.text.c_str()));
}

void CSocketEx::SetLineState(std::uint16_t value) {
    m_Store.SetData(wexsvr::INFO_COMMSTATUS, ShareVar::Text(std::to_string(value)), {});
}

std::uint16_t CSocketEx::GetLineState() {
    ShareVar v;
    m_Store.GetData(wexsvr::INFO_COMMSTATUS, &v, nullptr);
    return static_cast<std::uint16_t>(std::atoi(v.text.c_str()));
}

void CSocketEx::SetLastError(const std::string& strText, std::int32_t lCode, std::int32_t lRaw) {
    m_strLastError = strText;
    m_lLastError = lCode;
    m_lLastErrorRaw = lRaw;
}

int CSocketEx::InitSocketClass() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_csLink);
    // The request ids run on rather than starting at 10 again: the counter is the whole server's,
    // and another link's requests still waiting may hold the low ids. The store keeps its values:
    // each survives a new session as the store's own rules say, and the connect and the handshake
    // set those that change (address, port, signed-on flag, MID, local address, session key).
    // A link whose socket is connected is in a session already, which goes on: the server object
    // asks for a new one whenever the link does not count as connected, also while only its
    // second link waits to reconnect, and clearing the link then would drop the pending requests
    // and the subscriptions of the clients attached.
    if (m_bConnected) return 1;
    m_RQ.Clear();
    m_SB.Clear();
    m_Cutter.Clear();
    m_RecvBlocks.clear();
    // Only the second link's received bytes go: its queued frames and its own reconnection stay.
    if (m_pMS) m_pMS->ClearReceived();
    m_Mem.CloseMaps();
    m_Mem.OpenRqMap();
    m_RQ.SetOwner(this);
    StartTickTimer();
    return 1;
}

// ---- Timers ----

void CSocketEx::StartTickTimer() {
    m_TickTimer.Start(m_Opt.tickMs);
}

void CSocketEx::KillTickTimer() {
    m_TickTimer.Stop();
}

void CSocketEx::SetReconnectTimer() {
    const std::uint32_t ms = m_lReconnectCount < 5 ? m_Opt.reconnectShortMs : m_Opt.reconnectLongMs;
    m_ReconnectTimer.Start(ms, true);
}

void CSocketEx::RestartListTimer() {
    m_ListTimer.Start(m_Opt.listMs);
}

void CSocketEx::OnReconnectTimer() {
    if (m_lReconnectCount > wexsvr::RECONNECT_LIMIT - 1) return;
    // An attempt still under way re-arms the timer itself when it fails.
    if (IsConnecting() || m_bSessionPending) return;
    const std::string addr = m_Store.GetAddress();
    const std::int32_t port = m_Store.GetPort();
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "Try ReConnect! Addr(%s) Port(%ld)", addr.c_str(), static_cast<long>(port));
    Reconnect(addr, port);
}

void CSocketEx::OnTickTimer() {
    m_RQ.OnTimer(pal::TimerTickCount());
    CheckHeartbeat();
}

// ---- Connect and handshake ----

void CSocketEx::EndWait() {
    if (!m_bSessionPending || m_bSettlePosted) return;
    // A validated session is finished at once: the link is up from this frame on. A failed one
    // is finished in a turn of the loop of its own, after the frame or the event that ended it
    // has been handled whole (the connection's end among them).
    if (m_lLinkState == 1 && m_bConnected) {
        OnSessionSettled();
        return;
    }
    m_bSettlePosted = true;
    pal::PostMessage(GetSafeHwnd(), kSessionSettledMsg, 0, 0);
}

bool CSocketEx::SessionSettled() const {
    return m_lLinkState != 0 || !m_bConnected || !HasSocket();
}

void CSocketEx::PrepareSession(const std::string& strAddr, std::int32_t lPort) {
    m_lLinkState = 0;
    m_Store.SetData(wexsvr::INFO_ADDRESS, ShareVar::Text(strAddr), {});
    m_Store.SetData(wexsvr::INFO_PORT, ShareVar::Text(std::to_string(lPort)), {});
    CreateNotifyWindow();
}

void CSocketEx::ConnectFailed(const std::string& strAddr, std::int32_t lPort, std::string* pstrErrMsg) {
    char text[256];
    std::snprintf(text, sizeof(text), "Failed to connect to server(%s:%d). Please try again later.",
                  strAddr.c_str(), static_cast<int>(lPort));
    SetLastError(text, 500, 0);
    ZLOG_ERR(ZELLOG_TAG_SVRD, "%s", text);
    if (pstrErrMsg != nullptr) *pstrErrMsg = text;
    m_bConnected = false;
}

void CSocketEx::SocketConnected() {
    m_bConnected = true;
    m_dwLastFrame = m_dwLastSend = pal::TimerTickCount();
    m_Store.SetData(wexsvr::INFO_ISSIGNON, ShareVar::Text("0"), {});
}

int CSocketEx::ConnectHost(const std::string& strPrjName, const std::string& strAddr, std::int32_t lPort,
                           pal::DWORD dwClientPid, pal::HWND hClientWnd, pal::DWORD* pdwCookie,
                           std::string* pstrMapName, std::string* pstrMeteredName, std::string* pstrErrMsg) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_csLink);
    if (m_bConnected) {
        // The client joins the session that is there (it would otherwise be told it is
        // connected without a queue of its own).
        if (dwClientPid != 0 && hClientWnd != 0 &&
            AttachClient(strPrjName, dwClientPid, hClientWnd, pdwCookie, pstrMapName, pstrMeteredName) == 0)
            return AttachFailed(strAddr, lPort, pstrErrMsg);
        return 1;
    }
    PrepareSession(strAddr, lPort);
    if (CUT_WSClient::Connect(lPort, strAddr.c_str(), m_Opt.connectTimeoutMs) != 0) {
        ConnectFailed(strAddr, lPort, pstrErrMsg);
        return 0;
    }
    SocketConnected();

    // The connection wait: the thread waits on the link's own socket, handling its frames, until
    // the host has validated the link, refused it, closed the connection, or the wait runs out.
    // No other event is served meanwhile, so nothing else reaches the link half set up.
    WaitOnSocket([this] { return SessionSettled(); },
                 std::chrono::steady_clock::now() + std::chrono::milliseconds(m_Opt.handshakeTimeoutMs));
    return FinishSession(strPrjName, strAddr, lPort, dwClientPid, hClientWnd, pdwCookie, pstrMapName,
                         pstrMeteredName, pstrErrMsg);
}

int CSocketEx::FinishSession(const std::string& strPrjName, const std::string& strAddr, std::int32_t lPort,
                             pal::DWORD dwClientPid, pal::HWND hClientWnd, pal::DWORD* pdwCookie,
                             std::string* pstrMapName, std::string* pstrMeteredName,
                             std::string* pstrErrMsg) {
    if (m_lLinkState != 1) {
        if (pstrErrMsg != nullptr) *pstrErrMsg = m_strLastError.substr(0, 255);
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Client authentication failed for connection! - IP(%s) Port(%d)",
                 strAddr.c_str(), static_cast<int>(lPort));
        // A failed set-up leaves no socket behind: the host might still send on it, and the next
        // attempt would close it before connecting anyway.
        CloseConnection();
        m_bConnected = false;
        return 0;
    }

    // The network card address of the request headers, twelve '0' when the machine gives none.
    PCID_RECORD identity{};
    std::memset(m_szMac, '0', 12);
    if (pcid_GetIdentity(&identity, 0) == 0 && (identity.cValid & PCID_MAC_VALID) != 0)
        std::memcpy(m_szMac, identity.szMacAddr, 12);

    if (!m_bFirstDone) {
        if (m_pMS) m_pMS->Connect(strAddr, lPort);
        m_bFirstDone = true;
    } else if (m_pMS && m_pMS->IsClosed()) {
        // The second link ended with the session (given up or closed): it comes back with it.
        if (m_pMS->Connect(strAddr, lPort) == 1 && m_pMS->IsEnabled()) SendNagleOff();
    } else if (m_pMS && m_pMS->IsEnabled()) {
        SendNagleOff();
    }
    const bool attached =
        dwClientPid == 0 || hClientWnd == 0 ||
        AttachClient(strPrjName, dwClientPid, hClientWnd, pdwCookie, pstrMapName, pstrMeteredName) == 1;
    // A reconnection armed before a client's connect brought the link back would only drop it.
    m_ReconnectTimer.Stop();
    m_bStop = false;
    return attached ? 1 : AttachFailed(strAddr, lPort, pstrErrMsg);
}

int CSocketEx::AttachClient(const std::string& strPrjName, pal::DWORD dwClientPid, pal::HWND hClientWnd,
                            pal::DWORD* pdwCookie, std::string* pstrMapName, std::string* pstrMeteredName) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_csLink);
    if (pdwCookie != nullptr && *pdwCookie != 0 && GetShareDataPtr(*pdwCookie) != nullptr) return 0;
    const pal::DWORD cookie =
        m_RecvQ.AddClient(strPrjName.c_str(), dwClientPid, hClientWnd, pstrMapName, pstrMeteredName);
    if (cookie == 0) return 0;
    if (pdwCookie != nullptr) *pdwCookie = cookie;
    m_Store.SetData(wexsvr::INFO_PROJECT_NAME, ShareVar::Text(strPrjName), {});
    if (m_lLinkState == 1) {
        wexshare::MEM_SHAREDATA* area = nullptr;
        m_RecvQ.GetShareDataPtr(cookie, &area);
    }
    m_RecvQ.SetLinkUpAll(m_lLinkState == 1 ? 1 : 0);
    return 1;
}

void CSocketEx::SendNagleOff() {
    WexCtrlNagleOff f{};
    f.ctl.hdr.nLen = sizeof(f);
    f.ctl.hdr.cType = FRAME_CONTROL;
    f.ctl.hdr.wMid = GetMid();
    HeaderToWire(&f);
    PutBE32(&f.ctl.dwCode, CTRL_NAGLE_OFF);
    PutBE16(&f.wMid, GetMid());
    f.cFlag = 'F';
    QueueSend(&f, sizeof(f));
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "Send Set Nagle Off");
}

int CSocketEx::OnControl(std::uint8_t* pFrame, int len) {
    if (len < static_cast<int>(sizeof(WexCtrlHeader))) {
        m_lLinkState = 2;
        EndWait();
        return 0;
    }
    const std::uint32_t code = GetBE32(pFrame + offsetof(WexCtrlHeader, dwCode));
    const bool whole = wexsvr::ControlFrameIsWhole(code, len);
    int result = 0;
    switch (code) {
        case CTRL_CHALLENGE:
            result = whole ? CtrlSolve(pFrame, len) : 0;
            break;
        case CTRL_VALIDATE:
            result = whole ? CtrlValidate(pFrame) : 0;
            if (result == 1) OnReady();
            break;
        case CTRL_HEARTBEAT_RESULT:
            if (whole) OnHeartbeatSet(pFrame);
            return 1;
        default:
            break;
    }
    if (result == 0) {
        m_lLinkState = 2;
        EndWait();
    }
    return result;
}

void CSocketEx::OnReady() {
    // The tray shows its running icon from its start on, so the link up changes nothing there.
    m_lLinkState = 1;
    m_RecvQ.SetLinkUpAll(1);
    // Frames made while the link was down leave now, behind the handshake.
    DrainSendQueue();
    EndWait();
}

int CSocketEx::CtrlSolve(const std::uint8_t* pFrame, int len) {
    const std::uint8_t a = pFrame[offsetof(WexCtrlChallenge, cA)];
    const std::uint8_t b = pFrame[offsetof(WexCtrlChallenge, cB)];
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "[CtrlRiddle] Check %d^%d=%d", a, b, a ^ b);
    std::string pem;
    constexpr int kPemAt = sizeof(WexCtrlChallenge);
    if (len > kPemAt) {
        const char* text = reinterpret_cast<const char*>(pFrame + kPemAt);
        pem.assign(text, strnlen(text, static_cast<std::size_t>(len - kPemAt)));
    }
    // The host must present the key pinned in this installation, at every handshake.
    const std::string pinnedPath =
        m_Opt.pinnedKeyPath.empty() ? SystemDataFile("HostKey.pem") : m_Opt.pinnedKeyPath;
    if (m_strPinnedKey.empty()) m_strPinnedKey = wexsvr::ReadPinnedHostKey(pinnedPath);
    // A pinned key that is missing or damaged is this installation's fault, not the host's: the
    // user is told that, not that the host's key is wrong.
    if (!wexsvr::IsHostKey(m_strPinnedKey)) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "The pinned host key (%s) could not be read; the link is refused",
                 pinnedPath.c_str());
        m_strPinnedKey.clear();  // read again at the next handshake
        SetLastError(wexsvr::kTextPinUnreadable, kErrHostKey, 0);
        return 0;
    }
    if (!wexsvr::HostKeyMatches(pem, m_strPinnedKey)) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD,
                  "The host's public key does not match the pinned key; the link is refused");
        SetLastError(wexsvr::kTextPinMismatch, kErrHostKey, 0);
        return 0;
    }
    // The session key is never traced, in no form: whoever reads the log could decipher the
    // session's services and sign on as this link.
    if (!m_bFirstDone || m_TrustKey.empty()) {
        if (!m_bHaveSessionKey) {
            ZLOG_ERR0(ZELLOG_TAG_SVRD, "Encryption Key Generation Failed");
            return 0;
        }
        if (wexsvr::LinkSetData(m_Store, m_csLink, m_Hooks, wexsvr::INFO_SESSIONKEY,
                                ShareVar::Bytes(m_SessionKey, sizeof(m_SessionKey)), {}) == 0) {
            ZLOG_ERR0(ZELLOG_TAG_SVRD, "CreateSafeArray Fail for SessionKey");
            return 0;
        }
        std::vector<std::uint8_t> trust;
        if (!wexsvr::EncryptTrustKey(pem, m_SessionKey, sizeof(m_SessionKey), &trust) ||
            trust.size() > TRUST_KEY_MAX) {
            ZLOG_ERR0(ZELLOG_TAG_SVRD, "Encryption Key Generation Failed");
            return 0;
        }
        m_TrustKey = std::move(trust);
    }
    const std::uint16_t mid = GetMid();
    auto answer = std::make_unique<WexCtrlAnswer>();
    std::memset(answer.get(), 0, sizeof(*answer));
    answer->ctl.hdr.nLen = sizeof(WexCtrlAnswer);
    answer->ctl.hdr.cType = FRAME_CONTROL;
    answer->cResult = static_cast<std::uint8_t>(a ^ b);
    answer->cSessType = 'A';
    if (!m_bFirstDone)
        ZLOG_TRACE0(ZELLOG_TAG_SVRD, "[CtrlSolve] New connection setting (S)");
    else
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "[CtrlSolve] Reconnect Settings (R) MID(%d)", mid);
    char local[260] = {};
    if (GetLocalAddress(local) == 0)
        std::memcpy(answer->szLocalIp, local, strnlen(local, sizeof(answer->szLocalIp)));
    answer->cConnectPurpose = m_bFirstDone ? 'R' : 'S';
    answer->cClientType = 'C';
    HeaderToWire(answer.get());
    PutBE32(&answer->ctl.dwCode, CTRL_ANSWER);
    PutBE16(&answer->wMid, mid);
    PutBE32(&answer->IsTrustKeyCrypted, 0x80000000u);
    PutBE16(&answer->wVersion, 1);
    PutBE32(&answer->nTrustKeyLen, static_cast<std::uint32_t>(m_TrustKey.size()));
    std::memcpy(answer->acTrustKey, m_TrustKey.data(), m_TrustKey.size());
    wexsvr::TraceAnswer(*answer, "################### JX ###################");
    // The answer goes straight to the socket, ahead of anything queued.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer.get());
    int sent = 0;
    while (sent < static_cast<int>(sizeof(WexCtrlAnswer))) {
        const int n = Send(bytes + sent, static_cast<int>(sizeof(WexCtrlAnswer)) - sent);
        if (n <= 0) {
            ZLOG_ERR0(ZELLOG_TAG_SVRD, wexsvr::kTextSolveFail);
            SetLastError(wexsvr::kTextSolveFail, 600, 0);
            return 0;
        }
        sent += n;
    }
    m_dwLastSend = pal::TimerTickCount();
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "[CtrlSolve] OK! MID=%d, IP(%s)", mid, local);
    return 1;
}

int CSocketEx::CtrlValidate(const std::uint8_t* pFrame) {
    const std::uint16_t result = GetBE16(pFrame + offsetof(WexCtrlValidate, wResult));
    const std::uint16_t code = GetBE16(pFrame + offsetof(WexCtrlValidate, wCode));
    const bool reconnect = m_bFirstDone;
    if (result != 1) {
        std::string text;
        std::int32_t err = 900;
        bool final = false;
        switch (code) {
            case IP_INUSE:
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error IP_INUSE");
                text = "[IP_INUSE] The IP is already connected. Please try again later.";
                err = 100;
                break;
            case MID_WRONG:
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error MID_WRONG");
                if (!reconnect) {
                    text =
                        "[MID_WRONG] The IP is in use by another user. Please contact the BP Operations "
                        "Team(2054) at IT Headquarters.";
                    err = 200;
                } else {
                    text =
                        "[MID_WRONG] Please contact us again with inconsistent information with the server. "
                        "If "
                        "the same error persists, please contact BP Operation Team(2054) of IT Division.";
                    err = 300;
                }
                final = true;
                break;
            case MID_ALLOC_FAIL:
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error MID_ALLOC_FAIL");
                text =
                    "[MID_ALLOC_FAIL] Please contact us again with inconsistent information with the server. "
                    "If the same error persists, please contact BP Operation Team(2054) of IT Division.";
                err = 300;
                break;
            case MID_INUSE:
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error MID_INUSE");
                text = std::string("[MID_INUSE] ") + wexsvr::kTextAbnormal;
                break;
            case SERVER_INIT:
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error SERVER_INIT");
                text = "[SERVER_INIT] Server is out of order. Please try again later.";
                err = 400;
                final = true;
                break;
            case DECRYPT_FAIL:
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error DECRYPT_FAIL");
                text = std::string("[DECRYPT_FAIL] ") +
                       EXLC("Failed to decrypt TrustKey on server, please try again later.");
                err = 1120;
                final = true;
                break;
            case TRUSTKEY_TOO_SHORT:
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error TRUSTKEY_TOO_SHORT");
                text = std::string("[TRUSTKEY_TOO_SHORT] ") +
                       EXLC("Trust Key is short, please contact IT Headquarters.");
                err = 1130;
                final = true;
                break;
            case TRUSTKEY_TOO_LONG:
                ZLOG_ERR0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error TRUSTKEY_TOO_LONG");
                text =
                    std::string("[TRUSTKEY_TOO_LONG] ") + EXLC("Trust Key is too long, please contact IT.");
                err = 1140;
                final = true;
                break;
            default: {
                ZLOG_ERR(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive error Unknown code(%x)", code);
                char hex[16];
                std::snprintf(hex, sizeof(hex), "(%x)", code);
                text = std::string("[ ] ") + wexsvr::kTextAbnormal + hex;
                break;
            }
        }
        SetLastError(text, err, code);
        if (reconnect && final) {
            m_bStop = true;
            m_lLinkState = 2;
            m_ReconnectTimer.Stop();
            m_lReconnectCount = wexsvr::RECONNECT_LIMIT;
        }
        return 0;
    }
    const std::string ip = wexsvr::ValidatedAddress(pFrame);
    // An empty address of the first session is compared like any other: a host that names the
    // client only now sees it somewhere else.
    if (reconnect && ip != m_strClientIp) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD,
                  "[CtrlValidate] The reconnected Client IP is different from the existing one");
        SetLastError(
            "[MISS_MATCH_RECONNECT_CLIENT_IP] When reconnecting automatically, you have connected with a "
            "different IP than your previous IP. Please reconnect.",
            1200, code);
        m_bStop = true;
        m_lLinkState = 2;
        m_ReconnectTimer.Stop();
        m_lReconnectCount = wexsvr::RECONNECT_LIMIT;
        return 0;
    }
    if (!reconnect) m_strClientIp = ip;
    const std::uint16_t mid = GetBE16(pFrame + offsetof(WexCtrlValidate, wMid));
    m_Store.SetData(wexsvr::INFO_MID, ShareVar::Text(std::to_string(mid)), {});
    m_Store.SetData(wexsvr::INFO_LOCAL_IP, ShareVar::Text(ip.empty() ? std::string(" ") : ip), {});
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "[CtrlValidate] OK! MID=%d, IP=%s", mid, ip.c_str());
    // The character at 88 and the text at 109 of the validation are not kept: nothing in the
    // system reads them, and a value nobody reads would only be a place for stale data.
    if (code == MID_ALLOC)
        ZLOG_TRACE0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive MID_ALLOC");
    else if (reconnect && code == MID_WRONG)
        ZLOG_TRACE0(ZELLOG_TAG_SVRD, "[CtrlValidate] Receive MID_WRONG");
    else
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "[CtrlValidate] Unknown code received%d", code);
    LoadHeartbeatSettings();
    return 1;
}

// ---- Heartbeat ----

void CSocketEx::LoadHeartbeatSettings() {
    const std::string ini =
        m_Opt.serverHbIniPath.empty() ? ProgramFile("Data/WexInfo.ini") : m_Opt.serverHbIniPath;
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "INI File Path: %s", ini.c_str());
    const pal::UINT interval = pal::Profile::GetInt("Server HeartBeat", "Interval", 15, ini.c_str());
    const pal::UINT timeout = pal::Profile::GetInt("Server HeartBeat", "Timeout", 60, ini.c_str());
    WexCtrlSetHeartbeat f{};
    f.ctl.hdr.nLen = sizeof(f);
    f.ctl.hdr.cType = FRAME_CONTROL;
    f.ctl.hdr.wMid = GetMid();
    HeaderToWire(&f);
    PutBE32(&f.ctl.dwCode, CTRL_SET_HEARTBEAT);
    PutBE16(&f.wMid, GetMid());
    PutBE32(&f.dwInterval, interval);
    PutBE32(&f.dwTimeout, timeout);
    QueueSend(&f, sizeof(f));
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "Send Set Heartbeat");
}

int CSocketEx::OnHeartbeatSet(const std::uint8_t* pFrame) {
    const std::uint32_t result = GetBE32(pFrame + offsetof(WexCtrlHeartbeatResult, dwResult));
    const std::uint32_t error = GetBE32(pFrame + offsetof(WexCtrlHeartbeatResult, dwError));
    if (result == 0) {
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "Set Heartbeat Error[%d]", static_cast<int>(error));
        return 1;
    }
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "Set Heartbeat Success");
    m_bHbArmed = true;
    m_dwLastFrame = m_dwLastSend = pal::TimerTickCount();
    // A second link still in its handshake is armed when the host validates it: the host beats
    // it only from then on, and its watch would otherwise drop a link that is merely refused.
    if (m_pMS && m_pMS->GetReady() == 1) m_pMS->ArmHeartbeat(true);
    return 1;
}

void CSocketEx::SendHeartbeat() {
    WexRqHeader h{};
    h.nLen = sizeof(h);
    h.cType = FRAME_HEARTBEAT;
    h.wMid = GetMid();
    HeaderToWire(&h);
    QueueSend(&h, sizeof(h));
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "Send Heartbeat");
}

void CSocketEx::CheckHeartbeat() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (!m_bHbArmed) return;
    const pal::DWORD now = pal::TimerTickCount();
    if (m_pMS) m_pMS->HeartbeatStep(now, m_lClientHbInterval, m_lClientHbTimeout, m_Opt.heartbeatUnitMs);
    if (!m_bConnected) return;
    const pal::DWORD silent = now - m_dwLastFrame;
    if (m_lClientHbTimeout != 0 &&
        silent > static_cast<pal::DWORD>(m_lClientHbTimeout) * m_Opt.heartbeatUnitMs) {
        SetLastError(wexsvr::kTextLost, 800, 0);
        ZLOG_ERR(ZELLOG_TAG_SVRD, "[JX] Disconnected from HeartBeat(%u)", static_cast<unsigned>(silent));
        char text[128];
        std::snprintf(text, sizeof(text), "[JX] Disconnected because it did not send HeartBeat(%u) ms",
                      static_cast<unsigned>(silent));
        wexsvr::WriteDisconnectLog(DisconnectLogDir(), text);
        OnDisconnected();
        return;
    }
    if (m_lClientHbInterval != 0 &&
        now - m_dwLastSend > static_cast<pal::DWORD>(m_lClientHbInterval) * m_Opt.heartbeatUnitMs)
        SendHeartbeat();
}

// ---- Disconnect, reconnect, close ----

void CSocketEx::OnDisconnected() {
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "Disconnected");
    EndWait();
    if (m_bStop) return;
    ZLOG_ERR0(ZELLOG_TAG_SVRD, "The connection is closed.");
    SetLastError(wexsvr::kTextLost, 800, 0);
    {
        pal::RecursiveMutexLock lock(m_csLink);
        if (!m_bConnected) return;
        CloseConnection();
        m_bConnected = false;
        m_lLinkState = 0;
        m_RecvQ.SetLinkUpAll(0);
        // The second link rests with it: it is armed again when the host accepts the heartbeat
        // of the next session, or when the second link itself is validated again.
        if (m_pMS) m_pMS->ArmHeartbeat(false);
        DropDeadConnectionBytes();
        // Requests still waiting are answered now rather than left without a reply, and their
        // frames still queued go with them.
        std::vector<std::uint32_t> failed;
        m_RQ.FailAll(wexsvr::DISCONNECT_ANSWER_TEXT, &failed);
        DropRequestFrames(failed);
        m_SB.PublishLocalValue("pclocal.reconnect", 0);
    }
    SetReconnectTimer();
}

void CSocketEx::Reconnect(const std::string& strAddr, std::int32_t lPort) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    {
        pal::RecursiveMutexLock lock(m_csLink);
        CloseConnection();
        m_bConnected = false;
        KillTickTimer();
        // Requests made while the link was down are answered here; their frames, still queued,
        // must not reach the host after the client was told they failed.
        std::vector<std::uint32_t> failed;
        m_RQ.FailAll(wexsvr::DISCONNECT_ANSWER_TEXT, &failed);
        DropRequestFrames(failed);
        m_RQ.Clear();
        // The request slots are not cleared: their mappings are the whole server's, and a client
        // of another link may have filled a slot it has yet to name. A client of this link frees
        // its own slot when its command fails while the link is down.
        SetLineState(0);
        m_Cutter.Clear();
        m_RecvBlocks.clear();
    }
    ++m_lReconnectCount;
    // The attempt runs on the thread's loop: the connect, then the handshake, each reporting
    // when it ends.
    PrepareSession(strAddr, lPort);
    const int started =
        BeginConnect(lPort, strAddr.c_str(), m_Opt.connectTimeoutMs, [this, strAddr, lPort](int result) {
            if (result != 0) {
                ConnectFailed(strAddr, lPort, nullptr);
                ReconnectEnded(false, strAddr, lPort);
                return;
            }
            SocketConnected();
            m_bSessionPending = true;
            m_pHandshakeTimer->start(std::chrono::milliseconds(m_Opt.handshakeTimeoutMs));
            // The host may have answered already.
            if (SessionSettled()) EndWait();
        });
    if (started != -1) {
        ConnectFailed(strAddr, lPort, nullptr);
        ReconnectEnded(false, strAddr, lPort);
    }
}

void CSocketEx::OnSessionSettled() {
    if (!m_bSessionPending) return;
    m_bSessionPending = false;
    m_bSettlePosted = false;
    m_pHandshakeTimer->stop();
    const std::string addr = m_Store.GetAddress();
    const std::int32_t port = m_Store.GetPort();
    std::string error;
    const bool ok = FinishSession({}, addr, port, 0, 0, nullptr, nullptr, nullptr, &error) == 1;
    ReconnectEnded(ok, addr, port);
}

void CSocketEx::ReconnectEnded(bool ok, const std::string& strAddr, std::int32_t lPort) {
    if (ok) {
        m_lReconnectCount = 0;
        StartTickTimer();
        m_dwDeferredKey = 0;
        m_RQ.SetOwner(this);
        m_RecvQ.SetOwner(this);
        m_SB.PublishLocalValue("pclocal.system", GetLineState());
        m_SB.PublishLocalValue("pclocal.reconnect", 1);
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "ReConnect Succeed! Addr(%s) Port(%ld)", strAddr.c_str(),
                   static_cast<long>(lPort));
        return;
    }
    ZLOG_ERR(ZELLOG_TAG_SVRD, "Socket ReConnect Fail! - Addr(%s) Port(%ld)", strAddr.c_str(),
             static_cast<long>(lPort));
    if (m_lLastErrorRaw == SERVER_INIT && m_bStop) {
        GiveUp(m_lLastError, m_lLastErrorRaw, m_strLastError);
    } else if (m_lReconnectCount < wexsvr::RECONNECT_LIMIT && !m_bStop) {
        SetReconnectTimer();
    } else if (!m_bStop) {
        GiveUp(1100, 0, wexsvr::kTextGiveUp);
    } else {
        GiveUp(m_lLastError, m_lLastErrorRaw, m_strLastError);
    }
}

void CSocketEx::DropRequestFrames(const std::vector<std::uint32_t>& keys) {
    if (keys.empty()) return;
    // A partly sent head is never a frame of its own (a whole frame's header leads it).
    const bool keepHead = m_bHeadPartlySent && !m_SendQ.empty();
    std::vector<std::uint8_t> head;
    if (keepHead) {
        head = std::move(m_SendQ.front());
        m_SendQ.pop_front();
    }
    std::erase_if(m_SendQ, [&keys](const std::vector<std::uint8_t>& b) {
        if (b.size() < sizeof(WexRqHeader) || b[offsetof(WexRqHeader, cType)] != DM_RQ_ID) return false;
        const std::uint32_t key = wexsvr::CMngRQ::MakeKey(GetBE32(&b[offsetof(WexRqHeader, dwInxID)]),
                                                          GetBE32(&b[offsetof(WexRqHeader, dwRqID)]));
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    });
    if (keepHead) m_SendQ.push_front(std::move(head));
}

void CSocketEx::GiveUp(std::int32_t lCode, std::int32_t lRaw, const std::string& strText) {
    SetLastError(strText, lCode, lRaw);
    m_lReconnectCount = wexsvr::RECONNECT_LIMIT;
    m_ReconnectTimer.Stop();
    {
        pal::RecursiveMutexLock lock(m_csLink);
        SetLineState(0);
        m_SB.PublishLocalValue("pclocal.line", 0);
        m_SB.PublishLocalValue("pclocal.system", 0);
    }
    // The link closes as a whole: the clients learn the reason from DISCONNECT_TCPMSG and stay
    // attached until they close; with none attached the session ends here.
    Close(0);
    if (m_pMS) {
        m_pMS->ArmHeartbeat(false);
        m_pMS->Close();
    }
}

int CSocketEx::Close(pal::DWORD dwCookie) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_csLink);
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "Call Close!");
    if (m_SB.HasReportedFull()) {
        const std::string others = m_Opt.otherProjects ? m_Opt.otherProjects() : std::string();
        char text[512];
        std::snprintf(text, sizeof(text), "CLOSE: current session PRJ(%s), other session PRJ(%s)",
                      m_Store.GetProjectNames().c_str(), others.c_str());
        ReportPcError(text, static_cast<std::int32_t>(std::strlen(text)), true);
    }
    bool unknown = false;
    if (dwCookie == 0) {
        m_RecvQ.OnDisconnect(0, static_cast<pal::WPARAM>(m_lLastError),
                             static_cast<pal::LPARAM>(m_lLastErrorRaw));
        if (m_RecvQ.GetCount() > 0) return 0;
    } else {
        m_RecvQ.OnDisconnect(dwCookie, 0, 0);
        m_RQ.RemoveByCookie(dwCookie);
        m_SB.RemoveClient(dwCookie);
        std::string project;
        const int left = m_RecvQ.RemoveClient(dwCookie, &project);
        if (left < 0)
            unknown = true;
        else
            m_Store.ReleaseProjectName(project);
        if (m_RecvQ.GetCount() > 0) return 0;
    }
    ResetLink();
    m_bConnected = false;
    m_lLinkState = 0;
    m_Store.SetData(wexsvr::INFO_ISSIGNON, ShareVar::Text("0"), {});
    WexCtrlHeader closeFrame{};
    closeFrame.hdr.nLen = sizeof(closeFrame);
    closeFrame.hdr.cType = FRAME_CONTROL;
    HeaderToWire(&closeFrame);
    PutBE32(&closeFrame.dwCode, CTRL_SESSION_CLOSE);
    Send(&closeFrame, sizeof(closeFrame));
    if (m_pMS) m_pMS->Close();
    // The socket ends once the close frame has left; the thread does not wait for it.
    CloseConnectionGracefully();
    if (m_Opt.trayRefresh) m_Opt.trayRefresh();
    return unknown ? 1 : 0;
}

void CSocketEx::OnClientExited(pal::DWORD dwCookie) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_csLink);
    Close(dwCookie);
}

void CSocketEx::ResetLink() {
    // A reconnection under way ends with the link.
    m_bSessionPending = false;
    m_bSettlePosted = false;
    m_pHandshakeTimer->stop();
    m_ListA.clear();
    m_ListB.clear();
    m_ReconnectTimer.Stop();
    m_ListTimer.Stop();
    KillTickTimer();
    m_SB.Clear();
    m_RQ.Clear();
    m_Mem.CloseMaps();
    m_RecvQ.RemoveAll();
    SetLineState(0);
    ResetQueues();
    m_mapDeferred.clear();
    m_dwDeferredKey = 0;
    m_Cipher.Reset();
    m_CipherList.Clear();
    if (m_pMS) m_pMS->ResetBuffers();
}

void CSocketEx::OnServerKill(std::int32_t lCookie) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::PostMessage(GetSafeHwnd(), wexsvr::UM_CLIENT_HUNG, 0, static_cast<pal::LPARAM>(lCookie));
}

void CSocketEx::OnServerDead(std::int32_t lCookie) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    {
        pal::RecursiveMutexLock lock(m_csLink);
        Close(static_cast<pal::DWORD>(lCookie));
    }
    if (m_Opt.clientClosed) m_Opt.clientClosed(static_cast<pal::DWORD>(lCookie));
}

pal::LRESULT CSocketEx::OnWindowMessage(pal::UINT msg, pal::WPARAM, pal::LPARAM lParam) {
    if (msg == kSessionSettledMsg) {
        OnSessionSettled();
        return 0;
    }
    if (msg == wexsvr::UM_CLIENT_HUNG) {
        const auto cookie = static_cast<pal::DWORD>(lParam);
        {
            pal::RecursiveMutexLock lock(m_csLink);
            Close(cookie);
        }
        if (m_Opt.clientClosed) m_Opt.clientClosed(cookie);
    }
    return 0;
}

// ---- Socket events and frames ----

void CSocketEx::OnSocketEvent(std::uint16_t event, std::uint16_t error) {
    switch (event) {
        case FD_READ:
            ReadIntoQueue();
            break;
        case FD_WRITE:
            if (m_lLinkState == 1) DrainSendQueue();
            break;
        case FD_CLOSE: {
            char text[64];
            std::snprintf(text, sizeof(text), "[JX] Socket Closed - Error Code(%d)", error);
            ZLOG_ERR(ZELLOG_TAG_SVRD, "%s", text);
            wexsvr::WriteDisconnectLog(DisconnectLogDir(), text);
            OnDisconnected();
            break;
        }
        default:
            break;
    }
}

void CSocketEx::OnReceiveQueued(pal::WPARAM, pal::LPARAM) {
    if (!MoveReceivedBlocks()) OnDisconnected();
}

void CSocketEx::OnReceiveBufferFull() {
    const char* text = EXLC("Receive Buffer Full! - Next Processing");
    ReportPcError(text, static_cast<std::int32_t>(std::strlen(text)), false);
}

void CSocketEx::OnGetSubject(pal::WPARAM, pal::LPARAM) {
    m_SB.DumpSubjects();
}

void CSocketEx::OnResend(pal::WPARAM wParam, pal::LPARAM) {
    ResendStoredData(static_cast<std::uint32_t>(wParam));
}

bool CSocketEx::ProcessFrames() {
    // The publications of the frames read together reach each client together.
    wexsvr::CPbBlock block(m_SB);
    for (;;) {
        const CutResult cut = m_Cutter.Next();
        if (cut.status == CutStatus::NeedMore) return true;
        if (cut.status == CutStatus::BadLength) {
            char text[64];
            std::snprintf(text, sizeof(text), "OnRecvDataProcessing : Size Err(%d)", cut.length);
            ReportPcError(text, static_cast<std::int32_t>(std::strlen(text)), false);
            ZLOG_ERR(ZELLOG_TAG_SVRD, "Needsize(%ld)>%ld, strange data beyond the limit",
                     static_cast<long>(cut.length), static_cast<long>(FRAME_MAX_RECV));
            // A bad length leaves the stream without a frame boundary: the connection is dropped
            // and made again rather than read on out of step.
            return false;
        }
        std::vector<std::uint8_t> frame(cut.frame.begin(), cut.frame.end());
        // Anything else the frame brings follows the publications before it.
        if (frame.size() > offsetof(WexRqHeader, cType) &&
            frame[offsetof(WexRqHeader, cType)] != FRAME_PUBLICATION)
            m_SB.FlushBlock();
        if (HandleFrame(frame.data(), cut.length) == 0) {
            ZLOG_ERR0(ZELLOG_TAG_SVRD, "Data processing failure");
            continue;
        }
        if (!m_bConnected) return true;
    }
}

int CSocketEx::HandleFrame(const std::uint8_t* pFrame, int len) {
    const std::uint8_t type = pFrame[offsetof(WexFrameHeader, cType)];
    // The frame in the queue's layout: the header and the data it brings, nothing behind them.
    std::unique_ptr<std::uint8_t[]> out;
    int result = 1;
    switch (type) {
        case FRAME_REPLY:
            out =
                std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(ExpandedRpSize(len)));
            ExpandRpHeader(pFrame, len, out.get());
            break;
        case FRAME_PUBLICATION:
            out =
                std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(ExpandedPbSize(len)));
            ExpandPbHeader(pFrame, len, out.get());
            break;
        case FRAME_READY:
            // A link that refused the host's validation in this attempt (another client address
            // at a reconnection) stays down when the host's ready notice follows.
            if (m_lLinkState != 2) OnReady();
            break;
        case FRAME_HEARTBEAT:
            ZLOG_TRACE0(ZELLOG_TAG_SVRD, "Recv Heartbeat");
            break;
        case FRAME_CONTROL: {
            std::vector<std::uint8_t> copy(pFrame, pFrame + len);
            result = OnControl(copy.data(), len);
            break;
        }
        default:
            break;
    }
    if (result == 0) return 0;
    m_dwLastFrame = pal::TimerTickCount();
    if (type == FRAME_REPLY && OnRecvRP(out.get()) == 0)
        ZLOG_ERR0(ZELLOG_TAG_SVRD, "OnRecvRP Processing Failed");
    if (type == FRAME_PUBLICATION && OnRecvPB(out.get()) == 0)
        ZLOG_ERR0(ZELLOG_TAG_SVRD, "OnRecvPB processing failed");
    return 1;
}

// ---- Data store ----

std::int32_t CSocketEx::SetData(std::int32_t key, const ShareVar& v1, const ShareVar& v2) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    return wexsvr::LinkSetData(m_Store, m_csLink, m_Hooks, key, v1, v2);
}

std::int32_t CSocketEx::GetData(std::int32_t key, ShareVar* pv1, ShareVar* pv2) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    return wexsvr::LinkGetData(m_Store, m_csLink, key, pv1, pv2);
}

bool CSocketEx::MatchesCredential(std::string_view id, std::string_view password) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_csLink);
    return m_Store.MatchesCredential(id, password);
}

wexshare::MEM_SHAREDATA* CSocketEx::GetShareDataPtr(pal::DWORD dwCookie) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    wexshare::MEM_SHAREDATA* area = nullptr;
    m_RecvQ.GetShareDataPtr(dwCookie, &area);
    return area;
}

pal::DWORD CSocketEx::FindByProject(const std::string& strPrjName) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    return m_RecvQ.FindByProject(strPrjName.c_str());
}
