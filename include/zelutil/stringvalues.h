#pragma once

// Parameter strings: entries "KEY=value" separated by ";" ("SCREEN_ID=0101;ACC=123;ACCFLAG=1").
// Keys are kept trimmed and upper-cased (ASCII letters only), values trimmed; a key may hold
// several values ("A=1;2" gives A the values 1 and 2).

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qb/export.h"

class QB_EXPORT CStringValues {
public:
    using StringList = std::vector<std::string>;

    CStringValues();
    ~CStringValues();

    // Adds the entries of the text. Returns 1, or 0 for an entry with an empty key, in which
    // case the values of every key are dropped (lookups find nothing) while the key list and
    // the entry list keep the entries stored before it.
    int SetString(const char* text);
    void SetValue(const char* key, const char* value);
    // Lookups upper-case the key but do not trim it.
    const std::string& GetValue(const char* key) const;
    const StringList& GetValues(const char* key) const;
    const StringList& GetNames() const;
    // "A=1;B=2" in key order; further values of a key follow as ";value".
    std::string GetString() const;
    std::string GetString(const char* key) const;

    void SetFirst();
    unsigned Count() const;
    // The value at the read position and its key, then advances; null (key null) at the end.
    const char* GetNext(const char** key);
    void Clear();

private:
    void Store(const std::string& key, const std::string& value);

    StringList m_names;
    std::map<std::string, StringList> m_table;
    std::vector<std::pair<std::string, std::string>> m_entries;
    std::size_t m_pos = 0;
    StringList m_empty;
};
