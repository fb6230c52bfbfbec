// The in-process test library: the class kInprocClass (a TestCounter per instance) with the
// usual exports of an in-process server.

#include "pal/paths.h"
#include "qb/export.h"
#include "test_objects.h"

using namespace pal;

namespace {

const int kModuleMarker = 0;  // an address inside this library

com::ClassInfo Info() {
    com::ClassInfo info;
    info.clsid = comtest::kInprocClass;
    info.description = "PalComTest Counter Class";
    info.prog_id = comtest::kInprocProgId;
    info.version_independent_prog_id = comtest::kInprocIndependentProgId;
    info.inproc_server = ModulePathOf(&kModuleMarker);
    info.threading_model = "Apartment";
    return info;
}

}  // namespace

QB_EXPORT_C HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid != comtest::kInprocClass) return CLASS_E_CLASSNOTAVAILABLE;
    return com::MakeObject<com::ClassFactory<comtest::TestCounter>>()->QueryInterface(iid, object);
}

QB_EXPORT_C HRESULT DllCanUnloadNow() {
    return comtest::TestCounter::live == 0 ? S_OK : S_FALSE;
}

QB_EXPORT_C HRESULT DllRegisterServer() {
    return com::RegisterClassInfo(Info(), com::RegistrationScope::Machine);
}

QB_EXPORT_C HRESULT DllUnregisterServer() {
    return com::UnregisterClassInfo(Info(), com::RegistrationScope::Machine);
}
