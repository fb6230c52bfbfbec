#include "wexlink/records.h"

#include <algorithm>
#include <cstring>

namespace wexlink {

namespace {

void Reverse(std::uint8_t* p, int offset, int size) {
    std::reverse(p + offset, p + offset + size);
}

}  // namespace

void SwapRqHeader(void* header) {
    auto* p = static_cast<std::uint8_t*>(header);
    Reverse(p, 0, 4);
    Reverse(p, 5, 2);
    Reverse(p, 7, 4);
    Reverse(p, 11, 2);
    Reverse(p, 13, 4);
    Reverse(p, 17, 2);
    Reverse(p, 20, 4);
    Reverse(p, 28, 2);
}

void SwapPbHeader(void* header) {
    SwapRqHeader(header);
    Reverse(static_cast<std::uint8_t*>(header), 62, 2);
}

void SwapServiceHeader(void* header) {
    auto* p = static_cast<std::uint8_t*>(header);
    for (int off : {0, 4, 8, 12, 64, 208})
        Reverse(p, off, 4);
    for (int off : {54, 216})
        Reverse(p, off, 2);
    for (int off : {56, 68})
        Reverse(p, off, 8);
}

namespace {

constexpr int kRpHeadFromFrame = 62;  // the frame's header; the queue header is 222 bytes
constexpr int kPbHeadFromFrame = 64;  // and 224 for a publication
constexpr int kPbMaxData = 63936;

// Moves a frame's header and data apart by QUEUE_HEADER_GROWTH bytes, the gap (and any header
// bytes a short frame lacks) zeroed, and turns the header to host order.
void Expand(const std::uint8_t* pFrame, int len, std::uint8_t* pOut, int head, int maxData) {
    const int fromFrame = std::clamp(len, 0, head);
    std::memcpy(pOut, pFrame, static_cast<std::size_t>(fromFrame));
    std::memset(pOut + fromFrame, 0, static_cast<std::size_t>(head + QUEUE_HEADER_GROWTH - fromFrame));
    if (len > head)
        std::memcpy(pOut + head + QUEUE_HEADER_GROWTH, pFrame + head,
                    static_cast<std::size_t>(std::min(len - head, maxData)));
}

}  // namespace

void ExpandRpHeader(const std::uint8_t* pFrame, int len, std::uint8_t* pOut) {
    Expand(pFrame, len, pOut, kRpHeadFromFrame, MAX_BODY);
    SwapRqHeader(pOut);
    // The length is the one the frame was cut by (bytes 2 and 3), not the whole length field:
    // bytes 0 and 1 are never read, and a frame that set them would otherwise claim a body far
    // beyond what was received.
    auto* h = reinterpret_cast<WexRqHeader*>(pOut);
    h->nLen = static_cast<std::uint32_t>(len + QUEUE_HEADER_GROWTH);
}

void ExpandPbHeader(const std::uint8_t* pFrame, int len, std::uint8_t* pOut) {
    Expand(pFrame, len, pOut, kPbHeadFromFrame, kPbMaxData);
    SwapPbHeader(pOut);
    auto* h = reinterpret_cast<WexRqHeader*>(pOut);
    h->nLen = static_cast<std::uint32_t>(len + QUEUE_HEADER_GROWTH);
}

int ExpandedRpSize(int len) {
    return kRpHeadFromFrame + QUEUE_HEADER_GROWTH + std::clamp(len - kRpHeadFromFrame, 0, MAX_BODY);
}

int ExpandedPbSize(int len) {
    return kPbHeadFromFrame + QUEUE_HEADER_GROWTH + std::clamp(len - kPbHeadFromFrame, 0, kPbMaxData);
}

std::uint16_t ReplyFlagsFromWire(std::uint8_t byte24, std::uint8_t byte25) {
    std::uint16_t w = 0;
    if (byte25 & 0x01) w |= 0x01;
    if (byte25 & 0x40) w |= 0x02;
    if (byte24 & 0x04) w |= 0x04;
    if (byte24 & 0x08) w |= 0x08;
    if (byte25 & 0x10) w |= 0x10;
    if (byte24 & 0x20) w |= 0x20;
    if (byte24 & 0x80) w |= 0x40;
    return w;
}

}  // namespace wexlink

namespace wexlink {

int ListFrameCount(std::span<const std::uint8_t> frame) {
    if (frame.size() < static_cast<std::size_t>(ListFrameSize(1))) return -1;
    if (frame[4] != FRAME_LIST) return -1;
    const int n = frame[LIST_COUNT_OFFSET];
    if (n < 1 || n > LIST_MAX_ITEMS) return -1;
    if (static_cast<std::size_t>(ListFrameSize(n)) != frame.size()) return -1;
    if (static_cast<std::size_t>(ReceivedFrameLength(frame.data())) != frame.size()) return -1;
    return n;
}

std::vector<std::string> SubjectPatterns(const std::string& subject) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto dot = subject.find('.', start);
        parts.push_back(subject.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 4) return {subject};
    std::vector<std::string> out;
    const std::size_t n = parts.size() - 1;
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        std::string pattern = parts[0];
        for (std::size_t j = 1; j <= n; ++j)
            pattern += (mask & (1u << (n - j))) != 0 ? std::string(".*") : "." + parts[j];
        out.push_back(std::move(pattern));
    }
    return out;
}

}  // namespace wexlink
