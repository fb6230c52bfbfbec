// Client queues: a server-side item writes, a client-side item opened by the server's names
// takes, and a recorder window stands in for the client's notify window.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "pal/process.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "test_support.h"
#include "wexshare/metered_section.h"
#include "wexshare/mng_qitem.h"

using namespace wexshare;
using wexshare_test::LogCapture;
using wexshare_test::MakePublication;
using wexshare_test::MakeReply;
using wexshare_test::RecordingOwner;
using wexshare_test::SpinUntil;

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<paltest::RecorderTarget>("WexClientNotify");
        ASSERT_NE(window_->hwnd(), 0u);
        ASSERT_NE(server_.OpenQueueMap(nullptr, nullptr), nullptr);
        server_.SetClientWnd(window_->hwnd());
        server_.SetOwner(&owner_);
        server_.SetCookie(77);
        server_.GetQueueMapName(map_name_);
        server_.GetMeteredName(metered_name_);
        ASSERT_NE(client_.OpenQueueMap(map_name_, metered_name_), nullptr);
    }

    // The queue head as another process sees it, to look at and damage it directly.
    MEM_Q_HEAD& RawHead() {
        if (!raw_.IsOpen()) {
            EXPECT_TRUE(raw_.Open(map_name_, Q_MAP_BYTES, pal::SharedMemory::Mode::OpenExisting));
        }
        return *reinterpret_cast<MEM_Q_HEAD*>(static_cast<char*>(raw_.data()) + Q_HEAD_OFFSET);
    }

    int Put(std::int32_t index, const std::string& body = {}) {
        return server_.AddRP(MakeReply(index, body).get());
    }
    int Take(MEM_RP_SLOT* out = nullptr) {
        auto buffer = std::make_unique<MEM_RP_SLOT>();
        return client_.TakeRP(out != nullptr ? out : buffer.get());
    }
    int PutPb(const std::string& body, std::int32_t* count = nullptr) {
        MEM_PB_HEAD pb = MakePublication(body);
        std::int32_t n = -99;
        const int result = server_.AddPB(&pb, &n);
        if (count != nullptr) *count = n;
        return result;
    }
    std::string TakePb(int k, int* result = nullptr) {
        MEM_PB_HEAD pb{};
        const int r = client_.TakePB(k, &pb);
        if (result != nullptr) *result = r;
        return r == 1 ? std::string(pb.szData, static_cast<std::size_t>(pb.lDataLen)) : "<none>";
    }
    std::vector<paltest::RecordedMessage> Notices() const { return window_->MessagesOf(WexRpPbMessage()); }

    RecordingOwner owner_;
    std::unique_ptr<paltest::RecorderTarget> window_;
    CMngQItem server_{QueueSide::Server};
    CMngQItem client_{QueueSide::Client};
    char map_name_[QUEUE_NAME_LEN] = {};
    char metered_name_[QUEUE_NAME_LEN] = {};
    pal::SharedMemory raw_;
};

TEST_F(QueueTest, NamesAndSharedHeadFields) {
    std::cmatch map_match, metered_match;
    ASSERT_TRUE(std::regex_match(map_name_, map_match, std::regex("VIZOZIQ/SHAREMAP//(-?[0-9]+)")))
        << map_name_;
    ASSERT_TRUE(std::regex_match(metered_name_, metered_match, std::regex("VIZOZIQ/METERED/(-?[0-9]+)")));
    EXPECT_EQ(map_match[1].str(), metered_match[1].str());

    EXPECT_EQ(client_.GetQueueCount(), 0);
    EXPECT_EQ(RawHead().lReadIdx, -1);
    EXPECT_EQ(RawHead().lWriteIdx, -1);
    EXPECT_EQ(RawHead().pb[0].lCommitted, 200);
    EXPECT_EQ(RawHead().pb[1].lCommitted, 200);

    EXPECT_EQ(client_.GetHeadValue(), 0);
    server_.SetHeadValue(1);
    EXPECT_EQ(client_.GetHeadValue(), 1);

    std::strcpy(server_.GetShareDataPtr(nullptr)->data, "shared result");
    MEM_SHAREDATA* seen = nullptr;
    ASSERT_EQ(client_.GetShareDataPtr(&seen), seen);
    EXPECT_STREQ(seen->data, "shared result");

    client_.SetStatus(5);
    EXPECT_EQ(server_.GetStatus(), 5);
    EXPECT_EQ(server_.Reserved5(0), 0);
}

TEST_F(QueueTest, RepliesFillTheQueueAndWrapAround) {
    LogCapture log;
    for (int i = 0; i < RP_SLOTS; ++i)
        ASSERT_EQ(Put(i, "reply " + std::to_string(i)), i);
    EXPECT_EQ(client_.GetQueueCount(), 500);
    EXPECT_EQ(client_.IsRpSlotFree(499), 0);

    // The 501st is refused, nothing is written and the client is reported as hung.
    EXPECT_EQ(Put(500), -2);
    EXPECT_TRUE(log.Contains("Q FULL Begin=-1 ~ End=499 Count=500"));
    EXPECT_EQ(owner_.killed, std::vector<std::int32_t>{77});
    EXPECT_EQ(client_.GetQueueCount(), 500);

    auto rp = std::make_unique<MEM_RP_SLOT>();
    for (int i = 0; i < RP_SLOTS; ++i) {
        ASSERT_EQ(Take(rp.get()), i);
        ASSERT_EQ(+rp->lIndexID, i);
        ASSERT_EQ(+rp->lInUse, 1);
        ASSERT_EQ(std::string(rp->szData, static_cast<std::size_t>(rp->lDataLen)),
                  "reply " + std::to_string(i));
    }
    EXPECT_EQ(RawHead().lReadIdx, 499);
    EXPECT_EQ(client_.GetQueueCount(), 0);
    EXPECT_EQ(client_.IsRpSlotFree(0), 1) << "a taken slot is zeroed";

    // Both indexes go from 499 back to 0.
    EXPECT_EQ(Put(1000, "after wrap"), 0);
    ASSERT_EQ(Take(rp.get()), 0);
    EXPECT_EQ(+rp->lIndexID, 1000);

    // One notice per written reply: wParam 1, lParam the slot.
    ASSERT_TRUE(window_->WaitFor(WexRpPbMessage(), 501));
    const auto notices = Notices();
    EXPECT_EQ(notices[0].wParam, 1u);
    EXPECT_EQ(+notices[0].lParam, 0);
    EXPECT_EQ(+notices[499].lParam, 499);
    EXPECT_EQ(+notices[500].lParam, 0);
}

// Taking from an empty queue leaves the read index where it is, so the next reply (written
// after the last one) is the next one taken.
TEST_F(QueueTest, TakingFromAnEmptyQueueLosesNoReply) {
    EXPECT_EQ(Take(), -1);
    EXPECT_EQ(Take(), -1);
    EXPECT_EQ(RawHead().lReadIdx, -1);
    EXPECT_EQ(client_.GetQueueCount(), 0);

    ASSERT_EQ(Put(1), 0);
    ASSERT_EQ(Put(2), 1);
    auto rp = std::make_unique<MEM_RP_SLOT>();
    EXPECT_EQ(Take(rp.get()), 0);
    EXPECT_EQ(Take(rp.get()), 1);
    EXPECT_EQ(Take(rp.get()), -1);
    ASSERT_EQ(Put(3), 2);
    EXPECT_EQ(Take(rp.get()), 2);
    EXPECT_EQ(+rp->lIndexID, 3);
}

// A taken reply is the written record byte for byte, whatever the buffer held before, and
// the slot is all zero again; a slot written over before it was taken keeps no older data.
TEST_F(QueueTest, RepliesArriveWholeAndLeaveNothingBehind) {
    RawHead();  // opens the raw view
    const auto slotBytes = [&](int n) {
        return static_cast<const unsigned char*>(raw_.data()) +
               sizeof(MEM_RP_SLOT) * static_cast<std::size_t>(n);
    };
    auto rp = std::make_unique<MEM_RP_SLOT>();
    auto expected = MakeReply(1, std::string(3000, 'a'));
    std::strcpy(expected->szMsg1, "first message");
    std::strcpy(expected->szMsg2, "second message");
    ASSERT_EQ(server_.AddRP(expected.get()), 0);
    std::memset(rp.get(), 0xEE, sizeof(MEM_RP_SLOT));
    ASSERT_EQ(Take(rp.get()), 0);
    EXPECT_EQ(std::memcmp(rp.get(), expected.get(), sizeof(MEM_RP_SLOT)), 0);
    EXPECT_EQ(std::count(slotBytes(0), slotBytes(1), 0), static_cast<long>(sizeof(MEM_RP_SLOT)));

    // A damaged head sends the next reply onto a slot the client has not taken.
    ASSERT_EQ(Put(2, std::string(3000, 'b')), 1);
    RawHead().lWriteIdx = 0;
    RawHead().lQCount = 0;
    ASSERT_EQ(Put(3, "short"), 1);
    ASSERT_EQ(Take(rp.get()), 1);
    EXPECT_EQ(std::string(rp->szData, static_cast<std::size_t>(rp->lDataLen)), "short");
    EXPECT_EQ(std::count(rp->szData + 5, rp->szData + SIZE_DATA, 0), SIZE_DATA - 5);
    EXPECT_EQ(std::count(slotBytes(1), slotBytes(2), 0), static_cast<long>(sizeof(MEM_RP_SLOT)));

    // A buffer kept for replies clears only as far as its last reply's data reached: a shorter
    // reply after a longer one leaves it whole, and what lies beyond is not touched.
    ASSERT_EQ(Put(4, std::string(2000, 'c')), 2);
    ASSERT_EQ(client_.TakeRP(rp.get(), 5), 2);
    EXPECT_EQ(std::string(rp->szData, static_cast<std::size_t>(rp->lDataLen)), std::string(2000, 'c'));
    std::memset(rp->szData + 2000, 0xEE, SIZE_DATA - 2000);
    ASSERT_EQ(Put(5, "tiny"), 3);
    ASSERT_EQ(client_.TakeRP(rp.get(), 2000), 3);
    EXPECT_EQ(std::string(rp->szData, static_cast<std::size_t>(rp->lDataLen)), "tiny");
    EXPECT_EQ(std::count(rp->szData + 4, rp->szData + 2000, 0), 2000 - 4);
    EXPECT_EQ(std::count(rp->szData + 2000, rp->szData + SIZE_DATA, static_cast<char>(0xEE)),
              SIZE_DATA - 2000);
}

TEST_F(QueueTest, PublicationMappingsTakeTurns) {
    LogCapture log;
    std::int32_t count = 0;
    ASSERT_EQ(PutPb("a", &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(PutPb("b", &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(client_.GetPbCount(0), 2);

    // The first take from mapping 0 while it is selected switches the server to mapping 1.
    EXPECT_EQ(TakePb(0), "a");
    ASSERT_EQ(PutPb("c", &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(client_.GetPbCount(1), 1);
    EXPECT_EQ(client_.GetMaxPbCount(), 2);

    // Taking the last record empties the mapping's count and position.
    EXPECT_EQ(TakePb(0), "b");
    EXPECT_EQ(client_.GetPbCount(0), 0);
    EXPECT_EQ(RawHead().pb[0].lReadPos, 0);
    EXPECT_EQ(TakePb(0), "<none>");
    EXPECT_EQ(RawHead().lPBSelect, 1) << "a take from the mapping not selected leaves the select";

    EXPECT_EQ(TakePb(1), "c");
    EXPECT_EQ(RawHead().lPBSelect, 0);
    ASSERT_EQ(PutPb("d"), 0);
    EXPECT_EQ(client_.GetPbCount(0), 1);

    EXPECT_EQ(TakePb(2), "<none>");
    EXPECT_TRUE(log.Contains("lPBSelect error -2"));

    // A notice only when the client had taken everything ("a" and "d"): wParam 0, lParam the
    // mapping written.
    ASSERT_TRUE(window_->WaitFor(WexRpPbMessage(), 2));
    const auto notices = Notices();
    std::vector<pal::LPARAM> mappings;
    for (const auto& n : notices) {
        EXPECT_EQ(n.wParam, 0u);
        mappings.push_back(n.lParam);
    }
    EXPECT_EQ(mappings, (std::vector<pal::LPARAM>{0, 0}));
}

TEST_F(QueueTest, ABatchOfPublicationsGoesInOrderWithOneNotice) {
    std::vector<MEM_PB_HEAD> records(3);
    std::vector<const MEM_PB_HEAD*> batch;
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].lDataLen = 1;
        records[i].szData[0] = static_cast<char>('a' + i);
        records[i].bIsUsed = 1;
        batch.push_back(&records[i]);
    }
    std::int32_t count = 0;
    int added = 0;
    ASSERT_EQ(server_.AddPBs(batch.data(), 3, &count, &added), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(added, 3);
    // Behind records not taken yet, a batch brings no notice.
    ASSERT_EQ(server_.AddPBs(batch.data(), 1, &count, &added), 0);
    EXPECT_EQ(count, 4);
    for (const char* want : {"a", "b", "c", "a", "<none>"})
        EXPECT_EQ(TakePb(0), want);
    ASSERT_TRUE(window_->WaitFor(WexRpPbMessage(), 1));
    EXPECT_EQ(Notices().size(), 1u);

    // A mapping that runs full takes what fits: the rest is refused.
    for (int i = 0; i < PB_COMMIT_LIMIT - 2; ++i)
        ASSERT_EQ(PutPb("x"), 0);
    ASSERT_EQ(server_.AddPBs(batch.data(), 3, &count, &added), -3);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(count, PB_COMMIT_LIMIT);
}

// A client that waits to take its publications while the server queues a long batch gets its
// turn between parts of the batch, not only when the whole batch is in: a batch may hold
// thousands of records when the server catches up with the host, and a client held up for all
// of them falls so far behind that its queue runs full. The client's take sees how many records
// the mapping held when it got the section: part of the batch. The records still come whole and
// in order, across the switch of mappings that the take makes between two parts.
TEST_F(QueueTest, AClientWaitingToTakeGetsItsTurnDuringALongBatch) {
    constexpr int kBatch = PB_COMMIT_LIMIT;
    std::vector<MEM_PB_HEAD> records(kBatch);
    std::vector<const MEM_PB_HEAD*> batch;
    for (int i = 0; i < kBatch; ++i) {
        records[static_cast<std::size_t>(i)] = MakePublication(std::to_string(i));
        batch.push_back(&records[static_cast<std::size_t>(i)]);
    }
    struct SectionDeleter {
        void operator()(MSECT* s) const { CloseMeteredSection(s); }
    };
    const std::unique_ptr<MSECT, SectionDeleter> gate(CreateMeteredSection(1, metered_name_));
    ASSERT_TRUE(gate);
    const auto waiting = [&] {
        return std::atomic_ref<std::int32_t>(gate->lpSharedInfo->lThreadsWaiting).load();
    };
    std::vector<MEM_PB_HEAD> taken(kBatch);

    // Both wait while the test holds the section; when it lets go, either may come first. Only
    // a trial in which the server came first (the client's first take found records) shows
    // whether the client waited for the whole batch; in the others the client found nothing.
    bool shown = false;
    for (int trial = 0; trial < 40 && !shown; ++trial) {
        SCOPED_TRACE(trial);
        ASSERT_EQ(EnterMeteredSection(gate.get()), 0);
        int result = 99, added = 0;
        std::int32_t count = 0;
        std::thread server([&] { result = server_.AddPBs(batch.data(), kBatch, &count, &added); });
        SpinUntil([&] { return waiting() == 1; });
        int first = -1;
        std::thread client([&] { first = client_.TakePBs(0, taken.data(), kBatch); });
        SpinUntil([&] { return waiting() == 2; });
        ASSERT_EQ(LeaveMeteredSection(gate.get()), 1);
        client.join();
        server.join();
        ASSERT_EQ(result, 0);
        ASSERT_EQ(added, kBatch);
        if (first > 0) {
            shown = true;
            EXPECT_LT(first, kBatch) << "the client waited for the whole batch";
        }
        // Whatever came first, the client gets every record once, in order.
        std::vector<std::string> got;
        for (int i = 0; i < std::max(first, 0); ++i)
            got.emplace_back(taken[static_cast<std::size_t>(i)].szData);
        for (int n; (n = client_.TakePBs(client_.OlderPbMap(), taken.data(), kBatch)) > 0;)
            for (int i = 0; i < n; ++i)
                got.emplace_back(taken[static_cast<std::size_t>(i)].szData);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(kBatch));
        for (int i = 0; i < kBatch; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i)], std::to_string(i));
    }
    EXPECT_TRUE(shown) << "the server never took the section first";
}

TEST_F(QueueTest, PublicationMappingGrowsUpToItsLimit) {
    LogCapture log;
    std::int32_t count = 0;
    for (int i = 0; i < PB_COMMIT_STEP; ++i)
        ASSERT_EQ(PutPb("x"), 0);
    EXPECT_FALSE(log.Contains("File map Recommit"));
    ASSERT_EQ(PutPb("201st", &count), 0);
    EXPECT_EQ(count, 201);
    EXPECT_EQ(RawHead().pb[0].lCommitted, 400);
    EXPECT_TRUE(log.Contains("---- PB NO.0 File map Recommit, total size400 ----"));

    for (int i = 201; i < PB_COMMIT_LIMIT; ++i)
        ASSERT_EQ(PutPb("x"), 0) << i;
    EXPECT_EQ(client_.GetPbCount(0), 5400);
    EXPECT_EQ(PutPb("one too many", &count), -3);
    EXPECT_EQ(count, 5400);
    EXPECT_TRUE(log.Contains("PB NO.0 FULL - MAX 5400"));

    // The records are all there in order.
    EXPECT_EQ(TakePb(0), "x");
    for (int i = 1; i < 200; ++i)
        ASSERT_EQ(TakePb(0), "x");
    EXPECT_EQ(TakePb(0), "201st");
}

// The records a publication mapping commits when it opens have their memory from the start,
// and a later step gets its memory before the server's adds reach it, outside the queue's
// section: the publications written there take no page fault, and neither does the commit of
// the step, which is made under the section while a client may wait to take.
TEST_F(QueueTest, CommittedPublicationRecordsTakeNoPageFaults) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory takes page faults of its own as the pages are written";
#endif
    // Whole records, so that every page of a step is written.
    const MEM_PB_HEAD pb = MakePublication(std::string(PB_DATA, 'x'));
    std::int32_t count = 0;
    ASSERT_EQ(server_.AddPB(&pb, &count), 0);  // the first brings the notice and the log's first line
    const auto faultsWritingUpTo = [&](std::int32_t upTo) {
        const long before = qbtest::ThreadPageFaults();
        while (count < upTo)
            EXPECT_EQ(server_.AddPB(&pb, &count), 0);
        return qbtest::ThreadPageFaults() - before;
    };
    // A step is 61 pages; the few faults allowed are the log's. Within a part's reach of a step's
    // end, the next step is backed (61 faults there).
    constexpr std::int32_t kReach = CMngQItem::kPbRecordsPerHold;
    EXPECT_LT(faultsWritingUpTo(PB_COMMIT_STEP - kReach), 16);
    EXPECT_EQ(RawHead().pb[0].lCommitted, PB_COMMIT_STEP);
    faultsWritingUpTo(PB_COMMIT_STEP);
    EXPECT_LT(faultsWritingUpTo(2 * PB_COMMIT_STEP - kReach), 16);
    EXPECT_EQ(RawHead().pb[0].lCommitted, 2 * PB_COMMIT_STEP);
}

// Indexes and counts read from the mapping are checked before they address a record, so a
// damaged head gives failures, not stray reads or writes.
TEST_F(QueueTest, DamagedHeadIsNotTrusted) {
    LogCapture log;
    auto reopen = [&] { ASSERT_NE(client_.OpenQueueMap(map_name_, metered_name_), nullptr); };

    ASSERT_EQ(Put(1), 0);
    RawHead().lReadIdx = 123456;
    EXPECT_EQ(Take(), 0) << "an index beyond the slots starts again at slot 0";

    reopen();
    RawHead().lWriteIdx = -77;
    EXPECT_EQ(Put(2), 0);

    reopen();
    RawHead().lQCount = 99999;
    EXPECT_EQ(Put(3), -2);

    reopen();
    RawHead().pb[0] = MEM_PB_DESC{200, 1000000, 999999};
    EXPECT_EQ(TakePb(0), "<none>");
    EXPECT_EQ(RawHead().pb[0].lCount, 0);

    reopen();
    RawHead().lPBSelect = 7;
    EXPECT_EQ(PutPb("x"), -2);
    EXPECT_TRUE(log.Contains("lPBSelect error -7"));

    for (const MEM_PB_DESC& damaged : {MEM_PB_DESC{200, -5, 0}, MEM_PB_DESC{9000, 6000, 0}}) {
        reopen();
        RawHead().pb[0] = damaged;
        EXPECT_EQ(PutPb("x"), -3) << damaged.lCount;
    }
}

// The opener clears the queue and sets up its head only while it holds the section.
TEST_F(QueueTest, OpenerClearsTheQueueUnderTheSection) {
    ASSERT_EQ(Put(1), 0);
    MSECT* other = CreateMeteredSection(1, metered_name_);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(EnterMeteredSection(other), 0);

    std::atomic<int> opened{-1};
    std::thread late_client([&] {
        CMngQItem late(QueueSide::Client);
        opened = late.OpenQueueMap(map_name_, metered_name_) != nullptr ? 1 : 0;
    });
    while (std::atomic_ref<std::int32_t>(other->lpSharedInfo->lThreadsWaiting).load() == 0)
        std::this_thread::yield();
    // The opener waits; the queued reply is untouched meanwhile.
    EXPECT_EQ(opened.load(), -1);
    EXPECT_EQ(server_.GetQueueCount(), 1);
    EXPECT_EQ(RawHead().lWriteIdx, 0);

    EXPECT_EQ(LeaveMeteredSection(other), 1);
    late_client.join();
    CloseMeteredSection(other);
    EXPECT_EQ(opened.load(), 1);
    EXPECT_EQ(server_.GetQueueCount(), 0);
    EXPECT_EQ(RawHead().lWriteIdx, -1);
    EXPECT_EQ(server_.IsRpSlotFree(0), 1);
}

TEST(QueueItem, WithoutWindowOrQueue) {
    LogCapture log;
    auto rp = MakeReply(1);
    MEM_PB_HEAD pb = MakePublication("x");
    std::int32_t count = 0;

    CMngQItem closed(QueueSide::Server);
    EXPECT_EQ(closed.AddRP(rp.get()), -1);
    EXPECT_TRUE(log.Contains("WexClient window does not exist."));
    EXPECT_EQ(closed.AddPB(&pb, &count), -1);

    paltest::RecorderTarget window("WexClientNotify");
    closed.SetClientWnd(window.hwnd());
    log.Clear();
    EXPECT_EQ(closed.AddRP(rp.get()), -1);
    EXPECT_TRUE(log.Contains("MemStatus file map is NULL"));
    EXPECT_EQ(closed.AddPB(&pb, &count), -2);
    EXPECT_EQ(closed.TakeRP(rp.get()), -1);
    EXPECT_EQ(closed.TakePB(0, &pb), 0);
    EXPECT_EQ(closed.GetQueueCount(), -1);
    EXPECT_EQ(closed.IsRpSlotFree(0), 1);
    EXPECT_EQ(closed.GetShareDataPtr(nullptr), nullptr);
    EXPECT_EQ(closed.GetHeadValue(), 0);

    // A window that has gone: the reply is not written.
    CMngQItem open(QueueSide::Server);
    ASSERT_NE(open.OpenQueueMap(nullptr, nullptr), nullptr);
    {
        paltest::RecorderTarget gone("WexClientNotify");
        open.SetClientWnd(gone.hwnd());
    }
    EXPECT_EQ(open.AddRP(rp.get()), -1);
    EXPECT_EQ(open.GetQueueCount(), 0);
}

TEST(QueueItem, ServerAliveCheck) {
    LogCapture log;
    const pal::DWORD ended = pal::Process::Spawn(qbtest::HelperPath("wexshare_child"), {"exit", "0"});
    ASSERT_NE(ended, 0u);
    ASSERT_EQ(pal::Process::Wait(ended, 30000), pal::WAIT_OBJECT_0);

    struct Case {
        bool owner;
        std::int32_t pid;
        int alive;
    };
    const Case cases[] = {
        {true, static_cast<std::int32_t>(pal::Process::CurrentId()), 1},
        {true, static_cast<std::int32_t>(ended), 0},
        {true, 0, 0},
        {false, 0, 0},
    };
    for (const Case& c : cases) {
        log.Clear();
        RecordingOwner owner;
        owner.server_pid = c.pid;
        CMngQItem item(QueueSide::Client);
        ASSERT_NE(item.OpenQueueMap(nullptr, nullptr), nullptr);
        if (c.owner) item.SetOwner(&owner);
        EXPECT_EQ(item.CheckServerAlive(), c.alive) << c.pid;
        EXPECT_EQ(item.IsDead(), c.alive == 0);
        EXPECT_EQ(item.GetQueueCount(), c.alive == 1 ? 0 : -1) << "a dead server's queue is closed";
        if (c.owner) {
            EXPECT_EQ(owner.dead, c.alive == 1 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{0});
            EXPECT_EQ(log.Contains("WexServer is dead."), c.alive == 0);
        } else {
            EXPECT_TRUE(log.Contains("CBaseObject* can not be NULL"));
        }
    }
}

}  // namespace
