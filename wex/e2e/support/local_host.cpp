#include "wexe2e/local_host.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "pal/com.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/sync.h"
#include "qb/export.h"
#include "wexclient/smart_client.h"
#include "wexmain32/wexmain32.h"

namespace wexe2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The parent of an isolated run hears the stop signals and its child's end through a pipe:
// the handler only writes the signal's number to it.
constexpr int kParentSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGCHLD};
int g_signalPipe = -1;  // the write end

void OnParentSignal(int sig) {
    const int saved = errno;
    const auto b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = write(g_signalPipe, &b, 1);
    errno = saved;
}

// Catches the parent's signals for its lifetime, leaving alone a stop signal that was ignored
// when it began (a background job's Ctrl-C).
class ParentSignals {
public:
    ParentSignals() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        g_signalPipe = fds_[1];
        for (std::size_t i = 0; i < std::size(kParentSignals); ++i) {
            struct sigaction sa = {};
            sa.sa_handler = OnParentSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART | (kParentSignals[i] == SIGCHLD ? SA_NOCLDSTOP : 0);
            sigaction(kParentSignals[i], nullptr, &old_[i]);
            if (kParentSignals[i] != SIGCHLD && old_[i].sa_handler == SIG_IGN) continue;
            sigaction(kParentSignals[i], &sa, nullptr);
        }
    }
    ~ParentSignals() {
        if (fds_[0] < 0) return;
        RestoreHandlers();
        g_signalPipe = -1;
        close(fds_[0]);
        close(fds_[1]);
    }
    ParentSignals(const ParentSignals&) = delete;
    ParentSignals& operator=(const ParentSignals&) = delete;

    int ReadEnd() const { return fds_[0]; }
    // In the child before it runs the program again.
    void RestoreHandlers() {
        for (std::size_t i = 0; i < std::size(kParentSignals); ++i)
            sigaction(kParentSignals[i], &old_[i], nullptr);
    }

private:
    int fds_[2] = {-1, -1};
    struct sigaction old_[std::size(kParentSignals)] = {};
};

// Waits for the child's end and returns its exit code (128 + the signal that ended it). A stop
// signal is passed on to the child, which ends in order; one that is still there 30 s later is
// killed.
int WaitChild(pid_t pid, int signalPipe) {
    using Clock = std::chrono::steady_clock;
    bool stopping = false;  // a stop signal was passed on; the child is killed at `killAt`
    Clock::time_point killAt = Clock::time_point::max();
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status)
                                     : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (r < 0 && errno != EINTR) return 2;
        // SIGCHLD wakes the wait; the bound only guards against a missed one.
        int timeoutMs = 1000;
        if (stopping && killAt != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - Clock::now());
            if (left.count() <= 0) {
                kill(pid, SIGKILL);
                killAt = Clock::time_point::max();
                continue;
            }
            timeoutMs = static_cast<int>(std::min<long long>(left.count(), timeoutMs));
        }
        pollfd p = {signalPipe, POLLIN, 0};
        if (signalPipe < 0 || poll(&p, 1, timeoutMs) <= 0) continue;
        unsigned char sigs[64];
        const ssize_t n = read(signalPipe, sigs, sizeof sigs);
        for (ssize_t i = 0; i < n; ++i) {
            if (sigs[i] == SIGCHLD) continue;
            kill(pid, sigs[i]);
            if (!stopping) killAt = Clock::now() + 30s;
            stopping = true;
        }
    }
}

}  // namespace

int RunIsolated(char** argv, const char* marker) {
    if (const char* dir = std::getenv(marker); dir != nullptr && dir[0] != '\0') return -1;
    // Set before the folder exists, so that a stop at any time still removes it.
    ParentSignals stopSignals;
    std::string tmpl = (fs::temp_directory_path() / "qblocal-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path dir = tmpl;
    for (const char* sub : {"config", "registry", "run", "home/Desktop", "data"})
        fs::create_directories(dir / sub);
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::random_device rd;
    std::ostringstream session;
    session << "local" << getpid() << "x" << std::hex << (rd() & 0xFFFFFF);

    const pid_t pid = fork();
    if (pid == 0) {
        stopSignals.RestoreHandlers();
        setenv(marker, dir.c_str(), 1);
        setenv("QB_SESSION", session.str().c_str(), 1);
        setenv("QB_REGISTRY_DIR", (dir / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        // What the programs write for the user's desktop (links, menu entries) stays in the
        // private folder; the display's key is still found where the real home keeps it.
        if (const char* home = std::getenv("HOME"); home != nullptr && std::getenv("XAUTHORITY") == nullptr)
            setenv("XAUTHORITY", (fs::path(home) / ".Xauthority").c_str(), 1);
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // Windows on the display when there is one; offscreen without.
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        _exit(127);
    }
    const int rc = pid > 0 ? WaitChild(pid, stopSignals.ReadEnd()) : 2;
    // The session's shared memory left by a process that did not close it lives in the runtime
    // folder under `dir`, and goes with it.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}

namespace {

int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int sig) {
    const int saved = errno;
    const auto b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = write(g_stopPipe[1], &b, 1);
    errno = saved;
}

}  // namespace

void CatchStopSignals() {
    if (g_stopPipe[0] >= 0 || pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old = {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction sa = {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

StopWatch::StopWatch(std::string prefix) : prefix_(std::move(prefix)) {
    if (g_stopPipe[0] < 0) return;
    auto notifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { Drain(); });
    notifier_ = std::move(notifier);
}

StopWatch::~StopWatch() = default;

int StopWatch::Signal() {
    Drain();
    return signal_;
}

void StopWatch::Drain() {
    if (g_stopPipe[0] < 0) return;
    unsigned char b[16];
    bool first = false;
    for (ssize_t n; (n = read(g_stopPipe[0], b, sizeof b)) > 0;)
        if (signal_ == 0) {
            signal_ = b[0];
            first = true;
        }
    if (!first) return;
    std::printf("%sstopping on signal %d\n", prefix_.c_str(), signal_);
    std::fflush(stdout);
    if (on_stop_) on_stop_();
}

std::string StageServer(const std::string& root, const std::string& builtServer) {
    const fs::path trade = fs::path(root) / "trade";
    for (const char* sub : {"Screen", "System", "Image", "User", "System Data", "lang", "data", "log"})
        fs::create_directories(trade / sub);
    // A root staged before (an earlier test of the same process) is staged again: what is there
    // is replaced, not written into (a server still ending may run the old copy).
    const fs::path built(builtServer);
    std::error_code ec;
    fs::remove(trade / built.filename(), ec);
    fs::copy_file(built, trade / built.filename());
    for (const auto& entry : fs::directory_iterator(built.parent_path())) {
        const std::string name = entry.path().filename().string();
        // The libraries, and the outside utility library the screen libraries may link, which has
        // no lib prefix (a build may keep its link where another drops it as unused).
        if ((name.rfind("lib", 0) != 0 || name.find(".so") == std::string::npos) && name != "rolutility.so")
            continue;
        fs::remove(trade / name, ec);
        fs::create_symlink(entry.path(), trade / name);
    }
    return (trade / built.filename()).string();
}

// The server registers itself in a process of its own: on a loaded machine its start alone can
// take tens of seconds.
bool RegisterComObjects(const std::string& server, std::string* error) {
    if (const int rc = RunProgram(server, {"/RegServer"}, 120000ms); rc != 0) {
        if (error != nullptr) *error = server + " /RegServer ended with " + std::to_string(rc);
        return false;
    }
    // The client library's own entry, found through that library: other libraries of a test
    // program export DllRegisterServer too.
    const std::string client = pal::ModulePathOf(reinterpret_cast<const void*>(&wexcli::ShowMessageBox));
    if (pal::com::RegisterServerLibrary(client) != pal::S_OK) {
        if (error != nullptr) *error = "DllRegisterServer failed";
        return false;
    }
    return true;
}

bool SetHostAddress(const std::string& project, int port) {
    const std::string svrinfo = "Software\\Quillbarrow\\" + project + "\\SVRINFO";
    return pal::Registry::SetString(pal::HKEY_CURRENT_USER, svrinfo, "SERVER", "127.0.0.1") &&
           pal::Registry::SetDword(pal::HKEY_CURRENT_USER, svrinfo, "PORT", static_cast<pal::DWORD>(port));
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout) {
    const pal::DWORD pid = pal::Process::Spawn(program, args);
    if (pid == 0) return -1;
    if (!PumpUntil([&] { return pal::Process::Wait(pid, 0) == pal::WAIT_OBJECT_0; }, timeout)) {
        pal::Process::Kill(pid);
        pal::Process::Wait(pid, 5000);
        return -1;
    }
    return pal::Process::ExitCode(pid).value_or(-1);
}

pal::DWORD ServerPid() {
    pal::VARIANT v1, v2;
    pal::DWORD pid = 0;
    if (WexGetData(58, &v1, &v2) == 1 && v1.vt == pal::VT_UI4) pal::GetWindowThreadProcessId(v1.ulVal, &pid);
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    return pid;
}

Inbox::Inbox(const char* title) {
    CreateHandle("Screen", title);
}

Inbox::~Inbox() {
    DestroyHandle();
}

std::size_t Inbox::Count(pal::UINT msg) const {
    return static_cast<std::size_t>(
        std::count_if(messages_.begin(), messages_.end(), [&](const Message& m) { return m.msg == msg; }));
}

std::vector<Inbox::Message> Inbox::Of(pal::UINT msg) const {
    std::vector<Message> out;
    for (const auto& m : messages_)
        if (m.msg == msg) out.push_back(m);
    return out;
}

bool Inbox::WaitFor(pal::UINT msg, std::size_t count, std::chrono::milliseconds timeout) const {
    return PumpUntil([&] { return Count(msg) >= count; }, timeout);
}

pal::LRESULT Inbox::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (msg == kWmWexRp || msg == kWmWexPb) {
        messages_.push_back({msg, wParam, lParam});
        if (handler_) handler_(messages_.back());
    }
    return 0;
}

}  // namespace wexe2e
