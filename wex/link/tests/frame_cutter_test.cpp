// The frame cutter over split, joined and malformed input.

#include "wexlink/frame_cutter.h"
#include "wexlink/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wexlink;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame of n bytes whose type byte is `type` and whose body bytes count up from `seed`.
Bytes Frame(int n, std::uint8_t type, std::uint8_t seed = 0, std::uint16_t high = 0) {
    Bytes f(static_cast<std::size_t>(n), 0);
    PutBE16(f.data(), high);
    PutBE16(f.data() + 2, static_cast<std::uint16_t>(n));
    f[4] = type;
    for (int i = 5; i < n; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(seed + i);
    return f;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Outcome {
    std::vector<Bytes> frames;
    std::vector<int> badLengths;
};

// Feeds `input` in pieces of the given sizes (the last piece size repeats) and cuts after each.
Outcome Feed(const Bytes& input, std::vector<std::size_t> pieces) {
    FrameCutter c;
    Outcome out;
    std::size_t pos = 0, k = 0;
    while (pos < input.size()) {
        const std::size_t n = std::min(pieces[std::min(k++, pieces.size() - 1)], input.size() - pos);
        c.Append(input.data() + pos, n);
        pos += n;
        for (CutResult r = c.Next(); r.status != CutStatus::NeedMore; r = c.Next()) {
            if (r.status == CutStatus::Frame)
                out.frames.emplace_back(r.frame.begin(), r.frame.end());
            else
                out.badLengths.push_back(r.length);
        }
    }
    return out;
}

}  // namespace

TEST(WexFrameCutter, CutsSplitAndJoinedFrames) {
    const Bytes a = Frame(62, FRAME_HEARTBEAT, 1);
    const Bytes b = Frame(5, FRAME_READY);
    const Bytes c = Frame(300, FRAME_REPLY, 7);
    const Bytes big = Frame(FRAME_MAX_RECV, FRAME_PUBLICATION, 3);
    const Bytes highBytes = Frame(62, FRAME_HEARTBEAT, 9, 0x0001);  // 00 01 00 3E: still 62
    struct Case {
        const char* name;
        Bytes input;
        std::vector<std::size_t> pieces;
        std::vector<Bytes> frames;
    };
    const Case cases[] = {
        {"one frame at once", a, {1000}, {a}},
        {"two frames in one block", Join({a, b}), {1000}, {a, b}},
        {"byte by byte", Join({a, c, b}), {1}, {a, c, b}},
        {"split inside the length", Join({a, c}), {3, 1000}, {a, c}},
        {"split after the length", Join({c, a}), {5, 7, 1000}, {c, a}},
        {"largest accepted frame", Join({big, b}), {4096}, {big, b}},
        {"length bytes 0-1 are ignored", Join({highBytes, b}), {10}, {highBytes, b}},
    };
    for (const Case& tc : cases) {
        const Outcome o = Feed(tc.input, tc.pieces);
        EXPECT_EQ(o.frames, tc.frames) << tc.name;
        EXPECT_TRUE(o.badLengths.empty()) << tc.name;
    }
}

TEST(WexFrameCutter, BadLengthDropsEverythingBufferedAndStartsAgain) {
    const Bytes good = Frame(62, FRAME_HEARTBEAT, 1);
    struct Case {
        const char* name;
        std::uint16_t length;
    };
    const Case cases[] = {{"zero", 0}, {"four", 4}, {"65001", 65001}, {"65535", 65535}};
    for (const Case& tc : cases) {
        FrameCutter cut;
        Bytes bad = Frame(62, FRAME_REPLY);
        PutBE16(bad.data() + 2, tc.length);
        // A good frame, then a bad header with a good frame behind it in the same block.
        const Bytes block = Join({good, bad, good});
        cut.Append(block.data(), block.size());
        CutResult r = cut.Next();
        ASSERT_EQ(r.status, CutStatus::Frame) << tc.name;
        r = cut.Next();
        EXPECT_EQ(r.status, CutStatus::BadLength) << tc.name;
        EXPECT_EQ(r.length, tc.length) << tc.name;
        // The frame behind the bad one went with it: no resynchronisation inside the block.
        EXPECT_EQ(cut.Buffered(), 0u) << tc.name;
        EXPECT_EQ(cut.Next().status, CutStatus::NeedMore) << tc.name;
        // The stream goes on with the next bytes that arrive.
        cut.Append(good.data(), good.size());
        r = cut.Next();
        ASSERT_EQ(r.status, CutStatus::Frame) << tc.name;
        EXPECT_EQ(Bytes(r.frame.begin(), r.frame.end()), good) << tc.name;
    }
}

TEST(WexFrameCutter, WaitsForFiveBytesBeforeReadingALength) {
    FrameCutter cut;
    const std::uint8_t four[] = {0, 0, 0, 0};  // a zero length, but only four bytes
    cut.Append(four, sizeof four);
    EXPECT_EQ(cut.Next().status, CutStatus::NeedMore);
    const std::uint8_t type = FRAME_READY;
    cut.Append(&type, 1);
    EXPECT_EQ(cut.Next().status, CutStatus::BadLength);
}
