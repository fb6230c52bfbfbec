#include "wexserver/hostlink/ut_wsclient.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "pal/tcp_write.h"
#include "pal/timer.h"
#include "zelutil/zellog.h"

CUT_WSClient::CUT_WSClient() = default;

CUT_WSClient::~CUT_WSClient() {
    DestroyHandle();
    CloseConnection();
}

pal::HWND CUT_WSClient::CreateNotifyWindow() {
    if (GetSafeHwnd() == 0) CreateHandle("CUT_WSClient");
    return GetSafeHwnd();
}

QTcpSocket* CUT_WSClient::NewSocket(std::int32_t lPort, const char* pszAddress) {
    m_lPort = lPort;
    std::memset(m_szAddress, 0, sizeof(m_szAddress));
    std::strncpy(m_szAddress, pszAddress != nullptr ? pszAddress : "", sizeof(m_szAddress) - 1);

    QHostAddress host;
    if (!host.setAddress(QString::fromLatin1(m_szAddress)) || lPort <= 0 || lPort > 65535) return nullptr;
    return new QTcpSocket();
}

int CUT_WSClient::Connect(std::int32_t lPort, const char* pszAddress, std::uint32_t timeoutMs) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_pSocket != nullptr || m_pConnecting != nullptr) return 1;
    QTcpSocket* socket = NewSocket(lPort, pszAddress);
    if (socket == nullptr) return 2;
    socket->connectToHost(QHostAddress(QString::fromLatin1(m_szAddress)), static_cast<quint16>(lPort));
    const int ms = static_cast<int>(std::min<std::uint32_t>(timeoutMs, std::numeric_limits<int>::max()));
    if (socket->state() != QAbstractSocket::ConnectedState && !socket->waitForConnected(ms)) {
        socket->abort();
        socket->deleteLater();
        return 3;
    }
    AttachSocket(socket);
    return 0;
}

int CUT_WSClient::BeginConnect(std::int32_t lPort, const char* pszAddress, std::uint32_t timeoutMs,
                               std::function<void(int)> done) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_pSocket != nullptr || m_pConnecting != nullptr) return 1;
    QTcpSocket* socket = NewSocket(lPort, pszAddress);
    if (socket == nullptr) return 2;
    m_pConnecting = socket;
    // Whichever of connected, failed and timed out comes first reports; the others find the
    // attempt gone.
    auto finish =
        std::make_shared<std::function<void(bool)>>([this, socket, done = std::move(done)](bool ok) {
            if (m_pConnecting != socket) return;
            m_pConnecting = nullptr;
            m_pConnectTimer->stop();
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            if (ok) {
                AttachSocket(socket);
            } else {
                socket->abort();
                socket->deleteLater();
            }
            done(ok ? 0 : 3);
        });
    QObject::connect(socket, &QTcpSocket::connected, [finish] { (*finish)(true); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, [finish] { (*finish)(false); });
    // One timer for every attempt of the link: it may be what reports, so it is never destroyed
    // while an attempt could still use it.
    if (!m_pConnectTimer) {
        m_pConnectTimer = std::make_unique<QTimer>();
        m_pConnectTimer->setSingleShot(true);
    }
    QObject::disconnect(m_pConnectTimer.get(), nullptr, nullptr, nullptr);
    QObject::connect(m_pConnectTimer.get(), &QTimer::timeout, [finish] { (*finish)(false); });
    m_pConnectTimer->start(std::chrono::milliseconds(timeoutMs));
    socket->connectToHost(QHostAddress(QString::fromLatin1(m_szAddress)), static_cast<quint16>(lPort));
    return -1;
}

void CUT_WSClient::AttachSocket(QTcpSocket* socket) {
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketBuffer);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBuffer);
    socket->setReadBufferSize(0);
    // Frames are written whole; each goes out at once instead of waiting for an acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_pSocket = socket;
    QObject::connect(socket, &QTcpSocket::readyRead, [this] { OnSocketEvent(FD_READ, 0); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, [this](qint64) { OnSocketEvent(FD_WRITE, 0); });
    QObject::connect(socket, &QTcpSocket::disconnected, [this, socket] {
        OnSocketEvent(FD_CLOSE, static_cast<std::uint16_t>(socket->error() < 0 ? 0 : socket->error()));
    });
    // The host may have written before the signals were connected: its readyRead is gone, so
    // those bytes are read now.
    if (socket->bytesAvailable() > 0) OnSocketEvent(FD_READ, 0);
}

void CUT_WSClient::DropConnecting() {
    if (m_pConnecting == nullptr) return;
    QTcpSocket* socket = m_pConnecting;
    m_pConnecting = nullptr;
    m_pConnectTimer->stop();
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

void CUT_WSClient::WaitOnSocket(const std::function<bool()>& settled,
                                std::chrono::steady_clock::time_point deadline) {
    const bool outer = m_bOwnWait;
    m_bOwnWait = true;
    while (m_pSocket != nullptr && !settled()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // The socket's signals run inside the wait: readyRead reads and handles the frames, and
        // disconnected ends the link (the socket is then gone).
        QTcpSocket* socket = m_pSocket;
        const int ms = static_cast<int>(std::min<long long>(left.count(), std::numeric_limits<int>::max()));
        if (!socket->waitForReadyRead(ms) && m_pSocket == socket &&
            socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
    m_bOwnWait = outer;
}

int CUT_WSClient::CloseConnection() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    DropConnecting();
    if (m_pSocket == nullptr) return 0;
    QTcpSocket* socket = m_pSocket;
    m_pSocket = nullptr;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
    return 0;
}

void CUT_WSClient::CloseConnectionGracefully() {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    DropConnecting();
    if (m_pSocket == nullptr) return;
    QTcpSocket* socket = m_pSocket;
    m_pSocket = nullptr;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
}

int CUT_WSClient::Send(const void* pBlock, std::int32_t lLength) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_pSocket == nullptr || m_pSocket->state() != QAbstractSocket::ConnectedState || pBlock == nullptr)
        return SOCKET_ERROR;
    if (lLength <= 0) lLength = static_cast<std::int32_t>(std::strlen(static_cast<const char*>(pBlock)));
    if (lLength == 0) return 0;
    const qint64 room = kSocketBuffer - m_pSocket->bytesToWrite();
    if (room <= 0) return SOCKET_ERROR;
    const auto* bytes = static_cast<const char*>(pBlock);
    const qint64 length = std::min<qint64>(room, lLength);
    const qint64 n = pal::WriteNow(*m_pSocket, bytes, length);
    return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int CUT_WSClient::Receive(char* pBuffer) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_pSocket == nullptr) return -1;
    const qint64 n = m_pSocket->read(pBuffer, kReceiveBlock);
    return static_cast<int>(n);
}

int CUT_WSClient::GetLocalAddress(char* pszBuffer) {
    if (m_pSocket == nullptr) return 1;
    const std::string text = m_pSocket->localAddress().toString().toStdString();
    std::strncpy(pszBuffer, text.c_str(), 259);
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
    // Only the bytes read are used, so the buffer is not cleared first.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReceiveBlock);
    int blocks = 0;
    for (;;) {
        const int n = Receive(buffer.get());
        if (n <= 0) break;
        m_RecvBlocks.emplace_back(buffer.get(), buffer.get() + n);
        ++blocks;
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
            ZLOG_WARN(ZELLOG_TAG_SVRD, "%sRe Would block Waiting(%d)! size(%d) - Queue Size(%ld)", m_pszTag,
                      0, len, static_cast<long>(m_SendQ.size()));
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
        m_SendQ.emplace_back(bytes, bytes + lLength);
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "%sSend Fail(%d) size(%d)! - Queue Size(%ld)", m_pszTag, 0, lLength,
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
        std::vector<std::uint8_t>& block = m_RecvBlocks.front();
        if (m_Cutter.Buffered() + block.size() > 260000) {
            OnReceiveBufferFull();
            return true;
        }
        m_Cutter.Append(block.data(), block.size());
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
