#pragma once

// Script entries of the layout methods every container type offers (layout mode, ResizeEx).

#include "pal/types.h"

namespace zelcontrol {

template <class T>
pal::DWORD CtnGetLayoutMode(T* self) {
    return static_cast<pal::DWORD>(self->GetLayoutMode());
}
template <class T>
pal::DWORD CtnSetLayoutMode(T* self, pal::DWORD mode) {
    return static_cast<pal::DWORD>(self->SetLayoutMode(static_cast<int>(mode)));
}
template <class T>
void CtnResizeEx(T* self, int w, int h, pal::DWORD flags) {
    self->ResizeEx(w, h, flags);
}

}  // namespace zelcontrol
