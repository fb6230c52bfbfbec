// GUID text and new GUIDs.

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "pal/com/class_registry.h"
#include "pal/com/guid.h"

namespace pal {

// Converts GUIDs to and from text and creates random ones. Text starting with a brace is parsed as
// a GUID, and anything else is looked up in the registry as a ProgID. The formatted text has 38
// characters, which with the terminating zero fills the 39-byte buffer.
std::string StringFromGUID(REFGUID g) {
    char text[39];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

HRESULT CLSIDFromString(std::string_view text, CLSID* clsid) {
    if (clsid == nullptr) return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (!text.empty() && text.front() == '{') {
        const std::optional<GUID> g = com::ParseGuid(text);
        // The length check holds braced input to the full 38-character form.
        if (!g || text.size() != 38) return CO_E_CLASSSTRING;
        *clsid = *g;
        return S_OK;
    }
    return SUCCEEDED(CLSIDFromProgID(text, clsid)) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CoCreateGuid(GUID* guid) {
    if (guid == nullptr) return E_INVALIDARG;
    unsigned char bytes[16];
    std::size_t got = 0;
    // `getrandom` may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from `got` until all 16 are filled.
    while (got < sizeof(bytes)) {
        const ssize_t n = ::getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return E_FAIL;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // The fields are assembled high byte first, which puts the version digit at the top of Data3:
    // a random byte 6 of 0xAB becomes 0x4B, and Data3 prints as 4Bxx.
    guid->Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                  (std::uint32_t{bytes[2]} << 8) | bytes[3];
    guid->Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = bytes[8 + i];
    return S_OK;
}

}  // namespace pal
