#pragma once

// The tick inquiry of the order book ("jxiis.stk.tick"): its input block, the reading of its
// reply and the price profile built from the ticks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records.h"

inline constexpr const char* kTickSubject = "jxiis.stk.tick";
inline constexpr int kTickMaxRecords = 230;
inline constexpr int kTickReplySize = kTickHeaderSize + kTickRecordSize * kTickMaxRecords;  // 57820

struct TickEntry {
    std::int32_t time = 0;  // the record's time stamp / 100
    std::int64_t number = 0;
    float price = 0;
    std::int64_t volume = 0;
    unsigned char side = 0;
};

struct PriceLevel {
    float price = 0;
    std::int32_t other_volume = 0;  // ticks whose side code is not 2
    std::int32_t side2_volume = 0;
    std::int32_t total_volume = 0;
};

// The 61-byte input: the code (at most 20 characters), '0', '1', three zero numbers and the
// most records wanted (230), big-endian.
std::vector<unsigned char> BuildTickInput(const std::string& code);

// Swaps the numeric fields of the header and of every record slot in `reply` (kTickReplySize
// bytes) from the wire order in place.
void SwapTickReply(unsigned char* reply);

// The ticks of a swapped reply of which `bytes_read` bytes were read: the header's count, at
// most 230 and never past the records the bytes hold.
std::vector<TickEntry> ReadTicks(const unsigned char* reply, int bytes_read);

// Adds a tick to the profile, kept ascending by price with one level per price.
void AddToProfile(std::vector<PriceLevel>& profile, const TickEntry& tick);
