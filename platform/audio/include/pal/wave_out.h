#pragma once

// PCM wave output: a device opened with a format plays one buffer at a time and reports,
// on its own audio thread, when a buffer has played. Devices are numbered from 0 in a
// fixed order ("default" first, then one per sound card); on a machine without sound no
// device opens. Tests replace the device source with SetWaveOutBackend.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

inline constexpr WORD WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    WORD format_tag = WAVE_FORMAT_PCM;
    WORD channels = 0;
    DWORD samples_per_sec = 0;
    WORD block_align = 0;  // bytes per frame (all channels)
    WORD bits_per_sample = 0;
};

class QB_EXPORT WaveOut {
public:
    // Called on the device's audio thread when a written buffer has played, or has been cut
    // short by Reset. The callback may call Write again (to repeat the buffer).
    using DoneCallback = std::function<void()>;

    // Cuts a playing buffer short (reported done) and closes the device. Never from the
    // device's own done callback.
    virtual ~WaveOut();
    // Queues `size` bytes for playing; the caller keeps them alive until the done callback.
    // One buffer at a time: false while another one is still playing, or on a device error.
    virtual bool Write(const void* data, std::size_t size) = 0;
    // Stops at once. A buffer that is playing is reported done before Reset returns (unless
    // Reset is called from the done callback itself).
    virtual void Reset() = 0;
};

// Number of output devices.
QB_EXPORT UINT WaveOutDeviceCount();
// Opens device `index` with `format`; null when the device or the format is unavailable.
QB_EXPORT std::unique_ptr<WaveOut> WaveOutOpen(UINT index, const WaveFormat& format,
                                               WaveOut::DoneCallback done);
// Opens an ALSA device by name ("default", "plughw:CARD=x", "null", ...).
QB_EXPORT std::unique_ptr<WaveOut> WaveOutOpenAlsa(std::string_view device, const WaveFormat& format,
                                                   WaveOut::DoneCallback done);

// The device source behind WaveOutDeviceCount and WaveOutOpen. An empty backend restores ALSA.
struct WaveOutBackend {
    std::function<UINT()> count;
    std::function<std::unique_ptr<WaveOut>(UINT index, const WaveFormat& format, WaveOut::DoneCallback done)>
        open;
};
// Replaces the device source (tests install a fake device); returns the previous one.
QB_EXPORT WaveOutBackend SetWaveOutBackend(WaveOutBackend backend);

}  // namespace pal
