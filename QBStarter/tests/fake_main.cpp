// A stand-in for the main program in the launcher's end-to-end tests. What it does comes from
// "qbmain_mode.txt" beside it: "join" (default) joins the session named by the launch key and
// stays until "qbmain_stop" appears; "exit" ends at once without joining; "never" stays without
// joining. It writes what it did into "qbmain_done.txt".

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "pal/process.h"
#include "pal/registry.h"
#include "paltest/recorder.h"
#include "wexmain32/wexmain32.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string folder = fs::path(pal::Process::ProgramPath()).parent_path().string();
    std::string mode = "join";
    std::ifstream(folder + "/qbmain_mode.txt") >> mode;
    std::ofstream done(folder + "/qbmain_done.txt");
    if (mode == "exit") {
        done << "exit\n";
        return 3;
    }
    const std::string keyPath = "Software\\Quillbarrow\\trade\\System";
    const std::string key =
        pal::Registry::GetString(pal::HKEY_CURRENT_USER, keyPath, "ncConnKey").value_or("");
    if (mode == "join") {
        const int rc = ConnectPCWex(key.c_str(), "trade");
        // The main program empties the key at once.
        pal::Registry::SetString(pal::HKEY_CURRENT_USER, keyPath, "ncConnKey", "");
        done << "join " << rc << " " << key << "\n";
    } else {
        done << "never\n";
    }
    done.flush();
    paltest::PumpUntil([&] { return fs::exists(folder + "/qbmain_stop"); }, std::chrono::seconds(90));
    if (mode == "join") WexMainEnd();
    return 0;
}
