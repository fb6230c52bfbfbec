// A second client process of the remote tests.
//   pal_com_test_client add <n> <expect>  adds n to the server's counter; exit 0 when the total is
//                                         <expect> and the server saw this process as the caller
//   pal_com_test_client hold <n>          adds n, prints "held <total>", then keeps its reference
//                                         until it is killed
//   pal_com_test_client fire <value>      has the server fire OnValue(value, "from child")

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pal/message.h"
#include "pal/process.h"
#include "test_objects.h"

using namespace pal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: pal_com_test_client add|hold|fire <n> [expect]\n");
        return 1;
    }
    CoInitialize();
    comtest::RegisterTestInterfaces();
    com::ComPtr<comtest::ITestCounter> counter;
    HRESULT hr = CoCreateInstance(comtest::kServerClass, nullptr, CLSCTX_LOCAL_SERVER,
                                  comtest::ITestCounter::kIid, counter.put_void());
    if (FAILED(hr)) {
        std::fprintf(stderr, "test client: CoCreateInstance failed %08X\n", static_cast<unsigned>(hr));
        return 2;
    }
    const std::string mode = argv[1];
    const LONG n = std::atoi(argv[2]);
    if (mode == "fire") {
        com::Bstr text("from child");
        return SUCCEEDED(counter->Fire(n, text.get())) ? 0 : 3;
    }
    LONG total = 0;
    if (FAILED(counter->Add(n, &total))) return 3;
    if (mode == "hold") {
        std::printf("held %d\n", static_cast<int>(total));  // on its standard output, for a watching test
        std::fflush(stdout);
        return RunMessageLoop();
    }
    DWORD object_pid = 0;
    DWORD caller_pid = 0;
    if (FAILED(counter->GetProcesses(&object_pid, &caller_pid))) return 4;
    if (caller_pid != Process::CurrentId()) return 5;
    return argc > 3 && total == std::atoi(argv[3]) ? 0 : 6;
}
