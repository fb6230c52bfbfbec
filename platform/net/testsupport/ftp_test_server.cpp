/*
 * Runs a pyftpdlib server as a Python child process, with its script passed on the command line.
 * Start turns the configuration into script arguments, and PeerProcess reads the port that the
 * script prints and waits for connections.
 */
#include "paltest/ftp_test_server.h"

#include <string>

#include "python.h"

namespace paltest {
namespace {

// With "-c" the script's own arguments begin at sys.argv[1], so their order must match the list in
// Start. Port 0 lets the system choose, and flushing makes the number reach the pipe at once.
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

}  // namespace

FtpTestServer::FtpTestServer(Config config) : m_config(std::move(config)) {}

FtpTestServer::~FtpTestServer() {
    Stop();
}

bool FtpTestServer::Start() {
    std::vector<std::string> args = {kPython,
                                     "-c",
                                     kScript,
                                     m_config.root,
                                     m_config.user,
                                     m_config.password,
                                     m_config.anonymous ? "1" : "0"};
    for (const auto& dir : m_config.readOnlyDirs)
        args.push_back(dir);
    return m_process.Start(args);
}

void FtpTestServer::Stop() {
    m_process.Stop();
}

}  // namespace paltest
