#pragma once

// VARIANT and byte SAFEARRAYs with the Windows value rules.
//
// A VARIANT is 16 bytes: the type, three reserved words and an 8-byte value. It owns its BSTR
// (VT_BSTR), its array (VT_ARRAY | ...) and one reference of its interface (VT_UNKNOWN,
// VT_DISPATCH); VariantClear frees them and VariantCopy copies them deeply. A VT_BYREF value
// owns nothing. Arrays are one-dimensional arrays of bytes (VT_UI1), the only kind the system
// uses.

#include <cstdint>

#include "pal/com/bstr.h"
#include "pal/com/hresult.h"
#include "pal/types.h"
#include "qb/export.h"

namespace pal {

class IUnknown;

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
using SCODE = std::int32_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_CY = 6;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_DECIMAL = 14;
inline constexpr VARTYPE VT_I1 = 16;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_VOID = 24;
inline constexpr VARTYPE VT_HRESULT = 25;
inline constexpr VARTYPE VT_PTR = 26;
inline constexpr VARTYPE VT_SAFEARRAY = 27;
inline constexpr VARTYPE VT_CARRAY = 28;
inline constexpr VARTYPE VT_USERDEFINED = 29;
inline constexpr VARTYPE VT_LPSTR = 30;
inline constexpr VARTYPE VT_LPWSTR = 31;
inline constexpr VARTYPE VT_RECORD = 36;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

struct SAFEARRAYBOUND {
    ULONG cElements = 0;
    LONG lLbound = 0;
};
static_assert(sizeof(SAFEARRAYBOUND) == 8);

// Made only by SafeArrayCreate / SafeArrayCreateVector / SafeArrayCopy.
struct SAFEARRAY {
    USHORT cDims = 0;
    USHORT fFeatures = 0;
    ULONG cbElements = 0;
    ULONG cLocks = 0;
    void* pvData = nullptr;
    SAFEARRAYBOUND rgsabound[1];
};
static_assert(sizeof(SAFEARRAY) == 32);

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    WORD wReserved1 = 0;
    WORD wReserved2 = 0;
    WORD wReserved3 = 0;
    union {
        LONGLONG llVal = 0;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IUnknown* pdispVal;  // VT_DISPATCH: the object's IUnknown-based interface
        SAFEARRAY* parray;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        void* byref;
    };
};
static_assert(sizeof(VARIANT) == 16);
using VARIANTARG = VARIANT;

// ---- Arrays (element type VT_UI1, one dimension) ----
// nullptr for another element type or dimension count.
QB_EXPORT SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
QB_EXPORT SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
// DISP_E_ARRAYISLOCKED while SafeArrayAccessData holds it; S_OK for null.
QB_EXPORT HRESULT SafeArrayDestroy(SAFEARRAY* array);
QB_EXPORT HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
QB_EXPORT HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
QB_EXPORT HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
QB_EXPORT UINT SafeArrayGetDim(SAFEARRAY* array);
QB_EXPORT UINT SafeArrayGetElemsize(SAFEARRAY* array);
// DISP_E_BADINDEX for a dimension other than 1.
QB_EXPORT HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
QB_EXPORT HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);

// ---- Variants ----
// Sets VT_EMPTY and leaves the rest as it is, as on Windows.
QB_EXPORT void VariantInit(VARIANT* v);
// Frees what the value owns and sets VT_EMPTY. DISP_E_BADVARTYPE for a type that is no VARIANT
// type and DISP_E_ARRAYISLOCKED for a locked array; the value is then left unchanged.
QB_EXPORT HRESULT VariantClear(VARIANT* v);
// Clears `dest`, then copies `src` into it: a new BSTR with the same bytes, a copy of the array,
// one more reference of the interface; other values (VT_BYREF too) bit for bit. Copying a
// value onto itself changes nothing. DISP_E_BADVARTYPE for an invalid `src` type.
QB_EXPORT HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

namespace com {
// True for the types a VARIANT may hold.
QB_EXPORT bool IsValidVariantType(VARTYPE vt);
// A new VT_ARRAY | VT_UI1 value holding `size` bytes; false when out of memory.
QB_EXPORT bool MakeByteArrayVariant(const void* bytes, ULONG size, VARIANT* out);
}  // namespace com

}  // namespace pal
