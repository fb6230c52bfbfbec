#pragma once

// What the dialogs of the library share.

#include "pal/handles.h"

namespace pal {
class CButton;
class CWnd;
}  // namespace pal
namespace zelcontrol {
class IButtonEx;
}

namespace zelcommondlg {

// The library's own resource module: every dialog loads its bitmaps, cursors and strings by it.
// There is no current resource module to switch: each load names this module, so the dialogs
// find their resources whatever module their caller uses, and nothing has to be restored.
inline constexpr const char* kResourceModule = "zelcommondlg";

// The handle of the library's resource module (the same for the whole process), taken when the
// library is loaded.
pal::HINSTANCE LibraryInstance();

// A new button of zelCreateButton and its push-button window, not yet made. A button without
// such a window is released: both are null then.
struct NewButton {
    zelcontrol::IButtonEx* button = nullptr;
    pal::CButton* window = nullptr;
};
NewButton CreateNewButton();

// Centres a top-level window over `over`, or over the screen when `over` is missing, hidden or
// minimised; kept on the screen. The screen stands for the nearest monitor's work area: the
// platform serves one monitor and answers no work-area origin.
void PlaceOver(pal::CWnd& window, pal::CWnd* over);

}  // namespace zelcommondlg
