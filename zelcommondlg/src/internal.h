#pragma once

// What the dialogs of the library share.

#include "pal/handles.h"

namespace zelcommondlg {

// The library's own resource module: every dialog loads its bitmaps, cursors and strings by it.
inline constexpr const char* kResourceModule = "zelcommondlg";

// The handle of the library's resource module (the same for the whole process).
pal::HINSTANCE LibraryInstance();

}  // namespace zelcommondlg
