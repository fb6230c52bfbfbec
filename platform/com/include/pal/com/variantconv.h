#pragma once

// VariantChangeType: a value converted to another VARIANT type with the OLE rules for the
// types the system uses: the integer types, VT_R4, VT_R8, VT_DATE and VT_CY (as numbers),
// VT_BOOL and VT_BSTR.
//
// - Numbers convert to numbers; a value out of the target's range gives DISP_E_OVERFLOW. A
//   real converted to an integer is rounded half to even.
// - VT_BOOL is VARIANT_TRUE (-1) or VARIANT_FALSE; any non-zero number gives VARIANT_TRUE and
//   VARIANT_TRUE gives -1 as a number.
// - To VT_BSTR: integers in decimal, reals with up to 15 significant digits (VT_R4: 7), bools
//   as "-1" / "0" ("True" / "False" with VARIANT_ALPHABOOL), VT_EMPTY as the empty text;
//   VT_ERROR has no text (DISP_E_TYPEMISMATCH).
// - From VT_BSTR: the text read as a number (leading and trailing blanks allowed), or for
//   VT_BOOL "True" / "False" in any case or a number; any other text gives DISP_E_TYPEMISMATCH.
// - VT_EMPTY gives 0, VARIANT_FALSE or the empty text; VT_NULL gives DISP_E_TYPEMISMATCH except
//   to VT_NULL.
// - The same type: a copy. Interfaces, arrays and records convert only to their own type
//   (DISP_E_TYPEMISMATCH otherwise); VT_BYREF values are read through their pointer.
// `dest` may be `src`. On failure `dest` is left as it was.

//
// VarDateFromStr: a text read as a date, a time or both, in the user's locale (the system
// locale of the process; LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT both mean it, other
// locale ids are read the same way). Accepted: the locale's short and long date formats and the
// numeric forms year-month-day with '-', '/' or '.' (or eight digits), each optionally followed
// by a time "h:mm" or "h:mm:ss"; a time alone lies on day 0 (30 December 1899). Leading and
// trailing blanks are ignored. The result is the OLE date (days since day 0, the time as the
// fraction; before day 0 the whole-day part is negative and the fraction still counts forward
// from it, so -1.25 is 29 December 1899 06:00). Any other text gives DISP_E_TYPEMISMATCH and
// leaves *out as it was.

#include "pal/com/dispatch.h"
#include "pal/com/hresult.h"
#include "pal/com/variant.h"
#include "qb/export.h"

namespace pal {

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;

QB_EXPORT HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// `text` in CP949; `flags` are not read.
QB_EXPORT HRESULT VarDateFromStr(const char* text, LCID lcid, ULONG flags, DATE* out);

}  // namespace pal
