// The fake wave output devices for tests.

#include "pal/wave_out_fake.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pal {

// Simulates output devices whose buffers finish when a test says so. The installed backend creates
// FakeWaveOut objects that share one State with the controlling FakeWaveOutDevices, and its mutex
// guards the settings, the counters and each device's playing state. Reporting a buffer takes two
// steps: BeginFinishLocked claims it under the lock, then RunDone calls the callback without the
// lock and wakes a destructor that may be waiting. Both Reset and FinishAll go through these
// steps.
class FakeWaveOut;

struct FakeWaveOutDevices::State {
    mutable std::mutex mutex;
    std::condition_variable callback_done;
    UINT count = 1;
    UINT first_openable = 0;
    bool fail_writes = false;
    UINT opened = 0;
    UINT last_index = 0;
    std::size_t writes = 0;
    WaveFormat last_format;
    std::string last_buffer;
    // Pointers without ownership: each device adds itself when constructed and removes itself when
    // destroyed.
    std::vector<FakeWaveOut*> devices;
};

// Not file-local: FakeWaveOutDevices::State lists the open devices.
class FakeWaveOut final : public WaveOut {
public:
    FakeWaveOut(std::shared_ptr<FakeWaveOutDevices::State> state, DoneCallback done)
        : state_(std::move(state)), done_(std::move(done)) {
        std::lock_guard lock(state_->mutex);
        state_->devices.push_back(this);
    }

    ~FakeWaveOut() override {
        Reset();
        // A completion running on another thread ends before the device goes away.
        std::unique_lock lock(state_->mutex);
        state_->callback_done.wait(lock, [this] {
            return in_callback_ == std::thread::id{} || in_callback_ == std::this_thread::get_id();
        });
        // Done under the same lock as the wait, so FinishAll cannot pick this device in between.
        std::erase(state_->devices, this);
    }

    bool Write(const void* data, std::size_t size) override {
        std::lock_guard lock(state_->mutex);
        if (playing_ || state_->fail_writes) return false;
        playing_ = true;
        ++state_->writes;
        // Copies the bytes, so LastBuffer works after the caller has released its own.
        state_->last_buffer.assign(static_cast<const char*>(data), size);
        return true;
    }

    void Reset() override {
        {
            std::lock_guard lock(state_->mutex);
            if (in_callback_ == std::this_thread::get_id()) {
                playing_ = false;  // from the done callback: dropped unreported
                return;
            }
        }
        // Outside the block above because Finish locks the same mutex, which is not recursive.
        Finish();
    }

    // Reports the playing buffer done; false when none was playing.
    bool Finish() {
        {
            std::lock_guard lock(state_->mutex);
            if (!BeginFinishLocked()) return false;
        }
        RunDone();
        return true;
    }

    // Under the state lock: takes the playing buffer for reporting.
    bool BeginFinishLocked() {
        if (!playing_) return false;
        // Cleared before the callback runs, so that the callback can write the next buffer.
        playing_ = false;
        in_callback_ = std::this_thread::get_id();
        return true;
    }

    // Without the lock: the done callback, then the end of the report.
    void RunDone() {
        if (done_) done_();
        // The lock is taken after the callback, which may itself call Write or Reset. Notifying
        // while it is held keeps a waiting destructor from going on until this method is done with
        // the members.
        std::lock_guard lock(state_->mutex);
        in_callback_ = std::thread::id{};
        state_->callback_done.notify_all();
    }

    // Takes no lock itself; PlayingCount calls it with the state lock already held.
    bool Playing() const { return playing_; }

private:
    std::shared_ptr<FakeWaveOutDevices::State> state_;
    DoneCallback done_;
    bool playing_ = false;
    // The thread now reporting a buffer; a default id means that no report is running.
    std::thread::id in_callback_;
};

FakeWaveOutDevices::FakeWaveOutDevices(UINT count) : state_(std::make_shared<State>()) {
    state_->count = count;
    WaveOutBackend backend;
    // The backend can be copied out and outlive this object, so it does not keep the State alive;
    // once the State is gone, it counts 0 devices and opens none.
    std::weak_ptr<State> weak = state_;
    backend.count = [weak]() -> UINT {
        const auto state = weak.lock();
        if (!state) return 0;
        std::lock_guard lock(state->mutex);
        return state->count;
    };
    backend.open = [weak](UINT index, const WaveFormat& format,
                          WaveOut::DoneCallback done) -> std::unique_ptr<WaveOut> {
        const auto state = weak.lock();
        if (!state || format.format_tag != WAVE_FORMAT_PCM) return nullptr;
        {
            std::lock_guard lock(state->mutex);
            // With 2 devices and first_openable 1, index 0 is refused, 1 opens and 2 is out of
            // range. Refused calls leave the counters alone.
            if (index >= state->count || index < state->first_openable) return nullptr;
            ++state->opened;
            state->last_index = index;
            state->last_format = format;
        }
        // Built after the lock is released, since the FakeWaveOut constructor takes the same
        // mutex.
        return std::make_unique<FakeWaveOut>(state, std::move(done));
    };
    previous_ = SetWaveOutBackend(std::move(backend));
}

FakeWaveOutDevices::~FakeWaveOutDevices() {
    // Puts back what was installed at construction, so nested objects must be destroyed in reverse
    // order of creation.
    SetWaveOutBackend(std::move(previous_));
}

void FakeWaveOutDevices::SetFirstOpenable(UINT index) {
    std::lock_guard lock(state_->mutex);
    state_->first_openable = index;
}

void FakeWaveOutDevices::SetFailWrites(bool fail) {
    std::lock_guard lock(state_->mutex);
    state_->fail_writes = fail;
}

UINT FakeWaveOutDevices::OpenCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

UINT FakeWaveOutDevices::LastOpenedIndex() const {
    std::lock_guard lock(state_->mutex);
    return state_->last_index;
}

std::size_t FakeWaveOutDevices::WriteCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->writes;
}

std::size_t FakeWaveOutDevices::PlayingCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(state_->devices.begin(), state_->devices.end(),
                                                  [](FakeWaveOut* d) { return d->Playing(); }));
}

WaveFormat FakeWaveOutDevices::LastFormat() const {
    std::lock_guard lock(state_->mutex);
    return state_->last_format;
}

std::string FakeWaveOutDevices::LastBuffer() const {
    std::lock_guard lock(state_->mutex);
    return state_->last_buffer;
}

std::size_t FakeWaveOutDevices::FinishAll() {
    // One device at a time, picked under the lock: a device being reported cannot go away, and
    // a buffer written again by a callback is reported at the next call.
    std::vector<const FakeWaveOut*> reported;
    for (;;) {
        FakeWaveOut* device = nullptr;
        {
            std::lock_guard lock(state_->mutex);
            for (FakeWaveOut* d : state_->devices) {
                // Each device is reported at most once per call. If the callbacks of two playing
                // devices both write again, the result is 2 and both are playing afterwards. The
                // pointers in reported are just compared, as a device may be gone after its
                // callback.
                if (std::find(reported.begin(), reported.end(), d) == reported.end() &&
                    d->BeginFinishLocked()) {
                    device = d;
                    break;
                }
            }
        }
        if (device == nullptr) return reported.size();
        reported.push_back(device);
        device->RunDone();
    }
}

}  // namespace pal
