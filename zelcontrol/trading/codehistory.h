/*
 * Keeps recently used codes as one record per 64-bit key, each record holding its items in list
 * order plus load and dirty marks. One manager class owns the records behind the abstract
 * interface, and the edits, queries and reloads that callers make go through it. Window handles
 * are held beside the records, outside any single key, so they belong to the manager as a whole.
 */
#pragma once

// CCexCodeHistory: the code history store behind ICexCodeHistoryMgr.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zelcontrol/codehistorymgr.h"

namespace zelcontrol::trading {

struct CexHistoryItem {
    int tableId = 0;
    std::string code;
    int pinned = 0;
    CexHistoryEntry entry{};  // what GetCodeList hands out for this item
};

struct CexHistoryRecord {
    std::uint64_t key = 0;
    int loaded = 0;
    int dirty = 0;
    // A std::list leaves its elements in place when others are added or removed, so a pointer to
    // an item's entry stays valid until that very item is erased.
    std::list<CexHistoryItem> items;
};

class CCexCodeHistory final : public ICexCodeHistoryMgr {
public:
    CCexCodeHistory() = default;
    ~CCexCodeHistory() = default;

    void SaveAll() override;
    int AddCode(int tableId, const char* code, int notify) override;
    int RemoveCode(const char* code, int tableId) override;
    void ClearCodes(std::uint64_t sel, std::uint64_t reserved) override;
    void GetCodeList(std::uint64_t sel, std::vector<CexHistoryEntry*>* out) override;
    void GetCodeListEx(std::uint64_t sel, std::uint64_t option, std::vector<CexHistoryEntry*>* out) override;
    const char* GetLatestCode(std::uint64_t sel, int* outTableId) override;
    const char* GetRecentCode(std::uint64_t sel, std::uint64_t option, int* outTableId) override;
    int RegisterWindow(pal::HWND window) override;
    void UnregisterWindow(pal::HWND window) override;
    int FindCodeTable(const char* code, std::uint64_t sel) override;
    int ReloadHistory(std::uint64_t sel) override;
    int AddCodeEx(int tableId, const char* code, std::uint64_t reserved, int notify) override;
    int AddCodePinned(int tableId, const char* code, int notify, int pinned) override;
    int InsertCodeAt(int tableId, const char* code, int position, int notify, int pinned) override;

    // The history of key 1, when it exists.
    const CexHistoryRecord* History() const;

private:
    CexHistoryRecord& Ensure();
    void Load(CexHistoryRecord& h);
    bool Save(CexHistoryRecord& h);
    int Insert(int tableId, const char* code, int position, int notify, int pinned, bool keepPinned);
    void Notify(pal::WPARAM kind, pal::LPARAM lParam);

    // Holding each record by unique_ptr keeps its address fixed when the vector grows, so a
    // reference or pointer to a record outlives later additions.
    std::vector<std::unique_ptr<CexHistoryRecord>> m_histories;  // in creation order
    std::vector<pal::HWND> m_windows;
};

}  // namespace zelcontrol::trading
