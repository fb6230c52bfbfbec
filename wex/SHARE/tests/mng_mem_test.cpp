// Request mappings: a client side and a server side CMngMem in one process see the same
// named mappings, as two processes would.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pal/shared_memory.h"
#include "test_support.h"
#include "wexshare/mng_mem.h"

using namespace wexshare;
using wexshare_test::LogCapture;

namespace {

std::string Body(int n, std::size_t size = 0) {
    std::string body = "body-" + std::to_string(n);
    if (size > body.size()) body.resize(size, static_cast<char>('a' + n % 26));
    return body;
}

int Add(CMngMem& mem, const std::string& body) {
    return mem.AddRQ(body.data(), static_cast<std::int32_t>(body.size()));
}

// Reads a slot through the server side: the body, or "<-1>" on failure.
std::string Read(CMngMem& mem, int id, std::int32_t capacity = SIZE_DATA) {
    std::vector<char> buffer(SIZE_DATA);
    std::int32_t length = capacity;
    const std::int32_t got = mem.ReadRQ(id, &length, buffer.data());
    if (got < 0) return length == -1 ? "<-1>" : "<bad length out>";
    EXPECT_EQ(got, length);
    return std::string(buffer.data(), static_cast<std::size_t>(got));
}

// A raw view of a request mapping, to look at and damage slots directly.
class RawMap {
public:
    explicit RawMap(int number) {
        EXPECT_TRUE(map_.Open("_MAP_VIZOZI_RQ_" + std::to_string(number), RQ_MAP_BYTES,
                              pal::SharedMemory::Mode::OpenExisting));
    }
    MEM_SENDRQ& slot(int i) { return static_cast<MEM_SENDRQ*>(map_.data())[i]; }

private:
    pal::SharedMemory map_;
};

bool AllZero(const char* p, std::size_t n) {
    return std::all_of(p, p + n, [](char c) { return c == 0; });
}

}  // namespace

TEST(RequestMappings, BodySizeLimitAndRoundTrip) {
    LogCapture log;
    CMngMem client;
    CMngMem server;

    const std::string too_big = Body(1, RQ_MAX_BODY + 1);
    EXPECT_EQ(Add(client, too_big), -1);
    EXPECT_TRUE(log.Contains("RQ Size too large! Size(63718)>SIZE_DATA(64000)"));
    EXPECT_EQ(client.GetSlotCount(), 0) << "nothing is claimed for a refused body";

    const std::string largest = Body(2, RQ_MAX_BODY);
    ASSERT_EQ(Add(client, largest), 0);
    ASSERT_NE(server.OpenRqMap(), nullptr);
    EXPECT_EQ(Read(server, 0), largest);

    // Reading frees the slot: a second read copies nothing, and the slot is claimed again,
    // the shorter body with nothing of the largest behind it.
    EXPECT_EQ(Read(server, 0), "");
    EXPECT_EQ(RawMap(0).slot(0).head.lInUse, 0);
    const std::string shorter = Body(3);
    EXPECT_EQ(Add(client, shorter), 0);
    EXPECT_TRUE(AllZero(RawMap(0).slot(0).szData + shorter.size(), SIZE_DATA - shorter.size()));
}

TEST(RequestMappings, FullMappingOpensTheNextAndTheServerFollows) {
    CMngMem client;
    CMngMem server;
    ASSERT_NE(client.OpenRqMap(), nullptr);
    ASSERT_NE(server.OpenRqMap(), nullptr);  // the server knows mapping 0 only
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Add(client, Body(i)), i);
    EXPECT_EQ(client.GetSlotCount(), 50);
    for (int i = 50; i < 76; ++i)
        ASSERT_EQ(Add(client, Body(i)), i);
    EXPECT_EQ(client.GetSlotCount(), 100);

    // Slot 75 is slot 25 of mapping 1, which the server opens when it is asked for it.
    EXPECT_EQ(Read(server, 75), Body(75));
    EXPECT_EQ(server.GetSlotCount(), 100);
    EXPECT_EQ(RawMap(1).slot(25).head.lID, 75);
    // Mapping 2 does not exist: the server creates nothing and fails.
    EXPECT_EQ(Read(server, 120), "<-1>");
    EXPECT_EQ(server.GetSlotCount(), 100);
}

// Another client filled the mappings this one does not know yet: the claim goes on through
// them to the first that has room, instead of giving up after the first full one.
TEST(RequestMappings, MappingsFilledByAnotherClientAreSkipped) {
    CMngMem late;
    CMngMem busy;
    ASSERT_NE(late.OpenRqMap(), nullptr);
    for (int i = 0; i < 3 * RQ_SLOTS_PER_MAP; ++i)
        ASSERT_EQ(Add(busy, Body(i)), i);
    EXPECT_EQ(Add(late, Body(1000)), 3 * RQ_SLOTS_PER_MAP);
    EXPECT_EQ(late.GetSlotCount(), 4 * RQ_SLOTS_PER_MAP);
}

TEST(RequestMappings, AllTenMappingsClaimedRefusesTheNext) {
    LogCapture log;
    CMngMem client;
    for (int i = 0; i < RQ_MAX_SLOTS; ++i)
        ASSERT_EQ(Add(client, Body(i)), i);
    EXPECT_EQ(Add(client, Body(500)), -1);
    EXPECT_EQ(client.GetSlotCount(), RQ_MAX_SLOTS);
    EXPECT_TRUE(log.Contains("Failed to allocate file map for SEND RQ!"));

    // A reconnecting link frees them all.
    CMngMem server;
    server.OpenRqMapByIndex();
    EXPECT_EQ(server.GetSlotCount(), RQ_MAX_SLOTS);
    server.ClearAllSlots();
    EXPECT_EQ(Add(client, Body(7)), 0);
}

TEST(RequestMappings, ReleaseSlotOutOfRangeChangesNothing) {
    LogCapture log;
    CMngMem client;
    ASSERT_EQ(Add(client, Body(0, 1000)), 0);
    ASSERT_EQ(Add(client, Body(1, 1000)), 1);
    RawMap raw(0);

    for (int id : {-1, 50, 500}) {
        log.Clear();
        client.ReleaseSlot(id);
        EXPECT_TRUE(log.Contains("Out of range 0 <ID(" + std::to_string(id) + ") <=50")) << id;
    }
    EXPECT_EQ(raw.slot(0).head.lInUse, 1);
    EXPECT_EQ(raw.slot(1).head.lDataSize, 1000);

    client.ReleaseSlot(1);
    EXPECT_EQ(raw.slot(1).head.lInUse, 0);
    EXPECT_EQ(raw.slot(1).head.lDataSize, 0);
    EXPECT_TRUE(AllZero(raw.slot(1).szData, SIZE_DATA));
    EXPECT_EQ(Add(client, Body(2)), 1);
}

// A stored length is checked against the data field (64000 bytes) and the reader's capacity
// before anything is copied; a damaged slot is refused, and freed whole: its command has reached
// the server, so no one else would ever free it.
TEST(RequestMappings, StoredLengthIsCheckedBeforeCopying) {
    LogCapture log;
    CMngMem client;
    CMngMem server;
    ASSERT_EQ(Add(client, Body(0)), 0);
    ASSERT_NE(server.OpenRqMap(), nullptr);
    RawMap raw(0);

    struct Case {
        std::int32_t stored;
        std::int32_t capacity;
        bool accepted;
        const char* log;
    };
    const Case cases[] = {
        {64001, SIZE_DATA, false, "Out of range 0 <DataSize(64001) <=64000"},
        {64020, SIZE_DATA, false, "Out of range 0 <DataSize(64020) <=64000"},
        {-1, SIZE_DATA, false, "Out of range 0 <DataSize(-1) <=64000"},
        {600, 599, false, "Out of range DataSize(600)>599"},
        {64000, SIZE_DATA, true, nullptr},
    };
    for (const Case& c : cases) {
        log.Clear();
        std::atomic_ref<std::int32_t>(raw.slot(0).head.lInUse).store(1);
        raw.slot(0).head.lDataSize = c.stored;
        const std::string got = Read(server, 0, c.capacity);
        if (c.accepted) {
            EXPECT_EQ(got.size(), static_cast<std::size_t>(c.stored));
            EXPECT_EQ(raw.slot(0).head.lInUse, 0);
        } else {
            EXPECT_EQ(got, "<-1>") << c.stored;
            EXPECT_TRUE(log.Contains(c.log)) << c.log;
            EXPECT_EQ(raw.slot(0).head.lInUse, 0) << "a refused slot is freed";
            EXPECT_EQ(raw.slot(0).head.lDataSize, 0);
            EXPECT_TRUE(AllZero(raw.slot(0).szData, SIZE_DATA));
        }
    }
}
