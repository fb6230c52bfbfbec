#pragma once

// Network peers for tests, each a child process on 127.0.0.1 that the test starts and ends:
//   - HttpTestServer: serves files under "/ltdown/quillbarrow/" from a folder; a control file
//     "_control.json" in that folder sets answers per path ("status"), slow streaming ("slow",
//     seconds per 1024-byte block) and the User-Agent it demands ("agent"); every request is
//     logged as "path?query \t agent \t Authorization \t Proxy-Authorization".
//   - Socks4TestProxy: a SOCKS4/4a proxy to loopback destinations; logs "host:port \t user id".
//   - TinyProxy: Debian's tinyproxy as an HTTP proxy, optionally with Basic authentication
//     (its configuration takes letters and digits only for the user and the password).
// Start waits until the peer accepts connections; the destructor stops it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace paltest {

class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts argv; the port is the first line the child prints, or `fixedPort` when not 0.
    bool Start(const std::vector<std::string>& argv, int fixedPort = 0);
    void Stop();
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// A TCP port on 127.0.0.1 that was free a moment ago (for peers that cannot pick their own).
int FreeLoopbackPort();
// True when something accepts TCP connections on 127.0.0.1:port.
bool AcceptsOn(int port);

class HttpTestServer {
public:
    // Serves `root`; `log` receives one line per request; `agent` (optional) is the User-Agent
    // every request must carry (others get 403).
    HttpTestServer(std::string root, std::string log, std::string agent = {});
    bool Start();
    void Stop() { m_peer.Stop(); }
    int port() const { return m_peer.port(); }
    const std::string& logPath() const { return m_log; }
    // The logged requests, one entry per line.
    std::vector<std::string> Requests() const;

private:
    std::string m_root, m_log, m_agent;
    PeerProcess m_peer;
};

class Socks4TestProxy {
public:
    explicit Socks4TestProxy(std::string log);
    bool Start();
    void Stop() { m_peer.Stop(); }
    int port() const { return m_peer.port(); }
    std::vector<std::string> Connects() const;

private:
    std::string m_log;
    PeerProcess m_peer;
};

class TinyProxy {
public:
    // `folder` receives the configuration; user and password empty: no authentication.
    TinyProxy(std::string folder, std::string user = {}, std::string password = {});
    bool Start();
    void Stop() { m_peer.Stop(); }
    int port() const { return m_peer.port(); }

private:
    std::string m_folder, m_user, m_password;
    PeerProcess m_peer;
};

}  // namespace paltest
