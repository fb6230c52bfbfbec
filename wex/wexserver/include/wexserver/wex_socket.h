#pragma once

// The PC server's one shared object: the table of host links and attached clients, client
// reference counting and the shut-down timing, and the data calls the object answers itself.
// The COM interface IWexSocket is a thin layer over these methods (texts as CP949 bytes,
// values as ShareVar).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "pal/thread_annotations.h"
#include "pal/thread_check.h"
#include "pal/types.h"
#include "wexserver/client_watch.h"
#include "wexserver/host_link.h"
#include "wexshare/key_table.h"
#include "wexshare/mng_mem.h"
#include "wexshare/share_value.h"

class CCmdWnd;
namespace wexsvr {
class CRestartWait;
}

// One host link with the clients attached through it.
struct SOCKET_ENTRY {
    std::string strServerKey;
    std::int32_t lSockCnt = 0;
    std::unique_ptr<wexsvr::IHostLink> sockEx;
};

namespace wexsvr {

// A server key: 38 characters with "-" at 9, 14, 19 and 24 (the braces are not tested).
bool IsServerKeyFormat(const std::string& strKey);
// A new GUID in its 38-character text form, from the system's random source.
std::string NewGuidText();

inline constexpr std::uint32_t EXIT_TIMER_ID = 1;
inline constexpr std::uint32_t EXIT_DELAY_MS = 3000;

// INFO_SERVER_LIST record, one per link.
#pragma pack(push, 1)
struct SERVER_LIST_RECORD {
    char szServerName[260];
    char szProjects[260];
    char szServerKey[260];
    char szUserId[260];
    std::uint16_t usProtocol;
    std::uint16_t usUserType;
};
#pragma pack(pop)
static_assert(sizeof(SERVER_LIST_RECORD) == 1044);

}  // namespace wexsvr

class CWexSocket {
public:
    struct Options {
        wexsvr::HostLinkFactory linkFactory;  // makes a host link for a new server key
        std::function<void()> quit;           // ends the main loop (default: WM_QUIT to this thread)
        std::function<bool(pal::HWND, pal::DWORD, pal::DWORD)> startWatch;  // default: StartClientWatch
        std::uint32_t exitDelayMs = wexsvr::EXIT_DELAY_MS;
        std::string fixedKeyPath;  // default: DefaultFixedKeyTablePath()
        // Makes the tray when it is not there (Connect calls it before a link connects).
        std::function<void()> createTray;
        // A reference of the object's own that keeps the process running while a restart is
        // pending (taken when a restart is armed, given back at the hand-over).
        std::function<void()> holdObject;
        std::function<void()> releaseObject;
    };

    explicit CWexSocket(Options options);
    ~CWexSocket();
    CWexSocket(const CWexSocket&) = delete;
    CWexSocket& operator=(const CWexSocket&) = delete;

    // Final construction: the command window and the socket-count mapping. E_FAIL when the
    // window cannot be made.
    pal::HRESULT FinalConstruct();
    // Final release: the socket-count mapping and the command window go.
    void FinalRelease();

    // The process-wide object (set by the constructor), or nullptr.
    static CWexSocket* Instance();

    // ---- IWexSocket ----
    pal::HRESULT Connect(const std::string& strServerKey, const std::string& strPrjName,
                         const std::string& strAddr, std::int32_t lPort, std::uint16_t usProtocol,
                         std::uint16_t usUserType, std::int32_t lClientPID, pal::DWORD dwWndClient,
                         std::int32_t* pServerPID, pal::DWORD* pCookie, std::string* pstrRetMapName,
                         std::string* pstrRetMutexName, std::string* pstrRetErrMsg);
    pal::HRESULT Close(pal::DWORD dwCookie);
    pal::HRESULT SendRQ(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType, std::int32_t lMapID,
                        pal::DWORD dwInxID, const std::string& strSubject, std::int32_t lUserFlag,
                        std::int32_t lTimeOut, std::int32_t* plRQID);
    pal::HRESULT SendRQClr(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType);
    // SendSB, SendSBClear, SendMultiSB, SendMultiSBClear and SendPublish: these travel as
    // commands of the command window; through the interface they answer S_OK and do nothing.
    pal::HRESULT SendSubscriptionNoOp() { return pal::S_OK; }
    pal::HRESULT AddRefClient();
    pal::HRESULT ReleaseRefClient();
    pal::HRESULT NewServerKey(std::string* pstrServerKey);
    pal::HRESULT IsConnected(pal::DWORD dwCookie, bool* plVal);
    pal::HRESULT SetData(const std::string& strServerKey, std::int32_t key, const wexsvr::ShareVar& newVal1,
                         const wexsvr::ShareVar& newVal2);
    pal::HRESULT GetData(const std::string& strServerKey, std::int32_t key, wexsvr::ShareVar* pVal1,
                         wexsvr::ShareVar* pVal2);
    pal::HRESULT GetServerKey(const std::string& strIP, std::int32_t lPort, const std::string& strID,
                              const std::string& strPass, std::string* pstrServerKey);
    // Restart of the main program: S_FALSE while other clients are attached.
    pal::HRESULT RestartVadro();
    // Arms the restart: the server attaches itself to the caller's link, records the link's key
    // as the launch key and starts the main program again once dwProcessID has ended.
    pal::HRESULT RestartVadroConfirm(pal::DWORD dwCookie, pal::DWORD dwProcessID);
    // The server's own cookie while a restart is pending, else 0.
    pal::DWORD GetRestartCookie() const { return m_dwRestartCookie; }

    // ---- Services of the command window and the watch ----
    // The link of a cookie, or nullptr.
    wexsvr::IHostLink* FindCookie(pal::DWORD dwCookie);
    // The entry of a server key (first in cookie order), or nullptr.
    SOCKET_ENTRY* FindServerKey(const std::string& strServerKey);
    // A client process has ended (UM_CLIENT_EXITED): the link closes the client, then the
    // clean-up is posted to the tray window (or, without one, to the command window).
    void OnClientExited(pal::DWORD dwCookie);
    // Posts UM_CLIENT_CLEANUP for a client that its link has closed already (to the tray window,
    // or without one to the command window).
    void PostClientCleanup(pal::DWORD dwCookie);
    // The project names of every link but `self`, in server-key order, joined by ",".
    std::string OtherProjectNames(const wexsvr::IHostLink* self);
    // UM_CLIENT_CLEANUP: the client leaves the tables, its client reference goes, and with no
    // client left the process ends at once.
    void ClientCleanup(pal::DWORD dwCookie);
    // Timer 1 of the command window.
    void OnExitTimer();
    // Every link closed as a whole and destroyed; both tables emptied.
    void CloseAllLinks();
    // Frees the request slot of a command refused before any link read it (no link for the
    // cookie, or the link is not connected): once a command has reached the server its slot is
    // the server's, and the client leaves it alone whatever the answer.
    void DiscardRequestSlot(std::int32_t lMapID);

    pal::HWND GetCmdWnd() const;
    void SetTrayWnd(pal::HWND hTray) { m_hTrayWnd = hTray; }
    pal::HWND GetTrayWnd() const { return m_hTrayWnd; }
    // The table lock, for the tray's status list.
    pal::RecursiveMutex& TableLock() PAL_RETURN_CAPABILITY(m_csTable) { return m_csTable; }
    // One row per link in server-key order (call under TableLock()).
    template <class Fn>
    void ForEachLink(Fn&& fn) {
        pal::RecursiveMutexLock lock(m_csTable);
        for (auto& [key, entry] : m_mapServerKey)
            fn(*entry);
    }
    std::int32_t GetClientRefCount() const { return m_lClientRef.load(); }
    std::size_t GetLinkCount();
    const wexsvr::CSocketCount& GetSocketCount() const { return m_SocketCount; }
    const std::string& GetAdapterDescription() const { return m_strAdapter; }

private:
    bool AddressInUse(const std::string& strAddr, std::int32_t lPort);
    void RegisterClient(SOCKET_ENTRY* pEntry, std::unique_ptr<SOCKET_ENTRY> newEntry, pal::DWORD dwCookie);
    // 0 on success, -1 when the cookie has left the table.
    int DetachClient(pal::DWORD dwCookie);
    pal::HRESULT GetServerList(const wexsvr::ShareVar* pVal1, wexsvr::ShareVar* pVal2);
    void KillExitTimer();
    void HandOverRestart();
    void CancelRestartWait();

    Options m_options;
    std::atomic<std::int32_t> m_lClientRef{0};
    std::map<std::string, std::unique_ptr<SOCKET_ENTRY>> m_mapServerKey PAL_GUARDED_BY(m_csTable);
    std::map<pal::DWORD, SOCKET_ENTRY*> m_mapCookie PAL_GUARDED_BY(m_csTable);
    pal::RecursiveMutex m_csTable;
    std::string m_strAdapter;
    wexsvr::CSocketCount m_SocketCount;
    std::unique_ptr<CCmdWnd> m_pCmdWnd;
    // The request mappings as the refusals above see them (each link keeps its own for reading).
    wexshare::CMngMem m_RefusedSlots;
    pal::HWND m_hTrayWnd = 0;
    pal::DWORD m_dwMainThread = 0;
    bool m_bExitTimerSet = false;
    pal::DWORD m_dwRestartCookie = 0;
    std::unique_ptr<wexsvr::CRestartWait> m_pRestartWait;
    pal::ThreadOwner m_thread;  // the server object runs on the thread that made it
};
