// The message tables of the "System Data" folder: "mlsko.dat" (ids and texts) and
// "mlssidko.dat" (the names of the ids, in record order).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal.h"
#include "pal/paths.h"
#include "zelutil/helpers.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace zelutil::detail {

namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_ZELUTIL_MSGTABLE{"zelutil", -1, nullptr};

struct MlsRecord {
    std::uint32_t id;
    std::uint32_t offset;
};
static_assert(sizeof(MlsRecord) == 8);

struct Tables {
    std::vector<MlsRecord> records;
    std::vector<char> text;  // the text block, followed by one NUL of our own
    std::size_t text_size = 0;
    std::unordered_map<std::int32_t, std::uint32_t> offsets;  // id -> offset
    std::unordered_map<std::string, std::int32_t> ids;        // name -> id
    bool names_unopenable = false;
};

std::mutex g_tables_mutex;
Retained<std::unique_ptr<Tables>> g_tables_ptr;

// The tables, made on first use; freed when the library leaves the process.
Tables& TablesLocked() {
    if (!*g_tables_ptr) *g_tables_ptr = std::make_unique<Tables>();
    return **g_tables_ptr;
}

void LogFailure(const char* what, const std::string& path) {
    ZLOG_ERR(ZELLOG_TAG_ZELUTIL_MSGTABLE, "%s - %s", what, path.c_str());
}

// The whole file, or nullopt when it cannot be opened (found without regard to case).
std::optional<std::string> ReadWhole(const std::string& path, bool& read_error) {
    read_error = false;
    const auto found = pal::FindFileNoCase(path);
    if (!found) return std::nullopt;
    std::ifstream in(*found, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    read_error = in.bad();
    return bytes;
}

std::uint32_t LittleEndian32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void LoadTexts() {
    const std::string path = std::string(GetRawSystemPath(6)) + "/mlsko.dat";
    bool read_error = false;
    const auto bytes = ReadWhole(path, read_error);
    if (!bytes) {
        LogFailure("MLS FILE OPEN FAIL", path);
        return;
    }
    // A file shorter than its record count claims, or one that could not be read through, is
    // damaged: nothing of it is used.
    const std::size_t size = bytes->size();
    const std::uint64_t count = size >= 4 ? LittleEndian32(bytes->data()) : 0;
    if (read_error || size < 4 || count > (size - 4) / 8) {
        LogFailure("FILE READ ERROR", path);
        return;
    }
    Tables fresh;
    fresh.records.resize(static_cast<std::size_t>(count));
    if (count > 0) std::memcpy(fresh.records.data(), bytes->data() + 4, static_cast<std::size_t>(count) * 8);
    const std::size_t text_at = 4 + static_cast<std::size_t>(count) * 8;
    // An empty text block leaves text_size 0, so that the next lookup tries again.
    fresh.text_size = size - text_at;
    // The last text of a damaged block may lack its terminator; ours ends every lookup.
    fresh.text.assign(bytes->begin() + static_cast<std::ptrdiff_t>(text_at), bytes->end());
    fresh.text.push_back('\0');
    for (MlsRecord& r : fresh.records) {
        r.id = LittleEndian32(reinterpret_cast<const char*>(&r.id));
        r.offset = LittleEndian32(reinterpret_cast<const char*>(&r.offset));
        fresh.offsets.try_emplace(static_cast<std::int32_t>(r.id), r.offset);  // the first record counts
    }
    Tables& tables = TablesLocked();
    fresh.ids = std::move(tables.ids);
    fresh.names_unopenable = tables.names_unopenable;
    tables = std::move(fresh);
}

void LoadNames() {
    Tables& tables = TablesLocked();
    const std::string path = std::string(GetRawSystemPath(6)) + "/mlssidko.dat";
    bool read_error = false;
    const auto bytes = ReadWhole(path, read_error);
    if (!bytes) {
        LogFailure("FILE OPEN FAIL", path);
        tables.names_unopenable = true;
        return;
    }
    if (read_error) {
        LogFailure("FILE READ ERROR", path);
        return;
    }
    std::size_t at = 0;
    for (const MlsRecord& r : tables.records) {
        if (at >= bytes->size()) break;
        const std::size_t end = std::min(bytes->find('\0', at), bytes->size());
        tables.ids.try_emplace(bytes->substr(at, end - at), static_cast<std::int32_t>(r.id));
        at = end + 1;
    }
}

}  // namespace

void FreeMessageTables() {
    std::lock_guard lock(g_tables_mutex);
    g_tables_ptr->reset();
}

}  // namespace zelutil::detail

const char* mls_gets(int id) {
    using namespace zelutil::detail;
    std::lock_guard lock(g_tables_mutex);
    if (TablesLocked().text_size == 0) LoadTexts();
    const Tables& tables = TablesLocked();
    const auto it = tables.offsets.find(id);
    if (it == tables.offsets.end() || it->second >= tables.text_size) return "";
    return tables.text.data() + it->second;
}

int mls_getid(const char* name) {
    using namespace zelutil::detail;
    if (name == nullptr) return -1;
    std::lock_guard lock(g_tables_mutex);
    if (TablesLocked().ids.empty() && !TablesLocked().names_unopenable) {
        if (TablesLocked().text_size == 0) LoadTexts();
        LoadNames();
    }
    const Tables& tables = TablesLocked();
    const auto it = tables.ids.find(name);
    return it == tables.ids.end() ? -1 : it->second;
}
