// Folder kinds from injected file names, and the host clock offset from injected readings.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "../src/internal.h"
#include "pal/paths.h"

using zelutil::detail::ComputeSystemPath;

// The folder table is the process's; each test starts and leaves it empty.
class SystemPathKinds : public ::testing::Test {
protected:
    void SetUp() override { zelutil::detail::ResetSystemPathsForTests(); }
    void TearDown() override { zelutil::detail::ResetSystemPathsForTests(); }
};

TEST_F(SystemPathKinds, ComeFromTheProgramOrTheLibraryFolder) {
    struct Case {
        int kind;
        const char* expected;
    };
    // The program and the library in different folders show which base each kind uses.
    const std::string program = "/opt/run/bin/QBMain";
    const std::string library = "/inst/root/trade/libzelutil.so";
    for (const Case& c : {Case{0, "/inst/root"}, Case{1, "/opt/run/bin"}, Case{2, "/opt/run/bin/Screen"},
                          Case{3, "/opt/run/bin/System"}, Case{4, "/opt/run/bin/Image"},
                          Case{5, "/opt/run/bin/User"}, Case{6, "/inst/root/trade/System Data"},
                          Case{7, "/inst/root/trade/System"}, Case{-1, ""}, Case{8, ""}}) {
        EXPECT_EQ(ComputeSystemPath(c.kind, program, library), c.expected) << "kind " << c.kind;
    }
    // The usual installation: program and library side by side.
    EXPECT_EQ(ComputeSystemPath(0, "/A/B/QBMain", "/A/B/libzelutil.so"), "/A");
    EXPECT_EQ(ComputeSystemPath(6, "/A/B/QBMain", "/A/B/libzelutil.so"), "/A/B/System Data");
    EXPECT_EQ(ComputeSystemPath(2, "/A/B/QBMain", "/A/B/libzelutil.so"), "/A/B/Screen");
}

TEST_F(SystemPathKinds, PresetEntryIsKeptAndNeverRecomputed) {
    ASSERT_TRUE(zelutil::detail::PresetSystemPath(5, "/tmp/x/User"));
    EXPECT_FALSE(zelutil::detail::PresetSystemPath(5, "/elsewhere"));
    EXPECT_STREQ(GetRawSystemPath(5), "/tmp/x/User");
    // A computed entry is kept as well.
    const std::string computed = GetRawSystemPath(2);
    EXPECT_EQ(computed, ComputeSystemPath(2, pal::ProgramFilePath(), {}));
    EXPECT_FALSE(zelutil::detail::PresetSystemPath(2, "/elsewhere"));

    // Emptied, the table takes a preset again and computes the others again.
    zelutil::detail::ResetSystemPathsForTests();
    ASSERT_TRUE(zelutil::detail::PresetSystemPath(5, "/other/User"));
    EXPECT_STREQ(GetRawSystemPath(5), "/other/User");
    EXPECT_EQ(GetRawSystemPath(2), computed);
}

namespace {

pal::SYSTEMTIME At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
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

std::int64_t MkTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

constexpr std::int64_t kSecond = 10'000'000;

}  // namespace

// The host's time of day belongs to the nearer date, also across midnight.
TEST(ServerTime, OffsetTakesTheNearerDay) {
    using zelutil::detail::ServerOffsetFor;
    EXPECT_EQ(ServerOffsetFor(At(2026, 3, 1, 12, 0, 0), 12, 0, 5, 500), 55 * kSecond / 10);
    EXPECT_EQ(ServerOffsetFor(At(2026, 3, 1, 0, 0, 30), 23, 59, 50, 0), -40 * kSecond);
    EXPECT_EQ(ServerOffsetFor(At(2026, 2, 28, 23, 59, 50), 0, 0, 20, 0), 30 * kSecond);
    EXPECT_EQ(ServerOffsetFor(At(2026, 3, 1, 8, 0, 0), 7, 0, 0, 0), -3600 * kSecond);
    EXPECT_FALSE(ServerOffsetFor(At(2026, 3, 1, 8, 0, 0), 24, 0, 0, 0));
    EXPECT_FALSE(ServerOffsetFor(At(2026, 3, 1, 8, 0, 0), 8, 0, 0, 1000));
}

TEST(ServerTime, CalendarSecondsOfTheShiftedReading) {
    using zelutil::detail::ServerTimeAt;
    EXPECT_EQ(ServerTimeAt(At(2026, 3, 1, 10, 20, 30, 999), 0), MkTime(2026, 3, 1, 10, 20, 30));
    EXPECT_EQ(ServerTimeAt(At(2026, 3, 1, 0, 0, 30), -40 * kSecond), MkTime(2026, 2, 28, 23, 59, 50));
    EXPECT_EQ(ServerTimeAt(At(1899, 12, 31, 23, 0, 0), 0), 0);
}
