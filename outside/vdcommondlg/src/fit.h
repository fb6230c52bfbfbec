#pragma once

// What the dialogs of vdCommonDlg share in their layout.

#include "pal/wnd.h"

namespace vdcommondlg {

// Makes the dialog's client area at least `bottom` pixels high (the lowest control and the margin
// below it), whatever its frame and caption take.
inline void FitClientHeight(pal::CWnd& dialog, int bottom) {
    pal::RECT client{};
    dialog.GetClientRect(&client);
    if (const int short_by = bottom - client.bottom; short_by > 0) {
        pal::RECT window{};
        dialog.GetWindowRect(&window);
        dialog.SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top + short_by,
                            pal::SWP_NOMOVE | pal::SWP_NOZORDER);
    }
}

}  // namespace vdcommondlg
