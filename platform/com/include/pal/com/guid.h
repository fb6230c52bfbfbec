#pragma once

// GUIDs: the 16-byte identities of classes (CLSID) and interfaces (IID), and their text form
// "{8FB38656-E624-40BC-A48E-4E738632430B}".

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a == b;
}

namespace com {

namespace detail {
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace detail

// Parses the 36-character form "8FB38656-E624-40BC-A48E-4E738632430B", with or without the
// surrounding braces; hex digits in either case. nullopt for anything else.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    std::uint8_t bytes[16] = {};
    int n = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int hi = detail::HexValue(text[i]);
        const int lo = detail::HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    GUID g;
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}

// A GUID constant from its text; a malformed text does not compile.
consteval GUID MakeGuid(std::string_view text) {
    const std::optional<GUID> g = ParseGuid(text);
    if (!g) throw "malformed GUID text";
    return *g;
}

}  // namespace com

// "{8FB38656-E624-40BC-A48E-4E738632430B}": braces, upper-case hex, 38 characters.
QB_EXPORT std::string StringFromGUID(REFGUID guid);
inline std::string StringFromCLSID(REFCLSID clsid) {
    return StringFromGUID(clsid);
}
inline std::string StringFromIID(REFIID iid) {
    return StringFromGUID(iid);
}
// The braced text of a GUID, else a ProgID of the class registry; CO_E_CLASSSTRING when it is
// neither. *clsid is GUID_NULL after a failure.
QB_EXPORT HRESULT CLSIDFromString(std::string_view text, CLSID* clsid);
// A new random (version 4) GUID.
QB_EXPORT HRESULT CoCreateGuid(GUID* guid);

}  // namespace pal
