// The test control library: class Gauge (default interface IGauge, events of _DGaugeEvents),
// class GaugeBag and class Dial (a dual interface whose members are reached only through its
// function table), with their type descriptions, registered per user.

#include "gauge.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "pal/com/axhost.h"
#include "pal/com/class_registry.h"
#include "pal/com/connection.h"
#include "pal/com/persist.h"
#include "pal/com/stream.h"
#include "pal/com/typelib.h"
#include "pal/com/variantconv.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "qb/export.h"

using namespace pal;
using pal::com::ComPtr;
using pal::com::TypeSpec;

namespace axfixture {
namespace {

// Implements an in-process COM server whose controls give the tests known answers. One type
// library description, built once, serves registration, type information and name lookup, and its
// member ids are the ones the controls' Invoke switches on, so both must change together. Gauge
// holds the state and behaviour; GaugeBag and Inet reuse it and report another class through
// ClassId, while Dial is built separately around its function table. Event calls pass through
// FireEvent, and some calls leave a trace that LastCall reads back. The address of kModuleMarker
// leads ModulePathOf to the path that is registered.
const int kModuleMarker = 0;

// The dual interface of Dial. Its IDispatch::Invoke answers nothing: only calls through the
// function table reach these members.
class IDial : public IDispatch {
public:
    static constexpr IID kIid = kIDial;
    // *result = factor * count.
    virtual HRESULT Scale(double factor, LONG count, double* result) = 0;
    virtual HRESULT get_Label(BSTR* text) = 0;
    virtual HRESULT put_Label(BSTR text) = 0;
    virtual HRESULT get_On(VARIANT_BOOL* on) = 0;
    // Answers `code` as its HRESULT.
    virtual HRESULT Probe(LONG code) = 0;
    // Declared with a calling convention that is never called directly; sets the label to "odd".
    virtual HRESULT Odd(LONG code) = 0;
    // Reads and replaces a text passed by reference.
    virtual HRESULT Echo(BSTR* text) = 0;
};

// The byte offset of a virtual member in its function table (a pointer to a virtual member
// holds one more than that offset in this ABI).
template <class M>
SHORT SlotOf(M member) {
    // Mirrors how the ABI stores a pointer to a member function: the function or slot part, then
    // an adjustment of this. Its bytes are copied because such a pointer cannot be cast to an
    // integer.
    struct Rep {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    // Stops the build where pointers to members have another size, since the copy below would then
    // read the wrong bytes.
    static_assert(sizeof(Rep) == sizeof(M));
    std::memcpy(&rep, &member, sizeof rep);
    // With eight-byte pointers a member in slot 7 is held as 57, and 56 is returned.
    return static_cast<SHORT>(rep.ptr - 1);
}

// Types refer to each other by name, as in User("OLE_COLOR") or the impls of a class, so renaming
// a type means changing each mention of it.
com::TypeLibDescription MakeDescription() {
    com::TypeLibDescription lib;
    lib.libid = kLibId;
    lib.major = 1;
    // Version keys are hexadecimal, so this minor version is registered as 1.a; the version test
    // relies on the letter.
    lib.minor = 0xA;
    lib.name = "GaugeLib";
    const TypeSpec i4 = TypeSpec::Of(VT_I4);
    const TypeSpec bstr = TypeSpec::Of(VT_BSTR);
    const TypeSpec none = TypeSpec::Of(VT_VOID);
    const TypeSpec disp = TypeSpec::Of(VT_DISPATCH);

    lib.types.push_back({"GaugeStyle",
                         com::MakeGuid("{5D3A1E66-7B42-4C19-8F2E-1A9B6C3D7E01}"),
                         TKIND_ENUM,
                         {},
                         {{"gsFlat", 0, i4, 0}, {"gsRaised", 1, i4, 1}, {"gsSunken", 2, i4, 2}}});
    // An alias has no GUID of its own here and stands for the type set on the next line.
    com::TypeDescription color{"OLE_COLOR", GUID_NULL, TKIND_ALIAS};
    color.alias = TypeSpec::Of(VT_UI4);
    lib.types.push_back(color);

    com::TypeDescription needle{"INeedle", kINeedle, TKIND_DISPATCH};
    needle.funcs = {{"Angle", 1, INVOKE_PROPERTYGET, i4},
                    {"Angle", 1, INVOKE_PROPERTYPUT, none, {{"v", i4}}}};
    lib.types.push_back(needle);

    com::TypeDescription gauge{"IGauge", kIGauge, TKIND_DISPATCH};
    // The get and the put of a property share one id and differ in the invoke kind. Font has a
    // third entry for being put by reference, while width and LastCall have a get alone.
    gauge.funcs = {
        {"Caption", kIdCaption, INVOKE_PROPERTYGET, bstr},
        {"Caption", kIdCaption, INVOKE_PROPERTYPUT, none, {{"v", bstr}}},
        {"BackColor", kIdBackColor, INVOKE_PROPERTYGET, TypeSpec::User("OLE_COLOR")},
        {"BackColor", kIdBackColor, INVOKE_PROPERTYPUT, none, {{"v", TypeSpec::User("OLE_COLOR")}}},
        {"Style", kIdStyle, INVOKE_PROPERTYGET, TypeSpec::User("GaugeStyle")},
        {"Style", kIdStyle, INVOKE_PROPERTYPUT, none, {{"v", TypeSpec::User("GaugeStyle")}}},
        {"Font", kIdFont, INVOKE_PROPERTYGET, disp},
        {"Font", kIdFont, INVOKE_PROPERTYPUT, none, {{"v", disp}}},
        {"Font", kIdFont, INVOKE_PROPERTYPUTREF, none, {{"v", disp}}},
        {"FontWidth", kIdFontWidth, INVOKE_PROPERTYGET, i4},
        {"FontWidth", kIdFontWidth, INVOKE_PROPERTYPUT, none, {{"v", i4}}},
        {"Value", kIdValue, INVOKE_PROPERTYGET, i4},
        {"Value", kIdValue, INVOKE_PROPERTYPUT, none, {{"v", i4}}},
        {"Combine",
         kIdCombine,
         INVOKE_FUNC,
         bstr,
         {{"Text", bstr}, {"Count", i4}, {"Ratio", TypeSpec::Of(VT_R8)}}},
        {"SetTag", kIdSetTag, INVOKE_FUNC, i4, {{"Flags", TypeSpec::Of(VT_VARIANT)}}},
        {"Needle", kIdNeedle, INVOKE_FUNC, TypeSpec::Ptr(TypeSpec::User("INeedle"))},
        {"Fire", kIdFire, INVOKE_FUNC, none, {{"Count", i4}}},
        {"Fail", kIdFail, INVOKE_FUNC, none},
        {"IsOn", kIdIsOn, INVOKE_FUNC, TypeSpec::Of(VT_BOOL)},
        {"width", kIdWidth, INVOKE_PROPERTYGET, i4},
        {"LastCall", kIdLastCall, INVOKE_PROPERTYGET, bstr},
    };
    lib.types.push_back(gauge);
    // A copy under another name and GUID is enough, because GaugeBag inherits Invoke and answers
    // the same ids.
    com::TypeDescription gauge_bag = gauge;
    gauge_bag.name = "IGaugeBag";
    gauge_bag.guid = kIGaugeBag;
    lib.types.push_back(gauge_bag);
    com::TypeDescription inet{"IInet", kIInet, TKIND_DISPATCH};
    // Only Value is described, although the Inet object inherits the rest of Gauge's members.
    inet.funcs = {{"Value", kIdValue, INVOKE_PROPERTYGET, i4},
                  {"Value", kIdValue, INVOKE_PROPERTYPUT, none, {{"v", i4}}}};
    lib.types.push_back(inet);

    com::TypeDescription events{"_DGaugeEvents", kGaugeEvents, TKIND_DISPATCH};
    // The parameter names matter: script declarations are made from them with a type prefix, so
    // "A" of type text becomes strA.
    events.funcs = {
        {"OnClick", kEvClick, INVOKE_FUNC, none},
        {"OnChange", kEvChange, INVOKE_FUNC, none, {{"Value", i4}}},
        {"OnMove", kEvMove, INVOKE_FUNC, none, {{"x", i4}, {"y", i4}}},
        {"OnTriple", kEvTriple, INVOKE_FUNC, none, {{"A", bstr}, {"B", i4}, {"C", TypeSpec::Of(VT_VARIANT)}}},
    };
    lib.types.push_back(events);

    com::TypeDescription dial{"IDial", kIDial, TKIND_DISPATCH};
    const TypeSpec r8 = TypeSpec::Of(VT_R8);
    // Each entry carries the member's offset in the function table, taken from the member itself,
    // so reordering IDial does not break the description. Odd also names a calling convention of
    // its own, and Echo takes a pointer to a text.
    dial.funcs = {
        {"Scale", 1, INVOKE_FUNC, r8, {{"Factor", r8}, {"Count", i4}}, SlotOf(&IDial::Scale)},
        {"Label", 2, INVOKE_PROPERTYGET, bstr, {}, SlotOf(&IDial::get_Label)},
        {"Label", 2, INVOKE_PROPERTYPUT, none, {{"v", bstr}}, SlotOf(&IDial::put_Label)},
        {"On", 3, INVOKE_PROPERTYGET, TypeSpec::Of(VT_BOOL), {}, SlotOf(&IDial::get_On)},
        {"Probe", 4, INVOKE_FUNC, none, {{"Code", i4}}, SlotOf(&IDial::Probe)},
        {"Odd", 5, INVOKE_FUNC, none, {{"Code", i4}}, SlotOf(&IDial::Odd), CC_FASTCALL},
        {"Echo", 6, INVOKE_FUNC, none, {{"Text", TypeSpec::Ptr(bstr)}}, SlotOf(&IDial::Echo)},
    };
    lib.types.push_back(dial);

    com::TypeDescription cls{"Gauge", kGaugeClass, TKIND_COCLASS};
    // The default flag marks the interface scripts use; default and source together mark the
    // interface the control calls for its events. The other classes below name no event interface.
    cls.impls = {{"IGauge", IMPLTYPEFLAG_FDEFAULT},
                 {"_DGaugeEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
    lib.types.push_back(cls);
    com::TypeDescription bag{"GaugeBag", kGaugeBagClass, TKIND_COCLASS};
    bag.impls = {{"IGaugeBag", IMPLTYPEFLAG_FDEFAULT}};
    lib.types.push_back(bag);
    com::TypeDescription inet_class{"Inet", kInetClass, TKIND_COCLASS};
    inet_class.impls = {{"IInet", IMPLTYPEFLAG_FDEFAULT}};
    lib.types.push_back(inet_class);
    com::TypeDescription dial_class{"Dial", kDialClass, TKIND_COCLASS};
    dial_class.impls = {{"IDial", IMPLTYPEFLAG_FDEFAULT}};
    lib.types.push_back(dial_class);
    return lib;
}

// Built on first use and then kept, so references and pointers to it stay valid while the library
// is loaded.
const com::TypeLibDescription& Description() {
    static const com::TypeLibDescription d = MakeDescription();
    return d;
}

// The script-order argument i of a call.
VARIANT* Arg(DISPPARAMS* p, UINT i) {
    // COM stores arguments last first: of three arguments, number 0 is at index 2. A null p or an
    // index past the end gives null, which callers must check.
    return p != nullptr && i < p->cArgs ? &p->rgvarg[p->cArgs - 1 - i] : nullptr;
}

// Converts a copy and leaves the caller's argument as it was. After asking for VT_BSTR the caller
// owns the text in out and has to clear it.
HRESULT ArgAs(DISPPARAMS* p, UINT i, VARTYPE vt, VARIANT* out) {
    VARIANT* v = Arg(p, i);
    if (v == nullptr) return DISP_E_BADPARAMCOUNT;
    return VariantChangeType(out, v, 0, vt);
}

// A null result means that the caller does not want the value, which is no error. Otherwise the
// old content is released before the new text is stored, and the text then belongs to the caller.
HRESULT SetBstr(VARIANT* result, const std::string& cp949) {
    if (result == nullptr) return S_OK;
    VariantClear(result);
    result->vt = VT_BSTR;
    result->bstrVal = com::BstrFromCp949(cp949);
    return S_OK;
}

HRESULT SetI4(VARIANT* result, LONG value) {
    if (result == nullptr) return S_OK;
    VariantClear(result);
    result->vt = VT_I4;
    result->lVal = value;
    return S_OK;
}

// Runs later than the failing call: Fail stores its address, and the texts exist once the caller
// invokes it on the same record.
HRESULT FillFailure(EXCEPINFO* info) {
    info->bstrDescription = com::BstrFromCp949("the gauge refused");
    info->bstrSource = com::BstrFromCp949("Gauge");
    info->scode = E_FAIL;
    return S_OK;
}

class Needle final : public com::ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        // Id 1 is Angle, the one member described for INeedle.
        if (id != 1) return DISP_E_MEMBERNOTFOUND;
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            VARIANT v;
            const HRESULT hr = ArgAs(params, 0, VT_I4, &v);
            // A value that cannot be converted leaves the angle unchanged and returns the
            // conversion's error.
            if (SUCCEEDED(hr)) angle_ = v.lVal;
            return hr;
        }
        return SetI4(result, angle_);
    }

private:
    // Belongs to this object alone. Gauge makes a new Needle for each request, so an angle put on
    // one does not show on the next.
    LONG angle_ = 45;
};

class GaugeWnd : public CWnd {
public:
    // The starting colour is the same as Gauge's back_color_. Dial creates this window without
    // setting a colour and so stays blue.
    COLORREF color = RGB(0, 0, 255);

protected:
    void OnPaint() override {
        PAINTSTRUCT ps;
        // BeginPaint marks the area as painted and must be paired with EndPaint, or the window
        // would keep asking to be painted.
        CDC* dc = BeginPaint(&ps);
        RECT rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, color);
        EndPaint(&ps);
    }
};

class Gauge : public com::ComObject<IDispatch, IProvideClassInfo, IConnectionPointContainer, IAxControlWindow,
                                    IPersistStreamInit> {
public:
    // IPersistStreamInit: the caption's length and bytes, then the value.
    HRESULT GetClassID(CLSID* clsid) override {
        *clsid = ClassId();
        return S_OK;
    }
    // S_FALSE means unchanged and is the answer even after a put, so a host has to save without
    // relying on it.
    HRESULT IsDirty() override { return S_FALSE; }
    // Reads into locals and assigns them at the end, so a short or damaged stream leaves the
    // control as it was.
    HRESULT Load(IStream* stream) override {
        std::uint32_t length = 0;
        ULONG got = 0;
        // A successful Read may still deliver fewer bytes, hence the check of got. The limit of
        // 4096 keeps a wrong length from causing a huge allocation.
        if (FAILED(stream->Read(&length, 4, &got)) || got != 4 || length > 4096) return E_FAIL;
        std::string text(length, '\0');
        if (length > 0 && (FAILED(stream->Read(text.data(), length, &got)) || got != length)) return E_FAIL;
        LONG value = 0;
        if (FAILED(stream->Read(&value, 4, &got)) || got != 4) return E_FAIL;
        caption_ = text;
        value_ = value;
        return S_OK;
    }
    // Must write in the order Load reads. The caption "Saved" with the value 42 takes 4 + 5 + 4 =
    // 13 bytes.
    HRESULT Save(IStream* stream, BOOL) override {
        const auto length = static_cast<std::uint32_t>(caption_.size());
        stream->Write(&length, 4, nullptr);
        stream->Write(caption_.data(), length, nullptr);
        return stream->Write(&value_, 4, nullptr);
    }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT InitNew() override { return S_OK; }

    Gauge() : events_(*this, kGaugeEvents) {}

    // IDispatch
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    // Gives IGauge for the derived controls as well, whereas GetClassInfo below depends on the
    // class.
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return TypeOf(kIGauge, info); }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        ComPtr<ITypeInfo> info;
        TypeOf(kIGauge, info.put());
        // Names are resolved from the description, so an id found here is the one the switch in
        // Invoke handles.
        return info->GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT*) override;

    // IProvideClassInfo
    HRESULT GetClassInfo(ITypeInfo** info) override { return TypeOf(ClassId(), info); }

    // IConnectionPointContainer
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        // The control offers a single connection point, the one for kGaugeEvents.
        return com::FindConnectionPointIn({&events_}, iid, point);
    }

    // IAxControlWindow
    HRESULT CreateControlWindow(HWND parent, const RECT& rect, HWND* window) override {
        // The lambda runs when the window is made and gives it the current colour, so a BackColor
        // put before the window existed is not lost.
        return com::CreateControlWindowIn(
            wnd_,
            [&] {
                auto made = std::make_unique<GaugeWnd>();
                made->color = back_color_;
                return made;
            },
            parent, rect, window);
    }
    HRESULT DestroyControlWindow() override { return com::DestroyControlWindowIn(wnd_); }

protected:
    virtual REFCLSID ClassId() const { return kGaugeClass; }
    // Creates a type library object from the shared description on each call and looks the GUID up
    // in it, be it an interface or a class.
    static HRESULT TypeOf(REFGUID guid, ITypeInfo** info) {
        ComPtr<ITypeLib> lib;
        com::CreateTypeLib(Description(), lib.put());
        return lib->GetTypeInfoOfGuid(guid, info);
    }
    // Takes the arguments in script order and owns them from then on: they are cleared here after
    // the sinks have been called, so a caller must not clear a text it passed in.
    void FireEvent(DISPID id, std::vector<VARIANT> script_order) {
        // COM wants the last argument first, so A, B, C goes out as C, B, A.
        std::vector<VARIANT> reversed(script_order.rbegin(), script_order.rend());
        DISPPARAMS params;
        // An event without arguments, such as OnClick, passes null with a count of 0.
        params.rgvarg = reversed.empty() ? nullptr : reversed.data();
        params.cArgs = static_cast<UINT>(reversed.size());
        events_.ForEachSink<IDispatch>([&](IDispatch* sink) {
            sink->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        });
        for (VARIANT& v : reversed)
            VariantClear(&v);
    }

    // Held as CP949 and converted to and from BSTR in Invoke. The starting text is what the
    // builder shows as the default of Caption.
    std::string caption_ = "Gauge";
    // Kept apart from the window's own colour because the property can be put before there is a
    // window.
    COLORREF back_color_ = RGB(0, 0, 255);
    LONG style_ = 0;
    ComPtr<IUnknown> font_;
    LONG font_width_ = 0;
    LONG value_ = 0;
    // A trace of the last Font put, Combine or SetTag, which tests read through LastCall. The
    // other members leave it alone.
    std::string last_call_;
    com::ConnectionPoint events_;
    // Null until the host creates the control's window, so Invoke checks it before use.
    std::unique_ptr<GaugeWnd> wnd_;
};

HRESULT Gauge::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT*) {
    // Both kinds of put count. Other flags are treated as a get or a method call.
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    VARIANT v;
    HRESULT hr = S_OK;
    // Converts the first argument into v and leaves the outcome in hr. The comma expression yields
    // only success or failure, so a case can skip its assignment and still return the exact error.
    auto take = [&](VARTYPE vt) { return hr = ArgAs(params, 0, vt, &v), SUCCEEDED(hr); };
    switch (id) {
        case kIdCaption:
            if (!put) return SetBstr(result, caption_);
            if (take(VT_BSTR)) caption_ = com::BstrToCp949(v.bstrVal);
            // Frees the converted text. After a failed conversion there is none and clearing does
            // no harm.
            VariantClear(&v);
            return hr;
        case kIdBackColor:
            if (!put) {
                if (result != nullptr) {
                    VariantClear(result);
                    result->vt = VT_UI4;
                    result->ulVal = back_color_;
                }
                return S_OK;
            }
            if (take(VT_UI4)) {
                back_color_ = v.ulVal;
                // Without a window the colour waits in back_color_. With one, the window gets it
                // at once and is asked to repaint.
                if (wnd_) {
                    wnd_->color = back_color_;
                    wnd_->Invalidate();
                }
            }
            return hr;
        case kIdStyle:
            if (!put) return SetI4(result, style_);
            // Any number that converts is stored, even one outside the three values of GaugeStyle.
            if (take(VT_I4)) style_ = v.lVal;
            return hr;
        case kIdFont:
            if (!put) {
                if (result != nullptr) {
                    VariantClear(result);
                    result->vt = VT_DISPATCH;
                    result->pdispVal = font_.get();
                    // The result owns a reference, which the caller's VariantClear releases;
                    // without this the font would be released once too often. With no font set,
                    // the result is a dispatch value holding null.
                    if (font_) font_->AddRef();
                }
                return S_OK;
            }
            // No conversion is tried: the argument must already be a dispatch value. A missing
            // argument gives the same error.
            if (Arg(params, 0) == nullptr || Arg(params, 0)->vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
            font_ = Arg(params, 0)->pdispVal;
            // The trace tells which kind of put arrived; the font test expects the one by
            // reference.
            last_call_ = (flags & DISPATCH_PROPERTYPUTREF) != 0 ? "putref Font" : "put Font";
            return S_OK;
        case kIdFontWidth:
            if (!put) return SetI4(result, font_width_);
            if (take(VT_I4)) font_width_ = v.lVal;
            return hr;
        case kIdValue:
            if (!put) return SetI4(result, value_);
            if (take(VT_I4)) {
                value_ = v.lVal;
                VARIANT arg;
                arg.vt = VT_I4;
                arg.lVal = value_;
                // Each successful put fires OnChange, even when the number is the same as before.
                // Load sets value_ directly and fires nothing.
                FireEvent(kEvChange, {arg});
            }
            return hr;
        case kIdCombine: {
            VARIANT a, b, c;
            if (FAILED(hr = ArgAs(params, 0, VT_BSTR, &a))) return hr;
            // The text is copied and its BSTR freed before the other arguments are converted, so
            // the early return below has nothing left to free.
            const std::string text = com::BstrToCp949(a.bstrVal);
            VariantClear(&a);
            if (FAILED(hr = ArgAs(params, 1, VT_I4, &b)) || FAILED(hr = ArgAs(params, 2, VT_R8, &c)))
                return hr;
            char tail[64];
            // The text "a" with 3 and 1.5 gives "a/3/1.5". The number part stays far below 64
            // characters, because %g prints six significant digits; the text is added outside the
            // buffer.
            std::snprintf(tail, sizeof tail, "/%d/%g", static_cast<int>(b.lVal), c.dblVal);
            last_call_ = text + tail;
            return SetBstr(result, last_call_);
        }
        case kIdSetTag: {
            VARIANT* tag = Arg(params, 0);
            if (tag == nullptr) return DISP_E_BADPARAMCOUNT;
            VARIANT text;
            // The type is recorded before any conversion, so a test can see exactly what VARIANT
            // arrived: the long 5 gives "tag 3 5".
            last_call_ = "tag " + std::to_string(tag->vt);
            if (SUCCEEDED(VariantChangeType(&text, tag, 0, VT_BSTR))) {
                last_call_ += " " + com::BstrToCp949(text.bstrVal);
                VariantClear(&text);
            } else if (tag->vt == VT_ERROR) {
                last_call_ += " " + std::to_string(static_cast<unsigned>(tag->scode));
            }
            return SetI4(result, tag->vt);
        }
        case kIdNeedle:
            if (result != nullptr) {
                VariantClear(result);
                result->vt = VT_DISPATCH;
                // Detach passes the new object's only reference to the result, so no further
                // AddRef is needed.
                result->pdispVal = com::MakeObject<Needle>().Detach();
            }
            return S_OK;
        case kIdFire: {
            if (!take(VT_I4)) return hr;
            VARIANT a, b, c;
            a.vt = VT_BSTR;
            // The text is allocated before the count is looked at, so the cases that do not send
            // it free it themselves.
            a.bstrVal = com::BstrFromCp949("first");
            b.vt = VT_I4;
            b.lVal = 2;
            c.vt = VT_R8;
            c.dblVal = 3.5;
            switch (v.lVal) {
                case 0:
                    VariantClear(&a);
                    FireEvent(kEvClick, {});
                    break;
                case 1: {
                    VariantClear(&a);
                    VARIANT n;
                    n.vt = VT_I4;
                    n.lVal = 7;
                    FireEvent(kEvChange, {n});
                    break;
                }
                case 2: {
                    VariantClear(&a);
                    // x takes the 2 from b, so OnMove arrives with 2 and 9.
                    VARIANT x = b, y;
                    y.vt = VT_I4;
                    y.lVal = 9;
                    FireEvent(kEvMove, {x, y});
                    break;
                }
                default:
                    // The text a is not cleared in this case, because FireEvent does that after
                    // the call.
                    FireEvent(kEvTriple, {a, b, c});
                    break;
            }
            return S_OK;
        }
        case kIdFail:
            if (excep != nullptr) {
                *excep = EXCEPINFO();
                excep->wCode = 1001;
                // Only the code 1001 is filled in now. The description and source come from
                // FillFailure, which the caller must invoke before reading them.
                excep->pfnDeferredFillIn = reinterpret_cast<void*>(&FillFailure);
            }
            return DISP_E_EXCEPTION;
        case kIdIsOn:
            if (result != nullptr) {
                VariantClear(result);
                result->vt = VT_BOOL;
                // Follows Value: 0 is off, any other number is on.
                result->boolVal = value_ != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            }
            return S_OK;
        case kIdWidth:
            // Always 77, whatever the size of the window, so a test can tell this answer from a
            // measured width.
            return SetI4(result, 77);
        case kIdLastCall:
            return SetBstr(result, last_call_);
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

// Saves by property bag instead of by stream.
class GaugeBag final : public Gauge, public IPersistPropertyBag {
public:
    using Gauge::Load;
    using Gauge::Save;
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Hides the stream interface inherited from Gauge, so that a host has to use the property
        // bag. This test must come before the call to Gauge::QueryInterface, which would grant it.
        if (iid == IID_IPersistStreamInit) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // Gauge's interface list does not contain this one, so it is answered here with the
        // reference a caller expects.
        if (iid == IID_IPersistPropertyBag) {
            *object = static_cast<IPersistPropertyBag*>(this);
            Gauge::AddRef();
            return S_OK;
        }
        return Gauge::QueryInterface(iid, object);
    }
    // Two bases bring in IUnknown. Sending both through Gauge keeps one reference count for the
    // whole object.
    ULONG AddRef() override { return Gauge::AddRef(); }
    ULONG Release() override { return Gauge::Release(); }
    HRESULT GetClassID(CLSID* clsid) override { return Gauge::GetClassID(clsid); }
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override {
        VARIANT caption, value;
        // The type set beforehand tells the bag which type is wanted.
        caption.vt = VT_BSTR;
        value.vt = VT_I4;
        // Read in another order than written: the bag finds properties by name.
        if (SUCCEEDED(bag->Read(u"Value", &value, log)) && value.vt == VT_I4) value_ = value.lVal;
        // A property that is absent or has another type keeps its present value, and Load still
        // answers S_OK.
        if (SUCCEEDED(bag->Read(u"Caption", &caption, log)) && caption.vt == VT_BSTR)
            caption_ = com::BstrToCp949(caption.bstrVal);
        VariantClear(&caption);
        return S_OK;
    }
    HRESULT Save(IPropertyBag* bag, BOOL, BOOL) override {
        VARIANT caption, value;
        caption.vt = VT_BSTR;
        caption.bstrVal = com::BstrFromCp949(caption_);
        value.vt = VT_I4;
        value.lVal = value_;
        // The order of the writes is the order in the saved text, which the state test compares
        // literally: Caption first, then Value.
        HRESULT hr = bag->Write(u"Caption", &caption);
        if (SUCCEEDED(hr)) hr = bag->Write(u"Value", &value);
        // Frees the text whether or not the writes succeeded; the number needs no clearing.
        VariantClear(&caption);
        return hr;
    }

protected:
    REFCLSID ClassId() const override { return kGaugeBagClass; }
};

class Dial final : public com::ComObject<IDial, IAxControlWindow> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // ComObject is given IDial and the window interface. IDispatch is the base of IDial and is
        // answered here with the same pointer, so a host asking for IDispatch reaches the table
        // that holds Scale and the others.
        if (iid != IID_IDispatch) return ComObject::QueryInterface(iid, object);
        if (object == nullptr) return E_POINTER;
        *object = static_cast<IDial*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Refuses each id, so a result can only come from a call through the function table.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT Scale(double factor, LONG count, double* result) override {
        *result = factor * count;
        return S_OK;
    }
    // Makes a new string for each call, which the caller has to free.
    HRESULT get_Label(BSTR* text) override {
        *text = com::BstrFromCp949(label_);
        return S_OK;
    }
    HRESULT put_Label(BSTR text) override {
        // Copies the text; the BSTR stays the caller's.
        label_ = com::BstrToCp949(text);
        return S_OK;
    }
    HRESULT get_On(VARIANT_BOOL* on) override {
        *on = VARIANT_TRUE;
        return S_OK;
    }
    // Lets a test choose the outcome: 1 comes back as S_FALSE, a success, and a negative number as
    // a failure.
    HRESULT Probe(LONG code) override { return static_cast<HRESULT>(code); }
    HRESULT Odd(LONG) override {
        label_ = "odd";
        return S_OK;
    }
    HRESULT Echo(BSTR* text) override {
        // The incoming text must be read before it is freed. The old string is given up and a new
        // one put in its place, which the caller then frees, as is the rule for a text passed by
        // reference.
        label_ = com::BstrToCp949(*text);
        SysFreeString(*text);
        *text = com::BstrFromCp949("echo");
        return S_OK;
    }

    HRESULT CreateControlWindow(HWND parent, const RECT& rect, HWND* window) override {
        return com::CreateControlWindowIn(
            wnd_, [] { return std::make_unique<GaugeWnd>(); }, parent, rect, window);
    }
    HRESULT DestroyControlWindow() override { return com::DestroyControlWindowIn(wnd_); }

private:
    std::string label_;
    std::unique_ptr<GaugeWnd> wnd_;
};

// A control that stays out of sight in running screens.
class Inet final : public Gauge {
protected:
    // The class ID is the whole difference from Gauge; staying out of sight is not done here but
    // by the host.
    REFCLSID ClassId() const override { return kInetClass; }
};

com::ClassInfo Info(REFCLSID clsid, const char* prog_id, const char* name) {
    com::ClassInfo info;
    info.clsid = clsid;
    info.description = name;
    info.prog_id = prog_id;
    // The path is found from an address inside this library, so the registration points to
    // wherever the library was loaded from.
    info.inproc_server = ModulePathOf(&kModuleMarker);
    info.threading_model = "Apartment";
    return info;
}

}  // namespace
}  // namespace axfixture

using namespace axfixture;

QB_EXPORT_C HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // The factory made here is a temporary. A successful QueryInterface adds the caller's
    // reference; otherwise the factory goes away at the end of the statement and object stays null
    // or as QueryInterface left it.
    if (clsid == kGaugeClass) return com::MakeObject<com::ClassFactory<Gauge>>()->QueryInterface(iid, object);
    if (clsid == kGaugeBagClass)
        return com::MakeObject<com::ClassFactory<GaugeBag>>()->QueryInterface(iid, object);
    if (clsid == kInetClass) return com::MakeObject<com::ClassFactory<Inet>>()->QueryInterface(iid, object);
    if (clsid == kDialClass) return com::MakeObject<com::ClassFactory<Dial>>()->QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Hands out the shared description, which belongs to the library; the caller must not free it or
// use it after unloading the library.
QB_EXPORT_C const com::TypeLibDescription* DllGetTypeLibDescription() {
    return &Description();
}

// Each step runs only if the one before succeeded, and the first error is returned. Entries
// already written are not taken back.
QB_EXPORT_C HRESULT DllRegisterServer() {
    const auto scope = com::RegistrationScope::User;
    HRESULT hr = com::RegisterClassInfo(Info(kGaugeClass, kGaugeProgId, "Gauge"), scope);
    if (SUCCEEDED(hr)) hr = com::RegisterClassInfo(Info(kGaugeBagClass, kGaugeBagProgId, "GaugeBag"), scope);
    if (SUCCEEDED(hr)) hr = com::RegisterClassInfo(Info(kInetClass, kInetProgId, "Inet"), scope);
    if (SUCCEEDED(hr)) hr = com::RegisterClassInfo(Info(kDialClass, kDialProgId, "Dial"), scope);
    if (SUCCEEDED(hr))
        hr = com::RegisterTypeLibDescription(Description(), ModulePathOf(&kModuleMarker), scope);
    return hr;
}

// Unlike registration, this goes on after a failed step so that one missing entry does not leave
// the others behind. The result is that of the last removal.
QB_EXPORT_C HRESULT DllUnregisterServer() {
    const auto scope = com::RegistrationScope::User;
    com::UnregisterTypeLibDescription(Description(), scope);
    com::UnregisterClassInfo(Info(kGaugeClass, kGaugeProgId, "Gauge"), scope);
    com::UnregisterClassInfo(Info(kInetClass, kInetProgId, "Inet"), scope);
    com::UnregisterClassInfo(Info(kDialClass, kDialProgId, "Dial"), scope);
    return com::UnregisterClassInfo(Info(kGaugeBagClass, kGaugeBagProgId, "GaugeBag"), scope);
}
