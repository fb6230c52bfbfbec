#pragma once

// The working data of the watch-list group dialog: CPortOut holds a copy of every watch-list
// group of the user and writes the groups the dialog showed back when the user confirms; CPortIN
// holds the candidate symbols the dialog offers. Both keep their symbols under small keys handed
// out in sequence; a group's key order is its stored order.

#include <map>
#include <memory>
#include <string>
#include <vector>

struct PORTITEM {
    int nKey = 0;  // 0 until stored
    std::string strCode;
    std::string strName;
    std::string strText;  // carried and copied, never filled here
    int nNumber = 0;      // carried and copied, never set here
};

struct PORTGROUP {
    int nNumber = 0;  // the watch-list manager's group number (700 up)
    std::string strName;
    bool bUsed = false;  // the dialog showed the group: it is written back, with the changed mark
    int nLastKey = 0;
    std::map<int, PORTITEM> items;
};

class CPortOut {
public:
    CPortOut();
    virtual ~CPortOut();
    CPortOut(const CPortOut&) = delete;
    CPortOut& operator=(const CPortOut&) = delete;

    void Load();
    int GetGroupList(std::vector<std::string>& numbers, std::vector<std::string>& names) const;
    int GetGroupItems(int number, std::vector<PORTITEM>& items) const;
    bool HasGroup(int number) const;
    bool RenameGroup(int number, const char* name);
    bool MarkGroupUsed(int number);
    // 1 when the item must not be added (no group, no code or name, a blank code, or the group
    // holds it: a derivative code with the same name, any other code at all), else 0.
    int ContainsItem(int number, const char* code, const char* name) const;
    // The new key (also written into `item`), 0 without the group.
    int AddItem(int number, PORTITEM& item);
    bool RemoveItem(int number, int key);
    bool ClearGroup(int number);
    bool GetItem(int number, int key, PORTITEM* item) const;
    bool SetItem(int number, int key, const PORTITEM* item);
    // Stores the group's items again in the order of `keys` (keys 1..n); items not named are
    // dropped, a key named twice is stored twice.
    void Reorder(int number, const std::vector<int>& keys);
    // Writes the groups the dialog showed back to the watch-list manager, which saves its files
    // and tells its other windows. Groups never shown are left as the manager has them now.
    void Save();

    int GetMaxItemCount() const { return m_nMaxItems; }

private:
    PORTGROUP* Find(int number);
    const PORTGROUP* Find(int number) const;

    int m_nMaxItems = 0;
    std::map<int, std::unique_ptr<PORTGROUP>> m_groups;
};

class CPortIN {
public:
    CPortIN() = default;
    virtual ~CPortIN() = default;

    void Clear();
    // The candidates of a facility global string array: the code of each text is the part
    // before its first '@'. Returns the number stored.
    int LoadFromArray(const char* name);
    // Stores a code the code manager knows and that is not stored yet (an empty name becomes the
    // code's name).
    bool AddItem(PORTITEM& item);
    bool GetItem(int key, PORTITEM* item) const;
    bool HasCode(const char* code) const;
    const std::map<int, PORTITEM>& Items() const { return m_items; }

private:
    int m_nLastKey = 0;
    std::map<int, PORTITEM> m_items;
    std::vector<std::string> m_codes;
};
