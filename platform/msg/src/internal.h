#pragma once

// Internals of the message layer: per-thread queues, the process's table of targets, the
// shared window directory and the socket transport between processes.

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pal/fd_watch.h"
#include "pal/message.h"
#include "pal/thread_annotations.h"

struct pollfd;

namespace pal::msgimpl {

class ThreadQueue;

// A message handed to another thread (or arriving from another process) that runs as a sent
// message: before posted messages, and inside the owner's SendMessage waits.
struct SentItem {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    bool has_copydata = false;
    COPYDATASTRUCT copydata;  // lparam points here when has_copydata
    std::vector<char> bytes;
    // Called once with the result (ok false: no such window any more). Empty for notify messages.
    std::function<void(LRESULT result, bool ok)> done;
};
using SentItemPtr = std::shared_ptr<SentItem>;

// Makes the item own a copy of the COPYDATASTRUCT that `lparam` points to.
bool CopyCopyData(SentItem& item, LPARAM lparam);

// What a waiting sender waits for; set under the waiting thread's queue mutex.
struct Completion {
    bool done = false;
    bool ok = false;
    LRESULT result = 0;
    DWORD error = 0;
};
using CompletionPtr = std::shared_ptr<Completion>;

// One running loop of a thread (RunMessageLoop: hwnd 0; RunModalLoop: its window).
struct LoopFrame {
    QEventLoop* loop = nullptr;
    HWND hwnd = 0;
    bool quit = false;  // WM_QUIT arrived
    int quit_code = 0;
    bool ended = false;  // EndModalLoop or the window went away
    INT_PTR result = 0;
};

class Receiver;
struct Conn;
using ConnPtr = std::shared_ptr<Conn>;

// Keys of a thread's epoll set: its wake-up counter, its listening socket, then its connections.
inline constexpr std::uint64_t kPortWakeKey = 0;
inline constexpr std::uint64_t kPortListenKey = 1;
inline constexpr std::uint64_t kPortFirstConnKey = 2;
// Descriptors watched for the thread's loop (pal::FdWatch) have keys of their own, from here up.
inline constexpr std::uint64_t kWatchFirstKey = std::uint64_t{1} << 62;
// The wake-up of the GLib context the thread's Qt loop runs on, while its waits use the set.
inline constexpr std::uint64_t kLoopWakeKey = kWatchFirstKey - 1;

// The message connections a thread reads itself (owner thread only): the socket other processes
// connect to for its windows, the connections accepted there, and the connections its own sends
// to other processes' threads go out on (their answers come back on them).
struct ThreadPort {
    int listen_fd = -1;
    std::string listen_path;
    std::uint64_t next_key = kPortFirstConnKey;
    std::unordered_map<std::uint64_t, ConnPtr> conns;  // by epoll key
    std::map<std::pair<DWORD, DWORD>, ConnPtr> sends;  // by the peer's process and thread
};

// A message posted to a thread, or its quit request (kept in the same order).
struct PostedItem {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    bool quit = false;
    int quit_code = 0;
};

// The message queue of one thread: sent items and posted messages, its loops, and the thread's
// own event source. One eventfd, readable while anything waits in the queues, and the thread's
// message connections share an epoll set; the thread's Qt event loop watches that set with a
// socket notifier (so nested loops serve it too), and a thread waiting on a send waits on it
// directly. A run of posted messages is therefore delivered under one wake-up, and a message
// from another process costs one wake-up of the thread that handles it (what the thread reads
// off its own connections needs no round of the eventfd).
class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
public:
    explicit ThreadQueue(DWORD tid);
    ~ThreadQueue();

    static std::shared_ptr<ThreadQueue> Current();  // created on first use
    static std::shared_ptr<ThreadQueue> Find(DWORD tid);

    DWORD tid() const { return tid_; }
    bool IsCurrent() const;

    // Creates the Qt receiver and, once the thread has a Qt event dispatcher, the socket notifier
    // (on the calling thread, which must be this queue's thread).
    void EnsureReceiver();

    // From any thread. False when the thread is gone or has no receiver.
    bool PushSent(SentItemPtr item);
    bool RemoveSent(const SentItemPtr& item);  // true when it was still queued (not started)
    bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    bool PostQuit(int code);
    bool Invoke(std::function<void()> fn);  // runs fn on this thread's loop
    void Complete(const CompletionPtr& c, LRESULT result, bool ok, DWORD error = 0);

    // On this thread: waits for `c`, serving sent items meanwhile unless `block` (the thread's
    // connections are read either way: what arrives waits in the queues). False on time-out
    // (then `c` is left incomplete).
    bool Wait(const CompletionPtr& c, std::optional<std::chrono::steady_clock::time_point> deadline,
              bool block);
    // On this thread: runs every queued sent item.
    void DrainSent();
    // On this thread: messages queued, or ready on the thread's set and not read yet.
    bool HasWaiting();
    void RunItem(const SentItemPtr& item);
    // On this thread: reads the thread's connections (their messages join the queues), runs the
    // sent items, then delivers the posted messages that were queued when it started.
    void Serve();

    // Loops of this thread (pushed and popped on it; ended from any thread).
    void PushLoop(LoopFrame* frame);
    void PopLoop(LoopFrame* frame);
    // Ends the innermost (or every) loop running for `hwnd`; false when none runs.
    bool EndLoops(HWND hwnd, INT_PTR result, bool all);
    bool HasLoop(HWND hwnd);
    // True once the frame was ended or took a quit request (its loop then stops).
    bool FrameDone(LoopFrame* frame);

    bool IsDone(const CompletionPtr& c);
    QObject* receiver();  // parent for objects that must live and die with the thread's loop

    int in_send = 0;  // depth of sent messages from elsewhere being handled (this thread only)

    // The thread's epoll set (connections are added to it by the transport) and its
    // connections: this thread only.
    int epoll_fd() const { return epoll_fd_; }
    ThreadPort port;

    // Called when the thread ends: pending senders fail, the receiver goes.
    void Shutdown();

    // Descriptors watched from this thread's loop (pal::FdWatch), this thread only. A watch's
    // callback runs from Serve; a descriptor that becomes ready inside a wait for a sent
    // message's answer, or while its own callback runs, is taken out of the set (parked) and put
    // back when the wait or the callback ends, so that nothing spins meanwhile.
    bool AddWatch(const std::shared_ptr<FdWatch::Entry>& entry);
    void UpdateWatch(FdWatch::Entry& entry);
    void RemoveWatch(FdWatch::Entry& entry);

    // Delivery of Qt events (this thread).
    void OnQuit(int code);

    // The wait of the thread's Qt loop when it runs on a GLib context (the context's poll
    // function, this thread): when the context waits on nothing but the epoll set and its own
    // wake-up, the wait is one epoll_wait on the set, which then holds the wake-up too; anything
    // else is polled as GLib would.
    int PollLoop(pollfd* fds, unsigned long nfds, int timeout_ms);

private:
    // Waits up to `timeout_ms` (-1: without limit) for the epoll set and serves the connections
    // that are ready; with `serving` (the loop's round) the watched descriptors' callbacks run
    // too, else the ready ones are parked.
    void Poll(int timeout_ms, bool serving);
    void RunWatch(std::uint64_t key, std::uint32_t epoll_events, bool serving);
    void ParkWatch(const std::shared_ptr<FdWatch::Entry>& entry);
    void UnparkWatch(FdWatch::Entry& entry);
    // After a wait: the parked descriptors whose callbacks do not run go back into the set.
    void UnparkIdleWatches();
    // The GLib context the thread's loop runs on (if any) waits through PollLoop from now on.
    void WatchLoopContext();
    void ForgetLoopContext();
    // Puts the loop context's wake-up descriptor into the set; false when `fd` is not one.
    bool WatchLoopWake(int fd);
    void DropLoopWake();
    // Marks the queues as holding work: the eventfd becomes readable (and, while the thread has
    // no socket notifier, its receiver gets a Qt event). What the thread queues for itself during
    // a round of its own is taken by that round without it (a deferred wake-up): the round's end
    // signals what it leaves, and a wait of the loop the thread starts meanwhile (a nested loop)
    // signals it first.
    void SignalLocked() PAL_REQUIRES(mutex_);
    void WakeLocked() PAL_REQUIRES(mutex_);
    // Before a wait of the thread's loop: a deferred wake-up becomes the eventfd's.
    void WakeDeferred();
    // Before a handler runs: the eventfd is readable while anything is left in the queues, so
    // that a nested loop the handler runs serves it.
    void MarkLeftLocked() PAL_REQUIRES(mutex_);
    // At the end of a round: the eventfd is readable while anything is left, else empty.
    void SettleLocked() PAL_REQUIRES(mutex_);

    DWORD tid_;
    int wake_fd_ = -1;
    int epoll_fd_ = -1;
    pal::Mutex mutex_;  // also guards the fields of the completions this queue signals
    std::deque<SentItemPtr> sent_ PAL_GUARDED_BY(mutex_);
    std::deque<PostedItem> posted_ PAL_GUARDED_BY(mutex_);
    bool alive_ PAL_GUARDED_BY(mutex_) = true;
    bool signaled_ PAL_GUARDED_BY(mutex_) = false;       // the eventfd holds a count
    bool has_notifier_ PAL_GUARDED_BY(mutex_) = false;   // the loop watches the epoll set
    bool deferred_wake_ PAL_GUARDED_BY(mutex_) = false;  // queued work a round takes unsignalled
    int serving_ = 0;                                    // rounds of Serve running (this thread only)
    std::unique_ptr<Receiver> receiver_ PAL_GUARDED_BY(mutex_);
    std::unique_ptr<QSocketNotifier> notifier_;      // this thread only
    QPointer<QAbstractEventDispatcher> dispatcher_;  // the one notifier_ is registered with
    pal::Mutex loops_mutex_;                         // also guards the fields of the frames in loops_
    std::vector<LoopFrame*> loops_ PAL_GUARDED_BY(loops_mutex_);
    // Watched descriptors by epoll key, and those parked (this thread only).
    std::unordered_map<std::uint64_t, std::shared_ptr<FdWatch::Entry>> watches_;
    std::vector<std::shared_ptr<FdWatch::Entry>> parked_;
    std::uint64_t next_watch_key_ = kWatchFirstKey;
    // The GLib context whose waits PollLoop serves (a reference held, so that its wake-up
    // descriptor keeps its number while it is known by it), that descriptor, a copy of it of our
    // own in the set (edge-triggered, under kLoopWakeKey), whether a wait of ours saw it
    // signalled and the context has not been told yet, and a descriptor found not to be a
    // wake-up: this thread only.
    void* loop_context_ = nullptr;
    int loop_wake_fd_ = -1;
    int loop_wake_copy_ = -1;
    bool loop_wake_pending_ = false;
    int loop_wake_rejected_ = -1;
    // What the loop's last wait found in the set (epoll key and events), for the round the set's
    // notifier starts next, so that the round does not ask the set again: this thread only.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> loop_ready_;
};

// The Qt object of a thread that receives its wake-ups (while it has no socket notifier),
// invocations and the parent of its timers.
class Receiver : public QObject {
public:
    explicit Receiver(ThreadQueue* queue) : queue_(queue) {}
    bool event(QEvent* e) override;

private:
    ThreadQueue* queue_;
};

// Targets of this process.
struct LocalEntry {
    MessageTarget* target = nullptr;
    std::shared_ptr<ThreadQueue> owner;
};
void LocalInsert(HWND hwnd, MessageTarget* target, std::shared_ptr<ThreadQueue> owner);
void LocalRemove(HWND hwnd);
std::optional<LocalEntry> LocalFind(HWND hwnd);

// Runs a message on the calling (owner) thread; false when the target is gone.
bool Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result);
// Runs a message on a target the calling thread was found to own.
void Route(MessageTarget* target, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result);

// ---- The window directory (shared memory, per user and session) ----
struct DirInfo {
    HWND hwnd = 0;
    DWORD pid = 0;
    DWORD tid = 0;
    HWND parent = 0;
    std::string class_name;
    std::string title;
};

class Directory {
public:
    static Directory& Instance();
    ~Directory();

    // Hands out a new handle and enters it; `publish` runs under the directory lock before the
    // entry becomes visible to other processes. 0 on failure (with SetLastError).
    HWND Add(std::string_view class_name, std::string_view title, DWORD tid,
             const std::function<void(HWND)>& publish);
    void Remove(HWND hwnd);
    void RemoveProcess(DWORD pid);
    bool SetTitle(HWND hwnd, std::string_view title);
    bool SetParent(HWND hwnd, HWND parent);
    // The entry of a live window (a dead process's entries are cleaned on the way). With
    // `connected`, a process for which it answers true counts as alive without asking the
    // system: a message to it learns of its end from the connection.
    std::optional<DirInfo> Lookup(HWND hwnd, bool (*connected)(DWORD pid) = nullptr);
    // Lookup without the class name and title (left empty), for a caller that only needs to know
    // where the window lives: no text is copied.
    std::optional<DirInfo> Locate(HWND hwnd, bool (*connected)(DWORD pid) = nullptr);
    HWND Find(const char* class_name, const char* title);
    // Cleans the entries of `pid` when that process has ended.
    void CleanIfDead(DWORD pid);
    UINT RegisterMessage(std::string_view name);

private:
    Directory();
    std::optional<DirInfo> Read(HWND hwnd, bool (*connected)(DWORD pid), bool texts);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Start time of a live process (from /proc), 0 when it has ended or is a zombie.
std::uint64_t ProcessStartTime(DWORD pid);

// ---- Transport between processes ----
enum class RemoteKind : std::uint32_t { Send = 1, Post = 2, Notify = 3, Reply = 4 };

class RemoteHost {
public:
    static RemoteHost& Instance();
    ~RemoteHost();

    // Starts listening for the windows of `queue`'s thread (on that thread, before any of its
    // handles is published). False on failure.
    bool EnsureListening(ThreadQueue& queue);
    // Sends to a window of thread `tid` of process `pid` and waits for the answer like
    // ThreadQueue::Wait (serving messages sent to the calling thread unless SMTO_BLOCK); false
    // with SetLastError when the peer cannot be reached, ended, or did not answer by `deadline`.
    //
    // Post queues a posted or notify message without waiting.
    bool Send(DWORD pid, DWORD tid, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
              std::optional<std::chrono::steady_clock::time_point> deadline, LRESULT& result);
    bool Post(DWORD pid, DWORD tid, RemoteKind kind, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    // True while a connection to process `pid` is open (its hang-up has not been read yet).
    bool Connected(DWORD pid);

    // On `queue`'s thread: serves what epoll reported for one of its connections or its
    // listening socket.
    void OnPortEvent(ThreadQueue& queue, std::uint64_t key, std::uint32_t events);
    // On `queue`'s thread when it ends: its socket and connections close.
    void ClosePort(ThreadQueue& queue);

    // The socket of a thread's windows (the main thread's, whose id is the process id, is the
    // process's socket).
    static std::string SocketPath(DWORD pid, DWORD tid);
    static std::string SocketPath(DWORD pid) { return SocketPath(pid, pid); }

private:
    RemoteHost();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---- Timers ----
// Stops every timer of a window (owner thread).
void KillWindowTimers(HWND hwnd);
// Stops every timer that runs on thread `tid` (thread end).
void KillThreadTimers(DWORD tid);

}  // namespace pal::msgimpl

namespace pal {

// One watched descriptor; its fields are its thread's only.
struct FdWatch::Entry {
    int fd = -1;
    std::uint32_t events = 0;  // FdWatch::kReadable / kWritable asked for
    std::uint64_t key = 0;     // in the thread's epoll set
    std::function<void(std::uint32_t)> callback;
    std::shared_ptr<msgimpl::ThreadQueue> queue;
    bool in_set = false;  // registered in the epoll set now
    bool busy = false;    // its callback runs
    bool parked = false;  // out of the set until a wait or its callback ends
    bool ended = false;   // the watch was destroyed (or its thread ended)
};

}  // namespace pal
