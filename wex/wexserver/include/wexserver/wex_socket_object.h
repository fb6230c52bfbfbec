#pragma once

// The COM object WexSocket: IWexSocket over CWexSocket. Texts cross as BSTRs (CP949 inside
// the server), values as VARIANTs (ShareVar inside). The program's class factory makes the
// one object; what the object needs from the program comes from SetServerConfig.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pal/com.h"
#include "wexserver/server_module.h"
#include "wexserver/wex_socket.h"
#include "wexshare/iwexsocket.h"
#include "wexshare/share_value.h"
#include "wexshare/share_variant.h"

namespace wexsvr {

// The tray of the object: its icon and its window. Create() makes what is missing.
class ITrayHost {
public:
    virtual ~ITrayHost() = default;
    virtual void Create() = 0;
};

struct ServerConfig {
    HostLinkFactory linkFactory;
    std::uint32_t exitDelayMs = EXIT_DELAY_MS;
    std::string fixedKeyPath;         // empty: the installation's
    CServerModule* module = nullptr;  // keeps the process while a restart is pending
    std::function<std::unique_ptr<ITrayHost>(CWexSocket&)> makeTray;  // none: no tray
};
// The configuration of objects made from now on.
void SetServerConfig(ServerConfig config);

// The registration of the class (switches /RegServer and friends); `program` is the server's path.
pal::com::ClassInfo WexSocketClassInfo(const std::string& program);

}  // namespace wexsvr

class CWexSocketObject final : public pal::com::ComObject<IWexSocket> {
public:
    CWexSocketObject();
    ~CWexSocketObject() override;

    // The tray, then the command window with the socket-count mapping; E_FAIL without a window.
    pal::HRESULT FinalConstruct();
    // Quiet failure handlers for the rest of the process, then the command window and the
    // mapping go. Runs once (again from the destructor).
    void FinalRelease();

    CWexSocket& Socket() { return *m_socket; }

    pal::HRESULT Connect(pal::BSTR bstrServerKey, pal::BSTR bstrPrjName, pal::BSTR bstrAddr, pal::LONG lPort,
                         pal::USHORT usProtocol, pal::USHORT usUserType, pal::LONG lClientPID,
                         pal::ULONG dwWndClient, pal::LONG* pServerPID, pal::ULONG* pCookie,
                         pal::BSTR* pbstrRetMapName, pal::BSTR* pbstrRetMutexName,
                         pal::BSTR* pbstrRetErrMsg) override;
    pal::HRESULT Close(pal::ULONG dwCookie) override;
    pal::HRESULT SendSB(pal::ULONG, pal::BSTR, pal::VARIANT_BOOL*) override;
    pal::HRESULT SendSBClear(pal::ULONG, pal::BSTR, pal::VARIANT_BOOL*) override;
    pal::HRESULT SendRQ(pal::ULONG dwCookie, pal::ULONG dwHandle, pal::SHORT sRecvType, pal::LONG lMapID,
                        pal::ULONG dwInxID, pal::BSTR bstrSubject, pal::LONG lUserFlag, pal::LONG lTimeOut,
                        pal::LONG* plRQID) override;
    pal::HRESULT AddRefClient() override;
    pal::HRESULT ReleaseRefClient() override;
    pal::HRESULT get_NewServerKey(pal::BSTR* pbstrServerKey) override;
    pal::HRESULT get_IsConnected(pal::ULONG dwCookie, pal::VARIANT_BOOL* plVal) override;
    pal::HRESULT SetData(pal::BSTR bstrServerKey, pal::LONG key, const pal::VARIANT& newVal1,
                         const pal::VARIANT& newVal2) override;
    pal::HRESULT GetData(pal::BSTR bstrServerKey, pal::LONG key, pal::VARIANT* pVal1,
                         pal::VARIANT* pVal2) override;
    pal::HRESULT GetServerKey(pal::BSTR bstrIP, pal::LONG lPort, pal::BSTR bstrID, pal::BSTR bstrPass,
                              pal::BSTR* pbstrServerKey) override;
    pal::HRESULT SendMultiSB(pal::ULONG, pal::BSTR, pal::VARIANT_BOOL*) override;
    pal::HRESULT SendMultiSBClear(pal::ULONG, pal::BSTR, pal::VARIANT_BOOL*) override;
    pal::HRESULT SendRQClr(pal::ULONG dwCookie, pal::ULONG dwHandle, pal::SHORT sRecvType) override;
    pal::HRESULT SendPublish(pal::ULONG, pal::LONG, pal::BSTR) override;
    pal::HRESULT RestartVadro() override;
    pal::HRESULT RestartVadroConfirm(pal::ULONG dwCookie, pal::ULONG dwProcessID) override;

private:
    wexsvr::ServerConfig m_config;
    std::unique_ptr<wexsvr::ITrayHost> m_tray;
    std::unique_ptr<CWexSocket> m_socket;
    bool m_bReleased = false;
};
