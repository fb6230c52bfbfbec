// The text mask: numbers under a picture, other texts into the places, and the buffer limit.

#include <gtest/gtest.h>

#include <string>

#include "vdprte/dsformat.h"

namespace {

// The length goes in as the buffer's capacity and must come back as the number of characters
// written, without the closing zero. A size above 256 would let the formatter write past the local
// buffer.
std::string Format(const char* mask, const char* text, int size = 255) {
    char buffer[256] = {};
    int length = size;
    EXPECT_EQ(vdprte::ds_format(mask, text, buffer, &length), 0);
    EXPECT_EQ(length, static_cast<int>(std::string(buffer).size()));
    return buffer;
}

TEST(DsFormat, NumbersAndTexts) {
    struct Case {
        const char* mask;
        const char* text;
        const char* expected;
    } cases[] = {
        {"ZZZ,ZZ9", "1234", "  1,234"}, {"ZZZ,ZZ9", "1,234", "  1,234"},     {"ZZZ,ZZ9", "12", "     12"},
        {"ZZZ,ZZ9", "0", "      0"},    {"ZZZ,ZZZ", "0", "       "},         {"ZZZ,ZZ9", "-1234", " -1,234"},
        {"999999", "42", "000042"},     {"ZZ9.99", "3.5", "  3.50"},         {"ZZ9.99", "12.345", " 12.34"},
        {"ZZZ9", "0012", "  12"},       {"###-####", "1234567", "123-4567"}, {"###-####", "12", "12"},
        {"ZZ/ZZ", "ab", "ab"},          {"ZZ/ZZ", "abcd", "ab/cd"},          {"", "123", ""},
    };
    // Digits beyond the mask's places are dropped, not rounded: "12.345" under "ZZ9.99" gives "
    // 12.34". A suppressed comma becomes a blank, so "12" under "ZZZ,ZZ9" keeps the full width of
    // seven.
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.mask, c.text), c.expected) << c.mask << " / " << c.text;
}

TEST(DsFormat, BufferAndArguments) {
    EXPECT_EQ(Format("ZZZ,ZZ9", "1234", 4), "  1");  // cut to the buffer, with its zero
    char buffer[8];
    int length = 8;
    EXPECT_EQ(vdprte::ds_format(nullptr, "1", buffer, &length), -1);
    EXPECT_EQ(vdprte::ds_format("Z", nullptr, buffer, &length), -1);
    // Both pointers are good here, so the refusal can only come from the length of zero.
    length = 0;
    EXPECT_EQ(vdprte::ds_format("Z", "1", buffer, &length), -1);
}

}  // namespace
