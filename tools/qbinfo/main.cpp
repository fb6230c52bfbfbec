// qbinfo: prints what the foundation libraries find on this machine: the installation's
// folders by kind, the product's registry roots, the host clock offset, a keyword lookup
// and the system monitor's figures.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "pal/text.h"
#include "vdsysmng/vdsysmng.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"

namespace {

const char* const kKindNames[] = {"install root", "program", "screens",     "system",
                                  "images",       "user",    "system data", "library system"};

void PrintFolders() {
    std::printf("%s\n", zelGetProductName());
    std::printf("  registry root     HKEY_CURRENT_USER\\%s\n", zelGetRegistryRoot(1));
    for (int kind = 0; kind < zelutil::kSysPathKinds; ++kind) {
        std::printf("  %-17s %s\n", kKindNames[kind], GetRawSystemPath(kind));
    }
}

void PrintClock() {
    const std::int64_t server = zelGetServerTime();
    const std::time_t t = static_cast<std::time_t>(server);
    char text[64] = "";
    if (std::tm tm{}; server != 0 && localtime_r(&t, &tm) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    }
    std::printf("  host time         %s (not yet synchronised with a host)\n", text);
}

void PrintKeyword() {
    // Keyword files live in the installation's "lang" folder; a missing one shows its miss text.
    std::printf("  keyword 1,0       %s\n", pal::FromCp949(ZELLC(1, 0)).c_str());
}

void PrintSystem() {
    vdsysmng::IDeskManager* desk = mng_GetIDeskManager();
    std::printf("System\n");
    std::printf("  %s", desk->GetOSName());
    std::printf("  code              %d\n", desk->GetOSCode());
    if (desk->RefreshMemory()) {
        std::printf("  memory            %s KB, %s KB available\n", desk->GetTotalMemory(),
                    desk->GetAvailMemory());
    }
    // The load is measured between two samples.
    desk->RefreshCpuUsage();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (desk->RefreshCpuUsage()) {
        std::printf("  processor load    %s %%\n", desk->GetCpuUsage());
    }
    // The list has one entry per processor package, as the system's processor list does; the
    // processors the system schedules on are counted beside it.
    std::printf("  processors        %ld online\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    if (desk->RefreshProcessors()) {
        for (int i = 0; i < desk->GetProcessorCount(); ++i) {
            std::printf("  processor %d       %s (%s, %s MHz)\n", i, desk->GetProcessorName(i),
                        desk->GetProcessorVersion(i), desk->GetProcessorMaxClock(i));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "Usage: qbinfo\nPrints the installation's folders, registry root, host clock, a keyword and "
                "the machine's figures.\n");
            return 0;
        }
        std::fprintf(stderr, "qbinfo: unknown option %s (try --help)\n", argv[i]);
        return 2;
    }
    PrintFolders();
    PrintClock();
    PrintKeyword();
    PrintSystem();
    return 0;
}
