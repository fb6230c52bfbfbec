// The communication window and the server automation window on the road.

#include <QApplication>
#include <QTimer>

#include <functional>
#include <set>

#include "../src/serverauto.h"
#include "road.h"
#include "zelCoreCom/commwnd.h"

using namespace zcc_test;

namespace {

// A sink that reads what it is handed, as the window's users do.
class Sink : public ICommWndSink {
public:
    struct Got {
        int id = 0;
        int size = 0;
        std::string data;
    };
    std::vector<Got> replies, publications;

    bool OnReply(int id, int mapId) override {
        char subject[WEX_SUBJECT_BUF] = {}, text[WEX_TEXT_BUF] = {};
        char data[256] = {};
        int flags = 0;
        const int n = WexGetRp(0, mapId, subject, data, sizeof data, &flags, text, 0, nullptr);
        replies.push_back({id, n, n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string()});
        return true;
    }
    bool OnPublish(int id, pal::LPARAM record) override {
        char data[256] = {};
        const int n = WexGetPb(record, data, sizeof data);
        publications.push_back(
            {id, n, n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string()});
        return true;
    }
};

bool Gone(ICommWnd* w) {
    return PumpUntil([w] { return w->GetSafeHwnd() == 0; }, kLong);
}

}  // namespace

TEST_F(RoadTest, CommunicationWindowServesItsSinksAndEndsWhenIdle) {
    qbtest::WriteFile(fixtures + "/rq/t.comm", "data hello\n");
    qbtest::WriteFile(fixtures + "/pb/t.live", "data p1\ndata p2\n");
    Connect();
    std::vector<std::string> boxes;
    std::function<void()> whileShown;  // runs while a box is up
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT type) {
        boxes.push_back(std::string(text) + "|" + std::string(caption) + "|" + std::to_string(type));
        if (whileShown) whileShown();
        return pal::IDOK;
    });

    ICommWnd* w = zel_GetICommWnd();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->GetSafeHwnd(), 0u);
    Sink sink;
    int id = 0;
    ASSERT_TRUE(w->Request(&sink, "t.comm", 3, "abc", &id));
    ASSERT_GE(id, 10);
    ASSERT_TRUE(PumpUntil([&] { return !sink.replies.empty(); }, kLong));
    EXPECT_EQ(sink.replies[0].id, id);
    EXPECT_EQ(sink.replies[0].data, "hello");
    EXPECT_EQ(Received("t.comm", 1), "abc");
    // The last reply ended the window; the next call makes it again.
    ASSERT_TRUE(Gone(w));
    EXPECT_EQ(zel_GetICommWnd(), w);
    EXPECT_NE(w->GetSafeHwnd(), 0u);

    // A subscription: its publications reach the sink until it is ended.
    int sb = 0;
    ASSERT_TRUE(w->Subscribe(&sink, "t.live", 3, &sb));
    ASSERT_GE(sb, 10);
    ASSERT_TRUE(PumpUntil([&] { return sink.publications.size() >= 2; }, kLong));
    EXPECT_EQ(sink.publications[0].data, "p1");
    EXPECT_EQ(sink.publications[1].id, sb);
    EXPECT_NE(w->GetSafeHwnd(), 0u);
    EXPECT_TRUE(w->Unsubscribe(nullptr, sb));
    EXPECT_FALSE(w->Unsubscribe(&sink, sb));
    ASSERT_TRUE(Gone(w));

    // A failed subscription registers nothing: false, id 0, and the window still ends.
    zel_GetICommWnd();
    sb = -1;
    EXPECT_FALSE(w->Subscribe(&sink, "", 3, &sb));
    EXPECT_EQ(sb, 0);
    EXPECT_TRUE(Gone(w));

    // A layout request carries the screen number; a negative continuation sends flag 0x40.
    zel_GetICommWnd();
    ASSERT_TRUE(w->RequestNgi(&sink, "t.comm", 2, "xy", -1, &id, 707));
    ASSERT_TRUE(PumpUntil([&] { return sink.replies.size() == 2; }, kLong));
    EXPECT_NE(RqLine("t.comm", 2).find(" screen=00707 "), std::string::npos) << RqLine("t.comm", 2);
    ASSERT_TRUE(Gone(w));

    // Queued boxes are shown later, in order, from the window's own loop. A box stays queued while
    // it shows: the last request ending meanwhile leaves the window, which ends after the box.
    zel_GetICommWnd();
    w->PostMessageBox(wnd.hwnd(), "first", "one");
    w->PostMessageBox(0, "second", "two");
    EXPECT_TRUE(boxes.empty());
    Sink other;
    bool keptWhileShown = false;
    whileShown = [&] {
        if (boxes.size() != 2) return;
        ASSERT_TRUE(w->AddRequest(&other, 77));
        EXPECT_EQ(pal::SendMessage(w->GetSafeHwnd(), wexe2e::kWmWexRp, 77, 0), 1);
        keptWhileShown = w->GetSafeHwnd() != 0;
    };
    ASSERT_TRUE(PumpUntil([&] { return boxes.size() == 2; }, kLong));
    whileShown = nullptr;
    EXPECT_EQ(boxes, (std::vector<std::string>{"first|one|0", "second|two|0"}));
    EXPECT_EQ(other.replies.size(), 1u);
    EXPECT_TRUE(keptWhileShown);
    EXPECT_TRUE(Gone(w));

    // Close ends every subscription and the window.
    zel_GetICommWnd();
    int a = 0, b = 0;
    ASSERT_TRUE(w->Subscribe(&sink, "t.live", 3, &a));
    ASSERT_TRUE(w->Subscribe(&sink, "t.other", 3, &b));
    w->Close();
    EXPECT_EQ(w->GetSafeHwnd(), 0u);
    EXPECT_FALSE(w->Unsubscribe(&sink, a));

    // Ids from elsewhere: checked by AddRequest, taken as they are by AttachRequest, and a
    // WM_WEX_RP below 10 is never handled.
    zel_GetICommWnd();
    EXPECT_FALSE(w->AddRequest(nullptr, 20));
    EXPECT_FALSE(w->AddRequest(&sink, 9));
    w->AttachRequest(&sink, 5);
    EXPECT_EQ(pal::SendMessage(w->GetSafeHwnd(), wexe2e::kWmWexRp, 5, 0), 0);
    EXPECT_EQ(sink.replies.size(), 2u);

    // The link is lost with a request open: the server's error answer ends it as failed; the
    // request attached from elsewhere still waits.
    host->Command("silent main");
    ASSERT_TRUE(w->Request(&sink, "t.comm", 1, "z", &id));
    ASSERT_TRUE(host->WaitForCount({"RQ", "subject=t.comm"}, 3));
    host->Command("quit");
    ASSERT_TRUE(PumpUntil([&] { return sink.replies.size() == 3; }, kLong));
    EXPECT_EQ(sink.replies[2].id, id);
    EXPECT_LE(sink.replies[2].size, 0);
    EXPECT_NE(w->GetSafeHwnd(), 0u);
    // A failure notice without an id, with one request waiting: the notice is that one's, and the
    // window ends.
    pal::SendMessage(w->GetSafeHwnd(), wexe2e::kWmWexRp, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return sink.replies.size() == 4; }, kLong));
    EXPECT_EQ(sink.replies[3].id, 5);
    EXPECT_LE(sink.replies[3].size, 0);
    EXPECT_TRUE(Gone(w));
}

namespace {

// Closes the announcement dialog whenever it shows, after pressing its three buttons.
class DialogCloser {
public:
    DialogCloser() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                pal::CWnd* dlg = pal::CWnd::FromWidget(top);
                if (dlg == nullptr || !top->isVisible() || dlg->GetWindowText() != "Announcement for service")
                    continue;
                if (!seen_.insert(dlg->m_hWnd).second) continue;  // one dialog object may show twice
                ++shown;
                for (int button : {1102, 1105, 1106}) {
                    if (pal::CWnd* child = dlg->GetDlgItem(button)) {
                        ++buttons;
                        buttonTexts += child->GetWindowText() + ";";
                    }
                    dlg->SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(button), 0);
                }
                stillOpen = top->isVisible();
                dlg->PostMessage(pal::WM_CLOSE);
            }
        });
        timer_.start();
    }
    int shown = 0;
    int buttons = 0;
    bool stillOpen = false;
    std::string buttonTexts;

private:
    QTimer timer_;
    std::set<pal::HWND> seen_;
};

}  // namespace

TEST_F(RoadTest, ServerAutomationWindowShowsTheAnnouncementUntilAgreed) {
    Layout agreed(91, ' ');
    agreed.Byte(37, '1');
    Layout refused(91, ' ');
    refused.Byte(37, '0');
    WriteReplies("t.agree", {{agreed.Bytes()}, {refused.Bytes()}, {"", false, "00500 no service"}});
    Connect();
    SignOnCustomer();

    std::unique_ptr<IServerAuto> autoWnd(zelCoreCom_IServerAuto());
    ASSERT_NE(autoWnd, nullptr);
    auto* w = static_cast<zelCoreCom::CServerAutoWnd*>(autoWnd.get());
    ASSERT_TRUE(w->CreateEx(0, nullptr, "", pal::WS_POPUP, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(w->m_strAccount, "1234567");

    // Not agreed: every check shows the announcement; its buttons change nothing and closing it
    // keeps the state.
    {
        DialogCloser closer;
        EXPECT_EQ(w->CheckService("svc", 1), 1);
        EXPECT_EQ(w->CheckService("svc", 2), 1);
        EXPECT_EQ(closer.shown, 2);
        EXPECT_EQ(closer.buttons, 6);
        EXPECT_EQ(closer.buttonTexts.substr(0, 29), "Termination;Confirm;Cancel;Te");
        EXPECT_TRUE(closer.stillOpen);
    }
    EXPECT_EQ(w->m_nAgreed, 0);

    // An agreement inquiry pending: checks wait in the queue; the reply's byte 37 decides, and
    // the timer replays the queue one at a time.
    const auto inquire = [&] {
        w->m_nRqId = WexRq(w->m_hWnd, "t.agree", "?", 1, 0, 20, 1, 0, 0);
        w->m_nPending = 1;
        return w->m_nRqId >= 10;
    };
    ASSERT_TRUE(inquire());
    EXPECT_EQ(w->CheckService("queued", 7), 1);
    ASSERT_EQ(w->m_queue.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return w->m_nPending == 0; }, kLong));
    EXPECT_EQ(w->m_nAgreed, 1);
    {
        DialogCloser closer;
        w->SetTimer(1, 10, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return w->m_queue.empty(); }, kLong));
        EXPECT_EQ(w->CheckService("agreed", 1), 1);
        EXPECT_EQ(closer.shown, 0);
    }
    ASSERT_TRUE(inquire());
    ASSERT_TRUE(PumpUntil([&] { return w->m_nPending == 0; }, kLong));
    EXPECT_EQ(w->m_nAgreed, 0);
    w->m_nAgreed = 1;
    ASSERT_TRUE(inquire());
    ASSERT_TRUE(PumpUntil([&] { return w->m_nPending == 0; }, kLong));
    EXPECT_EQ(w->m_nAgreed, 1);  // a failed inquiry keeps it
    EXPECT_EQ(w->SendMessage(wexe2e::kWmWexPb, 1, 0), 0);
}

// The request layer's failure notice (a reply with id 0, map id 0) comes once for each request
// that failed without its reply: one whose reply could not be read, and every open request when
// the PC server goes. While the link holds, a notice stands for one request waiting here, not
// for all: with two waiting neither is ended, the first to get its reply reads it, and the one
// left is the failed one. With one waiting the notice is its. With the server gone every request
// ends at once.
TEST_F(RoadTest, TheFailureNoticeEndsOnlyTheRequestsItCanStandFor) {
    qbtest::WriteFile(fixtures + "/rq/t.one", "data one\n");
    qbtest::WriteFile(fixtures + "/rq/t.two", "data two\n");
    Connect();
    host->Command("hold t.one");
    host->Command("hold t.two");
    const auto held = [&](const char* subject, int n) {
        return host->WaitForCount({"HELD", std::string("subject=") + subject}, n);
    };
    const auto notice = [](ICommWnd* w) { pal::PostMessage(w->GetSafeHwnd(), wexe2e::kWmWexRp, 0, 0); };
    ICommWnd* w = zel_GetICommWnd();
    Sink a, b;
    int ida = 0, idb = 0;
    ASSERT_TRUE(w->Request(&a, "t.one", 1, "a", &ida));
    ASSERT_TRUE(w->Request(&b, "t.two", 1, "b", &idb));
    ASSERT_TRUE(held("t.one", 1) && held("t.two", 1)) << host->Out();
    notice(w);
    PumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(a.replies.empty()) << "a healthy request was told it failed";
    EXPECT_TRUE(b.replies.empty());
    host->Command("release t.one");
    ASSERT_TRUE(PumpUntil([&] { return !a.replies.empty() && !b.replies.empty(); }, kLong));
    EXPECT_EQ(a.replies[0].id, ida);
    EXPECT_EQ(a.replies[0].data, "one");
    EXPECT_EQ(b.replies[0].id, idb);
    EXPECT_LE(b.replies[0].size, 0);
    EXPECT_TRUE(Gone(w));
    // A failed request gets no other reply; this one's, sent here by a host that did answer,
    // finds nothing waiting.
    host->Command("release t.two");
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(b.replies.size(), 1u);

    // One request waiting: the notice is its.
    host->Command("hold t.one");
    zel_GetICommWnd();
    ASSERT_TRUE(w->Request(&a, "t.one", 1, "a", &ida));
    ASSERT_TRUE(held("t.one", 2)) << host->Out();
    notice(w);
    ASSERT_TRUE(PumpUntil([&] { return a.replies.size() == 2; }, kLong));
    EXPECT_EQ(a.replies[1].id, ida);
    EXPECT_LE(a.replies[1].size, 0);
    EXPECT_TRUE(Gone(w));
    host->Command("release t.one");

    // The PC server goes with two requests out and one taken from elsewhere, whose notice goes to
    // its own window: with the link gone all three end, well before their time-out.
    host->Command("hold t.one");
    host->Command("hold t.two");
    zel_GetICommWnd();
    Sink c;
    ASSERT_TRUE(w->Request(&a, "t.one", 1, "a", &ida));
    ASSERT_TRUE(w->Request(&b, "t.two", 1, "b", &idb));
    ASSERT_TRUE(w->AddRequest(&c, 77));
    ASSERT_TRUE(held("t.one", 3) && held("t.two", 2)) << host->Out();
    pal::Process::Kill(serverPid);
    pal::Process::Wait(serverPid, 5000);
    ASSERT_TRUE(PumpUntil(
        [&] { return a.replies.size() == 3 && b.replies.size() == 2 && c.replies.size() == 1; }, kLong));
    EXPECT_EQ(a.replies[2].id, ida);
    EXPECT_LE(a.replies[2].size, 0);
    EXPECT_EQ(b.replies[1].id, idb);
    EXPECT_LE(b.replies[1].size, 0);
    EXPECT_EQ(c.replies[0].id, 77);
    EXPECT_TRUE(Gone(w));
}
