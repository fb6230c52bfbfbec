// Child process of the server's cross-process tests.
//   wexserver_child commands <cookie> <file>  finds "__WEX_SERVER_SEND_PROC_HWND_", sends it
//                                              command records and writes "OK" (or the first
//                                              unexpected answer) to <file>
//   wexserver_child wait                       waits until it is killed
//   wexserver_child com-check <server pid>     creates WexSocket; exit 0 when the object is
//                                              served by that process
//   wexserver_child com-hold                   creates WexSocket, takes a client reference,
//                                              writes the server's pid to
//                                              $QB_TEST_TMP/com-hold.ready and waits until killed

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "pal/com.h"
#include "pal/message.h"
#include "wexserver/info_keys.h"
#include "wexshare/cmd_records.h"
#include "wexshare/iwexsocket.h"

namespace {

using namespace wexsvr;

// SendMessage returns only after the window has handled the message, so the COPYDATASTRUCT can
// live on this stack frame and the record need only outlive the call.
pal::LRESULT Send(pal::HWND wnd, pal::ULONG_PTR command, const void* record, std::size_t size,
                  pal::WPARAM wParam = 0) {
    pal::COPYDATASTRUCT cds;
    cds.dwData = command;
    cds.cbData = static_cast<pal::DWORD>(size);
    cds.lpData = const_cast<void*>(record);
    return pal::SendMessage(wnd, pal::WM_COPYDATA, wParam, reinterpret_cast<pal::LPARAM>(&cds));
}

// The outcome goes into the file, not the exit code: the function returns 0 even when a step fails
// or no window is found.
int RunCommands(pal::DWORD cookie, const char* file) {
    std::string result = "OK";
    const pal::HWND wnd = pal::FindWindow(nullptr, SERVER_CMD_WINDOW);
    // Keeps only the first mismatch, for example "subscribe answered 0" when -1 was wanted. Later
    // steps still run but cannot overwrite it.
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
        // The order of the steps matters: this first subscription is answered with -1, the same
        // record sent again below with 0, and the final cancel relies on the subscription still
        // being there.
        expect("subscribe", Send(wnd, CMD_SB, &rec, sizeof rec), -1);
        // The same valid record, but announced as only 100 bytes long, so the refusal is down to
        // the size alone.
        expect("short record", Send(wnd, CMD_SB, &rec, 100), fail);
        std::string garbage(sizeof(MULTI_SB_RECORD), '\xff');
        // Puts the real cookie back at the front of the 0xff bytes, so the record belongs to a
        // known client and has to be refused for the rest of its content.
        std::memcpy(garbage.data(), &cookie, sizeof cookie);
        expect("damaged multi record", Send(wnd, CMD_MULTI_SB, garbage.data(), garbage.size()), fail);
        expect("subscribe again", Send(wnd, CMD_SB, &rec, sizeof rec), 0);
        expect("unknown command", Send(wnd, 39, &rec, sizeof rec), 1);
        auto data = std::make_unique<DATA_RECORD>();
        std::memset(data.get(), 0, sizeof *data);
        data->dwCookie = cookie;
        // The key of the wanted value travels in wParam, not in the record.
        expect("get window", Send(wnd, CMD_GETDATA, data.get(), sizeof *data, INFO_SERVER_HWND), 0);
        expect("cancel", Send(wnd, CMD_SBC, &rec, sizeof rec), -1);
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the process exits.
    std::ofstream(file) << result;
    return 0;
}

// The process that serves the shared object (its command window's owner); 0 on failure.
pal::DWORD ServerPid(IWexSocket* socket) {
    pal::VARIANT v1, v2;
    pal::com::Bstr none("");
    // The type is checked before ulVal is read, because a VARIANT's value fields share the same
    // storage.
    if (socket->GetData(none.get(), INFO_SERVER_HWND, &v1, &v2) != pal::S_OK || v1.vt != pal::VT_UI4)
        return 0;
    pal::DWORD pid = 0;
    pal::GetWindowThreadProcessId(v1.ulVal, &pid);
    return pid;
}

// Each failure has its own exit code: 3 for no object, 4 for the wrong server process, 5 for a
// refused client reference and 6 for a missing QB_TEST_TMP.
int RunCom(const std::string& mode, const char* arg) {
    pal::CoInitialize();
    // Has to come before the object is created, since the interface pointer arrives from another
    // process and its calls need the marshaler.
    wexshare::RegisterIWexSocketMarshaler();
    pal::com::ComPtr<IWexSocket> socket;
    if (pal::CoCreateInstance(CLSID_WexSocket, nullptr, pal::CLSCTX_LOCAL_SERVER, IID_IWexSocket,
                              socket.put_void()) != pal::S_OK)
        return 3;
    const pal::DWORD pid = ServerPid(socket.get());
    // With "4242" as argument, only a server pid of 4242 gives 0. A failed lookup yields pid 0,
    // which matches no real server and ends in 4.
    if (mode == "com-check") return arg != nullptr && pid == std::strtoul(arg, nullptr, 10) ? 0 : 4;
    if (socket->AddRefClient() != pal::S_OK) return 5;
    const char* tmp = std::getenv("QB_TEST_TMP");
    if (tmp == nullptr) return 6;
    {
        const std::string path = std::string(tmp) + "/com-hold.ready";
        // The pid is written under a temporary name and then renamed, so whoever waits for
        // com-hold.ready never reads a half-written file.
        std::ofstream(path + ".part") << pid;
        std::rename((path + ".part").c_str(), path.c_str());
    }
    // The loop keeps this function from returning, so socket and the client reference stay held
    // until the process is killed.
    return pal::RunMessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    // A known mode with the wrong number of arguments falls through to the usage text and exit
    // code 2.
    if (mode == "commands" && argc == 4)
        return RunCommands(static_cast<pal::DWORD>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
    if (mode == "com-check" && argc == 3) return RunCom(mode, argv[2]);
    if (mode == "com-hold") return RunCom(mode, nullptr);
    if (mode == "wait") {
        // pause returns after a handled signal, so it is called again; only a signal that ends the
        // process stops the wait.
        for (;;)
            ::pause();
    }
    std::fprintf(stderr, "usage: wexserver_child commands <cookie> <file> | wait\n");
    return 2;
}
