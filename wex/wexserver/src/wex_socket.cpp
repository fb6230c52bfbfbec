/*
 * Lets client programs share host links. An entry in m_mapServerKey owns a link, and a cookie in
 * m_mapCookie leads each attached client to its entry. Connect joins a connected link or opens
 * one; Close or a posted clean-up detaches a client, and the entry goes with its last one. A
 * separate client reference count decides when the process ends, either through a timer or at
 * once. Both maps are guarded by m_csTable, and the methods that assert an owner must run on the
 * thread that made the object. During a restart of the main program the server holds a cookie and
 * a reference of its own.
 */
#include "wexserver/wex_socket.h"

#include <net/if.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "pal/error.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "wexserver/cmd_wnd.h"
#include "wexserver/info_keys.h"
#include "wexserver/restart.h"
#include "wexshare/cmd_records.h"
#include "wexshare/session_cipher.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

using namespace wexsvr;

namespace {

CWexSocket* g_pWexSocket = nullptr;

// The description of the last network interface of the machine, as the server logs it.
std::string AdapterDescription() {
    // The list ends with an entry of index zero and null name. Later names overwrite earlier ones,
    // and the text stays empty if the list cannot be read. The name is copied into a string
    // because the list is freed before the return.
    std::string last;
    if (struct if_nameindex* list = if_nameindex(); list != nullptr) {
        for (struct if_nameindex* it = list; it->if_index != 0 && it->if_name != nullptr; ++it)
            last = it->if_name;
        if_freenameindex(list);
    }
    return last;
}

// A value that is not text comes back empty. Callers that pass the result to atoi therefore read a
// missing number as 0.
std::string TextOf(IHostLink& link, std::int32_t key) {
    ShareVar v;
    link.GetData(key, &v, nullptr);
    return v.type == vt::BSTR ? v.text : std::string();
}

// Copies at most width - 1 bytes and writes no terminator, so the field must be zeroed beforehand
// and width must be at least 1. With a width of 10, a 12-byte text gives 9 bytes and the last zero
// stays.
void CopyField(char* field, std::size_t width, const std::string& text) {
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

namespace wexsvr {

// Tests the length and the dash positions only. The outer two characters are cut off first, so the
// indices count within the inner 36: inner index 8 is position 9 of the whole text.
bool IsServerKeyFormat(const std::string& strKey) {
    if (strKey.size() != 38) return false;
    const std::string inner = strKey.substr(1, 36);
    return inner[8] == '-' && inner[13] == '-' && inner[18] == '-' && inner[23] == '-';
}

// Returns an empty string when no random bytes are available, which NewServerKey reports as
// E_FAIL. Otherwise the text has 38 characters, two braces around 32 digits and 4 dashes, which is
// the shape IsServerKeyFormat accepts and fits the 40-byte buffer with its terminator.
std::string NewGuidText() {
    unsigned char b[16] = {};
    if (RAND_bytes(b, sizeof b) != 1) return {};
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant
    char text[40] = {};
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

}  // namespace wexsvr

// Fills in quit, startWatch and the key path where the options leave them empty, so later code
// calls the first two without a test. The other callbacks stay optional and are tested where they
// are used.
CWexSocket::CWexSocket(Options options) : m_options(std::move(options)) {
    m_dwMainThread = pal::GetCurrentThreadId();
    if (!m_options.quit) {
        // The thread id is captured by value instead of this, so the callback does not depend on
        // the object's lifetime.
        const pal::DWORD thread = m_dwMainThread;
        m_options.quit = [thread] { pal::PostThreadMessage(thread, pal::WM_QUIT, 0, 0); };
    }
    if (!m_options.startWatch) m_options.startWatch = StartClientWatch;
    if (m_options.fixedKeyPath.empty()) m_options.fixedKeyPath = DefaultFixedKeyTablePath();
    g_pWexSocket = this;
    m_strAdapter = AdapterDescription();
    ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Net Adapter Name = %s"), m_strAdapter.c_str());
}

// FinalRelease comes first so that the timer and the command window are gone before the links
// close. CloseAllLinks asserts the owner thread, so the object must also be destroyed there.
CWexSocket::~CWexSocket() {
    FinalRelease();
    CloseAllLinks();
    CancelRestartWait();
    if (g_pWexSocket == this) g_pWexSocket = nullptr;
}

CWexSocket* CWexSocket::Instance() {
    return g_pWexSocket;
}

// The window is stored only after Create has succeeded, so a non-null m_pCmdWnd stands for a
// window that was really made. On failure the shared count is not opened either.
pal::HRESULT CWexSocket::FinalConstruct() {
    auto wnd = std::make_unique<CCmdWnd>(*this);
    if (wnd->Create() == 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Failed to create socket window(%08x)"),
                 static_cast<unsigned>(pal::GetLastError()));
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("WexServer Window creation failed"));
        return pal::E_FAIL;
    }
    m_pCmdWnd = std::move(wnd);
    m_SocketCount.Open();
    return pal::S_OK;
}

void CWexSocket::FinalRelease() {
    m_SocketCount.Close();
    if (m_pCmdWnd) {
        // The timer is killed while the window still exists, because KillExitTimer needs its
        // handle. A second call of FinalRelease, as from the destructor, skips this block.
        KillExitTimer();
        m_pCmdWnd.reset();
    }
}

pal::HWND CWexSocket::GetCmdWnd() const {
    return m_pCmdWnd ? m_pCmdWnd->GetSafeHwnd() : 0;
}

// Counts links, not clients: three clients on one server key count as 1.
std::size_t CWexSocket::GetLinkCount() {
    pal::RecursiveMutexLock lock(m_csTable);
    return m_mapServerKey.size();
}

// The lock covers only the lookup. The returned pointer is good until DetachClient or
// CloseAllLinks drops the entry, so it must not be kept across calls that may do so.
IHostLink* CWexSocket::FindCookie(pal::DWORD dwCookie) {
    pal::RecursiveMutexLock lock(m_csTable);
    auto it = m_mapCookie.find(dwCookie);
    return it == m_mapCookie.end() ? nullptr : it->second->sockEx.get();
}

// Searches the cookie map, so an entry is found through any of its attached clients. As with
// FindCookie, the pointer is valid only as long as the entry is.
SOCKET_ENTRY* CWexSocket::FindServerKey(const std::string& strServerKey) {
    pal::RecursiveMutexLock lock(m_csTable);
    for (auto& [cookie, entry] : m_mapCookie)
        if (entry->strServerKey == strServerKey) return entry;
    return nullptr;
}

bool CWexSocket::AddressInUse(const std::string& strAddr, std::int32_t lPort) {
    pal::RecursiveMutexLock lock(m_csTable);
    for (auto& [cookie, entry] : m_mapCookie) {
        std::string addr = TextOf(*entry->sockEx, INFO_ADDRESS);
        // The link's address is cut to 127 bytes before it is compared with the caller's.
        if (addr.size() > 127) addr.resize(127);
        if (addr == strAddr && std::atoi(TextOf(*entry->sockEx, INFO_PORT).c_str()) == lPort) return true;
    }
    return false;
}

// Takes either an existing entry in pEntry or a new one in newEntry, whose ownership passes to
// m_mapServerKey. The count, the cookie row and the published count change together under the
// lock.
void CWexSocket::RegisterClient(SOCKET_ENTRY* pEntry, std::unique_ptr<SOCKET_ENTRY> newEntry,
                                pal::DWORD dwCookie) {
    pal::RecursiveMutexLock lock(m_csTable);
    if (newEntry) {
        pEntry = newEntry.get();
        // The raw pointer was saved above because newEntry is empty after this line. The key is
        // still readable here, since std::move is only a cast and the transfer happens in the
        // assignment.
        m_mapServerKey[newEntry->strServerKey] = std::move(newEntry);
    }
    ++pEntry->lSockCnt;
    ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Connected Count - SockCnt(%ld)"), static_cast<long>(pEntry->lSockCnt));
    m_mapCookie[dwCookie] = pEntry;
    m_SocketCount.Update(pEntry->strServerKey, pEntry->lSockCnt);
}

// Undoes one RegisterClient and returns -1 for an unknown cookie, for example one that Close has
// already detached. With two clients the count goes from 2 to 1 and the link stays; the next call
// brings it to 0 and removes the entry, after which pointers to it or its link are invalid.
int CWexSocket::DetachClient(pal::DWORD dwCookie) {
    pal::RecursiveMutexLock lock(m_csTable);
    auto it = m_mapCookie.find(dwCookie);
    if (it == m_mapCookie.end()) return -1;
    SOCKET_ENTRY* entry = it->second;
    m_mapCookie.erase(it);
    --entry->lSockCnt;
    m_SocketCount.Update(entry->strServerKey, entry->lSockCnt);
    ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Connected Count - SockCnt(%ld)"), static_cast<long>(entry->lSockCnt));
    if (entry->lSockCnt < 1) {
        // No cookie may keep pointing at the entry that goes.
        std::erase_if(m_mapCookie, [entry](const auto& row) { return row.second == entry; });
        m_mapServerKey.erase(entry->strServerKey);
    }
    return 0;
}

// There are two paths. A connected entry for the server key only gets another client through
// AttachClient. Otherwise a new entry is made, or a disconnected one reused, and ConnectHost opens
// the link. The output pointers may be null, and the cookie, map name and mutex name are written
// only on success.
pal::HRESULT CWexSocket::Connect(const std::string& strServerKey, const std::string& strPrjName,
                                 const std::string& strAddr, std::int32_t lPort, std::uint16_t usProtocol,
                                 std::uint16_t usUserType, std::int32_t lClientPID, pal::DWORD dwWndClient,
                                 std::int32_t* pServerPID, pal::DWORD* pCookie, std::string* pstrRetMapName,
                                 std::string* pstrRetMutexName, std::string* pstrRetErrMsg) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    if (strServerKey.empty()) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("ServerKey is not NULL !"));
        return pal::E_INVALIDARG;
    }
    if (!IsServerKeyFormat(strServerKey)) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Invalid ServerKey format! -%s"), strServerKey.c_str());
        return pal::E_INVALIDARG;
    }
    if (dwWndClient == 0 || !pal::IsWindow(dwWndClient)) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Client Window is not NULL !"));
        return pal::E_INVALIDARG;
    }
    const auto clientPid = static_cast<pal::DWORD>(lClientPID);
    // The cookie goes both ways: the caller's value is offered to the link by address, and
    // whatever the link leaves there is registered and returned.
    pal::DWORD cookie = pCookie != nullptr ? *pCookie : 0;
    std::string mapName, meteredName;

    SOCKET_ENTRY* entry = FindServerKey(strServerKey);
    if (entry != nullptr && entry->sockEx->IsConnected()) {
        if (entry->sockEx->AttachClient(strPrjName, clientPid, dwWndClient, &cookie, &mapName,
                                        &meteredName) == 0) {
            // The cookie already has a queue on this link: refused, and reported as such.
            ZLOG_ERR(ZELLOG_TAG_SVRD,
                     EXLC("Can not reconnect because the cookie is already in use - Address(%s) Port(%ld) "
                          "Cookie(%ld)"),
                     strAddr.c_str(), static_cast<long>(lPort), static_cast<long>(cookie));
            return pal::E_FAIL;
        }
        if (pstrRetMapName != nullptr) *pstrRetMapName = mapName;
        if (pstrRetMutexName != nullptr) *pstrRetMutexName = meteredName;
        if (pServerPID != nullptr) *pServerPID = static_cast<std::int32_t>(pal::Process::CurrentId());
        if (pCookie != nullptr) *pCookie = cookie;
        RegisterClient(entry, nullptr, cookie);
        ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Connect to an existing socket - SocketRefCount(%ld)"),
                   static_cast<long>(entry->lSockCnt));
        ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Cookie(%ld) MapName(%s)"), static_cast<long>(cookie),
                   mapName.c_str());
        // The new client must be registered before this point. The count is then 2, the server's
        // own cookie plus the new one, so closing the server's cookie leaves 1 and the link
        // survives.
        if (m_dwRestartCookie != 0 && strPrjName == "trade") HandOverRestart();
        m_options.startWatch(GetCmdWnd(), clientPid, cookie);
        return pal::S_OK;
    }

    // Stays null when a disconnected entry is reused, so the cookies that already point at that
    // entry remain valid.
    std::unique_ptr<SOCKET_ENTRY> newEntry;
    if (entry == nullptr) {
        // The check for a duplicate address applies only to protocol 0 and only when the server
        // key has no entry yet.
        if (usProtocol == 0 && AddressInUse(strAddr, lPort)) {
            ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("IP and Port in use! - Address(%s) Port(%ld)"), strAddr.c_str(),
                     static_cast<long>(lPort));
            return pal::E_INVALIDARG;
        }
        if (!m_options.linkFactory) return pal::E_FAIL;
        // The entry is kept out of the maps until ConnectHost has succeeded, so a failed attempt
        // leaves no row behind. Until then newEntry owns it and entry is just a view of it.
        newEntry = std::make_unique<SOCKET_ENTRY>();
        newEntry->strServerKey = strServerKey;
        newEntry->sockEx = m_options.linkFactory();
        if (!newEntry->sockEx) return pal::E_FAIL;
        entry = newEntry.get();
    }
    entry->sockEx->SetLinkInfo(usProtocol, usUserType, strServerKey, m_strAdapter);
    if (m_options.createTray) m_options.createTray();

    if (entry->sockEx->InitSocketClass() == 0) {
        char text[512];
        std::snprintf(text, sizeof text,
                      EXLC("Socket class initialization failed(%s:%d). Please try again later."),
                      strAddr.c_str(), static_cast<int>(lPort));
        if (pstrRetErrMsg != nullptr) *pstrRetErrMsg = text;
        ZLOG_ERR0(ZELLOG_TAG_SVRD, text);
        return pal::E_FAIL;  // a new entry goes with newEntry
    }
    std::string errMsg;
    if (entry->sockEx->ConnectHost(strPrjName, strAddr, lPort, clientPid, dwWndClient, &cookie, &mapName,
                                   &meteredName, &errMsg) == 0) {
        // The caller gets at most 255 bytes of the link's error text.
        if (errMsg.size() > 255) errMsg.resize(255);
        if (pstrRetErrMsg != nullptr) *pstrRetErrMsg = errMsg;
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Socket Connect Fail! - Address(%s) Port(%ld)"), strAddr.c_str(),
                 static_cast<long>(lPort));
        return pal::E_FAIL;
    }
    RegisterClient(entry, std::move(newEntry), cookie);
    if (pstrRetMapName != nullptr) *pstrRetMapName = mapName;
    if (pstrRetMutexName != nullptr) *pstrRetMutexName = meteredName;
    if (pServerPID != nullptr) *pServerPID = static_cast<std::int32_t>(pal::Process::CurrentId());
    if (pCookie != nullptr) *pCookie = cookie;
    ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Connect Succeed! - Address(%s) Port(%ld) Cookie(%ld) , MapName(%s))"),
               strAddr.c_str(), static_cast<long>(lPort), static_cast<long>(cookie), mapName.c_str());
    // The watch starts last, when the cookie is registered and a lookup by it finds the entry.
    m_options.startWatch(GetCmdWnd(), clientPid, cookie);
    return pal::S_OK;
}

// Detaches one client from its link but leaves the client reference count alone; code that also
// holds a reference must call ReleaseRefClient itself, as HandOverRestart does.
pal::HRESULT CWexSocket::Close(pal::DWORD dwCookie) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    if (dwCookie == 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Cookie value can not be 0 - Cookie(%ld)"),
                 static_cast<long>(dwCookie));
        return pal::E_FAIL;
    }
    IHostLink* link = FindCookie(dwCookie);
    if (link == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! WexServer is already shut down - Cookie(%ld)"),
                 static_cast<long>(dwCookie));
        return pal::E_FAIL;
    }
    // The link is told first, because DetachClient may remove the entry that holds it. If the link
    // refuses, the cookie stays registered.
    if (link->Close(dwCookie) != 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Socket Close Fail! - Cookie(%ld)"), static_cast<long>(dwCookie));
        return pal::E_FAIL;
    }
    if (DetachClient(dwCookie) != 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Fine ServerKey Fail! - Cookie(%ld)"), static_cast<long>(dwCookie));
        return pal::E_FAIL;
    }
    ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Close Succeed! - Cookie(%ld)"), static_cast<long>(dwCookie));
    return pal::S_OK;
}

// A request refused before it reaches the link has its slot for lMapID discarded here, since no
// link will take it over. Once link->SendRQ has been called, this method no longer touches the
// slot, even on failure.
pal::HRESULT CWexSocket::SendRQ(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType,
                                std::int32_t lMapID, pal::DWORD dwInxID, const std::string& strSubject,
                                std::int32_t lUserFlag, std::int32_t lTimeOut, std::int32_t* plRQID) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    IHostLink* link = FindCookie(dwCookie);
    if (link == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! Cookie(%ld)"), static_cast<long>(dwCookie));
        DiscardRequestSlot(lMapID);
        return pal::E_FAIL;
    }
    if (!link->IsConnected()) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Connection is closed! - Subject(%s) MapID(%ld)"), strSubject.c_str(),
                 static_cast<long>(lMapID));
        DiscardRequestSlot(lMapID);
        return pal::E_FAIL;
    }
    // Ids below 10 mean failure: 9 gives E_FAIL, 10 gives S_OK. The caller receives the value in
    // both cases, but nothing is written when the request was refused earlier.
    const std::int32_t id =
        link->SendRQ(dwCookie, dwHandle, sRecvType, lMapID, dwInxID, strSubject, lUserFlag, lTimeOut, 1);
    if (plRQID != nullptr) *plRQID = id;
    if (id < 10) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("SendRQ Fail! - Subject(%s) MapID(%ld)"), strSubject.c_str(),
                 static_cast<long>(lMapID));
        return pal::E_FAIL;
    }
    return pal::S_OK;
}

void CWexSocket::DiscardRequestSlot(std::int32_t lMapID) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    m_RefusedSlots.DiscardRQ(lMapID);
}

pal::HRESULT CWexSocket::SendRQClr(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    IHostLink* link = FindCookie(dwCookie);
    if (link == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! Cookie(%ld)"), static_cast<long>(dwCookie));
        return pal::E_FAIL;
    }
    if (!link->IsConnected()) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Connection is closed!"));
        return pal::E_FAIL;
    }
    // Zero means failure here, unlike link->Close, where zero is success.
    if (link->DeleteRQ(dwCookie, dwHandle, sRecvType) == 0) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("SendRQClr Fail!"));
        return pal::E_FAIL;
    }
    ZLOG0(ZELLOG_TAG_SVRD, ZELWEXLOG_RQ, EXLC("SendRQClr Succeed!"));
    return pal::S_OK;
}

// The flag is cleared even when there is no window left to kill the timer on, so it does not
// outlive the window.
void CWexSocket::KillExitTimer() {
    if (m_bExitTimerSet && m_pCmdWnd) pal::KillTimer(m_pCmdWnd->GetSafeHwnd(), EXIT_TIMER_ID);
    m_bExitTimerSet = false;
}

// This reference count is separate from the cookies: it follows clients of the server object,
// while lSockCnt follows clients of one link.
pal::HRESULT CWexSocket::AddRefClient() {
    ++m_lClientRef;
    KillExitTimer();  // a client came back before the exit timer ran out
    return pal::S_OK;
}

// The exit timer starts only when the last reference is gone, no link is left and the command
// window exists. With a count of 0 and one link still open nothing is started. The flag is set
// only if the timer really was.
pal::HRESULT CWexSocket::ReleaseRefClient() {
    const std::int32_t count = --m_lClientRef;
    if (count <= 0 && GetLinkCount() == 0 && m_pCmdWnd) {
        if (pal::SetTimer(m_pCmdWnd->GetSafeHwnd(), EXIT_TIMER_ID, m_options.exitDelayMs) != 0)
            m_bExitTimerSet = true;
    }
    return pal::S_OK;
}

void CWexSocket::OnExitTimer() {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    // A window timer keeps firing until it is killed, so it is stopped before the conditions are
    // checked again.
    KillExitTimer();
    // Ends the process only while no client and no link has come back meanwhile.
    if (m_lClientRef.load() <= 0 && GetLinkCount() == 0) m_options.quit();
}

pal::HRESULT CWexSocket::NewServerKey(std::string* pstrServerKey) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    if (pstrServerKey == nullptr) return pal::E_POINTER;
    *pstrServerKey = NewGuidText();
    return pstrServerKey->empty() ? pal::E_FAIL : pal::S_OK;
}

// An unknown cookie gives both E_FAIL and a false value, so a caller that reads only the value
// still sees "not connected".
pal::HRESULT CWexSocket::IsConnected(pal::DWORD dwCookie, bool* plVal) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    IHostLink* link = FindCookie(dwCookie);
    if (link == nullptr) {
        if (plVal != nullptr) *plVal = false;
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! - Cookie(%ld)"), static_cast<long>(dwCookie));
        return pal::E_FAIL;
    }
    if (plVal != nullptr) *plVal = link->IsConnected();
    return pal::S_OK;
}

pal::HRESULT CWexSocket::SetData(const std::string& strServerKey, std::int32_t key, const ShareVar& newVal1,
                                 const ShareVar& newVal2) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    SOCKET_ENTRY* entry = FindServerKey(strServerKey);
    if (entry == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindServerKey Fail!(%d)"), key);
        return pal::E_FAIL;
    }
    // The link signals a refused key or value with 0, which becomes E_INVALIDARG; E_FAIL is kept
    // for an unknown server key.
    if (entry->sockEx->SetData(key, newVal1, newVal2) == 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("SetData Fail!(%d)"), key);
        return pal::E_INVALIDARG;
    }
    return pal::S_OK;
}

// Returns one fixed-size record per link as an encrypted byte block. pVal1 holds the index of the
// key in the fixed key table, and the caller must decrypt with the same one.
pal::HRESULT CWexSocket::GetServerList(const ShareVar* pVal1, ShareVar* pVal2) {
    if (pVal1 == nullptr || pVal1->type != vt::I4 || pVal1->AsI4() < 0 || pVal1->AsI4() >= FIXED_KEY_COUNT) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Key value entered incorrectly.- INFO_SERVER_LIST"));
        return pal::E_INVALIDARG;
    }
    std::vector<SERVER_LIST_RECORD> records;
    {
        // The lock is held only while the records are collected. They are copies, so loading the
        // table and encrypting need no lock.
        pal::RecursiveMutexLock lock(m_csTable);
        for (auto& [key, entry] : m_mapServerKey) {
            IHostLink& link = *entry->sockEx;
            // The record must start zeroed, because CopyField relies on it for the terminators and
            // shorter texts leave the rest of a field untouched.
            SERVER_LIST_RECORD rec{};
            CopyField(rec.szServerName, sizeof rec.szServerName, TextOf(link, INFO_ADDRESS_NAME));
            CopyField(rec.szProjects, sizeof rec.szProjects, TextOf(link, INFO_PROJECT_NAME));
            CopyField(rec.szServerKey, sizeof rec.szServerKey, entry->strServerKey);
            ShareVar reply;
            link.GetData(INFO_SIGNON_RP, &reply, nullptr);
            // Takes at most the first 45 bytes of the sign-on reply, or fewer if the reply is
            // shorter.
            std::memcpy(rec.szUserId, reply.bytes.data(), std::min<std::size_t>(reply.bytes.size(), 45));
            rec.usProtocol = static_cast<std::uint16_t>(std::atoi(TextOf(link, INFO_PROTOCOL).c_str()));
            rec.usUserType = static_cast<std::uint16_t>(std::atoi(TextOf(link, INFO_USERTYPE).c_str()));
            records.push_back(rec);
        }
    }
    const auto table = LoadFixedKeyTable(m_options.fixedKeyPath);
    // A table that cannot be loaded becomes an empty key, which the length test below turns into
    // E_FAIL. That test must come before the cipher set-up, which gets only a pointer and no
    // length.
    const std::string fixedKey = table ? (*table)[static_cast<std::size_t>(pVal1->AsI4())] : std::string();
    wexshare::SessionCipher cipher;
    if (fixedKey.size() < FIXED_KEY_LEN ||
        !wexshare::SessionCipherInit(cipher, reinterpret_cast<const unsigned char*>(fixedKey.data()))) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("SetPrivateKey Fail!"));
        return pal::E_FAIL;
    }
    const auto length = static_cast<std::int32_t>(records.size() * sizeof(SERVER_LIST_RECORD));
    auto* data = reinterpret_cast<unsigned char*>(records.data());
    // The cipher works on whole blocks and keeps the length; a short tail stays as it is.
    const std::int32_t done = wexshare::SessionCipherCrypt(cipher.encCtx, nullptr, data, length);
    // For 200 bytes the expected result is 200 - 8 = 192, and the last 8 bytes are returned
    // unencrypted. Any other count is treated as a failure.
    if (done != length - length % 16) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Encryption size is different. src(%d), Tag(%d)"), length, done);
        return pal::E_FAIL;
    }
    if (pVal2 != nullptr) *pVal2 = ShareVar::Bytes(data, static_cast<std::size_t>(length));
    return pal::S_OK;
}

// The keys named in the switch are answered by the server itself, and the rest are passed to the
// link of strServerKey. Only the connect count and connection state among the former use
// strServerKey.
pal::HRESULT CWexSocket::GetData(const std::string& strServerKey, std::int32_t key, ShareVar* pVal1,
                                 ShareVar* pVal2) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    // Having no links is not an error: the caller gets S_OK with both values empty.
    const auto noLinks = [&] {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("There is no list of servers to which you are connecting"));
        if (pVal1 != nullptr) *pVal1 = ShareVar::Empty();
        if (pVal2 != nullptr) *pVal2 = ShareVar::Empty();
        return pal::S_OK;
    };
    switch (key) {
        case INFO_SERVER_LIST:
            // The index is checked before the links are counted, so a wrong one is refused even
            // when there is nothing to list.
            if (pVal1 == nullptr || pVal1->type != vt::I4 || pVal1->AsI4() < 0 ||
                pVal1->AsI4() >= FIXED_KEY_COUNT) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Key value entered incorrectly.- INFO_SERVER_LIST"));
                return pal::E_INVALIDARG;
            }
            if (GetLinkCount() == 0) return noLinks();
            return GetServerList(pVal1, pVal2);
        case INFO_CONNECT_COUNT:
        case INFO_ISCONNECT: {
            // FindServerKey takes the same lock again, which works because it is recursive.
            // Holding it here keeps the entry in place while it is read.
            pal::RecursiveMutexLock lock(m_csTable);
            SOCKET_ENTRY* entry = FindServerKey(strServerKey);
            if (entry == nullptr) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindServerKey Fail!(%d)"), key);
                return pal::E_FAIL;
            }
            if (key == INFO_CONNECT_COUNT) {
                ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("Connected Count - SockCnt(%ld)"),
                           static_cast<long>(entry->lSockCnt));
                if (pVal1 != nullptr) *pVal1 = ShareVar::Text(std::to_string(entry->lSockCnt));
            } else if (pVal1 != nullptr) {
                *pVal1 = ShareVar::Text(entry->sockEx->IsConnected() ? "1" : "0");
            }
            return pal::S_OK;
        }
        case INFO_SERVER_HWND:
            if (pVal1 != nullptr) *pVal1 = ShareVar::UI4(GetCmdWnd());
            return pal::S_OK;
        case INFO_ISVALIDSERVERKEY:
            if (pVal1 == nullptr || pVal1->type != vt::BSTR) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Key value entered incorrectly - INFO_ISVALIDSERVERKEY"));
                return pal::E_INVALIDARG;
            }
            if (pVal2 != nullptr) *pVal2 = ShareVar::Text(FindServerKey(pVal1->text) != nullptr ? "1" : "0");
            return pal::S_OK;
        case INFO_COOKIEFROMPRJ: {
            if (pVal1 == nullptr || pVal1->type != vt::BSTR) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Key value entered incorrectly - INFO_COOKIEFROMPRJ"));
                return pal::E_INVALIDARG;
            }
            if (GetLinkCount() == 0) return noLinks();
            // The empty default is what the caller sees when no link knows the project; the result
            // is S_OK all the same. If several links match, the first in map order wins.
            if (pVal2 != nullptr) *pVal2 = ShareVar::Empty();
            pal::RecursiveMutexLock lock(m_csTable);
            for (auto& [serverKey, entry] : m_mapServerKey) {
                if (const pal::DWORD cookie = entry->sockEx->FindByProject(pVal1->text); cookie != 0) {
                    if (pVal2 != nullptr) *pVal2 = ShareVar::I4(static_cast<std::int32_t>(cookie));
                    break;
                }
            }
            return pal::S_OK;
        }
        default:
            break;
    }
    SOCKET_ENTRY* entry = FindServerKey(strServerKey);
    if (entry == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindServerKey Fail!(%d)"), key);
        return pal::E_FAIL;
    }
    if (entry->sockEx->GetData(key, pVal1, pVal2) == 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("GetData Fail(%d)"), key);
        return pal::E_INVALIDARG;
    }
    return pal::S_OK;
}

// Returns S_FALSE and leaves the output untouched when nothing matches. Several links may have the
// same address and port, so a credential that does not match moves on to the next entry instead of
// ending the search.
pal::HRESULT CWexSocket::GetServerKey(const std::string& strIP, std::int32_t lPort, const std::string& strID,
                                      const std::string& strPass, std::string* pstrServerKey) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    if (pstrServerKey == nullptr) return pal::E_POINTER;
    pal::RecursiveMutexLock lock(m_csTable);
    for (auto& [cookie, entry] : m_mapCookie) {
        IHostLink& link = *entry->sockEx;
        if (TextOf(link, INFO_ADDRESS) != strIP || std::atoi(TextOf(link, INFO_PORT).c_str()) != lPort)
            continue;
        // The key names a sign-on: it goes only to a caller that knows the sign-on's credential.
        if (!link.MatchesCredential(strID, strPass)) continue;
        *pstrServerKey = entry->strServerKey;
        return pal::S_OK;
    }
    return pal::S_FALSE;
}

// The link hears of the ended client at once, but the detaching is posted: it may remove the entry
// that holds this very link, and it may ask the process to quit.
void CWexSocket::OnClientExited(pal::DWORD dwCookie) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    IHostLink* link = FindCookie(dwCookie);
    if (link == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! Cookie(%ld)"), static_cast<long>(dwCookie));
        return;
    }
    link->OnClientExited(dwCookie);
    PostClientCleanup(dwCookie);
}

void CWexSocket::PostClientCleanup(pal::DWORD dwCookie) {
    // The clean-up travels through the tray window; a server without one (no tray, or the tray
    // window could not be made) still runs it through its command window, since otherwise the
    // ended client's count and reference would stay and the server would never end.
    const pal::HWND target = m_hTrayWnd != 0 ? m_hTrayWnd : GetCmdWnd();
    pal::PostMessage(target, UM_CLIENT_CLEANUP, 0, static_cast<pal::LPARAM>(dwCookie));
}

// Joins the project names of all links but self with commas and skips links without one: "trade",
// an empty name and "quote" give "trade,quote". With a null self no link is left out.
std::string CWexSocket::OtherProjectNames(const IHostLink* self) {
    std::string names;
    pal::RecursiveMutexLock lock(m_csTable);
    for (auto& [key, entry] : m_mapServerKey) {
        if (entry->sockEx.get() == self) continue;
        const std::string projects = TextOf(*entry->sockEx, INFO_PROJECT_NAME);
        if (projects.empty()) continue;
        if (!names.empty()) names += ',';
        names += projects;
    }
    return names;
}

// Gives back what an ended client held: its cookie and one reference. If Close has already
// detached the cookie, the method stops before ReleaseRefClient and the count is unchanged.
void CWexSocket::ClientCleanup(pal::DWORD dwCookie) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    if (DetachClient(dwCookie) != 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! - Cookie(%ld)"), static_cast<long>(dwCookie));
        return;
    }
    ReleaseRefClient();
    // Quits at once when the last reference is gone, without waiting for the exit timer and
    // without regard to links that are still open.
    if (m_lClientRef.load() < 1) m_options.quit();
}

void CWexSocket::CloseAllLinks() {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    pal::RecursiveMutexLock lock(m_csTable);
    // The links are closed with cookie 0, a value that Close refuses from clients, in place of a
    // single client's cookie.
    for (auto& [key, entry] : m_mapServerKey)
        entry->sockEx->Close(0);
    // The cookie rows point at entries owned by the other map, so they are cleared first. The
    // client reference count is not changed here.
    m_mapCookie.clear();
    m_mapServerKey.clear();
}

// Only answers whether a restart is possible and changes nothing. A count of 3 gives S_FALSE and
// logs 2 more clients.
pal::HRESULT CWexSocket::RestartVadro() {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    const std::int32_t count = m_lClientRef.load();
    if (count > 1) {
        ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("RestartVadro Return - %d more clients connected"),
                   static_cast<int>(count - 1));
        return pal::S_FALSE;
    }
    return pal::S_OK;
}

// Prepares the restart of the main program: the server joins the link of dwCookie, leaves the
// server key in the registry and starts a wait on process dwProcessID. The later Connect of a
// "trade" client completes it through HandOverRestart.
pal::HRESULT CWexSocket::RestartVadroConfirm(pal::DWORD dwCookie, pal::DWORD dwProcessID) {
    PAL_ASSERT_OWNER(m_thread, "the server object runs on the thread that made it");
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, EXLC("RestartVadro Start"));
    const std::int32_t count = m_lClientRef.load();
    if (count > 1) {
        ZLOG_TRACE(ZELLOG_TAG_SVRD, EXLC("RestartVadro Return - %d more clients connected"),
                   static_cast<int>(count - 1));
        return pal::S_FALSE;
    }
    // The link's settings are copied out under the lock, so Connect can use them after it is
    // released.
    std::string strKey, strAddr;
    std::int32_t lPort = 0;
    std::uint16_t usProtocol = 0, usUserType = 0;
    {
        pal::RecursiveMutexLock lock(m_csTable);
        auto it = m_mapCookie.find(dwCookie);
        if (it == m_mapCookie.end()) {
            ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("RestartVadro - Cookie Not Found"));
            return pal::E_FAIL;
        }
        IHostLink& link = *it->second->sockEx;
        strKey = it->second->strServerKey;
        strAddr = TextOf(link, INFO_ADDRESS);
        lPort = std::atoi(TextOf(link, INFO_PORT).c_str());
        usProtocol = static_cast<std::uint16_t>(std::atoi(TextOf(link, INFO_PROTOCOL).c_str()));
        usUserType = static_cast<std::uint16_t>(std::atoi(TextOf(link, INFO_USERTYPE).c_str()));
    }
    // Checked before anything is changed, so a failure here needs no undo.
    if (dwProcessID == 0 || !pal::Process::IsAlive(dwProcessID)) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("RestartVadro - OpenProcess Error"));
        return pal::E_FAIL;
    }
    // The server attaches itself to the link so that the link outlives the old main program.
    pal::DWORD ownCookie = 0;
    std::string errMsg;
    // Connect demands a real window, so the command window must exist. m_dwRestartCookie is set
    // only further down; on a first restart this "trade" connection therefore does not trigger the
    // hand-over itself.
    if (Connect(strKey, "trade", strAddr, lPort, usProtocol, usUserType,
                static_cast<std::int32_t>(pal::Process::CurrentId()), GetCmdWnd(), nullptr, &ownCookie,
                nullptr, nullptr, &errMsg) != pal::S_OK) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("RestartVadro - Attach Connection Error(%s)"), errMsg.c_str());
        return pal::E_FAIL;
    }
    // Matches the server's own cookie with a reference. The old main program and the server make
    // 2; when the program ends, 1 remains, so ClientCleanup does not quit.
    AddRefClient();
    // Reverses the attachment and the reference together, for the steps from here on that can
    // fail.
    const auto undo = [&] {
        Close(ownCookie);
        ReleaseRefClient();
        return pal::E_FAIL;
    };
    if (!pal::Registry::CreateKey(pal::HKEY_CURRENT_USER, TRADE_SYSTEM_KEY)) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("RestartVadro - RegCreateKeyEx Error"));
        return undo();
    }
    // The launch key for the new main program; it is removed again at the hand-over.
    if (!pal::Registry::SetString(pal::HKEY_CURRENT_USER, TRADE_SYSTEM_KEY, CONN_KEY_VALUE, strKey)) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("RestartVadro - RegSetValueEx Error"));
        return undo();
    }
    // An earlier wait is replaced. The cookie is stored only after the last step that can fail, so
    // a non-zero m_dwRestartCookie means a prepared restart.
    CancelRestartWait();
    m_pRestartWait = std::make_unique<CRestartWait>(dwProcessID);
    m_dwRestartCookie = ownCookie;
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, EXLC("RestartVadro - Success"));
    // Paired with releaseObject in HandOverRestart.
    if (m_options.holdObject) m_options.holdObject();
    return pal::S_OK;
}

// Runs inside Connect, after the new "trade" client is registered. The cookie is set to zero
// first, so a later "trade" connection does not hand over again. As the link is still in the map,
// ReleaseRefClient starts no exit timer.
void CWexSocket::HandOverRestart() {
    const pal::DWORD own = std::exchange(m_dwRestartCookie, 0);
    Close(own);
    ReleaseRefClient();
    // The "trade" client that takes the link over is the main program, started already: the
    // restart wait is dropped, since at the old process's end it would start a second one.
    m_pRestartWait.reset();
    // The launch key has served its purpose: it does not stay in the user's store.
    pal::Registry::DeleteValue(pal::HKEY_CURRENT_USER, TRADE_SYSTEM_KEY, CONN_KEY_VALUE);
    if (m_options.releaseObject) m_options.releaseObject();
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, EXLC("Connect - Restart Vadro Success"));
}

// Drops only the wait; the server's own cookie and the launch key are left as they are.
void CWexSocket::CancelRestartWait() {
    m_pRestartWait.reset();
}
