#pragma once

// The second connection of a host link to the same host. It answers the host's set-up with
// the main link's session number and trust key, hands everything it receives to the main
// link's reply and publication paths, and once validated carries the subscriptions of
// unlisted subjects and the "mslist.subject" lists.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/timer.h"
#include "wexserver/hostlink/ut_wsclient.h"

class CSvrShareData;
namespace wexsvr {
struct HostLinkOptions;
class CMngSB;
}  // namespace wexsvr

// What the second connection asks of the main link that owns it.
class IMSSocketOwner {
public:
    virtual const wexsvr::HostLinkOptions& Options() const = 0;
    virtual int Close(pal::DWORD dwCookie) = 0;
    virtual void SetLastError(const std::string& strText, std::int32_t lCode, std::int32_t lRaw) = 0;
    virtual std::string DisconnectLogDir() const = 0;
    virtual std::uint16_t GetMid() = 0;
    virtual const std::vector<std::uint8_t>& TrustKey() const = 0;
    virtual bool IsHeartbeatArmed() const = 0;
    // The main link's reply and publication paths.
    virtual std::int32_t OnRecvRP(std::uint8_t* pReply) = 0;
    virtual std::int32_t OnRecvPB(std::uint8_t* pPublication) = 0;
    // The registry the publications go through (blocks of frames, see CPbBlock).
    virtual wexsvr::CMngSB& SubjectRegistry() = 0;
    virtual void ReportPcError(const char* pszText, std::int32_t lLength, bool bSendNow) = 0;
    virtual void SendNagleOff() = 0;

protected:
    ~IMSSocketOwner() = default;
};

class CMSSocket : public CUT_WSClient {
public:
    CMSSocket(IMSSocketOwner* pOwner, CSvrShareData* pStore);
    ~CMSSocket() override;

    void OnServerKill(std::int32_t) override {}
    void OnServerDead(std::int32_t) override {}

    // 1 connected (the handshake follows on the socket's events), 0 not.
    int Connect(const std::string& strAddr, std::int32_t lPort);
    int Reconnect(const std::string& strAddr, std::int32_t lPort);
    // Ends the link's part in the session: its last error goes to the main link, the close
    // frame is sent and the socket released. The main link's next connect connects it again.
    void Close();
    void CloseSocket();
    void ResetBuffers();
    // Drops the received bytes not yet handled.
    void ClearReceived();
    std::int32_t QueueSend(const void* pFrame, std::int32_t lLength);
    // The heartbeat step of a tick of the main link.
    void HeartbeatStep(pal::DWORD now, std::int32_t lInterval, std::int32_t lTimeout, std::uint32_t unitMs);
    void ArmHeartbeat(bool bArm);

    bool IsConnected() const { return m_bConnected; }
    bool IsEnabled() const { return m_bEnabled; }
    // Closed with the session (Close) and not connected since.
    bool IsClosed() const { return m_bClosed; }
    int GetReady() const { return m_lReady; }
    int GetRetryCount() const { return m_lRetry; }
    const std::string& GetLastErrorText() const { return m_strLastError; }
    std::int32_t GetLastErrorCode() const { return m_lLastError; }

protected:
    void OnSocketEvent(std::uint16_t event, std::uint16_t error) override;
    void OnReceiveQueued(pal::WPARAM wParam, pal::LPARAM lParam) override;
    bool ProcessFrames() override;

private:
    int HandleFrame(const std::uint8_t* pFrame, int len);
    int OnControl(std::uint8_t* pFrame, int len);
    int Solve(const std::uint8_t* pFrame);
    int Validate(const std::uint8_t* pFrame);
    void OnDisconnected();
    void SetReconnectTimer();
    void KillReconnectTimer();
    void OnReconnectTimer();
    void SetError(const std::string& strText, std::int32_t lCode, std::int32_t lState);

    IMSSocketOwner* m_pOwner;
    CSvrShareData* m_pStore;
    int m_lRetry = 0;
    bool m_bConnected = false;
    bool m_bEnabled = false;
    bool m_bClosed = false;
    int m_lReady = 0;
    std::string m_strLastError;
    std::int32_t m_lLastError = 0;
    std::int32_t m_lLastState = 0;
    pal::Timer m_ReconnectTimer{[this] { OnReconnectTimer(); }};
    bool m_bHbArmed = false;
};
