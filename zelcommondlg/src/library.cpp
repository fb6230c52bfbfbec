// The library's process-wide state.

#include "internal.h"
#include "pal/resources.h"

namespace zelcommondlg {

pal::HINSTANCE LibraryInstance() {
    static const pal::HINSTANCE instance = pal::Resources::ModuleHandle(kResourceModule);
    return instance;
}

}  // namespace zelcommondlg
