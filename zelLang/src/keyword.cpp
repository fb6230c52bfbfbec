/*
 * Turns keyword files on disk into texts found by file number and item index. The constructor
 * reads the install folder and the screen list, picks the language column and preloads one range
 * of numbers; Lookup loads other numbers on demand through LoadNumber. A file passes through
 * ReadWholeFile, KeywordLines and KeywordFields, and its items are copied into the table that
 * TableOf picks. Lines and fields are views into the file's bytes, so that buffer must live until
 * the copies are made. LoadNumber runs under m_lock, which both of its callers take.
 */
#include "keyword.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <optional>

#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "pal/text.h"

namespace zellang {

namespace {

constexpr std::string_view kInstallKey = "Software\\Quillbarrow\\trade";
constexpr std::string_view kBlanks = " \t\v\n\r";
constexpr unsigned char kSepLead = 0xA2;
constexpr unsigned char kSepTrail = 0xB4;
constexpr pal::WORD kPreloadFirst = 32500;
constexpr pal::WORD kPreloadLast = 32699;

// The whole content of a regular file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::optional<std::string> found = pal::FindFileNoCase(path);
    if (!found) return std::nullopt;
    int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> data;
    // A directory can also be opened read-only, so the type is checked before reading.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // From here an empty file gives an empty string, not nullopt.
        data.emplace();
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                // A failed read drops the part already collected, so a caller never parses half a
                // file.
                data.reset();
                break;
            }
            if (n == 0) break;
            data->append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return data;
}

}  // namespace

int AtoiClamped(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Stopping just past the range keeps value far from overflow however many digits follow.
        // 2147483648 itself passes, since with a minus sign it is INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::vector<std::string_view> KeywordLines(std::string_view data) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = data.size();
        std::string_view line = data.substr(pos, end - pos);
        // For CR LF the next round starts at the LF and finds an empty line, which is skipped
        // below.
        pos = end + 1;
        std::size_t first = line.find_first_not_of(kBlanks);
        if (first == std::string_view::npos) continue;
        line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
        if (line.front() == '#') continue;
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string_view> KeywordFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        auto c = static_cast<unsigned char>(line[i]);
        // A lead byte that ends the line has no partner and counts as a single character.
        if (!pal::IsCp949LeadByte(c) || i + 1 >= line.size()) {
            ++i;
            continue;
        }
        if (c == kSepLead && static_cast<unsigned char>(line[i + 1]) == kSepTrail) {
            fields.push_back(line.substr(start, i - start));
            start = i + 2;
        }
        // Both bytes are stepped over together, which keeps the walk on character boundaries: C6
        // A2 B4 C2 is read as C6 A2 and B4 C2, so the A2 B4 in the middle is not a separator.
        i += 2;
    }
    // The rest is added even when empty, so a line has at least one field and a separator at its
    // end gives an empty last one.
    fields.push_back(line.substr(start));
    return fields;
}

CKeyWord::CKeyWord() {
    std::optional<std::string> folder = pal::Registry::GetString(pal::HKEY_CURRENT_USER, kInstallKey, "Path");
    // The folder is kept in a MAX_PATH buffer; a longer value cannot be read.
    if (folder && folder->size() <= static_cast<std::size_t>(pal::MAX_PATH)) m_strInstallFolder = *folder;

    // Must come before the preloading, because LoadNumber takes the file names of numbers from
    // 10000 up from this map.
    ReadScreenList();
    if (m_mapScreenName.empty()) return;
    if (auto it = m_mapScreenName.find(0); it != m_mapScreenName.end() && it->second == "KO") {
        m_bSecondText = false;
    }
    std::lock_guard lock(m_lock);
    for (pal::WORD n = kPreloadFirst; n <= kPreloadLast; ++n)
        LoadNumber(n);
}

std::string CKeyWord::LangPath(std::string_view name) const {
    std::string path = m_strInstallFolder;
    path += "/lang/";
    path += name;
    return path;
}

void CKeyWord::ReadScreenList() {
    std::optional<std::string> data = ReadWholeFile(LangPath("screenlist.scn"));
    if (!data) return;
    for (std::string_view line : KeywordLines(*data)) {
        std::vector<std::string_view> fields = KeywordFields(line);
        if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) continue;
        // The number is cut to 16 bits: 75539 becomes 10003.
        auto number = static_cast<pal::WORD>(AtoiClamped(fields[0]));
        m_mapScreenName.emplace(number, std::string(fields[1]));  // the first line of a number counts
    }
}

// The number is part of the item key as well, so files that share a table cannot mix their items.
CKeyWord::ItemTable& CKeyWord::TableOf(pal::WORD number) {
    if (number < 10000) return m_mapItems[0];
    if (number < 32600) return m_mapItems[1];
    if (number < 32700) return m_mapItems[2];
    return m_mapItems[3];
}

// Fills the table of one number at most once. Numbers below 10000 name their file by digits, which
// trsearch.ini may redirect; higher ones need a screen list entry. The number is marked as read
// only after a file with usable lines was found.
void CKeyWord::LoadNumber(pal::WORD number) {
    if (m_setRead.contains(number)) return;

    std::string path;
    if (number < 10000) {
        char key[8];
        std::snprintf(key, sizeof key, "%04d", number);
        char value[12] = {};
        pal::Profile::GetString("SCREEN", key, "", value, sizeof value, LangPath("trsearch.ini").c_str());
        int file = AtoiClamped(value);
        // A missing entry, "0" and text without leading digits all give 0 and mean the number's
        // own file. With 1234=5678 the file is tr5678.scn, but its items are still stored under
        // 1234.
        if (file == 0) file = number;
        char name[32];
        std::snprintf(name, sizeof name, "tr%04d.scn", file);
        path = LangPath(name);
    } else {
        auto it = m_mapScreenName.find(number);
        if (it == m_mapScreenName.end()) return;
        path = LangPath(it->second + ".scn");
    }
    if (number == 0) return;

    std::optional<std::string> data = ReadWholeFile(path);
    if (!data) return;
    std::vector<std::string_view> lines = KeywordLines(*data);
    if (lines.empty()) return;  // tried again at the next lookup

    ItemTable& table = TableOf(number);
    for (std::string_view line : lines) {
        std::vector<std::string_view> fields = KeywordFields(line);
        if (fields.size() < 3 || fields[0].empty() || fields[1].empty() || fields[2].empty()) continue;
        auto index = static_cast<pal::WORD>(AtoiClamped(fields[0]));
        // Index in the high half, number in the low half: index 5 of file 1234 gives 5 * 65536 +
        // 1234 = 328914. Lookup builds the same key.
        pal::DWORD key = (static_cast<pal::DWORD>(index) << 16) | number;
        table.try_emplace(key, CKeyItem{number, index, std::string(fields[1]), std::string(fields[2])});
    }
    // Reached even if no line gave an item; such a file is not read again.
    m_setRead.insert(number);
}

const char* CKeyWord::Lookup(int file, short index) {
    // Both arguments wrap to 16 bits, so -1 asks for 65535 and 70000 for 4464.
    auto number = static_cast<pal::WORD>(file);
    auto item_index = static_cast<pal::WORD>(index);
    std::lock_guard lock(m_lock);
    LoadNumber(number);
    ItemTable& table = TableOf(number);
    auto it = table.find((static_cast<pal::DWORD>(item_index) << 16) | number);
    // Loading more items may rehash the map, but that does not move its elements, so pointers
    // handed out earlier stay valid.
    if (it != table.end()) {
        // Items are never changed or removed, so their texts outlive the lock.
        return m_bSecondText ? it->second.m_strSecond.c_str() : it->second.m_strFirst.c_str();
    }
    std::snprintf(m_szMiss, sizeof m_szMiss, "!%05d,%d", static_cast<int>(number), static_cast<int>(index));
    return m_szMiss;
}

}  // namespace zellang
