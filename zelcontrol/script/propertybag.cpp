// The property bag of the ActiveX host: properties as one line of text.

#include "propertybag.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "pal/com/bstr.h"
#include "pal/com/variant.h"
#include "pal/text.h"

namespace zelcontrol {

namespace {

using pal::VARIANT;
using pal::VARTYPE;

constexpr pal::HRESULT kTypeMismatch = pal::DISP_E_TYPEMISMATCH;
constexpr pal::HRESULT kOverflow = pal::MakeHresult(0x8002000Au);  // DISP_E_OVERFLOW

// ---- Conversions between a value and its text ----
// The scalar types a bag stores, converted as the OLE variant conversion does without flags:
// decimal numbers, booleans as "-1" and "0" (read back also from "True" and "False"), reals
// with 7 or 15 significant digits, currency with up to four decimals.

// The value a VT_BYREF variant points to, as a plain variant (no ownership).
std::optional<VARIANT> Deref(const VARIANT& v) {
    if ((v.vt & pal::VT_BYREF) == 0) return v;
    if (v.byref == nullptr) return std::nullopt;
    VARIANT out{};
    out.vt = static_cast<VARTYPE>(v.vt & ~pal::VT_BYREF);
    switch (out.vt) {
        case pal::VT_I1:
        case pal::VT_UI1:
            out.bVal = *static_cast<const pal::BYTE*>(v.byref);
            break;
        case pal::VT_I2:
        case pal::VT_UI2:
        case pal::VT_BOOL:
            out.iVal = *static_cast<const pal::SHORT*>(v.byref);
            break;
        case pal::VT_I4:
        case pal::VT_UI4:
        case pal::VT_INT:
        case pal::VT_UINT:
        case pal::VT_R4:
            out.lVal = *static_cast<const pal::LONG*>(v.byref);
            break;
        case pal::VT_I8:
        case pal::VT_UI8:
        case pal::VT_R8:
        case pal::VT_CY:
            out.llVal = *static_cast<const pal::LONGLONG*>(v.byref);
            break;
        case pal::VT_BSTR:
            out.bstrVal = *static_cast<const pal::BSTR*>(v.byref);
            break;
        default:
            return std::nullopt;
    }
    return out;
}

std::string RealText(double value, int digits) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    return buffer;
}

std::string CurrencyText(pal::LONGLONG units) {
    const bool negative = units < 0;
    const unsigned long long magnitude =
        negative ? 0ull - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
    std::string text = std::to_string(magnitude / 10000);
    unsigned long long fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04llu", fraction);
        std::string tail = digits;
        while (tail.back() == '0')
            tail.pop_back();
        text += "." + tail;
    }
    return negative ? "-" + text : text;
}

// The text of a scalar value (CP949); DISP_E_TYPEMISMATCH for a value without one.
pal::HRESULT ValueToText(const VARIANT& value, std::string* text) {
    const std::optional<VARIANT> v = Deref(value);
    if (!v) return kTypeMismatch;
    switch (v->vt) {
        case pal::VT_EMPTY:
            *text = "";
            return pal::S_OK;
        case pal::VT_I1:
            *text = std::to_string(static_cast<signed char>(v->bVal));
            return pal::S_OK;
        case pal::VT_UI1:
            *text = std::to_string(v->bVal);
            return pal::S_OK;
        case pal::VT_I2:
            *text = std::to_string(v->iVal);
            return pal::S_OK;
        case pal::VT_UI2:
            *text = std::to_string(v->uiVal);
            return pal::S_OK;
        case pal::VT_I4:
        case pal::VT_INT:
            *text = std::to_string(v->lVal);
            return pal::S_OK;
        case pal::VT_UI4:
        case pal::VT_UINT:
            *text = std::to_string(v->ulVal);
            return pal::S_OK;
        case pal::VT_I8:
            *text = std::to_string(v->llVal);
            return pal::S_OK;
        case pal::VT_UI8:
            *text = std::to_string(v->ullVal);
            return pal::S_OK;
        case pal::VT_R4:
            *text = RealText(v->fltVal, 7);
            return pal::S_OK;
        case pal::VT_R8:
            *text = RealText(v->dblVal, 15);
            return pal::S_OK;
        case pal::VT_CY:
            *text = CurrencyText(v->llVal);
            return pal::S_OK;
        case pal::VT_BOOL:
            *text = v->boolVal != 0 ? "-1" : "0";
            return pal::S_OK;
        case pal::VT_BSTR:
            *text = pal::com::BstrToCp949(v->bstrVal);
            return pal::S_OK;
        default:
            return kTypeMismatch;
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// A real number that fills the whole text.
std::optional<double> ParseReal(std::string_view text) {
    const std::string s(Trim(text));
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

// An integer in [lo, hi]: exact for whole decimal texts, else a real rounded half to even.
pal::HRESULT ParseInteger(std::string_view text, long double lo, long double hi, long double* out) {
    const std::string s(Trim(text));
    if (s.empty()) return kTypeMismatch;
    char* end = nullptr;
    errno = 0;
    const long double whole = std::strtold(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return kTypeMismatch;
    if (errno == ERANGE || !std::isfinite(whole)) return kOverflow;
    const long double rounded = std::nearbyint(whole);
    if (rounded < lo || rounded > hi) return kOverflow;
    *out = rounded;
    return pal::S_OK;
}

// The value of type `vt` that `text` stands for.
pal::HRESULT TextToValue(std::string_view text, VARTYPE vt, VARIANT* out) {
    *out = VARIANT{};
    out->vt = vt;
    long double n = 0;
    pal::HRESULT hr = pal::S_OK;
    auto integer = [&](auto lo, auto hi) {
        hr = ParseInteger(text, static_cast<long double>(lo), static_cast<long double>(hi), &n);
        return pal::SUCCEEDED(hr);
    };
    using std::numeric_limits;
    switch (vt) {
        case pal::VT_EMPTY:
            return pal::S_OK;
        case pal::VT_BSTR:
            out->bstrVal = pal::com::BstrFromCp949(text);
            return pal::S_OK;
        case pal::VT_BOOL: {
            const std::string_view t = Trim(text);
            if (EqualNoCase(t, "true")) {
                out->boolVal = pal::VARIANT_TRUE;
            } else if (EqualNoCase(t, "false")) {
                out->boolVal = pal::VARIANT_FALSE;
            } else {
                const std::optional<double> real = ParseReal(t);
                if (!real) return kTypeMismatch;
                out->boolVal = *real != 0 ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
            }
            return pal::S_OK;
        }
        case pal::VT_R4: {
            const std::optional<double> real = ParseReal(text);
            if (!real) return kTypeMismatch;
            if (std::fabs(*real) > numeric_limits<float>::max()) return kOverflow;
            out->fltVal = static_cast<float>(*real);
            return pal::S_OK;
        }
        case pal::VT_R8: {
            const std::optional<double> real = ParseReal(text);
            if (!real) return kTypeMismatch;
            out->dblVal = *real;
            return pal::S_OK;
        }
        case pal::VT_CY: {
            const std::optional<double> real = ParseReal(text);
            if (!real) return kTypeMismatch;
            const long double units = std::nearbyint(static_cast<long double>(*real) * 10000.0L);
            if (units < static_cast<long double>(numeric_limits<pal::LONGLONG>::min()) ||
                units >= static_cast<long double>(numeric_limits<pal::LONGLONG>::max()))
                return kOverflow;
            out->llVal = static_cast<pal::LONGLONG>(units);
            return pal::S_OK;
        }
        case pal::VT_I1:
            if (!integer(numeric_limits<signed char>::min(), numeric_limits<signed char>::max())) return hr;
            out->bVal = static_cast<pal::BYTE>(static_cast<signed char>(n));
            return pal::S_OK;
        case pal::VT_UI1:
            if (!integer(0, numeric_limits<pal::BYTE>::max())) return hr;
            out->bVal = static_cast<pal::BYTE>(n);
            return pal::S_OK;
        case pal::VT_I2:
            if (!integer(numeric_limits<pal::SHORT>::min(), numeric_limits<pal::SHORT>::max())) return hr;
            out->iVal = static_cast<pal::SHORT>(n);
            return pal::S_OK;
        case pal::VT_UI2:
            if (!integer(0, numeric_limits<pal::USHORT>::max())) return hr;
            out->uiVal = static_cast<pal::USHORT>(n);
            return pal::S_OK;
        case pal::VT_I4:
        case pal::VT_INT:
            if (!integer(numeric_limits<pal::LONG>::min(), numeric_limits<pal::LONG>::max())) return hr;
            out->lVal = static_cast<pal::LONG>(n);
            return pal::S_OK;
        case pal::VT_UI4:
        case pal::VT_UINT:
            if (!integer(0, numeric_limits<pal::ULONG>::max())) return hr;
            out->ulVal = static_cast<pal::ULONG>(n);
            return pal::S_OK;
        case pal::VT_I8:
            if (!integer(numeric_limits<pal::LONGLONG>::min(), numeric_limits<pal::LONGLONG>::max()))
                return hr;
            out->llVal = static_cast<pal::LONGLONG>(n);
            return pal::S_OK;
        case pal::VT_UI8:
            if (!integer(0, numeric_limits<pal::ULONGLONG>::max())) return hr;
            out->ullVal = static_cast<pal::ULONGLONG>(n);
            return pal::S_OK;
        default:
            *out = VARIANT{};
            return kTypeMismatch;
    }
}

// ---- The text ----

// One item of the text: its name, VARTYPE and value text.
struct Item {
    std::string_view name;
    long vt = 0;
    std::string_view value;
};

// The decimal number of a field, read like atoi; nullopt when it is out of range.
std::optional<long> Number(std::string_view field) {
    const std::string s(field);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(s.c_str(), &end, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

// The item at the front of `text`, taking it off; nullopt when the text there is no whole item
// (a missing comma or bar, a length that is negative or runs past the end of the text).
std::optional<Item> TakeItem(std::string_view& text) {
    Item item;
    std::string_view rest = text;
    auto field = [&rest](std::string_view* out) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return false;
        *out = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
        return true;
    };
    std::string_view vt, length;
    if (!field(&item.name) || !field(&vt) || !field(&length)) return std::nullopt;
    const std::optional<long> type = Number(vt);
    const std::optional<long> size = Number(length);
    if (!type || !size || *size < 0 || static_cast<unsigned long>(*size) >= rest.size()) return std::nullopt;
    item.vt = *type;
    item.value = rest.substr(0, static_cast<std::size_t>(*size));
    if (rest[static_cast<std::size_t>(*size)] != '|') return std::nullopt;
    text = rest.substr(static_cast<std::size_t>(*size) + 1);
    return item;
}

std::string NameText(pal::LPCOLESTR name) {
    return pal::Utf16ToCp949(std::u16string_view(name));
}

}  // namespace

pal::HRESULT CPropertyBag::QueryInterface(pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    if (iid == pal::IID_IUnknown || iid == pal::IID_IPropertyBag) {
        *object = static_cast<pal::IPropertyBag*>(this);
        AddRef();
        return pal::S_OK;
    }
    *object = nullptr;
    return pal::E_NOINTERFACE;
}

pal::ULONG CPropertyBag::AddRef() {
    return static_cast<pal::ULONG>(++m_cRef);
}

pal::ULONG CPropertyBag::Release() {
    const pal::LONG left = --m_cRef;
    if (left == 0) delete this;
    return static_cast<pal::ULONG>(left);
}

pal::HRESULT CPropertyBag::Read(pal::LPCOLESTR name, pal::VARIANT* value, pal::IErrorLog*) {
    if (name == nullptr || value == nullptr) return pal::E_POINTER;
    const std::string wanted = NameText(name);
    std::string_view text = m_strText;
    while (const std::optional<Item> item = TakeItem(text)) {
        if (item->name != wanted || item->vt != value->vt) continue;
        const VARTYPE vt = value->vt;
        VARIANT converted{};
        if (pal::FAILED(TextToValue(item->value, vt, &converted))) {
            // Without a conversion the caller receives the text.
            converted = VARIANT{};
            converted.vt = pal::VT_BSTR;
            converted.bstrVal = pal::com::BstrFromCp949(item->value);
        }
        pal::VariantClear(value);
        *value = converted;
        return pal::S_OK;
    }
    return pal::E_INVALIDARG;
}

pal::HRESULT CPropertyBag::Write(pal::LPCOLESTR name, pal::VARIANT* value) {
    if (name == nullptr || value == nullptr) return pal::E_POINTER;
    const VARTYPE base = value->vt & pal::VT_TYPEMASK;
    if ((value->vt & pal::VT_ARRAY) != 0 || base == pal::VT_DISPATCH || base == pal::VT_UNKNOWN ||
        base == pal::VT_RECORD)
        return pal::E_NOTIMPL;
    const std::string key = NameText(name);
    if (key.find_first_of(",|") != std::string::npos) return pal::E_INVALIDARG;
    std::string text;
    const pal::HRESULT hr = ValueToText(*value, &text);
    if (pal::FAILED(hr)) return hr;
    try {
        m_strText +=
            key + "," + std::to_string(value->vt) + "," + std::to_string(text.size()) + "," + text + "|";
    } catch (const std::bad_alloc&) {
        return pal::E_OUTOFMEMORY;
    }
    return pal::S_OK;
}

pal::HRESULT CreatePropertyBag(CPropertyBag** bag) {
    if (bag == nullptr) return pal::E_POINTER;
    *bag = new (std::nothrow) CPropertyBag();
    return *bag != nullptr ? pal::S_OK : pal::E_OUTOFMEMORY;
}

}  // namespace zelcontrol
