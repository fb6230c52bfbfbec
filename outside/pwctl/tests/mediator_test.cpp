// The frame mediator of a hosted child: the child's requests reach the hosting frame as
// records, its host window is the parent window of its create context.

#include <gtest/gtest.h>

#include <vector>

#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"

namespace {

// A hosting frame that keeps the records it gets.
class RecordingFrame : public pal::CWnd {
public:
    RecordingFrame() { CreateEx(0, nullptr, "", 0, pal::RECT{0, 0, 200, 100}, nullptr, 0); }
    ~RecordingFrame() override { DestroyWindow(); }
    std::vector<pwctl::ChildNotify> records;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pwctl::UM_CHILDNOTIFY) {
            records.push_back(*reinterpret_cast<const pwctl::ChildNotify*>(lParam));
            return 0;
        }
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(FrameMediator, ChildRequestsReachTheHostingFrame) {
    paltest::GuiApp();
    RecordingFrame frame;
    RecordingFrame parent;
    const HCRECTX ctx = tbcx_MakeTRCREATECONTEXT();
    pwctl::QFrameMediator mediator(2, ctx, &frame);
    EXPECT_EQ(mediator.GetFrameState(), 2);
    EXPECT_EQ(mediator.GetUserValue(), static_cast<int>(ctx));
    // Without a parent window object in the context the host window is the hosting frame.
    EXPECT_EQ(mediator.GetHwnd(), frame.m_hWnd);
    tbcx_SetUserData(ctx, &parent);
    EXPECT_EQ(mediator.GetHwnd(), parent.m_hWnd);

    void* out = nullptr;
    ASSERT_EQ(mediator.QueryInterface(zelcore::IID_IZelEventFrameMediator, &out), pal::S_OK);
    EXPECT_EQ(out, static_cast<zelcore::IZelEventFrameMediator*>(&mediator));
    EXPECT_EQ(mediator.QueryInterface(zelcore::IID_IZelScreen, &out), pal::E_FAIL);

    struct Case {
        void (*act)(pwctl::QFrameMediator&);
        int kind, cx, cy;
    };
    const Case cases[] = {
        {[](pwctl::QFrameMediator& m) { EXPECT_EQ(m.Query16(), 1); }, pwctl::CHILDNOTIFY_CLOSED, 0, 0},
        {[](pwctl::QFrameMediator& m) { m.ResizeClient(320, 240); }, pwctl::CHILDNOTIFY_RESIZE, 320, 240},
        {[](pwctl::QFrameMediator& m) {
             m.NotifySizeLimit(2, pal::SIZE{100, 50});
         },
         pwctl::CHILDNOTIFY_MINCHANGED, 100, 50},
        {[](pwctl::QFrameMediator& m) {
             m.NotifySizeLimit(3, pal::SIZE{-1, 900});
         },
         pwctl::CHILDNOTIFY_MAXCHANGED, -1, 900},
    };
    for (const Case& c : cases) {
        frame.records.clear();
        c.act(mediator);
        ASSERT_EQ(frame.records.size(), 1u) << c.kind;
        EXPECT_EQ(frame.records[0].size, static_cast<int>(sizeof(pwctl::ChildNotify)));
        EXPECT_EQ(frame.records[0].kind, c.kind);
        EXPECT_EQ(frame.records[0].cx, c.cx);
        EXPECT_EQ(frame.records[0].cy, c.cy);
    }
    // Another kind is no size limit: nothing is sent.
    frame.records.clear();
    mediator.NotifySizeLimit(1, pal::SIZE{1, 1});
    EXPECT_TRUE(frame.records.empty());
    tbcx_RemoveTRCREATECONTEXT(ctx);
}

}  // namespace
