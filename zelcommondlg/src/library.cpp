// The library's process-wide state: the instance handle, taken when the library is loaded.

#include "internal.h"
#include "pal/resources.h"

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

}  // namespace zelcommondlg
