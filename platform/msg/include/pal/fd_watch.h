#pragma once

// Watching a descriptor (a socket, a pipe) from the calling thread's own loop: the descriptor
// joins the thread's wait set, the one its message connections are read through, so that a
// wake-up serves the descriptor and the thread's messages together and no second event source
// of the loop is asked.
//
// The callback runs on the thread that made the watch, from that thread's loop (nested loops
// included), never inside a wait for the answer of a sent message and never inside itself: what
// becomes ready meanwhile is reported once the wait or the callback has ended. Readiness is
// level-triggered: a descriptor that stays readable is reported again on the next round, so a
// callback need not read everything at once. The calling thread needs a Qt event dispatcher
// (QCoreApplication's thread or a QThread).
//
// A watch is used and destroyed on the thread that made it; destroying it (also from inside its
// own callback) ends the reports at once. The descriptor stays the caller's: destroy the watch
// before closing it.

#include <cstdint>
#include <functional>
#include <memory>

#include "qb/export.h"

namespace pal {

class QB_EXPORT FdWatch {
public:
    // Events asked for and reported. A hang-up or an error of the descriptor is reported as
    // kReadable (a read then tells which), and as kWritable too while that is asked for.
    static constexpr std::uint32_t kReadable = 1;
    static constexpr std::uint32_t kWritable = 2;

    FdWatch(int fd, std::uint32_t events, std::function<void(std::uint32_t events)> callback);
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;

    // False when the descriptor could not join the wait set (a bad descriptor, no thread queue).
    bool IsWatching() const;
    // Changes the events asked for (for example kWritable only while bytes wait to be written).
    void SetEvents(std::uint32_t events);
    std::uint32_t Events() const;

    struct Entry;

private:
    std::shared_ptr<Entry> entry_;
};

}  // namespace pal
