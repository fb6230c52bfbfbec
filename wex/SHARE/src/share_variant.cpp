/*
 * Converts between VARIANT and ShareVar both ways: empty values, CP949 text, byte arrays and value
 * scalars pass, other types are refused.
 */
#include "wexshare/share_variant.h"

using namespace pal;

namespace wexsvr {

bool VariantToShareVar(const VARIANT& in, ShareVar* out) {
    if (in.vt == VT_EMPTY) {
        *out = ShareVar::Empty();
    } else if (in.vt == VT_BSTR) {
        *out = ShareVar::Text(com::BstrToCp949(in.bstrVal));
    } else if (in.vt == (VT_ARRAY | VT_UI1)) {
        if (in.parray == nullptr) return false;
        *out = ShareVar::Bytes(in.parray->pvData, in.parray->rgsabound[0].cElements);
    } else if (IsValueScalar(in.vt)) {
        *out = ShareVar::Scalar(in.vt, static_cast<std::uint64_t>(in.ullVal));
    } else {
        // On refusal *out keeps its old value.
        return false;
    }
    return true;
}

HRESULT ShareVarToVariant(const ShareVar& in, VARIANT* out) {
    // Frees what out held, so out must come in initialised, and leaves VT_EMPTY, the full result
    // for empty input.
    if (const HRESULT hr = VariantClear(out); FAILED(hr)) return hr;
    if (in.type == vt::EMPTY) return S_OK;
    if (in.type == vt::BSTR) {
        out->vt = VT_BSTR;
        out->bstrVal = com::BstrFromCp949(in.text);
        return S_OK;
    }
    if (in.type == vt::BYTE_ARRAY)
        return com::MakeByteArrayVariant(in.bytes.data(), static_cast<ULONG>(in.bytes.size()), out)
                   ? S_OK
                   : E_OUTOFMEMORY;
    if (!IsValueScalar(in.type)) return DISP_E_BADVARTYPE;
    out->vt = in.type;
    // All 64 bits are copied; vt alone tells how many count.
    out->ullVal = in.bits;
    return S_OK;
}

}  // namespace wexsvr
