// The look-up maps over the script binding tables, the ActiveX list and the id counter.

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "../controls/controltypes.h"
#include "../script/activex.h"
#include "tables.h"
#include "zelcontrol/scriptinfo.h"
#include "zeldrawing/colorset.h"
#include "zelutil/syspath.h"

namespace zelcontrol {

namespace {

using namespace bindings;

// Case-insensitive order for names (ASCII letters; other bytes compare as they are).
struct NoCaseLess {
    using is_transparent = void;
    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
    bool operator()(std::string_view a, std::string_view b) const {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Bytes are compared as unsigned, so those above 127 sort after the ASCII letters
            // whether or not char is signed.
            const auto x = static_cast<unsigned char>(Lower(a[i]));
            const auto y = static_cast<unsigned char>(Lower(b[i]));
            if (x != y) return x < y;
        }
        // With an equal beginning the shorter name comes first: "Edit" sorts before "EditBox".
        // Equal lengths give false both ways, which makes "EDIT" and "edit" the same key.
        return a.size() < b.size();
    }
};

struct EnumRecord {
    std::string list;       // the names joined by ";"
    std::string type_name;  // empty for the built-in enumerations
    std::map<std::string, int, std::less<>> by_name;
    std::map<int, std::string> by_value;
    // Enumerations of ActiveX libraries (2000 and up) find their names without regard to case.
    std::map<std::string, int, NoCaseLess> by_name_nocase;
};

// All look-ups of this file read from this one object. It owns its texts and entries, but the
// property records are only pointed to. Pointers into it that the functions below return end when
// it is replaced or freed.
struct LookupTables {
    std::unordered_map<int, std::string> method_decls;
    std::map<std::string, int, NoCaseLess> property_ids;
    std::unordered_map<int, const ScriptPropertyRecord*> properties;
    std::unordered_map<int, std::string> event_decls;
    std::map<int, EnumRecord> enums;
    std::map<std::string, int, NoCaseLess> control_types;
    std::map<std::string, ActiveXListEntry, std::less<>> activex;
};

std::unique_ptr<LookupTables>& TablesPtr() {
    static std::unique_ptr<LookupTables> tables;
    return tables;
}

// The tables, built on first use when the library's start has not built them yet. Nothing builds
// them while the library loads: reading the ActiveX list then would fix the program folder
// (GetRawSystemPath caches a kind on its first use) before a program or a test can preset it
// (PresetSystemPath). They are freed with this static at the process's end, or earlier by
// FreeScriptBindingTables.
LookupTables& T() {
    // This must stay a reference to the owning pointer: InitScriptBindingTables fills that same
    // pointer, and a copy of its address taken before the call would still be null.
    auto& t = TablesPtr();
    if (!t) InitScriptBindingTables();
    return *t;
}

// Empty fields are kept: "a,,b" gives "a", "" and "b". Even an empty line gives one field, so the
// caller may read fields[0] unchecked.
std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.emplace_back(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

// Adds the entries of the list file to t; a file that can't be opened adds none. The tables come
// in as a parameter because T() would start another build while InitScriptBindingTables is still
// at work.
void ReadActiveXList(LookupTables& t, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so a CR stays at the line's end. Left there, a last
        // field "1\r" would not equal "1" and the flag would be lost.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 4 || line.front() == '/') continue;
        if (line.size() > 1024) line.resize(1024);
        const auto fields = SplitFields(line);
        if (fields[0] != "Activex") continue;
        // A short line gives empty texts for its missing fields instead of reading past the end.
        auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
        ActiveXListEntry entry;
        entry.kind = fields[0];
        entry.type_name = field(2);
        entry.prog_id = field(4);
        entry.flag = field(9) == "1";
        // The first line of a type name wins; later ones with the same name are ignored.
        t.activex.try_emplace(entry.type_name, std::move(entry));
    }
}

}  // namespace

// Fills a new set of tables on the side and puts it in place only at the end, so a look-up never
// meets a half-filled set. A repeated call replaces the whole set, including enumerations added by
// RegisterEnumType.
void InitScriptBindingTables() {
    auto t = std::make_unique<LookupTables>();
    for (std::size_t i = 0; i < kScriptMethodDeclCount; ++i)
        t->method_decls[kScriptMethodDeclTable[i].id] = kScriptMethodDeclTable[i].declaration;
    for (std::size_t i = 0; i < kScriptPropertyCount; ++i) {
        const ScriptPropertyRecord& p = kScriptPropertyTable[i];
        // Of several names that differ only in case, the first in the table gives the id.
        t->property_ids.try_emplace(p.name, p.id);
        t->properties[p.id] = &p;
    }
    for (std::size_t i = 0; i < kScriptEventDeclCount; ++i)
        t->event_decls[kScriptEventDeclTable[i].id] = kScriptEventDeclTable[i].declaration;
    for (std::size_t i = 0; i < kScriptEnumConstantCount; ++i) {
        const ScriptEnumConstant& c = kScriptEnumConstantTable[i];
        EnumRecord& e = t->enums[c.value_type];
        // The list takes each name in table order, while the two maps keep the first match. With
        // A=0, B=1, C=1 the list is "A;B;C", C still reads as 1, and 1 is written as "B".
        if (!e.list.empty()) e.list += ';';
        e.list += c.name;
        e.by_name.try_emplace(c.name, c.value);
        e.by_value.try_emplace(c.value, c.name);
    }
#define ZELCONTROL_SCRIPT_TYPE(id, name, cls) \
    if (name != nullptr) t->control_types.try_emplace(name, id);
    ZELCONTROL_TYPES(ZELCONTROL_SCRIPT_TYPE)
#undef ZELCONTROL_SCRIPT_TYPE
    ReadActiveXList(*t, zelutil::GetRawSystemPathString(zelutil::ESP_PROGRAM, true) + "as3axlist.dat");
    TablesPtr() = std::move(t);
}

// Clearing the list ends the entry pointers that GetActiveXListEntry and ActiveXListEntries gave
// out. Descriptions already in the control information cache are not touched.
void bindings::ReloadActiveXList(const std::string& path) {
    LookupTables& t = T();
    t.activex.clear();
    ReadActiveXList(t, path);
}

void FreeScriptBindingTables() {
    FreeControlInfoCache();
    // The ActiveX types were built against these tables (their enumerations among them).
    FreeActiveXTypeInfos();
    // A later look-up builds the tables again through T(), but only with the built-in
    // enumerations.
    TablesPtr().reset();
}

std::string GetMethodDecl(int method_id) {
    const auto& m = T().method_decls;
    auto it = m.find(method_id);
    return it == m.end() ? std::string() : it->second;
}

std::string GetEventDecl(int event_id) {
    const auto& m = T().event_decls;
    auto it = m.find(event_id);
    return it == m.end() ? std::string() : it->second;
}

// The declaration without its first word: "void OnClick(int x)" gives "OnClick(int x)". An unknown
// id or a text without a blank gives an empty string.
std::string GetEventDeclTail(int event_id) {
    const std::string decl = GetEventDecl(event_id);
    const std::size_t blank = decl.find(' ');
    return blank == std::string::npos ? std::string() : decl.substr(blank + 1);
}

const ScriptPropertyRecord* GetPropertyDef(int property_id) {
    const auto& m = T().properties;
    auto it = m.find(property_id);
    return it == m.end() ? nullptr : it->second;
}

int GetPropertyIndex(std::string_view name) {
    const auto& m = T().property_ids;
    auto it = m.find(name);
    return it == m.end() ? -1 : it->second;
}

// Null means that the property has no common default, which differs from a default that is an
// empty text.
const char* GetCommonPropertyDefault(int property_id) {
    for (std::size_t i = 0; i < kCommonPropertyDefaultCount; ++i) {
        if (kCommonPropertyDefaults[i].property_id == property_id) return kCommonPropertyDefaults[i].text;
    }
    return nullptr;
}

// The exact name is tried first, so constants that differ only in case keep their own values. A
// fallback of -1 stands for "none given": the text is then read as a number, "3" as 3 and "abc" as
// 0.
int EnumTextToValue(int value_type, std::string_view text, int fallback) {
    const auto& enums = T().enums;
    auto e = enums.find(value_type);
    if (e != enums.end()) {
        auto it = e->second.by_name.find(text);
        if (it != e->second.by_name.end()) return it->second;
        if (value_type >= 2000) {
            auto nocase = e->second.by_name_nocase.find(text);
            if (nocase != e->second.by_name_nocase.end()) return nocase->second;
        }
    }
    if (fallback != -1) return fallback;
    return std::atoi(std::string(text).c_str());
}

std::string EnumValueToText(int value_type, int value) {
    const auto& enums = T().enums;
    auto e = enums.find(value_type);
    if (e == enums.end()) return {};
    auto it = e->second.by_value.find(value);
    return it == e->second.by_value.end() ? std::string() : it->second;
}

// The pointer leads into the stored record. It stays valid until the tables are replaced or freed,
// because RegisterEnumType never changes an existing record.
const char* GetEnumList(int value_type) {
    const auto& enums = T().enums;
    auto e = enums.find(value_type);
    return e == enums.end() ? nullptr : e->second.list.c_str();
}

int GetEnumTypeIdByName(std::string_view type_name) {
    for (const auto& [type, e] : T().enums) {
        // Built-in enumerations have no type name; without the first test an empty name would
        // match one of them.
        if (!e.type_name.empty() && e.type_name == type_name) return type;
    }
    return -1;
}

// Adds an enumeration under an unused id. If the id is taken it returns false and leaves the
// existing record as it was.
bool RegisterEnumType(int value_type, std::string_view type_name,
                      const std::vector<std::pair<std::string, int>>& constants) {
    auto& enums = T().enums;
    if (enums.count(value_type) != 0) return false;
    EnumRecord& e = enums[value_type];
    e.type_name = std::string(type_name);
    for (const auto& [name, value] : constants) {
        if (!e.list.empty()) e.list += ';';
        e.list += name;
        e.by_name.try_emplace(name, value);
        e.by_name_nocase.try_emplace(name, value);
        e.by_value.try_emplace(value, name);
    }
    return true;
}

int GetControlTypeId(std::string_view type_name) {
    if (type_name.empty()) return 0;
    const auto& m = T().control_types;
    auto it = m.find(type_name);
    // Any name outside the type table counts as ActiveX, so 533 doesn't tell that the control is
    // listed. bu_CreateObject and bu_GetControlInfo therefore also ask GetActiveXListEntry.
    return it == m.end() ? 533 : it->second;
}

std::vector<const ActiveXListEntry*> ActiveXListEntries() {
    std::vector<const ActiveXListEntry*> out;
    for (const auto& [name, entry] : T().activex)
        out.push_back(&entry);
    return out;
}

// The name must match in case here, unlike in GetControlTypeId.
const ActiveXListEntry* GetActiveXListEntry(std::string_view type_name) {
    const auto& m = T().activex;
    auto it = m.find(type_name);
    return it == m.end() ? nullptr : &it->second;
}

std::string ColorToText(std::uint32_t color) {
    char buffer[100] = {};
    pal::DWORD size = sizeof(buffer);
    // A failed conversion and an empty result both become "0", so callers never get an empty text.
    if (PimColorGetString(color, buffer, &size) == 0 || buffer[0] == '\0') return "0";
    return buffer;
}

std::string MakeColorDefaultText(int colorset_index, float factor1, float factor2) {
    return ColorToText(ColorsetMakePimColor(colorset_index, factor1, factor2));
}

// Hands out 6000 to 29999 and then starts again at 6000, so an id comes back after 24000 calls.
int NextControlId() {
    static int next = 6000;
    if (next >= 30000) next = 6000;
    return next++;
}

std::string GetScreenFolder() {
    char buffer[260] = {};
    int length = sizeof(buffer);
    GetSystemPath(zelutil::ESP_SCREEN, buffer, &length, true);
    return length > 0 ? std::string(buffer) : std::string();
}

// Skips to the first digit and reads up to the next non-digit: "ab12x3" gives 12, "-5" gives 0,
// and "a-b7" gives 7 because that sign stands before a letter. Null or a text without digits gives
// 0. A number too large for 64 bits wraps around.
std::uint64_t ParseLeadingUInt64(const char* text, std::size_t length) {
    if (text == nullptr) return 0;
    std::size_t i = 0;
    while (i < length && text[i] != '\0' && !(text[i] >= '0' && text[i] <= '9')) {
        // A sign directly before a digit ends the scan: signed texts give 0.
        if ((text[i] == '+' || text[i] == '-') && i + 1 < length && text[i + 1] >= '0' && text[i + 1] <= '9')
            return 0;
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    return value;
}

}  // namespace zelcontrol
