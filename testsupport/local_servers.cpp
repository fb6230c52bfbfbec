/*
 * Stages an installation on disk and connects it to two local servers through files, registry
 * entries and environment variables, then runs the real programs against them. SetUp fills the
 * paths the other methods build on and starts the download server. A test may then copy the host
 * fixtures, and must start the host before writing the server lists, because these carry the
 * host's port. The launcher comes last, and its effects are read back from the registry, the debug
 * file and the request log.
 */
#include "local_servers.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "pal/process.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "starter_services.h"

namespace qbtest {

namespace fs = std::filesystem;

void LocalServersTest::SetUp() {
    ResetRegistry();
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    // The user's home, as private as a real one.
    home_ = MakeTempSubdir(PerTest("home"));
    fs::permissions(home_, fs::perms::owner_all, fs::perm_options::replace);
    root_ = MakeTempSubdir(PerTest("install"));
    wexe2e::StageServer(root_, QBWEXSERVER_PATH);
    trade_ = root_ + "/trade";
    fs::create_directories(trade_ + "/System/log");
    // The files the launcher registers are copies: it registers only files of the installation.
    for (const char* lib : {"libWexClient.so", "libExSignOn.so"})
        fs::remove(trade_ + "/" + lib);  // a link to the build
    // The links have to be gone by now: copy_file follows a link at the destination, so it would
    // reach the build's own file instead of making a separate copy.
    CopyFromBuild({"libWexClient.so", "libExSignOn.so", "QBStarter", "FetchUpdate", "FetchPendUpdate"});
    WriteFile(trade_ + "/System Data/regfile.dat",
              "$SYS/libWexClient.so\n$SYS/libExSignOn.so\n$SYS/QBWexServer\n");

    www_ = MakeTempSubdir(PerTest("www"));
    http_ = std::make_unique<paltest::HttpTestServer>(www_, RequestsLog());
    ASSERT_TRUE(http_->Start());
    // The first file names the second, which is empty, so the release offers nothing.
    WriteFile(www_ + "/master_e.dat", "master_1.dat");
    WriteFile(www_ + "/master_1.dat", "");
}

void LocalServersTest::TearDown() {
    // The programs end before the host they may be connected to.
    EndPrograms();
    host_.reset();
    for (const char* name : {"QB_WEXSERVER_SHUTDOWN_MS", "QB_WEXSERVER_EXIT_MS", "QB_DEBUG_OUTPUT"})
        unsetenv(name);
}

void LocalServersTest::CopyFromBuild(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        fs::copy_file(std::string(QBTEST_TRADE_DIR) + "/" + name, trade_ + "/" + name,
                      fs::copy_options::overwrite_existing);
}

// Needs SetUp to have run: the ini file takes the port of the running download server, and an
// earlier registry entry would be lost in SetUp's reset.
void LocalServersTest::StageMainProgram() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CopyFromBuild({"QBMain", "vdutility.so", "vdcommondlg.so"});
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", trade_);
    // The announcement page comes from the local server, never from the internet.
    WriteFile(trade_ + "/System/Quillbarrow.ini",
              "[LINK]\nBASE_LINK=http://127.0.0.1:" + std::to_string(http_->port()) + "/\n");
    WriteFile(www_ + "/announcement", "<html><body>Local notice</body></html>");
    debug_ = MakeTempSubdir(PerTest("debug")) + "/qbmain_debug.txt";
    setenv("QB_DEBUG_OUTPUT", debug_.c_str(), 1);
}

// Takes effect only when called before StartHost, which picks the fixture folder and key from
// whether fixtures_ is empty.
void LocalServersTest::CopyHostFixtures() {
    fixtures_ = MakeTempSubdir(PerTest("fixtures"));
    fs::copy(HOSTSIM_FIXTURES, fixtures_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void LocalServersTest::StartHost(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0"};
    if (!fixtures_.empty()) args.insert(args.end(), {"--key", fixtures_ + "/host_key.pem"});
    args.insert(args.end(), more.begin(), more.end());
    host_ = std::make_unique<wexe2e::HostSim>(HOSTSIM_PATH, fixtures_.empty() ? HOSTSIM_FIXTURES : fixtures_,
                                              trade_ + "/System Data/HostKey.pem", args);
    // A failed assertion returns from this method only, and host_ stays set; a caller has to check
    // HasFatalFailure() before going on.
    ASSERT_GT(host_->Port(), 0) << host_->Out();
}

// Ports 5001 and 5002 give DN_PORTS=5001,5002, while C_DN_PORT gets just 5001. An empty list is
// refused up front, since front() on it would be undefined.
void LocalServersTest::WriteServerFiles(const std::vector<int>& download_ports, const std::string& extra) {
    ASSERT_TRUE(host_ && !download_ports.empty());
    std::string ports;
    for (int p : download_ports)
        ports += (ports.empty() ? "" : ",") + std::to_string(p);
    WriteFile(trade_ + "/System Data/server_list.ini",
              "[LOCAL]\nC_DOMAIN=localhost\nC_PORT=" + std::to_string(host_->Port()) +
                  "\nC_IP1=127.0.0.1\nC_DN_DOMAIN=localhost\nC_DN_PORT=" +
                  std::to_string(download_ports.front()) + "\nC_DN_IP1=127.0.0.1\n");
    WriteFile(
        trade_ + "/System Data/server_config.ini",
        "[SERVER]\nUSER=CUSTOMER\nSERVER=LOCAL\nLOCATION=LOCAL\nUSE_DNS=N\nDOWNLOAD=Y\n[TEST]\nDN_PORTS=" +
            ports + "\n" + extra);
}

std::vector<std::string> LocalServersTest::UserEnv() const {
    return {"HOME=" + home_, "XDG_DATA_HOME=" + home_ + "/share"};
}

// The command line carries the password file's path rather than the password, as other processes
// can read a program's arguments.
pal::DWORD LocalServersTest::StartLauncher(const std::string& id, const std::string& password,
                                           const std::vector<std::string>& more_env) {
    const std::string file = pal::RuntimeDir() + "/start.pwd";
    WriteFile(file, password);
    ::chmod(file.c_str(), 0600);
    pal::SpawnOptions options;
    options.working_dir = trade_;
    options.extra_env = UserEnv();
    options.extra_env.insert(options.extra_env.end(), more_env.begin(), more_env.end());
    return pal::Process::Spawn(trade_ + "/QBStarter", {"/id:" + id, "/pwdfile:" + file, "/autostart"},
                               options);
}

void LocalServersTest::EndPrograms() {
    for (const char* name : {"QBStarter", "QBMain", "FetchUpdate", "FetchPendUpdate", "QBWexServer"})
        while (const pal::DWORD pid = qbstarter::FirstProcessByName(name)) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 5000);
        }
}

// The fallback text tells a missing value from one that is present but empty.
std::string LocalServersTest::LaunchKey() const {
    return pal::Registry::GetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade\\System",
                                    "ncConnKey")
        .value_or("<none>");
}

std::string LocalServersTest::Debug() const {
    return ReadFile(debug_);
}

// Each check rereads the file from its start, so text written before the call counts too. To wait
// for a second occurrence of a line, a test needs something else to tell them apart.
bool LocalServersTest::WaitDebug(const std::string& text, std::chrono::milliseconds limit) {
    return paltest::PumpUntil([&] { return Debug().find(text) != std::string::npos; }, limit);
}

// Lies beside the served folder, not in it. The path derives from www_, so SetUp must set that
// before it asks for the log.
std::string LocalServersTest::RequestsLog() const {
    return (fs::path(www_).parent_path() / "requests.log").string();
}

}  // namespace qbtest
