// A second client process of the end-to-end tests, through the WexMain32 exports only.
//   wex_e2e_client <server key> <project> <file> [stall]
// Connects, asks "demo.echo" with "child <pid>", subscribes to "demo.tick", and when its three
// publications came writes "echo=<reply> pb=<count> server=<server pid>" to <file>; then it
// waits until it is killed. Exit 1 when a step fails.
//
// With "stall" it stops pumping after writing <file>: its thread neither runs events nor
// takes messages until <file>.go appears. That file holds the number of publications to wait
// for; the child then pumps until it has them (or a long wait ends) and writes "pb=<count>"
// to <file>.done.

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pal/com.h"
#include "pal/message.h"
#include "pal/process.h"
#include "paltest/recorder.h"
#include "wexmain32/wexmain32.h"

namespace {

constexpr pal::UINT kWmWexRp = 2025;
constexpr pal::UINT kWmWexPb = 2031;
constexpr auto kWait = std::chrono::milliseconds(15000);
constexpr auto kStallLimit = std::chrono::seconds(120);

// Writes `text` to `file` at once (through a temporary name), so a reader never sees half.
void Publish(const std::string& file, const std::string& text) {
    std::ofstream(file + ".part") << text;
    std::rename((file + ".part").c_str(), file.c_str());
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Blocks the thread without running its events until `file` exists; its content.
std::string BlockUntil(const std::string& file) {
    const auto end = std::chrono::steady_clock::now() + kStallLimit;
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ReadAll(file);
}

int Run(const char* key, const char* project, const std::string& file, bool stall) {
    pal::CoInitialize();
    paltest::RecorderTarget wnd("Screen", "child");
    if (ConnectPCWex(key, project) != 1) return 1;

    const std::string data = "child " + std::to_string(pal::Process::CurrentId());
    if (WexRq(wnd.hwnd(), "demo.echo", data.data(), static_cast<int>(data.size()), 0, 20, 1, 0, 0) < 10 ||
        !wnd.WaitFor(kWmWexRp, 1, kWait))
        return 1;
    char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {}, reply[64] = {};
    const int mapId = static_cast<int>(wnd.MessagesOf(kWmWexRp).front().lParam);
    const int n = WexGetRp(wnd.hwnd(), mapId, subject, reply, sizeof reply, nullptr, msg, 0, nullptr);

    if (WexSbExt(wnd.hwnd(), "demo.tick", 4, 0) < 10 || !wnd.WaitFor(kWmWexPb, 3, kWait)) return 1;
    pal::VARIANT v1, v2;
    pal::DWORD serverPid = 0;
    if (WexGetData(58, &v1, &v2) == 1 && v1.vt == pal::VT_UI4)
        pal::GetWindowThreadProcessId(v1.ulVal, &serverPid);
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);

    Publish(file, "echo=" + std::string(reply, n > 0 ? static_cast<std::size_t>(n) : 0) +
                      " pb=" + std::to_string(wnd.Count(kWmWexPb)) + " server=" + std::to_string(serverPid));
    if (!stall) return pal::RunMessageLoop();

    const std::size_t expected = std::strtoul(BlockUntil(file + ".go").c_str(), nullptr, 10);
    wnd.WaitFor(kWmWexPb, expected, kWait);
    Publish(file + ".done", "pb=" + std::to_string(wnd.Count(kWmWexPb)));
    return pal::RunMessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool stall = argc == 5 && std::string(argv[4]) == "stall";
    if (argc != 4 && !stall) {
        std::fprintf(stderr, "usage: wex_e2e_client <server key> <project> <file> [stall]\n");
        return 2;
    }
    return Run(argv[1], argv[2], argv[3], stall);
}
