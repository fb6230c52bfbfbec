// The registration entries and the kept stubs of the library.

#include "internal.h"
#include "pal/com/class_registry.h"
#include "pal/com/typelib.h"
#include "pal/paths.h"
#include "zelcommondlg/zelcommondlg.h"

namespace zelcommondlg {
namespace {

constexpr pal::GUID kFrameAppId = pal::com::MakeGuid("{A9341D6A-2C3F-45E9-88F7-0B7FECC8EA09}");
constexpr pal::GUID kFrameLibId = pal::com::MakeGuid("{34A1B90D-CACA-442C-AA80-CD65223B1AB6}");
constexpr pal::com::RegistrationScope kFrameScope = pal::com::RegistrationScope::Machine;

// The library's type library: named, versioned, and empty. The platform's description has no help
// text, so the version key's value is the library's name rather than a help line.
const pal::com::TypeLibDescription& FrameTypeLib() {
    static const pal::com::TypeLibDescription description{kFrameLibId, 1, 0, "zelcommondlgLib", {}};
    return description;
}

std::string FrameLibraryPath() {
    return pal::ModulePathOf(reinterpret_cast<const void*>(&FrameTypeLib));
}

// Under AppID the library is keyed by its own file name, as any program file is.
std::string FrameLibraryFileName() {
    const std::string path = FrameLibraryPath();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace
}  // namespace zelcommondlg

using namespace zelcommondlg;

QB_EXPORT_C pal::HRESULT DllRegisterServer() {
    // The application id; as the registration script's, its result decides nothing.
    pal::com::RegisterAppId(kFrameAppId, "zelcommondlg", FrameLibraryFileName(), kFrameScope);
    // The type library; the library has no classes to register after it.
    return pal::com::RegisterTypeLibDescription(FrameTypeLib(), FrameLibraryPath(), kFrameScope);
}

QB_EXPORT_C pal::HRESULT DllUnregisterServer() {
    pal::com::UnregisterAppId(kFrameAppId, FrameLibraryFileName(), kFrameScope);
    return pal::com::UnregisterTypeLibDescription(FrameTypeLib(), kFrameScope);
}

// The library offers no class, so no object of it can hold it loaded.
QB_EXPORT_C pal::HRESULT DllCanUnloadNow() {
    return pal::S_OK;
}

QB_EXPORT_C pal::HRESULT DllGetClassObject(pal::REFCLSID, pal::REFIID, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    *object = nullptr;
    return pal::CLASS_E_CLASSNOTAVAILABLE;
}

// The description of the type library, by which the platform's type-library loader serves it.
QB_EXPORT_C const pal::com::TypeLibDescription* DllGetTypeLibDescription() {
    return &FrameTypeLib();
}

QB_EXPORT_C int InvokeAppSetupDlg(int, int, int) {
    return 0;
}

QB_EXPORT_C int InvokeAutoOrderYakwanCheck(int, int, int, int) {
    return 0;
}
