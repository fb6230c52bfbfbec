#pragma once

// The market-watch signal list: the process's list of market signals (name, key code, link code
// and display colour) that the market-watch screens show, kept in "VW8092.INI" in the user
// folder with the shipped "SIGLIST8092.DAT" as its default, and the windows told of a new list.

#include <cstdint>

#include "pal/types.h"
#include "qb/export.h"

namespace zeldata {

// One signal as callers exchange it (124 bytes). The texts are zero-terminated.
struct MWatchSignal {
    std::int32_t keyCode;
    std::int32_t linkCode;
    char colorName[12];
    std::int32_t colorValue;  // the COLORREF of colorName
    char signalName[100];
};
static_assert(sizeof(MWatchSignal) == 124, "a signal record is 124 bytes");

// The caller's block of SetSignals and GetSignals: `records` points to an array of `count`
// pointers, each to one signal record. The first two words are not used by the list.
struct MWatchSignalBlock {
    std::int32_t reserved1;
    std::int32_t reserved2;
    MWatchSignal** records;
};

// The market-watch list. All calls are made on the user interface thread.
class IZelMWatchMgr {
public:
    // Loads the list again and notifies the registered windows; true.
    virtual bool Reload() = 0;
    // With count > 0 the list becomes copies of the block's count records and the registered
    // windows are notified; count <= 0 does nothing. true; false (list unchanged) when the block,
    // its pointer array or one of its records is missing.
    virtual bool SetSignals(int count, const MWatchSignalBlock* block) = 0;
    // Copies the first count records of the list (at most GetCount of them) into the block's
    // records; true; false when the block or its pointer array is missing.
    virtual bool GetSignals(int count, const MWatchSignalBlock* block) = 0;
    virtual bool UnregisterWindow(pal::HWND window) = 0;
    // Appends the window once; a null handle or one that is not a window is ignored. true.
    virtual bool RegisterWindow(pal::HWND window) = 0;
    // The number of signals; true (false for a null out).
    virtual bool GetCount(int* count) = 0;
    virtual bool Reserved() = 0;
    // With flag bit 0: writes the list to "VW8092.INI" and deletes the object.
    virtual void Delete(unsigned flags) = 0;

protected:
    ~IZelMWatchMgr() = default;
};

// The process's list, created (and loaded) on the first call; the data manager owns it.
QB_EXPORT IZelMWatchMgr* zelGetIMWatchMgr();

}  // namespace zeldata
