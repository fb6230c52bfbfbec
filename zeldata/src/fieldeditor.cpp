// Field editor tables: the default table store, the user table stores (library-wide and per
// script module) and "FieldEditorTable.xml", read and written with pugixml in UTF-16LE.

#include <dlfcn.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "internal.h"
#include "pal/file_util.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "zelcore/zelcore.h"
#include "zeldata/fieldeditor.h"
#include "zelutil/zellog.h"

namespace zeldata {

// ---- records ----

tagSFIELDINFO10::tagSFIELDINFO10(const tagSFIELDINFO10& other) = default;
tagSFIELDINFO10& tagSFIELDINFO10::operator=(const tagSFIELDINFO10& other) = default;

bool tagSFIELDINFO10::operator==(const tagSFIELDINFO10& o) const {
    return size == o.size && id == o.id && index == o.index && name == o.name && width == o.width &&
           align == o.align && format == o.format && visible == o.visible && hidden == o.hidden;
}

// sortedIds is left out of the copy, since SortedByIdx rebuilds it at each call. A member added to
// the record must be added by hand here, in operator= and in operator==.
tagSTABLEINFO10::tagSTABLEINFO10(const tagSTABLEINFO10& other)
    : size(other.size), url(other.url), version(other.version), name(other.name), fields(other.fields) {}

tagSTABLEINFO10& tagSTABLEINFO10::operator=(const tagSTABLEINFO10& other) {
    if (this == &other) return *this;
    fields.clear();
    size = other.size;
    url = other.url;
    name = other.name;
    fields = other.fields;
    version = other.version;
    return *this;
}

bool tagSTABLEINFO10::operator==(const tagSTABLEINFO10& o) const {
    return size == o.size && url == o.url && name == o.name && fields == o.fields && version == o.version;
}

// Puts each field's id at the position its index names. Ids 10, 11, 12 with indexes 2, 0, 5 give
// {11, 0, 10}: index 5 is outside the three places and is dropped, and place 1 keeps 0. Of two
// fields with one index the later in the map wins. The returned vector is a member that the next
// call overwrites.
std::vector<std::int16_t>& tagSTABLEINFO10::SortedByIdx() {
    sortedIds.assign(fields.size(), 0);
    for (const auto& [id, field] : fields)
        if (field.index >= 0 && static_cast<std::size_t>(field.index) < fields.size())
            sortedIds[static_cast<std::size_t>(field.index)] = field.id;
    return sortedIds;
}

namespace {

constexpr const char* kFileName = "FieldEditorTable.xml";
// The position of a word is the number kept in align, so "ml" is 1; ReadFields and SaveTables both
// depend on this order. The same holds for kFormat, where "none" is 0.
constexpr const char* kAlign[] = {"tl", "ml", "bl", "tc", "mc", "bc", "tr", "mr", "br"};
constexpr const char* kFormat[] = {"none", "int", "real", "account", "yyyymmdd", "hhmmss"};
constexpr std::size_t kMaxUrl = 259;

// The empty document; written over a new or reset user file and the base of every save.
constexpr const char* kTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n"
    "<tables  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"../sys/FieldEditorTable.xsd\" version=\"1\">\r\n"
    "</tables>\r\n";

constexpr ZELLOG_TAG ZELLOG_TAG_ZEL_FIELDEDITOR{"ZEL_FIELDEDITOR", -1, nullptr};

void TableLog(const std::string& text) {
    ZLOG_ERR0(ZELLOG_TAG_ZEL_FIELDEDITOR, text.c_str());
}

std::string Utf16LeWithBom(const std::string& cp949) {
    const std::u16string wide = pal::Cp949ToUtf16(cp949);
    std::string out = "\xFF\xFE";
    for (char16_t c : wide) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// n is the number of bytes that must follow the lead byte: 0xED has the top bits 1110, so n is 2,
// and -1 marks a byte that cannot begin a character. Only the lead and following bit patterns are
// checked.
bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The last byte of a longer character, at i + n, must lie before the end: 0xED at 0 in a
        // text of 2 bytes gives 2 >= 2 and is refused. For n = 0 the limit moves by one and is
        // never met. The loop below reads those bytes, so the test must precede it.
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

// Each byte from 0x80 up must be a lead byte followed by a byte in one of three trail ranges; at
// the end of the text the missing trail counts as 0 and is refused. The extra ++i steps over the
// trail byte, which would otherwise be judged as a character of its own.
bool ValidCp949(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) continue;
        const auto t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        const bool trail = (t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || (t >= 0x81 && t <= 0xFE);
        if (!pal::IsCp949LeadByte(c) || !trail) return false;
        ++i;
    }
    return true;
}

// Reads a table file: UTF-16 with a byte-order mark, UTF-16LE without one, UTF-8, or 8-bit
// text in the system code page. A damaged file is refused with a log line.
bool ReadXml(const std::string& path, pugi::xml_document& doc) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto refuse = [&](const std::string& why) {
        TableLog("table file refused: " + path + ": " + why);
        return false;
    };
    if (bytes.size() > kMaxFileBytes) return refuse("file of " + std::to_string(bytes.size()) + " bytes");
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    std::string_view view(bytes);
    if (view.substr(0, 2) == "\xFF\xFE" || (view.size() >= 2 && view[0] != '\0' && view[1] == '\0')) {
        encoding = pugi::encoding_utf16_le;
        if (bytes.size() % 2 != 0) return refuse("odd length of UTF-16 text (truncated)");
    } else if (view.substr(0, 2) == "\xFE\xFF") {
        encoding = pugi::encoding_utf16_be;
        if (bytes.size() % 2 != 0) return refuse("odd length of UTF-16 text (truncated)");
    } else {
        if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
        if (view.find('\0') != std::string_view::npos) return refuse("zero byte in 8-bit text");
        if (!ValidUtf8(view)) {
            if (!ValidCp949(view)) return refuse("text is neither UTF-8 nor code page 949");
            // view still points into bytes while the conversion reads it, and is stale once bytes
            // is replaced, so it must be set again before the parse.
            bytes = pal::FromCp949(view);
            view = bytes;
        }
    }
    // parse_default drops the XML declaration, so the flag is added to keep it. load_buffer takes
    // its own copy of the text, which lets bytes end with this function while doc lives on.
    const pugi::xml_parse_result result =
        doc.load_buffer(view.data(), view.size(), pugi::parse_default | pugi::parse_declaration, encoding);
    if (!result)
        return refuse(std::string(result.description()) + " at offset " + std::to_string(result.offset));
    return true;
}

pugi::xml_node ChildNoCase(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && pal::EqualsNoCase(child.name(), name)) return child;
    return {};
}

pugi::xml_attribute AttrNoCase(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_attribute a : node.attributes())
        if (pal::EqualsNoCase(a.name(), name)) return a;
    return {};
}

// The parser holds UTF-8 while the tables are kept in code page 949, so strings from a file pass
// through here before they are stored or used as map keys; SaveTables converts back.
std::string Cp949(const char* utf8) {
    return pal::ToCp949(utf8);
}

std::int16_t Short(const char* text) {
    return static_cast<std::int16_t>(std::atoi(text));
}

std::uint32_t Keyword(const char* value, const char* const* words, std::size_t count, std::uint32_t unknown) {
    for (std::size_t i = 0; i < count; ++i)
        if (pal::EqualsNoCase(value, words[i])) return static_cast<std::uint32_t>(i);
    return unknown;
}

// Skips a field lacking id, name or width; the other attributes are optional and leave the
// record's initial values when absent. An unknown align word becomes 1 ("ml") and an unknown
// format word 0 ("none").
void ReadFields(const pugi::xml_node& fields, FieldMap& into) {
    for (pugi::xml_node f : fields.children()) {
        if (f.type() != pugi::node_element) continue;
        const pugi::xml_attribute id = AttrNoCase(f, "id"), name = AttrNoCase(f, "name"),
                                  width = AttrNoCase(f, "width");
        if (!id || !name || !width) continue;
        tagSFIELDINFO10 field;
        field.id = Short(id.value());
        field.name = Cp949(name.value());
        field.width = Short(width.value());
        if (auto a = AttrNoCase(f, "index")) field.index = Short(a.value());
        if (auto a = AttrNoCase(f, "align")) field.align = Keyword(a.value(), kAlign, std::size(kAlign), 1);
        if (auto a = AttrNoCase(f, "format"))
            field.format = Keyword(a.value(), kFormat, std::size(kFormat), 0);
        if (auto a = AttrNoCase(f, "visible")) field.visible = !pal::EqualsNoCase(a.value(), "false");
        if (auto a = AttrNoCase(f, "hidden")) field.hidden = !pal::EqualsNoCase(a.value(), "false");
        // emplace leaves an id already present alone, so of two fields with one id the first in
        // the file stays.
        into.emplace(field.id, field);
    }
}

using TableMap = std::map<std::string, tagSTABLEINFO10>;

// A store of tables filled from one file, used as it is for the defaults and as the base of
// CUserTable. DoModalFieldEditor sets the dialog library handle in the default store alone, so the
// destructor closes it there and finds null in user stores.
class CSystemTable {
public:
    CSystemTable() = default;
    virtual ~CSystemTable() {
        if (m_hDialogLib != nullptr) ::dlclose(m_hDialogLib);
    }
    CSystemTable(const CSystemTable&) = delete;
    CSystemTable& operator=(const CSystemTable&) = delete;

    // Builds the tables in a local map and moves it in at the end, so a file that is missing,
    // damaged or without a version on its root leaves the earlier tables and m_bLoaded as they
    // were.
    virtual bool Load(const char* path, int /*unused*/) {
        pugi::xml_document doc;
        if (path == nullptr || !ReadXml(path, doc)) return false;
        pugi::xml_node root = ChildNoCase(doc, "tables");
        if (!root) return false;
        // Must come before the version test: CUserTable adds a missing version here, so user files
        // without one load while a default file without one is refused.
        PrepareRoot(root);
        if (!AttrNoCase(root, "version")) return false;
        TableMap tables;
        for (pugi::xml_node t : root.children()) {
            if (t.type() != pugi::node_element) continue;
            const pugi::xml_attribute url = AttrNoCase(t, "url");
            if (!url) continue;
            const pugi::xml_node name = ChildNoCase(t, "name");
            // A second table element with the same URL finds the first one's record: URL and
            // version stay, a name replaces the earlier name, and fields with new ids are added.
            const auto [it, added] = tables.try_emplace(Cp949(url.value()));
            tagSTABLEINFO10& record = it->second;
            if (added) {
                record.url = it->first;
                if (auto v = AttrNoCase(t, "version")) record.version = Short(v.value());
            }
            if (!name) continue;
            record.name = Cp949(name.text().get());
            if (pugi::xml_node fields = ChildNoCase(t, "fields")) ReadFields(fields, record.fields);
        }
        m_tables = std::move(tables);
        m_bLoaded = true;
        return true;
    }
    virtual void PrepareRoot(pugi::xml_node /*root*/) {}

    bool m_bLoaded = false;
    TableMap m_tables;
    void* m_hDialogLib = nullptr;
};

CSystemTable& DefaultStore() {
    static CSystemTable store;
    return store;
}

std::string UserFile() {
    return detail::JoinPath(detail::SysPath(5), kFileName);
}

bool WriteTemplate(const std::string& path) {
    return detail::WriteFileAtomic(path, Utf16LeWithBom(kTemplate));
}

// The pointer leads into the map, so it ends when that record is erased or Load replaces the map;
// adding other tables leaves it valid.
const tagSTABLEINFO10* FindTable(const TableMap& map, const char* url) {
    if (url == nullptr) return nullptr;
    const auto it = map.find(url);
    return it == map.end() ? nullptr : &it->second;
}

class CUserTable;
// Set once the library handler is fully built and cleared when it is released. A module handler's
// SaveTables looks here rather than call GetFieldEditorHandler, which would build a new library
// handler.
CUserTable* g_library = nullptr;

// The user's tables, kept as changes over the default store. The same class serves as the library
// handler and, with m_bModule set, as a script module's working copy. Both load when constructed
// and save when destroyed, the module's copy by way of the library handler.
class CUserTable final : public CSystemTable, public IFieldEditorHandler, public IDynamicModuleUserData {
public:
    CUserTable() { LoadTables(nullptr); }
    ~CUserTable() override { SaveTables(nullptr); }

    void PrepareRoot(pugi::xml_node root) override {
        if (!AttrNoCase(root, "version")) root.append_attribute("version") = "1";
    }

    bool LoadTables(const char* path) override {
        CSystemTable& defaults = DefaultStore();
        if (!defaults.m_bLoaded) defaults.Load(detail::JoinPath(detail::SysPath(3), kFileName).c_str(), 0);
        const std::string file = path != nullptr ? std::string(path) : UserFile();
        if (!detail::FileExists(file)) {
            if (!WriteTemplate(file)) return false;
            m_bDirty = true;
        }
        return Load(file.c_str(), 0);
    }

    bool SaveTables(const char* path) override;

    bool ResetTableFile() override {
        WriteTemplate(UserFile());
        return true;
    }

    // kTableEffective starts from the user's record and adds the default fields it lacks, since
    // insert keeps ids already there: own field 2 with default fields 1 and 2 gives default 1 and
    // own 2. An unknown mode returns true with out untouched.
    bool GetTable(const char* url, tagSTABLEINFO10* out, int mode) override {
        const tagSTABLEINFO10* own = FindTable(m_tables, url);
        const tagSTABLEINFO10* def = FindTable(DefaultStore().m_tables, url);
        tagSTABLEINFO10 effective;
        const tagSTABLEINFO10* found = nullptr;
        switch (mode) {
            case kTableOwn:
                found = own;
                break;
            case kTableDefault:
                found = def;
                break;
            case kTableEffective:
                if (own != nullptr) {
                    effective = *own;
                    if (def != nullptr) effective.fields.insert(def->fields.begin(), def->fields.end());
                    found = &effective;
                } else {
                    found = def;
                }
                break;
            default:
                return true;
        }
        if (found == nullptr) return false;
        // The caller must set size to 120 before the call; with another size the result is still
        // true but nothing is copied.
        if (out != nullptr && out->size == 120) *out = *found;
        return true;
    }

    bool GetTableVersion(const char* url, std::int16_t* out, int flags) override {
        // The bit of value 1 is tested first, so flags 3 reads the user's version and does not
        // fall back to the default when there is none; flags without either bit find nothing.
        const tagSTABLEINFO10* t = (flags & 1) != 0   ? FindTable(m_tables, url)
                                   : (flags & 2) != 0 ? FindTable(DefaultStore().m_tables, url)
                                                      : nullptr;
        if (t == nullptr) return false;
        if (out != nullptr) *out = t->version;
        return true;
    }

    bool GetTableName(const char* url, const char** out, bool defaultOnly) override {
        const tagSTABLEINFO10* t = defaultOnly ? nullptr : FindTable(m_tables, url);
        if (t == nullptr) t = FindTable(DefaultStore().m_tables, url);
        if (t == nullptr) return false;
        if (out != nullptr) *out = t->name.c_str();
        return true;
    }

    bool GetTableFields(const char* url, FieldMap& out, int mode) override {
        if (mode != kTableOwn && mode != kTableDefault && mode != kTableEffective) return true;
        const tagSTABLEINFO10* own = FindTable(m_tables, url);
        const tagSTABLEINFO10* def = FindTable(DefaultStore().m_tables, url);
        const tagSTABLEINFO10* first = mode == kTableDefault ? def : own;
        if (mode == kTableEffective && own == nullptr) first = def;
        if (first == nullptr) return false;
        out = first->fields;
        if (mode == kTableEffective && own != nullptr && def != nullptr)
            out.insert(def->fields.begin(), def->fields.end());
        return true;
    }

    bool GetTableField(const char* url, std::int16_t id, const tagSFIELDINFO10** out,
                       bool defaultOnly) override {
        // Looks in the user's tables and then the defaults, by field rather than by table: a user
        // record without this id does not hide the default field. With defaultOnly the first entry
        // is null and is passed over.
        for (const TableMap* map : {defaultOnly ? nullptr : &m_tables, &DefaultStore().m_tables}) {
            if (map == nullptr) continue;
            const tagSTABLEINFO10* t = FindTable(*map, url);
            if (t == nullptr) continue;
            const auto it = t->fields.find(id);
            if (it == t->fields.end()) continue;
            if (out != nullptr) *out = &it->second;
            return true;
        }
        return false;
    }

    void RegisterTable(const tagSTABLEINFO10& tiData, int flags) override;

    // This setter and the three below pack one part of a table into a record and leave the merge
    // to RegisterTable, whose flag values are 4 for the version, 1 for the name and 2 for the
    // fields.
    void SetTableVersion(const char* url, std::int16_t version) override {
        tagSTABLEINFO10 r;
        r.url = url != nullptr ? url : "";
        r.version = version;
        RegisterTable(r, 4);
    }
    void SetTableName(const char* url, const char* name) override {
        tagSTABLEINFO10 r;
        r.url = url != nullptr ? url : "";
        r.name = name != nullptr ? name : "";
        RegisterTable(r, 1);
    }
    void SetTableFieldList(const char* url, const FieldMap& fields) override {
        tagSTABLEINFO10 r;
        r.url = url != nullptr ? url : "";
        r.fields = fields;
        RegisterTable(r, 2);
    }
    void SetTableField(const char* url, std::int16_t id, const tagSFIELDINFO10*& field) override {
        if (field == nullptr) return;
        tagSTABLEINFO10 r;
        r.url = url != nullptr ? url : "";
        r.fields[id] = *field;
        RegisterTable(r, 2);
    }

    bool UnregisterTable(const char* url) override {
        if (url == nullptr || m_tables.erase(url) == 0) return false;
        Changed(url);
        return true;
    }

    bool DelTableField(const char* url, std::int16_t id) override {
        if (url == nullptr) return false;
        const auto it = m_tables.find(url);
        if (it == m_tables.end()) return false;
        // The default's field with this id, if there is one, takes over in the effective view. The
        // result is true even when the id was not in the user's record.
        it->second.fields.erase(id);
        Changed(url);
        return true;
    }

    // CreateNew builds a handler that reads the user file, and the copy then replaces what it read
    // with this handler's present tables, unsaved changes included. From then on m_bModule makes
    // each change note its URL in m_changed.
    IFieldEditorHandler* CreateModuleHandler() override {
        auto* made = static_cast<CUserTable*>(CreateNew());
        made->m_tables = m_tables;
        made->m_bDirty = m_bDirty;
        made->m_bModule = true;
        return made;
    }

    void MarkTableUsed(const char* url) override {
        if (url == nullptr) return;
        if (std::find(m_used.begin(), m_used.end(), url) == m_used.end()) m_used.emplace_back(url);
    }

    void CommitUsedTables() override {
        Commit(m_used);
        m_used.clear();
    }

    IDynamicModuleUserData* GetModuleUserData() override { return this; }

    IDynamicModuleUserData* CreateNew() override { return new CUserTable; }
    void Destroy() override { delete this; }
    IFieldEditorHandler* GetHandler() override { return this; }

    bool m_bDirty = false;

private:
    void Changed(const std::string& url) {
        m_bDirty = true;
        if (m_bModule) m_changed.insert(url);
    }
    // Moves this handler's records of the URLs into the library handler.
    void Commit(const std::vector<std::string>& urls) {
        IFieldEditorHandler* library = GetFieldEditorHandler();
        for (const std::string& url : urls) {
            tagSTABLEINFO10 record;
            const bool own = GetTable(url.c_str(), &record, kTableOwn);
            // The library's record is removed first because RegisterTable merges fields: without
            // this a field deleted in the module would stay in the library. For a table the module
            // has dropped, own is false and the removal is all that is carried over.
            if (library != this) library->UnregisterTable(url.c_str());
            if (own && library != this) library->RegisterTable(record, 7);
            m_changed.erase(url);
        }
    }

    std::vector<std::string> m_used;
    // A module handler works on a copy of the library handler's store: only the tables it
    // changed go back, through the library handler, so that its old copy of the others never
    // replaces newer tables in the user file.
    bool m_bModule = false;
    std::set<std::string> m_changed;
};

// Stores a record as a difference from the default table. A record equal to its default removes
// the user's one. Over an existing record the flags pick what is replaced; with no record yet the
// flags are not consulted and the whole of tiData is the starting point.
void CUserTable::RegisterTable(const tagSTABLEINFO10& tiData, int flags) {
    const tagSTABLEINFO10* def = FindTable(DefaultStore().m_tables, tiData.url.c_str());
    const auto own = m_tables.find(tiData.url);
    const bool back_to_default = def != nullptr && *def == tiData;
    if (own != m_tables.end()) {
        if (back_to_default) {
            UnregisterTable(tiData.url.c_str());
        } else {
            tagSTABLEINFO10& m = own->second;
            if ((flags & 4) != 0) m.version = tiData.version;
            if ((flags & 1) != 0) m.name = tiData.name;
            if ((flags & 2) != 0) {
                for (const auto& [id, field] : tiData.fields) {
                    // The old field goes first, then the new one is stored only if it differs from
                    // the default, so a field set back to its default leaves the user's record.
                    // Ids absent from tiData are untouched.
                    m.fields.erase(id);
                    const auto d = def != nullptr ? def->fields.find(id) : FieldMap::const_iterator();
                    if (def == nullptr || d == def->fields.end() || !(d->second == field))
                        m.fields.emplace(id, field);
                }
            }
        }
    } else if (!back_to_default) {
        tagSTABLEINFO10 copy(tiData);
        if (def != nullptr) {
            copy.version = def->version;
            // Drops fields that equal the default. With default widths 50 and 60 for ids 1 and 2
            // and new widths 50 and 80, only id 2 is kept, and the effective view takes id 1 from
            // the default. erase returns the following iterator, so std::next is used only for a
            // kept field.
            for (auto it = copy.fields.begin(); it != copy.fields.end();) {
                const auto d = def->fields.find(it->first);
                it =
                    d != def->fields.end() && d->second == it->second ? copy.fields.erase(it) : std::next(it);
            }
        }
        m_tables.insert_or_assign(tiData.url, std::move(copy));
    }
    Changed(tiData.url);
}

// With a path, writes this store there as a copy and leaves the dirty flag alone. A null path
// means the user file: a module handler hands its changed tables to the library handler and has
// that one save, while the library handler writes only when something changed.
bool CUserTable::SaveTables(const char* path) {
    if (path == nullptr && m_bModule) {
        // A module's changes reach the file through the library handler.
        if (m_changed.empty() || g_library == nullptr || g_library == this) return true;
        Commit(std::vector<std::string>(m_changed.begin(), m_changed.end()));
        return g_library->SaveTables(nullptr);
    }
    if (path == nullptr) {
        // Saving after a failed load would replace the user's unread file with a store that lacks
        // its tables.
        if (!m_bLoaded) return false;
        if (!m_bDirty) return true;
    }
    const std::string target = path != nullptr ? std::string(path) : UserFile();

    pugi::xml_document doc;
    if (!doc.load_string(kTemplate, pugi::parse_default | pugi::parse_declaration)) return false;
    pugi::xml_node root = doc.child("tables");
    for (const auto& [url, record] : m_tables) {
        pugi::xml_node t = root.append_child("table");
        t.append_attribute("url") = pal::FromCp949(url).c_str();
        if (record.version != 1) t.append_attribute("version") = record.version;
        t.append_child("name").text() = pal::FromCp949(record.name).c_str();
        pugi::xml_node fields = t.append_child("fields");
        for (const auto& [id, f] : record.fields) {
            pugi::xml_node e = fields.append_child("field");
            e.append_attribute("id") = f.id;
            e.append_attribute("index") = f.index;
            e.append_attribute("name") = pal::FromCp949(f.name).c_str();
            e.append_attribute("width") = f.width;
            if (f.align != 1 && f.align < std::size(kAlign)) e.append_attribute("align") = kAlign[f.align];
            if (f.format != 0 && f.format < std::size(kFormat))
                e.append_attribute("format") = kFormat[f.format];
            if (!f.visible) e.append_attribute("visible") = "false";
            if (f.hidden) e.append_attribute("hidden") = "true";
        }
    }
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default | pugi::format_write_bom, pugi::encoding_utf16_le);
    if (out.str().size() > kMaxFileBytes) {
        // The reader refuses a file this large; writing it would lose every table at the next load.
        TableLog("field editor tables not saved: " + std::to_string(out.str().size()) + " bytes");
        return false;
    }
    if (!pal::AtomicWriteFile(target, out.str(), 0666)) {
        TableLog("field editor tables not saved: cannot write " + target);
        return false;
    }
    // The flag is cleared only after a completed write of the user file, so a failed save is tried
    // again at the next call.
    if (path == nullptr) m_bDirty = false;
    return true;
}

struct LibraryHandler {
    std::unique_ptr<CUserTable> handler;
    ~LibraryHandler() { Release(); }
    // The handler saves its changes as it is destroyed; g_library is cleared afterwards so that
    // module handlers that live longer do not reach it.
    void Release() {
        handler.reset();
        g_library = nullptr;
    }
};

LibraryHandler& EditorLibrary() {
    DefaultStore();  // constructed first, so it outlives the library handler
    static LibraryHandler library;
    return library;
}

// The parent's screen path (message 0x7FFC fills a 260-byte buffer), "/" and the table id;
// empty when the URL would not fit in 259 characters.
std::string ScreenUrl(pal::HWND parent, const char* id) {
    constexpr pal::UINT kGetScreenPath = 0x7FFC;
    char path[260] = {};
    pal::SendMessage(parent, kGetScreenPath, reinterpret_cast<pal::WPARAM>(path), 0);
    path[sizeof path - 1] = '\0';
    std::string url = std::string(path) + "/" + (id != nullptr ? id : "");
    if (url.size() > kMaxUrl) {
        TableLog("field editor table refused: URL of " + std::to_string(url.size()) + " characters");
        return {};
    }
    return url;
}

}  // namespace

const char* GetFieldEditorTableURL(pal::HWND hwndParent, const char* strTableID) {
    const std::string url = ScreenUrl(hwndParent, strTableID);
    if (url.empty()) return nullptr;
    const tagSTABLEINFO10* t = FindTable(DefaultStore().m_tables, url.c_str());
    return t != nullptr ? t->url.c_str() : nullptr;
}

// tiData.url holds the bare table id here; the full URL, made from the parent's screen path,
// replaces it in the stored copy. Registering again takes the new version and name and merges the
// fields, so earlier fields missing from tiData remain.
const char* RegisterFieldEditorTable(pal::HWND hwndParent, const tagSTABLEINFO10& tiData) {
    const std::string url = ScreenUrl(hwndParent, tiData.url.c_str());
    if (url.empty()) return nullptr;
    TableMap& tables = DefaultStore().m_tables;
    const auto it = tables.find(url);
    if (it == tables.end()) {
        tagSTABLEINFO10 copy(tiData);
        copy.url = url;
        return tables.emplace(url, std::move(copy)).first->second.url.c_str();
    }
    tagSTABLEINFO10& stored = it->second;
    stored.version = tiData.version;
    stored.name = tiData.name;
    for (const auto& [id, field] : tiData.fields)
        stored.fields.insert_or_assign(id, field);
    return stored.url.c_str();
}

// Removes the table from the user's store and from the defaults. The result tells only of the
// default one, and the pointer RegisterFieldEditorTable returned for it ends here.
pal::BOOL UnregisterFieldEditorTable(const char* strTableURL) {
    if (strTableURL == nullptr) return 0;
    GetFieldEditorHandler()->UnregisterTable(strTableURL);
    return DefaultStore().m_tables.erase(strTableURL) != 0 ? 1 : 0;
}

void ReleaseFieldEditorHandler() {
    EditorLibrary().Release();
}

// Builds the library handler on first need, which reads the user file. After
// ReleaseFieldEditorHandler the next call builds a new one from the file, so pointers from before
// are no longer valid.
IFieldEditorHandler* GetFieldEditorHandler() {
    LibraryHandler& library = EditorLibrary();
    if (!library.handler) {
        library.handler = std::make_unique<CUserTable>();
        g_library = library.handler.get();
    }
    return library.handler.get();
}

// Returns the dialog's own result, or 0 when the library or its entry point cannot be had. The
// escape key is switched off while the dialog runs and back on only if it was on before.
int DoModalFieldEditor(pal::HWND hwndParent, const char* strTableURL) {
    zelcore::IZelFacility* facility = GetZelFacility();
    const bool esc_was_on = facility != nullptr && facility->IsESCKeyEnable();
    if (esc_was_on) facility->SetESCKeyEnable(false);
    CSystemTable& store = DefaultStore();
    int result = 0;
    if (store.m_hDialogLib == nullptr) {
        std::string tried;
        // A loaded library stays open in the default store for later calls; a failed load leaves
        // null, so the next call tries again.
        store.m_hDialogLib = detail::OpenDialogLibrary(tried);
        if (store.m_hDialogLib == nullptr) TableLog("field editor not shown: cannot load " + tried);
    }
    if (store.m_hDialogLib != nullptr) {
        using Invoke = int (*)(pal::HWND, const char*);
        if (const auto invoke = reinterpret_cast<Invoke>(::dlsym(store.m_hDialogLib, "InvokeFieldEditorDlg")))
            result = invoke(hwndParent, strTableURL);
        else
            TableLog("field editor not shown: the dialog library lacks InvokeFieldEditorDlg");
    }
    if (esc_was_on) facility->SetESCKeyEnable(true);
    return result;
}

}  // namespace zeldata
