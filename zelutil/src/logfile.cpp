// The daily log file object and its viewer feed.

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "zelutil/dailylog.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace zelutil::detail {

namespace {

constexpr std::size_t kMaxText = 4000;
constexpr std::size_t kViewerSize = 1024;

using ViewerEntry = void (*)(int, int, const char*);

class CLogFile final : public ILogFile {
public:
    ~CLogFile() override { Flush(); }

    bool Write(const char* module, int level, const char* text) override {
        if (text == nullptr || std::strlen(text) > kMaxText) return false;
        // The whole line is kept however long the module name is; nothing is cut.
        std::string line = dailylog::FormatLine(module != nullptr ? module : "", level, text);
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
        return true;
    }

    bool Flush() override {
        std::lock_guard lock(m_mutex);
        if (m_lines.empty()) return true;
        const std::string folder = std::string(GetRawSystemPath(7)) + "/log";
        // The day is the one of the flush; lines that fail to go out stay for the next flush.
        if (!dailylog::AppendLines(pal::ResolvePath(folder), m_lines)) return false;
        m_lines.clear();
        return true;
    }

    bool WriteFlush(const char* module, int level, const char* text) override {
        if (!Write(module, level, text)) return false;
        return Flush();
    }

    bool ViewerWrite(int a, int b, const char* text) override {
        return ViewerWriteIn(GetRawSystemPath(1), a, b, text);
    }

    bool ViewerWritef(int a, int b, const char* format, ...) override {
        if (format == nullptr) return false;
        char text[kViewerSize];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return false;
        return ViewerWrite(a, b, text);
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

std::mutex g_logfile_mutex;
Retained<std::unique_ptr<CLogFile>> g_logfile;

}  // namespace

bool ViewerWriteIn(const std::string& program_folder, int a, int b, const char* text) {
    const std::string ini = program_folder + "/wex2k.ini";
    if (static_cast<int>(pal::Profile::GetInt("MH_LOGVIEW", "USE", 0, ini.c_str())) == 0) return false;
    // The outside viewer is optional: a missing library or export is skipped silently. The
    // library stays loaded, as later lines go to it as well.
    if (const auto library = pal::FindFileNoCase(program_folder + "/rolutility.so")) {
        if (void* handle = ::dlopen(library->c_str(), RTLD_NOW | RTLD_LOCAL); handle != nullptr) {
            if (void* entry = ::dlsym(handle, "ROLUTIL_CREATE_MHLOGVIEW"); entry != nullptr) {
                reinterpret_cast<ViewerEntry>(entry)(a, b, text != nullptr ? text : "");
            }
        }
    }
    return true;
}

void DestroyLogFile() {
    std::lock_guard lock(g_logfile_mutex);
    g_logfile->reset();  // the destructor flushes
}

}  // namespace zelutil::detail

ILogFile* zel_GetILogFile() {
    using namespace zelutil::detail;
    std::lock_guard lock(g_logfile_mutex);
    if (!*g_logfile) *g_logfile = std::make_unique<CLogFile>();
    return g_logfile->get();
}
