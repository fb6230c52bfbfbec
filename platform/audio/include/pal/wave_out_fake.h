#pragma once

// A wave output source without sound hardware, for tests. While an object of this class lives
// it is the device source of WaveOutDeviceCount / WaveOutOpen: `count` devices that accept
// every PCM format. A written buffer stays "playing" until the test calls FinishAll, which
// reports it done on the calling thread, as the audio thread would; Reset reports it done at
// once.

#include <cstddef>
#include <memory>
#include <string>

#include "pal/wave_out.h"

namespace pal {

class QB_EXPORT FakeWaveOutDevices {
public:
    explicit FakeWaveOutDevices(UINT count = 1);
    ~FakeWaveOutDevices();  // restores the previous device source
    FakeWaveOutDevices(const FakeWaveOutDevices&) = delete;
    FakeWaveOutDevices& operator=(const FakeWaveOutDevices&) = delete;

    // Devices from `first_openable` on open; lower indexes refuse (default 0: all open).
    void SetFirstOpenable(UINT index);
    // Writes are refused while set.
    void SetFailWrites(bool fail);

    UINT OpenCount() const;            // devices opened so far
    UINT LastOpenedIndex() const;      // index of the last device opened
    std::size_t WriteCount() const;    // buffers accepted so far
    std::size_t PlayingCount() const;  // buffers playing now
    WaveFormat LastFormat() const;
    std::string LastBuffer() const;  // bytes of the last accepted buffer

    // Reports every playing buffer done; returns how many.
    std::size_t FinishAll();

    struct State;

private:
    std::shared_ptr<State> state_;
    WaveOutBackend previous_;
};

}  // namespace pal
