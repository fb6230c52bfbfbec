/*
 * Tests the conversions between calendar fields, 64-bit file times, Unix seconds and local time,
 * then the running clocks. File times count 100 ns steps from 1601-01-01, so Unix zero sits at
 * 116444736000000000. The table tests build their inputs with Make, convert them in both
 * directions and compare field by field through ExpectFields. Tests that depend on local time
 * first call SetZone, which changes the zone for the whole process, so their results don't depend
 * on the machine's setting.
 */
#include "pal/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Leaves wDayOfWeek unset: a conversion has to work it out from the date, and ExpectFields doesn't
// compare it.
pal::SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    pal::SYSTEMTIME st;
    st.wYear = static_cast<pal::WORD>(y);
    st.wMonth = static_cast<pal::WORD>(mo);
    st.wDay = static_cast<pal::WORD>(d);
    st.wHour = static_cast<pal::WORD>(h);
    st.wMinute = static_cast<pal::WORD>(mi);
    st.wSecond = static_cast<pal::WORD>(s);
    st.wMilliseconds = static_cast<pal::WORD>(ms);
    return st;
}

void ExpectFields(const pal::SYSTEMTIME& a, const pal::SYSTEMTIME& b) {
    EXPECT_EQ(a.wYear, b.wYear);
    EXPECT_EQ(a.wMonth, b.wMonth);
    EXPECT_EQ(a.wDay, b.wDay);
    EXPECT_EQ(a.wHour, b.wHour);
    EXPECT_EQ(a.wMinute, b.wMinute);
    EXPECT_EQ(a.wSecond, b.wSecond);
    EXPECT_EQ(a.wMilliseconds, b.wMilliseconds);
}

// The final 1 overwrites a TZ that is already set, and tzset makes the C library read the new
// value. The zone stays in force after the calling test ends.
void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

TEST(ClockTest, FileTimeSplitsIntoHalves) {
    pal::FILETIME ft = pal::IntToFileTime(0x0123456789ABCDEFll);
    EXPECT_EQ(ft.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(ft.dwHighDateTime, 0x01234567u);
    // The low half has its top bit set, so sign-extending it while joining the halves would spoil
    // the high half.
    EXPECT_EQ(pal::FileTimeToInt(ft), 0x0123456789ABCDEFll);
    EXPECT_EQ(pal::FileTimeToInt(pal::IntToFileTime(-1)), -1);
}

TEST(ClockTest, SystemTimeAndFileTimeConvert) {
    struct Case {
        pal::SYSTEMTIME st;
        std::int64_t ft;
        int day_of_week;
    };
    // Expected values are Unix seconds times 10000000, plus the 1601 to 1970 offset, plus
    // milliseconds times 10000: 789 ms adds 7890000. Weekdays count from Sunday as 0, so
    // 1601-01-01, a Monday, gives 1.
    const Case cases[] = {
        {Make(1601, 1, 1), 0, 1},
        {Make(1970, 1, 1), 116444736000000000ll, 4},
        {Make(2000, 2, 29, 12, 34, 56, 789), 951827696ll * 10000000 + 116444736000000000ll + 7890000, 2},
        {Make(2024, 12, 31, 23, 59, 59, 999), 1735689599ll * 10000000 + 116444736000000000ll + 9990000, 2},
        {Make(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ll, 5},
    };
    for (const auto& c : cases) {
        pal::FILETIME ft;
        ASSERT_TRUE(pal::SystemTimeToFileTime(c.st, ft)) << c.st.wYear;
        EXPECT_EQ(pal::FileTimeToInt(ft), c.ft) << c.st.wYear;
        pal::SYSTEMTIME back;
        ASSERT_TRUE(pal::FileTimeToSystemTime(ft, back));
        ExpectFields(back, c.st);
        EXPECT_EQ(back.wDayOfWeek, c.day_of_week) << c.st.wYear;
    }
}

TEST(ClockTest, OutOfRangeFieldsAreRefused) {
    // Each entry breaks a single limit. 1900 divides by 100 but not by 400, so it has no February
    // 29, unlike 2000 below.
    const pal::SYSTEMTIME bad[] = {
        Make(1600, 12, 31),      Make(30828, 1, 1),          Make(2001, 0, 1),
        Make(2001, 13, 1),       Make(2001, 2, 29),          Make(1900, 2, 29),
        Make(2001, 4, 31),       Make(2001, 1, 0),           Make(2001, 1, 1, 24),
        Make(2001, 1, 1, 0, 60), Make(2001, 1, 1, 0, 0, 60), Make(2001, 1, 1, 0, 0, 0, 1000),
    };
    for (const auto& st : bad) {
        pal::FILETIME ft;
        EXPECT_FALSE(pal::SystemTimeToFileTime(st, ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        pal::SYSTEMTIME out;
        EXPECT_FALSE(pal::LocalSystemTimeToUtc(st, out));
        EXPECT_FALSE(pal::UtcSystemTimeToLocal(st, out));
    }
    pal::SYSTEMTIME out;
    EXPECT_FALSE(pal::FileTimeToSystemTime(pal::IntToFileTime(-1), out));
    // The two directions have different upper limits: the largest file time still converts and
    // lands in 30828, a year that SystemTimeToFileTime refuses above.
    EXPECT_TRUE(pal::FileTimeToSystemTime(pal::IntToFileTime(0x7FFFFFFFFFFFFFFFll), out));
    EXPECT_EQ(out.wYear, 30828);
    pal::FILETIME ft;
    EXPECT_TRUE(pal::SystemTimeToFileTime(Make(2000, 2, 29), ft));  // leap day of a 400 year
}

TEST(ClockTest, UnixSecondsConvert) {
    EXPECT_EQ(pal::UnixToFileTime(0), 116444736000000000ll);
    EXPECT_EQ(pal::FileTimeToUnix(116444736000000000ll), 0);
    // One step short of two full seconds still gives 1, as the fraction is dropped.
    EXPECT_EQ(pal::FileTimeToUnix(116444736000000000ll + 19999999), 1);
    EXPECT_EQ(pal::FileTimeToUnix(116444736000000000ll - 1), -1);  // rounds down, not toward zero
    EXPECT_EQ(pal::FileTimeToUnix(0), -11644473600ll);
    EXPECT_EQ(pal::UnixToFileTime(4102444800ll),
              4102444800ll * 10000000 + 116444736000000000ll);  // past 2038
}

TEST(ClockTest, LocalAndUtcFollowTheZone) {
    struct Case {
        const char* tz;
        pal::SYSTEMTIME local;
        pal::SYSTEMTIME utc;
    };
    // POSIX zone strings give the hours to add to local time to reach UTC, so KST-9 is nine hours
    // ahead and 08:30 on January 1 becomes 23:30 the day before. The second zone adds 4 hours in
    // July, under daylight time, and 5 in January.
    const Case cases[] = {
        {"KST-9", Make(2024, 1, 1, 8, 30, 0, 250), Make(2023, 12, 31, 23, 30, 0, 250)},
        {"EST5EDT,M3.2.0,M11.1.0", Make(2021, 7, 1, 12, 0, 0, 1), Make(2021, 7, 1, 16, 0, 0, 1)},
        {"EST5EDT,M3.2.0,M11.1.0", Make(2021, 1, 15, 12, 0, 0, 999), Make(2021, 1, 15, 17, 0, 0, 999)},
    };
    for (const auto& c : cases) {
        SetZone(c.tz);
        pal::SYSTEMTIME utc;
        ASSERT_TRUE(pal::LocalSystemTimeToUtc(c.local, utc)) << c.tz;
        ExpectFields(utc, c.utc);
        pal::SYSTEMTIME local;
        ASSERT_TRUE(pal::UtcSystemTimeToLocal(c.utc, local)) << c.tz;
        ExpectFields(local, c.local);
    }
}

TEST(ClockTest, NowAgreesBetweenLocalAndUtc) {
    // A zone without daylight time keeps the offset at nine hours all year, which the last check
    // subtracts as a constant.
    SetZone("KST-9");
    pal::SYSTEMTIME utc_now = pal::GetSystemTime();
    pal::SYSTEMTIME local_now = pal::GetLocalTime();
    pal::SYSTEMTIME local_of_utc;
    ASSERT_TRUE(pal::UtcSystemTimeToLocal(utc_now, local_of_utc));
    pal::FILETIME a;
    pal::FILETIME b;
    ASSERT_TRUE(pal::SystemTimeToFileTime(local_of_utc, a));
    ASSERT_TRUE(pal::SystemTimeToFileTime(local_now, b));
    std::int64_t diff = pal::FileTimeToInt(b) - pal::FileTimeToInt(a);
    // The local time is read second, so it can't be earlier unless the system clock is set back;
    // the upper bound is two seconds in 100 ns steps.
    EXPECT_GE(diff, 0);
    EXPECT_LT(diff, 2 * 10000000ll);
    // GetSystemTime matches the C library's clock.
    EXPECT_LE(
        std::llabs(pal::FileTimeToUnix(pal::FileTimeToInt(a) - 9 * 3600 * 10000000ll) - std::time(nullptr)),
        2);
}

TEST(ClockTest, TickCountsAreMonotonic) {
    std::uint64_t t64 = pal::GetTickCount64();
    pal::DWORD t32 = pal::GetTickCount();
    // Unsigned 32-bit subtraction keeps the difference small even if the short counter wraps
    // between the two reads.
    EXPECT_LE(static_cast<pal::DWORD>(t32 - static_cast<pal::DWORD>(t64)), 5u);
    EXPECT_EQ(pal::QueryPerformanceFrequency(), 1000000000);
    std::int64_t prev = pal::QueryPerformanceCounter();
    for (int i = 0; i < 1000; ++i) {
        std::int64_t now = pal::QueryPerformanceCounter();
        // Equal readings are allowed, since two calls can fall within the same clock step.
        EXPECT_GE(now, prev);
        prev = now;
    }
    EXPECT_GE(pal::GetTickCount64(), t64);
}

}  // namespace
