#pragma once

// The main host link: one TCP connection to the broker's host per project session of the
// machine, with its login handshake, heartbeat and reconnection, the requests and replies of
// its clients, their subscriptions and the host's publications. Each link owns a second link
// (CMSSocket) to the same host.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/thread_annotations.h"
#include "pal/timer.h"
#include "wexlink/records.h"
#include "wexserver/host_link.h"
#include "wexserver/hostlink/hdr_query.h"
#include "wexserver/hostlink/link_options.h"
#include "wexserver/hostlink/link_security.h"
#include "wexserver/hostlink/mng_rq.h"
#include "wexserver/hostlink/mng_sb.h"
#include "wexserver/hostlink/ms_socket.h"
#include "wexserver/hostlink/ut_wsclient.h"
#include "wexserver/svr_share_data.h"
#include "wexshare/mng_mem.h"
#include "wexshare/mng_recvq.h"
#include "wexshare/session_cipher.h"

class QTimer;

class CSocketEx : public CUT_WSClient, public wexsvr::IHostLink, public IMSSocketOwner {
public:
    explicit CSocketEx(wexsvr::HostLinkOptions options = {});
    ~CSocketEx() override;

    // ---- IHostLink ----
    void SetLinkInfo(std::uint16_t usProtocol, std::uint16_t usUserType, const std::string& strServerKey,
                     const std::string& strAdapter) override;
    bool IsConnected() override;
    int InitSocketClass() override;
    int ConnectHost(const std::string& strPrjName, const std::string& strAddr, std::int32_t lPort,
                    pal::DWORD dwClientPid, pal::HWND hClientWnd, pal::DWORD* pdwCookie,
                    std::string* pstrMapName, std::string* pstrMeteredName, std::string* pstrErrMsg) override;
    int AttachClient(const std::string& strPrjName, pal::DWORD dwClientPid, pal::HWND hClientWnd,
                     pal::DWORD* pdwCookie, std::string* pstrMapName, std::string* pstrMeteredName) override;
    int Close(pal::DWORD dwCookie) override;
    void OnClientExited(pal::DWORD dwCookie) override;
    std::int32_t SendRQ(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType, std::int32_t lMapID,
                        pal::DWORD dwInxID, const std::string& strSubject, std::int32_t lUserFlag,
                        std::int32_t lTimeOut, std::int32_t lReplyWanted) override;
    int SendSB(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) override;
    int SendSBClear(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) override;
    int SendMultiSB(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) override;
    int SendMultiSBClear(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) override;
    int PublishMapped(std::int32_t lMapID, const std::string& strSubject) override;
    int DeleteRQ(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType) override;
    std::int32_t SetData(std::int32_t key, const wexsvr::ShareVar& v1, const wexsvr::ShareVar& v2) override;
    std::int32_t GetData(std::int32_t key, wexsvr::ShareVar* pv1, wexsvr::ShareVar* pv2) override;
    bool MatchesCredential(std::string_view id, std::string_view password) override;
    wexshare::MEM_SHAREDATA* GetShareDataPtr(pal::DWORD dwCookie) override;
    pal::DWORD FindByProject(const std::string& strPrjName) override;

    // ---- CBaseObject ----
    void OnServerKill(std::int32_t lCookie) override;
    void OnServerDead(std::int32_t lCookie) override;

    // ---- Frames ----
    // Sends a message whose header is in host order (at most 64222 bytes): 1 when sent,
    // queued or kept on the machine (local subjects), 0 when refused.
    std::int32_t SendFrame(std::uint8_t* pMessage);
    std::int32_t QueueSend(const void* pBlock, std::int32_t lLength);
    static void HeaderToWire(void* pMessage) { wexlink::SwapRqHeader(pMessage); }
    // Local subjects ("pclocal." at the start, "pclocalpb." anywhere) never reach the host, in
    // no frame form: single frames, list items or cancels.
    static bool IsLocalSubject(const std::string& subject);
    // Expand a received frame of `len` bytes into its queue-header form.

    // ---- Reply and publication paths (also of the second link) ----
    std::int32_t OnRecvRP(std::uint8_t* pReply) override;
    std::int32_t OnRecvPB(std::uint8_t* pPublication) override;
    void ReportPcError(const char* pszText, std::int32_t lLength, bool bSendNow) override;
    void SendNagleOff() override;

    // ---- Heartbeat and reconnection ----
    void CheckHeartbeat();
    void OnDisconnected();
    // Starts an attempt to set the session up again; it ends on the thread's loop, and a failed
    // attempt arms the next one (until the attempts run out).
    void Reconnect(const std::string& strAddr, std::int32_t lPort);
    void FlushSubjectLists(int which);

    // ---- What the second link and the tests read ----
    wexsvr::CMngRQ& RequestTable() { return m_RQ; }
    wexsvr::CMngSB& SubjectTable() { return m_SB; }
    wexsvr::CMngSB& SubjectRegistry() override { return m_SB; }
    CSvrShareData& Store() { return m_Store; }
    CMSSocket* SecondLink() { return m_pMS.get(); }
    const std::vector<std::uint8_t>& TrustKey() const override { return m_TrustKey; }
    std::uint16_t GetMid() override;
    int GetLinkState() const { return m_lLinkState; }
    int GetReconnectCount() const { return m_lReconnectCount; }
    // A reconnection attempt is under way (connecting, or waiting for the host's handshake).
    bool IsReconnecting() const { return IsConnecting() || m_bSessionPending; }
    bool IsHeartbeatArmed() const override { return m_bHbArmed; }
    const std::string& GetLastErrorText() const { return m_strLastError; }
    std::int32_t GetLastErrorCode() const { return m_lLastError; }
    std::int32_t GetLastErrorRaw() const { return m_lLastErrorRaw; }
    void SetLastError(const std::string& strText, std::int32_t lCode, std::int32_t lRaw) override;
    const wexsvr::CipherServiceList& CipherList() const { return m_CipherList; }
    wexshare::SessionCipher& Cipher() { return m_Cipher; }
    const wexsvr::CHdrQuery& HdrQuery() const { return m_HdrQuery; }
    std::size_t DeferredCount() const { return m_mapDeferred.size(); }
    const wexsvr::HostLinkOptions& Options() const override { return m_Opt; }
    std::string DisconnectLogDir() const override;
    bool IsSocketConnected() const { return m_bConnected; }
    std::size_t ListSize(int which) const { return which == 1 ? m_ListA.size() : m_ListB.size(); }
    // Blocks waiting in the link's own send queue (behind what the socket holds).
    std::size_t SendQueueBlocks() const { return SendQueueSize(); }

protected:
    void OnSocketEvent(std::uint16_t event, std::uint16_t error) override;
    void OnReceiveQueued(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnGetSubject(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnResend(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT OnWindowMessage(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;
    bool ProcessFrames() override;
    void OnReceiveBufferFull() override;

private:
    int HandleFrame(const std::uint8_t* pFrame, int len);
    int OnControl(std::uint8_t* pFrame, int len);
    int CtrlSolve(const std::uint8_t* pFrame, int len);
    int CtrlValidate(const std::uint8_t* pFrame);
    int OnHeartbeatSet(const std::uint8_t* pFrame);
    void OnReady();
    void LoadHeartbeatSettings();
    void SendHeartbeat();
    void GiveUp(std::int32_t lCode, std::int32_t lRaw, const std::string& strText);
    // Takes the queued frames of the requests of `keys` (answered already) out of the send queue.
    void DropRequestFrames(const std::vector<std::uint32_t>& keys);
    void ResetLink();
    // The session's setup: the socket connect, the host's handshake, then the rest.
    void PrepareSession(const std::string& strAddr, std::int32_t lPort);
    void ConnectFailed(const std::string& strAddr, std::int32_t lPort, std::string* pstrErrMsg);
    void SocketConnected();
    // The host has validated the link, refused it, or the connection has ended.
    bool SessionSettled() const;
    // A session waited for without waiting (reconnection) has settled: finished on the loop.
    void EndWait();
    void OnSessionSettled();
    int FinishSession(const std::string& strPrjName, const std::string& strAddr, std::int32_t lPort,
                      pal::DWORD dwClientPid, pal::HWND hClientWnd, pal::DWORD* pdwCookie,
                      std::string* pstrMapName, std::string* pstrMeteredName, std::string* pstrErrMsg);
    void ReconnectEnded(bool ok, const std::string& strAddr, std::int32_t lPort);
    void StartTickTimer();
    void KillTickTimer();
    void SetReconnectTimer();
    void RestartListTimer();
    void OnReconnectTimer();
    void OnTickTimer();
    void SetLineState(std::uint16_t value);
    std::uint16_t GetLineState();

    // Requests.
    int EncryptRequest(std::uint8_t* pBody, std::int32_t lLen, std::uint32_t* pdwFlags, pal::DWORD dwInxID,
                       std::uint32_t dwRqID, const std::string& strSubject);
    void CompleteServiceHeader(wexlink::WexServiceHeader* pSvc, std::uint32_t dwRqID, pal::DWORD dwInxID,
                               const std::string& strSubject);
    int BuildServiceHeader(const void* pData, int nLen, std::uint8_t* pOut, const std::string& strSubject);
    void StoreDeferred(const std::uint8_t* pMessage);
    void ResendStoredData(std::uint32_t dwKey);
    bool AnswerLocally(const std::uint8_t* pMessage, const char* pszVersion);
    void ConvertFillRp(const std::uint8_t* pReply);
    void AfterSubscription();
    void OnListSubject(int which);

    wexsvr::HostLinkOptions m_Opt;
    // The link runs on its owner thread only; the entry points still take the link lock, so no
    // member depends on it.
    pal::RecursiveMutex m_csLink;
    CSvrShareData m_Store;
    wexsvr::LinkDataHooks m_Hooks;
    wexshare::CMngRecvQ m_RecvQ;
    wexshare::CMngMem m_Mem;
    wexsvr::CMngRQ m_RQ;
    wexsvr::CMngSB m_SB;
    wexshare::SessionCipher m_Cipher;
    wexsvr::CipherServiceList m_CipherList;
    wexsvr::CHdrQuery m_HdrQuery;
    std::unique_ptr<CMSSocket> m_pMS;

    bool m_bConnected = false;
    int m_lLinkState = 0;
    bool m_bFirstDone = false;
    std::uint8_t m_SessionKey[16] = {};
    bool m_bHaveSessionKey = false;
    std::vector<std::uint8_t> m_TrustKey;
    std::string m_strPinnedKey;
    char m_szMac[13] = "000000000000";
    // The program's file version for the error reports. Programs on this platform carry no
    // version resource to read it from, so the reports name this fixed version.
    std::string m_strVersion = "1.0.0.0";
    std::string m_strAdapter;
    std::string m_strClientIp;  // as the host saw it at the first session
    std::string m_strLastError;
    std::int32_t m_lLastError = 0;
    std::int32_t m_lLastErrorRaw = 0;
    bool m_bStop = false;

    bool m_bHbArmed = false;
    std::int32_t m_lClientHbInterval = 15;
    std::int32_t m_lClientHbTimeout = 60;
    int m_lReconnectCount = 0;
    pal::Timer m_TickTimer{[this] { OnTickTimer(); }};
    pal::Timer m_ReconnectTimer{[this] { OnReconnectTimer(); }};
    pal::Timer m_ListTimer{[this] { FlushSubjectLists(0); }};

    std::deque<wexlink::WexListItem> m_ListA;  // listed subjects, "list.subject"
    std::deque<wexlink::WexListItem> m_ListB;  // others and every cancellation, "mslist.subject"
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_mapDeferred;
    std::uint32_t m_dwDeferredKey = 0;
    // A reconnection's handshake under way: it settles on the host's answer, the connection's
    // end or the handshake timer, and is finished by a message posted to the link's window.
    bool m_bSessionPending = false;
    bool m_bSettlePosted = false;
    std::unique_ptr<QTimer> m_pHandshakeTimer;
    bool m_bInClose = false;
};
