// The ActiveX host control: a bordered window with the control-host window inside, the
// control's properties as text, its saved state ("PropertyPage") and its events as script
// calls.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "activex.h"
#include "pal/com/class_registry.h"
#include "pal/com/olefont.h"
#include "pal/com/persist.h"
#include "pal/com/stream.h"
#include "pal/com/variantconv.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "propertybag.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/fontmgr.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zelutil/helpers.h"
#include "zelutil/syspath.h"

namespace zelcontrol {

using pal::FAILED;
using pal::SUCCEEDED;

namespace {

using pal::com::ComPtr;

// The format is UTF-8 as written in this source and is turned into CP949 before the box shows it.
// It must hold exactly one %s, which takes type_name unchanged. Text beyond 511 bytes is cut off
// by snprintf.
void ShowFailure(const char* format_utf8, const std::string& type_name) {
    char text[512];
    std::snprintf(text, sizeof text, pal::ToCp949(format_utf8).c_str(), type_name.c_str());
    pal::MessageBox(0, text, zelGetProductName(), pal::MB_OK);
}

// Computes a * b / c rounded to the nearest integer, with the product held in 64 bits so it cannot
// overflow. Half of c is added before the division: 13 * 72 / 96 is 936 + 48 = 984, giving 10
// rather than the truncated 9. A zero c gives -1.
int MulDivInt(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

// The buffer takes four characters for each group of up to three bytes, plus one for a terminator:
// 5 bytes need 4 * 2 + 1 = 9. It is then cut to the length the encoder reports, or to nothing when
// that is negative.
std::string Base64Of(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()), out.data(), static_cast<int>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

// The view is copied first because the decoder takes a terminated string, which a string_view does
// not promise. The buffer has a little slack over three bytes per four characters, and a negative
// result gives empty bytes.
std::string BytesOfBase64(std::string_view text) {
    std::string out(text.size() * 3 / 4 + 4, '\0');
    const std::string in(text);
    const int n =
        base64_decode(in.c_str(), reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

}  // namespace

// Thickness in pixels of the border on each side. For every style it must equal the number of
// one-pixel steps DrawOutBorder draws, or the host window would cover part of the border or leave
// a gap inside it. Unknown styles have no border in either place.
int BorderInset(int style) {
    switch (style) {
        case 1:
        case 9:
        case 10:
            return 1;
        case 2:
        case 4:
        case 6:
        case 7:
        case 8:
        case 11:
            return 2;
        case 3:
        case 5:
            return 3;
        default:
            return 0;
    }
}

// ---- the event sink ---------------------------------------------------------------------------

pal::HRESULT ActiveXEventSink::QueryInterface(pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    *object = nullptr;
    // The event interface is accepted besides the two standard ones because a connection point
    // asks the sink for it during Advise. One IDispatch pointer answers all three, since events
    // arrive through Invoke.
    if (iid != pal::IID_IUnknown && iid != pal::IID_IDispatch && iid != iid_) return pal::E_NOINTERFACE;
    *object = static_cast<pal::IDispatch*>(this);
    AddRef();
    return pal::S_OK;
}

// The count is kept in a local because the object, and refs_ with it, is gone after the delete.
pal::ULONG ActiveXEventSink::Release() {
    const pal::ULONG left = --refs_;
    if (left == 0) {
        ShutdownConnectionPoint();
        delete this;
    }
    return left;
}

// Events go to the parent together with their dispid. A sink without a parent accepts the call and
// does nothing.
pal::HRESULT ActiveXEventSink::Invoke(pal::DISPID id, pal::REFIID, pal::LCID, pal::WORD,
                                      pal::DISPPARAMS* params, pal::VARIANT*, pal::EXCEPINFO*, pal::UINT*) {
    return parent_ != nullptr ? parent_->OnControlEvent(this, id, params) : pal::S_OK;
}

pal::HRESULT ActiveXEventSink::SetupConnectionPoint(pal::IUnknown* control, const pal::IID& iid) {
    // This has to be set before Advise: the connection point may query the sink for this interface
    // during that call, and QueryInterface compares against iid_.
    iid_ = iid;
    ComPtr<pal::IConnectionPointContainer> container;
    if (control == nullptr ||
        FAILED(control->QueryInterface(pal::IID_IConnectionPointContainer, container.put_void())))
        return pal::E_NOINTERFACE;
    container->FindConnectionPoint(iid, point_.put());
    if (!point_) return pal::CONNECT_E_NOCONNECTION;
    // The cookie identifies this connection and is needed to end it. Zero stands for "not
    // connected", so a failed Advise sets it back to zero and ShutdownConnectionPoint then skips
    // Unadvise.
    const pal::HRESULT hr = point_->Advise(static_cast<pal::IDispatch*>(this), &cookie_);
    if (hr != pal::S_OK) {
        pal::MessageBox(0, EXLC("Advise Failure on Sink Object !!"), zelGetProductName(), pal::MB_OK);
        cookie_ = 0;
    }
    return hr;
}

// May be called repeatedly: the owner calls it before releasing the sink, and the last Release
// calls it again. Clearing the cookie and the point makes the second call do nothing.
void ActiveXEventSink::ShutdownConnectionPoint() {
    if (point_ && cookie_ != 0) {
        point_->Unadvise(cookie_);
        cookie_ = 0;
    }
    point_.reset();
}

// Finds the interface the control fires its events on by walking the interfaces listed in its
// class type information. GUID_NULL means none was found, and OnCreate then leaves the control
// without a sink.
pal::IID GetDefaultEventInterface(pal::IUnknown* control) {
    if (control == nullptr) return pal::GUID_NULL;
    ComPtr<pal::IProvideClassInfo> provider;
    ComPtr<pal::ITypeInfo> cls;
    if (FAILED(control->QueryInterface(pal::IID_IProvideClassInfo, provider.put_void())) ||
        FAILED(provider->GetClassInfo(cls.put())))
        return pal::GUID_NULL;
    pal::TYPEATTR* attr = nullptr;
    if (FAILED(cls->GetTypeAttr(&attr))) return pal::GUID_NULL;
    ComPtr<pal::ITypeInfo> chosen;
    for (pal::UINT i = 0; i < attr->cImplTypes; ++i) {
        pal::INT flags = 0;
        pal::HREFTYPE ref = 0;
        ComPtr<pal::ITypeInfo> iface;
        if (FAILED(cls->GetImplTypeFlags(i, &flags)) || FAILED(cls->GetRefTypeOfImplType(i, &ref)) ||
            FAILED(cls->GetRefTypeInfo(ref, iface.put())))
            continue;
        // An outgoing interface counts when it is marked as the default, or when it is the only
        // interface the class lists. With two or more listed, a source interface without the
        // default flag is passed over.
        const bool qualifies = (flags & pal::IMPLTYPEFLAG_FSOURCE) != 0 &&
                               ((flags & pal::IMPLTYPEFLAG_FDEFAULT) != 0 || attr->cImplTypes == 1);
        if (!qualifies) continue;
        pal::TYPEATTR* ia = nullptr;
        if (FAILED(iface->GetTypeAttr(&ia))) continue;
        const bool dispatch = ia->typekind == pal::TKIND_DISPATCH;
        iface->ReleaseTypeAttr(ia);
        // A match that is not a dispatch interface is kept only as a fallback and the search goes
        // on; a later match replaces it, and the first dispatch interface ends the loop.
        chosen = iface;
        if (dispatch) break;
    }
    // Released only now because the loop reads cImplTypes from it. The attributes must go back to
    // the same type information object that handed them out, as is done for iface and chosen.
    cls->ReleaseTypeAttr(attr);
    pal::IID out = pal::GUID_NULL;
    if (chosen) {
        pal::TYPEATTR* ca = nullptr;
        if (SUCCEEDED(chosen->GetTypeAttr(&ca))) {
            out = ca->guid;
            chosen->ReleaseTypeAttr(ca);
        }
    }
    return out;
}

// ---- buActiveX ---------------------------------------------------------------------------------

buActiveX::buActiveX(short mode, const char* type_name)
    : m_strTypeName(type_name != nullptr ? type_name : ""), m_nMode(mode) {
    m_crBorder = ColorsetMakePimColor(18, 0.0f, 0.0f);
    // Registers the window class of the control host, which must exist before OnCreate can create
    // the host window.
    pal::AtlAxWinInit();
}

buActiveX::~buActiveX() {
    // Destroying a live window runs OnDestroy, which already drops the host, the sink and the
    // control. The block below then finds a null sink and only acts when the window went away
    // without that clean-up or never existed.
    if (m_hWnd != 0 && pal::CWnd::IsWindow()) pal::CWnd::DestroyWindow();
    if (m_pEventSink != nullptr) {
        // Disconnecting comes before the release because the control can hold its own reference to
        // the sink. The sink could otherwise outlive this object and still forward events to it.
        m_pEventSink->ShutdownConnectionPoint();
        m_pEventSink->Release();
        m_pEventSink = nullptr;
    }
    m_spControl.reset();
}

// Returns the new control id, or -1 when there is no parent window or creation fails, including
// when OnCreate refuses. The position and size become edges: x = 10 and w = 100 give a right edge
// of 110.
int buActiveX::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    const int id = NextControlId();
    pal::DWORD style = pal::WS_CHILD | pal::WS_CLIPSIBLINGS | pal::WS_VISIBLE;
    if ((flags & scriptctl::kHiddenFlag) != 0) {
        style &= ~pal::WS_VISIBLE;
        put_Visible(0);
    }
    pal::CWnd* parent_wnd = parent != 0 ? pal::CWnd::FromHandle(parent) : nullptr;
    if (parent_wnd != nullptr)
        pal::CWnd::Create(nullptr, nullptr, style, pal::RECT{x, y, x + w, y + h}, parent_wnd,
                          static_cast<pal::UINT>(id));
    // Only a control whose window exists registers with its container: its WM_DESTROY takes
    // the registration back.
    if (m_hWnd == 0) return -1;
    SendRegisterNotice(this, parent);
    // Raises the window above its siblings; the two flags leave position and size alone.
    pal::CWnd::SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    // Tested only after creation because OnCreate, which runs inside Create, may have cleared
    // m_bShowControl for this type.
    if (m_bShowControl == 0) put_Visible(0);
    return id;
}

pal::LRESULT buActiveX::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The font goes to the hosted control instead of this window, so the message ends here and the
    // base class does not see it.
    if (message == pal::WM_SETFONT) {
        OnSetFont(reinterpret_cast<pal::HFONT>(wParam));
        return 0;
    }
    // Lets another window fetch the hosted control by message. lParam is the address of an
    // interface pointer; on a result of 1 the caller owns one reference and must release it. A
    // result of 0 leaves the pointer untouched.
    if (message == SCRFONT_WM_GETCONTROL) {
        auto** out = reinterpret_cast<pal::IUnknown**>(lParam);
        if (out == nullptr || !m_spControl) return 0;
        *out = m_spControl.get();
        (*out)->AddRef();
        return 1;
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

// Returning -1 makes window creation fail, so CreateControlWindow reports -1 too. The order
// matters: the list entry gives the ProgID, the host is created from it, the control is fetched
// from the host, and only then can events or defaults be set up.
int buActiveX::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    const ActiveXListEntry* entry = GetActiveXListEntry(m_strTypeName);
    if (entry == nullptr) {
        ShowFailure(" %s ActiveX 컨트롤 정보가 없어 생성에 실패했습니다.!!!", m_strTypeName);
        return -1;
    }
    // Points into the list entry's string without copying it, so the entry must stay in place as
    // long as this control uses the pointer.
    m_pszProgID = entry->prog_id.c_str();
    if (m_strTypeName == "IInet") m_bShowControl = 0;
    auto host = std::make_unique<pal::com::CAxWindow>();
    pal::RECT client;
    GetClientRect(&client);
    if (!host->CreateHost(this, client, m_pszProgID,
                          pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPCHILDREN | pal::WS_CLIPSIBLINGS, 0)) {
        ShowFailure(" %s ActiveX 컨트롤 생성에 실패했습니다.!!!", m_strTypeName);
        return -1;
    }
    m_pHost = std::move(host);
    // A control kept out of sight: its placeholder (builder) or nothing is seen in its place.
    if (m_bShowControl == 0) m_pHost->ShowWindow(pal::SW_HIDE);
    // A host whose control cannot be reached still keeps its window. m_spControl stays empty,
    // which is why the later methods test it before use.
    if (FAILED(m_pHost->QueryControl(m_spControl.put()))) return 0;
    m_pTypeInfo = FindActiveXTypeInfo(m_strTypeName);
    // In this mode type information is required, since OnControlEvent looks up each event in it,
    // and the sink is connected. Other modes connect no events and instead register missing types
    // and record default values.
    if (m_nMode == 1) {
        if (m_pTypeInfo == nullptr) {
            ShowFailure(" %s ActiveX 컨트롤 Event Advise에 실패 했습니다.!!!", m_strTypeName);
            return -1;
        }
        const pal::IID events = GetDefaultEventInterface(m_spControl.get());
        if (events != pal::GUID_NULL) {
            // This object holds one reference to the sink, given back in OnDestroy or the
            // destructor. If connecting fails, the sink is still kept and goes the same way.
            m_pEventSink = new ActiveXEventSink(this);
            m_pEventSink->SetupConnectionPoint(m_spControl.get(), events);
        }
        return 0;
    }
    // The type is not registered yet, so its type library is loaded and registered and the lookup
    // is repeated. Without a library or class information the window is still created, but no
    // defaults are captured.
    if (m_pTypeInfo == nullptr) {
        pal::CLSID clsid;
        if (SUCCEEDED(pal::CLSIDFromProgID(m_pszProgID, &clsid))) {
            ComPtr<pal::ITypeLib> lib = LoadTypeLibOfCLSID(clsid);
            ComPtr<pal::ITypeInfo> info;
            if (!lib || FAILED(lib->GetTypeInfoOfGuid(clsid, info.put()))) return 0;
            RegisterActiveXScriptTypes(this, 0, "", lib.get(), info.get(), 0);
            m_pTypeInfo = FindActiveXTypeInfo(m_strTypeName);
        }
    }
    // Must come after the type information is in place, because GetPropertyText needs it to read
    // the control. At this point the control is newly created, so its current values serve as the
    // defaults.
    CaptureControlDefaults(m_pszProgID);
    return 0;
}

void buActiveX::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    LayoutHostWindow(cx, cy);
}

// Places the host inside the border, taking the inset off both sides: a 200 by 100 client area
// with style 3 puts the host at (3, 3) with size 194 by 94. Calls made before the host exists,
// such as an early OnSize, do nothing.
void buActiveX::LayoutHostWindow(double width, double height) {
    if (!m_pHost || !m_pHost->IsWindow()) return;
    const int inset = BorderInset(m_nBorderStyle);
    m_pHost->SetWindowPos(nullptr, inset, inset, static_cast<int>(width) - 2 * inset,
                          static_cast<int>(height) - 2 * inset, pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED);
}

void buActiveX::OnDestroy() {
    // The unregister notice went out with WM_DESTROY (ScriptBound); then the host and events.
    pal::CWnd::OnDestroy();
    if (m_pHost) {
        if (m_pHost->IsWindow()) m_pHost->DestroyWindow();
        m_pHost.reset();
    }
    if (m_pEventSink != nullptr) {
        m_pEventSink->ShutdownConnectionPoint();
        m_pEventSink->Release();
        // Clearing the pointer keeps the destructor from releasing the sink a second time.
        m_pEventSink = nullptr;
    }
    m_spControl.reset();
}

// Draws the border from the outside inward as a list of one-pixel rings, so the number of steps in
// a style is its thickness and must agree with BorderInset.
void buActiveX::DrawOutBorder(pal::CDC* dc) {
    pal::RECT rc;
    GetClientRect(&rc);
    // m_crBorder holds a Pim colour, not a COLORREF, so it is resolved at each paint.
    const pal::COLORREF border = PimColorGetColor(m_crBorder, 0.0f, 0.0f);
    using pal::GetSysColor;
    const pal::COLORREF hi = GetSysColor(pal::COLOR_3DHILIGHT), dk = GetSysColor(pal::COLOR_3DDKSHADOW),
                        sh = GetSysColor(pal::COLOR_3DSHADOW), face = GetSysColor(pal::COLOR_3DFACE),
                        lt = GetSysColor(pal::COLOR_3DLIGHT);
    struct Step {
        int kind;  // 0 frame, 1 3D
        pal::COLORREF a, b;
    };
    // For a 3D step, a colours the top and left edges and b the bottom and right ones. Light
    // before dark looks raised and dark before light looks sunken; style 3, for example, is a
    // raised ring, a flat ring in the face colour and a sunken ring.
    std::vector<Step> steps;
    switch (m_nBorderStyle) {
        case 1:
            steps = {{0, border, 0}};
            break;
        case 2:
            steps = {{0, border, 0}, {0, border, 0}};
            break;
        case 3:
            steps = {{1, hi, dk}, {0, face, 0}, {1, dk, hi}};
            break;
        case 4:
            steps = {{1, hi, dk}, {1, dk, hi}};
            break;
        case 5:
            steps = {{1, hi, sh}, {0, face, 0}, {1, sh, hi}};
            break;
        case 6:
            steps = {{1, hi, sh}, {1, sh, hi}};
            break;
        case 7:
            steps = {{1, sh, hi}, {1, dk, lt}};
            break;
        case 8:
            steps = {{1, hi, dk}, {1, lt, sh}};
            break;
        case 9:
            steps = {{1, sh, hi}};
            break;
        case 10:
            steps = {{1, hi, sh}};
            break;
        case 11:
            steps = {{1, sh, hi}, {1, hi, sh}};
            break;
        default:
            break;
    }
    for (const Step& s : steps) {
        if (s.kind == 0)
            DrawFrameRect(dc, s.a, rc);
        else
            dc->Draw3dRect(&rc, s.a, s.b);
        // Shrinks the rectangle by one pixel per side for the next ring: in a 100 by 50 client
        // area the second ring spans 1 to 99 and 1 to 49.
        rc.left += 1;
        rc.top += 1;
        rc.right -= 1;
        rc.bottom -= 1;
    }
}

// BeginPaint and EndPaint run even when nothing is drawn, since they validate the window;
// otherwise WM_PAINT would keep coming.
void buActiveX::OnPaint() {
    pal::PAINTSTRUCT ps;
    pal::CDC* dc = BeginPaint(&ps);
    pal::RECT rc;
    GetClientRect(&rc);
    if (m_bShowControl == 1) {
        // In mode 0 a hidden control gets a filled box with its type name and border, visible
        // because the host window is hidden. In other modes a hidden control draws nothing.
        DrawOutBorder(dc);
    } else if (m_nMode == 0) {
        dc->FillSolidRect(&rc, zelGetColor2(1, 0));
        dc->SetBkMode(pal::TRANSPARENT);
        dc->DrawText(m_strTypeName, &rc,
                     pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
        DrawOutBorder(dc);
    }
    EndPaint(&ps);
}

void buActiveX::OnSetFocus(pal::CWnd* old_focus) {
    pal::CWnd::OnSetFocus(old_focus);
    // This window only frames the control, so keyboard focus is handed on to the host.
    if (m_pHost && m_pHost->IsWindow()) m_pHost->SetFocus();
}

// Turns the GDI font into an OLE font object and hands it to the control's Font property, then
// sets FontWidth where the control has one. Nothing happens without type information, a control or
// a readable font.
void buActiveX::OnSetFont(pal::HFONT font) {
    if (m_pTypeInfo == nullptr || !m_spControl || font == 0) return;
    pal::LOGFONT lf;
    if (pal::GetObject(font, sizeof lf, &lf) == 0) return;
    pal::CDC* screen = GetDC();
    const int px = screen != nullptr ? screen->GetDeviceCaps(pal::LOGPIXELSX) : 96;
    const int py = screen != nullptr ? screen->GetDeviceCaps(pal::LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(screen);
    // desc.lpstrName points into this string, so it must live until OleCreateFontIndirect has
    // returned.
    std::u16string face = pal::Cp949ToUtf16(lf.lfFaceName);
    pal::FONTDESC desc;
    desc.lpstrName = face.data();
    // The size is a currency value, points times 10000. With lfHeight = -16 at 96 dpi, 16 * 72 /
    // 96 is 12 points and 120000 is stored. The absolute value is needed because a negative height
    // is also valid in a LOGFONT.
    desc.cySize.int64 = static_cast<pal::LONGLONG>(MulDivInt(std::abs(lf.lfHeight), 72, py)) * 10000;
    desc.sWeight = static_cast<pal::SHORT>(lf.lfWeight);
    desc.sCharset = lf.lfCharSet;
    desc.fItalic = lf.lfItalic;
    desc.fUnderline = lf.lfUnderline;
    desc.fStrikethrough = lf.lfStrikeOut;
    ComPtr<pal::IFontDisp> ole;
    if (FAILED(pal::OleCreateFontIndirect(&desc, pal::IID_IFontDisp, ole.put_void()))) return;
    // A property put through Invoke must pass its new value as an argument named
    // DISPID_PROPERTYPUT; both calls below share this.
    pal::DISPID named = pal::DISPID_PROPERTYPUT;
    if (const ActiveXMemberInfo* put = FindMemberByKey(m_pTypeInfo, "Font", 4)) {
        pal::VARIANT v;
        v.vt = pal::VT_DISPATCH;
        v.pdispVal = ole.get();
        pal::DISPPARAMS params{&v, &named, 1, 1};
        // Assignment by reference is tried first because the value is an object; a control that
        // refuses it gets a plain property put instead.
        if (FAILED(m_spControl->Invoke(put->dispid, pal::GUID_NULL, 0x0400, pal::DISPATCH_PROPERTYPUTREF,
                                       &params, nullptr, nullptr, nullptr)))
            m_spControl->Invoke(put->dispid, pal::GUID_NULL, 0x0400, pal::DISPATCH_PROPERTYPUT, &params,
                                nullptr, nullptr, nullptr);
    }
    if (const ActiveXMemberInfo* width = FindMemberByKey(m_pTypeInfo, "FontWidth", 4)) {
        pal::VARIANT v;
        v.vt = pal::VT_I4;
        // A width of exactly half the height is sent as 0. Other widths are converted to points:
        // with lfHeight 16, a width of 8 gives 0, while 10 at 96 dpi gives 7.5, rounded to 8.
        v.lVal = lf.lfWidth == (lf.lfHeight >> 1) ? 0 : MulDivInt(std::abs(lf.lfWidth), 72, px);
        pal::DISPPARAMS params{&v, &named, 1, 1};
        m_spControl->Invoke(width->dispid, pal::GUID_NULL, 0x0400, pal::DISPATCH_PROPERTYPUT, &params,
                            nullptr, nullptr, nullptr);
    }
}

// ---- the script members of the host -----------------------------------------------------------

int buActiveX::D2RX(int cx) {
    IVDPContainer* c = GetContainer();
    return c != nullptr ? static_cast<int>(cx * c->GetScale()[0]) : 0;
}
int buActiveX::D2RY(int cy) {
    IVDPContainer* c = GetContainer();
    return c != nullptr ? static_cast<int>(cy * c->GetScale()[1]) : 0;
}
// Divides by the same scale D2RX multiplies by. Both truncate, so a round trip can lose a unit: at
// scale 1.5, 5 becomes 7 and comes back as 4. A zero scale gives 0 instead of a division by zero.
int buActiveX::R2DX(int cx) {
    IVDPContainer* c = GetContainer();
    return c != nullptr && c->GetScale()[0] != 0 ? static_cast<int>(cx / c->GetScale()[0]) : 0;
}
int buActiveX::R2DY(int cy) {
    IVDPContainer* c = GetContainer();
    return c != nullptr && c->GetScale()[1] != 0 ? static_cast<int>(cy / c->GetScale()[1]) : 0;
}

void buActiveX::put_OutBorderColor(pal::DWORD color) {
    m_crBorder = color;
    // The colour may be set before the window exists; it is then simply stored and used at the
    // first paint.
    if (m_hWnd != 0 && IsWindow())
        RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void buActiveX::put_OutBorderStyle(pal::UINT style) {
    m_nBorderStyle = static_cast<int>(style);
    if (m_hWnd != 0 && IsWindow()) {
        RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
        pal::RECT rc;
        GetClientRect(&rc);
        // The style decides the inset, so the host must move too: going from style 1 to style 3
        // shifts it from 1 to 3 pixels inside each edge.
        LayoutHostWindow(rc.right - rc.left, rc.bottom - rc.top);
    }
}

// ---- properties as text -----------------------------------------------------------------------

int buActiveX::GetPropertyText(std::string_view name, std::string* out) {
    // The base class gets the first chance, and a nonzero result means it has answered. After that
    // this method returns 1 in every case, so a name that is unknown or cannot be read shows up
    // only as empty text.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    out->clear();
    if (name == "OutBorderStyle") {
        *out = EnumValueToText(kBorderStyleType, m_nBorderStyle);
        return 1;
    }
    if (name == "OutBorderColor") {
        *out = ColorToText(m_crBorder);
        return 1;
    }
    const tagSVDPControlInfo* list = m_pszProgID != nullptr ? FindControlInfo(m_pszProgID) : nullptr;
    if (list == nullptr || !m_spControl || m_pTypeInfo == nullptr) return 1;
    // The loop does not stop at a match. An entry whose getter is missing or fails is passed over,
    // and if several entries share the name, the last one read decides the text.
    for (const PropertyInfoEntry& entry : list->properties) {
        if (entry.name != name) continue;
        // Key 2 looks up the property's getter; PutPropertyText uses key 4 for the setter.
        const ActiveXMemberInfo* get = FindMemberByKey(m_pTypeInfo, entry.name, 2);
        if (get == nullptr) continue;
        pal::DISPPARAMS none;
        pal::VARIANT v;
        if (FAILED(m_spControl->Invoke(get->dispid, pal::GUID_NULL, 0x0400, pal::DISPATCH_PROPERTYGET, &none,
                                       &v, nullptr, nullptr)))
            continue;
        // Data types from 2000 up are enumerations: the value is converted to an integer and shown
        // as the matching enumeration text.
        if (entry.data_type >= 2000) {
            pal::VARIANT i4;
            if (SUCCEEDED(pal::VariantChangeType(&i4, &v, 0, pal::VT_I4)))
                *out = EnumValueToText(entry.data_type, i4.lVal);
        } else if (v.vt == pal::VT_EMPTY) {
            // An empty value reads as "false" for data type 0 and leaves the text empty for other
            // types.
            if (entry.data_type == 0) *out = "false";
        } else if (v.vt == pal::VT_DISPATCH) {
            *out = "IDispatch *";
        } else if (v.vt == pal::VT_BOOL) {
            *out = v.boolVal == 0 ? "false" : "true";
        } else if (v.vt == pal::VT_UNKNOWN) {
            *out = "IUnknown *";
        } else {
            pal::VARIANT text;
            if (SUCCEEDED(pal::VariantChangeType(&text, &v, 0, pal::VT_BSTR))) {
                *out = pal::com::BstrToCp949(text.bstrVal);
                // The converted string is a separate allocation from v, so each of the two
                // variants is cleared on its own.
                pal::VariantClear(&text);
            }
        }
        pal::VariantClear(&v);
    }
    return 1;
}

int buActiveX::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    // Without a control only the base class properties can be set, and 0 tells the caller the
    // value was not taken. Further down, even a name not found in the list returns 1.
    if (!m_spControl) return 0;
    // This name carries the control's whole saved state rather than one property. Names here are
    // compared without regard to case, while GetPropertyText needs an exact match.
    if (pal::EqualsNoCase(name, "PropertyPage")) {
        RestoreState(value);
        return 1;
    }
    if (pal::EqualsNoCase(name, "OutBorderStyle")) {
        put_OutBorderStyle(static_cast<pal::UINT>(EnumTextToValue(kBorderStyleType, value, 1)));
        Redraw();
        return 1;
    }
    if (pal::EqualsNoCase(name, "OutBorderColor")) {
        put_OutBorderColor(StringGetPimColor(std::string(value).c_str()));
        Redraw();
        return 1;
    }
    const tagSVDPControlInfo* list = m_pszProgID != nullptr ? FindControlInfo(m_pszProgID) : nullptr;
    if (m_pTypeInfo == nullptr || list == nullptr) return 1;
    for (const PropertyInfoEntry& entry : list->properties) {
        if (!pal::EqualsNoCase(entry.name, name)) continue;
        const ActiveXMemberInfo* put = FindMemberByKey(m_pTypeInfo, entry.name, 4);
        if (put == nullptr) continue;
        // Enumeration text is mapped to its number before the put, the reverse of what
        // GetPropertyText does. Other types go to InvokeWithText, which gets the member's
        // description along with the text.
        if (entry.data_type >= 2000) {
            pal::VARIANT v;
            v.vt = pal::VT_I4;
            v.lVal = EnumTextToValue(entry.data_type, value, -1);
            pal::DISPID named = pal::DISPID_PROPERTYPUT;
            pal::DISPPARAMS params{&v, &named, 1, 1};
            m_spControl->Invoke(put->dispid, pal::GUID_NULL, 0x0400, pal::DISPATCH_PROPERTYPUT, &params,
                                nullptr, nullptr, nullptr);
        } else {
            InvokeWithText(m_pTypeInfo, m_spControl.get(), put, value);
        }
    }
    return 1;
}

// Reads every listed property through GetPropertyText and stores the text as its default. The list
// is found by ProgID, not by instance, so a later control with the same ProgID overwrites these
// values. Returns 0 if there is no list.
int buActiveX::CaptureControlDefaults(const char* prog_id) {
    tagSVDPControlInfo* list = prog_id != nullptr ? FindControlInfo(prog_id) : nullptr;
    if (list == nullptr) return 0;
    for (PropertyInfoEntry& entry : list->properties) {
        std::string text;
        GetPropertyText(entry.name, &text);
        entry.default_value = text;
    }
    return 1;
}

// ---- saved state ------------------------------------------------------------------------------

void buActiveX::RestoreState(std::string_view value) {
    // Cleared up front so that old bag text does not remain when the state is loaded from a stream
    // or not at all.
    m_strBagText.clear();
    bool loaded = false;
    ComPtr<pal::IPersistStreamInit> stream_init;
    ComPtr<pal::IPersistPropertyBag> bag_persist;
    // A control that offers stream persistence is restored from Base64 bytes; the property bag is
    // tried only when that interface is absent. A failed stream load does not fall back to the
    // bag.
    if (SUCCEEDED(m_spControl->QueryInterface(pal::IID_IPersistStreamInit, stream_init.put_void()))) {
        ComPtr<pal::IStream> stream;
        if (SUCCEEDED(pal::com::CreateMemoryStream(stream.put(), BytesOfBase64(value)))) {
            pal::CLSID own = pal::GUID_NULL, saved = pal::GUID_NULL;
            // SaveState writes the class id ahead of the control's data, so it must be read off
            // here before Load sees the stream.
            stream_init->GetClassID(&own);
            // Another class's state is refused.
            if (SUCCEEDED(pal::ReadClassStm(stream.get(), &saved, &own)))
                loaded = SUCCEEDED(stream_init->Load(stream.get()));
        }
    } else if (SUCCEEDED(m_spControl->QueryInterface(pal::IID_IPersistPropertyBag, bag_persist.put_void()))) {
        CPropertyBag* bag = nullptr;
        CreatePropertyBag(&bag);
        bag->Text() = std::string(value);
        bag_persist->Load(bag, nullptr);
        // The text is copied back before the bag is released, since the bag may not survive the
        // release.
        m_strBagText = bag->Text();
        bag->Release();
        loaded = true;
    }
    if (loaded && m_pHost && m_pHost->IsWindow()) {
        pal::RECT rc;
        GetClientRect(&rc);
        // After a load the host is first set to the full client area and then laid out inside the
        // border, so the final size follows this window. With no border both steps give the same
        // rectangle.
        m_pHost->SetWindowPos(nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                              pal::SWP_NOZORDER);
        LayoutHostWindow(rc.right - rc.left, rc.bottom - rc.top);
    }
}

// Returns the state as text and reports through saved whether it is usable; empty text alone does
// not tell. The control must exist, which OnDesignEdit checks before calling.
std::string buActiveX::SaveState(bool* saved) {
    *saved = false;
    ComPtr<pal::IPersistStream> plain;
    ComPtr<pal::IPersistStreamInit> stream_init;
    ComPtr<pal::IPersistPropertyBag> bag_persist;
    // A control that answers for IPersistStream is not saved: the text is empty and saved stays
    // false. The same holds for IPersistPropertyBag2 below, which is asked before the plain
    // property bag.
    if (SUCCEEDED(m_spControl->QueryInterface(pal::IID_IPersistStream, plain.put_void()))) return {};
    if (SUCCEEDED(m_spControl->QueryInterface(pal::IID_IPersistStreamInit, stream_init.put_void()))) {
        ComPtr<pal::IStream> stream;
        pal::CLSID clsid = pal::GUID_NULL;
        std::string bytes;
        // The order is fixed: class id first, then the control's data, as RestoreState reads them.
        // Any failing step ends the save with saved still false. The 1 passed to Save clears the
        // control's modified flag.
        if (FAILED(pal::com::CreateMemoryStream(stream.put())) || FAILED(stream_init->GetClassID(&clsid)) ||
            FAILED(pal::WriteClassStm(stream.get(), clsid)) || FAILED(stream_init->Save(stream.get(), 1)) ||
            FAILED(pal::com::GetStreamBytes(stream.get(), &bytes)))
            return {};
        *saved = true;
        return Base64Of(bytes);  // only the written bytes
    }
    ComPtr<pal::IUnknown> bag2;
    if (SUCCEEDED(m_spControl->QueryInterface(pal::IID_IPersistPropertyBag2, bag2.put_void()))) return {};
    if (SUCCEEDED(m_spControl->QueryInterface(pal::IID_IPersistPropertyBag, bag_persist.put_void()))) {
        CPropertyBag* bag = nullptr;
        CreatePropertyBag(&bag);
        // If this fails, the text gathered so far is still stored and returned, but saved is false
        // and OnDesignEdit ignores it.
        const bool ok = SUCCEEDED(bag_persist->Save(bag, 1, 1));
        std::string text = bag->Text();
        bag->Release();
        m_strBagText = text;
        *saved = ok;
        return text;
    }
    return {};
}

// The two message parameters carry string pointers: a receives the names of changed properties and
// b the saved state. Either may be null, and that part is then left out.
void buActiveX::OnDesignEdit(std::string, pal::WPARAM a, pal::LPARAM b) {
    auto* changed = reinterpret_cast<std::string*>(a);
    auto* state = reinterpret_cast<std::string*>(b);
    if (!m_spControl) return;
    // The property-page frame has no counterpart here: the state is saved and the changed
    // properties are reported all the same.
    const tagSVDPControlInfo* list = m_pszProgID != nullptr ? FindControlInfo(m_pszProgID) : nullptr;
    // Holds each property's text from before the save, to be compared with a fresh reading
    // afterwards.
    std::vector<std::pair<std::string, std::string>> noted;
    if (list != nullptr) {
        for (const PropertyInfoEntry& entry : list->properties) {
            std::string text;
            GetPropertyText(entry.name, &text);
            noted.emplace_back(entry.name, text);
        }
    }
    bool saved = false;
    std::string text = SaveState(&saved);
    if (saved && state != nullptr) *state = text;
    if (changed == nullptr) return;
    for (const auto& [name, before] : noted) {
        std::string now;
        GetPropertyText(name, &now);
        if (now == before) continue;
        // Names are appended to whatever the caller's string already holds, separated by commas:
        // "A" followed by a change in B becomes "A,B".
        if (!changed->empty()) *changed += ",";
        *changed += name;
    }
}

// ---- events -----------------------------------------------------------------------------------

pal::HRESULT buActiveX::OnControlEvent(ActiveXEventSink*, pal::DISPID id, pal::DISPPARAMS* params) {
    // An event that is not in the type information is accepted without a script call, so the
    // control sees no error from it.
    if (m_pTypeInfo == nullptr) return pal::S_OK;
    const ActiveXEventInfo* event = nullptr;
    for (const ActiveXEventInfo& e : m_pTypeInfo->events) {
        if (e.dispid == id) {
            event = &e;
            break;
        }
    }
    if (event == nullptr) return pal::S_OK;
    ScriptCallInfo call;
    call.Reset();
    // For an element of a control array the index travels with the call, so the receiver can tell
    // which element fired.
    if (IsArrayElement()) {
        call.nArrayElement = 1;
        call.nArrayIndex = GetArrayIndex();
    }
    // Builds the signature of the script function from the return text, this control's name and
    // the rest of the event's declaration. With "void", "Ax1" and "Click()" it becomes "void
    // Ax1_Click()". Longer text is cut to the buffer size.
    std::snprintf(call.szFunction, sizeof call.szFunction, "%s %s_%s", event->return_text.c_str(),
                  GetName()->c_str(), event->rest.c_str());
    std::vector<pal::VARIANT> args;
    const pal::UINT count = params != nullptr ? params->cArgs : 0;
    args.resize(count);
    // COM passes arguments last to first, so they are copied in reverse: of three, args[0] takes
    // rgvarg[2]. The script call therefore gets them in declared order.
    for (pal::UINT i = 0; i < count; ++i)
        pal::VariantCopy(&args[i], &params->rgvarg[count - 1 - i]);
    call.args.rgvarg = args.empty() ? nullptr : args.data();
    call.args.cArgs = count;
    // SendMessage returns only after the parent has handled the event, so call and args can live
    // on this stack frame. Without a parent the event goes nowhere, but the copies are still
    // cleared below.
    pal::CWnd* parent = GetParent();
    if (parent != nullptr)
        pal::SendMessage(parent->m_hWnd, UM_SCRIPTEVENT, static_cast<pal::WPARAM>(GetDlgCtrlID() & 0xFFFF),
                         reinterpret_cast<pal::LPARAM>(&call));
    for (pal::VARIANT& v : args)
        pal::VariantClear(&v);
    // A result left by the receiver belongs to this method and must have been allocated with new.
    // It is cleared before the delete to free any string or object it holds, and its value is not
    // passed back to the control.
    if (call.pResult != nullptr) {
        pal::VariantClear(call.pResult);
        delete call.pResult;
    }
    return pal::S_OK;
}

}  // namespace zelcontrol
