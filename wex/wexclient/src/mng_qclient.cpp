#include "wexclient/mng_qclient.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "pal/process.h"
#include "pal/sync.h"
#include "pal/thread_annotations.h"
#include "wexclient/smart_client.h"
#include "wexclient/wexclient_defs.h"
#include "zelutil/zellog.h"

namespace wexcli {

struct CServerWatch::State {
    explicit State(pal::DWORD dwServerPid) : watch(dwServerPid) {}
    pal::ProcessWatch watch;
    std::thread thread;
};

namespace {

// The watches whose thread runs. A watch still running when the process ends (its client never
// released) is stopped and joined by an exit handler before the message layer's tables go: exit
// handlers and static destructors run in the reverse order of their registration, and the handler
// is registered with the first watch, after the notify window it posts to made those tables.
struct LiveWatches {
    pal::Mutex mutex;
    std::set<CServerWatch::State*> states PAL_GUARDED_BY(mutex);
};

LiveWatches& Live() {
    // Never destroyed: the exit handler and a watch's own end may come after static destructors.
    static LiveWatches* const live = [] {
        auto owned = std::make_unique<LiveWatches>();
        std::atexit([] {
            std::set<CServerWatch::State*> states;
            {
                pal::MutexLock lock(Live().mutex);
                states.swap(Live().states);
            }
            for (CServerWatch::State* state : states) {
                state->watch.Stop();
                if (state->thread.joinable()) state->thread.join();
            }
        });
        return owned.release();
    }();
    return *live;
}

}  // namespace

CServerWatch::CServerWatch(pal::DWORD dwServerPid, pal::HWND hNotifyWnd)
    : m_state(std::make_unique<State>(dwServerPid)) {
    State* state = m_state.get();
    // What the thread uses (the process table its waits read) is made before the exit handler is
    // registered, so that it goes only after the handler has run; the window's tables exist with
    // the window already.
    (void)pal::Process::Wait(dwServerPid, 0);
    LiveWatches& live = Live();
    // The thread sleeps until the server ends or the watch is stopped: a client wakes for nothing
    // else, however long it runs.
    state->thread = std::thread([state, hNotifyWnd] {
        if (state->watch.Wait(pal::INFINITE) == pal::WAIT_OBJECT_0 && !state->watch.Stopped())
            pal::PostMessage(hNotifyWnd, kServerGoneMsg, 0, 0);
    });
    pal::MutexLock lock(live.mutex);
    live.states.insert(state);
}

CServerWatch::~CServerWatch() {
    {
        // Taken out first: the exit handler joins only the threads still listed.
        pal::MutexLock lock(Live().mutex);
        if (Live().states.erase(m_state.get()) == 0) return;  // stopped and joined at exit
    }
    m_state->watch.Stop();
    if (m_state->thread.joinable()) m_state->thread.join();
}

CMngQClient::CMngQClient(INotifyHandler* pHandler)
    : wexshare::CMngQItem(wexshare::QueueSide::Client), m_pHandler(pHandler) {}

CMngQClient::~CMngQClient() {
    // The section is only ever held inside a take, so there is no count to give back here.
    CloseMaps();
    DestroyNotifyWindow();
}

pal::HWND CMngQClient::CreateNotifyWindow() {
    if (m_pWnd != nullptr) return 0;
    auto wnd = std::make_unique<NotifyWindow>(*this);
    const pal::HWND hwnd = wnd->CreateHandle(kWindowClass, "");
    if (hwnd == 0) return 0;
    m_pWnd = std::move(wnd);
    m_hNotifyWnd = hwnd;
    m_nPumpTimer = pal::SetTimer(hwnd, kPumpTimerId, kPumpTimerMs);
    if (wexshare::SBJ_MAP* table = wexshare::OpenSubjectStringMap(m_subjectTable)) table->dwNotifyWnd = hwnd;
    return hwnd;
}

void CMngQClient::DestroyNotifyWindow() {
    if (m_pWnd == nullptr) return;
    if (m_nPumpTimer != 0) pal::KillTimer(m_hNotifyWnd, m_nPumpTimer);
    m_nPumpTimer = 0;
    m_pWnd.reset();
    m_hNotifyWnd = 0;
}

pal::LRESULT CMngQClient::NotifyWndProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The handler may let the application go of its last object, which ends the manager that
    // owns this window: that waits until the notice has been handled, and nothing of this
    // object is touched after the scope ends.
    const CSmartClient::DeliveryScope scope;
    if (m_pHandler == nullptr) return 0;
    if (msg == wexshare::WexRpPbMessage()) {
        if (wParam != 0)
            m_pHandler->OnRpNotice(static_cast<int>(lParam));
        else if (const int next = m_pHandler->OnPbNotice(static_cast<int>(lParam)); next >= 0)
            pal::PostMessage(m_hNotifyWnd, wexshare::WexRpPbMessage(), 0, next);  // the rest in a later turn
    } else if (msg == GetSubjectMessage()) {
        m_pHandler->OnGetSubject();
    } else if (msg == RecvFtpMessage()) {
        m_pHandler->OnRecvFtp(reinterpret_cast<wexshare::MEM_RP_SLOT*>(wParam));
    } else if (msg == wexshare::DisconnectTcpMessage()) {
        m_pHandler->OnDisconnectNotice();
    } else if (msg == ReconnectTcpMessage()) {
        m_pHandler->OnReconnectNotice();
    } else if (msg == CServerWatch::kServerGoneMsg) {
        m_pHandler->OnServerGone();
    } else if (msg == pal::WM_TIMER) {
        if (wParam != m_nPumpTimer || m_nPumpTimer == 0) return 0;
        // Publications beyond one turn go on in a later turn, as a notice's do.
        if (const int next = m_pHandler->OnPumpTimer(); next >= 0)
            pal::PostMessage(m_hNotifyWnd, wexshare::WexRpPbMessage(), 0, next);
    }
    return 0;
}

}  // namespace wexcli
