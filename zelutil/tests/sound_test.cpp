// The wave player and the sounds on air, on the fake wave output devices.

#include <gtest/gtest.h>

#include <string>

#include "pal/error.h"
#include "pal/wave_out_fake.h"
#include "qbtest.h"
#include "wave_file.h"
#include "zelutil/waveplayer.h"

using zelutil::SPlayOption;
using zelutil_test::Chunk;
using zelutil_test::MakeWave;

namespace {

// The fields are mask, kind, start mode and repeat. Mask bit 1 says that the kind is given, bit 2
// the start mode and bit 4 the repeat, so {5, 1, 0, 1} is kind 1 repeating. A field without its
// bit is ignored.
constexpr SPlayOption kKindA{1, 1, 0, 0};
constexpr SPlayOption kKindB{1, 2, 0, 0};

}  // namespace

class WavePlayer : public ::testing::Test {
protected:
    std::string Wave(const std::string& name, const std::string& bytes) {
        const std::string path = qbtest::TempDir() + "/" + name;
        qbtest::WriteFile(path, bytes);
        return path;
    }

    // Two devices, so index 1 is the last one and SetFirstOpenable(2) leaves none to open.
    pal::FakeWaveOutDevices devices_{2};
    // Six bytes make three 16-bit samples.
    const std::string samples_ = std::string("\x01\x02\x03\x04\x05\x06", 6);
};

TEST_F(WavePlayer, PlaysTheDataChunkAndCountsItsKind) {
    // A chunk between "fmt " and "data" is stepped over.
    const std::string path = Wave("a.wav", MakeWave(samples_, 22050, Chunk("LIST", "info")));
    ASSERT_TRUE(zelutil::PlaySoundA(path.c_str(), kKindA));
    // Equality with the samples shows that neither the skipped chunk nor a chunk header reached
    // the device.
    EXPECT_EQ(devices_.LastBuffer(), samples_);
    EXPECT_EQ(devices_.LastFormat().samples_per_sec, 22050u);
    EXPECT_EQ(devices_.LastFormat().bits_per_sample, 16);
    EXPECT_TRUE(zelutil::IsPlaySoundOnAir(1));
    EXPECT_FALSE(zelutil::IsPlaySoundOnAir(2));
    EXPECT_EQ(zelutil::GetPlaySoundOnAir(), 1);

    ASSERT_TRUE(zelutil::PlaySoundA(path.c_str(), kKindB));
    // Kinds are bits and the result is their union: 1 for A and 2 for B give 3.
    EXPECT_EQ(zelutil::GetPlaySoundOnAir(), 3);
    // The kind counts only when the mask says it is given.
    ASSERT_TRUE(zelutil::PlaySoundA(path.c_str(), SPlayOption{0, 1, 0, 0}));

    // Three sounds end although the last had no kind, so a sound without a kind does play; it is
    // just not counted.
    EXPECT_EQ(devices_.FinishAll(), 3u);
    EXPECT_EQ(zelutil::GetPlaySoundOnAir(), 0);
    EXPECT_FALSE(zelutil::IsPlaySoundOnAir(3));
}

TEST_F(WavePlayer, RepeatLoopsUntilStopped) {
    zelutil::CWavePlayer player;
    ASSERT_TRUE(player.Open(Wave("r.wav", MakeWave(samples_)).c_str()));
    const pal::UINT handle = player.Play(SPlayOption{5, 1, 0, 1});
    ASSERT_NE(handle, 0u);
    // When a buffer finishes, a repeating sound writes it again and stays on air. The first write
    // and two repeats make the 3 writes checked below.
    EXPECT_EQ(devices_.FinishAll(), 1u);
    EXPECT_EQ(devices_.FinishAll(), 1u);
    EXPECT_TRUE(zelutil::IsPlaySoundOnAir(1));
    EXPECT_EQ(devices_.WriteCount(), 3u);

    // Stop acts just on the handle that Play returned. With another number the loop goes on
    // through the next finish.
    player.Stop(handle + 1000);  // not this sound
    EXPECT_EQ(devices_.FinishAll(), 1u);
    EXPECT_TRUE(zelutil::IsPlaySoundOnAir(1));
    player.Stop(handle);
    // After Stop one buffer is still outstanding. Its finish is not followed by another write, and
    // the kind is then off the air.
    EXPECT_EQ(devices_.FinishAll(), 1u);
    EXPECT_FALSE(zelutil::IsPlaySoundOnAir(1));
    EXPECT_EQ(devices_.PlayingCount(), 0u);
    // Repeat without its mask bit is no repeat.
    ASSERT_NE(player.Play(SPlayOption{1, 1, 0, 1}), 0u);
    EXPECT_EQ(devices_.FinishAll(), 1u);
    EXPECT_EQ(devices_.PlayingCount(), 0u);
}

TEST_F(WavePlayer, StartModeTwoStopsEveryOtherSound) {
    const std::string path = Wave("s.wav", MakeWave(samples_));
    ASSERT_TRUE(zelutil::PlaySoundA(path.c_str(), SPlayOption{5, 1, 0, 1}));  // looping, kind A
    ASSERT_TRUE(zelutil::PlaySoundA(path.c_str(), kKindB));
    // Mask 3 gives both kind and start mode. The other sounds stop during this call, without
    // waiting for their buffers to finish.
    ASSERT_TRUE(zelutil::PlaySoundA(path.c_str(), SPlayOption{3, 2, 2, 0}));
    EXPECT_FALSE(zelutil::IsPlaySoundOnAir(1));
    EXPECT_TRUE(zelutil::IsPlaySoundOnAir(2));
    // Kind 2 on air would not prove enough, since the stopped B sound had that kind too. The count
    // of one shows that it is gone.
    EXPECT_EQ(devices_.PlayingCount(), 1u);
    // Start mode 2 without its mask bit stops nothing.
    ASSERT_TRUE(zelutil::PlaySoundA(path.c_str(), SPlayOption{1, 1, 2, 0}));
    EXPECT_EQ(devices_.PlayingCount(), 2u);
    devices_.FinishAll();
}

TEST_F(WavePlayer, FailuresSetTheLastError) {
    EXPECT_FALSE(zelutil::PlaySoundA((qbtest::TempDir() + "/missing.wav").c_str(), kKindA));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_FILE_NOT_FOUND);
    // A null path is reported like a missing file.
    EXPECT_FALSE(zelutil::PlaySoundA(nullptr, kKindA));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_FILE_NOT_FOUND);

    const std::string path = Wave("f.wav", MakeWave(samples_));
    devices_.SetFirstOpenable(1);  // device 0 refuses: the next one plays
    ASSERT_TRUE(zelutil::PlaySoundA(path.c_str(), kKindA));
    // A successful start also resets the last error, which still held the file error from above.
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_SUCCESS);
    EXPECT_EQ(devices_.LastOpenedIndex(), 1u);
    devices_.FinishAll();

    devices_.SetFirstOpenable(2);  // none opens
    EXPECT_FALSE(zelutil::PlaySoundA(path.c_str(), kKindA));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_NO_MORE_MATCHES);

    // Devices open again, so the next failure can come from the write alone.
    devices_.SetFirstOpenable(0);
    devices_.SetFailWrites(true);
    EXPECT_FALSE(zelutil::PlaySoundA(path.c_str(), kKindA));
    EXPECT_EQ(pal::GetLastError(), 5024u);
    // A sound whose write fails must not leave its kind counted, or it would appear on air with no
    // finish to clear it.
    EXPECT_EQ(zelutil::GetPlaySoundOnAir(), 0);
}

// Damaged files are refused; nothing is read past the file.
TEST_F(WavePlayer, DamagedFilesAreNotPlayed) {
    // The damaged files are derived from one valid file, so each differs from a playable one in
    // the fault under test.
    const std::string good = MakeWave(samples_);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string bad_fmt_length = good;
    // Byte 16 is the low byte of the little-endian format length. It turns 16 into 127, and 20 +
    // 127 = 147 lies past the end of this file of 50 bytes.
    bad_fmt_length[16] = '\x7f';
    std::string not_riff = good;
    not_riff[0] = 'X';
    for (const Case& c : {
             // The first 36 bytes are the 12-byte RIFF header and the format chunk of 8 + 16
             // bytes, so the cut drops the data chunk. The third case claims a length of
             // 0x7fffffff, the largest signed 32-bit value, so adding it to a position in that
             // type would overflow.
             Case{"no data chunk", good.substr(0, 36) + Chunk("LIST", "abcd")},
             Case{"data longer than the file", MakeWave(samples_, 8000, {}, 100000)},
             Case{"chunk length past the end", good.substr(0, 36) + std::string("LIST\xff\xff\xff\x7f", 8)},
             Case{"format length past the end", bad_fmt_length},
             Case{"not RIFF", not_riff},
             Case{"truncated header", good.substr(0, 18)},
             Case{"empty", ""},
         }) {
        const std::string path = Wave("bad.wav", c.bytes);
        EXPECT_FALSE(zelutil::PlaySoundA(path.c_str(), kKindA)) << c.name;
        // Damage has its own error code, distinct from a missing file; an empty file counts as
        // damaged.
        EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_DATA) << c.name;
    }
    // The refusal comes before any buffer is handed to a device.
    EXPECT_EQ(devices_.WriteCount(), 0u);
    EXPECT_EQ(zelutil::GetPlaySoundOnAir(), 0);
}
