#pragma once

// Code page 949 <-> Unicode (iconv), and the byte-wise helpers for CP949 text.

#include <string>
#include <string_view>

#include "qb/export.h"

namespace pal {

// CP949 bytes -> UTF-8. Invalid sequences become U+FFFD; never throws.
QB_EXPORT std::string FromCp949(std::string_view cp949);
// UTF-8 -> CP949 bytes. Characters without a CP949 form become '?'.
QB_EXPORT std::string ToCp949(std::string_view utf8);
QB_EXPORT std::u16string Cp949ToUtf16(std::string_view cp949);
// The Thai single-byte set (CP874, TIS-620 with its extras) <-> UTF-8. Thai texts stay in this set
// as bytes; a DC shows bytes as CP874 while the selected font has THAI_CHARSET (pal/dc.h), unless
// they read as Korean (Hangul syllables of CP949), and every other byte text as CP949. Characters
// without a CP874 form become '?'.
QB_EXPORT std::string FromCp874(std::string_view cp874);
QB_EXPORT std::string ToCp874(std::string_view utf8);
QB_EXPORT std::string Utf16ToCp949(std::u16string_view utf16);
// UTF-8 <-> UTF-16; invalid sequences (lone surrogates, stray bytes) become U+FFFD.
QB_EXPORT std::string Utf16ToUtf8(std::u16string_view utf16);
QB_EXPORT std::u16string Utf8ToUtf16(std::string_view utf8);

// True when byte `c` starts a two-byte CP949 character.
constexpr bool IsCp949LeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
// Last position of `ch` (an ASCII byte) in `s`, not counting trail bytes of two-byte
// characters (as _mbsrchr). npos when absent.
QB_EXPORT std::size_t Cp949FindLast(std::string_view s, char ch);
// ASCII-only case conversion and comparison of CP949 text: a double-byte character (a lead
// byte 0x81-0xFE and the byte after it) is never folded, even where its trail byte is a letter.
QB_EXPORT std::string AsciiUpper(std::string_view s);
QB_EXPORT std::string AsciiLower(std::string_view s);
QB_EXPORT bool EqualsNoCase(std::string_view a, std::string_view b);
// Three-way comparison without regard to ASCII case, character by character (as _mbsicmp;
// with `max_bytes`, over at most that many bytes of each, as _mbsnbicmp): -1, 0 or 1.
QB_EXPORT int CompareNoCase(std::string_view a, std::string_view b,
                            std::size_t max_bytes = std::string_view::npos);

// A number written with '.' as its decimal point, read as strtod and atof read it in the "C"
// locale, whatever numeric locale the process runs under (a comma-decimal one would read "2.5"
// as 2). Files, wire records and the system's own number texts all write '.'.
QB_EXPORT double StrtodC(const char* text, char** end);
// atof of `text` in the "C" locale: 0 for null or for a text without a leading number.
QB_EXPORT double AtofC(const char* text);
inline double AtofC(const std::string& text) {
    return AtofC(text.c_str());
}
// snprintf in the "C" locale: numbers are written with '.' whatever the process's numeric
// locale, so that what the system writes, it and its peers read back.
QB_EXPORT int SnprintfC(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace pal
