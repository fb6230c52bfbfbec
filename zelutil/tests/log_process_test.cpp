// Two processes see one switch block: what one sets, the other's framework log follows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/debug.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "qbtest.h"
#include "zelutil/zellog.h"

namespace {

// Runs the child and returns its exit code (-1 when it did not end normally).
int RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    pal::SpawnOptions options;
    options.extra_env = env;
    const pal::DWORD pid = pal::Process::Spawn(qbtest::HelperPath("zelutil_log_child"), args, options);
    if (pid == 0) return -1;
    if (pal::Process::Wait(pid, 30000) != pal::WAIT_OBJECT_0) return -1;
    return pal::Process::ExitCode(pid).value_or(-1);
}

}  // namespace

TEST(LogSwitchBlock, TwoProcessesShareTheSwitches) {
    std::vector<std::string> lines;
    pal::SetDebugOutputSink([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(zellog_IsEnableLog(), 0);
    EXPECT_EQ(RunChild({"enabled"}), 0);

    // The other process switches on master and error: this one logs.
    ASSERT_EQ(RunChild({"set", "0", "1"}), 0);
    ASSERT_EQ(RunChild({"set", "1", "1"}), 0);
    EXPECT_EQ(zellog_IsEnableLog(), 1);
    zellog_write0(ZELLT_ERROR, "parent", "p.cpp", 5, "seen");
    EXPECT_EQ(lines, std::vector<std::string>{"[MV10]E[parent][p.cpp(5)]seen"});

    // And a child started now finds the switches on and writes its line.
    const std::string out = qbtest::TempDir() + "/child_debug.txt";
    ASSERT_EQ(RunChild({"log", "from child"}, {"QB_DEBUG_OUTPUT=" + out}), 0);
    EXPECT_EQ(qbtest::ReadFile(out), "[MV10]E[child][log_child.cpp(1)]from child\n");

    // With the route switch on, lines go to zelManage's console feed, not to the debugger.
    ASSERT_EQ(RunChild({"set", "12", "1"}), 0);
    zellog_write0(ZELLT_ERROR, "parent", "p.cpp", 6, "routed");
    EXPECT_EQ(lines.size(), 1u);

    ASSERT_EQ(RunChild({"set", "0", "0"}), 0);
    EXPECT_EQ(zellog_IsEnableLog(), 0);
    pal::SetDebugOutputSink({});
}
