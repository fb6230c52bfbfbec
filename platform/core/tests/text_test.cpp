#include "pal/text.h"

#include "pal/debug.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qbtest.h"

namespace {

// "한글" in CP949 and UTF-8.
const std::string kHangulCp949 = "\xC7\xD1\xB1\xDB";
const std::string kHangulUtf8 = "\xED\x95\x9C\xEA\xB8\x80";
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextTest, Cp949RoundTrips) {
    EXPECT_EQ(pal::FromCp949(kHangulCp949), kHangulUtf8);
    EXPECT_EQ(pal::ToCp949(kHangulUtf8), kHangulCp949);
    EXPECT_EQ(pal::FromCp949("abc " + kHangulCp949 + "\n"), "abc " + kHangulUtf8 + "\n");
    EXPECT_EQ(pal::Cp949ToUtf16(kHangulCp949), u"\uD55C\uAE00");
    EXPECT_EQ(pal::Utf16ToCp949(u"\uD55C\uAE00x"), kHangulCp949 + "x");
    EXPECT_EQ(pal::FromCp949(""), "");
    EXPECT_EQ(pal::ToCp949(""), "");
    // Embedded NUL bytes are characters like any other.
    EXPECT_EQ(pal::FromCp949(std::string("a\0b", 3)), std::string("a\0b", 3));
    // A long text crosses the converter's internal buffer.
    std::string long_cp949;
    std::string long_utf8;
    for (int i = 0; i < 5000; ++i) {
        long_cp949 += kHangulCp949;
        long_utf8 += kHangulUtf8;
    }
    EXPECT_EQ(pal::FromCp949(long_cp949), long_utf8);
    EXPECT_EQ(pal::ToCp949(long_utf8), long_cp949);
}

TEST(TextTest, InvalidCp949BecomesReplacement) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a\xC7", "a" + kReplacement},       // lead byte cut at the end
        {"\xC7\x30z", kReplacement + "0z"},  // lead byte before an ASCII digit
        {"\xFF"
         "b",
         kReplacement + "b"},                      // never a lead byte
        {"\x80", kReplacement},                    // not a CP949 byte
        {"x\xC9\xA1y", "x" + kReplacement + "y"},  // unassigned (user-defined) pair: one replacement
        {kHangulCp949 + "\xC7", kHangulUtf8 + kReplacement},  // good text then a cut character
    };
    for (const auto& c : cases)
        EXPECT_EQ(pal::FromCp949(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(pal::Cp949ToUtf16("a\xC7"), u"a\uFFFD");
}

TEST(TextTest, UnmappableBecomesQuestionMark) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"\xF0\x9F\x98\x80!", "?!"},  // emoji: no CP949 form
        {"a\xC3\xA9"
         "b",
         "a?b"},                  // é: not in CP949
        {"\xFF", "?"},            // invalid UTF-8 byte
        {"\xE2\x82", "?"},        // sequence cut at the end
        {"\xE2\x82x", "?x"},      // sequence cut before ASCII
        {"\xED\xA0\x80z", "?z"},  // an encoded surrogate
        {kHangulUtf8 + "\xF0\x9F\x98\x80", kHangulCp949 + "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pal::ToCp949(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(pal::Utf16ToCp949(u"a\U0001F600b"), "a?b");  // surrogate pair: one '?'
    EXPECT_EQ(pal::Utf16ToCp949(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
}

TEST(TextTest, ConvertersAreUsableFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                if (pal::FromCp949(kHangulCp949) != kHangulUtf8 ||
                    pal::ToCp949(kHangulUtf8) != kHangulCp949) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

// Destructors that run while a thread (or the process) ends may still convert text after the
// thread's own converters are gone.
TEST(TextTest, ConvertsWhileTheThreadEnds) {
    std::string result;
    std::thread([&result] {
        struct AtThreadEnd {
            std::string* out;
            ~AtThreadEnd() { *out = pal::FromCp949("\xC7\xD1"); }
        };
        thread_local AtThreadEnd at_end{&result};  // made first, so destroyed after the converters
        EXPECT_EQ(pal::FromCp949("a"), "a");
    }).join();
    EXPECT_EQ(result, "\xED\x95\x9C");  // U+D55C
}

TEST(TextTest, FindLastSkipsTrailBytes) {
    // 0x5C ('\') is a valid trail byte: "\x95\x5C" is one character, not a separator.
    struct Case {
        std::string s;
        char ch;
        std::size_t pos;
    };
    const Case cases[] = {
        {"a\\b\\c", '\\', 3},
        {"dir\\\x95\\", '\\', 3},
        {"dir\\\x95\\\\", '\\', 6},
        {"\x95\\", '\\', std::string::npos},
        {"abc", 'x', std::string::npos},
        {"", '\\', std::string::npos},
        {"a.b" + kHangulCp949 + ".c", '.', 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pal::Cp949FindLast(c.s, c.ch), c.pos) << testing::PrintToString(c.s);
}

TEST(TextTest, AsciiCaseHelpersLeaveCp949Bytes) {
    EXPECT_EQ(pal::AsciiUpper("abcXYZ09" + kHangulCp949), "ABCXYZ09" + kHangulCp949);
    EXPECT_EQ(pal::AsciiLower("ABCxyz" + kHangulCp949), "abcxyz" + kHangulCp949);
    EXPECT_TRUE(pal::EqualsNoCase("Trade\\SVRINFO", "trade\\svrinfo"));
    EXPECT_TRUE(pal::EqualsNoCase("", ""));
    EXPECT_FALSE(pal::EqualsNoCase("abc", "abd"));
    EXPECT_FALSE(pal::EqualsNoCase("abc", "ab"));
    EXPECT_FALSE(pal::EqualsNoCase("[", "{"));  // only letters fold
    EXPECT_FALSE(pal::EqualsNoCase("\xC7\xD1", "\xE7\xD1"));
    // A trail byte that looks like a letter is part of its character: "\x81\x41" and "\x81\x61"
    // are two syllables. Letters after a double-byte character still fold.
    EXPECT_FALSE(pal::EqualsNoCase("\x81\x41", "\x81\x61"));
    EXPECT_FALSE(pal::EqualsNoCase("x\x81\x41y", "X\x81\x61Y"));
    EXPECT_TRUE(pal::EqualsNoCase("x\x81\x41y", "X\x81\x41Y"));
    EXPECT_EQ(pal::AsciiLower("\x81\x41Z\x81"), "\x81\x41z\x81");
    EXPECT_EQ(pal::AsciiUpper("\x81\x61z"), "\x81\x61Z");
}

TEST(TextTest, CompareNoCaseIsThreeWayByCharacters) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t n;
        int result;
    };
    const std::size_t all = std::string_view::npos;
    const Case cases[] = {
        {"abc", "ABC", all, 0},
        {"abc", "ABD", all, -1},
        {"ab", "abc", all, -1},
        {"_", "a", all, -1},                // letters compare by their lower-case form
        {"z", "\xB0\xA1", all, -1},         // a double-byte character after every single byte
        {"\x81\x41", "\x81\x61", all, -1},  // the trail byte is no letter
        {"\xB0\xA1"
         "a",
         "\xB0\xA1"
         "A",
         all, 0},
        {"A5930", "a59300", 5, 0},  // over the first bytes only
        {"A5930", "A5931", 4, 0},
        {"A593", "A5930", 5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pal::CompareNoCase(c.a, c.b, c.n), c.result) << c.a << " " << c.b;
        EXPECT_EQ(pal::CompareNoCase(c.b, c.a, c.n), -c.result) << c.b << " " << c.a;
    }
}

TEST(TextTest, AsciiTextReadsTheSameAndAnyOtherCharacterIsStillConverted) {
    std::string ascii;
    for (int c = 0; c < 0x80; ++c)
        ascii.push_back(static_cast<char>(c));
    const std::u16string ascii16(ascii.begin(), ascii.end());
    EXPECT_EQ(pal::FromCp949(ascii), ascii);
    EXPECT_EQ(pal::ToCp949(ascii), ascii);
    EXPECT_EQ(pal::Cp949ToUtf16(ascii), ascii16);
    EXPECT_EQ(pal::Utf16ToCp949(ascii16), ascii);
    // One character past ASCII, wherever it stands, sends the whole text through the converter.
    for (const std::string& head : {std::string(), std::string("subject.name ")}) {
        EXPECT_EQ(pal::FromCp949(head + kHangulCp949), head + kHangulUtf8);
        EXPECT_EQ(pal::ToCp949(head + kHangulUtf8), head + kHangulCp949);
        EXPECT_EQ(pal::Cp949ToUtf16(head + kHangulCp949),
                  std::u16string(head.begin(), head.end()) + u"\uD55C\uAE00");
        EXPECT_EQ(pal::Utf16ToCp949(std::u16string(head.begin(), head.end()) + u"\uD55C\uAE00"),
                  head + kHangulCp949);
        EXPECT_EQ(pal::Cp949ToUtf16(head + "\x80"), std::u16string(head.begin(), head.end()) + u"\uFFFD");
        EXPECT_EQ(pal::Utf16ToCp949(std::u16string(head.begin(), head.end()) + u"\u00FF"), head + "?");
    }
}

TEST(TextTest, Utf16AndUtf8RoundTrip) {
    EXPECT_EQ(pal::Utf16ToUtf8(u"a\uD55C\uAE00\U0001F600"), "a" + kHangulUtf8 + "\xF0\x9F\x98\x80");
    EXPECT_EQ(pal::Utf8ToUtf16("a" + kHangulUtf8 + "\xF0\x9F\x98\x80"), u"a\uD55C\uAE00\U0001F600");
    EXPECT_EQ(pal::Utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    // Broken input becomes replacements, not a short or empty text.
    EXPECT_EQ(pal::Utf16ToUtf8(std::u16string(u"a") + char16_t(0xDC00) + u"b"), "a" + kReplacement + "b");
    EXPECT_EQ(pal::Utf8ToUtf16("a\xFF"
                               "b\xED\x95"),
              u"a\uFFFDb\uFFFD");
}

// Debugger output lives beside the text helpers: it takes texts and sends them on.
TEST(DebugOutputTest, SinkReceivesTextsAndCanBeReplaced) {
    std::vector<std::string> got;
    pal::DebugSink previous = pal::SetDebugOutputSink([&got](std::string_view s) { got.emplace_back(s); });
    EXPECT_FALSE(previous);
    pal::OutputDebugString("first\n");
    pal::OutputDebugString("second");
    EXPECT_EQ(got, (std::vector<std::string>{"first\n", "second"}));
    pal::DebugSink mine = pal::SetDebugOutputSink(nullptr);
    ASSERT_TRUE(mine);
    pal::OutputDebugString("not captured");
    EXPECT_EQ(got.size(), 2u);
}

TEST(DebugOutputTest, EnvironmentNamesAFileAndLinesStayWhole) {
    std::string path = qbtest::MakeTempSubdir("debug") + "/out.log";
    setenv("QB_DEBUG_OUTPUT", path.c_str(), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                pal::OutputDebugString("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& th : threads)
        th.join();
    unsetenv("QB_DEBUG_OUTPUT");
    pal::OutputDebugString("dropped");

    std::string text = qbtest::ReadFile(path);
    std::vector<int> per_thread(4, 0);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(start, end - start);
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < 4);
        EXPECT_EQ(i, per_thread[t]++);  // each thread's lines in its own order
        start = end + 1;
    }
    EXPECT_EQ(per_thread, (std::vector<int>{200, 200, 200, 200}));
}

// The start steps go to their own trace, stamped with the machine's monotonic clock and the
// process, and never to the debug output; without the variable they go nowhere.
TEST(DebugOutputTest, StartStepsGoToTheirOwnTraceOnly) {
    const auto monotonic_us = [] {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    };
    std::vector<std::string> debug_lines;
    const pal::DebugSink previous =
        pal::SetDebugOutputSink([&](std::string_view text) { debug_lines.emplace_back(text); });
    const std::string path = qbtest::TempDir() + "/steps.txt";
    pal::TraceStep("before the trace");
    setenv("QB_STEP_TRACE", path.c_str(), 1);
    const long long before = monotonic_us();
    pal::TraceStep("QBMain main");
    pal::TraceStep("QBMain first paint");
    const long long after = monotonic_us();
    unsetenv("QB_STEP_TRACE");
    pal::TraceStep("after the trace");
    pal::SetDebugOutputSink(previous);

    EXPECT_TRUE(debug_lines.empty());
    std::istringstream lines(qbtest::ReadFile(path));
    std::vector<std::string> steps;
    long long last = before;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        long long stamp = 0;
        int pid = 0;
        std::string step;
        ASSERT_TRUE(fields >> stamp >> pid) << line;
        std::getline(fields >> std::ws, step);
        EXPECT_GE(stamp, last) << line;
        EXPECT_LE(stamp, after) << line;
        EXPECT_EQ(pid, static_cast<int>(::getpid())) << line;
        last = stamp;
        steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"QBMain main", "QBMain first paint"}));
}

TEST(Cp874Test, ThaiLettersRoundTripAndOthersBecomeQuestionMarks) {
    const std::string utf8 = "\xE0\xB8\xAA\xE0\xB8\xA1\xE0\xB8\x8A\xE0\xB8\xB2\xE0\xB8\xA2 A1";
    const std::string cp874 = pal::ToCp874(utf8);
    EXPECT_EQ(cp874, "\xCA\xC1\xAA\xD2\xC2 A1");
    EXPECT_EQ(pal::FromCp874(cp874), utf8);
    // Hangul has no Thai single-byte form.
    EXPECT_EQ(pal::ToCp874("\xED\x95\x9C"
                           "x"),
              "?x");
}

}  // namespace

// Numbers written with '.' read and write the same under the "C" locale and under one whose
// decimal point is ','.
TEST(TextTest, NumbersKeepTheirPointUnderAnyNumericLocale) {
    const struct {
        const char* text;
        double value;
        std::size_t used;  // characters StrtodC reads
    } cases[] = {
        {"2.5", 2.5, 3}, {" -1.25x", -1.25, 6}, {"2,5", 2.0, 1}, {"", 0.0, 0},
        {"abc", 0.0, 0}, {"1e3", 1000.0, 3},    {"+.5", 0.5, 3}, {"0012.0500", 12.05, 9},
    };
    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        for (const auto& c : cases) {
            EXPECT_EQ(pal::AtofC(c.text), c.value) << c.text;
            EXPECT_EQ(pal::AtofC(std::string(c.text)), c.value) << c.text;
            char* end = nullptr;
            EXPECT_EQ(pal::StrtodC(c.text, &end), c.value) << c.text;
            EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.used) << c.text;
        }
        EXPECT_EQ(pal::AtofC(static_cast<const char*>(nullptr)), 0.0);
        char text[32];
        EXPECT_EQ(pal::SnprintfC(text, sizeof text, "%.2f|%f", 2.5, -0.125), 14);
        EXPECT_STREQ(text, "2.50|-0.125000");
    };
    check("C locale");
    qbtest::CommaDecimalNumbers comma;
    if (!comma.switched()) GTEST_SKIP() << "no comma-decimal locale here: " << comma.why();
    ASSERT_EQ(std::atof("2.5"), 2.0);  // the process now reads numbers the other way
    check("comma-decimal locale");
}
