// The hosted list views.

#include "viewhost.h"

#include <cstdlib>

#include "pal/com/bstr.h"
#include "pal/com/connection.h"
#include "pal/com/olefont.h"
#include "zeldrawing/font.h"

namespace {

// The sink: the view's events to the cell's handler.
class ViewEventSink final : public pal::com::ComObject<rizviews::IViewEvents> {
public:
    // Answers for IDispatch as well as for what the base class knows, because a connection point
    // may ask the sink for either. The AddRef belongs to the caller, who must release it.
    pal::HRESULT QueryInterface(pal::REFIID iid, void** object) override {
        if (object != nullptr && iid == pal::IDispatch::kIid) {
            *object = static_cast<pal::IDispatch*>(this);
            AddRef();
            return pal::S_OK;
        }
        return ComObject::QueryInterface(iid, object);
    }
    explicit ViewEventSink(ViewEventHandler handler) : handler_(std::move(handler)) {}
    // There is no type information to offer, and names are not resolved below; events reach Invoke
    // by their number.
    pal::HRESULT GetTypeInfoCount(pal::UINT* count) override {
        if (count != nullptr) *count = 0;
        return pal::S_OK;
    }
    pal::HRESULT GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetIDsOfNames(pal::REFIID, pal::LPOLESTR*, pal::UINT, pal::LCID, pal::DISPID*) override {
        return pal::DISP_E_UNKNOWNNAME;
    }
    // COM passes arguments last first, so the loop runs backwards to give the handler their
    // declared order: with three arguments it takes rgvarg[2], [1], [0]. The view gets S_OK even
    // when there is no handler.
    pal::HRESULT Invoke(pal::DISPID id, pal::REFIID, pal::LCID, pal::WORD, pal::DISPPARAMS* params,
                        pal::VARIANT*, pal::EXCEPINFO*, pal::UINT*) override {
        std::vector<pal::VARIANT> args;
        if (params != nullptr && params->rgvarg != nullptr)
            for (pal::UINT i = params->cArgs; i > 0; --i)
                args.push_back(params->rgvarg[i - 1]);
        if (handler_) handler_(id, args);
        return pal::S_OK;
    }

private:
    ViewEventHandler handler_;
};

// The result is empty when the view is null, has no connection points or does not offer this event
// interface, so callers test it before use.
pal::com::ComPtr<pal::IConnectionPoint> ViewEventPoint(pal::IUnknown* view) {
    pal::com::ComPtr<pal::IConnectionPointContainer> container;
    pal::com::ComPtr<pal::IConnectionPoint> point;
    if (view == nullptr || view->QueryInterface(pal::IID_IConnectionPointContainer,
                                                reinterpret_cast<void**>(container.put())) != pal::S_OK)
        return point;
    container->FindConnectionPoint(rizviews::IViewEvents::kIid, point.put());
    return point;
}

}  // namespace

// A second call while a host exists returns true and changes nothing; its handler is ignored. The
// members are set only once the control has answered for `iid`, so after a failure Create can be
// tried again. The window starts with an empty rectangle and has to be sized afterwards.
bool CHostedView::Create(pal::CWnd* parent, const char* prog_id, pal::UINT id, const pal::IID& iid,
                         ViewEventHandler handler) {
    if (host_) return true;
    auto host = std::make_unique<pal::com::CAxWindow>();
    if (!host->CreateHost(parent, pal::RECT{0, 0, 0, 0}, prog_id, 0x56000000, id)) return false;
    host->SetWindowText(prog_id);
    pal::com::ComPtr<pal::IUnknown> view;
    if (host->QueryControl(iid, reinterpret_cast<void**>(view.put())) != pal::S_OK || !view) {
        host->DestroyWindow();
        return false;
    }
    host_ = std::move(host);
    view_ = std::move(view);
    pal::com::ComPtr<ViewEventSink> sink = pal::com::MakeObject<ViewEventSink>(std::move(handler));
    // Detach hands its reference to Attach without counting it again, so sink_ holds the one
    // reference made here.
    sink_ = pal::com::ComPtr<pal::IUnknown>::Attach(static_cast<pal::IUnknown*>(sink.Detach()));
    if (pal::com::ComPtr<pal::IConnectionPoint> point = ViewEventPoint(view_.get())) {
        pal::DWORD cookie = 0;
        // A view that refuses the connection is still usable, only without events; cookie_ then
        // stays unset and Destroy skips Unadvise.
        if (point->Advise(sink_.get(), &cookie) == pal::S_OK) cookie_ = cookie;
    }
    return true;
}

void CHostedView::Destroy() {
    // The events are disconnected first, while the view is still held and can be asked for its
    // connection point. A repeated call finds nothing left to do.
    if (host_ && view_ && cookie_ != kViewCookieNone) {
        if (pal::com::ComPtr<pal::IConnectionPoint> point = ViewEventPoint(view_.get()))
            point->Unadvise(cookie_);
        cookie_ = kViewCookieNone;
    }
    if (host_) {
        // The host is forgotten even when its window refuses to go: the object owns it here, and
        // deleting it destroys whatever window is left, so nothing keeps a released view.
        if (host_->m_hWnd != 0) host_->DestroyWindow();
        host_.reset();
    }
    view_.reset();
    sink_.reset();
}

std::string ViewArgText(const pal::VARIANT& v) {
    switch (v.vt) {
        case pal::VT_BSTR:
            return pal::com::BstrToCp949(v.bstrVal);
        case pal::VT_I4:
            return std::to_string(v.lVal);
        case pal::VT_I2:
            return std::to_string(v.iVal);
        case pal::VT_BOOL:
            // COM's true is -1, so any value other than 0 becomes "1".
            return v.boolVal != 0 ? "1" : "0";
        default:
            return {};
    }
}

long ViewArgLong(const pal::VARIANT& v) {
    switch (v.vt) {
        case pal::VT_I4:
            return v.lVal;
        case pal::VT_I2:
            return v.iVal;
        case pal::VT_BOOL:
            // Gives the stored value, -1 for COM's true, where ViewArgText gives "1"; compare it
            // with 0.
            return v.boolVal;
        case pal::VT_BSTR:
            // Reads the leading number only: "12ab" gives 12, and text without one gives 0.
            return std::strtol(pal::com::BstrToCp949(v.bstrVal).c_str(), nullptr, 10);
        default:
            return 0;
    }
}

// The caller owns the returned font and must release it; null means it could not be created.
pal::IFontDisp* MakeViewFont() {
    ::FONTDESC from = GetIFontDesc();
    pal::FONTDESC desc;
    desc.lpstrName = from.lpstrName;
    desc.cySize.int64 = from.cySize;
    desc.sWeight = from.sWeight;
    desc.sCharset = from.sCharset;
    desc.fItalic = from.fItalic;
    desc.fUnderline = from.fUnderline;
    desc.fStrikethrough = from.fStrikethrough;
    pal::IFontDisp* font = nullptr;
    const pal::HRESULT hr =
        pal::OleCreateFontIndirect(&desc, pal::IID_IFontDisp, reinterpret_cast<void**>(&font));
    // The name is freed only after the font is made, because desc borrows the same string.
    pal::SysFreeString(from.lpstrName);
    return hr == pal::S_OK ? font : nullptr;
}
