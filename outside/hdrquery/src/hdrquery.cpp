// Local answers from the table file "System/hdrquery.ini" beside this library.

#include "hdrquery.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pal/paths.h"
#include "pal/profile.h"
#include "wexlink/records.h"

namespace {

struct Entry {
    std::string version;
    std::string reply;
};

// The folder that holds this library: the installation's program folder.
const std::string& LibraryFolder() {
    static const std::string folder = [] {
        const std::string file = pal::ModulePathOf(reinterpret_cast<const void*>(&LibraryFolder));
        const std::size_t cut = file.rfind('/');
        return cut == std::string::npos ? std::string() : file.substr(0, cut);
    }();
    return folder;
}

using Table = std::map<std::string, Entry>;

// The subjects of a table file that have a version (section names compared byte for byte).
Table ReadTable(const std::string& path) {
    Table table;
    for (const std::string& subject : pal::Profile::Sections(path)) {
        Entry entry{pal::Profile::Get(subject, "Version", "", path),
                    pal::Profile::Get(subject, "Reply", "", path)};
        if (!entry.version.empty()) table.emplace(subject, std::move(entry));
    }
    return table;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// File times advance in clock ticks, so a change within the same tick keeps the time: what was
// modified in the last two seconds is not trusted to be unchanged and is read again.
bool Settled(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - st.st_mtim.tv_sec >= 2;
}

// The table as last read. The server asks on every request, so the file is read again only
// when it or the "System" folder (a table added, removed or renamed) has changed.
class TableCache {
public:
    std::optional<Entry> Find(const std::string& subject) {
        std::lock_guard lock(mutex_);
        if (!Refresh()) return std::nullopt;
        const auto it = table_.find(subject);
        if (it == table_.end()) return std::nullopt;
        return it->second;
    }

private:
    // Brings the table up to date; false when there is none.
    bool Refresh() {
        struct stat folder {};
        if (::stat((LibraryFolder() + "/System").c_str(), &folder) != 0) {
            // No "System" folder under that name: look the table up each time.
            valid_ = false;
            const auto path = pal::FindFileNoCase(LibraryFolder() + "/System/hdrquery.ini");
            table_ = path ? ReadTable(*path) : Table();
            return path.has_value();
        }
        if (!valid_ || !SameFile(folder, folder_)) {
            folder_ = folder;
            valid_ = Settled(folder);
            path_ = pal::FindFileNoCase(LibraryFolder() + "/System/hdrquery.ini");
            file_ = {};
            table_.clear();
        }
        if (!path_) return false;
        struct stat file {};
        if (::stat(path_->c_str(), &file) != 0) {
            valid_ = false;
            table_.clear();
            return false;
        }
        if (!SameFile(file, file_) || !file_settled_) {
            file_ = file;
            file_settled_ = Settled(file);
            table_ = ReadTable(*path_);
        }
        return true;
    }

    std::mutex mutex_;
    bool valid_ = false;
    struct stat folder_ {};
    std::optional<std::string> path_;
    struct stat file_ {};
    bool file_settled_ = false;
    Table table_;
};

// The table's entry of a subject; nullopt when the table is missing, does not list the
// subject or gives it no version.
std::optional<Entry> FindEntry(const char* subject) {
    if (subject == nullptr || subject[0] == '\0') return std::nullopt;
    static TableCache cache;
    return cache.Find(subject);
}

// A reply file name stays inside "System Data": a plain name without separators or "..".
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::optional<std::vector<char>> ReadReply(const std::string& name) {
    if (!IsPlainFileName(name)) return std::nullopt;
    const auto path = pal::FindFileNoCase(LibraryFolder() + "/System Data/" + name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int HDRQUERY_ORD2(const char* subject, char* version) {
    const auto entry = FindEntry(subject);
    if (!entry || version == nullptr) return 0;
    const std::size_t n = std::min<std::size_t>(entry->version.size(), HDRQUERY_VERSION_TEXT - 1);
    std::memcpy(version, entry->version.data(), n);
    version[n] = '\0';
    return 1;
}

int HDRQUERY_ORD1(const char* subject, const char* /*version*/, const char* /*body*/, int /*bodyLen*/,
                  char* answer, char* /*text*/) {
    const auto entry = FindEntry(subject);
    if (!entry || answer == nullptr || entry->reply.empty()) return -1;
    const auto data = ReadReply(entry->reply);
    constexpr std::size_t kHead = sizeof(wexlink::WexServiceHeader);
    if (!data || data->size() > HDRQUERY_ANSWER_MAX - kHead) return -1;

    wexlink::WexServiceHeader head{};
    const auto dataLen = static_cast<std::uint32_t>(data->size());
    head.nTotalLen = static_cast<std::uint32_t>(kHead) + dataLen;
    head.nHeadLen = static_cast<std::uint32_t>(kHead);
    head.nDataLen = dataLen;
    head.cKind = 'Q';
    wexlink::SetSubject(head.szSubject, subject);
    std::memcpy(head.szVersion, entry->version.data(), std::min<std::size_t>(entry->version.size(), 3));
    wexlink::SwapServiceHeader(&head);
    std::memcpy(answer, &head, kHead);
    if (!data->empty()) std::memcpy(answer + kHead, data->data(), data->size());
    return static_cast<int>(kHead + data->size());
}
