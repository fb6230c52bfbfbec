#pragma once

// The sample screen modules of the "Screen" folder, as tests see them: each module records what
// its screens were told, and answers these exports.

// The calls the module's screens received, one per line ("SetSite", "StartScreen 2007",
// "Notify8 999", "Notify10 1", "Notify11 2 262147 0", "Release"), copied into out (cut to size).
using ScreensCallsFn = int (*)(char* out, int size);
inline constexpr const char* kScreensCallsExport = "screens_Calls";
// Screen objects of the module that are alive.
using ScreensLiveFn = int (*)();
inline constexpr const char* kScreensLiveExport = "screens_Live";

// The symbol that a click in the chart sample (screen 6002) asks for.
inline constexpr const char* kScreensPickedSymbol = "000660";

// The sample order-entry module (scr0395): the control ids of its form (edits for the account,
// symbol, price and volume, the side button that switches Buy and Sell, the order button).
inline constexpr int kOrderEntryAccountId = 101;
inline constexpr int kOrderEntrySymbolId = 102;
inline constexpr int kOrderEntryPriceId = 103;
inline constexpr int kOrderEntryVolumeId = 104;
inline constexpr int kOrderEntrySideId = 105;
inline constexpr int kOrderEntryOrderId = 106;
