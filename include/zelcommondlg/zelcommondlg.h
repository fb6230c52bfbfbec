#pragma once

// The exports of the dialog library libzelcommondlg.so. Callers that link the library include
// this header; callers that load it by file name look the plain names up with dlsym.

#include "qb/export.h"

// --- library frame and registration ---

// --- order confirmation ---

// --- public dialog and quick trade ---

// --- message box ---

// --- symbol selection, watch-list groups, stock filter ---

// --- script bindings, report, field editors ---
