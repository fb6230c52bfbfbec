#include "wexserver/hostlink/ut_wsclient.h"

#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "pal/fd_watch.h"
#include "pal/tcp_write.h"
#include "pal/timer.h"
#include "zelutil/zellog.h"

namespace {

// The pending error of a socket whose connect has ended (0: connected).
int SocketError(int fd) {
    int error = 0;
    socklen_t size = sizeof(error);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

void SetIntOption(int fd, int level, int option, int value) {
    ::setsockopt(fd, level, option, &value, sizeof(value));
}

// Waits up to `ms` for `events` on `fd` alone: the events seen, 0 on time-out.
short PollOne(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, ms);
    return n > 0 ? p.revents : 0;
}

int ClampMs(long long ms) {
    return static_cast<int>(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

CUT_WSClient::CUT_WSClient() = default;

CUT_WSClient::~CUT_WSClient() {
    DestroyHandle();
    CloseConnection();
}

pal::HWND CUT_WSClient::CreateNotifyWindow() {
    if (GetSafeHwnd() == 0) CreateHandle("CUT_WSClient");
    return GetSafeHwnd();
}

int CUT_WSClient::NewSocket(std::int32_t lPort, const char* pszAddress, bool* pConnected, bool* pFailed) {
    m_lPort = lPort;
    std::memset(m_szAddress, 0, sizeof(m_szAddress));
    std::strncpy(m_szAddress, pszAddress != nullptr ? pszAddress : "", sizeof(m_szAddress) - 1);
    *pConnected = *pFailed = false;

    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(static_cast<std::uint16_t>(lPort));
    if (lPort <= 0 || lPort > 65535 || ::inet_pton(AF_INET, m_szAddress, &host.sin_addr) != 1) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&host), sizeof(host));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        *pConnected = true;
    else if (errno != EINPROGRESS)
        *pFailed = true;
    return fd;
}

int CUT_WSClient::Connect(std::int32_t lPort, const char* pszAddress, std::uint32_t timeoutMs) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_fd >= 0 || m_fdConnecting >= 0) return 1;
    bool connected = false, failed = false;
    const int fd = NewSocket(lPort, pszAddress, &connected, &failed);
    if (fd < 0) return 2;
    if (!connected && !failed) {
        // The thread waits on this socket alone, as long as the time-out allows.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                failed = true;
                break;
            }
            if (PollOne(fd, POLLOUT, ClampMs(left.count())) != 0) {
                failed = SocketError(fd) != 0;
                break;
            }
        }
    }
    if (failed) {
        ::close(fd);
        return 3;
    }
    AttachSocket(fd);
    return 0;
}

int CUT_WSClient::BeginConnect(std::int32_t lPort, const char* pszAddress, std::uint32_t timeoutMs,
                               std::function<void(int)> done) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_fd >= 0 || m_fdConnecting >= 0) return 1;
    bool connected = false, failed = false;
    const int fd = NewSocket(lPort, pszAddress, &connected, &failed);
    if (fd < 0) return 2;
    m_fdConnecting = fd;
    m_ConnectReport = std::move(done);
    // Whichever of connected, failed and timed out comes first reports, from the thread's loop;
    // the others find the attempt gone. One timer serves every attempt of the link: it may be
    // what reports, so it is never destroyed while an attempt could still use it.
    if (!m_pConnectTimer) {
        m_pConnectTimer = std::make_unique<QTimer>();
        m_pConnectTimer->setSingleShot(true);
        QObject::connect(m_pConnectTimer.get(), &QTimer::timeout,
                         [this] { FinishConnect(m_fdConnecting, false); });
    }
    if (failed) {
        // Failed at once: reported from the loop all the same.
        m_pConnectTimer->start(std::chrono::milliseconds(0));
        return -1;
    }
    // A socket whose connect has ended is writable (a failed one reports its error too).
    m_pConnect = std::make_unique<pal::FdWatch>(
        fd, pal::FdWatch::kWritable, [this, fd](std::uint32_t) { FinishConnect(fd, SocketError(fd) == 0); });
    m_pConnectTimer->start(std::chrono::milliseconds(timeoutMs));
    return -1;
}

void CUT_WSClient::FinishConnect(int fd, bool ok) {
    if (fd < 0 || m_fdConnecting != fd) return;
    m_fdConnecting = -1;
    m_pConnectTimer->stop();
    m_pConnect.reset();
    auto done = std::move(m_ConnectReport);
    if (ok) {
        AttachSocket(fd);
    } else {
        ::close(fd);
    }
    if (done) done(ok ? 0 : 3);
}

void CUT_WSClient::AttachSocket(int fd) {
    SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, kSocketBuffer);
    SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, kSocketBuffer);
    // Frames are written whole; each goes out at once instead of waiting for an acknowledgement.
    SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    m_fd = fd;
    m_bPeerGone = false;
    m_wGoneError = 0;
    // Bytes the host wrote before the watch began are reported at its first round.
    m_pWatch = std::make_unique<pal::FdWatch>(fd, pal::FdWatch::kReadable,
                                              [this](std::uint32_t events) { OnSocketReady(events); });
}

void CUT_WSClient::OnSocketReady(std::uint32_t events) {
    const int fd = m_fd;
    if (fd < 0) return;
    if ((events & pal::FdWatch::kWritable) != 0) {
        m_pWatch->SetEvents(pal::FdWatch::kReadable);
        OnSocketEvent(FD_WRITE, 0);
        if (m_fd != fd) return;
    }
    if ((events & pal::FdWatch::kReadable) == 0) return;
    OnSocketEvent(FD_READ, 0);
    if (m_fd != fd || !m_bPeerGone) return;
    // The host has ended the connection: the socket goes before the links hear of it, as a
    // closed socket reports no more.
    const std::uint16_t error = m_wGoneError;
    CloseConnection();
    OnSocketEvent(FD_CLOSE, error);
}

void CUT_WSClient::WantRoom() {
    if (m_pWatch) m_pWatch->SetEvents(pal::FdWatch::kReadable | pal::FdWatch::kWritable);
}

void CUT_WSClient::DropConnecting() {
    if (m_fdConnecting < 0) return;
    const int fd = m_fdConnecting;
    m_fdConnecting = -1;
    m_pConnectTimer->stop();
    m_pConnect.reset();
    m_ConnectReport = nullptr;
    ::close(fd);
}

void CUT_WSClient::WaitOnSocket(const std::function<bool()>& settled,
                                std::chrono::steady_clock::time_point deadline) {
    const bool outer = m_bOwnWait;
    m_bOwnWait = true;
    while (m_fd >= 0 && !settled()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // The socket's events run inside the wait: a read handles the frames, and the host's end
        // ends the link (the socket is then gone).
        const bool room = m_pWatch && (m_pWatch->Events() & pal::FdWatch::kWritable) != 0;
        const short seen =
            PollOne(m_fd, static_cast<short>(POLLIN | (room ? POLLOUT : 0)), ClampMs(left.count()));
        std::uint32_t events = 0;
        if ((seen & (POLLIN | POLLHUP | POLLERR)) != 0) events |= pal::FdWatch::kReadable;
        if ((seen & POLLOUT) != 0) events |= pal::FdWatch::kWritable;
        if (events != 0) OnSocketReady(events);
    }
    m_bOwnWait = outer;
}

int CUT_WSClient::CloseConnection() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    DropConnecting();
    if (m_fd < 0) return 0;
    m_pWatch.reset();
    ::close(m_fd);
    m_fd = -1;
    return 0;
}

void CUT_WSClient::CloseConnectionGracefully() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    DropConnecting();
    if (m_fd < 0) return;
    m_pWatch.reset();
    // Unread bytes would make the close a reset, which drops what has not left yet: they are
    // read away, and the end of the stream follows the bytes the socket still holds.
    char scrap[4096];
    while (::recv(m_fd, scrap, sizeof(scrap), MSG_DONTWAIT) > 0) {
    }
    ::shutdown(m_fd, SHUT_WR);
    ::close(m_fd);
    m_fd = -1;
}

int CUT_WSClient::Send(const void* pBlock, std::int32_t lLength) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (pBlock == nullptr) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    if (m_fd < 0 || m_bPeerGone) {
        errno = ENOTCONN;
        return SOCKET_ERROR;
    }
    if (lLength <= 0) lLength = static_cast<std::int32_t>(std::strlen(static_cast<const char*>(pBlock)));
    if (lLength == 0) return 0;
    const ssize_t n = pal::SendNow(m_fd, pBlock, static_cast<std::size_t>(lLength));
    if (n < 0) {
        // The caller reports the socket's error: it is kept across the watch's update.
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) WantRoom();
        errno = error;
        return SOCKET_ERROR;
    }
    if (n < lLength) WantRoom();
    return static_cast<int>(n);
}

int CUT_WSClient::Receive(char* pBuffer) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_fd < 0) return -1;
    if (m_bPeerGone) return 0;
    for (;;) {
        const ssize_t n = ::recv(m_fd, pBuffer, kReceiveBlock, MSG_DONTWAIT);
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        m_bPeerGone = true;
        m_wGoneError = static_cast<std::uint16_t>(n == 0 ? 0 : errno);
        return 0;
    }
}

int CUT_WSClient::GetLocalAddress(char* pszBuffer) {
    if (m_fd < 0) return 1;
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    char text[INET_ADDRSTRLEN] = {};
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
        ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)) == nullptr)
        text[0] = '\0';
    std::strncpy(pszBuffer, text, 259);
    pszBuffer[259] = '\0';
    return 0;
}

pal::LRESULT CUT_WSClient::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    static const pal::UINT getSubject = pal::RegisterWindowMessage("_NCMSG_WEX_GETSUBJECT_");
    const auto high = static_cast<std::uint16_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
    switch (msg) {
        case UWM_SOCKET_EVENT:
            OnSocketEvent(static_cast<std::uint16_t>(lParam & 0xFFFF), high);
            return 0;
        case UWM_SOCKET_RESERVED1:
            OnReserved1(high);
            return 0;
        case UWM_SOCKET_RESERVED2:
            OnReserved2(high);
            return 0;
        case UWM_SOCKET_RECEIVED:
            OnReceiveQueued(wParam, lParam);
            return 0;
        case UWM_SOCKET_RESEND:
            OnResend(wParam, lParam);
            return 0;
        case UWM_SOCKET_CHECK:
            OnCheck(wParam, lParam);
            return 0;
        default:
            break;
    }
    if (msg == getSubject && getSubject != 0) {
        OnGetSubject(wParam, lParam);
        return 0;
    }
    return OnWindowMessage(msg, wParam, lParam);
}

bool CUT_WSClient::HandlesBlocksAtOnce() const {
    // The link's own wait on its socket serves nothing else, so nothing can come between.
    if (m_bOwnWait) return true;
    // The thread's own loop (or no loop at all) runs; a nested loop (a modal loop) or a message
    // sent from elsewhere could sit in the middle of frame handling.
    if (pal::InSendMessage()) return false;
    const QThread* thread = QThread::currentThread();
    return thread == nullptr || thread->loopLevel() <= 1;
}

void CUT_WSClient::ReadIntoQueue() {
    int blocks = 0;
    for (;;) {
        // Each read goes into a block of its own, a spare one when there is one; only the bytes
        // read are used, so its storage is not cleared first.
        ReceivedBlock block;
        if (!m_SpareBlocks.empty()) {
            block = std::move(m_SpareBlocks.back());
            m_SpareBlocks.pop_back();
        }
        block.resize(kReceiveBlock);
        const int n = Receive(reinterpret_cast<char*>(block.data()));
        if (n <= 0) {
            m_SpareBlocks.push_back(std::move(block));
            break;
        }
        block.resize(static_cast<std::size_t>(n));
        m_RecvBlocks.push_back(std::move(block));
        ++blocks;
        // A read that did not fill the buffer emptied the socket: asking again would only find
        // nothing (bytes that come later make a new read event).
        if (n < kReceiveBlock) break;
    }
    if (blocks == 0) return;
    if (HandlesBlocksAtOnce()) {
        // Handled in this turn of the loop, as the posted messages would have: once per block,
        // each taking what is queued in order (blocks a nested read left come first).
        for (int i = 0; i < blocks && !m_RecvBlocks.empty(); ++i)
            OnReceiveQueued(0, 0);
        return;
    }
    for (int i = 0; i < blocks; ++i)
        pal::PostMessage(GetSafeHwnd(), UWM_SOCKET_RECEIVED, 0, 0);
}

void CUT_WSClient::DrainSendQueue() {
    while (!m_SendQ.empty()) {
        std::vector<std::uint8_t>& front = m_SendQ.front();
        const int len = static_cast<int>(front.size());
        const int sent = Send(front.data(), len);
        if (sent == SOCKET_ERROR) {
            const int error = errno;
            ZLOG_WARN(ZELLOG_TAG_SVRD, "%sRe Would block Waiting(%d)! size(%d) - Queue Size(%ld)", m_pszTag,
                      error, len, static_cast<long>(m_SendQ.size()));
            return;
        }
        m_dwLastSend = pal::TimerTickCount();
        if (sent < len) {
            ZLOG_ERR(ZELLOG_TAG_SVRD, "%sSend Fail! FD_WRITE Send Src(%d) , Send(%d) - Queue Size(%ld)",
                     m_pszTag, len, sent, static_cast<long>(m_SendQ.size()));
            front.erase(front.begin(), front.begin() + sent);
            m_bHeadPartlySent = true;
            return;
        }
        ZLOG_TRACE(ZELLOG_TAG_SVRD,
                   "%sSend Succeeded size(%d)! Would block Waiting FD_WRITE - Queue Size(%ld)", m_pszTag, len,
                   static_cast<long>(m_SendQ.size()));
        m_SendQ.pop_front();
        m_bHeadPartlySent = false;
    }
}

std::int32_t CUT_WSClient::QueueBlock(const void* pBlock, std::int32_t lLength) {
    const auto* bytes = static_cast<const std::uint8_t*>(pBlock);
    if (!m_SendQ.empty()) {
        m_SendQ.emplace_back(bytes, bytes + lLength);
        return lLength;
    }
    const int sent = Send(pBlock, lLength);
    if (sent == SOCKET_ERROR) {
        const int error = errno;
        m_SendQ.emplace_back(bytes, bytes + lLength);
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "%sSend Fail(%d) size(%d)! - Queue Size(%ld)", m_pszTag, error, lLength,
                   static_cast<long>(m_SendQ.size()));
        return lLength;
    }
    m_dwLastSend = pal::TimerTickCount();
    if (sent < lLength) {
        m_SendQ.emplace_back(bytes + sent, bytes + lLength);
        m_bHeadPartlySent = true;
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "%sSend Fail size(%d)! Send Src(%d) , Send(%d)- Queue Size(%ld)",
                   m_pszTag, lLength - sent, lLength, sent, static_cast<long>(m_SendQ.size()));
    }
    return lLength;
}

bool CUT_WSClient::MoveReceivedBlocks() {
    for (int i = 0; i < kMaxBlocksPerMessage && !m_RecvBlocks.empty(); ++i) {
        ReceivedBlock& block = m_RecvBlocks.front();
        if (m_Cutter.Buffered() + block.size() > 260000) {
            OnReceiveBufferFull();
            return true;
        }
        m_Cutter.Append(block.data(), block.size());
        if (m_SpareBlocks.size() < static_cast<std::size_t>(kMaxBlocksPerMessage))
            m_SpareBlocks.push_back(std::move(block));
        m_RecvBlocks.pop_front();
        if (!ProcessFrames()) return false;
    }
    return true;
}

void CUT_WSClient::ResetQueues() {
    m_RecvBlocks.clear();
    m_SendQ.clear();
    m_bHeadPartlySent = false;
    m_Cutter.Clear();
}

void CUT_WSClient::DropDeadConnectionBytes() {
    m_RecvBlocks.clear();
    m_Cutter.Clear();
    if (m_bHeadPartlySent && !m_SendQ.empty()) m_SendQ.pop_front();
    m_bHeadPartlySent = false;
}
