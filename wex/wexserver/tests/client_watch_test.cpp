// Across processes: a client program sends command records to the command window, and a
// client process that is killed is cleaned up by the client watch.

#include <gtest/gtest.h>

#include "pal/process.h"
#include "pal/sync.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "server_fixture.h"

using namespace wexsvr;
using namespace wexsvr_test;

namespace {

using CrossProcess = ServerFixture;

TEST_F(CrossProcess, ClientProgramSendsCommandRecords) {
    const pal::DWORD cookie = Attach();
    ASSERT_NE(cookie, 0u);
    const std::string file = qbtest::TempDir() + "/child_result.txt";
    const pal::DWORD pid = pal::Process::Spawn(qbtest::HelperPath("wexserver_child"),
                                               {"commands", std::to_string(cookie), file});
    ASSERT_NE(pid, 0u);
    // The child writes its result and ends; one that ends early ends the wait as well.
    ASSERT_TRUE(paltest::PumpUntil([&] { return !pal::Process::IsAlive(pid); }, std::chrono::seconds(20)));
    EXPECT_EQ(qbtest::ReadFile(file), "OK") << "exit code " << pal::Process::ExitCode(pid).value_or(-1);
    EXPECT_TRUE(links[0]->subs["jx.child.subject"].empty());
}

// The real watch: a killed client leaves the tables, its link goes, and the server ends at once.
class KilledClient : public testing::Test {
protected:
    std::shared_ptr<FakeLink::Shared> shared = std::make_shared<FakeLink::Shared>();
    int quits = 0;
};

TEST_F(KilledClient, IsCleanedUpByTheWatch) {
    CWexSocket::Options options;
    options.linkFactory = [this] { return std::make_unique<FakeLink>(shared); };
    options.quit = [this] { ++quits; };
    CWexSocket socket(std::move(options));
    ASSERT_EQ(socket.FinalConstruct(), pal::S_OK);
    paltest::RecorderTarget clientWnd("TestClient", "client");

    const pal::DWORD pid = pal::Process::Spawn(qbtest::HelperPath("wexserver_child"), {"wait"});
    ASSERT_NE(pid, 0u);
    pal::DWORD cookie = 0;
    ASSERT_EQ(socket.Connect(kKeyA, "trade", "127.0.0.1", 7000, 1, 1, static_cast<std::int32_t>(pid),
                             clientWnd.hwnd(), nullptr, &cookie, nullptr, nullptr, nullptr),
              pal::S_OK);
    socket.AddRefClient();
    ASSERT_NE(socket.FindCookie(cookie), nullptr);

    ASSERT_TRUE(pal::Process::Kill(pid));
    ASSERT_TRUE(paltest::PumpUntil([&] { return quits > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(socket.FindCookie(cookie), nullptr);
    EXPECT_EQ(shared->exited, std::vector<pal::DWORD>{cookie});
    EXPECT_EQ(shared->destroyed, 1);
    EXPECT_EQ(socket.GetLinkCount(), 0u);
    EXPECT_EQ(socket.GetSocketCount().Entries()[0].lCount, 0);
}

TEST(ClientWatch, ProcessThatIsGoneIsNotWatched) {
    const pal::DWORD pid = pal::Process::Spawn("/bin/true", {});
    ASSERT_NE(pid, 0u);
    pal::Process::Wait(pid, pal::INFINITE);
    EXPECT_FALSE(StartClientWatch(1, pid, 5));
}

}  // namespace
