#pragma once

// INI files with the Windows profile semantics (GetPrivateProfileString and friends):
// sections and keys compare without regard to case, the first match counts, values are
// trimmed of blanks and of one pair of enclosing quotes, writes keep the rest of the file
// (its lines, order and comments) and rewrite it atomically. A file given with an existing
// name in another case is found (pal::FindFileNoCase). Texts are bytes (CP949).
// Lines end at CR, LF or CR LF, in any mixture. Case folds for single-byte letters only (never
// a CP949 trail byte). A file that starts with a UTF-16LE or UTF-8 byte-order mark is read and
// written in that form, converted to and from CP949 for the callers. A NUL byte ends a value.
// A read of a missing file answers its default and sets ERROR_FILE_NOT_FOUND, of a file in a
// missing folder ERROR_PATH_NOT_FOUND.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

class QB_EXPORT Profile {
public:
    // As GetPrivateProfileStringA. section null: the double-NUL list of section names;
    // key null: the double-NUL list of the section's keys; default null counts as "".
    // Returns the number of characters copied without the terminator, with the Windows
    // truncation rules (size - 1 for a cut value, size - 2 for a cut list; a cut never leaves half
    // a double-byte character, so a cut value may be one byte shorter). size 0 copies nothing.
    static DWORD GetString(const char* section, const char* key, const char* def, char* out, DWORD size,
                           const char* file);
    // As GetPrivateProfileIntA: the value read as the Windows integer parser does (blanks, a sign,
    // "0x", "0o" or "0b" for base 16, 8 or 2, then the digits of the base), the default when the
    // value is missing or empty.
    static UINT GetInt(const char* section, const char* key, int def, const char* file);
    // As WritePrivateProfileStringA: key null deletes the section, value null deletes the key.
    // Creates the file (not its folder) when missing. false when the file cannot be written.
    static BOOL WriteString(const char* section, const char* key, const char* value, const char* file);
    // As GetPrivateProfileSectionA: the "key=value" lines of a section as a double-NUL list (a
    // line "=value" as it stands).
    static DWORD GetSection(const char* section, char* out, DWORD size, const char* file);

    // std::string forms for our own code.
    static std::string Get(std::string_view section, std::string_view key, std::string_view def,
                           const std::string& file);
    static std::vector<std::string> Sections(const std::string& file);
    static std::vector<std::string> Keys(std::string_view section, const std::string& file);
    // Writes several keys of a section at once: the file is replaced whole (a new file, then a
    // rename) once, and not at all when every key already holds its value.
    static BOOL WriteKeys(std::string_view section,
                          const std::vector<std::pair<std::string, std::string>>& values,
                          const std::string& file);
    // One key of WriteEntries.
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    // Writes many keys of many sections, in order, with the file the same WriteString calls one
    // after the other would leave, but replaced once (and not at all when nothing changes): for
    // whatever saves many keys together. false when the file cannot be read or written; then
    // none of the keys is written.
    static BOOL WriteEntries(const std::vector<Entry>& entries, const std::string& file);
};

}  // namespace pal
