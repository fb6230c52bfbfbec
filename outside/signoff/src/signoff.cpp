// The sign-off's outside component. This installation holds no session of its own in it: the
// component answers that it has nothing to end, and the sign-off goes on.

#include <string>

#include "pal/paths.h"
#include "qb/export.h"
#include "signoff/signoff.h"

namespace signoff {
namespace {

// An in-process COM server whose component keeps no state. DllGetClassObject hands out a class
// factory for it, and a caller that then asks HasSession gets 0, so by the interface's protocol
// EndSession is not reached. Registration and unregistration both work from the one description
// built by SignOffClassInfo.
class CSignOffOutside final : public pal::com::ComObject<ISignOffOutside> {
public:
    // IDispatch: the component is called through its table only.
    pal::HRESULT GetTypeInfoCount(pal::UINT* count) override {
        // The count is cleared although the call fails, so a caller that ignores the result still
        // reads zero type descriptions.
        if (count != nullptr) *count = 0;
        return pal::E_NOTIMPL;
    }
    pal::HRESULT GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetIDsOfNames(pal::REFIID, pal::LPOLESTR*, pal::UINT, pal::LCID, pal::DISPID*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT Invoke(pal::DISPID, pal::REFIID, pal::LCID, pal::WORD, pal::DISPPARAMS*, pal::VARIANT*,
                        pal::EXCEPINFO*, pal::UINT*) override {
        return pal::E_NOTIMPL;
    }

    // The reserved places need bodies because one left pure would keep the class abstract and the
    // factory could not create it.
    pal::HRESULT Reserved7() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved8() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved9() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved10() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved11() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved12() override { return pal::E_NOTIMPL; }
    pal::HRESULT EndSession(pal::LONG* value) override {
        // Only the pointer is checked; the value behind it is neither read nor changed, so -1 gets
        // no special handling.
        return value != nullptr ? pal::S_OK : pal::E_POINTER;
    }
    pal::HRESULT Reserved14() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved15() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved16() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved17() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved18() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved19() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved20() override { return pal::E_NOTIMPL; }
    pal::HRESULT HasSession(pal::SHORT* result) override {
        if (result == nullptr) return pal::E_POINTER;
        *result = 0;
        // S_OK says only that the question was answered; the answer itself is the 0 in the result.
        return pal::S_OK;
    }
};

pal::com::ClassInfo SignOffClassInfo() {
    pal::com::ClassInfo info;
    info.clsid = CLSID_SignOffOutside;
    info.description = "SignOffOutside Class";
    // A static lives inside this library's image, so its address leads to the library's own path;
    // a stack variable's would not.
    static const int anchor = 0;
    info.inproc_server = pal::ModulePathOf(&anchor);
    info.threading_model = "Apartment";
    return info;
}

}  // namespace
}  // namespace signoff

QB_EXPORT_C pal::HRESULT DllGetClassObject(pal::REFCLSID clsid, pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    *object = nullptr;
    // The out pointer is already null here, so a refused class id leaves the caller no stale
    // pointer.
    if (clsid != CLSID_SignOffOutside) return pal::CLASS_E_CLASSNOTAVAILABLE;
    // The interface id is asked of the factory, not of the component.
    return pal::com::MakeObject<pal::com::ClassFactory<signoff::CSignOffOutside>>()->QueryInterface(iid,
                                                                                                    object);
}

QB_EXPORT_C pal::HRESULT DllCanUnloadNow() {
    // S_FALSE in every case keeps COM from unloading the library, so no count of live objects is
    // needed.
    return pal::S_FALSE;
}

QB_EXPORT_C pal::HRESULT DllRegisterServer() {
    return pal::com::RegisterClassInfo(signoff::SignOffClassInfo(), pal::com::RegistrationScope::Machine);
}

QB_EXPORT_C pal::HRESULT DllUnregisterServer() {
    // The scope must match the one used to register.
    return pal::com::UnregisterClassInfo(signoff::SignOffClassInfo(), pal::com::RegistrationScope::Machine);
}
