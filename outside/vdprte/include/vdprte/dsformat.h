#pragma once

// The engine's text mask: a text shaped by an edit mask.
//
// A numeric text (an optional sign, digits with or without ',' separators, an optional
// decimal part) under a mask without '#' places takes the mask as a number picture: the integer digits fill
// the mask's 'Z' and '9' places before its '.' from the right; the places left over show ' ' for 'Z' and '0'
// for '9', and a ',' that stands among blanks becomes ' '; the decimal digits fill the places after the '.'
// from the left ('9' places left over show '0', 'Z' places ' '); a '-' sign is put in front of the first
// digit. Any other text fills the mask's 'Z', '9' and '#' places from the left, one character each; the other
// mask characters stand as they are, and the output ends after the last place filled.
//
// `out` receives the result with a terminating zero; `*length` gives the buffer's size on entry
// and the result's length on return. The result is cut to the buffer. Returns 0, or -1 when an
// argument is null or the size is not positive.

#include "qb/export.h"

namespace vdprte {

QB_EXPORT int ds_format(const char* mask, const char* text, char* out, int* length);

}  // namespace vdprte
