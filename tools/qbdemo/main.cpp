// qbdemo: shows the request road against the local host.
//
//   qbdemo [--count N] [--seconds S] [--fixtures DIR]
//
// In a temporary folder of its own (registry, runtime folder, an installation root for the
// server) it registers the COM objects, starts hostsim with the demo fixtures beside a copy of
// QBWexServer, connects through WexMain32, asks demo.quote and prints the reply, subscribes to
// demo.tick and prints each publication as it arrives (hostsim re-sends the stream every
// second) for S seconds (default 5) or until N publications came, then ends everything and
// removes the folder. hostsim and QBWexServer are taken from qbdemo's own folder. Ctrl-C,
// SIGTERM and SIGHUP end it the same orderly way, folder and all. The fixture files are checked
// first: a bad line is named with its file and line number.

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "pal/com.h"
#include "pal/process.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kMarker[] = "QBDEMO_DIR";
constexpr auto kWait = 15000ms;

struct Options {
    int count = 0;
    int seconds = 5;
    std::string fixtures = QBDEMO_FIXTURES;
};

// A whole number from 0 up, the whole text and nothing else.
bool Count(const char* text, int* out) {
    const char* end = text + std::strlen(text);
    const auto [p, ec] = std::from_chars(text, end, *out);
    return ec == std::errc() && p == end && p != text && *out >= 0;
}

// False with the reason in `error`.
bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a != "--count" && a != "--seconds" && a != "--fixtures") {
            *error = "unknown option '" + a + "'";
            return false;
        }
        if (i + 1 >= argc) {
            *error = a + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        if (a == "--fixtures") {
            o->fixtures = value;
        } else if (!Count(value, a == "--count" ? &o->count : &o->seconds)) {
            *error = a + ": '" + value + "' is not a whole number from 0 up";
            return false;
        }
    }
    return true;
}

// Bytes as a quoted text with escapes for what does not print.
std::string Quoted(const char* data, std::size_t n) {
    std::string out = "\"";
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "qbdemo: %s\n", what.c_str());
    return 1;
}

int Demo(const Options& o) {
    wexe2e::StopWatch stop;
    pal::CoInitialize();
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path builtServer = here / "QBWexServer";
    const fs::path hostsimProgram = here / "hostsim";
    for (const auto& p : {builtServer, hostsimProgram})
        if (!fs::exists(p)) return Fail(p.string() + " is missing");
    // The server ends soon after its last client leaves.
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);

    const std::string root = std::string(std::getenv(kMarker)) + "/install";
    const std::string server = wexe2e::StageServer(root, builtServer.string());
    std::string error;
    if (!wexe2e::RegisterComObjects(server, &error)) return Fail(error);

    wexe2e::HostSim host(hostsimProgram.string(), o.fixtures, root + "/trade/System Data/HostKey.pem",
                         {"--idle-ms", "60000"});
    if (host.Port() <= 0) return Fail("hostsim did not start:\n" + host.Out());
    if (!wexe2e::SetHostAddress(wexe2e::kProject, host.Port())) return Fail("cannot write SVRINFO");
    std::printf("host: hostsim (pid %lld) on 127.0.0.1:%d, fixtures %s\n", static_cast<long long>(host.Pid()),
                host.Port(), o.fixtures.c_str());

    if (stop.Signal() != 0) return 128 + stop.Signal();
    if (ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject) != 1 || IsConnected() != 1)
        return Fail("cannot connect");
    const pal::DWORD serverPid = wexe2e::ServerPid();
    std::printf("connected: QBWexServer pid %u, host link ready\n", static_cast<unsigned>(serverPid));
    std::fflush(stdout);

    int rc = 0;
    {
        wexe2e::Inbox wnd("qbdemo");
        // A request.
        const std::string ask = "quote please";
        const int id =
            WexRq(wnd.hwnd(), "demo.quote", ask.data(), static_cast<int>(ask.size()), 0, 20, 1, 0, 0);
        std::printf("request demo.quote: id %d\n", id);
        const bool replied =
            id >= 10 &&
            wexe2e::PumpUntil([&] { return wnd.Count(wexe2e::kWmWexRp) > 0 || stop.Signal() != 0; }, kWait);
        if (stop.Signal() != 0) {
            rc = 128 + stop.Signal();
        } else if (!replied) {
            rc = Fail("no reply to demo.quote");
        } else {
            const int mapId = static_cast<int>(wnd.Of(wexe2e::kWmWexRp).front().lParam);
            std::vector<char> buf(static_cast<std::size_t>(std::max(WexGetRpSize(mapId), 0)) + 1);
            char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
            const int n = WexGetRp(wnd.hwnd(), mapId, subject, buf.data(), static_cast<int>(buf.size()),
                                   nullptr, msg, 0, nullptr);
            std::printf("reply %s (%d bytes): %s%s%s\n", subject, n,
                        Quoted(buf.data(), static_cast<std::size_t>(std::max(n, 0))).c_str(),
                        msg[0] ? " " : "", msg);
        }
        std::fflush(stdout);

        // A live subscription: each publication is printed as its message arrives.
        int seen = 0;
        wnd.OnMessage([&](const wexe2e::Inbox::Message& m) {
            if (m.msg != wexe2e::kWmWexPb) return;
            char data[256] = {};
            const int n = WexGetPb(m.lParam, data, sizeof data);
            std::printf("publication demo.tick #%d: %s\n", ++seen,
                        Quoted(data, static_cast<std::size_t>(std::max(n, 0))).c_str());
            std::fflush(stdout);
        });
        const int sb = WexSbExt(wnd.hwnd(), "demo.tick", 4, 0);
        std::printf("subscribe demo.tick: id %d\n", sb);
        if (rc == 0 && sb < 10) rc = Fail("cannot subscribe to demo.tick");
        if (rc == 0) {
            const auto start = Clock::now();
            const auto end = start + (o.count > 0 ? 60s : std::chrono::seconds(o.seconds));
            auto nextPublish = start + 1s;
            const auto done = [&] {
                return (o.count > 0 && seen >= o.count) || Clock::now() >= end || stop.Signal() != 0;
            };
            while (!done()) {
                wexe2e::PumpUntil([&] { return done() || Clock::now() >= nextPublish; }, 1000ms);
                if (!done() && Clock::now() >= nextPublish) {
                    host.Command("publish demo.tick");
                    nextPublish += 1s;
                }
            }
            std::printf("%d publications\n", seen);
            if (stop.Signal() != 0)
                rc = 128 + stop.Signal();
            else if (seen == 0)
                rc = Fail("no publication arrived");
            else if (o.count > 0 && seen < o.count)
                rc = Fail("fewer publications than asked for");
            WexSbc(wnd.hwnd(), sb);
        }
        wnd.OnMessage({});
    }

    // The end: the client leaves, the server ends after it, then the host.
    WexMainEnd();
    if (serverPid != 0 && !wexe2e::PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, kWait)) {
        pal::Process::Kill(serverPid);
        rc = Fail("the server did not end");
    } else {
        std::printf("server ended\n");
    }
    // Ctrl-C reaches hostsim too (it shares the terminal's process group): ended is enough then.
    if (!host.Quit(5000ms) && !(stop.Signal() != 0 && host.Ended()))
        rc = Fail("hostsim did not quit cleanly");
    std::printf("hostsim ended\n%s\n", rc == 0 ? "done" : "failed");
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, &o, &error)) {
        std::fprintf(stderr, "qbdemo: %s\nusage: qbdemo [--count N] [--seconds S] [--fixtures DIR]\n",
                     error.c_str());
        return 2;
    }
    if (std::getenv(kMarker) == nullptr) {
        std::error_code ec;
        if (!fs::is_directory(o.fixtures, ec)) {
            Fail("no fixture folder " + o.fixtures);
            return 2;
        }
        const std::vector<std::string> problems = hostsim::CheckFolder(o.fixtures);
        for (const std::string& p : problems)
            Fail("bad fixture: " + p);
        if (!problems.empty()) return 2;
    }
    // The parent only makes the temporary world and removes it when the demo has ended.
    if (const int rc = wexe2e::RunIsolated(argv, kMarker); rc >= 0) return rc;
    wexe2e::CatchStopSignals();
    QCoreApplication app(argc, argv);
    return Demo(o);
}
