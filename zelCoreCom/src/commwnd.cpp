// CCommWnd: the hidden window through which objects without a window of their own send
// requests and hold subscriptions, and which shows queued message boxes from its own loop.

#include "zelCoreCom/commwnd.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "internal.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"

namespace zelCoreCom {

namespace {

constexpr pal::UINT kWmShowBox = 0x47B;

class CCommWnd final : public ICommWnd, public pal::MessageTarget {
public:
    // The window is made in the constructor, so that the message layer's own statics outlive the
    // static object that ends it at exit.
    CCommWnd() { EnsureWindow(); }
    ~CCommWnd() override { DestroyHandle(); }

    // Makes the window when it does not exist; false when it cannot be made. The operations that
    // send, subscribe or queue call it too, not only zel_GetICommWnd: a caller keeps the interface
    // across the window's end when idle, and a request sent with no window would have its reply
    // go nowhere.
    bool EnsureWindow() {
        if (m_bExists) return true;
        m_bExists = CreateHandle("zelCoreCommWnd", "") != 0;
        return m_bExists;
    }

    bool Request(ICommWndSink* sink, const char* subject, int length, const void* data, int* id) override {
        return RequestFlag(sink, subject, length, data, RQ_USERFLAG_PLAIN, id);
    }

    bool RequestFlag(ICommWndSink* sink, const char* subject, int length, const void* data, int userFlag,
                     int* id) override {
        return RequestFull(sink, subject, length, data, userFlag, 20, 1, id);
    }

    bool RequestFull(ICommWndSink* sink, const char* subject, int length, const void* data, int userFlag,
                     int timeout, int useReply, int* id) override {
        EnsureWindow();
        return Registered(sink, WexRq(Hwnd(), subject, data, length, userFlag, timeout, useReply, 0, 0), id);
    }

    bool RequestNgi(ICommWndSink* sink, const char* subject, int length, const void* data, int continuation,
                    int* id, int screenNumber) override {
        EnsureWindow();
        USER_SESSION_RECORD session{};
        char screen[16];
        std::snprintf(screen, sizeof screen, "%05d", screenNumber);
        detail::CopyField(session.szScreen, 5, screen);
        std::memset(session.szAccount, '0', sizeof session.szAccount);
        const int flag = continuation < 0 ? 0x40 : 0;
        return Registered(
            sink, WexRqNgi(Hwnd(), subject, data, length, flag, 20, reinterpret_cast<char*>(&session), 1, 0),
            id);
    }

    bool AddRequest(ICommWndSink* sink, int id) override {
        if (sink == nullptr || id < 10) return false;
        m_requests[id] = sink;
        return true;
    }

    void AttachRequest(ICommWndSink* sink, int id) override { m_requests[id] = sink; }

    // A failed subscription registers nothing and answers false (with the id 0), so that the
    // window can still end itself when idle.
    bool Subscribe(ICommWndSink* sink, const char* subject, int type, int* id) override {
        EnsureWindow();
        const int sb = WexSbExt(Hwnd(), subject, type, 0);
        if (id != nullptr) *id = sb;
        if (sb == 0) {
            IdleCheck();
            return false;
        }
        m_subscriptions[sb] = sink;
        return true;
    }

    bool Unsubscribe(ICommWndSink*, int id) override {
        const auto it = m_subscriptions.find(id);
        if (it == m_subscriptions.end()) return false;
        WexSbc(Hwnd(), id);
        m_subscriptions.erase(it);
        IdleCheck();
        return true;
    }

    pal::HWND GetSafeHwnd() override { return Hwnd(); }

    bool HoldsSubscription(int id) const { return id != 0 && m_subscriptions.count(id) != 0; }

    void PostMessageBox(pal::HWND owner, const char* text, const char* caption) override {
        EnsureWindow();
        ++m_nSequence;
        m_boxes[m_nSequence] = {text != nullptr ? text : "", caption != nullptr ? caption : "", owner};
        pal::PostMessage(Hwnd(), kWmShowBox, static_cast<pal::WPARAM>(m_nSequence), 0);
    }

    void Close() override {
        EndSubscriptions();
        Destroy();
    }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        switch (msg) {
            case kWmWexRp:
                return OnReply(wParam, lParam);
            case kWmWexPb: {
                const auto it = m_subscriptions.find(static_cast<int>(wParam));
                if (it == m_subscriptions.end()) return 0;
                it->second->OnPublish(static_cast<int>(wParam), lParam);
                return 1;
            }
            case kWmShowBox: {
                const auto it = m_boxes.find(static_cast<int>(wParam));
                if (it == m_boxes.end()) return 1;
                // The entry stays queued while its box shows, so that the window outlives the box
                // (the box's loop may end the last request meanwhile).
                const Box box = it->second;
                pal::MessageBox(box.owner, box.text.c_str(), box.caption.c_str(), pal::MB_OK);
                m_boxes.erase(static_cast<int>(wParam));
                IdleCheck();
                return 1;
            }
            default:
                return 0;
        }
    }

private:
    struct Box {
        std::string text;
        std::string caption;
        pal::HWND owner = 0;
    };

    pal::HWND Hwnd() const { return m_bExists ? MessageTarget::GetSafeHwnd() : 0; }

    bool Registered(ICommWndSink* sink, int result, int* id) {
        if (result < 10) {
            IdleCheck();
            return false;
        }
        m_requests[result] = sink;
        if (id != nullptr) *id = result;
        return true;
    }

    pal::LRESULT OnReply(pal::WPARAM wParam, pal::LPARAM lParam) {
        if (wParam == 0) return OnFailureNotice();
        if (wParam < 10 || wParam > 0x7FFFFFFF) return 0;
        const int id = static_cast<int>(wParam);
        const auto it = m_requests.find(id);
        if (it == m_requests.end()) return 0;
        ICommWndSink* sink = it->second;
        m_requests.erase(it);
        if (sink != nullptr) sink->OnReply(id, static_cast<int>(lParam));
        EndUnnamedFailures();
        IdleCheck();
        return 1;
    }

    // The request layer's failure notice names no request (id 0, map id 0). It comes once for each
    // request that failed without its reply: one whose reply could not be read (a bad header, a
    // failed decryption or decompression), and every open request when the PC server has gone.
    // With the link gone every request waiting here has failed. While it holds, the notice stands
    // for one of them, and which one is found by elimination: a failed request gets no other reply,
    // so once no more requests wait than notices came without a request, those left are the failed
    // ones. Ending them all at the first notice would tell healthy requests they failed and drop
    // their replies when they come. Each failed request's sink reads the map id 0, which gives no
    // reply.
    pal::LRESULT OnFailureNotice() {
        if (m_requests.empty()) return 0;
        if (IsConnected() == 0)
            m_nUnnamedFailures = m_requests.size();
        else
            ++m_nUnnamedFailures;
        EndUnnamedFailures();
        IdleCheck();
        return 1;
    }

    void EndUnnamedFailures() {
        if (m_nUnnamedFailures == 0 || m_requests.size() > m_nUnnamedFailures) return;
        m_nUnnamedFailures = 0;
        // A sink may send a new request at once; it is not among these.
        const auto failed = std::exchange(m_requests, {});
        for (const auto& [id, sink] : failed)
            if (sink != nullptr) sink->OnReply(id, 0);
    }

    void EndSubscriptions() {
        const auto subscriptions = std::exchange(m_subscriptions, {});
        for (const auto& [id, sink] : subscriptions)
            WexSbc(Hwnd(), id);
    }

    // The end of the window with what its WM_DESTROY handling does (the remaining subscriptions
    // end): nothing else can end this message target's handle, so there is no WM_DESTROY to wait for.
    void Destroy() {
        if (!m_bExists) return;
        EndSubscriptions();
        DestroyHandle();
        m_bExists = false;
    }

    void IdleCheck() {
        if (m_requests.empty() && m_subscriptions.empty() && m_boxes.empty()) Destroy();
    }

    std::map<int, ICommWndSink*> m_requests;
    std::map<int, ICommWndSink*> m_subscriptions;
    std::map<int, Box> m_boxes;
    std::size_t m_nUnnamedFailures = 0;  // failure notices not yet known to be whose
    int m_nSequence = 0;
    bool m_bExists = false;
};

CCommWnd& TheWindow() {
    static CCommWnd window;
    return window;
}

}  // namespace

bool detail::CommWndHoldsSubscription(int id) {
    return TheWindow().HoldsSubscription(id);
}

}  // namespace zelCoreCom

QB_EXPORT_C ICommWnd* zel_GetICommWnd() {
    zelCoreCom::CCommWnd& window = zelCoreCom::TheWindow();
    window.EnsureWindow();
    return &window;
}
