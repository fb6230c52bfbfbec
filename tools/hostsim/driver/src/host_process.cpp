#include "hostsim/host_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "paltest/recorder.h"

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

void HostProcess::Read() {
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
