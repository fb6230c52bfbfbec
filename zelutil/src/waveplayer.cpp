// Wave files on the wave output device, the process-wide list of live players and the counters
// of the sounds on air.

#include "zelutil/waveplayer.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "internal.h"
#include "pal/error.h"
#include "pal/paths.h"
#include "pal/timer_queue.h"
#include "pal/wave_out.h"

namespace zelutil {

namespace {

// Our device needs no header preparation (5023); a refused write is 5024.
constexpr pal::DWORD kErrorWrite = 5024;

// Counter A (kind bit 0) and counter B (kind bit 1).
std::atomic<int> g_on_air[2];
std::atomic<pal::UINT> g_next_handle{1};

std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The counter a kind is counted in, or -1.
int CounterOf(pal::BYTE kind) {
    if (kind & 1) return 0;
    if (kind & 2) return 1;
    return -1;
}

}  // namespace

struct CWavePlayer::PlayRecord {
    pal::UINT handle = 0;
    pal::BYTE kind = 0;
    pal::BYTE repeat = 0;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

CWavePlayer::CWavePlayer() = default;

CWavePlayer::~CWavePlayer() {
    StopAll();
    // The device goes first: no completion can arrive after this point.
    m_device.reset();
    std::lock_guard lock(m_mutex);
    if (m_active) {
        if (const int counter = CounterOf(m_active->kind); counter >= 0) g_on_air[counter].fetch_sub(1);
        m_active.reset();
    }
}

bool CWavePlayer::Open(const char* path) {
    const auto found = path != nullptr ? pal::FindFileNoCase(path) : std::nullopt;
    std::ifstream in;
    if (found) in.open(*found, std::ios::binary);
    if (!in.is_open()) {
        pal::SetLastError(pal::ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // RIFF, WAVE, and the format chunk first; its length must lie inside the file.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(&bytes[8], "WAVE", 4) != 0 || std::memcmp(&bytes[12], "fmt ", 4) != 0) {
        pal::SetLastError(pal::ERROR_INVALID_DATA);
        return false;
    }
    const std::uint64_t format_length = Le32(&bytes[16]);
    if (format_length < 16 || 20 + format_length > bytes.size()) {
        pal::SetLastError(pal::ERROR_INVALID_DATA);
        return false;
    }
    m_format.assign(bytes.begin() + 20, bytes.begin() + 20 + static_cast<std::ptrdiff_t>(format_length));
    m_length = static_cast<long>(bytes.size());
    m_data = std::move(bytes);
    return true;
}

pal::UINT CWavePlayer::Play(SPlayOption option) {
    if (m_length < 0) {
        pal::SetLastError(pal::ERROR_INVALID_DATA);
        return 0;
    }
    auto record = std::make_unique<PlayRecord>();
    record->kind = (option.mask & 1) ? option.kind : 0;
    record->repeat = (option.mask & 4) ? option.repeat : 0;

    // The "data" chunk, stepping from the chunk at offset 12; a chunk that runs past the file is
    // damaged and is not played.
    const std::uint64_t size = m_data.size();
    std::uint64_t at = 12;
    while (at + 8 <= size && std::memcmp(&m_data[at], "data", 4) != 0)
        at += 8 + Le32(&m_data[at + 4]);
    if (at + 8 > size || at + 8 + Le32(&m_data[at + 4]) > size) {
        pal::SetLastError(pal::ERROR_INVALID_DATA);
        return 0;
    }
    record->data = &m_data[at + 8];
    record->size = Le32(&m_data[at + 4]);

    if (!m_device) {
        pal::WaveFormat format;
        format.format_tag = Le16(&m_format[0]);
        format.channels = Le16(&m_format[2]);
        format.samples_per_sec = Le32(&m_format[4]);
        format.block_align = Le16(&m_format[12]);
        format.bits_per_sample = Le16(&m_format[14]);
        const pal::UINT devices = pal::WaveOutDeviceCount();
        for (pal::UINT i = 0; i < devices && !m_device; ++i) {
            m_device = pal::WaveOutOpen(i, format, [this] { OnDone(); });
        }
        if (!m_device) {
            pal::SetLastError(pal::ERROR_NO_MORE_MATCHES);
            return 0;
        }
    }

    const pal::UINT handle = g_next_handle.fetch_add(1);
    record->handle = handle;
    const unsigned char* data = record->data;
    const std::size_t length = record->size;
    const int counter = CounterOf(record->kind);
    {
        std::lock_guard lock(m_mutex);
        if (m_active) {  // the device plays one buffer at a time
            pal::SetLastError(kErrorWrite);
            return 0;
        }
        m_active = std::move(record);
        // Counted before the write, so that a completion that comes at once finds it counted.
        if (counter >= 0) g_on_air[counter].fetch_add(1);
        m_finished = false;
    }
    if (!m_device->Write(data, length)) {
        std::lock_guard lock(m_mutex);
        if (m_active && m_active->handle == handle) {
            if (counter >= 0) g_on_air[counter].fetch_sub(1);
            m_active.reset();
        }
        pal::SetLastError(kErrorWrite);
        return 0;
    }
    return handle;
}

void CWavePlayer::Stop(pal::UINT handle) {
    std::lock_guard lock(m_mutex);
    if (m_active && m_active->handle == handle) m_active->repeat = 0;
}

void CWavePlayer::StopAll() {
    m_stopped = true;
    // Reset reports the playing buffer done (OnDone) before it returns.
    if (m_device) m_device->Reset();
}

void CWavePlayer::OnDone() {
    std::lock_guard lock(m_mutex);
    if (!m_active) return;
    if (!m_stopped && m_active->repeat == 1 && m_device->Write(m_active->data, m_active->size)) return;
    if (const int counter = CounterOf(m_active->kind); counter >= 0) g_on_air[counter].fetch_sub(1);
    m_active.reset();
    m_finished = true;
}

namespace detail {

// The players started by PlaySoundA, swept once a second once their sound has finished.
class SoundList {
public:
    static SoundList& Instance();

    void StopEverySound() {
        std::lock_guard lock(m_mutex);
        for (auto& player : m_players)
            player->StopAll();
    }

    bool Add(std::unique_ptr<CWavePlayer> player) {
        std::lock_guard lock(m_mutex);
        m_players.push_back(std::move(player));
        if (m_timer != 0) return true;
        pal::TimerQueue* queue = QueueLocked();
        m_timer = queue != nullptr ? queue->Add([this] { Sweep(); }, kTick, kTick) : 0;
        if (m_timer == 0) {
            pal::SetLastError(pal::ERROR_TIMER_RESOLUTION_NOT_SET);
            return false;
        }
        return true;
    }

    std::size_t Sweep() {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_players, [](const std::unique_ptr<CWavePlayer>& p) { return p->IsFinished(); });
        if (m_players.empty() && m_timer != 0) {
            // Never waits: this runs on the timer's own thread, or beside it under the lock.
            if (pal::TimerQueue* queue = QueueLocked()) queue->Cancel(m_timer, false);
            m_timer = 0;
        }
        return m_players.size();
    }

    std::size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_players.size();
    }

    void SetQueue(pal::TimerQueue* queue) {
        std::lock_guard lock(m_mutex);
        m_queue = queue;
        m_timer = 0;
    }

    void Destroy() {
        pal::TimerQueue::Id timer = 0;
        pal::TimerQueue* queue = nullptr;
        {
            std::lock_guard lock(m_mutex);
            timer = std::exchange(m_timer, 0);
            if (timer != 0) queue = QueueLocked();
        }
        if (timer != 0 && queue != nullptr) queue->Cancel(timer, true);
        std::vector<std::unique_ptr<CWavePlayer>> players;
        {
            std::lock_guard lock(m_mutex);
            players.swap(m_players);
        }
        players.clear();  // each player stops its sound
        std::lock_guard lock(m_mutex);
        m_own_queue.reset();
    }

private:
    static constexpr pal::TimerQueue::Ms kTick{1000};

    pal::TimerQueue* QueueLocked() {
        if (m_queue != nullptr) return m_queue;
        // A queue of our own: its lifetime ends with the library's, not at some later exit step.
        if (!m_own_queue) m_own_queue = std::make_unique<pal::TimerQueue>();
        return m_own_queue.get();
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<CWavePlayer>> m_players;
    pal::TimerQueue::Id m_timer = 0;
    pal::TimerQueue* m_queue = nullptr;
    std::unique_ptr<pal::TimerQueue> m_own_queue;
};

constinit Retained<SoundList> g_sound_list;
SoundList& SoundList::Instance() {
    return *g_sound_list;
}

void SetSoundTimerQueue(pal::TimerQueue* queue) {
    SoundList::Instance().SetQueue(queue);
}
std::size_t SweepFinishedPlayers() {
    return SoundList::Instance().Sweep();
}
std::size_t LivePlayerCount() {
    return SoundList::Instance().Count();
}
void DestroySoundList() {
    SoundList::Instance().Destroy();
}

}  // namespace detail

bool PlaySoundA(const char* path, SPlayOption option) {
    pal::SetLastError(pal::ERROR_SUCCESS);
    if ((option.mask & 2) && option.start == 2) detail::SoundList::Instance().StopEverySound();
    auto player = std::make_unique<CWavePlayer>();
    if (!player->Open(path) || player->Play(option) == 0) {
        const pal::DWORD error = pal::GetLastError();
        player.reset();
        pal::SetLastError(error);
        return false;
    }
    return detail::SoundList::Instance().Add(std::move(player));
}

bool IsPlaySoundOnAir(int kinds) {
    return ((kinds & 1) && g_on_air[0].load() > 0) || ((kinds & 2) && g_on_air[1].load() > 0);
}

int GetPlaySoundOnAir() {
    return (g_on_air[0].load() > 0 ? 1 : 0) | (g_on_air[1].load() > 0 ? 2 : 0);
}

}  // namespace zelutil
