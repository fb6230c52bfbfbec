// The subject registry of a host link: subscription keys and counts, the listed flag from the
// service id list, and the fan-out of publications to wildcard and exact subscribers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "log_capture.h"
#include "pal/shared_memory.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "queue_clients.h"
#include "wexlink/records.h"
#include "wexserver/hostlink/mng_sb.h"
#include "wexshare/mng_qitem.h"
#include "wexshare/mng_recvq.h"

namespace {

using wexshare_test::LogCapture;
using wexsvr::CMngSB;

TEST(SubjectRegistry, KeysAreGivenFromTenAndTakenAgainWhenFree) {
    CMngSB registry;
    std::uint16_t count = 7;
    EXPECT_EQ(registry.AllocSbKey(1, "stock.a", &count), 10);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(registry.AllocSbKey(1, "stock.b", &count), 11);
    // The subject that holds the key given last goes: the next new subject gets that key.
    EXPECT_EQ(registry.ReleaseSbKey(1, "stock.b", &count), 11);
    EXPECT_EQ(registry.AllocSbKey(1, "stock.c", &count), 11);

    // After 32767 the search starts again at 10.
    registry.SetNextKeyForTest(32767);
    EXPECT_EQ(registry.AllocSbKey(1, "stock.d", &count), 32767);
    EXPECT_EQ(registry.ReleaseSbKey(1, "stock.a", &count), 10);
    EXPECT_EQ(registry.AllocSbKey(1, "stock.e", &count), 10);
}

TEST(SubjectRegistry, EachClientCountsItsOwnSubscriptions) {
    LogCapture log;
    CMngSB registry;
    std::uint16_t count = 0;
    const std::uint16_t key = registry.AllocSbKey(1, "stock.a", &count);
    EXPECT_EQ(registry.AllocSbKey(1, "stock.a", &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(registry.AllocSbKey(2, "stock.a", &count), 0);
    EXPECT_EQ(count, 0);  // a new client of a known subject
    EXPECT_EQ(registry.ReleaseSbKey(1, "stock.a", &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(registry.ReleaseSbKey(1, "stock.a", &count), 0);  // client 2 remains
    EXPECT_EQ(registry.ReleaseSbKey(2, "stock.a", &count), key);
    EXPECT_EQ(registry.GetCount(), 0u);

    EXPECT_EQ(registry.ReleaseSbKey(2, "stock.a", &count), 0);
    EXPECT_TRUE(log.Contains("Unregistered Subject(stock.a)")) << log.All();
    registry.AllocSbKey(1, "stock.b", &count);
    EXPECT_EQ(registry.ReleaseSbKey(3, "stock.b", &count), 0);
    EXPECT_TRUE(log.Contains("Unregistered Cookie(3), Subject(stock.b)")) << log.All();
}

// A client that closes leaves every subject it subscribed to, however often it subscribed: a
// subject left without a client is cancelled at the host, and no publication is routed to the
// closed client any more.
TEST(SubjectRegistry, AClosedClientLeavesEverySubject) {
    CMngSB registry;
    std::vector<std::pair<std::uint16_t, std::string>> cancels;  // key, subject
    CMngSB::Owner owner;
    owner.sendFrame = [&](std::uint8_t* message) {
        wexlink::WexRqHeader h;
        std::memcpy(&h, message, sizeof h);
        EXPECT_EQ(h.cType, wexlink::DM_SBC_ID);
        cancels.emplace_back(static_cast<std::uint16_t>(h.dwInxID), h.szSubject);
        return 1;
    };
    owner.mid = [] { return std::uint16_t{7}; };
    registry.SetOwner(owner);
    std::uint16_t count = 0;
    const std::uint16_t twice = registry.AllocSbKey(1, "stock.twice", &count);
    registry.AllocSbKey(1, "stock.twice", &count);
    registry.AllocSbKey(1, "stock.shared", &count);
    registry.AllocSbKey(2, "stock.shared", &count);

    registry.RemoveClient(1);
    EXPECT_EQ(cancels, (std::vector<std::pair<std::uint16_t, std::string>>{{twice, "stock.twice"}}));
    EXPECT_EQ(registry.GetCount(), 1u);
    std::set<pal::DWORD> matched;
    registry.MatchClients("stock.twice", &matched);
    registry.MatchClients("stock.shared", &matched);
    EXPECT_EQ(matched, std::set<pal::DWORD>{2});
}

// The service id list is read once per process: each case runs in a process of its own.
TEST(SubjectRegistry, ListedSubjectsBeginWithAServiceId) {
    qbtest::InFreshProcess([] {
        const std::string file = qbtest::MakeTempSubdir(qbtest::PerTest("data")) + "/JxPbSvcId.dat";
        qbtest::WriteFile(file, "  jxpb \r\n \t \n\nordr.\n");
        CMngSB registry(file);
        EXPECT_EQ(wexsvr::PbServiceList(), (std::vector<std::string>{"jxpb", "ordr."}));
        std::uint16_t count = 0;
        const struct {
            const char* subject;
            bool listed;
        } cases[] = {{"jxpb", true}, {"jxpbx.1", true}, {"ordr.fill", true}, {"ordr", false}, {"jx", false}};
        for (const auto& c : cases) {
            registry.AllocSbKey(1, c.subject, &count);
            EXPECT_EQ(registry.IsListed(c.subject), c.listed) << c.subject;
        }
        EXPECT_FALSE(registry.IsListed("jxpb.unregistered"));
    });
}

class FanOut : public testing::Test {
protected:
    using Client = hostlink_test::QueueClient;
    void SetUp() override {
        clients = hostlink_test::AttachClients(recvq, 2);
        ASSERT_EQ(clients.size(), 2u);
        registry.SetRecvQ(&recvq);
    }
    // The subjects each client has received, in order.
    std::vector<std::string> Taken(Client& c) {
        std::vector<std::string> subjects;
        auto record = std::make_unique<wexshare::MEM_PB_HEAD>();
        for (int k : {0, 1, 0})
            while (c.queue.TakePB(k, record.get()) == 1)
                subjects.emplace_back(record->szSubject);
        return subjects;
    }
    void Publish(const char* subject, std::int32_t length = 4) {
        auto pb = std::make_unique<wexshare::MEM_PB_HEAD>();
        std::strcpy(pb->szSubject, subject);
        pb->lDataLen = length;
        registry.FanOutPB(pb.get());
    }

    wexshare::CMngRecvQ recvq{nullptr};
    std::vector<std::unique_ptr<Client>> clients;
    CMngSB registry;
};

TEST_F(FanOut, WildcardAndExactSubscribersGetAPublicationOnceEach) {
    LogCapture log;
    std::uint16_t count = 0;
    registry.AllocSbKey(clients[0]->cookie, "stcr.*.*.*", &count);
    registry.AllocSbKey(clients[1]->cookie, "stcr.1.2.3", &count);
    registry.AllocSbKey(clients[1]->cookie, "stcr.1.*.3", &count);
    std::set<pal::DWORD> matched;
    registry.MatchClients("stcr.1.2.3", &matched);
    EXPECT_EQ(matched, (std::set<pal::DWORD>{clients[0]->cookie, clients[1]->cookie}));

    Publish("stcr.1.2.3");
    Publish("stcr.1.2.4");
    Publish("stcr.9.2.3");
    Publish("other.1");
    EXPECT_EQ(Taken(*clients[0]), (std::vector<std::string>{"stcr.1.2.3", "stcr.1.2.4", "stcr.9.2.3"}));
    EXPECT_EQ(Taken(*clients[1]), (std::vector<std::string>{"stcr.1.2.3"}));
    EXPECT_TRUE(log.Contains("Unregistered Subject -other.1")) << log.All();

    // A body longer than a publication's data field reaches nobody.
    Publish("stcr.1.2.3", wexshare::PB_DATA + 1);
    EXPECT_TRUE(log.Contains("PB buffer is abnormally large -1201 (max 1200)")) << log.All();
    EXPECT_TRUE(Taken(*clients[0]).empty());
    EXPECT_TRUE(Taken(*clients[1]).empty());
}

// A registry fanning out into the queues of `count` attached clients.
struct BlockClients {
    explicit BlockClients(int count) : clients(hostlink_test::AttachClients(recvq, count)) {
        registry.SetRecvQ(&recvq);
    }

    wexshare::CMngRecvQ recvq{nullptr};
    std::vector<std::unique_ptr<hostlink_test::QueueClient>> clients;
    CMngSB registry;
};

// The records of one block reach each client as a run of its own: all of them, in order, under
// one notice.
TEST(BlockFanOut, EveryClientGetsTheWholeBlockInOrderUnderOneNotice) {
    const struct {
        int clients;
        int records;
    } cases[] = {{4, 300}, {2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clients << " clients, " << c.records << " records");
        BlockClients world(c.clients);
        const auto& clients = world.clients;
        CMngSB& registry = world.registry;
        ASSERT_EQ(clients.size(), static_cast<std::size_t>(c.clients));
        std::uint16_t count = 0;
        for (const auto& client : clients)
            registry.AllocSbKey(client->cookie, "jxpb.block.quote", &count);
        {
            wexsvr::CPbBlock block(registry);
            for (int i = 0; i < c.records; ++i) {
                auto pb = std::make_unique<wexshare::MEM_PB_HEAD>();
                std::strcpy(pb->szSubject, "jxpb.block.quote");
                pb->lDataLen = std::snprintf(pb->szData, sizeof pb->szData, "record %d", i);
                registry.FanOutPB(pb.get());
            }
        }
        const pal::UINT notice = wexshare::WexRpPbMessage();
        for (const auto& client : clients) {
            ASSERT_TRUE(paltest::PumpUntil([&] { return client->window.Count(notice) >= 1; },
                                           std::chrono::milliseconds(20000)));
            auto taken = std::make_unique<wexshare::MEM_PB_HEAD>();
            int n = 0;
            while (client->queue.TakePB(0, taken.get()) == 1) {
                EXPECT_EQ(std::string(taken->szData, static_cast<std::size_t>(taken->lDataLen)),
                          "record " + std::to_string(n));
                ++n;
            }
            EXPECT_EQ(n, c.records);
            paltest::PumpFor(std::chrono::milliseconds(0));
            EXPECT_EQ(client->window.Count(notice), 1u);
        }
    }
}

// Blocks in a row: each client gets the records of each block that match its subscriptions, in
// order, whatever the clients of the block before (a block keeps its storage for the next one,
// and a client that has left a subject gets nothing more of it).
TEST(BlockFanOut, BlocksInARowReachTheClientsOfEachBlock) {
    BlockClients world(3);
    const auto& clients = world.clients;
    CMngSB& registry = world.registry;
    ASSERT_EQ(clients.size(), 3u);
    std::uint16_t count = 0;
    registry.AllocSbKey(clients[0]->cookie, "jxpb.a", &count);
    registry.AllocSbKey(clients[1]->cookie, "jxpb.a", &count);
    registry.AllocSbKey(clients[1]->cookie, "jxpb.b", &count);
    registry.AllocSbKey(clients[2]->cookie, "jxpb.b", &count);
    const auto taken = [](hostlink_test::QueueClient& client) {
        std::vector<std::string> got;
        auto record = std::make_unique<wexshare::MEM_PB_HEAD>();
        for (int k : {0, 1, 0})
            while (client.queue.TakePB(k, record.get()) == 1)
                got.emplace_back(record->szData, static_cast<std::size_t>(record->lDataLen));
        return got;
    };
    const struct {
        int records;              // publications of the block, "jxpb.a" and "jxpb.b" in turn
        const char* leaves;       // the subject client 1 leaves before the block, or null
        std::vector<int> counts;  // what each client gets of the block
    } blocks[] = {
        {150, nullptr, {75, 150, 75}},  // more records than one storage chunk holds
        {3, nullptr, {2, 3, 1}},       {70, "jxpb.a", {35, 35, 35}},
        {1, nullptr, {1, 0, 0}},  // only "jxpb.a", which client 1 has left
        {4, nullptr, {2, 2, 2}},  // the clients the block before left out come back
    };
    int block_no = 0;
    bool oneTakesA = true;
    for (const auto& b : blocks) {
        SCOPED_TRACE(block_no);
        if (b.leaves != nullptr) {
            registry.ReleaseSbKey(clients[1]->cookie, b.leaves, &count);
            oneTakesA = false;
        }
        std::vector<std::vector<std::string>> want(clients.size());
        {
            wexsvr::CPbBlock block(registry);
            for (int i = 0; i < b.records; ++i) {
                auto pb = std::make_unique<wexshare::MEM_PB_HEAD>();
                const bool a = i % 2 == 0;
                std::strcpy(pb->szSubject, a ? "jxpb.a" : "jxpb.b");
                pb->lDataLen = std::snprintf(pb->szData, sizeof pb->szData, "%d.%d", block_no, i);
                registry.FanOutPB(pb.get());
                const std::string text(pb->szData, static_cast<std::size_t>(pb->lDataLen));
                if (a) want[0].push_back(text);
                if (!a || oneTakesA) want[1].push_back(text);
                if (!a) want[2].push_back(text);
            }
        }
        for (std::size_t c = 0; c < clients.size(); ++c) {
            const std::vector<std::string> got = taken(*clients[c]);
            EXPECT_EQ(got.size(), static_cast<std::size_t>(b.counts[c])) << "client " << c;
            EXPECT_EQ(got, want[c]) << "client " << c;
        }
        ++block_no;
    }
}

// Subscriptions that change inside a run of one subject's publications: each record reaches the
// clients subscribed when it came, however many of the same subject came before it.
TEST(BlockFanOut, ASubscriptionChangeInsideARunOfOneSubjectTakesEffectAtOnce) {
    BlockClients world(2);
    const auto& clients = world.clients;
    CMngSB& registry = world.registry;
    ASSERT_EQ(clients.size(), 2u);
    std::uint16_t count = 0;
    registry.AllocSbKey(clients[0]->cookie, "jxpb.run", &count);
    std::vector<std::vector<std::string>> want(clients.size());
    {
        wexsvr::CPbBlock block(registry);
        const struct {
            const char* change;  // before the record: "+1" client 1 subscribes, "-0" client 0 leaves
            bool to0, to1;
        } steps[] = {{nullptr, true, false}, {nullptr, true, false}, {"+1", true, true},
                     {nullptr, true, true},  {"-0", false, true},    {nullptr, false, true}};
        int i = 0;
        for (const auto& step : steps) {
            if (step.change != nullptr && std::string(step.change) == "+1")
                registry.AllocSbKey(clients[1]->cookie, "jxpb.run", &count);
            if (step.change != nullptr && std::string(step.change) == "-0")
                registry.ReleaseSbKey(clients[0]->cookie, "jxpb.run", &count);
            auto pb = std::make_unique<wexshare::MEM_PB_HEAD>();
            std::strcpy(pb->szSubject, "jxpb.run");
            pb->lDataLen = std::snprintf(pb->szData, sizeof pb->szData, "run %d", i++);
            registry.FanOutPB(pb.get());
            const std::string text(pb->szData, static_cast<std::size_t>(pb->lDataLen));
            if (step.to0) want[0].push_back(text);
            if (step.to1) want[1].push_back(text);
        }
    }
    for (std::size_t c = 0; c < clients.size(); ++c) {
        std::vector<std::string> got;
        auto record = std::make_unique<wexshare::MEM_PB_HEAD>();
        for (int k : {0, 1, 0})
            while (clients[c]->queue.TakePB(k, record.get()) == 1) {
                EXPECT_EQ(record->bIsUsed, 1);
                got.emplace_back(record->szData, static_cast<std::size_t>(record->lDataLen));
            }
        EXPECT_EQ(got, want[c]) << "client " << c;
    }
}

// The host is told of a client's publication count at every thousandth record from the
// 4,000th, whether a block brings the count there at once or blocks in a row pass it, with the
// publication trace off (no line per record) or on.
TEST(BlockFanOut, EveryThousandthQueuedRecordFromTheFourThousandthIsReported) {
    const struct {
        bool traced;
        std::vector<int> blocks;  // records of each block in a row
        std::vector<int> counts;  // the counts reported
    } cases[] = {
        {false, {5001}, {4000, 5000}},
        {false, {3990, 1020}, {4000, 5000}},
        {false, {3000, 999}, {}},
        {true, {3999, 2}, {4000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.traced ? "traced, " : "") << c.blocks.size() << " blocks");
        std::unique_ptr<LogCapture> log;
        if (c.traced) log = std::make_unique<LogCapture>();
        BlockClients world(1);
        ASSERT_EQ(world.clients.size(), 1u);
        std::vector<std::string> reports;
        CMngSB::Owner owner;
        owner.reportError = [&](const std::string& text) { reports.push_back(text); };
        world.registry.SetOwner(owner);
        std::uint16_t count = 0;
        world.registry.AllocSbKey(world.clients[0]->cookie, "jxpb.count", &count);
        auto pb = std::make_unique<wexshare::MEM_PB_HEAD>();
        std::strcpy(pb->szSubject, "jxpb.count");
        pb->lDataLen = 4;
        for (int records : c.blocks) {
            wexsvr::CPbBlock block(world.registry);
            for (int i = 0; i < records; ++i)
                world.registry.FanOutPB(pb.get());
        }
        std::vector<int> counts;
        for (const std::string& text : reports) {
            const auto at = text.find("PB FileMap PB Count ");
            ASSERT_NE(at, std::string::npos) << text;
            EXPECT_NE(text.find(", SB(1)"), std::string::npos) << text;
            counts.push_back(std::atoi(text.c_str() + at + std::strlen("PB FileMap PB Count ")));
        }
        EXPECT_EQ(counts, c.counts);
        if (log) {
            EXPECT_EQ(log->Count("PB Succeed(jxpb.count)!"), 4001);
        }
    }
}

// A client whose queue head is damaged (a publication select other than 0 or 1) does not keep
// a block from the clients after it in cookie order: their queues are filled with it.
TEST(BlockFanOut, AClientWithADamagedQueueHoldsUpNoOtherClient) {
    LogCapture log;
    BlockClients world(3);
    const auto& clients = world.clients;
    CMngSB& registry = world.registry;
    ASSERT_EQ(clients.size(), 3u);
    std::uint16_t count = 0;
    for (const auto& client : clients)
        registry.AllocSbKey(client->cookie, "jxpb.block.quote", &count);
    char name[wexshare::QUEUE_NAME_LEN] = {};
    clients[0]->queue.GetQueueMapName(name);
    pal::SharedMemory map;
    ASSERT_TRUE(map.Open(name, wexshare::Q_MAP_BYTES, pal::SharedMemory::Mode::OpenExisting));
    reinterpret_cast<wexshare::MEM_Q_HEAD*>(static_cast<char*>(map.data()) + wexshare::Q_HEAD_OFFSET)
        ->lPBSelect = 7;
    {
        wexsvr::CPbBlock block(registry);
        auto pb = std::make_unique<wexshare::MEM_PB_HEAD>();
        std::strcpy(pb->szSubject, "jxpb.block.quote");
        pb->lDataLen = 4;
        registry.FanOutPB(pb.get());
    }
    EXPECT_TRUE(log.Contains("lPBSelect error -7")) << log.All();
    EXPECT_TRUE(log.Contains("PB File Map NULL!")) << log.All();
    auto taken = std::make_unique<wexshare::MEM_PB_HEAD>();
    for (std::size_t i = 1; i < clients.size(); ++i) {
        ASSERT_EQ(clients[i]->queue.TakePB(0, taken.get()), 1) << i;
        EXPECT_STREQ(taken->szSubject, "jxpb.block.quote");
    }
}

}  // namespace
