// Local answers from the table file "System/hdrquery.ini" beside this library.

#include "hdrquery/hdrquery.h"

#include <algorithm>
#include <cstdint>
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
#include "pal/timer.h"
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

// The table as last read. The server asks on every request, so the file is read again only
// when it or the "System" folder (a table added, removed or renamed) has changed, and their
// time stamps are looked at no more than once a second.
class TableCache {
public:
    std::optional<Entry> Find(const std::string& subject) {
        std::lock_guard lock(mutex_);
        const std::uint32_t now = pal::TimerTickCount();
        if (!checked_ || now - checkedAt_ >= kCheckEveryMs) {
            present_ = Refresh();
            checked_ = true;
            checkedAt_ = now;
        }
        if (!present_) return std::nullopt;
        const auto it = table_.find(subject);
        if (it == table_.end()) return std::nullopt;
        return it->second;
    }

private:
    // Brings the table up to date; false when there is none.
    bool Refresh() {
        const std::string system = LibraryFolder() + "/System";
        const auto folder = pal::FileStamp::Of(system);
        if (!folder) {
            // No "System" folder under that name: look the table up at each check.
            folder_.reset();
            const auto path = pal::FindFileNoCase(system + "/hdrquery.ini");
            table_ = path ? ReadTable(*path) : Table();
            return path.has_value();
        }
        if (!folder_ || !folder_->Unchanged(*folder)) {
            // A table may have been added, removed or renamed.
            folder_ = folder;
            path_ = pal::FindFileNoCase(system + "/hdrquery.ini");
            file_.reset();
        }
        if (!path_) {
            table_.clear();
            return false;
        }
        const auto file = pal::FileStamp::Of(*path_);
        if (!file) {
            folder_.reset();
            file_.reset();
            table_.clear();
            return false;
        }
        if (!file_ || !file_->Unchanged(*file)) {
            file_ = file;
            table_ = ReadTable(*path_);
        }
        return true;
    }

    static constexpr std::uint32_t kCheckEveryMs = 1000;

    std::mutex mutex_;
    bool checked_ = false;
    bool present_ = false;
    std::uint32_t checkedAt_ = 0;
    std::optional<pal::FileStamp> folder_;
    std::optional<std::string> path_;
    std::optional<pal::FileStamp> file_;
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
