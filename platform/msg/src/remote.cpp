// Messages between processes. Each thread that owns windows listens on a Unix-domain socket of
// its own in the runtime folder (mode 0600; the main thread's is the process's socket), and the
// thread reads the connections accepted there itself, in its own event loop or while it waits
// on a send: a message from another process wakes only the thread that handles it. A thread's
// sends go out on connections of its own, one per peer thread, which it reads while it waits
// for the answer. Posted and notify messages go out on one connection per peer thread shared by
// the process's threads (so that they keep their order), which a small I/O thread watches for
// the peer's end and for room when a backlog waits. Peers must run as the same user
// (SO_PEERCRED), frames have a fixed header and a bounded payload, and only WM_COPYDATA carries
// bytes.
//
// No writer ever waits for a peer to read: what the socket does not take at once is kept in
// the connection's backlog and written by the connection's reader when the socket has room
// again, so a stopped or stuck peer holds up nobody but its own senders. Posted messages to one
// peer are bounded like a Windows message queue; past the bound PostMessage fails.

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "internal.h"
#include "pal/debug.h"
#include "pal/error.h"
#include "pal/session.h"

namespace pal::msgimpl {
namespace {

constexpr std::uint32_t kWireMagic = 0x4D4C4150;  // "PALM"
// Largest WM_COPYDATA payload accepted from a peer; a larger length ends the connection.
constexpr std::uint32_t kMaxPayload = 16u << 20;
constexpr std::uint32_t kFlagCopyData = 1;
constexpr std::uint32_t kFlagOk = 2;
// Posted messages a peer that does not read may have waiting in our backlog (the length of a
// Windows message queue); a post beyond it fails with ERROR_NOT_ENOUGH_QUOTA.
constexpr std::size_t kPostBacklog = 10000;

struct WireHeader {
    std::uint32_t magic;
    std::uint32_t kind;  // RemoteKind
    std::uint64_t seq;   // matches an answer to its send
    std::uint32_t hwnd;
    std::uint32_t msg;
    std::uint64_t wparam;
    std::int64_t lparam;  // the result in an answer
    std::uint64_t data;   // WM_COPYDATA's dwData
    std::uint32_t size;   // payload bytes that follow
    std::uint32_t flags;
    std::uint32_t error;  // an answer's error code when not ok
    std::uint32_t pid;    // sender
};
static_assert(sizeof(WireHeader) == 64);

using Clock = std::chrono::steady_clock;

// Keys of the I/O thread's epoll set: the wake descriptor, then one per shared connection.
constexpr std::uint64_t kWakeKey = 0;
constexpr std::uint64_t kFirstConnKey = 2;
constexpr std::uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP;

}  // namespace

// The connections and their waiting calls (not file-local: RemoteHost::Impl holds them).
struct Pending {
    CompletionPtr completion;
    std::shared_ptr<ThreadQueue> waiter;
};

struct Conn {
    int fd = -1;
    int epfd = -1;          // the epoll set that watches it (its reader's)
    std::uint64_t key = 0;  // in that set
    DWORD pid = 0;          // the peer
    DWORD tid = 0;          // the peer's thread, for a connection we made
    bool outgoing = false;  // we connected (we send requests and read answers)
    bool counted = false;   // counted in the peers of RemoteHost::Connected
    pal::Mutex write_mutex;
    std::vector<char> out PAL_GUARDED_BY(write_mutex);   // bytes the socket has not taken yet, in order
    std::size_t out_at PAL_GUARDED_BY(write_mutex) = 0;  // start of the unwritten part of `out`
    bool has_out PAL_GUARDED_BY(write_mutex) = false;    // `out` holds bytes: the I/O thread waits for room
    std::vector<char> in;                                // I/O thread only
    pal::Mutex pending_mutex;
    bool closed PAL_GUARDED_BY(pending_mutex) = false;
    std::unordered_map<std::uint64_t, Pending> pending PAL_GUARDED_BY(pending_mutex);
};
using ConnPtr = std::shared_ptr<Conn>;

namespace {

std::size_t Unwritten(const Conn& conn) PAL_REQUIRES(conn.write_mutex) {
    return conn.out.size() - conn.out_at;
}

// Writes what the socket takes without waiting; the number of bytes written, or -1 when the
// connection failed.
ssize_t WriteSome(int fd, iovec* iov, int count) {
    msghdr mh{};
    mh.msg_iov = iov;
    mh.msg_iovlen = static_cast<std::size_t>(count);
    for (;;) {
        const ssize_t n = ::sendmsg(fd, &mh, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

// Writes the backlog; false when the connection failed.
bool FlushLocked(Conn& conn) PAL_REQUIRES(conn.write_mutex) {
    while (Unwritten(conn) > 0) {
        iovec iov{conn.out.data() + conn.out_at, Unwritten(conn)};
        const ssize_t n = WriteSome(conn.fd, &iov, 1);
        if (n < 0) return false;
        if (n == 0) break;
        conn.out_at += static_cast<std::size_t>(n);
    }
    if (Unwritten(conn) == 0) {
        conn.out.clear();
        conn.out_at = 0;
    } else if (conn.out_at >= (1u << 20)) {
        conn.out.erase(conn.out.begin(), conn.out.begin() + static_cast<std::ptrdiff_t>(conn.out_at));
        conn.out_at = 0;
    }
    conn.has_out = Unwritten(conn) > 0;
    return true;
}

// Sets the events the connection's reader waits for.
void WatchLocked(const Conn& conn, std::uint32_t events) PAL_REQUIRES(conn.write_mutex) {
    if (conn.fd < 0) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = conn.key;
    ::epoll_ctl(conn.epfd, EPOLL_CTL_MOD, conn.fd, &ev);
}

enum class Queued { Ok, Full, Failed };

// Hands a whole frame to the connection without waiting: written at once when nothing is
// waiting before it, else (and for what the socket does not take) kept in the backlog. With
// `limit`, a frame that would make the backlog longer than `limit` bytes is refused whole.
// When the backlog starts, the connection's reader is told to wait for room.
Queued QueueFrame(Conn& conn, const WireHeader& header, const void* payload, std::size_t size,
                  std::size_t limit) {
    pal::MutexLock lock(conn.write_mutex);
    if (conn.fd < 0) return Queued::Failed;
    const std::size_t frame = sizeof(header) + size;
    std::size_t written = 0;
    if (Unwritten(conn) == 0) {
        iovec parts[2] = {{const_cast<WireHeader*>(&header), sizeof(header)},
                          {const_cast<void*>(payload), size}};
        const ssize_t n = WriteSome(conn.fd, parts, size > 0 ? 2 : 1);
        if (n < 0) return Queued::Failed;
        written = static_cast<std::size_t>(n);
        if (written == frame) return Queued::Ok;
    } else if (limit != 0 && Unwritten(conn) + frame > limit) {
        return Queued::Full;
    }
    const auto* head = reinterpret_cast<const char*>(&header);
    if (written < sizeof(header)) conn.out.insert(conn.out.end(), head + written, head + sizeof(header));
    const std::size_t body_done = written > sizeof(header) ? written - sizeof(header) : 0;
    if (size > body_done) {
        const auto* body = static_cast<const char*>(payload);
        conn.out.insert(conn.out.end(), body + body_done, body + size);
    }
    if (!conn.has_out) {
        conn.has_out = true;
        WatchLocked(conn, kReadEvents | EPOLLOUT);
    }
    return Queued::Ok;
}

bool PeerIsSameUser(int fd, DWORD expected_pid) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (cred.uid != ::geteuid()) return false;
    return expected_pid == 0 || static_cast<DWORD>(cred.pid) == expected_pid;
}

DWORD PeerPid(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return 0;
    return static_cast<DWORD>(cred.pid);
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
    addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

struct RemoteHost::Impl {
    pal::Mutex mutex;  // the I/O thread's tables below
    int wake_fd = -1;
    int epoll_fd = -1;
    std::thread io;
    std::atomic<bool> stop{false};
    // The shared connections for posted and notify messages, by epoll key and by peer thread.
    std::unordered_map<std::uint64_t, ConnPtr> conns PAL_GUARDED_BY(mutex);
    std::uint64_t next_key PAL_GUARDED_BY(mutex) = kFirstConnKey;
    std::map<std::pair<DWORD, DWORD>, ConnPtr> outgoing PAL_GUARDED_BY(mutex);
    // Open connections we made, per peer process, under a lock of their own that is never held
    // while waiting: asked under the window directory's lock, which must not wait for a connect.
    pal::Mutex peers_mutex;
    std::unordered_map<DWORD, int> peers PAL_GUARDED_BY(peers_mutex);
    std::atomic<std::uint64_t> next_seq{1};
    const DWORD self_pid = static_cast<DWORD>(::getpid());

    void Wake() {
        if (wake_fd < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof(one));
    }

    static bool Watch(int epfd, int fd, std::uint64_t key, std::uint32_t events) {
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = key;
        return ::epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &ev) == 0;
    }

    // Starts the I/O thread.
    bool StartIo() PAL_REQUIRES(mutex) {
        if (io.joinable()) return true;
        if (epoll_fd < 0) epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
        if (epoll_fd < 0) return false;
        if (wake_fd < 0) {
            wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (wake_fd < 0) return false;
            if (!Watch(epoll_fd, wake_fd, kWakeKey, EPOLLIN)) {
                ::close(wake_fd);
                wake_fd = -1;
                return false;
            }
        }
        io = std::thread([this] { Run(); });
        return true;
    }

    void CountPeer(DWORD pid, int delta) {
        pal::MutexLock lock(peers_mutex);
        if ((peers[pid] += delta) <= 0) peers.erase(pid);
    }

    // Ends a connection: senders waiting on it fail, and a peer that has ended leaves the
    // window directory. `reader` is the thread that reads it, null for the I/O thread's.
    void Close(const ConnPtr& conn, ThreadQueue* reader) {
        if (reader != nullptr) {
            reader->port.conns.erase(conn->key);
            if (auto it = reader->port.sends.find({conn->pid, conn->tid});
                it != reader->port.sends.end() && it->second == conn)
                reader->port.sends.erase(it);
        } else {
            pal::MutexLock lock(mutex);
            conns.erase(conn->key);
            if (auto it = outgoing.find({conn->pid, conn->tid}); it != outgoing.end() && it->second == conn)
                outgoing.erase(it);
        }
        {
            pal::MutexLock lock(conn->write_mutex);
            if (conn->fd >= 0) {
                ::epoll_ctl(conn->epfd, EPOLL_CTL_DEL, conn->fd, nullptr);
                ::close(conn->fd);
            }
            conn->fd = -1;
        }
        if (conn->counted) CountPeer(conn->pid, -1);
        std::unordered_map<std::uint64_t, Pending> pending;
        {
            pal::MutexLock lock(conn->pending_mutex);
            conn->closed = true;
            pending.swap(conn->pending);
        }
        for (auto& [seq, p] : pending)
            p.waiter->Complete(p.completion, 0, false, ERROR_PIPE_NOT_CONNECTED);
        if (conn->pid != 0) Directory::Instance().CleanIfDead(conn->pid);
    }

    // Queues a frame (QueueFrame); a connection that failed is shut down, and its reader then
    // ends it.
    static Queued Queue(Conn& conn, const WireHeader& header, const void* payload, std::size_t size,
                        std::size_t limit) {
        const Queued q = QueueFrame(conn, header, payload, size, limit);
        if (q == Queued::Failed) {
            pal::MutexLock lock(conn.write_mutex);
            if (conn.fd >= 0) ::shutdown(conn.fd, SHUT_RDWR);
        }
        return q;
    }

    void Answer(Conn& conn, std::uint64_t seq, LRESULT result, bool ok, DWORD error) {
        WireHeader h{};
        h.magic = kWireMagic;
        h.kind = static_cast<std::uint32_t>(RemoteKind::Reply);
        h.seq = seq;
        h.lparam = result;
        h.flags = ok ? kFlagOk : 0;
        h.error = ok ? 0 : error;
        h.pid = self_pid;
        // A sender waits for every answer, so answers are never refused.
        Queue(conn, h, nullptr, 0, 0);
    }

    void OnRequest(const ConnPtr& conn, const WireHeader& h, std::vector<char> payload) {
        const auto kind = static_cast<RemoteKind>(h.kind);
        const HWND hwnd = h.hwnd;
        auto entry = LocalFind(hwnd);
        if (kind == RemoteKind::Post) {
            if (entry) entry->owner->PostMessage(hwnd, h.msg, h.wparam, h.lparam);
            return;
        }
        if (!entry) {
            if (kind == RemoteKind::Send) Answer(*conn, h.seq, 0, false, ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        auto item = std::make_shared<SentItem>();
        item->hwnd = hwnd;
        item->msg = h.msg;
        item->wparam = h.wparam;
        item->lparam = h.lparam;
        if ((h.flags & kFlagCopyData) != 0) {
            item->bytes = std::move(payload);
            item->has_copydata = true;
            item->copydata.dwData = h.data;
            item->copydata.cbData = h.size;
            item->copydata.lpData = item->bytes.empty() ? nullptr : item->bytes.data();
            item->lparam = reinterpret_cast<LPARAM>(&item->copydata);
        }
        if (kind == RemoteKind::Send) {
            const std::uint64_t seq = h.seq;
            std::weak_ptr<Conn> weak = conn;
            item->done = [this, weak, seq](LRESULT result, bool ok) {
                if (auto c = weak.lock()) Answer(*c, seq, result, ok, ERROR_INVALID_WINDOW_HANDLE);
            };
        }
        if (!entry->owner->PushSent(item) && kind == RemoteKind::Send) {
            Answer(*conn, h.seq, 0, false, ERROR_INVALID_WINDOW_HANDLE);
        }
    }

    static void OnReply(Conn& conn, const WireHeader& h) {
        Pending p;
        {
            pal::MutexLock lock(conn.pending_mutex);
            auto it = conn.pending.find(h.seq);
            if (it == conn.pending.end()) return;  // the sender gave up (time-out)
            p = std::move(it->second);
            conn.pending.erase(it);
        }
        const bool ok = (h.flags & kFlagOk) != 0;
        p.waiter->Complete(p.completion, ok ? static_cast<LRESULT>(h.lparam) : 0, ok, h.error);
    }

    // Reads what the connection has; false when it ended or sent something malformed.
    bool Read(const ConnPtr& conn) {
        char buffer[65536];
        for (;;) {
            const int fd = conn->fd;
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n == 0) return false;
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return false;
            }
            conn->in.insert(conn->in.end(), buffer, buffer + n);
            if (!Parse(conn)) return false;
            if (static_cast<std::size_t>(n) < sizeof(buffer)) break;
        }
        return true;
    }

    bool Parse(const ConnPtr& conn) {
        std::size_t used = 0;
        auto& in = conn->in;
        while (in.size() - used >= sizeof(WireHeader)) {
            WireHeader h;
            std::memcpy(&h, in.data() + used, sizeof(h));
            if (h.magic != kWireMagic || h.size > kMaxPayload) return false;
            const auto kind = static_cast<RemoteKind>(h.kind);
            const bool reply = kind == RemoteKind::Reply;
            if (reply != conn->outgoing) return false;
            if (!reply && kind != RemoteKind::Send && kind != RemoteKind::Post && kind != RemoteKind::Notify)
                return false;
            if ((h.flags & kFlagCopyData) == 0 && h.size != 0) return false;
            if (in.size() - used < sizeof(h) + h.size) break;
            const char* body = in.data() + used + sizeof(h);
            used += sizeof(h) + h.size;
            if (reply) {
                OnReply(*conn, h);
            } else {
                OnRequest(conn, h, std::vector<char>(body, body + h.size));
            }
        }
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    }

    // Serves what epoll reported for a connection: room for its backlog, bytes or its end.
    void OnConnEvent(const ConnPtr& conn, std::uint32_t revents, ThreadQueue* reader) {
        if ((revents & EPOLLOUT) != 0) {
            pal::MutexLock lock(conn->write_mutex);
            if (conn->fd >= 0) {
                if (!FlushLocked(*conn))
                    ::shutdown(conn->fd, SHUT_RDWR);
                else if (!conn->has_out)
                    WatchLocked(*conn, kReadEvents);
            }
        }
        if ((revents & ~static_cast<std::uint32_t>(EPOLLOUT)) != 0 && !Read(conn)) Close(conn, reader);
    }

    // Accepts the connections waiting on `queue`'s socket; they join the thread's epoll set.
    void Accept(ThreadQueue& queue) {
        ThreadPort& port = queue.port;
        for (;;) {
            const int fd = ::accept4(port.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (!PeerIsSameUser(fd, 0)) {
                pal::OutputDebugString("pal: refused a message connection from another user");
                ::close(fd);
                continue;
            }
            auto conn = std::make_shared<Conn>();
            conn->fd = fd;
            conn->pid = PeerPid(fd);
            conn->epfd = queue.epoll_fd();
            conn->key = port.next_key++;
            if (!Watch(conn->epfd, fd, conn->key, kReadEvents)) {
                ::close(fd);
                continue;
            }
            port.conns.emplace(conn->key, std::move(conn));
        }
    }

    void Run() {
        constexpr int kEvents = 64;
        epoll_event events[kEvents];
        while (!stop.load()) {
            const int n = ::epoll_wait(epoll_fd, events, kEvents, -1);
            if (n < 0) {
                if (errno == EINTR) continue;
                pal::OutputDebugString("pal: message poll failed");
                return;
            }
            for (int i = 0; i < n; ++i) {
                const std::uint64_t key = events[i].data.u64;
                if (key == kWakeKey) {
                    std::uint64_t value = 0;
                    [[maybe_unused]] ssize_t r = ::read(wake_fd, &value, sizeof(value));
                    continue;
                }
                ConnPtr conn;
                {
                    pal::MutexLock lock(mutex);
                    if (auto it = conns.find(key); it != conns.end()) conn = it->second;
                }
                if (conn) OnConnEvent(conn, events[i].events, nullptr);  // else closed earlier in this round
            }
        }
    }

    // A connected socket to the socket of thread `tid` of process `pid` (non-blocking), or -1
    // with SetLastError.
    static int ConnectSocket(DWORD pid, DWORD tid) {
        sockaddr_un addr;
        if (!FillAddress(SocketPath(pid, tid), addr)) {
            SetLastError(ERROR_PIPE_NOT_CONNECTED);
            return -1;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return -1;
        }
        // A listener that does not accept within this time counts as gone.
        timeval tv{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        int rc;
        do {
            rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
        } while (rc != 0 && errno == EINTR);
        if (rc != 0 || !PeerIsSameUser(fd, pid)) {
            ::close(fd);
            SetLastError(ERROR_PIPE_NOT_CONNECTED);
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return fd;
    }

    // A new connection to thread `tid` of process `pid`, watched for reading in `epfd` under the
    // next of `next_key`. Null with SetLastError on failure.
    static ConnPtr Connect(DWORD pid, DWORD tid, int epfd, std::uint64_t& next_key) {
        const int fd = ConnectSocket(pid, tid);
        if (fd < 0) return nullptr;
        auto conn = std::make_shared<Conn>();
        conn->fd = fd;
        conn->pid = pid;
        conn->tid = tid;
        conn->outgoing = true;
        conn->epfd = epfd;
        conn->key = next_key++;
        if (!Watch(epfd, fd, conn->key, kReadEvents)) {
            ::close(fd);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return conn;
    }

    // The process's shared connection to thread `tid` of process `pid` for posted and notify
    // messages, made when needed. Null with SetLastError on failure.
    ConnPtr SharedConn(DWORD pid, DWORD tid) {
        pal::MutexLock lock(mutex);
        if (auto it = outgoing.find({pid, tid}); it != outgoing.end()) return it->second;
        if (!StartIo()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        ConnPtr conn = Connect(pid, tid, epoll_fd, next_key);
        if (!conn) return nullptr;
        conns.emplace(conn->key, conn);
        outgoing[{pid, tid}] = conn;
        conn->counted = true;
        CountPeer(pid, 1);
        return conn;
    }

    // The calling thread's connection for its sends to thread `tid` of process `pid`, made when
    // needed. Null with SetLastError on failure.
    ConnPtr SendConn(ThreadQueue& queue, DWORD pid, DWORD tid) {
        ThreadPort& port = queue.port;
        if (auto it = port.sends.find({pid, tid}); it != port.sends.end()) return it->second;
        if (queue.epoll_fd() < 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        ConnPtr conn = Connect(pid, tid, queue.epoll_fd(), port.next_key);
        if (!conn) return nullptr;
        port.conns.emplace(conn->key, conn);
        port.sends[{pid, tid}] = conn;
        conn->counted = true;
        CountPeer(pid, 1);
        return conn;
    }
};

RemoteHost& RemoteHost::Instance() {
    // The process's tables must outlive the I/O thread, which this destructor stops.
    (void)Directory::Instance();
    LocalFind(0);
    static RemoteHost host;
    return host;
}

RemoteHost::RemoteHost() : impl_(std::make_unique<Impl>()) {}

RemoteHost::~RemoteHost() {
    {
        pal::MutexLock lock(impl_->mutex);
        impl_->stop = true;
        impl_->Wake();
    }
    if (impl_->io.joinable()) impl_->io.join();
    pal::MutexLock lock(impl_->mutex);
    for (auto& [key, conn] : impl_->conns) {
        pal::MutexLock write_lock(conn->write_mutex);
        if (conn->fd >= 0) ::close(conn->fd);
        conn->fd = -1;
    }
    if (impl_->wake_fd >= 0) ::close(impl_->wake_fd);
    if (impl_->epoll_fd >= 0) ::close(impl_->epoll_fd);
}

std::string RemoteHost::SocketPath(DWORD pid, DWORD tid) {
    const std::string dir = pal::RuntimeDir();
    if (dir.empty()) return {};
    std::string name = "pal-msg-" + std::to_string(pid);
    if (tid != pid) name += "-" + std::to_string(tid);
    std::string path = dir + "/" + pal::ScopedName("sock", name);
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        // A long runtime folder or session name: a shorter name that is still unique per session.
        path = dir + "/m" + std::to_string(pid) + (tid != pid ? "-" + std::to_string(tid) : std::string()) +
               "-" + std::to_string(std::hash<std::string>{}(path)&0xFFFFFFFFu);
    }
    return path;
}

bool RemoteHost::EnsureListening(ThreadQueue& queue) {
    ThreadPort& port = queue.port;
    if (port.listen_fd >= 0) return true;
    if (queue.epoll_fd() < 0) return false;
    const std::string path = SocketPath(impl_->self_pid, queue.tid());
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
        pal::OutputDebugString("pal: no usable path for the message socket");
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    ::unlink(path.c_str());  // left by an earlier process with our pid
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0 ||
        !Impl::Watch(queue.epoll_fd(), fd, kPortListenKey, EPOLLIN)) {
        pal::OutputDebugString(std::string("pal: the message socket cannot listen: ") + std::strerror(errno));
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    port.listen_fd = fd;
    port.listen_path = path;
    return true;
}

void RemoteHost::OnPortEvent(ThreadQueue& queue, std::uint64_t key, std::uint32_t events) {
    if (key == kPortListenKey) {
        if (queue.port.listen_fd >= 0) impl_->Accept(queue);
        return;
    }
    auto it = queue.port.conns.find(key);
    if (it == queue.port.conns.end()) return;  // closed earlier in this round
    const ConnPtr conn = it->second;
    impl_->OnConnEvent(conn, events, &queue);
}

void RemoteHost::ClosePort(ThreadQueue& queue) {
    ThreadPort& port = queue.port;
    if (port.listen_fd >= 0) {
        ::epoll_ctl(queue.epoll_fd(), EPOLL_CTL_DEL, port.listen_fd, nullptr);
        ::close(port.listen_fd);
        ::unlink(port.listen_path.c_str());
        port.listen_fd = -1;
        port.listen_path.clear();
    }
    std::vector<ConnPtr> conns;
    for (auto& [key, conn] : port.conns)
        conns.push_back(conn);
    for (auto& conn : conns)
        impl_->Close(conn, &queue);
}

bool RemoteHost::Send(DWORD pid, DWORD tid, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
                      std::optional<Clock::time_point> deadline, LRESULT& result) {
    WireHeader h{};
    h.magic = kWireMagic;
    h.kind = static_cast<std::uint32_t>(RemoteKind::Send);
    h.hwnd = hwnd;
    h.msg = msg;
    h.wparam = wparam;
    h.lparam = lparam;
    h.pid = impl_->self_pid;
    const void* payload = nullptr;
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (cds == nullptr || (cds->cbData > 0 && cds->lpData == nullptr) || cds->cbData > kMaxPayload) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        h.flags = kFlagCopyData;
        h.data = cds->dwData;
        h.size = cds->cbData;
        h.lparam = 0;
        payload = cds->lpData;
    }
    auto waiter = ThreadQueue::Current();
    if (!waiter) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    ConnPtr conn = impl_->SendConn(*waiter, pid, tid);
    if (!conn) {
        const DWORD error = GetLastError();
        Directory::Instance().CleanIfDead(pid);
        SetLastError(error);
        return false;
    }
    h.seq = impl_->next_seq++;
    auto completion = std::make_shared<Completion>();
    {
        pal::MutexLock lock(conn->pending_mutex);
        if (conn->closed) {
            SetLastError(ERROR_PIPE_NOT_CONNECTED);
            return false;
        }
        conn->pending[h.seq] = Pending{completion, waiter};
    }
    auto forget = [&] {
        pal::MutexLock lock(conn->pending_mutex);
        conn->pending.erase(h.seq);
    };
    // A peer that does not read keeps the frame in the backlog; the wait below ends by the
    // deadline (or when the peer ends), as for a peer that does not answer.
    if (Impl::Queue(*conn, h, payload, h.size, 0) != Queued::Ok) {
        forget();
        impl_->Close(conn, waiter.get());  // the next send connects again
        SetLastError(ERROR_PIPE_NOT_CONNECTED);
        return false;
    }
    if (!waiter->Wait(completion, deadline, (flags & SMTO_BLOCK) != 0)) {
        forget();
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    if (!completion->ok) {
        SetLastError(completion->error);
        return false;
    }
    result = completion->result;
    return true;
}

bool RemoteHost::Connected(DWORD pid) {
    pal::MutexLock lock(impl_->peers_mutex);
    return impl_->peers.contains(pid);
}

bool RemoteHost::Post(DWORD pid, DWORD tid, RemoteKind kind, HWND hwnd, UINT msg, WPARAM wparam,
                      LPARAM lparam) {
    ConnPtr conn = impl_->SharedConn(pid, tid);
    if (!conn) {
        const DWORD error = GetLastError();
        Directory::Instance().CleanIfDead(pid);
        SetLastError(error);
        return false;
    }
    WireHeader h{};
    h.magic = kWireMagic;
    h.kind = static_cast<std::uint32_t>(kind);
    h.hwnd = hwnd;
    h.msg = msg;
    h.wparam = wparam;
    h.lparam = lparam;
    h.pid = impl_->self_pid;
    switch (Impl::Queue(*conn, h, nullptr, 0, kPostBacklog * sizeof(WireHeader))) {
        case Queued::Ok:
            return true;
        case Queued::Full:
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return false;
        case Queued::Failed:
            break;
    }
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return false;
}

}  // namespace pal::msgimpl
