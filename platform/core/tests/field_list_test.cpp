// The process-local table of constant field lists.

#include "pal/field_list.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A list is its count followed by that many offset and length pairs: kTwo reads as 2, then (0, 4)
// and (20, 8).
constexpr std::int32_t kOne[] = {1, 118, 6};
constexpr std::int32_t kTwo[] = {2, 0, 4, 20, 8};
constexpr std::int32_t kNegative[] = {-1};

// The comparisons with kOne and kTwo are between pointers: a handle must lead back to the very
// array registered, not to an equal copy.
TEST(FieldList, HandlesAreStableNonZeroAndLeadBackToTheList) {
    const pal::FieldListHandle one = pal::RegisterFieldList(kOne);
    const pal::FieldListHandle two = pal::RegisterFieldList(kTwo);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    EXPECT_NE(one, two);
    EXPECT_EQ(pal::RegisterFieldList(kOne), one);
    EXPECT_EQ(pal::FieldListFromHandle(one), kOne);
    EXPECT_EQ(pal::FieldListFromHandle(two), kTwo);

    const auto spans = pal::FieldListSpans(pal::FieldListFromHandle(two));
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1].offset, 20);
    EXPECT_EQ(spans[1].length, 8);
}

TEST(FieldList, StrayValuesAndBadListsAreRefused) {
    EXPECT_EQ(pal::RegisterFieldList(nullptr), 0u);
    // A count below zero is refused with 0, as a null list is.
    EXPECT_EQ(pal::RegisterFieldList(kNegative), 0u);
    // Values that a record might hold by accident: zero, blanks, digits, a near miss of a handle.
    const pal::FieldListHandle one = pal::RegisterFieldList(kOne);
    for (pal::FieldListHandle stray :
         {0u, 0x20202020u, 0x30303030u, one + 0x10000u, (one & 0xFFFF0000u) | 0xFFFFu})
        EXPECT_EQ(pal::FieldListFromHandle(stray), nullptr) << std::hex << stray;
    EXPECT_TRUE(pal::FieldListSpans(nullptr).empty());
}

TEST(FieldList, ConcurrentRegistrationGivesOneHandlePerList) {
    // The lists hold equal numbers, so only their addresses tell them apart.
    static std::int32_t lists[8][3];
    std::vector<std::thread> threads;
    std::vector<pal::FieldListHandle> got(16);
    for (auto& list : lists)
        list[0] = 1;
    // Threads t and t + 8 register the same list, so 3 and 11 race for lists[3]. Each writes its
    // own slot of got, which is sized beforehand, so got needs no lock.
    for (int t = 0; t < 16; ++t)
        threads.emplace_back(
            [t, &got] { got[static_cast<std::size_t>(t)] = pal::RegisterFieldList(lists[t % 8]); });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(got[static_cast<std::size_t>(t)], got[static_cast<std::size_t>(t + 8)]);
        EXPECT_EQ(pal::FieldListFromHandle(got[static_cast<std::size_t>(t)]), lists[t]);
    }
}

}  // namespace
