#include "wexshare/metered_section.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "pal/error.h"
#include "pal/thread_annotations.h"
#include "pal/tsan.h"

#include "shared_word.h"

namespace wexshare {

namespace {

constexpr const char* kMapFormat = "PXL_NCSMSECT_MMF_%s";
constexpr const char* kEventFormat = "PXL_MSECT_EVT_%s";

std::string KernelName(const char* format, const char* name) {
    if (name == nullptr) return {};  // unnamed: private to this process
    char buffer[MAX_METSECT_NAMELEN + 32];
    std::snprintf(buffer, sizeof buffer, format, name);
    return buffer;
}

#ifdef __SANITIZE_THREAD__
// Handles of one name map the state block at different addresses, so the thread sanitizer
// cannot tell that their spin lock is one lock: it is told on an address that stands for the name.
const void* SanitizerKey(MSECT* section) {
    const std::string& name = section->hFileMap.name();
    if (name.empty()) return section->lpSharedInfo;
    static pal::Mutex mutex;
    static std::map<std::string, char> keys;
    pal::MutexLock lock(mutex);
    return &keys[name];
}
#endif

void GetMeteredSectionLock(MSECT* section) {
    auto lock = Word(section->lpSharedInfo->lSpinLock);
    while (lock.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
#ifdef __SANITIZE_THREAD__
    pal::TsanAcquire(SanitizerKey(section));
#endif
}

void ReleaseMeteredSectionLock(MSECT* section) {
#ifdef __SANITIZE_THREAD__
    pal::TsanRelease(SanitizerKey(section));
#endif
    Word(section->lpSharedInfo->lSpinLock).exchange(0, std::memory_order_release);
}

bool CreateMeteredSectionEvent(MSECT* section, const char* name) {
    return section->hEvent.Open(KernelName(kEventFormat, name), /*manual_reset=*/false,
                                /*initial_state=*/false);
}

// Maps the state block; the process that creates it fills it, later openers wait for that.
bool CreateMeteredSectionFileMapping(MSECT* section, const char* name) {
    if (!section->hFileMap.Open(KernelName(kMapFormat, name), sizeof(MSECT_STATE))) return false;
    section->lpSharedInfo = static_cast<MSECT_STATE*>(section->hFileMap.data());
    MSECT_STATE* state = section->lpSharedInfo;
    if (section->hFileMap.AlreadyExisted()) {
        while (Word(state->lInitialized).load(std::memory_order_acquire) == 0)
            std::this_thread::yield();
        return true;
    }
    state->lSpinLock = 0;
    state->lThreadsWaiting = 0;
    state->lAvailableCount = 1;
    state->lMaximumCount = 1;
    Word(state->lInitialized).exchange(1, std::memory_order_release);
    return true;
}

bool InitMeteredSection(MSECT* section, const char* name) {
    return CreateMeteredSectionEvent(section, name) && CreateMeteredSectionFileMapping(section, name);
}

}  // namespace

MSECT* CreateMeteredSection(std::int32_t lInitialCount, const char* lpName) {
    if (lInitialCount < 1 || (lpName != nullptr && std::strlen(lpName) > MAX_METSECT_NAMELEN)) {
        pal::SetLastError(pal::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto section = std::make_unique<MSECT>();
    if (!InitMeteredSection(section.get(), lpName)) {
        const pal::DWORD error = pal::GetLastError();
        section.reset();  // closes whatever was made
        pal::SetLastError(error);
        return nullptr;
    }
    return section.release();
}

// A waiter counts itself in lThreadsWaiting and takes itself out again when it wakes; a
// leaver only signals while somebody is counted. Nobody resets the event, so a wake-up meant
// for one waiter can never be cleared by another thread that starts to wait: with three or
// more users this keeps a free count from being left with a sleeper nobody will wake.
// A stale signal only makes a waiter look once more.
int EnterMeteredSection(MSECT* lpMetSect) {
    if (lpMetSect == nullptr) return -1;
    MSECT_STATE* state = lpMetSect->lpSharedInfo;
    bool counted = false;
    for (;;) {
        GetMeteredSectionLock(lpMetSect);
        if (counted) {
            Word(state->lThreadsWaiting).fetch_sub(1, std::memory_order_relaxed);
            counted = false;
        }
        if (state->lAvailableCount >= 1) {
            Word(state->lAvailableCount).fetch_sub(1, std::memory_order_relaxed);  // read by a hand-over
            ReleaseMeteredSectionLock(lpMetSect);
            return 0;
        }
        Word(state->lThreadsWaiting).fetch_add(1, std::memory_order_relaxed);
        counted = true;
        ReleaseMeteredSectionLock(lpMetSect);
        if (lpMetSect->hEvent.Wait(pal::INFINITE) == pal::WAIT_TIMEOUT) {
            GetMeteredSectionLock(lpMetSect);
            Word(state->lThreadsWaiting).fetch_sub(1, std::memory_order_relaxed);
            ReleaseMeteredSectionLock(lpMetSect);
            return static_cast<int>(pal::WAIT_TIMEOUT);
        }
    }
}

int TryEnterMeteredSection(MSECT* lpMetSect) {
    if (lpMetSect == nullptr) return -1;
    MSECT_STATE* state = lpMetSect->lpSharedInfo;
    GetMeteredSectionLock(lpMetSect);
    // A free count that a woken waiter has yet to take is its: taking it would send it back to
    // sleep.
    const bool free = state->lAvailableCount >= 1 && state->lThreadsWaiting <= 0;
    if (free) Word(state->lAvailableCount).fetch_sub(1, std::memory_order_relaxed);
    ReleaseMeteredSectionLock(lpMetSect);
    return free ? 0 : static_cast<int>(pal::WAIT_TIMEOUT);
}

int LeaveMeteredSection(MSECT* lpMetSect) {
    if (lpMetSect == nullptr) return 0;
    MSECT_STATE* state = lpMetSect->lpSharedInfo;
    GetMeteredSectionLock(lpMetSect);
    if (state->lAvailableCount + 1 > state->lMaximumCount) {
        ReleaseMeteredSectionLock(lpMetSect);
        pal::SetLastError(pal::ERROR_INVALID_PARAMETER);
        return 0;
    }
    Word(state->lAvailableCount).fetch_add(1, std::memory_order_relaxed);
    const bool wake = Word(state->lThreadsWaiting).load(std::memory_order_relaxed) > 0;
    ReleaseMeteredSectionLock(lpMetSect);
    // Signalled after the spin lock is given back: the waiter it wakes takes that lock first
    // thing, and would otherwise spin (yielding) while this thread is still in the event's
    // system call, or was put off the processor in it. A waiter counted above is asleep on the
    // event or about to be, and the event keeps the signal for it.
    if (wake) lpMetSect->hEvent.Set();
    return 1;
}

void HandOverMeteredSection(MSECT* lpMetSect) {
    if (lpMetSect == nullptr) return;
    MSECT_STATE* state = lpMetSect->lpSharedInfo;
    // The leave signalled the waiters; the first to wake takes the free count. Without this,
    // the leaver takes the count again before a woken waiter has been given a processor, and
    // the waiter sleeps again for as long as the leaver goes on.
    constexpr int kMaxLooks = 256;
    for (int look = 0; look < kMaxLooks; ++look) {
        if (Word(state->lThreadsWaiting).load(std::memory_order_relaxed) <= 0 ||
            Word(state->lAvailableCount).load(std::memory_order_relaxed) <= 0)
            return;
        std::this_thread::yield();
    }
}

void CloseMeteredSection(MSECT* lpMetSect) {
    std::unique_ptr<MSECT> section(lpMetSect);
    if (section) {
        section->lpSharedInfo = nullptr;
        section->hFileMap.Close();
        section->hEvent.Close();
    }
}

}  // namespace wexshare
