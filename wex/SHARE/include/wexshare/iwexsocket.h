#pragma once

// IWexSocket: the interface of the PC server's shared object WexSocket, and its identities.
// The PC server serves the object; the PC client calls it across processes through the
// proxy and stub that RegisterIWexSocketMarshaler() installs (both processes call it once).

#include "pal/com.h"

// The class of the shared object and the identities of its registration.
inline constexpr pal::CLSID CLSID_WexSocket = pal::com::MakeGuid("{6427BD75-E91F-4AF4-94BD-7D9CE9BDF223}");
inline constexpr pal::GUID LIBID_WexServerTLib = pal::com::MakeGuid("{E85ABE24-48B6-40B0-8473-3B056F24BD50}");
inline constexpr pal::GUID APPID_WexServer = pal::com::MakeGuid("{5B80F710-36D6-4AB8-AB73-4F7011DF1EFE}");

inline constexpr char WEXSOCKET_DESCRIPTION[] = "WexSocket Class";
inline constexpr char WEXSOCKET_PROGID[] = "WexServerT.WexSocket.1";
inline constexpr char WEXSOCKET_INDEPENDENT_PROGID[] = "WexServerT.WexSocket";
inline constexpr char WEXSERVER_APPID_NAME[] = "WexServer";
inline constexpr char WEXSERVER_APPID_PROGRAM[] = "WexServer.EXE";

// Methods in slot order (slot 7 onwards; dispatch ids 1 to 18). Every method answers an HRESULT.
class IWexSocket : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{8AD8C86B-4882-4C6E-9DBD-03F510DF7BDC}");

    // *pCookie is an out value; callers pass 0 in it.
    virtual pal::HRESULT Connect(pal::BSTR bstrServerKey, pal::BSTR bstrPrjName, pal::BSTR bstrAddr,
                                 pal::LONG lPort, pal::USHORT usProtocol, pal::USHORT usUserType,
                                 pal::LONG lClientPID, pal::ULONG dwWndClient, pal::LONG* pServerPID,
                                 pal::ULONG* pCookie, pal::BSTR* pbstrRetMapName,
                                 pal::BSTR* pbstrRetMutexName, pal::BSTR* pbstrRetErrMsg) = 0;
    virtual pal::HRESULT Close(pal::ULONG dwCookie) = 0;
    virtual pal::HRESULT SendSB(pal::ULONG dwCookie, pal::BSTR bstrSubject, pal::VARIANT_BOOL* pbIsOne) = 0;
    virtual pal::HRESULT SendSBClear(pal::ULONG dwCookie, pal::BSTR bstrSubject,
                                     pal::VARIANT_BOOL* pbIsOne) = 0;
    virtual pal::HRESULT SendRQ(pal::ULONG dwCookie, pal::ULONG dwHandle, pal::SHORT sRecvType,
                                pal::LONG lMapID, pal::ULONG dwInxID, pal::BSTR bstrSubject,
                                pal::LONG lUserFlag, pal::LONG lTimeOut, pal::LONG* plRQID) = 0;
    virtual pal::HRESULT AddRefClient() = 0;
    virtual pal::HRESULT ReleaseRefClient() = 0;
    virtual pal::HRESULT get_NewServerKey(pal::BSTR* pbstrServerKey) = 0;
    virtual pal::HRESULT get_IsConnected(pal::ULONG dwCookie, pal::VARIANT_BOOL* plVal) = 0;
    virtual pal::HRESULT SetData(pal::BSTR bstrServerKey, pal::LONG key, const pal::VARIANT& newVal1,
                                 const pal::VARIANT& newVal2) = 0;
    // *pVal1 is in and out; *pVal2 out. Both must be valid VARIANTs on entry.
    virtual pal::HRESULT GetData(pal::BSTR bstrServerKey, pal::LONG key, pal::VARIANT* pVal1,
                                 pal::VARIANT* pVal2) = 0;
    virtual pal::HRESULT GetServerKey(pal::BSTR bstrIP, pal::LONG lPort, pal::BSTR bstrID, pal::BSTR bstrPass,
                                      pal::BSTR* pbstrServerKey) = 0;
    virtual pal::HRESULT SendMultiSB(pal::ULONG dwCookie, pal::BSTR bstrSubject,
                                     pal::VARIANT_BOOL* pbIsOne) = 0;
    virtual pal::HRESULT SendMultiSBClear(pal::ULONG dwCookie, pal::BSTR bstrSubject,
                                          pal::VARIANT_BOOL* pbIsOne) = 0;
    virtual pal::HRESULT SendRQClr(pal::ULONG dwCookie, pal::ULONG dwHandle, pal::SHORT sRecvType) = 0;
    virtual pal::HRESULT SendPublish(pal::ULONG dwCookie, pal::LONG lMapID, pal::BSTR bstrSubject) = 0;
    virtual pal::HRESULT RestartVadro() = 0;
    virtual pal::HRESULT RestartVadroConfirm(pal::ULONG dwCookie, pal::ULONG dwProcessID) = 0;
};

inline constexpr pal::IID IID_IWexSocket = IWexSocket::kIid;

namespace wexshare {

// Installs the proxy and stub of IWexSocket in this process (idempotent).
void RegisterIWexSocketMarshaler();

}  // namespace wexshare
