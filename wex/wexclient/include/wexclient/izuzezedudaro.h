#pragma once

// IZuzezeDudaro: the PC client's COM object, its class and its event interfaces.
//
// The dual interface is used through its vtable (slots from 3 on, in the order of the type
// library), and each dispatch event interface is a vtable interface of the same methods under
// the dispinterface's id. Every caller of the client is compiled code that binds early, and the
// platform's cross-process proxies are written by hand: no IDispatch, type library or
// "Programmable" key would have a reader, so the class offers none. Nor does it offer
// ISupportErrorInfo or aggregation, which the platform's COM layer has no use for (no error
// objects; its class factories make whole objects only).
//
// Data buffers travel as VARIANTs that hold an address: VT_I8 (or VT_BYREF) in this process;
// VT_I4 only where the address fits 32 bits.

#include "pal/com.h"

inline constexpr pal::CLSID CLSID_ZuzezeDudaro = pal::com::MakeGuid("{576E78EF-7DAE-4DEF-B277-5EFF4C2A73AA}");
inline constexpr pal::GUID LIBID_WexClientTLib = pal::com::MakeGuid("{417113B7-0EA3-400E-9027-7798C999C6CC}");
inline constexpr pal::GUID APPID_WexClient = pal::com::MakeGuid("{1DDBD8DF-96B6-4F0B-B916-534A0C9BB912}");

inline constexpr char ZUZEZEDUDARO_DESCRIPTION[] = "ZuzezeDudaro Class";
inline constexpr char ZUZEZEDUDARO_PROGID[] = "WexClientT.ZuzezeDudaro.1";
inline constexpr char ZUZEZEDUDARO_INDEPENDENT_PROGID[] = "WexClientT.ZuzezeDudaro";
inline constexpr char WEXCLIENT_APPID_NAME[] = "WexClient";
inline constexpr char WEXCLIENT_APPID_PROGRAM[] = "WexClient.DLL";

class IZuzezeDudaro : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{5521CB47-29A9-4D5A-B72A-2151A79D5375}");

    virtual pal::HRESULT ByteOrderRevLong(pal::LONG* plPtr) = 0;
    virtual pal::HRESULT ByteOrderRevInt(pal::SHORT* psPtr) = 0;
    virtual pal::HRESULT Connect(pal::BSTR bstrServerKey, pal::BSTR bstrPrjName, pal::BSTR bstrAddr,
                                 pal::LONG lPort) = 0;
    virtual pal::HRESULT Close() = 0;
    virtual pal::HRESULT Encrypt(pal::VARIANT varIn, pal::LONG lDataSize, pal::VARIANT varOut) = 0;
    virtual pal::HRESULT Decrypt(pal::VARIANT varIn, pal::LONG lDataSize, pal::VARIANT varOut) = 0;
    virtual pal::HRESULT get_IsConnected(pal::VARIANT_BOOL* pVal) = 0;
    virtual pal::HRESULT RecvWexRP(pal::LONG lMapID, pal::BSTR* pbstrSubject, pal::VARIANT varData,
                                   pal::LONG* plDataSize, pal::LONG* plUserFlag,
                                   pal::VARIANT_BOOL* pbisByteOrder, pal::BSTR* pbstrMsg1) = 0;
    virtual pal::HRESULT SendZovRQ(pal::LONG lCW, pal::SHORT sRecvType, pal::BSTR bstrSubject,
                                   pal::VARIANT varBuf, pal::LONG lBufLen, pal::LONG lUserFlag,
                                   pal::LONG lTimeOut, pal::VARIANT_BOOL bIsUseRP, pal::LONG lRQFlag,
                                   pal::LONG* plRqID) = 0;
    virtual pal::HRESULT SendZovSB(pal::LONG lCW, pal::SHORT sRecvType, pal::BSTR bstrSubject,
                                   pal::SHORT sType, pal::LONG* plSBID) = 0;
    virtual pal::HRESULT SendZovSBClr(pal::LONG lCW, pal::LONG nSBID) = 0;
    virtual pal::HRESULT SendZovPublish(pal::BSTR bstrSubject, pal::VARIANT varBuf, pal::LONG lBufLen) = 0;
    virtual pal::HRESULT SendZovMultiSB(pal::LONG lCW, pal::SHORT sRecvType, pal::BSTR bstrSubject,
                                        pal::VARIANT varBuf, pal::LONG lBufLen, pal::SHORT sType) = 0;
    virtual pal::HRESULT SendZovMultiSBC(pal::LONG lCW, pal::SHORT sRecvType, pal::BSTR bstrSubject,
                                         pal::VARIANT varBuf, pal::LONG lBufLen) = 0;
    virtual pal::HRESULT CHClrAll(pal::LONG lCW, pal::SHORT sRecvType) = 0;
    virtual pal::HRESULT CHClrZovAll(pal::LONG lCW, pal::SHORT sRecvType) = 0;
    virtual pal::HRESULT FtpDownLoadFile(pal::BSTR bstrLoginName, pal::BSTR bstrPassword,
                                         pal::BSTR bstrHostFile, pal::BSTR bstrLocalFile) = 0;
    virtual pal::HRESULT FtpUpLoadFile(pal::BSTR bstrLoginName, pal::BSTR bstrPassword,
                                       pal::BSTR bstrHostFile, pal::BSTR bstrLocalFile, pal::SHORT sMode) = 0;
    virtual pal::HRESULT GetServerKey(pal::BSTR bstrIP, pal::LONG lPort, pal::BSTR bstrID, pal::BSTR bstrPass,
                                      pal::BSTR* pbstrServerKey) = 0;
    virtual pal::HRESULT GetDelayTimeFmQ(pal::LONG* plRetval) = 0;
    virtual pal::HRESULT GetDelayQSize(pal::LONG* plRetval) = 0;
    virtual pal::HRESULT SetData(pal::LONG key, pal::VARIANT newVal1, pal::VARIANT newVal2) = 0;
    virtual pal::HRESULT GetData(pal::LONG key, pal::VARIANT* pVal1, pal::VARIANT* pVal2) = 0;
    virtual pal::HRESULT SetParentHandle(pal::ULONG dwWnd) = 0;
    virtual pal::HRESULT EncryptBase64(pal::BSTR bstrData, pal::BSTR* pbstrB64EncData) = 0;
    virtual pal::HRESULT DecryptBase64(pal::BSTR bstrB64EncData, pal::BSTR* pbstrData) = 0;
    // lPbInfoSeq: the key delivered with a posted publication; pSbInfo: the caller's
    // 1212-byte buffer. Both are addresses of this process (pointer-sized).
    virtual pal::HRESULT GetPbInfoData(pal::LONG_PTR lPbInfoSeq, pal::LONG_PTR pSbInfo,
                                       pal::VARIANT_BOOL* pbisByteOrder) = 0;
    virtual pal::HRESULT RecvWexRPSize(pal::LONG lMapID, pal::LONG* lInOutDataSize) = 0;
    virtual pal::HRESULT ngiRecvWexRP(pal::LONG lMapID, pal::BSTR* pbstrSubject, pal::LONG* plUserFlag,
                                      pal::VARIANT_BOOL* bisByteOrder, pal::BSTR* pbstrMsg1,
                                      pal::VARIANT varData, pal::LONG* lInOutDataSize) = 0;
    virtual pal::HRESULT ngiSendZovRQ(pal::VARIANT varBufRqLayout, pal::VARIANT varBufUserSession,
                                      pal::LONG* plRqID) = 0;
    virtual pal::HRESULT GetLastError(pal::BSTR* pbstrErrorMsg) = 0;
    virtual pal::HRESULT GetErrorMsg(pal::LONG lErrCode, pal::LONG lErValidCode, pal::BSTR* lptszMsg) = 0;
    virtual pal::HRESULT RestartVadro() = 0;
    virtual pal::HRESULT RestartVadroConfirm() = 0;
};

// Reply and publication events. The data VARIANT holds the address of the data (VT_I8).
class IPCWexEvents : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{5506513E-BFDE-4F0B-9C39-34101AA882F6}");

    virtual pal::HRESULT EvtReceiveRP(pal::LONG lSeq, pal::LONG lUserFlag, pal::VARIANT var,
                                      pal::LONG lReceiveSize, pal::BSTR bstrMsg1, pal::BSTR bstrMsg2) = 0;
    virtual pal::HRESULT EvtReceivePB(pal::LONG lSeq, pal::VARIANT var, pal::LONG lReceiveSize,
                                      pal::SHORT sbType, pal::SHORT sArrayCnt) = 0;
    virtual pal::HRESULT EvtDisConnected() = 0;
    virtual pal::HRESULT EvtServerHang(pal::LONG lFlag) = 0;
    virtual pal::HRESULT EvtAsyncFileDown(pal::LONG lFileLength, pal::LONG lReadCount) = 0;
};

// The dispatch form of IPCWexEvents (the coclass's default source).
class _IPCWexEvents : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{B8E1B0D4-1595-4E64-825C-BF486E118C68}");

    virtual pal::HRESULT _EvtReceiveRP(pal::LONG lSeq, pal::LONG lUserFlag, pal::VARIANT var,
                                       pal::LONG lReceiveSize, pal::BSTR bstrMsg1, pal::BSTR bstrMsg2) = 0;
    virtual pal::HRESULT _EvtReceivePB(pal::LONG lSeq, pal::VARIANT var, pal::LONG lReceiveSize,
                                       pal::SHORT sbType, pal::SHORT sArrayCnt) = 0;
    virtual pal::HRESULT _EvtDisConnected() = 0;
    virtual pal::HRESULT _EvtServerHang(pal::LONG lFlag) = 0;
    virtual pal::HRESULT _EvtAsyncFileDown(pal::LONG lFileLength, pal::LONG lReadCount) = 0;
};

class IDataIOEvents : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{0C4E2CF6-14A1-407C-80F6-A38E67C6F428}");

    virtual pal::HRESULT EvtEmpSignAOChang(pal::LONG key, pal::VARIANT newVal1) = 0;
    virtual pal::HRESULT EvtCustSignAOChang(pal::LONG key, pal::VARIANT newVal1) = 0;
    virtual pal::HRESULT EvtSetData(pal::LONG key, pal::VARIANT newVal1, pal::VARIANT newVal2) = 0;
};

class _IDataIOEvents : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{5C7C8AFA-3FEB-4566-96D8-7CBD543D2EEE}");

    virtual pal::HRESULT _EvtEmpSignAOChang(pal::LONG key, pal::VARIANT newVal1) = 0;
    virtual pal::HRESULT _EvtCustSignAOChang(pal::LONG key, pal::VARIANT newVal1) = 0;
    virtual pal::HRESULT _EvtSetData(pal::LONG key, pal::VARIANT newVal1, pal::VARIANT newVal2) = 0;
};

inline constexpr pal::IID IID_IZuzezeDudaro = IZuzezeDudaro::kIid;
inline constexpr pal::IID IID_IPCWexEvents = IPCWexEvents::kIid;
inline constexpr pal::IID DIID__IPCWexEvents = _IPCWexEvents::kIid;
inline constexpr pal::IID IID_IDataIOEvents = IDataIOEvents::kIid;
inline constexpr pal::IID DIID__IDataIOEvents = _IDataIOEvents::kIid;
