#pragma once

// Calling a member of an interface through its function table, with argument types known only
// at run time (type-library members called without IDispatch::Invoke).

#include "pal/com/typeinfo.h"
#include "pal/com/variant.h"
#include "qb/export.h"

namespace pal {

inline constexpr HRESULT DISP_E_BADCALLEE = MakeHresult(0x80020010u);

// Calls the function at byte offset `vtable_offset` of the function table of `instance` with
// `instance` first and then `count` arguments: argument i has the type `types[i]` and its value
// in `args[i]` (VT_BYREF types and VT_PTR pass the address in `byref`; VT_VARIANT passes the
// VARIANT itself by value). The function's own result, of type `result_type` (VT_EMPTY or
// VT_VOID for none, VT_HRESULT for an HRESULT), is stored in `result` with that type.
//
// This platform has one calling convention for members: CC_CDECL and CC_STDCALL both name it;
// any other convention is refused with DISP_E_BADCALLEE and nothing is called. E_INVALIDARG for
// a null instance or an argument type that cannot be passed (VT_DECIMAL, VT_ARRAY, VT_RECORD).
// The caller keeps ownership of every argument.
QB_EXPORT HRESULT DispCallFunc(void* instance, ULONG_PTR vtable_offset, CALLCONV cc, VARTYPE result_type,
                               UINT count, const VARTYPE* types, VARIANTARG* const* args, VARIANT* result);

}  // namespace pal
