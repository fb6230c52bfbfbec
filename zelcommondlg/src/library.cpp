// The library's process-wide state: the instance handle, taken when the library is loaded; and
// the new buttons its dialogs make.

#include "internal.h"

#include <algorithm>

#include "pal/controls/button.h"
#include "pal/gdi.h"
#include "pal/resources.h"
#include "zelcontrol/buttonex.h"

namespace zelcommondlg {
namespace {

// Made when the library is loaded, in place of an application object.
struct LibraryLoad {
    LibraryLoad() { LibraryInstance(); }
};
const LibraryLoad g_libraryLoad;

}  // namespace

pal::HINSTANCE LibraryInstance() {
    static const pal::HINSTANCE instance = pal::Resources::ModuleHandle(kResourceModule);
    return instance;
}

NewButton CreateNewButton() {
    zelcontrol::IButtonEx* button = zelCreateButton();
    if (button == nullptr) return {};
    auto* window = dynamic_cast<pal::CButton*>(button->GetWnd());
    if (window == nullptr) {
        button->GetUnknown()->Release();
        return {};
    }
    return {button, window};
}

void PlaceOver(pal::CWnd& window, pal::CWnd* over) {
    pal::RECT area{0, 0, pal::GetSystemMetrics(pal::SM_CXSCREEN), pal::GetSystemMetrics(pal::SM_CYSCREEN)};
    pal::RECT centre = area;
    if (over != nullptr && over->IsWindow() && over->IsWindowVisible() && !over->IsIconic())
        over->GetWindowRect(&centre);
    pal::RECT rc;
    window.GetWindowRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = (centre.left + centre.right - w) / 2, y = (centre.top + centre.bottom - h) / 2;
    x = std::clamp(x, static_cast<int>(area.left), std::max<int>(area.left, area.right - w));
    y = std::clamp(y, static_cast<int>(area.top), std::max<int>(area.top, area.bottom - h));
    window.MoveWindow(x, y, w, h, pal::FALSE);
}

}  // namespace zelcommondlg
