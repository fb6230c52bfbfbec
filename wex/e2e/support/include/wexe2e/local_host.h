#pragma once

// A local host for the request road, as the end-to-end tests, the demo and the benchmarks set
// it up: the server runs from a private installation root that holds the pinned host key, the
// COM objects are registered in the current registry, hostsim listens on loopback and the
// registry's SVRINFO points at it.
//
// Everything that pumps runs Qt events, so a QCoreApplication must exist on the calling thread.

#include <QObject>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/host_process.h"
#include "pal/message.h"
#include "pal/types.h"
#include "paltest/recorder.h"

namespace wexe2e {

inline constexpr pal::UINT kWmWexRp = 2025;
inline constexpr pal::UINT kWmWexPb = 2031;
inline constexpr char kServerKey[] = "{11111111-2222-3333-4444-555555555555}";
inline constexpr char kProject[] = "trade";

using paltest::PumpUntil;

// `bytes` as hexadecimal text (two lower-case digits a byte), as hostsim's fixture files give
// binary data ("hexdata", the data of "reply" lines).
inline std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Runs this program again as a child in a private world: a fresh temporary folder (under
// $TMPDIR) holds its registry, runtime folder, configuration and home (desktop links and menu
// entries land there), and $QB_SESSION names a session of its own. Qt runs offscreen unless a
// display is named ($DISPLAY, $WAYLAND_DISPLAY) or $QT_QPA_PLATFORM says otherwise. Returns the child's exit
// code after removing the folder; returns -1 in the child itself (the caller goes on). `marker` names the
// environment variable that tells the two apart; the child finds the folder in it. SIGINT, SIGTERM and SIGHUP
// to the parent are passed on to the child (which should end in order; it is killed 30 s later), and the
// folder is removed all the same.
int RunIsolated(char** argv, const char* marker);

// The stop signals (SIGINT, SIGTERM, SIGHUP) of the child of an isolated run, for it to end in
// order, the programs it started with it: CatchStopSignals, before the application object is made,
// has them written to a pipe (a signal ignored when the program began, a background job's Ctrl-C,
// stays ignored); a StopWatch, made on the thread of the event loop, reads them there.
void CatchStopSignals();

class StopWatch {
public:
    // `prefix` begins the line printed when the first stop signal comes ("stopping on signal N").
    explicit StopWatch(std::string prefix = {});
    ~StopWatch();
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    // The first stop signal that came, or 0.
    int Signal();
    // Called on the event loop when the first stop signal comes (a loop waiting for something
    // else is woken by it).
    void OnStop(std::function<void()> handler) { on_stop_ = std::move(handler); }

private:
    void Drain();

    std::string prefix_;
    std::unique_ptr<QObject> notifier_;
    std::function<void()> on_stop_;
    int signal_ = 0;
};

// Makes <root>/trade with the usual subfolders, copies the built server program into it and
// links the lib*.so files beside the built program next to the copy. Returns the copy's path.
std::string StageServer(const std::string& root, const std::string& builtServer);

// Registers the server's class (`server /RegServer`) and the client's (DllRegisterServer);
// false with a reason in `error`.
bool RegisterComObjects(const std::string& server, std::string* error);

// Points the project's SVRINFO at a host on 127.0.0.1.
bool SetHostAddress(const std::string& project, int port);

// Runs a program to its end; its exit code, or -1 (not started, or no end within `timeout`).
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout);

// The process of the connected server's command window (0 when not connected).
pal::DWORD ServerPid();

// hostsim with its event lines on stdout and its commands on stdin.
using HostSim = hostsim::HostProcess;

// A window that keeps the WM_WEX_RP and WM_WEX_PB messages it gets, in order, and calls an
// optional handler for each as it arrives.
class Inbox : public pal::MessageTarget {
public:
    struct Message {
        pal::UINT msg = 0;
        pal::WPARAM wParam = 0;
        pal::LPARAM lParam = 0;
    };
    using Handler = std::function<void(const Message&)>;

    explicit Inbox(const char* title);
    ~Inbox() override;

    pal::HWND hwnd() const { return GetSafeHwnd(); }
    void OnMessage(Handler h) { handler_ = std::move(h); }
    std::size_t Count(pal::UINT msg) const;
    std::vector<Message> Of(pal::UINT msg) const;
    void Clear() { messages_.clear(); }
    bool WaitFor(pal::UINT msg, std::size_t count, std::chrono::milliseconds timeout) const;

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    std::vector<Message> messages_;
    Handler handler_;
};

}  // namespace wexe2e
