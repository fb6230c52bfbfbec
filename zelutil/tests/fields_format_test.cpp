// Byte order, fixed-width fields, trimming, strtok and the display formatting.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "zelutil/coreutil.h"

// Pins the results of the number, date and fixed-field text helpers from coreutil.h with literal
// inputs and expected texts. Each test takes one group of functions and builds its own inputs, so
// the tests share no fixture; several run a table of cases through one function. The byte-order
// test reverses the 4-byte field twice, which must bring back the first order.
TEST(ByteOrder, ReversesFieldsInPlace) {
    unsigned char i2[2] = {0x01, 0x02};
    unsigned char i4[4] = {0x00, 0x00, 0x01, 0x02};
    unsigned char i8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    nhioconv_i2(i2);
    nhioconv_i4(i4);
    nhioconv_i8(i8);
    EXPECT_EQ(std::memcmp(i2, "\x02\x01", 2), 0);
    EXPECT_EQ(std::memcmp(i4, "\x02\x01\x00\x00", 4), 0);
    EXPECT_EQ(std::memcmp(i8, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);
    nhioconv_i4(i4);
    EXPECT_EQ(std::memcmp(i4, "\x00\x00\x01\x02", 4), 0);
}

TEST(FixedFields, CoreMemCopyTerminatesUpTo1024Bytes) {
    const std::string field(1025, 'x');
    EXPECT_STREQ(CoreMemCopy("ABCDEF", 3), "ABC");
    EXPECT_EQ(std::strlen(CoreMemCopy(field.data(), 1024)), 1024u);
    EXPECT_STREQ(CoreMemCopy(field.data(), 1025), "");
    // On char pointers EXPECT_EQ compares addresses, so this shows that a second call reuses the
    // storage of the first; a caller must copy a result it wants to keep.
    EXPECT_EQ(CoreMemCopy("a", 1), CoreMemCopy("b", 1));  // one shared buffer
}

// BothAndLeadZero strips blanks before zeros, so the padded 0012 ends as 12, and it keeps trailing
// zeros: 000120 becomes 120. A mode outside the enum returns the field untrimmed.
TEST(FixedFields, CoreMemCopy2TrimModes) {
    struct Case {
        std::string field;
        zelutil::Trim::Enum mode;
        const char* expected;
    };
    for (const Case& c : {
             Case{"  12  ", zelutil::Trim::Both, "12"},
             Case{"000120", zelutil::Trim::BothAndLeadZero, "120"},
             Case{" \t0012\r\n", zelutil::Trim::BothAndLeadZero, "12"},
             Case{"AB    ", zelutil::Trim::Right, "AB"},
             Case{"  AB  ", zelutil::Trim::Right, "  AB"},
             Case{std::string("AB  \0\0", 6), zelutil::Trim::Right, "AB  "},  // NUL-filled: ends at the NUL
             Case{"  12  ", static_cast<zelutil::Trim::Enum>(7), "  12  "},
             Case{"      ", zelutil::Trim::Both, ""},
         }) {
        EXPECT_STREQ(CoreMemCopy2Trim(c.field.data(), static_cast<unsigned>(c.field.size()), c.mode),
                     c.expected)
            << "[" << c.field << "] mode " << c.mode;
    }
}

TEST(FixedFields, CoreRTrimTurnsTrailingBlanksIntoNul) {
    char with_nul[9] = {'A', 'B', ' ', ' ', '\0', 'C', 'D', ' ', ' '};
    CoreRTrim(with_nul, sizeof with_nul);
    // The trim stops at the first NUL: the two blanks before it turn into NULs, the two after CD
    // stay.
    EXPECT_EQ(std::memcmp(with_nul, "AB\0\0\0CD  ", 9), 0);
    char full[4] = {'A', ' ', 'B', ' '};
    CoreRTrim(full, sizeof full);
    EXPECT_EQ(std::memcmp(full, "A B\0", 4), 0);
}

TEST(Trimming, NarrowAndWideForms) {
    std::string s = "\t xx yy \r\n";
    trimLeftA(s, " \t\r\n");
    EXPECT_EQ(s, "xx yy \r\n");
    trimRightA(s, " \t\r\n");
    EXPECT_EQ(s, "xx yy");
    std::string t = "--a--";
    _ttrimString(t, "-");
    EXPECT_EQ(t, "a");
    std::string only = " \t ";
    _ttrimRight(only, " \t");
    EXPECT_EQ(only, "");
    std::wstring w = L"  wide  ";
    trimStringW(w, L" ");
    EXPECT_EQ(w, L"wide");
    std::wstring all = L"xxx";
    trimLeftW(all, L"x");
    EXPECT_EQ(all, L"");
}

// Each call reads pos and moves it: a ends at 1, the delimiter takes 1 and 2, so the next piece
// starts at 3. The single bar in b|c is no delimiter. The trailing delimiter yields one last empty
// piece, so a loop must end on npos, not on an empty result.
TEST(Strtok, WalksPiecesBetweenWholeDelimiters) {
    const std::string list = "a||b|c||";
    std::string::size_type pos = 0;
    EXPECT_EQ(zelutil::strtok(list, pos, "||"), "a");
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(zelutil::strtok(list, pos, "||"), "b|c");
    EXPECT_EQ(zelutil::strtok(list, pos, "||"), "");
    EXPECT_EQ(pos, std::string::npos);
    EXPECT_EQ(zelutil::strtok(list, pos, "||"), "");
    // An empty delimiter or a position past the end cannot loop.
    pos = 0;
    EXPECT_EQ(zelutil::strtok("abc", pos, ""), "abc");
    EXPECT_EQ(pos, std::string::npos);
    pos = 99;
    EXPECT_EQ(zelutil::strtok("abc", pos, ","), "");
    EXPECT_EQ(pos, std::string::npos);
}

// The cases show the flag bits: 1 groups thousands, 2 puts a plus before positive values, 4 drops
// the sign and 8 turns zero into an empty text. Zero is judged after rounding, so -0.004 with two
// decimals and flag 8 gives nothing.
TEST(NumberFormat, FormattedDoubleAndIntegerToString) {
    struct D {
        double value;
        unsigned decimals;
        int flags;
        const char* expected;
    };
    for (const D& c : {
             D{1234.5, 0, 1, "1,235"},
             D{-0.004, 2, 8, ""},
             D{-0.004, 2, 0, "-0.00"},
             D{5, 0, 2, "+5"},
             D{0, 2, 2, "0.00"},
             D{2.675, 2, 0, "2.68"},  // the nudge lifts a value stored just below the half
             D{-1234567.891, 2, 1, "-1,234,567.89"},
             D{-1234567.891, 2, 1 | 4, "1,234,567.89"},
             D{1234.5, 1, 1 | 2, "+1,234.5"},
             D{0.001, 2, 8, ""},
         }) {
        EXPECT_EQ(FormattedDouble(c.value, c.decimals, c.flags), c.expected) << c.value << " " << c.flags;
    }
    struct I {
        std::int64_t value;
        int flags;
        const char* expected;
    };
    // The magnitude of the smallest 64-bit value is one more than the largest value the type
    // holds, so dropping its sign by plain negation would overflow.
    for (const I& c : {
             I{-42, 4, "42"},
             I{1234567, 1 | 2, "+1,234,567"},
             I{0, 8, ""},
             I{0, 2, "0"},
             I{-1234, 1, "-1,234"},
             I{std::numeric_limits<std::int64_t>::min(), 4, "9223372036854775808"},
         }) {
        EXPECT_EQ(IntegerToString(c.value, c.flags), c.expected) << c.value;
    }
    EXPECT_EQ(gGetFormattedString(1234.567, 2, " won"), "1,234.57 won");
    EXPECT_EQ(gGetFormattedStringWithSign(1234.567, 1, "%"), "+1,234.6%");
}

TEST(NumberFormat, SetCommaGroupsTheIntegerPart) {
    for (const auto& [in, out] :
         {std::pair{"1234567.89", "1,234,567.89"}, std::pair{"-123456", "-123,456"},
          std::pair{"+123", "+123"}, std::pair{"1234", "1,234"}, std::pair{"123", "123"},
          std::pair{"-1234.5678", "-1,234.5678"}, std::pair{"", ""}}) {
        std::string text = in;
        SetComma(text);
        EXPECT_EQ(text, out);
    }
}

TEST(NumberFormat, ShortenedAmountsCarryTheRightUnit) {
    // Each unit is a further division by 1000 and T is the last, so 1.5e17 becomes 150,000T. The
    // negative amount is written out whole.
    EXPECT_EQ(GetTradingValue(99999, " won"), "99,999 won");
    EXPECT_EQ(GetTradingValue(123456, ""), "123K");
    EXPECT_EQ(GetTradingValue(123456789, ""), "123M");
    EXPECT_EQ(GetTradingValue(1.5e11, ""), "150B");
    EXPECT_EQ(GetTradingValue(1.2e14, ""), "120T");  // four divisions: trillions, not a bare 120
    EXPECT_EQ(GetTradingValue(1.5e17, ""), "150,000T");
    EXPECT_EQ(GetTradingValue(-5e6, ""), "-5,000,000");

    EXPECT_EQ(GetRestValue(999999, ""), "999,999");
    EXPECT_EQ(GetRestValue(0, "x"), "x");
    EXPECT_EQ(GetRestValue(2500000, ""), "2.50M");
    EXPECT_EQ(GetRestValue(3.5e9, " sh"), "3.50B sh");

    // A picks the unit by size and appends it; K and M divide by a fixed 1000 or 1000000 and
    // append no letter, so 1234567 gives 1,234.57.
    EXPECT_EQ(GetShortValue(25000000, 'A', 0), "25.00M");
    EXPECT_EQ(GetShortValue(123456, 'A', 0), "123.46K");
    EXPECT_EQ(GetShortValue(99999, 'A', 0), "99,999.00");
    EXPECT_EQ(GetShortValue(1234567, 'K', 0), "1,234.57");
    EXPECT_EQ(GetShortValue(-5000, 'K', 0), "-5,000.00");
    EXPECT_EQ(GetShortValue(2500000, 'M', 0), "2.50");

    // Volumes are cut, not rounded: 1234567 is 1,234K although 1234.567 would round to 1,235.
    // Below one whole unit, below zero or with the unlisted letter X the number is written out in
    // full.
    EXPECT_EQ(GetShortVolume(1234567, 'K', 0), "1,234K");
    EXPECT_EQ(GetShortVolume(999, 'K', 0), "999");
    EXPECT_EQ(GetShortVolume(500000, 'M', 0), "500,000");  // never "0M"
    EXPECT_EQ(GetShortVolume(2500000, 'M', 0), "2M");
    EXPECT_EQ(GetShortVolume(1234567, 'A', 0), "1,234K");
    EXPECT_EQ(GetShortVolume(12345678, 'A', 0), "12M");
    EXPECT_EQ(GetShortVolume(999999, 'A', 0), "999,999");
    EXPECT_EQ(GetShortVolume(-5000000, 'K', 0), "-5,000,000");
    EXPECT_EQ(GetShortVolume(5000, 'X', 0), "5,000");
}

// time2string reads 930 as hours and minutes, glb_time2string as hours, minutes and seconds with
// the leading zeros lost, hence 00:09:30. The date 315 holds only month and day, so 15/03 comes
// out even when the year is asked for.
TEST(DateTimeFormat, PackedTimesAndDates) {
    EXPECT_EQ(time2string(930, false), "09:30");
    EXPECT_EQ(time2string(93015, true), "09:30:15");
    EXPECT_EQ(time2string(93015, false), "09:30");
    EXPECT_EQ(time2string(12345678, true), "12");
    EXPECT_EQ(glb_time2string(930, true), "00:09:30");
    EXPECT_EQ(date2string(20240315, true), "15/03/2024");
    EXPECT_EQ(date2string(20240315, false), "15/03");
    EXPECT_EQ(date2string(315, true), "15/03");
    EXPECT_EQ(string2date("15/03/2024"), 20240315);
    EXPECT_EQ(string2date(date2string(20240315, true)), 20240315);
    EXPECT_EQ(string2date("15/03"), 315);
    // Damaged texts give a number, never a read outside the text.
    EXPECT_EQ(string2date(""), 0);
    string2date("1/");
    string2date("/////");
}

// Z prints a blank for a leading zero where 9 prints the zero. The sign goes right before the
// first digit: 123 gives two blanks and +123. When the mask is too short the high digits are lost,
// so 123456 in five places gives 23,456.
TEST(PictureMask, FormatStringFillsDigitsAndSign) {
    EXPECT_STREQ(FormatString("ZZ,ZZ9", 1234, '-', 0), "-1,234");
    EXPECT_STREQ(FormatString("ZZ,ZZ9", 0, 0, 0), "     0");
    EXPECT_STREQ(FormatString("ZZZZ", 0, '-', 0), "    ");
    EXPECT_STREQ(FormatString("999999", 42, 0, 0), "000042");
    EXPECT_STREQ(FormatString("ZZ,ZZ9", 123, '+', 0), "  +123");
    EXPECT_STREQ(FormatString("ZZ,ZZ9", 123456, '-', 0), "23,456");  // fills the mask: no room for the sign
    EXPECT_STREQ(FormatString("ZZ,ZZ9", 1234, 0, 3), "234");
    // A mask beyond 54 characters is a caller error: cut, nothing overflows.
    const std::string huge(200, 'Z');
    EXPECT_EQ(std::strlen(FormatString(huge.c_str(), 7, '-', 0)), 54u);
}

// Denominators 64 and 128 are written in 32nds: 0.515625 is 33/64, or 16.5/32, hence 100'16.5, and
// 1/128 is 0.25/32. Denominators 8 and 32 show the numerator itself, 0.375 being 3/8.
TEST(FractionalPrice, FormatAndReadBack) {
    EXPECT_EQ(ffFormatString(100.515625, 64, 0, false), "100'16.5");
    EXPECT_EQ(ffFormatString(-2.375, 8, 0, false), "-2'3");
    EXPECT_EQ(ffFormatString(100.5, 32, 0, false), "100'16");
    EXPECT_EQ(ffFormatString(1.0078125, 128, 0, false), "1'00.25");
    EXPECT_EQ(ffFormatString(1234.5678, 10, 2, true), "1,234.57");
    EXPECT_EQ(ffFormatString(-1234.5, 10, 1, true), "-1,234.5");
    EXPECT_EQ(ffFormatString(1.0 / 3, 10, 99, false).size(), 18u);  // at most 16 decimals
    EXPECT_EQ(ffFormatString(NAN, 8, 0, false), "");
    EXPECT_EQ(ffFormatString(INFINITY, 64, 0, false), "");

    EXPECT_DOUBLE_EQ(ffFormatDecimalD("100'16.5", 64), 100.515625);
    EXPECT_DOUBLE_EQ(ffFormatDecimalD("100'3", 8), 100.375);
    EXPECT_DOUBLE_EQ(ffFormatDecimalD("100'16", 32), 100.5);
    // A quarter cut to one digit is still read as a quarter: .2 counts as 0.25/32, or 1/128, not
    // as 0.2/32.
    EXPECT_DOUBLE_EQ(ffFormatDecimalD("1'00.2", 128), 1.0078125);
    EXPECT_DOUBLE_EQ(ffFormatDecimalD("-2'3", 8), -2.375);  // the fraction belongs to the magnitude
    EXPECT_DOUBLE_EQ(ffFormatDecimalD("12.5", 10), 12.5);
    EXPECT_DOUBLE_EQ(ffFormatDecimalD("3", 8), 0.375);
    EXPECT_DOUBLE_EQ(ffFormatDecimalD("", 8), 0);
    EXPECT_DOUBLE_EQ(ffFormatDecimalD(nullptr, 64), 0);
    EXPECT_DOUBLE_EQ(ffFormatDecimalD("1'2", 7), 0);
    EXPECT_EQ(ffFormatDecimalS("100'16.5", 64), "100.5156250");
}

// A result of 1 means equal, unlike strcmp. FLT_EPSILON is the gap between 1.0f and the next
// float, so those neighbours still count as equal, as do 0.1 + 0.2 and 0.3, which differ in the
// last binary place.
TEST(NearlyEqual, FloatAndDoubleEpsilon) {
    EXPECT_EQ(IsFloatCompare(1.0f, 1.0f + FLT_EPSILON), 1);
    EXPECT_EQ(IsFloatCompare(1.0f, 1.0001f), 0);
    EXPECT_EQ(IsDoubleCompare(0.1 + 0.2, 0.3), 1);
    EXPECT_EQ(IsDoubleCompare(1.0, 1.0000001), 0);
    EXPECT_EQ(IsDoubleCompare(0.0, 0.0), 1);
}
