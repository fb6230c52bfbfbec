// VARIANTs and byte SAFEARRAYs.

#include <cstdlib>
#include <cstring>
#include <new>

#include "pal/com/unknown.h"
#include "pal/com/variant.h"

namespace pal {
namespace {

// One-dimensional arrays of bytes. The data block always exists (one byte for an empty array),
// so that SafeArrayAccessData hands out a usable pointer.
SAFEARRAY* NewByteArray(LONG lower_bound, ULONG count) {
    auto* array = new (std::nothrow) SAFEARRAY;
    if (array == nullptr) return nullptr;
    // calloc may return null for zero bytes, which the next test would take for lack of memory.
    // The block is zero-filled, so new arrays start with zero bytes.
    array->pvData = std::calloc(count == 0 ? 1 : count, 1);
    if (array->pvData == nullptr) {
        delete array;
        return nullptr;
    }
    array->cDims = 1;
    array->cbElements = 1;
    array->rgsabound[0].cElements = count;
    array->rgsabound[0].lLbound = lower_bound;
    return array;
}

// Both kinds are counted through punkVal, which works for VT_DISPATCH because IDispatch derives
// from IUnknown.
bool IsInterfaceType(VARTYPE vt) {
    return vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
    // Only one-dimensional byte arrays are supported; other requests give null.
    if (vt != VT_UI1 || dims != 1 || bounds == nullptr) return nullptr;
    return NewByteArray(bounds[0].lLbound, bounds[0].cElements);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
    if (vt != VT_UI1) return nullptr;
    return NewByteArray(lower_bound, count);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr) return S_OK;
    // A lock means that someone still holds a pointer from SafeArrayAccessData, so the data must
    // not be freed yet.
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    std::free(array->pvData);
    delete array;
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (copy == nullptr) return E_INVALIDARG;
    *copy = nullptr;
    // A null array copies to null with success, so a VARIANT without an array behind it can still
    // be copied.
    if (array == nullptr) return S_OK;
    SAFEARRAY* out = NewByteArray(array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
    if (out == nullptr) return E_OUTOFMEMORY;
    std::memcpy(out->pvData, array->pvData, array->rgsabound[0].cElements);
    *copy = out;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (array == nullptr || data == nullptr) return E_INVALIDARG;
    // Each successful call needs a matching SafeArrayUnaccessData; until the count is back at
    // zero, SafeArrayDestroy refuses.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (array == nullptr) return E_INVALIDARG;
    // Refusing the unmatched call keeps the count from going below zero.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array == nullptr ? 0 : array->cDims;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array == nullptr ? 0 : array->cbElements;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    // Dimensions are numbered from 1, and there is only one.
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    // The upper bound is inclusive: five elements from 0 give 4, and an empty array from 0 gives
    // -1. The sum is formed in 64 bits so that adding the unsigned count does not wrap a negative
    // bound.
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(static_cast<LONGLONG>(array->rgsabound[0].lLbound) +
                               array->rgsabound[0].cElements - 1);
    return S_OK;
}

namespace com {

bool IsValidVariantType(VARTYPE vt) {
    const VARTYPE flags = vt & static_cast<VARTYPE>(~VT_TYPEMASK);
    const VARTYPE base = vt & VT_TYPEMASK;
    // VT_ARRAY and VT_BYREF are the only flags allowed next to the base type.
    if ((flags & static_cast<VARTYPE>(~(VT_ARRAY | VT_BYREF))) != 0) return false;
    if (base >= VT_VOID || base == 15) return false;
    // VT_EMPTY and VT_NULL have no data to point at or collect, so they are valid only without
    // flags.
    return flags == 0 || base > VT_NULL;
}

// The bytes are copied, and *out owns the array until VariantClear. Earlier contents of *out are
// overwritten, not released. With null bytes the array keeps its zeros.
bool MakeByteArrayVariant(const void* bytes, ULONG size, VARIANT* out) {
    SAFEARRAY* array = NewByteArray(0, size);
    if (array == nullptr) return false;
    if (size > 0 && bytes != nullptr) std::memcpy(array->pvData, bytes, size);
    VariantInit(out);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return true;
}

}  // namespace com

// Sets the type without releasing anything, so it is meant for a VARIANT that owns nothing yet;
// VariantClear is the one that frees.
void VariantInit(VARIANT* v) {
    if (v != nullptr) v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (v == nullptr) return E_INVALIDARG;
    if (!com::IsValidVariantType(v->vt)) return DISP_E_BADVARTYPE;
    // A VT_BYREF value points at data owned by someone else, so only the pointer is dropped.
    if ((v->vt & VT_BYREF) == 0) {
        if ((v->vt & VT_ARRAY) != 0) {
            const HRESULT hr = SafeArrayDestroy(v->parray);
            // A locked array leaves the VARIANT as it was, so it can be cleared again after
            // unlocking.
            if (FAILED(hr)) return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if (IsInterfaceType(v->vt) && v->punkVal != nullptr) {
            v->punkVal->Release();
        }
    }
    v->vt = VT_EMPTY;
    v->llVal = 0;
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (dest == nullptr || src == nullptr) return E_INVALIDARG;
    if (!com::IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    // This has to come before the clear below, which would otherwise destroy the source of a copy
    // onto itself.
    if (dest == src) return S_OK;
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    // Starts as a bitwise copy, which is enough for plain values and references. Arrays, texts and
    // interfaces then get their own copy or count.
    VARIANT copy = *src;
    if ((src->vt & VT_BYREF) == 0) {
        if ((src->vt & VT_ARRAY) != 0) {
            hr = SafeArrayCopy(src->parray, &copy.parray);
        } else if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
            // Allocating by byte length keeps embedded zeros and odd lengths, which a copy up to
            // the terminator would lose.
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                                 SysStringByteLen(src->bstrVal));
            if (copy.bstrVal == nullptr) hr = E_OUTOFMEMORY;
        } else if (IsInterfaceType(src->vt) && src->punkVal != nullptr) {
            src->punkVal->AddRef();
        }
    }
    // The destination was already cleared, so after a failed copy it is left as VT_EMPTY.
    if (FAILED(hr)) return hr;
    *dest = copy;
    return S_OK;
}

}  // namespace pal
