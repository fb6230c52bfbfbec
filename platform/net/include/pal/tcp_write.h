#pragma once

// Writing to a connected socket without waiting: a plain descriptor's bytes go to the kernel
// with one call that never blocks and never raises SIGPIPE.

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

}  // namespace pal
