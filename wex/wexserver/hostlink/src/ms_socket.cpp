/*
 * Runs the second connection to the host beside the main link, sharing that link's MID, trust key,
 * options and store. Connect opens the socket, the host's challenge goes to Solve, and Validate,
 * or a ready frame, lets queued frames go out. Received bytes are cut into frames in
 * ProcessFrames, and HandleFrame hands replies and publications to the main link, so clients see
 * one stream. When a validated link drops, OnDisconnected starts a timer whose attempts are
 * counted in m_lRetry; reaching the limit closes the main link too. The methods belong to one
 * thread, the one that made the link.
 */
#include "wexserver/hostlink/ms_socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "link_text.h"
#include "pal/timer.h"
#include "wexlink/records.h"
#include "wexserver/hostlink/link_options.h"
#include "wexserver/hostlink/mng_sb.h"
#include "wexserver/svr_share_data.h"
#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

using namespace wexlink;

// Owner and store are borrowed, not freed here, and must outlive this object; the main link
// destroys it in its own destructor while its store still exists.
CMSSocket::CMSSocket(IMSSocketOwner* pOwner, CSvrShareData* pStore) : m_pOwner(pOwner), m_pStore(pStore) {
    m_pszTag = "[MS] ";
}

CMSSocket::~CMSSocket() {
    ResetBuffers();
    KillReconnectTimer();
    DestroyHandle();
    CloseConnection();
}

// The error is only remembered here. Close copies it to the main link, and an empty text counts
// there as no error.
void CMSSocket::SetError(const std::string& strText, std::int32_t lCode, std::int32_t lState) {
    m_strLastError = strText;
    m_lLastError = lCode;
    m_lLastState = lState;
}

// Returns 1 when the socket is connected, which does not yet mean that the host accepted the link:
// that comes later, through Solve and Validate. The base class's Connect reports success as 0, the
// reverse of this method.
int CMSSocket::Connect(const std::string& strAddr, std::int32_t lPort) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_bConnected) return 1;
    // m_lReady is 0 until the host answers, 1 once frames may leave and 2 after a failed control
    // frame. It is reset below the early return, so a second Connect on a working link does not
    // stop its sending.
    m_lReady = 0;
    CreateNotifyWindow();
    if (CUT_WSClient::Connect(lPort, strAddr.c_str(), m_pOwner->Options().connectTimeoutMs) != 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("[MS] Session connection failed! - IP(%s) Port(%d)"), strAddr.c_str(),
                 static_cast<int>(lPort));
        return 0;
    }
    m_bConnected = true;
    m_bClosed = false;
    // Both heartbeat clocks start with the connection, so the silence before it is not counted.
    m_dwLastFrame = m_dwLastSend = pal::TimerTickCount();
    return 1;
}

// The order matters: CloseSocket does nothing once m_bConnected is false, and Connect would return
// 1 without connecting if the flag were still set.
int CMSSocket::Reconnect(const std::string& strAddr, std::int32_t lPort) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    CloseSocket();
    m_bConnected = false;
    // A half-received frame of the old connection would otherwise be joined to the first bytes of
    // the new one. Frames waiting to be sent are kept.
    ClearReceived();
    // Counted before the attempt, so that Solve already sees at least 1 and announces a
    // reconnection. Only a successful Validate sets it back to 0, so connections that open but are
    // refused still use up attempts.
    ++m_lRetry;
    if (Connect(strAddr, lPort) == 1) return 1;
    ZLOG_ERR(ZELLOG_TAG_SVRD, "[MS] Socket ReConnect Fail! - Addr(%s) Port(%ld)", strAddr.c_str(),
             static_cast<long>(lPort));
    if (m_lRetry > wexsvr::RECONNECT_LIMIT - 1) {
        m_lRetry = wexsvr::RECONNECT_LIMIT;
        // The error must be set before the main link is closed: with no client attached, that call
        // comes back into this object's Close, which passes the error on.
        SetError(std::string("[MS] ") + "Disconnected to server(reconnect). Please reconnect after a while.",
                 1100, 0);
        m_pOwner->Close(0);
    } else {
        SetReconnectTimer();
    }
    return 0;
}

void CMSSocket::Close() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    // Only an error of its own replaces the main link's: a link that never failed has nothing
    // to tell, and the main link's reason would be lost for an empty one.
    if (!m_strLastError.empty()) m_pOwner->SetLastError(m_strLastError, m_lLastError, m_lLastState);
    // The link waits for the main link's next connect rather than retrying on its own.
    m_bClosed = true;
    // Must stand before the connected test: a link waiting for its next attempt is not connected,
    // and its timer would otherwise reconnect it after the close.
    KillReconnectTimer();
    if (!m_bConnected) return;
    m_bConnected = false;
    m_lReady = 0;
    // The queue is emptied first and the close frame then goes straight to the socket; queued, it
    // would wait for a ready state that has just been cleared.
    ResetBuffers();
    WexCtrlHeader f{};
    f.hdr.nLen = sizeof(f);
    f.hdr.cType = FRAME_CONTROL;
    SwapRqHeader(&f);
    PutBE32(&f.dwCode, CTRL_SESSION_CLOSE);
    Send(&f, sizeof(f));
    // The socket is released at once, so that the link can connect again.
    CloseConnectionGracefully();
}

// Leaves m_bConnected as it is. The callers clear it afterwards, since this test needs its old
// value.
void CMSSocket::CloseSocket() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_bConnected) CloseConnection();
}

void CMSSocket::ResetBuffers() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    ResetQueues();
    KillReconnectTimer();
}

void CMSSocket::ClearReceived() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    m_RecvBlocks.clear();
    m_Cutter.Clear();
}

// The bytes are copied, so the caller may pass a frame on its stack. The length is returned even
// when the frame is only waiting, so the result does not tell that anything was sent.
std::int32_t CMSSocket::QueueSend(const void* pFrame, std::int32_t lLength) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    const auto* bytes = static_cast<const std::uint8_t*>(pFrame);
    m_SendQ.emplace_back(bytes, bytes + lLength);
    // Until the host has validated the connection the frames wait: the host takes none before.
    if (m_lReady == 1) DrainSendQueue();
    return lLength;
}

void CMSSocket::ArmHeartbeat(bool bArm) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    m_bHbArmed = bArm;
    // Restarting both clocks gives the host a full timeout from now; a link armed after a long
    // pause would otherwise be dropped at the next step.
    if (bArm) m_dwLastFrame = m_dwLastSend = pal::TimerTickCount();
}

// Driven by the main link's tick. A timeout or interval of 0 switches off that half of the check,
// and the limits are counted in units of unitMs.
void CMSSocket::HeartbeatStep(pal::DWORD now, std::int32_t lInterval, std::int32_t lTimeout,
                              std::uint32_t unitMs) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (!m_bHbArmed || !m_bConnected) return;
    // Unsigned subtraction stays right when the tick counter wraps: a last frame at 0xFFFFFFF0 and
    // a present tick of 0x10 give 32.
    const pal::DWORD silent = now - m_dwLastFrame;
    // The limit itself is still allowed: with a timeout of 60 and a unit of 1000, a silence of
    // 60000 passes and 60001 drops the link.
    if (lTimeout != 0 && silent > static_cast<pal::DWORD>(lTimeout) * unitMs) {
        m_bHbArmed = false;
        SetError(std::string("[MS] ") + wexsvr::kTextLost, 800, 0);
        char text[96];
        std::snprintf(text, sizeof(text), "[MS] Disconnected because HeartBeat is not sent(%u)ms",
                      static_cast<unsigned>(silent));
        ZLOG_ERR(ZELLOG_TAG_SVRD, "%s", text);
        wexsvr::WriteDisconnectLog(m_pOwner->DisconnectLogDir(), text);
        OnDisconnected();
        return;
    }
    if (lInterval != 0 && now - m_dwLastSend > static_cast<pal::DWORD>(lInterval) * unitMs) {
        WexRqHeader h{};
        h.nLen = sizeof(h);
        h.cType = FRAME_HEARTBEAT;
        h.wMid = m_pOwner->GetMid();
        SwapRqHeader(&h);
        QueueBlock(&h, sizeof(h));
    }
}

void CMSSocket::OnSocketEvent(std::uint16_t event, std::uint16_t error) {
    switch (event) {
        case FD_READ:
            ReadIntoQueue();
            break;
        case FD_WRITE:
            if (m_lReady == 1) DrainSendQueue();
            break;
        case FD_CLOSE: {
            char text[64];
            std::snprintf(text, sizeof(text), "[MS] Socket Closed - Error Code(%d)", error);
            ZLOG_ERR(ZELLOG_TAG_SVRD, "%s", text);
            wexsvr::WriteDisconnectLog(m_pOwner->DisconnectLogDir(), text);
            OnDisconnected();
            break;
        }
        default:
            break;
    }
}

void CMSSocket::OnReceiveQueued(pal::WPARAM, pal::LPARAM) {
    if (!MoveReceivedBlocks()) OnDisconnected();
}

// Returns false only for a bad length. Needing more bytes, or a link closed while a frame was
// handled, is a normal end and returns true.
bool CMSSocket::ProcessFrames() {
    // The publications of the frames read together reach each client together.
    wexsvr::CPbBlock block(m_pOwner->SubjectRegistry());
    for (;;) {
        const CutResult cut = m_Cutter.Next();
        if (cut.status == CutStatus::NeedMore) return true;
        if (cut.status == CutStatus::BadLength) {
            char text[64];
            std::snprintf(text, sizeof(text), "OnRecvDataProcessing : Size Err(%d)", cut.length);
            m_pOwner->ReportPcError(text, static_cast<std::int32_t>(std::strlen(text)), false);
            ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("[MS] NeedSize(%ld)> Strange data beyond %ld limit"),
                     static_cast<long>(cut.length), static_cast<long>(FRAME_MAX_RECV));
            // As on the main link: a bad length leaves the stream without a frame boundary, and
            // the bytes that follow would be read out of step (or as frames they are not). The
            // second link is dropped and made again, rather than emptied and read on; the main
            // link and its clients stay as they are meanwhile.
            return false;
        }
        std::vector<std::uint8_t> frame(cut.frame.begin(), cut.frame.end());
        // Anything else the frame brings follows the publications before it.
        if (frame.size() > offsetof(WexRqHeader, cType) &&
            frame[offsetof(WexRqHeader, cType)] != FRAME_PUBLICATION)
            m_pOwner->SubjectRegistry().FlushBlock();
        if (HandleFrame(frame.data(), cut.length) == 0)
            ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("[MS] Data processing failed"));
        // Tested after failed frames too: a final refusal in Validate returns 0 and may already
        // have closed this link through the main one. The frames left belong to a connection that
        // is gone.
        if (!m_bConnected) return true;
    }
}

// Returns 0 only for a control frame that failed. A reply or publication the main link could not
// process is logged and still returns 1, as the frame itself was sound.
int CMSSocket::HandleFrame(const std::uint8_t* pFrame, int len) {
    const std::uint8_t type = pFrame[offsetof(WexFrameHeader, cType)];
    // The frame in the queue's layout: the header and the data it brings, nothing behind them.
    std::unique_ptr<std::uint8_t[]> out;
    int result = 1;
    switch (type) {
        case FRAME_REPLY:
            out =
                std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(ExpandedRpSize(len)));
            ExpandRpHeader(pFrame, len, out.get());
            break;
        case FRAME_PUBLICATION:
            out =
                std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(ExpandedPbSize(len)));
            ExpandPbHeader(pFrame, len, out.get());
            break;
        case FRAME_READY:
            m_lReady = 1;
            DrainSendQueue();
            break;
        case FRAME_HEARTBEAT:
            ZLOG_TRACE0(ZELLOG_TAG_SVRD, "[MS] Receive Heartbeat");
            break;
        case FRAME_CONTROL: {
            // OnControl reads the code from the control header without a check of its own, so
            // shorter frames must stop here.
            if (len < static_cast<int>(sizeof(WexCtrlHeader))) {
                result = 0;
                break;
            }
            std::vector<std::uint8_t> copy(pFrame, pFrame + len);
            result = OnControl(copy.data(), len);
            break;
        }
        default:
            break;
    }
    if (result == 0) return 0;
    // Whatever frame gets this far proves the host alive, not just a heartbeat, so steady traffic
    // alone keeps HeartbeatStep from timing out. A failed control frame does not count.
    m_dwLastFrame = pal::TimerTickCount();
    if (type == FRAME_REPLY && m_pOwner->OnRecvRP(out.get()) == 0)
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("[MS] OnRecvRP Processing Failed"));
    if (type == FRAME_PUBLICATION && m_pOwner->OnRecvPB(out.get()) == 0)
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("[MS] OnRecvPB processing failed"));
    return 1;
}

int CMSSocket::OnControl(std::uint8_t* pFrame, int len) {
    const std::uint32_t code = GetBE32(pFrame + offsetof(WexCtrlHeader, dwCode));
    int result = 0;
    // Solve and Validate read at fixed offsets and are not given the length, so the frame's size
    // is checked before either is called.
    if (!wexsvr::ControlFrameIsWhole(code, len))
        result = 0;
    else if (code == CTRL_CHALLENGE)
        result = Solve(pFrame);
    else if (code == CTRL_VALIDATE)
        result = Validate(pFrame);
    // In state 2 QueueSend only stores frames, and the main link reports itself as not connected
    // if this link was ever validated. The next Connect sets the state back to 0.
    if (result == 0) m_lReady = 2;
    return result;
}

// Answers the challenge with the main link's MID and trust key; no key is made here, so the main
// link's handshake has to come first.
int CMSSocket::Solve(const std::uint8_t* pFrame) {
    const std::uint16_t mid = m_pOwner->GetMid();
    const std::vector<std::uint8_t>& trust = m_pOwner->TrustKey();
    auto answer = std::make_unique<WexCtrlAnswer>();
    std::memset(answer.get(), 0, sizeof(*answer));
    answer->ctl.hdr.nLen = sizeof(WexCtrlAnswer);
    answer->ctl.hdr.cType = FRAME_CONTROL;
    // The answer is the exclusive or of the two challenge bytes: 0x5A and 0x0F give 0x55.
    answer->cResult = static_cast<std::uint8_t>(pFrame[offsetof(WexCtrlChallenge, cA)] ^
                                                pFrame[offsetof(WexCtrlChallenge, cB)]);
    answer->cSessType = 'I';
    char local[260] = {};
    if (GetLocalAddress(local) == 0)
        std::memcpy(answer->szLocalIp, local, strnlen(local, sizeof(answer->szLocalIp)));
    answer->cConnectPurpose = m_lRetry >= 1 ? 'R' : 'S';
    answer->cClientType = 'C';
    // The header fields are filled in native order and must be complete before this swap; the
    // fields after it are written big-endian one by one.
    SwapRqHeader(answer.get());
    PutBE32(&answer->ctl.dwCode, CTRL_ANSWER);
    PutBE16(&answer->wMid, mid);
    PutBE32(&answer->IsTrustKeyCrypted, 0x80000000u);
    PutBE16(&answer->wVersion, 1);
    PutBE32(&answer->nTrustKeyLen, static_cast<std::uint32_t>(trust.size()));
    // The main link refuses to store a key longer than TRUST_KEY_MAX, so the length announced
    // above and the bytes copied here agree.
    std::memcpy(answer->acTrustKey, trust.data(), std::min<std::size_t>(trust.size(), TRUST_KEY_MAX));
    ZLOG_TRACE(ZELLOG_TAG_SVRD,
               m_lRetry >= 1 ? EXLC("[MS CtrlSolve] Reconnect Settings (R) MID(%d)")
                             : EXLC("[MS CtrlSolve] New connection setting (S) MID(%d)"),
               mid);
    wexsvr::TraceAnswer(*answer, "################### MS ###################");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer.get());
    int sent = 0;
    // Sent directly, because queued frames wait for the validation that this answer is meant to
    // bring. Send may take only part: after 100 bytes the next call starts at offset 100.
    while (sent < static_cast<int>(sizeof(WexCtrlAnswer))) {
        const int n = Send(bytes + sent, static_cast<int>(sizeof(WexCtrlAnswer)) - sent);
        if (n <= 0) {
            ZLOG_ERR(ZELLOG_TAG_SVRD, "[MS] %s", wexsvr::kTextSolveFail);
            SetError(std::string("[MS] ") + wexsvr::kTextSolveFail, 600, 0);
            return 0;
        }
        sent += n;
    }
    m_dwLastSend = pal::TimerTickCount();
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "[MS CtrlSolve] OK! MID=%d, IP(%s)", mid, local);
    return 1;
}

int CMSSocket::Validate(const std::uint8_t* pFrame) {
    const std::uint16_t result = GetBE16(pFrame + offsetof(WexCtrlValidate, wResult));
    const std::uint16_t code = GetBE16(pFrame + offsetof(WexCtrlValidate, wCode));
    // Taken before a success resets m_lRetry. The same refusal code can have another text, number
    // and outcome on a reconnection than on a first attempt.
    const bool retried = m_lRetry >= 1;
    if (result == 1) {
        // The address the host saw becomes the session's local address (an empty one makes the
        // store work out the machine's own).
        const std::string ip = wexsvr::ValidatedAddress(pFrame);
        m_pStore->SetData(wexsvr::INFO_LOCAL_IP, wexsvr::ShareVar::Text(ip.empty() ? std::string(" ") : ip),
                          {});
        ZLOG_TRACE0(ZELLOG_TAG_SVRD, "[MS CtrlValidate] OK!");
        if (code == MID_ALLOC)
            ZLOG_TRACE0(ZELLOG_TAG_SVRD, "[MS CtrlValidate] Receive MID_ALLOC");
        else if (code == MID_WRONG && !retried)
            ZLOG_TRACE0(ZELLOG_TAG_SVRD, "[MS CtrlValidate] Receive MID_WRONG");
        else
            ZLOG_TRACE(ZELLOG_TAG_SVRD, "[MS CtrlValidate] Unknown code received%d", code);
        KillReconnectTimer();
        m_lReady = 1;
        m_lRetry = 0;
        // A link that comes back on its own beats as the main link agreed with the host.
        if (m_pOwner->IsHeartbeatArmed()) ArmHeartbeat(true);
        // m_bEnabled records that the host has accepted this link once, and it survives later
        // drops. The main link's Nagle-off frame is therefore sent from here only the first time;
        // for later sessions FinishSession sends it.
        const bool first = !m_bEnabled;
        m_bEnabled = true;
        if (first) m_pOwner->SendNagleOff();
        DrainSendQueue();
        return 1;
    }
    std::string text;
    std::int32_t number = 900;
    // A final refusal ends the retries and closes the main link; after any other, a later
    // disconnect may still start a new attempt.
    bool final = false;
    switch (code) {
        case MID_WRONG:
            ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("[MS CtrlValidate] Receive Error MID_WRONG"));
            if (retried) {
                number = 300;
                final = true;
                text =
                    "[MID_WRONG] [MS] Please contact us again with inconsistent information with the server. "
                    "If "
                    "the same error persists, please contact BP Operation Team(2054) of IT Division.";
            } else {
                number = 200;
                text =
                    "[MID_WRONG] [MS] The IP is in use by another user. Please contact the BP Operations "
                    "Team(2054) at IT Headquarters.";
            }
            break;
        case IP_INUSE:
            ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("[MS CtrlValidate] Receive error IP_INUSE"));
            number = 100;
            text = "[IP_INUSE] [MS] The IP is already connected. Please try again later.";
            break;
        case DECRYPT_FAIL:
        case TRUSTKEY_TOO_SHORT:
        case TRUSTKEY_TOO_LONG:
            ZLOG_ERR0(ZELLOG_TAG_SVRD,
                      code == DECRYPT_FAIL         ? EXLC("[CtrlValidate] Receive error DECRYPT_FAIL")
                      : code == TRUSTKEY_TOO_SHORT ? EXLC("[CtrlValidate] Receive error TRUSTKEY_TOO_SHORT")
                                                   : EXLC("[CtrlValidate] Receive error TRUSTKEY_TOO_LONG"));
            number = code == DECRYPT_FAIL ? 1120 : code == TRUSTKEY_TOO_SHORT ? 1130 : 1140;
            text =
                code == DECRYPT_FAIL
                    ? std::string("[DECRYPT_FAIL] ") +
                          EXLC("Failed to decrypt TrustKey on server, please try again later.")
                : code == TRUSTKEY_TOO_SHORT
                    ? std::string("[TRUSTKEY_TOO_SHORT] ") +
                          EXLC("Trust Key is short, please contact IT Headquarters.")
                    : std::string("[TRUSTKEY_TOO_LONG] ") + EXLC("Trust Key is too long, please contact IT.");
            final = retried;
            break;
        // On a first attempt MID_INUSE falls through: the SERVER_INIT test below does not match
        // it, so it ends in the default branch with number 900. SERVER_INIT on a first attempt
        // ends there as well.
        case MID_INUSE:
            if (retried) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("[MS CtrlValidate] Receive error MID_INUSE"));
                text = std::string("[MID_INUSE] [MS] ") + wexsvr::kTextAbnormal;
                break;
            }
            [[fallthrough]];
        case SERVER_INIT:
            if (code == SERVER_INIT && retried) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("[MS CtrlValidate] Receive error SERVER_INIT"));
                number = 400;
                final = true;
                text = "[SERVER_INIT] [MS] Server is out of order. Please try again later.";
                break;
            }
            [[fallthrough]];
        default: {
            ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("[MS CtrlValidate] Receive error: Unknown code(%x)"), code);
            char hex[16];
            std::snprintf(hex, sizeof(hex), "(%x)", m_pStore->GetUserType());
            text = std::string("[ ] [MS] ") + wexsvr::kTextAbnormal + hex;
            number = 900;
            break;
        }
    }
    SetError(text, number, code);
    if (final) {
        m_lReady = 2;
        // With the count at the limit, OnReconnectTimer returns at once and OnDisconnected starts
        // no further timer.
        m_lRetry = wexsvr::RECONNECT_LIMIT;
        m_pOwner->Close(0);
    }
    return 0;
}

void CMSSocket::OnDisconnected() {
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, "[MS] Disconnected");
    ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("[MS] disconnected"));
    SetError(std::string("[MS] ") + wexsvr::kTextLost, 800, 0);
    // One loss can be reported twice, say by the heartbeat and then by the socket's close event.
    // The second report stops here and starts no second reconnection.
    if (!m_bConnected) return;
    CloseSocket();
    m_bConnected = false;
    m_lReady = 0;
    m_bHbArmed = false;
    // A link the host has never validated is not retried from here.
    if (!m_bEnabled) return;
    DropDeadConnectionBytes();
    KillReconnectTimer();
    if (m_lRetry > wexsvr::RECONNECT_LIMIT - 1) {
        m_pOwner->Close(0);
        return;
    }
    SetReconnectTimer();
}

void CMSSocket::OnReconnectTimer() {
    if (m_lRetry > wexsvr::RECONNECT_LIMIT - 1) return;
    // Address and port are read anew at each attempt, so the link follows the main link's latest
    // connect.
    const std::string addr = m_pStore->GetAddress();
    const std::int32_t port = m_pStore->GetPort();
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "[MS] Attempt to ReConnect! Addr(%s) Port(%ld)", addr.c_str(),
               static_cast<long>(port));
    if (Reconnect(addr, port) == 1)
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "[MS] ReConnect Succeed! Addr(%s) Port(%ld)", addr.c_str(),
                   static_cast<long>(port));
}

void CMSSocket::SetReconnectTimer() {
    const wexsvr::HostLinkOptions& opt = m_pOwner->Options();
    // The count is the number of attempts already made: 0 to 4 give the short delay, so the first
    // five attempts come quickly, and from 5 on the long delay applies.
    m_ReconnectTimer.Start(m_lRetry < 5 ? opt.reconnectShortMs : opt.reconnectLongMs, true);
}

void CMSSocket::KillReconnectTimer() {
    m_ReconnectTimer.Stop();
}
