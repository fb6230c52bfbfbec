// BSTRs: a 32-bit byte count, the bytes, two zero bytes.

#include <cstdlib>
#include <cstring>
#include <limits>

#include "pal/com/bstr.h"
#include "pal/text.h"

namespace pal {
namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Returns a pointer to the text, not to the block. Three UTF-16 units give length 6: a block of 4
// + 6 + 2 = 12 bytes, with the result at offset 4. Null bytes give zero-filled text.
BSTR Allocate(const void* bytes, UINT length) {
    // The count must fit its 32-bit field with room for the terminator.
    if (length > std::numeric_limits<std::uint32_t>::max() - kPrefix - 2) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kPrefix + length + 2));
    if (block == nullptr) return nullptr;
    const std::uint32_t count = length;
    std::memcpy(block, &count, kPrefix);
    if (bytes != nullptr) {
        std::memcpy(block + kPrefix, bytes, length);
    } else {
        std::memset(block + kPrefix, 0, length);
    }
    block[kPrefix + length] = 0;
    block[kPrefix + length + 1] = 0;
    return reinterpret_cast<BSTR>(block + kPrefix);
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
    if (text == nullptr) return nullptr;
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    // Keeps n * 2 from wrapping in a UINT; Allocate then applies its own, slightly lower limit.
    if (n > std::numeric_limits<UINT>::max() / 2) return nullptr;
    return Allocate(text, static_cast<UINT>(n * 2));
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
    if (length > std::numeric_limits<UINT>::max() / 2) return nullptr;
    return Allocate(text, length * 2);
}

// The length is in bytes and may be odd; SysStringLen then rounds down, so 5 bytes count as 2
// characters.
BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
    return Allocate(bytes, length);
}

void SysFreeString(BSTR text) {
    // malloc returned the address of the count, so the pointer steps back over it before it is
    // freed.
    if (text != nullptr) std::free(reinterpret_cast<char*>(text) - kPrefix);
}

UINT SysStringByteLen(BSTR text) {
    if (text == nullptr) return 0;
    std::uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const char*>(text) - kPrefix, kPrefix);
    return count;
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / 2;
}

namespace com {

BSTR BstrFromCp949(std::string_view cp949) {
    const std::u16string wide = Cp949ToUtf16(cp949);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Stops at the first zero character, so text after an embedded zero is dropped even though the
// byte count includes it.
std::string BstrToCp949(BSTR text) {
    if (text == nullptr) return {};
    const UINT length = SysStringLen(text);
    UINT n = 0;
    while (n < length && text[n] != 0)
        ++n;
    return Utf16ToCp949(std::u16string_view(text, n));
}

}  // namespace com
}  // namespace pal
