// QBWexServer: the PC server. COM starts it when the first process of the machine creates the
// class WexSocket; every client process then shares its one object.
//   QBWexServer /RegServer | /UnregServer | /RegServerPerUser | /UnregServerPerUser
//   QBWexServer -Embedding        (as COM starts it)
// The delays of the shut-down can be shortened through the environment (tests):
// QB_WEXSERVER_SHUTDOWN_MS (after the last outside reference, 5000) and QB_WEXSERVER_EXIT_MS
// (timer 1 of the command window, 3000), and the gap before each reconnection attempt of the
// host links through QB_WEXSERVER_RECONNECT_MS (in place of 2000 and 10000).

#include <QApplication>
#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pal/com.h"
#include "pal/end_signals.h"
#include "pal/file_util.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "server_links.h"
#include "wexserver/server_module.h"
#include "wexserver/system_tray.h"
#include "wexserver/wex_socket_object.h"
#include "zelutil/zellog.h"

using namespace pal;

namespace {

std::uint32_t DelayFromEnv(const char* name, std::uint32_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return end != nullptr && *end == '\0' && value > 0 && value < 3600000 ? static_cast<std::uint32_t>(value)
                                                                          : fallback;
}

// A display to show the tray on: a QApplication; else the server runs without a tray icon.
bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    KeepNewFilesPrivate();
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args)
        if (arg == "--help") {
            std::printf(
                "Usage: QBWexServer [/RegServer | /UnregServer | /RegServerPerUser | /UnregServerPerUser]\n"
                "Without a switch it is the PC server that COM starts (-Embedding) for the first client.\n");
            return 0;
        }
    if (const com::ServerSwitch which = com::ParseServerSwitch(args); which != com::ServerSwitch::None)
        return SUCCEEDED(com::ApplyServerSwitch(which, {wexsvr::WexSocketClassInfo(ProgramFilePath())})) ? 0
                                                                                                         : 1;
    // Started by COM there is nobody to answer: an argument the server does not know goes to its log.
    for (const std::string& arg : args)
        if (!EqualsNoCase(arg, "-Embedding") && !EqualsNoCase(arg, "/Embedding"))
            ZLOG_WARN(ZELLOG_TAG_SVRD, "QBWexServer: unknown option %s (ignored)", arg.c_str());

    // Started on demand, the server has no terminal and outlives its clients: a peer that goes away
    // while it writes to it is an error of that write, not the end of the server.
    std::signal(SIGPIPE, SIG_IGN);

    // Every request, reply and publication passes through buffers of a queue slot's size (64 KB
    // and more). The heap keeps the memory they free instead of handing it back to the system
    // and faulting it in again on the next message.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);

    std::unique_ptr<QCoreApplication> app;
    if (HasDisplay())
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    // An ending signal ends the loop, and the server closes as after its last client.
    CloseOnEndSignals([](int) { PostQuitMessage(0); });
    CoInitialize();
    wexshare::RegisterIWexSocketMarshaler();

    wexsvr::CServerModule module(DelayFromEnv("QB_WEXSERVER_SHUTDOWN_MS", wexsvr::SHUTDOWN_DELAY_MS),
                                 [] { PostQuitMessage(0); });
    com::SetClientReferenceHandler([&module](LONG count) { module.SetClientReferences(count); });

    wexsvr::ServerConfig config;
    config.linkFactory = wexsvr::ServerHostLinkFactory(DelayFromEnv("QB_WEXSERVER_RECONNECT_MS", 0));
    config.exitDelayMs = DelayFromEnv("QB_WEXSERVER_EXIT_MS", wexsvr::EXIT_DELAY_MS);
    config.module = &module;
    const bool trayIcon =
        qobject_cast<QApplication*>(app.get()) != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
    config.makeTray = [trayIcon](CWexSocket& socket) -> std::unique_ptr<wexsvr::ITrayHost> {
        return std::make_unique<wexsvr::CSystemTray>(socket, trayIcon);
    };
    wexsvr::SetServerConfig(std::move(config));

    auto factory = com::MakeObject<com::SingletonFactory<CWexSocketObject>>();
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_WexSocket, factory.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie))) {
        std::fprintf(stderr, "QBWexServer: the class object cannot be registered\n");
        ZLOG_ERR0(ZELLOG_TAG_SVRD,
                  "QBWexServer: the class object cannot be registered");  // started by COM: no stderr
        return 2;
    }
    const int code = RunMessageLoop();

    // The loop has ended: no new client reaches the object, and the object goes quietly.
    CoRevokeClassObject(cookie);
    com::SetClientReferenceHandler({});
    if (CWexSocketObject* object = factory->instance()) object->FinalRelease();
    factory.reset();
    CoUninitialize();
    return code;
}
