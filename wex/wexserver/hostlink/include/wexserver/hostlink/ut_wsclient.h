#pragma once

// The asynchronous socket base of the host links: one TCP client socket and one notify window of
// its own, to which the link's private messages go. The socket is a plain non-blocking
// descriptor watched in the owning thread's own wait set (pal::FdWatch), the one the thread's
// message connections are read through: its events (read, room to write again, the host's end)
// reach the link from the thread's loop. No wait of the base runs a nested event loop:
// BeginConnect reports the connect's end on the thread's own loop; Connect and WaitOnSocket wait
// on the link's socket alone, serving no other event meanwhile.
//
// The base also carries the event pattern both links share: the received blocks queued and
// moved into the frame buffer in the same turn of the loop (by a posted message when the read
// is nested in a sent message or a nested loop), and the send queue drained as the socket
// takes bytes.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pal/message.h"
#include "pal/thread_check.h"
#include "pal/types.h"
#include "wexlink/frame_cutter.h"
#include "wexshare/base_object.h"

class QTimer;

namespace pal {
class FdWatch;
}

// Private messages of the notify window.
inline constexpr pal::UINT UWM_SOCKET_ATTACH = pal::WM_USER + 127;
inline constexpr pal::UINT UWM_SOCKET_EVENT = pal::WM_USER + 128;
inline constexpr pal::UINT UWM_SOCKET_RESERVED1 = pal::WM_USER + 129;
inline constexpr pal::UINT UWM_SOCKET_RESERVED2 = pal::WM_USER + 130;
inline constexpr pal::UINT UWM_SOCKET_RECEIVED = pal::WM_USER + 131;
inline constexpr pal::UINT UWM_SOCKET_RESEND = pal::WM_USER + 132;
inline constexpr pal::UINT UWM_SOCKET_CHECK = pal::WM_USER + 133;

// Socket events as the links see them.
inline constexpr std::uint16_t FD_READ = 0x01;
inline constexpr std::uint16_t FD_WRITE = 0x02;
inline constexpr std::uint16_t FD_CLOSE = 0x20;

inline constexpr int SOCKET_ERROR = -1;

// Bytes of a received block, read into it in place: growing it to the size of a read leaves
// the new bytes as they are, for the read to fill.
struct UninitializedByteAllocator : std::allocator<std::uint8_t> {
    template <class U>
    struct rebind {
        using other = UninitializedByteAllocator;
    };
    void construct(std::uint8_t* p) noexcept { ::new (static_cast<void*>(p)) std::uint8_t; }
    template <class... Args>
    void construct(std::uint8_t* p, Args&&... args) {
        ::new (static_cast<void*>(p)) std::uint8_t(std::forward<Args>(args)...);
    }
};
using ReceivedBlock = std::vector<std::uint8_t, UninitializedByteAllocator>;

class CUT_WSClient : public wexshare::CBaseObject, public pal::MessageTarget {
public:
    static constexpr int kReceiveBlock = 130000;  // one read
    static constexpr int kSocketBuffer = 64512;   // the socket's send and receive buffer sizes
    static constexpr int kMaxBlocksPerMessage = 4;

    CUT_WSClient();
    ~CUT_WSClient() override;
    CUT_WSClient(const CUT_WSClient&) = delete;
    CUT_WSClient& operator=(const CUT_WSClient&) = delete;

    // Gives the object its notify window (once; a window made earlier is kept).
    pal::HWND CreateNotifyWindow();
    // 0 connected; 1 a socket exists or is connecting already (nothing changed); 2 the socket
    // could not be made (bad address); 3 the connect failed or did not finish within
    // `timeoutMs`. The thread waits on this socket alone meanwhile.
    int Connect(std::int32_t lPort, const char* pszAddress, std::uint32_t timeoutMs);
    // The same without waiting: 1 or 2 at once as Connect; otherwise -1, and `done` runs with 0
    // (connected) or 3 when the connect ends, from the thread's loop (or at once, when it ends
    // at once). A CloseConnection before then drops the attempt and `done` never runs.
    int BeginConnect(std::int32_t lPort, const char* pszAddress, std::uint32_t timeoutMs,
                     std::function<void(int)> done);
    bool IsConnecting() const { return m_fdConnecting >= 0; }
    // Ends the socket (no close event follows); 0, also when there was none.
    int CloseConnection();
    // Ends the socket after the bytes the socket still holds have left.
    void CloseConnectionGracefully();
    // Hands bytes to the socket: the number taken (fewer when the socket's buffer is nearly
    // full), or SOCKET_ERROR when it takes none or there is no connection (errno says why:
    // EAGAIN for a full socket, ENOTCONN without a connection). A length of 0 or less
    // stands for the block read as a zero-terminated text. When the socket takes less than
    // offered, FD_WRITE follows once it has room again.
    int Send(const void* pBlock, std::int32_t lLength);
    // One read of at most kReceiveBlock bytes: the bytes read, 0 when none are waiting (or the
    // host has ended the connection: FD_CLOSE follows the read event), -1 when there is no
    // connection.
    int Receive(char* pBuffer);
    // 1 without a socket; otherwise the local IPv4 address as dotted text (at most 259
    // characters) and 0.
    int GetLocalAddress(char* pszBuffer);
    bool HasSocket() const { return m_fd >= 0; }
    std::int32_t GetPort() const { return m_lPort; }
    const char* GetAddress() const { return m_szAddress; }
    // The tick (of the timers' clock) of the last frame handled.
    pal::DWORD GetLastFrameTick() const { return m_dwLastFrame; }

    // The notify window's procedure.
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    virtual void OnSocketEvent(std::uint16_t /*event*/, std::uint16_t /*error*/) {}
    virtual void OnReserved1(std::uint16_t /*value*/) {}
    virtual void OnReserved2(std::uint16_t /*value*/) {}
    virtual void OnReceiveQueued(pal::WPARAM /*wParam*/, pal::LPARAM /*lParam*/) {}
    virtual void OnGetSubject(pal::WPARAM /*wParam*/, pal::LPARAM /*lParam*/) {}
    virtual void OnResend(pal::WPARAM /*wParam*/, pal::LPARAM /*lParam*/) {}
    virtual void OnCheck(pal::WPARAM /*wParam*/, pal::LPARAM /*lParam*/) {}
    // Every other message of the notify window.
    virtual pal::LRESULT OnWindowMessage(pal::UINT /*msg*/, pal::WPARAM /*wParam*/, pal::LPARAM /*lParam*/) {
        return 0;
    }

    // ---- The event pattern both links share ----
    // FD_READ: reads the waiting blocks into the receive queue and hands them on in this turn
    // of the thread's loop (OnReceiveQueued once per block); nested in a sent message or a
    // nested loop, one posted message per block instead. A read that leaves the socket empty
    // ends it; bytes that arrive later make a new read event.
    void ReadIntoQueue();
    // FD_WRITE: sends from the send queue until the socket takes no more.
    void DrainSendQueue();
    // Appends a block behind the queued ones and sends what the socket takes now, in order.
    std::int32_t QueueBlock(const void* pBlock, std::int32_t lLength);
    // Moves up to four queued blocks into the frame buffer, cutting frames after each.
    // Answers false when frame handling reported a link error.
    bool MoveReceivedBlocks();
    // Cuts and handles the whole frames in the buffer: false after a length error.
    virtual bool ProcessFrames() = 0;
    // A block did not fit the frame buffer.
    virtual void OnReceiveBufferFull() {}
    // Drops every queued block and the frame buffer.
    void ResetQueues();
    // The connection has ended: the received bytes go, and so does the block at the head of the
    // send queue when part of it has left (the rest of that frame would open the next
    // connection out of step). The whole frames behind it stay queued and leave on the next
    // connection.
    void DropDeadConnectionBytes();
    // Waits on the socket alone, its events (and so its frames, handled at once) served as they
    // come, until `settled` answers true, the socket is gone or `deadline` passes.
    void WaitOnSocket(const std::function<bool()>& settled, std::chrono::steady_clock::time_point deadline);
    std::size_t SendQueueSize() const { return m_SendQ.size(); }

    // Log prefix of the link ("" or "[MS] ").
    const char* m_pszTag = "";
    std::int32_t m_lPort = 0;
    char m_szAddress[32] = {};
    wexlink::FrameCutter m_Cutter;
    std::deque<ReceivedBlock> m_RecvBlocks;
    std::deque<std::vector<std::uint8_t>> m_SendQ;
    bool m_bHeadPartlySent = false;  // the head of m_SendQ is the rest of a frame that began to leave
    pal::DWORD m_dwLastSend = 0;     // tick of the last bytes the socket took
    pal::DWORD m_dwLastFrame = 0;    // tick of the last frame handled
    // A link (its socket, timers and notify window) is used on the thread that made it.
    pal::ThreadOwner m_thread;

private:
    // True when received blocks may be handled at once (see ReadIntoQueue).
    bool HandlesBlocksAtOnce() const;
    // Stores the port and address and makes a non-blocking socket whose connect has begun;
    // -1 for a bad address or when no socket can be made. `*pConnected` tells whether the
    // connect ended at once; `*pFailed` whether it failed at once.
    int NewSocket(std::int32_t lPort, const char* pszAddress, bool* pConnected, bool* pFailed);
    // Takes a connected socket as the link's socket and watches it.
    void AttachSocket(int fd);
    // Ends a connect in progress (BeginConnect) without reporting it.
    void DropConnecting();
    // Ends BeginConnect's attempt on `fd` (when it is still the one in progress) and reports.
    void FinishConnect(int fd, bool ok);
    // The socket's events, from the thread's loop or the link's own wait.
    void OnSocketReady(std::uint32_t events);
    // Asks for FD_WRITE once the socket has room again.
    void WantRoom();

    int m_fd = -1;                             // the connected socket
    int m_fdConnecting = -1;                   // BeginConnect's socket until it reports
    std::unique_ptr<pal::FdWatch> m_pWatch;    // m_fd in the thread's wait set
    std::unique_ptr<pal::FdWatch> m_pConnect;  // m_fdConnecting, for the end of its connect
    std::unique_ptr<QTimer> m_pConnectTimer;
    std::function<void(int)> m_ConnectReport;  // BeginConnect's report, until it runs
    // Blocks whose bytes have gone to the frame buffer, kept for the next reads (at most
    // kMaxBlocksPerMessage): a read goes straight into one, neither allocated nor copied again.
    std::vector<ReceivedBlock> m_SpareBlocks;
    bool m_bPeerGone = false;        // a read found the connection ended
    std::uint16_t m_wGoneError = 0;  // and the error that ended it (0: the host closed)
    bool m_bOwnWait = false;         // WaitOnSocket runs
};
