#pragma once

// The order link of "rolutility.so": one process-wide record that a screen fills before it asks
// for the order menu of a symbol and price.

#include <cstdint>

#include "pal/types.h"
#include "qb/export.h"

// The order-link record: int a at byte 4, int b at 8, the symbol from 12 (up to byte 52), the
// price text from 53.
struct OrderLinkInfo {
    unsigned char bytes[80];
};
static_assert(sizeof(OrderLinkInfo) == 80);
inline constexpr int kOrderLinkA = 4;
inline constexpr int kOrderLinkB = 8;
inline constexpr int kOrderLinkSymbol = 12;
inline constexpr int kOrderLinkPrice = 53;

// What the last order menu was asked for (ours, for tests).
struct OrderMenuCall {
    pal::HWND window = 0;
    int a = 0;
    int b = 0;
    int flag = 0;
    char symbol[41] = {};  // bytes 12..52 of the record
    char price[28] = {};   // the price text from byte 53
};

extern "C" {
// Empties the record (all bytes 0).
QB_EXPORT void g_ClearOrderLinkInfo();
// The record, valid for the life of the process.
QB_EXPORT OrderLinkInfo* g_GetOrderLinkInfo();
// Takes a filled record as the current link (a record other than the library's is copied in).
QB_EXPORT void g_SetOrderLinkInfo(OrderLinkInfo* info);
// The order menu of the linked symbol and price for the window; the request is written to the
// debug output and kept for g_GetLastOrderMenu.
QB_EXPORT void g_CreateOrderMenu(pal::HWND window, int a, int b, int flag);
QB_EXPORT int g_GetLastOrderMenu(OrderMenuCall* out);
}
