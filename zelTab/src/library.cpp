// The library's entry point. Nothing runs when the library is loaded.

#include <new>

#include "tabwnd.h"

QB_EXPORT_C IZelTab* Get_Instance_ZelTab() {
    auto* screen = new (std::nothrow) CTabWnd();
    return screen != nullptr ? static_cast<IZelTab*>(screen) : nullptr;
}
