#pragma once

// The outside utility library "rolutility.so" (program folder), loaded by name: the registry
// of externally started script screens and the exchange record sent to them.

#include <cstdint>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {
class CWnd;
}

// The record that ASO_BroadSendData sends: up to 16 codes by index.
struct AsoExchangeData {
    std::int32_t count = 0;  // one past the highest index set
    char codes[16][32] = {};
};

// The message the registered screens receive (pal::RegisterWindowMessage of this name): wParam
// the sending screen's window, lParam the record, valid during the call.
inline constexpr const char* kAsoExchangeMessage = "ASO_EXCHANGEDATA";

extern "C" {
// Registers an externally started screen's window with its module name; a window registered
// again keeps one entry with the new name.
QB_EXPORT void ASO_Regist(pal::CWnd* screen, const char* module);
QB_EXPORT void ASO_UnRegist(pal::CWnd* screen);
QB_EXPORT void ASO_ClearStructData();
// Sets the code of an index (0 to 15; others are ignored), cut to 31 bytes.
QB_EXPORT void ASO_SetStructData(int index, const char* code);
// Sends the record to every registered screen but the sender whose window is live.
QB_EXPORT void ASO_BroadSendData(pal::CWnd* sender);
// The number of registered screens.
QB_EXPORT int ASO_GetRegistCount();
// The ELW portfolio dialog, modal over the parent (a handle that is not a window: no parent),
// naming the watch-list group and the caller's global string array: the group number when the
// user confirms, -1 when he cancels.
QB_EXPORT int rolutility_InvokeELWPortfolioDlg(pal::HWND parent, int group, const char* array_name);
}
