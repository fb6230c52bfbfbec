// The PC client's data keys as zeldata reads them in a process that runs the request API: the
// WexMain32 exports WexGetData and WexSetData. Without a started API every key read fails.

#include <cstring>

#include "internal.h"
#include "pal/com.h"
#include "wexmain32/wexmain32.h"

namespace zeldata::detail {

namespace {

struct Var {
    pal::VARIANT v;
    Var() { pal::VariantInit(&v); }
    ~Var() { pal::VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

void ToVariant(const WexValue& in, pal::VARIANT* out) {
    switch (in.kind) {
        case WexValue::Int:
            out->vt = pal::VT_I4;
            out->lVal = in.number;
            break;
        case WexValue::Text:
            out->vt = pal::VT_BSTR;
            out->bstrVal = pal::com::BstrFromCp949(in.bytes);
            break;
        case WexValue::Bytes:
            pal::com::MakeByteArrayVariant(in.bytes.data(), static_cast<pal::ULONG>(in.bytes.size()), out);
            break;
        case WexValue::Empty:
            break;
    }
}

bool FromVariant(const pal::VARIANT& v, WexValue& out) {
    out = {};
    switch (v.vt) {
        case pal::VT_I4:
            out = WexValue::FromInt(v.lVal);
            return true;
        case pal::VT_I2:
            out = WexValue::FromInt(v.iVal);
            return true;
        case pal::VT_BSTR:
            out = WexValue::FromText(pal::com::BstrToCp949(v.bstrVal));
            return true;
        case pal::VT_ARRAY | pal::VT_UI1: {
            if (v.parray == nullptr) return false;
            void* data = nullptr;
            if (pal::FAILED(pal::SafeArrayAccessData(v.parray, &data))) return false;
            out.kind = WexValue::Bytes;
            out.bytes.assign(static_cast<const char*>(data), v.parray->rgsabound[0].cElements);
            pal::SafeArrayUnaccessData(v.parray);
            return true;
        }
        default:
            return false;
    }
}

class CWexMainDataSource final : public IWexDataSource {
public:
    bool GetData(int key, const WexValue& in, WexValue& out) override {
        Var v1, v2;
        ToVariant(in, &v1.v);
        if (::WexGetData(key, &v1.v, &v2.v) == 0) return false;
        // A lookup answers in the second value (the first holds the key it was given).
        return FromVariant(v2.v.vt != pal::VT_EMPTY ? v2.v : v1.v, out);
    }
    bool SetData(int key, const WexValue& in) override {
        Var v1, v2;
        ToVariant(in, &v1.v);
        return ::WexSetData(key, v1.v, v2.v) != 0;
    }
};

}  // namespace

IWexDataSource& WexMainDataSource() {
    static CWexMainDataSource source;
    return source;
}

}  // namespace zeldata::detail
