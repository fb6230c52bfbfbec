/*
 * Runs the network peers for tests as child processes and finds out when they are ready. The
 * server and proxy classes only build a command line; PeerProcess::Start spawns it, obtains the
 * port and tries AcceptsOn until a connection succeeds. The peers report back through log files,
 * which are read anew on each query.
 */
#include "paltest/net_peers.h"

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
#include <fstream>
#include <thread>

extern char** environ;

#include "python.h"

namespace paltest {

namespace {

// A file that cannot be opened gives an empty list, the same as an empty log.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

}  // namespace

bool AcceptsOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Binding to port 0 makes the kernel pick a port, which getsockname reads back. The socket is
// closed again, so another process may take the port before the caller does. Returns 0 on failure.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

PeerProcess::~PeerProcess() {
    Stop();
}

bool PeerProcess::Start(const std::vector<std::string>& args, int fixedPort) {
    // A peer that is still running is ended first, so one object never holds two children.
    Stop();
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made by dup2 on its standard
    // output does not inherit that flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // posix_spawn wants mutable char pointers, so they point into this copy, which must live until
    // the call returns.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        m_pid = -1;
        ::close(out[0]);
        return false;
    }
    // One limit of 30 seconds covers both waiting for the port line and waiting for the first
    // connection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    if (fixedPort != 0) {
        m_port = fixedPort;
    } else {
        std::string line;
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[64];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            // The parent has closed its own write end, so a child that exits early shows up here
            // as end of file instead of using up the time limit.
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        // Parsing stops at the line end, so "40123\n" gives 40123. No output gives 0, which counts
        // as a failed start below.
        m_port = std::atoi(line.c_str());
    }
    ::close(out[0]);
    if (m_port <= 0) {
        Stop();
        return false;
    }
    while (std::chrono::steady_clock::now() < deadline) {
        if (AcceptsOn(m_port)) return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // waitpid has already reaped the child, so its id is dropped; Stop must not signal a
            // number the system may have reused.
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    return false;
}

void PeerProcess::Stop() {
    // The guard matters because kill with -1 would signal every process this user may reach.
    // Waiting afterwards leaves no zombie and ensures the peer is gone on return.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

HttpTestServer::HttpTestServer(std::string root, std::string log, std::string agent)
    : m_root(std::move(root)), m_log(std::move(log)), m_agent(std::move(agent)) {}

bool HttpTestServer::Start() {
    std::vector<std::string> argv = {kPython, PALTEST_NET_PEERS_DIR "/http_test_server.py", m_root, m_log};
    if (!m_agent.empty()) argv.push_back(m_agent);
    return m_peer.Start(argv);
}

std::vector<std::string> HttpTestServer::Requests() const {
    return ReadLines(m_log);
}

Socks4TestProxy::Socks4TestProxy(std::string log) : m_log(std::move(log)) {}

bool Socks4TestProxy::Start() {
    return m_peer.Start({kPython, PALTEST_NET_PEERS_DIR "/socks4_test_proxy.py", m_log});
}

std::vector<std::string> Socks4TestProxy::Connects() const {
    return ReadLines(m_log);
}

TinyProxy::TinyProxy(std::string folder, std::string user, std::string password)
    : m_folder(std::move(folder)), m_user(std::move(user)), m_password(std::move(password)) {}

bool TinyProxy::Start() {
    // The port can be lost between finding it and tinyproxy binding to it, so each of up to five
    // attempts takes a new one.
    for (int tries = 0; tries < 5; ++tries) {
        const int port = FreeLoopbackPort();
        if (port == 0) return false;
        const std::string config = m_folder + "/tinyproxy.conf";
        {
            // The inner scope closes the stream, so the configuration is completely written before
            // tinyproxy reads it.
            std::ofstream out(config);
            out << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
                << "LogLevel Warning\nDisableViaHeader Yes\n";
            if (!m_user.empty()) out << "BasicAuth " << m_user << " " << m_password << "\n";
        }
        // With -d tinyproxy stays in the foreground, so the spawned process is the one that Stop
        // ends.
        if (m_peer.Start({"/usr/bin/tinyproxy", "-d", "-c", config}, port)) return true;
    }
    return false;
}

}  // namespace paltest
