#pragma once

// The client side of the process's receive queue: the shared queue item opened under the names
// the PC server gave at connect, and the hidden notify window to which the server posts its
// notices. The window turns each notice into a call of its handler (the connection manager),
// and its 50 ms timer drives the publication delivery pump.

#include <cstdint>
#include <memory>

#include "pal/message.h"
#include "pal/shared_memory.h"
#include "wexshare/mng_qitem.h"
#include "wexshare/records.h"
#include "wexshare/subjects.h"

namespace wexcli {

// What the notify window's messages ask for.
class INotifyHandler {
public:
    virtual ~INotifyHandler() = default;
    virtual void OnRpNotice(int nSlot) = 0;  // replies queued
    // Publications queued: the mapping to go on with in a later turn, or -1 when all are taken.
    virtual int OnPbNotice(int nMap) = 0;
    virtual void OnGetSubject() = 0;                           // dump the subscription table
    virtual void OnRecvFtp(wexshare::MEM_RP_SLOT* pSlot) = 0;  // a transfer's slot handed back
    virtual void OnDisconnectNotice() = 0;
    virtual void OnReconnectNotice() = 0;
    // Every 50 ms: the delivery queues, and publications a notice left behind; as OnPbNotice.
    virtual int OnPumpTimer() = 0;
    virtual void OnServerGone() = 0;  // the PC server's process has ended
};

// Watches the PC server's process from a thread of its own and posts kServerGoneMsg to the
// notify window as soon as the process ends. Stopping (or destroying) the watch joins its thread.
class CServerWatch {
public:
    static constexpr pal::UINT kServerGoneMsg = pal::WM_APP + 0x2A1;

    CServerWatch(pal::DWORD dwServerPid, pal::HWND hNotifyWnd);
    ~CServerWatch();
    CServerWatch(const CServerWatch&) = delete;
    CServerWatch& operator=(const CServerWatch&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

class CMngQClient : public wexshare::CMngQItem {
public:
    static constexpr pal::UINT_PTR kPumpTimerId = 1;
    static constexpr pal::UINT kPumpTimerMs = 50;
    static constexpr char kWindowClass[] = "_MngQClient_Window_Class_";

    explicit CMngQClient(INotifyHandler* pHandler = nullptr);
    ~CMngQClient() override;

    void SetHandler(INotifyHandler* pHandler) { m_pHandler = pHandler; }

    // Creates the notify window with its 50 ms timer and enters it into the subject table.
    // The handle; 0 when the window exists already or cannot be made.
    pal::HWND CreateNotifyWindow();
    void DestroyNotifyWindow();
    pal::HWND GetNotifyWnd() const { return m_hNotifyWnd; }

    pal::LRESULT NotifyWndProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam);

private:
    class NotifyWindow : public pal::MessageTarget {
    public:
        explicit NotifyWindow(CMngQClient& owner) : m_owner(owner) {}
        ~NotifyWindow() override { DestroyHandle(); }
        pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
            return m_owner.NotifyWndProc(msg, wParam, lParam);
        }

    private:
        CMngQClient& m_owner;
    };

    INotifyHandler* m_pHandler;
    std::unique_ptr<NotifyWindow> m_pWnd;
    pal::UINT_PTR m_nPumpTimer = 0;
    pal::HWND m_hNotifyWnd = 0;
    pal::SharedMemory m_subjectTable;
};

}  // namespace wexcli
