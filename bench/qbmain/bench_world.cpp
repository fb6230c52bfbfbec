/*
 * Lays out a runnable installation whose settings point at loopback ports, and finds and ends the
 * processes started from it. WriteInstallation puts programs in place through Copy and generates
 * the settings through Write, with the two ports repeated wherever a program looks for them.
 * Processes are recognised by the path of their program file, so a private copy keeps one run
 * apart from another. End builds on Gone and pumps messages while it waits.
 */
#include "bench_world.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "content_builders.h"
#include "paltest/recorder.h"

namespace qbbench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Removing the target first replaces a symbolic link itself instead of writing through it to the
// file it points at. The target's folder must exist already. Errors are not thrown, so a missing
// source leaves no file at the target.
void Copy(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::remove(to, ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

void WriteInstallation(const std::string& built, const std::string& trade, const std::string& start_screen,
                       int host_port, int http_port) {
    for (const char* file : {"QBStarter", "FetchUpdate", "FetchPendUpdate", "QBMain", "vdutility.so",
                             "vdcommondlg.so", "libWexClient.so", "libExSignOn.so"})
        Copy(built + "/" + file, trade + "/" + file);
    Write(trade + "/System Data/regfile.dat",
          "$SYS/libWexClient.so\n$SYS/libExSignOn.so\n$SYS/QBWexServer\n");
    Copy(start_screen, trade + "/Screen/scr1000.so");
    // The current-price tab screen (the current table and the details), the menu's second
    // screen (command 13001).
    Write(trade + "/System/tabscreens.ini", "[TABSCREENS]\n7010=5,3016,3017\n");
    // The numbers 1000 and 7010 must agree across this file, the access list and the titles below.
    Write(trade + "/System Data/uicontent.dat",
          zctest::BuildUiContent(
              {{1000, 1, {"", "Start page", "scr1000.dll"}}, {7010, 1, {"", "Current price", ""}}}));
    Write(trade + "/System Data/AccessControl.dat", zctest::BuildAccessControl(16, {1000, 7010}, {{15, 15}}));
    Write(trade + "/System Data/screentitle.dat",
          "{|0|Market\n#|1000|Start page\n#|7010|Current price\n}|0|\n");
    // The section name has to match SERVER=LOCAL in the configuration below.
    Write(trade + "/System Data/server_list.ini",
          "[LOCAL]\nC_DOMAIN=localhost\nC_PORT=" + std::to_string(host_port) +
              "\nC_IP1=127.0.0.1\nC_DN_DOMAIN=localhost\nC_DN_PORT=" + std::to_string(http_port) +
              "\nC_DN_IP1=127.0.0.1\n");
    Write(trade + "/System Data/server_config.ini",
          "[SERVER]\nUSER=CUSTOMER\nSERVER=LOCAL\nLOCATION=LOCAL\nUSE_DNS=N\nDOWNLOAD=Y\n[TEST]\nDN_"
          "PORTS=" +
              std::to_string(http_port) + "\n");
    Write(trade + "/System/Quillbarrow.ini",
          "[LINK]\nBASE_LINK=http://127.0.0.1:" + std::to_string(http_port) + "/\n");
}

// The link target is compared as text, so the path must be absolute and free of symbolic links.
std::vector<pid_t> ProcessesOf(const std::string& exe) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are processes: "1234" goes on, "self" and "meminfo" are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end during the scan or deny access to its link; it is then passed over.
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(entry.path() / "exe", link_ec);
        if (!link_ec && target == exe) found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

// Signal 0 delivers nothing and only tests for the process. An ended child still counts as present
// until its parent has waited for it.
bool Gone(pid_t pid) {
    return ::kill(pid, 0) != 0;
}

void End(pid_t pid, std::chrono::milliseconds grace) {
    // For kill, zero or a negative number means a group of processes, so such values must stop
    // here.
    if (pid <= 0 || Gone(pid)) return;
    ::kill(pid, SIGTERM);
    if (!paltest::PumpUntil([&] { return Gone(pid); }, grace)) ::kill(pid, SIGKILL);
    // SIGKILL takes effect a little later, hence this second wait; it ends at once when the
    // process has already gone.
    paltest::PumpUntil([&] { return Gone(pid); }, 5s);
}

}  // namespace qbbench
