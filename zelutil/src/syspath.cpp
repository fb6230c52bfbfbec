// Install folders by kind and the product's registry roots.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "internal.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "zelutil/syspath.h"

namespace zelutil::detail {

namespace {

constexpr const char* kSuffix[kSysPathKinds] = {"",       "",      "/Screen",      "/System",
                                                "/Image", "/User", "/System Data", "/System"};

// The folder part of a file name: everything before its last '/' (CP949 trail bytes never match).
std::string_view FolderOf(std::string_view file) {
    const std::size_t cut = pal::Cp949FindLast(file, '/');
    return cut == std::string_view::npos ? std::string_view{} : file.substr(0, cut);
}

// Path table: one entry per kind, filled on first use and never recomputed (only a test empties
// it). An entry is written once under the mutex before its flag is raised, and read without the
// mutex after.
constexpr std::size_t kEntrySize = pal::MAX_PATH + 1;
std::mutex g_table_mutex;  // guards filling and emptying the entries
std::array<std::array<char, kEntrySize>, kSysPathKinds> g_table{};
std::array<std::atomic<bool>, kSysPathKinds> g_filled{};

}  // namespace

std::string ComputeSystemPath(int kind, std::string_view program_file, std::string_view library_file) {
    if (kind < 0 || kind >= kSysPathKinds) return {};
    const bool from_library = kind == 0 || kind == 6 || kind == 7;
    std::string_view folder = FolderOf(from_library ? library_file : program_file);
    if (kind == 0) folder = FolderOf(folder);
    std::string out(folder);
    out += kSuffix[kind];
    return out;
}

std::string LibraryFilePath() {
    // The address of a function of this library names the file that holds it.
    return pal::ModulePathOf(reinterpret_cast<const void*>(&LibraryFilePath));
}

namespace {

// A folder longer than the entry is cut; the entry is always terminated.
void Store(std::array<char, kEntrySize>& entry, const std::string& folder) {
    const std::size_t n = std::min(folder.size(), entry.size() - 1);
    std::memcpy(entry.data(), folder.data(), n);
    entry[n] = '\0';
}

}  // namespace

bool PresetSystemPath(int kind, const std::string& folder) {
    if (kind < 0 || kind >= kSysPathKinds) return false;
    const auto k = static_cast<std::size_t>(kind);
    std::lock_guard lock(g_table_mutex);
    if (g_filled[k].load(std::memory_order_relaxed)) return false;
    Store(g_table[k], folder);
    g_filled[k].store(true, std::memory_order_release);
    return true;
}

void ResetSystemPathsForTests() {
    std::lock_guard lock(g_table_mutex);
    for (std::size_t k = 0; k < g_table.size(); ++k) {
        g_filled[k].store(false, std::memory_order_relaxed);
        g_table[k][0] = '\0';
    }
}

}  // namespace zelutil::detail

using namespace zelutil::detail;

const char* GetRawSystemPath(int kind) {
    if (kind < 0 || kind >= zelutil::kSysPathKinds) return "";
    const auto k = static_cast<std::size_t>(kind);
    if (!g_filled[k].load(std::memory_order_acquire)) {
        std::lock_guard lock(g_table_mutex);
        if (!g_filled[k].load(std::memory_order_relaxed)) {
            const bool from_library = kind == 0 || kind == 6 || kind == 7;
            Store(g_table[k], from_library ? ComputeSystemPath(kind, {}, LibraryFilePath())
                                           : ComputeSystemPath(kind, pal::ProgramFilePath(), {}));
            g_filled[k].store(true, std::memory_order_release);
        }
    }
    return g_table[k].data();
}

int GetSystemPath(int kind, char* buffer, int* size, bool add_backslash) {
    const char* folder = GetRawSystemPath(kind);
    const int length = static_cast<int>(std::strlen(folder));
    if (buffer != nullptr && size != nullptr && *size > 0) {
        // Never past the caller's buffer: what does not fit is cut, and the text is terminated.
        const std::size_t capacity = static_cast<std::size_t>(*size);
        std::string text(folder);
        if (add_backslash) text += '/';
        const std::size_t n = std::min(text.size(), capacity - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    if (size != nullptr) *size = length + (add_backslash ? 1 : 0);
    return 0;
}

namespace zelutil {

std::string GetRawSystemPathString(int kind, bool add_backslash) {
    std::string text(GetRawSystemPath(kind));
    if (add_backslash) text += '/';
    return text;
}

std::string GetScreenFile(const std::string& name) {
    constexpr std::size_t kMaxPath = 260;
    const std::string folder = GetRawSystemPathString(ESP_SCREEN, true);
    if (folder.size() + name.size() >= kMaxPath) return {};
    // Appended to the folder, as the name always was: a leading separator stays inside it.
    std::string native = pal::NativePath(name);
    native.erase(0, native.find_first_not_of('/'));
    if (native.empty()) return {};
    const std::string path = pal::ResolvePath(folder + native);
    return pal::PathInsideFolder(path, folder) ? path : std::string();
}

}  // namespace zelutil

const char* zelGetRegistryRoot(int index) {
    switch (index) {
        case 0:
            return "Software\\Quillbarrow\\";
        case 1:
            return "Software\\Quillbarrow\\trade";
        default:
            return "";
    }
}

const char* zelGetProductName() {
    return "Quillbarrow";
}
