// The client log: lines, flushes to the daily log file, the flush timer and the retention job.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "fakes.h"
#include "pal/timer_queue.h"
#include "qbtest.h"
#include "userlog.h"
#include "zelutil/dailylog.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using zelmng_test::kSep;

class UserLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = qbtest::MakeTempSubdir(qbtest::PerTest("trade/System/log"));
        log.SetLogFolder(folder);
    }
    // Starts the log with its clock at `seconds`; the flush timer is stopped unless asked for, so
    // that no daily log file appears in the folder of the retention tests.
    void StartAt(std::int64_t seconds, bool flush_timer = false) {
        const auto base = zelmng_test::MakeBaseTime(seconds);
        log.SetBaseTime(
            (std::uint64_t{base.time_high} << 32) | base.time_low,
            static_cast<std::int64_t>((std::uint64_t{base.counter_high} << 32) | base.counter_low));
        log.Start();
        if (!flush_timer) log.FlushTimer().Stop();
    }
    void Add(int code, bool scramble, const char* format, ...) __attribute__((format(printf, 4, 5))) {
        va_list args;
        va_start(args, format);
        log.AppendV(code, scramble, format, args);
        va_end(args);
    }
    // Local calendar seconds of noon, `days` days before today.
    static std::time_t NoonDaysAgo(int days) {
        const std::time_t now = std::time(nullptr);
        std::tm fields{};
        localtime_r(&now, &fields);
        fields.tm_mday -= days;
        fields.tm_hour = 12;
        fields.tm_min = 0;
        fields.tm_sec = 0;
        fields.tm_isdst = -1;
        return std::mktime(&fields);
    }
    static std::string DateName(std::time_t t) {
        std::tm fields{};
        localtime_r(&t, &fields);
        char name[32];
        std::strftime(name, sizeof name, "%Y%m%d.log", &fields);
        return name;
    }
    void MakeFile(const std::string& name, std::time_t mtime) {
        const std::string path = folder + "/" + name;
        qbtest::WriteFile(path, "x");
        fs::last_write_time(
            path, fs::file_time_type::clock::now() - std::chrono::seconds(std::time(nullptr) - mtime));
    }
    int CountFiles() {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            (void)entry;
            ++n;
        }
        return n;
    }

    pal::TimerQueue queue{pal::TimerQueue::ManualClock{}};
    zelmng::CUserLog log{&queue};
    std::string folder;
};

TEST_F(UserLogTest, NothingIsCollectedBeforeTheStart) {
    Add(1, false, "early %d", 1);
    log.Flush();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(log.FlushTimer().IsRunning());
    EXPECT_TRUE(fs::is_empty(folder));

    EXPECT_EQ(log.Start(), 1);
    EXPECT_TRUE(log.FlushTimer().IsRunning());
    // A second start creates nothing.
    EXPECT_EQ(log.Start(), 0);
}

TEST_F(UserLogTest, LineFormsFollowTheScrambleFlag) {
    StartAt(std::time(nullptr));
    struct Case {
        int scramble_flag;
        bool scramble_asked;
        const char* code_field;
        bool readable;
    };
    const Case cases[] = {
        {1, false, "7", true},   // zelmng_nlog
        {1, true, "C7", false},  // zelmng_clog while the flag is set
        {0, true, "7", true},    // zelmng_clog after scrambling was turned off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_field);
        log.SetScramble(c.scramble_flag);
        Add(7, c.scramble_asked, "order %s", "sent");
        const auto lines = log.Lines();
        ASSERT_FALSE(lines.empty());
        const std::string& line = lines.back();
        const std::regex shape(std::string("^\\d\\d:\\d\\d:\\d\\d \\d{3}") + kSep + c.code_field + kSep +
                               "[^\\n]{10}\\n$");
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        EXPECT_EQ(line.find("order sent") != std::string::npos, c.readable);
    }
}

// A scrambled text keeps every byte of a code-page-949 text, on one line: printable ASCII, the
// tab and line feed, and every byte of the Korean and Hanja rows (0xA1 to 0xFE, in lead and
// trail places alike).
TEST_F(UserLogTest, ScrambledTextKeepsEveryByteOnOneLine) {
    StartAt(std::time(nullptr));
    std::string text = "\t\n";
    for (int b = 0x20; b < 0x7F; ++b)
        text += static_cast<char>(b);
    for (int b = 0xA1; b <= 0xFE; ++b) {
        text += static_cast<char>(b);
        text += static_cast<char>(0xFE - (b - 0xA1));
    }
    log.Append(7, true, text);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = kSep + "C7" + kSep;
    const std::size_t start = lines[0].find(head);
    ASSERT_NE(start, std::string::npos);
    const std::string scrambled = lines[0].substr(start + head.size());
    EXPECT_EQ(scrambled.size(), text.size() + 1);  // and the closing line feed
    EXPECT_EQ(scrambled.find('\n'), text.size());
    EXPECT_EQ(scrambled.find('\r'), std::string::npos);
}

TEST_F(UserLogTest, OverlongTextsAndLinesAreDropped) {
    StartAt(std::time(nullptr));
    struct Case {
        std::size_t text_bytes;
        bool kept;
    };
    // The line adds the time (12), two separators (4), the code and the line feed.
    const Case cases[] = {{4096, false}, {4095, false}, {4077, true}, {4078, false}, {100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text_bytes);
        const std::size_t before = log.Lines().size();
        const std::string text(c.text_bytes, 'a');
        Add(1, false, "%s", text.c_str());
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), before + (c.kept ? 1 : 0));
        if (c.kept) {
            EXPECT_LT(lines.back().size(), 4096u);
        }
    }
}

TEST_F(UserLogTest, FlushWritesTheDailyLogFileAndEmptiesTheBuffer) {
    StartAt(std::time(nullptr), true);
    Add(3, false, "first");
    Add(4, false, "second");
    log.Flush();
    EXPECT_TRUE(log.Lines().empty());
    const std::string text = qbtest::ReadFile(zelutil::dailylog::TodayFileName(folder));
    const std::regex shape(
        std::string("\\d\\d:\\d\\d:\\d\\d:\\d{3},zelManage,DEBUG,\\d\\d:\\d\\d:\\d\\d \\d{3}") + kSep + "3" +
        kSep + "first\\r\\n" + "\\d\\d:\\d\\d:\\d\\d:\\d{3},zelManage,DEBUG,.*" + kSep + "4" + kSep +
        "second\\r\\n");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;

    // The flush timer does the same every 720000 ms.
    Add(5, false, "third");
    queue.Advance(milliseconds(719999));
    EXPECT_EQ(log.Lines().size(), 1u);
    queue.Advance(milliseconds(1));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_NE(qbtest::ReadFile(zelutil::dailylog::TodayFileName(folder)).find("third\r\n"),
              std::string::npos);
}

TEST_F(UserLogTest, BaseTimeAfterTheStartIsIgnored) {
    StartAt(NoonDaysAgo(400));
    const int date = log.Clock().GetDateNumber();
    const auto later = zelmng_test::MakeBaseTime(std::time(nullptr));
    log.SetBaseTime((std::uint64_t{later.time_high} << 32) | later.time_low, 1);
    Add(1, false, "x");
    EXPECT_EQ(log.Clock().GetDateNumber(), date);
}

TEST_F(UserLogTest, RetentionDeletesOnlyStaleDailyLogFilesThirtyOneARun) {
    StartAt(std::time(nullptr));
    for (int i = 0; i < 40; ++i)
        MakeFile(DateName(NoonDaysAgo(100 + i)), NoonDaysAgo(100 + i));
    // Dated on the cut-off day itself, and a day later: kept.
    MakeFile(DateName(NoonDaysAgo(30)), NoonDaysAgo(30));
    MakeFile(DateName(NoonDaysAgo(29)), NoonDaysAgo(29));
    // Old, but not daily log files, or without a readable status: kept.
    MakeFile("notes.txt", NoonDaysAgo(200));
    MakeFile("2019010.log", NoonDaysAgo(200));
    fs::create_symlink(folder + "/missing", folder + "/20000101.log");
    fs::create_directory(folder + "/20000102.log");
    ASSERT_EQ(CountFiles(), 46);

    EXPECT_EQ(log.ArmRetention(30), 1);
    queue.Advance(milliseconds(1380000));
    EXPECT_FALSE(log.RetentionTimer().IsRunning());
    EXPECT_EQ(CountFiles(), 46 - 31);
    // Each deletion is recorded as a plain line with code 0 and the full path.
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_NE(lines[0].find(std::string(kSep) + "0" + kSep + folder + "/"), std::string::npos) << lines[0];

    // The next arming runs the job again.
    EXPECT_EQ(log.ArmRetention(30), 1);
    queue.Advance(milliseconds(1380000));
    EXPECT_EQ(CountFiles(), 6);
    EXPECT_TRUE(fs::exists(folder + "/" + DateName(NoonDaysAgo(30))));
    EXPECT_TRUE(fs::exists(folder + "/" + DateName(NoonDaysAgo(29))));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
    EXPECT_TRUE(fs::is_symlink(folder + "/20000101.log"));
}

// The main program's crash reports age out as the daily log files do; the marker of a crash that
// the next start reports, other programs' reports and names that only look alike stay.
TEST_F(UserLogTest, RetentionAgesOutTheMainProgramsCrashReports) {
    struct Case {
        const char* name;
        int days_ago;
        bool deleted;
    };
    const Case cases[] = {
        {"QBMain_crash_240105_093011.txt", 100, true},      {"QBMain_crash_240106_101500.TXT", 31, true},
        {"QBMain_crash_240107_120000.txt", 30, false},  // dated on the cut-off day
        {"QBMain_crash_240108_120000.txt", 2, false},       {"QBMain.crashed", 100, false},
        {"QBStarter_crash_240105_093011.txt", 100, false},  {"QBMain_crash_2401_0930.txt", 100, false},
        {"QBMain_crash_240105_093011.txt.bak", 100, false}, {"20240105.log", 100, true},
    };
    for (const Case& c : cases)
        MakeFile(c.name, NoonDaysAgo(c.days_ago));
    StartAt(std::time(nullptr));
    EXPECT_EQ(log.ArmRetention(30), 1);
    queue.Advance(milliseconds(1380000));
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.deleted) << c.name;
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(UserLogTest, SecondArmingOnlyUpdatesTheDays) {
    MakeFile(DateName(NoonDaysAgo(15)), NoonDaysAgo(15));
    StartAt(std::time(nullptr));
    EXPECT_EQ(log.ArmRetention(30), 1);
    EXPECT_EQ(log.ArmRetention(10), 0);
    EXPECT_EQ(log.Retention(), 10);
    queue.Advance(milliseconds(1380000));
    EXPECT_EQ(CountFiles(), 0);
}

TEST_F(UserLogTest, RetentionWithoutAClockDeletesNothing) {
    MakeFile(DateName(NoonDaysAgo(100)), NoonDaysAgo(100));
    EXPECT_EQ(log.ArmRetention(30), 1);
    queue.Advance(milliseconds(1380000));
    EXPECT_EQ(CountFiles(), 1);

    // Nor without a log folder.
    log.SetLogFolder("");
    StartAt(std::time(nullptr));
    EXPECT_EQ(log.ArmRetention(30), 1);
    queue.Advance(milliseconds(1380000));
    EXPECT_EQ(CountFiles(), 1);
}

}  // namespace
