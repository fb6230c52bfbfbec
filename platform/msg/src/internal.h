#pragma once

// Internals of the message layer: per-thread queues, the process's table of targets, the
// shared window directory and the socket transport between processes.

#include <QEventLoop>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pal/message.h"
#include "pal/thread_annotations.h"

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

// The message queue of one thread: sent items, the Qt receiver for posted messages, its loops.
class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
public:
    explicit ThreadQueue(DWORD tid);
    ~ThreadQueue();

    static std::shared_ptr<ThreadQueue> Current();  // created on first use
    static std::shared_ptr<ThreadQueue> Find(DWORD tid);

    DWORD tid() const { return tid_; }
    bool IsCurrent() const;

    // Creates the Qt receiver (on the calling thread, which must be this queue's thread).
    void EnsureReceiver();

    // From any thread. False when the thread is gone or has no receiver.
    bool PushSent(SentItemPtr item);
    bool RemoveSent(const SentItemPtr& item);  // true when it was still queued (not started)
    bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    bool PostQuit(int code);
    bool Invoke(std::function<void()> fn);  // runs fn on this thread's loop
    void Complete(const CompletionPtr& c, LRESULT result, bool ok, DWORD error = 0);

    // On this thread: waits for `c`, serving sent items meanwhile unless `block`. False on
    // time-out (then `c` is left incomplete).
    bool Wait(const CompletionPtr& c, std::optional<std::chrono::steady_clock::time_point> deadline,
              bool block);
    // On this thread: runs every queued sent item.
    void DrainSent();
    void RunItem(const SentItemPtr& item);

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

    // Called when the thread ends: pending senders fail, the receiver goes.
    void Shutdown();

    // Delivery of Qt events (this thread).
    void OnPosted(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    void OnQuit(int code);

private:
    DWORD tid_;
    pal::Mutex mutex_;  // also guards the fields of the completions this queue signals
    pal::CondVar cv_;
    std::deque<SentItemPtr> sent_ PAL_GUARDED_BY(mutex_);
    bool alive_ PAL_GUARDED_BY(mutex_) = true;
    bool wake_posted_ PAL_GUARDED_BY(mutex_) = false;
    std::unique_ptr<Receiver> receiver_ PAL_GUARDED_BY(mutex_);
    pal::Mutex loops_mutex_;  // also guards the fields of the frames in loops_
    std::vector<LoopFrame*> loops_ PAL_GUARDED_BY(loops_mutex_);
};

// The Qt object of a thread that receives its posted messages, wake-ups and quit requests.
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
    HWND Find(const char* class_name, const char* title);
    // Cleans the entries of `pid` when that process has ended.
    void CleanIfDead(DWORD pid);
    UINT RegisterMessage(std::string_view name);

private:
    Directory();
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

    // Starts listening (before any handle of the process is published). False on failure.
    bool EnsureListening();
    // Sends to a window of process `pid` and waits for the answer like ThreadQueue::Wait (serving
    // messages sent to the calling thread unless SMTO_BLOCK); false with SetLastError when the
    // peer cannot be reached, ended, or did not answer by `deadline`.
    //
    // Post queues a posted or notify message without waiting.
    bool Send(DWORD pid, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
              std::optional<std::chrono::steady_clock::time_point> deadline, LRESULT& result);
    bool Post(DWORD pid, RemoteKind kind, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    // True while a connection to process `pid` is open (its hang-up has not been read yet).
    bool Connected(DWORD pid);

    static std::string SocketPath(DWORD pid);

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
