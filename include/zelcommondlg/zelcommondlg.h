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

// --- script bindings, report, field editors ---
