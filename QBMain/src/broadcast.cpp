// The group broadcast among the screens.

#include "broadcast.h"
#include "internal.h"

#include <algorithm>
#include <cstdio>

#include "comm_sink.h"
#include "pal/debug.h"
#include "pal/message.h"
#include "pal/wnd.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "zelutil/zellog.h"
#include "zodori.h"

namespace qbmain {

namespace {

// The block of the screen that holds `window`; 0 when none.
HTBI ScreenBlock(pal::HWND window) {
    HTBI h = 0;
    if (!Quillbarrow_GetScreenFromChild(window, &h, nullptr)) return 0;
    return h;
}

// The window a screen stands in among the others: its frame, else its top-level window.
pal::HWND TopOf(pal::HWND window) {
    // Start tests the result against 0 to tell whether a skip or reference window was set, so 0
    // has to stay 0.
    if (window == 0) return 0;
    if (const pal::HWND frame = tbc_GetFrameHwnd(window)) return frame;
    pal::CWnd* w = pal::CWnd::FromHandle(window);
    if (w == nullptr) return window;
    pal::CWnd* top = w->GetTopLevelParent();
    return top != nullptr ? top->m_hWnd : window;
}

// The group of a screen, of the screen inside a frame, or -1.
int GroupOf(pal::HWND window) {
    // Start passes a result of TopOf, which may be a frame instead of a window inside a screen.
    // When the direct lookup finds no block, the manager's list is searched for the screen
    // standing in that frame.
    if (const HTBI h = ScreenBlock(window)) return tbi_GetGroupId(h);
    pwctl::ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i) {
        const pwctl::TrEntry e = manager->GetAt(i);
        if (e.kind == pwctl::TRKIND_SCREEN && e.frame == window)
            if (const HTBI h = ScreenBlock(e.window)) return tbi_GetGroupId(h);
    }
    return -1;
}

}  // namespace

CGroupBroadcast::CGroupBroadcast(std::function<bool()> any_screen_waiting)
    : any_screen_waiting_(std::move(any_screen_waiting)),
      timer_([this] { Tick(); }),
      post_([this] { Flush(); }) {}

// Ends a running broadcast so that no screen stays disabled and the ESC key works again.
CGroupBroadcast::~CGroupBroadcast() {
    if (state_ != STATE_IDLE) Restore();
}

// Only event 10 starts a broadcast; any other is traced and reported as not handled.
bool CGroupBroadcast::OnEvent(int event) {
    if (event != 10) {
        char text[120];
        std::snprintf(text, sizeof text, "{%s(%d)} Triggered (%d) event on %s.\n", "MainFrm", __LINE__, event,
                      state_ == STATE_IDLE ? "PGCB_STATE_ONIDLE" : "PGCB_STATE_ONAIR");
        pal::OutputDebugString(text);
        return false;
    }
    if (state_ != STATE_IDLE) {
        // A new broadcast replaces the running one: its messages not delivered yet are dropped.
        post_.Stop();
        outbox_.clear();
        // Must come before Start: windows still disabled by the old broadcast would otherwise be
        // recorded as disabled beforehand, and the final Restore would leave them so.
        Restore();
    }
    Start();
    return true;
}

void CGroupBroadcast::Start() {
    const pal::HWND skip = TopOf(vdd_GetGroupBroadcastingSkipWnd());
    const pal::HWND reference = TopOf(vdd_GetGroupBroadcastingGroupIDRefWnd());
    // Clears the skip and reference windows only after both have been read, so they apply to this
    // broadcast alone.
    vdd_SetGroupBroadcastingData(0, 0);
    vdd_SetESCKeyEnable(0);
    vdd_SetOpMode(2, 1);
    ++serial_;
    state_ = STATE_ONAIR;

    // Without a reference window the group is 1; a reference whose group cannot be found gives 0.
    int group = 1;
    if (reference != 0) {
        group = GroupOf(reference);
        if (group == -1) group = 0;
    }
    const int apply = vdd_GetUserScrGlobalApplyGB();
    std::vector<pal::HWND> candidates;
    pwctl::ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i) {
        const pwctl::TrEntry e = manager->GetAt(i);
        if (e.kind != pwctl::TRKIND_SCREEN || pal::CWnd::FromHandle(e.window) == nullptr) continue;
        if (skip != 0 && (e.window == skip || TopOf(e.window) == skip)) continue;
        if (!GroupTakesPart(group, GroupOf(e.window))) continue;
        // With 0, only screens that have a frame whose status is not 3 take part; 2 admits them
        // all, and any other value admits none.
        if (apply == 0) {
            if (tbc_GetFrameHwnd(e.window) == 0 || tbc_FrameStatus(e.window) == 3) continue;
        } else if (apply != 2) {
            continue;
        }
        candidates.push_back(e.window);
    }

    // Walks the list from its end, so messages sent at once go out in reverse of the manager's
    // order.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const pal::HWND window = *it;
        const HTBI h = ScreenBlock(window);
        if (h != 0 && pwctl_GetBizOp(tbi_GetMainTrCode(h)) == 1) {
            if ((tbi_GetBizOpCode(h) & kBizOpReady) != 0) {
                tbi_SetBizOpCode(h, 1);
                Send(window);
            } else {
                // Not ready yet: Tick sends to it once its ready bit is set. Screens of this kind
                // are never disabled, so they get no entry in held_.
                queue_.push_back(window);
            }
            continue;
        }
        pal::CWnd* w = pal::CWnd::FromHandle(window);
        pal::CWnd* target = w->GetWindow(pal::GW_CHILD);
        if (target == nullptr) target = w;
        // The enabled state is noted before disabling, for Restore to put back.
        held_.push_back({target->m_hWnd, target->IsWindowEnabled() != 0});
        target->EnableWindow(pal::FALSE);
        Send(window);
    }

    if (queue_.empty()) {
        Settle();
    } else {
        queue_ticks_ = 0;
        timer_.Start(kTickMs);
    }
}

void CGroupBroadcast::Send(pal::HWND window) {
    outbox_.push_back(window);
    // Windows added while the timer is pending go out in the same Flush.
    if (!post_.IsActive()) post_.Start(0, true);
}

void CGroupBroadcast::Flush() {
    const std::vector<pal::HWND> out = std::move(outbox_);
    outbox_.clear();
    for (pal::HWND window : out)
        pal::PostMessage(window, WM_GROUP_BROADCAST, kGroupBroadcastCode, serial_);
}

// Runs in two phases: first it waits for the queued screens, then it counts down to Restore.
void CGroupBroadcast::Tick() {
    if (!queue_.empty()) {
        // The predicate also sends: a screen that has become ready gets its message as it leaves
        // the queue.
        std::erase_if(queue_, [this](pal::HWND window) {
            const HTBI h = ScreenBlock(window);
            if (h == 0) return true;  // the screen is gone
            if ((tbi_GetBizOpCode(h) & kBizOpReady) == 0) return false;
            tbi_SetBizOpCode(h, 1);
            Send(window);
            return true;
        });
        if (!queue_.empty() && ++queue_ticks_ >= kQueueTicks) {
            ZLOG_WARN(kLog, "Group broadcast: %zu screen(s) not ready after %d ms, left out", queue_.size(),
                      kQueueTicks * static_cast<int>(kTickMs));
            queue_.clear();
        }
        if (queue_.empty()) Settle();
        return;
    }
    if (any_screen_waiting_ && any_screen_waiting_()) {
        // Any waiting screen resets the count, so Restore needs kCountdown quiet ticks in a row;
        // were it 3, the third would restore.
        countdown_ = kCountdown;
    } else if (--countdown_ <= 0) {
        Restore();
    }
}

void CGroupBroadcast::Settle() {
    // With no window disabled there is nothing to hold, so the broadcast ends at once.
    if (held_.empty()) {
        Restore();
        return;
    }
    countdown_ = kCountdown;
    if (!timer_.IsActive()) timer_.Start(kTickMs);
}

// Leaves outbox_ alone, since Settle may end a broadcast before Flush has posted its messages.
// Windows destroyed meanwhile are skipped.
void CGroupBroadcast::Restore() {
    timer_.Stop();
    queue_.clear();
    for (const Held& held : held_)
        if (pal::CWnd* w = pal::CWnd::FromHandle(held.window))
            w->EnableWindow(held.was_enabled ? pal::TRUE : pal::FALSE);
    held_.clear();
    vdd_SetOpMode(2, 0);
    vdd_SetESCKeyEnable(1);
    state_ = STATE_IDLE;
}

}  // namespace qbmain
