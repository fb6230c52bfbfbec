#pragma once

// Exports of zelLang: display-text marking and numbered keyword texts.
//
// Every literal user-interface text passes through EXLC (or EXLC2) before it is shown;
// both hand back the very pointer they were given, so the call marks a text as a display
// text without changing it. ZELLC answers a numbered text of the installed language from
// the keyword files of the installation's "lang" folder.

#include "qb/export.h"

// Returns `text` itself.
QB_EXPORT_C const char* EXLC(const char* text);
// Returns `text` itself; the first argument is ignored.
QB_EXPORT_C const char* EXLC2(int unused, const char* text);
// The text of item `index` of keyword file `file` (taken as an unsigned 16-bit number) in
// the installed language. Found texts stay valid while zelLang is loaded. A missing item
// answers "!%05d,%d" (number, index), e.g. "!01234,7", from one string shared by the whole
// process that the next miss (on any thread) rewrites; copy it before the next call.
QB_EXPORT_C const char* ZELLC(int file, short index);
