// A control library for the host window's tests: the class "PalComTest.Swatch" whose window
// fills itself with one colour and counts the live controls.

#include <memory>

#include "pal/com/axhost.h"
#include "pal/com/class_registry.h"
#include "pal/paths.h"
#include "qb/export.h"

using namespace pal;

namespace {

// Serves one window class to whoever loads this library. DllRegisterServer and DllUnregisterServer
// both pass the entry built by Info(), so the keys removed match the keys written.
// DllGetClassObject then hands out a factory whose Swatch objects make a green SwatchWnd on
// request.
constexpr CLSID kSwatchClass = com::MakeGuid("{0B7E5C11-3A2D-4F86-B1C4-7D9E2A6F3B01}");
// The address matters here, not the value: Info() gives it to ModulePathOf to fill inproc_server.
const int kModuleMarker = 0;

class SwatchWnd : public CWnd {
protected:
    void OnPaint() override {
        PAINTSTRUCT ps;
        CDC* dc = BeginPaint(&ps);
        RECT rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, RGB(0, 128, 0));
        EndPaint(&ps);
    }
};

// Owns its window through wnd_, which both methods hand to the shared helpers; the lambda leaves
// it to the helper when to construct the window.
class Swatch final : public com::ComObject<IAxControlWindow> {
public:
    HRESULT CreateControlWindow(HWND parent, const RECT& rect, HWND* window) override {
        return com::CreateControlWindowIn(
            wnd_, [&] { return std::make_unique<SwatchWnd>(); }, parent, rect, window);
    }
    HRESULT DestroyControlWindow() override { return com::DestroyControlWindowIn(wnd_); }

private:
    std::unique_ptr<SwatchWnd> wnd_;
};

com::ClassInfo Info() {
    com::ClassInfo info;
    info.clsid = kSwatchClass;
    info.description = "Swatch";
    info.prog_id = "PalComTest.Swatch.1";
    info.version_independent_prog_id = "PalComTest.Swatch";
    info.inproc_server = ModulePathOf(&kModuleMarker);
    info.threading_model = "Apartment";
    return info;
}

}  // namespace

QB_EXPORT_C HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid != kSwatchClass) return CLASS_E_CLASSNOTAVAILABLE;
    // The smart pointer from MakeObject dies with this statement, so the reference taken by
    // QueryInterface is what keeps the factory alive for the caller.
    return com::MakeObject<com::ClassFactory<Swatch>>()->QueryInterface(iid, object);
}

QB_EXPORT_C HRESULT DllRegisterServer() {
    return com::RegisterClassInfo(Info(), com::RegistrationScope::User);
}

QB_EXPORT_C HRESULT DllUnregisterServer() {
    return com::UnregisterClassInfo(Info(), com::RegistrationScope::User);
}
