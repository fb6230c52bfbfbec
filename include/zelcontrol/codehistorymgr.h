#pragma once

// The code history: the codes last entered in code editors (stock, ELW and index), pinned codes
// on top, kept in "SGHISTORYCODE.DAT" in the user folder, with change notices to registered
// windows. zelGetCodeHistoryMgr gives the one process-wide store.

#include <cstdint>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

inline constexpr pal::UINT WM_CEXHISTORY_CHANGED = 0x65D;
inline constexpr pal::WPARAM CEXHISTORY_ADD = 0x65E;
inline constexpr pal::WPARAM CEXHISTORY_REMOVE = 0x65F;
inline constexpr pal::WPARAM CEXHISTORY_RESET = 0x660;

// One entry of GetCodeList: pointers into the store and the code table, valid until the history
// changes.
struct CexHistoryEntry {
    const char* code;
    const char* name;
    const char* pinText;  // "Static" or "NonStatic"
};

class ICexCodeHistoryMgr {
public:
    virtual void SaveAll() = 0;
    virtual int AddCode(int tableId, const char* code, int notify) = 0;
    virtual int RemoveCode(const char* code, int tableId) = 0;
    virtual void ClearCodes(std::uint64_t sel, std::uint64_t reserved) = 0;
    virtual void GetCodeList(std::uint64_t sel, std::vector<CexHistoryEntry*>* out) = 0;
    virtual void GetCodeListEx(std::uint64_t sel, std::uint64_t option,
                               std::vector<CexHistoryEntry*>* out) = 0;
    virtual const char* GetLatestCode(std::uint64_t sel, int* outTableId) = 0;
    virtual const char* GetRecentCode(std::uint64_t sel, std::uint64_t option, int* outTableId) = 0;
    virtual int RegisterWindow(pal::HWND window) = 0;
    virtual void UnregisterWindow(pal::HWND window) = 0;
    virtual int FindCodeTable(const char* code, std::uint64_t sel) = 0;
    virtual int ReloadHistory(std::uint64_t sel) = 0;
    virtual int AddCodeEx(int tableId, const char* code, std::uint64_t reserved, int notify) = 0;
    virtual int AddCodePinned(int tableId, const char* code, int notify, int pinned) = 0;
    virtual int InsertCodeAt(int tableId, const char* code, int position, int notify, int pinned) = 0;

protected:
    ~ICexCodeHistoryMgr() = default;
};

// The process-wide store, made on the first call; never null.
QB_EXPORT ICexCodeHistoryMgr* zelGetCodeHistoryMgr();
