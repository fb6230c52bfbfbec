#pragma once

// INI files with the Windows profile semantics (GetPrivateProfileString and friends):
// sections and keys compare without regard to case, the first match counts, values are
// trimmed of blanks and of one pair of enclosing quotes, writes keep the rest of the file
// (its lines, order and comments) and rewrite it atomically. A file given with an existing
// name in another case is found (pal::FindFileNoCase). Texts are bytes (CP949).

#include <string>
#include <string_view>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

class QB_EXPORT Profile {
public:
    // As GetPrivateProfileStringA. section null: the double-NUL list of section names;
    // key null: the double-NUL list of the section's keys; default null counts as "".
    // Returns the number of characters copied without the terminator, with the Windows
    // truncation rules (size - 1 for a cut value, size - 2 for a cut list). size 0 copies nothing.
    static DWORD GetString(const char* section, const char* key, const char* def, char* out, DWORD size,
                           const char* file);
    // As GetPrivateProfileIntA: leading decimal digits (optional sign) of the value, else the default.
    static UINT GetInt(const char* section, const char* key, int def, const char* file);
    // As WritePrivateProfileStringA: key null deletes the section, value null deletes the key.
    // Creates the file (not its folder) when missing. false when the file cannot be written.
    static BOOL WriteString(const char* section, const char* key, const char* value, const char* file);
    // As GetPrivateProfileSectionA: the "key=value" lines of a section as a double-NUL list.
    static DWORD GetSection(const char* section, char* out, DWORD size, const char* file);

    // std::string forms for our own code.
    static std::string Get(std::string_view section, std::string_view key, std::string_view def,
                           const std::string& file);
    static std::vector<std::string> Sections(const std::string& file);
    static std::vector<std::string> Keys(std::string_view section, const std::string& file);
};

}  // namespace pal
