#pragma once

// Values of the data keys as the server handles them, and their wire form SHARE_VALUE in the
// data-exchange record and the client's shared-data area.
//
// A value is carried by value only: a text, a byte array or a plain scalar. Types that hold an
// address (interfaces, references, other arrays) never cross a process and are refused.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wexsvr {

// Variant types (the Windows numbers).
namespace vt {
inline constexpr std::uint16_t EMPTY = 0;
inline constexpr std::uint16_t I2 = 2;
inline constexpr std::uint16_t I4 = 3;
inline constexpr std::uint16_t R4 = 4;
inline constexpr std::uint16_t R8 = 5;
inline constexpr std::uint16_t CY = 6;
inline constexpr std::uint16_t DATE = 7;
inline constexpr std::uint16_t BSTR = 8;
inline constexpr std::uint16_t ERROR = 10;
inline constexpr std::uint16_t BOOL = 11;
inline constexpr std::uint16_t I1 = 16;
inline constexpr std::uint16_t UI1 = 17;
inline constexpr std::uint16_t UI2 = 18;
inline constexpr std::uint16_t UI4 = 19;
inline constexpr std::uint16_t I8 = 20;
inline constexpr std::uint16_t UI8 = 21;
inline constexpr std::uint16_t INT = 22;
inline constexpr std::uint16_t UINT = 23;
inline constexpr std::uint16_t ARRAY = 0x2000;
inline constexpr std::uint16_t BYTE_ARRAY = ARRAY | UI1;  // 8209
}  // namespace vt

// True for the scalar types that hold their value in the variant itself (no address).
bool IsValueScalar(std::uint16_t type);

// One value: the type and, by type, the scalar's bits (as the 8 value bytes of a VARIANT,
// little-endian), the text (CP949 bytes) or the bytes of a byte array.
struct ShareVar {
    std::uint16_t type = vt::EMPTY;
    std::uint64_t bits = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;

    static ShareVar Empty() { return {}; }
    static ShareVar I4(std::int32_t v) { return Scalar(vt::I4, static_cast<std::uint32_t>(v)); }
    static ShareVar UI4(std::uint32_t v) { return Scalar(vt::UI4, v); }
    static ShareVar I8(std::int64_t v) { return Scalar(vt::I8, static_cast<std::uint64_t>(v)); }
    static ShareVar UI1(std::uint8_t v) { return Scalar(vt::UI1, v); }
    static ShareVar Bool(bool v) { return Scalar(vt::BOOL, v ? 0xFFFFu : 0u); }
    static ShareVar Text(std::string_view s) {
        ShareVar v;
        v.type = vt::BSTR;
        v.text = std::string(s);
        return v;
    }
    static ShareVar Bytes(std::vector<std::uint8_t> b) {
        ShareVar v;
        v.type = vt::BYTE_ARRAY;
        v.bytes = std::move(b);
        return v;
    }
    static ShareVar Bytes(const void* data, std::size_t size);
    static ShareVar Scalar(std::uint16_t type, std::uint64_t bits) {
        ShareVar v;
        v.type = type;
        v.bits = bits;
        return v;
    }

    std::int32_t AsI4() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)); }
    std::uint32_t AsUI4() const { return static_cast<std::uint32_t>(bits); }
    std::int64_t AsI8() const { return static_cast<std::int64_t>(bits); }
    bool AsBool() const { return static_cast<std::uint16_t>(bits) != 0; }

    bool operator==(const ShareVar&) const = default;
};

inline constexpr int SHARE_VALUE_DATA = 20480;

#pragma pack(push, 1)
// One value in the data-exchange record and the shared-data area: variant type, size, data.
struct SHARE_VALUE {
    std::uint16_t vt;
    std::int32_t lSize;
    std::uint8_t data[SHARE_VALUE_DATA];
};
#pragma pack(pop)
static_assert(sizeof(SHARE_VALUE) == 20486);

// The 16-byte image of a by-value scalar that the raw form carries (type at 0, value at 8).
inline constexpr int RAW_VARIANT_SIZE = 16;
inline constexpr int RAW_VARIANT_MARK = 2;  // size field of the raw form

// Reads a SHARE_VALUE into *out. Every field is checked against the record: the size must fit
// the type and the 20480 data bytes, a text must end within the data, and a raw image must
// name a by-value scalar of the same type. false (out untouched) otherwise.
bool ConvertShData2Var(const SHARE_VALUE& in, ShareVar* out);
// Writes a value as a SHARE_VALUE (zeroing it first). false for a value that has no wire form:
// a text or byte array longer than the data field, or a type that is not carried by value.
bool ConvertVar2ShData(const ShareVar& in, SHARE_VALUE* out);

}  // namespace wexsvr
