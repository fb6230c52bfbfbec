// The console mirror to a log console window in another process.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "mnglog.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/text.h"
#include "pal/timer_queue.h"
#include "qbtest.h"
#include "userlog.h"

namespace {

using Clock = std::chrono::steady_clock;

// pal_msg delivers on Qt's event loops: the test process has a QCoreApplication.
class AppEnvironment : public testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QCoreApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[32] = "zelManage_console_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new AppEnvironment);

class ConsoleProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_userlog.SetLogFolder(qbtest::MakeTempSubdir(qbtest::PerTest("trade/System/log")));
        m_file = qbtest::TempDir() + "/console.txt";
        const auto micro = static_cast<std::uint64_t>(std::time(nullptr)) * 1000000ull;
        const auto counter = static_cast<std::uint64_t>(pal::QueryPerformanceCounter());
        m_trace.SetBaseTime(static_cast<pal::DWORD>(micro), static_cast<pal::DWORD>(micro >> 32),
                            static_cast<pal::DWORD>(counter), static_cast<pal::DWORD>(counter >> 32));
        m_trace.Start();
    }
    void TearDown() override {
        if (m_pid != 0) {
            pal::Process::Kill(m_pid);
            pal::Process::Wait(m_pid, 10000);
        }
    }
    // Starts the console program and waits until its window is in the directory.
    void StartConsole(bool hang) {
        std::vector<std::string> args = {m_file};
        if (hang) args.push_back("hang");
        m_pid = pal::Process::Spawn(qbtest::HelperPath("zelManage_console_helper"), args);
        ASSERT_NE(m_pid, 0u);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (pal::FindWindow(nullptr, "MORVATH_LOG_CONSOLE") == 0) {
            ASSERT_LT(Clock::now(), deadline) << "the console window did not appear";
            ASSERT_TRUE(pal::Process::IsAlive(m_pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    pal::TimerQueue m_queue{pal::TimerQueue::ManualClock{}};
    zelmng::CUserLog m_userlog{&m_queue};
    zelmng::CMngLog m_trace{&m_queue, &m_userlog};  // the process's channel: pal_msg
    std::string m_file;
    pal::DWORD m_pid = 0;
};

TEST_F(ConsoleProcessTest, LinesReachTheConsoleWindowOnlyWithTheConsoleFlag) {
    StartConsole(false);
    m_trace.PlainEvent(5, 12345, 7, "unflagged");
    m_trace.SetMode(11);
    m_trace.PlainEvent(5, 12345, 8, "shown line");
    m_trace.WexLog("framework line");

    // Sending waits for the console's answer, so the file is complete here.
    const std::string text = qbtest::ReadFile(m_file);
    EXPECT_EQ(text.find("unflagged"), std::string::npos);
    const std::string end = pal::ToCp949("。");
    EXPECT_NE(text.find("[MV10]U[I=000 S=12345 E=0008 X= ET=shown_line" + end + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("S=  LOG E=  X=ET=framework_line" + end + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("bad"), std::string::npos) << text;
    // The usage line found a console, so the client log has its copy.
    EXPECT_EQ(m_userlog.Lines().size(), 1u);
}

TEST_F(ConsoleProcessTest, AHungConsoleDoesNotHoldTheRecorderUp) {
    StartConsole(true);
    m_trace.SetMode(11);
    const auto start = Clock::now();
    for (int id = 1; id <= 10; ++id)
        m_trace.PlainEvent(5, 12345, 100 + id, "line");
    const auto spent = Clock::now() - start;
    EXPECT_LT(spent, std::chrono::seconds(4));
    EXPECT_EQ(m_trace.WaitingEvents(), 10u);
    // The console got the first line before it stopped answering.
    EXPECT_NE(qbtest::ReadFile(m_file).find("E=0101"), std::string::npos);
}

}  // namespace
