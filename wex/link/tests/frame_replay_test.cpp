// Runs the fuzz body over a generated corpus of malformed and edge-case inputs.

#include "frame_fuzz.h"
#include "wexlink/records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace wexlink;

namespace {

using Bytes = std::vector<std::uint8_t>;

void AddFrame(Bytes& out, int n, std::uint8_t type, std::mt19937& rng) {
    const std::size_t start = out.size();
    // At least five bytes are written so that the length and type fit even when n is smaller: n =
    // 0 gives five bytes that declare a length of 0.
    out.resize(start + static_cast<std::size_t>(std::max(n, 5)));
    for (std::size_t i = start; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(rng());
    // Bytes 0 and 1 stay random because the cutter must ignore them.
    PutBE16(&out[start], static_cast<std::uint16_t>(rng()));
    PutBE16(&out[start + 2], static_cast<std::uint16_t>(n));
    out[start + 4] = type;
    if (type == FRAME_LIST && n > LIST_COUNT_OFFSET)
        out[start + LIST_COUNT_OFFSET] = static_cast<std::uint8_t>(rng());
}

std::vector<Bytes> Corpus() {
    // The fixed seed gives the same corpus on each run, so a reported input index can be
    // reproduced.
    std::mt19937 rng(20240611);
    std::vector<Bytes> corpus;
    corpus.push_back({});
    corpus.push_back({0});
    // Piece size 1 and four zero bytes: one byte too few for the cutter to judge the length.
    corpus.push_back({0, 0, 0, 0, 0});
    const std::uint8_t types[] = {0, 1, 2, 3, 5, 6, 7, 16, 19, 31, 200};
    const int lengths[] = {0,   1,   4,   5,   6,    61,   62,    63,    64,    281,  282,
                           283, 315, 316, 349, 1272, 3583, 64222, 65000, 65001, 65535};
    // The stored byte is the piece size less one, so the pieces are 1, 2, 4, 16 and 256 bytes.
    for (int piece : {0, 1, 3, 15, 255}) {
        for (std::uint8_t t : types) {
            for (int n : lengths) {
                Bytes in{static_cast<std::uint8_t>(piece)};
                AddFrame(in, 62, FRAME_HEARTBEAT, rng);
                AddFrame(in, n, t, rng);
                // When n is a bad length, this frame and any rest of the bad one may be cut at
                // arbitrary places.
                AddFrame(in, ListFrameSize(2), FRAME_LIST, rng);
                corpus.push_back(std::move(in));
            }
        }
    }
    // List frames whose count disagrees with their length, and random streams.
    for (int count = 0; count < 256; count += 17) {
        Bytes in{7};
        AddFrame(in, ListFrameSize(3), FRAME_LIST, rng);
        // The extra 1 skips the piece-size byte. The counts are multiples of 17, so none equals
        // the true count of 3.
        in[1 + LIST_COUNT_OFFSET] = static_cast<std::uint8_t>(count);
        corpus.push_back(std::move(in));
    }
    for (int i = 0; i < 200; ++i) {
        Bytes in(static_cast<std::size_t>(rng() % 3000));
        for (auto& b : in)
            b = static_cast<std::uint8_t>(rng());
        corpus.push_back(std::move(in));
    }
    return corpus;
}

}  // namespace

TEST(WexFrameReplay, CorpusKeepsCutterAndParsingInvariants) {
    const std::vector<Bytes> corpus = Corpus();
    // 3 fixed inputs, 5 * 11 * 21 = 1155 framed ones, 16 list frames and 200 random streams make
    // 1374.
    ASSERT_GT(corpus.size(), 1000u);
    for (std::size_t i = 0; i < corpus.size(); ++i)
        EXPECT_TRUE(FuzzFrameInput(corpus[i].data(), corpus[i].size())) << "corpus input " << i;
}
