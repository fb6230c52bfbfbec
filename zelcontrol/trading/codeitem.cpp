// The code list item and the shared code lookups: which table holds a code, which group a text
// names, the codes of a group, and adding a code to a watch-list group.

#include "zelcontrol/codeitem.h"

#include <cstdlib>
#include <cstring>

#include "pal/dc.h"
#include "tradingdata.h"
#include "zelLang/zelLang.h"
#include "zeldata/codetable.h"

using zelcontrol::trading::Groups;
using zelcontrol::trading::Tables;

// Mode 1 stores the caller's pointers, which must then outlive the item. Other modes copy the
// texts, with null stored as an empty string.
CexCodeItem::CexCodeItem(int mode, const char* code, const char* name) : borrowed(mode) {
    if (borrowed == 1) {
        codePtr = code;
        namePtr = name;
    } else {
        codeText = code != nullptr ? code : "";
        nameText = name != nullptr ? name : "";
    }
}

// Never returns null: a null borrowed pointer reads as an empty string. For an owning item the
// pointer ends with the item or with a change to its text.
const char* CexCodeItem::GetCode() const {
    return borrowed == 1 ? (codePtr != nullptr ? codePtr : "") : codeText.c_str();
}

const char* CexCodeItem::GetName() const {
    return borrowed == 1 ? (namePtr != nullptr ? namePtr : "") : nameText.c_str();
}

// Built on the first call and shared by all callers, who must not delete it.
CCexGroupCodeMgr* GetGroupCodeMgr() {
    static CCexGroupCodeMgr mgr;
    return &mgr;
}

// Looks only at the low 32 bits. The order of the ids is also the search order when the result
// goes to FindTableOfCode, and no matching bit gives an empty list.
std::vector<int> TableIdsOfSelection(std::uint64_t sel) {
    const auto low = static_cast<std::uint32_t>(sel);
    std::vector<int> ids;
    if (low & CCES_STOCK) ids.push_back(static_cast<int>(zeldata::CT_TI_STOCK));
    if (low & CCES_INDEX) ids.push_back(static_cast<int>(zeldata::CT_TI_INDEX));
    if (low & CCES_ELW) ids.push_back(static_cast<int>(zeldata::CT_TI_ELW));
    return ids;
}

// The first table that holds the code wins. An empty id list or an unknown code gives -1.
int FindTableOfCode(const std::vector<int>& ids, const char* code) {
    for (int id : ids)
        if (Tables().Find(static_cast<unsigned>(id), code) != nullptr) return id;
    return -1;
}

// Searches the selected tables in the order stock, ELW, index and stops at the first hit. A
// selected table that is not available ends the search with 0, without trying the ones after it.
// The outputs may be null, and they are written only on a hit, with the code as the table itself
// stores it.
pal::BOOL FindCodeInTables(const char* code, std::uint64_t sel, const char** outCode, int* outTableId) {
    const auto low = static_cast<std::uint32_t>(sel);
    auto hit = [&](unsigned id) {
        const char* own = Tables().Find(id, code);
        if (own == nullptr) return false;
        if (outCode != nullptr) *outCode = own;
        if (outTableId != nullptr) *outTableId = static_cast<int>(id);
        return true;
    };
    if (low & CCES_STOCK) {
        if (!Tables().Available(zeldata::CT_TI_STOCK) ||
            !Tables().AnswersStockInterface(zeldata::CT_TI_STOCK))
            return 0;
        if (hit(zeldata::CT_TI_STOCK)) return 1;
    }
    if (low & CCES_ELW) {
        if (!Tables().Available(zeldata::CT_TI_ELW)) return 0;
        if (hit(zeldata::CT_TI_ELW)) return 1;
    }
    if (low & CCES_INDEX) {
        if (!Tables().Available(zeldata::CT_TI_INDEX)) return 0;
        if (hit(zeldata::CT_TI_INDEX)) return 1;
    }
    return 0;
}

// Appends one owned item per group, which the caller must delete. The return value is the number
// of groups even when out is null, and a group without a matching name gets an empty one.
int FillWatchGroups(std::vector<CexCodeItem*>* out) {
    zeldata::TextList keys, names;
    if (Groups().groupList) Groups().groupList(keys, names);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (out != nullptr)
            out->push_back(new CexCodeItem(0, keys[i].c_str(), i < names.size() ? names[i].c_str() : ""));
    return static_cast<int>(keys.size());
}

// Gives 0 and adds nothing when the source is not set or reports failure. Otherwise the items are
// the caller's to delete, as with FillWatchGroups.
int FillShortGroups(zeldata::IZelTiCodeMgr*, std::vector<CexCodeItem*>* out) {
    zeldata::TextList codes, names;
    if (!Groups().shortGroups || !Groups().shortGroups(codes, names)) return 0;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (out != nullptr)
            out->push_back(new CexCodeItem(0, codes[i].c_str(), i < names.size() ? names[i].c_str() : ""));
    return static_cast<int>(codes.size());
}

namespace {

// The group lists handed out here hold owned items; the caller owns the list.
void FreeItems(std::vector<CexCodeItem*>& items) {
    for (CexCodeItem* item : items)
        delete item;
    items.clear();
}

}  // namespace

// Watch groups are tried first, so a text that names both kinds counts as a watch group. With no
// table bit selected or a null text it returns before touching outType; when neither kind matches,
// outType becomes 0.
pal::BOOL ClassifyGroupText(CCexGroupCodeMgr*, const char* text, std::uint64_t sel, int* outType) {
    if ((static_cast<std::uint32_t>(sel) & (CCES_STOCK | CCES_INDEX | CCES_ELW)) == 0 || text == nullptr)
        return 0;
    std::vector<CexCodeItem*> groups;
    FillWatchGroups(&groups);
    bool found = false;
    for (const CexCodeItem* g : groups)
        found = found || std::strcmp(g->GetCode(), text) == 0;
    FreeItems(groups);
    if (found) {
        if (outType != nullptr) *outType = CEXGROUP_WATCH;
        return 1;
    }
    FillShortGroups(nullptr, &groups);
    for (const CexCodeItem* g : groups)
        found = found || std::strcmp(g->GetCode(), text) == 0;
    FreeItems(groups);
    if (outType != nullptr) *outType = found ? CEXGROUP_SHORT : 0;
    return found ? 1 : 0;
}

void FillWatchGroupCodes(const char* key, std::uint64_t sel, std::vector<CexCodeItem*>* out) {
    zeldata::TextList codes, names;
    // The key is read as a decimal number, so a null or non-numeric key asks for group 0.
    if (Groups().groupItems) Groups().groupItems(std::atoi(key != nullptr ? key : ""), codes, names);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::string code = codes[i];
        if (code.find('%') != std::string::npos) continue;
        // When indexes are selected, a four character code starting with U loses that letter
        // before the lookup: U001 is searched and listed as 001.
        if (code.size() == 4 && code[0] == 'U' && (static_cast<std::uint32_t>(sel) & CCES_INDEX))
            code.erase(0, 1);
        const char* own = nullptr;
        int table = 0;
        // Only codes held by a selected table are listed. Names are taken by the original position
        // i, so skipped codes do not shift them.
        if (FindCodeInTables(code.c_str(), sel, &own, &table) && out != nullptr)
            out->push_back(new CexCodeItem(0, code.c_str(), i < names.size() ? names[i].c_str() : ""));
    }
}

// Only the watch type adds codes. For other types out is left as it is and the result is still 1.
int FillGroupCodesByType(const char* key, int type, std::uint64_t sel, std::vector<CexCodeItem*>* out) {
    if (type == CEXGROUP_WATCH) FillWatchGroupCodes(key, sel, out);
    return 1;
}

// Refuses a full group first, then a code the group already holds, each with a message and a
// result of 0. A check whose callbacks are not set is skipped. After adding, the result is
// whatever saving and notifying returns.
int AddCodeToWatchGroup(int group, const char* code) {
    auto& g = Groups();
    if (g.groupCount && g.maxItems && g.groupCount(group) >= g.maxItems()) {
        if (g.message) g.message("Exceeded the stock registration limit.");
        return 0;
    }
    if (g.groupHolds && g.groupHolds(group, code)) {
        if (g.message) g.message("This Symbol is already registered to this group.");
        return 0;
    }
    if (g.addToGroup) g.addToGroup(group, code);
    return g.saveAndNotify ? g.saveAndNotify(0, static_cast<pal::WPARAM>(group)) : 0;
}

// Prefers the source that gives colour and mark together. Failing that, the colour comes from
// codeColor, or is 0, and the mark is 0. Both outputs are written on every path, so neither
// pointer may be null.
void GetCodeDisplayProperty(const char* code, pal::COLORREF* outColour, int* outMark) {
    pal::COLORREF colour = 0;
    int mark = 0;
    if (Groups().codeProperty && Groups().codeProperty(code, &colour, &mark)) {
        *outColour = colour;
        *outMark = mark;
        return;
    }
    *outColour = Groups().codeColor ? Groups().codeColor(code) : 0;
    *outMark = 0;
}

// Changes just the bytes a to z, whatever the locale, and works in place.
void MakeUpperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

pal::CSize MeasureProbeText(pal::CDC* dc, pal::CFont* font) {
    if (dc == nullptr) return pal::CSize{};
    pal::CFont* previous = dc->SelectObject(font);
    const pal::CSize size = dc->GetTextExtent(EXLC("?"));
    // The previous font goes back so the caller's device context is left as it was found.
    dc->SelectObject(previous);
    return size;
}
