#pragma once

// Code lists and code lookups of the code editor family: the list entry (CexCodeItem), the
// selection word of code kinds, and the lookups that place a code in its code table, name a
// watch-list or short group, list a group's codes and add a code to a watch-list group.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace zeldata {
class IZelTiCodeMgr;
}
namespace pal {
class CDC;
class CFont;
class CSize;
}  // namespace pal

// The selection word: which code tables a caller works with (only the low 32 bits count).
inline constexpr std::uint64_t CCES_STOCK = 0x1;
inline constexpr std::uint64_t CCES_INDEX = 0x2;
inline constexpr std::uint64_t CCES_ELW = 0x4;

// Group kinds of ClassifyGroupText.
inline constexpr int CEXGROUP_WATCH = 3;
inline constexpr int CEXGROUP_SHORT = 4;

// One entry of a code list: borrowed text pointers (valid while their owner is unchanged) or
// owned copies.
class CexCodeItem {
public:
    CexCodeItem(int borrowed, const char* code, const char* name);
    const char* GetCode() const;
    const char* GetName() const;

    int borrowed;
    int itemMark = 0;  // 0 a code, 3 a watch-list group, 4 a short group
    const char* codePtr = nullptr;
    const char* namePtr = nullptr;
    const char* thirdPtr = nullptr;
    std::string codeText;
    std::string nameText;
    std::string thirdText;
};

// The process-wide stand-in for the group service; made on first request.
class CCexGroupCodeMgr {
public:
    virtual ~CCexGroupCodeMgr() = default;
};

QB_EXPORT CCexGroupCodeMgr* GetGroupCodeMgr();
// The table ids of a selection word, in the order stock, index, ELW.
QB_EXPORT std::vector<int> TableIdsOfSelection(std::uint64_t sel);
QB_EXPORT int FindTableOfCode(const std::vector<int>& ids, const char* code);
QB_EXPORT pal::BOOL FindCodeInTables(const char* code, std::uint64_t sel, const char** outCode,
                                     int* outTableId);
QB_EXPORT pal::BOOL ClassifyGroupText(CCexGroupCodeMgr* mgr, const char* text, std::uint64_t sel,
                                      int* outType);
QB_EXPORT int FillGroupCodesByType(const char* key, int type, std::uint64_t sel,
                                   std::vector<CexCodeItem*>* out);
QB_EXPORT int FillWatchGroups(std::vector<CexCodeItem*>* out);
QB_EXPORT void FillWatchGroupCodes(const char* key, std::uint64_t sel, std::vector<CexCodeItem*>* out);
QB_EXPORT int FillShortGroups(zeldata::IZelTiCodeMgr* codeMgr, std::vector<CexCodeItem*>* out);
QB_EXPORT int AddCodeToWatchGroup(int group, const char* code);
QB_EXPORT void GetCodeDisplayProperty(const char* code, pal::COLORREF* outColour, int* outMark);
QB_EXPORT void MakeUpperAscii(std::string& text);
// The extent of "?" in `font`.
QB_EXPORT pal::CSize MeasureProbeText(pal::CDC* dc, pal::CFont* font);
