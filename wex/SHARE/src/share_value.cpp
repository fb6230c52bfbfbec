/*
 * Converts values between ShareVar and the fixed-size SHARE_VALUE record. Both directions switch
 * on the type tag: a few common types have a compact form with their size in lSize, and the
 * remaining scalars travel as a VARIANT image flagged by RAW_VARIANT_MARK. Other types are
 * refused.
 */
#include "wexshare/share_value.h"

#include <cstring>

#include "pal/text.h"

namespace wexsvr {

// Lists types whose whole value fits in the 8-byte value field. Strings and arrays stay out,
// because a VARIANT holds only a pointer to them.
bool IsValueScalar(std::uint16_t type) {
    switch (type) {
        case vt::I2:
        case vt::I4:
        case vt::R4:
        case vt::R8:
        case vt::CY:
        case vt::DATE:
        case vt::ERROR:
        case vt::BOOL:
        case vt::I1:
        case vt::UI1:
        case vt::UI2:
        case vt::UI4:
        case vt::I8:
        case vt::UI8:
        case vt::INT:
        case vt::UINT:
            return true;
        default:
            return false;
    }
}

ShareVar ShareVar::Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return Bytes(std::vector<std::uint8_t>(p, p + size));
}

namespace {

// Bytes beyond n stay zero and nothing is sign-extended: on a little-endian machine an I4 of -1
// reads as 0xFFFFFFFF. n must not exceed 8.
std::uint64_t ReadBits(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, static_cast<std::size_t>(n));
    return v;
}

}  // namespace

bool ConvertShData2Var(const SHARE_VALUE& in, ShareVar* out) {
    if (out == nullptr) return false;
    // Filled locally and moved out at the end, so a refused record leaves *out unchanged.
    ShareVar v;
    v.type = in.vt;
    switch (in.vt) {
        case vt::EMPTY:
            break;
        case vt::I4:
            if (in.lSize != 4) return false;
            v.bits = ReadBits(in.data, 4);
            break;
        case vt::BOOL:
            if (in.lSize != 2) return false;
            v.bits = ReadBits(in.data, 2);
            break;
        case vt::UI1:
            if (in.lSize != 1) return false;
            v.bits = in.data[0];
            break;
        case vt::BSTR: {
            // The size field counts wide characters and is not needed: the text ends at its zero.
            const void* end = std::memchr(in.data, 0, sizeof in.data);
            // Without a zero inside the field the text has no end, and the record is refused.
            if (end == nullptr) return false;
            v.text.assign(reinterpret_cast<const char*>(in.data),
                          static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - in.data));
            break;
        }
        case vt::BYTE_ARRAY:
            // The size comes from the record, so it is checked before it serves as a range; 0
            // gives an empty array.
            if (in.lSize < 0 || in.lSize > SHARE_VALUE_DATA) return false;
            v.bytes.assign(in.data, in.data + in.lSize);
            break;
        default: {
            // Raw form: a VARIANT image. Only scalars held by value are taken.
            if (in.lSize != RAW_VARIANT_MARK || !IsValueScalar(in.vt)) return false;
            std::uint16_t image_vt = 0;
            std::memcpy(&image_vt, in.data, sizeof image_vt);
            // The type is stored twice, in the record and in the image's first two bytes, and both
            // must agree.
            if (image_vt != in.vt) return false;
            // A VARIANT keeps its value at offset 8, after the tag and three reserved words.
            v.bits = ReadBits(in.data + 8, 8);
            break;
        }
    }
    *out = std::move(v);
    return true;
}

// The record is cleared first, which also supplies the text's closing zero. On a refused value
// *out is still changed: cleared, with vt set.
bool ConvertVar2ShData(const ShareVar& in, SHARE_VALUE* out) {
    if (out == nullptr) return false;
    std::memset(out, 0, sizeof *out);
    out->vt = in.type;
    switch (in.type) {
        case vt::EMPTY:
            return true;
        case vt::I4:
            out->lSize = 4;
            std::memcpy(out->data, &in.bits, 4);
            return true;
        case vt::BOOL:
            out->lSize = 2;
            std::memcpy(out->data, &in.bits, 2);
            return true;
        case vt::UI1:
            out->lSize = 1;
            out->data[0] = static_cast<std::uint8_t>(in.bits);
            return true;
        case vt::BSTR:
            if (in.text.size() >= sizeof out->data) return false;  // the zero must fit too
            // Counts UTF-16 units while data holds CP949 bytes: one Latin letter and one Hangul
            // syllable take 3 bytes but give 2.
            out->lSize = static_cast<std::int32_t>(pal::Cp949ToUtf16(in.text).size());
            std::memcpy(out->data, in.text.data(), in.text.size());
            return true;
        case vt::BYTE_ARRAY:
            if (in.bytes.size() > sizeof out->data) return false;
            out->lSize = static_cast<std::int32_t>(in.bytes.size());
            if (!in.bytes.empty()) std::memcpy(out->data, in.bytes.data(), in.bytes.size());
            return true;
        default:
            if (!IsValueScalar(in.type)) return false;
            out->lSize = RAW_VARIANT_MARK;
            std::memcpy(out->data, &in.type, sizeof in.type);
            std::memcpy(out->data + 8, &in.bits, 8);
            return true;
    }
}

}  // namespace wexsvr
