// PCM wave output on ALSA: one playing thread per open device, and the replaceable device
// source.

#include "pal/wave_out.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pal {

// Plays PCM buffers through ALSA, with one thread per open device. Write stores the caller's
// pointer and wakes that thread; Run plays the buffer, frees the slot and calls the done callback
// without the lock, so the callback can queue the next buffer. The flags shared between callers
// and the thread are guarded by the device's mutex, and Reset waits on the same condition variable
// for the thread to finish. Opening by index first asks the replaceable backend, which has its own
// mutex, and falls back to ALSA.
WaveOut::~WaveOut() = default;

namespace {

// ALSA reports every failed probe on stderr; a machine without sound would fill it.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The handler is global to the ALSA library. Both the card listing and the opening by name call
// this, as either may be the first use of ALSA.
void SilenceAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&QuietAlsa); });
}

snd_pcm_format_t AlsaFormatOf(const WaveFormat& format) {
    if (format.format_tag != WAVE_FORMAT_PCM) return SND_PCM_FORMAT_UNKNOWN;
    switch (format.bits_per_sample) {
        case 8:
            return SND_PCM_FORMAT_U8;
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 24:
            return SND_PCM_FORMAT_S24_3LE;
        case 32:
            return SND_PCM_FORMAT_S32_LE;
        default:
            return SND_PCM_FORMAT_UNKNOWN;
    }
}

class AlsaWaveOut final : public WaveOut {
public:
    AlsaWaveOut(snd_pcm_t* pcm, std::size_t frame_bytes, DoneCallback done)
        : pcm_(pcm), frame_bytes_(frame_bytes), done_(std::move(done)) {
        // Started in the constructor body, when the mutex, condition variable and flags declared
        // after thread_ already exist; Run uses them at once.
        thread_ = std::thread([this] { Run(); });
    }

    ~AlsaWaveOut() override {
        // The order matters: Reset lets a playing buffer be reported, quit_ then ends Run, and the
        // join comes before the close because the thread uses pcm_ until it returns.
        Reset();
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        snd_pcm_close(pcm_);
    }

    bool Write(const void* data, std::size_t size) override {
        std::lock_guard lock(mutex_);
        // has_buffer_ stays set while a buffer plays and is cleared before the callback, so a
        // Write from inside the callback is accepted.
        if (has_buffer_ || quit_) return false;
        data_ = static_cast<const unsigned char*>(data);
        size_ = size;
        has_buffer_ = true;
        cv_.notify_all();
        return true;
    }

    void Reset() override {
        std::unique_lock lock(mutex_);
        // Waiting here would deadlock, since in_callback_ is cleared by this same thread after the
        // callback returns.
        if (std::this_thread::get_id() == thread_.get_id()) {
            // From the done callback: a buffer queued meanwhile is dropped unreported.
            has_buffer_ = false;
            return;
        }
        if (!has_buffer_ && !in_callback_) return;
        reset_ = true;
        // Waits for the callback as well as the buffer, so the caller can release what the
        // callback uses once Reset returns.
        cv_.wait(lock, [this] { return !has_buffer_ && !in_callback_; });
        reset_ = false;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return quit_ || has_buffer_; });
            if (quit_) return;
            const unsigned char* data = data_;
            const std::size_t size = size_;
            // Play takes the mutex itself through ResetRequested, and callers need it to ask for a
            // reset.
            lock.unlock();
            Play(data, size);
            lock.lock();
            has_buffer_ = false;
            in_callback_ = true;
            lock.unlock();
            if (done_) done_();
            lock.lock();
            in_callback_ = false;
            cv_.notify_all();
        }
    }

    bool ResetRequested() {
        std::lock_guard lock(mutex_);
        return reset_ || quit_;
    }

    // Discards what is queued. Dropping leaves the PCM stopped, and it must be prepared again
    // before it accepts another write.
    void Drop() {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

    // Plays one buffer; returns early (the device emptied) when a reset is asked for.
    void Play(const unsigned char* data, std::size_t size) {
        // Counts whole frames; leftover bytes of a partial frame at the end are not played.
        const snd_pcm_uframes_t total = frame_bytes_ > 0 ? size / frame_bytes_ : 0;
        snd_pcm_uframes_t done = 0;
        constexpr snd_pcm_uframes_t kChunk = 1024;
        while (done < total) {
            if (ResetRequested()) return Drop();
            // Small chunks let a reset be noticed between writes: 40,000 bytes at 4 bytes per
            // frame are 10,000 frames, written as nine chunks of 1024 and one of 784.
            const snd_pcm_uframes_t chunk = std::min(kChunk, total - done);
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data + done * frame_bytes_, chunk);
            if (n == -EAGAIN) continue;
            // Recovery from an underrun or suspend yields 0, so done does not advance and the same
            // chunk is tried again.
            if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
            if (n < 0) return Drop();
            done += static_cast<snd_pcm_uframes_t>(n);
        }
        // Wait until what was written has been heard, in short steps so that a reset cuts it.
        for (;;) {
            if (ResetRequested()) return Drop();
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm_, &delay) < 0 || delay <= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Drop();
    }

    snd_pcm_t* pcm_;
    std::size_t frame_bytes_;
    DoneCallback done_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    // Borrowed from the caller of Write, not copied.
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool has_buffer_ = false;
    bool in_callback_ = false;
    bool reset_ = false;
    bool quit_ = false;
};

// Card numbers of the machine's sound cards, in ALSA's order.
std::vector<int> CardNumbers() {
    SilenceAlsaOnce();
    std::vector<int> cards;
    int card = -1;
    // Starting from -1 asks for the first card, and ALSA sets card back to -1 after the last one.
    while (snd_card_next(&card) == 0 && card >= 0)
        cards.push_back(card);
    return cards;
}

UINT AlsaDeviceCount() {
    return 1 + static_cast<UINT>(CardNumbers().size());
}

std::unique_ptr<WaveOut> AlsaOpenIndex(UINT index, const WaveFormat& format, WaveOut::DoneCallback done) {
    if (index == 0) return WaveOutOpenAlsa("default", format, std::move(done));
    const std::vector<int> cards = CardNumbers();
    // Index 0 is the default device, so cards start at 1: with cards 0 and 2 present, index 2
    // opens "plughw:2" and index 3 gives null.
    if (index - 1 >= cards.size()) return nullptr;
    return WaveOutOpenAlsa("plughw:" + std::to_string(cards[index - 1]), format, std::move(done));
}

std::mutex g_backend_mutex;
WaveOutBackend g_backend;

// Returns a copy so that the backend's functions run without the lock and may be replaced
// meanwhile.
WaveOutBackend CurrentBackend() {
    std::lock_guard lock(g_backend_mutex);
    return g_backend;
}

}  // namespace

std::unique_ptr<WaveOut> WaveOutOpenAlsa(std::string_view device, const WaveFormat& format,
                                         WaveOut::DoneCallback done) {
    SilenceAlsaOnce();
    const snd_pcm_format_t alsa_format = AlsaFormatOf(format);
    if (alsa_format == SND_PCM_FORMAT_UNKNOWN || format.channels == 0 || format.samples_per_sec == 0) {
        return nullptr;
    }
    // A given block_align wins; otherwise 2 channels of 16 bits make 2 * (16 / 8) = 4 bytes.
    std::size_t frame_bytes = format.block_align;
    if (frame_bytes == 0)
        frame_bytes = static_cast<std::size_t>(format.channels) * (format.bits_per_sample / 8);
    snd_pcm_t* pcm = nullptr;
    // A string_view need not end in a null character, which ALSA's C interface requires.
    const std::string name(device);
    if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    // The 1 allows ALSA to resample, and the latency of 200000 microseconds is 0.2 seconds.
    if (snd_pcm_set_params(pcm, alsa_format, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                           format.samples_per_sec, 1, 200000) < 0) {
        // No AlsaWaveOut owns the handle yet, so it is closed here.
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaWaveOut>(pcm, frame_bytes, std::move(done));
}

UINT WaveOutDeviceCount() {
    const WaveOutBackend backend = CurrentBackend();
    // count and open are checked separately, so a backend that sets just one leaves the other to
    // ALSA.
    return backend.count ? backend.count() : AlsaDeviceCount();
}

std::unique_ptr<WaveOut> WaveOutOpen(UINT index, const WaveFormat& format, WaveOut::DoneCallback done) {
    const WaveOutBackend backend = CurrentBackend();
    if (backend.open) return backend.open(index, format, std::move(done));
    return AlsaOpenIndex(index, format, std::move(done));
}

WaveOutBackend SetWaveOutBackend(WaveOutBackend backend) {
    std::lock_guard lock(g_backend_mutex);
    return std::exchange(g_backend, std::move(backend));
}

}  // namespace pal
