#pragma once

// Writing to a connected QTcpSocket without waiting for the event loop. QTcpSocket keeps what
// is written until its loop comes round again; a frame that nothing waits before can go to the
// kernel at once instead, which saves a loop turn on every request and reply.

#include <QTcpSocket>

#include <sys/socket.h>

namespace pal {

// Writes `size` bytes: straight to the kernel when nothing is queued in the socket object, the
// rest (or everything, when bytes are queued) the socket object's buffered way, so the order
// stays. Returns the bytes taken, or -1 when none could be.
inline qint64 WriteNow(QTcpSocket& socket, const char* data, qint64 size) {
    qint64 direct = 0;
    if (socket.bytesToWrite() == 0 && socket.socketDescriptor() >= 0) {
        const ssize_t n = ::send(static_cast<int>(socket.socketDescriptor()), data,
                                 static_cast<std::size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) direct = n;
    }
    if (direct == size) return direct;
    const qint64 n = socket.write(data + direct, size - direct);
    return n < 0 ? (direct > 0 ? direct : -1) : direct + n;
}

}  // namespace pal
