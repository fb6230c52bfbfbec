// The manager of the process, the server object over IWexSocket, and the message-box route.

#include <memory>

#include "pal/com.h"
#include "wexclient/smart_client.h"
#include "wexshare/iwexsocket.h"
#include "wexshare/share_variant.h"
#include "zelutil/zellog.h"

namespace wexcli {

namespace {

// Null stands for the default factory, MakeWexSocketServer.
ServerObjectFactory g_factory = nullptr;
MessageBoxHandler g_boxHandler = nullptr;
// The one manager of the process, made by GetInstance and dropped by DestroyInstance or by the end
// of the outermost delivery.
std::unique_ptr<CSmartClient> g_instance;
int g_deliveries = 0;           // deliveries running on the manager's thread, nested
bool g_destroyPending = false;  // the last object went during one of them

// IServerObject over the PC server's IWexSocket: texts cross as BSTRs, values as VARIANTs.
class WexSocketServer final : public IServerObject {
public:
    explicit WexSocketServer(pal::com::ComPtr<IWexSocket> socket) : m_socket(std::move(socket)) {}

    // The five outputs are written whether or not the call succeeds, because the error text
    // matters most on failure. The caller must pass valid pointers and judge the call by the
    // returned code.
    pal::HRESULT Connect(const std::string& strServerKey, const std::string& strPrjName,
                         const std::string& strAddr, std::int32_t lPort, std::uint16_t usProtocol,
                         std::uint16_t usUserType, std::int32_t lClientPID, pal::HWND hWndClient,
                         std::int32_t* pServerPID, std::uint32_t* pCookie, std::string* pstrMapName,
                         std::string* pstrMutexName, std::string* pstrErrMsg) override {
        pal::com::Bstr key(strServerKey), prj(strPrjName), addr(strAddr), map, mutex, err;
        pal::LONG pid = 0;
        pal::ULONG cookie = 0;
        const pal::HRESULT hr =
            m_socket->Connect(key.get(), prj.get(), addr.get(), lPort, usProtocol, usUserType, lClientPID,
                              hWndClient, &pid, &cookie, map.Out(), mutex.Out(), err.Out());
        *pServerPID = pid;
        *pCookie = cookie;
        *pstrMapName = map.ToCp949();
        *pstrMutexName = mutex.ToCp949();
        *pstrErrMsg = err.ToCp949();
        return hr;
    }
    pal::HRESULT Close(std::uint32_t dwCookie) override { return m_socket->Close(dwCookie); }
    pal::HRESULT AddRefClient() override { return m_socket->AddRefClient(); }
    pal::HRESULT ReleaseRefClient() override { return m_socket->ReleaseRefClient(); }
    // The caller's text is replaced on success and left alone on failure.
    pal::HRESULT NewServerKey(std::string* pstrServerKey) override {
        pal::com::Bstr key;
        const pal::HRESULT hr = m_socket->get_NewServerKey(key.Out());
        if (pal::SUCCEEDED(hr)) *pstrServerKey = key.ToCp949();
        return hr;
    }
    pal::HRESULT GetData(const std::string& strServerKey, std::int32_t key, wexsvr::ShareVar* pVal1,
                         wexsvr::ShareVar* pVal2) override {
        // pVal1 travels both ways: its present value goes to the server in v1 and the answer comes
        // back in the same VARIANT. pVal2 is output alone, so v2 is sent without a value.
        pal::VARIANT v1, v2;
        wexsvr::ShareVarToVariant(*pVal1, &v1);
        pal::com::Bstr skey(strServerKey);
        const pal::HRESULT hr = m_socket->GetData(skey.get(), key, &v1, &v2);
        if (pal::SUCCEEDED(hr)) {
            // A value that cannot cross by value reads as empty.
            if (!wexsvr::VariantToShareVar(v1, pVal1)) *pVal1 = {};
            if (!wexsvr::VariantToShareVar(v2, pVal2)) *pVal2 = {};
        }
        // Both VARIANTs are cleared on success and failure alike, since v1 holds the converted
        // input even when the call fails.
        pal::VariantClear(&v1);
        pal::VariantClear(&v2);
        return hr;
    }
    pal::HRESULT SetData(const std::string& strServerKey, std::int32_t key, const wexsvr::ShareVar& newVal1,
                         const wexsvr::ShareVar& newVal2) override {
        pal::VARIANT v1, v2;
        wexsvr::ShareVarToVariant(newVal1, &v1);
        wexsvr::ShareVarToVariant(newVal2, &v2);
        pal::com::Bstr skey(strServerKey);
        // The VARIANTs are passed by value and stay owned here, so they are cleared after the call
        // has returned.
        const pal::HRESULT hr = m_socket->SetData(skey.get(), key, v1, v2);
        pal::VariantClear(&v1);
        pal::VariantClear(&v2);
        return hr;
    }
    pal::HRESULT RestartVadro() override { return m_socket->RestartVadro(); }
    pal::HRESULT RestartVadroConfirm(std::uint32_t dwCookie, std::uint32_t dwProcessID) override {
        return m_socket->RestartVadroConfirm(dwCookie, dwProcessID);
    }

private:
    pal::com::ComPtr<IWexSocket> m_socket;
};

}  // namespace

std::unique_ptr<IServerObject> MakeWexSocketServer(pal::HRESULT* phr) {
    // The marshaler is registered before the object is created, because a local or remote server
    // is reached through a proxy that needs it.
    wexshare::RegisterIWexSocketMarshaler();
    pal::com::ComPtr<IWexSocket> socket;
    // In-process server, in-process handler, local server, remote server.
    *phr = pal::CoCreateInstance(CLSID_WexSocket, nullptr,
                                 pal::CLSCTX_INPROC_SERVER | pal::CLSCTX_INPROC_HANDLER |
                                     pal::CLSCTX_LOCAL_SERVER | pal::CLSCTX_REMOTE_SERVER,
                                 IID_IWexSocket, socket.put_void());
    if (pal::FAILED(*phr) || !socket) return nullptr;
    return std::make_unique<WexSocketServer>(std::move(socket));
}

// A manager receives its factory when it is built, so a change here affects the next manager and
// not a running one. Passing null restores the default.
void SetServerObjectFactory(ServerObjectFactory factory) {
    g_factory = factory;
}

ServerObjectFactory GetServerObjectFactory() {
    return g_factory != nullptr ? g_factory : &MakeWexSocketServer;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    g_boxHandler = handler;
}

// Without a handler the message is dropped.
void ShowMessageBox(const char* text, const char* caption) {
    if (g_boxHandler != nullptr) g_boxHandler(text, caption);
}

CSmartClient& CSmartClient::GetInstance() {
    // Asking for the manager cancels a postponed destruction. If a sink releases the last object
    // and then creates another within the same delivery, the new object keeps the existing
    // manager.
    g_destroyPending = false;
    if (!g_instance)
        g_instance = std::make_unique<CSmartClient>(Options{GetServerObjectFactory(), nullptr, true});
    return *g_instance;
}

// This looks at g_instance directly, so a late message finds no manager and gets -1 instead of
// bringing a new one to life.
int TakePostedData(const void* record, void* pDest, std::int32_t nSize, std::int32_t* plLength) {
    if (!g_instance) return -1;
    return g_instance->SB().TakeStoredData(record, pDest, nSize, plLength);
}

bool CSmartClient::HasInstance() {
    return g_instance != nullptr;
}

// During a delivery the manager is still on the call stack, so destroying it at once would return
// into a dead object. The request is noted and the last DeliveryScope carries it out.
void CSmartClient::DestroyInstance() {
    if (g_deliveries > 0) {
        g_destroyPending = true;
        return;
    }
    g_destroyPending = false;
    g_instance.reset();
}

CSmartClient::DeliveryScope::DeliveryScope() {
    ++g_deliveries;
}

CSmartClient::DeliveryScope::~DeliveryScope() {
    // The count drops first, whatever the flag says. With two nested deliveries the inner one goes
    // from 2 to 1 and returns; the outer one reaches 0 and destroys the manager if that is still
    // pending.
    if (--g_deliveries > 0 || !g_destroyPending) return;
    g_destroyPending = false;
    g_instance.reset();
}

}  // namespace wexcli
