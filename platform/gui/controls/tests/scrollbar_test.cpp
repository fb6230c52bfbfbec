// Scroll bars: the scroll bar control (SBM_ messages, requests to its parent) and a window's
// own bars (WS_VSCROLL, requests to the window itself).

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pal/controls/scrollbar.h"
#include "paltest/guitest.h"

namespace {

using pal::UINT;

struct Request {
    UINT message;
    UINT code;
    int pos;
    pal::LPARAM from;
    bool operator==(const Request&) const = default;
};

// Logs scroll requests; the window's own bars follow them as an application would.
class ScrollHost : public paltest::HostWindow {
public:
    explicit ScrollHost(pal::DWORD style = pal::WS_POPUP | pal::WS_VISIBLE)
        : HostWindow(200, 150, {40, 30}, style) {}
    std::vector<Request> requests;
    int track_seen = -1;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_VSCROLL || message == pal::WM_HSCROLL) {
            const UINT code = pal::LOWORD(wParam);
            requests.push_back({message, code, static_cast<int>(pal::HIWORD(wParam)), lParam});
            if (lParam == 0 && code == pal::SB_LINEDOWN)
                SetScrollPos(pal::SB_VERT, GetScrollPos(pal::SB_VERT) + 1);
            if (lParam == 0 && code == pal::SB_THUMBTRACK) {
                pal::SCROLLINFO info;
                GetScrollInfo(pal::SB_VERT, &info, pal::SIF_TRACKPOS);
                track_seen = info.nTrackPos;
            }
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Request& r : requests)
            codes.push_back(r.code);
        return codes;
    }
};

TEST(ScrollBarTest, StateFollowsTheWindowsRules) {
    paltest::GuiApp();
    ScrollHost host;
    pal::CScrollBar bar;
    ASSERT_TRUE(bar.Create(pal::SBS_VERT | pal::WS_VISIBLE, {10, 10, 26, 110}, &host, 100));
    int min = -1, max = -1;
    bar.GetScrollRange(&min, &max);
    EXPECT_EQ(std::make_pair(min, max), std::make_pair(0, 0));  // a control starts empty

    pal::SCROLLINFO info;
    info.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS;
    info.nMin = 0, info.nMax = 100, info.nPage = 10, info.nPos = 95;
    bar.SetScrollInfo(&info);
    EXPECT_EQ(bar.GetScrollPos(), 91);  // the last page starts at max - page + 1
    EXPECT_EQ(bar.GetScrollLimit(), 91);
    EXPECT_EQ(bar.SetScrollPos(-5), 91);
    EXPECT_EQ(bar.GetScrollPos(), 0);
    info.fMask = pal::SIF_PAGE;
    info.nPage = 500;  // larger than the range: cut to it
    bar.SetScrollInfo(&info);
    pal::SCROLLINFO got;
    ASSERT_TRUE(bar.GetScrollInfo(&got));
    EXPECT_EQ(got.nPage, 101u);
    bar.SetScrollRange(5, 3);  // max below min becomes min
    bar.GetScrollRange(&min, &max);
    EXPECT_EQ(std::make_pair(min, max), std::make_pair(5, 5));
    EXPECT_EQ(bar.SendMessage(pal::SBM_SETRANGE, 0, 50), 5);  // the previous position

    // Range 0 to 99, page 10 on a 100 px track: a 10 px thumb that ends at the track's end at
    // the highest position, 90.
    bar.MoveWindow(10, 10, 16, 132);
    info.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS;
    info.nMin = 0, info.nMax = 99, info.nPage = 10, info.nPos = 95;
    bar.SetScrollInfo(&info);
    EXPECT_EQ(bar.GetScrollPos(), 90);
    pal::SCROLLBARINFO sbi;
    ASSERT_TRUE(bar.SendMessage(pal::SBM_GETSCROLLBARINFO, 0, reinterpret_cast<pal::LPARAM>(&sbi)));
    EXPECT_EQ(sbi.dxyLineButton, 16);
    EXPECT_EQ(sbi.xyThumbTop, 106);
    EXPECT_EQ(sbi.xyThumbBottom, 116);
    EXPECT_EQ(sbi.rgstate[2], 0u);
    EXPECT_EQ(sbi.rgstate[4], pal::STATE_SYSTEM_INVISIBLE);
    // A record of the wrong size is refused.
    got.cbSize = 24;
    EXPECT_EQ(bar.SendMessage(pal::SBM_GETSCROLLINFO, 0, reinterpret_cast<pal::LPARAM>(&got)), 0);
}

TEST(ScrollBarTest, MouseSendsRequestsToTheParent) {
    paltest::GuiApp();
    ScrollHost host;
    pal::CScrollBar bar;
    ASSERT_TRUE(bar.Create(pal::SBS_VERT | pal::WS_VISIBLE, {10, 10, 26, 110}, &host, 100));
    pal::SCROLLINFO info;
    info.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS;
    info.nMin = 0, info.nMax = 100, info.nPage = 10, info.nPos = 0;
    bar.SetScrollInfo(&info);
    const auto from = static_cast<pal::LPARAM>(bar.m_hWnd);

    paltest::Click(bar, {8, 95});  // lower arrow
    EXPECT_EQ(host.requests, (std::vector<Request>{{pal::WM_VSCROLL, pal::SB_LINEDOWN, 0, from},
                                                   {pal::WM_VSCROLL, pal::SB_ENDSCROLL, 0, from}}));
    host.requests.clear();
    paltest::Click(bar, {8, 70});  // below the thumb
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{pal::SB_PAGEDOWN, pal::SB_ENDSCROLL}));

    // Holding an arrow repeats until the button comes up.
    host.requests.clear();
    paltest::MousePress(bar, {8, 5});
    ASSERT_TRUE(paltest::WaitUntil([&] { return host.requests.size() >= 3; }));
    paltest::MouseRelease(bar, {8, 5});
    EXPECT_EQ(host.requests.back().code, pal::SB_ENDSCROLL);
    for (std::size_t i = 0; i + 1 < host.requests.size(); ++i)
        EXPECT_EQ(host.requests[i].code, pal::SB_LINEUP);

    // The thumb (16 px arrows, 68 px track, thumb 6 px... at least 8) is dragged to the end.
    host.requests.clear();
    paltest::MousePress(bar, {8, 18});
    paltest::MouseMove(bar, {8, 60});
    paltest::MouseMove(bar, {8, 200});
    paltest::MouseRelease(bar, {8, 200});
    ASSERT_GE(host.requests.size(), 3u);
    EXPECT_EQ(host.requests.front().code, pal::SB_THUMBTRACK);
    const Request& placed = host.requests[host.requests.size() - 2];
    EXPECT_EQ(placed.code, pal::SB_THUMBPOSITION);
    EXPECT_EQ(placed.pos, 91);
    EXPECT_EQ(host.requests.back().code, pal::SB_ENDSCROLL);
    EXPECT_EQ(bar.GetScrollPos(), 0);  // the parent moves the position, the bar does not

    // Disabled arrows and a disabled bar send nothing.
    host.requests.clear();
    bar.EnableScrollBar(pal::ESB_DISABLE_RTDN);
    paltest::Click(bar, {8, 95});
    bar.EnableWindow(pal::FALSE);
    paltest::Click(bar, {8, 5});
    EXPECT_TRUE(host.requests.empty());
}

TEST(ScrollBarTest, WindowBarsScrollTheWindowItself) {
    paltest::GuiApp();
    ScrollHost host(pal::WS_POPUP | pal::WS_VISIBLE | pal::WS_VSCROLL);
    pal::CRect client;
    host.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 200 - pal::GetSystemMetrics(pal::SM_CXVSCROLL));

    pal::SCROLLINFO info;
    info.fMask = pal::SIF_RANGE | pal::SIF_PAGE;
    info.nMin = 0, info.nMax = 49, info.nPage = 10;
    host.SetScrollInfo(pal::SB_VERT, &info);
    const QImage shot = paltest::Grab(host);
    paltest::SaveScreenshot(shot, "window_scroll_bar");
    // The bar is painted beside the client area: an arrow face at the top.
    EXPECT_EQ(paltest::PixelAt(shot, client.Width() + 8, 2), pal::GetSysColor(pal::COLOR_3DFACE));

    const int x = client.Width() + 8;
    paltest::Click(host, {x, client.Height() - 4});  // lower arrow: the host steps the position
    EXPECT_EQ(host.requests.front(), (Request{pal::WM_VSCROLL, pal::SB_LINEDOWN, 0, 0}));
    EXPECT_EQ(host.GetScrollPos(pal::SB_VERT), 1);

    paltest::MousePress(host, {x, 20});
    paltest::MouseMove(host, {x, client.Height()});
    paltest::MouseRelease(host, {x, client.Height()});
    EXPECT_EQ(host.track_seen, 40);  // the last position, 49 - 10 + 1

    // Nothing left to scroll: the bar goes and the client area grows.
    info.fMask = pal::SIF_RANGE;
    info.nMax = 5;
    host.SetScrollInfo(pal::SB_VERT, &info);
    EXPECT_FALSE(host.GetStyle() & pal::WS_VSCROLL);
    host.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 200);
    // It comes back with a range to scroll, and stays, disabled, with SIF_DISABLENOSCROLL.
    host.SetScrollRange(pal::SB_VERT, 0, 100);
    EXPECT_TRUE(host.GetStyle() & pal::WS_VSCROLL);
    info.fMask = pal::SIF_RANGE | pal::SIF_DISABLENOSCROLL;
    info.nMax = 0;
    host.SetScrollInfo(pal::SB_VERT, &info);
    EXPECT_TRUE(host.GetStyle() & pal::WS_VSCROLL);
}

}  // namespace
