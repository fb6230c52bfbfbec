// The table of attached clients of one host link.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "paltest/recorder.h"
#include "test_support.h"
#include "wexshare/mng_recvq.h"

using namespace wexshare;
using wexshare_test::LogCapture;
using wexshare_test::MakePublication;
using wexshare_test::MakeReply;
using wexshare_test::RecordingOwner;

namespace {

// One attached client: its notify window and its own view of the queue.
struct Client {
    std::unique_ptr<paltest::RecorderTarget> window =
        std::make_unique<paltest::RecorderTarget>("WexClientNotify");
    // Built closed: it has no queue to read until Attach opens it by the names the table hands
    // out.
    std::unique_ptr<CMngQItem> queue = std::make_unique<CMngQItem>(QueueSide::Client);
    // Zero stands for no client, since AddClient returns 0 when it refuses one.
    pal::DWORD cookie = 0;
};

class RecvQTest : public ::testing::Test {
protected:
    // Adds a client to the table and then opens the same queue from the client's side, as a
    // separate process would. The returned reference stays good when later clients are attached:
    // clients_ holds pointers, so growing the vector moves the pointers and not the Client
    // objects.
    Client& Attach(const char* project) {
        auto client = std::make_unique<Client>();
        std::string map_name, metered_name;
        client->cookie = recvq_.AddClient(project, 4242, client->window->hwnd(), &map_name, &metered_name);
        EXPECT_NE(client->cookie, 0u);
        // Opening a queue clears it, so this has to come before the test adds any record for the
        // client.
        EXPECT_NE(client->queue->OpenQueueMap(map_name.c_str(), metered_name.c_str()), nullptr);
        clients_.push_back(std::move(client));
        return *clients_.back();
    }

    RecordingOwner owner_;
    // Declared after owner_, whose address it takes, so the owner is built before the table and
    // destroyed after it.
    CMngRecvQ recvq_{&owner_};
    std::vector<std::unique_ptr<Client>> clients_;
};

TEST_F(RecvQTest, AttachRouteAndRemove) {
    LogCapture log;
    // A client without a notify window is refused: the cookie is 0 and the table stays empty.
    EXPECT_EQ(recvq_.AddClient("QBMain", 1, 0, nullptr, nullptr), 0u);
    EXPECT_TRUE(log.Contains("The HWND of WexClient can not be NULL."));
    EXPECT_EQ(recvq_.GetCount(), 0);

    Client& a = Attach("QBMain");
    Client& b = Attach("Other");
    EXPECT_EQ(recvq_.GetCount(), 2);
    EXPECT_NE(a.cookie, b.cookie);

    // Replies and publications reach the queue of the cookie named.
    auto rp = MakeReply(5, "for b");
    EXPECT_EQ(recvq_.AddRP(b.cookie, rp.get()), 0);
    MEM_PB_HEAD pb = MakePublication("pb for a");
    pb.bIsUsed = 0;  // the table marks it used
    std::int32_t count = 0;
    EXPECT_EQ(recvq_.AddPB(a.cookie, &pb, &count), 0);
    EXPECT_EQ(count, 1);
    // GetQueueCount counts replies, so the publication just queued for this client does not show
    // here.
    EXPECT_EQ(a.queue->GetQueueCount(), 0);
    EXPECT_EQ(b.queue->GetQueueCount(), 1);
    MEM_PB_HEAD taken{};
    EXPECT_EQ(a.queue->TakePB(0, &taken), 1);

    MEM_SHAREDATA* area = nullptr;
    recvq_.GetShareDataPtr(b.cookie, &area);
    ASSERT_NE(area, nullptr);
    std::strcpy(area->data, "answer for b");
    EXPECT_STREQ(b.queue->GetShareDataPtr(nullptr)->data, "answer for b");

    // Unknown cookies.
    log.Clear();
    EXPECT_EQ(recvq_.AddRP(999999, rp.get()), -1);
    EXPECT_EQ(recvq_.AddPB(999999, &pb, &count), -5);
    // A non-null marker that is compared but not dereferenced. With it the test can tell an output
    // left alone from one set to null.
    MEM_SHAREDATA* untouched = reinterpret_cast<MEM_SHAREDATA*>(&count);
    recvq_.GetShareDataPtr(999999, &untouched);
    EXPECT_EQ(untouched, reinterpret_cast<MEM_SHAREDATA*>(&count));
    EXPECT_TRUE(log.Contains("Nonexistent Cookie(999999)"));

    std::string project;
    // The result is the number of clients left: 1 after the first of two goes, 0 after the last. A
    // cookie already removed gives -1, and the project output may be null.
    EXPECT_EQ(recvq_.RemoveClient(a.cookie, &project), 1);
    EXPECT_EQ(project, "QBMain");
    EXPECT_EQ(recvq_.RemoveClient(a.cookie, &project), -1);
    EXPECT_EQ(recvq_.RemoveClient(b.cookie, nullptr), 0);
}

TEST_F(RecvQTest, FindByProjectAnswersTheLowestCookie) {
    EXPECT_EQ(recvq_.FindByProject("QBMain"), 0u);
    Attach("Other");
    Client& first = Attach("QBMain");
    Client& second = Attach("QBMain");
    // Takes the smaller of the two cookies, so the test does not rely on cookies rising in the
    // order of attachment.
    EXPECT_EQ(recvq_.FindByProject("QBMain"), std::min(first.cookie, second.cookie));
    EXPECT_EQ(recvq_.FindByProject("Nobody"), 0u);

    char name[256] = {};
    recvq_.GetProjectName(first.cookie, name, sizeof name);
    EXPECT_STREQ(name, "QBMain");
}

TEST_F(RecvQTest, DisconnectAndLinkUp) {
    LogCapture log;
    recvq_.OnDisconnect(0, 3, 4);  // nobody attached: only the trace line
    EXPECT_TRUE(log.Contains("OnDisconnect"));

    Client& a = Attach("A");
    Client& b = Attach("B");
    recvq_.SetLinkUpAll(1);
    EXPECT_EQ(a.queue->GetHeadValue(), 1);
    EXPECT_EQ(b.queue->GetHeadValue(), 1);

    // The 7 arrives as wParam, while the 8 is dropped because a single client is addressed. The
    // link flag falls for that client alone.
    recvq_.OnDisconnect(b.cookie, 7, 8);  // one client: lParam 0
    ASSERT_TRUE(b.window->WaitFor(DisconnectTcpMessage()));
    EXPECT_EQ(b.window->MessagesOf(DisconnectTcpMessage())[0].wParam, 7u);
    EXPECT_EQ(b.window->MessagesOf(DisconnectTcpMessage())[0].lParam, 0);
    EXPECT_EQ(a.queue->GetHeadValue(), 1);
    EXPECT_EQ(b.queue->GetHeadValue(), 0);

    // Cookie 0 addresses the whole table. The earlier message went to the other window, so this
    // one is the first that window a records.
    recvq_.OnDisconnect(0, 11, 12);  // every client, with both values
    ASSERT_TRUE(a.window->WaitFor(DisconnectTcpMessage()));
    EXPECT_EQ(a.window->MessagesOf(DisconnectTcpMessage())[0].wParam, 11u);
    EXPECT_EQ(a.window->MessagesOf(DisconnectTcpMessage())[0].lParam, 12);
    EXPECT_EQ(a.queue->GetHeadValue(), 0);
}

TEST_F(RecvQTest, NotifyAllSkipsAFullQueueAndGoesOn) {
    Client& first = Attach("A");
    Client& full = Attach("B");
    Client& third = Attach("C");
    // Nothing is taken meanwhile, so each reply lands in the slot of its own number and the last
    // free slot is used up.
    for (int i = 0; i < RP_SLOTS; ++i)
        ASSERT_EQ(recvq_.AddRP(full.cookie, MakeReply(i).get()), i);

    // The full queue was attached between two others, so a loop that stopped there, going in
    // either direction of attachment, would leave one of them without its notice. The code travels
    // in both lPartCode and lFlags of a reply with no data, and the refused client is reported to
    // the owner by its cookie.
    recvq_.NotifyAll(-3);
    auto rp = std::make_unique<MEM_RP_SLOT>();
    ASSERT_EQ(first.queue->TakeRP(rp.get()), 0);
    EXPECT_EQ(+rp->lPartCode, -3);
    EXPECT_EQ(+rp->lFlags, -3);
    EXPECT_EQ(+rp->lDataLen, 0);
    EXPECT_EQ(owner_.killed, std::vector<std::int32_t>{static_cast<std::int32_t>(full.cookie)});
    ASSERT_EQ(third.queue->TakeRP(rp.get()), 0);
    EXPECT_EQ(+rp->lPartCode, -3);
}

// A client holds its queue's section while it takes its records; put off the processor there,
// it holds the section for as long. The records of the clients after it in a batch do not wait
// for it: they are queued first, and the held queue is filled once its client lets go.
TEST_F(RecvQTest, AClientHoldingItsSectionDoesNotHoldUpTheOthers) {
    Client& held = Attach("A");
    Client& other = Attach("B");
    // The batches keep pointers into this vector, so it must neither grow nor go away before
    // AddPBsToEach returns. Both batches share the same three records.
    std::vector<MEM_PB_HEAD> records(3, MakePublication("quote"));
    std::vector<PbBatch> batches(2);
    batches[0].dwCookie = held.cookie;  // the held queue comes first
    batches[1].dwCookie = other.cookie;
    for (PbBatch& batch : batches)
        for (MEM_PB_HEAD& record : records)
            batch.records.push_back(&record);

    char name[QUEUE_NAME_LEN] = {};
    held.queue->GetMeteredName(name);
    std::atomic<bool> holding{false};
    // A plain bool is enough: the client thread alone touches it while running, and the test reads
    // it after join.
    bool othersQueuedMeanwhile = false;
    std::thread client([&] {
        // The thread opens the section by name, as a handle of its own, and so contends with the
        // server's adds to the held queue.
        MSECT* section = CreateMeteredSection(1, name);
        ASSERT_NE(section, nullptr);
        ASSERT_EQ(EnterMeteredSection(section), 0);
        holding = true;
        // Generous: the other client's records come at once, or never while this one holds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!othersQueuedMeanwhile && std::chrono::steady_clock::now() < end) {
            // Nothing is taken from this queue, so a count of 3 means its whole batch is in while
            // the other section is still held.
            othersQueuedMeanwhile = other.queue->GetMaxPbCount() == 3;
            std::this_thread::yield();
        }
        // Until this release the batch for the held queue cannot go in, so AddPBsToEach cannot
        // finish before it.
        LeaveMeteredSection(section);
        CloseMeteredSection(section);
    });
    // The batches must not start before the section is held, or both queues could be filled
    // without any contention.
    wexshare_test::SpinUntil([&] { return holding.load(); });
    recvq_.AddPBsToEach(batches);
    client.join();

    EXPECT_TRUE(othersQueuedMeanwhile) << "the other client's records waited for the held section";
    // The delay shows in no result: the held client's batch reports the same success, three added
    // and a count of 3, as the other's.
    for (const PbBatch& batch : batches) {
        EXPECT_EQ(batch.nResult, 0);
        EXPECT_EQ(batch.nAdded, 3);
        EXPECT_EQ(batch.lCount, 3);
    }
    EXPECT_EQ(held.queue->GetMaxPbCount(), 3);
    // Each client was told once, after its records.
    EXPECT_TRUE(held.window->WaitFor(WexRpPbMessage()));
    EXPECT_TRUE(other.window->WaitFor(WexRpPbMessage()));
    EXPECT_EQ(held.window->MessagesOf(WexRpPbMessage()).size(), 1u);
    EXPECT_EQ(other.window->MessagesOf(WexRpPbMessage()).size(), 1u);
}

}  // namespace
