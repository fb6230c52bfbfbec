/*
 * Exposes the server's socket logic as a COM object. Each interface call is turned into a call on
 * the CWexSocket that the object owns: incoming BSTRs become CP949 strings, VARIANTs become
 * ShareVars, and results are converted back on the way out. The settings come from one
 * process-wide configuration that the constructor reads, so SetServerConfig has to run before the
 * first object is created. The constructor builds the socket, FinalConstruct adds the optional
 * tray and starts the socket, and FinalRelease shuts it down once, whether called directly or from
 * the destructor.
 */
#include "wexserver/wex_socket_object.h"

#include <cstring>

#include "wexserver/failure_handlers.h"

using namespace pal;
using namespace wexsvr;

namespace {

ServerConfig& Config() {
    // Built on first use, so reading it before SetServerConfig gives a default-constructed
    // configuration.
    static ServerConfig config;
    return config;
}

std::string Text(BSTR text) {
    return com::BstrToCp949(text);
}

// An [out] BSTR: a new string, or null for an empty text.
void SetOut(BSTR* target, const std::string& text) {
    // A null target is skipped, so callers may pass null for an output they do not want.
    if (target != nullptr) *target = text.empty() ? nullptr : com::BstrFromCp949(text);
}

}  // namespace

namespace wexsvr {

void SetServerConfig(ServerConfig config) {
    Config() = std::move(config);
}

com::ClassInfo WexSocketClassInfo(const std::string& program) {
    com::ClassInfo info;
    info.clsid = CLSID_WexSocket;
    info.description = WEXSOCKET_DESCRIPTION;
    info.prog_id = WEXSOCKET_PROGID;
    info.version_independent_prog_id = WEXSOCKET_INDEPENDENT_PROGID;
    // The caller's program is registered as the local server, so the class runs in a process of
    // its own and not inside the client.
    info.local_server = program;
    info.app_id = APPID_WexServer;
    info.app_name = WEXSERVER_APPID_NAME;
    info.app_program = WEXSERVER_APPID_PROGRAM;
    return info;
}

}  // namespace wexsvr

CWexSocketObject::CWexSocketObject() : m_config(Config()) {
    CWexSocket::Options options;
    options.linkFactory = m_config.linkFactory;
    options.exitDelayMs = m_config.exitDelayMs;
    options.fixedKeyPath = m_config.fixedKeyPath;
    // The tray is looked up when the callback runs, not when it is stored: the socket is built
    // here, before FinalConstruct makes the tray, and there may be no tray at all.
    options.createTray = [this] {
        if (m_tray) m_tray->Create();
    };
    // The pending restart's own reference: it keeps the object and the process.
    options.holdObject = [this] {
        AddRef();
        if (m_config.module != nullptr) m_config.module->Lock();
    };
    // Undoes holdObject in reverse order. Release comes last because it may delete this object,
    // after which m_config could no longer be read.
    options.releaseObject = [this] {
        if (m_config.module != nullptr) m_config.module->Unlock();
        Release();
    };
    m_socket = std::make_unique<CWexSocket>(std::move(options));
}

// The shutdown has to come first, while the socket still exists; it does nothing if FinalRelease
// has already run.
CWexSocketObject::~CWexSocketObject() {
    FinalRelease();
    // The tray holds a reference to the socket and clears its window there when it goes.
    m_tray.reset();
    m_socket.reset();
}

HRESULT CWexSocketObject::FinalConstruct() {
    // Without a makeTray function, or when it returns null, the object runs without a tray. The
    // tray is in place before the socket starts, so createTray already finds it during the
    // socket's FinalConstruct.
    if (m_config.makeTray) {
        m_tray = m_config.makeTray(*m_socket);
        if (m_tray) m_tray->Create();
    }
    return m_socket->FinalConstruct();
}

void CWexSocketObject::FinalRelease() {
    // Sets the flag and tests its old value in one step, so a second call, such as the
    // destructor's, returns before touching the socket.
    if (std::exchange(m_bReleased, true)) return;
    InstallFailureHandlers();
    m_socket->FinalRelease();
}

HRESULT CWexSocketObject::Connect(BSTR bstrServerKey, BSTR bstrPrjName, BSTR bstrAddr, LONG lPort,
                                  USHORT usProtocol, USHORT usUserType, LONG lClientPID, ULONG dwWndClient,
                                  LONG* pServerPID, ULONG* pCookie, BSTR* pbstrRetMapName,
                                  BSTR* pbstrRetMutexName, BSTR* pbstrRetErrMsg) {
    // The three texts are handed out whatever the result is, so a failed call can still deliver
    // its error message. A text the socket leaves empty reaches the caller as null.
    std::string map, metered, err;
    const HRESULT hr =
        m_socket->Connect(Text(bstrServerKey), Text(bstrPrjName), Text(bstrAddr), lPort, usProtocol,
                          usUserType, lClientPID, dwWndClient, pServerPID, pCookie, &map, &metered, &err);
    SetOut(pbstrRetMapName, map);
    SetOut(pbstrRetMutexName, metered);
    SetOut(pbstrRetErrMsg, err);
    return hr;
}

HRESULT CWexSocketObject::Close(ULONG dwCookie) {
    return m_socket->Close(dwCookie);
}

// The arguments are ignored and the VARIANT_BOOL is not written; the same holds for the other
// subscription and publish methods here that share this no-op.
HRESULT CWexSocketObject::SendSB(ULONG, BSTR, VARIANT_BOOL*) {
    return m_socket->SendSubscriptionNoOp();
}

HRESULT CWexSocketObject::SendSBClear(ULONG, BSTR, VARIANT_BOOL*) {
    return m_socket->SendSubscriptionNoOp();
}

HRESULT CWexSocketObject::SendRQ(ULONG dwCookie, ULONG dwHandle, SHORT sRecvType, LONG lMapID, ULONG dwInxID,
                                 BSTR bstrSubject, LONG lUserFlag, LONG lTimeOut, LONG* plRQID) {
    return m_socket->SendRQ(dwCookie, dwHandle, sRecvType, lMapID, dwInxID, Text(bstrSubject), lUserFlag,
                            lTimeOut, plRQID);
}

HRESULT CWexSocketObject::AddRefClient() {
    return m_socket->AddRefClient();
}

HRESULT CWexSocketObject::ReleaseRefClient() {
    return m_socket->ReleaseRefClient();
}

HRESULT CWexSocketObject::get_NewServerKey(BSTR* pbstrServerKey) {
    if (pbstrServerKey == nullptr) return E_POINTER;
    std::string key;
    const HRESULT hr = m_socket->NewServerKey(&key);
    SetOut(pbstrServerKey, key);
    return hr;
}

HRESULT CWexSocketObject::get_IsConnected(ULONG dwCookie, VARIANT_BOOL* plVal) {
    bool connected = false;
    const HRESULT hr = m_socket->IsConnected(dwCookie, &connected);
    // Written on failure too; connected starts as false, so the caller gets VARIANT_FALSE unless
    // the socket set it. VARIANT_TRUE is -1, not 1.
    if (plVal != nullptr) *plVal = connected ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT CWexSocketObject::SetData(BSTR bstrServerKey, LONG key, const VARIANT& newVal1,
                                  const VARIANT& newVal2) {
    ShareVar v1, v2;
    // Both values are converted before the socket is called, so one unsupported type rejects the
    // pair and nothing is stored.
    if (!VariantToShareVar(newVal1, &v1) || !VariantToShareVar(newVal2, &v2)) return E_INVALIDARG;
    return m_socket->SetData(Text(bstrServerKey), key, v1, v2);
}

HRESULT CWexSocketObject::GetData(BSTR bstrServerKey, LONG key, VARIANT* pVal1, VARIANT* pVal2) {
    if (pVal1 == nullptr || pVal2 == nullptr) return E_POINTER;
    ShareVar v1, v2;
    // A value of a type that does not travel counts as no value; keys that read it refuse it.
    if (!VariantToShareVar(*pVal1, &v1)) v1 = ShareVar::Empty();
    // The first value goes both ways: it is input for the socket and may be replaced by it.
    // Comparing with this copy means the caller's VARIANT is rewritten only when the value
    // changed.
    const ShareVar before = v1;
    const HRESULT hr = m_socket->GetData(Text(bstrServerKey), key, &v1, &v2);
    if (!(v1 == before)) {
        // A failed conversion replaces the socket's own result, and pVal2 is then left unwritten.
        if (const HRESULT conv = ShareVarToVariant(v1, pVal1); FAILED(conv)) return conv;
    }
    // The second value is output only and is written back even when hr is a failure.
    if (const HRESULT conv = ShareVarToVariant(v2, pVal2); FAILED(conv)) return conv;
    return hr;
}

HRESULT CWexSocketObject::GetServerKey(BSTR bstrIP, LONG lPort, BSTR bstrID, BSTR bstrPass,
                                       BSTR* pbstrServerKey) {
    if (pbstrServerKey == nullptr) return E_POINTER;
    std::string key;
    const HRESULT hr = m_socket->GetServerKey(Text(bstrIP), lPort, Text(bstrID), Text(bstrPass), &key);
    // Only S_OK writes the key. Any other result, other success codes included, leaves the
    // caller's BSTR as it was, unlike get_NewServerKey, which always sets it.
    if (hr == S_OK) SetOut(pbstrServerKey, key);
    return hr;
}

HRESULT CWexSocketObject::SendMultiSB(ULONG, BSTR, VARIANT_BOOL*) {
    return m_socket->SendSubscriptionNoOp();
}

HRESULT CWexSocketObject::SendMultiSBClear(ULONG, BSTR, VARIANT_BOOL*) {
    return m_socket->SendSubscriptionNoOp();
}

HRESULT CWexSocketObject::SendRQClr(ULONG dwCookie, ULONG dwHandle, SHORT sRecvType) {
    return m_socket->SendRQClr(dwCookie, dwHandle, sRecvType);
}

HRESULT CWexSocketObject::SendPublish(ULONG, LONG, BSTR) {
    return m_socket->SendSubscriptionNoOp();
}

HRESULT CWexSocketObject::RestartVadro() {
    return m_socket->RestartVadro();
}

HRESULT CWexSocketObject::RestartVadroConfirm(ULONG dwCookie, ULONG dwProcessID) {
    return m_socket->RestartVadroConfirm(dwCookie, dwProcessID);
}
