// An in-process server library for the update tests: DllRegisterServer registers its class
// with this library's own path.

#include "pal/com/class_registry.h"
#include "pal/paths.h"
#include "qb/export.h"

namespace {

const int kModuleMarker = 0;

pal::com::ClassInfo Info() {
    pal::com::ClassInfo info;
    pal::CLSIDFromString("{6B0E2A51-95C4-4F0B-9A43-3C1D2E7F8A90}", &info.clsid);
    info.description = "Update test class";
    info.inproc_server = pal::ModulePathOf(&kModuleMarker);
    info.threading_model = "Apartment";
    return info;
}

}  // namespace

QB_EXPORT_C pal::HRESULT DllRegisterServer() {
    return pal::com::RegisterClassInfo(Info(), pal::com::RegistrationScope::User);
}

QB_EXPORT_C pal::HRESULT DllUnregisterServer() {
    return pal::com::UnregisterClassInfo(Info(), pal::com::RegistrationScope::User);
}
