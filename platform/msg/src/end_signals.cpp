/*
 * Turns SIGTERM, SIGINT and SIGHUP into a plain callback on a thread's loop. The signal handler
 * only writes the signal number into a pipe. A descriptor watch on the read end later drains it
 * and calls the stored function, outside signal context. Pipe and function are shared
 * process-wide.
 */
#include "pal/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>

#include <cerrno>
#include <csignal>
#include <utility>

#include "pal/fd_watch.h"

namespace pal {

namespace {

int g_end_signal_pipe[2] = {-1, -1};

// Async-signal-safe: one byte into the pipe, errno kept.
void WriteEndSignal(int sig) {
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_end_signal_pipe[1], &byte, 1);
    errno = saved;
}

std::function<void(int)>& EndSignalHandler() {
    static std::function<void(int)> handler;
    return handler;
}

// The pipe's watch, in the thread's own wait set, living with the application object on the
// thread that installed it.
class EndSignalWatch : public QObject {
public:
    explicit EndSignalWatch(QObject* parent)
        : QObject(parent), watch_(g_end_signal_pipe[0], FdWatch::kReadable, [](std::uint32_t) { Read(); }) {}

private:
    static void Read() {
        char bytes[16];
        ssize_t n;
        // The read end is non-blocking, so an emptied pipe gives -1 and ends the loop instead of
        // stalling the thread.
        while ((n = ::read(g_end_signal_pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                if (EndSignalHandler()) EndSignalHandler()(bytes[i]);
        }
    }

    FdWatch watch_;
};

}  // namespace

bool CloseOnEndSignals(std::function<void(int signal)> on_end) {
    if (QCoreApplication::instance() == nullptr) return false;
    EndSignalHandler() = std::move(on_end);
    // With the pipe already there, a later call only replaces the function.
    if (g_end_signal_pipe[0] >= 0) return true;
    if (::pipe2(g_end_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    new EndSignalWatch(QCoreApplication::instance());
    struct sigaction action {};
    action.sa_handler = WriteEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    // sigaction stands before `&& ok`, so one failure does not skip the remaining signals.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

}  // namespace pal
