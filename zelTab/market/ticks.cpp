// The tick inquiry of the order book.

#include "ticks.h"

#include <algorithm>
#include <cstring>

#include "zelutil/coreutil.h"

namespace {

// Builds the request for a symbol's ticks, decodes the reply and sums ticks into volume per price.
// The reply must go through SwapTickReply exactly once before ReadTicks, which reads the fields in
// the machine's order; a second swap would undo the first. The tables here drive that swap, with
// header offsets counted from the start of the reply and record offsets from the start of each
// record.
constexpr int kTickHeader32[] = {22, 26, 38};
constexpr int kTickHeader64[] = {30, 42, 50};
constexpr int kTickRecord32[] = {0, 4, 16, 20, 24, 61, 73, 86, 110, 131, 167, 171, 175};
constexpr int kTickRecord64[] = {8, 29, 37, 45, 53, 65, 77, 115, 123, 135, 143, 151, 159, 179};

}  // namespace

std::vector<unsigned char> BuildTickInput(const std::string& code) {
    std::vector<unsigned char> input(kTickInputSize, 0);
    // A longer code is cut at the field's width; a shorter one keeps zero bytes behind it from the
    // fill above.
    std::memcpy(input.data() + tick::kInCode.at, code.data(),
                std::min<std::size_t>(code.size(), tick::kInCode.width));
    input[tick::kInFirstFlag.at] = '0';
    input[tick::kInSecondFlag.at] = '1';
    const std::int32_t wanted = kTickMaxRecords;
    std::memcpy(input.data() + tick::kInWanted.at, &wanted, sizeof wanted);
    // Turned in place, so 230 travels as the bytes 00 00 00 E6.
    nhioconv_i4(input.data() + tick::kInWanted.at);
    return input;
}

void SwapTickReply(unsigned char* reply) {
    for (int at : kTickHeader32)
        nhioconv_i4(reply + at);
    for (int at : kTickHeader64)
        nhioconv_i8(reply + at);
    // Every slot is swapped, filled or not, so the buffer must have the full reply size even after
    // a short read.
    for (int k = 0; k < kTickMaxRecords; ++k) {
        unsigned char* record = reply + kTickHeaderSize + kTickRecordSize * k;
        for (int at : kTickRecord32)
            nhioconv_i4(record + at);
        for (int at : kTickRecord64)
            nhioconv_i8(record + at);
    }
}

std::vector<TickEntry> ReadTicks(const unsigned char* reply, int bytes_read) {
    std::vector<TickEntry> ticks;
    // Only whole records count: a header and two and a half records give 2. The 0 for a short read
    // also keeps the upper bound below from going negative, which std::clamp does not allow.
    const int held = bytes_read <= kTickHeaderSize ? 0 : (bytes_read - kTickHeaderSize) / kTickRecordSize;
    const char* header = reinterpret_cast<const char*>(reply);
    const int count = std::clamp(RecI32(header, tick::kCount), 0, std::min(kTickMaxRecords, held));
    ticks.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const char* record = header + kTickHeaderSize + kTickRecordSize * k;
        TickEntry entry;
        entry.time = RecI32(record, tick::kTime) / 100;
        entry.number = RecI64(record, tick::kNumber);
        entry.price = RecF32(record, tick::kPrice);
        entry.volume = RecI64(record, tick::kVolume);
        entry.side = static_cast<unsigned char>(RecChar(record, tick::kSide));
        ticks.push_back(entry);
    }
    return ticks;
}

void AddToProfile(std::vector<PriceLevel>& profile, const TickEntry& tick) {
    const auto volume = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick.volume & 0xFFFFFFFF));
    auto add = [&](PriceLevel& level) {
        level.total_volume += volume;
        (tick.side == 2 ? level.side2_volume : level.other_volume) += volume;
    };
    // The first level not below the tick's price is either its own level or the place where a new
    // one keeps the order; at end() the new level goes last.
    auto it = std::find_if(profile.begin(), profile.end(),
                           [&](const PriceLevel& l) { return l.price >= tick.price; });
    if (it != profile.end() && it->price == tick.price) {
        add(*it);
        return;
    }
    PriceLevel level;
    level.price = tick.price;
    add(level);
    profile.insert(it, level);
}
