#pragma once

// The one-byte mark on a combo box's window object that says a compound control made the combo
// box for itself (value 1). A script screen's initial focus then gives the focus to that
// control, the combo box's parent, instead of the combo box.

#include "pal/types.h"
#include "pal/wnd.h"

namespace zelcontrol {

inline constexpr const char* kCompoundPartMark = "zelCompoundPart";

inline void SetCompoundPart(pal::CWnd* combo, pal::BYTE value) {
    if (combo != nullptr) combo->setProperty(kCompoundPartMark, static_cast<int>(value));
}

inline pal::BYTE GetCompoundPart(const pal::CWnd* combo) {
    return combo != nullptr ? static_cast<pal::BYTE>(combo->property(kCompoundPartMark).toInt()) : 0;
}

}  // namespace zelcontrol
