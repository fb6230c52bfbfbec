// The sweep of finished players on an injected timer queue, and the unload of the sound list.

#include <gtest/gtest.h>

#include "../src/internal.h"
#include "pal/timer_queue.h"
#include "pal/wave_out_fake.h"
#include "qbtest.h"
#include "wave_file.h"
#include "zelutil/waveplayer.h"

class SoundList : public ::testing::Test {
protected:
    void SetUp() override {
        zelutil::detail::SetSoundTimerQueue(&queue_);
        wave_ = qbtest::MakeTempSubdir("snd") + "/a.wav";
        qbtest::WriteFile(wave_, zelutil_test::MakeWave(std::string(64, '\x10')));
    }
    void TearDown() override {
        zelutil::detail::DestroySoundList();
        zelutil::detail::SetSoundTimerQueue(nullptr);
    }

    pal::FakeWaveOutDevices devices_;
    pal::TimerQueue queue_{pal::TimerQueue::ManualClock{}};
    std::string wave_;
};

namespace {

constexpr zelutil::SPlayOption kKindA{1, 1, 0, 0};

}  // namespace

TEST_F(SoundList, FinishedPlayersGoAtTheNextTick) {
    ASSERT_TRUE(zelutil::PlaySoundA(wave_.c_str(), kKindA));
    ASSERT_TRUE(zelutil::PlaySoundA(wave_.c_str(), kKindA));
    EXPECT_EQ(zelutil::detail::LivePlayerCount(), 2u);
    queue_.Advance(pal::TimerQueue::Ms{1000});
    EXPECT_EQ(zelutil::detail::LivePlayerCount(), 2u);  // still on air

    EXPECT_EQ(devices_.FinishAll(), 2u);
    EXPECT_FALSE(zelutil::IsPlaySoundOnAir(1));
    EXPECT_EQ(zelutil::detail::LivePlayerCount(), 2u);  // removed by the timer, not by the callback
    queue_.Advance(pal::TimerQueue::Ms{999});
    EXPECT_EQ(zelutil::detail::LivePlayerCount(), 2u);
    queue_.Advance(pal::TimerQueue::Ms{1});
    EXPECT_EQ(zelutil::detail::LivePlayerCount(), 0u);

    // The timer stopped with the empty list and starts again with the next sound.
    ASSERT_TRUE(zelutil::PlaySoundA(wave_.c_str(), kKindA));
    devices_.FinishAll();
    queue_.Advance(pal::TimerQueue::Ms{1000});
    EXPECT_EQ(zelutil::detail::LivePlayerCount(), 0u);
}

TEST_F(SoundList, UnloadStopsEverySound) {
    ASSERT_TRUE(zelutil::PlaySoundA(wave_.c_str(), zelutil::SPlayOption{5, 2, 0, 1}));
    EXPECT_EQ(zelutil::GetPlaySoundOnAir(), 2);
    zelutil::detail::DestroySoundList();
    EXPECT_EQ(zelutil::GetPlaySoundOnAir(), 0);
    EXPECT_EQ(devices_.PlayingCount(), 0u);
    EXPECT_EQ(zelutil::detail::LivePlayerCount(), 0u);
}
