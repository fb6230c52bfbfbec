#pragma once

// The exports of the dialog library libzelcommondlg.so. Callers that link the library include
// this header; callers that load it by file name look the plain names up with dlsym.

#include <cstdint>

#include "pal/types.h"
#include "qb/export.h"

// --- library frame and registration ---

// --- order confirmation ---

// --- public dialog and quick trade ---

// --- message box ---

// --- symbol selection, watch-list groups, stock filter ---

// The code selection dialog, modal over `parent` (none when the handle is no window of this
// process): the codes of the array named `input1` fill the candidates (else the tree's first
// group does), those of `input2` the selection; Confirm empties the array named `output` and
// appends the chosen codes. Only the low 32 bits of `item_mask` (the tree's groups, 0 all) and
// `max_count` act. 2 without a window when `output` is empty, else the dialog's result (1
// confirmed, 2 cancelled).
QB_EXPORT_C int InvokeCodeSelectDlg(pal::HWND parent, std::uint64_t item_mask, std::uint64_t selected_mask,
                                    std::uint64_t excluded_mask, pal::DWORD option, int max_count,
                                    const char* input1, const char* input2, const char* output);

// --- script bindings, report, field editors ---
