// The watch-list groups and candidates of the watch-list group dialog.

#include "portgroups.h"

#include <cstdlib>

#include "zelcore/zelcore.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"

namespace {

// Null text counts as empty, and text made only of blanks, tabs and line ends gives an empty
// string. Blanks inside the text stay: " A 1 " gives "A 1".
std::string PortTrimmed(const char* text) {
    std::string s = text != nullptr ? text : "";
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A derivative's code begins with 'K', '1' or '4'.
bool IsDerivativeCode(const std::string& code) {
    return !code.empty() && (code[0] == 'K' || code[0] == '1' || code[0] == '4');
}

}  // namespace

CPortOut::CPortOut() {
    // Without the code manager the limit stays 0, and Load then leaves the dialog without groups.
    if (zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr()) m_nMaxItems = mgr->GetWatchMaxItemCount();
    Load();
}

CPortOut::~CPortOut() = default;

// The group stays owned by m_groups, so the pointer must not be kept across Load, which frees
// every group.
PORTGROUP* CPortOut::Find(int number) {
    auto it = m_groups.find(number);
    return it != m_groups.end() ? it->second.get() : nullptr;
}

const PORTGROUP* CPortOut::Find(int number) const {
    auto it = m_groups.find(number);
    return it != m_groups.end() ? it->second.get() : nullptr;
}

void CPortOut::Load() {
    // The old copy goes before the managers are checked: with either one absent the result is no
    // groups at all, never the earlier ones.
    m_groups.clear();
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
    if (port == nullptr || mgr == nullptr) return;
    zeldata::TextList numbers, names, counts;
    mgr->GetWatchGroupList(numbers, names, counts);
    // The list of numbers decides how many groups there are; a shorter list of names only leaves
    // the later names empty.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        auto group = std::make_unique<PORTGROUP>();
        group->nNumber = std::atoi(numbers[i].c_str());
        group->strName = i < names.size() ? names[i] : "";
        zeldata::TextList codes, item_names;
        // A result of 0 still keeps the group, just without items, so HasGroup finds it and it can
        // be filled.
        if (port->GetGroupItemList(group->nNumber, codes, item_names) != 0) {
            for (std::size_t k = 0; k < codes.size(); ++k) {
                PORTITEM item;
                // Keys start at 1, which leaves 0 to mean "not stored". Three codes get 1, 2 and
                // 3, and since the map runs in key order the manager's order is kept.
                item.nKey = ++group->nLastKey;
                item.strCode = codes[k];
                item.strName = k < item_names.size() ? item_names[k] : "";
                group->items[item.nKey] = item;
            }
        }
        const int number = group->nNumber;
        // A number listed twice ends with the later group; the earlier one is freed by this
        // assignment.
        m_groups[number] = std::move(group);
    }
}

int CPortOut::GetGroupList(std::vector<std::string>& numbers, std::vector<std::string>& names) const {
    numbers.clear();
    names.clear();
    for (const auto& [number, group] : m_groups) {
        // Both lists are filled in step, so equal indexes belong together. They run by ascending
        // group number, whatever order the manager listed them in.
        numbers.push_back(std::to_string(number));
        names.push_back(group->strName);
    }
    return static_cast<int>(numbers.size());
}

int CPortOut::GetGroupItems(int number, std::vector<PORTITEM>& items) const {
    items.clear();
    const PORTGROUP* group = Find(number);
    if (group == nullptr) return 0;
    for (const auto& [key, item] : group->items)
        items.push_back(item);
    return static_cast<int>(items.size());
}

bool CPortOut::HasGroup(int number) const {
    return Find(number) != nullptr;
}

bool CPortOut::RenameGroup(int number, const char* name) {
    PORTGROUP* group = Find(number);
    if (group == nullptr || name == nullptr) return false;
    group->strName = name;
    return true;
}

bool CPortOut::MarkGroupUsed(int number) {
    PORTGROUP* group = Find(number);
    if (group == nullptr) return false;
    // Save looks at this mark alone. Renaming a group or changing its items does not set it, so
    // such changes reach the manager only if the group was marked as well.
    group->bUsed = true;
    return true;
}

int CPortOut::ContainsItem(int number, const char* code, const char* name) const {
    const PORTGROUP* group = Find(number);
    if (group == nullptr || code == nullptr || name == nullptr) return 1;
    const std::string c = PortTrimmed(code), n = PortTrimmed(name);
    if (c.empty()) return 1;
    // For derivatives the name counts too: if the group holds "K1" named "A", then "K1" with "B"
    // gives 0 and may be added. With an ordinary code such as "05", the same code gives 1 whatever
    // the name.
    const bool derivative = IsDerivativeCode(c);
    for (const auto& [key, item] : group->items)
        if (item.strCode == c && (!derivative || item.strName == n)) return 1;
    return 0;
}

int CPortOut::AddItem(int number, PORTITEM& item) {
    PORTGROUP* group = Find(number);
    if (group == nullptr) return 0;
    // Neither duplicates nor the item limit are checked here; that is left to the caller, through
    // ContainsItem and GetMaxItemCount. RemoveItem does not lower nLastKey: after keys 1 to 3,
    // with 3 removed, the next item gets 4, so a removed key is not handed out again before
    // ClearGroup.
    item.nKey = ++group->nLastKey;
    group->items[item.nKey] = item;
    return item.nKey;
}

bool CPortOut::RemoveItem(int number, int key) {
    PORTGROUP* group = Find(number);
    return group != nullptr && group->items.erase(key) != 0;
}

bool CPortOut::ClearGroup(int number) {
    PORTGROUP* group = Find(number);
    if (group == nullptr) return false;
    // Numbering starts again at 1, so keys taken before this call may later stand for other items.
    // The group itself, its name and its used mark stay.
    group->nLastKey = 0;
    group->items.clear();
    return true;
}

bool CPortOut::GetItem(int number, int key, PORTITEM* item) const {
    const PORTGROUP* group = Find(number);
    // On failure the caller's item is left as it was, whereas CPortIN::GetItem blanks it.
    if (group == nullptr || item == nullptr) return false;
    auto it = group->items.find(key);
    if (it == group->items.end()) return false;
    *item = it->second;
    return true;
}

bool CPortOut::SetItem(int number, int key, const PORTITEM* item) {
    PORTGROUP* group = Find(number);
    if (group == nullptr || item == nullptr) return false;
    auto it = group->items.find(key);
    if (it == group->items.end()) return false;
    // The key inside the given item is ignored, so the stored nKey keeps matching its place in the
    // map and the item keeps its position.
    it->second.strCode = item->strCode;
    it->second.strName = item->strName;
    it->second.strText = item->strText;
    it->second.nNumber = item->nNumber;
    return true;
}

void CPortOut::Reorder(int number, const std::vector<int>& keys) {
    PORTGROUP* group = Find(number);
    if (group == nullptr) return;
    // The copy must be taken before ClearGroup empties the group. With items A, B, C under 1, 2, 3
    // and keys {3, 1}, C becomes 1, A becomes 2 and B is dropped.
    const std::map<int, PORTITEM> before = group->items;
    ClearGroup(number);
    for (int key : keys) {
        auto it = before.find(key);
        if (it == before.end()) continue;
        // AddItem writes the new key into what it is given, so it gets a copy; a key named twice
        // then finds the same entry again.
        PORTITEM item = it->second;
        AddItem(number, item);
    }
}

void CPortOut::Save() {
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    if (port == nullptr) return;
    for (const auto& [number, group] : m_groups) {
        // A group the user never opened keeps what the manager holds now (a cloud download
        // may have changed it since the dialog took its copy).
        if (!group->bUsed) continue;
        // The group is written anew as a whole, in key order, instead of only its differences.
        port->ResetGroup(number);
        port->SetGroupNameNoMark(number, group->strName.c_str());
        port->SetGroupChanged(number, 1);
        for (const auto& [key, item] : group->items)
            port->AddItemNoMark(number, item.strCode.c_str(), item.strName.c_str(), 1);
    }
    // Runs once after all groups, and also when none of them was marked as used.
    port->SaveAndNotify(0, static_cast<pal::WPARAM>(-1));
}

void CPortIN::Clear() {
    // The counter, the items and the code list are reset together; HasCode searches only m_codes,
    // so a code left there would block its item from being added again.
    m_nLastKey = 0;
    m_items.clear();
    m_codes.clear();
}

int CPortIN::LoadFromArray(const char* name) {
    Clear();
    zelcore::IZelFacility* facility = GetZelFacility();
    // Clear has already run, so a null or blank name leaves no candidates.
    if (name == nullptr || *name == '\0' || facility == nullptr) return 0;
    const int count = facility->GetGSACount(name);
    for (int i = 0; i < count; ++i) {
        const std::string text = facility->GetGSAAt(name, i);
        PORTITEM item;
        // "A1@x@y" gives "A1". Without an '@' find returns npos, and substr then takes the whole
        // text.
        item.strCode = text.substr(0, text.find('@'));
        AddItem(item);
    }
    // This can be less than the array's count, because AddItem refuses unknown and repeated codes.
    return static_cast<int>(m_items.size());
}

bool CPortIN::AddItem(PORTITEM& item) {
    zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
    if (mgr == nullptr || mgr->GetCodeKind(item.strCode.c_str()) == 0) return false;
    // The name is filled in before the duplicate check, so a caller whose code is refused as a
    // repeat still gets the name. The key is written only when the item is stored.
    if (item.strName.empty()) item.strName = mgr->GetName(item.strCode.c_str());
    if (HasCode(item.strCode.c_str())) return false;
    item.nKey = ++m_nLastKey;
    m_items[item.nKey] = item;
    m_codes.push_back(item.strCode);
    return true;
}

bool CPortIN::GetItem(int key, PORTITEM* item) const {
    if (item == nullptr) return false;
    *item = PORTITEM{};
    auto it = m_items.find(key);
    if (it == m_items.end()) return false;
    *item = it->second;
    return true;
}

bool CPortIN::HasCode(const char* code) const {
    if (code == nullptr) return false;
    for (const std::string& c : m_codes)
        if (c == code) return true;
    return false;
}
