#include "hostsim/host_process.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "paltest/recorder.h"

#ifdef __SANITIZE_THREAD__
#include <dlfcn.h>

#include <cstdarg>

// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): until it execs, the child runs
// in this process's memory. The thread sanitizer's clone hook treats every clone as a fork and,
// in the child, marks the process as forked with threads and resets its descriptor records, all
// in the memory it shares with this process: this process then dies at its next new thread and
// its descriptors look written by nobody. Shared-memory clones go straight to the C library's
// clone; any other goes through the sanitizer's hook as before. Linked into the test programs
// that drive the host, in the sanitizer build only.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list ap;
    va_start(ap, arg);
    void* parent_tid = va_arg(ap, void*);
    void* tls = va_arg(ap, void*);
    void* child_tid = va_arg(ap, void*);
    va_end(ap);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone libc_clone = [] {
        void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        return libc != nullptr ? reinterpret_cast<Clone>(dlsym(libc, "clone")) : nullptr;
    }();
    static const Clone next_clone = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    const Clone target = (flags & CLONE_VM) != 0 && libc_clone != nullptr ? libc_clone : next_clone;
    return target(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
#endif

namespace hostsim {

using namespace std::chrono_literals;
using paltest::PumpUntil;

HostProcess::HostProcess(const std::string& program, const std::string& fixtures,
                         const std::string& pubKeyFile, const std::vector<std::string>& extraArgs) {
    QStringList args{"--fixtures",      QString::fromStdString(fixtures),  "--port", "0",
                     "--export-pubkey", QString::fromStdString(pubKeyFile)};
    for (const auto& a : extraArgs)
        args << QString::fromStdString(a);
    proc_.start(QString::fromStdString(program), args);
    if (!proc_.waitForStarted(10000)) return;
    PumpUntil([&] { return Saw("LISTEN port=") || Ended(); }, 15000ms);
    const auto p = out_.find("LISTEN port=");
    if (p != std::string::npos) port_ = std::atoi(out_.c_str() + p + 12);
}

HostProcess::~HostProcess() {
    Read();
    if (std::getenv("HOSTSIM_DUMP") != nullptr) std::fprintf(stderr, "%s", out_.c_str());
    if (proc_.state() != QProcess::NotRunning && !Quit(5000ms)) proc_.kill();
    proc_.waitForFinished(5000);
}

// The host writes its lines before the bytes they lead to go out. Lines still in the pipe are
// taken too, not only what the event loop has read so far: a test that has seen the bytes
// arrive on a socket finds the lines that led to them.
void HostProcess::Read() {
    while (proc_.state() == QProcess::Running && proc_.waitForReadyRead(0)) {
    }
    out_ += proc_.readAllStandardOutput().toStdString();
}

bool HostProcess::Saw(const std::string& text) {
    Read();
    return out_.find(text) != std::string::npos;
}

// A host that has ended writes nothing more: the waits end with it instead of running out.
bool HostProcess::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    PumpUntil([&] { return Saw(text) || Ended(); }, timeout);
    return Saw(text);
}

void HostProcess::Command(const std::string& c) {
    proc_.write((c + "\n").c_str());
    proc_.waitForBytesWritten(1000);
}

int HostProcess::Count(std::initializer_list<std::string> parts) {
    Read();
    int n = 0;
    std::istringstream in(out_);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(*parts.begin(), 0) == 0 &&
            std::all_of(parts.begin() + 1, parts.end(),
                        [&](const std::string& p) { return line.find(p) != std::string::npos; }))
            ++n;
    return n;
}

bool HostProcess::WaitForCount(std::initializer_list<std::string> parts, int n,
                               std::chrono::milliseconds timeout) {
    PumpUntil([&] { return Count(parts) >= n || Ended(); }, timeout);
    return Count(parts) >= n;
}

bool HostProcess::Quit(std::chrono::milliseconds timeout) {
    if (proc_.state() == QProcess::NotRunning) return proc_.exitCode() == 0;
    Command("quit");
    const bool ended = PumpUntil([&] { return Ended(); }, timeout);
    Read();
    return ended && proc_.exitStatus() == QProcess::NormalExit && proc_.exitCode() == 0;
}

}  // namespace hostsim
