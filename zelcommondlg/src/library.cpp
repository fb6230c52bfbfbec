// The library's process-wide state: the instance handle, taken when the library is loaded; and
// the new buttons its dialogs make.

#include "internal.h"
#include "pal/controls/button.h"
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

}  // namespace zelcommondlg
