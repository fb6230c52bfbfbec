// DispCallFunc through libffi: the argument list is described at run time and the call follows
// the platform's convention for member functions (the instance first).

#include "pal/com/dispcall.h"

#include <ffi.h>

#include <cstring>
#include <vector>

namespace pal {
namespace {

// A VARIANT passed by value: two eight-byte words.
ffi_type* VariantType() {
    static ffi_type* elements[] = {&ffi_type_uint64, &ffi_type_uint64, nullptr};
    static ffi_type type = {0, 0, FFI_TYPE_STRUCT, elements};
    return &type;
}

// The libffi type of a VARTYPE; null when it cannot be passed.
ffi_type* FfiTypeOf(VARTYPE vt) {
    if ((vt & VT_BYREF) != 0) return &ffi_type_pointer;
    switch (vt) {
        case VT_I1:
            return &ffi_type_sint8;
        case VT_UI1:
            return &ffi_type_uint8;
        case VT_I2:
        case VT_BOOL:
            return &ffi_type_sint16;
        case VT_UI2:
            return &ffi_type_uint16;
        case VT_I4:
        case VT_INT:
        case VT_ERROR:
        case VT_HRESULT:
            return &ffi_type_sint32;
        case VT_UI4:
        case VT_UINT:
            return &ffi_type_uint32;
        case VT_I8:
        case VT_CY:
            return &ffi_type_sint64;
        case VT_UI8:
            return &ffi_type_uint64;
        case VT_R4:
            return &ffi_type_float;
        case VT_R8:
        case VT_DATE:
            return &ffi_type_double;
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
        case VT_PTR:
            return &ffi_type_pointer;
        case VT_VARIANT:
            return VariantType();
        default:
            return nullptr;
    }
}

// The address of the value that argument `v` of type `vt` passes.
void* ValueAddress(VARTYPE vt, VARIANTARG* v) {
    if (vt == VT_VARIANT) return v;
    if (vt == VT_PTR) return &v->byref;
    return &v->llVal;  // every member of the value union starts there
}

}  // namespace

HRESULT DispCallFunc(void* instance, ULONG_PTR vtable_offset, CALLCONV cc, VARTYPE result_type, UINT count,
                     const VARTYPE* types, VARIANTARG* const* args, VARIANT* result) {
    if (cc != CC_CDECL && cc != CC_STDCALL) return DISP_E_BADCALLEE;
    if (instance == nullptr || (count > 0 && (types == nullptr || args == nullptr))) return E_INVALIDARG;
    std::vector<ffi_type*> arg_types{&ffi_type_pointer};
    std::vector<void*> values{&instance};
    for (UINT i = 0; i < count; ++i) {
        ffi_type* t = FfiTypeOf(types[i]);
        if (t == nullptr || args[i] == nullptr) return E_INVALIDARG;
        arg_types.push_back(t);
        values.push_back(ValueAddress(types[i], args[i]));
    }
    const bool returns = result_type != VT_EMPTY && result_type != VT_VOID;
    ffi_type* rtype = returns ? FfiTypeOf(result_type) : &ffi_type_void;
    if (rtype == nullptr || rtype == VariantType()) return E_INVALIDARG;
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(arg_types.size()), rtype,
                     arg_types.data()) != FFI_OK)
        return E_INVALIDARG;
    void* const* table = *static_cast<void* const* const*>(instance);
    void* function = table[vtable_offset / sizeof(void*)];
    ffi_arg raw[2] = {};  // libffi widens small integer results to a full register
    ffi_call(&cif, reinterpret_cast<void (*)()>(function), raw, values.data());
    if (result != nullptr) {
        *result = VARIANT();
        if (returns) {
            result->vt = result_type;
            if (rtype == &ffi_type_float || rtype == &ffi_type_double || rtype == &ffi_type_sint64 ||
                rtype == &ffi_type_uint64 || rtype == &ffi_type_pointer)
                std::memcpy(&result->llVal, raw, static_cast<std::size_t>(rtype->size));
            else if (rtype == &ffi_type_sint8 || rtype == &ffi_type_sint16 || rtype == &ffi_type_sint32)
                result->llVal = static_cast<LONGLONG>(static_cast<ffi_sarg>(raw[0]));
            else
                result->ullVal = static_cast<ULONGLONG>(raw[0]);
            if (rtype->size < 8 && rtype != &ffi_type_float) {
                // Keep only the value's own bytes, as a VARIANT of that type holds them.
                const ULONGLONG mask = (ULONGLONG{1} << (8 * rtype->size)) - 1;
                result->ullVal &= mask;
            }
        }
    }
    return S_OK;
}

}  // namespace pal
