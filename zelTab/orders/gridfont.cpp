// The grid font reset of the order views.

#include "gridfont.h"

#include "pal/gdi.h"
#include "ugrid/ugctrl.h"
#include "zeldrawing/font.h"

void ResetGridFont(CUGCtrl* grid) {
    if (grid == nullptr) return;
    pal::CFont* current = zelGetCFont(4);
    if (current == nullptr || current->GetSafeHandle() == nullptr) return;
    pal::LOGFONT lf{};
    if (current->GetLogFont(&lf) == 0) return;
    // The kit re-makes its default font (font index 0, in place, so every cell that names it
    // takes the new size), takes index 0 and redraws.
    if (grid->RemakeDefFont(lf) != UG_SUCCESS) return;
    grid->SetDefFont(0);
    // Texts of another size: the grid places its parts again (an order grid fits its columns
    // to the headings' new widths).
    grid->AdjustComponentSizes();
    grid->RedrawAll();
}
