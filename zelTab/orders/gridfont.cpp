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
    // Font 0 is re-made in place, so that every cell that names index 0 takes the new size.
    if (pal::CFont* font = grid->GetFont(0)) {
        font->DeleteObject();
        font->CreateFontIndirect(&lf);
    } else if (grid->AddFont(lf) != 0) {
        return;
    }
    grid->SetDefFont(0);
    grid->RedrawAll();
}
