// CDataFile and its helpers, and the code editor's settings file.

#include "datafile.h"

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "pal/debug.h"
#include "pal/profile.h"
#include "pal/text.h"
#include "tradingdata.h"
#include "zelcontrol/codeitem.h"
#include "zelutil/userfiles.h"

namespace {

// The data files' three character sets: comment marks, separators, white space.
constexpr const char* kCommentMarks = ";#";
// Whichever of the two comes first in a line ends the key, so "a:b=c" has the key "a" and the
// value "b=c".
constexpr const char* kSeparators = "=:";
constexpr const char* kWhite = " \t\n\r";
// Limits the text of one report, not the length of a line in a data file.
constexpr std::size_t kLine = 512;

// Separators count as trimmable along with white space, so they vanish from both ends of keys,
// values and comments but stay inside them: "= a=b " becomes "a=b".
bool IsTrim(char c) {
    return std::string_view(kWhite).find(c) != std::string_view::npos ||
           std::string_view(kSeparators).find(c) != std::string_view::npos;
}

// Appends one line ended by CR LF (as a text-mode stream writes "\n").
void WriteLine(std::string& out, std::string text) {
    // Callers may put "\n" at the front to get a blank line: "\n[A]" is written as CR LF, "[A]",
    // CR LF.
    if (text.empty() || (text.back() != '\n' && text.back() != '\r')) text += '\n';
    for (char c : text) {
        // A line feed that already follows a CR is left alone, so text with CR LF endings does not
        // get a second CR.
        if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += c;
    }
}

}  // namespace

// Takes printf-style arguments, which must match the format. Text beyond 511 characters is cut,
// and a level outside 0 to 5 gets no prefix. The line goes to the debugger and to standard output.
void DataFileReport(int level, const char* format, ...) {
    char text[kLine];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    static const char* const prefixes[] = {"<debug> ", "<info> ",  "<warn> ",
                                           "<error> ", "<fatal> ", "<critical> "};
    std::string line = level >= 0 && level <= 5 ? prefixes[level] : "";
    line += text;
    if (line.empty() || (line.back() != '\n' && line.back() != '\r')) line += '\n';
    pal::OutputDebugString(line);
    std::fputs(line.c_str(), stdout);
}

void TrimIniText(std::string& text) {
    std::size_t b = 0, e = text.size();
    // b and e close in on the part to keep, [b, e). A text of nothing but trimmable characters
    // ends with b == e and becomes empty.
    while (b < e && IsTrim(text[b]))
        ++b;
    while (e > b && IsTrim(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
}

// Returns the trimmed key and leaves the rest in line, untrimmed: "Name = x" returns "Name" and
// leaves " x". Without a separator the whole line is the key and line becomes empty, which Load
// takes as an entry without a value.
std::string SplitKeyValue(std::string& line) {
    const std::size_t at = line.find_first_of(kSeparators);
    std::string key;
    if (at == std::string::npos) {
        key = line;
        line.clear();
    } else {
        key = line.substr(0, at);
        line.erase(0, at + 1);
    }
    TrimIniText(key);
    return key;
}

std::string FormatComment(std::string comment) {
    // Also removes the line feed that Load puts before each comment line, so the mark is tested on
    // the first real character. "last used" becomes "; last used", while "# last used" stays as it
    // is.
    TrimIniText(comment);
    if (comment.empty()) return comment;
    if (std::string_view(kCommentMarks).find(comment[0]) == std::string_view::npos) comment = "; " + comment;
    return comment;
}

// Tells only equal (0) from different (1); it gives no order and cannot be used for sorting.
int CompareNoCase(const std::string& a, const std::string& b) {
    return pal::EqualsNoCase(a, b) ? 0 : 1;
}

std::intptr_t SetUserDefaultLocale(std::intptr_t value) {
    // Numbers keep their '.' whatever the user's locale: the settings files hold "%d" texts.
    const std::string numeric =
        std::setlocale(LC_NUMERIC, nullptr) ? std::setlocale(LC_NUMERIC, nullptr) : "C";
    // Changes the locale of the whole process. LC_ALL also resets the numeric part, so that has to
    // be put back afterwards, from a copy, because a later setlocale call may overwrite the string
    // an earlier one returned.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, numeric.c_str());
    return value;
}

// The name is stored before loading, so a file that does not exist yet can still be created by
// Save.
CDataFile::CDataFile(std::string fileName) : m_szFileName(fileName) {
    Load(std::move(fileName));
}

CDataFile::~CDataFile() {
    Clear();
}

// Forgets the file name as well; Save needs a new one afterwards.
void CDataFile::Clear() {
    m_Sections.clear();
    m_szFileName.clear();
}

// Adds to what is already held, since nothing is cleared first: a key that exists takes the file's
// value. On failure the entries and the file name stay as they were.
bool CDataFile::Load(std::string fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        DataFileReport(1, "[CDataFile::Load] Unable to open file. Does it exist?");
        return false;
    }
    const int saved = m_Flags;
    // SetValue refuses new sections and keys without these flags. The caller's own flags come back
    // after the loop.
    m_Flags |= DFF_CREATE_SECTIONS | DFF_CREATE_KEYS;
    std::string section, comment, line;
    // Long lines are read whole (nothing after them is lost); their text is processed as is.
    while (std::getline(in, line)) {
        TrimIniText(line);
        if (line.empty()) continue;
        if (std::string_view(kCommentMarks).find(line[0]) != std::string_view::npos) {
            // Comment lines pile up until the next section or key takes them.
            comment += "\n" + line;
        } else if (line[0] == '[') {
            std::string name = line.substr(1);
            // Only the last ']' is removed, so "[a[1]]" gives the name "a[1]".
            if (const std::size_t close = name.rfind(']'); close != std::string::npos) name.erase(close, 1);
            // A repeated section is refused here, but its name still becomes the current one, so
            // its keys join the first section of that name.
            CreateSection(name, comment);
            section = name;
            comment.clear();
        } else {
            std::string key = SplitKeyValue(line);
            TrimIniText(line);
            if (!key.empty() && !line.empty()) {
                // Keys ahead of any header have an empty section name and go into a nameless
                // section.
                SetValue(key, line, comment, section);
                comment.clear();
            }
        }
    }
    m_Flags = saved;
    m_szFileName = std::move(fileName);
    return true;
}

// Builds the whole text in memory before touching the disk. Returns false with nothing to save,
// without a file name, or when the write fails.
bool CDataFile::Save() {
    if (KeyCount() == 0 && SectionCount() == 0) {
        DataFileReport(1, "[CDataFile::Save] Nothing to save.");
        return false;
    }
    if (m_szFileName.empty()) {
        DataFileReport(3, "[CDataFile::Save] No filename has been set.");
        return false;
    }
    std::string out;
    for (const DataFileSection& s : m_Sections) {
        bool commented = false;
        if (!s.comment.empty()) {
            WriteLine(out, "\n" + FormatComment(s.comment));
            commented = true;
        }
        // The blank line before a header is left out when a comment has already put one above it.
        // The nameless section gets no header.
        if (!s.name.empty()) WriteLine(out, std::string(commented ? "" : "\n") + "[" + s.name + "]");
        for (const DataFileKey& k : s.keys) {
            // Entries without a value are not written, so setting an existing key to an empty
            // value removes it from the file at the next Save.
            if (k.key.empty() || k.value.empty()) continue;
            if (!k.comment.empty())
                WriteLine(out, "\n" + FormatComment(k.comment) + "\n" + k.key + "=" + k.value);
            else
                WriteLine(out, k.key + "=" + k.value);
        }
    }
    // Written beside the file and renamed into place: a failed write leaves the old file.
    if (!zelcontrol::trading::ReplaceFile(m_szFileName, out)) {
        // errno has to be read straight after the failed write, before another call can change it.
        zelutil::UserFileNotWritten(m_szFileName, errno);
        DataFileReport(3, "[CDataFile::Save] Unable to save file.");
        return false;
    }
    return true;
}

// Replaces an existing entry or, as far as m_Flags allows, adds a new one. An empty value can
// overwrite an existing key but never creates one.
bool CDataFile::SetValue(std::string key, std::string value, std::string comment, std::string section) {
    DataFileKey* k = GetKey(key, section);
    DataFileSection* s = GetSection(section);
    if (s == nullptr) {
        if ((m_Flags & DFF_CREATE_SECTIONS) == 0) return false;
        CreateSection(section, "");
        // CreateSection reports only success, so the new section is looked up again.
        s = GetSection(section);
        if (s == nullptr) return false;
    }
    if (k == nullptr) {
        if (value.empty() || (m_Flags & DFF_CREATE_KEYS) == 0) return false;
        s->keys.push_back({std::move(key), std::move(value), std::move(comment)});
        return true;
    }
    k->value = std::move(value);
    // The comment is replaced too; an empty argument removes the old one.
    k->comment = std::move(comment);
    return true;
}

bool CDataFile::SetInt(std::string key, int value, std::string comment, std::string section) {
    char text[64];
    std::snprintf(text, sizeof text, "%d", value);
    return SetValue(std::move(key), text, std::move(comment), std::move(section));
}

bool CDataFile::DeleteSection(std::string section) {
    for (auto it = m_Sections.begin(); it != m_Sections.end(); ++it)
        if (CompareNoCase(it->name, section) == 0) {
            m_Sections.erase(it);
            // Returns at once, since the erase may invalidate the iterator the loop would go on
            // with.
            return true;
        }
    return false;
}

bool CDataFile::CreateSection(std::string name, std::string comment) {
    // Keeps names unique without regard to case, which GetSection relies on when it returns the
    // first match.
    if (GetSection(name) != nullptr) {
        DataFileReport(1, "[CDataFile::CreateSection] Section <%s> allready exists. Aborting.", name.c_str());
        return false;
    }
    m_Sections.push_back({std::move(name), std::move(comment), {}});
    return true;
}

// The pointer leads into m_Sections; do not keep it while sections are added or removed.
DataFileSection* CDataFile::GetSection(std::string name) {
    for (DataFileSection& s : m_Sections)
        if (CompareNoCase(s.name, name) == 0) return &s;
    return nullptr;
}

DataFileKey* CDataFile::GetKey(std::string key, std::string section) {
    DataFileSection* s = GetSection(std::move(section));
    if (s == nullptr) return nullptr;
    for (DataFileKey& k : s->keys)
        if (CompareNoCase(k.key, key) == 0) return &k;
    return nullptr;
}

int CDataFile::SectionCount() const {
    return static_cast<int>(m_Sections.size());
}

// Counts keys with an empty value as well, though Save leaves those out.
int CDataFile::KeyCount() const {
    int n = 0;
    for (const DataFileSection& s : m_Sections)
        n += static_cast<int>(s.keys.size());
    return n;
}

// ---- CodeEditor.ini ----

int GetCodeEditorIniPath(std::uint64_t sel, char* buffer) {
    if (buffer == nullptr) return 0;
    // Looks at the low 32 bits only, and one of the three kinds is enough. Otherwise the buffer
    // holds an empty string and the result is 0.
    if ((static_cast<std::uint32_t>(sel) & (CCES_STOCK | CCES_INDEX | CCES_ELW)) == 0) {
        buffer[0] = '\0';
        return 0;
    }
    // A path that does not fit the buffer names no file: the settings are then not located,
    // rather than read from and written to a file of a cut name.
    const int length =
        std::snprintf(buffer, 256, "%s/CodeEditor.ini", zelcontrol::trading::UserFolder().c_str());
    if (length < 0 || length >= 256) {
        buffer[0] = '\0';
        return 0;
    }
    return 1;
}

// Returns the defaults of CodeEditorSettings when no path is found or the stock bit is missing,
// even if another kind would have a path.
CodeEditorSettings ReadCodeEditorSettings(std::uint64_t sel) {
    CodeEditorSettings s;
    char path[256];
    if (!GetCodeEditorIniPath(sel, path) || (static_cast<std::uint32_t>(sel) & CCES_STOCK) == 0) return s;
    SetUserDefaultLocale(0);
    s.autoTime = static_cast<int>(pal::Profile::GetInt("STOCKEDIT", "AutoTime", 3, path));
    s.autoBarRefresh = static_cast<int>(pal::Profile::GetInt("STOCKEDIT", "AutoBarRefresh", 0, path));
    s.defButtonMode = static_cast<int>(pal::Profile::GetInt("STOCKEDIT", "DefBtnNDMoney", 8, path));
    // A stored 0x20 is taken as 8, the same value used when the key is absent.
    if (s.defButtonMode == 0x20) s.defButtonMode = 8;
    // Comes last so that it wins over the file: a sel of exactly 4 gives 0x10 whatever is stored.
    if (sel == 4) s.defButtonMode = 0x10;
    return s;
}

// Does nothing without the stock bit or when option 0x200 is set. A failed write is reported, not
// returned.
void WriteCodeEditorAutoList(std::uint64_t sel, std::uint64_t options, int autoList) {
    char path[256];
    if (!GetCodeEditorIniPath(sel, path) || (static_cast<std::uint32_t>(sel) & CCES_STOCK) == 0 ||
        (options & 0x200) != 0)
        return;
    SetUserDefaultLocale(0);
    if (!pal::Profile::WriteString("STOCKEDIT", "AutoListBoxView", std::to_string(autoList).c_str(), path))
        zelutil::UserFileNotWritten(path, errno);
}

// Unlike the stock settings, this works for each kind that has a path. 0 stands both for "no path"
// and for a missing key.
int ReadHistoryPopupVectored(std::uint64_t sel) {
    char path[256];
    if (!GetCodeEditorIniPath(sel, path)) return 0;
    SetUserDefaultLocale(0);
    return static_cast<int>(pal::Profile::GetInt("LISTWINDOW", "VECTORED", 0, path));
}

void WriteHistoryPopupSize(std::uint64_t sel, int codeWidth, int cx, int cy) {
    char path[256];
    if (!GetCodeEditorIniPath(sel, path)) return;
    SetUserDefaultLocale(0);
    // The three values go out in one call, with a single failure report for all of them.
    if (!pal::Profile::WriteKeys(
            "LISTWINDOW",
            {{"CODEWID", std::to_string(codeWidth)}, {"CX", std::to_string(cx)}, {"CY", std::to_string(cy)}},
            path))
        zelutil::UserFileNotWritten(path, errno);
}
