// CWnd: creation, message routing from Qt's input, WindowProc, timers, family walks, long
// values, painting, non-client frames, regions, capture, focus and keys, destruction.

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pal/error.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"

namespace {

using pal::COLORREF;
using pal::CPoint;
using pal::CRect;
using pal::RGB;
using pal::UINT;

// A window that writes what it gets into a log shared with its relatives.
class Probe : public pal::CWnd {
public:
    explicit Probe(std::string name, std::vector<std::string>* log = nullptr)
        : name_(std::move(name)), log_(log != nullptr ? log : &own_log_) {}
    ~Probe() override { DestroyWindow(); }

    std::vector<std::string>& log() { return *log_; }
    std::vector<UINT> messages;
    std::vector<pal::UINT_PTR> timers;
    std::string chars;
    std::vector<UINT> keys_down;
    CPoint last_point{-1, -1};
    UINT last_flags = 0;
    int create_result = 0;
    COLORREF paint_color = RGB(255, 0, 0);
    int paints = 0;
    CRect last_paint;
    CWnd* focus_other = nullptr;
    UINT swallow = 0;  // a message of this window or its children that PreTranslateMessage keeps
    std::pair<UINT, UINT> retranslate{0, 0};  // a message that PreTranslateMessage turns into another
    UINT reflected = 0;

    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(log_->begin(), log_->end(), entry));
    }
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override {
        if (msg->message == retranslate.first) msg->message = retranslate.second;
        if (msg->message != swallow) return pal::FALSE;
        Note("pretranslate");
        return pal::TRUE;
    }
    pal::BOOL OnChildNotify(UINT message, pal::WPARAM, pal::LPARAM, pal::LRESULT* result) override {
        reflected = message;
        *result = 0;
        return message == pal::WM_COMMAND ? pal::TRUE : pal::FALSE;
    }

protected:
    void Note(const std::string& what) { log_->push_back(name_ + " " + what); }
    void PreSubclassWindow() override {
        Note(GetStyle() & pal::WS_BORDER ? "presubclass border" : "presubclass");
    }
    int OnCreate(pal::LPCREATESTRUCT cs) override {
        Note("create");
        if (CWnd::OnCreate(cs) == -1) return -1;
        return create_result;
    }
    void OnSize(UINT, int cx, int cy) override {
        Note("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnMove(int x, int y) override { Note("move " + std::to_string(x) + "," + std::to_string(y)); }
    void OnDestroy() override {
        Note("destroy");
        CWnd::OnDestroy();
    }
    void OnNcDestroy() override {
        Note("ncdestroy");
        CWnd::OnNcDestroy();
    }
    void OnLButtonDown(UINT flags, CPoint p) override { Mouse("ldown", flags, p); }
    void OnLButtonUp(UINT flags, CPoint p) override { Mouse("lup", flags, p); }
    void OnLButtonDblClk(UINT flags, CPoint p) override { Mouse("ldblclk", flags, p); }
    void OnRButtonDown(UINT flags, CPoint p) override { Mouse("rdown", flags, p); }
    void OnMouseLeave() override { Note("leave"); }
    pal::BOOL OnMouseWheel(UINT flags, short delta, CPoint screen) override {
        Mouse(("wheel " + std::to_string(delta)).c_str(), flags, screen);
        return pal::TRUE;
    }
    void OnTimer(pal::UINT_PTR id) override { timers.push_back(id); }
    void OnKeyDown(UINT ch, UINT, UINT) override { keys_down.push_back(ch); }
    void OnKeyUp(UINT ch, UINT, UINT) override { Note("keyup " + std::to_string(ch)); }
    void OnChar(UINT ch, UINT, UINT) override { chars += static_cast<char>(ch); }
    void OnSetFocus(CWnd* old) override {
        focus_other = old;
        Note("setfocus");
    }
    void OnKillFocus(CWnd* next) override {
        focus_other = next;
        Note("killfocus");
    }
    void OnCaptureChanged(CWnd*) override { Note("capturechanged"); }
    void OnEnable(pal::BOOL enable) override { Note(enable ? "enable" : "disable"); }
    void OnShowWindow(pal::BOOL show, UINT) override { Note(show ? "show" : "hide"); }
    void OnPaint() override {
        pal::CPaintDC dc(this);
        ++paints;
        last_paint = dc.m_ps.rcPaint;
        pal::CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, paint_color);
    }

private:
    void Mouse(const char* what, UINT flags, CPoint p) {
        last_point = p;
        last_flags = flags;
        Note(what);
    }
    std::string name_;
    std::vector<std::string> own_log_;
    std::vector<std::string>* log_;
};

// A host that records its own clicks too.
class Host : public Probe {
public:
    Host() : Probe("host") {
        paltest::GuiApp();
        paint_color = RGB(255, 255, 255);
        CreateEx(0, nullptr, "host", pal::WS_POPUP, 40, 30, 200, 150, 0, 0);
        paltest::ShowAndExpose(*this);
    }
};

class WndTest : public testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(WndTest, CreateSendsCreateSizeAndMoveAndKeepsIdStylesAndGeometry) {
    Host host;
    std::vector<std::string> log;
    Probe child("child", &log);
    ASSERT_TRUE(child.Create(nullptr, "child", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER,
                             CRect(10, 20, 60, 50), &host, 1001));
    EXPECT_EQ(log, (std::vector<std::string>{"child presubclass border", "child create", "child size 48x28",
                                             "child move 11,21", "child show"}));
    EXPECT_EQ(pal::CWnd::FromHandle(child.m_hWnd), &child);
    EXPECT_EQ(child.GetDlgCtrlID(), 1001);
    EXPECT_TRUE(child.GetStyle() & pal::WS_CHILD);
    EXPECT_TRUE(child.IsWindowVisible());
    EXPECT_EQ(child.GetWindowText(), "child");

    pal::RECT rc;
    child.GetClientRect(&rc);
    EXPECT_EQ(CRect(rc), CRect(0, 0, 48, 28));  // inside a one-pixel border
    child.GetWindowRect(&rc);
    EXPECT_EQ(CRect(rc), CRect(50, 50, 100, 80));
    pal::POINT p{0, 0};
    child.ClientToScreen(&p);
    EXPECT_EQ(CPoint(p), CPoint(51, 51));
    child.ScreenToClient(&p);
    EXPECT_EQ(CPoint(p), CPoint(0, 0));

    // Moving reports the new client size and position.
    log.clear();
    child.MoveWindow(0, 0, 30, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"child size 28x28", "child move 1,1"}));

    // A window whose WM_CREATE answers -1 is not made.
    std::vector<std::string> refused_log;
    Probe refused("refused", &refused_log);
    refused.create_result = -1;
    EXPECT_FALSE(refused.Create(nullptr, "x", pal::WS_CHILD, CRect(0, 0, 5, 5), &host, 2));
    EXPECT_FALSE(refused.IsWindow());
    EXPECT_EQ(refused_log, (std::vector<std::string>{"refused presubclass", "refused create",
                                                     "refused destroy", "refused ncdestroy"}));
}

TEST_F(WndTest, AClickArrivesAsButtonMessagesWithClientCoordinates) {
    Host host;
    Probe child("child", &host.log());
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER,
                             CRect(10, 20, 60, 50), &host, 1));
    host.log().clear();

    paltest::Click(child, {5, 6});
    EXPECT_EQ(host.log(), (std::vector<std::string>{"child ldown", "child lup"}));
    EXPECT_EQ(child.last_point, CPoint(5, 6));
    EXPECT_EQ(child.last_flags, 0u);  // the button is up again on WM_LBUTTONUP

    host.log().clear();
    paltest::Click(child, {1, 2}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(child.last_flags, pal::MK_SHIFT);

    // Outside the child the host gets the click, in its own client coordinates.
    host.log().clear();
    paltest::Click(host, {150, 100}, Qt::RightButton);
    EXPECT_EQ(host.log().front(), "host rdown");
    EXPECT_EQ(host.last_point, CPoint(150, 100));

    // The parent's PreTranslateMessage sees the child's messages first and may keep them.
    host.swallow = pal::WM_LBUTTONDOWN;
    host.log().clear();
    paltest::Click(child, {2, 2});
    EXPECT_EQ(host.log(), (std::vector<std::string>{"host pretranslate", "child lup"}));
    host.swallow = 0;

    // The wheel goes to the window under the mouse with screen coordinates; a window that
    // does not handle it hands it to its parent.
    pal::CWnd plain;
    ASSERT_TRUE(
        plain.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(100, 10, 150, 60), &host, 2));
    host.log().clear();
    QWheelEvent wheel(QPointF(5, 5), QPointF(145, 45), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plain, &wheel);
    EXPECT_EQ(host.log(), std::vector<std::string>{"host wheel -120"});
    EXPECT_EQ(host.last_point, CPoint(145, 45));
    EXPECT_EQ(host.last_flags, pal::MK_CONTROL);

    // A double click comes as down, up, double click, up.
    host.log().clear();
    paltest::DoubleClick(child, {3, 3});
    EXPECT_EQ(host.log(),
              (std::vector<std::string>{"child ldown", "child lup", "child ldblclk", "child lup"}));
    EXPECT_EQ(child.last_point, CPoint(3, 3));
    // What PreTranslateMessage changes in the message is what the window gets: a double click
    // made a second press.
    host.retranslate = {pal::WM_LBUTTONDBLCLK, pal::WM_LBUTTONDOWN};
    host.log().clear();
    paltest::DoubleClick(child, {3, 3});
    EXPECT_EQ(host.log(), (std::vector<std::string>{"child ldown", "child lup", "child ldown", "child lup"}));
    host.retranslate = {0, 0};
}

TEST_F(WndTest, WindowProcGetsTheWindowsMessageNumbers) {
    Host host;
    Probe child("child");
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(0, 0, 50, 50), &host, 1));
    child.messages.clear();
    EXPECT_EQ(child.SendMessage(pal::WM_USER + 5, 7, 9), 0);
    EXPECT_EQ(child.messages, std::vector<UINT>{pal::WM_USER + 5});

    // Every mouse message follows a hit test (and the cursor question), as on Windows.
    child.messages.clear();
    paltest::Click(child, {4, 4});
    std::vector<UINT> buttons;
    for (std::size_t i = 0; i < child.messages.size(); ++i) {
        const UINT m = child.messages[i];
        if (m == pal::WM_NCHITTEST || m == pal::WM_SETCURSOR) continue;
        std::size_t j = i;
        while (j > 0 && child.messages[j - 1] == pal::WM_SETCURSOR)
            --j;
        EXPECT_TRUE(j > 0 && child.messages[j - 1] == pal::WM_NCHITTEST) << m;
        if (m != pal::WM_MOUSEMOVE) buttons.push_back(m);
    }
    EXPECT_EQ(buttons, (std::vector<UINT>{pal::WM_LBUTTONDOWN, pal::WM_LBUTTONUP}));

    // A child's notification goes back to the child first (reflection).
    host.SendMessage(pal::WM_COMMAND, pal::MAKEWPARAM(1, 0), static_cast<pal::LPARAM>(child.m_hWnd));
    EXPECT_EQ(child.reflected, pal::WM_COMMAND);

    child.messages.clear();
    child.SetWindowText("renamed");
    EXPECT_EQ(child.messages, std::vector<UINT>{pal::WM_SETTEXT});
    EXPECT_EQ(child.GetWindowText(), "renamed");
    EXPECT_EQ(child.GetWindowTextLength(), 7);
}

// A window that notes the point of each message of its own range it handles by default.
class PointProbe : public Probe {
public:
    PointProbe() : Probe("points") {
        CreateEx(0, nullptr, "points", pal::WS_POPUP, 40, 30, 200, 150, 0, 0);
        paltest::ShowAndExpose(*this);
    }
    std::vector<CPoint> points;
    pal::LRESULT DefWindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_USER + 7) points.emplace_back(GetCurrentMessage()->pt);
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
};

// A message that does not come from input (sent or posted by code, a timer) carries the point of
// the thread's last input message, as GetMessagePos gives it on Windows: the cursor is not read
// again for it, which on a display server is a round trip for every message.
TEST_F(WndTest, AMessageCarriesThePointOfTheThreadsLastInput) {
    PointProbe wnd;
    const QPoint screen(40 + 23, 30 + 19);
    ASSERT_NE(QCursor::pos(), screen);  // the mouse's own place is elsewhere
    QMouseEvent move(QEvent::MouseMove, QPointF(23, 19), QPointF(screen), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&wnd, &move);
    ASSERT_NE(std::find(wnd.messages.begin(), wnd.messages.end(), pal::WM_MOUSEMOVE), wnd.messages.end());

    wnd.SendMessage(pal::WM_USER + 7);
    ASSERT_TRUE(wnd.PostMessage(pal::WM_USER + 7));
    ASSERT_TRUE(paltest::WaitUntil([&] { return wnd.points.size() == 2; }));
    EXPECT_EQ(wnd.points,
              (std::vector<CPoint>{CPoint(screen.x(), screen.y()), CPoint(screen.x(), screen.y())}));

    // The next input moves it.
    QMouseEvent again(QEvent::MouseMove, QPointF(5, 6), QPointF(screen + QPoint(-18, -13)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&wnd, &again);
    wnd.SendMessage(pal::WM_USER + 7);
    EXPECT_EQ(wnd.points.back(), CPoint(45, 36));
}

TEST_F(WndTest, SubclassProceduresSeeMessagesBeforeTheWindowNewestFirstAndMayRemoveThemselves) {
    Host host;
    Probe child("child");
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_VSCROLL,
                             CRect(0, 0, 50, 50), &host, 1));
    std::vector<std::string> order;
    child.SetWindowSubclass(1,
                            [&](UINT m, pal::WPARAM w, pal::LPARAM l, const pal::CWnd::SubclassNext& next) {
                                if (m == pal::WM_USER + 1) order.push_back("old");
                                return next(m, w, l);
                            });
    child.SetWindowSubclass(
        2, [&](UINT m, pal::WPARAM w, pal::LPARAM l, const pal::CWnd::SubclassNext& next) {
            if (m != pal::WM_USER + 1) return next(m, w, l);
            order.push_back("new");
            child.messages.clear();
            const pal::LRESULT r = next(m, w + 1, l);  // the window gets what the procedure passes on
            child.RemoveWindowSubclass(2);
            return r + 100;
        });
    EXPECT_EQ(child.SendMessage(pal::WM_USER + 1, 1, 0), 100);
    EXPECT_EQ(order, (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(child.messages, std::vector<UINT>{pal::WM_USER + 1});
    order.clear();
    child.SendMessage(pal::WM_USER + 1, 1, 0);
    EXPECT_EQ(order, std::vector<std::string>{"old"});

    // The frame calculation the window makes for itself passes the procedure too: giving the
    // scroll bar's width back widens the client area.
    child.SetWindowSubclass(3, [](UINT m, pal::WPARAM w, pal::LPARAM l, const pal::CWnd::SubclassNext& next) {
        const pal::LRESULT r = next(m, w, l);
        if (m == pal::WM_NCCALCSIZE && w != 0)
            reinterpret_cast<pal::NCCALCSIZE_PARAMS*>(l)->rgrc[0].right +=
                pal::GetSystemMetrics(pal::SM_CXVSCROLL);
        return r;
    });
    child.SetWindowPos(nullptr, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_FRAMECHANGED);
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 50);
    bool destroyed_seen = false;
    child.SetWindowSubclass(4,
                            [&](UINT m, pal::WPARAM w, pal::LPARAM l, const pal::CWnd::SubclassNext& next) {
                                if (m == pal::WM_DESTROY) destroyed_seen = child.Count("child destroy") == 0;
                                return next(m, w, l);
                            });
    child.DestroyWindow();
    EXPECT_TRUE(destroyed_seen);
}

TEST_F(WndTest, AWindowTimerFiresOnTimer) {
    Host host;
    Probe child("child");
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD, CRect(0, 0, 5, 5), &host, 1));
    ASSERT_NE(child.SetTimer(42, 10), 0u);
    ASSERT_TRUE(paltest::WaitUntil([&] { return child.timers.size() >= 2; }));
    EXPECT_EQ(child.timers[0], 42u);
    EXPECT_TRUE(child.KillTimer(42));
    EXPECT_FALSE(child.KillTimer(42));
}

TEST_F(WndTest, ParentAndChildWalksFollowCreationOrder) {
    Host host;
    Probe a("a"), b("b"), c("c"), inner("inner");
    const pal::DWORD style = pal::WS_CHILD | pal::WS_VISIBLE;
    ASSERT_TRUE(a.Create(nullptr, "", style, CRect(0, 0, 40, 40), &host, 1));
    ASSERT_TRUE(b.Create(nullptr, "", style, CRect(50, 0, 90, 40), &host, 2));
    ASSERT_TRUE(c.Create(nullptr, "", style, CRect(100, 0, 140, 40), &host, 3));
    ASSERT_TRUE(inner.Create(nullptr, "", style, CRect(5, 5, 20, 20), &b, 7));

    EXPECT_EQ(host.GetWindow(pal::GW_CHILD), &a);
    EXPECT_EQ(a.GetWindow(pal::GW_HWNDNEXT), &b);
    EXPECT_EQ(b.GetWindow(pal::GW_HWNDNEXT), &c);
    EXPECT_EQ(c.GetWindow(pal::GW_HWNDNEXT), nullptr);
    EXPECT_EQ(c.GetWindow(pal::GW_HWNDPREV), &b);
    EXPECT_EQ(b.GetWindow(pal::GW_HWNDFIRST), &a);
    EXPECT_EQ(a.GetWindow(pal::GW_HWNDLAST), &c);
    EXPECT_EQ(host.GetDlgItem(2), &b);
    EXPECT_EQ(host.GetDlgItem(7), nullptr);  // only direct children
    EXPECT_EQ(b.GetDlgItem(7), &inner);
    EXPECT_EQ(inner.GetParent(), &b);
    EXPECT_EQ(b.GetParent(), &host);
    EXPECT_EQ(host.GetParent(), nullptr);
    EXPECT_EQ(inner.GetTopLevelParent(), &host);
    EXPECT_TRUE(host.IsChild(&inner));
    EXPECT_FALSE(a.IsChild(&inner));
    EXPECT_EQ(host.ChildWindowFromPoint({60, 10}), &b);
    EXPECT_EQ(host.ChildWindowFromPoint({45, 10}), &host);

    EXPECT_EQ(pal::GetDlgItem(host.m_hWnd, 3), c.m_hWnd);
    EXPECT_EQ(pal::GetParent(inner.m_hWnd), b.m_hWnd);
    EXPECT_EQ(pal::GetDlgCtrlID(c.m_hWnd), 3);

    // Brought to the top, a window comes first.
    c.SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    EXPECT_EQ(host.GetWindow(pal::GW_CHILD), &c);
    EXPECT_EQ(c.GetWindow(pal::GW_HWNDNEXT), &a);
}

TEST_F(WndTest, UserDataAndLongValues) {
    Host host;
    Probe child("child");
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(0, 0, 5, 5), &host, 12));
    int payload = 0;
    const auto data = reinterpret_cast<pal::LONG_PTR>(&payload);
    EXPECT_EQ(child.SetWindowLongPtr(pal::GWL_USERDATA, data), 0);
    EXPECT_EQ(pal::GetWindowLongPtr(child.m_hWnd, pal::GWLP_USERDATA), data);
    EXPECT_EQ(pal::SetWindowLongPtr(child.m_hWnd, pal::GWL_USERDATA, 3), data);
    EXPECT_EQ(child.GetWindowLongPtr(pal::GWL_USERDATA), 3);
    EXPECT_EQ(pal::GetWindowLong(child.m_hWnd, pal::GWL_ID), 12);
    const auto style = static_cast<pal::DWORD>(pal::GetWindowLong(child.m_hWnd, pal::GWL_STYLE));
    EXPECT_EQ(style & (pal::WS_CHILD | pal::WS_VISIBLE), pal::WS_CHILD | pal::WS_VISIBLE);

    EXPECT_TRUE(child.ModifyStyle(0, pal::WS_DISABLED));
    EXPECT_FALSE(child.IsWindowEnabled());
    EXPECT_FALSE(child.ModifyStyle(0, pal::WS_DISABLED));  // no change

    // An unknown handle gives 0 and the error.
    EXPECT_EQ(pal::GetWindowLongPtr(0x7FFFFFF0, pal::GWL_USERDATA), 0);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WndTest, PaintingGoesThroughWmPaintIntoThePicture) {
    paltest::HostWindow host;  // paints nothing: white
    Probe child("child");
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER,
                             CRect(10, 10, 70, 50), &host, 1));
    QImage shot = paltest::Grab(host);
    paltest::SaveScreenshot(shot, "wnd-paint");
    EXPECT_GE(child.paints, 1);
    EXPECT_EQ(paltest::PixelAt(shot, 11, 11), RGB(255, 0, 0));  // client
    EXPECT_EQ(paltest::PixelAt(shot, 68, 48), RGB(255, 0, 0));
    EXPECT_EQ(paltest::PixelAt(shot, 10, 10), pal::GetSysColor(pal::COLOR_WINDOWFRAME));  // border
    EXPECT_EQ(paltest::PixelAt(shot, 69, 30), pal::GetSysColor(pal::COLOR_WINDOWFRAME));
    EXPECT_EQ(paltest::PixelAt(shot, 5, 5), RGB(255, 255, 255));

    // Only the invalidated part is painted again, on UpdateWindow.
    const int before = child.paints;
    child.paint_color = RGB(0, 0, 255);
    const pal::RECT part{5, 5, 15, 12};
    child.InvalidateRect(&part, pal::FALSE);
    child.UpdateWindow();
    EXPECT_EQ(child.paints, before + 1);
    EXPECT_EQ(child.last_paint, CRect(part));
    shot = paltest::Grab(host);
    EXPECT_EQ(paltest::PixelAt(shot, 11 + 5, 11 + 5), RGB(0, 0, 255));
    EXPECT_EQ(paltest::PixelAt(shot, 11 + 15, 11 + 5), RGB(255, 0, 0));
    child.UpdateWindow();  // nothing invalid: no paint
    EXPECT_EQ(child.paints, before + 1);

    // A class background erases a window that does not paint.
    pal::CWnd plain;
    const char* cls = pal::AfxRegisterWndClass(
        0, nullptr, reinterpret_cast<pal::HBRUSH>(static_cast<std::intptr_t>(pal::COLOR_3DFACE + 1)));
    ASSERT_TRUE(plain.Create(cls, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(100, 10, 150, 50), &host, 2));
    EXPECT_EQ(
        pal::AfxRegisterWndClass(
            0, nullptr, reinterpret_cast<pal::HBRUSH>(static_cast<std::intptr_t>(pal::COLOR_3DFACE + 1))),
        std::string_view(cls));
    shot = paltest::Grab(host);
    EXPECT_EQ(paltest::PixelAt(shot, 120, 30), pal::GetSysColor(pal::COLOR_3DFACE));

    // A client DC draws at once, outside painting.
    {
        pal::CClientDC dc(&plain);
        dc.SetPixel(0, 0, RGB(0, 255, 0));
    }
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(host), 100, 10), RGB(0, 255, 0));
}

// A child window that shows its text, as a screen's cell shows a price, and keeps the text it
// painted last.
class Cell : public Probe {
public:
    Cell() : Probe("cell") {}
    std::string painted;

protected:
    void OnPaint() override {
        painted = GetWindowText();
        Probe::OnPaint();
    }
};

// A window shown each record of a stream of posted messages (each handler posts the next, as
// records keep coming) paints after the messages at hand, not between them: at most once for
// every stretch it held its paint back, and last with the stream's last text.
TEST_F(WndTest, PaintsWaitForThePostedMessagesAtHand) {
    class Stream : public Host {
    public:
        Cell cell;
        int left = 0;
        std::chrono::steady_clock::time_point until{};  // or, when set, goes on until then
        pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message != pal::WM_USER + 50) return Host::WindowProc(message, wParam, lParam);
            cell.SetWindowText(std::to_string(--left).c_str());
            cell.Invalidate();  // the cell shows its text
            if (until != std::chrono::steady_clock::time_point{}) {
                if (std::chrono::steady_clock::now() < until)
                    PostMessage(pal::WM_USER + 50);
                else
                    left = 0;
            } else if (left > 0) {
                PostMessage(pal::WM_USER + 50);
            }
            return 0;
        }
    };
    constexpr int kRecords = 3000;
    constexpr auto kHoldLimit = std::chrono::milliseconds(20);  // the longest a paint waits
    Stream stream;
    ASSERT_TRUE(
        stream.cell.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 70, 50), &stream, 1));
    paltest::Grab(stream);
    const int before = stream.cell.paints;

    stream.left = kRecords;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(stream.PostMessage(pal::WM_USER + 50));
    ASSERT_TRUE(paltest::WaitUntil([&] { return stream.left == 0; }, 60000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const int during = stream.cell.paints - before;
    // The loop takes the stream in rounds of some tens of messages; a paint between every two
    // rounds would exceed this.
    EXPECT_LE(during, elapsed / kHoldLimit + 2)
        << "over " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
    ASSERT_TRUE(paltest::WaitUntil([&] { return stream.cell.painted == "0"; }));

    // A stream that never lets up still gets its window painted now and then.
    const int painted_before = stream.cell.paints;
    stream.left = 1 << 30;
    stream.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    ASSERT_TRUE(stream.PostMessage(pal::WM_USER + 50));
    ASSERT_TRUE(paltest::WaitUntil([&] { return stream.left == 0; }, 60000));
    EXPECT_GE(stream.cell.paints - painted_before, 3);
}

// A stream that comes in many small rounds, each found by an empty queue (a record every
// millisecond), paints its window at most once a frame of the screen, not after every round,
// and the paint held for the next frame shows the stream's last text.
TEST_F(WndTest, PaintsComeAtMostOnceAFrame) {
    paltest::HostWindow host;
    Cell cell;
    ASSERT_TRUE(cell.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 70, 50), &host, 1));
    paltest::Grab(host);
    const int before = cell.paints;

    int rounds = 0;
    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stream, &QTimer::timeout, [&] {
        cell.SetWindowText(std::to_string(++rounds).c_str());
        cell.Invalidate();
    });
    const auto start = std::chrono::steady_clock::now();
    stream.start(1);
    ASSERT_TRUE(paltest::WaitUntil([&] { return rounds >= 300; }, 60000));
    stream.stop();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // No screen shows more than 240 pictures a second.
    EXPECT_LE(cell.paints - before, elapsed / std::chrono::microseconds(4167) + 2)
        << rounds << " rounds over " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
        << " ms";
    ASSERT_TRUE(paltest::WaitUntil([&] { return cell.painted == std::to_string(rounds); }, 60000));
}

TEST_F(WndTest, ScrollWindowMovesThePictureAndInvalidatesTheRest) {
    paltest::HostWindow host;
    Probe child("child");
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(0, 0, 40, 40), &host, 1));
    paltest::Grab(host);
    {
        pal::CClientDC dc(&child);
        dc.FillSolidRect(0, 20, 40, 1, RGB(0, 0, 255));
    }
    const int before = child.paints;
    child.ScrollWindow(0, -10);
    EXPECT_EQ(child.paints, before);  // the uncovered strip waits for the next paint
    child.paint_color = RGB(0, 255, 0);
    const QImage shot = paltest::Grab(host);
    EXPECT_EQ(child.paints, before + 1);
    EXPECT_EQ(child.last_paint, CRect(0, 30, 40, 40));
    EXPECT_EQ(paltest::PixelAt(shot, 5, 10), RGB(0, 0, 255));
    EXPECT_EQ(paltest::PixelAt(shot, 5, 20), RGB(255, 0, 0));
    EXPECT_EQ(paltest::PixelAt(shot, 5, 35), RGB(0, 255, 0));
}

TEST_F(WndTest, FramedTopLevelWindowPaintsAndHitTestsItsFrame) {
    std::vector<std::string> log;
    Probe frame("frame", &log);
    frame.paint_color = RGB(240, 240, 240);
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Quarterly",
                               pal::WS_POPUP | pal::WS_CAPTION | pal::WS_SYSMENU | pal::WS_THICKFRAME, 300,
                               200, 240, 160, 0, 0));
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    const int fx = pal::GetSystemMetrics(pal::SM_CXFRAME);
    const int cap = pal::GetSystemMetrics(pal::SM_CYCAPTION);
    pal::RECT rc;
    frame.GetClientRect(&rc);
    EXPECT_EQ(CRect(rc), CRect(0, 0, 240 - 2 * fx, 160 - 2 * fx - cap));
    const QImage shot = paltest::Grab(frame);
    paltest::SaveScreenshot(shot, "wnd-frame");
    const COLORREF caption = paltest::PixelAt(shot, fx + 2, fx + 2);
    EXPECT_TRUE(caption == pal::GetSysColor(pal::COLOR_ACTIVECAPTION) ||
                caption == pal::GetSysColor(pal::COLOR_INACTIVECAPTION));
    EXPECT_EQ(paltest::PixelAt(shot, fx + 10, fx + cap + 10), RGB(240, 240, 240));

    auto hit = [&](int x, int y) {  // window coordinates
        return frame.SendMessage(pal::WM_NCHITTEST, 0, pal::MAKELPARAM(300 + x, 200 + y));
    };
    EXPECT_EQ(hit(fx + 20, fx + 5), pal::HTCAPTION);
    EXPECT_EQ(hit(1, 80), pal::HTLEFT);
    EXPECT_EQ(hit(239, 159), pal::HTBOTTOMRIGHT);
    EXPECT_EQ(hit(100, 100), pal::HTCLIENT);
    EXPECT_EQ(hit(240 - fx - 8, fx + cap / 2), pal::HTCLOSE);

    // A click on the close box closes the window (WM_CLOSE destroys it by default).
    frame.messages.clear();
    QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(240 - fx - 8, fx + cap / 2));
    EXPECT_NE(std::find(frame.messages.begin(), frame.messages.end(), pal::WM_NCLBUTTONDOWN),
              frame.messages.end());
    EXPECT_NE(std::find(frame.messages.begin(), frame.messages.end(), pal::WM_CLOSE), frame.messages.end());
    EXPECT_FALSE(frame.IsWindow());
}

TEST_F(WndTest, WindowRegionMasksPictureAndInput) {
    Host host;
    Probe round("round", &host.log());
    ASSERT_TRUE(round.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(0, 0, 100, 100), &host, 1));
    pal::CRgn rgn;
    rgn.CreateEllipticRgn(0, 0, 100, 100);
    EXPECT_TRUE(round.SetWindowRgn(rgn, pal::TRUE));
    rgn.Detach();  // the window owns it now

    pal::CRgn copy;
    copy.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(round.GetWindowRgn(copy), pal::COMPLEXREGION);
    pal::RECT box;
    copy.GetRgnBox(&box);
    EXPECT_EQ(CRect(box), CRect(0, 0, 99, 99));  // the right column and bottom row stay out

    host.log().clear();
    paltest::Click(host, {3, 3});  // outside the ellipse: the host's
    EXPECT_EQ(host.log().front(), "host ldown");
    host.log().clear();
    paltest::Click(host, {50, 50});
    EXPECT_EQ(host.log().front(), "round ldown");

    const QImage shot = paltest::Grab(host);
    EXPECT_EQ(paltest::PixelAt(shot, 2, 2), RGB(255, 255, 255));
    EXPECT_EQ(paltest::PixelAt(shot, 50, 50), RGB(255, 0, 0));
}

TEST_F(WndTest, CaptureSendsTheMouseToTheCapturingWindow) {
    Host host;
    Probe a("a", &host.log()), b("b", &host.log());
    ASSERT_TRUE(a.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(0, 0, 50, 50), &host, 1));
    ASSERT_TRUE(b.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(60, 0, 110, 50), &host, 2));
    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_EQ(pal::CWnd::GetCapture(), &a);
    host.log().clear();
    paltest::Click(b, {5, 5});
    EXPECT_EQ(host.log(), (std::vector<std::string>{"a ldown", "a lup"}));
    EXPECT_EQ(a.last_point, CPoint(65, 5));  // in a's client coordinates

    pal::CWnd::ReleaseCapture();
    EXPECT_EQ(a.Count("a capturechanged"), 1);
    EXPECT_EQ(pal::CWnd::GetCapture(), nullptr);
    host.log().clear();
    paltest::Click(b, {5, 5});
    EXPECT_EQ(host.log().front(), "b ldown");
}

TEST_F(WndTest, DisabledAndHiddenWindows) {
    Host host;
    Probe child("child", &host.log());
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 60, 60), &host, 1));
    host.log().clear();
    EXPECT_FALSE(child.EnableWindow(pal::FALSE));
    EXPECT_TRUE(child.EnableWindow(pal::FALSE));  // already disabled: no second notice
    EXPECT_FALSE(child.IsWindowEnabled());
    paltest::Click(child, {5, 5});  // a disabled window's clicks go to its parent
    EXPECT_EQ(host.log(), (std::vector<std::string>{"child disable", "host ldown", "host lup"}));
    EXPECT_EQ(host.last_point, CPoint(15, 15));
    child.EnableWindow(pal::TRUE);

    host.log().clear();
    EXPECT_TRUE(host.ShowWindow(pal::SW_HIDE));
    EXPECT_FALSE(child.IsWindowVisible());  // its parent is hidden
    EXPECT_TRUE(child.GetStyle() & pal::WS_VISIBLE);
    EXPECT_FALSE(host.ShowWindow(pal::SW_SHOW));
    EXPECT_TRUE(child.IsWindowVisible());
    EXPECT_EQ(host.log(), (std::vector<std::string>{"host hide", "host show"}));

    // A child made without WS_VISIBLE while its parent is hidden stays hidden when the parent
    // comes back, on the screen too.
    host.ShowWindow(pal::SW_HIDE);
    Probe hidden("hidden", &host.log());
    ASSERT_TRUE(hidden.Create(nullptr, "", pal::WS_CHILD, CRect(70, 10, 90, 30), &host, 2));
    host.ShowWindow(pal::SW_SHOW);
    EXPECT_FALSE(hidden.IsWindowVisible());
    EXPECT_FALSE(hidden.isVisible());
    hidden.ShowWindow(pal::SW_SHOW);
    EXPECT_TRUE(hidden.isVisible());
}

// A window's pop-ups (top-level windows made with it, or a window inside it, as their parent)
// hide with ShowOwnedPopups(FALSE); ShowOwnedPopups(TRUE) brings back those it hid and no other.
TEST_F(WndTest, OwnedPopupsHideAndComeBackWithTheirOwner) {
    Host host;
    Probe inner("inner");
    ASSERT_TRUE(inner.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 60, 60), &host, 1));
    Probe shown("shown"), of_inner("of_inner"), never("never"), other("other");
    ASSERT_TRUE(
        shown.Create(nullptr, "", pal::WS_POPUP | pal::WS_VISIBLE, CRect(300, 30, 360, 90), &host, 0));
    ASSERT_TRUE(
        of_inner.Create(nullptr, "", pal::WS_POPUP | pal::WS_VISIBLE, CRect(300, 100, 360, 160), &inner, 0));
    ASSERT_TRUE(never.Create(nullptr, "", pal::WS_POPUP, CRect(300, 170, 360, 230), &host, 0));
    ASSERT_TRUE(
        other.Create(nullptr, "", pal::WS_POPUP | pal::WS_VISIBLE, CRect(400, 30, 460, 90), nullptr, 0));
    ASSERT_TRUE(shown.IsWindowVisible() && of_inner.IsWindowVisible());

    EXPECT_TRUE(host.ShowOwnedPopups(pal::FALSE));
    EXPECT_FALSE(shown.IsWindowVisible());
    EXPECT_FALSE(of_inner.IsWindowVisible());
    EXPECT_TRUE(other.IsWindowVisible());
    EXPECT_TRUE(host.IsWindowVisible());
    EXPECT_TRUE(host.ShowOwnedPopups(pal::TRUE));
    EXPECT_TRUE(shown.IsWindowVisible());
    EXPECT_TRUE(of_inner.IsWindowVisible());
    EXPECT_FALSE(never.IsWindowVisible());
    // Shown once, not again: a pop-up hidden by its own code afterwards stays hidden.
    shown.ShowWindow(pal::SW_HIDE);
    host.ShowOwnedPopups(pal::TRUE);
    EXPECT_FALSE(shown.IsWindowVisible());
}

// A change of the screens (here the primary screen's work area) reaches every top-level window
// as WM_DISPLAYCHANGE, and no child window.
TEST_F(WndTest, AChangeOfTheScreensReachesTheTopLevelWindows) {
    Host host;
    Probe child("child");
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 60, 60), &host, 1));
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const auto count = [](const Probe& p) {
        return std::count(p.messages.begin(), p.messages.end(), pal::WM_DISPLAYCHANGE);
    };
    emit primary->availableGeometryChanged(primary->availableGeometry());
    EXPECT_EQ(count(host), 1);
    EXPECT_EQ(count(child), 0);
    emit primary->geometryChanged(primary->geometry());
    EXPECT_EQ(count(host), 2);
}

TEST_F(WndTest, FocusAndKeysArriveAsWindowsMessages) {
    Host host;
    Probe a("a", &host.log()), b("b", &host.log());
    ASSERT_TRUE(a.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(0, 0, 50, 50), &host, 1));
    ASSERT_TRUE(b.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(60, 0, 110, 50), &host, 2));
    a.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &a; }));
    EXPECT_EQ(a.Count("a setfocus"), 1);

    QTest::keyClick(&a, Qt::Key_A);
    EXPECT_EQ(a.keys_down, std::vector<UINT>{'A'});
    EXPECT_EQ(a.chars, "a");
    EXPECT_EQ(a.Count("a keyup 65"), 1);

    a.chars.clear();
    QTest::keyClick(&a, Qt::Key_Return);
    EXPECT_EQ(a.chars, "\r");
    a.chars.clear();
    QKeyEvent hangul(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xEA\xB0\x80"));  // one syllable
    QApplication::sendEvent(&a, &hangul);
    EXPECT_EQ(a.chars, "\xB0\xA1");  // two CP949 bytes, two WM_CHARs

    host.log().clear();
    EXPECT_EQ(b.SetFocus(), &a);
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &b; }));
    EXPECT_EQ(host.log(), (std::vector<std::string>{"a killfocus", "b setfocus"}));
    EXPECT_EQ(a.focus_other, &b);
    EXPECT_EQ(b.focus_other, &a);
}

TEST_F(WndTest, TrackMouseEventReportsTheMouseLeaving) {
    Host host;
    Probe child("child", &host.log());
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 60, 60), &host, 1));
    paltest::MouseMove(child, {5, 5});
    pal::TRACKMOUSEEVENT tme;
    tme.dwFlags = pal::TME_LEAVE;
    tme.hwndTrack = child.m_hWnd;
    ASSERT_TRUE(pal::TrackMouseEvent(&tme));
    host.log().clear();
    paltest::MouseMove(child, {20, 20});  // still inside
    EXPECT_EQ(child.Count("child leave"), 0);
    paltest::MouseMove(host, {150, 120});
    EXPECT_EQ(child.Count("child leave"), 1);
    paltest::MouseMove(child, {5, 5});  // not armed again: no second notice
    paltest::MouseMove(host, {150, 120});
    EXPECT_EQ(child.Count("child leave"), 1);
}

// A window made with new that frees itself after its last message.
class SelfOwned : public pal::CWnd {
public:
    explicit SelfOwned(bool* freed) : freed_(freed) {}
    ~SelfOwned() override { *freed_ = true; }

protected:
    void PostNcDestroy() override { delete this; }

private:
    bool* freed_;
};

TEST_F(WndTest, DestroyingReachesChildrenInWindowsOrderAndLeavesTheObjects) {
    Host host;
    std::vector<std::string> log;
    Probe parent("p", &log), child("c", &log), grandchild("g", &log);
    const pal::DWORD style = pal::WS_CHILD | pal::WS_VISIBLE;
    ASSERT_TRUE(parent.Create(nullptr, "", style, CRect(0, 0, 100, 100), &host, 1));
    ASSERT_TRUE(child.Create(nullptr, "", style, CRect(0, 0, 50, 50), &parent, 2));
    ASSERT_TRUE(grandchild.Create(nullptr, "", style, CRect(0, 0, 20, 20), &child, 3));
    bool freed = false;
    auto* owned = new SelfOwned(&freed);
    ASSERT_TRUE(owned->Create(nullptr, "", style, CRect(60, 60, 80, 80), &parent, 4));
    const pal::HWND child_hwnd = child.m_hWnd;

    log.clear();
    EXPECT_TRUE(parent.DestroyWindow());
    EXPECT_EQ(log, (std::vector<std::string>{"p destroy", "c destroy", "g destroy", "g ncdestroy",
                                             "c ncdestroy", "p ncdestroy"}));
    EXPECT_TRUE(freed);
    EXPECT_FALSE(child.IsWindow());
    EXPECT_FALSE(pal::IsWindow(child_hwnd));
    EXPECT_EQ(pal::CWnd::FromHandle(child_hwnd), nullptr);
    // The child objects live on and can make windows again.
    EXPECT_TRUE(child.Create(nullptr, "again", style, CRect(0, 0, 10, 10), &host, 5));
    EXPECT_EQ(host.GetDlgItem(5), &child);

    // WM_CLOSE destroys by default.
    child.SendMessage(pal::WM_CLOSE);
    EXPECT_FALSE(child.IsWindow());
}

// A window whose click destroys a window (itself, or one that holds it) and notes what it saw.
class Closer : public Probe {
public:
    using Probe::Probe;
    pal::CWnd* target = nullptr;

protected:
    void OnLButtonDown(UINT, CPoint) override {
        Note("click");
        target->DestroyWindow();
        Note(std::string(target->IsWindow() ? "still a window" : "gone") +
             (target->IsWindowVisible() ? ", shown" : ", hidden"));
    }
};

// Destroyed under a handler of its own or of a window inside it, a window is hidden at once and
// goes, with the usual messages in the usual order, when that handler has returned; a window that
// frees itself does so then. Asked from outside a handler, the destroy is done when the call
// returns.
TEST_F(WndTest, AWindowDestroyedUnderItsOwnHandlerGoesWhenTheHandlerReturns) {
    Host host;
    for (const bool self : {false, true}) {
        SCOPED_TRACE(self ? "itself" : "its parent");
        std::vector<std::string> log;
        Probe parent("p", &log);
        Closer closer("c", &log);
        const pal::DWORD style = pal::WS_CHILD | pal::WS_VISIBLE;
        ASSERT_TRUE(parent.Create(nullptr, "", style, CRect(0, 0, 100, 100), &host, 1));
        ASSERT_TRUE(closer.Create(nullptr, "", style, CRect(10, 10, 50, 50), &parent, 2));
        bool freed = false;
        auto* owned = new SelfOwned(&freed);
        ASSERT_TRUE(owned->Create(nullptr, "", style, CRect(60, 60, 80, 80), &closer, 3));
        closer.target = self ? static_cast<pal::CWnd*>(&closer) : &parent;

        log.clear();
        paltest::Click(closer, {5, 5});
        const std::vector<std::string> tail = {"c destroy", "c ncdestroy"};
        std::vector<std::string> expected = {"c click", "c still a window, hidden"};
        if (!self) expected.push_back("p destroy");
        expected.insert(expected.end(), tail.begin(), tail.end());
        if (!self) expected.push_back("p ncdestroy");
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + std::min(log.size(), expected.size())),
                  expected);
        EXPECT_FALSE(closer.IsWindow());
        EXPECT_EQ(parent.IsWindow(), self ? pal::TRUE : pal::FALSE);
        EXPECT_TRUE(freed);

        // The same handler run by a message sent from outside: gone when the call returns.
        ASSERT_TRUE(closer.Create(nullptr, "", style, CRect(10, 10, 50, 50), &host, 2));
        closer.target = &closer;
        log.clear();
        closer.SendMessage(pal::WM_LBUTTONDOWN, 0, pal::MAKELPARAM(5, 5));
        EXPECT_EQ(log, (std::vector<std::string>{"c click", "c still a window, hidden", "c destroy",
                                                 "c ncdestroy"}));
        EXPECT_FALSE(closer.IsWindow());
    }
}

// Two children that each free the other in their WM_DESTROY handler: whichever the walk reaches
// first frees its sibling, whose memory is then overwritten as a reused allocation would be, so
// that a walk still reaching the freed sibling fails at once.
class SiblingFreer : public pal::CWnd {
public:
    SiblingFreer* sibling = nullptr;
    unsigned char* sibling_storage = nullptr;
    int* freed = nullptr;

    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_DESTROY && sibling != nullptr) {
            SiblingFreer* gone = std::exchange(sibling, nullptr);
            gone->sibling = nullptr;
            unsigned char* storage = sibling_storage;
            gone->~SiblingFreer();
            std::memset(storage, 0xA5, sizeof(SiblingFreer));
            ++*freed;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

alignas(SiblingFreer) unsigned char g_walked_first[sizeof(SiblingFreer)];
alignas(SiblingFreer) unsigned char g_walked_second[sizeof(SiblingFreer)];

void DestroyAParentWhoseChildFreesItsSibling() {
    Host host;
    Probe parent("p");
    const pal::DWORD style = pal::WS_CHILD | pal::WS_VISIBLE;
    if (!parent.Create(nullptr, "", style, CRect(0, 0, 100, 100), &host, 1)) std::_Exit(3);
    int freed = 0;
    auto* first = new (g_walked_first) SiblingFreer();
    auto* second = new (g_walked_second) SiblingFreer();
    first->sibling = second;
    first->sibling_storage = g_walked_second;
    second->sibling = first;
    second->sibling_storage = g_walked_first;
    first->freed = second->freed = &freed;
    if (!first->Create(nullptr, "", style, CRect(0, 0, 40, 40), &parent, 2)) std::_Exit(3);
    if (!second->Create(nullptr, "", style, CRect(50, 50, 90, 90), &parent, 3)) std::_Exit(3);
    parent.DestroyWindow();
    const bool parent_gone = !parent.IsWindow();
    std::fflush(stdout);
    std::_Exit(freed == 1 && parent_gone ? 0 : 4);
}

// The walk that sends WM_DESTROY down a window's children goes on safely when one child's
// handler frees another child that the walk has not reached yet.
TEST_F(WndTest, AChildFreedByItsSiblingsDestroyHandlerIsNotReachedByTheWalk) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DestroyAParentWhoseChildFreesItsSibling(), ::testing::ExitedWithCode(0), "");
}

// A window that paints nothing of its own and whose class has no background brush.
class Plain : public pal::CWnd {};

// Where such a window paints nothing it shows the window colour its surface was made with; when
// the system colours change, that fill takes the new colour. A window of a class with a brush
// keeps what its erase paints.
TEST_F(WndTest, AChangeOfColoursRenewsTheFillOfAWindowThatErasesNothing) {
    Host host;
    Plain plain;
    ASSERT_TRUE(
        plain.Create(nullptr, "plain", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 60, 40), &host, 1));
    plain.UpdateWindow();
    const auto fill = [&] { return plain.Surface().pixelColor(20, 15).rgb() & 0xFFFFFF; };
    EXPECT_EQ(fill(), 0xFFFFFFu);
    pal::SetSysColorSource([](int index, pal::COLORREF builtin) {
        return index == pal::COLOR_WINDOW ? RGB(25, 27, 31) : builtin;
    });
    plain.SendMessage(pal::WM_SYSCOLORCHANGE, 0, 0);
    plain.UpdateWindow();
    EXPECT_EQ(fill(), 0x191B1Fu);
    pal::SetSysColorSource(nullptr);
}

}  // namespace
