// Byte order of the host-link headers and the receiver's reply-flag rewrite.

#include "wexlink/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace wexlink;

// Fills the header in host order, swaps it once and reads each number back big-endian at its fixed
// offset, so both the field layout and the swap list are pinned. The values are built from
// differing bytes, so a missed or misplaced swap shows.
TEST(WexRecords, MessageHeaderSwapsEveryNumericFieldButTheFlags) {
    WexPbHeader h{};
    h.hdr.nLen = 0x01020304;
    h.hdr.cType = 5;
    h.hdr.wMid = 0x0506;
    h.hdr.dwInxID = 0x0708090A;
    h.hdr.wRes11 = 0x0B0C;
    h.hdr.dwRqID = 0x0D0E0F10;
    h.hdr.wTimeOut = 0x1112;
    h.hdr.cCont = 1;
    h.hdr.dwRes20 = 0x13141516;
    h.hdr.dwFlags = 0x1718191A;
    h.hdr.wRes28 = 0x1B1C;
    SetSubject(h.hdr.szSubject, "a.b");
    h.wSeq = 0x1D1E;
    SwapPbHeader(&h);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&h);
    EXPECT_EQ(GetBE32(b + 0), 0x01020304u);
    EXPECT_EQ(b[4], 5);
    EXPECT_EQ(GetBE16(b + 5), 0x0506);
    EXPECT_EQ(GetBE32(b + 7), 0x0708090Au);
    EXPECT_EQ(GetBE16(b + 11), 0x0B0C);
    EXPECT_EQ(GetBE32(b + 13), 0x0D0E0F10u);
    EXPECT_EQ(GetBE16(b + 17), 0x1112);
    EXPECT_EQ(b[19], 1);
    EXPECT_EQ(GetBE32(b + 20), 0x13141516u);
    // The flags keep their host (little-endian) order.
    EXPECT_EQ(b[24], 0x1A);
    // The low byte 0x1A of 0x1718191A stays at offset 24 and the high byte 0x17 at 27.
    EXPECT_EQ(b[27], 0x17);
    EXPECT_EQ(GetBE16(b + 28), 0x1B1C);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 30), "a.b");
    // This number lies behind the subject and is turned by SwapPbHeader itself, not by
    // SwapRqHeader.
    EXPECT_EQ(GetBE16(b + 62), 0x1D1E);
}

// Checks the same way that the 2, 4 and 8 byte numbers are turned, while the flag word at 212 is
// left out of the swap.
TEST(WexRecords, ServiceHeaderSwapLeavesTheServiceFlagsInHostOrder) {
    WexServiceHeader s{};
    s.nTotalLen = 300;
    s.nHeadLen = 220;
    s.nDataLen = 80;
    s.llTime = 0x0102030405060708ull;
    s.dwRqID = 11;
    s.llInxID = 0x1122334455667788ull;
    s.w54 = 0xA1A2;
    s.dw208 = 0xB1B2B3B4;
    s.wSvcFlags = SVC_FLAG_CIPHER;
    s.w216 = 0xC1C2;
    SwapServiceHeader(&s);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&s);
    EXPECT_EQ(GetBE32(b + 0), 300u);
    EXPECT_EQ(GetBE32(b + 4), 220u);
    EXPECT_EQ(GetBE32(b + 12), 80u);
    EXPECT_EQ(GetBE16(b + 54), 0xA1A2);
    EXPECT_EQ(GetBE64(b + 56), 0x0102030405060708ull);
    EXPECT_EQ(GetBE32(b + 64), 11u);
    EXPECT_EQ(GetBE64(b + 68), 0x1122334455667788ull);
    EXPECT_EQ(GetBE32(b + 208), 0xB1B2B3B4u);
    // In host order the flag's low byte comes first, at 212; a swap would move it to 213.
    EXPECT_EQ(b[212], SVC_FLAG_CIPHER);
    EXPECT_EQ(b[213], 0);
    EXPECT_EQ(GetBE16(b + 216), 0xC1C2);
}

TEST(WexRecords, ReceiverReadsLengthFromBytesTwoAndThreeOnly) {
    // Read as one 32-bit number these bytes would give 0x0001003E, or 65598; bytes 2 and 3 alone
    // give 62.
    const std::uint8_t f[] = {0x00, 0x01, 0x00, 0x3E, 0x01};
    EXPECT_EQ(ReceivedFrameLength(f), 62);
    std::uint8_t w[8];
    PutBE64(w, 0x8000000000000001ull);
    EXPECT_EQ(w[0], 0x80);
    EXPECT_EQ(w[7], 0x01);
}

TEST(WexRecords, ReplyFlagRewriteKeepsSevenBits) {
    struct Case {
        std::uint8_t b24, b25;
        std::uint16_t word;
    };
    // In the first row 0x51 in byte 25 gives 0x01, 0x02 and 0x10, and 0x2C in byte 24 gives 0x04,
    // 0x08 and 0x20, together 0x3F. The last row sets exactly the bits that the rewrite ignores,
    // so the word stays 0.
    const Case cases[] = {
        {0x2C, 0x51, 0x3F},           {0x80, 0x40, 0x42}, {0xFF, 0xFF, 0x7F}, {0x20, 0x00, 0x20},
        {0x08, 0x00, RP_FLAG_CIPHER}, {0x00, 0x00, 0x00}, {0x53, 0xAE, 0x00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyFlagsFromWire(c.b24, c.b25), c.word) << int(c.b24) << "," << int(c.b25);
}

TEST(WexRecords, ListFrameCountChecksCountAndLength) {
    // n fixes the real size, declared is the count byte and extra adds trailing bytes. The length
    // field follows the real size, so a rejection comes from the count, the size or the type and
    // not from a wrong length field.
    auto make = [](int n, int declared, int extra) {
        std::vector<std::uint8_t> f(static_cast<std::size_t>(ListFrameSize(n) + extra), 0);
        PutBE32(f.data(), static_cast<std::uint32_t>(f.size()));
        f[4] = FRAME_LIST;
        f[LIST_COUNT_OFFSET] = static_cast<std::uint8_t>(declared);
        return f;
    };
    EXPECT_EQ(ListFrameCount(make(1, 1, 0)), 1);
    EXPECT_EQ(ListFrameCount(make(100, 100, 0)), 100);
    EXPECT_EQ(ListFrameCount(make(1, 0, 0)), -1);      // no items
    EXPECT_EQ(ListFrameCount(make(101, 101, 0)), -1);  // over 100
    EXPECT_EQ(ListFrameCount(make(3, 2, 0)), -1);      // count and length disagree
    EXPECT_EQ(ListFrameCount(make(2, 2, 5)), -1);      // trailing bytes
    auto wrongType = make(1, 1, 0);
    wrongType[4] = DM_RQ_ID;
    EXPECT_EQ(ListFrameCount(wrongType), -1);
}

// A frame put into the queue's layout over memory that holds something else: the queue header
// comes out whole (what the frame does not bring as zeros), the data behind it, and nothing past
// the expanded size is written.
TEST(WexRecords, ExpandedFrameWritesTheWholeHeaderAndNothingPastItsData) {
    struct Case {
        bool publication;
        int len;   // frame length
        int head;  // header bytes of the frame (62 or 64)
        int dataCopied;
    };
    // The data is what lies behind the header, 346 - 62 = 284, and is capped for the 65000-byte
    // frames: 65000 - 64 = 64936 is cut to 63936. Frames of 20 and 30 bytes end inside their own
    // header and bring no data.
    const Case cases[] = {
        {false, 346, 62, 284}, {false, 62, 62, 0}, {false, 20, 62, 0}, {false, 65000, 62, MAX_BODY},
        {true, 104, 64, 40},   {true, 64, 64, 0},  {true, 30, 64, 0},  {true, 65000, 64, 63936},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(c.len));
        // The pattern runs from 1 to 251 and is never 0, so a copied byte cannot pass for a zeroed
        // one.
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>(1 + i % 251);
        const int size = c.publication ? ExpandedPbSize(c.len) : ExpandedRpSize(c.len);
        const int queueHead = c.head + QUEUE_HEADER_GROWTH;
        EXPECT_EQ(size, queueHead + c.dataCopied) << c.len;
        // Sixteen guard bytes follow the expanded size, and the 0xAA fill exposes header bytes
        // that were left unwritten.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 16, 0xAA);
        if (c.publication)
            ExpandPbHeader(frame.data(), c.len, out.data());
        else
            ExpandRpHeader(frame.data(), c.len, out.data());
        const auto* h = reinterpret_cast<const WexRqHeader*>(out.data());
        // The length comes from the frame, not from the bytes copied: it is not reduced when the
        // data is capped, nor raised to the full header when the frame is short.
        EXPECT_EQ(h->nLen, static_cast<std::uint32_t>(c.len + QUEUE_HEADER_GROWTH)) << c.len;
        // The subject the frame brought, then zeros up to the data (a publication's sequence
        // number at 62 is turned with the numbers).
        for (int i = 30; i < std::min(c.len, 62); ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], frame[static_cast<std::size_t>(i)])
                << c.len << " at " << i;
        // Starts no earlier than 30, since the numbers below that are turned and a short frame's
        // bytes may have moved. For a 20-byte frame the zeros are checked from 30 up to 222.
        for (int i = std::clamp(c.len, 30, c.head); i < queueHead; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], 0) << c.len << " at " << i;
        EXPECT_EQ(std::memcmp(out.data() + queueHead, frame.data() + c.head,
                              static_cast<std::size_t>(c.dataCopied)),
                  0)
            << c.len;
        for (std::size_t i = static_cast<std::size_t>(size); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xAA) << c.len << " at " << i;
    }
}
