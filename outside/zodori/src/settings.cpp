// The main frame's settings ("User/zoDori.ini" [MAIN]), the group-broadcast pair, the operation
// modes, the main font size and the thousands separators.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "pal/message.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "zelutil/userfiles.h"
#include "zodori.h"

namespace {

// Reads and writes the main frame's settings file and holds the values shared while the program
// runs. The file's path is worked out anew for each access from ProgramFolder, so SetProgramFolder
// should run before the first setting is read. The folder string has a mutex and the numbers are
// atomics. The group-broadcast pair also sends a message to the main frame, which has to be made
// known through SetMainFrame first.
std::mutex g_folder_mutex;
std::string g_folder;

std::string SettingsFile() {
    return zodori::ProgramFolder() + "/User/zoDori.ini";
}

int SettingInt(const char* key, int def) {
    return static_cast<int>(pal::Profile::GetInt("MAIN", key, def, SettingsFile().c_str()));
}

std::atomic<int> g_font_size{9};
std::atomic<pal::HWND> g_main_frame{0};
std::atomic<std::uint32_t> g_skip{0};
std::atomic<std::uint32_t> g_reference{0};
std::atomic<int> g_op_modes[8]{};

}  // namespace

namespace zodori {

void SetProgramFolder(const std::string& folder) {
    std::lock_guard lock(g_folder_mutex);
    g_folder = folder;
}

std::string ProgramFolder() {
    {
        std::lock_guard lock(g_folder_mutex);
        // Returns a copy made under the lock. An empty folder counts as not set and falls back to
        // the folder of the running program.
        if (!g_folder.empty()) return g_folder;
    }
    const std::string program = pal::ProgramFilePath();
    const auto slash = program.rfind('/');
    // "/opt/app/main" gives "/opt/app"; a path without a slash gives the current folder.
    return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

}  // namespace zodori

QB_EXPORT_C int vdd_GetMainFrmRect(pal::RECT* rect) {
    const std::string text = pal::Profile::Get("MAIN", "MainFrmRect", "", SettingsFile());
    int l = 0, t = 0, r = 0, b = 0;
    // All four numbers must be read and the rectangle must have a width and a height. Otherwise
    // the result is 0 and the caller's rectangle stays untouched.
    if (rect == nullptr || std::sscanf(text.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) != 4 || r <= l || b <= t)
        return 0;
    *rect = {l, t, r, b};
    return 1;
}

QB_EXPORT_C int vdd_SetMainFrmRect(const pal::RECT* rect) {
    // Refuses the same empty or reversed rectangles that the reader would reject.
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    const std::string text = std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                             std::to_string(rect->right) + "," + std::to_string(rect->bottom);
    // The path is built before the write, so that no other call comes between a failed write and
    // the reading of errno.
    const std::string file = SettingsFile();
    if (pal::Profile::WriteString("MAIN", "MainFrmRect", text.c_str(), file.c_str())) return 1;
    zelutil::UserFileNotWritten(file, errno);
    return 0;
}

QB_EXPORT_C int vdd_GetMaximizeToAllMonitors() {
    return SettingInt("MaximizeToAllMonitors", 0);
}

QB_EXPORT_C int vdd_GetScreenSaverTime() {
    return SettingInt("ScreenSaverTime", 0);
}

QB_EXPORT_C int vdd_GetIsLastScreenSaveMode() {
    return SettingInt("LastScreenSaveMode", 0);
}

QB_EXPORT_C int vdd_GetEnvDirtyFlag() {
    return SettingInt("EnvDirty", 0);
}

QB_EXPORT_C int vdd_GetUserScrGlobalApplyGB() {
    return SettingInt("UserScrGlobalApplyGB", 0);
}

QB_EXPORT_C void vdd_SetMainFontSize(int size) {
    g_font_size.store(size);
}

QB_EXPORT_C int vdd_GetMainFontSize() {
    return g_font_size.load();
}

QB_EXPORT_C void vdd_SetGroupBroadcastingData(std::uint32_t skip, std::uint32_t reference) {
    // Both values are stored before the message is posted, so its handler finds the new pair. A
    // pair of zeros clears the values without a message.
    g_skip.store(skip);
    g_reference.store(reference);
    // A pair starts the main frame's group broadcast (event 10 of its wait-event message).
    const pal::HWND frame = g_main_frame.load();
    if ((skip != 0 || reference != 0) && frame != 0)
        pal::PostMessage(frame, zodori::kMainFrameEventMessage, 10, 0);
}

namespace zodori {
void SetMainFrame(pal::HWND frame) {
    g_main_frame.store(frame);
}
}  // namespace zodori

QB_EXPORT_C std::uint32_t vdd_GetGroupBroadcastingSkipWnd() {
    return g_skip.load();
}

QB_EXPORT_C std::uint32_t vdd_GetGroupBroadcastingGroupIDRefWnd() {
    return g_reference.load();
}

QB_EXPORT_C void vdd_SetOpMode(int what, int on) {
    // Modes outside 0 to 7 are ignored here and read as 0 below.
    if (what >= 0 && what < 8) g_op_modes[what].store(on);
}

QB_EXPORT_C int vdd_GetOpMode(int what) {
    return what >= 0 && what < 8 ? g_op_modes[what].load() : 0;
}

// Only the digits after an optional sign are grouped; the rest is kept as it is, so "-1234567.89"
// becomes "-1,234,567.89".
QB_EXPORT void vdd_AddComma(std::string& number) {
    std::size_t start = 0;
    if (start < number.size() && (number[start] == '-' || number[start] == '+')) ++start;
    std::size_t end = start;
    while (end < number.size() && number[end] >= '0' && number[end] <= '9')
        ++end;
    std::string out = number.substr(0, start);
    const std::string digits = number.substr(start, end - start);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: for "1234567" before
        // positions 1 and 4, with 6 and 3 left. The first position never gets one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    number = out + number.substr(end);
}
