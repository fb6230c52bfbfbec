#pragma once

// What the system's tooltip controls of the test program hold for a tool of a window.

#include <string>

#include <QApplication>

#include "pal/controls/tooltip.h"

namespace vdsysmngtest {

// The text of the tool `id` of `wnd` in the tooltip control that holds it; empty while there is
// none.
inline std::string SystemTipText(pal::CWnd& wnd, pal::UINT_PTR id) {
    std::string text;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* tip = dynamic_cast<pal::CToolTipCtrl*>(w); tip != nullptr && text.empty())
            tip->GetText(text, &wnd, id);
    }
    return text;
}

}  // namespace vdsysmngtest
