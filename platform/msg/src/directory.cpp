// The window directory: one shared-memory table per user and session holding every window
// handle (its process, thread, class, title and parent) and the registered message names.
// Handles come from a counter that never goes back: its high-water mark is also kept in a small
// file in the runtime folder, so that a directory made again later in the session continues
// above every number handed out before.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "internal.h"
#include "pal/debug.h"
#include "pal/error.h"
#include "pal/session.h"
#include "pal/shared_memory.h"
#include "pal/sync.h"

namespace pal::msgimpl {
namespace {

constexpr std::uint32_t kMagic = 0x57444C50;  // "PLDW"
// The layout's version is part of the mapping's name as well, so that a program of another build
// never shares a table whose rules it does not keep (a mapping outlives its processes).
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kSlots = 16384;
constexpr std::uint32_t kMaxAtoms = 4096;
constexpr std::uint32_t kFirstHandle = 0x10000;  // keeps clear of the small special values
constexpr std::uint32_t kReserveStep = 4096;     // handles reserved per write of the counter file
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kTitleBytes = 192;
constexpr std::size_t kAtomBytes = 256;

struct Header {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t next_handle;
    std::uint32_t reserved_limit;  // the counter file holds this value
    std::uint32_t atom_count;
    std::uint32_t slot_high;  // slots at and above this were never used
    std::uint32_t unused[10];
};
static_assert(sizeof(Header) == 64);

struct Entry {
    std::uint32_t hwnd;  // 0: free
    std::uint32_t pid;
    std::uint32_t tid;
    std::uint32_t parent;
    std::uint64_t start_time;  // of the process, to tell a reused pid
    std::uint32_t title_len;   // full length; the text keeps at most kTitleBytes - 1 bytes
    std::uint32_t title_seq;   // odd while the title changes (see StoreTitle)
    char class_name[kClassBytes];
    std::uint64_t title[kTitleBytes / 8];  // text, read and written a word at a time
};
static_assert(sizeof(Entry) == 288);
static_assert(offsetof(Entry, title) % alignof(std::uint64_t) == 0);
static_assert(sizeof(Entry) % alignof(std::uint64_t) == 0);

struct Atom {
    char name[kAtomBytes];
};

constexpr std::size_t kMapSize = sizeof(Header) + sizeof(Entry) * kSlots + sizeof(Atom) * kMaxAtoms;

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

void CopyText(char* dest, std::size_t capacity, std::string_view text) {
    const std::size_t n = std::min(text.size(), capacity - 1);
    if (n > 0) std::memcpy(dest, text.data(), n);
    std::memset(dest + n, 0, capacity - n);
}

std::string_view Text(const char* s, std::size_t capacity) {
    return {s, ::strnlen(s, capacity)};
}

// A window's title changes often (a control showing each price it is given) and only its own
// process changes it, so a change takes no directory lock: the title is guarded by its own
// sequence counter instead, odd while a change is under way. A reader copies the title and
// keeps the copy only when the counter was even and the same before and after, so it sees the
// old title or the new one whole, never a mix. Writers of one entry (threads of its process)
// take turns by moving the counter to odd themselves.
//
// No fences (the thread sanitizer does not model them): the text is stored with release and
// loaded with acquire, on this machine plain moves. A reader that loads any word of a change
// thereby sees the counter's odd value that came before it, so its second look at the counter
// differs from its first.
void StoreTitle(Entry& e, std::string_view title) {
    std::atomic_ref<std::uint32_t> seq(e.title_seq);
    std::uint32_t s = seq.load(std::memory_order_relaxed);
    for (;;) {
        if ((s & 1u) != 0) {
            ::sched_yield();
            s = seq.load(std::memory_order_relaxed);
        } else if (seq.compare_exchange_weak(s, s + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
            break;
        }
    }
    char text[kTitleBytes];
    CopyText(text, kTitleBytes, title);
    for (std::size_t i = 0; i < kTitleBytes / 8; ++i) {
        std::uint64_t word;
        std::memcpy(&word, text + i * 8, 8);
        std::atomic_ref<std::uint64_t>(e.title[i]).store(word, std::memory_order_release);
    }
    std::atomic_ref<std::uint32_t>(e.title_len)
        .store(static_cast<std::uint32_t>(title.size()), std::memory_order_release);
    seq.store(s + 2, std::memory_order_release);
}

struct TitleCopy {
    std::uint32_t length = 0;  // the full length, as the entry keeps it
    char text[kTitleBytes] = {};

    std::string_view view() const { return Text(text, kTitleBytes); }
};

// A whole copy of the title of `e`; nothing when a change never finished within a second (its
// writer died in the middle of it, or is held up that long).
std::optional<TitleCopy> LoadTitle(const Entry& entry) {
    auto& e = const_cast<Entry&>(entry);  // read only: std::atomic_ref wants a mutable object
    std::atomic_ref<std::uint32_t> seq(e.title_seq);
    TitleCopy copy;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (std::uint32_t tries = 1;; ++tries) {
        const std::uint32_t before = seq.load(std::memory_order_acquire);
        if ((before & 1u) == 0) {
            for (std::size_t i = 0; i < kTitleBytes / 8; ++i) {
                const std::uint64_t word =
                    std::atomic_ref<std::uint64_t>(e.title[i]).load(std::memory_order_acquire);
                std::memcpy(copy.text + i * 8, &word, 8);
            }
            copy.length = std::atomic_ref<std::uint32_t>(e.title_len).load(std::memory_order_acquire);
            if (seq.load(std::memory_order_relaxed) == before) {
                copy.text[kTitleBytes - 1] = '\0';
                return copy;
            }
        }
        if (tries % 64 == 0) {
            if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
            ::sched_yield();
        }
    }
}

bool TitleMatches(const Entry& e, std::string_view title) {
    const auto copy = LoadTitle(e);
    if (!copy || copy->length != title.size()) return false;
    const std::size_t kept = std::min<std::size_t>(title.size(), kTitleBytes - 1);
    return EqualNoCase(copy->view(), title.substr(0, kept));
}

std::string CounterFilePath() {
    return pal::RuntimeDir() + "/" + pal::ScopedName("seq", "pal.windows");
}

std::uint32_t ReadCounterFile() {
    std::ifstream in(CounterFilePath());
    std::uint64_t value = 0;
    if (in >> value && value >= kFirstHandle && value < 0xFFFF0000u) return static_cast<std::uint32_t>(value);
    return kFirstHandle;
}

void WriteCounterFile(std::uint32_t value) {
    const std::string path = CounterFilePath();
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = std::to_string(value) + "\n";
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (ok) ::rename(tmp.c_str(), path.c_str());
}

}  // namespace

std::uint64_t ProcessStartTime(DWORD pid) {
    if (pid == 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    // Fields after the command name (which may hold blanks and brackets): state is field 3,
    // the start time field 22.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    std::uint64_t start = 0;
    for (int index = 3; rest >> field; ++index) {
        if (index == 3 && (field == "Z" || field == "X" || field == "x")) return 0;
        if (index == 22) {
            start = std::strtoull(field.c_str(), nullptr, 10);
            break;
        }
    }
    return start == 0 ? 1 : start;
}

namespace {

// Processes this one has found alive, each pinned by a process descriptor: while it does not
// report an exit, the process id still names the same process, so a liveness check costs one
// poll instead of reading /proc.
class LiveProcesses {
public:
    ~LiveProcesses() {
        for (auto& [pid, p] : known_)
            ::close(p.fd);
    }
    // The start time of `pid` when it is alive, else 0 (as ProcessStartTime).
    std::uint64_t StartTime(DWORD pid) {
        pal::MutexLock lock(mutex_);
        if (auto it = known_.find(pid); it != known_.end()) {
            pollfd p{it->second.fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 0);
            if (ready == 0) return it->second.start;
            if (ready < 0) return ProcessStartTime(pid);  // interrupted: ask /proc this time
            ::close(it->second.fd);                       // ended
            known_.erase(it);
            return 0;
        }
        const std::uint64_t start = ProcessStartTime(pid);
        if (start == 0) return 0;
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
        if (fd < 0) return start;
        // The descriptor must name the process whose start time was read.
        if (ProcessStartTime(pid) != start) {
            ::close(fd);
            return ProcessStartTime(pid);
        }
        if (known_.size() >= kSweepAt) Sweep();
        known_.emplace(pid, Known{fd, start});
        return start;
    }

private:
    struct Known {
        int fd;
        std::uint64_t start;
    };
    static constexpr std::size_t kSweepAt = 64;

    // Lets go of the processes that have ended since they were last asked about.
    void Sweep() PAL_REQUIRES(mutex_) {
        for (auto it = known_.begin(); it != known_.end();) {
            pollfd p{it->second.fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                ::close(it->second.fd);
                it = known_.erase(it);
            } else {
                ++it;
            }
        }
    }
    pal::Mutex mutex_;
    std::unordered_map<DWORD, Known> known_ PAL_GUARDED_BY(mutex_);
};

LiveProcesses& Live() {
    static LiveProcesses live;
    return live;
}

}  // namespace

struct Directory::Impl {
    pal::SharedMemory shm;
    pal::NamedMutex mutex;
    bool ready = false;
    DWORD self_pid = static_cast<DWORD>(::getpid());
    std::uint64_t self_start = 0;
    // Registered names this process already knows (lower-cased).
    pal::Mutex atoms_mutex;
    std::unordered_map<std::string, UINT> atom_cache PAL_GUARDED_BY(atoms_mutex);

    Header& header() { return *static_cast<Header*>(shm.data()); }
    Entry* entries() { return reinterpret_cast<Entry*>(static_cast<char*>(shm.data()) + sizeof(Header)); }
    Atom* atoms() { return reinterpret_cast<Atom*>(reinterpret_cast<char*>(entries() + kSlots)); }

    // Holds the directory mutex; a mutex abandoned by a dead owner is taken over.
    class Lock {
    public:
        explicit Lock(pal::NamedMutex& m) : m_(m) {
            const DWORD w = m_.Wait(pal::INFINITE);
            owned_ = w == pal::WAIT_OBJECT_0 || w == pal::WAIT_ABANDONED;
        }
        ~Lock() {
            if (owned_) m_.Release();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        bool owned() const { return owned_; }

    private:
        pal::NamedMutex& m_;
        bool owned_ = false;
    };

    // One entry, asked once (no cache of start times needed).
    bool IsDead(const Entry& e) { return e.pid != self_pid && Live().StartTime(e.pid) != e.start_time; }

    bool IsDead(const Entry& e, std::map<DWORD, std::uint64_t>& cache) {
        if (e.pid == self_pid) return false;
        auto it = cache.find(e.pid);
        if (it == cache.end()) it = cache.emplace(e.pid, Live().StartTime(e.pid)).first;
        return it->second != e.start_time;
    }

    // Clears every entry of `pid` (lock held). The socket of a process that has ended goes too.
    void ClearProcess(DWORD pid) {
        Entry* e = entries();
        const std::uint32_t high = std::min(header().slot_high, kSlots);
        std::vector<DWORD> threads{pid};
        for (std::uint32_t i = 0; i < high; ++i) {
            if (e[i].hwnd != 0 && e[i].pid == pid) {
                threads.push_back(e[i].tid);
                std::memset(&e[i], 0, sizeof(Entry));
            }
        }
        if (pid != self_pid && ProcessStartTime(pid) == 0) {
            std::sort(threads.begin(), threads.end());
            threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
            for (DWORD tid : threads)
                ::unlink(RemoteHost::SocketPath(pid, tid).c_str());
        }
    }

    // Clears the entries of every process that has ended (lock held).
    void ClearDead() {
        std::map<DWORD, std::uint64_t> cache;
        std::vector<DWORD> dead;
        Entry* e = entries();
        const std::uint32_t high = std::min(header().slot_high, kSlots);
        for (std::uint32_t i = 0; i < high; ++i) {
            if (e[i].hwnd != 0 && IsDead(e[i], cache)) dead.push_back(e[i].pid);
        }
        std::sort(dead.begin(), dead.end());
        dead.erase(std::unique(dead.begin(), dead.end()), dead.end());
        for (DWORD pid : dead)
            ClearProcess(pid);
    }

    // The next handle whose slot is free (lock held); 0 when every slot is taken.
    HWND NextHandle() {
        Header& h = header();
        Entry* e = entries();
        for (std::uint32_t tries = 0; tries < kSlots; ++tries) {
            std::uint32_t handle = h.next_handle++;
            if (handle < kFirstHandle || handle >= 0xFFFF0000u) {
                // The 32-bit space is used up; this takes billions of windows in one session.
                pal::OutputDebugString("pal: window handle counter wrapped");
                handle = kFirstHandle;
                h.next_handle = kFirstHandle + 1;
            }
            if (h.next_handle > h.reserved_limit) {
                h.reserved_limit = h.next_handle + kReserveStep;
                WriteCounterFile(h.reserved_limit);
            }
            if (e[handle % kSlots].hwnd == 0) return handle;
        }
        return 0;
    }
};

Directory& Directory::Instance() {
    static Directory directory;
    return directory;
}

Directory::Directory() : impl_(std::make_unique<Impl>()) {
    impl_->self_start = ProcessStartTime(impl_->self_pid);
    if (!impl_->mutex.Open("pal.windows.lock") ||
        !impl_->shm.Open("pal.windows." + std::to_string(kVersion), kMapSize)) {
        pal::OutputDebugString("pal: the window directory cannot be opened");
        return;
    }
    Impl::Lock lock(impl_->mutex);
    if (!lock.owned()) return;
    Header& h = impl_->header();
    if (h.magic == 0) {
        h.version = kVersion;
        h.next_handle = ReadCounterFile();
        h.reserved_limit = h.next_handle;
        h.atom_count = 0;
        h.slot_high = 0;
        h.magic = kMagic;
    }
    if (h.magic != kMagic || h.version != kVersion) {
        pal::OutputDebugString("pal: the window directory has an unknown layout");
        return;
    }
    impl_->ready = true;
}

Directory::~Directory() {
    // Windows still open at exit leave with the process.
    if (impl_->ready) RemoveProcess(impl_->self_pid);
}

HWND Directory::Add(std::string_view class_name, std::string_view title, DWORD tid,
                    const std::function<void(HWND)>& publish) {
    if (!impl_->ready) {
        pal::SetLastError(pal::ERROR_INVALID_HANDLE);
        return 0;
    }
    Impl::Lock lock(impl_->mutex);
    if (!lock.owned()) {
        pal::SetLastError(pal::ERROR_INVALID_HANDLE);
        return 0;
    }
    HWND handle = impl_->NextHandle();
    if (handle == 0) {
        impl_->ClearDead();
        handle = impl_->NextHandle();
    }
    if (handle == 0) {
        pal::SetLastError(pal::ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const std::uint32_t slot = handle % kSlots;
    Entry& e = impl_->entries()[slot];
    e.pid = impl_->self_pid;
    e.tid = tid;
    e.parent = 0;
    e.start_time = impl_->self_start;
    CopyText(e.class_name, kClassBytes, class_name);
    // A free entry has no writer: whatever its counter was left at, it starts even.
    std::atomic_ref<std::uint32_t>(e.title_seq).store(0, std::memory_order_relaxed);
    StoreTitle(e, title);
    if (slot >= impl_->header().slot_high) impl_->header().slot_high = slot + 1;
    publish(handle);
    // Last, so that a change of title (which takes no lock) finds the entry whole.
    std::atomic_ref<std::uint32_t>(e.hwnd).store(handle, std::memory_order_release);
    return handle;
}

void Directory::Remove(HWND hwnd) {
    if (!impl_->ready || hwnd == 0) return;
    Impl::Lock lock(impl_->mutex);
    if (!lock.owned()) return;
    Entry& e = impl_->entries()[hwnd % kSlots];
    if (e.hwnd == hwnd) std::memset(&e, 0, sizeof(Entry));
}

void Directory::RemoveProcess(DWORD pid) {
    if (!impl_->ready) return;
    Impl::Lock lock(impl_->mutex);
    if (!lock.owned()) return;
    impl_->ClearProcess(pid);
}

bool Directory::SetTitle(HWND hwnd, std::string_view title) {
    if (!impl_->ready || hwnd == 0) return false;
    // No directory lock (see StoreTitle). Only the window's own process changes its title, and
    // its entry stays while the window lives: others clear it only when the process has ended.
    Entry& e = impl_->entries()[hwnd % kSlots];
    if (std::atomic_ref<std::uint32_t>(e.hwnd).load(std::memory_order_acquire) != hwnd ||
        e.pid != impl_->self_pid)
        return false;
    StoreTitle(e, title);
    return true;
}

bool Directory::SetParent(HWND hwnd, HWND parent) {
    if (!impl_->ready || hwnd == 0) return false;
    Impl::Lock lock(impl_->mutex);
    if (!lock.owned()) return false;
    Entry& e = impl_->entries()[hwnd % kSlots];
    if (e.hwnd != hwnd) return false;
    e.parent = parent;
    return true;
}

std::optional<DirInfo> Directory::Lookup(HWND hwnd, bool (*connected)(DWORD pid)) {
    return Read(hwnd, connected, true);
}

std::optional<DirInfo> Directory::Locate(HWND hwnd, bool (*connected)(DWORD pid)) {
    return Read(hwnd, connected, false);
}

std::optional<DirInfo> Directory::Read(HWND hwnd, bool (*connected)(DWORD pid), bool texts) {
    if (!impl_->ready || hwnd == 0) return std::nullopt;
    Impl::Lock lock(impl_->mutex);
    if (!lock.owned()) return std::nullopt;
    Entry& e = impl_->entries()[hwnd % kSlots];
    if (e.hwnd != hwnd) return std::nullopt;
    const bool known = connected != nullptr && e.pid != impl_->self_pid && connected(e.pid);
    if (!known && impl_->IsDead(e)) {
        impl_->ClearProcess(e.pid);
        return std::nullopt;
    }
    DirInfo info;
    info.hwnd = e.hwnd;
    info.pid = e.pid;
    info.tid = e.tid;
    info.parent = e.parent;
    if (texts) {
        info.class_name = std::string(Text(e.class_name, kClassBytes));
        if (auto copy = LoadTitle(e)) info.title = std::string(copy->view());
    }
    return info;
}

HWND Directory::Find(const char* class_name, const char* title) {
    if (!impl_->ready) return 0;
    Impl::Lock lock(impl_->mutex);
    if (!lock.owned()) return 0;
    std::map<DWORD, std::uint64_t> cache;
    std::vector<DWORD> dead;
    HWND best = 0;
    Entry* e = impl_->entries();
    const std::uint32_t high = std::min(impl_->header().slot_high, kSlots);
    for (std::uint32_t i = 0; i < high; ++i) {
        const Entry& x = e[i];
        if (x.hwnd == 0 || x.parent != 0) continue;
        if (class_name != nullptr && !EqualNoCase(Text(x.class_name, kClassBytes), class_name)) continue;
        if (title != nullptr && !TitleMatches(x, title)) continue;
        if (impl_->IsDead(x, cache)) {
            dead.push_back(x.pid);
            continue;
        }
        best = std::max(best, x.hwnd);
    }
    for (DWORD pid : dead)
        impl_->ClearProcess(pid);
    return best;
}

void Directory::CleanIfDead(DWORD pid) {
    if (!impl_->ready || pid == impl_->self_pid || ProcessStartTime(pid) != 0) return;
    Impl::Lock lock(impl_->mutex);
    if (!lock.owned()) return;
    impl_->ClearProcess(pid);
}

UINT Directory::RegisterMessage(std::string_view name) {
    if (name.empty() || name.size() >= kAtomBytes) {
        pal::SetLastError(pal::ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    {
        pal::MutexLock guard(impl_->atoms_mutex);
        if (auto it = impl_->atom_cache.find(key); it != impl_->atom_cache.end()) return it->second;
    }
    if (!impl_->ready) {
        pal::SetLastError(pal::ERROR_INVALID_HANDLE);
        return 0;
    }
    UINT number = 0;
    {
        Impl::Lock lock(impl_->mutex);
        if (!lock.owned()) return 0;
        Header& h = impl_->header();
        Atom* atoms = impl_->atoms();
        const std::uint32_t count = std::min(h.atom_count, kMaxAtoms);
        for (std::uint32_t i = 0; i < count && number == 0; ++i) {
            if (EqualNoCase(Text(atoms[i].name, kAtomBytes), name)) number = kFirstRegisteredMessage + i;
        }
        if (number == 0) {
            if (count >= kMaxAtoms) {
                pal::SetLastError(pal::ERROR_NOT_ENOUGH_MEMORY);
                return 0;
            }
            CopyText(atoms[count].name, kAtomBytes, name);
            h.atom_count = count + 1;
            number = kFirstRegisteredMessage + count;
        }
    }
    pal::MutexLock guard(impl_->atoms_mutex);
    impl_->atom_cache.emplace(std::move(key), number);
    return number;
}

}  // namespace pal::msgimpl
