#pragma once

// CDataFile: an INI-style text file in memory (sections and keys in file order, each with an
// optional comment), read at construction and written back whole by Save. Names compare
// without regard to case (CP949-aware); texts are kept as read. Also the code editor's settings
// file ("CodeEditor.ini" in the user folder) and the locale call its readers make.

#include <cstdint>
#include <string>
#include <vector>

#include "qb/export.h"

inline constexpr int DFF_CREATE_SECTIONS = 2;
inline constexpr int DFF_CREATE_KEYS = 4;

struct DataFileKey {
    std::string key;
    std::string value;
    std::string comment;
};

struct DataFileSection {
    std::string name;
    std::string comment;
    std::vector<DataFileKey> keys;
};

class QB_EXPORT CDataFile {
public:
    explicit CDataFile(std::string fileName);
    virtual ~CDataFile();

    void Clear();
    bool Load(std::string fileName);
    bool Save();
    bool SetValue(std::string key, std::string value, std::string comment, std::string section);
    bool SetInt(std::string key, int value, std::string comment, std::string section);
    bool DeleteSection(std::string section);
    bool CreateSection(std::string name, std::string comment);
    DataFileSection* GetSection(std::string name);
    DataFileKey* GetKey(std::string key, std::string section);
    int SectionCount() const;
    int KeyCount() const;

    int m_Flags = DFF_CREATE_SECTIONS | DFF_CREATE_KEYS;
    std::vector<DataFileSection> m_Sections;
    std::string m_szFileName;
};

QB_EXPORT void TrimIniText(std::string& text);
QB_EXPORT std::string SplitKeyValue(std::string& line);
QB_EXPORT std::string FormatComment(std::string comment);
// Names equal without regard to case (0), else non-zero.
QB_EXPORT int CompareNoCase(const std::string& a, const std::string& b);
// Sets the locale of the C library to the user's default, except LC_NUMERIC (numbers keep '.');
// returns its argument.
QB_EXPORT std::intptr_t SetUserDefaultLocale(std::intptr_t value);
// Where the report lines of CDataFile go besides the standard output (tests read them).
QB_EXPORT void DataFileReport(int level, const char* format, ...);

// The code editor's settings file: its path in `buffer` (256 bytes) and 1 when the selection
// word names a code kind, else "" and 0.
QB_EXPORT int GetCodeEditorIniPath(std::uint64_t sel, char* buffer);

// The [STOCKEDIT] settings that an editor with `sel` reads (defaults without the file or for an
// editor without CCES_STOCK); a stored "DefBtnNDMoney" of 0x20 is read as 8, and an editor whose
// style is exactly 4 takes 0x10.
struct CodeEditorSettings {
    int autoTime = 3;
    int autoBarRefresh = 0;
    int defButtonMode = 8;
};
QB_EXPORT CodeEditorSettings ReadCodeEditorSettings(std::uint64_t sel);
// Written when an editor with CCES_STOCK and without option 0x200 ends.
QB_EXPORT void WriteCodeEditorAutoList(std::uint64_t sel, std::uint64_t options, int autoList);
// [LISTWINDOW] "VECTORED" (0 by default) and the popup's remembered size.
QB_EXPORT int ReadHistoryPopupVectored(std::uint64_t sel);
QB_EXPORT void WriteHistoryPopupSize(std::uint64_t sel, int codeWidth, int cx, int cy);
