#pragma once

// Values of the data keys as VARIANTs, the form in which they cross the COM interface between
// the PC client and the PC server.

#include "pal/com.h"
#include "wexshare/share_value.h"

namespace wexsvr {

// VARIANT -> ShareVar: empty, text, byte array or a by-value scalar; false for other types.
bool VariantToShareVar(const pal::VARIANT& in, ShareVar* out);
// ShareVar -> VARIANT (*out is cleared first).
pal::HRESULT ShareVarToVariant(const ShareVar& in, pal::VARIANT* out);

}  // namespace wexsvr
