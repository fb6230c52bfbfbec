#include "paltest/ftp_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace paltest {
namespace {

// Debian's interpreter, which has the packaged pyftpdlib (not whatever python3 PATH finds first).
constexpr char kPython[] = "/usr/bin/python3";

constexpr char kScript[] = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.CRITICAL)
root, user, password, anonymous = sys.argv[1:5]
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elradfmwMT")
for folder in sys.argv[5:]:
    auth.override_perm(user, folder, perm="elr", recursive=True)
if anonymous == "1":
    auth.add_anonymous(root)
handler = FTPHandler
handler.authorizer = auth
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
)PY";

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

FtpTestServer::FtpTestServer(Config config) : m_config(std::move(config)) {}

FtpTestServer::~FtpTestServer() {
    Stop();
}

bool FtpTestServer::Start() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args = {kPython,
                                     "-c",
                                     kScript,
                                     m_config.root,
                                     m_config.user,
                                     m_config.password,
                                     m_config.anonymous ? "1" : "0"};
    for (const auto& dir : m_config.readOnlyDirs)
        args.push_back(dir);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        m_pid = -1;
        ::close(out[0]);
        return false;
    }
    // The first line is the port; then poll until the server accepts.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    m_port = std::atoi(line.c_str());
    if (m_port <= 0) {
        Stop();
        return false;
    }
    while (std::chrono::steady_clock::now() < deadline) {
        if (Accepts(m_port)) return true;
        ::poll(nullptr, 0, 20);
    }
    Stop();
    return false;
}

void FtpTestServer::Stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

}  // namespace paltest
