#pragma once

// Wave files played on the wave output device, with process-wide counters of the sounds that
// are on air (counter A: kind bit 0, counter B: kind bit 1).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {
class WaveOut;
}

namespace zelutil {

namespace detail {
class SoundList;
}

struct SPlayOption {
    pal::BYTE mask = 0;    // bit 0: kind valid; bit 1: start valid; bit 2: repeat valid
    pal::BYTE kind = 0;    // bit 0: counted in A, else bit 1: counted in B
    pal::BYTE start = 0;   // 2: stop every sound that is playing first
    pal::BYTE repeat = 0;  // 1: play again and again until stopped
};
static_assert(sizeof(SPlayOption) == 4);

class QB_EXPORT CWavePlayer {
public:
    CWavePlayer();
    ~CWavePlayer();  // stops the sound and frees everything
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    // Reads a RIFF/WAVE file whose first chunk is "fmt ". false (last error "file not found",
    // or invalid data for a damaged header) otherwise.
    bool Open(const char* path);
    // Plays the "data" chunk; the playback handle, or 0 with the thread's last error set.
    pal::UINT Play(SPlayOption option);
    // Ends the repeat of that sound; an unknown handle is ignored.
    void Stop(pal::UINT handle);

private:
    friend class detail::SoundList;
    struct PlayRecord;
    // Marks the player stopped and cuts its sound short.
    void StopAll();
    bool IsFinished() const { return m_finished.load(); }
    void OnDone();

    std::vector<unsigned char> m_data;
    long m_length = -1;
    std::vector<unsigned char> m_format;
    std::unique_ptr<pal::WaveOut> m_device;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::unique_ptr<PlayRecord> m_active;
};

// Plays a wave file; with start mode 2 (mask bit 1) every other sound is stopped first.
QB_EXPORT bool PlaySoundA(const char* path, SPlayOption option);
// true when a sound of one of the kind bits is playing.
QB_EXPORT bool IsPlaySoundOnAir(int kinds);
// Bit 0: counter A above 0; bit 1: counter B above 0.
QB_EXPORT int GetPlaySoundOnAir();

}  // namespace zelutil
