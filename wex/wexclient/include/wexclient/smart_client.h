#pragma once

// The connection manager of the process: the link to the PC server (its shared object, the
// cookie, the server's command window), the receive queue, the reply and subscription stores
// and the request mappings; the connect and close roads, the sends to the server's command
// window and the shared data keys.
//
// Values travel as wexsvr::ShareVar (by value only); the COM object converts its VARIANTs.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pal/field_list.h"
#include "pal/thread_annotations.h"
#include "pal/thread_check.h"
#include "pal/types.h"
#include "qb/export.h"
#include "wexclient/mng_qclient.h"
#include "wexclient/mng_rq.h"
#include "wexclient/mng_sb.h"
#include "wexclient/wexclient_defs.h"
#include "wexshare/base_object.h"
#include "wexshare/cmd_records.h"
#include "wexshare/mng_mem.h"
#include "wexshare/session_cipher.h"
#include "wexshare/share_value.h"

namespace wexcli {

// What the manager uses of the PC server's shared object (IWexSocket).
class IServerObject {
public:
    virtual ~IServerObject() = default;
    virtual pal::HRESULT Connect(const std::string& strServerKey, const std::string& strPrjName,
                                 const std::string& strAddr, std::int32_t lPort, std::uint16_t usProtocol,
                                 std::uint16_t usUserType, std::int32_t lClientPID, pal::HWND hWndClient,
                                 std::int32_t* pServerPID, std::uint32_t* pCookie, std::string* pstrMapName,
                                 std::string* pstrMutexName, std::string* pstrErrMsg) = 0;
    virtual pal::HRESULT Close(std::uint32_t dwCookie) = 0;
    virtual pal::HRESULT AddRefClient() = 0;
    virtual pal::HRESULT ReleaseRefClient() = 0;
    virtual pal::HRESULT NewServerKey(std::string* pstrServerKey) = 0;
    virtual pal::HRESULT GetData(const std::string& strServerKey, std::int32_t key, wexsvr::ShareVar* pVal1,
                                 wexsvr::ShareVar* pVal2) = 0;
    virtual pal::HRESULT SetData(const std::string& strServerKey, std::int32_t key,
                                 const wexsvr::ShareVar& newVal1, const wexsvr::ShareVar& newVal2) = 0;
    // S_FALSE while other client processes are connected, else S_OK.
    virtual pal::HRESULT RestartVadro() = 0;
    // Arms the restart of the main program of process dwProcessID, attached under dwCookie.
    virtual pal::HRESULT RestartVadroConfirm(std::uint32_t dwCookie, std::uint32_t dwProcessID) = 0;
};

// Makes the server object when the manager needs one (CoCreateInstance of WexSocket); null with
// *phr set when it cannot.
using ServerObjectFactory = std::unique_ptr<IServerObject> (*)(pal::HRESULT* phr);

// The IWexSocket object of the PC server (CoCreateInstance of WexSocket, with the proxy and
// stub of IWexSocket registered in this process).
QB_EXPORT std::unique_ptr<IServerObject> MakeWexSocketServer(pal::HRESULT* phr);

// The factory of the managers made from now on; null gives MakeWexSocketServer.
QB_EXPORT void SetServerObjectFactory(ServerObjectFactory factory);
QB_EXPORT ServerObjectFactory GetServerObjectFactory();

// Who shows the client's message boxes (text, caption). Without a handler the text is only
// logged: the library itself has no widgets.
using MessageBoxHandler = void (*)(const char* text, const char* caption);
QB_EXPORT void SetMessageBoxHandler(MessageBoxHandler handler);
QB_EXPORT void ShowMessageBox(const char* text, const char* caption);

// The events the manager raises on the live COM objects of the process.
class IEventHub {
public:
    virtual ~IEventHub() = default;
    virtual std::int32_t FireReceiveRP(std::uint32_t dwCookie, std::int32_t lSeq, std::int32_t lUserFlag,
                                       std::int32_t lReceiveSize, const std::string& strMsg1,
                                       const std::string& strMsg2, const void* pData) = 0;
    virtual std::int32_t FireReceivePB(std::uint32_t dwCookie, std::int32_t lSeq, std::int32_t lReceiveSize,
                                       std::int16_t sbType, std::int16_t sArrayCnt, const void* pData) = 0;
    virtual void FireServerHang(std::int32_t lFlag) = 0;
    virtual void FireEmpSignAOChang(std::int32_t key, const wexsvr::ShareVar& newVal1) = 0;
    virtual void FireSetData(std::int32_t key, const wexsvr::ShareVar& newVal1,
                             const wexsvr::ShareVar& newVal2) = 0;
};

// Request header put in front of every request body in its slot (host order).
inline constexpr int RQ_HEADER_LEN = 220;
inline constexpr std::int32_t RQ_MULTI_BLOCK_MAX = 11534;
inline constexpr int SIGNON_RQ_LEN = 150;
inline constexpr int SIGNON_RP_LEN = 7890;

// Header flag byte and header flag word of a request-flag word.
std::uint32_t RequestFlagByte(std::uint32_t dwRQFlag);
std::uint32_t RequestFlagWord(std::uint32_t dwRQFlag);

class CSmartClient : public wexshare::CBaseObject, public IClientOwner, public INotifyHandler {
public:
    struct Options {
        ServerObjectFactory factory = nullptr;  // no factory: the manager cannot make one
        const char* pszPriorityFile = nullptr;  // JxPbSvcId.dat; null for the installed one
        bool readSettings = true;               // compression threshold from registry and INI
    };

    explicit CSmartClient(Options options);
    // The manager of the process, made on first use with the process's factory; destroyed by
    // DestroyInstance when the last COM object of the process goes. A destruction asked for while
    // a delivery runs waits for the outermost one to return; a use of the manager before then
    // (a new object made inside the delivery) keeps it.
    static CSmartClient& GetInstance();
    static bool HasInstance();
    static void DestroyInstance();

    // Held for a delivery or notice that reaches the application's code (its windows, callbacks
    // and event sinks) while the manager's code is on the stack: the application may let go of
    // its last object there, and the manager of the process outlives the delivery.
    class DeliveryScope {
    public:
        DeliveryScope();
        ~DeliveryScope();
        DeliveryScope(const DeliveryScope&) = delete;
        DeliveryScope& operator=(const DeliveryScope&) = delete;
    };
    ~CSmartClient() override;
    CSmartClient(const CSmartClient&) = delete;
    CSmartClient& operator=(const CSmartClient&) = delete;

    void SetEventHub(IEventHub* pHub) { m_pHub = pHub; }
    void SetParentHandle(pal::HWND hWnd) { m_hAppWnd = hWnd; }

    // ---- Link ----
    pal::HRESULT Connect(const std::string& strServerKey, const std::string& strPrjName,
                         const std::string& strAddr, std::int32_t lPort);
    pal::HRESULT Close();
    bool IsConnected();
    const std::string& GetLastErrorText() const { return m_strLastError; }
    const std::string& GetProjectName() const { return m_strProject; }

    // ---- Sending ----
    pal::HRESULT SendZovRQ(std::intptr_t lCW, std::int16_t sRecvType, const std::string& strSubject,
                           const void* pBuf, std::int32_t lBufLen, std::int32_t lUserFlag,
                           std::int32_t lTimeOut, std::int16_t bIsUseRP, std::int32_t lRQFlag,
                           std::int32_t* plRqID);
    // Layout request; pSession (NGI_SESSION_LEN bytes) may be null.
    pal::HRESULT ngiSendZovRQ(NGI_RQ_LAYOUT* pLayout, const std::uint8_t* pSession, std::int32_t* plRqID);
    pal::HRESULT SendZovSB(std::intptr_t lCW, std::int16_t sRecvType, const std::string& strSubject,
                           std::int16_t sType, std::int32_t* plSBID);
    pal::HRESULT SendZovSBClr(std::intptr_t lCW, std::int32_t nSBID);
    pal::HRESULT SendZovPublish(const std::string& strSubject, const void* pBuf, std::int32_t lBufLen);
    pal::HRESULT SendZovMultiSB(std::intptr_t lCW, std::int16_t sRecvType, const std::string& strSubject,
                                void* pBlock, std::int32_t lBufLen, std::int16_t sType);
    pal::HRESULT SendZovMultiSBC(std::intptr_t lCW, std::int16_t sRecvType, const std::string& strSubject,
                                 void* pBlock, std::int32_t lBufLen);
    pal::HRESULT CHClrAll(std::intptr_t lCW, std::int16_t sRecvType);

    // ---- Shared data keys ----
    pal::HRESULT GetData(std::int32_t key, wexsvr::ShareVar* pVal1, wexsvr::ShareVar* pVal2);
    pal::HRESULT SetData(std::int32_t key, const wexsvr::ShareVar& newVal1, const wexsvr::ShareVar& newVal2);

    // ---- Session cipher ----
    pal::HRESULT Encrypt(unsigned char* pOut, unsigned char* pIn, std::int32_t lLength);
    pal::HRESULT Decrypt(unsigned char* pOut, unsigned char* pIn, std::int32_t lLength);

    // ---- Restart of the main program ----
    // Whether the server lets the main program restart (S_FALSE: other clients connected);
    // E_FAIL without a server object.
    pal::HRESULT RestartVadro();
    // Asks the server to start the main program again once this process has ended.
    pal::HRESULT RestartVadroConfirm();

    pal::HRESULT EncryptBase64(const std::string& strData, std::string* pstrB64);
    pal::HRESULT DecryptBase64(const std::string& strB64, std::string* pstrData);

    int RefreshSignOn(int nMode) override;

    // Protocol and user type for the server from the project's settings; false without a project.
    bool ReadServerInfo(std::int16_t* psProtocol, std::int16_t* psUserType) const;
    // The three option flags into data keys 50, 47 and 49; 1.
    int ReadOptions();
    // The text of a connection error: the prefix of the validation code, then the message.
    static std::string FormatConnectError(std::int32_t lErrCode, std::int32_t lErValidCode);
    void SetLastErrorText(const std::string& text) { m_strLastError = text; }
    IEventHub* GetEventHub() const { return m_pHub; }
    pal::HWND GetParentHandle() const { return m_hAppWnd; }

    // ---- Parts ----
    CMngRQ& RQ() { return m_rq; }
    CMngSB& SB() { return m_sb; }
    CMngQClient& QClient() { return m_qclient; }
    wexshare::CMngMem& Mem() { return m_mem; }
    std::uint32_t GetCookie() const { return m_dwCookie; }
    pal::HWND GetServerWnd() const { return m_hServerWnd; }
    const std::string& GetChannelCode() const { return m_strChannel; }
    std::int32_t GetCompressionThreshold() const { return m_lCompressMax; }
    bool IsLinkClosed() const { return m_bLinkClosed; }

    // ---- CBaseObject ----
    std::int32_t GetServerPid() override { return m_lServerPid; }
    void OnServerKill(std::int32_t lCookie) override;
    void OnServerDead(std::int32_t lValue) override;

    // ---- IClientOwner ----
    std::int32_t FireReceiveRP(std::uint32_t dwCookie, std::int32_t lSeq, std::int32_t lUserFlag,
                               std::int32_t lReceiveSize, const std::string& strMsg1,
                               const std::string& strMsg2, const void* pData) override;
    std::int32_t FireReceivePB(std::uint32_t dwCookie, std::int32_t lSeq, std::int32_t lReceiveSize,
                               std::int16_t sbType, std::int16_t sArrayCnt, const void* pData) override;
    void DisconnectProcess() override;
    void ReconnectProcess() override;
    bool DecryptInPlace(unsigned char* pData, std::int32_t lLength) override;

    // ---- INotifyHandler ----
    void OnRpNotice(int nSlot) override { m_rq.TakeQueuedRP(nSlot); }
    int OnPbNotice(int nMap) override { return m_sb.TakeQueuedPB(nMap); }
    void OnGetSubject() override { m_sb.DumpTable(); }
    void OnRecvFtp(wexshare::MEM_RP_SLOT* pSlot) override {
        if (auto* p = m_rq.Ftp().OnRecvFtp(reinterpret_cast<pal::WPARAM>(pSlot))) m_rq.OnReceive(p);
    }
    void OnDisconnectNotice() override { DisconnectProcess(); }
    void OnReconnectNotice() override { ReconnectProcess(); }
    int OnPumpTimer() override {
        m_sb.PumpQueues();
        // Publications left behind by a notice that never came are taken here.
        return m_sb.TakeLeftPBs();
    }
    void OnServerGone() override;

private:
    struct PostArgs {
        std::intptr_t lCW;
        std::int16_t sRecvType;
        std::string subject;
        std::uint32_t dwFlagWord;
        std::int32_t lTimeOut;
        bool bUseRP;
        std::int32_t lRQFlag;
        std::string screenId;
    };
    // Builds the header and body of a request: false when it does not fit a slot. `secret`
    // names fields of the data that the host treats as secret: their pairs follow the header
    // (field 218 counts them) and the data is then never compressed.
    bool BuildMessage(const std::string& subject, const void* pData, std::int32_t lLength,
                      std::uint32_t dwFlagByte, std::vector<std::uint8_t>* pOut,
                      std::span<const pal::FieldSpan> secret = {});
    // Builds the message into its argument once the request may go (subject, server object and
    // link checked); false when it does not fit a slot.
    using MessageBuilder = std::function<bool(std::vector<std::uint8_t>*)>;
    pal::HRESULT PostRQ(const PostArgs& args, const MessageBuilder& build, std::int32_t* plRqID);
    pal::HRESULT SendBlockRequest(const std::string& subject, const std::uint8_t* pBlock,
                                  std::int32_t lLength);
    // Hands a multi-subscription block to the server (command `dwCommand`), then sends the host the
    // codes the server lists as new for it, behind a header of `headerSize` bytes.
    pal::HRESULT SendMultiCommand(pal::ULONG_PTR dwCommand, const std::string& subject, std::intptr_t lCW,
                                  const void* block, std::int32_t lBufLen, int n, std::size_t headerSize,
                                  const char* what);
    void ReportError(const std::string& text);
    pal::LRESULT SendCommand(pal::ULONG_PTR dwData, const void* pRecord, std::size_t size,
                             pal::WPARAM wParam = 0);
    // Sends a command that names a request slot. False when the command never reached the
    // server (its window is gone, or its process ended before it answered): only then is the
    // slot still the client's to release. Otherwise *pAnswer holds the server's answer.
    bool SendSlotCommand(pal::ULONG_PTR dwData, const wexsvr::CMD_RECORD& rec, pal::LRESULT* pAnswer);
    wexsvr::CMD_RECORD MakeRecord(const std::string& subject) const;
    // Whether the server's command window takes a command now.
    bool ServerWindowAlive() const;
    bool ServerLive() const { return m_pServer != nullptr && m_bServerLive; }
    void LinkReset();
    void FailConnect();
    // `bServerEnd`: the notice tells that the server process ended (MSG_WEXSERVERKILL).
    void PostNotice(pal::UINT msg, pal::WPARAM wParam, const char* pszTrace, bool bServerEnd = false);
    pal::HRESULT ExchangeData(pal::ULONG_PTR dwData, std::int32_t key, const wexsvr::ShareVar& v1,
                              const wexsvr::ShareVar& v2);
    pal::HRESULT ForwardGetData(std::int32_t key, wexsvr::ShareVar* pVal1, wexsvr::ShareVar* pVal2);
    pal::HRESULT ForwardSetData(std::int32_t key, const wexsvr::ShareVar& newVal1,
                                const wexsvr::ShareVar& newVal2);
    pal::HRESULT EnsureServerObject(std::int32_t key);

    Options m_options;
    IEventHub* m_pHub = nullptr;
    pal::HWND m_hAppWnd = 0;
    CMngQClient m_qclient;
    CMngRQ m_rq;
    CMngSB m_sb;
    wexshare::CMngMem m_mem;
    std::string m_strProject;
    std::string m_strChannel;
    std::int16_t m_sUserType = 1;
    std::int16_t m_sProtocol = 1;
    std::int32_t m_lCompressMax = 8000;
    std::map<std::string, std::string> m_mapShare;
    std::int16_t m_sMID = 0;
    std::vector<std::uint8_t> m_signOnRq = std::vector<std::uint8_t>(SIGNON_RQ_LEN);
    std::vector<std::uint8_t> m_signOnRp = std::vector<std::uint8_t>(SIGNON_RP_LEN);
    std::list<std::vector<std::uint8_t>> m_signOnRecords;
    pal::HWND m_hServerWnd = 0;
    std::unique_ptr<IServerObject> m_pServer;
    std::uint32_t m_dwCookie = 0;
    wexshare::SessionCipher m_cipher;
    std::string m_strMapName;
    std::string m_strLockName;
    std::string m_strServerKey;
    std::int32_t m_lServerPid = 0;
    bool m_bLinkClosed = true;
    bool m_bServerEndPosted = false;  // MSG_WEXSERVERKILL went out for this connection
    bool m_bServerLive = false;
    std::unique_ptr<CServerWatch> m_pServerWatch;  // while connected to a server process
    std::string m_strLastError;
    // The client runs on its owner thread only; the entry points still take this lock, so no
    // member depends on it.
    pal::RecursiveMutex m_cs;
    pal::ThreadOwner m_thread;  // the client is used on the thread that made it
};

}  // namespace wexcli
