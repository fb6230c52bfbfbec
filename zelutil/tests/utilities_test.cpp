// Staff memory, stopwatch, Base64 and SHA-256.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pal/clock.h"
#include "zelutil/helpers.h"

// The object is shared by the whole process, and its mode stays at 1 once set: neither SetMode(2)
// nor Clear changes it. The mode 0 lookup therefore has to come before SetMode(1).
TEST(StaffMemory, ModeOnceAndFirstValueWins) {
    zelutil::staff::IStaffMemory* staff = zelutil_StaffMemory();
    ASSERT_EQ(staff, zelutil_StaffMemory());
    staff->Add("1234-56", "9999-01");
    staff->Add("1234-56", "later");
    EXPECT_STREQ(staff->Find("1234-56"), "1234-56");  // mode 0: the key itself
    staff->SetMode(1);
    staff->SetMode(2);
    EXPECT_EQ(staff->GetMode(), 1);
    EXPECT_STREQ(staff->Find("1234-56"), "9999-01");
    EXPECT_STREQ(staff->Find("other"), "other");
    EXPECT_STREQ(staff->Find(nullptr), "");
    staff->Clear();
    // The mode is still 1 here, so getting the key back means the entry is gone.
    EXPECT_STREQ(staff->Find("1234-56"), "1234-56");
    EXPECT_EQ(staff->GetMode(), 1);
}

// The start time is shared between calls, so the span without a start must be taken before
// Stopwatch_Start runs.
TEST(Stopwatch, MicrosecondsFromStartOrAReading) {
    std::int64_t reading = 0;
    ASSERT_NE(Stopwatch_GetClock(&reading), 0);
    EXPECT_EQ(Stopwatch_GetClock(nullptr), 0);
    // Without a start the span counts from a zero reading.
    const std::int64_t since_zero = Stopwatch_GetTimeSpan();
    // Ticks become microseconds through the clock's frequency: 25,000,000 ticks at 10,000,000 a
    // second are 2,500,000 microseconds. The comparison below allows one microsecond for rounding
    // to a whole number.
    const double reading_us =
        static_cast<double>(reading) * 1e6 / static_cast<double>(pal::QueryPerformanceFrequency());
    EXPECT_GE(static_cast<double>(since_zero), reading_us - 1);
    Stopwatch_Start();
    const std::int64_t span = Stopwatch_GetTimeSpan();
    EXPECT_GE(span, 0);
    EXPECT_LT(span, 10'000'000);
    const std::int64_t from_reading = Stopwatch_GetClockSpan(&reading);
    EXPECT_GE(from_reading, 0);
    EXPECT_LT(from_reading, since_zero);
    EXPECT_EQ(Stopwatch_GetClockSpan(nullptr), -1);
}

// The size passed in must cover the terminator, while the result leaves it out: "abc" gives 4 and
// needs 5 bytes.
TEST(Base64, EncodesWithPaddingAndRefusesShortOutput) {
    char out[64];
    const auto encode = [&](const std::string& in, int size) {
        return base64_encode(reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()),
                             out, size);
    };
    EXPECT_EQ(encode("abc", sizeof out), 4);
    EXPECT_STREQ(out, "YWJj");
    EXPECT_EQ(encode("a", sizeof out), 4);
    EXPECT_STREQ(out, "YQ==");
    EXPECT_EQ(encode("ab", sizeof out), 4);
    EXPECT_STREQ(out, "YWI=");
    EXPECT_EQ(encode("", sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(encode("abc", 5), 4);
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(encode("abc", 4), -1);  // no room for the terminator
    EXPECT_STREQ(out, "");
    // On refusal only the first byte is set, to end the string; the rest of the buffer keeps its
    // fill.
    EXPECT_EQ(out[1], '#');
    EXPECT_EQ(base64_encode(nullptr, 1, out, sizeof out), -1);
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>("a"), 1, nullptr, 8), -1);
}

TEST(Base64, DecodeSkipsForeignCharactersAndNeverWritesPastTheOutput) {
    unsigned char out[8];
    EXPECT_EQ(base64_decode("YW\r\nJj", out, sizeof out), 3);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
    EXPECT_EQ(base64_decode("YQ==", out, sizeof out), 1);
    EXPECT_EQ(out[0], 'a');
    // Bytes from 0x80 up are negative where char is signed, so a decoder that used them directly
    // as a table index would read outside the table.
    EXPECT_EQ(base64_decode("\xffYWI=\x80", out, sizeof out), 2);
    EXPECT_EQ(std::memcmp(out, "ab", 2), 0);
    // Six characters without padding decode to the four bytes "abca", one more than the output
    // holds.
    EXPECT_EQ(base64_decode("YWJjYQ", out, 3), -1);
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(base64_decode("YWJj", out, 2), -1);
    EXPECT_EQ(out[2], '#');
    EXPECT_EQ(base64_decode(nullptr, out, 8), -1);
    EXPECT_EQ(base64_decode("YWJj", nullptr, 8), -1);

    // Every byte value survives the round trip.
    unsigned char bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    char text[400];
    // 256 bytes are 85 groups of three and one byte left over, so 86 groups of four characters:
    // 344, plus the terminator.
    ASSERT_EQ(base64_encode(bytes, 256, text, sizeof text), 344);
    unsigned char back[256];
    ASSERT_EQ(base64_decode(text, back, sizeof back), 256);
    EXPECT_EQ(std::memcmp(bytes, back, 256), 0);
}

TEST(Sha256, HexDigestOfTheBytes) {
    EXPECT_EQ(hash_sha_256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hash_sha_256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The explicit length keeps the zero byte inside the string; built from the literal alone it
    // would be just "a". The differing digests show that hashing does not stop at that byte.
    EXPECT_EQ(hash_sha_256(std::string("a\0b", 3)).size(), 64u);
    EXPECT_NE(hash_sha_256(std::string("a\0b", 3)), hash_sha_256("a"));
}
