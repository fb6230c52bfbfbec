#pragma once

// What the price editor and price selection tests share.

#include <QApplication>
#include <QWidget>

#include "../trading/priceselect.h"

namespace pricetest {

// The price selection popup that is showing, if any.
inline CPriceSelectWnd* OpenPopup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = dynamic_cast<CPriceSelectWnd*>(w);
        if (popup != nullptr && popup->IsWindowVisible()) return popup;
    }
    return nullptr;
}

}  // namespace pricetest
