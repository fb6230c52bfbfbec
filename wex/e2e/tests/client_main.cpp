// A second client process of the end-to-end tests, through the WexMain32 exports only.
//   wex_e2e_client <server key> <project> <file>
// Connects, asks "demo.echo" with "child <pid>", subscribes to "demo.tick", and when its three
// publications came writes "echo=<reply> pb=<count> server=<server pid>" to <file>; then it
// waits until it is killed. Exit 1 when a step fails.

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <string>

#include "pal/com.h"
#include "pal/message.h"
#include "pal/process.h"
#include "paltest/recorder.h"
#include "wexmain32/wexmain32.h"

namespace {

constexpr pal::UINT kWmWexRp = 2025;
constexpr pal::UINT kWmWexPb = 2031;
constexpr auto kWait = std::chrono::milliseconds(15000);

int Run(const char* key, const char* project, const std::string& file) {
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

    std::ofstream(file + ".part") << "echo=" << std::string(reply, n > 0 ? static_cast<std::size_t>(n) : 0)
                                  << " pb=" << wnd.Count(kWmWexPb) << " server=" << serverPid;
    std::rename((file + ".part").c_str(), file.c_str());
    return pal::RunMessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: wex_e2e_client <server key> <project> <file>\n");
        return 2;
    }
    return Run(argv[1], argv[2], argv[3]);
}
