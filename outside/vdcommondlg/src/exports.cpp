// The functions of vdCommonDlg that the main program looks up by name.

#include "qb/export.h"
#include "vdcommondlg/exclusion.h"
#include "vdcommondlg/screenlock.h"

// The main frame's unlock of a locked screen.
QB_EXPORT_C pal::BOOL EX_SCREENLOCK(pal::HWND frame) {
    return vdcommondlg::RunScreenLock(frame);
}

// The excluded-codes dialog that zeldata offers its screens: the proposed codes, the code list
// (both arrays of pointers to 13-byte buffers) and its length, which OK rewrites.
QB_EXPORT_C int ASK_EXCLUSION_DLG(pal::LPARAM first, int candidateCount, char** candidates, int* codeCount,
                                  char** codes) {
    return vdcommondlg::AskExclusion(first, candidateCount, candidates, codeCount, codes);
}
