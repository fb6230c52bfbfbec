// The field manager: field sets of the grids from "sys_field.xml" (System folder) and the
// user's sets in "usr_field.xml" (User folder), read and written with the small XML reader.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datamgr.h"
#include "internal.h"
#include "pal/file_util.h"
#include "pal/paths.h"
#include "zeldata/fieldmgr.h"
#include "zeldata/smplxml.h"
#include "zelutil/zellog.h"

namespace zeldata {

namespace {

// Keeps three maps of field sets keyed by set ID: the base and system sets, both read from the
// system file, and the user sets that can be edited. LoadAll fills them in the order user, system,
// base, because the two later reads complete and then upgrade the user map. The indexed getters
// read the maps, while the setters and the insert, modify, reset and move calls change the user
// map in memory. SaveUserSet writes one user set back to the user file and can tell the registered
// listeners, who also hear of every move. zelGetIFieldMgr creates the manager on first use, which
// loads the files at once.
constexpr ZELLOG_TAG ZELLOG_TAG_ZEL_FIELD{"ZEL_FIELD", -1, nullptr};

void FieldLog(const std::string& text) {
    ZLOG_ERR0(ZELLOG_TAG_ZEL_FIELD, text.c_str());
}

// One column of a grid. The initial values here are what an element that lacks the attribute ends
// up with, and they differ from what the getters return for a missing item: an FITEM without UNIT
// reads as 0, but an index out of range reads as 1.
struct CFieldItem {
    int ID = 0;
    std::string NAME;
    int UNIT = 0;
    int UNIT_ENABLE = 0;
    std::string ALIGN = "right";
    int COL_WIDTH = 0;
    std::string VNAME;
    int VISIBLE = 0;
    int COMMA_USE = 0;
    int COMMA_ENABLE = 0;
    int COMMA_LIMIT = 0;
    int HIDDEN = 0;
    int FIX = 0;
    std::string VALUE;
};

// The items are held by pointer so that texts handed out stay put while the set grows.
struct CFieldSet {
    std::string ID;
    // Number, held as text, of the newest upgrade already applied to a user set. It stays empty
    // for sets read from the system file, and an empty text counts as 0 in LoadAll.
    std::string VER;
    std::vector<std::unique_ptr<CFieldItem>> items;

    CFieldSet() = default;
    // Copies every item into a new object, since the unique_ptr members rule out a default copy.
    // LoadAll relies on this when it makes a user set from a system set: edits to the user's copy
    // must not reach m_sys.
    CFieldSet(const CFieldSet& other) : ID(other.ID), VER(other.VER) {
        for (const auto& item : other.items)
            items.push_back(std::make_unique<CFieldItem>(*item));
    }
    CFieldSet& operator=(const CFieldSet&) = delete;
    // Declaring the copy constructor suppresses the implicit moves, so they are asked for here;
    // ReadFile moves each finished set into its map.
    CFieldSet(CFieldSet&&) = default;
    CFieldSet& operator=(CFieldSet&&) = default;

    // Linear search that returns the first item with the ID. Nothing stops a set from holding an
    // ID twice, and then only the first one can be reached by the setters.
    CFieldItem* Find(int id) const {
        for (const auto& item : items)
            if (item->ID == id) return item.get();
        return nullptr;
    }
};

using SetMap = std::map<std::string, CFieldSet>;
using Attributes = std::map<std::string, std::string>;

// Text that does not start with a number gives 0.
int Long(const std::string& text) {
    return static_cast<int>(std::atol(text.c_str()));
}

// Takes every item attribute the element carries; the others keep their value.
void ApplyAttributes(CFieldItem& item, const Attributes& a, bool with_id) {
    // The three helpers below leave the member untouched when the attribute is absent. That lets a
    // MODIFY element carry just the attributes it changes, and lets a new item keep its initial
    // values.
    const auto text = [&](const char* name, std::string& member) {
        if (auto it = a.find(name); it != a.end()) member = it->second;
    };
    const auto number = [&](const char* name, int& member, int (*read)(const std::string&)) {
        if (auto it = a.find(name); it != a.end()) member = read(it->second);
    };
    // Only the exact lower-case text "true" gives 1; any other text, "1" and "TRUE" included,
    // gives 0.
    const auto flag = [&](const char* name, int& member) {
        if (auto it = a.find(name); it != a.end()) member = it->second == "true" ? 1 : 0;
    };
    const auto atoi_ = [](const std::string& s) { return std::atoi(s.c_str()); };
    // LoadAll passes false for MODIFY elements, whose ID only names the item to change. The ID is
    // read as decimal, so the padded "0012" that SaveUserSet writes comes back as 12.
    if (with_id) number("ID", item.ID, atoi_);
    text("NAME", item.NAME);
    number("UNIT", item.UNIT, Long);
    flag("UNIT_ENABLE", item.UNIT_ENABLE);
    text("ALIGN", item.ALIGN);
    number("COL_WIDTH", item.COL_WIDTH, atoi_);
    text("VNAME", item.VNAME);
    flag("VISIBLE", item.VISIBLE);
    flag("COMMA_USE", item.COMMA_USE);
    flag("COMMA_ENABLE", item.COMMA_ENABLE);
    number("COMMA_LIMIT", item.COMMA_LIMIT, Long);
    flag("HIDDEN", item.HIDDEN);
    flag("FIX", item.FIX);
    text("VALUE", item.VALUE);
}

// Pairs the two parallel lists by position, stopping at the shorter one. When a name occurs twice,
// emplace keeps the first value. If the attributes cannot be read the map is empty, so callers
// that look for an ID skip the element.
Attributes AttributesOf(ISmplXMLParser& doc, XmlHandle element) {
    TextList names, values;
    Attributes out;
    if (doc.GetAttributes(element, names, values))
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            out.emplace(names[i], values[i]);
    return out;
}

// Gives the matching children as a separate list, so a caller such as RemoveSections can remove
// elements while it walks them.
std::vector<XmlHandle> Children(ISmplXMLParser& doc, XmlHandle parent, const char* name) {
    std::vector<XmlHandle> out;
    doc.GetChildren(parent, name, out);
    return out;
}

// The caller owns the parser. Handles obtained from a document are used only with that same
// document, so it has to outlive them.
std::unique_ptr<ISmplXMLParser> NewDoc() {
    return std::unique_ptr<ISmplXMLParser>(zelGetISmplXMLParser());
}

// Removes every TR of that set key; true when one was there. Every one goes, not only the first:
// the first TR of a key is the one read, so a save over a file that holds the key twice must
// leave the saved set as the only one, or the next load would read an older copy instead of it.
bool RemoveSections(ISmplXMLParser& doc, XmlHandle index, const std::string& key) {
    bool removed = false;
    for (XmlHandle tr : Children(doc, index, "TR")) {
        const Attributes a = AttributesOf(doc, tr);
        // A TR without an ID is left in the file, as ReadFile skips it too.
        if (auto it = a.find("ID"); it != a.end() && it->second == key) removed |= doc.RemoveElement(tr);
    }
    return removed;
}

// A file that can be read and holds nothing but line ends and blanks (empty included): the reader
// finds no line in it.
bool HoldsNoLine(const std::string& path) {
    // A file that cannot be read gives false, not true, so that SaveUserSet goes on to try loading
    // it and refuses to overwrite it.
    const auto bytes = pal::ReadWholeFile(path);
    return bytes && bytes->find_first_not_of(detail::kBlanks) == std::string::npos;
}

class CFieldMgr final : public IZelFieldMgr {
public:
    // Construction already loads the files, so no separate Init call is needed unless Term has
    // been called.
    CFieldMgr() { Init(); }
    ~CFieldMgr() override { Term(); }
    CFieldMgr(const CFieldMgr&) = delete;
    CFieldMgr& operator=(const CFieldMgr&) = delete;

    // Holds the bare pointer without owning it, so a listener must unregister before it is
    // destroyed. Registering the same one twice makes it hear each notice twice, and
    // UnregisterListener then takes away one entry per call.
    void RegisterListener(IFieldSetListener* listener) override {
        if (listener != nullptr) m_listeners.push_back(listener);
    }
    void UnregisterListener(IFieldSetListener* listener) override {
        const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (it != m_listeners.end()) m_listeners.erase(it);
    }
    // Does nothing while initialised. The paths must be set before LoadAll, which reads them. The
    // result of LoadAll is not looked at: with no readable files the manager still counts as
    // initialised, and its sets are simply absent.
    void Init() override {
        if (m_bInit) return;
        m_strUserPath = detail::JoinPath(detail::SysPath(5), "usr_field.xml");
        m_strBasePath = detail::JoinPath(detail::SysPath(3), "sys_field.xml");
        // Both paths name the same file, so m_base and m_sys start from the same sections; they
        // are read in two passes because each pass does different work on the user map.
        m_strSysPath = m_strBasePath;
        LoadAll();
        m_bInit = true;
    }
    // Drops the sets, which ends the life of every text pointer handed out by the getters. The
    // listeners stay registered, and a later Init reads the files again.
    void Term() override {
        if (!m_bInit) return;
        m_base.clear();
        m_sys.clear();
        m_user.clear();
        m_bInit = false;
    }
    bool LoadAll() override;

    int GetBaseItemCount(const char* k) override { return Count(m_base, k); }
    int GetSysItemCount(const char* k) override { return Count(m_sys, k); }
    int GetSysVisibleCount(const char* k) override { return VisibleCount(m_sys, k); }
    // The choice between user and system is made for the whole set. A user set that exists but is
    // empty gives 0 and does not fall back to the system set.
    int GetItemCount(const char* k) override { return HasUser(k) ? Count(m_user, k) : GetSysItemCount(k); }
    int GetVisibleCount(const char* k) override {
        return HasUser(k) ? VisibleCount(m_user, k) : GetSysVisibleCount(k);
    }
    // The getters from here on take a position in the set, from 0 up to the count less one, not an
    // item ID. A null or unknown key or a bad position gives the last argument as the result.
    int GetBaseItemId(const char* k, int i) override { return Get(m_base, k, i, &CFieldItem::ID, -1); }
    const char* GetBaseItemName(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::NAME, "");
    }
    int GetBaseItemUnit(const char* k, int i) override { return Get(m_base, k, i, &CFieldItem::UNIT, 1); }
    int GetBaseItemUnitEnable(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::UNIT_ENABLE, 0);
    }
    const char* GetBaseItemAlign(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::ALIGN, "");
    }
    int GetBaseItemColWidth(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::COL_WIDTH, 0);
    }
    const char* GetBaseItemVName(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::VNAME, "");
    }
    int GetBaseItemVisible(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::VISIBLE, 0);
    }
    int GetBaseItemCommaUse(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::COMMA_USE, 1);
    }
    int GetBaseItemCommaEnable(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::COMMA_ENABLE, 0);
    }
    int GetBaseItemCommaLimit(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::COMMA_LIMIT, 0);
    }
    int GetBaseItemHidden(const char* k, int i) override { return Get(m_base, k, i, &CFieldItem::HIDDEN, 0); }
    int GetBaseItemFix(const char* k, int i) override { return Get(m_base, k, i, &CFieldItem::FIX, 0); }
    const char* GetBaseItemValue(const char* k, int i) override {
        return Get(m_base, k, i, &CFieldItem::VALUE, "");
    }
    int GetSysItemId(const char* k, int i) override { return Get(m_sys, k, i, &CFieldItem::ID, -1); }
    const char* GetSysItemName(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::NAME, "");
    }
    int GetSysItemUnit(const char* k, int i) override { return Get(m_sys, k, i, &CFieldItem::UNIT, 1); }
    int GetSysItemUnitEnable(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::UNIT_ENABLE, 0);
    }
    const char* GetSysItemAlign(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::ALIGN, "");
    }
    int GetSysItemColWidth(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::COL_WIDTH, 0);
    }
    const char* GetSysItemVName(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::VNAME, "");
    }
    int GetSysItemVisible(const char* k, int i) override { return Get(m_sys, k, i, &CFieldItem::VISIBLE, 0); }
    int GetSysItemCommaUse(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::COMMA_USE, 1);
    }
    int GetSysItemCommaEnable(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::COMMA_ENABLE, 0);
    }
    int GetSysItemCommaLimit(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::COMMA_LIMIT, 0);
    }
    int GetSysItemHidden(const char* k, int i) override { return Get(m_sys, k, i, &CFieldItem::HIDDEN, 0); }
    int GetSysItemFix(const char* k, int i) override { return Get(m_sys, k, i, &CFieldItem::FIX, 0); }
    const char* GetSysItemValue(const char* k, int i) override {
        return Get(m_sys, k, i, &CFieldItem::VALUE, "");
    }
    int GetItemId(const char* k, int i) override { return GetUser(k, i, &CFieldItem::ID, -1); }
    const char* GetItemName(const char* k, int i) override { return GetUser(k, i, &CFieldItem::NAME, ""); }
    int GetItemUnit(const char* k, int i) override { return GetUser(k, i, &CFieldItem::UNIT, 1); }
    // The setters take an item ID, unlike the getters, which take a position. They change only the
    // set in memory, so SaveUserSet must follow for the change to last.
    int SetItemUnit(const char* k, int id, int v) override { return Set(k, id, &CFieldItem::UNIT, v); }
    int GetItemUnitEnable(const char* k, int i) override {
        return GetUser(k, i, &CFieldItem::UNIT_ENABLE, 0);
    }
    int SetItemUnitEnable(const char* k, int id, int v) override {
        return Set(k, id, &CFieldItem::UNIT_ENABLE, v);
    }
    const char* GetItemAlign(const char* k, int i) override { return GetUser(k, i, &CFieldItem::ALIGN, ""); }
    int SetItemAlign(const char* k, int id, const char* v) override {
        return Set(k, id, &CFieldItem::ALIGN, v);
    }
    int GetItemColWidth(const char* k, int i) override { return GetUser(k, i, &CFieldItem::COL_WIDTH, 0); }
    int SetItemColWidth(const char* k, int id, int v) override {
        return Set(k, id, &CFieldItem::COL_WIDTH, v);
    }
    const char* GetItemVName(const char* k, int i) override { return GetUser(k, i, &CFieldItem::VNAME, ""); }
    int SetItemVName(const char* k, int id, const char* v) override {
        return Set(k, id, &CFieldItem::VNAME, v);
    }
    int GetItemVisible(const char* k, int i) override { return GetUser(k, i, &CFieldItem::VISIBLE, 0); }
    int SetItemVisible(const char* k, int id, int v) override { return Set(k, id, &CFieldItem::VISIBLE, v); }
    int GetItemCommaUse(const char* k, int i) override { return GetUser(k, i, &CFieldItem::COMMA_USE, 1); }
    int SetItemCommaUse(const char* k, int id, int v) override {
        return Set(k, id, &CFieldItem::COMMA_USE, v);
    }
    int GetItemCommaEnable(const char* k, int i) override {
        return GetUser(k, i, &CFieldItem::COMMA_ENABLE, 0);
    }
    int SetItemCommaEnable(const char* k, int id, int v) override {
        return Set(k, id, &CFieldItem::COMMA_ENABLE, v);
    }
    int GetItemCommaLimit(const char* k, int i) override {
        return GetUser(k, i, &CFieldItem::COMMA_LIMIT, 0);
    }
    int SetItemCommaLimit(const char* k, int id, int v) override {
        return Set(k, id, &CFieldItem::COMMA_LIMIT, v);
    }
    int GetItemHidden(const char* k, int i) override { return GetUser(k, i, &CFieldItem::HIDDEN, 0); }
    int SetItemHidden(const char* k, int id, int v) override { return Set(k, id, &CFieldItem::HIDDEN, v); }
    int GetItemFix(const char* k, int i) override { return GetUser(k, i, &CFieldItem::FIX, 0); }
    int SetItemFix(const char* k, int id, int v) override { return Set(k, id, &CFieldItem::FIX, v); }
    const char* GetItemValue(const char* k, int i) override { return GetUser(k, i, &CFieldItem::VALUE, ""); }
    int SetItemValue(const char* k, int id, const char* v) override {
        return Set(k, id, &CFieldItem::VALUE, v);
    }
    bool HasBaseSet(const char* k) override { return Find(m_base, k) != nullptr; }
    bool HasSysSet(const char* k) override { return Find(m_sys, k) != nullptr; }
    // Answered from the keys seen in the user file, since m_user cannot tell: LoadAll also puts
    // copies of system sets there.
    bool HasUserFileSet(const char* k) override { return k != nullptr && m_userFileKeys.count(k) != 0; }
    // Empties the set but keeps it in the map with its ID and VER. It can then be refilled with
    // InsertUserItem or ModifyUserItem, which need an existing set, and saved under the same
    // version. Text pointers taken from its items are no longer valid afterwards.
    void ResetUserSet(const char* k) override {
        if (CFieldSet* set = Find(m_user, k)) set->items.clear();
    }
    void InsertUserItem(const char* k, int itemId, int visible) override {
        AppendBaseItem(k, itemId, visible);
    }
    // Appends a copy of the base item and then overrides some of its values; an item with the same
    // ID already in the set is not changed. A caller building a set therefore empties it first
    // with ResetUserSet and adds the items in display order. Values not passed here, such as NAME
    // or HIDDEN, come from the base item.
    void ModifyUserItem(const char* k, int itemId, int visible, const char* vname, const char* align,
                        int colWidth, int unit) override {
        if (CFieldItem* item = AppendBaseItem(k, itemId, visible)) {
            item->VNAME = vname != nullptr ? vname : "";
            item->ALIGN = align != nullptr ? align : "";
            item->COL_WIDTH = colWidth;
            item->UNIT = unit;
        }
    }
    const char* GetSysFilePath() override { return m_strBasePath.c_str(); }
    const char* GetSysFilePath2() override { return m_strSysPath.c_str(); }
    const char* GetUserFilePath() override { return m_strUserPath.c_str(); }
    bool SaveUserSet(const char* k, int notify) override;
    void MoveUserItem(const char* k, int movedId, int targetId, int mode) override;
    bool DoModalEditorEx(const char* k, pal::HWND parent) override;
    bool DoModalEditor(const char* k) override { return DoModalEditorEx(k, 0); }
    void NotifySetChanged(const char* k) override {
        // Works on a copy of the list, because a listener may register or unregister from within
        // OnFieldSetChanged, which would invalidate the iteration. A listener unregistered during
        // the round can still be called in it, so it must stay alive until the round ends.
        const std::vector<IFieldSetListener*> listeners = m_listeners;
        for (IFieldSetListener* listener : listeners)
            listener->OnFieldSetChanged(k);
    }
    void RemoveUserSet(const char* k) override;

private:
    // Serves both reading and editing. The const_cast is well defined because the maps passed in
    // are non-const members of the manager. A null key is turned away before it could be made into
    // a std::string.
    static CFieldSet* Find(const SetMap& map, const char* key) {
        if (key == nullptr) return nullptr;
        const auto it = map.find(key);
        return it == map.end() ? nullptr : const_cast<CFieldSet*>(&it->second);
    }
    bool HasUser(const char* k) const { return Find(m_user, k) != nullptr; }
    static int Count(const SetMap& map, const char* k) {
        const CFieldSet* set = Find(map, k);
        return set == nullptr ? 0 : static_cast<int>(set->items.size());
    }
    static int VisibleCount(const SetMap& map, const char* k) {
        const CFieldSet* set = Find(map, k);
        if (set == nullptr) return 0;
        return static_cast<int>(std::count_if(set->items.begin(), set->items.end(),
                                              [](const auto& i) { return i->VISIBLE != 0; }));
    }
    // The negative check comes before the cast to an unsigned type, where -1 would turn into a
    // huge position.
    static const CFieldItem* ItemAt(const SetMap& map, const char* k, int index) {
        const CFieldSet* set = Find(map, k);
        if (set == nullptr || index < 0 || static_cast<std::size_t>(index) >= set->items.size())
            return nullptr;
        return set->items[static_cast<std::size_t>(index)].get();
    }
    // The type of the member pointer picks between this overload and the text one below:
    // &CFieldItem::ID lands here, &CFieldItem::NAME there.
    static int Get(const SetMap& map, const char* k, int i, int CFieldItem::*member, int def) {
        const CFieldItem* item = ItemAt(map, k, i);
        return item != nullptr ? item->*member : def;
    }
    // The pointer returned belongs to the item. It survives additions to the set and moves within
    // it, but not a new value for that same text, nor the removal of the item or its set.
    static const char* Get(const SetMap& map, const char* k, int i, std::string CFieldItem::*member,
                           const char* def) {
        const CFieldItem* item = ItemAt(map, k, i);
        return item != nullptr ? (item->*member).c_str() : def;
    }
    // Reads the system set when there is no user set of that key. LoadAll gives each system key a
    // user set, so this matters mainly after RemoveUserSet.
    int GetUser(const char* k, int i, int CFieldItem::*member, int def) {
        return Get(HasUser(k) ? m_user : m_sys, k, i, member, def);
    }
    const char* GetUser(const char* k, int i, std::string CFieldItem::*member, const char* def) {
        return Get(HasUser(k) ? m_user : m_sys, k, i, member, def);
    }
    // Gives 1 when the value was stored and -1 when the user set or the item is missing. It never
    // creates a user set from the system one, and it does not tell the listeners.
    int Set(const char* k, int id, int CFieldItem::*member, int value) {
        CFieldSet* set = Find(m_user, k);
        CFieldItem* item = set != nullptr ? set->Find(id) : nullptr;
        if (item == nullptr) return -1;
        item->*member = value;
        return 1;
    }
    int Set(const char* k, int id, std::string CFieldItem::*member, const char* value) {
        CFieldSet* set = Find(m_user, k);
        CFieldItem* item = set != nullptr ? set->Find(id) : nullptr;
        if (item == nullptr) return -1;
        // Null is stored as an empty text, since assigning a null pointer to a std::string is
        // undefined.
        item->*member = value != nullptr ? value : "";
        return 1;
    }
    // Both the user set and the base item must exist, otherwise nothing is added and null comes
    // back. Items already in the set are not checked, so adding the same ID twice gives two
    // entries.
    CFieldItem* AppendBaseItem(const char* k, int itemId, int visible) {
        CFieldSet* user = Find(m_user, k);
        const CFieldSet* base = Find(m_base, k);
        const CFieldItem* from = base != nullptr ? base->Find(itemId) : nullptr;
        if (user == nullptr || from == nullptr) return nullptr;
        auto copy = std::make_unique<CFieldItem>(*from);
        copy->VISIBLE = visible;
        user->items.push_back(std::move(copy));
        return user->items.back().get();
    }
    // Reads the TR sections of a field file into `map` (the first TR of a key wins); false when
    // the file cannot be read or has no INDEX. `each` sees every TR with an ID after its set.
    template <class Each>
    bool ReadFile(const std::string& path, SetMap& map, bool with_ver, Each each);

    std::string m_strUserPath;
    std::string m_strBasePath;
    std::string m_strSysPath;
    SetMap m_base;
    SetMap m_sys;
    SetMap m_user;
    // Keys that LoadAll found in the user file itself, as opposed to user sets copied from the
    // system file.
    std::set<std::string> m_userFileKeys;
    bool m_bInit = false;
    std::vector<IFieldSetListener*> m_listeners;
};

// Builds each set completely, puts it in the map and only then calls `each`, so the callback can
// look the set up by its key. A callback also runs for a repeated key, when the map still holds
// the first set. The sets read so far are plain copies, so nothing depends on the document once
// this returns.
template <class Each>
bool CFieldMgr::ReadFile(const std::string& path, SetMap& map, bool with_ver, Each each) {
    auto doc = NewDoc();
    XmlHandle index = 0;
    if (!doc->LoadFile(path.c_str()) || !doc->FindChild(0, "INDEX", &index)) return false;
    for (XmlHandle tr : Children(*doc, index, "TR")) {
        const Attributes a = AttributesOf(*doc, tr);
        const auto id = a.find("ID");
        // Without an ID there is no key to store the set under.
        if (id == a.end()) continue;
        CFieldSet set;
        set.ID = id->second;
        // Only the user file is read with versions; a VER on a TR of the system file is ignored,
        // so sets taken from there start at version 0.
        if (with_ver)
            if (auto ver = a.find("VER"); ver != a.end()) set.VER = ver->second;
        for (XmlHandle f : Children(*doc, tr, "FITEM")) {
            auto item = std::make_unique<CFieldItem>();
            ApplyAttributes(*item, AttributesOf(*doc, f), true);
            set.items.push_back(std::move(item));
        }
        // The key is copied out first because the set is moved from in the next step, while `each`
        // still needs the key.
        const std::string key = set.ID;
        map.emplace(key, std::move(set));
        each(*doc, tr, key);
    }
    return true;
}

// Rebuilds all three maps, so unsaved edits and earlier text pointers are lost. The user file
// comes first so that its sets win over the system ones. Failure to read the user or system pass
// is ignored, as a user file need not exist; the result tells only whether the base pass could
// read its file.
bool CFieldMgr::LoadAll() {
    m_user.clear();
    ReadFile(m_strUserPath, m_user, true,
             [&](ISmplXMLParser&, XmlHandle, const std::string& key) { m_userFileKeys.insert(key); });

    m_sys.clear();
    ReadFile(m_strSysPath, m_sys, false, [&](ISmplXMLParser&, XmlHandle, const std::string& key) {
        // A key the user file lacks gets its own copy of the system set, so the setters have
        // something to edit. The at() cannot throw, as ReadFile has stored the set before this
        // runs.
        if (m_user.count(key) == 0) m_user.emplace(key, CFieldSet(m_sys.at(key)));
    });

    m_base.clear();
    // Upgrades of the base file: INSERT and MODIFY elements newer than the user set's VER. The
    // set's VER then takes the newest applied version, so that a saved set is not upgraded
    // again over the user's later edits.
    return ReadFile(m_strBasePath, m_base, false,
                    [&](ISmplXMLParser& doc, XmlHandle tr, const std::string& key) {
                        const auto user = m_user.find(key);
                        if (user == m_user.end()) return;
                        CFieldSet& set = user->second;
                        // A set copied from the system file has an empty VER, which gives 0 here,
                        // so any upgrade of version 1 or higher applies to it as well.
                        const int have = std::atoi(set.VER.c_str());
                        int newest = have;
                        // All INSERT elements are handled before any MODIFY, so a MODIFY can
                        // change an item that was added in the same run.
                        for (const char* kind : {"INSERT", "MODIFY"}) {
                            for (XmlHandle e : Children(doc, tr, kind)) {
                                const Attributes a = AttributesOf(doc, e);
                                const auto id = a.find("ID");
                                const auto ver = a.find("VER");
                                if (id == a.end() || ver == a.end()) continue;
                                const int version = std::atoi(ver->second.c_str());
                                // Compared with the version at the start, not with the newest so
                                // far, so the order of elements in the file does not matter. With
                                // VER 2 and elements of versions 5, 1 and 4, the first and last
                                // apply, the middle one is skipped, and VER becomes "5".
                                if (have >= version) continue;
                                const int item_id = std::atoi(id->second.c_str());
                                if (kind[0] == 'I') {
                                    // An item the set already has is kept with the user's values.
                                    // Skipping it here also means that it does not raise the
                                    // version.
                                    if (set.Find(item_id) != nullptr) continue;
                                    auto item = std::make_unique<CFieldItem>();
                                    ApplyAttributes(*item, a, true);
                                    set.items.push_back(std::move(item));
                                } else {
                                    CFieldItem* item = set.Find(item_id);
                                    // The user's set may no longer hold the item; a MODIFY does
                                    // not bring it back.
                                    if (item == nullptr) continue;
                                    ApplyAttributes(*item, a, false);
                                }
                                newest = std::max(newest, version);
                            }
                        }
                        if (newest > have) set.VER = std::to_string(newest);
                    });
}

// Replaces one set in the user file and keeps the others: the whole file is loaded, the old
// sections of this key are dropped, the new one is appended and the file is written again. It
// returns false without telling the listeners when the set is unknown or the existing file cannot
// be used.
bool CFieldMgr::SaveUserSet(const char* k, int notify) {
    const CFieldSet* set = Find(m_user, k);
    if (set == nullptr) return false;
    auto doc = NewDoc();
    XmlHandle index = 0;
    if (detail::FileExists(m_strUserPath) && !HoldsNoLine(m_strUserPath)) {
        // A user file that cannot be read is left as it is rather than replaced by one set; one
        // that holds no line (nothing but line ends and blanks) holds no set to keep.
        if (!doc->LoadFile(m_strUserPath.c_str())) {
            FieldLog("field set " + std::string(k) + " not saved: " + m_strUserPath + " is damaged");
            return false;
        }
        // A file that loads but has no INDEX is left alone too, as its content is not a field file
        // this code could extend.
        if (!doc->FindChild(0, "INDEX", &index)) return false;
        RemoveSections(*doc, index, set->ID);
    } else {
        // With no file, or a blank one, the document starts empty and gets its INDEX at the top
        // level, where ReadFile looks for it.
        doc->AddChild(0, "INDEX", &index);
    }
    XmlHandle tr = 0;
    doc->AddChild(index, "TR", &tr);
    doc->AddAttribute(tr, "ID", set->ID.c_str());
    // Storing the version is what keeps LoadAll from applying the same upgrades again after a
    // restart.
    doc->AddAttribute(tr, "VER", set->VER.c_str());
    for (const auto& item : set->items) {
        XmlHandle f = 0;
        doc->AddChild(tr, "FITEM", &f);
        char number[32];
        // Only 1 is written as "true". VisibleCount counts any value other than 0, so flags should
        // be set to 0 or 1 for the saved set to match the one in memory.
        const auto flag = [](int value) { return value == 1 ? "true" : "false"; };
        // Padded to at least four digits, so ID 12 becomes "0012"; a longer ID is written in full.
        std::snprintf(number, sizeof number, "%04d", item->ID);
        doc->AddAttribute(f, "ID", number);
        doc->AddAttribute(f, "NAME", item->NAME.c_str());
        std::snprintf(number, sizeof number, "%d", item->UNIT);
        doc->AddAttribute(f, "UNIT", number);
        doc->AddAttribute(f, "UNIT_ENABLE", flag(item->UNIT_ENABLE));
        doc->AddAttribute(f, "ALIGN", item->ALIGN.c_str());
        std::snprintf(number, sizeof number, "%d", item->COL_WIDTH);
        doc->AddAttribute(f, "COL_WIDTH", number);
        doc->AddAttribute(f, "VNAME", item->VNAME.c_str());
        doc->AddAttribute(f, "VISIBLE", flag(item->VISIBLE));
        doc->AddAttribute(f, "COMMA_USE", flag(item->COMMA_USE));
        doc->AddAttribute(f, "COMMA_ENABLE", flag(item->COMMA_ENABLE));
        std::snprintf(number, sizeof number, "%d", item->COMMA_LIMIT);
        doc->AddAttribute(f, "COMMA_LIMIT", number);
        doc->AddAttribute(f, "HIDDEN", flag(item->HIDDEN));
        doc->AddAttribute(f, "FIX", flag(item->FIX));
        doc->AddAttribute(f, "VALUE", item->VALUE.c_str());
    }
    const bool written = doc->SaveFile(m_strUserPath.c_str());
    if (!written) FieldLog("field set " + std::string(k) + " not saved: cannot write " + m_strUserPath);
    // The set in memory has changed whether or not the file took it: the listeners are told.
    if (notify != 0) NotifySetChanged(k);
    return written;
}

// Takes the set out of memory first, whatever happens to the file. Until the next LoadAll the
// getters then show the system set and the setters return -1; LoadAll makes a fresh user copy from
// the system file. The listeners are not told.
void CFieldMgr::RemoveUserSet(const char* k) {
    if (k == nullptr) return;
    m_user.erase(k);
    m_userFileKeys.erase(k);
    auto doc = NewDoc();
    XmlHandle index = 0;
    if (!doc->LoadFile(m_strUserPath.c_str()) || !doc->FindChild(0, "INDEX", &index)) return;
    // The file is written only when a section was really removed. If the write fails, the old
    // section is still in the file and the set returns with the next LoadAll.
    if (RemoveSections(*doc, index, k) && !doc->SaveFile(m_strUserPath.c_str()))
        FieldLog("field set " + std::string(k) + " not removed: cannot write " + m_strUserPath);
}

// Takes the moved item out and puts it back directly before the target. With IDs 1, 2, 3, 4 in
// mode 1, moving 1 to target 3 gives 2, 1, 3, 4, while moving 4 to target 2 changes nothing, since
// 2 does not come after 4. In another mode that second move gives 1, 4, 2, 3.
void CFieldMgr::MoveUserItem(const char* k, int movedId, int targetId, int mode) {
    // Without a user set nothing is done, not even the notice.
    CFieldSet* set = Find(m_user, k);
    if (set == nullptr) return;
    auto& items = set->items;
    const auto id_is = [](int id) { return [id](const auto& item) { return item->ID == id; }; };
    const auto moved = std::find_if(items.begin(), items.end(), id_is(movedId));
    if (moved != items.end()) {
        // The target is looked for after the moved item in mode 1, anywhere in other modes; a
        // missing target leaves the set as it was.
        const auto from = mode == 1 ? std::next(moved) : items.begin();
        // In mode 1 a target of -1 means the end of the set, and no item has to match it.
        const bool to_end = mode == 1 && targetId == -1;
        const auto target = std::find_if(from, items.end(), id_is(targetId));
        // In modes other than 1 the search can find the moved item itself; moving it before itself
        // is skipped.
        if (to_end || (target != items.end() && target != moved)) {
            // Ownership is taken out before the erase, which would otherwise destroy the item. The
            // slot left behind holds null, so no search by ID may run until it is erased.
            std::unique_ptr<CFieldItem> item = std::move(*moved);
            // The erase invalidates iterators from the moved position on, so the target is
            // remembered by the address of its item, which stays the same, and looked up again
            // afterwards.
            const CFieldItem* target_item = to_end ? nullptr : target->get();
            items.erase(moved);
            const auto at = to_end ? items.end()
                                   : std::find_if(items.begin(), items.end(),
                                                  [&](const auto& i) { return i.get() == target_item; });
            items.insert(at, std::move(item));
        }
    }
    // Told also when no item moved.
    NotifySetChanged(k);
}

// Opens the dialog library for this one call and closes it again afterwards. True comes back only
// when the dialog function returns 1; a library that cannot be loaded or lacks the function is
// logged and gives false.
bool CFieldMgr::DoModalEditorEx(const char* k, pal::HWND parent) {
    std::string tried;
    void* lib = detail::OpenDialogLibrary(tried);
    if (lib == nullptr) {
        FieldLog("field set editor not shown: cannot load " + tried);
        return false;
    }
    using Invoke = int (*)(pal::HWND, const char*);
    const auto invoke = reinterpret_cast<Invoke>(::dlsym(lib, "InvokeFieldEditorDlgByDll"));
    int result = 0;
    if (invoke == nullptr)
        FieldLog("field set editor not shown: the dialog library lacks InvokeFieldEditorDlgByDll");
    else
        result = invoke(parent, k);
    ::dlclose(lib);
    return result == 1;
}

}  // namespace

// Makes a new manager on each call and hands it to the caller; the shared one comes from
// zelGetIFieldMgr.
IZelFieldMgr* CreateFieldMgr() {
    return new CFieldMgr;
}

// The pointer is kept in the data manager, so later calls return the same object for as long as
// that member stays set.
IZelFieldMgr* zelGetIFieldMgr() {
    CZelDataMgr& mgr = DataMgr();
    if (mgr.m_pFieldMgr == nullptr) mgr.m_pFieldMgr = CreateFieldMgr();
    return mgr.m_pFieldMgr;
}

}  // namespace zeldata
