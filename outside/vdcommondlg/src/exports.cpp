// The functions of vdCommonDlg that the main program looks up by name.

#include "qb/export.h"
#include "vdcommondlg/screenlock.h"

// The main frame's unlock of a locked screen.
QB_EXPORT_C pal::BOOL EX_SCREENLOCK(pal::HWND frame) {
    return vdcommondlg::RunScreenLock(frame);
}
