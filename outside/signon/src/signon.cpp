// The sign-on component: signs a user on at the host through the PC client and tells the
// outcome as events.

#include <dlfcn.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "pal/com.h"
#include "pal/message.h"
#include "pal/registry.h"
#include "qb/export.h"
#include "signon/signon.h"
#include "wexclient/izuzezedudaro.h"
#include "wexclient/wexclient_defs.h"

namespace signon {

namespace {

constexpr pal::LONG kErrorFlag = 0x20000000;
// Posted to the component's own window: a sign-on that ended before it reached the host.
constexpr pal::UINT kMsgEndedEarly = pal::WM_USER + 1;

// Notices of the PC client to its parent window when the link to the host (or the PC server)
// is gone.
bool IsLinkLost(pal::UINT msg) {
    static const pal::UINT lost = pal::RegisterWindowMessage("DISCONNECT_TCPMSG");
    static const pal::UINT killed = pal::RegisterWindowMessage("MSG_WEXSERVERKILL");
    return msg == lost || msg == killed;
}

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

// Clears a buffer that held a password or PIN when it goes out of scope.
class Wiped {
public:
    explicit Wiped(std::string& text) : text_(text) {}
    ~Wiped() { std::fill(text_.begin(), text_.end(), '\0'); }
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;

private:
    std::string& text_;
};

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
        std::string pw = pal::com::BstrToCp949(password);
        std::string new_pw = pal::com::BstrToCp949(new_password);
        const Wiped wipe_pw(pw), wipe_new_pw(new_pw);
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
                // The PC server's reason (a host it could not reach, a host key of this
                // installation it could not read) is this sign-on's outcome: it comes as a failure
                // event, as the host's refusals do, so that the user is told what failed. A
                // failure without a reason is the call's.
                pal::com::Bstr reason;
                client_->GetLastError(reason.Out());
                client_.reset();
                early_failure_ = pal::com::BstrToCp949(reason.get());
                if (early_failure_.empty()) return pal::E_FAIL;
                pal::PostMessage(GetSafeHwnd(), kMsgEndedEarly);
                return pal::S_OK;
            }
            // The client tells this window when the link to the host is lost.
            client_->SetParentHandle(static_cast<pal::ULONG>(GetSafeHwnd()));
        }
        user_type_ = type;
        pal::VARIANT user_type = Text(std::to_string(type)), none;
        client_->SetData(34, user_type, none);
        pal::VariantClear(&user_type);

        // The PC server keeps the credential (as a salted hash only) for the checks made later in
        // the session, the unlock of a locked screen among them: the new password when one is set.
        {
            pal::VARIANT credential = Text(new_pw.empty() ? pw : new_pw);
            client_->SetData(3, credential, none);
            if (credential.vt == pal::VT_BSTR && credential.bstrVal != nullptr)
                std::memset(credential.bstrVal, 0, pal::SysStringByteLen(credential.bstrVal));
            pal::VariantClear(&credential);
        }

        std::string request(kSignOnRequestSize, '\0');
        Put(request, 0, id, 45);
        Put(request, 45, pw, 45);
        Put(request, 90, new_pw, 45);
        pal::VARIANT record;
        pal::com::MakeByteArrayVariant(request.data(), static_cast<pal::ULONG>(request.size()), &record);
        client_->SetData(14, record, none);
        pal::VariantClear(&record);

        // The request travels enciphered: the password is in it.
        request_id_ = SendSecret(type == 1 ? "jxots.customer.login.prc" : "jxots.staff.login.prc", request);
        return request_id_ != 0 ? pal::S_OK : pal::E_FAIL;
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
        std::string pin = pal::com::BstrToCp949(new_pin);
        const Wiped wipe_pin(pin);
        if (pin.empty() || pin.size() > 45) return pal::E_INVALIDARG;
        if (!client_ || !signed_on_ || pin_request_id_ != 0) return pal::E_FAIL;
        std::string request(kPinResetRequestSize, '\0');
        const Wiped wipe_request(request);
        Put(request, 0, user_id_, 45);
        Put(request, 45, pin, 45);
        // The PIN is only sent, enciphered; the outcome comes as a later event 1.
        pin_request_id_ =
            SendSecret(user_type_ == 1 ? "jxots.customer.resetpin.prc" : "jxots.staff.resetpin.prc", request);
        return pin_request_id_ != 0 ? pal::S_OK : pal::E_FAIL;
    }

    pal::HRESULT FindConnectionPoint(pal::REFIID iid, pal::IConnectionPoint** point) override {
        return pal::com::FindConnectionPointIn({&events_}, iid, point);
    }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (msg == wexcli::WM_WEX_RP && client_ && request_id_ != 0 &&
            static_cast<pal::LONG>(wParam) == request_id_) {
            request_id_ = 0;
            OnReply(static_cast<pal::LONG>(lParam));
        } else if (msg == wexcli::WM_WEX_RP && client_ && pin_request_id_ != 0 &&
                   static_cast<pal::LONG>(wParam) == pin_request_id_) {
            pin_request_id_ = 0;
            OnPinReply(static_cast<pal::LONG>(lParam));
        } else if (msg == wexcli::WM_WEX_PB && notice_id_ != 0 &&
                   static_cast<pal::LONG>(wParam) == notice_id_) {
            OnNotice(reinterpret_cast<const wexcli::PB_DELIVERY*>(lParam));
        } else if (IsLinkLost(msg)) {
            OnLinkLost();
        } else if (msg == kMsgEndedEarly && !early_failure_.empty()) {
            AddRef();  // an event handler may release the component
            Fire(0, std::exchange(early_failure_, std::string()));
            Release();
        }
        return 0;
    }

private:
    // Sends an enciphered request (the cipher bit of the user flag) and wipes the buffer; the
    // request id, or 0.
    pal::LONG SendSecret(const char* subject, std::string& request) {
        pal::com::Bstr bstr(subject);
        pal::LONG id_out = 0;
        const pal::HRESULT hr =
            client_->SendZovRQ(static_cast<pal::LONG>(GetSafeHwnd()), 0, bstr.get(), Address(request.data()),
                               static_cast<pal::LONG>(request.size()),
                               static_cast<pal::LONG>(wexcli::UF_CIPHER), 30, pal::VARIANT_TRUE, 0, &id_out);
        std::fill(request.begin(), request.end(), '\0');
        return pal::SUCCEEDED(hr) && id_out >= 10 ? id_out : 0;
    }

    // Reads a reply; false (with the host's message) when it is an error or cannot be read.
    bool ReadReply(pal::LONG map_id, std::string* data, pal::LONG* size, std::string* error) {
        pal::com::Bstr subject, message;
        pal::LONG flag = 0;
        pal::VARIANT_BOOL order = pal::VARIANT_FALSE;
        *size = static_cast<pal::LONG>(data->size());
        const pal::HRESULT hr = client_->RecvWexRP(map_id, subject.Out(), Address(data->data()), size, &flag,
                                                   &order, message.Out());
        if (pal::SUCCEEDED(hr) && (flag & kErrorFlag) == 0 && *size >= 1) return true;
        *error = pal::com::BstrToCp949(message.get());
        if (error->empty() && *size > 0 && (flag & kErrorFlag) != 0)
            error->assign(data->data(), std::min<pal::LONG>(*size, 512));
        return false;
    }

    void OnPinReply(pal::LONG map_id) {
        AddRef();  // an event handler may release the component
        std::string data(256, '\0'), error;
        pal::LONG size = 0;
        if (ReadReply(map_id, &data, &size, &error) && data[0] == '0')
            Fire(1, "");
        else
            Fire(0, error.empty() ? "PIN reset failed." : error);
        Release();
    }

    // A repeat notice: a flag byte ('1' set), a 40-byte text, then the second text.
    void OnNotice(const wexcli::PB_DELIVERY* delivery) {
        if (delivery == nullptr || wexcli::FindDelivery(delivery) == wexcli::DeliveryKind::None ||
            delivery->pData == nullptr || delivery->lSize < 1)
            return;
        const auto* bytes = static_cast<const char*>(delivery->pData);
        const auto size = static_cast<std::size_t>(delivery->lSize);
        const auto field = [&](std::size_t from, std::size_t length) {
            if (from >= size) return std::string();
            std::string text(bytes + from, std::min(length, size - from));
            text.resize(std::strlen(text.c_str()));
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            return text;
        };
        const pal::VARIANT_BOOL flag = bytes[0] == '1' ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
        const pal::com::Bstr first(field(1, 40)), second(field(41, size));
        AddRef();
        events_.ForEachSink<_IExSignOnEvents>(
            [&](_IExSignOnEvents* sink) { sink->OnRepeatNotice(flag, first.get(), second.get()); });
        Release();
    }

    // The signed-on session ends with its link: a log-off.
    void OnLinkLost() {
        if (!signed_on_) return;
        signed_on_ = false;
        AddRef();
        events_.ForEachSink<_IExSignOnEvents>([](_IExSignOnEvents* sink) { sink->OnLogOff(); });
        Release();
    }

    void Subscribe() {
        if (notice_id_ != 0) return;
        pal::com::Bstr subject(kRepeatNoticeSubject);
        pal::LONG id = 0;
        if (pal::SUCCEEDED(client_->SendZovSB(static_cast<pal::LONG>(GetSafeHwnd()), wexcli::RECV_WINDOW,
                                              subject.get(), wexcli::SB_PLAIN, &id)) &&
            id > 0)
            notice_id_ = id;
    }

    void OnReply(pal::LONG map_id) {
        AddRef();  // an event handler may release the component
        std::string data(kSignOnReplySize + 1, '\0'), error;
        pal::LONG size = 0;
        if (!ReadReply(map_id, &data, &size, &error)) {
            Fire(0, error.empty() ? "Sign-on failed." : error);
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
            Subscribe();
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
        request_id_ = pin_request_id_ = notice_id_ = 0;
        early_failure_.clear();
    }

    pal::com::ConnectionPoint events_{*this, _IExSignOnEvents::kIid};
    pal::com::ComPtr<IZuzezeDudaro> client_;
    std::string project_, user_id_, server_key_;
    std::string early_failure_;  // the reason of a sign-on that ended before the host, until told
    pal::LONG request_id_ = 0, pin_request_id_ = 0, notice_id_ = 0;
    pal::DWORD user_type_ = 1;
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
