#pragma once

// Writing to a connected TCP socket without waiting: a plain descriptor's bytes go to the kernel
// with one call that never blocks and never raises SIGPIPE. For a QTcpSocket, which keeps what
// is written until its loop comes round again, a frame that nothing waits before goes to the
// kernel at once the same way, which saves a loop turn on every request and reply.

#include <QTcpSocket>

#include <sys/socket.h>

#include <cerrno>
#include <cstddef>

namespace pal {

// One send of up to `size` bytes on a non-blocking or blocking socket without waiting: the bytes
// the kernel took, or -1 with errno (EAGAIN / EWOULDBLOCK when it takes none now). A broken
// connection answers -1 (EPIPE, ECONNRESET) instead of raising SIGPIPE.
inline ssize_t SendNow(int fd, const void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Writes `size` bytes: straight to the kernel when nothing is queued in the socket object, the
// rest (or everything, when bytes are queued) the socket object's buffered way, so the order
// stays. Returns the bytes taken, or -1 when none could be.
inline qint64 WriteNow(QTcpSocket& socket, const char* data, qint64 size) {
    qint64 direct = 0;
    if (socket.bytesToWrite() == 0 && socket.socketDescriptor() >= 0) {
        const ssize_t n =
            SendNow(static_cast<int>(socket.socketDescriptor()), data, static_cast<std::size_t>(size));
        if (n > 0) direct = n;
    }
    if (direct == size) return direct;
    const qint64 n = socket.write(data + direct, size - direct);
    return n < 0 ? (direct > 0 ? direct : -1) : direct + n;
}

}  // namespace pal
