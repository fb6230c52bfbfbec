// Sending on a socket without waiting: a full socket answers at once, a broken one with an error
// instead of a signal that would end the process.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "pal/tcp_write.h"

namespace {

TEST(TcpWrite, AFullSocketAnswersAtOnceAndABrokenOneWithAnError) {
    std::array<int, 2> fds{};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()), 0);  // blocking descriptors
    const std::string chunk(64 * 1024, 'x');
    // Filled until the kernel takes nothing more: the call comes back instead of waiting.
    ssize_t n = 0;
    for (int i = 0; i < 10000 && (n = pal::SendNow(fds[0], chunk.data(), chunk.size())) > 0; ++i) {
    }
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;

    // The peer gone: an error, and this process goes on (no SIGPIPE).
    ::close(fds[1]);
    EXPECT_EQ(pal::SendNow(fds[0], "y", 1), -1);
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << errno;
    ::close(fds[0]);
}

}  // namespace
