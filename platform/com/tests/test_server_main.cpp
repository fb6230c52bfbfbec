// The test's local server: serves one shared TestCounter (class kServerClass) and ends after the
// last client reference has gone.
//   pal_com_test_server /RegServer | /UnregServer | /RegServerPerUser | /UnregServerPerUser
//   pal_com_test_server -Embedding        (as COM starts it)

#include <QCoreApplication>

#include <cstdio>

#include "pal/message.h"
#include "pal/paths.h"
#include "test_objects.h"

using namespace pal;

int main(int argc, char** argv) {
    com::ClassInfo info;
    info.clsid = comtest::kServerClass;
    info.description = "PalComTest Server Class";
    info.prog_id = comtest::kServerProgId;
    info.local_server = ProgramFilePath();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const com::ServerSwitch which = com::ParseServerSwitch(args); which != com::ServerSwitch::None)
        return SUCCEEDED(com::ApplyServerSwitch(which, {info})) ? 0 : 1;

    QCoreApplication app(argc, argv);
    CoInitialize();
    comtest::RegisterTestInterfaces();
    com::SetClientReferenceHandler([](LONG count) {
        if (count == 0) PostQuitMessage(0);
    });
    auto factory = com::MakeObject<com::SingletonFactory<comtest::TestCounter>>();
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(comtest::kServerClass, factory.get(), CLSCTX_LOCAL_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie))) {
        std::fprintf(stderr, "test server: CoRegisterClassObject failed\n");
        return 2;
    }
    const int code = RunMessageLoop();
    CoRevokeClassObject(cookie);
    CoUninitialize();
    return code;
}
