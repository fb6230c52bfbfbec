// The queue layer between real processes: request slots claimed by two racing clients, and
// a stream of replies and publications taken by a client process.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pal/message.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "qbtest.h"
#include "test_support.h"
#include "wexshare/mng_mem.h"
#include "wexshare/mng_qitem.h"

using namespace wexshare;

namespace {

pal::DWORD Spawn(const std::vector<std::string>& args) {
    return pal::Process::Spawn(qbtest::HelperPath("wexshare_child"), args);
}

int ExitCodeOf(pal::DWORD pid) {
    if (pal::Process::Wait(pid, 60000) != pal::WAIT_OBJECT_0) return -1;
    return pal::Process::ExitCode(pid).value_or(-1);
}

// Waits for an event that `child` sets, watching the child as well: a child that ends without
// setting it fails the wait at once, with its exit code.
testing::AssertionResult SetBy(pal::NamedEvent& event, pal::DWORD child, pal::DWORD limit_ms = 60000) {
    constexpr pal::DWORD kStep = 100;
    for (pal::DWORD waited = 0; waited < limit_ms; waited += kStep) {
        if (event.Wait(kStep) == pal::WAIT_OBJECT_0) return testing::AssertionSuccess();
        if (pal::Process::Wait(child, 0) == pal::WAIT_OBJECT_0) {
            if (event.Wait(0) == pal::WAIT_OBJECT_0) return testing::AssertionSuccess();
            return testing::AssertionFailure()
                   << "child " << child << " ended with " << pal::Process::ExitCode(child).value_or(-1);
        }
    }
    return testing::AssertionFailure() << "no event from child " << child << " within " << limit_ms << " ms";
}

std::vector<int> ReadIds(const std::string& path) {
    std::istringstream in(qbtest::ReadFile(path));
    std::vector<int> ids;
    for (int id; in >> id;)
        ids.push_back(id);
    return ids;
}

}  // namespace

// Two client processes claim slots at the same moment, opening new mappings as they go;
// no slot is handed to both, and each slot holds the body of the process that got it.
TEST(CrossProcess, RacingClientsNeverShareASlot) {
    constexpr int kEach = 240;
    pal::NamedEvent go, release, ready_a, ready_b, done_a, done_b;
    ASSERT_TRUE(go.Open("wexshare_test_go", true, false));
    ASSERT_TRUE(release.Open("wexshare_test_release", true, false));
    ASSERT_TRUE(ready_a.Open("wexshare_test_ready_a", false, false));
    ASSERT_TRUE(ready_b.Open("wexshare_test_ready_b", false, false));
    ASSERT_TRUE(done_a.Open("wexshare_test_done_a", false, false));
    ASSERT_TRUE(done_b.Open("wexshare_test_done_b", false, false));

    const std::string out_a = qbtest::TempDir() + "/ids_a.txt";
    const std::string out_b = qbtest::TempDir() + "/ids_b.txt";
    const pal::DWORD a = Spawn({"claim", "a", std::to_string(kEach), out_a});
    const pal::DWORD b = Spawn({"claim", "b", std::to_string(kEach), out_b});
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // Whatever fails below, the children are let go.
    struct Release {
        pal::NamedEvent& event;
        ~Release() { event.Set(); }
    } let_go{release};
    ASSERT_TRUE(SetBy(ready_a, a));
    ASSERT_TRUE(SetBy(ready_b, b));
    go.Set();
    ASSERT_TRUE(SetBy(done_a, a));
    ASSERT_TRUE(SetBy(done_b, b));

    const std::vector<int> ids_a = ReadIds(out_a);
    const std::vector<int> ids_b = ReadIds(out_b);
    ASSERT_EQ(ids_a.size(), static_cast<std::size_t>(kEach));
    ASSERT_EQ(ids_b.size(), static_cast<std::size_t>(kEach));
    std::set<int> all(ids_a.begin(), ids_a.end());
    all.insert(ids_b.begin(), ids_b.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(2 * kEach)) << "a slot was claimed twice";

    // The server, which has opened nothing yet, reads every slot by its id.
    CMngMem server;
    std::vector<char> buffer(SIZE_DATA);
    auto read = [&](int id) {
        std::int32_t length = SIZE_DATA;
        const std::int32_t got = server.ReadRQ(id, &length, buffer.data());
        return got < 0 ? std::string("<-1>") : std::string(buffer.data(), static_cast<std::size_t>(got));
    };
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(read(ids_a[i]), "a:" + std::to_string(i));
        EXPECT_EQ(read(ids_b[i]), "b:" + std::to_string(i));
    }

    release.Set();
    EXPECT_EQ(ExitCodeOf(a), 0);
    EXPECT_EQ(ExitCodeOf(b), 0);
}

// The server side writes 1200 replies (the indexes wrap twice, and the queue runs full
// whenever the client falls behind) and 300 publications; the client process takes them all
// in order, each once.
TEST(CrossProcess, ClientProcessTakesEveryReplyAndPublication) {
    constexpr int kReplies = 1200;
    constexpr int kPublications = 300;
    CMngQItem server(QueueSide::Server);
    ASSERT_NE(server.OpenQueueMap(nullptr, nullptr), nullptr);
    char map_name[QUEUE_NAME_LEN], metered_name[QUEUE_NAME_LEN];
    server.GetQueueMapName(map_name);
    server.GetMeteredName(metered_name);

    pal::NamedEvent ready;
    ASSERT_TRUE(ready.Open("wexshare_test_ready_taker", false, false));
    const std::string out = qbtest::TempDir() + "/taker.txt";
    const pal::DWORD child = Spawn({"take", "taker", map_name, metered_name, std::to_string(kReplies),
                                    std::to_string(kPublications), out});
    ASSERT_NE(child, 0u);
    ASSERT_TRUE(SetBy(ready, child));
    const pal::HWND window = pal::FindWindow("WexShareChild", "taker");
    ASSERT_NE(window, 0u);
    server.SetClientWnd(window);

    int replies = 0, publications = 0;
    while (replies < kReplies || publications < kPublications) {
        if (replies < kReplies) {
            const int r =
                server.AddRP(wexshare_test::MakeReply(replies, "rp:" + std::to_string(replies)).get());
            ASSERT_TRUE(r >= 0 || r == -2) << r;
            // A full queue that nobody drains any more: the child has ended.
            if (r == -2 && pal::Process::Wait(child, 0) == pal::WAIT_OBJECT_0)
                FAIL() << "child ended with " << pal::Process::ExitCode(child).value_or(-1) << ": "
                       << qbtest::ReadFile(out);
            if (r >= 0) {
                ASSERT_EQ(r, replies % RP_SLOTS);
                ++replies;
            }
        }
        if (publications < kPublications && replies % 4 == 0) {
            MEM_PB_HEAD pb = wexshare_test::MakePublication("pb:" + std::to_string(publications));
            std::int32_t count = 0;
            const int r = server.AddPB(&pb, &count);
            ASSERT_TRUE(r == 0 || r == -3) << r;
            if (r == 0) ++publications;
        }
        std::this_thread::yield();
    }

    EXPECT_EQ(ExitCodeOf(child), 0);
    EXPECT_EQ(qbtest::ReadFile(out), "ok");
}
