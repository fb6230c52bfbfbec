#pragma once

// The process-wide keyword table behind ZELLC.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pal/types.h"

namespace zellang {

// One keyword: file number, item index and the text of each language column.
struct CKeyItem {
    pal::WORD m_wFile = 0;
    pal::WORD m_wIndex = 0;
    std::string m_strFirst;   // Korean column
    std::string m_strSecond;  // other language column
};

// atoi as the Windows C library does it: leading blanks, optional sign, decimal digits;
// a value beyond the int range gives INT_MAX or INT_MIN.
int AtoiClamped(std::string_view s);

// The usable lines of a keyword file: cut at CR and LF, trimmed of " \t\v\n\r", without
// empty lines and lines starting with '#'.
std::vector<std::string_view> KeywordLines(std::string_view data);
// The fields of a line, separated by the CP949 character A2 B4 (found on character
// boundaries, so a trail byte A2 followed by a lead byte B4 never splits a text).
std::vector<std::string_view> KeywordFields(std::string_view line);

class CKeyWord {
public:
    // Builds the table: install folder from the registry, "screenlist.scn", the language
    // column, and the keyword files of the numbers 32500 to 32699.
    CKeyWord();
    CKeyWord(const CKeyWord&) = delete;
    CKeyWord& operator=(const CKeyWord&) = delete;

    // ZELLC: loads the number when needed and answers the item's text of the installed
    // language, or the miss text "!%05d,%d" (number, index). The miss text is one buffer
    // that the next miss rewrites; its address never changes.
    const char* Lookup(int file, short index);

    bool UsesSecondText() const { return m_bSecondText; }
    const std::string& InstallFolder() const { return m_strInstallFolder; }

private:
    using ItemTable = std::unordered_map<pal::DWORD, CKeyItem>;

    void ReadScreenList();
    void LoadNumber(pal::WORD number);  // m_lock held
    ItemTable& TableOf(pal::WORD number);
    std::string LangPath(std::string_view name) const;

    bool m_bSecondText = true;
    // "!65535,-32768" at most.
    char m_szMiss[16] = {};
    std::string m_strInstallFolder;
    std::set<pal::WORD> m_setRead;
    std::map<pal::WORD, std::string> m_mapScreenName;
    // By file number: below 10000; 10000 to 32599; 32600 to 32699; 32700 and above.
    ItemTable m_mapItems[4];
    // Guards the lazy loading, so that lookups from several threads never corrupt the
    // tables (the miss text is still shared by all of them).
    std::mutex m_lock;
};

}  // namespace zellang
