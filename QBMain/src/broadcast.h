#pragma once

// The group broadcast among the screens: when a screen publishes a code to its group (event 10
// of message 32766), every other screen of the allowed groups gets message 0x464 (555) to apply
// it. Screens that run a business broadcast of their own are told once they are ready; all
// other screens are disabled while the broadcast is on air and enabled again once no screen
// shows its wait cursor for three ticks.
//
// Nothing here blocks the UI thread: the screens that are not ready yet are polled on a 100 ms
// timer for a bounded time, so the frame keeps painting while it waits.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pal/timer.h"
#include "pal/types.h"

namespace qbmain {

inline constexpr pal::UINT WM_GROUP_BROADCAST = 0x464;
inline constexpr pal::WPARAM kGroupBroadcastCode = 555;

// Business-operation code of a screen that is ready for the broadcast.
inline constexpr pal::DWORD kBizOpReady = 0x4;

class CGroupBroadcast {
public:
    enum State { STATE_IDLE = 0, STATE_ONAIR = 1 };

    static constexpr std::uint32_t kTickMs = 100;
    static constexpr int kCountdown = 3;
    // Ticks a screen that is not ready yet is waited for (5 s); then it is left out.
    static constexpr int kQueueTicks = 50;

    // `any_screen_waiting` tells whether a screen still shows its wait cursor.
    explicit CGroupBroadcast(std::function<bool()> any_screen_waiting);
    ~CGroupBroadcast();  // enables the screens it disabled
    CGroupBroadcast(const CGroupBroadcast&) = delete;
    CGroupBroadcast& operator=(const CGroupBroadcast&) = delete;

    // An event of message 32766 that is not a wait event: 10 starts a broadcast (a running one
    // is ended first); others are only written to the debug output. True for 10.
    bool OnEvent(int event);

    State GetState() const { return state_; }
    std::size_t Queued() const { return queue_.size(); }
    std::size_t Disabled() const { return held_.size(); }
    // The number of the running broadcast; it is the lParam of its 0x464 messages.
    std::uint32_t Serial() const { return serial_; }

private:
    struct Held {
        pal::HWND window;
        bool was_enabled;
    };

    void Start();
    void Send(pal::HWND window);
    void Flush();
    void Tick();
    void Settle();
    void Restore();

    std::function<bool()> any_screen_waiting_;
    State state_ = STATE_IDLE;
    int countdown_ = 0;
    int queue_ticks_ = 0;
    std::uint32_t serial_ = 0;
    std::vector<pal::HWND> queue_;   // business screens not ready yet
    std::vector<pal::HWND> outbox_;  // 0x464 messages not delivered yet
    std::vector<Held> held_;         // windows disabled for the broadcast
    pal::Timer timer_;               // the 100 ms timer: the queue, then the countdown
    pal::Timer post_;                // delivers the outbox once the current message is done
};

}  // namespace qbmain
