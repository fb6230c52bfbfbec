// The OLE font object: a font description with typed and by-name property calls.

#include "pal/com/olefont.h"

#include <string>
#include <string_view>

#include "pal/com/variant.h"

namespace pal {
namespace {

struct FontProp {
    std::u16string_view name;
    DISPID id;
};
// GetIDsOfNames searches this table without regard to ASCII case. A new property also needs a case
// in Invoke and in PutValue.
constexpr FontProp kProps[] = {
    {u"Name", DISPID_FONT_NAME},       {u"Size", DISPID_FONT_SIZE},
    {u"Bold", DISPID_FONT_BOLD},       {u"Italic", DISPID_FONT_ITALIC},
    {u"Underline", DISPID_FONT_UNDER}, {u"Strikethrough", DISPID_FONT_STRIKE},
    {u"Weight", DISPID_FONT_WEIGHT},   {u"Charset", DISPID_FONT_CHARSET},
};

// Folds only A to Z, which covers the property names; other characters, accented letters included,
// must match exactly.
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// VARIANT_TRUE is -1 with all bits set, not 1, so a BOOL cannot be stored in a VARIANT as it is.
VARIANT_BOOL ToVariantBool(BOOL b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

// All that a font object holds, kept as one value so that Clone can copy it and IsEqual compare it
// whole. Bold has no field: it is derived from weight. A field added here takes part in both at
// once.
struct FontState {
    std::u16string name;
    // In units of 1/10000 point, the scale of CY: 12 points are 120000.
    CY size;
    SHORT weight = 400;
    SHORT charset = 0;
    bool italic = false;
    bool underline = false;
    bool strike = false;

    bool operator==(const FontState&) const = default;
};

class OleFont final : public com::ComObject<IFont, IFontDisp> {
public:
    explicit OleFont(FontState state) : s_(std::move(state)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // IDispatch is only a base of IFontDisp and not in the list given to ComObject, so it is
        // answered here. The cast goes through IFontDisp to reach its dispatch part. A null
        // `object` falls through to the base class.
        if (object != nullptr && iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(static_cast<IFontDisp*>(this));
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(iid, object);
    }

    // IFont
    HRESULT get_Name(BSTR* name) override {
        // The caller gets a newly allocated string and must free it. Passing the length keeps any
        // embedded zeros.
        if (name == nullptr) return E_POINTER;
        *name = SysAllocStringLen(s_.name.data(), static_cast<UINT>(s_.name.size()));
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_Name(BSTR name) override {
        if (name == nullptr) return E_INVALIDARG;
        s_.name.assign(name, SysStringLen(name));
        return S_OK;
    }
    HRESULT get_Size(CY* size) override { return Get(size, s_.size); }
    HRESULT put_Size(CY size) override {
        if (size.int64 < 0) return E_INVALIDARG;
        s_.size = size;
        return S_OK;
    }
    // Bold means a weight of 600 or more, so setting the weight to 650 makes this TRUE without a
    // call to put_Bold.
    HRESULT get_Bold(BOOL* bold) override { return Get(bold, s_.weight >= 600 ? TRUE : FALSE); }
    HRESULT put_Bold(BOOL bold) override {
        // Replaces the exact weight: a font of weight 900 drops to 700 when set bold again, and
        // one of 500 becomes 400 when bold is turned off.
        s_.weight = bold ? 700 : 400;
        return S_OK;
    }
    HRESULT get_Italic(BOOL* v) override { return Get(v, s_.italic ? TRUE : FALSE); }
    HRESULT put_Italic(BOOL v) override { return Put(&s_.italic, v); }
    HRESULT get_Underline(BOOL* v) override { return Get(v, s_.underline ? TRUE : FALSE); }
    HRESULT put_Underline(BOOL v) override { return Put(&s_.underline, v); }
    HRESULT get_Strikethrough(BOOL* v) override { return Get(v, s_.strike ? TRUE : FALSE); }
    HRESULT put_Strikethrough(BOOL v) override { return Put(&s_.strike, v); }
    HRESULT get_Weight(SHORT* v) override { return Get(v, s_.weight); }
    HRESULT put_Weight(SHORT v) override {
        if (v < 0 || v > 1000) return E_INVALIDARG;
        s_.weight = v;
        return S_OK;
    }
    HRESULT get_Charset(SHORT* v) override { return Get(v, s_.charset); }
    HRESULT put_Charset(SHORT v) override {
        s_.charset = v;
        return S_OK;
    }
    // The copy starts with the same state but shares nothing with this object, so later changes to
    // one do not show in the other. Detach passes the first reference to the caller.
    HRESULT Clone(IFont** copy) override {
        if (copy == nullptr) return E_POINTER;
        *copy = com::MakeObject<OleFont>(s_).Detach();
        return S_OK;
    }
    HRESULT IsEqual(IFont* other) override {
        if (other == nullptr) return E_POINTER;
        // The state can be compared only with another OleFont of this process. Any other
        // implementation of IFont gives S_FALSE, even if its properties are the same.
        OleFont* peer = dynamic_cast<OleFont*>(other);
        return peer != nullptr && peer->s_ == s_ ? S_OK : S_FALSE;
    }

    // IDispatch
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only names[0] is the member; the rest would be its named arguments, which these properties
    // do not have. Each id is filled in even on failure: {"bold", "x"} gives DISPID_FONT_BOLD,
    // then DISPID_UNKNOWN, and returns DISP_E_UNKNOWNNAME.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count > 0 && (names == nullptr || ids == nullptr)) return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i > 0 || names[i] == nullptr) {  // a property takes no named arguments
                hr = DISP_E_UNKNOWNNAME;
                continue;
            }
            for (const FontProp& p : kProps)
                if (SameName(p.name, names[i])) ids[i] = p.id;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        const UINT argc = params != nullptr ? params->cArgs : 0;
        // Puts are tested first, so flags that combine a put with a get are treated as a put.
        if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
            if (argc != 1 || params->rgvarg == nullptr) return DISP_E_BADPARAMCOUNT;
            return PutValue(id, params->rgvarg[0]);
        }
        // DISPATCH_METHOD is accepted as a read because script callers often cannot tell a
        // property from a method without arguments and pass both flags.
        if ((flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) == 0) return DISP_E_MEMBERNOTFOUND;
        if (argc != 0) return DISP_E_BADPARAMCOUNT;
        // The answer is built here first, so an error return leaves *result untouched.
        VARIANT out{};
        switch (id) {
            case DISPID_FONT_NAME: {
                out.vt = VT_BSTR;
                const HRESULT hr = get_Name(&out.bstrVal);
                if (FAILED(hr)) return hr;
                break;
            }
            case DISPID_FONT_SIZE:
                out.vt = VT_CY;
                out.llVal = s_.size.int64;
                break;
            case DISPID_FONT_BOLD:
                out.vt = VT_BOOL;
                out.boolVal = ToVariantBool(s_.weight >= 600);
                break;
            case DISPID_FONT_ITALIC:
            case DISPID_FONT_UNDER:
            case DISPID_FONT_STRIKE:
                out.vt = VT_BOOL;
                out.boolVal = ToVariantBool(*Flag(id));
                break;
            case DISPID_FONT_WEIGHT:
            case DISPID_FONT_CHARSET:
                out.vt = VT_I2;
                out.iVal = id == DISPID_FONT_WEIGHT ? s_.weight : s_.charset;
                break;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
        // The caller does not want the value, but for the name `out` owns an allocated string that
        // must still be freed.
        if (result == nullptr) {
            VariantClear(&out);
            return S_OK;
        }
        // Frees what *result held, so the caller must pass an initialised VARIANT. The assignment
        // then moves ownership of the name string to the caller, and `out` is not cleared.
        VariantClear(result);
        *result = out;
        return S_OK;
    }

private:
    // T is deduced from both arguments, so they must have the same type; this is why the flag
    // getters turn bool into TRUE or FALSE before the call.
    template <class T>
    static HRESULT Get(T* out, T value) {
        if (out == nullptr) return E_POINTER;
        *out = value;
        return S_OK;
    }
    static HRESULT Put(bool* field, BOOL value) {
        *field = value != FALSE;
        return S_OK;
    }
    // Every id other than italic and underline yields the strike flag, so callers must first
    // narrow the id to these three, as the switches in Invoke and PutValue do.
    bool* Flag(DISPID id) {
        return id == DISPID_FONT_ITALIC ? &s_.italic : id == DISPID_FONT_UNDER ? &s_.underline : &s_.strike;
    }

    // A put by DISPID; the value may be of any numeric type the property can hold.
    HRESULT PutValue(DISPID id, const VARIANT& v) {
        // Follows one level of VT_BYREF | VT_VARIANT, the form in which some callers pass a
        // variable. Other by-reference values keep VT_BYREF in their type and end as a type
        // mismatch.
        const VARIANT& in = (v.vt & VT_BYREF) != 0 && v.byref != nullptr && (v.vt & VT_TYPEMASK) == VT_VARIANT
                                ? *static_cast<const VARIANT*>(v.byref)
                                : v;
        if (id == DISPID_FONT_NAME) {
            if (in.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            return put_Name(in.bstrVal != nullptr ? in.bstrVal : const_cast<BSTR>(u""));
        }
        // For the size, n ends up in 1/10000 point; for the other properties it is the plain
        // number.
        long long n = 0;
        switch (in.vt) {
            case VT_BOOL:
                n = in.boolVal != VARIANT_FALSE ? 1 : 0;
                break;
            case VT_I2:
                n = in.iVal;
                break;
            case VT_I4:
            case VT_INT:
                n = in.lVal;
                break;
            case VT_UI1:
                n = in.bVal;
                break;
            case VT_R8:
                // Scaled before the fraction is cut off, so a size of 8.25 becomes 82500 and keeps
                // its quarter point. A weight of 700.9 becomes 700.
                n = static_cast<long long>(in.dblVal * (id == DISPID_FONT_SIZE ? 10000.0 : 1.0));
                break;
            case VT_CY:
                // A CY already has the scale of the size. For other properties it is divided back:
                // 7000000 gives 700.
                n = id == DISPID_FONT_SIZE ? in.llVal : in.llVal / 10000;
                break;
            default:
                return DISP_E_TYPEMISMATCH;
        }
        // VT_CY and VT_R8 were scaled in the switch, and doing it again would make the size 10000
        // times too large. An integer 12 becomes 120000 here.
        if (id == DISPID_FONT_SIZE && in.vt != VT_CY && in.vt != VT_R8) n *= 10000;  // whole points
        switch (id) {
            case DISPID_FONT_SIZE:
                return put_Size(CY{n});
            case DISPID_FONT_BOLD:
                return put_Bold(n != 0 ? TRUE : FALSE);
            case DISPID_FONT_ITALIC:
            case DISPID_FONT_UNDER:
            case DISPID_FONT_STRIKE:
                *Flag(id) = n != 0;
                return S_OK;
            case DISPID_FONT_WEIGHT:
                // The range is checked while n is still 64 bits wide. After narrowing to SHORT,
                // 66236 would look like 700 and pass put_Weight's own check.
                if (n < 0 || n > 1000) return E_INVALIDARG;
                return put_Weight(static_cast<SHORT>(n));
            case DISPID_FONT_CHARSET:
                if (n < -32768 || n > 32767) return E_INVALIDARG;
                return put_Charset(static_cast<SHORT>(n));
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

    FontState s_;
};

}  // namespace

// Checks the description with the same limits as put_Size and put_Weight, so a new font starts
// within the ranges that the setters keep.
HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (desc == nullptr) return E_POINTER;
    if (desc->cbSizeofstruct != sizeof(FONTDESC) || desc->cySize.int64 < 0 || desc->sWeight < 0 ||
        desc->sWeight > 1000)
        return E_INVALIDARG;
    FontState s;
    // Copied up to the terminating zero, so the description need not outlive the call. Without a
    // name the font's name is empty.
    if (desc->lpstrName != nullptr) s.name = desc->lpstrName;
    s.size = desc->cySize;
    s.weight = desc->sWeight;
    s.charset = desc->sCharset;
    s.italic = desc->fItalic != FALSE;
    s.underline = desc->fUnderline != FALSE;
    s.strike = desc->fStrikethrough != FALSE;
    com::ComPtr<OleFont> font = com::MakeObject<OleFont>(std::move(s));
    // QueryInterface adds the caller's reference, and `font` gives up its own on return. If the
    // interface is not supported, that was the last one and the object goes away.
    return font->QueryInterface(iid, object);
}

}  // namespace pal
