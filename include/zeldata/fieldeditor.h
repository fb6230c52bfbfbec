#pragma once

// Field editor tables: the columns of one grid on one screen (id, position, title, width,
// alignment, format, visibility), registered by screens as defaults and changed by the user in
// the field editor dialog; the user's changes live in "FieldEditorTable.xml" of the User folder.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace zeldata {

// One column of a table.
struct QB_EXPORT tagSFIELDINFO10 {
    std::int16_t size = 52;  // size stamp, always 52
    std::int16_t id = -1;
    std::int16_t index = -1;  // display position; negative: none
    std::string name;
    std::int16_t width = 0;
    std::uint32_t align = 1;   // 0 "tl" .. 8 "br"
    std::uint32_t format = 0;  // 0 "none", 1 "int", 2 "real", 3 "account", 4 "yyyymmdd", 5 "hhmmss"
    bool visible = true;
    bool hidden = false;

    tagSFIELDINFO10() = default;
    tagSFIELDINFO10(const tagSFIELDINFO10& other);
    tagSFIELDINFO10& operator=(const tagSFIELDINFO10& other);
    bool operator==(const tagSFIELDINFO10& other) const;
};

using FieldMap = std::map<std::int16_t, tagSFIELDINFO10>;

// One table, keyed by its URL in every store.
struct QB_EXPORT tagSTABLEINFO10 {
    std::vector<std::int16_t> sortedIds;  // result of SortedByIdx; not copied or compared
    std::int16_t size = 120;              // size stamp, always 120
    std::string url;
    std::int16_t version = 1;
    std::string name;
    FieldMap fields;

    tagSTABLEINFO10() = default;
    tagSTABLEINFO10(const tagSTABLEINFO10& other);
    tagSTABLEINFO10& operator=(const tagSTABLEINFO10& other);
    bool operator==(const tagSTABLEINFO10& other) const;
    // The field ids by display position (0 where no field claims a position).
    std::vector<std::int16_t>& SortedByIdx();
};

class IFieldEditorHandler;

// Under this a script module keeps its handler; the module calls Destroy when it is discarded.
class IDynamicModuleUserData {
public:
    virtual IDynamicModuleUserData* CreateNew() = 0;
    virtual void Destroy() = 0;
    virtual IFieldEditorHandler* GetHandler() = 0;

protected:
    ~IDynamicModuleUserData() = default;
};

// Modes of GetTable and GetTableFields.
inline constexpr int kTableOwn = 1;
inline constexpr int kTableDefault = 2;
inline constexpr int kTableEffective = 3;

class IFieldEditorHandler {
public:
    virtual bool LoadTables(const char* path) = 0;
    virtual bool SaveTables(const char* path) = 0;
    virtual bool ResetTableFile() = 0;
    // The record is copied only into a record whose size stamp is 120.
    virtual bool GetTable(const char* strTableURL, tagSTABLEINFO10* out, int mode) = 0;
    // flags bit 1: own record; bit 2: default record.
    virtual bool GetTableVersion(const char* strTableURL, std::int16_t* out, int flags) = 0;
    virtual bool GetTableName(const char* strTableURL, const char** out, bool defaultOnly) = 0;
    virtual bool GetTableFields(const char* strTableURL, FieldMap& out, int mode) = 0;
    virtual bool GetTableField(const char* strTableURL, std::int16_t sFIdNo, const tagSFIELDINFO10** out,
                               bool defaultOnly) = 0;
    // flags bit 1: name, 2: fields, 4: version.
    virtual void RegisterTable(const tagSTABLEINFO10& tiData, int flags) = 0;
    virtual void SetTableVersion(const char* strTableURL, std::int16_t sVersion) = 0;
    virtual void SetTableName(const char* strTableURL, const char* strTableName) = 0;
    virtual void SetTableFieldList(const char* strTableURL, const FieldMap& fields) = 0;
    virtual void SetTableField(const char* strTableURL, std::int16_t sFIdNo,
                               const tagSFIELDINFO10*& field) = 0;
    virtual bool UnregisterTable(const char* strTableURL) = 0;
    virtual bool DelTableField(const char* strTableURL, std::int16_t sFIdNo) = 0;
    virtual IFieldEditorHandler* CreateModuleHandler() = 0;
    virtual void MarkTableUsed(const char* strTableURL) = 0;
    virtual void CommitUsedTables() = 0;
    virtual IDynamicModuleUserData* GetModuleUserData() = 0;

protected:
    ~IFieldEditorHandler() = default;
};

// The URL of the table `strTableID` of the parent's screen when it is registered; else null.
QB_EXPORT const char* GetFieldEditorTableURL(pal::HWND hwndParent, const char* strTableID);
// Registers a default table under the parent's screen path, "/" and tiData.url; the stored URL,
// or null when that URL would not fit in 259 characters.
QB_EXPORT const char* RegisterFieldEditorTable(pal::HWND hwndParent, const tagSTABLEINFO10& tiData);
QB_EXPORT pal::BOOL UnregisterFieldEditorTable(const char* strTableURL);
// The library-wide handler, created (and its files read) on the first call.
QB_EXPORT IFieldEditorHandler* GetFieldEditorHandler();
// The field editor dialog of the common dialogs; its result, or 0 when it cannot be found.
QB_EXPORT int DoModalFieldEditor(pal::HWND hwndParent, const char* strTableURL);

}  // namespace zeldata
