#pragma once

// The exports of the dialog library libzelcommondlg.so. Callers that link the library include
// this header; callers that load it by file name look the plain names up with dlsym.

#include <map>
#include <set>
#include <string>

#include "pal/types.h"
#include "qb/export.h"

// --- library frame and registration ---

// --- order confirmation ---

// --- public dialog and quick trade ---

// --- message box ---

// --- symbol selection, watch-list groups, stock filter ---

// The stock filter of a screen: a map from security kind (the code master's stock kind: 8 common
// stock, 0 foreign common stock, 12 warrant, 11 derivative warrant, 5 preferred, 2 ETF, 10 unit
// trust) to 0 or 1, kept as the section of the filter number in "Filter.ini" of the User folder.
// Lets the user edit the filter (a parent handle that is not a window: no parent); on IDOK the
// settings hold the seven kinds, or nothing when the master switch "Stock Type" is off. A
// failed write of the file is shown to the user; the settings still apply. IDOK 1, IDCANCEL 2.
QB_EXPORT_C int InvokeFilterDlg(pal::HWND parent, const char* caption, int filter_id,
                                std::map<int, int>& settings);
// The stored filter; without a file common stock only. Always 0.
QB_EXPORT_C int LoadFilterInfo(int filter_id, std::map<int, int>& settings);
// The codes that pass the filter (kinds missing from the settings are added as 0). 0 with an
// empty set when nothing is filtered out, and also when the chosen kinds hold no codes (kinds 11
// and 12 have none): callers read 0 as "all symbols".
QB_EXPORT_C int GetFilterSymbols(std::map<int, int>& settings, std::set<std::string>& codes);

// The watch-list groups of the user (a parent handle that is not a window: no parent). Kinds 0
// to 3 edit the groups (0 and 3 the plain layout, 1 with the holding columns, 2 with the portfolio
// tree as a source of candidates): the candidates come from the global string array `array_name`
// of the facility, `group` (700 up) is shown first, a group holds at most `max_items` symbols (0:
// the watch-list manager's maximum); on Confirm the groups shown are written back, the array
// holds the codes of the current group and the result is that group's number, else -1. Kind 4
// runs the ELW portfolio dialog of "rolutility.so" in the program folder: its result, 0 when the
// library lacks it, -1 when the library does not load. Other kinds: -1.
QB_EXPORT_C int InvokePortfolioDlg(pal::HWND parent, int kind, int group, const char* array_name,
                                   int max_items);

// --- script bindings, report, field editors ---
