#pragma once

// hostsim run as a child process, as the tests, the local demo and the benchmarks drive it:
// its event lines come from its stdout, its commands go to its stdin. Waits pump Qt events, so
// a QCoreApplication must exist on the calling thread.

#include <QProcess>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

namespace hostsim {

class HostProcess {
public:
    // Starts `program` with --fixtures, --port 0 and --export-pubkey, then `extraArgs`, and
    // waits for its LISTEN line (Port() stays 0 when none comes).
    HostProcess(const std::string& program, const std::string& fixtures, const std::string& pubKeyFile,
                const std::vector<std::string>& extraArgs = {});
    ~HostProcess();  // quit, else killed; HOSTSIM_DUMP=1 prints what it said
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    int Port() const { return port_; }
    qint64 Pid() const { return proc_.processId(); }
    // Takes in what it has written so far.
    void Read();
    bool Saw(const std::string& text);
    bool WaitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
    void Command(const std::string& c);
    // Lines that begin with the first of `parts` and contain the others.
    int Count(std::initializer_list<std::string> parts);
    bool WaitForCount(std::initializer_list<std::string> parts, int n,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
    // Sends `quit` and waits for the end; true when it ended with 0.
    bool Quit(std::chrono::milliseconds timeout);
    bool Ended() { return proc_.state() == QProcess::NotRunning || proc_.waitForFinished(0); }
    const std::string& Out() const { return out_; }

private:
    QProcess proc_;
    std::string out_;
    int port_ = 0;
};

}  // namespace hostsim
