#include "pal/profile.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_util.h"
#include "pal/error.h"
#include "pal/paths.h"
#include "pal/text.h"

namespace pal {

namespace {

// Blanks as the Windows profile reader sees them, with CR and ^Z (DOS end of file).
bool IsBlank(char ch) {
    switch (ch) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case '\x1A':
            return true;
        default:
            return false;
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// A value as read: one pair of matching enclosing quotes removed.
std::string_view StripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// A default as the Windows calls take it: trailing spaces dropped.
std::string_view DefaultOf(const char* def) {
    std::string_view d = def != nullptr ? std::string_view(def) : std::string_view();
    while (!d.empty() && d.back() == ' ')
        d.remove_suffix(1);
    return d;
}

enum class LineKind { Other, Comment, Section, Key };

struct Line {
    std::size_t begin = 0;  // first byte of the line
    std::size_t end = 0;    // end of its content (before its CR LF or LF)
    std::size_t next = 0;   // first byte of the next line
    LineKind kind = LineKind::Other;
    std::string_view name;                  // section or key name, trimmed
    std::optional<std::string_view> value;  // key value, trimmed; none without '='
};

struct Section {
    std::string_view name;
    std::size_t header = 0;  // line index of "[name]"
    std::size_t end = 0;     // line index after its last line
};

// A profile file: its bytes, parsed into lines and sections. Views point into `bytes`.
class Document {
public:
    explicit Document(std::string data) : bytes_(std::move(data)) { Parse(); }
    // The views point into `bytes_`, which a move could relocate (short strings).
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& bytes() const { return bytes_; }
    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<Section>& sections() const { return sections_; }

    // The line end new lines get: the file's own (from its first line), CRLF for a new file.
    std::string_view Eol() const {
        auto nl = bytes_.find('\n');
        if (nl == std::string::npos) return "\r\n";
        return nl > 0 && bytes_[nl - 1] == '\r' ? "\r\n" : "\n";
    }

    const Section* FindSection(std::string_view name) const {
        name = Trim(name);
        for (const auto& s : sections_) {
            if (!s.name.empty() && EqualsNoCase(s.name, name)) return &s;
        }
        return nullptr;
    }

    // Line index of the first key `name` in `section`.
    std::optional<std::size_t> FindKey(const Section& section, std::string_view name) const {
        name = Trim(name);
        for (std::size_t i = section.header + 1; i < section.end; ++i) {
            if (lines_[i].kind == LineKind::Key && EqualsNoCase(lines_[i].name, name)) return i;
        }
        return std::nullopt;
    }

    std::vector<std::string> SectionNames() const {
        std::vector<std::string> out;
        for (const auto& s : sections_) {
            if (!s.name.empty()) out.emplace_back(s.name);
        }
        return out;
    }

    // The keys that have a value ("name=..."), in file order.
    std::vector<std::string> KeyNames(const Section& section) const {
        std::vector<std::string> out;
        for (std::size_t i = section.header + 1; i < section.end; ++i) {
            const Line& l = lines_[i];
            if (l.kind == LineKind::Key && !l.name.empty() && l.value) out.emplace_back(l.name);
        }
        return out;
    }

private:
    void Parse() {
        std::size_t pos = 0;
        // A UTF-8 byte-order mark is not part of the first line.
        if (bytes_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
        std::string_view all(bytes_);
        while (pos < all.size()) {
            Line line;
            line.begin = pos;
            auto nl = all.find('\n', pos);
            line.end = nl == std::string_view::npos ? all.size() : nl;
            if (line.end < all.size() && line.end > line.begin && all[line.end - 1] == '\r') --line.end;
            line.next = nl == std::string_view::npos ? all.size() : nl + 1;
            pos = line.next;
            Classify(line, Trim(all.substr(line.begin, line.end - line.begin)));
            if (line.kind == LineKind::Section) {
                if (!sections_.empty()) sections_.back().end = lines_.size();
                sections_.push_back({line.name, lines_.size(), 0});
            }
            lines_.push_back(line);
        }
        if (!sections_.empty()) sections_.back().end = lines_.size();
    }

    static void Classify(Line& line, std::string_view text) {
        if (text.empty()) return;
        if (text.front() == '[') {
            auto close = text.rfind(']');
            if (close != std::string_view::npos) {
                line.kind = LineKind::Section;
                line.name = Trim(text.substr(1, close - 1));
                return;
            }
            // '[' without ']' reads as a key line, as on Windows.
        }
        if (text.front() == ';') {
            line.kind = LineKind::Comment;
            return;
        }
        line.kind = LineKind::Key;
        auto eq = text.find('=');
        if (eq == std::string_view::npos) {
            line.name = text;
            return;
        }
        line.name = Trim(text.substr(0, eq));
        line.value = Trim(text.substr(eq + 1));
    }

    std::string bytes_;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
};

std::string FilePath(const char* file) {
    return ResolvePath(file);
}

// The file's document; an empty one when the file does not exist or cannot be read.
Document Load(const std::string& path) {
    auto data = detail::ReadWholeFile(path);
    return Document(data ? std::move(*data) : std::string());
}

DWORD CopyValue(std::string_view v, char* out, DWORD size) {
    std::size_t n = v.size() < size - 1 ? v.size() : size - 1;
    if (n > 0) std::memcpy(out, v.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// A double-NUL list; a list that does not fit is cut and ends in two NULs, and the
// count is then size - 2.
DWORD CopyList(const std::vector<std::string>& items, char* out, DWORD size) {
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::string all;
    for (const auto& item : items) {
        all += item;
        all.push_back('\0');
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        if (all.empty()) out[1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    std::memcpy(out, all.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

// The edit a write makes, as the new bytes of the file; nullopt when nothing changes.
std::optional<std::string> Edit(const Document& doc, std::string_view section, const char* key,
                                const char* value) {
    const std::string& bytes = doc.bytes();
    const auto& lines = doc.lines();
    const Section* sec = doc.FindSection(section);
    if (key == nullptr) {  // delete the section: its header and every line up to the next one
        if (sec == nullptr) return std::nullopt;
        std::size_t from = lines[sec->header].begin;
        std::size_t to = sec->end < lines.size() ? lines[sec->end].begin : bytes.size();
        return bytes.substr(0, from) + bytes.substr(to);
    }
    std::optional<std::size_t> key_line;
    if (sec != nullptr) key_line = doc.FindKey(*sec, key);
    if (value == nullptr) {  // delete the key's line
        if (!key_line) return std::nullopt;
        const Line& l = lines[*key_line];
        return bytes.substr(0, l.begin) + bytes.substr(l.next);
    }
    std::string_view new_value = TrimLeft(value);
    std::string_view eol = doc.Eol();
    if (key_line) {
        const Line& l = lines[*key_line];
        if (l.value && *l.value == new_value) return std::nullopt;
        std::string line(l.name);
        line += '=';
        line += new_value;
        return bytes.substr(0, l.begin) + line + bytes.substr(l.end);
    }
    std::string new_line(Trim(key));
    new_line += '=';
    new_line += new_value;
    if (sec != nullptr) {
        // After the section's last key (or its header), before trailing comments and blanks.
        std::size_t after = sec->header;
        for (std::size_t i = sec->header + 1; i < sec->end; ++i) {
            if (lines[i].kind == LineKind::Key) after = i;
        }
        const Line& l = lines[after];
        std::string out = bytes.substr(0, l.end);
        out += l.next > l.end ? bytes.substr(l.end, l.next - l.end) : std::string(eol);
        out += new_line;
        out += eol;
        out += bytes.substr(l.next);
        return out;
    }
    std::string out = bytes;
    if (!out.empty() && out.back() != '\n') out += eol;
    if (!lines.empty() && !Trim(std::string_view(bytes).substr(lines.back().begin)).empty()) out += eol;
    out += '[';
    out += Trim(section);
    out += ']';
    out += eol;
    out += new_line;
    out += eol;
    return out;
}

}  // namespace

DWORD Profile::GetString(const char* section, const char* key, const char* def, char* out, DWORD size,
                         const char* file) {
    if (out == nullptr || size == 0) return 0;
    std::string_view fallback = StripQuotes(DefaultOf(def));
    Document doc = file != nullptr ? Load(FilePath(file)) : Document(std::string());
    if (section == nullptr) return CopyList(doc.SectionNames(), out, size);
    if (key == nullptr) {
        if (section[0] == '\0') {
            out[0] = '\0';
            return 0;
        }
        const Section* sec = doc.FindSection(section);
        std::vector<std::string> keys;
        if (sec != nullptr) keys = doc.KeyNames(*sec);
        if (keys.empty()) return CopyValue(fallback, out, size);
        return CopyList(keys, out, size);
    }
    if (key[0] != '\0') {
        if (const Section* sec = doc.FindSection(section)) {
            if (auto line = doc.FindKey(*sec, key); line && doc.lines()[*line].value) {
                return CopyValue(StripQuotes(*doc.lines()[*line].value), out, size);
            }
        }
    }
    return CopyValue(fallback, out, size);
}

UINT Profile::GetInt(const char* section, const char* key, int def, const char* file) {
    if (section == nullptr || key == nullptr) return static_cast<UINT>(def);
    std::string v = Get(section, key, "", file != nullptr ? std::string(file) : std::string());
    if (v.empty()) return static_cast<UINT>(def);
    // As the Windows call: an optional sign and the decimal digits that follow; a value
    // without digits reads as 0. Overflow wraps as it does there.
    std::size_t i = 0;
    bool negative = false;
    if (v[i] == '+' || v[i] == '-') negative = v[i++] == '-';
    UINT result = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        result = result * 10 + static_cast<UINT>(v[i] - '0');
    return negative ? 0u - result : result;
}

BOOL Profile::WriteString(const char* section, const char* key, const char* value, const char* file) {
    if (section == nullptr && key == nullptr && value == nullptr) return FALSE;  // "flush": nothing is cached
    if (section == nullptr || file == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = FilePath(file);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The folder's lock serialises writers in every process; readers need none, because the
    // file is replaced whole by a rename.
    detail::FileLock lock;
    if (!lock.LockDir(detail::DirName(path), true)) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto data = detail::ReadWholeFile(path);
    if (!data) {
        if (errno != ENOENT) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        data.emplace();
    }
    Document doc(std::move(*data));
    auto edited = Edit(doc, section, key, value);
    if (!edited) return TRUE;
    if (!detail::AtomicWriteFile(path, *edited, 0666)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD Profile::GetSection(const char* section, char* out, DWORD size, const char* file) {
    if (section == nullptr || out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size == 0) return 0;
    Document doc = file != nullptr ? Load(FilePath(file)) : Document(std::string());
    std::vector<std::string> items;
    if (const Section* sec = doc.FindSection(section)) {
        for (std::size_t i = sec->header + 1; i < sec->end; ++i) {
            const Line& l = doc.lines()[i];
            if (l.kind != LineKind::Key || l.name.empty()) continue;
            std::string item(l.name);
            if (l.value) {
                item += '=';
                item += *l.value;
            }
            items.push_back(std::move(item));
        }
    }
    return CopyList(items, out, size);
}

std::string Profile::Get(std::string_view section, std::string_view key, std::string_view def,
                         const std::string& file) {
    std::string_view d = def;
    while (!d.empty() && d.back() == ' ')
        d.remove_suffix(1);
    std::string fallback(StripQuotes(d));
    if (key.empty() || file.empty()) return fallback;
    Document doc = Load(FilePath(file.c_str()));
    if (const Section* sec = doc.FindSection(section)) {
        if (auto line = doc.FindKey(*sec, key); line && doc.lines()[*line].value) {
            return std::string(StripQuotes(*doc.lines()[*line].value));
        }
    }
    return fallback;
}

std::vector<std::string> Profile::Sections(const std::string& file) {
    if (file.empty()) return {};
    return Load(FilePath(file.c_str())).SectionNames();
}

std::vector<std::string> Profile::Keys(std::string_view section, const std::string& file) {
    if (file.empty()) return {};
    Document doc = Load(FilePath(file.c_str()));
    const Section* sec = doc.FindSection(section);
    return sec != nullptr ? doc.KeyNames(*sec) : std::vector<std::string>{};
}

}  // namespace pal
