#pragma once

// Byte order of host record fields, fixed-width text fields, trimming and the display
// formatting of numbers, prices, dates and times. Texts are CP949 bytes.
//
// CoreMemCopy, CoreMemCopy2Trim and FormatString return a buffer shared by the whole process
// that the next call of the same function overwrites: copy the text at once, and do not call
// them from two threads at the same time.

#include <cstdint>
#include <string>

#include "pal/types.h"
#include "qb/export.h"

namespace zelutil {

struct Trim {
    // Any int is a mode: one that names none of these copies the field as it is.
    enum Enum : int {
        Right = 0,            // trailing blanks
        Both = 1,             // leading and trailing blanks
        BothAndLeadZero = 2,  // both ends, then leading '0' characters
    };
};

// Walks a list separated by the whole text `delim`: returns the piece from `pos` up to the next
// `delim` (or the end) and moves `pos` behind it, or to std::string::npos when there is none.
// With `pos` at npos it returns "".
QB_EXPORT std::string strtok(const std::string& text, std::string::size_type& pos, const std::string& delim);

}  // namespace zelutil

// Byte order, in place; the same call converts to and from the wire order.
QB_EXPORT void nhioconv_i2(void* field);
QB_EXPORT void nhioconv_i4(void* field);
QB_EXPORT void nhioconv_i8(void* field);

// The `width` bytes of a field, terminated, in a shared static buffer; "" above 1024 bytes.
QB_EXPORT char* CoreMemCopy(const char* field, unsigned width);
// The `width` bytes of a field (embedded NUL bytes kept) in a shared static string, trimmed of
// " \t\v\n\r" by `mode`.
QB_EXPORT const char* CoreMemCopy2Trim(const char* field, unsigned width, zelutil::Trim::Enum mode);
// In place: the blanks in front of the first NUL (or the field's end) become NUL.
QB_EXPORT void CoreRTrim(char* field, unsigned width);

// Remove the characters of `set` from the start, the end or both ends of the string.
QB_EXPORT void trimLeftA(std::string& text, const char* set);
QB_EXPORT void trimRightA(std::string& text, const char* set);
QB_EXPORT void trimStringA(std::string& text, const char* set);
QB_EXPORT void trimLeftW(std::wstring& text, const wchar_t* set);
QB_EXPORT void trimRightW(std::wstring& text, const wchar_t* set);
QB_EXPORT void trimStringW(std::wstring& text, const wchar_t* set);
QB_EXPORT void _ttrimLeft(std::string& text, const char* set);
QB_EXPORT void _ttrimRight(std::string& text, const char* set);
QB_EXPORT void _ttrimString(std::string& text, const char* set);

// Flags of FormattedDouble and IntegerToString.
inline constexpr int FMT_COMMA = 1;      // thousands separators
inline constexpr int FMT_PLUS = 2;       // "+" in front of values above zero
inline constexpr int FMT_NOMINUS = 4;    // the magnitude, never a "-"
inline constexpr int FMT_ZEROEMPTY = 8;  // "" for zero

QB_EXPORT std::string FormattedDouble(double value, unsigned decimals, int flags);
QB_EXPORT std::string IntegerToString(std::int64_t value, int flags);
// Inserts "," every three digits of the integer part, in place.
QB_EXPORT void SetComma(std::string& text);
QB_EXPORT std::string gGetFormattedString(double value, unsigned decimals, const char* suffix);
QB_EXPORT std::string gGetFormattedStringWithSign(double value, unsigned decimals, const char* suffix);
// Shortened amounts: K (thousands), M (millions), B (billions), T (trillions).
QB_EXPORT std::string GetTradingValue(double value, const std::string& suffix);
QB_EXPORT std::string GetRestValue(double value, const std::string& suffix);
QB_EXPORT std::string GetShortValue(double value, char unit, float threshold);
QB_EXPORT std::string GetShortVolume(std::int64_t value, char unit, int threshold);

// Packed times hhmm / hhmmss and dates mmdd / yyyymmdd.
QB_EXPORT std::string time2string(unsigned time, bool seconds);
QB_EXPORT std::string glb_time2string(unsigned time, bool seconds);
QB_EXPORT std::string date2string(unsigned date, bool year);
// "DD/MM/YYYY" -> YYYYMMDD, "DD/MM" -> MMDD.
QB_EXPORT pal::LONG string2date(const std::string& text);

// Fills a picture mask ("ZZ,ZZ9": Z a digit or blank, 9 a digit or 0) with the value; a sign
// character, when not 0, goes in front of the first digit. With `tail` not 0 only the last
// `tail` characters. Shared static result.
QB_EXPORT const char* FormatString(const char* mask, pal::LONG value, char sign, int tail);

// Prices in eighths, thirty-seconds, sixty-fourths and hundred-twenty-eighths ("100'16.5").
QB_EXPORT std::string ffFormatString(double price, int denominator, int decimals, bool separators);
QB_EXPORT double ffFormatDecimalD(const char* text, int denominator);
QB_EXPORT std::string ffFormatDecimalS(const char* text, int denominator);

// 1 when the two values differ by at most the type's epsilon times the larger magnitude.
QB_EXPORT int IsFloatCompare(float a, float b);
QB_EXPORT int IsDoubleCompare(double a, double b);
