// Folders, text reading, whole-file writes and the small process-wide hooks of zeldata.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "datamgr.h"
#include "internal.h"
#include "pal/file_util.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zelutil/userfiles.h"

namespace zeldata {

// Reads the whole file and splits it at any run of CR and LF, so blank lines vanish: "a", CR LF CR
// LF, "b" gives two lines. A file without a non-empty line returns false, just like one that
// cannot be read.
bool CTextLineReader::Load(const char* path) {
    lines_.clear();
    cursor_ = 0;
    if (path == nullptr) return false;
    std::ifstream in(pal::ResolvePath(path), std::ios::binary);
    if (!in) return false;
    std::string data;
    try {
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;  // a read error (a folder in the file's place among them) throws from the stream
    }
    if (in.bad()) return false;
    // A zero byte ends the text.
    if (const auto nul = data.find('\0'); nul != std::string::npos) data.resize(nul);
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t start = data.find_first_not_of("\r\n", pos);
        if (start == std::string::npos) break;
        std::size_t end = data.find_first_of("\r\n", start);
        if (end == std::string::npos) end = data.size();
        lines_.emplace_back(data, start, end - start);
        pos = end;
    }
    return !lines_.empty();
}

// At the end the caller's line is left unchanged, so the result must be tested.
bool CTextLineReader::NextLine(std::string& line) {
    if (cursor_ >= lines_.size()) return false;
    line = lines_[cursor_++];
    return true;
}

// Cuts the first field off rest. "a;b;" gives "a", then "b", then false: a separator at the end
// yields no further empty field, while "a;;b" does yield an empty one in the middle.
bool CutField(std::string& rest, std::string& field, char separator) {
    if (rest.empty()) {
        field.clear();
        return false;
    }
    const std::size_t cut = rest.find(separator);
    if (cut == std::string::npos) {
        field = std::move(rest);
        // A moved-from string has unspecified contents, and the next call depends on rest being
        // empty.
        rest.clear();
    } else {
        field.assign(rest, 0, cut);
        rest.erase(0, cut + 1);
    }
    return true;
}

namespace detail {

namespace {
// Held inside a function so that the map is constructed on first use, whatever the order of static
// initialisation.
std::map<int, std::string>& PathOverrides() {
    static std::map<int, std::string> overrides;
    return overrides;
}
// Null means that the main data source answers.
IWexDataSource* g_source = nullptr;
}  // namespace

std::string SysPath(int kind) {
    if (auto it = PathOverrides().find(kind); it != PathOverrides().end()) return it->second;
    return GetRawSystemPath(kind);
}

void SetSysPathForTest(int kind, const std::string& folder) {
    PathOverrides()[kind] = folder;
}

// Tries both file names, ignoring case. Each path that was missing or failed to load is added to
// tried, joined by " or ", so that a caller can report where it looked.
void* OpenDialogLibrary(std::string& tried) {
    const std::string folder = SysPath(1);
    tried.clear();
    for (const char* name : {"zelcommondlg.so", "libzelcommondlg.so"}) {
        const std::string wanted = folder + "/" + name;
        if (const auto path = pal::FindFileNoCase(wanted))
            if (void* lib = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL)) return lib;
        tried += (tried.empty() ? "" : " or ") + wanted;
    }
    return nullptr;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    return pal::ResolvePath(folder + "/" + std::string(name));
}

void TrimBoth(std::string& text) {
    _ttrimString(text, kBlanks);
}
void TrimRight(std::string& text) {
    _ttrimRight(text, kBlanks);
}

std::string CustomerKey(std::string customerNo) {
    // Cuts at the first zero byte. This must precede the trimming, as blanks in front of zero
    // padding are not yet at the end of the string.
    customerNo.resize(std::strlen(customerNo.c_str()));
    TrimRight(customerNo);
    return customerNo;
}

// A user file that could not be written is logged and the user told: the callers keep going
// (the earlier file stays), and without a word nothing would tell why a change did not stay.
static void LogNotWritten(const std::string& path, int error) {
    zelutil::UserFileNotWritten(path, error);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    if (pal::AtomicWriteFile(path, std::string(bytes), 0666)) return true;
    // errno is passed on at once, before another library call can change it.
    LogNotWritten(path, errno);
    return false;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code form reports failures without throwing, so a missing path or a folder simply
    // gives false.
    return std::filesystem::is_regular_file(path, ec);
}

bool CopyFileOver(const std::string& from, const std::string& to) {
    struct stat st {};
    const auto bytes = pal::ReadWholeFile(from, &st);
    // Only regular files are copied. The copy takes over the permission bits of the source,
    // without set-id or sticky bits.
    if (!bytes || !S_ISREG(st.st_mode)) return false;
    if (pal::AtomicWriteFile(to, *bytes, st.st_mode & 0777)) return true;
    LogNotWritten(to, errno);
    return false;
}

bool WexGetData(int key, const WexValue& in, WexValue& out) {
    // Reset first, so values from an earlier call cannot pass for a result when the source
    // supplies nothing.
    out = {};
    return (g_source != nullptr ? *g_source : WexMainDataSource()).GetData(key, in, out);
}

bool WexSetData(int key, const WexValue& in) {
    return (g_source != nullptr ? *g_source : WexMainDataSource()).SetData(key, in);
}

namespace {
// An unreadable value gives an empty path, which callers can test for.
std::string RegistryPath(const std::string& key) {
    char buffer[pal::MAX_PATH + 1] = {};
    if (!ReadRegString(pal::HKEY_CURRENT_USER, key.c_str(), "Path", "", buffer, sizeof buffer)) return {};
    return buffer;
}
}  // namespace

std::string SettingsFolder() {
    WexValue name;
    // Without a name the key would be the bare root, and the Path value found there would be taken
    // for the settings folder.
    if (!WexGetData(35, {}, name) || name.bytes.empty()) return {};
    return RegistryPath(std::string(zelGetRegistryRoot(0)) + name.bytes);
}

std::string DataFolder() {
    return RegistryPath(zelGetRegistryRoot(1));
}

pal::COLORREF ThemeColor(unsigned role) {
    using GetColor2 = pal::COLORREF (*)(pal::UINT, int);
    // The lookup runs once, on the first call, and a failure is remembered too: every later call
    // then returns 0. The library stays open because fn points into it.
    static GetColor2 fn = []() -> GetColor2 {
        const std::filesystem::path self = pal::ModulePathOf(reinterpret_cast<const void*>(&ThemeColor));
        void* lib = ::dlopen((self.parent_path() / "libzeldrawing.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (lib == nullptr) return nullptr;
        return reinterpret_cast<GetColor2>(::dlsym(lib, "zelGetColor2"));
    }();
    return fn != nullptr ? fn(role, 0) : 0;
}

pal::UINT MsgExclusionChanged() {
    // The number is assigned by the text, so sender and listener must register the same spelling.
    // It is asked for once and then kept.
    static const pal::UINT msg = pal::RegisterWindowMessage("WM_CEXCLUSIONJONGMOK_CHANGED");
    return msg;
}
pal::UINT MsgPortDataChanged() {
    static const pal::UINT msg = pal::RegisterWindowMessage("WM_CPORTDATA_CHANGED");
    return msg;
}
pal::UINT MsgMktWatchChanged() {
    static const pal::UINT msg = pal::RegisterWindowMessage("WM_MKTWATCHINFO_CHANGED");
    return msg;
}

void SetDataSource(IWexDataSource* source) {
    g_source = source;
}

}  // namespace detail

// The pointer is stored, not owned: the source must outlive its use here, and passing null goes
// back to the main source.
void SetWexDataSource(IWexDataSource* source) {
    detail::SetDataSource(source);
}

}  // namespace zeldata
