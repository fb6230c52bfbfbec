#pragma once

// The clock of the sign-off dialog's Escape lock. Tests put in their own tick so that the
// lock's end is reached without waiting.

#include "pal/types.h"
#include "qb/export.h"

namespace wexmain {

using TickSource = pal::DWORD (*)();

// The millisecond tick that the sign-off dialog reads; null goes back to pal::GetTickCount.
QB_EXPORT void SetLogOffTickSource(TickSource tick);

}  // namespace wexmain
