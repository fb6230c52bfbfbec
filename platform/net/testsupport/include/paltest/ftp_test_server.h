#pragma once

// A pyftpdlib server on 127.0.0.1 and a port the system picks, serving `root` to one user with
// full rights (read-only below the folders given), optionally to "anonymous" with read rights.
// Start waits until the server accepts connections; the destructor stops it.

#include <sys/types.h>
#include <string>
#include <vector>

#include "paltest/net_peers.h"

namespace paltest {

class FtpTestServer {
public:
    struct Config {
        std::string root;
        std::string user = "tester";
        std::string password = "s3cret";
        std::vector<std::string> readOnlyDirs;  // absolute folders under root
        bool anonymous = false;
    };

    explicit FtpTestServer(Config config);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // false when the server could not be started or did not come up.
    bool Start();
    void Stop();
    int port() const { return m_process.port(); }
    const Config& config() const { return m_config; }

private:
    Config m_config;
    PeerProcess m_process;
};

}  // namespace paltest
