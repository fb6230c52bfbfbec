/*
 * Hosts the sign-on component inside a window and turns its COM events into messages for the
 * parent. CreateComponent makes the component on first need and connects a sink to it; the other
 * calls go through it, so none has to be ordered after another. Events reach the window through
 * the sink and are turned into a result in m_nResult, m_bExit or m_bLogOff, followed by a
 * WM_EXSIGNON_SELF post that WindowProc forwards to the parent as WM_EXSIGNON_RESULT. The parent
 * therefore reacts after the component's callback has returned. Release undoes the connection and
 * closes the component, after which a later call would create a new one.
 */
#include "exsignon_wnd.h"

#include <cstdlib>

#include "pal/msgbox.h"
#include "starter_controls.h"
#include "starter_services.h"
#include "wexclient/izuzezedudaro.h"

namespace qbstarter {

// Receives the component's events and passes them to the window. The owner pointer is not owning:
// the component may hold a reference to the sink beyond the window's interest in it, so each
// handler checks the pointer and still answers S_OK once it is detached.
class CExSignOnWnd::Sink : public pal::com::ComObject<_IExSignOnEvents> {
public:
    explicit Sink(CExSignOnWnd* owner) : owner_(owner) {}
    void Detach() { owner_ = nullptr; }
    pal::HRESULT OnSignOnResult(pal::LONG kind, pal::BSTR, pal::BSTR message, pal::BSTR) override {
        if (owner_) owner_->OnSignOnResult(kind, pal::com::BstrToCp949(message));
        return pal::S_OK;
    }
    pal::HRESULT OnLogOff() override {
        if (owner_) owner_->OnLogOff();
        return pal::S_OK;
    }
    pal::HRESULT OnRepeatNotice(pal::VARIANT_BOOL, pal::BSTR, pal::BSTR) override {
        if (owner_) owner_->OnRepeatNotice();
        return pal::S_OK;
    }

private:
    CExSignOnWnd* owner_;
};

namespace {

std::string TrimRight(std::string text) {
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// The PC client object of the component's session.
pal::com::ComPtr<IZuzezeDudaro> InfoObject(IExSignOn* component) {
    pal::com::ComPtr<pal::IUnknown> object;
    // Both a failed call and a successful call without an object give an empty pointer, so callers
    // need a single null check.
    if (pal::FAILED(component->GetInfoObject(object.put())) || !object) return {};
    pal::com::ComPtr<IZuzezeDudaro> client;
    if (pal::FAILED(object->QueryInterface(IZuzezeDudaro::kIid, client.put_void()))) return {};
    return client;
}

}  // namespace

CExSignOnWnd::CExSignOnWnd() = default;

CExSignOnWnd::~CExSignOnWnd() {
    Release();
}

bool CExSignOnWnd::CreateComponent() {
    if (!component_) {
        pal::com::ComPtr<IExSignOn> made;
        if (pal::FAILED(pal::CoCreateInstance(CLSID_ExSignOn, nullptr, pal::CLSCTX_ALL, IExSignOn::kIid,
                                              made.put_void())) ||
            !made)
            return false;
        component_ = made;
        // The sink is kept in sink_ as well as advised, so that Release can still reach and detach
        // it when the connection failed. Without a connection the component is used all the same,
        // but advised_ stays false.
        auto sink = pal::com::MakeObject<Sink>(this);
        sink_ = pal::com::ComPtr<pal::IUnknown>(sink->GetUnknown());
        pal::com::ComPtr<pal::IConnectionPointContainer> container;
        if (pal::SUCCEEDED(
                component_->QueryInterface(pal::IID_IConnectionPointContainer, container.put_void()))) {
            pal::com::ComPtr<pal::IConnectionPoint> point;
            if (pal::SUCCEEDED(container->FindConnectionPoint(_IExSignOnEvents::kIid, point.put())))
                advised_ = pal::SUCCEEDED(point->Advise(sink_.get(), &cookie_));
        }
    }
    SetRegDword("OPTIONS", "CHECK_WEXCLIENT", 1);
    return true;
}

bool CExSignOnWnd::SignOn() {
    // An ID is required together with at least one of the two passwords. True means that the
    // request was accepted; the outcome arrives later through OnSignOnResult.
    if (m_strUserId.empty() || (m_strPassword.empty() && m_strNewPassword.empty())) return false;
    if (!CreateComponent()) return false;
    pal::com::Bstr project("trade"), id(m_strUserId), password(m_strPassword), new_password(m_strNewPassword);
    return pal::SUCCEEDED(component_->SignOn(project.get(), id.get(), password.get(), new_password.get()));
}

void CExSignOnWnd::Release() {
    if (!component_) return;
    if (advised_) {
        pal::com::ComPtr<pal::IConnectionPointContainer> container;
        if (pal::SUCCEEDED(
                component_->QueryInterface(pal::IID_IConnectionPointContainer, container.put_void()))) {
            pal::com::ComPtr<pal::IConnectionPoint> point;
            if (pal::SUCCEEDED(container->FindConnectionPoint(_IExSignOnEvents::kIid, point.put())))
                point->Unadvise(cookie_);
        }
        advised_ = false;
        cookie_ = 0;
    }
    // The sink is detached before Close, so that an event raised while the component shuts down
    // finds no owner to call.
    if (sink_) static_cast<Sink*>(static_cast<_IExSignOnEvents*>(static_cast<void*>(sink_.get())))->Detach();
    component_->Close();
    component_ = {};
    sink_ = {};
}

int CExSignOnWnd::GetConnectedClientCount() {
    if (!CreateComponent()) return 0;
    auto client = InfoObject(component_.get());
    if (!client) return 0;
    pal::VARIANT first, second;
    int count = 0;
    // The count arrives as text in a BSTR, hence the conversion. A failed call or another variant
    // type leaves 0, which DoExec takes as no session.
    if (pal::SUCCEEDED(client->GetData(53, &first, &second)) && first.vt == pal::VT_BSTR)
        count = std::atoi(pal::com::BstrToCp949(first.bstrVal).c_str());
    pal::VariantClear(&first);
    pal::VariantClear(&second);
    return count;
}

bool CExSignOnWnd::GetServerKey(std::string* key) {
    key->clear();
    if (!CreateComponent()) return false;
    pal::VARIANT session;
    // The session query serves as a check: its value is dropped at once, and the key is read only
    // when the call succeeded.
    const pal::HRESULT hr = component_->QuerySession(&session);
    pal::VariantClear(&session);
    if (pal::FAILED(hr)) return false;
    auto client = InfoObject(component_.get());
    if (!client) return false;
    pal::VARIANT first, second;
    if (pal::SUCCEEDED(client->GetData(0, &first, &second)) && first.vt == pal::VT_BSTR)
        *key = pal::com::BstrToCp949(first.bstrVal).substr(0, 199);
    pal::VariantClear(&first);
    pal::VariantClear(&second);
    return true;
}

void CExSignOnWnd::OnSignOnResult(long kind, const std::string& raw_message) {
    const std::string message = TrimRight(raw_message);
    m_nResult = 0;
    switch (kind) {
        case 1:
            m_nResult = 1;
            PostMessage(WM_EXSIGNON_SELF, 1, 1);
            return;
        case 2: {
            CPasswordChangeDlg dialog(GetParent());
            // A new password needs at least 4 characters and must differ from the current one. It
            // is then sent with a second sign-on whose own event brings the result, so nothing is
            // posted here. A cancelled dialog, an unfit password or a refused request sets m_bExit
            // instead, which makes the login window end.
            if (dialog.DoModal() == pal::IDOK && dialog.m_strNewPassword.size() >= 4 &&
                dialog.m_strNewPassword != m_strPassword) {
                m_strNewPassword = dialog.m_strNewPassword;
                if (SignOn()) return;
            }
            m_bExit = 1;
            PostMessage(WM_EXSIGNON_SELF, 0, 0);
            return;
        }
        case 3: {
            // The sign-on itself counts as successful in this case. Declining the reset,
            // cancelling the dialog or a failed ResetPIN call therefore posts success, and the
            // login goes on with the existing PIN.
            m_nResult = 1;
            if (pal::MessageBox(m_hWnd, "Do you want to reset PIN?", "Quillbarrow", pal::MB_YESNO) !=
                pal::IDYES) {
                PostMessage(WM_EXSIGNON_SELF, 1, 1);
                return;
            }
            CResetPINDlg dialog(GetParent());
            if (dialog.DoModal() != pal::IDOK || !CreateComponent()) {
                PostMessage(WM_EXSIGNON_SELF, 1, 1);
                return;
            }
            pal::com::Bstr pin(dialog.m_strNewPIN);
            if (pal::FAILED(component_->ResetPIN(pin.get()))) PostMessage(WM_EXSIGNON_SELF, 1, 1);
            return;
        }
        default:
            WriteStarterLog(1, "CExSignOnWnd::OnSignOnResult", "Sign-on refused : " + message);
            pal::MessageBox(m_hWnd, message.c_str(), "Quillbarrow", pal::MB_OK);
            PostMessage(WM_EXSIGNON_SELF, 0, 0);
            return;
    }
}

void CExSignOnWnd::OnLogOff() {
    pal::MessageBox(m_hWnd, "Logoff", "Quillbarrow", pal::MB_OK);
    m_bLogOff = 1;
    PostMessage(WM_EXSIGNON_SELF, static_cast<pal::WPARAM>(m_nResult), 0);
}

void CExSignOnWnd::OnRepeatNotice() {
    PostMessage(WM_EXSIGNON_SELF, static_cast<pal::WPARAM>(m_nResult), 1);
}

pal::LRESULT CExSignOnWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == WM_EXSIGNON_SELF) {
        // The parent is looked up when the message is handled, not when it was posted, so a window
        // without a parent by then drops the result quietly.
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_EXSIGNON_RESULT, wParam, lParam);
        return 0;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

void CExSignOnWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, pal::RGB(255, 0, 0));
}

void CExSignOnWnd::OnDestroy() {
    Release();
    pal::CWnd::OnDestroy();
}

}  // namespace qbstarter
