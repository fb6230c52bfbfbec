// The sign-on component: signs a user on at the host through the PC client and tells the
// outcome as events.

#include <dlfcn.h>

#include <cstring>
#include <random>
#include <string>

#include "pal/com.h"
#include "pal/message.h"
#include "pal/registry.h"
#include "qb/export.h"
#include "signon/signon.h"
#include "wexclient/izuzezedudaro.h"

namespace signon {

namespace {

constexpr pal::UINT kWmWexRp = 2025;
constexpr pal::UINT kWmPinReset = pal::WM_USER + 40;
constexpr pal::LONG kErrorFlag = 0x20000000;

std::string NewServerKey() {
    std::random_device random;
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%04X%08X}", random(), random() & 0xFFFF,
                  random() & 0xFFFF, random() & 0xFFFF, random() & 0xFFFF, random());
    return text;
}

pal::VARIANT Address(const void* p) {
    pal::VARIANT v;
    v.vt = pal::VT_I8;
    v.llVal = static_cast<pal::LONGLONG>(reinterpret_cast<std::intptr_t>(p));
    return v;
}

pal::VARIANT Text(const std::string& text) {
    pal::VARIANT v;
    v.vt = pal::VT_BSTR;
    v.bstrVal = pal::com::BstrFromCp949(text);
    return v;
}

void Put(std::string& record, std::size_t offset, const std::string& text, std::size_t size) {
    std::memcpy(record.data() + offset, text.data(), std::min(text.size(), size));
}

}  // namespace

class CExSignOn : public pal::com::ComObject<IExSignOn, pal::IConnectionPointContainer>,
                  public pal::MessageTarget {
public:
    CExSignOn() { CreateHandle("ExSignOn", "ExSignOn"); }
    ~CExSignOn() override {
        DestroyHandle();
        CloseClient();
    }

    pal::HRESULT SignOn(pal::BSTR project, pal::BSTR user_id, pal::BSTR password,
                        pal::BSTR new_password) override {
        project_ = pal::com::BstrToCp949(project);
        const std::string id = pal::com::BstrToCp949(user_id);
        const std::string pw = pal::com::BstrToCp949(password);
        const std::string new_pw = pal::com::BstrToCp949(new_password);
        if (project_.empty() || id.empty()) return pal::E_INVALIDARG;
        user_id_ = id;
        const std::string root = "Software\\Quillbarrow\\" + project_;
        const std::string address =
            pal::Registry::GetString(pal::HKEY_CURRENT_USER, root + "\\SVRINFO", "SERVER").value_or("");
        const pal::DWORD port =
            pal::Registry::GetDword(pal::HKEY_CURRENT_USER, root + "\\SVRINFO", "PORT").value_or(0);
        const pal::DWORD type =
            pal::Registry::GetDword(pal::HKEY_CURRENT_USER, root + "\\OPTIONS", "LOGIN_USER_TYPE")
                .value_or(1);
        if (address.empty() || port == 0) return pal::E_FAIL;
        if (!client_) {
            if (pal::FAILED(pal::CoCreateInstance(CLSID_ZuzezeDudaro, nullptr, pal::CLSCTX_INPROC_SERVER,
                                                  IZuzezeDudaro::kIid, client_.put_void())))
                return pal::E_FAIL;
            server_key_ = NewServerKey();
            pal::com::Bstr key(server_key_), prj(project_), addr(address);
            if (pal::FAILED(
                    client_->Connect(key.get(), prj.get(), addr.get(), static_cast<pal::LONG>(port)))) {
                client_.reset();
                return pal::E_FAIL;
            }
        }
        pal::VARIANT user_type = Text(std::to_string(type)), none;
        client_->SetData(34, user_type, none);
        pal::VariantClear(&user_type);

        std::string request(kSignOnRequestSize, '\0');
        Put(request, 0, id, 45);
        Put(request, 45, pw, 45);
        Put(request, 90, new_pw, 45);
        pal::VARIANT record;
        pal::com::MakeByteArrayVariant(request.data(), static_cast<pal::ULONG>(request.size()), &record);
        client_->SetData(14, record, none);
        pal::VariantClear(&record);

        const std::string subject = type == 1 ? "jxots.customer.login.prc" : "jxots.staff.login.prc";
        pal::com::Bstr bstr(subject);
        pal::LONG id_out = 0;
        // The request travels enciphered (request flag 8): the password is in it.
        const pal::HRESULT hr =
            client_->SendZovRQ(static_cast<pal::LONG>(GetSafeHwnd()), 0, bstr.get(), Address(request.data()),
                               kSignOnRequestSize, 0, 30, pal::VARIANT_TRUE, 8, &id_out);
        std::fill(request.begin(), request.end(), '\0');
        if (pal::FAILED(hr) || id_out < 10) return pal::E_FAIL;
        request_id_ = id_out;
        return pal::S_OK;
    }

    pal::HRESULT Close() override {
        CloseClient();
        return pal::S_OK;
    }

    pal::HRESULT QuerySession(pal::VARIANT* value) override {
        if (value) pal::VariantInit(value);
        return client_ && signed_on_ ? pal::S_OK : pal::E_FAIL;
    }

    pal::HRESULT GetInfoObject(pal::IUnknown** object) override {
        if (!object) return pal::E_POINTER;
        *object = nullptr;
        if (!client_) return pal::E_FAIL;
        return client_->QueryInterface(pal::IUnknown::kIid, reinterpret_cast<void**>(object));
    }

    pal::HRESULT ResetPIN(pal::BSTR new_pin) override {
        if (!client_ || pal::com::BstrToCp949(new_pin).empty()) return pal::E_INVALIDARG;
        // The new PIN is the host's affair; the outcome comes as a later event.
        pal::PostMessage(GetSafeHwnd(), kWmPinReset, 0, 0);
        return pal::S_OK;
    }

    pal::HRESULT FindConnectionPoint(pal::REFIID iid, pal::IConnectionPoint** point) override {
        return pal::com::FindConnectionPointIn({&events_}, iid, point);
    }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (msg == kWmWexRp && client_ && static_cast<pal::LONG>(wParam) == request_id_) {
            OnReply(static_cast<pal::LONG>(lParam));
        } else if (msg == kWmPinReset) {
            Fire(1, "");
        }
        return 0;
    }

private:
    void OnReply(pal::LONG map_id) {
        AddRef();  // an event handler may release the component
        std::string data(kSignOnReplySize + 1, '\0');
        pal::com::Bstr subject, message;
        pal::LONG size = static_cast<pal::LONG>(data.size()), flag = 0;
        pal::VARIANT_BOOL order = pal::VARIANT_FALSE;
        const pal::HRESULT hr = client_->RecvWexRP(map_id, subject.Out(), Address(data.data()), &size, &flag,
                                                   &order, message.Out());
        if (pal::FAILED(hr) || (flag & kErrorFlag) != 0 || size < 1) {
            std::string text = pal::com::BstrToCp949(message.get());
            if (text.empty() && size > 0 && (flag & kErrorFlag) != 0)
                text.assign(data.data(), std::min<pal::LONG>(size, 512));
            Fire(0, text.empty() ? "Sign-on failed." : text);
            Release();
            return;
        }
        const char status = data[0];
        std::string record(data.data() + 1, static_cast<std::size_t>(size - 1));
        record.resize(kSignOnReplySize, '\0');
        std::memset(record.data(), 0, 45);
        Put(record, 0, user_id_, 45);
        pal::VARIANT rp, none;
        pal::com::MakeByteArrayVariant(record.data(), kSignOnReplySize, &rp);
        client_->SetData(15, rp, none);
        pal::VariantClear(&rp);
        if (status == 'P') {
            Fire(2, "");
        } else {
            signed_on_ = true;
            pal::VARIANT on = Text("1");
            client_->SetData(28, on, none);
            pal::VariantClear(&on);
            Fire(status == 'N' ? 3 : 1, "");
        }
        Release();
    }

    void Fire(long kind, const std::string& message) {
        pal::com::Bstr a(""), m(message), c("");
        events_.ForEachSink<_IExSignOnEvents>(
            [&](_IExSignOnEvents* sink) { sink->OnSignOnResult(kind, a.get(), m.get(), c.get()); });
    }

    void CloseClient() {
        if (client_) client_->Close();
        client_.reset();
        signed_on_ = false;
    }

    pal::com::ConnectionPoint events_{*this, _IExSignOnEvents::kIid};
    pal::com::ComPtr<IZuzezeDudaro> client_;
    std::string project_, user_id_, server_key_;
    pal::LONG request_id_ = 0;
    bool signed_on_ = false;
};

namespace {

std::string OwnLibraryPath() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info);
    return info.dli_fname ? info.dli_fname : "";
}

pal::com::ClassInfo SignOnClassInfo() {
    pal::com::ClassInfo info;
    info.clsid = CLSID_ExSignOn;
    info.description = "ExSignOn Class";
    info.inproc_server = OwnLibraryPath();
    info.threading_model = "Apartment";
    return info;
}

}  // namespace
}  // namespace signon

QB_EXPORT_C pal::HRESULT DllGetClassObject(pal::REFCLSID clsid, pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_ExSignOn) return pal::CLASS_E_CLASSNOTAVAILABLE;
    return pal::com::MakeObject<pal::com::ClassFactory<signon::CExSignOn>>()->QueryInterface(iid, object);
}

QB_EXPORT_C pal::HRESULT DllCanUnloadNow() {
    return pal::S_FALSE;
}

QB_EXPORT_C pal::HRESULT DllRegisterServer() {
    return pal::com::RegisterClassInfo(signon::SignOnClassInfo(), pal::com::RegistrationScope::Machine);
}

QB_EXPORT_C pal::HRESULT DllUnregisterServer() {
    return pal::com::UnregisterClassInfo(signon::SignOnClassInfo(), pal::com::RegistrationScope::Machine);
}
