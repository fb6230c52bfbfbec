// Descriptors watched from the thread's own loop (the thread queue's epoll set).

#include "pal/fd_watch.h"

#include <utility>

#include "internal.h"
#include "pal/thread_check.h"

namespace pal {

using msgimpl::ThreadQueue;

FdWatch::FdWatch(int fd, std::uint32_t events, std::function<void(std::uint32_t events)> callback)
    : entry_(std::make_shared<Entry>()) {
    entry_->fd = fd;
    entry_->events = events;
    entry_->callback = std::move(callback);
    entry_->queue = ThreadQueue::Current();
    // Without a queue or a registration the entry counts as ended: IsWatching is false, and
    // SetEvents and the destructor return before they touch the queue.
    if (!entry_->queue || !entry_->queue->AddWatch(entry_)) entry_->ended = true;
}

FdWatch::~FdWatch() {
    // An ended entry has nothing to take out, so the thread check is skipped too.
    if (entry_->ended) return;
    PAL_ASSERT_THREAD(entry_->queue->IsCurrent(), "a descriptor watch ends on the thread that made it");
    entry_->queue->RemoveWatch(*entry_);
}

bool FdWatch::IsWatching() const {
    return !entry_->ended;
}

void FdWatch::SetEvents(std::uint32_t events) {
    if (entry_->ended || entry_->events == events) return;
    PAL_ASSERT_THREAD(entry_->queue->IsCurrent(), "a descriptor watch is used on the thread that made it");
    // UpdateWatch is handed only the entry, so the new mask has to be stored in it first.
    entry_->events = events;
    entry_->queue->UpdateWatch(*entry_);
}

std::uint32_t FdWatch::Events() const {
    return entry_->events;
}

}  // namespace pal
