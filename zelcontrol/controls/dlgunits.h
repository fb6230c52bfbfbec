#pragma once

// Controls laid out in dialog units: their rectangle in pixels of the dialog that holds them.

#include "pal/dialog.h"

inline pal::RECT DialogUnitRect(const pal::CDialog& dlg, int x, int y, int cx, int cy) {
    pal::RECT rc{x, y, x + cx, y + cy};
    dlg.MapDialogRect(&rc);
    return rc;
}
