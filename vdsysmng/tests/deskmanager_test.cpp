/*
 * Runs the desk manager on made-up system files. Each test gets a temporary folder, writes the
 * files it needs there under their usual relative paths and passes the folder as the root, so
 * results do not depend on the machine. Besides good input, the tests feed missing and damaged
 * files to fix what a failure leaves behind: the old memory and load texts, but an empty processor
 * list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../src/deskmanager.h"
#include "qbtest.h"

namespace {

using vdsysmng::CDeskManager;
using namespace std::string_literals;

class DeskManagerTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = qbtest::MakeTempSubdir(testing::UnitTest::GetInstance()->current_test_info()->name());
        // Written for every test because the constructor appends the kernel release to the system
        // name; a fixed one makes that name predictable.
        Write("proc/sys/kernel/osrelease", "6.1.0-test\n");
    }
    void Write(const std::string& rel, const std::string& text) {
        qbtest::WriteFile(root_ + "/" + rel, text);
    }
    // Removing a file that does not exist is no error here, so tests may call this without
    // checking first.
    void Remove(const std::string& rel) { std::filesystem::remove(root_ + "/" + rel); }

    std::string root_;
};

TEST_F(DeskManagerTest, SystemNameAndCode) {
    struct Case {
        const char* etc_os_release;  // null: no file
        const char* lib_os_release;
        const char* expected;
    };
    // The first case has both files and shows that the one in etc wins, with its escaped quotes
    // resolved. In the fourth the etc file is readable but names nothing, so the result is Linux
    // and not the name in the other file.
    const Case cases[] = {
        {"NAME=\"Test\"\nPRETTY_NAME=\"Test OS 1.0 (\\\"x\\\")\"\n", "PRETTY_NAME=Other",
         "Test OS 1.0 (\"x\")"},
        {"PRETTY_NAME='Single quoted'\n", nullptr, "Single quoted"},
        {nullptr, "PRETTY_NAME=Plain\n", "Plain"},
        {"NAME=NoPretty\n", "PRETTY_NAME=Other", "Linux"},
        {nullptr, nullptr, "Linux"},
    };
    for (const Case& c : cases) {
        // Both files go first, since one left by the previous case would be read where this case
        // expects none.
        Remove("etc/os-release");
        Remove("usr/lib/os-release");
        if (c.etc_os_release) Write("etc/os-release", c.etc_os_release);
        if (c.lib_os_release) Write("usr/lib/os-release", c.lib_os_release);
        CDeskManager manager(root_);
        // The manager is made after the files are written because the name is read only in its
        // constructor.
        EXPECT_EQ(std::string(manager.GetOSName()), std::string(c.expected) + " (Kernel 6.1.0-test)\n");
        EXPECT_EQ(manager.GetOSCode(), vdsysmng::kOsLinux);
        EXPECT_TRUE(manager.IsWin2000OrLater());
    }

    // A fabricated root without a kernel release never shows the running kernel's.
    Remove("proc/sys/kernel/osrelease");
    Write("etc/os-release", "PRETTY_NAME=Plain\n");
    // The temporary manager lives until the comparison is finished, so the pointer into its name
    // is still valid there.
    EXPECT_STREQ(CDeskManager(root_).GetOSName(), "Plain\n");
}

TEST_F(DeskManagerTest, MemoryInKilobytes) {
    CDeskManager manager(root_);
    // No meminfo has been written yet: the refresh fails and the text is still the empty one it
    // started with.
    EXPECT_FALSE(manager.RefreshMemory());
    EXPECT_STREQ(manager.GetTotalMemory(), "");

    Write("proc/meminfo",
          "MemTotal:       16316412 kB\nMemFree:         1000000 kB\nMemAvailable:    9000000 kB\n");
    EXPECT_TRUE(manager.RefreshMemory());
    EXPECT_STREQ(manager.GetTotalMemory(), "16316412");
    // MemFree stands earlier in the file, yet MemAvailable is preferred whatever the order.
    EXPECT_STREQ(manager.GetAvailMemory(), "9000000");

    // Older kernels have no MemAvailable.
    Write("proc/meminfo", "MemTotal:        2048000 kB\nMemFree:          512000 kB\n");
    EXPECT_TRUE(manager.RefreshMemory());
    EXPECT_STREQ(manager.GetTotalMemory(), "2048000");
    EXPECT_STREQ(manager.GetAvailMemory(), "512000");

    // A failed refresh keeps the previous texts.
    Write("proc/meminfo", "garbage\n");
    // This file can be read but holds no key, while below the file itself is gone; both ways of
    // failing must leave the texts alone.
    EXPECT_FALSE(manager.RefreshMemory());
    Remove("proc/meminfo");
    EXPECT_FALSE(manager.RefreshMemory());
    EXPECT_STREQ(manager.GetTotalMemory(), "2048000");
    EXPECT_STREQ(manager.GetAvailMemory(), "512000");
}

TEST_F(DeskManagerTest, DamagedMeminfo) {
    struct Case {
        std::string meminfo;
        const char* total;  // null: the refresh fails and the previous texts stay
        const char* avail;
    };
    // The long number does not fit in long long. In the case with a lone dash MemAvailable exists
    // but is unreadable, so MemFree is not used in its place. The s suffix keeps the text after an
    // embedded zero byte, which a plain C string would lose; that byte in front of MemTotal makes
    // it a different key.
    const Case cases[] = {
        {"MemTotal: 100 kB\nMemAvailable: 50", "100", "50"},  // no final line break
        {"MemTotal:\nMemAvailable: 50 kB\n", nullptr, nullptr},
        {"MemTotal: abc kB\nMemAvailable: 50 kB\n", nullptr, nullptr},
        {"MemTotal: 99999999999999999999999 kB\nMemAvailable: 50 kB\n", nullptr, nullptr},
        {"MemTotal: 100 kB\nMemAvailable: -\nMemFree: 40 kB\n", nullptr, nullptr},
        {"MemTotal", nullptr, nullptr},
        {"\0\xFF:\n\0MemTotal: 7\n"s, nullptr, nullptr},
        {"MemTotal: 100 kB\nMemTotal: 1 kB\nMemFree: 30 kB\n", "100", "30"},  // the first line counts
    };
    for (const Case& c : cases) {
        CDeskManager manager(root_);
        Write("proc/meminfo", "MemTotal: 8 kB\nMemAvailable: 4 kB\n");
        // A good reading of 8 and 4 comes first, so a failed refresh can be told from one that
        // stored something or cleared the texts.
        ASSERT_TRUE(manager.RefreshMemory());
        Write("proc/meminfo", c.meminfo);
        // A null total doubles as the mark that this refresh is expected to fail.
        EXPECT_EQ(manager.RefreshMemory(), c.total != nullptr) << c.meminfo;
        EXPECT_STREQ(manager.GetTotalMemory(), c.total ? c.total : "8") << c.meminfo;
        EXPECT_STREQ(manager.GetAvailMemory(), c.avail ? c.avail : "4") << c.meminfo;
    }
}

TEST_F(DeskManagerTest, ProcessorLoadBetweenSamples) {
    CDeskManager manager(root_);
    EXPECT_FALSE(manager.RefreshCpuUsage());  // nothing to read yet
    // user nice system idle iowait irq softirq steal guest guest_nice: total 1000, idle 700
    Write("proc/stat", "cpu  100 0 100 650 50 0 0 100 40 0\ncpu0 100 0 100 650 50 0 0 100 40 0\n");
    EXPECT_TRUE(manager.RefreshCpuUsage());
    // The first sample only sets the starting point, so the load is 0 although the counters show
    // 300 of 1000 as busy.
    EXPECT_STREQ(manager.GetCpuUsage(), "0");

    // +200 total, +50 idle: 75 % busy.
    Write("proc/stat", "cpu  200 0 150 690 60 0 0 100 40 0\n");
    EXPECT_TRUE(manager.RefreshCpuUsage());
    // The total went from 1000 to 1200 and idle plus iowait from 700 to 750. The guest column
    // stays out of the sum, or the totals would be off by 40.
    EXPECT_STREQ(manager.GetCpuUsage(), "75.000000");

    // The same sample again: no time passed, the load stays.
    EXPECT_TRUE(manager.RefreshCpuUsage());
    EXPECT_STREQ(manager.GetCpuUsage(), "75.000000");

    // +300 total, +100 idle.
    Write("proc/stat", "cpu  350 0 200 790 60 0 0 100\n");
    // Idle goes from 750 to 850 and the total from 1200 to 1500, so 1 - 100 / 300 gives the value
    // below. The line stops after steal, which is enough because the guest columns are not used.
    EXPECT_TRUE(manager.RefreshCpuUsage());
    EXPECT_STREQ(manager.GetCpuUsage(), "66.666667");

    // The lines fail at different steps: no label or a wrong one, too few columns, a negative
    // counter, a sum that overflows, and a number that does not fit by itself.
    for (const char* damaged :
         {"", "cpu0 1 2 3 4\n", "cpu 1 2\n", "intr 5\n", "cpu 1 2 -3 4\n",
          "cpu 9223372036854775807 9223372036854775807 0 0\n", "cpu 99999999999999999999 1 1 1\n"}) {
        Write("proc/stat", damaged);
        EXPECT_FALSE(manager.RefreshCpuUsage()) << damaged;
        EXPECT_STREQ(manager.GetCpuUsage(), "66.666667");
    }
}

// Four logical processors in two packages. The second processor of each package runs at another
// clock, 1200 and 800, so a record filled from the wrong one would be noticed.
constexpr const char* kTwoPackages =
    "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n"
    "model name\t: Test CPU A @ 2.60GHz\nstepping\t: 7\ncpu MHz\t\t: 2599.998\nphysical id\t: 0\n\n"
    "processor\t: 1\ncpu family\t: 6\nmodel\t\t: 85\nmodel name\t: Test CPU A @ 2.60GHz\nstepping\t: 7\n"
    "cpu MHz\t\t: 1200.000\nphysical id\t: 0\n\n"
    "processor\t: 2\ncpu family\t: 15\nmodel\t\t: 6\nmodel name\t: Test CPU B\nstepping\t: 1\n"
    "cpu MHz\t\t: 2599.600\nphysical id\t: 1\n\n"
    "processor\t: 3\ncpu family\t: 15\nmodel\t\t: 6\nmodel name\t: Test CPU B\nstepping\t: 1\n"
    "cpu MHz\t\t: 800.000\nphysical id\t: 1\n\n";

TEST_F(DeskManagerTest, OneProcessorRecordPerPackage) {
    Write("proc/cpuinfo", kTwoPackages);
    // Only cpu0 gets this file, so the two records take their clocks from different sources. Its
    // cpuinfo clock is about 2600, which means 3500 can only come from here.
    Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3500000\n");
    CDeskManager manager(root_);
    ASSERT_TRUE(manager.RefreshProcessors());
    ASSERT_EQ(manager.GetProcessorCount(), 2);
    EXPECT_STREQ(manager.GetProcessorName(0), "Test CPU A @ 2.60GHz");
    EXPECT_STREQ(manager.GetProcessorVersion(0), "Model 85, Stepping 7");
    EXPECT_STREQ(manager.GetProcessorMaxClock(0), "3500");  // cpufreq, kHz -> MHz
    EXPECT_STREQ(manager.GetProcessorFamily(0), "6");
    EXPECT_STREQ(manager.GetProcessorName(1), "Test CPU B");
    EXPECT_STREQ(manager.GetProcessorMaxClock(1), "2600");  // "cpu MHz" when cpufreq is absent
    EXPECT_STREQ(manager.GetProcessorFamily(1), "15");
    // One below the range, the count itself as the first index past the end, and one far beyond.
    for (int bad : {-1, 2, 1000}) {
        EXPECT_EQ(manager.GetProcessorName(bad), nullptr);
        EXPECT_EQ(manager.GetProcessorVersion(bad), nullptr);
        EXPECT_EQ(manager.GetProcessorMaxClock(bad), nullptr);
        EXPECT_EQ(manager.GetProcessorFamily(bad), nullptr);
    }

    // A refresh starts a new list; a failed one leaves it empty.
    ASSERT_TRUE(manager.RefreshProcessors());
    // Still 2 and not 4: the second refresh replaces the records and does not append to them.
    EXPECT_EQ(manager.GetProcessorCount(), 2);
    Remove("proc/cpuinfo");
    EXPECT_FALSE(manager.RefreshProcessors());
    EXPECT_EQ(manager.GetProcessorCount(), 0);
    EXPECT_EQ(manager.GetProcessorName(0), nullptr);
}

TEST_F(DeskManagerTest, PackagesWithoutPhysicalIdInCpuinfo) {
    // As on ARM: no "physical id" and no "model name".
    Write("proc/cpuinfo",
          "processor\t: 0\nBogoMIPS\t: 50.00\n\nprocessor\t: 1\nBogoMIPS\t: 50.00\n\n"
          "processor\t: 2\nBogoMIPS\t: 50.00\n");
    CDeskManager manager(root_);
    ASSERT_TRUE(manager.RefreshProcessors());
    EXPECT_EQ(manager.GetProcessorCount(), 1);  // no topology known: one package
    EXPECT_STREQ(manager.GetProcessorName(0), "");
    EXPECT_STREQ(manager.GetProcessorMaxClock(0), "0");

    Write("sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
    Write("sys/devices/system/cpu/cpu1/topology/physical_package_id", "0\n");
    Write("sys/devices/system/cpu/cpu2/topology/physical_package_id", "1\n");
    Write("sys/devices/system/cpu/cpu2/cpufreq/cpuinfo_max_freq", "1800000\n");
    ASSERT_TRUE(manager.RefreshProcessors());
    // Processors 0 and 1 share package 0 and processor 2 opens package 1, so the record at index 1
    // takes its clock from the cpu2 folder.
    ASSERT_EQ(manager.GetProcessorCount(), 2);
    EXPECT_STREQ(manager.GetProcessorMaxClock(1), "1800");
}

TEST_F(DeskManagerTest, DamagedCpuinfo) {
    struct Case {
        std::string cpuinfo;
        int count;
        const char* family;  // of the first record
        const char* max_clock;
    };
    // 1e400 is read as infinity and nan as not a number, and both end as clock 0, while 900.4
    // rounds to 900. In the last case a processor line with an empty value still makes a record,
    // but the blocks without that key do not.
    const Case cases[] = {
        {"", 0, nullptr, nullptr},
        {"model name\t: no processor line\n\n", 0, nullptr, nullptr},
        {"processor\t: 0", 1, "0", "0"},  // truncated: no line break, no other field
        {"processor\t: 0\ncpu family\t: 99999999999999999999999\ncpu MHz\t\t: 1e400\n", 1, "0", "0"},
        {"processor\t: 0\ncpu family\t: x6\ncpu MHz\t\t: nan\n", 1, "0", "0"},
        // A processor "number" that is a path reads no sysfs file.
        {"processor\t: 0/../../../../../x\ncpu MHz\t\t: 900.4\n", 1, "0", "900"},
        {"\0\xFF:\n\n\n\nprocessor:\n\n:\n"s, 1, "0", "0"},
    };
    Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "garbage\n");  // falls back to cpu MHz
    // This is where the processor value with the dots would lead from the cpu folder, five levels
    // up to the root and then into x. If it were followed the clock would be 5000 and not the
    // expected 900.
    Write("x/cpufreq/cpuinfo_max_freq", "5000000\n");
    for (const Case& c : cases) {
        Write("proc/cpuinfo", c.cpuinfo);
        CDeskManager manager(root_);
        // Success means only that the file could be read, so even an empty cpuinfo returns true
        // with no records.
        ASSERT_TRUE(manager.RefreshProcessors()) << c.cpuinfo;
        ASSERT_EQ(manager.GetProcessorCount(), c.count) << c.cpuinfo;
        // Without a record the getters return null, so there are no texts to compare.
        if (c.count == 0) continue;
        EXPECT_STREQ(manager.GetProcessorFamily(0), c.family) << c.cpuinfo;
        EXPECT_STREQ(manager.GetProcessorMaxClock(0), c.max_clock) << c.cpuinfo;
    }
}

}  // namespace
