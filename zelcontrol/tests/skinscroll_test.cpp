// Skin scroll bars: the bar's geometry and drag, and the frame that hides a window's own bars,
// mirrors its scroll state in two skin bars and scrolls it from them.

#include <gtest/gtest.h>

#include <QPointer>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "../controls/skinscroll.h"
#include "zctest.h"

using pal::CRect;
using pal::UINT;

namespace {

class SkinScrollParent : public paltest::HostWindow {
public:
    SkinScrollParent() : HostWindow(320, 260) {}
    std::vector<std::pair<UINT, int>> notices;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_VSCROLL || message == pal::WM_HSCROLL)
            notices.emplace_back(static_cast<UINT>(wParam & 0xFFFF),
                                 static_cast<int>((wParam >> 16) & 0xFFFF));
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// A window with its own scroll bars that scrolls itself a line or to the thumb's place.
class Scrolled : public pal::CWnd {
public:
    ~Scrolled() override { DestroyWindow(); }
    std::vector<UINT> codes;

protected:
    void OnVScroll(UINT code, UINT pos, pal::CWnd*) override { Scroll(pal::SB_VERT, code, pos); }
    void OnHScroll(UINT code, UINT pos, pal::CWnd*) override { Scroll(pal::SB_HORZ, code, pos); }
    void OnPaint() override {
        pal::CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::RGB(250, 250, 200));
    }

private:
    void Scroll(int bar, UINT code, UINT pos) {
        codes.push_back(code);
        int p = GetScrollPos(bar);
        if (code == pal::SB_LINEDOWN) ++p;
        if (code == pal::SB_LINEUP) --p;
        if (code == pal::SB_THUMBPOSITION || code == pal::SB_THUMBTRACK) p = static_cast<int>(pos);
        SetScrollPos(bar, p, pal::TRUE);
    }
};

class SkinScroll : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

void SetInfo(pal::CWnd& wnd, int bar, int min, int max, UINT page, int pos) {
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS;
    si.nMin = min, si.nMax = max, si.nPage = page, si.nPos = pos;
    wnd.SetScrollInfo(bar, &si, pal::TRUE);
}

int Start(CSkinScrollBar& bar, int part) {
    int start = 0, end = 0;
    bar.PartRange(part, &start, &end);
    return start;
}

TEST_F(SkinScroll, BarGeometryFollowsTheRangeFromItsMinimum) {
    SkinScrollParent parent;
    zelcontrol::ISkinScroll* made = zelGetISkinScroll();
    auto& bar = *static_cast<CSkinScrollBar*>(made->GetWnd());
    ASSERT_TRUE(
        bar.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::SBS_VERT, CRect(10, 0, 40, 200), &parent, 7000));
    CRect rc;
    bar.GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 16);  // as thick as a skin cell
    SetInfo(bar, pal::SB_CTL, 0, 99, 10, 45);
    CSkinScrollBar::Geometry g = bar.Measure();
    EXPECT_EQ(g.track, 168);
    EXPECT_EQ(g.thumb, 16);
    EXPECT_EQ(g.rest, 152);
    EXPECT_EQ(Start(bar, CSkinScrollBar::kThumb), 92);
    EXPECT_EQ(made->GetScrollPos(), 45);
    // The same place for the same share of a range that starts at 100.
    SetInfo(bar, pal::SB_CTL, 100, 199, 10, 145);
    EXPECT_EQ(Start(bar, CSkinScrollBar::kThumb), 92);
    SetInfo(bar, pal::SB_CTL, 100, 199, 10, 190);
    EXPECT_EQ(Start(bar, CSkinScrollBar::kThumb), 16 + 152);

    // The whole range in view: no thumb is drawn, yet the track hits the thumb.
    SetInfo(bar, pal::SB_CTL, 0, 99, 100, 0);
    g = bar.Measure();
    EXPECT_FALSE(g.thumb_drawn);
    EXPECT_EQ(bar.HitTest({8, 100}), CSkinScrollBar::kThumb);
    EXPECT_EQ(bar.HitTest({8, 5}), CSkinScrollBar::kArrow1);
    EXPECT_EQ(bar.HitTest({8, -1}), CSkinScrollBar::kNone);

    // Too short for a track: two half-length arrows.
    bar.MoveWindow(10, 0, 16, 20);
    g = bar.Measure();
    EXPECT_EQ(g.track, 0);
    EXPECT_EQ(g.arrow, 10);
    EXPECT_EQ(g.thumb, 0);
    EXPECT_EQ(bar.HitTest({8, 12}), CSkinScrollBar::kArrow2);
    delete made;
}

TEST_F(SkinScroll, PressesDragsAndDoubleClicksOfTheBar) {
    SkinScrollParent parent;
    CSkinScrollBar bar;
    ASSERT_TRUE(
        bar.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::SBS_VERT, CRect(10, 0, 26, 200), &parent, 1));
    SetInfo(bar, pal::SB_CTL, 0, 99, 10, 0);
    paltest::MousePress(bar, {8, 190});
    paltest::MouseRelease(bar, {8, 190});
    EXPECT_EQ(parent.notices, (std::vector<std::pair<UINT, int>>{{pal::SB_LINEDOWN, 0}}));
    parent.notices.clear();
    EXPECT_EQ(bar.SendMessage(pal::WM_LBUTTONDBLCLK, 0, pal::MAKELPARAM(8, 190)), 1);
    EXPECT_TRUE(parent.notices.empty());

    // A drag to the end of the track reaches the highest position and ends with it; the
    // tracking position is reset, also there.
    paltest::MousePress(bar, {8, 20});
    paltest::MouseMove(bar, {8, 100});
    paltest::MouseMove(bar, {8, 199});
    paltest::MouseRelease(bar, {8, 199});
    ASSERT_FALSE(parent.notices.empty());
    EXPECT_EQ(parent.notices[0], (std::pair<UINT, int>{pal::SB_THUMBTRACK, 47}));
    EXPECT_EQ(parent.notices.back(), (std::pair<UINT, int>{pal::SB_THUMBPOSITION, 90}));
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_TRACKPOS;
    bar.SendMessage(pal::SBM_GETSCROLLINFO, 0, reinterpret_cast<pal::LPARAM>(&si));
    EXPECT_EQ(si.nTrackPos, -1);
    EXPECT_FALSE(bar.IsDragging());
}

// A range that ends at or next to the largest int, with no page: the thumb drags to the last
// position as in any range (the arithmetic must not wrap round to the minimum).
TEST_F(SkinScroll, TheThumbDragsToTheEndOfARangeThatEndsAtTheLargestInt) {
    for (const auto& [max, highest] : {std::pair{INT_MAX - 1, INT_MAX}, std::pair{INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(max);
        SkinScrollParent parent;
        CSkinScrollBar bar;
        ASSERT_TRUE(
            bar.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::SBS_VERT, CRect(10, 0, 26, 200), &parent, 1));
        SetInfo(bar, pal::SB_CTL, 0, max, 0, 0);
        const int thumb = Start(bar, CSkinScrollBar::kThumb);
        paltest::MousePress(bar, {8, thumb + 2});
        paltest::MouseMove(bar, {8, 100});
        paltest::MouseMove(bar, {8, 199});
        pal::SCROLLINFO si;
        si.fMask = pal::SIF_TRACKPOS;
        bar.SendMessage(pal::SBM_GETSCROLLINFO, 0, reinterpret_cast<pal::LPARAM>(&si));
        EXPECT_EQ(si.nTrackPos, highest);
        paltest::MouseRelease(bar, {8, 199});
        const auto tracks = std::count_if(parent.notices.begin(), parent.notices.end(),
                                          [](const auto& n) { return n.first == pal::SB_THUMBTRACK; });
        EXPECT_EQ(tracks, 2);
    }
}

TEST_F(SkinScroll, FrameHidesTheTargetsBarsMirrorsThemAndScrollsTheTarget) {
    zctest::SetTheme(1);
    SkinScrollParent parent;
    Scrolled target;
    ASSERT_TRUE(target.Create(nullptr, "",
                              pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_VSCROLL | pal::WS_HSCROLL,
                              CRect(10, 10, 210, 170), &parent, 55));
    target.SetWindowLongPtr(pal::GWL_USERDATA, 0x1234);
    SetInfo(target, pal::SB_VERT, 0, 99, 10, 20);
    SetInfo(target, pal::SB_HORZ, 0, 49, 25, 0);
    zelcontrol::ISkinScrollWnd* made = zelGetISkinScrollWnd(&target);
    ASSERT_NE(made, nullptr);
    auto* frame = static_cast<CSkinScrollWnd*>(made->GetWnd());
    EXPECT_EQ(CSkinScrollWnd::FromTarget(target.m_hWnd), frame);
    EXPECT_EQ(target.GetWindowLongPtr(pal::GWL_USERDATA), 0x1234);  // the frame keeps its own map
    EXPECT_EQ(frame->GetDlgCtrlID(), 55);
    ASSERT_TRUE(paltest::WaitUntil([&] { return frame->VertBar().IsWindowVisible() != 0; }));

    // The target fills the clip window with its own bars hidden; the skin bars lie beside it.
    CRect client, window;
    target.GetClientRect(&client);
    target.GetWindowRect(&window);
    EXPECT_EQ(client.Width(), window.Width());
    EXPECT_EQ(client.Height(), window.Height());
    EXPECT_EQ(window.Width(), 200 - 16);
    EXPECT_EQ(window.Height(), 160 - 16);
    CRect vert;
    frame->VertBar().GetWindowRect(&vert);
    frame->ScreenToClient(&vert);
    EXPECT_EQ(vert, CRect(184, 0, 200, 144));
    EXPECT_TRUE(frame->HorzBar().IsWindowVisible());
    EXPECT_EQ(frame->CornerMode(), 2);
    EXPECT_EQ(frame->VertBar().GetScrollPos(), 20);

    // The target scrolls by itself: the skin bar follows at the next erase.
    target.SetScrollPos(pal::SB_VERT, 40, pal::TRUE);
    target.Invalidate(pal::TRUE);
    target.UpdateWindow();
    EXPECT_EQ(frame->VertBar().GetScrollPos(), 40);

    // A press on the skin bar's second arrow scrolls the target, and the bar shows the result.
    paltest::MousePress(frame->VertBar(), {8, 140});
    paltest::MouseRelease(frame->VertBar(), {8, 140});
    EXPECT_EQ(target.codes, std::vector<UINT>{pal::SB_LINEDOWN});
    EXPECT_EQ(target.GetScrollPos(pal::SB_VERT), 41);
    EXPECT_EQ(frame->VertBar().GetScrollPos(), 41);
    paltest::ShowAndExpose(parent);
    zctest::SaveArtefact(paltest::Grab(*frame), "skin_scroll_frame_dark");

    // The target's end takes the frame apart.
    target.DestroyWindow();
    EXPECT_EQ(CSkinScrollWnd::FromTarget(target.m_hWnd), nullptr);
    EXPECT_EQ(parent.GetDlgItem(55), nullptr);
    zctest::SetTheme(0);
}

TEST_F(SkinScroll, ATargetWithoutBarsGetsNoSkinBarAndDeletingTheFrameGivesTheTargetBack) {
    SkinScrollParent parent;
    Scrolled target;
    ASSERT_TRUE(target.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER,
                              CRect(10, 10, 110, 90), &parent, 56));
    zelcontrol::ISkinScrollWnd* made = zelGetISkinScrollWnd(&target);
    ASSERT_NE(made, nullptr);
    auto* frame = static_cast<CSkinScrollWnd*>(made->GetWnd());
    paltest::WaitUntil([] { return false; }, 100);  // let the posted layout arrive
    EXPECT_FALSE(frame->VertBar().IsWindowVisible());
    EXPECT_FALSE(frame->HorzBar().IsWindowVisible());
    EXPECT_EQ(frame->CornerMode(), 0);
    EXPECT_TRUE(frame->GetStyle() & pal::WS_BORDER);  // the border moves to the frame
    EXPECT_FALSE(target.GetStyle() & pal::WS_BORDER);
    made->SetKeepOnDestroy(1);
    delete made;
    EXPECT_EQ(target.GetParent(), &parent);
    EXPECT_TRUE(target.IsWindow());
    EXPECT_EQ(CSkinScrollWnd::FromTarget(target.m_hWnd), nullptr);
}

// A scrolled window that ends itself when it is scrolled.
class EndsOnScroll : public Scrolled {
protected:
    void OnVScroll(UINT, UINT, pal::CWnd*) override { DestroyWindow(); }
};

// A framed window ends in every order: from above it (the screen holding the frame closes, or
// the frame's own window is destroyed), by itself, or by itself inside a scroll that the frame
// relays to it. The target goes, and so do the frame's windows and the frame, which is never
// freed while the windows under it are still being ended or while a handler of its runs.
TEST_F(SkinScroll, EveryOrderOfEndingEndsTheTargetAndTheFrame) {
    enum class From { kScreen, kFrame, kTarget, kTargetInRelayedScroll };
    struct Case {
        const char* what;
        From from;
    };
    const Case cases[] = {{"the screen closes", From::kScreen},
                          {"the frame's window is destroyed", From::kFrame},
                          {"the target is destroyed", From::kTarget},
                          {"the target ends itself in a relayed scroll", From::kTargetInRelayedScroll}};
    for (const Case& c : cases) {
        auto parent = std::make_unique<SkinScrollParent>();
        EndsOnScroll target;
        ASSERT_TRUE(target.Create(nullptr, "",
                                  pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_VSCROLL | pal::WS_HSCROLL,
                                  CRect(10, 10, 210, 170), parent.get(), 57));
        SetInfo(target, pal::SB_VERT, 0, 99, 10, 20);
        zelcontrol::ISkinScrollWnd* made = zelGetISkinScrollWnd(&target);
        ASSERT_NE(made, nullptr);
        auto* frame = static_cast<CSkinScrollWnd*>(made->GetWnd());
        const QPointer<CSkinScrollWnd> frame_alive(frame);
        ASSERT_TRUE(paltest::WaitUntil([&] { return frame->VertBar().IsWindowVisible() != 0; }));
        const pal::HWND target_hwnd = target.m_hWnd;
        const pal::HWND frame_hwnd = frame->m_hWnd;
        const pal::HWND bar_hwnd = frame->VertBar().m_hWnd;
        switch (c.from) {
            case From::kScreen:
                parent->DestroyWindow();
                break;
            case From::kFrame:
                frame->DestroyWindow();
                break;
            case From::kTarget:
                target.DestroyWindow();
                break;
            case From::kTargetInRelayedScroll:
                frame->SendMessage(pal::WM_VSCROLL, pal::SB_LINEDOWN, static_cast<pal::LPARAM>(bar_hwnd));
                break;
        }
        EXPECT_FALSE(pal::IsWindow(target_hwnd)) << c.what;
        EXPECT_TRUE(paltest::WaitUntil([&] { return frame_alive.isNull(); }))
            << c.what << ": the frame is freed";
        EXPECT_FALSE(pal::IsWindow(frame_hwnd)) << c.what;
        EXPECT_FALSE(pal::IsWindow(bar_hwnd)) << c.what;
        EXPECT_EQ(CSkinScrollWnd::FromTarget(target_hwnd), nullptr) << c.what;
        target.DestroyWindow();
        parent.reset();
    }
}

}  // namespace
