#include "pal/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "pal/error.h"
#include "pal/file_util.h"
#include "pal/sync.h"
#include "pal/thread_annotations.h"

extern char** environ;

namespace pal {

namespace {

// Children we started and have not reaped yet, and exit codes of those we reaped.
struct ChildTable {
    pal::Mutex mutex;
    std::set<pid_t> running PAL_GUARDED_BY(mutex);
    std::map<pid_t, int> exit_codes PAL_GUARDED_BY(mutex);
};

ChildTable& Children() {
    static ChildTable table;
    return table;
}

bool ValidPid(DWORD pid) {
    return pid != 0 && pid <= static_cast<DWORD>(INT_MAX);
}

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// The code a program gave exit() or main's return arrives as its low 8 bits; it is read back
// signed, so that -2 reads -2 as the program wrote it (codes of 128 to 255 read as -128 to -1).
// A killed process reports 128 + signal, as shells do.
int ExitCodeFromStatus(int status) {
    if (WIFEXITED(status)) return static_cast<std::int8_t>(static_cast<std::uint8_t>(WEXITSTATUS(status)));
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Reaps `pid` if it is one of our running children and has ended. True when it is (now or
// before) reaped.
bool TryReap(pid_t pid) {
    ChildTable& t = Children();
    pal::MutexLock lock(t.mutex);
    if (t.exit_codes.count(pid) != 0) return true;
    if (t.running.count(pid) == 0) return false;
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
        t.running.erase(pid);
        t.exit_codes[pid] = ExitCodeFromStatus(status);
        return true;
    }
    if (r < 0 && errno == ECHILD) {  // reaped behind our back (SIG_IGN on SIGCHLD, or another waiter)
        t.running.erase(pid);
        t.exit_codes[pid] = -1;
        return true;
    }
    return false;
}

bool IsOurRunningChild(pid_t pid) {
    ChildTable& t = Children();
    pal::MutexLock lock(t.mutex);
    return t.running.count(pid) != 0;
}

// State letter from /proc/<pid>/stat ('Z' zombie, 'X' dead), 0 when the process is gone.
char ProcState(pid_t pid, DWORD* ppid = nullptr, std::string* comm = nullptr) {
    auto stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return 0;
    // "pid (comm) S ppid ...": comm may hold spaces and parentheses, so take the last ')'.
    auto open = stat->find('(');
    auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat->size()) return 0;
    if (comm != nullptr) *comm = stat->substr(open + 1, close - open - 1);
    if (ppid != nullptr) *ppid = static_cast<DWORD>(std::strtoul(stat->c_str() + close + 4, nullptr, 10));
    return (*stat)[close + 2];
}

bool Exists(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    char state = ProcState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Blocks until `pid` has ended, the deadline passes or `stop` (an eventfd, -1 for none) is
// signalled. The pidfd becomes readable when the process ends (child or not); without pidfd
// support we look with short sleeps. The thread sleeps through it all: nothing wakes it but
// the end, the stop or the deadline.
bool WaitEnded(pid_t pid, DWORD timeout_ms, bool child, int stop = -1) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    auto ended = [&] { return child ? TryReap(pid) : !Exists(pid); };
    if (ended()) return true;
    int fd = PidfdOpen(pid);
    if (fd < 0 && errno == ESRCH) return child ? TryReap(pid) : true;
    const auto finish = [&](bool result) {
        if (fd >= 0) ::close(fd);
        return result;
    };
    for (;;) {
        int slice = fd >= 0 ? -1 : 10;  // without a pidfd, a look every 10 ms
        if (timeout_ms != INFINITE) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return finish(ended());
            slice = static_cast<int>(slice < 0 ? std::min<long long>(left, INT_MAX)
                                               : std::min<long long>(left, slice));
        }
        pollfd p[2];
        nfds_t n = 0;
        if (fd >= 0) p[n++] = pollfd{fd, POLLIN, 0};
        if (stop >= 0) p[n++] = pollfd{stop, POLLIN, 0};
        ::poll(n > 0 ? p : nullptr, n, slice);
        if (ended()) return finish(true);
        if (stop >= 0 && (p[n - 1].revents & POLLIN) != 0) return finish(false);
    }
}

// "NAME=value" entries of the environment with `extra` put over them.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    auto key_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::set<std::string> overridden;
    for (const auto& e : extra)
        overridden.insert(key_of(e));
    for (char** p = environ; p != nullptr && *p != nullptr; ++p) {
        std::string e = *p;
        if (overridden.count(key_of(e)) == 0) env.push_back(std::move(e));
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> CStrings(std::vector<std::string>& v) {
    std::vector<char*> out;
    out.reserve(v.size() + 1);
    for (auto& s : v)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The program file for `program`: as given when it names a path, else found on $PATH.
std::string ResolveProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path_env = std::getenv("PATH");
    std::string path = path_env != nullptr ? path_env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

bool ReadFull(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Marks every descriptor from 3 up close-on-exec (async-signal-safe); `max_fd` bounds the
// fallback loop for kernels without close_range.
void CloseOnExecFrom3(int max_fd) {
#ifdef CLOSE_RANGE_CLOEXEC
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    for (int fd = 3; fd < max_fd; ++fd) {
        int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// Puts /dev/null on standard input, output and error. errno when it cannot.
int StandardStreamsToNull() {
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) return errno;
    for (int fd = 0; fd <= 2; ++fd) {
        if (null_fd != fd && ::dup2(null_fd, fd) < 0) return errno;
    }
    if (null_fd > 2) ::close(null_fd);
    return 0;
}

// A detached process: fork, new session, fork again and exec in the grandchild, which init
// (or the nearest subreaper) adopts and reaps. It keeps nothing of the caller's: its standard
// streams are /dev/null and no other descriptor survives the exec, so that a shell or a pipe
// reader that waits for the caller's output does not wait for it too. The middle child reports
// the grandchild's pid on one close-on-exec pipe, the grandchild an exec failure's errno on
// another. Only async-signal-safe calls run between fork and exec.
pid_t SpawnDetached(const std::string& path, char* const* argv, char* const* envp, const std::string& dir,
                    int* error) {
    const long open_max = ::sysconf(_SC_OPEN_MAX);
    const int max_fd = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
    int pid_pipe[2];
    int exec_pipe[2];
    if (::pipe2(pid_pipe, O_CLOEXEC) != 0) {
        *error = errno;
        return -1;
    }
    if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
        *error = errno;
        ::close(pid_pipe[0]);
        ::close(pid_pipe[1]);
        return -1;
    }
    pid_t middle = ::fork();
    if (middle == 0) {
        ::close(pid_pipe[0]);
        ::close(exec_pipe[0]);
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int sig = 1; sig < NSIG; ++sig)
                ::signal(sig, SIG_DFL);
            // The failure report must not sit where the standard streams go (a caller whose own
            // streams were closed gets pipes from 0 up).
            int report = exec_pipe[1];
            if (report <= 2) report = ::fcntl(report, F_DUPFD_CLOEXEC, 3);
            int err = 0;
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
                err = errno;
            } else if ((err = StandardStreamsToNull()) == 0) {
                CloseOnExecFrom3(max_fd);
                ::execve(path.c_str(), argv, envp);
                err = errno;
            }
            detail::WriteAll(report, &err, sizeof err);
            ::_exit(127);
        }
        int payload[2] = {static_cast<int>(grandchild), grandchild < 0 ? errno : 0};
        detail::WriteAll(pid_pipe[1], payload, sizeof payload);
        ::_exit(0);
    }
    int fork_errno = errno;
    ::close(pid_pipe[1]);
    ::close(exec_pipe[1]);
    int payload[2] = {-1, EAGAIN};
    bool got = middle > 0 && ReadFull(pid_pipe[0], payload, sizeof payload);
    int exec_error = 0;
    // End of file without data: the exec succeeded (the pipe closed on exec).
    bool failed_exec = got && payload[0] > 0 && ReadFull(exec_pipe[0], &exec_error, sizeof exec_error);
    ::close(pid_pipe[0]);
    ::close(exec_pipe[0]);
    if (middle < 0) {
        *error = fork_errno;
        return -1;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (!got || payload[0] <= 0) {
        *error = got ? payload[1] : EAGAIN;
        return -1;
    }
    if (failed_exec) {
        *error = exec_error;
        return -1;
    }
    return static_cast<pid_t>(payload[0]);
}

}  // namespace

DWORD Process::Spawn(const std::string& program, const std::vector<std::string>& args,
                     const SpawnOptions& options) {
    std::string path = ResolveProgram(program);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::vector<std::string> argv_strings;
    argv_strings.push_back(program);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = MergedEnvironment(options.extra_env);
    std::vector<char*> argv = CStrings(argv_strings);
    std::vector<char*> envp = CStrings(env_strings);

    if (options.detached) {
        int error = 0;
        pid_t pid = SpawnDetached(path, argv.data(), envp.data(), options.working_dir, &error);
        if (pid <= 0) {
            SetLastError(ErrorFromErrno(error));
            return 0;
        }
        return static_cast<DWORD>(pid);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.working_dir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
    }
    // The child starts with no blocked signals and default dispositions, whatever the
    // calling thread has set up.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // Holding the table's lock across the spawn keeps a concurrent TryReap from missing it.
    ChildTable& t = Children();
    pal::MutexLock lock(t.mutex);
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return 0;
    }
    t.exit_codes.erase(pid);  // a reused pid
    t.running.insert(pid);
    return static_cast<DWORD>(pid);
}

std::vector<std::string> Process::SplitCommandLine(const std::string& command_line) {
    std::vector<std::string> out;
    const std::size_t n = command_line.size();
    std::size_t i = 0;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < n && is_space(command_line[i]))
        ++i;
    if (i == n) return out;

    // The program name: quotes group and are dropped; backslashes are plain characters.
    std::string arg;
    bool quoted = false;
    for (; i < n && (quoted || !is_space(command_line[i])); ++i) {
        if (command_line[i] == '"') {
            quoted = !quoted;
        } else {
            arg.push_back(command_line[i]);
        }
    }
    out.push_back(std::move(arg));

    // The arguments, by the C runtime's rules: 2n backslashes before a quote give n
    // backslashes and the quote toggles quoting; 2n+1 give n backslashes and a literal quote;
    // "" inside quotes is a literal quote; other backslashes are literal.
    for (;;) {
        while (i < n && is_space(command_line[i]))
            ++i;
        if (i == n) break;
        arg.clear();
        quoted = false;
        while (i < n && (quoted || !is_space(command_line[i]))) {
            char c = command_line[i];
            if (c == '\\') {
                std::size_t count = 0;
                while (i < n && command_line[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && command_line[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && command_line[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(c);
                ++i;
            }
        }
        out.push_back(arg);
    }
    return out;
}

DWORD Process::Wait(DWORD pid, DWORD timeout_ms) {
    if (!ValidPid(pid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto p = static_cast<pid_t>(pid);
    bool child = IsOurRunningChild(p) || TryReap(p);
    return WaitEnded(p, timeout_ms, child) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

struct ProcessWatch::Impl {
    pid_t pid = 0;
    int stop = -1;  // an eventfd, readable once stopped
};

ProcessWatch::ProcessWatch(DWORD pid) : impl_(std::make_unique<Impl>()) {
    impl_->pid = static_cast<pid_t>(pid);
    impl_->stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ProcessWatch::~ProcessWatch() {
    if (impl_->stop >= 0) ::close(impl_->stop);
}

DWORD ProcessWatch::Wait(DWORD timeout_ms) {
    if (!ValidPid(static_cast<DWORD>(impl_->pid)) || impl_->stop < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (Stopped()) return WAIT_TIMEOUT;
    const pid_t p = impl_->pid;
    const bool child = IsOurRunningChild(p) || TryReap(p);
    return WaitEnded(p, timeout_ms, child, impl_->stop) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

void ProcessWatch::Stop() {
    const std::uint64_t one = 1;
    if (impl_->stop >= 0) (void)!::write(impl_->stop, &one, sizeof one);
}

bool ProcessWatch::Stopped() const {
    pollfd p{impl_->stop, POLLIN, 0};
    return impl_->stop >= 0 && ::poll(&p, 1, 0) == 1;
}

std::optional<int> Process::ExitCode(DWORD pid) {
    if (!ValidPid(pid)) return std::nullopt;
    auto p = static_cast<pid_t>(pid);
    TryReap(p);
    ChildTable& t = Children();
    pal::MutexLock lock(t.mutex);
    auto it = t.exit_codes.find(p);
    if (it == t.exit_codes.end()) return std::nullopt;
    return it->second;
}

bool Process::IsAlive(DWORD pid) {
    if (!ValidPid(pid)) return false;
    auto p = static_cast<pid_t>(pid);
    if (TryReap(p)) return false;
    return Exists(p);
}

bool Process::Kill(DWORD pid, int exit_signal) {
    if (!ValidPid(pid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), exit_signal) != 0) {
        SetLastError(errno == ESRCH ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
        return false;
    }
    return true;
}

std::optional<ProcessInfo> Process::Info(DWORD pid) {
    if (!ValidPid(pid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    ProcessInfo info;
    std::string comm;
    if (ProcState(static_cast<pid_t>(pid), &info.parent_pid, &comm) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    info.pid = pid;
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buf[PATH_MAX];
    ssize_t len = ::readlink(link.c_str(), buf, sizeof buf);
    if (len > 0) {
        info.exe_path.assign(buf, static_cast<std::size_t>(len));
        static constexpr std::string_view kDeleted = " (deleted)";
        if (info.exe_path.size() > kDeleted.size() && info.exe_path.ends_with(kDeleted)) {
            info.exe_path.resize(info.exe_path.size() - kDeleted.size());
        }
    }
    info.name = info.exe_path.empty() ? comm : detail::BaseName(info.exe_path);
    return info;
}

std::vector<ProcessInfo> Process::List() {
    std::vector<ProcessInfo> out;
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) return out;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        unsigned long pid = std::strtoul(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid == 0) continue;
        if (auto info = Info(static_cast<DWORD>(pid))) out.push_back(std::move(*info));
    }
    ::closedir(dir);
    return out;
}

DWORD Process::CurrentId() {
    return static_cast<DWORD>(::getpid());
}

std::string Process::ProgramPath() {
    char buf[PATH_MAX];
    ssize_t len = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (len <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(len));
}

}  // namespace pal
