// The registry of MDI children: key text and window to the child's interface.

#include <map>
#include <string>
#include <utility>

#include "zodori.h"

namespace {

// Maps a window to one child interface and the key it was registered under; the pointers are not
// owned, so a child must be removed before it goes.
struct MdiChildEntry {
    std::string key;
    IMDIChild* child = nullptr;
};

std::map<pal::HWND, MdiChildEntry>& MdiChildren() {
    static std::map<pal::HWND, MdiChildEntry> children;
    return children;
}

}  // namespace

QB_EXPORT_C void vdd_SetIMDIChild(const char* key, pal::HWND wnd, IMDIChild* child) {
    if (wnd == 0 || child == nullptr) return;
    // Registering a window again replaces its entry.
    MdiChildren()[wnd] = MdiChildEntry{key != nullptr ? key : "", child};
}

QB_EXPORT_C void vdd_RemoveIMDIChild(const char* key, pal::HWND wnd) {
    const auto it = MdiChildren().find(wnd);
    // The key must match too, so a removal under an outdated key leaves the newer registration
    // alone.
    if (it == MdiChildren().end() || it->second.key != (key != nullptr ? key : "")) return;
    MdiChildren().erase(it);
}

QB_EXPORT_C IMDIChild* vdd_GetIMDIChild(pal::HWND wnd) {
    const auto it = MdiChildren().find(wnd);
    return it == MdiChildren().end() ? nullptr : it->second.child;
}
