// VariantChangeType for the scalar types, bools and texts.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pal/com/variantconv.h"
#include "pal/text.h"

namespace pal {
namespace {

// Converts a VARIANT from one scalar type to another, with long double as the common form between
// numbers. VariantChangeType first resolves a reference into a borrowed plain value, and Convert
// then chooses the route by target and source type. Numbers and bools are read by NumberOf, texts
// by ParseNumber; StoreNumber rounds, checks the range and writes the target, while FormatNumber
// produces texts. The destination is replaced only after the conversion has succeeded.
bool IsNumberType(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_INT:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UI8:
        case VT_UINT:
        case VT_R4:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
        case VT_ERROR:
            return true;
        default:
            return false;
    }
}

// These are the targets for which StoreNumber rounds to a whole number. VT_CY is excluded because
// it keeps four decimals, and VT_BOOL because it is not a number type here.
bool IsIntegerType(VARTYPE vt) {
    return IsNumberType(vt) && vt != VT_R4 && vt != VT_R8 && vt != VT_DATE && vt != VT_CY;
}

// A value read through a VT_BYREF pointer, as a plain VARIANT that owns nothing.
bool Dereference(const VARIANT& src, VARIANT& out) {
    out = VARIANT();
    const VARTYPE base = static_cast<VARTYPE>(src.vt & ~VT_BYREF);
    if ((src.vt & VT_BYREF) == 0) {
        // This is a shallow copy: a text or array in it still belongs to src.
        out = src;
        return true;
    }
    if (src.byref == nullptr) return false;
    out.vt = base;
    // Cases are grouped by size, and the raw bits are copied through one union member of that
    // size. A VT_R4 therefore goes through ulVal without being converted.
    switch (base) {
        case VT_I1:
        case VT_UI1:
            out.bVal = *static_cast<BYTE*>(src.byref);
            break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            out.uiVal = *static_cast<USHORT*>(src.byref);
            break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        case VT_R4:
            out.ulVal = *static_cast<ULONG*>(src.byref);
            break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
            out.ullVal = *static_cast<ULONGLONG*>(src.byref);
            break;
        case VT_BSTR:
            out.bstrVal = *static_cast<BSTR*>(src.byref);
            break;
        default:
            // References to arrays, interfaces and other VARIANTs end here, and the caller reports
            // a type mismatch.
            return false;
    }
    return true;
}

long double NumberOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_I1:
            // The cast is needed because plain char is unsigned on some platforms, where -1 would
            // read as 255.
            return static_cast<signed char>(v.cVal);
        case VT_UI1:
            return v.bVal;
        case VT_I2:
            return v.iVal;
        case VT_UI2:
            return v.uiVal;
        case VT_BOOL:
            return v.boolVal;
        case VT_I4:
        case VT_INT:
        case VT_ERROR:
            return v.lVal;
        case VT_UI4:
        case VT_UINT:
            return v.ulVal;
        case VT_I8:
            return v.llVal;
        case VT_UI8:
            return v.ullVal;
        case VT_R4:
            return v.fltVal;
        case VT_R8:
        case VT_DATE:
            return v.dblVal;
        case VT_CY:
            // VT_CY is an integer count of ten-thousandths: 12345 stands for 1.2345.
            return static_cast<long double>(v.llVal) / 10000.0L;
        default:
            return 0;
    }
}

std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool ParseNumber(BSTR text, long double* out) {
    const std::string s = Trim(com::BstrToCp949(text));
    if (s.empty()) return false;
    char* end = nullptr;
    *out = std::strtold(s.c_str(), &end);
    // The whole text has to be used up, so "12abc" is refused. The finite test drops "inf" and
    // "nan" as well as numbers too large for long double.
    return end != nullptr && *end == '\0' && std::isfinite(*out);
}

std::string FormatNumber(const VARIANT& v) {
    char text[64];
    switch (v.vt) {
        case VT_R4:
            // Seven significant digits for float and fifteen for double hide the binary rounding
            // error, so 0.1 prints as 0.1 and not with a tail of stray digits.
            std::snprintf(text, sizeof text, "%.7G", static_cast<double>(v.fltVal));
            break;
        case VT_R8:
        case VT_DATE:
            std::snprintf(text, sizeof text, "%.15G", v.dblVal);
            break;
        case VT_CY: {
            std::snprintf(text, sizeof text, "%.4Lf", NumberOf(v));
            std::string s = text;
            // Four decimals are always printed, so the loop stops at the decimal point at the
            // latest: "1.5000" becomes "1.5", and "100.0000" becomes "100." and then loses its
            // point.
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.') s.pop_back();
            return s;
        }
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UINT:
        case VT_UI8:
            std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(NumberOf(v)));
            break;
        default:
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(NumberOf(v)));
            break;
    }
    return text;
}

// Stores `n` as `vt` in `out`; DISP_E_OVERFLOW out of range.
HRESULT StoreNumber(long double n, bool from_real, VARTYPE vt, VARIANT& out) {
    if (IsIntegerType(vt) && from_real) n = std::nearbyintl(n);  // the default mode rounds half to even
    // Both comparisons are false for NaN, so NaN counts as out of range for the integer types. The
    // check follows the rounding: 255.4 fits VT_UI1 as 255, while 255.5 becomes 256 and overflows.
    auto in = [&](long double lo, long double hi) { return n >= lo && n <= hi; };
    out = VARIANT();
    out.vt = vt;
    switch (vt) {
        case VT_I1:
            if (!in(-128, 127)) return DISP_E_OVERFLOW;
            out.cVal = static_cast<char>(n);
            break;
        case VT_UI1:
            if (!in(0, 255)) return DISP_E_OVERFLOW;
            out.bVal = static_cast<BYTE>(n);
            break;
        case VT_I2:
            if (!in(-32768, 32767)) return DISP_E_OVERFLOW;
            out.iVal = static_cast<SHORT>(n);
            break;
        case VT_UI2:
            if (!in(0, 65535)) return DISP_E_OVERFLOW;
            out.uiVal = static_cast<USHORT>(n);
            break;
        case VT_I4:
        case VT_INT:
        case VT_ERROR:
            if (!in(-2147483648.0L, 2147483647.0L)) return DISP_E_OVERFLOW;
            out.lVal = static_cast<LONG>(n);
            break;
        case VT_UI4:
        case VT_UINT:
            if (!in(0, 4294967295.0L)) return DISP_E_OVERFLOW;
            out.ulVal = static_cast<ULONG>(n);
            break;
        case VT_I8:
            if (!in(-9223372036854775808.0L, 9223372036854775807.0L)) return DISP_E_OVERFLOW;
            out.llVal = static_cast<LONGLONG>(n);
            break;
        case VT_UI8:
            if (!in(0, 18446744073709551615.0L)) return DISP_E_OVERFLOW;
            out.ullVal = static_cast<ULONGLONG>(n);
            break;
        case VT_R4:
            // An infinite value is refused here too, since it exceeds FLT_MAX.
            if (std::fabs(n) > FLT_MAX) return DISP_E_OVERFLOW;
            out.fltVal = static_cast<float>(n);
            break;
        case VT_R8:
        case VT_DATE:
            out.dblVal = static_cast<double>(n);
            break;
        case VT_CY: {
            // Scaling comes before rounding, so the fourth decimal is the one rounded: 1.23456 is
            // stored as 12346.
            const long double scaled = std::nearbyintl(n * 10000.0L);
            // Written as a negated range so that NaN, for which both comparisons fail, is also
            // reported as overflow.
            if (!(scaled >= -9223372036854775808.0L && scaled <= 9223372036854775807.0L))
                return DISP_E_OVERFLOW;
            out.llVal = static_cast<LONGLONG>(scaled);
            break;
        }
        case VT_BOOL:
            // The value is not rounded for this target, so 0.4 becomes true.
            out.boolVal = n != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// The order of the tests matters. Equal types are copied before anything else, so types without a
// conversion still succeed, and a VT_EMPTY target is served before VT_NULL is refused. VariantCopy
// clears out first, so out must hold an initialised VARIANT on entry.
HRESULT Convert(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT& out) {
    if (v.vt == vt) return VariantCopy(&out, &v);
    if (vt == VT_EMPTY) {
        out = VARIANT();
        return S_OK;
    }
    if (v.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) {
        std::string text;
        if (v.vt == VT_EMPTY)
            text.clear();
        else if (v.vt == VT_BOOL)
            text = (flags & VARIANT_ALPHABOOL) != 0 ? (v.boolVal != VARIANT_FALSE ? "True" : "False")
                                                    : (v.boolVal != VARIANT_FALSE ? "-1" : "0");
        else if (IsNumberType(v.vt) && v.vt != VT_ERROR)
            text = FormatNumber(v);
        else
            return DISP_E_TYPEMISMATCH;
        out = VARIANT();
        out.vt = VT_BSTR;
        out.bstrVal = com::BstrFromCp949(text);
        return out.bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    if (!IsNumberType(vt) && vt != VT_BOOL) return DISP_E_TYPEMISMATCH;
    // An empty value converts to zero, or to false for VT_BOOL.
    if (v.vt == VT_EMPTY) return StoreNumber(0, false, vt, out);
    if (v.vt == VT_BSTR) {
        // The two words are recognised only for a bool target and in any case. Other texts fall
        // through to the number parser, so "5" becomes true.
        if (vt == VT_BOOL) {
            const std::string s = Trim(com::BstrToCp949(v.bstrVal));
            if (EqualsNoCase(s, "True")) return StoreNumber(-1, false, vt, out);
            if (EqualsNoCase(s, "False")) return StoreNumber(0, false, vt, out);
        }
        long double n = 0;
        if (!ParseNumber(v.bstrVal, &n)) return DISP_E_TYPEMISMATCH;
        // A text is treated as real because it may hold a fraction: "2.5" to VT_I4 rounds to 2,
        // and "3.5" to 4.
        return StoreNumber(n, true, vt, out);
    }
    if (v.vt == VT_BOOL || IsNumberType(v.vt)) {
        // Integers and bools skip the rounding, as they are whole already.
        const bool real = v.vt == VT_R4 || v.vt == VT_R8 || v.vt == VT_DATE || v.vt == VT_CY;
        return StoreNumber(NumberOf(v), real, vt, out);
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    if (dest == nullptr || src == nullptr) return E_INVALIDARG;
    // May share its text or array with src, so it must not be cleared here.
    VARIANT plain;
    if (!Dereference(*src, plain)) return DISP_E_TYPEMISMATCH;
    VARIANT result;
    const HRESULT hr = Convert(plain, flags, vt, result);
    // A failed conversion leaves dest unchanged.
    if (FAILED(hr)) return hr;
    VariantClear(dest);  // also when dest is src: the result owns its own copy
    *dest = result;
    return S_OK;
}

}  // namespace pal
