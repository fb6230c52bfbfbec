// A stand-in for FetchUpdate in the launcher's end-to-end tests: an updater that works quietly
// for a long time, as the placing of a large release does. It reads the switches the launcher
// passes, reports the size of its one file, works for eight seconds without a report, puts
// "notes.txt" in place beside itself, reports the pass as done and, having ended by itself,
// leaves "updater_done.txt" beside itself.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "pal/message.h"
#include "pal/process.h"
#include "switches.h"
#include "update/dn_client.h"

namespace {

void Report(pal::HWND window, pal::ULONG_PTR code, std::int32_t value) {
    pal::COPYDATASTRUCT cds;
    cds.dwData = code;
    cds.cbData = sizeof value;
    cds.lpData = &value;
    pal::SendMessage(window, pal::WM_COPYDATA, 0, reinterpret_cast<pal::LPARAM>(&cds));
}

}  // namespace

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += std::string(i > 1 ? " " : "") + argv[i];
    fetchupdate::Switches switches;
    if (!fetchupdate::ParseSwitches(line, switches)) return 10;
    const pal::HWND window = switches.settings.notifyWnd;
    const std::string folder = std::filesystem::path(pal::Process::ProgramPath()).parent_path().string();
    const std::string bytes = "a file of the new release\n";
    Report(window, update::UPD_TOTAL_SIZE, static_cast<std::int32_t>(bytes.size()));
    Report(window, update::UPD_DONE_SIZE, 0);
    std::this_thread::sleep_for(std::chrono::seconds(8));
    std::ofstream(folder + "/notes.txt") << bytes;
    Report(window, update::UPD_DONE_SIZE, static_cast<std::int32_t>(bytes.size()));
    Report(window, update::UPD_RESULT, update::UPD_RESULT_DONE);
    std::ofstream(folder + "/updater_done.txt") << "ended\n";
    return 0;
}
