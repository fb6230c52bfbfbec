// Targets, sending and posting, window lookup, registered messages and the message loops.

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <unistd.h>

#include <atomic>

#include "internal.h"
#include "pal/error.h"
#include "pal/thread_check.h"
#include "pal/tsan.h"

namespace pal {

using msgimpl::Completion;
using msgimpl::Directory;
using msgimpl::LocalFind;
using msgimpl::RemoteHost;
using msgimpl::RemoteKind;
using msgimpl::SentItem;
using msgimpl::ThreadQueue;
using Clock = std::chrono::steady_clock;

namespace {

const DWORD kSelfPid = static_cast<DWORD>(::getpid());

// The application's main window (SetMainWindow), one per process.
std::atomic<HWND> g_main_window{0};

// A peer process this one is connected to: a send or post to it needs no look at the system to
// know it lives, since writing to the connection of an ended process fails (and the I/O thread
// ends the connection and cleans the directory when it reads the hang-up).
bool ConnectedPeer(DWORD pid) {
    return RemoteHost::Instance().Connected(pid);
}

// Sends to a window of this process or another; false with SetLastError when it was not handled.
bool SendImpl(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
              std::optional<Clock::time_point> deadline, LRESULT& result) {
    result = 0;
    if (msg == WM_COPYDATA && lparam == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (auto entry = LocalFind(hwnd)) {
        if (entry->owner->IsCurrent()) {
            msgimpl::Route(entry->target, msg, wparam, lparam, result);
            return true;
        }
        auto waiter = ThreadQueue::Current();
        if (!waiter) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return false;
        }
        auto item = std::make_shared<SentItem>();
        item->hwnd = hwnd;
        item->msg = msg;
        item->wparam = wparam;
        item->lparam = lparam;
        // The owner gets its own copy, so that a sender that times out leaves nothing dangling.
        if (msg == WM_COPYDATA && !msgimpl::CopyCopyData(*item, lparam)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        auto completion = std::make_shared<Completion>();
        item->done = [waiter, completion](LRESULT r, bool ok) {
            waiter->Complete(completion, r, ok, ok ? 0 : ERROR_INVALID_WINDOW_HANDLE);
        };
        if (!entry->owner->PushSent(item)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (!waiter->Wait(completion, deadline, (flags & SMTO_BLOCK) != 0)) {
            entry->owner->RemoveSent(item);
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
    auto info = Directory::Instance().Locate(hwnd, ConnectedPeer);
    if (!info || info->pid == kSelfPid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return RemoteHost::Instance().Send(info->pid, info->tid, hwnd, msg, wparam, lparam, flags, deadline,
                                       result);
}

// Posts or notifies across threads or processes (the owner-thread case is handled by callers).
BOOL HandOver(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool notify) {
    if (msg == WM_COPYDATA) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    if (auto entry = LocalFind(hwnd)) {
        bool ok;
        if (notify) {
            auto item = std::make_shared<SentItem>();
            item->hwnd = hwnd;
            item->msg = msg;
            item->wparam = wparam;
            item->lparam = lparam;
            ok = entry->owner->PushSent(std::move(item));
        } else {
            ok = entry->owner->PostMessage(hwnd, msg, wparam, lparam);
        }
        if (!ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return ok ? TRUE : FALSE;
    }
    auto info = Directory::Instance().Locate(hwnd, ConnectedPeer);
    if (!info || info->pid == kSelfPid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return RemoteHost::Instance().Post(info->pid, info->tid, notify ? RemoteKind::Notify : RemoteKind::Post,
                                       hwnd, msg, wparam, lparam)
               ? TRUE
               : FALSE;
}

// Runs a loop frame on the calling thread until it is ended or WM_QUIT reaches it.
void RunFrame(ThreadQueue& queue, msgimpl::LoopFrame& frame) {
    QEventLoop loop;
    queue.EnsureReceiver();  // the loop watches the thread's messages (the loop made the dispatcher)
    frame.loop = &loop;
    queue.PushLoop(&frame);
    while (!queue.FrameDone(&frame))
        loop.exec();
    queue.PopLoop(&frame);
    frame.loop = nullptr;
}

}  // namespace

// ---- MessageTarget ----

MessageTarget::MessageTarget() = default;

MessageTarget::~MessageTarget() {
    DestroyHandle();
}

HWND MessageTarget::CreateHandle(std::string_view class_name, std::string_view title) {
    if (hwnd_ != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto queue = ThreadQueue::Current();
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    // Other processes may address the window as soon as it is in the directory.
    RemoteHost::Instance().EnsureListening(*queue);
    const HWND hwnd = Directory::Instance().Add(class_name, title, queue->tid(),
                                                [&](HWND h) { msgimpl::LocalInsert(h, this, queue); });
    if (hwnd == 0) return 0;
    hwnd_ = hwnd;
    owner_thread_ = queue->tid();
    return hwnd;
}

void MessageTarget::DestroyHandle() {
    if (hwnd_ == 0) return;
    PAL_ASSERT_THREAD(owner_thread_ == GetCurrentThreadId(),
                      "a window is destroyed on its owner thread only");
    const HWND hwnd = hwnd_;
    msgimpl::KillWindowTimers(hwnd);
    if (auto entry = LocalFind(hwnd)) entry->owner->EndLoops(hwnd, kModalLoopQuit, true);
    msgimpl::LocalRemove(hwnd);
    Directory::Instance().Remove(hwnd);
    // A destroyed main window is no longer the application's main window.
    HWND main = hwnd;
    g_main_window.compare_exchange_strong(main, 0);
    hwnd_ = 0;
    owner_thread_ = 0;
}

bool MessageTarget::IsOwnerThread() const {
    return hwnd_ != 0 && owner_thread_ == GetCurrentThreadId();
}

bool MessageTarget::SetHandleTitle(std::string_view title) {
    return hwnd_ != 0 && Directory::Instance().SetTitle(hwnd_, title);
}

bool MessageTarget::SetHandleParent(HWND parent) {
    return hwnd_ != 0 && Directory::Instance().SetParent(hwnd_, parent);
}

std::string MessageTarget::HandleTitle() const {
    if (hwnd_ == 0) return {};
    auto info = Directory::Instance().Lookup(hwnd_);
    return info ? info->title : std::string();
}

std::string MessageTarget::HandleClassName() const {
    if (hwnd_ == 0) return {};
    auto info = Directory::Instance().Lookup(hwnd_);
    return info ? info->class_name : std::string();
}

MessageTarget* TargetFromHandle(HWND hwnd) {
    auto entry = LocalFind(hwnd);
    if (!entry) return nullptr;
    PAL_ASSERT_THREAD(entry->target->OwnerThreadId() == GetCurrentThreadId(),
                      "a window's object is reached on its owner thread only");
    return entry->target;
}

// ---- Sending and posting ----

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    SendImpl(hwnd, msg, wParam, lParam, SMTO_NORMAL, std::nullopt, result);
    return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout_ms,
                           DWORD_PTR* result) {
    LRESULT value = 0;
    const bool ok = SendImpl(hwnd, msg, wParam, lParam, flags,
                             Clock::now() + std::chrono::milliseconds(timeout_ms), value);
    if (result != nullptr) *result = ok ? static_cast<DWORD_PTR>(value) : 0;
    return ok ? 1 : 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == 0) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    return HandOver(hwnd, msg, wParam, lParam, false);
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (auto entry = LocalFind(hwnd); entry && entry->owner->IsCurrent()) {
        LRESULT ignored = 0;
        msgimpl::Route(entry->target, msg, wParam, lParam, ignored);
        return TRUE;
    }
    return HandOver(hwnd, msg, wParam, lParam, true);
}

BOOL InSendMessage() {
    auto queue = ThreadQueue::Current();
    return queue && queue->in_send > 0 ? TRUE : FALSE;
}

// ---- Windows ----

BOOL IsWindow(HWND hwnd) {
    if (hwnd == 0) return FALSE;
    if (LocalFind(hwnd)) return TRUE;
    auto info = Directory::Instance().Locate(hwnd);
    return info && info->pid != kSelfPid ? TRUE : FALSE;
}

BOOL IsWindowReachable(HWND hwnd) {
    if (hwnd == 0) return FALSE;
    if (LocalFind(hwnd)) return TRUE;
    auto info = Directory::Instance().Locate(hwnd, ConnectedPeer);
    return info && info->pid != kSelfPid ? TRUE : FALSE;
}

std::string GetWindowTitle(HWND hwnd) {
    if (!IsWindow(hwnd)) return {};
    auto info = Directory::Instance().Lookup(hwnd);
    return info ? info->title : std::string();
}

HWND FindWindow(const char* class_name, const char* window_name) {
    return Directory::Instance().Find(class_name, window_name);
}

HWND GetParentHandle(HWND hwnd) {
    if (hwnd == 0) return 0;
    auto info = Directory::Instance().Locate(hwnd);
    // An entry of this process without a local target is a leftover of a destroyed window.
    if (!info || (info->pid == kSelfPid && !LocalFind(hwnd))) return 0;
    return info->parent;
}

bool IsChildHandle(HWND parent, HWND hwnd) {
    if (parent == 0 || hwnd == 0) return false;
    // The chain is bounded so that parents set in a cycle cannot hold the caller.
    constexpr int kMaxDepth = 1024;
    HWND w = GetParentHandle(hwnd);
    for (int depth = 0; w != 0 && depth < kMaxDepth; ++depth) {
        if (w == parent) return true;
        w = GetParentHandle(w);
    }
    return false;
}

void SetMainWindow(HWND hwnd) {
    g_main_window.store(hwnd);
}

HWND GetMainWindow() {
    return g_main_window.load();
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
    if (process_id != nullptr) *process_id = 0;
    if (hwnd == 0) return 0;
    if (auto entry = LocalFind(hwnd)) {
        if (process_id != nullptr) *process_id = kSelfPid;
        return entry->owner->tid();
    }
    auto info = Directory::Instance().Locate(hwnd);
    if (!info || info->pid == kSelfPid) return 0;
    if (process_id != nullptr) *process_id = info->pid;
    return info->tid;
}

UINT RegisterWindowMessage(const char* name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Directory::Instance().RegisterMessage(name);
}

// ---- Threads and loops ----

BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
    if (msg != WM_QUIT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int code = static_cast<int>(wParam);
    if (auto queue = ThreadQueue::Find(thread_id)) {
        if (queue->PostQuit(code)) return TRUE;
    } else if (thread_id == kSelfPid) {
        // The main thread (its id is the process id) has not used messages yet: end the
        // application's loop.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [code, handOff = TsanHandOff()] {
                    const TsanHandOff::Receipt receipt;
                    QCoreApplication::exit(code);
                },
                Qt::QueuedConnection);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
}

void PostQuitMessage(int exit_code) {
    if (auto queue = ThreadQueue::Current()) queue->PostQuit(exit_code);
}

int RunMessageLoop() {
    auto queue = ThreadQueue::Current();
    if (!queue) return 0;
    msgimpl::LoopFrame frame;
    RunFrame(*queue, frame);
    return frame.quit_code;
}

bool HasWaitingMessages() {
    auto queue = ThreadQueue::Current();
    return queue && queue->HasWaiting();
}

INT_PTR RunModalLoop(HWND hwnd) {
    auto entry = LocalFind(hwnd);
    if (!entry || !entry->owner->IsCurrent()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return kModalLoopQuit;
    }
    msgimpl::LoopFrame frame;
    frame.hwnd = hwnd;
    RunFrame(*entry->owner, frame);
    if (frame.quit) {
        // The quit request is for the outer loop too.
        entry->owner->PostQuit(frame.quit_code);
        return kModalLoopQuit;
    }
    return frame.result;
}

BOOL EndModalLoop(HWND hwnd, INT_PTR result) {
    if (hwnd == 0) return FALSE;
    auto entry = LocalFind(hwnd);
    return entry && entry->owner->EndLoops(hwnd, result, false) ? TRUE : FALSE;
}

BOOL IsInModalLoop(HWND hwnd) {
    if (hwnd == 0) return FALSE;
    auto entry = LocalFind(hwnd);
    return entry && entry->owner->HasLoop(hwnd) ? TRUE : FALSE;
}

}  // namespace pal
