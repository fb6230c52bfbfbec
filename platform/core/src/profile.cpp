#include "pal/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pal/error.h"
#include "pal/file_util.h"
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

// How a file stores its text. Files with a byte-order mark are Unicode: they are read and
// written in their own form, and the callers' CP949 is converted to and from it.
enum class Encoding { Ansi, Utf8, Utf16 };

// The text of a file (UTF-8 for a Unicode file, without its mark) and its form.
struct FileText {
    std::string text;
    Encoding encoding = Encoding::Ansi;
};

FileText Decode(std::string raw) {
    if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE') {
        std::u16string units((raw.size() - 2) / 2, u'\0');  // an odd last byte is no character
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 + 2 * i]) |
                                             (static_cast<unsigned char>(raw[3 + 2 * i]) << 8));
        }
        return {Utf16ToUtf8(units), Encoding::Utf16};
    }
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) return {raw.substr(3), Encoding::Utf8};
    return {std::move(raw), Encoding::Ansi};
}

std::string Encode(const std::string& text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Ansi:
            return text;
        case Encoding::Utf8:
            return "\xEF\xBB\xBF" + text;
        case Encoding::Utf16: {
            std::u16string units = Utf8ToUtf16(text);
            std::string out = "\xFF\xFE";
            out.reserve(2 + units.size() * 2);
            for (char16_t u : units) {
                out.push_back(static_cast<char>(u & 0xFF));
                out.push_back(static_cast<char>(u >> 8));
            }
            return out;
        }
    }
    return text;
}

// Names compare without case for single-byte letters only: in CP949 a double-byte character is
// never folded (its trail byte may be a letter); in UTF-8 no byte of a longer character is one.
bool SameName(std::string_view a, std::string_view b, Encoding encoding) {
    if (encoding == Encoding::Ansi) return EqualsNoCase(a, b);
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A string of the file ends at its first NUL byte, as a C string does.
std::string_view UpToNul(std::string_view s) {
    auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// The longest start of CP949 text `s` of at most `n` bytes that does not end in half a
// double-byte character. A NUL is never a trail byte.
std::size_t Cp949Cut(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t len =
            IsCp949LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() && s[i + 1] != '\0' ? 2 : 1;
        if (i + len > n) break;
        i += len;
    }
    return i;
}

// The line end new lines get: the file's own (its first line's), CR LF for a file without one.
// `found` tells whether the text holds a line end at all.
std::string_view EolOf(std::string_view text, bool* found = nullptr) {
    auto at = text.find_first_of("\r\n");
    if (found != nullptr) *found = at != std::string_view::npos;
    if (at == std::string_view::npos) return "\r\n";
    if (text[at] == '\n') return "\n";
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

enum class LineKind { Other, Comment, Section, Key };

struct Line {
    std::size_t begin = 0;  // first byte of the line
    std::size_t end = 0;    // end of its content (before its CR, LF or CR LF)
    std::size_t next = 0;   // first byte of the next line
    LineKind kind = LineKind::Other;
    std::string_view name;                  // section or key name, trimmed, up to a NUL
    std::optional<std::string_view> value;  // key value, trimmed, up to a NUL; none without '='
};

struct Section {
    std::string_view name;
    std::size_t header = 0;  // line index of "[name]"
    std::size_t end = 0;     // line index after its last line
};

// A profile file: its text, parsed into lines and sections. Views point into the text. The
// callers' strings are CP949; In() and Out() convert them for a Unicode file.
class Document {
public:
    explicit Document(FileText file) : text_(std::move(file.text)), encoding_(file.encoding) { Parse(); }
    // The views point into `text_`, which a move could relocate (short strings).
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& text() const { return text_; }
    Encoding encoding() const { return encoding_; }
    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<Section>& sections() const { return sections_; }

    // A caller's string in the file's form, and a string of the file in the callers' form.
    std::string In(std::string_view cp949) const {
        return encoding_ == Encoding::Ansi ? std::string(cp949) : FromCp949(cp949);
    }
    std::string Out(std::string_view s) const {
        return encoding_ == Encoding::Ansi ? std::string(s) : ToCp949(s);
    }
    // The file's bytes for new text.
    std::string Bytes(const std::string& text) const { return Encode(text, encoding_); }

    // `name` is in the file's form.
    const Section* FindSection(std::string_view name) const {
        name = Trim(name);
        for (const auto& s : sections_) {
            if (!s.name.empty() && SameName(s.name, name, encoding_)) return &s;
        }
        return nullptr;
    }

    // Line index of the first key `name` (in the file's form) in `section`.
    std::optional<std::size_t> FindKey(const Section& section, std::string_view name) const {
        name = Trim(name);
        for (std::size_t i = section.header + 1; i < section.end; ++i) {
            if (lines_[i].kind == LineKind::Key && SameName(lines_[i].name, name, encoding_)) return i;
        }
        return std::nullopt;
    }

    // The value of a key as the callers get it (CP949, quotes removed); none when absent.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const {
        const Section* sec = FindSection(In(section));
        if (sec == nullptr) return std::nullopt;
        auto line = FindKey(*sec, In(key));
        if (!line || !lines_[*line].value) return std::nullopt;
        return Out(StripQuotes(*lines_[*line].value));
    }

    std::vector<std::string> SectionNames() const {
        std::vector<std::string> out;
        for (const auto& s : sections_) {
            if (!s.name.empty()) out.push_back(Out(s.name));
        }
        return out;
    }

    // The keys that have a value ("name=..."), in file order.
    std::vector<std::string> KeyNames(const Section& section) const {
        std::vector<std::string> out;
        for (std::size_t i = section.header + 1; i < section.end; ++i) {
            const Line& l = lines_[i];
            if (l.kind == LineKind::Key && !l.name.empty() && l.value) out.push_back(Out(l.name));
        }
        return out;
    }

private:
    // A line ends at CR, LF or CR LF, in any mixture.
    void Parse() {
        std::string_view all(text_);
        std::size_t pos = 0;
        while (pos < all.size()) {
            Line line;
            line.begin = pos;
            auto brk = all.find_first_of("\r\n", pos);
            line.end = brk == std::string_view::npos ? all.size() : brk;
            if (brk == std::string_view::npos)
                line.next = all.size();
            else if (all[brk] == '\r' && brk + 1 < all.size() && all[brk + 1] == '\n')
                line.next = brk + 2;
            else
                line.next = brk + 1;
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
                line.name = UpToNul(Trim(text.substr(1, close - 1)));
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
            line.name = UpToNul(text);
            return;
        }
        line.name = UpToNul(Trim(text.substr(0, eq)));
        line.value = UpToNul(Trim(text.substr(eq + 1)));
    }

    std::string text_;
    Encoding encoding_;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
};

std::string FilePath(const char* file) {
    return ResolvePath(file);
}

// The error a read of a missing file reports: no file in an existing folder, or no folder.
DWORD MissingFileError(const std::string& path) {
    struct stat st {};
    std::string dir = detail::DirName(path);
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The file's document; an empty one, with the last error set, when the file does not exist or
// cannot be read.
Document Load(const std::string& path) {
    auto data = ReadWholeFile(path);
    if (!data) {
        switch (errno) {
            case ENOENT:
                SetLastError(MissingFileError(path));
                break;
            case ENOTDIR:
                SetLastError(ERROR_PATH_NOT_FOUND);
                break;
            default:
                SetLastError(ERROR_ACCESS_DENIED);
                break;
        }
        return Document(FileText{});
    }
    return Document(Decode(std::move(*data)));
}

// Copies a value: at most size - 1 bytes and the terminator, never half a double-byte character.
DWORD CopyValue(std::string_view v, char* out, DWORD size) {
    v = UpToNul(v);
    std::size_t n = v.size() < size - 1 ? v.size() : Cp949Cut(v, size - 1);
    if (n > 0) std::memcpy(out, v.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// A double-NUL list; a list that does not fit is cut (never in half a double-byte character)
// and ends in NULs, and the count is then size - 2.
DWORD CopyList(const std::vector<std::string>& items, char* out, DWORD size) {
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::string all;
    for (const auto& item : items) {
        all += UpToNul(item);
        all.push_back('\0');
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        if (all.empty()) out[1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    std::size_t n = Cp949Cut(all, size - 2);
    std::memcpy(out, all.data(), n);
    std::memset(out + n, 0, size - n);
    return size - 2;
}

// The edit a write makes, as the new text of the file; nullopt when nothing changes. All
// strings are in the file's form; a null key deletes the section, a null value the key.
std::optional<std::string> Edit(const Document& doc, std::string_view section, const std::string* key,
                                const std::string* value, std::string_view eol) {
    const std::string& text = doc.text();
    const auto& lines = doc.lines();
    const Section* sec = doc.FindSection(section);
    if (key == nullptr) {  // delete the section: its header and every line up to the next one
        if (sec == nullptr) return std::nullopt;
        std::size_t from = lines[sec->header].begin;
        std::size_t to = sec->end < lines.size() ? lines[sec->end].begin : text.size();
        return text.substr(0, from) + text.substr(to);
    }
    std::optional<std::size_t> key_line;
    if (sec != nullptr) key_line = doc.FindKey(*sec, *key);
    if (value == nullptr) {  // delete the key's line
        if (!key_line) return std::nullopt;
        const Line& l = lines[*key_line];
        return text.substr(0, l.begin) + text.substr(l.next);
    }
    std::string_view new_value = TrimLeft(*value);
    if (key_line) {
        const Line& l = lines[*key_line];
        if (l.value && *l.value == new_value) return std::nullopt;
        std::string line(l.name);
        line += '=';
        line += new_value;
        return text.substr(0, l.begin) + line + text.substr(l.end);
    }
    std::string new_line(Trim(*key));
    new_line += '=';
    new_line += new_value;
    if (sec != nullptr) {
        // After the section's last key (or its header), before trailing comments and blanks.
        std::size_t after = sec->header;
        for (std::size_t i = sec->header + 1; i < sec->end; ++i) {
            if (lines[i].kind == LineKind::Key) after = i;
        }
        const Line& l = lines[after];
        std::string out = text.substr(0, l.end);
        out += l.next > l.end ? text.substr(l.end, l.next - l.end) : std::string(eol);
        out += new_line;
        out += eol;
        out += text.substr(l.next);
        return out;
    }
    std::string out = text;
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
    if (!lines.empty() && !Trim(std::string_view(text).substr(lines.back().begin)).empty()) out += eol;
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
    Document doc = file != nullptr ? Load(FilePath(file)) : Document(FileText{});
    if (section == nullptr) return CopyList(doc.SectionNames(), out, size);
    if (key == nullptr) {
        if (section[0] == '\0') {
            out[0] = '\0';
            return 0;
        }
        const Section* sec = doc.FindSection(doc.In(section));
        std::vector<std::string> keys;
        if (sec != nullptr) keys = doc.KeyNames(*sec);
        if (keys.empty()) return CopyValue(fallback, out, size);
        return CopyList(keys, out, size);
    }
    if (key[0] != '\0') {
        if (auto value = doc.Value(section, key)) return CopyValue(*value, out, size);
    }
    return CopyValue(fallback, out, size);
}

namespace {

// As the Windows integer parser (base 0): blanks, an optional sign, then "0x", "0o" or "0b"
// for base 16, 8 or 2, else decimal; the digits of the base that follow, the rest ignored. A
// value without digits reads as 0. Overflow wraps as it does there.
UINT ParseProfileInt(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && static_cast<unsigned char>(v[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    UINT base = 10;
    if (i + 1 < v.size() && v[i] == '0') {
        switch (v[i + 1]) {
            case 'x':
                base = 16;
                break;
            case 'o':
                base = 8;
                break;
            case 'b':
                base = 2;
                break;
            default:
                break;
        }
        if (base != 10) i += 2;
    }
    UINT result = 0;
    for (; i < v.size(); ++i) {
        const char c = v[i];
        UINT digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<UINT>(c - '0');
        else if (c >= 'a' && c <= 'z')
            digit = static_cast<UINT>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z')
            digit = static_cast<UINT>(c - 'A' + 10);
        else
            break;
        if (digit >= base) break;
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}

}  // namespace

UINT Profile::GetInt(const char* section, const char* key, int def, const char* file) {
    if (section == nullptr || key == nullptr) return static_cast<UINT>(def);
    std::string v = Get(section, key, "", file != nullptr ? std::string(file) : std::string());
    if (v.empty()) return static_cast<UINT>(def);
    return ParseProfileInt(v);
}

namespace {

// One change of a write, in the callers' form: key null deletes the section, value null the key.
struct ProfileChange {
    const char* section;
    const char* key;
    const char* value;
};

// A file's text cut into parts at its section headers: the lines before the first header, then
// one part per section (its header and every line up to the next header). A change touches one
// part only, so that many changes cost what many small files would, not one pass over the whole
// file each; the parts put together give the text that the same changes, made one by one on the
// whole file, would give.
class SectionParts {
public:
    explicit SectionParts(FileText file) : encoding_(file.encoding) { Split(file.text, parts_.end()); }

    Encoding encoding() const { return encoding_; }

    // Makes one change (strings in the callers' form); false when it changes nothing.
    bool Apply(const ProfileChange& change) {
        const Document form(FileText{std::string(), encoding_});
        const std::string section = form.In(change.section);
        std::optional<std::string> key;
        std::optional<std::string> value;
        if (change.key != nullptr) key = form.In(change.key);
        if (change.value != nullptr) value = form.In(change.value);

        auto at = FindSection(section);
        if (at == parts_.end()) {
            // Absent: nothing to delete; a new section goes at the end of the file.
            if (!key || !value) return false;
            at = LastFilled();
        }
        bool found_eol = false;
        std::string_view eol;
        for (const Part& part : parts_) {
            eol = EolOf(part.text, &found_eol);
            if (found_eol) break;
        }
        std::optional<std::string> edited;
        {
            const Document doc(FileText{at->text, encoding_});
            edited = Edit(doc, section, key ? &*key : nullptr, value ? &*value : nullptr, eol);
        }
        if (!edited) return false;
        // The edited part is cut again: a value may hold a line end, and a new section starts a
        // part of its own.
        Split(*edited, parts_.erase(at));
        return true;
    }

    std::string Text() const {
        std::size_t size = 0;
        for (const Part& part : parts_)
            size += part.text.size();
        std::string out;
        out.reserve(size);
        for (const Part& part : parts_)
            out += part.text;
        return out;
    }

private:
    struct Part {
        std::string text;
        std::string name;  // the section's name in the file's form; empty before the first header
    };
    using Parts = std::vector<Part>;

    // Cuts `text` into parts and puts them before `where`.
    void Split(const std::string& text, Parts::iterator where) {
        const Document doc(FileText{text, encoding_});
        const auto& lines = doc.lines();
        Parts cut;
        std::size_t first = doc.sections().empty() ? text.size() : lines[doc.sections().front().header].begin;
        if (first > 0 || doc.sections().empty()) cut.push_back({text.substr(0, first), std::string()});
        for (const Section& s : doc.sections()) {
            const std::size_t from = lines[s.header].begin;
            const std::size_t to = s.end < lines.size() ? lines[s.end].begin : text.size();
            cut.push_back({text.substr(from, to - from), std::string(s.name)});
        }
        parts_.insert(where, std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
    }

    // The first section of that name, as Document::FindSection finds it in the whole file.
    Parts::iterator FindSection(std::string_view name) {
        name = Trim(name);
        for (auto it = parts_.begin(); it != parts_.end(); ++it) {
            if (!it->name.empty() && SameName(it->name, name, encoding_)) return it;
        }
        return parts_.end();
    }

    // The part that ends the file's text (the first part when the file is empty).
    Parts::iterator LastFilled() {
        for (auto it = parts_.end(); it != parts_.begin();) {
            --it;
            if (!it->text.empty()) return it;
        }
        return parts_.begin();
    }

    Encoding encoding_;
    Parts parts_;
};

// Makes the changes, in order, under the folder's lock, and replaces the file once, and only when
// its text changed.
BOOL WriteProfileChanges(const std::vector<ProfileChange>& changes, const char* file) {
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const ProfileChange& change : changes) {
        if (change.section == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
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
    auto data = ReadWholeFile(path);
    if (!data) {
        if (errno != ENOENT) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        data.emplace();
    }
    SectionParts parts(Decode(std::move(*data)));
    bool changed = false;
    for (const ProfileChange& change : changes) {
        if (parts.Apply(change)) changed = true;
    }
    if (!changed) return TRUE;
    if (!AtomicWriteFile(path, Encode(parts.Text(), parts.encoding()), 0666)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL Profile::WriteString(const char* section, const char* key, const char* value, const char* file) {
    if (section == nullptr && key == nullptr && value == nullptr) return FALSE;  // "flush": nothing is cached
    return WriteProfileChanges({{section, key, value}}, file);
}

BOOL Profile::WriteKeys(std::string_view section,
                        const std::vector<std::pair<std::string, std::string>>& values,
                        const std::string& file) {
    const std::string name(section);
    std::vector<ProfileChange> changes;
    changes.reserve(values.size());
    for (const auto& [key, value] : values)
        changes.push_back({name.c_str(), key.c_str(), value.c_str()});
    return WriteProfileChanges(changes, file.c_str());
}

BOOL Profile::WriteEntries(const std::vector<Entry>& entries, const std::string& file) {
    std::vector<ProfileChange> changes;
    changes.reserve(entries.size());
    for (const Entry& e : entries)
        changes.push_back({e.section.c_str(), e.key.c_str(), e.value.c_str()});
    return WriteProfileChanges(changes, file.c_str());
}

DWORD Profile::GetSection(const char* section, char* out, DWORD size, const char* file) {
    if (section == nullptr || out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size == 0) return 0;
    Document doc = file != nullptr ? Load(FilePath(file)) : Document(FileText{});
    std::vector<std::string> items;
    if (const Section* sec = doc.FindSection(doc.In(section))) {
        for (std::size_t i = sec->header + 1; i < sec->end; ++i) {
            const Line& l = doc.lines()[i];
            // A line "=value" has no key but is a line of the section all the same.
            if (l.kind != LineKind::Key || (l.name.empty() && !l.value)) continue;
            std::string item(l.name);
            if (l.value) {
                item += '=';
                item += *l.value;
            }
            items.push_back(doc.Out(item));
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
    if (auto value = doc.Value(section, key)) return std::string(UpToNul(*value));
    return fallback;
}

std::vector<std::string> Profile::Sections(const std::string& file) {
    if (file.empty()) return {};
    return Load(FilePath(file.c_str())).SectionNames();
}

std::vector<std::string> Profile::Keys(std::string_view section, const std::string& file) {
    if (file.empty()) return {};
    Document doc = Load(FilePath(file.c_str()));
    const Section* sec = doc.FindSection(doc.In(section));
    return sec != nullptr ? doc.KeyNames(*sec) : std::vector<std::string>{};
}

}  // namespace pal
