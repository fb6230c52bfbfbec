// Child process of the server's cross-process tests.
//   wexserver_child commands <cookie> <file>  finds "__WEX_SERVER_SEND_PROC_HWND_", sends it
//                                              command records and writes "OK" (or the first
//                                              unexpected answer) to <file>
//   wexserver_child wait                       waits until it is killed

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "pal/message.h"
#include "wexserver/cmd_records.h"
#include "wexserver/info_keys.h"

namespace {

using namespace wexsvr;

pal::LRESULT Send(pal::HWND wnd, pal::ULONG_PTR command, const void* record, std::size_t size,
                  pal::WPARAM wParam = 0) {
    pal::COPYDATASTRUCT cds;
    cds.dwData = command;
    cds.cbData = static_cast<pal::DWORD>(size);
    cds.lpData = const_cast<void*>(record);
    return pal::SendMessage(wnd, pal::WM_COPYDATA, wParam, reinterpret_cast<pal::LPARAM>(&cds));
}

int RunCommands(pal::DWORD cookie, const char* file) {
    std::string result = "OK";
    const pal::HWND wnd = pal::FindWindow(nullptr, SERVER_CMD_WINDOW);
    const auto expect = [&](const char* step, pal::LRESULT got, pal::LRESULT want) {
        if (got != want && result == "OK") result = std::string(step) + " answered " + std::to_string(got);
    };
    const pal::LRESULT fail = static_cast<pal::LRESULT>(pal::E_FAIL);
    if (wnd == 0) {
        result = "no command window";
    } else {
        CMD_RECORD rec{};
        rec.dwCookie = cookie;
        std::strcpy(rec.szSubject, "jx.child.subject");
        expect("subscribe", Send(wnd, CMD_SB, &rec, sizeof rec), -1);
        expect("short record", Send(wnd, CMD_SB, &rec, 100), fail);
        std::string garbage(sizeof(MULTI_SB_RECORD), '\xff');
        std::memcpy(garbage.data(), &cookie, sizeof cookie);
        expect("damaged multi record", Send(wnd, CMD_MULTI_SB, garbage.data(), garbage.size()), fail);
        expect("subscribe again", Send(wnd, CMD_SB, &rec, sizeof rec), 0);
        expect("unknown command", Send(wnd, 39, &rec, sizeof rec), 1);
        auto data = std::make_unique<DATA_RECORD>();
        std::memset(data.get(), 0, sizeof *data);
        data->dwCookie = cookie;
        expect("get window", Send(wnd, CMD_GETDATA, data.get(), sizeof *data, INFO_SERVER_HWND), 0);
        expect("cancel", Send(wnd, CMD_SBC, &rec, sizeof rec), -1);
    }
    std::ofstream(file) << result;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "commands" && argc == 4)
        return RunCommands(static_cast<pal::DWORD>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
    if (mode == "wait") {
        for (;;)
            ::pause();
    }
    std::fprintf(stderr, "usage: wexserver_child commands <cookie> <file> | wait\n");
    return 2;
}
