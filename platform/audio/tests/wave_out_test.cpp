#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "pal/wave_out.h"
#include "pal/wave_out_fake.h"
#include "qbtest.h"

namespace {

pal::WaveFormat Mono16(pal::DWORD rate = 8000) {
    pal::WaveFormat f;
    f.channels = 1;
    f.samples_per_sec = rate;
    f.block_align = 2;
    f.bits_per_sample = 16;
    return f;
}

// Waits (bounded) until `done` reports.
struct DoneFlag {
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;
    void Signal() {
        std::lock_guard lock(mutex);
        ++count;
        cv.notify_all();
    }
    bool WaitFor(int n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return count >= n; });
    }
};

}  // namespace

// ALSA's file plugin (no sound card needed) receives exactly the bytes of the buffer, and the
// device reports the buffer done on its own thread.
TEST(AlsaWaveOut, PlaysBufferThroughFilePluginAndReportsDone) {
    const std::string out = qbtest::MakeTempSubdir("alsa") + "/out.raw";
    DoneFlag done;
    auto device = pal::WaveOutOpenAlsa("file:FILE=" + out + ",FORMAT=raw", Mono16(), [&] { done.Signal(); });
    ASSERT_NE(device, nullptr);
    std::string samples;
    for (int i = 0; i < 400; ++i)
        samples += static_cast<char>(i * 7);  // 200 frames
    ASSERT_TRUE(device->Write(samples.data(), samples.size()));
    ASSERT_TRUE(done.WaitFor(1));
    device.reset();
    EXPECT_EQ(qbtest::ReadFile(out), samples);
}

TEST(AlsaWaveOut, RefusesFormatsItCannotPlay) {
    pal::WaveFormat not_pcm = Mono16();
    not_pcm.format_tag = 3;
    pal::WaveFormat odd_bits = Mono16();
    odd_bits.bits_per_sample = 12;
    pal::WaveFormat no_channels = Mono16();
    no_channels.channels = 0;
    for (const auto& format : {not_pcm, odd_bits, no_channels}) {
        EXPECT_EQ(pal::WaveOutOpenAlsa("null", format, {}), nullptr);
    }
    EXPECT_EQ(pal::WaveOutOpenAlsa("no_such_device_xyz", Mono16(), {}), nullptr);
}

// The fake source replaces the devices while it lives: which indexes open, one buffer at a
// time, done reported by FinishAll, a repeat written from the callback, Reset reporting at once.
TEST(FakeWaveOut, StandsInForTheDevicesWhileItLives) {
    {
        pal::FakeWaveOutDevices fake(3);
        fake.SetFirstOpenable(1);
        EXPECT_EQ(pal::WaveOutDeviceCount(), 3u);
        EXPECT_EQ(pal::WaveOutOpen(0, Mono16(), {}), nullptr);
        EXPECT_EQ(pal::WaveOutOpen(3, Mono16(), {}), nullptr);

        int reported = 0;
        bool repeat = true;
        std::unique_ptr<pal::WaveOut> device;
        const char bytes[4] = {1, 2, 3, 4};
        device = pal::WaveOutOpen(2, Mono16(44100), [&] {
            ++reported;
            if (repeat) device->Write(bytes, sizeof bytes);
        });
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(fake.LastOpenedIndex(), 2u);
        EXPECT_EQ(fake.LastFormat().samples_per_sec, 44100u);

        ASSERT_TRUE(device->Write(bytes, sizeof bytes));
        EXPECT_FALSE(device->Write(bytes, sizeof bytes));  // still playing
        EXPECT_EQ(fake.LastBuffer(), std::string(bytes, 4));
        EXPECT_EQ(fake.PlayingCount(), 1u);

        EXPECT_EQ(fake.FinishAll(), 1u);  // done; the callback plays it again
        EXPECT_EQ(reported, 1);
        EXPECT_EQ(fake.PlayingCount(), 1u);
        repeat = false;
        device->Reset();  // reported before Reset returns
        EXPECT_EQ(reported, 2);
        EXPECT_EQ(fake.PlayingCount(), 0u);
        EXPECT_EQ(fake.FinishAll(), 0u);

        fake.SetFailWrites(true);
        EXPECT_FALSE(device->Write(bytes, sizeof bytes));
        EXPECT_EQ(fake.WriteCount(), 2u);
    }
    // Gone: the ALSA source is back (the null device opens without a sound card).
    EXPECT_GE(pal::WaveOutDeviceCount(), 1u);
    EXPECT_NE(pal::WaveOutOpenAlsa("null", Mono16(), {}), nullptr);
}
